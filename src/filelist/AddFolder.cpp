#include "filelist/AddFolder.h"

#include "app/SettingsStore.h"
#include "filelist/FileList.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "support/AddFolderFiles.h"
#include "support/ErrorReport.h"
#include "support/Failure.h"
#include "support/Main.h"
#include "support/WindowPort.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <memory>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/vfs.h>
#endif

namespace AddFolder {

namespace {

// A folder path, or a sub-folder name, this long (in the bytes the system counts) or longer is not
// walked: the system refuses paths from PATH_MAX bytes on.
constexpr qsizetype PathBound = PATH_MAX;

// The two attribute values that keep a folder out of the walk: hidden, system and folder, with or
// without the alias bit. The system bit is never set on a POSIX file system, so here every folder
// passes; the rule stays for the root and for the attribute values as they are defined.
constexpr int HiddenSystemFolder = FileSystem::Hidden | FileSystem::System | FileSystem::Directory;
constexpr int HiddenSystemFolderAlias = HiddenSystemFolder | FileSystem::Alias;

// What a file must not be to be added: hidden plus archive and nothing else, i.e. a writable dotfile.
constexpr int HiddenArchiveFile = FileSystem::Hidden | FileSystem::Archive;

QString walkLocation()
{
    return LocationText(
        QStringLiteral("AddFolder"), QStringLiteral("GetSubDirectories2016"), QString::fromUtf16(FolderScanProjectTag));
}

// Thrown at a yield once the window is closing. It is no std::exception, so no guard reports it: it
// unwinds the whole walk at once and is caught where the walk was started.
struct WalkStopped { };

// A failure of the file system while walking, with the system's error number, so that a folder that
// cannot be listed for lack of permission or because it is gone can be told from other failures.
class WalkFailure : public Failure {
public:
    explicit WalkFailure(int error) : Failure(qt_error_string(error)), m_error(error) { }
    int error() const { return m_error; }

private:
    int m_error;
};

enum class ListingFailure { None, PermissionDenied, NotFound, Other };

ListingFailure classify(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return ListingFailure::PermissionDenied;
    case ENOENT:
    case ENOTDIR:
        return ListingFailure::NotFound;
    default:
        return ListingFailure::Other;
    }
}

// The folder path as the system opens it: without its trailing separators (the root keeps one). A
// trailing "/" would make the system follow a final symbolic link even when told not to.
QByteArray openablePath(const QString &folder)
{
    QByteArray native = QFile::encodeName(folder);
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    return native;
}

bool isRootPath(const QString &path)
{
    for (const QChar c : path)
        if (c != u'/')
            return false;
    return !path.isEmpty();
}

// The last component of a folder path ends before its trailing separators.
bool hasHiddenName(const QString &path)
{
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == u'/')
        --end;
    if (end == 0)
        return false;
    const qsizetype start = path.lastIndexOf(u'/', end - 1) + 1;
    const QStringView name = QStringView(path).mid(start, end - start);
    return name.startsWith(u'.') && name != u"." && name != u"..";
}

// What the walk needs to know of a folder, from one status query: whether it is a folder (links
// followed), whether it is the root, its attribute value (the values FileSystem::attributes gives, the
// alias bit marking a link), and its link count, which can show that it holds no sub-folders.
struct FolderObject {
    bool isRoot = false;
    int attributes = -1; // -1 when the status cannot be read
    int error = 0; // the system's error number then
    nlink_t links = 0;
    dev_t device = 0;

    bool isFolder() const { return attributes >= 0 && (attributes & FileSystem::Directory) != 0; }
    bool isLink() const { return attributes >= 0 && (attributes & FileSystem::Alias) != 0; }
};

