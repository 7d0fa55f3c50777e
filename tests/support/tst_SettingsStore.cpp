/*
 * Tests the settings functions against a store that TestFiles::isolateSettings sets aside, and
 * against SETTINGS_PROBE, a second process that reads and writes the same store as another running
 * copy of the program would. Values go to the probe and come back hex-encoded as raw UTF-16 code
 * units, so neither the command line nor the console's encoding can alter them on the way. The
 * tests cover defaults for keys never written, round trips of awkward strings, where the store
 * lies on disk, the last write of another process winning, the strict integer and boolean readers
 * that throw Failure, and stores that cannot be used.
 */
#include "support/Failure.h"
#include "support/SettingsStore.h"

#include "testsupport/TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Takes each UTF-16 code unit as its two bytes in the machine's order and writes them as hex;
// unhex undoes this, so both processes must share that byte order. On a little-endian machine "ab"
// becomes "61006200".
QString hex(const QString &text)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2).toHex());
}

QString unhex(const QByteArray &hexText)
{
    // trimmed() drops surrounding white space such as a trailing newline, and an odd last byte is
    // cut off by the division by 2.
    const QByteArray bytes = QByteArray::fromHex(hexText.trimmed());
    return QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
}

// Runs the store in another process, as a second copy of the program would.
QString probe(const QStringList &args, const QString &configHome = QString(), int *exitCode = nullptr)
{
    QProcess p;
    // With no configHome the child keeps this process's environment unchanged.
    if (!configHome.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // XDG_CONFIG_HOME decides where the child looks for its store, which lets a test give it a
        // store of its own.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        p.setProcessEnvironment(env);
    }
    p.start(QStringLiteral(SETTINGS_PROBE), args);
    // Waits at most 30 seconds; a child that is still running by then yields only the output it
    // has written so far.
    p.waitForFinished(30000);
    // A crash is reported as -1, so it can never pass for a normal exit code of 0.
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return unhex(p.readAllStandardOutput());
}

} // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT

    QString m_configHome;

