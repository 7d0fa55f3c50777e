/*
 * Tests moving files into a trash and taking them out again, in the freedesktop layout of "files"
 * and "info" folders. Each test points XDG_DATA_HOME at a temporary folder through DataHome, calls
 * FileSystem::moveToTrash, then checks the entry's path, its info file, the folder modes, and what
 * checkTrashEntry and restoreFromTrash report. The volume tests mount a small tmpfs inside a
 * temporary folder, so the file sits on a different device from the home trash. They skip when
 * mounting is refused. initTestCase isolates the settings once, before any other slot runs.
 */
#include "platform/FileIdentity.h"
#include "platform/Trash.h"

#include "testsupport/TestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives a separate device at `at`, 1 MiB in size. This is true only if mount finished within ten
// seconds and exited with code 0. Mounting normally needs root, so callers skip when it returns
// false.
bool mountTmpfs(const QString &at)
{
    QProcess p;
    p.start(QStringLiteral("mount"),
        {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=1m,mode=0755"),
            QStringLiteral("tmpfs"), at});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void unmount(const QString &at)
{
    // The exit code is ignored: this runs from a scope guard after the checks, where a failed
    // unmount has no check left to fail.
    QProcess::execute(QStringLiteral("umount"), {at});
}

// Points XDG_DATA_HOME somewhere else until the end of the scope.
class DataHome {
public:
    // Keeps the previous value before overwriting it, so the destructor can put it back, which
    // also covers early returns from failed checks.
    explicit DataHome(const QString &path) : m_saved(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(path));
    }
    ~DataHome() { qputenv("XDG_DATA_HOME", m_saved); }
    // Copying is deleted so that exactly one object restores the variable.
    DataHome(const DataHome &) = delete;
    DataHome &operator=(const DataHome &) = delete;

private:
    QByteArray m_saved;
};

mode_t modeOf(const QString &path)
{
    // Keeps the permission bits plus setuid, setgid and sticky, and drops the file-type bits, so
    // results compare directly against values such as 0700.
    return TestFiles::statOf(path).st_mode & 07777;
}

} // namespace

