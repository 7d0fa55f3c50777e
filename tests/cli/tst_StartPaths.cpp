#include "WindowFixture.h"

#include "app/StartPaths.h"
#include "cli/CommandLine.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

// The window started with paths on its command line, offscreen: what reaches the list.
class TestStartPaths : public ShownWindowTest {
    Q_OBJECT

    QTemporaryDir files;
    QString folder;
    QString single;

    // Reads the arguments as the program does at start-up and hands them to the window; the messages
    // about left-out paths come back in *messages.
    void start(const QStringList &arguments, QString *messages = nullptr)
    {
        QList<QByteArray> bytes;
        for (const QString &argument : arguments)
            bytes << argument.toUtf8();
        std::FILE *err = std::tmpfile();
        QVERIFY(err);
        const Cli::Reading reading = Cli::ReadArguments(bytes, stdout, err);
        QVERIFY(!reading.exitStatus);
        QCOMPARE(reading.request.mode, Cli::Mode::Window);
        std::rewind(err);
        QFile captured;
        QVERIFY(captured.open(err, QIODevice::ReadOnly));
        if (messages)
            *messages = QString::fromUtf8(captured.readAll());
        captured.close();
        std::fclose(err);
        AddStartPaths(w(), reading.request);
    }

private slots:
    // One file of the scan per folder: the order within a folder is the one the folder lists.
    void initTestCase()
    {
        TestFiles::isolateSettings();
        folder = files.path() + u"/music"_s;
        TestFiles::write(folder + u"/a.txt"_s);
        TestFiles::write(folder + u"/sub/deeper/b.doc"_s);
        TestFiles::write(folder + u"/~lock.txt"_s);
        TestFiles::write(folder + u"/sub/c.txt"_s);
        single = TestFiles::write(files.path() + u"/~single file.doc"_s);
    }

    void paths_data()
    {
        QTest::addColumn<QStringList>("arguments"); // "@" is the single file, "#" the folder
        QTest::addColumn<QStringList>("listed");

        // A file goes in as it is (even with "~"); a folder brings its admitted files, level by level.
        QTest::newRow("file-then-folder") << QStringList{
            u"@"_s, u"#"_s} << QStringList{u"@"_s, u"#/a.txt"_s, u"#/sub/c.txt"_s, u"#/sub/deeper/b.doc"_s};
        QTest::newRow("folder-then-file") << QStringList{
            u"#"_s, u"@"_s} << QStringList{u"#/a.txt"_s, u"#/sub/c.txt"_s, u"#/sub/deeper/b.doc"_s, u"@"_s};
        QTest::newRow("one-extension") << QStringList{u"--extension"_s, u"txt"_s, u"#"_s, u"@"_s}
                                       << QStringList{u"#/a.txt"_s, u"#/sub/c.txt"_s, u"@"_s};
        QTest::newRow("trailing-separator")
            << QStringList{u"#/"_s} << QStringList{u"#/a.txt"_s, u"#/sub/c.txt"_s, u"#/sub/deeper/b.doc"_s};
    }
    void paths()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, listed);
        const auto expand = [&](QStringList list) {
            for (QString &text : list)
                text = text == u"@"_s ? single : QString(text).replace(u"#"_s, folder);
            return list;
        };
        start(expand(arguments));
        QTRY_COMPARE(ListedPaths(w().fileList()), expand(listed));
    }

    void relativePathsBecomeFull()
    {
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder));
        start({u"a.txt"_s, u"./sub/../sub/c.txt"_s});
        QVERIFY(QDir::setCurrent(before));
        QTRY_COMPARE(ListedPaths(w().fileList()), (QStringList{folder + u"/a.txt"_s, folder + u"/sub/c.txt"_s}));
    }

    void badPathsAreLeftOut()
    {
        QString messages;
        start({single, folder + u"/nothing.txt"_s, single, folder + u"/a.txt"_s}, &messages);
        QTRY_COMPARE(ListedPaths(w().fileList()), (QStringList{single, folder + u"/a.txt"_s}));
        QVERIFY2(messages.contains(u"nothing.txt': no such file or folder"_s), qPrintable(messages));
        QVERIFY2(messages.contains(u"given more than once"_s), qPrintable(messages));
        // The window shows nothing about them.
        QCOMPARE(f->dialogs.records().size(), 0);
    }
};

QTEST_MAIN(TestStartPaths)
#include "tst_StartPaths.moc"
