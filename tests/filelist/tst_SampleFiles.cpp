#include "WindowFixture.h"

#include "filelist/SampleFiles.h"
#include "probe_fs.h"
#include "support/Failure.h"
#include "support/NameOrder.h"
#include "support/SettingsStore.h"

#include "testsupport/TestFiles.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QString Question = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so that you can "
    "view them before working with them)?");

QString codes(std::initializer_list<int> values)
{
    QString text;
    for (const int v : values)
        text.append(QChar(char16_t(v)));
    return text;
}

QString hex(const QString &text)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2).toHex());
}

QString unhex(const QByteArray &hexText)
{
    const QByteArray bytes = QByteArray::fromHex(hexText.trimmed());
    return QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
}

// The stored record as another running copy of the program reads it from the settings file.
QString snapshotReadByAnotherCopy(int *exitCode)
{
    QProcess p;
    p.start(QStringLiteral(SETTINGS_PROBE), {QStringLiteral("get"), SettingKeys::Snapshot, hex(QString())});
    p.waitForFinished(30000);
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return unhex(p.readAllStandardOutput());
}

bool snapshotStored()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Dravenholt"))
        .contains(QStringLiteral("Velmora/Snapshot"));
}

QString samplesFolder(const WindowFixture &f)
{
    return f.programPath() + QStringLiteral("/Samples");
}

QString samplePath(const WindowFixture &f, const QString &name)
{
    return samplesFolder(f) + u'/' + name;
}

QStringList samplePaths(const WindowFixture &f, const QStringList &names)
{
    QStringList paths;
    for (const QString &name : names)
        paths << samplePath(f, name);
    return paths;
}

// The files of a folder in the order a file manager shows them.
QStringList listedFiles(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext())
        names << QFileInfo(it.next()).fileName();
    NameOrder().sort(names);
    QStringList paths;
    for (const QString &name : std::as_const(names))
        paths << folder + u'/' + name;
    return paths;
}

QString describe(const ScriptedDialogs::Record &r)
{
    static const char *const kinds[] = {"Message", "Input", "OpenFiles", "Folder", "OpenFolder"};
    static const char *const icons[] = {"no-icon", "information", "warning", "critical", "question"};
    return QString::fromLatin1(kinds[int(r.kind)]) + QStringLiteral(" [") + r.text + QStringLiteral("] title [")
        + r.title + QStringLiteral("] ")
        + (r.buttons == MessageButtons::YesNo ? QStringLiteral("Yes/No ") : QStringLiteral("OK "))
        + QString::fromLatin1(icons[int(r.icon)]);
}

QStringList describeAll(const ScriptedDialogs &dialogs)
{
    QStringList all;
    for (const ScriptedDialogs::Record &r : dialogs.records())
        all << describe(r);
    return all;
}

QString questionShown()
{
    return describe({ScriptedDialogs::Kind::Message, Question, QStringLiteral("Velmora"), MessageButtons::YesNo,
        MessageIcon::None, {}});
}

QString folderOpened(const WindowFixture &f)
{
    return describe(
        {ScriptedDialogs::Kind::OpenFolder, samplesFolder(f) + u'/', {}, MessageButtons::Ok, MessageIcon::None, {}});
}

void pressLoadSamples(WindowFixture &f, MessageAnswer answer)
{
    f.dialogs.clear();
    f.dialogs.answer(answer);
    f.window->PushButton6->click();
}

// Every code point whose UTF-8 form begins with the given lead byte (0xC2 to 0xF4) has a valid
// continuation; these pick one that avoids the surrogates and the overlong forms.
char32_t codePointLedBy(int lead)
{
    if (lead < 0xE0)
        return char32_t(((lead & 0x1F) << 6) | 0x15);
    if (lead < 0xF0)
        return char32_t(((lead & 0x0F) << 12) | (lead == 0xED ? 0x0400 : 0x0A80));
    return char32_t(((lead & 0x07) << 18) | (lead == 0xF4 ? 0 : 0x10000));
}

// Names of equal length (give or take one byte) whose full paths, joined by "|", make exactly
// recordBytes bytes of UTF-8. With twoByteFill the names are mostly "é", so the record has far fewer
// characters than bytes.
QStringList namesForRecordOf(qsizetype recordBytes, qsizetype prefixBytes, bool twoByteFill)
{
    const qsizetype count = recordBytes / (prefixBytes + 1 + 200) + 1;
    const qsizetype nameBytes = recordBytes - count * prefixBytes - (count - 1);
    QStringList names;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype length = nameBytes / count + (i < nameBytes % count ? 1 : 0);
        QString name = QString::number(i).rightJustified(4, u'0') + u'-';
        qsizetype left = length - name.size();
        if (twoByteFill) {
            name += QString(left / 2, QChar(u'é'));
            left %= 2;
        }
        name += QString(left, u'x');
        names << name;
    }
    return names;
}

