#pragma once

#include <QStringView>

#include <algorithm>

// The parts of a path whose only separator is "/", as views of the caller's text: nothing is copied or
// allocated, so the text must outlive the parts (never make them from a temporary string).
//
// The folder part is the text up to and including the last "/", the name the text after it:
//   "a/b/c.txt"  folder "a/b/"   name "c.txt"
//   "c.txt"      folder ""       name "c.txt"
//   "/c.txt"     folder "/"      name "c.txt"
//   "a/b/"       folder "a/b/"   name ""        (a path that ends in "/" names no file by its text)
// The name's stem and extension follow the program's one rule: the extension is the text after the last
// "." that is not the name's first character. ".bashrc" and "notes" have none, "a.tar.gz" has "gz", "a."
// has an empty one.
class PathParts {
public:
    explicit PathParts(QStringView path) noexcept : m_path(path), m_nameStart(path.lastIndexOf(u'/') + 1) { }

    // The parts of a text that is a name alone: a "/" in it belongs to the name, and the folder is empty.
    static PathParts ofName(QStringView name) noexcept { return PathParts(name, 0); }

    QStringView path() const noexcept { return m_path; }

    // The path holds a "/".
    bool hasFolder() const noexcept { return m_nameStart > 0; }
    // Up to and including the last "/"; empty when there is none.
    QStringView folder() const noexcept { return m_path.first(m_nameStart); }
    // The folder part without the "/" before the name ("a/b/c" gives "a/b"); empty when the path holds no
    // "/" or only one at its start ("/c").
    QStringView folderWithoutSlash() const noexcept { return m_path.first(std::max<qsizetype>(m_nameStart - 1, 0)); }

    // After the last "/"; the whole text when there is none, empty when the path ends in "/".
    QStringView name() const noexcept { return m_path.sliced(m_nameStart); }
    // The name is "." or "..", the names every folder lists for itself and for its parent.
    bool isDotEntry() const noexcept { return isDotEntry(name()); }
    static bool isDotEntry(QStringView name) noexcept { return name == u"." || name == u".."; }

    // The path's last component, trailing separators ignored: "/a/.b/" gives ".b", "/" and "" give "".
    QStringView lastComponent() const noexcept
    {
        qsizetype end = m_path.size();
        while (end > 0 && m_path.at(end - 1) == u'/')
            --end;
        return PathParts(m_path.first(end)).name();
    }

    // A "." separates stem and extension (also before an empty extension).
    bool hasExtension() const noexcept { return dot() > 0; }
    // The name without its extension and the dot before it; the whole name when it has no extension.
    QStringView stem() const noexcept
    {
        const qsizetype at = dot();
        return at > 0 ? name().first(at) : name();
    }
    // The extension without its dot; empty when the name has none.
    QStringView extension() const noexcept
    {
        const qsizetype at = dot();
        return at > 0 ? name().sliced(at + 1) : QStringView();
    }

    // Stem and extension at once, the name looked through once.
    struct NameSplit {
        QStringView stem;
        QStringView extension;
        bool hasExtension = false; // a dot separates the two (also before an empty extension)
    };
    NameSplit splitName() const noexcept
    {
        const QStringView whole = name();
        const qsizetype at = whole.lastIndexOf(u'.');
        if (at <= 0)
            return NameSplit{whole, QStringView(), false};
        return NameSplit{whole.first(at), whole.sliced(at + 1), true};
    }

private:
    PathParts(QStringView path, qsizetype nameStart) noexcept : m_path(path), m_nameStart(nameStart) { }

    // Where the name's last "." is; 0 or -1 when it separates no extension.
    qsizetype dot() const noexcept { return name().lastIndexOf(u'.'); }

    QStringView m_path;
    qsizetype m_nameStart;
};
