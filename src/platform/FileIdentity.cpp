/*
 * Turns one status record into an Identity. The three entry points differ only in how they get
 * that record: by path, or by folder and name, without following links, or from an open
 * descriptor. Any failure gives the default Identity, whose exists is false.
 */
#include "platform/FileIdentity.h"

#include "platform/FileSystem.h"

#include <QByteArray>

#include <fcntl.h>
#include <sys/stat.h>

namespace FileSystem {

namespace {

Identity identityOf(const struct stat &st)
{
    Identity id;
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    // Example: 2 s and 5 ns give 2000000005.
    id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    id.isFolder = S_ISDIR(st.st_mode);
    id.isRegular = S_ISREG(st.st_mode);
    id.isLink = S_ISLNK(st.st_mode);
    return id;
}

} // namespace

Identity identity(const QString &path)
{
    QByteArray bytes;
    struct stat st;
    // A path that cannot be converted counts as missing.
    if (!toNative(path, &bytes).ok() || ::lstat(bytes.constData(), &st) != 0)
        return Identity();
    return identityOf(st);
}

Identity openIdentity(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return Identity();
    return identityOf(st);
}

Identity entryIdentity(int folderFd, const char *name)
{
    struct stat st;
    if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Identity();
    return identityOf(st);
}

} // namespace FileSystem