// Sets an environment variable (unsets it for a null value) until the returned guard goes.
[[nodiscard]] auto setEnvironment(const char *name, const QString &value)
{
    const bool wasSet = qEnvironmentVariableIsSet(name);
    const QByteArray previous = qgetenv(name);
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, QFile::encodeName(value));
    return qScopeGuard([=] {
        if (wasSet)
            qputenv(name, previous);
        else
            qunsetenv(name);
    });
}

QStringList inFolder(const QString &folder, const QStringList &paths)
{
    QStringList moved;
    for (const QString &path : paths)
        moved << folder + u'/' + QFileInfo(path).fileName();
    return moved;
}

QString samplesProbe()
{
    return qEnvironmentVariable("VELMORA_TEST_HELPER_DIR") + QStringLiteral("/velmora_probe_samples");
}

} // namespace

class TestSampleFiles : public QObject {
    Q_OBJECT

    QString m_configHome;

private slots:
    void initTestCase()
    {
        m_configHome = TestFiles::isolateSettings();
        // No test may reach the user's own data folder.
        static QTemporaryDir dataHome;
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    }

    void shiftRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");

        QString ascii;
        for (int c = 1; c <= 127; ++c)
            ascii.append(QChar(char16_t(c)));
        QString latin1;
        for (int c = 128; c <= 255; ++c)
            latin1.append(QChar(char16_t(c)));
        // Every byte that UTF-8 text can hold: ASCII, continuation bytes, and each lead byte.
        QString everyByte = ascii + latin1;
        for (int lead = 0xC2; lead <= 0xF4; ++lead) {
            const char32_t cp = codePointLedBy(lead);
            everyByte += QString::fromUcs4(&cp, 1);
        }

