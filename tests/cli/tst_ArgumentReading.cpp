/*
 * Reads command lines in the test's own process with Cli::ReadArguments and Cli::IsConsoleCommand,
 * without starting the program. For each row, "@" and "#" in the arguments are turned into a real
 * file and its folder, the arguments become UTF-8 bytes, and both output streams go to one
 * temporary C file. A reading that ends with an exit status must leave every field of its request
 * as for a command line that asks nothing. IsConsoleCommand must tell command lines that want the
 * console from those that leave the choice to the window.
 */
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
    // QTest calls initTestCase once before the first test function, so every row of both tests
    // reads its arguments with the isolated settings in place.
    void initTestCase() { TestFiles::isolateSettings(); }

    // A command line that ends with an exit status carries no request that would act, whatever was
    // read before the problem showed.
    void endedReadingCarriesNoRequest_data()
    {
        QTest::addColumn<QStringList>("arguments"); // "@" stands for the file "a b", "#" for the folder
        QTest::addColumn<int>("status");

        QTest::newRow("missing-path") << QStringList{u"--apply"_s, u"remove-spaces"_s, u"@"_s, u"#/nothing"_s}
                                      << Cli::ExitUsage;
        // The first path and the --copy-to folder are both valid: one bad path still ends the
        // whole reading.
        QTest::newRow("missing-path-copy") << QStringList{u"--apply"_s, u"remove-digits"_s, u"--copy-to"_s, u"#"_s,
            u"@"_s, u"#/nothing"_s} << Cli::ExitUsage;
        // "#/./a b" spells the same file as "@" another way, so it counts as given twice;
        // --dry-run does not change that.
        QTest::newRow("path-twice-dry-run")
            << QStringList{u"--apply"_s, u"remove-spaces"_s, u"--dry-run"_s, u"@"_s, u"#/./a b"_s} << Cli::ExitUsage;
        QTest::newRow("unknown-key") << QStringList{u"--apply"_s, u"remove-everything"_s, u"@"_s} << Cli::ExitUsage;
        QTest::newRow("undo-with-paths") << QStringList{u"--undo"_s, u"@"_s} << Cli::ExitUsage;
        // --help ends the reading with success even after a path, and the path is not kept in the
        // request.
        QTest::newRow("help") << QStringList{u"@"_s, u"--help"_s} << Cli::ExitSuccess;
        // The first --step reads and the second does not; the request must not keep the first.
        QTest::newRow("bad-step") << QStringList{u"--step"_s, u"case"_s, u"--step"_s, u"case to=camel"_s, u"@"_s}
                                  << Cli::ExitUsage;
        // The step's text reads, but "(" is no regular expression that can be made, so this
        // failure comes after the parsing and must still clear the request.
        QTest::newRow("step-cannot-be-made")
            << QStringList{u"--step"_s, u"replace find=( regex"_s, u"@"_s} << Cli::ExitUsage;
        QTest::newRow("step-and-missing-path")
            << QStringList{u"--step"_s, u"case"_s, u"@"_s, u"#/nothing"_s} << Cli::ExitUsage;
        // Success with no path at all: there is nothing to act on either way.
        QTest::newRow("list-steps") << QStringList{u"--list-steps"_s} << Cli::ExitSuccess;
    }
    void endedReadingCarriesNoRequest()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);

        QTemporaryDir folder;
        // Made before the arguments are filled in, so "@" names a file that exists and only the
        // row's own problem ends the reading.
        const QString file = TestFiles::write(folder.path() + u"/a b"_s);
        QList<QByteArray> bytes;
        // Each argument is taken by value, so the row's list stays as fetched. "@" is swapped
        // whole, while "#" is replaced inside the text: "#/nothing" becomes the folder's path
        // followed by "/nothing".
        for (QString argument : std::as_const(arguments)) {
            if (argument == u"@"_s)
                argument = file;
            else
                argument.replace(u"#"_s, folder.path());
            // Passed as UTF-8 bytes, the form in which the reader takes its arguments.
            bytes << argument.toUtf8();
        }
        // One temporary C stream takes both output and error, so help texts and messages are
        // written somewhere other than the test's own terminal; std::tmpfile's file is removed
        // when it is closed.
        std::FILE *sink = std::tmpfile();
        QVERIFY(sink);
        const Cli::Reading reading = Cli::ReadArguments(bytes, sink, sink);
        // Closed before the checks, since a failing QCOMPARE returns at once and would leave the
        // stream open.
        std::fclose(sink);
        // An unset optional would mean the reading went on to a request; here it must hold exactly
        // the row's status.
        QCOMPARE(reading.exitStatus, std::optional<int>(status));
        // Mode Window and Command None are what a request holds when the arguments ask for no
        // command; both enums are compared through int.
        QCOMPARE(int(reading.request.mode), int(Cli::Mode::Window));
        QVERIFY(!reading.request.entry);
        QCOMPARE(reading.request.paths, QStringList());
        QCOMPARE(reading.request.copyFolder, QString());
        QVERIFY(!reading.request.rules);
        QCOMPARE(int(reading.request.command), int(Cli::Command::None));
    }

    // Whether the arguments ask for a command rather than the window: every option of the table but those
    // that serve the window too, the value of an option that takes one being no option itself.
    void consoleCommand_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("console");

        QTest::newRow("paths") << QStringList{u"a"_s, u"b"_s} << false;
        // --extension serves the window as well, so paths with an extension still leave the choice
        // to the window.
        QTest::newRow("extension") << QStringList{u"--extension"_s, u"txt"_s, u"a"_s} << false;
        // "--apply" here is only the value of --extension, so it asks for no command.
        QTest::newRow("extension's value") << QStringList{u"--extension"_s, u"--apply"_s, u"a"_s} << false;
        QTest::newRow("extension=") << QStringList{u"--extension=txt"_s, u"a"_s} << false;
        QTest::newRow("step") << QStringList{u"a"_s, u"--step"_s, u"case"_s} << true;
        QTest::newRow("list-steps") << QStringList{u"--list-steps"_s} << true;
        // An option the table does not know counts as a command too.
        QTest::newRow("an unknown option") << QStringList{u"--force"_s} << true;
        // After "--" every argument is a path, even one that reads as --apply.
        QTest::newRow("after --") << QStringList{u"--"_s, u"--apply"_s} << false;
        // "-platform offscreen" is one of the toolkit's own options and leaves the choice to the
        // window.
        QTest::newRow("the toolkit's own") << QStringList{u"-platform"_s, u"offscreen"_s} << false;
        // The short form of help counts like --help.
        QTest::newRow("-h") << QStringList{u"-h"_s} << true;
    }
    void consoleCommand()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, console);
        QList<QByteArray> bytes;
        for (const QString &argument : std::as_const(arguments))
            bytes << argument.toUtf8();
        // The check works on the raw bytes alone, with no file or folder needed.
        QCOMPARE(Cli::IsConsoleCommand(bytes), console);
    }
};

// QTEST_GUILESS_MAIN starts a QCoreApplication, so no window system is needed for these rows.
QTEST_GUILESS_MAIN(TestArgumentReading)
#include "tst_ArgumentReading.moc"