private slots:
    // Runs once before the tests, so none of them touches the user's real settings. m_configHome
    // keeps the folder it returns, which is where storesUnderOrganizationAndSection looks for the
    // file.
    void initTestCase() { m_configHome = TestFiles::isolateSettings(); }

    void absentKeysReadAsConvertedDefaults()
    {
        // Each default is given in its stored form; the test expects Check1 to come back as the
        // text "1" and Option1 as "True".
        QCOMPARE(GetSetting(QStringLiteral("NeverWritten"), SettingDefaults::Combo), SettingDefaults::Combo);
        QCOMPARE(GetSetting(QStringLiteral("NeverWritten"), SettingDefaults::Check1), QStringLiteral("1"));
        QCOMPARE(ReadIntegerSetting(GetSetting(QStringLiteral("NeverWritten"), SettingDefaults::Check1)), 1);
        QCOMPARE(GetSetting(QStringLiteral("NeverWritten"), SettingDefaults::Option1), QStringLiteral("True"));
        QCOMPARE(ReadBooleanSetting(GetSetting(QStringLiteral("NeverWritten"), SettingDefaults::Option2)), false);
        QCOMPARE(GetSetting(QStringLiteral("NeverWritten"), SettingDefaults::LastFolder), QString());
        QCOMPARE(GetSetting(QStringLiteral("NeverWritten"), SettingDefaults::Extension), QStringLiteral("*"));
    }

    void valuesSurviveTheFileAndAnotherCopy_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("folder") << QStringLiteral("/home/user/Desktop/");
        QTest::newRow("empty") << QString();
        QTest::newRow("comma") << QStringLiteral("a, b");
        QTest::newRow("at-sign") << QStringLiteral("@Variant(x)");
        QTest::newRow("spaces-around") << QStringLiteral("  padded  ");
        // Backslashes, quotes, '=', ';' and brackets all carry meaning in an INI file, so the
        // store has to escape them.
        QTest::newRow("backslashes-quotes") << QStringLiteral("C:\\A\\\"q\";=[x]");
        QTest::newRow("newline-tab") << QStringLiteral("a\nb\tc");
        QTest::newRow("accents-cjk") << QStringLiteral("/Café/\u6587件");
        // Every code unit from 1 to 255, so control characters and the upper half of Latin-1 all
        // pass through the store and the probe.
        QString scrambled;
        for (int c = 1; c <= 255; ++c)
            scrambled.append(QChar(char16_t(c)));
        QTest::newRow("every-code-1-255") << scrambled;
        QTest::newRow("bool-word") << QStringLiteral("True");
    }
    void valuesSurviveTheFileAndAnotherCopy()
    {
        QFETCH(QString, value);
        // The key is built from the row's tag with '-' turned into '_', so each row writes a key
        // of its own and never reads another row's value.
        const QString key = QStringLiteral("Key_")
            + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char('-'), QLatin1Char('_'));
        SaveSetting(key, value);
        QCOMPARE(GetSetting(key, QStringLiteral("default")), value);
        // The probe is a separate process, so it can only see the value once it has reached the
        // store on disk.
        QCOMPARE(probe({QStringLiteral("get"), key, hex(QStringLiteral("default"))}), value);
    }

    void storesUnderOrganizationAndSection()
    {
        SaveSetting(SettingKeys::Extension, QStringLiteral("txt"));
        // The store is expected in a file named after the organization under the isolated config
        // home, with each value in a section named after the program.
        const QByteArray file = TestFiles::read(m_configHome + QStringLiteral("/Dravenholt.ini"));
        QVERIFY2(file.contains("[Velmora]"), file.constData());
        QVERIFY(file.contains("Extension=txt"));
    }

    void lastWriteOfAnotherCopyWins()
    {
        SaveSetting(SettingKeys::Text1, QStringLiteral("/mine/"));
        // The probe writes after this process did, so the next read here must see the probe's
        // value rather than the one this process last wrote.
        probe({QStringLiteral("set"), SettingKeys::Text1, hex(QStringLiteral("/theirs/"))});
        QCOMPARE(GetSetting(SettingKeys::Text1, QString()), QStringLiteral("/theirs/"));
    }

    void integerReading_data()
    {
        QTest::addColumn<QString>("text");
        // No row expects -99999, so it can mark the rows where ReadIntegerSetting must throw
        // Failure.
        QTest::addColumn<int>("expected"); // -99999 for a failure
        QTest::newRow("one") << QStringLiteral("1") << 1;
        QTest::newRow("zero") << QStringLiteral("0") << 0;
        QTest::newRow("negative") << QStringLiteral("-5") << -5;
        QTest::newRow("spaces") << QStringLiteral(" 1 ") << 1;
        // 2.5 rounds to 2, its even neighbour, not up to 3.
        QTest::newRow("half-to-even") << QStringLiteral("2.5") << 2;
        QTest::newRow("yes") << QStringLiteral("yes") << -99999;
        QTest::newRow("empty") << QString() << -99999;
        QTest::newRow("word-true") << QStringLiteral("True") << -99999;
        // The test expects 40000 to be out of range, so it must throw rather than wrap round.
        QTest::newRow("overflow") << QStringLiteral("40000") << -99999;
    }
    void integerReading()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        if (expected == -99999) {
            QVERIFY_THROWS_EXCEPTION(Failure, ReadIntegerSetting(text));
            return;
        }
        // The result is cast to int so it can be compared with the column's type.
        QCOMPARE(int(ReadIntegerSetting(text)), expected);
    }

    void booleanReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1 for a failure
        QTest::newRow("True") << QStringLiteral("True") << 1;
        QTest::newRow("false-lower") << QStringLiteral("false") << 0;
        QTest::newRow("one") << QStringLiteral("1") << 1;
        QTest::newRow("zero") << QStringLiteral("0") << 0;
        // Any non-zero number reads as true, as -1 shows.
        QTest::newRow("minus-one") << QStringLiteral("-1") << 1;
        QTest::newRow("yes") << QStringLiteral("yes") << -1;
        QTest::newRow("empty") << QString() << -1;
    }
    void booleanReading()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        if (expected == -1) {
            QVERIFY_THROWS_EXCEPTION(Failure, ReadBooleanSetting(text));
            return;
        }
        QCOMPARE(int(ReadBooleanSetting(text)), expected);
    }

    // A store that cannot be read or written: reads give the defaults, writes are lost, nothing crashes.
    void unusableStoreGivesDefaults_data()
    {
        QTest::addColumn<bool>("asFolder");
        QTest::newRow("store-is-a-folder") << true;
        QTest::newRow("store-is-garbage") << false;
    }
    void unusableStoreGivesDefaults()
    {
        QFETCH(bool, asFolder);
        // A fresh folder becomes the probe's config home, so the broken store never touches the
        // store isolated for the other tests.
        QTemporaryDir home;
        const QString store = home.path() + QStringLiteral("/Dravenholt.ini");
        // sizeof garbage - 1 keeps the embedded zero byte and drops only the terminator; a
        // QByteArray built from the pointer alone would stop at the first zero.
        static const char garbage[] = "\xff\xfe\x00\x01[[[=\n\x80garbage";
        if (asFolder)
            QVERIFY(QDir().mkpath(store));
        else
            TestFiles::write(store, QByteArray(garbage, sizeof garbage - 1));
        // Starts at a value that the comparison with 0 rejects, so a probe that never sets the
        // code fails the test.
        int code = -2;
        probe({QStringLiteral("set"), SettingKeys::Combo, hex(QStringLiteral("stored"))}, home.path(), &code);
        // Exit code 0 means the write to an unusable store neither crashed the probe nor made it
        // fail.
        QCOMPARE(code, 0);
        // A folder in the store's place takes no write; a garbage file is written over with a sound one.
        QCOMPARE(probe({QStringLiteral("get"), SettingKeys::Combo, hex(QStringLiteral("dflt"))}, home.path(), &code),
            asFolder ? QStringLiteral("dflt") : QStringLiteral("stored"));
        // A key that was never written gives back its default in both cases.
        QCOMPARE(probe({QStringLiteral("get"), SettingKeys::Check1, hex(QStringLiteral("1"))}, home.path(), &code),
            QStringLiteral("1"));
        QCOMPARE(code, 0);
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_SettingsStore.moc"
