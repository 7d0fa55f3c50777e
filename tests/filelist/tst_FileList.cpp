/*
 * Tests FileList, a list model of path texts that callers address by positions counted from 1,
 * while the view's QModelIndex rows count from 0. The tests cover single and batch appends, exact
 * lookup, edits by position, bulk removal and the selected entry. Several tests attach a
 * QAbstractItemModelTester so that every change is also checked against Qt's model rules.
 * QSignalSpy counts the insert and change notices a view would receive. The data-driven tests take
 * their cases from the matching _data functions.
 */
#include "filelist/FileList.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <numeric>
#include <vector>

class TestFileList : public QObject {
    Q_OBJECT

private:
    // Reads each entry back through textAt, from position 1 to count(), so every comparison goes
    // through the same accessor the program uses.
    static QStringList contents(const FileList &list)
    {
        QStringList texts;
        for (int i = 1; i <= list.count(); ++i)
            texts << list.textAt(i);
        return texts;
    }

private slots:
    // The rows hold texts whose size or form a careless store could alter: the empty text,
    // non-ASCII characters, a lone surrogate, an embedded NUL, and a "long" text of 11 × 500 + 7 =
    // 5507 characters.
    void storesTextsUnchanged_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringLiteral("/A/my file.txt");
        QTest::newRow("empty") << QString();
        QTest::newRow("doubled-separators") << QStringLiteral("//A//b.txt");
        QTest::newRow("latin1-accents") << QStringLiteral("/A/Café ÿ.txt");
        QTest::newRow("nbsp") << QStringLiteral("/A/a\u00a0b.txt");
        QTest::newRow("wide/cjk") << QStringLiteral("/A/\u6587\u4ef6.txt");
        QTest::newRow("wide/emoji") << QString::fromUtf8("/A/\xf0\x9f\x98\x80 x.txt");
        // A high surrogate with no low one after it is not valid UTF-16, yet it must come back as
        // the same code unit.
        QTest::newRow("wide/lone-surrogate") << QString(QChar(0xd800)) + QStringLiteral("x");
        // A NUL in the middle must not end the text: the size comparison further down fails if
        // everything after it is lost.
        QTest::newRow("nul-inside") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
        QTest::newRow("long") << QStringLiteral("/very/long/").repeated(500) + QStringLiteral("end.txt");
    }
    void storesTextsUnchanged()
    {
        QFETCH(QString, text);
        FileList list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A first entry places the tested text at position 2, so that it is not read back from a
        // list that holds only it.
        list.AppendEntry(QStringLiteral("first"));
        list.AppendEntry(text);
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.textAt(2), text);
        QCOMPARE(list.textAt(2).size(), text.size());
        QVERIFY(list.ContainsEntry(text));
        // Model row 1 is position 2, because rows count from 0 and positions from 1.
        QCOMPARE(list.data(list.index(1)).toString(), text);
    }

    // Paths of one folder appended one after another share the folder's text; every text still comes
    // back, compares and is found exactly as it went in, whatever the mix of forms, and the shared text
    // outlives the removal of any of its entries.
    void pathsOfOneFolderShareIt_data()
    {
        QTest::addColumn<QStringList>("paths");
        const QString folder = QStringLiteral("/home/user/Documents/Reports/");
        const QString wideFolder = QStringLiteral("/home/user/\u6587\u4ef6 folder/");
        QTest::newRow("narrow") << QStringList{folder + "a.txt", folder + "b.txt", folder + "c.txt"};
        QTest::newRow("wide-name-in-narrow-folder")
            << QStringList{folder + "a.txt", folder + QStringLiteral("\u6587.txt"), folder + "c.txt"};
        QTest::newRow("wide-folder") << QStringList{wideFolder + "a.txt", wideFolder + QStringLiteral("\u00e9.txt")};
        QTest::newRow("folders-alternating")
            << QStringList{folder + "a.txt", wideFolder + "a.txt", folder + "a.txt", folder + "b"};
        // This folder has the same length as the other and differs only in its last letter, so it
        // must not be treated as the same folder.
        QTest::newRow("same-length-other-folder")
            << QStringList{folder + "a.txt", QStringLiteral("/home/user/Documents/Reportz/a.txt")};
        // The folder text by itself appears both before and after a path inside it.
        QTest::newRow("folder-only") << QStringList{folder, folder + "x", folder};
    }
    void pathsOfOneFolderShareIt()
    {
        QFETCH(QStringList, paths);
        FileList list;
        // The same paths go in once as a batch and once one by one, so the list must hold them
        // twice, in that order.
        list.appendEntries(paths);
        for (const QString &path : std::as_const(paths))
            list.AppendEntry(path);
        QCOMPARE(contents(list), paths + paths);
        for (const QString &path : std::as_const(paths))
            QVERIFY(list.ContainsEntry(path));
        // A probe one character longer than a stored path must not be found.
        QVERIFY(!list.ContainsEntry(paths.first() + u'\x7f'));
        // This probe has the same length as a stored path but a different last character, and must
        // not be found.
        QVERIFY(!list.ContainsEntry(paths.first().chopped(1) + u'y'));

        // Every entry but the last goes, then the folder gets new entries.
        list.removePositions([&] {
            // Positions 1 to count-1. With three paths appended twice, count is 6, so positions 1
            // to 5 go and only position 6, paths.last(), remains.
            std::vector<int> all(std::size_t(list.count() - 1));
            std::iota(all.begin(), all.end(), 1);
            return all;
        }());
        QCOMPARE(contents(list), QStringList{paths.last()});
        list.appendEntries(paths);
        // Example with the "narrow" row: [c, a, b, c] becomes [a, b, c], then setTextAt(1) gives
        // [c, b, c], which is last + paths.mid(1).
        list.removeAt(1);
        list.setTextAt(1, paths.last());
        QCOMPARE(contents(list), QStringList{paths.last()} + paths.mid(1));
    }

    // A batch packs its paths as they are gathered: the append moves them into the list in their order
    // with one notice to the view and leaves the batch empty for the next paths; an empty batch adds
    // nothing and tells nothing. Entries outlive the batch that packed them, and removing one batch's
    // entries leaves the next batch's, which share the same folders, whole.
    void batchAppendsInOrder_data() { pathsOfOneFolderShareIt_data(); }
    void batchAppendsInOrder()
    {
        QFETCH(QStringList, paths);
        FileList list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // "/before" occupies row 0, so the batch must land at row 1, as checked below.
        list.AppendEntry(QStringLiteral("/before"));
        // The spy is created after "/before" is appended, so it counts only the batch appends.
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        {
            FileList::Batch batch;
            for (const QString &path : std::as_const(paths))
                batch.add(path);
            QCOMPARE(batch.size(), paths.size());
            list.appendEntries(batch);
            QVERIFY(batch.isEmpty());
            QCOMPARE(inserted.size(), 1);
            // rowsInserted carries (parent, first, last). The batch fills rows 1 to paths.size(),
            // so both ends are checked.
            QCOMPARE(inserted.at(0).at(1).toInt(), 1);
            QCOMPARE(inserted.at(0).at(2).toInt(), int(paths.size()));
            for (const QString &path : std::as_const(paths))
                batch.add(path);
            list.appendEntries(batch);
            // The batch was emptied by the append just before, so this call must send no notice,
            // which keeps the count at 2.
            list.appendEntries(batch);
            QCOMPARE(inserted.size(), 2);
        }
        QCOMPARE(contents(list), QStringList{QStringLiteral("/before")} + paths + paths);
        std::vector<int> firstBatch(std::size_t(paths.size()));
        // The first batch occupies positions 2 to paths.size()+1, just after "/before".
        std::iota(firstBatch.begin(), firstBatch.end(), 2);
        list.removePositions(firstBatch);
        QCOMPARE(contents(list), QStringList{QStringLiteral("/before")} + paths);
        for (const QString &path : std::as_const(paths))
            QVERIFY(list.ContainsEntry(path));
    }

    void emptyListAndHeader()
    {
        FileList list;
        QCOMPARE(list.count(), 0);
        QCOMPARE(list.rowCount(), 0);
        // Even the empty text is not found in an empty list.
        QVERIFY(!list.ContainsEntry(QString()));
        QCOMPARE(list.headerData(0, Qt::Horizontal).toString(), QStringLiteral("File(s)"));
        // 0 means that no entry is selected.
        QCOMPARE(list.selectedEntry(), 0);
    }

    void keepsDuplicatesInOrder()
    {
        FileList list;
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        for (const char *p : {"/a", "/b", "/a"})
            list.AppendEntry(QString::fromLatin1(p));
        QCOMPARE(contents(list), (QStringList{QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/a")}));
        QCOMPARE(inserted.size(), 3);
        // The third append lands at row 2, the first row reported by the last notice.
        QCOMPARE(inserted.last().at(1).toInt(), 2);
    }

    void containsIsExact_data()
    {
        QTest::addColumn<QString>("probe");
        QTest::addColumn<bool>("found");
        QTest::newRow("same") << QStringLiteral("/A/Café.txt") << true;
        QTest::newRow("case-differs") << QStringLiteral("/a/café.txt") << false;
        // This looks like the stored "é" but is a different sequence of code units, so it must not
        // match: no normalization takes place.
        QTest::newRow("decomposed-accent") << QStringLiteral("/A/Cafe\u0301.txt") << false;
        QTest::newRow("prefix") << QStringLiteral("/A/Café") << false;
        QTest::newRow("longer") << QStringLiteral("/A/Café.txt ") << false;
        QTest::newRow("wide-entry") << QStringLiteral("/B/\u6587.txt") << true;
        QTest::newRow("wide-case") << QStringLiteral("/b/\u6587.txt") << false;
    }
    void containsIsExact()
    {
        QFETCH(QString, probe);
        QFETCH(bool, found);
        FileList list;
        list.AppendEntry(QStringLiteral("/A/Café.txt"));
        list.AppendEntry(QStringLiteral("/B/\u6587.txt"));
        QCOMPARE(list.ContainsEntry(probe), found);
    }

    void setAndRemoveByPosition()
    {
        FileList list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const char *p : {"a", "b", "c", "d"})
            list.AppendEntry(QString::fromLatin1(p));
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        // Position 2 is row 1 of the model, which the dataChanged notice reports.
        list.setTextAt(2, QStringLiteral("B\u6587"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        list.removeAt(1);
        QCOMPARE(contents(list), (QStringList{QStringLiteral("B\u6587"), QStringLiteral("c"), QStringLiteral("d")}));
        // After the first removal three entries remain, so position 3 is the last one.
        list.removeAt(3);
        QCOMPARE(contents(list), (QStringList{QStringLiteral("B\u6587"), QStringLiteral("c")}));
        list.clear();
        QCOMPARE(list.count(), 0);
    }

    void selectionFollowsItsEntry()
    {
        FileList list;
        for (const char *p : {"a", "b", "c", "d"})
            list.AppendEntry(QString::fromLatin1(p));
        list.select(3);
        QCOMPARE(list.selectedEntry(), 3);
        list.removeAt(1);
        // The selection follows its entry "c", which moves from position 3 to position 2.
        QCOMPARE(list.selectedEntry(), 2);
        QCOMPARE(list.textAt(list.selectedEntry()), QStringLiteral("c"));
        list.removeAt(2); // the selected entry itself goes: nothing is selected
        QCOMPARE(list.selectedEntry(), 0);
    }

    // Removing many positions at once must give what removing them one by one from the last to the
    // first gives, and keep the selection on its entry.
    void bulkRemovalMatchesOneByOne()
    {
        // The fixed seed makes every run draw the same lists and positions.
        QRandomGenerator random(42);
        for (int round = 0; round < 50; ++round) {
            const int n = 1 + int(random.bounded(40));
            FileList bulk, single;
            QAbstractItemModelTester tester(&bulk, QAbstractItemModelTester::FailureReportingMode::QtTest);
            for (int i = 1; i <= n; ++i) {
                // The bulk texts come from five values, so duplicates are common. Each reference
                // text carries "#i", which makes it unique and lets the comparison below check
                // position by position.
                const QString text = QStringLiteral("/f/%1").arg(random.bounded(5)); // duplicates on purpose
                bulk.AppendEntry(text);
                single.AppendEntry(text + QStringLiteral("#%1").arg(i));
            }
            std::vector<int> positions;
            // Each position is chosen with a chance of one in three, and the positions stay in
            // ascending order.
            for (int i = 1; i <= n; ++i)
                if (random.bounded(3) == 0)
                    positions.push_back(i);
            const int selected = 1 + int(random.bounded(n));
            bulk.select(selected);
            single.select(selected);
            std::vector<int> shuffled = positions;
            std::reverse(shuffled.begin(), shuffled.end());
            // Every chosen position now appears twice, first in descending and then in ascending
            // order.
            shuffled.insert(shuffled.end(), positions.begin(), positions.end()); // duplicates are ignored
            bulk.removePositions(shuffled);
            // The reference removes from the last position to the first, so the positions not yet
            // removed keep their places.
            for (auto it = positions.rbegin(); it != positions.rend(); ++it)
                single.removeAt(*it);
            QCOMPARE(bulk.count(), single.count());
            for (int i = 1; i <= bulk.count(); ++i)
                QVERIFY(single.textAt(i).startsWith(bulk.textAt(i) + QLatin1Char('#')));
            QCOMPARE(bulk.selectedEntry(), single.selectedEntry());
        }
    }
};

QTEST_GUILESS_MAIN(TestFileList)
#include "tst_FileList.moc"
