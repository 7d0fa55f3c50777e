#pragma once

#include "platform/FileIdentity.h"
#include "support/NameTable.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

namespace FileSystem {
class FolderReader;
}

// The run's test before a rename: is the entry an existing file whose attributes include neither hidden
// nor system (folders are not files)? Each file's own status answers it, until the run has asked about
// enough files of one folder that reading the whole folder once costs less (on a file system whose
// listing gives each file's identity, which the journal keeps); from then on a name that the
// reading lists as a file is answered from it, and the run keeps the reading up to date with its own
// renames. Everything else (a name not listed, a link, an entry of unknown type) still asks the file.
// A folder is read a block at a time, one block with each test, so a large one never holds the run up.
// Each yes comes with the file's identity and its folder's, for the journal: the file's from the status
// or the listing that answered, the folder's from one status read per folder.
class PlainFileTest {
public:
    PlainFileTest();
    ~PlainFileTest();
    PlainFileTest(const PlainFileTest &) = delete;
    PlainFileTest &operator=(const PlainFileTest &) = delete;

    // folder ends with its separator; name is the entry's last component; path is folder + name.
    bool test(const QString &folder, const QString &name, const QString &path);
    // Whether the last test's yes came from a folder reading: the file may have gone since.
    bool lastAnsweredFromReading() const { return m_lastFromReading; }
    // The file the last yes was about and its folder (links followed), device and inode; exists false
    // where they are not known.
    const FileSystem::Identity &lastFile() const { return m_lastFile; }
    const FileSystem::Identity &lastFolder() const { return m_lastFolder; }
    // The run renamed folder + from to `target` (folder + newName).
    void renamed(const QString &folder, const QString &from, const QString &newName);

    // The test on the file's own status.
    static bool testStatus(const QString &path);

private:
    // The listed names of a folder, by a hash of their bytes, each with what the listing alone says of
    // it: no file (NoFile), or a file with its inode (FirstInode + its place in `inodes`; FileOfUnknownInode
    // once that table is full). Names that share a hash count as no file, so only the files' own status
    // answers for them. One flat table: a name costs one probe, where the run's folders hold a great many.
    using Names = NameTable<24>;
    struct Folder {
        int asked = 0;
        int nextReview = 32; // below 32 files asked, a folder is never read whole
        bool read = false;
        bool identified = false; // `self` was read
        FileSystem::Identity self; // device and inode, links followed
        Names names;
        std::vector<quint64> inodes;
    };
    struct KeyHash {
        size_t operator()(const QString &key) const noexcept { return qHash(key); }
    };
    size_t key(const QString &name);
    Folder &folderOf(const QString &folder);
    void review(const QString &folder, Folder &entry);
    void readSome();
    bool testAndIdentify(const QString &path);

    // Node-based, so a folder's entry stays put while others are added.
    std::unordered_map<QString, Folder, KeyHash> m_folders;
    const QString *m_lastKey = nullptr;
    Folder *m_last = nullptr;
    // The folder being read, one at a time.
    QString m_readingFolder;
    std::unique_ptr<FileSystem::FolderReader> m_reader;
    QByteArray m_nameBytes;
    // The last name tested against a reading, with its key.
    QString m_testedName;
    size_t m_testedKey = 0;
    bool m_lastFromReading = false;
    FileSystem::Identity m_lastFile;
    FileSystem::Identity m_lastFolder;
};