FolderObject lookUpFolder(const QString &path)
{
    FolderObject folder;
    folder.isRoot = isRootPath(path);
    if (path.isEmpty() || path.contains(QChar(u'\0'))) {
        folder.error = path.isEmpty() ? ENOENT : EINVAL;
        return folder;
    }
    // Without its trailing "/", so that a link is seen as a link.
    const QByteArray native = openablePath(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) {
        folder.error = errno;
        return folder;
    }
    int value = hasHiddenName(path) ? int(FileSystem::Hidden) : 0;
    if (S_ISLNK(st.st_mode)) {
        value |= FileSystem::Alias;
        if (::stat(native.constData(), &st) != 0) {
            folder.attributes = value;
            return folder;
        }
    }
    if (S_ISDIR(st.st_mode))
        value |= FileSystem::Directory;
    else if (S_ISREG(st.st_mode))
        value |= FileSystem::Archive;
    if ((st.st_mode & S_IWUSR) == 0)
        value |= FileSystem::ReadOnly;
    folder.attributes = value;
    folder.links = st.st_nlink;
    folder.device = st.st_dev;
    return folder;
}

bool qualifies(const FolderObject &folder)
{
    return folder.isRoot || (folder.attributes != HiddenSystemFolder && folder.attributes != HiddenSystemFolderAlias);
}

