#include "engine/PlainFileTest.h"

#include "platform/FileState.h"
#include "platform/FileSystem.h"
#include "platform/FolderReader.h"

#include <QByteArrayView>
#include <QFile>

namespace {

// A folder is read once its estimated size is at most this many times the files asked about in it, so
// reading a large folder for a few of its files never costs more than those files' own tests.
constexpr qint64 NamesPerFileAsked = 32;
// The least room a name takes in a folder's size as the system reports it.
constexpr qint64 BytesPerName = 32;

// Files a name under its hash; two names of one hash leave only "ask the file".
void note(QHash<size_t, bool> &names, size_t key, bool file)
{
    const auto found = names.find(key);
    if (found == names.end())
        names.insert(key, file);
    else
        *found = false;
}

} // namespace

PlainFileTest::PlainFileTest() = default;
PlainFileTest::~PlainFileTest() = default;

bool PlainFileTest::testStatus(const QString &path)
{
    const int attributes = FileSystem::attributes(path);
    return attributes != -1 && !(attributes & (FileSystem::Hidden | FileSystem::System | FileSystem::Directory));
}

size_t PlainFileTest::key(const QString &name)
{
    return qHash(QByteArrayView(QFile::encodeName(name)));
}

bool PlainFileTest::test(const QString &folder, const QString &name, const QString &path)
{
    m_lastFromReading = false;
    if (FileSystem::isHiddenName(name))
        return false;
    if (m_reader)
        readSome();
    Folder &entry = m_folders[folder];
    if (!entry.read && !m_reader && ++entry.asked >= entry.nextReview)
        review(folder, entry);
    if (entry.read && entry.names.value(key(name), false)) {
        m_lastFromReading = true;
        return true;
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
    m_readingFolder = folder;
    m_reader = std::make_unique<FileSystem::FolderReader>(folder, true);
}

void PlainFileTest::readSome()
{
    constexpr int NamesAtOnce = 1024;
    Folder &entry = m_folders[m_readingFolder];
    for (int n = 0; n < NamesAtOnce; ++n) {
        if (!m_reader->next()) {
            if (m_reader->error())
                entry.names = {};
            else
                entry.read = true;
            m_reader.reset();
            m_readingFolder.clear();
            return;
        }
        const FileSystem::EntryType type = m_reader->type();
        const bool file = type == FileSystem::EntryType::RegularFile || type == FileSystem::EntryType::Other;
        note(entry.names, qHash(QByteArrayView(m_reader->name())), file);
    }
}

void PlainFileTest::renamed(const QString &folder, const QString &from, const QString &newName)
{
    const auto found = m_folders.find(folder);
    if (found == m_folders.end() || (!found->read && folder != m_readingFolder) || from == newName)
        return;
    const bool file = found->names.take(key(from));
    // A new name that leads into another folder leaves this one; the readings of other folders that
    // could now hold it are dropped.
    if (newName.contains(QLatin1Char('/')) || FileSystem::isDotEntry(newName)) {
        for (auto other = m_folders.begin(); other != m_folders.end(); ++other) {
            if (other != found)
                *other = Folder();
        }
        if (m_reader && m_readingFolder != folder) {
            m_reader.reset();
            m_readingFolder.clear();
        }
        return;
    }
    note(found->names, key(newName), file);
}
