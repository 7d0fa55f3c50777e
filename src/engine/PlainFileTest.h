#pragma once

#include "support/NameTable.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <unordered_map>

namespace FileSystem {
class FolderReader;
}

// The run's test before a rename: is the entry an existing file whose attributes include neither hidden
// nor system (folders are not files)? Each file's own status answers it, until the run has asked about
// enough files of one folder that reading the whole folder once costs less; from then on a name that the
// reading lists as a file is answered from it, and the run keeps the reading up to date with its own
// renames. Everything else (a name not listed, a link, an entry of unknown type) still asks the file.
// A folder is read a block at a time, one block with each test, so a large one never holds the run up.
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
    // The run renamed folder + from to `target` (folder + newName).
    void renamed(const QString &folder, const QString &from, const QString &newName);

    // The test on the file's own status.
    static bool testStatus(const QString &path);

private:
    // The listed names of a folder, by a hash of their bytes, each with whether the listing alone says it
    // is a file (value 1). Names that share a hash count as no file, so only the files' own status answers
    // for them. One flat table: a name costs one probe, where the run's folders hold a great many.
    using Names = NameTable<1>;
    struct Folder {
        int asked = 0;
        int nextReview = 32; // below 32 files asked, a folder is never read whole
        bool read = false;
        Names names;
    };
    struct KeyHash {
        size_t operator()(const QString &key) const noexcept { return qHash(key); }
    };
    size_t key(const QString &name);
    Folder &folderOf(const QString &folder);
    void review(const QString &folder, Folder &entry);
    void readSome();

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
};