class TestTrash : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before every other slot.
    void initTestCase() { TestFiles::isolateSettings(); }

    // An entry of a trash's "files" folder has its info file beside it, in "info"; a path without a folder
    // above its own is no entry of a trash and has none (never an "info" folder at the root).
    void infoPathOfAnEntry_data()
    {
        QTest::addColumn<QString>("trashPath");
        QTest::addColumn<QString>("infoPath");
        // The "files" component is swapped for its sibling "info", and ".trashinfo" is appended to
        // the name.
        QTest::newRow("home") << "/h/.local/share/Trash/files/a.txt"
                              << "/h/.local/share/Trash/info/a.txt.trashinfo";
        QTest::newRow("below-the-root") << "/files/a"
                                        << "/info/a.trashinfo";
        // Neither a relative path nor a bare name has an absolute parent folder to swap, so both
        // give an empty QString.
        QTest::newRow("relative") << "files/a" << QString();
        QTest::newRow("bare-name") << "a" << QString();
    }
    void infoPathOfAnEntry()
    {
        QFETCH(QString, trashPath);
        QFETCH(QString, infoPath);
        QCOMPARE(FileSystem::trashInfoPath(trashPath), infoPath);
    }

    // A fresh account has no ~/.local/share yet: the home trash and the folders above it are made, each
    // for this user alone, and nothing lands in the working folder.
    void homeTrashIsMadeWhenMissing()
    {
        // Nothing under data exists yet, so moveToTrash must create "missing", "share", "Trash"
        // and its two subfolders.
        QTemporaryDir root;
        const QString data = root.path() + QStringLiteral("/missing/share");
        const DataHome home(data);
        const QString file = TestFiles::write(root.path() + QStringLiteral("/w/ab.txt"), "OLD");
        // The inode is recorded so that a matching identity.inode shows the file was renamed, not
        // copied.
        const ino_t inode = TestFiles::statOf(file).st_ino;
        const QString working = root.path() + QStringLiteral("/cwd");
        QVERIFY(QDir().mkpath(working));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(working));
        const FileSystem::TrashOutcome trashed = FileSystem::moveToTrash(file);
        // The folder is restored before the first check, because a failing QVERIFY returns and
        // would otherwise leave the process in the wrong folder.
        QVERIFY(QDir::setCurrent(previous));

        QVERIFY2(trashed.ok(), qPrintable(trashed.failure));
        const QString trash = data + QStringLiteral("/Trash");
        QCOMPARE(trashed.trashPath, trash + QStringLiteral("/files/ab.txt"));
        QCOMPARE(TestFiles::read(trashed.trashPath), QByteArray("OLD"));
        QVERIFY(!QFile::exists(file));
        QCOMPARE(trashed.identity.inode, quint64(inode));
        QCOMPARE(TestFiles::names(working), QStringList());
        // Every folder created, from the first missing one down to "files" and "info", must be
        // 0700.
        for (const QString &folder : {root.path() + QStringLiteral("/missing"), data, trash,
                 trash + QStringLiteral("/files"), trash + QStringLiteral("/info")})
            QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(FileSystem::trashInfoPath(trashed.trashPath), trash + QStringLiteral("/info/ab.txt.trashinfo"));
        QCOMPARE(FileSystem::checkTrashEntry(trashed.trashPath, file, trashed.identity), FileSystem::TrashEntry::Found);
    }

    // The info file: the original absolute path percent-encoded, and the local time of the deletion.
    void infoFileContents()
    {
        QTemporaryDir root;
        const DataHome home(root.path() + QStringLiteral("/data"));
        // The space, the percent sign and "ü" all need percent-encoding: space becomes %20, %
        // becomes %25, and the UTF-8 bytes C3 BC of ü become %C3%BC.
        const QString file = TestFiles::write(root.path() + QStringLiteral("/w/a b%\u00fc.txt"), "x");
        // DeletionDate carries whole seconds only, so a second of slack is allowed on each side.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const FileSystem::TrashOutcome trashed = FileSystem::moveToTrash(file);
        QVERIFY2(trashed.ok(), qPrintable(trashed.failure));
        const QByteArray info = TestFiles::read(FileSystem::trashInfoPath(trashed.trashPath));
        const QRegularExpression form(QStringLiteral(
            "^\\[Trash Info\\]\nPath=(.*)\nDeletionDate=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)\n$"));
        // fromLatin1 maps each byte to one character, so the percent-encoded ASCII compares
        // exactly.
        const QRegularExpressionMatch match = form.match(QString::fromLatin1(info));
        QVERIFY2(match.hasMatch(), info.constData());
        QCOMPARE(match.captured(1),
            QString::fromLatin1(QFile::encodeName(root.path())) + QStringLiteral("/w/a%20b%25%C3%BC.txt"));
        const QDateTime when = QDateTime::fromString(match.captured(2), Qt::ISODate);
        QVERIFY(when >= before && when <= QDateTime::currentDateTime().addSecs(1));
        // The info file is readable by its owner alone.
        QCOMPARE(modeOf(FileSystem::trashInfoPath(trashed.trashPath)), mode_t(0600));
    }

    // A second file of the same name gets a name of its own, and each entry is told apart from the other.
    void entriesOfOneNameAndTheirChecks()
    {
        QTemporaryDir root;
        const DataHome home(root.path() + QStringLiteral("/data"));
        const QString first = TestFiles::write(root.path() + QStringLiteral("/a/ab.txt"), "first");
        const QString second = TestFiles::write(root.path() + QStringLiteral("/b/ab.txt"), "second");
        const FileSystem::TrashOutcome one = FileSystem::moveToTrash(first);
        const FileSystem::TrashOutcome two = FileSystem::moveToTrash(second);
        QVERIFY(one.ok() && two.ok());
        const QString files = root.path() + QStringLiteral("/data/Trash/files/");
        QCOMPARE(one.trashPath, files + QStringLiteral("ab.txt"));
        // The second "ab.txt" gets ".2" inserted before its extension rather than replacing the
        // first entry.
        QCOMPARE(two.trashPath, files + QStringLiteral("ab.2.txt"));
        QVERIFY(QFile::exists(root.path() + QStringLiteral("/data/Trash/info/ab.2.txt.trashinfo")));

        using FileSystem::TrashEntry;
        const FileSystem::Identity unknown;
        QCOMPARE(FileSystem::checkTrashEntry(two.trashPath, second, two.identity), TrashEntry::Found);
        QCOMPARE(FileSystem::checkTrashEntry(two.trashPath, second, unknown), TrashEntry::Found);
        // The first entry's info file records `first`, so asking whether it holds `second` gives
        // OtherPath.
        QCOMPARE(FileSystem::checkTrashEntry(one.trashPath, second, unknown), TrashEntry::OtherPath);
        // The path matches, but the identity belongs to the second file, so the answer is
        // OtherFile.
        QCOMPARE(FileSystem::checkTrashEntry(one.trashPath, first, two.identity), TrashEntry::OtherFile);
        QCOMPARE(FileSystem::checkTrashEntry(files + QStringLiteral("ab.3.txt"), first, unknown), TrashEntry::Missing);
        // Although it resolves into "files", a path containing ".." is not accepted as an entry.
        QCOMPARE(FileSystem::checkTrashEntry(files + QStringLiteral("../files/ab.txt"), first, unknown),
            TrashEntry::NotInTrash);
        QCOMPARE(FileSystem::checkTrashEntry(second, second, unknown), TrashEntry::NotInTrash);
        // With the entry's file still present but its info file gone, the answer is NoInfo.
        QVERIFY(QFile::remove(FileSystem::trashInfoPath(one.trashPath)));
        QCOMPARE(FileSystem::checkTrashEntry(one.trashPath, first, one.identity), TrashEntry::NoInfo);

        // Taken out again: never over a file, and without its info file afterwards.
        TestFiles::write(second, "new");
        // An existing file at the target makes the restore fail with EEXIST and leaves the entry
        // in place, so the second attempt can still succeed.
        QCOMPARE(FileSystem::restoreFromTrash(two.trashPath, second).error, EEXIST);
        QVERIFY(QFile::remove(second));
        QVERIFY(FileSystem::restoreFromTrash(two.trashPath, second).ok());
        QCOMPARE(TestFiles::read(second), QByteArray("second"));
        // A successful restore also removes the entry's info file.
        QVERIFY(!QFile::exists(FileSystem::trashInfoPath(two.trashPath)));
    }

    // A file on another volume than the home trash goes to the trash of its volume's top folder, or, where
    // none serves, stays where it is: nothing is ever copied into a trash on another device.
    void trashOfAVolume_data()
    {
        QTest::addColumn<QString>("setUp"); // what the volume's top folder holds before
        QTest::addColumn<QString>("trash"); // the trash used, relative to the top folder; empty: none

        // The user's own trash is named ".Trash-<uid>" and lives at the top folder. Inside a
        // shared ".Trash", the user's trash is the subfolder named by the uid alone.
        const QString uid = QString::number(::getuid());
        QTest::newRow("none-yet") << QString() << QStringLiteral(".Trash-") + uid;
        // Only a sticky shared ".Trash" is used. A non-sticky one, or one that is a link, falls
        // back to the user's own ".Trash-<uid>".
        QTest::newRow("shared-sticky") << QStringLiteral("shared-sticky") << QStringLiteral(".Trash/") + uid;
        QTest::newRow("shared-not-sticky") << QStringLiteral("shared-plain") << QStringLiteral(".Trash-") + uid;
        QTest::newRow("shared-is-a-link") << QStringLiteral("shared-link") << QStringLiteral(".Trash-") + uid;
        // When ".Trash-<uid>" is a link, a plain file or someone else's folder, there is no usable
        // trash on the volume, and the move fails.
        QTest::newRow("own-is-a-link") << QStringLiteral("own-link") << QString();
        QTest::newRow("own-is-a-file") << QStringLiteral("own-file") << QString();
        QTest::newRow("own-of-another-user") << QStringLiteral("own-theirs") << QString();
        QTest::newRow("top-not-writable") << QStringLiteral("read-only") << QString();
    }
    void trashOfAVolume()
    {
        QFETCH(QString, setUp);
        QFETCH(QString, trash);
        QTemporaryDir root;
        const QString top = root.path() + QStringLiteral("/volume");
        QVERIFY(QDir().mkpath(top));
        if (!mountTmpfs(top))
            QSKIP("cannot mount a file system here (needs root)");
        // The guard unmounts on every exit, including QSKIP and early returns from failed checks.
        const auto unmounted = qScopeGuard([top] { unmount(top); });
        const QString homeTrash = root.path() + QStringLiteral("/data/Trash");
        const DataHome home(root.path() + QStringLiteral("/data"));
        const QString file = TestFiles::write(top + QStringLiteral("/out/ab.txt"), "OLD");
        const ino_t inode = TestFiles::statOf(file).st_ino;
        const QString own = top + QStringLiteral("/.Trash-") + QString::number(::getuid());
        const QString elsewhere = root.path() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        if (setUp == u"shared-sticky" || setUp == u"shared-plain") {
            QVERIFY(QDir().mkpath(top + QStringLiteral("/.Trash")));
            TestFiles::setMode(top + QStringLiteral("/.Trash"), setUp == u"shared-sticky" ? 01777 : 0777);
        } else if (setUp == u"shared-link") {
            // The link target is made sticky, so the link itself is the only reason left to reject
            // it.
            TestFiles::setMode(elsewhere, 01777);
            TestFiles::makeLink(elsewhere, top + QStringLiteral("/.Trash"));
        } else if (setUp == u"own-link") {
            TestFiles::makeLink(elsewhere, own);
        } else if (setUp == u"own-file") {
            TestFiles::write(own, "not a folder");
        } else if (setUp == u"own-theirs") {
            QVERIFY(QDir().mkpath(own));
            // Only root can change a folder's owner, so the row skips after creating the folder.
            if (::geteuid() != 0)
                QSKIP("needs root to give a folder to another user");
            // Hands the folder to a user and group id other than the current one.
            QCOMPARE(::chown(QFile::encodeName(own).constData(), 65534, 65534), 0);
        } else if (setUp == u"read-only") {
            // Root may write any folder; a volume mounted read-only refuses even root.
            QVERIFY(
                QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), top})
                == 0);
        }
        // The snapshot proves afterwards that nothing was written through a link into this folder.
        const auto before = TestFiles::snapshot(elsewhere);

        const FileSystem::TrashOutcome trashed = FileSystem::moveToTrash(file);

        // The volume is remounted read-write before the checks, so the file can be read and the
        // guard's unmount works as for the other rows.
        if (setUp == u"read-only")
            QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,rw"), top});
        QCOMPARE(TestFiles::snapshot(elsewhere), before);
        // The home trash stays empty in every row, so nothing ever crossed to another device.
        QCOMPARE(TestFiles::names(homeTrash + QStringLiteral("/files")), QStringList());
        if (trash.isEmpty()) {
            QVERIFY(!trashed.ok());
            QVERIFY(!trashed.failure.isEmpty());
            QCOMPARE(TestFiles::read(file), QByteArray("OLD"));
            // An unchanged inode shows the file was left untouched in place.
            QCOMPARE(TestFiles::statOf(file).st_ino, inode);
            return;
        }
        QVERIFY2(trashed.ok(), qPrintable(trashed.failure));
        QCOMPARE(trashed.trashPath, top + u'/' + trash + QStringLiteral("/files/ab.txt"));
        // A kept inode shows a rename within the volume, not a copy.
        QCOMPARE(TestFiles::statOf(trashed.trashPath).st_ino, inode);
        // Both the user's own trash and the uid subfolder of a shared ".Trash" are 0700.
        QCOMPARE(modeOf(top + u'/' + trash), mode_t(0700));
        QVERIFY(!QFile::exists(file));
        const QByteArray info = TestFiles::read(FileSystem::trashInfoPath(trashed.trashPath));
        // The info file records the absolute path, percent-encoded with "/" left as it is.
        QVERIFY2(info.contains("\nPath=" + QFile::encodeName(file).toPercentEncoding("/") + '\n'), info.constData());
        QCOMPARE(FileSystem::checkTrashEntry(trashed.trashPath, file, trashed.identity), FileSystem::TrashEntry::Found);

        // Other programs name the file of a volume's trash relative to the volume's top folder.
        const QString infoFile = FileSystem::trashInfoPath(trashed.trashPath);
        // A relative Path is resolved against the volume's top folder, so "out/ab.txt" still
        // matches `file`.
        TestFiles::write(infoFile, "[Trash Info]\nPath=out/ab.txt\nDeletionDate=2026-01-01T00:00:00\n");
        QCOMPARE(FileSystem::checkTrashEntry(trashed.trashPath, file, trashed.identity), FileSystem::TrashEntry::Found);
        // A relative Path that resolves to a different file gives OtherPath.
        TestFiles::write(infoFile, "[Trash Info]\nPath=elsewhere/ab.txt\nDeletionDate=2026-01-01T00:00:00\n");
        QCOMPARE(
            FileSystem::checkTrashEntry(trashed.trashPath, file, trashed.identity), FileSystem::TrashEntry::OtherPath);
    }
};

QTEST_GUILESS_MAIN(TestTrash)
#include "tst_Trash.moc"
