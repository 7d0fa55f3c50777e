#include "filelist/AddFolder.h"

#include "platform/FileSystem.h"
#include "platform/FolderReader.h"
#include "support/NameOrder.h"
#include "support/ScanPort.h"

#include <QFile>
#include <QHash>

#include <cerrno>
#include <climits>
#include <optional>
#include <utility>
#include <vector>

namespace AddFolder {

namespace {

// A folder path this long (in the bytes the system counts) or longer is not walked: the system refuses
// paths from PATH_MAX bytes on. A sub-folder's name needs no such test: no name exceeds NAME_MAX bytes.
constexpr qsizetype PathBound = PATH_MAX;

// The two attribute values that keep a folder out of the walk: hidden, system and folder, with or
// without the alias bit. The system bit is never set on a POSIX file system, so here every folder
// passes; the rule stays for the root and for the attribute values as they are defined.
constexpr int HiddenSystemFolder = FileSystem::Hidden | FileSystem::System | FileSystem::Directory;
constexpr int HiddenSystemFolderAlias = HiddenSystemFolder | FileSystem::Alias;

// Thrown at a yield once the window is closing: it unwinds the whole walk at once and is caught where
// the walk was started.
struct WalkStopped { };

bool isRootPath(const QString &path)
{
    for (const QChar c : path)
        if (c != u'/')
            return false;
    return !path.isEmpty();
}

bool qualifies(const QString &path, const FileSystem::Status &folder)
{
    return isRootPath(path)
        || (folder.attributes != HiddenSystemFolder && folder.attributes != HiddenSystemFolderAlias);
}

// A folder that cannot be listed for lack of permission, or because it is gone, leaves the collection;
// any other failure of its listing (the system out of descriptors, a failing disk) leaves it in.
bool leavesTheCollection(int error)
{
    return error == EACCES || error == EPERM || error == ENOENT || error == ENOTDIR;
}

class Walk {
public:
    explicit Walk(ScanPort &window) : m_window(window) { }

    // Entries handed over by the caller are opened as named, links included (a user who picks a link
    // to a folder means that folder); every sub-folder the walk finds is opened without following a
    // link, so a folder swapped for a link behind the walk's back is never entered.
    // Returns how many of the entries handed over are still there, ahead of the deeper folders appended.
    qsizetype walk(QStringList &folders, bool recurse, bool entriesFound)
    {
        QStringList found;
        qsizetype i = 0;
        while (i < folders.size()) {
            const QString f = folders.at(i);
            if (leavesTheCollection(handleFolder(f, found, entriesFound))) {
                // The entries of a collection are distinct paths, so the first equal entry is the
                // current one; searching from the start would make many failures quadratic.
                const qsizetype at = folders.at(i) == f ? i : folders.indexOf(f);
                if (at >= 0) {
                    // The entry after the current one now sits at position i.
                    folders.removeAt(at);
                    continue;
                }
            }
            ++i;
        }
        const qsizetype remaining = folders.size();

        // The deeper folders that the walk below appends after the found ones have passed its tests
        // just now, with the window run between; they are taken over without asking the system again.
        qsizetype tested = found.size();
        if (recurse && !found.isEmpty())
            tested = walk(found, true, true);

        for (qsizetype k = 0; k < found.size(); ++k) {
            const QString g = found.at(k);
            FileSystem::Status folder;
            if (k < tested) {
                // One status read serves as the folder test and as the look-up after the yield: a folder
                // removed in between is taken over as after a failed look-up, and its listing then finds
                // nothing.
                folder = statusNow(g);
                if (!folder.isFolder() || folder.isLink())
                    continue;
            }
            yield();
            if (k >= tested || qualifies(g, folder))
                folders.append(g);
        }
        return remaining;
    }

private:
    void yield()
    {
        m_window.yieldToEvents();
        if (m_window.isClosing())
            throw WalkStopped{};
    }

    // A found folder's status, read again now. Where nothing of the program has run since the walk read
    // it at its own level, that reading is as good as a new one: the walk itself changes nothing, and a
    // change by another program in between is one it could as well have made a moment later.
    FileSystem::Status statusNow(const QString &folder)
    {
        const auto seen = m_seen.constFind(folder);
        if (seen != m_seen.cend()) {
            const Seen found = *seen;
            m_seen.erase(seen);
            const std::optional<quint64> handled = m_window.eventsHandled();
            if (handled && *handled == found.eventsHandled)
                return found.status;
        }
        return FileSystem::status(folder);
    }

