/*
 * Installs the build tree once into a temporary prefix with CMake and then checks what landed
 * there. initTestCase sets m_prefix and must succeed before any other test, since every check
 * resolves its path through installed(). The checks cover the expected files and their execute
 * bits, the samples matching the shipped ones byte for byte, and the desktop entry's Exec and Icon
 * matching the installed program and icons. The last test starts the installed program in a fresh
 * home and reads back the sample paths it recorded in its settings.
 */
#include "filelist/SampleFiles.h"
#include "support/NameOrder.h"

#include "testsupport/TestFiles.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The files of a folder in the order the file system lists them.
QStringList listedNames(const QString &folder)
{
    QStringList names;
    // Without QDirIterator::Subdirectories only the folder's top level is listed; Hidden and
    // System are included so dotfiles and special files count as samples too.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext())
        names << QFileInfo(it.next()).fileName();
    // The program lists a folder as a file manager shows it.
    NameOrder().sort(names);
    return names;
}

// The value of a key of the desktop entry's main group.
QString desktopEntryValue(const QString &file, const QString &key)
{
    // Every line of the file is scanned, not only the main group, and the first line that starts
    // with "key=" wins; "TryExec=" never matches key Exec because the match is anchored at the
    // line's start. A missing key yields an empty QString.
    const QStringList lines = QString::fromUtf8(TestFiles::read(file)).split(u'\n');
    for (const QString &line : lines)
        if (line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    return QString();
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    // Empty until initTestCase runs; m_root keeps the prefix on disk until the test object is
    // destroyed.
    QString m_prefix;

    QString installed(const QString &path) const { return m_prefix + u'/' + path; }

private slots:
    void initTestCase()
    {
        m_prefix = m_root.filePath(QStringLiteral("prefix"));
        QProcess install;
        // Merged channels let readAll below report CMake's stdout and stderr together in the
        // failure message.
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(CMAKE_PROGRAM),
            {QStringLiteral("--install"), QStringLiteral(BUILD_DIR), QStringLiteral("--prefix"), m_prefix});
        // Waits up to 300000 ms, five minutes; a failure here in initTestCase skips every other
        // test.
        QVERIFY(install.waitForFinished(300000));
        QVERIFY2(
            install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0, install.readAll().constData());
    }

    // Each row is a path below the prefix and whether that file must carry the execute bit.
    void installedFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("executable");
        const QString data = QStringLiteral(DATADIR) + u'/';
        QTest::newRow("program") << QStringLiteral(BINDIR "/velmora") << true;
        for (const char *name : {"HAND-M.CUR", "drag.ico", "velmora.png"})
            QTest::newRow(name) << data + QStringLiteral("velmora/") + QString::fromLatin1(name) << false;
        QTest::newRow("metainfo") << data + QStringLiteral("metainfo/" APP_ID ".metainfo.xml") << false;
        QTest::newRow("manual-page") << QStringLiteral(MANDIR "/man1/velmora.1.gz") << false;
        QTest::newRow("copyright") << data + QStringLiteral("doc/velmora/copyright") << false;
        QTest::newRow("changelog") << data + QStringLiteral("doc/velmora/changelog.gz") << false;
    }
    void installedFiles()
    {
        QFETCH(QString, path);
        QFETCH(bool, executable);
        const QFileInfo file(installed(path));
        QVERIFY2(file.isFile(), qPrintable(file.filePath()));
        // Comparing against false also fails a data file that was installed executable.
        QCOMPARE(file.isExecutable(), executable);
    }

    void samplesAsShipped()
    {
        const QString shipped = QStringLiteral(SOURCE_DIR "/resources/Samples");
        const QString samples = installed(QStringLiteral(DATADIR "/velmora/Samples"));
        // The name lists are compared first, so a missing or extra sample fails before any
        // contents are read.
        QCOMPARE(TestFiles::names(samples), TestFiles::names(shipped));
        for (const QString &name : TestFiles::names(shipped))
            QCOMPARE(TestFiles::read(samples + u'/' + name), TestFiles::read(shipped + u'/' + name));
    }

    // The desktop entry starts the installed program and names an icon installed at every size it claims.
    void desktopEntryMeetsTheInstallation()
    {
        const QString entry = installed(QStringLiteral(DATADIR "/applications/" APP_ID ".desktop"));
        QVERIFY(QFileInfo(entry).isFile());
        const QString exec = desktopEntryValue(entry, QStringLiteral("Exec"));
        QCOMPARE(exec, QStringLiteral("velmora %F"));
        // section(u' ', 0, 0) keeps the word before the first space, "velmora" from "velmora %F",
        // which must be executable in the installed bin folder.
        QVERIFY(QFileInfo(installed(QStringLiteral(BINDIR "/") + exec.section(u' ', 0, 0))).isExecutable());

        const QString icons = installed(QStringLiteral(DATADIR "/icons/hicolor"));
        const QString icon = desktopEntryValue(entry, QStringLiteral("Icon"));
        QCOMPARE(icon, QStringLiteral(APP_ID));
        QVERIFY(QFileInfo(icons + QStringLiteral("/scalable/apps/") + icon + QStringLiteral(".svg")).isFile());
        QStringList sizes;
        // Every size folder except scalable must hold the icon as a PNG whose pixel size, written
        // "WxH", equals the folder name: a 48x48 image in "48x48". A missing or unreadable PNG
        // gives an invalid size, "-1x-1", and fails.
        for (const QString &folder : QDir(icons).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (folder == QLatin1String("scalable"))
                continue;
            QImageReader reader(icons + u'/' + folder + QStringLiteral("/apps/") + icon + QStringLiteral(".png"));
            const QSize size = reader.size();
            QCOMPARE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), folder);
            sizes << folder;
        }
        // These six sizes must all be present; extra sizes are allowed.
        for (const char *size : {"16x16", "32x32", "48x48", "64x64", "128x128", "256x256"})
            QVERIFY2(sizes.contains(QLatin1String(size)), size);
    }

    // Started from the installation, the program takes the record of its installed samples at its first
    // start, naming the user's copy of them.
    void startsWithItsSamples()
    {
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program start without a display; the fresh HOME and XDG
        // folders make this its first start.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), home.path());
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            environment.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name)));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(home.path());
        program.start(installed(QStringLiteral(BINDIR "/velmora")), {});
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));

        const QString settingsFile = home.filePath(QStringLiteral("XDG_CONFIG_HOME/Dravenholt.ini"));
        const QString key = QStringLiteral("Velmora/Snapshot");
        // Polls for up to 120000 ms and stops early if the program exits, so the next check tells
        // an early exit, shown with its stderr, from a written key.
        QTRY_VERIFY_WITH_TIMEOUT(
            program.state() != QProcess::Running || QSettings(settingsFile, QSettings::IniFormat).contains(key),
            120000);
        QVERIFY2(program.state() == QProcess::Running, program.readAllStandardError().constData());
        // The program keeps running after writing its settings, so it is killed once the key
        // exists.
        program.kill();
        program.waitForFinished();

        // The trailing slash lets sample names be appended directly.
        const QString copy = home.filePath(QStringLiteral("XDG_DATA_HOME/velmora/Samples/"));
        QStringList expected;
        // The expected paths follow the order listedNames gives, so the recorded list must be in
        // that same order.
        for (const QString &name : listedNames(installed(QStringLiteral(DATADIR "/velmora/Samples"))))
            expected << copy + name;
        // An empty sample folder would let an empty record pass.
        QVERIFY(!expected.isEmpty());
        const QString recorded = QSettings(settingsFile, QSettings::IniFormat).value(key).toString();
        // The decoded value, split on '|', must equal the expected paths exactly, in order.
        QCOMPARE(ShiftDecode(recorded, SnapshotKey).split(u'|'), expected);
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_Install.moc"
