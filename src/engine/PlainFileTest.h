#pragma once

#include "platform/FileState.h"

#include <QHash>
#include <QString>

// The run's test before a rename: is the entry an existing file whose attributes include neither hidden
// nor system (folders are not files)? Each file's own status answers it, until the run has asked about
// enough files of one folder that reading the whole folder once costs less; from then on a name that the
// reading lists as a file is answered from it, and the run keeps the reading up to date with its own
// renames. Everything else (a name not listed, a link, an entry of unknown type) still asks the file.
class PlainFileTest {
public:
    // folder ends with its separator; name is the entry's last component; path is folder + name.
    bool test(const QString &folder, const QString &name, const QString &path);
    // Whether the last test's yes came from a folder reading: the file may have gone since.
    bool lastAnsweredFromReading() const { return m_lastFromReading; }
    // The run renamed folder + from to `target` (folder + newName).
    void renamed(const QString &folder, const QString &from, const QString &newName);

    // The test on the file's own status.
    static bool testStatus(const QString &path);

private:
    struct Folder {
        int asked = 0;
        int nextReview = 32; // below 32 files asked, a folder is never read whole
        bool read = false;
        QHash<QString, FileSystem::ListedEntry::Type> names;
    };
    void review(const QString &folder, Folder &entry);

    QHash<QString, Folder> m_folders;
    bool m_lastFromReading = false;
};
