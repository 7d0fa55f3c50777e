#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

class NameOrder;

// The file tests of the folder scan: which paths are files the program can work on, and which of a
// folder's files match a name pattern.
namespace AddFolder {

// The path names an existing regular file (links followed). The file is not opened: opening a FIFO
// would wait for a writer. "*" and "?" are ordinary characters in a file name here.
bool IsOpenableFile(const QString &path);

// The names (without the folder) of the folder's regular files, links followed, that match the
// pattern, in the order a file manager shows them (NameOrder); hidden files included, folders left out.
// "*.*" matches every name; otherwise "*" stands for any run of characters and "?" for one character,
// every other character for itself, and letter case does not matter. A trailing "/" on the folder makes
// no difference; a folder that cannot be listed gives an empty list. With followFolderLink false, a
// folder that is a symbolic link lists nothing: a folder tree walk must not be led out of its tree by a
// folder swapped for a link.
QStringList ListFolderFiles(const QString &folder, const QString &pattern, bool followFolderLink = true);
// The same, ordered by an order made once for many folders.
QStringList ListFolderFiles(
    const QString &folder, const QString &pattern, const NameOrder &order, bool followFolderLink = true);

// A file-name pattern as ListFolderFiles matches it, made once for many folders.
class NamePattern {
public:
    explicit NamePattern(const QString &pattern);
    bool matches(const QString &name) const;
    // The answer for a name as the system spells it, where its bytes settle it without decoding.
    std::optional<bool> matchesBytes(QByteArrayView name) const;

private:
    bool m_everything;
    QRegularExpression m_expression;
    QByteArray m_ending; // for "*" and a plain ASCII ending, that ending; else null
};

// With notUtf8: the names (as the system spells them) of the matching files left out because they are
// not valid UTF-8 are appended there.
QStringList ListFolderFiles(const QString &folder, const NamePattern &pattern, const NameOrder &order,
    bool followFolderLink = true, QList<QByteArray> *notUtf8 = nullptr);

} // namespace AddFolder