        QTest::newRow("codes-1-127") << ascii << SnapshotKey;
        QTest::newRow("codes-128-255") << latin1 << SnapshotKey;
        QTest::newRow("every-utf8-byte") << everyByte << SnapshotKey;
        QTest::newRow("accents") << QStringLiteral("Café crème brûlée – Ångström naïve") << SnapshotKey;
        QTest::newRow("cjk") << QStringLiteral("東京の写真 文件夹 사진") << SnapshotKey;
        QTest::newRow("emoji") << QStringLiteral("😀 👍🏽 🇩🇪 family 👨‍👩‍👧") << SnapshotKey;
        QTest::newRow("sample-record") << QStringLiteral(
            "/opt/velmora/Samples/Café Menü.txt|/opt/velmora/Samples/.hidden|/opt/文件 😀.txt")
                                       << SnapshotKey;
        QTest::newRow("other-key-with-high-bytes") << everyByte << QStringLiteral("ÿé€😀");
        QTest::newRow("one-character-key") << everyByte << QStringLiteral("~");
        QTest::newRow("empty") << QString() << SnapshotKey;
        // Its bytes EF BB BF at the start of the decoded bytes read as a byte-order mark, yet they are text.
        QTest::newRow("leading-zero-width-no-break-space") << QStringLiteral("\uFEFF/a") << SnapshotKey;
        QTest::newRow("only-zero-width-no-break-spaces") << QStringLiteral("\uFEFF\uFEFF") << SnapshotKey;
    }
    // Every byte meets every key position: the text is shifted by one to seven characters in turn.
    void shiftRoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        if (QTest::currentDataTag() == QByteArray("every-utf8-byte")) {
            QSet<int> seen;
            for (const char b : text.toUtf8())
                seen.insert(static_cast<unsigned char>(b));
            QCOMPARE(seen.size(), 255 - 2 - 11); // all but 0, 0xC0, 0xC1 and 0xF5 to 0xFF
        }
        for (int offset = 0; offset < 8; ++offset) {
            const QString shifted = QString(offset, u'x') + text;
            const QString encoded = ShiftEncode(shifted, key);
            QCOMPARE(encoded.size(), shifted.toUtf8().size());
            for (const QChar c : encoded)
                QVERIFY2(c.unicode() >= 1 && c.unicode() <= 255, qPrintable(QString::number(c.unicode())));
            QCOMPARE(ShiftDecode(encoded, key), shifted);
        }
    }

    void shiftCodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("encoded");
        // U+0200 is the bytes 200 and 128.
        QTest::newRow("200-under-100-gives-45") << QStringLiteral("\u0200") << QStringLiteral("d") << codes({45, 228});
        // U+00CB is the bytes 195 and 139; 139 + 116 is 255 exactly and stays.
        QTest::newRow("sum-255-stays") << QStringLiteral("\u00cb") << QStringLiteral("t") << codes({56, 255});
        // U+00CC is the bytes 195 and 140; 140 + 116 is 256 and wraps to 1.
        QTest::newRow("sum-256-wraps-to-1") << QStringLiteral("\u00cc") << QStringLiteral("t") << codes({56, 1});
        QTest::newRow("key-cycles-from-its-first-character")
            << QString(17, QChar(u'\x01')) << SnapshotKey << QStringLiteral("ubncfspmubncfspmu");
    }
    void shiftCodes()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, encoded);
        QCOMPARE(ShiftEncode(text, key), encoded);
        QCOMPARE(ShiftDecode(encoded, key), text);
    }

    // Code 0 encodes to the key's own code, which decodes to 255, not back to 0. Byte 255 cannot stand in
    // UTF-8, so the decoded text shows it as the replacement character.
    void codeZeroComesBackAs255()
    {
        QCOMPARE(ShiftEncode(QString(QChar(u'\0')), QStringLiteral("d")), QStringLiteral("d"));
        QCOMPARE(ShiftDecode(QStringLiteral("d"), QStringLiteral("d")), QString(QChar::ReplacementCharacter));
    }

    void yieldOncePerCharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("characters"); // the 8-bit characters the routines count
        QTest::newRow("ascii") << QStringLiteral("abc") << 3;
        QTest::newRow("accent") << QStringLiteral("Café") << 5;
        QTest::newRow("emoji") << QStringLiteral("😀") << 4;
        QTest::newRow("longer-than-the-key") << QString(20, u'z') << 20;
        QTest::newRow("empty") << QString() << 0;
    }
    void yieldOncePerCharacter()
    {
        QFETCH(QString, text);
        QFETCH(int, characters);
        int calls = 0;
        const QString encoded = ShiftEncode(text, SnapshotKey, [&] { ++calls; });
        QCOMPARE(calls, characters);
        calls = 0;
        QCOMPARE(ShiftDecode(encoded, SnapshotKey, [&] { ++calls; }), text);
        QCOMPARE(calls, characters);
    }

    void lengthLimit_data()
    {
        QTest::addColumn<bool>("encode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fails");
        QTest::newRow("encode/32767-bytes") << true << QString(32767, u'a') << false;
        QTest::newRow("encode/32768-bytes") << true << QString(32768, u'a') << true;
        QTest::newRow("encode/32767-bytes-of-accents") << true << QString(16383, u'é') + u'a' << false;
        QTest::newRow("encode/32768-bytes-in-16384-characters") << true << QString(16384, u'é') << true;
        QTest::newRow("decode/32767") << false << QString(32767, QChar(u'\xc8')) << false;
        QTest::newRow("decode/32768") << false << QString(32768, QChar(u'\xc8')) << true;
    }
    void lengthLimit()
    {
        QFETCH(bool, encode);
        QFETCH(QString, text);
        QFETCH(bool, fails);
        const auto shift = [&] { return encode ? ShiftEncode(text, SnapshotKey) : ShiftDecode(text, SnapshotKey); };
        if (fails)
            QVERIFY_THROWS_EXCEPTION(Failure, shift());
        else
            QVERIFY(!shift().isEmpty());
    }

    // The record lists the files in the order a file manager shows them: digits as numbers, letter case
    // ignored, whatever order the file system keeps them in.
    void recordInFileManagerOrder()
    {
        WindowFixture f;
        for (const char *name : {"b.txt", "A11.txt", "a.txt", "A2.txt", "A1.txt"})
            TestFiles::write(samplePath(f, QString::fromLatin1(name)), "x");
        f.start();
        QCOMPARE(ShiftDecode(StoredSetting(SettingKeys::Snapshot), SnapshotKey).split(u'|'),
            samplePaths(f, {"a.txt", "A1.txt", "A2.txt", "A11.txt", "b.txt"}));
    }

    // The record taken at start-up reaches another copy of the program through the settings file and
    // decodes to the folder's files, path for path, in the order a file manager shows them.
    void recordSurvivesTheStoreAndAnotherCopy()
    {
        WindowFixture f;
        const QStringList names
            = {QStringLiteral("Café Menü Übersicht.txt"), QStringLiteral(".hidden"), QStringLiteral("plain.txt"),
                QStringLiteral("a, \"quoted\"; x=1 #.txt"), QStringLiteral("back\\slash @ [brackets].txt"),
                QStringLiteral("文件 😀.txt"), QStringLiteral(" leading and trailing "), QStringLiteral("ReadMe")};
        for (const QString &name : names)
            TestFiles::write(samplePath(f, name), "x");
        TestFiles::write(samplePath(f, QStringLiteral("Sub/inner.txt")), "x");
        const QStringList listed = listedFiles(samplesFolder(f));
        QCOMPARE(listed.size(), names.size());

        f.start();
        QCOMPARE(ErrorReports(f.dialogs), QStringList());
        const QString stored = StoredSetting(SettingKeys::Snapshot);
        QVERIFY(!stored.isEmpty());

        int exitCode = -1;
        const QString read = snapshotReadByAnotherCopy(&exitCode);
        QCOMPARE(exitCode, 0);
        QCOMPARE(read, stored);
        QCOMPARE(ShiftDecode(read, SnapshotKey).split(u'|'), listed);
    }

    void buttonAddsRecordedSamplesThatExist()
    {
        WindowFixture f;
        for (const char *name : {"a.txt", "B.txt", "Café.txt", ".hidden", "gone.txt", "zz.txt"})
            TestFiles::write(samplePath(f, QString::fromUtf8(name)), "x");
        Form1 &w = f.start();
        const QStringList recorded = ShiftDecode(StoredSetting(SettingKeys::Snapshot), SnapshotKey).split(u'|');
        QCOMPARE(recorded.size(), 6);

        QVERIFY(QFile::remove(samplePath(f, QStringLiteral("gone.txt"))));
        TestFiles::write(samplePath(f, QStringLiteral("later.txt")), "x");
        // The same path but for letter case is another entry.
        const QString otherCase = samplePath(f, QStringLiteral("b.txt"));
        w.fileList().AppendEntry(otherCase);

        QStringList expected = {otherCase};
        for (const QString &path : recorded)
            if (!path.endsWith(QLatin1String("/gone.txt")))
                expected << path;

        pressLoadSamples(f, MessageAnswer::No);
        QCOMPARE(ListedPaths(w.fileList()), expected);
        QCOMPARE(describeAll(f.dialogs), QStringList{questionShown()});

        pressLoadSamples(f, MessageAnswer::No);
        QCOMPARE(ListedPaths(w.fileList()), expected);
        QCOMPARE(describeAll(f.dialogs), QStringList{questionShown()});

        // Another start-up keeps the first record, so the later file is still not loaded.
        f.start();
        pressLoadSamples(f, MessageAnswer::No);
        QCOMPARE(ListedPaths(f.window->fileList()), expected.mid(1));
    }

    void questionThenFolder_data()
    {
        QTest::addColumn<bool>("withSamples");
        QTest::addColumn<bool>("yes");
        QTest::newRow("samples/yes") << true << true;
        QTest::newRow("samples/no") << true << false;
        QTest::newRow("nothing-to-add/yes") << false << true;
        QTest::newRow("nothing-to-add/no") << false << false;
    }
    void questionThenFolder()
    {
        QFETCH(bool, withSamples);
        QFETCH(bool, yes);
        WindowFixture f;
        if (withSamples)
            TestFiles::write(samplePath(f, QStringLiteral("one.txt")), "x");
        Form1 &w = f.start();
        pressLoadSamples(f, yes ? MessageAnswer::Yes : MessageAnswer::No);
        QStringList expected = {questionShown()};
        if (yes)
            expected << folderOpened(f);
        QCOMPARE(describeAll(f.dialogs), expected);
        QCOMPARE(ListedPaths(w.fileList()),
            withSamples ? QStringList{samplePath(f, QStringLiteral("one.txt"))} : QStringList());
    }

    // Closing the window while the record is read ends the command like a run: nothing is added and no
    // question shows after the window has gone.
    void closingTheWindowStopsTheCommand()
    {
        WindowFixture f;
        TestFiles::write(samplePath(f, QStringLiteral("one.txt")), "x");
        QVERIFY(f.startShown());
        Form1 &w = *f.window;
        f.dialogs.clear();
        QTimer::singleShot(0, &w, [&w] { w.close(); }); // runs at the command's first yield
        w.PushButton6->click();
        QVERIFY(w.isClosing());
        QVERIFY(!w.isVisible());
        QCOMPARE(describeAll(f.dialogs), QStringList());
        QCOMPARE(ListedPaths(w.fileList()), QStringList());
    }

    // A value edited by hand in the settings file: nothing it names exists, so nothing is added, and the
    // command ends as usual with its question.
    void unusableValueInTheSettingsFile_data()
    {
        QTest::addColumn<QByteArray>("value"); // null: no "Snapshot" line at all
        QTest::newRow("key-missing") << QByteArray();
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("plain-text") << QByteArray("hello world");
        QTest::newRow("comma-list") << QByteArray("a, b, c");
        QTest::newRow("lone-bar") << QByteArray("|");
        QTest::newRow("bars-only") << QByteArray("||||");
        QTest::newRow("above-u00ff-raw") << QByteArray("文件€😀|東京");
        QTest::newRow("above-u00ff-escaped") << QByteArray("\\x6587\\x4ef6\\xd83d\\xde00");
        QTest::newRow("control-escapes") << QByteArray("\\0\\x1\\t\\n\\r\\x7f");
        QTest::newRow("byte-array-marker") << QByteArray("@ByteArray(\\xff\\0abc)");
        QTest::newRow("variant-marker") << QByteArray("@Variant(\\0\\0\\0\\x7f\\xff\\xff)");
        QTest::newRow("unbalanced-quote") << QByteArray("\"abc");
    }
    void unusableValueInTheSettingsFile()
    {
        QFETCH(QByteArray, value);
        WindowFixture f;
        TestFiles::write(samplePath(f, QStringLiteral("one.txt")), "x");
        f.start();
        QByteArray ini = "[Velmora]\n";
        if (!value.isNull())
            ini += "Snapshot=" + value + '\n';
        TestFiles::write(m_configHome + QStringLiteral("/Dravenholt.ini"), ini);

        pressLoadSamples(f, MessageAnswer::No);
        QCOMPARE(ListedPaths(f.window->fileList()), QStringList());
        QCOMPARE(describeAll(f.dialogs), QStringList{questionShown()});
    }

    // A damaged record still gives every path that came through whole.
    void damagedRecordKeepsWholePaths_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("tail"); // appended to the record before encoding
        QTest::addColumn<int>("cut"); // encoded characters dropped from the end
        QTest::addColumn<QString>("extra"); // appended to the encoded record
        QTest::addColumn<QStringList>("loaded");
        const QStringList two = {QStringLiteral("one.txt"), QStringLiteral("Café.txt")};
        const QStringList first = {QStringLiteral("one.txt")};
        QTest::newRow("cut-inside-a-character") << two << QString() << 5 << QString() << first;
        QTest::newRow("cut-inside-a-name") << two << QString() << 2 << QString() << first;
        QTest::newRow("cut-inside-the-folder") << two << QString() << 15 << QString() << first;
        QTest::newRow("trailing-bars") << two << QStringLiteral("||") << 0 << QString() << two;
        QTest::newRow("characters-above-u00ff-appended") << two << QString() << 0 << QStringLiteral("文😀") << first;
        QTest::newRow("record-of-a-lone-bar")
            << QStringList() << QStringLiteral("|") << 0 << QString() << QStringList();
    }
    void damagedRecordKeepsWholePaths()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, tail);
        QFETCH(int, cut);
        QFETCH(QString, extra);
        QFETCH(QStringList, loaded);
        WindowFixture f;
        for (const QString &name : names)
            TestFiles::write(samplePath(f, name), "x");
        f.start();
        const QString encoded = ShiftEncode(samplePaths(f, names).join(u'|') + tail, SnapshotKey);
        SaveSetting(SettingKeys::Snapshot, encoded.chopped(cut) + extra);

        pressLoadSamples(f, MessageAnswer::No);
        QCOMPARE(ListedPaths(f.window->fileList()), samplePaths(f, loaded));
        QCOMPARE(describeAll(f.dialogs), QStringList{questionShown()});
    }

    // A relative piece of a damaged record would name a file of the current folder: never loaded.
    void relativePiecesAreNotLoaded()
    {
        WindowFixture f;
        TestFiles::write(samplePath(f, QStringLiteral("one.txt")), "x");
        f.start();
        QTemporaryDir current;
        TestFiles::write(current.path() + QStringLiteral("/b.txt"), "unrelated");
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(current.path()));
        SaveSetting(SettingKeys::Snapshot,
            ShiftEncode(samplePath(f, QStringLiteral("one.txt")) + QStringLiteral("|b.txt|./b.txt"), SnapshotKey));
        pressLoadSamples(f, MessageAnswer::No);
        QDir::setCurrent(before);
        QCOMPARE(ListedPaths(f.window->fileList()), QStringList{samplePath(f, QStringLiteral("one.txt"))});
    }

    // A stored value too long to decode fails the command before it adds anything: the failure is
    // reported and the question is not asked.
    void valueTooLongToDecodeIsReported()
    {
        WindowFixture f;
        TestFiles::write(samplePath(f, QStringLiteral("one.txt")), "x");
        f.start();
        SaveSetting(SettingKeys::Snapshot,
            ShiftEncode(samplePath(f, QStringLiteral("one.txt")), SnapshotKey) + QString(32767, u'x'));
        f.dialogs.clear();
        f.window->PushButton6->click();
        QCOMPARE(ListedPaths(f.window->fileList()), QStringList());
        const QStringList reports = ErrorReports(f.dialogs);
        QCOMPARE(reports.size(), 1);
        QVERIFY2(
            reports[0].contains(QStringLiteral("\r\nin Quorvane2021/08/31.Form1.PushButton6_Click at line 100\r\r")),
            qPrintable(reports[0]));
        QCOMPARE(f.dialogs.records().size(), 1);
    }

    void recordLengthLimitAtStartUp_data()
    {
        QTest::addColumn<int>("recordBytes");
        QTest::addColumn<bool>("accents");
        QTest::addColumn<bool>("fits");
        QTest::newRow("32767-bytes") << 32767 << false << true;
        QTest::newRow("32768-bytes") << 32768 << false << false;
        QTest::newRow("32767-bytes-of-accented-names") << 32767 << true << true;
        QTest::newRow("32768-bytes-fewer-characters") << 32768 << true << false;
    }
    void recordLengthLimitAtStartUp()
    {
        QFETCH(int, recordBytes);
        QFETCH(bool, accents);
        QFETCH(bool, fits);
        WindowFixture f;
        const QString prefix = samplesFolder(f) + u'/';
        const QStringList names = namesForRecordOf(recordBytes, prefix.toUtf8().size(), accents);
        QVERIFY(names.size() >= 100);
        for (const QString &name : names)
            TestFiles::write(prefix + name, "x");
        const QString record = samplePaths(f, names).join(u'|');
        QCOMPARE(record.toUtf8().size(), recordBytes);

        for (int start = 1; start <= 2; ++start) {
            f.dialogs.clear();
            Form1 &w = f.start();
            QCOMPARE(w.Combo1->count(), 23); // start-up went on
            if (fits) {
                QCOMPARE(ErrorReports(f.dialogs), QStringList());
                break;
            }
            const QStringList reports = ErrorReports(f.dialogs);
            QCOMPARE(reports.size(), 1);
            QVERIFY2(reports[0].contains(QStringLiteral("\r\nin Quorvane2021/08/31.Form1.Form_Load at line 110\r\r")),
                qPrintable(reports[0]));
            QVERIFY(!snapshotStored()); // nothing stored, so the next start-up tries again
        }
        if (!fits)
            return;

        const QStringList recorded = ShiftDecode(StoredSetting(SettingKeys::Snapshot), SnapshotKey).split(u'|');
        QCOMPARE(recorded, listedFiles(samplesFolder(f)));
        pressLoadSamples(f, MessageAnswer::No);
        QCOMPARE(ListedPaths(f.window->fileList()), recorded);
        QCOMPARE(ErrorReports(f.dialogs), QStringList());
    }

    void noSampleFileStoresTheEmptyText_data()
    {
        QTest::addColumn<QString>("make"); // what stands at the Samples path
        QTest::newRow("missing") << QString();
        QTest::newRow("empty-folder") << QStringLiteral("folder");
        QTest::newRow("only-a-sub-folder") << QStringLiteral("sub-folder");
        QTest::newRow("a-file-not-a-folder") << QStringLiteral("file");
    }
    void noSampleFileStoresTheEmptyText()
    {
        QFETCH(QString, make);
        WindowFixture f;
        if (make == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(samplesFolder(f)));
        else if (make == QLatin1String("sub-folder"))
            TestFiles::write(samplePath(f, QStringLiteral("Sub/inner.txt")), "x");
        else if (make == QLatin1String("file"))
            TestFiles::write(samplesFolder(f), "x");
        f.start();
        QCOMPARE(ErrorReports(f.dialogs), QStringList());
        QVERIFY(snapshotStored());
        QCOMPARE(StoredSetting(SettingKeys::Snapshot), QStringLiteral(""));
    }

    // A POSIX file name may hold "|", the record's separator. Such a name cannot be recorded: its pieces
    // would be read back as other paths, a relative one naming a file in the current folder.
    void nameWithTheSeparatorIsNotRecorded()
    {
        QTemporaryDir current;
        TestFiles::write(current.path() + QStringLiteral("/b.txt"), "x");
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(current.path()));
        const auto restore = qScopeGuard([previous] { QDir::setCurrent(previous); });

        WindowFixture f;
        TestFiles::write(samplePath(f, QStringLiteral("a|b.txt")), "x");
        TestFiles::write(samplePath(f, QStringLiteral("c.txt")), "x");
        f.start();
        pressLoadSamples(f, MessageAnswer::No);
        QCOMPARE(ListedPaths(f.window->fileList()), QStringList{samplePath(f, QStringLiteral("c.txt"))});
        QCOMPARE(
            ShiftDecode(StoredSetting(SettingKeys::Snapshot), SnapshotKey), samplePath(f, QStringLiteral("c.txt")));
    }

    // An installation's samples: the record names the user's copy, which the command makes on its first
    // use; a run then renames the copies and never a file of the installation.
    void installedSamplesAreUsedThroughTheUsersCopy()
    {
        QTemporaryDir root;
        const auto dataHome = setEnvironment("XDG_DATA_HOME", root.filePath(QStringLiteral("data")));
        const QString program = root.filePath(QStringLiteral("usr/share/velmora"));
        const QString installed = program + QStringLiteral("/Samples");
        for (const char *name : {"a.txt", "My File.txt", ".hidden", "Café Menü.txt", " lead.txt"})
            TestFiles::write(installed + u'/' + QString::fromUtf8(name), QByteArray("content of ") + name);
        const QMap<QString, QString> installation = TestFiles::snapshot(program);
        const QString copy = root.filePath(QStringLiteral("data/velmora/Samples"));
        QCOMPARE(UserSamplesFolder(), copy);

        ClearSettings();
        ScriptedDialogs dialogs;
        auto window = std::make_unique<Form1>(dialogs, program);
        window->Form_Load();
        QCOMPARE(ErrorReports(dialogs), QStringList());
        const QStringList recorded = ShiftDecode(StoredSetting(SettingKeys::Snapshot), SnapshotKey).split(u'|');
        QCOMPARE(recorded, inFolder(copy, listedFiles(installed)));
        QVERIFY(!QFileInfo::exists(copy)); // not before the command needs it

        dialogs.answer(MessageAnswer::Yes);
        window->PushButton6->click();
        QCOMPARE(ListedPaths(window->fileList()), recorded);
        QCOMPARE(describeAll(dialogs),
            QStringList({questionShown(),
                describe(
                    {ScriptedDialogs::Kind::OpenFolder, copy + u'/', {}, MessageButtons::Ok, MessageIcon::None, {}})}));
        QCOMPARE(TestFiles::names(copy), TestFiles::names(installed));
        for (const QString &name : TestFiles::names(installed))
            QCOMPARE(TestFiles::read(copy + u'/' + name), TestFiles::read(installed + u'/' + name));
        // The copy was made aside and took its name when complete: nothing else is left beside it.
        QCOMPARE(
            TestFiles::names(root.filePath(QStringLiteral("data/velmora"))), QStringList{QStringLiteral("Samples")});

        // "Remove All Spaces in Filename", renaming in place.
        window->Option2->click();
        dialogs.clear();
        window->PushButton2->click();
        QCOMPARE(dialogs.messageTexts(), QStringList{QStringLiteral("Done.")});
        QCOMPARE(TestFiles::snapshot(program), installation);
        QCOMPARE(TestFiles::names(copy),
            QStringList({QStringLiteral(".hidden"), QStringLiteral("CaféMenü.txt"), QStringLiteral("MyFile.txt"),
                QStringLiteral("a.txt"), QStringLiteral("lead.txt")}));

        // The copy is made once: the command does not bring renamed samples back.
        window->fileList().clear();
        dialogs.clear();
        dialogs.answer(MessageAnswer::No);
        window->PushButton6->click();
        QStringList unchanged;
        for (const QString &path : recorded)
            if (!QFileInfo(path).fileName().contains(u' '))
                unchanged << path;
        QCOMPARE(ListedPaths(window->fileList()), unchanged);

        // A record taken afresh names what the user's copy holds now.
        ClearSettings();
        window = std::make_unique<Form1>(dialogs, program);
        window->Form_Load();
        QCOMPARE(ShiftDecode(StoredSetting(SettingKeys::Snapshot), SnapshotKey).split(u'|'),
            inFolder(copy, listedFiles(copy)));
    }

    // The copy cannot be made: the command reports it, adds nothing and asks nothing.
    void userCopyThatCannotBeMadeIsReported()
    {
        QTemporaryDir root;
        const QString notAFolder = TestFiles::write(root.filePath(QStringLiteral("data")), "x");
        const auto dataHome = setEnvironment("XDG_DATA_HOME", notAFolder);
        const QString program = root.filePath(QStringLiteral("share/velmora"));
        TestFiles::write(program + QStringLiteral("/Samples/a.txt"), "x");

        ClearSettings();
        ScriptedDialogs dialogs;
        Form1 window(dialogs, program);
        window.Form_Load();
        dialogs.clear();
        window.PushButton6->click();
        QCOMPARE(ListedPaths(window.fileList()), QStringList());
        const QStringList reports = ErrorReports(dialogs);
        QCOMPARE(reports.size(), 1);
        QVERIFY2(
            reports[0].contains(QStringLiteral("\r\nin Quorvane2021/08/31.Form1.PushButton6_Click at line 100\r\r")),
            qPrintable(reports[0]));
        QCOMPARE(dialogs.records().size(), 1);
    }

    void userSamplesFolder_data()
    {
        QTest::addColumn<QString>("dataHome"); // null: not set
        QTest::addColumn<QString>("expected"); // below the home folder when relative
        QTest::newRow("absolute") << "/srv/data"
                                  << "/srv/data/velmora/Samples";
        QTest::newRow("not-set") << QString() << ".local/share/velmora/Samples";
        QTest::newRow("empty") << ""
                               << ".local/share/velmora/Samples";
        QTest::newRow("relative-is-ignored") << "data"
                                             << ".local/share/velmora/Samples";
    }
    void userSamplesFolder()
    {
        QFETCH(QString, dataHome);
        QFETCH(QString, expected);
        QTemporaryDir home;
        const auto homeGuard = setEnvironment("HOME", home.path());
        const auto dataGuard = setEnvironment("XDG_DATA_HOME", dataHome);
        QCOMPARE(UserSamplesFolder(), QDir::isAbsolutePath(expected) ? expected : home.filePath(expected));
    }

    // Renaming needs write permission on the folder: a user who may not write the Samples folder works on
    // a copy, one who may works on the files themselves. Run as an unprivileged user, since root may write
    // anywhere.
    void samplesFolderTheUserMayNotWrite_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("read-only-folder") << 0555 << false;
        QTest::newRow("writable-folder") << 0777 << true;
    }
    void samplesFolderTheUserMayNotWrite()
    {
        QFETCH(int, mode);
        QFETCH(bool, inPlace);
        QTemporaryDir root;
        TestFiles::openToOthers(root.path());
        const QString program = root.filePath(QStringLiteral("program"));
        const QString samples = program + QStringLiteral("/Samples");
        for (const char *name : {"a.txt", "My File.txt", ".hidden"})
            TestFiles::write(samples + u'/' + QString::fromUtf8(name), QByteArray("content of ") + name);
        const QString data = root.filePath(QStringLiteral("data"));
        const QString config = root.filePath(QStringLiteral("config"));
        const QString out = root.filePath(QStringLiteral("out"));
        for (const QString &folder : {data, config, out}) {
            QVERIFY(QDir().mkpath(folder));
            TestFiles::setMode(folder, 0777);
        }
        TestFiles::openToOthers(program);
        TestFiles::setMode(samples, mode_t(mode));
        const auto dataGuard = setEnvironment("XDG_DATA_HOME", data);
        const auto configGuard = setEnvironment("XDG_CONFIG_HOME", config);
        const QMap<QString, QString> before = TestFiles::snapshot(program);

        QString why;
        const QString result = out + QStringLiteral("/list.txt");
        const int code = TestFiles::runUnprivileged(samplesProbe(), {program, result}, &why);
        if (code == -1 || code == FsProbe::Privileged)
            QSKIP(qPrintable(why.isEmpty() ? QStringLiteral("the probe could not be run unprivileged") : why));
        QCOMPARE(code, FsProbe::Done);

        const QString expectedFolder = inPlace ? samples : data + QStringLiteral("/velmora/Samples");
        const QStringList listed = QString::fromUtf8(TestFiles::read(result)).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(listed, inFolder(expectedFolder, listedFiles(samples)));
        QCOMPARE(TestFiles::snapshot(program), before);
        for (const QString &name : TestFiles::names(samples))
            QCOMPARE(TestFiles::read(expectedFolder + u'/' + name), TestFiles::read(samples + u'/' + name));
        QCOMPARE(QFileInfo::exists(data + QStringLiteral("/velmora")), !inPlace);
    }
};

QTEST_MAIN(TestSampleFiles)
#include "tst_SampleFiles.moc"
