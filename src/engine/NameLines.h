#pragma once

#include "engine/NameRecipe.h"
#include "engine/NameSource.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// Names as lines of text, for editing them in a text editor ("Edit Names as Text...", `velmora --edit`):
// one line per entry, holding its name (the last component of its path). Characters a line cannot hold
// or a person cannot see are written as escapes that read back to exactly the same name:
//   \\ a backslash, \t \n \r, \xHH other control characters (U+0000 to U+001F, U+007F to U+009F),
//   \u{HHHH} a line or paragraph separator (U+2028, U+2029), U+FEFF (which a text's reader takes for a byte
//   order mark at its start) or a lone surrogate.
// A backslash followed by anything else reads as itself, so a name typed with a single backslash keeps it.
namespace NameLines {

QString Encode(QStringView name);
QString Decode(QStringView line);

// The names of the paths, one encoded line each, joined by "\n" with a final "\n".
QString Text(const QStringList &paths);
// The lines of an edited text: split at "\n" (a "\r" before it goes too, as a Windows editor writes it),
// with one final empty line left out (the final line feed). Nothing else is dropped or trimmed.
QStringList SplitLines(const QString &text);

// What an edited line gives its entry: the decoded name, or why no file can have it (an empty line, a "/",
// a NUL or a lone surrogate in it).
NewName Read(QStringView line);

// The edited lines as the new names of the entries, in list order: line k for entry k. The lines must be
// as many as the entries.
std::unique_ptr<NameSource> Source(QStringList lines);

// The same as a recipe of names (engine/NameRecipe.h): a fresh Source() of the lines for each pass; nothing
// is read ahead.
class Recipe final : public NameRecipe {
public:
    explicit Recipe(QStringList lines) : m_lines(std::move(lines)) { }
    std::unique_ptr<NameSource> names() const override { return Source(m_lines); }

private:
    QStringList m_lines;
};

} // namespace NameLines
