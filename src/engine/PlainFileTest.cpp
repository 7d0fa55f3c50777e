#include "engine/PlainFileTest.h"

#include "platform/FileSystem.h"

namespace {

// A folder is read once its estimated size is at most this many times the files asked about in it, so
// reading a large folder for a few of its files never costs more than those files' own tests.
constexpr qint64 NamesPerFileAsked = 32;
// The least room a name takes in a folder's size as the system reports it.
constexpr qint64 BytesPerName = 32;

} // namespace

bool PlainFileTest::testStatus(const QString &path)
{
    const int attributes = FileSystem::attributes(path);
    return attributes != -1 && !(attributes & (FileSystem::Hidden | FileSystem::System | FileSystem::Directory));
}

bool PlainFileTest::test(const QString &folder, const QString &name, const QString &path)
{
    m_lastFromReading = false;
    if (FileSystem::isHiddenName(name))
        return false;
    Folder &entry = m_folders[folder];
    if (!entry.read && ++entry.asked >= entry.nextReview)
        review(folder, entry);
    if (entry.read) {
        const auto found = entry.names.constFind(name);
        if (found != entry.names.cend()) {
            using Type = FileSystem::ListedEntry::Type;
            if (*found == Type::File || *found == Type::Other) {
                m_lastFromReading = true;
                return true;
            }
        }
    }
    // Not listed as a file: only the file's own status says so for certain (a link, a name that differs
    // from the listed one only in case or in encoding, a file made since).
    return testStatus(path);
}

void PlainFileTest::review(const QString &folder, Folder &entry)
{
    entry.nextReview *= 2;
    const FileSystem::Identity status = FileSystem::identity(folder);
    if (!status.isFolder || status.size / BytesPerName > NamesPerFileAsked * entry.asked)
        return;
    entry.names.reserve(qsizetype(status.size / BytesPerName));
    const FileSystem::FolderListing listing = FileSystem::listFolder(
        folder, [&entry](QString name, FileSystem::ListedEntry listed) { entry.names.insert(name, listed.type); });
    if (listing.error) {
        entry.names = {};
        return;
    }
    entry.read = true;
}

void PlainFileTest::renamed(const QString &folder, const QString &from, const QString &newName)
{
    const auto found = m_folders.find(folder);
    if (found == m_folders.end() || !found->read || from == newName)
        return;
    const auto type = found->names.take(from);
    // A new name that leads into another folder leaves this one; the readings of other folders that
    // could now hold it are dropped.
    if (newName.contains(QLatin1Char('/')) || FileSystem::isDotEntry(newName)) {
        for (Folder &other : m_folders) {
            if (&other != &*found) {
                other = Folder();
            }
        }
        return;
    }
    found->names.insert(newName, type);
}