    // One folder of the level: tests it, and lists its sub-folders into found. Returns the errno of a
    // failed listing, or 0.
    int handleFolder(const QString &f, QStringList &found, bool entriesFound)
    {
        // One status read serves as the folder test and as the folder's look-up: nothing can change
        // between the two, as nothing runs between them.
        const FileSystem::Status folder = FileSystem::status(f);
        if (entriesFound) {
            if (const std::optional<quint64> handled = m_window.eventsHandled())
                m_seen.insert(f, Seen{folder, *handled});
        }
        if (!folder.isFolder())
            return 0;
        // A UTF-16 unit takes at most three bytes, so short paths need no conversion.
        if (f.size() * 3 >= PathBound && QFile::encodeName(f).size() >= PathBound)
            return 0;
        yield();
        if (!qualifies(f, folder))
            return 0;
        return listSubFolders(f, folder, found, entriesFound);
    }

    // Appends f + name + "/" for every sub-folder of f that may be walked, in the order a file manager
    // shows them. Only real folders count: a symbolic link is never a folder to walk, so the walk cannot
    // loop or leave the chosen tree. Returns the errno of a failure; the sub-folders read before it stay.
    int listSubFolders(const QString &f, const FileSystem::Status &folder, QStringList &found, bool entriesFound)
    {
        // A sub-folder found by the walk that is now a link: the folder itself is gone.
        if (entriesFound && folder.isLink())
            return ENOENT;
        // A folder that may be read but not searched lists its names, but none of its files or folders
        // can be reached through it: like one that cannot be read, it counts as one that cannot be listed.
        if (const FileSystem::SystemStatus listable = FileSystem::checkListable(f); !listable.ok())
            return listable.error;
        // Most folders of a tree are leaves; where the link count tells, they need not be read at all.
        if (folder.links == 2 && countsSubFoldersInLinks(folder.device, f))
            return 0;

        // Where a folder was found there may now be a link: refused as no folder, it counts as gone.
        FileSystem::FolderReader reader(f, !entriesFound);
        if (!reader.status().ok())
            return reader.status().error;
        QStringList names;
        while (reader.next()) {
            if (reader.type() != FileSystem::EntryType::Folder)
                continue;
            const QString name = QFile::decodeName(reader.name());
            // A name that is not UTF-8 reads as U+FFFD, which names no folder: the folder is left out.
            if (name.contains(QChar::ReplacementCharacter) && QFile::encodeName(name) != reader.name())
                m_window.leftOut(QFile::encodeName(f) + reader.name(), true);
            else
                names.append(name);
        }
        // The whole listing is read before the first yield: events may change the folder meanwhile.
        m_order.sort(names);
        for (const QString &name : std::as_const(names)) {
            yield();
            if (!HasUnsafeCharacters(name))
                found.append(f + name + u'/');
        }
        return reader.status().error;
    }

    bool countsSubFoldersInLinks(dev_t device, const QString &folder)
    {
        for (const auto &[known, counts] : m_fileSystems)
            if (known == device)
                return counts;
        const bool counts = FileSystem::countsSubFoldersInLinks(folder);
        m_fileSystems.emplace_back(device, counts);
        return counts;
    }

    struct Seen {
        FileSystem::Status status;
        quint64 eventsHandled = 0;
    };

    ScanPort &m_window;
    const NameOrder m_order;
    // The status each found folder had when the walk handled it at its level, until the walk looks the
    // folder up again after that level.
    QHash<QString, Seen> m_seen;
    // Per device: whether its file system counts sub-folders in a folder's link count.
    std::vector<std::pair<dev_t, bool>> m_fileSystems;
};

} // namespace

void GetSubDirectories2016(QStringList &folders, bool recurse, ScanPort &window)
{
    try {
        Walk(window).walk(folders, recurse, false);
    } catch (const WalkStopped &) {
        // The window is closing: what was collected so far stays, nothing more is looked at.
    }
}

} // namespace AddFolder
