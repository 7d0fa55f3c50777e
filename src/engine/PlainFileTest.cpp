#include "engine/PlainFileTest.h"

#include "platform/FileIdentity.h"
#include "platform/FileSystem.h"
#include "platform/FolderReader.h"
#include "platform/PathParts.h"

#include <QByteArrayView>

namespace {

// A folder is read once its estimated size is at most this many times the files asked about in it, so
// reading a large folder for a few of its files never costs more than those files' own tests.
constexpr qint64 NamesPerFileAsked = 64;
// The least room a name takes in a folder's size as the system reports it.
constexpr qint64 BytesPerName = 32;

using Names = NameTable<24>;
// What a folder's reading says of a name (see PlainFileTest::Names).
constexpr Names::Value NoFile = 0;
constexpr Names::Value FileOfUnknownInode = 1;
constexpr Names::Value FirstInode = 2;

// Files a listed name; a second name of the same hash makes it no file.
void note(Names &names, size_t hash, Names::Value value)
{
    const qsizetype slot = names.find(hash);
    if (slot < 0)
        names.add(hash, value);
    else
        names.setValue(slot, NoFile);
}

Names::Value valueOf(const Names &names, size_t hash)
{
    const qsizetype slot = names.find(hash);
    return slot < 0 ? NoFile : names.value(slot);
}

// Takes the name out, with what it was.
Names::Value take(Names &names, size_t hash)
{
    const qsizetype slot = names.find(hash);
    if (slot < 0)
        return NoFile;
    const Names::Value value = names.value(slot);
    names.remove(slot);
    return value;
}

} // namespace

PlainFileTest::PlainFileTest() = default;
PlainFileTest::~PlainFileTest() = default;

bool PlainFileTest::testStatus(const QString &path)
{
    const int attributes = FileSystem::attributes(path);
    return attributes != -1 && !(attributes & (FileSystem::Hidden | FileSystem::System | FileSystem::Directory));
}

// testStatus(), keeping the identity of the entry it read.
bool PlainFileTest::testAndIdentify(const QString &path)
{
    const FileSystem::Status status = FileSystem::status(path);
    const int attributes = status.attributes;
    if (attributes == -1 || (attributes & (FileSystem::Hidden | FileSystem::System | FileSystem::Directory)))
        return false;
    m_lastFile.exists = true;
    m_lastFile.device = status.entryDevice;
    m_lastFile.inode = status.entryInode;
    return true;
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
    m_lastFile = FileSystem::Identity();
    m_lastFolder = FileSystem::Identity();
    if (FileSystem::isHiddenName(name))
        return false;
    if (m_reader)
        readSome();
    Folder &entry = folderOf(folder);
    if (!entry.identified) {
        // The folder the run's renames happen in, links followed: one status read per folder.
        entry.identified = true;
        const FileSystem::Status status = FileSystem::status(folder);
        if (status.isFolder()) {
            entry.self.exists = true;
            entry.self.device = status.device;
            entry.self.inode = status.inode;
        }
    }
    m_lastFolder = entry.self;
    if (!entry.read && !m_reader && ++entry.asked >= entry.nextReview)
        review(folder, entry);
    if (entry.read) {
        // Kept for the rename that mostly follows a yes.
        m_testedName = name;
        m_testedKey = key(name);
        if (const Names::Value value = valueOf(entry.names, m_testedKey); value != NoFile) {
            m_lastFromReading = true;
            // A listed file is on its folder's device.
            if (value >= FirstInode && entry.self.exists) {
                m_lastFile.exists = true;
                m_lastFile.device = entry.self.device;
                m_lastFile.inode = entry.inodes[value - FirstInode];
            }
            return true;
        }
    }
    // Not listed as a file: only the file's own status says so for certain (a link, a name that differs
    // from the listed one only in case or in encoding, a file made since).
    return testAndIdentify(path);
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
    // The journal takes each file's identity from the reading: where the reading may give other numbers
    // than the file's status, every file keeps asking its own.
    if (!FileSystem::listingIdentifiesFiles(folder))
        return;
    entry.names.reset(qsizetype(status.size / BytesPerName));
    entry.inodes.clear();
    m_readingFolder = folder;
    m_reader = std::make_unique<FileSystem::FolderReader>(folder, true);
}

void PlainFileTest::readSome()
{
    constexpr int NamesAtOnce = 1024;
    Folder &entry = folderOf(m_readingFolder);
    for (int n = 0; n < NamesAtOnce; ++n) {
        if (!m_reader->next()) {
            if (!m_reader->status().ok()) {
                entry.names = Names();
                entry.inodes = {};
            } else {
                entry.read = true;
            }
            m_reader.reset();
            m_readingFolder.clear();
            return;
        }
        const FileSystem::EntryType type = m_reader->type();
        Names::Value value = NoFile;
        if (type == FileSystem::EntryType::RegularFile || type == FileSystem::EntryType::Other) {
            value = FileOfUnknownInode;
            if (entry.inodes.size() <= Names::MaxValue - FirstInode) {
                value = FirstInode + Names::Value(entry.inodes.size());
                entry.inodes.push_back(m_reader->inode());
            }
        }
        note(entry.names, qHash(QByteArrayView(m_reader->name())), value);
    }
}

void PlainFileTest::renamed(const QString &folder, const QString &from, const QString &newName)
{
    Folder &entry = folderOf(folder);
    if ((!entry.read && folder != m_readingFolder) || from == newName)
        return;
    const Names::Value value = take(entry.names, from == m_testedName ? m_testedKey : key(from));
    // A new name that leads into another folder leaves this one; the readings of other folders that
    // could now hold it are dropped.
    if (const PathParts parts(newName); parts.hasFolder() || parts.isDotEntry()) {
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
    note(entry.names, key(newName), value);
}
