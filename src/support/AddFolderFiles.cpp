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

} // namespace

// "*.*" means every name, as users of "*.*" for all files expect, dot or no dot.
NamePattern::NamePattern(const QString &pattern)
    : m_everything(pattern == u"*.*" || pattern == u"*"),
      m_expression(QRegularExpression::wildcardToRegularExpression(literalBrackets(pattern)),
          QRegularExpression::CaseInsensitiveOption)
{
    if (!m_everything)
        m_expression.optimize();
}

bool NamePattern::matches(const QString &name) const
{
    return m_everything || m_expression.match(name).hasMatch();
}

bool IsOpenableFile(const QString &path)
{
    return FileSystem::isRegularFile(path);
}

QStringList ListFolderFiles(
    const QString &folder, const NamePattern &pattern, const NameOrder &order, bool followFolderLink)
{
    FileSystem::FolderReader reader(folder, followFolderLink);
    QStringList names;
    // The entry type from the listing settles most names; only links and file systems that do not give
    // a type cost a status read, and only for names that match.
    while (reader.next()) {
        const FileSystem::EntryType type = reader.type();
        if (type != FileSystem::EntryType::RegularFile && type != FileSystem::EntryType::Link)
            continue;
        const QString name = QFile::decodeName(reader.name());
        // Bytes that are not UTF-8 decode to U+FFFD, and that text names another file or none.
        if (name.contains(QChar::ReplacementCharacter) && QFile::encodeName(name) != reader.name())
            continue;
        if (!pattern.matches(name) || !reader.isRegularFile())
            continue;
        names.append(name);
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
