#include "engine/PlainFileTest.h"

#include "platform/FileIdentity.h"
#include "platform/FileSystem.h"
#include "platform/FolderReader.h"

#include <QByteArrayView>

namespace {

// A folder is read once its estimated size is at most this many times the files asked about in it, so
// reading a large folder for a few of its files never costs more than those files' own tests.
constexpr qint64 NamesPerFileAsked = 64;
// The least room a name takes in a folder's size as the system reports it.
constexpr qint64 BytesPerName = 32;

// Files a listed name; a second name of the same hash makes it no file.
void note(NameTable<1> &names, size_t hash, bool file)
{
    const qsizetype slot = names.find(hash);
    if (slot < 0)
        names.add(hash, file ? 1 : 0);
    else
        names.setValue(slot, 0);
}

bool isFile(const NameTable<1> &names, size_t hash)
{
    const qsizetype slot = names.find(hash);
    return slot >= 0 && names.value(slot) == 1;
}

// Takes the name out, telling whether it was a file.
bool take(NameTable<1> &names, size_t hash)
{
    const qsizetype slot = names.find(hash);
    if (slot < 0)
        return false;
    const bool file = names.value(slot) == 1;
    names.remove(slot);
    return file;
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
    // The bytes the system names the file by, in a buffer kept from one name to the next.
    m_nameBytes.resize(0);
    FileSystem::appendNative(m_nameBytes, name);
    return qHash(QByteArrayView(m_nameBytes));
}

bool PlainFileTest::test(const QString &folder, const QString &name, const QString &path)
{
    m_lastFromReading = false;
    if (FileSystem::isHiddenName(name))
        return false;
    if (m_reader)
        readSome();
    Folder &entry = folderOf(folder);
    if (!entry.read && !m_reader && ++entry.asked >= entry.nextReview)
        review(folder, entry);
    if (entry.read) {
        // Kept for the rename that mostly follows a yes.
        m_testedName = name;
        m_testedKey = key(name);
        if (isFile(entry.names, m_testedKey)) {
            m_lastFromReading = true;
            return true;
        }
    }
    // Not listed as a file: only the file's own status says so for certain (a link, a name that differs
    // from the listed one only in case or in encoding, a file made since).
    return testStatus(path);
}

PlainFileTest::Folder &PlainFileTest::folderOf(const QString &folder)
{
    // A run takes a folder's entries one after another: the last folder is asked again most of the time.
    if (m_last && *m_lastKey == folder)
        return *m_last;
    const auto [found, added] = m_folders.try_emplace(folder);
    m_lastKey = &found->first;
    m_last = &found->second;
    return *m_last;
}

void PlainFileTest::review(const QString &folder, Folder &entry)
{
    entry.nextReview *= 2;
    const FileSystem::Identity status = FileSystem::identity(folder);
    if (!status.isFolder || status.size / BytesPerName > NamesPerFileAsked * entry.asked)
        return;
    entry.names.reset(qsizetype(status.size / BytesPerName));
    m_readingFolder = folder;
    m_reader = std::make_unique<FileSystem::FolderReader>(folder, true);
}

void PlainFileTest::readSome()
{
    constexpr int NamesAtOnce = 1024;
    Folder &entry = folderOf(m_readingFolder);
    for (int n = 0; n < NamesAtOnce; ++n) {
        if (!m_reader->next()) {
            if (!m_reader->status().ok())
                entry.names = Names();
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
    Folder &entry = folderOf(folder);
    if ((!entry.read && folder != m_readingFolder) || from == newName)
        return;
    const bool file = take(entry.names, from == m_testedName ? m_testedKey : key(from));
    // A new name that leads into another folder leaves this one; the readings of other folders that
    // could now hold it are dropped.
    if (newName.contains(QLatin1Char('/')) || FileSystem::isDotEntry(newName)) {
        for (auto &[key, other] : m_folders) {
            if (&other != &entry)
                other = Folder();
        }
        if (m_reader && m_readingFolder != folder) {
            m_reader.reset();
            m_readingFolder.clear();
        }
        return;
    }
    note(entry.names, key(newName), file);
}
