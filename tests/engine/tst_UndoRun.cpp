#include "engine/RunJournal.h"
#include "engine/ShorteningRun.h"
#include "engine/UndoRun.h"
#include "filelist/FileList.h"

#include "testsupport/ChoiceWindow.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString RemoveSpaces = QStringLiteral("Remove All Spaces in Filename");

} // namespace

class TestUndoRun : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> files;
    QString journals;

    QString dir() const { return files->path(); }
    QString file(const QString &name, const QByteArray &content = "data")
    {
        return TestFiles::write(dir() + u'/' + name, content);
    }
    QStringList run(ChoiceWindow &window, const QStringList &paths, const RunParameters &answers = {})
    {
        FileList list;
        list.appendEntries(paths);
        ScriptedDialogs dialogs;
        RunOptions options;
        options.journalFolder = journals;
        RunShortening(window, list, dialogs, answers, options);
        return dialogs.messageTexts();
    }

private slots:
    void initTestCase() { TestFiles::isolateSettings(); }
    void init()
    {
        files = std::make_unique<QTemporaryDir>();
        journals = dir() + QStringLiteral("/.journals");
    }
    void cleanup() { files.reset(); }

    void undoOfARenameRun()
    {
        ChoiceWindow window;
        window.choices.operationText = RemoveSpaces;
        const QString a = file(QStringLiteral("a a.txt"), "A");
        const QString b = file(QStringLiteral("b b.txt"), "B");
        QCOMPARE(run(window, {a, b}), QStringList{QStringLiteral("Done.")});
        QCOMPARE(TestFiles::names(dir()),
            (QStringList{QStringLiteral(".journals"), QStringLiteral("aa.txt"), QStringLiteral("bb.txt")}));

        const UndoRun::Pending pending = UndoRun::Find(journals);
        QCOMPARE(pending.files, 2);
        QVERIFY(pending.complete);
        const UndoRun::Result result = UndoRun::Undo(pending.journal);
        QCOMPARE(result.restored, 2);
        QVERIFY(result.notRestored.isEmpty());
        QVERIFY(result.marked);
        QCOMPARE(TestFiles::read(a), QByteArray("A"));
        QCOMPARE(TestFiles::read(b), QByteArray("B"));
        QVERIFY(UndoRun::Find(journals).journal.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestUndoRun)
#include "tst_UndoRun.moc"
