#include "cli/CommandLine.h"

#include "testsupport/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

// The reader itself, called in the process: what it hands back besides the exit status.
class TestArgumentReading : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TestFiles::isolateSettings(); }

    // A command line that ends with an exit status carries no request that would act, whatever was
    // read before the problem showed.
    void endedReadingCarriesNoRequest_data()
    {
        QTest::addColumn<QStringList>("arguments"); // "@" stands for the file "a b", "#" for the folder
        QTest::addColumn<int>("status");

        QTest::newRow("missing-path") << QStringList{u"--apply"_s, u"remove-spaces"_s, u"@"_s, u"#/nothing"_s}
                                      << Cli::ExitUsage;
        QTest::newRow("missing-path-copy") << QStringList{u"--apply"_s, u"remove-digits"_s, u"--copy-to"_s, u"#"_s,
            u"@"_s, u"#/nothing"_s} << Cli::ExitUsage;
        QTest::newRow("path-twice-dry-run")
            << QStringList{u"--apply"_s, u"remove-spaces"_s, u"--dry-run"_s, u"@"_s, u"#/./a b"_s} << Cli::ExitUsage;
        QTest::newRow("unknown-key") << QStringList{u"--apply"_s, u"remove-everything"_s, u"@"_s} << Cli::ExitUsage;
        QTest::newRow("undo-with-paths") << QStringList{u"--undo"_s, u"@"_s} << Cli::ExitUsage;
        QTest::newRow("help") << QStringList{u"@"_s, u"--help"_s} << Cli::ExitSuccess;
    }
    void endedReadingCarriesNoRequest()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);

        QTemporaryDir folder;
        const QString file = TestFiles::write(folder.path() + u"/a b"_s);
        QList<QByteArray> bytes;
        for (QString argument : std::as_const(arguments)) {
            if (argument == u"@"_s)
                argument = file;
            else
                argument.replace(u"#"_s, folder.path());
            bytes << argument.toUtf8();
        }
        std::FILE *sink = std::tmpfile();
        QVERIFY(sink);
        const Cli::Reading reading = Cli::ReadArguments(bytes, sink, sink);
        std::fclose(sink);
        QCOMPARE(reading.exitStatus, std::optional<int>(status));
        QCOMPARE(int(reading.request.mode), int(Cli::Mode::Window));
        QVERIFY(!reading.request.entry);
        QCOMPARE(reading.request.paths, QStringList());
        QCOMPARE(reading.request.copyFolder, QString());
    }
};

QTEST_GUILESS_MAIN(TestArgumentReading)
#include "tst_ArgumentReading.moc"
