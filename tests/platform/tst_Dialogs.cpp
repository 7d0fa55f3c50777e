/*
 * Checks ChosenFilesResult, which turns a list of chosen paths into one string. With several
 * files, that string is the shared folder followed by each name relative to it, separated by NUL
 * characters; with none or one file it takes a different form. Each data row is rebuilt into full
 * paths and compared with the input.
 */
#include "platform/Dialogs.h"
#include "support/Main.h"

#include <QTest>

class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    // The text a file dialog hands back must lead "Add File(s)" to exactly the chosen files: it joins
    // the folder and each name with "/" and collapses doubled separators.
    void chosenFilesComeBackWhole_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("folder");
        QTest::newRow("one-folder") << QStringList{QStringLiteral("/a/x.txt"), QStringLiteral("/a/y.txt")}
                                    << QStringLiteral("/a");
        QTest::newRow("two-folders") << QStringList{QStringLiteral("/a/x.txt"), QStringLiteral("/b/y.txt")}
                                     << QStringLiteral("/");
        QTest::newRow("nested") << QStringList{QStringLiteral("/a/x.txt"), QStringLiteral("/a/b/y.txt")}
                                << QStringLiteral("/a");
        // "ab" and "a" share their first letter, yet the common folder must end at a separator, so
        // it is /data and not /data/a.
        QTest::newRow("name-prefix-is-no-folder")
            << QStringList{QStringLiteral("/data/ab/x"), QStringLiteral("/data/a/y")} << QStringLiteral("/data");
        QTest::newRow("in-root") << QStringList{QStringLiteral("/x"), QStringLiteral("/y"), QStringLiteral("/z")}
                                 << QStringLiteral("/");
    }
    void chosenFilesComeBackWhole()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, folder);
        // Part 0 is the folder and every later part is one name, so a path holding a NUL would
        // break this split.
        const QStringList parts = ChosenFilesResult(files).split(QChar(u'\0'));
        QCOMPARE(parts.first(), folder);
        QStringList rebuilt;
        for (qsizetype i = 1; i < parts.size(); ++i)
            rebuilt << Main::NormalizePath(parts[0] + QLatin1Char('/') + parts[i]);
        QCOMPARE(rebuilt, files);
    }

    void noneOrOneFile()
    {
        QCOMPARE(ChosenFilesResult({}), QString());
        // A single file comes back unchanged, doubled separator included, with no folder part.
        QCOMPARE(ChosenFilesResult({QStringLiteral("/a//b.txt")}), QStringLiteral("/a//b.txt"));
    }
};

QTEST_GUILESS_MAIN(TestDialogs)
#include "tst_Dialogs.moc"