bool isDotEntry(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// File systems whose folders count their sub-folders in their link count: a folder with two links (its
// name and its own ".") holds none. Others (btrfs, network and FUSE file systems) say nothing by it.
bool countsSubFoldersInLinks(const QByteArray &folder)
{
#ifdef __linux__
    struct statfs fs;
    if (::statfs(folder.constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL: // ext2, ext3, ext4
    case 0x58465342UL: // xfs
    case 0x01021994UL: // tmpfs
        return true;
    default:
        return false;
    }
#else
    Q_UNUSED(folder);
    return false;
#endif
}

struct DirCloser {
    void operator()(DIR *dir) const { ::closedir(dir); }
};

class Walk {
public:
    Walk(WindowPort &window, Dialogs &dialogs) : m_window(window), m_dialogs(dialogs) { }

    // Entries handed over by the caller are opened as named, links included (a user who picks a link
    // to a folder means that folder); every sub-folder the walk finds is opened without following a
    // link, so a folder swapped for a link behind the walk's back is never entered.
    // Returns how many of the entries handed over are still there, ahead of the deeper folders appended.
    qsizetype walk(QStringList &folders, bool recurse, bool entriesFound)
    {
        Guard guard(m_dialogs, walkLocation());

        QStringList found;
        // Failures are reported until the first folder reaches its listing, and then handled silently
        // per folder until the sub-folders are walked.
        bool silent = false;

        qsizetype i = 0;
        while (i < folders.size()) {
            const QString f = folders.at(i);
            const ListingFailure failure = handleFolder(guard, silent, f, found, entriesFound);
            if (failure == ListingFailure::PermissionDenied || failure == ListingFailure::NotFound) {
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
        if (guard.test(150, [&] { return recurse && !found.isEmpty(); }))
            guard.run(150, [&] { tested = walk(found, true, true); });

        for (qsizetype k = 0; k < found.size(); ++k) {
            const QString g = found.at(k);
            FolderObject folder;
            if (k < tested) {
                // One status query serves as the folder test and as the look-up after the yield: a
                // folder removed in between is taken over as after a failed look-up, and its listing
                // then finds nothing.
                if (!guard.test(154, [&] {
                        folder = lookUpFolder(g);
                        return folder.isFolder() && !folder.isLink();
                    }))
                    continue;
            }
            guard.run(156, [&] { yield(); });
            if (k >= tested || guard.test(158, [&] { return qualifies(folder); }))
                guard.run(160, [&] { folders.append(g); });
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

    // One folder of the level: tests it, and lists its sub-folders into found. Returns the failure that
    // ended its handling while failures are handled silently.
    ListingFailure handleFolder(Guard &guard, bool &silent, const QString &f, QStringList &found, bool entriesFound)
    {
        int error = 0;
        bool failedSilently = false;
        // Runs one statement: reported through the guard, or noted while failures are silent.
        const auto statement = [&](int number, const auto &body) {
            if (!silent)
                return guard.run(number, body);
            try {
                body();
                return true;
            } catch (const WalkFailure &failure) {
                error = failure.error();
            } catch (const std::exception &) {
                error = EIO;
            }
            failedSilently = true;
            return false;
        };

        // One status query serves as the folder test and as the folder's look-up: nothing can change
        // between the two, as nothing runs between them.
        FolderObject folder;
        if (!statement(108, [&] { folder = lookUpFolder(f); }) && failedSilently)
            return classify(error);
        if (!folder.isFolder())
            return ListingFailure::None;
        if (QFile::encodeName(f).size() >= PathBound)
            return ListingFailure::None;
        yield();

        // A test that fails takes its branch: the folder is passed over.
        bool passOver = true;
        if (!statement(116, [&] { passOver = !qualifies(folder); }) && failedSilently)
            return classify(error);
        if (passOver)
            return ListingFailure::None;

        silent = true;
        try {
            listSubFolders(f, folder, found, entriesFound);
        } catch (const WalkFailure &failure) {
            return classify(failure.error());
        } catch (const std::exception &) {
            return ListingFailure::Other;
        }
        return ListingFailure::None;
    }

    // Appends f + name + "/" for every sub-folder of f that may be walked, in the order the folder
    // lists them. Only real folders count: a symbolic link is never a folder to walk, so the walk
    // cannot loop or leave the chosen tree.
    void listSubFolders(const QString &f, const FolderObject &folder, QStringList &found, bool entriesFound)
    {
        // A sub-folder found by the walk that is now a link: the folder itself is gone.
        if (entriesFound && folder.isLink())
            throw WalkFailure(ENOENT);
        const QByteArray native = openablePath(f);
        // A folder that may be read but not searched lists its names, but none of its files or folders
        // can be reached through it: like one that cannot be read, it counts as one that cannot be listed.
        if (::faccessat(AT_FDCWD, native.constData(), R_OK | X_OK, AT_EACCESS) != 0)
            throw WalkFailure(errno);
        // Most folders of a tree are leaves; where the link count tells, they need not be read at all.
        if (folder.links == 2 && countsSubFoldersInLinks(folder.device, native))
            return;

        const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (entriesFound ? O_NOFOLLOW : 0));
        if (fd < 0) {
            // Where a folder was found there is now a link: the folder itself is gone.
            throw WalkFailure(errno == ELOOP && entriesFound ? ENOENT : errno);
        }
        const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
        if (!dir) {
            const int error = errno;
            ::close(fd);
            throw WalkFailure(error);
        }

        for (;;) {
            errno = 0;
            const dirent *entry = ::readdir(dir.get());
            if (!entry) {
                if (errno != 0)
                    throw WalkFailure(errno);
                return;
            }
            if (isDotEntry(entry->d_name))
                continue;
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    if (errno == ENOENT)
                        continue; // gone since it was listed
                    throw WalkFailure(errno);
                }
                type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
            }
            if (type != DT_DIR)
                continue;
            // The name is copied before the yield: events may change the folder under the listing.
            const QByteArray nativeName(entry->d_name);
            yield();
            const QString name = QFile::decodeName(nativeName);
            if (nativeName.size() < PathBound && !HasUnsafeCharacters(name))
                found.append(f + name + u'/');
        }
    }

    bool countsSubFoldersInLinks(dev_t device, const QByteArray &folder)
    {
        for (const auto &[known, counts] : m_fileSystems)
            if (known == device)
                return counts;
        const bool counts = AddFolder::countsSubFoldersInLinks(folder);
        m_fileSystems.emplace_back(device, counts);
        return counts;
    }

    WindowPort &m_window;
    Dialogs &m_dialogs;
    // Per device: whether its file system counts sub-folders in a folder's link count.
    std::vector<std::pair<dev_t, bool>> m_fileSystems;
};

} // namespace

QString BrowseForFolder(Dialogs &dialogs, const QString &title, const QString &initialFolder)
{
    const QString chosen = dialogs.browseForFolder(title, initialFolder);
    const qsizetype nul = chosen.indexOf(QChar(u'\0'));
    return nul >= 0 ? chosen.left(nul) : chosen;
}

bool HasUnsafeCharacters(const QString &name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            ++i; // a character beyond U+FFFF is an ordinary character
            continue;
        }
        const char16_t code = c.unicode();
        // A lone surrogate has no UTF-8 form, and U+FFFD stands for bytes that were not UTF-8: both read
        // as "?", the character that stands for one the file name cannot hold.
        if (code < 32 || (code >= 127 && code <= 159) || code == u'?' || code == QChar::ReplacementCharacter
            || c.isSurrogate())
            return true;
    }
    return false;
}

