#include "engine/PlainFileTest.h"

#include "platform/FileIdentity.h"
#include "platform/FileSystem.h"
#include "platform/FolderReader.h"

#include <QByteArrayView>

#include <algorithm>

namespace {

// A folder is read once its estimated size is at most this many times the files asked about in it, so
// reading a large folder for a few of its files never costs more than those files' own tests.
constexpr qint64 NamesPerFileAsked = 64;
// The least room a name takes in a folder's size as the system reports it.
constexpr qint64 BytesPerName = 32;

} // namespace

void PlainFileTest::NameTable::reset(qsizetype names)
{
    qsizetype size = 64;
    while (size < 2 * names)
        size *= 2;
    m_slots.assign(std::size_t(size), 0);
    m_used = 0;
}

// The slot holding the hash, or the empty slot where the search for it ended; -1 for an empty table.
qsizetype PlainFileTest::NameTable::find(size_t hash) const
{
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    const size_t wanted = hash & ~size_t(3);
    for (size_t i = home(wanted, mask);; i = (i + 1) & mask) {
        const size_t slot = m_slots[i];
        if (slot == 0 || (slot > 1 && (slot & ~size_t(3)) == wanted))
            return qsizetype(i);
    }
}

void PlainFileTest::NameTable::grow()
{
    std::vector<size_t> old;
    old.swap(m_slots);
    m_slots.assign(std::max<std::size_t>(64, old.size() * 2), 0);
    m_used = 0;
    const size_t mask = m_slots.size() - 1;
    for (const size_t slot : old) {
        if (slot <= 1)
            continue;
        size_t i = home(slot, mask);
        while (m_slots[i] != 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
        ++m_used;
    }
}

void PlainFileTest::NameTable::note(size_t hash, bool file)
{
    if (m_slots.empty() || 10 * (m_used + 1) > 7 * qsizetype(m_slots.size()))
        grow();
    const qsizetype i = find(hash);
    size_t &slot = m_slots[std::size_t(i)];
    if (slot == 0) {
        slot = (hash & ~size_t(3)) | 2 | (file ? 1 : 0);
        ++m_used;
    } else {
        slot &= ~size_t(1); // a second name of this hash
    }
}

bool PlainFileTest::NameTable::isFile(size_t hash) const
{
    const qsizetype i = find(hash);
    return i >= 0 && (m_slots[std::size_t(i)] & 1);
}

bool PlainFileTest::NameTable::take(size_t hash)
{
    const qsizetype i = find(hash);
    if (i < 0 || m_slots[std::size_t(i)] == 0)
        return false;
    const bool file = m_slots[std::size_t(i)] & 1;
    m_slots[std::size_t(i)] = 1;
    return file;
}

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
        if (entry.names.isFile(m_testedKey)) {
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
                entry.names = NameTable();
            else
                entry.read = true;
            m_reader.reset();
            m_readingFolder.clear();
            return;
        }
        const FileSystem::EntryType type = m_reader->type();
        const bool file = type == FileSystem::EntryType::RegularFile || type == FileSystem::EntryType::Other;
        entry.names.note(qHash(QByteArrayView(m_reader->name())), file);
    }
}

void PlainFileTest::renamed(const QString &folder, const QString &from, const QString &newName)
{
    Folder &entry = folderOf(folder);
    if ((!entry.read && folder != m_readingFolder) || from == newName)
        return;
    const bool file = entry.names.take(from == m_testedName ? m_testedKey : key(from));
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
    entry.names.note(key(newName), file);
}
