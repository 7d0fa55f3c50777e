#include "support/AddFolderFiles.h"

#include <QFile>
#include <QList>

#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AddFolder {

namespace {

// A file-name pattern: "*" any run of characters, "?" exactly one character (a code point, never half
// of a surrogate pair), every other character itself, letter case ignored. "*.*" means every name, as
// users of "*.*" for all files expect, dot or no dot.
class NamePattern {
public:
    explicit NamePattern(const QString &pattern)
        : m_everything(pattern == u"*.*" || pattern == u"*"), m_pattern(pattern.toCaseFolded().toUcs4())
    {
    }

    bool matches(const QString &name) const { return m_everything || matches(name.toCaseFolded().toUcs4()); }

private:
    bool matches(const QList<uint> &name) const
    {
        constexpr uint Star = u'*';
        constexpr uint Question = u'?';
        qsizetype p = 0;
        qsizetype n = 0;
        // The last "*" seen and the name position it was tried at: on a mismatch the star takes one
        // character more. Matching stays linear in practice and never recurses.
        qsizetype starAt = -1;
        qsizetype starName = 0;
        while (n < name.size()) {
            if (p < m_pattern.size() && m_pattern.at(p) == Star) {
                starAt = p++;
                starName = n;
            } else if (p < m_pattern.size() && (m_pattern.at(p) == Question || m_pattern.at(p) == name.at(n))) {
                ++p;
                ++n;
            } else if (starAt >= 0) {
                p = starAt + 1;
                n = ++starName;
            } else {
                return false;
            }
        }
        while (p < m_pattern.size() && m_pattern.at(p) == Star)
            ++p;
        return p == m_pattern.size();
    }

    bool m_everything;
    QList<uint> m_pattern;
};

bool isDotEntry(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

} // namespace

bool IsOpenableFile(const QString &path)
{
    // A text holding a NUL would be read only up to the NUL, so it names no file.
    if (path.isEmpty() || path.contains(QChar(u'\0')))
        return false;
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QStringList ListFolderFiles(const QString &folder, const QString &pattern, bool followFolderLink)
{
    QString base = folder;
    if (!base.endsWith(u'/'))
        base += u'/';
    if (base.contains(QChar(u'\0')))
        return QStringList();

    const int fd = ::open(
        QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followFolderLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return QStringList();
    DIR *const dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return QStringList();
    }
    const std::unique_ptr<DIR, int (*)(DIR *)> closer(dir, &::closedir);

    const NamePattern namePattern(pattern);
    QStringList names;
    // The entry type from the listing settles most names; only links and file systems that do not
    // give a type cost a stat, which keeps a scan of a very large folder fast.
    while (const dirent *entry = ::readdir(dir)) {
        const unsigned char type = entry->d_type;
        if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN)
            continue;
        if (isDotEntry(entry->d_name))
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        // Bytes that are not UTF-8 decode to U+FFFD, and that text names another file or none.
        if (name.contains(QChar::ReplacementCharacter) && QFile::encodeName(name) != entry->d_name)
            continue;
        if (!namePattern.matches(name))
            continue;
        if (type != DT_REG) {
            struct stat st;
            if (::fstatat(fd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
                continue;
        }
        names.append(name);
    }
    return names;
}

} // namespace AddFolder