void GetSubDirectories2016(QStringList &folders, bool recurse, WindowPort &window, Dialogs &dialogs)
{
    try {
        Walk(window, dialogs).walk(folders, recurse, false);
    } catch (const WalkStopped &) {
        // The window is closing: what was collected so far stays, nothing more is looked at.
    }
}

void AddFolderTreeFiles(
    FileList &list, const QString &folder, const QString &pattern, WindowPort &window, Dialogs &dialogs)
{
    // An empty folder names nothing; joined with "/" it would name the root of the whole file system.
    if (folder.isEmpty())
        return;
    QStringList folders{folder + u'/'};
    GetSubDirectories2016(folders, true, window, dialogs);
    if (window.isClosing())
        return;

    for (qsizetype k = 0; k < folders.size(); ++k) {
        const QString f = folders.at(k).chopped(1);
        const QString base = f + u'/';
        // The listing admits only regular files (links followed); a folder that vanished since the
        // walk lists nothing. Only the chosen folder may itself be a link: a sub-folder swapped for
        // one since the walk would lead out of the tree.
        const QStringList names = ListFolderFiles(f, pattern, k == 0);
        QStringList paths;
        paths.reserve(names.size());
        for (const QString &name : names) {
            if (name.startsWith(u'~'))
                continue;
            const QString path = base + name;
            // The system takes no path from PATH_MAX bytes on, so such a file could not be opened or
            // renamed. A UTF-16 unit takes at most three bytes, so short paths need no conversion.
            if (path.size() * 3 >= PathBound && QFile::encodeName(path).size() >= PathBound)
                continue;
            // Only a name that starts with "." can be hidden, so only those need their attributes read.
            if (name.startsWith(u'.') && FileSystem::attributes(path) == HiddenArchiveFile)
                continue;
            paths.append(Main::NormalizePath(path));
        }
        // One notice to the view per folder: the view relays itself out once, not once per file.
        list.appendEntries(paths);
    }
}

} // namespace AddFolder

namespace {

// Shows the busy pointer while it lives. A scan started from inside another busy command leaves the
// pointer busy for the command still running underneath.
class BusyPointer {
public:
    explicit BusyPointer(WindowPort &window) : m_window(window), m_wasBusy(window.isBusy())
    {
        m_window.setPointer(WindowPort::Pointer::Busy);
    }
    ~BusyPointer() { m_window.setPointer(m_wasBusy ? WindowPort::Pointer::Busy : WindowPort::Pointer::Default); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;

private:
    WindowPort &m_window;
    bool m_wasBusy;
};

} // namespace

void PushButton4_Click(WindowPort &window, FileList &list, Dialogs &dialogs)
{
    const QString extension = GetSetting(SettingKeys::Extension, SettingDefaults::Extension);
    const QString answer = dialogs.input(QStringLiteral("Enter file extension to load:") + QStringLiteral("\r\r")
            + QStringLiteral("(* for all files, txt for all txt files, doc for all "
                             "doc files, etc.)"),
        QString(), extension);
    if (!answer.isEmpty())
        SaveSetting(SettingKeys::Extension, answer);
    if (answer.isEmpty())
        return;

    const QString lastFolder = GetSetting(SettingKeys::LastFolder, SettingDefaults::LastFolder);
    const QString chosen = AddFolder::BrowseForFolder(dialogs, QStringLiteral("Please select folder:"), lastFolder);
    if (chosen.isEmpty())
        return;
    SaveSetting(SettingKeys::LastFolder, chosen);

    const BusyPointer busy(window);
    // The answer goes into the pattern exactly as typed: "*" gives "*.*", ".txt" gives "*..txt".
    AddFolder::AddFolderTreeFiles(list, chosen, QStringLiteral("*.") + answer, window, dialogs);
}
