#include "support/AddFolderFiles.h"

#include "platform/FileSystem.h"
#include "platform/FolderReader.h"
#include "support/NameOrder.h"

#include <QFile>

namespace AddFolder {

namespace {

// "[" stands for itself, as every character but "*" and "?" does: as a class of its own it cannot open
// a character class of the conversion.
QString literalBrackets(const QString &pattern)
{
    QString result = pattern;
    return result.replace(QStringLiteral("["), QStringLiteral("[[]"));
}

// The ending that a pattern of "*" and plain ASCII asks a name to have ("*.txt": ".txt"), or a null array
// for any other pattern.
QByteArray plainEnding(const QString &pattern)
{
    if (pattern.size() < 2 || pattern.front() != u'*')
        return QByteArray();
    const QStringView ending = QStringView(pattern).mid(1);
    for (const QChar c : ending)
        if (c.unicode() >= 0x80 || QStringView(u"*?[]\\/").contains(c))
            return QByteArray();
    return ending.toLatin1();
}

// A name of ASCII characters other than "/". Between two ASCII characters case folding is the plain one;
// beyond ASCII it has cases of its own (KELVIN SIGN matches "k"), which are left to the expression.
bool isPlain(QStringView name)
{
    for (const QChar c : name)
        if (c.unicode() >= 0x80 || c == u'/')
            return false;
    return true;
}

bool isPlain(QByteArrayView name)
{
    for (const char c : name)
        if (uchar(c) >= 0x80 || c == '/')
            return false;
    return true;
}

} // namespace

// "*.*" means every name, as users of "*.*" for all files expect, dot or no dot.
NamePattern::NamePattern(const QString &pattern)
    : m_everything(pattern == u"*.*" || pattern == u"*"),
      m_expression(QRegularExpression::wildcardToRegularExpression(literalBrackets(pattern)),
          QRegularExpression::CaseInsensitiveOption),
      m_ending(plainEnding(pattern))
{
    if (!m_everything)
        m_expression.optimize();
}

bool NamePattern::matches(const QString &name) const
{
    if (m_everything)
        return true;
    // The common pattern "*.ext" over a plain name needs no expression.
    if (!m_ending.isNull() && isPlain(QStringView(name)))
        return name.endsWith(QLatin1StringView(m_ending), Qt::CaseInsensitive);
    return m_expression.match(name).hasMatch();
}

std::optional<bool> NamePattern::matchesBytes(QByteArrayView name) const
{
    if (m_everything)
        return true;
    // A plain name decodes to the same characters.
    if (!m_ending.isNull() && isPlain(name))
        return QLatin1StringView(name).endsWith(QLatin1StringView(m_ending), Qt::CaseInsensitive);
    return std::nullopt;
}

bool IsOpenableFile(const QString &path)
{
    return FileSystem::isRegularFile(path);
}

QStringList ListFolderFiles(const QString &folder, const NamePattern &pattern, const NameOrder &order,
    bool followFolderLink, QList<QByteArray> *notUtf8)
{
    FileSystem::FolderReader reader(folder, followFolderLink);
    QStringList names;
    // The entry type from the listing settles most names; only links and file systems that do not give
    // a type cost a status read, and only for names that match.
    while (reader.next()) {
        const FileSystem::EntryType type = reader.type();
        if (type != FileSystem::EntryType::RegularFile && type != FileSystem::EntryType::Link)
            continue;
        // Most names are told by their bytes, without being decoded.
        const std::optional<bool> matchesBytes = pattern.matchesBytes(reader.name());
        if (matchesBytes == false)
            continue;
        const QString name = QFile::decodeName(reader.name());
        // Bytes that are not UTF-8 decode to U+FFFD, and that text names another file or none.
        const bool readable = !name.contains(QChar::ReplacementCharacter) || QFile::encodeName(name) == reader.name();
        if ((!matchesBytes && !pattern.matches(name)) || !reader.isRegularFile())
            continue;
        if (readable)
            names.append(name);
        else if (notUtf8)
            notUtf8->append(QByteArray(reader.name()));
    }
    order.sort(names);
    return names;
}

QStringList ListFolderFiles(
    const QString &folder, const QString &pattern, const NameOrder &order, bool followFolderLink)
{
    return ListFolderFiles(folder, NamePattern(pattern), order, followFolderLink);
}

QStringList ListFolderFiles(const QString &folder, const QString &pattern, bool followFolderLink)
{
    return ListFolderFiles(folder, NamePattern(pattern), NameOrder(), followFolderLink);
}

} // namespace AddFolder
