/*
 * Checks how failure reports are composed and shown, and how a Guard keeps going after a failure.
 * ComposeErrorReport builds the text from a description, a location made by LocationText and a
 * statement number; ShowErrorReport and Guard hand it to a ScriptedDialogs, whose records the
 * tests read in place of real message boxes. Guard runs each statement as a lambda, reports what
 * it throws and carries on with the next call.
 */
#include "support/ErrorReport.h"

#include "testsupport/ScriptedDialogs.h"

#include <QTest>

namespace {

// Recurses down to depth 0 and throws there; the "after" lines would show whether any caller
// resumed once the failure was reported.
void failDeep(int depth, QStringList &trail)
{
    trail << QStringLiteral("enter %1").arg(depth);
    if (depth == 0)
        throw Failure(QStringLiteral("File not found"));
    failDeep(depth - 1, trail);
    trail << QStringLiteral("after %1").arg(depth);
}

} // namespace

class TestErrorReport : public QObject {
    Q_OBJECT

private slots:
    void composesExactText_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("statement");
        QTest::addColumn<QString>("expected");
        // The request ends with the address SupportEmailAddress returns, so the rows need not
        // spell it out.
        const QString request = QStringLiteral("Please email screenshot of this message to ") + SupportEmailAddress();
        // The text is the description, CRLF, the location, "at line" and the number, two carriage
        // returns, then the request.
        QTest::newRow("samples/100")
            << QStringLiteral("File not found")
            << LocationText(QStringLiteral("Form1"), QStringLiteral("PushButton6_Click")) << 100
            << QStringLiteral("File not found\r\nin Quorvane2021/08/31.Form1.PushButton6_Click at line 100\r\r")
                + request;
        QTest::newRow("folder-walk/other-tag")
            << QStringLiteral("Permission denied")
            << LocationText(QStringLiteral("AddFolder"), QStringLiteral("GetSubDirectories2016"),
                   QString::fromUtf16(FolderScanProjectTag))
            << 1234
            << QStringLiteral(
                   "Permission denied\r\nin Pellaton2021/08/31.AddFolder.GetSubDirectories2016 at line 1234\r\r")
                + request;
        // An empty description leaves the text starting with CRLF; the location is used as given,
        // trailing space included, which gives "in X.Y.Z at line".
        QTest::newRow("empty-description") << QString() << QStringLiteral("in X.Y.Z ") << 196
                                           << QStringLiteral("\r\nin X.Y.Z at line 196\r\r") + request;
    }
    void composesExactText()
    {
        QFETCH(QString, description);
        QFETCH(QString, location);
        QFETCH(int, statement);
        QFETCH(QString, expected);
        QCOMPARE(ComposeErrorReport(description, location, statement), expected);
    }

    void showsOneWarningBoxWithOk()
    {
        ScriptedDialogs dialogs;
        dialogs.setApplicationTitle(QStringLiteral("App"));
        ShowErrorReport(dialogs, QStringLiteral("Boom"), QStringLiteral("in A.B.C "), 102);
        QCOMPARE(dialogs.records().size(), 1);
        const auto &r = dialogs.records().first();
        QCOMPARE(r.title, QStringLiteral("Application Error"));
        QCOMPARE(r.icon, MessageIcon::Warning);
        QCOMPARE(r.buttons, MessageButtons::Ok);
        QVERIFY(r.text.startsWith(QStringLiteral("Boom\r\nin A.B.C at line 102\r\r")));
        // Checked non-empty first, so the endsWith below cannot pass trivially.
        QVERIFY(!SupportEmailAddress().isEmpty());
        QVERIFY(r.text.endsWith(SupportEmailAddress()));
    }

    void resumesWithNextStatementAndStaysArmed()
    {
        ScriptedDialogs dialogs;
        Guard guard(dialogs, QStringLiteral("in T.M.P "));
        QStringList trail;
        int value = 7;
        guard.run(100, [&] { trail << QStringLiteral("100"); });
        // run returns false when the lambda throws; the throw abandons the lambda and every call
        // it made.
        const bool completed = guard.run(102, [&] {
            failDeep(2, trail);
            value = 99; // never reached: the assignment keeps the old value
        });
        guard.run(104, [&] { trail << QStringLiteral("104"); });
        // Exceptions other than Failure are reported too, with their what() text as the
        // description.
        guard.run(106, [&] { throw std::invalid_argument("Invalid procedure call or argument"); });
        guard.run(108, [&] { trail << QStringLiteral("108"); });

        QVERIFY(!completed);
        QCOMPARE(value, 7);
        // The called routines are abandoned at the failure; nothing after it in them runs.
        QCOMPARE(trail,
            (QStringList{QStringLiteral("100"), QStringLiteral("enter 2"), QStringLiteral("enter 1"),
                QStringLiteral("enter 0"), QStringLiteral("104"), QStringLiteral("108")}));
        const QStringList texts = dialogs.messageTexts();
        QCOMPARE(texts.size(), 2);
        QVERIFY(texts[0].startsWith(QStringLiteral("File not found\r\nin T.M.P at line 102\r\r")));
        QVERIFY(texts[1].startsWith(QStringLiteral("Invalid procedure call or argument\r\nin T.M.P at line 106\r\r")));
    }

    void failingTestTakesTheBranch()
    {
        ScriptedDialogs dialogs;
        Guard guard(dialogs, QStringLiteral("in T.M.P "));
        // A test whose condition throws counts as taken and reports the failure once.
        const bool taken = guard.test(104, []() -> bool { throw Failure(QStringLiteral("Path not found")); });
        QVERIFY(taken);
        QCOMPARE(guard.test(106, [] { return false; }), false);
        QCOMPARE(dialogs.messageTexts().size(), 1);
        QVERIFY(dialogs.messageTexts().first().contains(QStringLiteral("at line 104")));
    }

    void loopReportsEveryPass()
    {
        ScriptedDialogs dialogs;
        Guard guard(dialogs, QStringLiteral("in T.M.P "));
        int passes = 0;
        for (int i = 0; i < 3; ++i) {
            guard.run(148, [] { throw Failure(QStringLiteral("Overflow")); });
            guard.run(150, [&] { ++passes; });
        }
        QCOMPARE(passes, 3);
        QCOMPARE(dialogs.messageTexts().size(), 3);
        // currentStatement holds the number of the last statement run, 150 after the final pass.
        QCOMPARE(guard.currentStatement(), 150);
    }
};

QTEST_GUILESS_MAIN(TestErrorReport)
#include "tst_ErrorReport.moc"
