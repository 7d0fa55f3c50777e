/*
 * Uses Qt's data-driven tests to check how ProgramFiles picks the program's data folder from the
 * executable's folder, and how it decides whether a folder is an installed data folder. Each
 * folderFor row builds a temporary tree that holds a bin folder plus the listed folders and files,
 * then compares the chosen folder with the expected one under the same root. Each isInstalled row
 * passes only a path string and never touches the disk, so the answer has to come from the path's
 * text alone.
 */
#include "support/ProgramFiles.h"

#include "testsupport/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestProgramFiles : public QObject {
    Q_OBJECT

private slots:
    // The executable lies in <root>/bin; `make` is what else stands in the tree around it.
    void folderFor_data()
    {
        QTest::addColumn<QString>("make"); // "dir:<path>" or "file:<path>", relative to the root
        QTest::addColumn<QString>("expected"); // relative to the root
        // A data file beside the executable, with no installed data folder in the tree, still
        // leaves the answer at bin itself.
        QTest::newRow("build-folder/files-beside") << "file:bin/Samples/a.txt"
                                                   << "bin";
        QTest::newRow("build-folder/nothing-at-all") << ""
                                                     << "bin";
        QTest::newRow("installed") << "dir:share/velmora/Samples"
                                   << "share/velmora";
        QTest::newRow("installed/empty-data-folder") << "dir:share/velmora"
                                                     << "share/velmora";
        QTest::newRow("installed-wins-over-files-beside") << "dir:share/velmora;file:bin/Samples/a.txt"
                                                          << "share/velmora";
        // A plain file where the data folder would stand is not taken as that folder, so the
        // answer falls back to bin.
        QTest::newRow("data-folder-is-a-file") << "file:share/velmora"
                                               << "bin";
        // A sibling folder whose name only begins with the expected name does not count as the
        // data folder.
        QTest::newRow("other-program-installed-only") << "dir:share/velmorax"
                                                      << "bin";
    }
    void folderFor()
    {
        QFETCH(QString, make);
        QFETCH(QString, expected);
        // QTemporaryDir removes its tree when it goes out of scope, so no row sees the folders or
        // files another row made.
        QTemporaryDir root;
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("bin"))));
        // Each item is "dir:" or "file:" followed by a path, and section(':', 1) takes everything
        // after the first colon. Any item not starting with "dir:" is written as a one-byte file.
        for (const QString &item : make.split(u';', Qt::SkipEmptyParts)) {
            const QString path = root.filePath(item.section(u':', 1));
            if (item.startsWith(QLatin1String("dir:")))
                QVERIFY(QDir().mkpath(path));
            else
                TestFiles::write(path, "x");
        }
        // Both sides are built with root.filePath, so the comparison holds wherever the temporary
        // root happens to lie.
        QCOMPARE(ProgramFiles::folderFor(root.filePath(QStringLiteral("bin"))), root.filePath(expected));
    }

    void isInstalled_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("installed");
        QTest::newRow("system") << "/usr/share/velmora" << true;
        QTest::newRow("trailing-separator") << "/usr/share/velmora/" << true;
        QTest::newRow("other-prefix") << "/opt/tools/share/velmora" << true;
        // The test expects ".." parts to be resolved before the path is judged, so this path names
        // the same folder as the "other-prefix" row.
        QTest::newRow("dotted-path") << "/opt/tools/bin/../share/velmora" << true;
        QTest::newRow("build-folder") << "/home/me/velmora/build" << false;
        QTest::newRow("longer-name") << "/usr/share/velmora2" << false;
        QTest::newRow("name-ends-alike") << "/usr/share/notvelmora" << false;
        QTest::newRow("parent-not-share") << "/usr/lib/velmora" << false;
        // Only a parent named exactly share counts, not a parent whose name merely ends in it.
        QTest::newRow("parent-ends-alike") << "/usr/myshare/velmora" << false;
        QTest::newRow("below-it") << "/usr/share/velmora/Samples" << false;
        // This path resolves to the share folder itself, one level above the data folder, so it is
        // not installed.
        QTest::newRow("leaves-it-again") << "/usr/share/velmora/.." << false;
    }
    void isInstalled()
    {
        QFETCH(QString, folder);
        QFETCH(bool, installed);
        QCOMPARE(ProgramFiles::isInstalled(folder), installed);
    }
};

QTEST_GUILESS_MAIN(TestProgramFiles)
#include "tst_ProgramFiles.moc"
