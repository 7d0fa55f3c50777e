/*
 * Checks three entry points of the folder-adding code against real files: whether one path names
 * an openable file, which names a folder listing returns for a pattern, and in what order they
 * come. initTestCase fills one shared folder once with files, a folder, links, a fifo and a name
 * that is not UTF-8, and every data row writes "@" for that folder, so these rows depend on that
 * setup. The order tests build a fresh folder per row instead, and the pattern tests compare the
 * text matcher with its optional byte matcher without touching the disk.
 */
#include "support/AddFolderFiles.h"

#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestAddFolderFiles : public QObject {
    Q_OBJECT

private:
    // Owns the shared folder for the whole test case; it is removed when the test object goes
    // away, after cleanupTestCase has unlinked the one name it cannot remove.
    QTemporaryDir m_dir;
    QString m_list; // a folder holding one entry of every kind the listing must sort out

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_list = m_dir.path() + QStringLiteral("/list");
        const QString base = m_list + u'/';
        for (const char *name : {"a.txt", "B.TXT", ".hidden.txt", "noext", "c.doc", "a*b.txt", "[x].txt", "x.txt",
                 "\u00e9.txt", "\U0001D11E.txt", "\u00c9t\u00e9.TXT"})
            TestFiles::write(base + QString::fromUtf8(name), "x");
        // A folder whose name ends in .txt, so listing and openability must reject it by its kind,
        // not by its name.
        QVERIFY(QDir().mkpath(base + "match.txt"));
        // Links to a file, to a folder and to a name that never exists; only the first may count
        // as an openable file.
        QVERIFY(QFile::link(base + "a.txt", base + "ln.txt"));
        QVERIFY(QFile::link(base + "match.txt", base + "lndir.txt"));
        QVERIFY(QFile::link(base + "gone.txt", base + "dead.txt"));
        // A fifo exists under a .txt name but is no regular file, so it must be neither listed nor
        // openable.
        TestFiles::makeFifo(base + "pipe.txt");
        // A name whose bytes are not UTF-8: no text names it, so it cannot be listed.
        const int fd = ::open((TestFiles::nativePath(base) + "bad\xff.txt").constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }

    void cleanupTestCase()
    {
        // QTemporaryDir cannot remove a name that is not UTF-8: it only knows the decoded text.
        ::unlink((TestFiles::nativePath(m_list) + "/bad\xff.txt").constData());
    }

    void isOpenableFile_data()
    {
        QTest::addColumn<QString>("path"); // "@" stands for the prepared folder
        QTest::addColumn<bool>("expected");
        QTest::newRow("file") << "@/a.txt" << true;
        QTest::newRow("hidden-file") << "@/.hidden.txt" << true;
        QTest::newRow("folder") << "@/match.txt" << false;
        QTest::newRow("folder/trailing-separator") << "@/match.txt/" << false;
        QTest::newRow("missing") << "@/gone.txt" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("fifo") << "@/pipe.txt" << false;
        QTest::newRow("name-with-star") << "@/a*b.txt" << true;
        // No file is named "*.txt", so false shows the path is never expanded as a pattern.
        QTest::newRow("pattern") << "@/*.txt" << false;
        QTest::newRow("link/to-file") << "@/ln.txt" << true;
        QTest::newRow("link/to-folder") << "@/lndir.txt" << false;
        QTest::newRow("link/dangling") << "@/dead.txt" << false;
        QTest::newRow("doubled-separator") << "@//a.txt" << true;
        // Cut at the NUL, this text would name the existing a.txt, so true here would mean the
        // path reached the system truncated.
        QTest::newRow("nul-inside") << QStringLiteral("@/a.txt") + QChar(u'\0') + QStringLiteral("x") << false;
        // The decoded text of the bad name carries U+FFFD, which names no file on disk.
        QTest::newRow("not-utf8-name-as-text") << QStringLiteral("@/bad\uFFFD.txt") << false;
    }
    void isOpenableFile()
    {
        QFETCH(QString, path);
        QFETCH(bool, expected);
        path.replace(u'@', m_list);
        QCOMPARE(AddFolder::IsOpenableFile(path), expected);
    }

    void listFolderFiles_data()
    {
        QTest::addColumn<QString>("folder"); // "@" stands for the prepared folder
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("expected"); // sorted
        // The lists are in QStringList::sort order, by UTF-16 code unit: "." before upper case,
        // "[" before lower case, the non-ASCII names last, the surrogate-pair one after é. Neither
        // list holds match.txt, lndir.txt, dead.txt, pipe.txt or the non-UTF-8 name, and "*.*"
        // also yields noext, a name with no dot.
        const QStringList all{".hidden.txt", "B.TXT", "[x].txt", "a*b.txt", "a.txt", "c.doc", "ln.txt", "noext",
            "x.txt", QStringLiteral("\u00c9t\u00e9.TXT"), QStringLiteral("\u00e9.txt"),
            QStringLiteral("\U0001D11E.txt")};
        const QStringList txt{".hidden.txt", "B.TXT", "[x].txt", "a*b.txt", "a.txt", "ln.txt", "x.txt",
            QStringLiteral("\u00c9t\u00e9.TXT"), QStringLiteral("\u00e9.txt"), QStringLiteral("\U0001D11E.txt")};
        QTest::newRow("star-dot-star/every-name") << "@"
                                                  << "*.*" << all;
        QTest::newRow("star-dot-star/trailing-separator") << "@/"
                                                          << "*.*" << all;
        QTest::newRow("star") << "@"
                              << "*" << all;
        QTest::newRow("extension") << "@"
                                   << "*.txt" << txt;
        QTest::newRow("extension/upper-case") << "@/"
                                              << "*.TXT" << txt;
        QTest::newRow("extension/none-match") << "@"
                                              << "*.xyz" << QStringList();
        // ? stands for one character, not one UTF-16 unit, so the surrogate-pair name still
        // matches.
        QTest::newRow("question-one-character")
            << "@"
            << "?.txt"
            << QStringList{"B.TXT", "a.txt", "x.txt", QStringLiteral("\u00e9.txt"), QStringLiteral("\U0001D11E.txt")};
        // Case folding reaches past ASCII: é* also matches the name beginning with É.
        QTest::newRow("case-beyond-ascii")
            << "@" << QStringLiteral("\u00e9*")
            << QStringList{QStringLiteral("\u00c9t\u00e9.TXT"), QStringLiteral("\u00e9.txt")};
        // Brackets form no character class: x.txt is not matched.
        QTest::newRow("brackets-literal") << "@"
                                          << "[x].txt" << QStringList{"[x].txt"};
        QTest::newRow("exact-name/other-case") << "@"
                                               << "C.DOC" << QStringList{"c.doc"};
        QTest::newRow("prefix-dot-star") << "@"
                                         << "a.*" << QStringList{"a.txt"};
        // The folder match.txt fits the pattern but is left out for not being a file.
        QTest::newRow("folder-name-not-listed") << "@"
                                                << "match.*" << QStringList();
        QTest::newRow("empty-pattern") << "@"
                                       << "" << QStringList();
        // A folder that is missing or is a file yields an empty list, not an error.
        QTest::newRow("missing-folder") << "@/gone"
                                        << "*.*" << QStringList();
        QTest::newRow("folder-is-a-file") << "@/a.txt"
                                          << "*.*" << QStringList();
    }
    void listFolderFiles()
    {
        QFETCH(QString, folder);
        QFETCH(QString, pattern);
        QFETCH(QStringList, expected);
        folder.replace(u'@', m_list);

        QStringList names = AddFolder::ListFolderFiles(folder, pattern);

        // Sorted here because the listing's own order is checked by
        // listFolderFilesInFileManagerOrder.
        names.sort();
        QCOMPARE(names, expected);
    }

    // A pattern of "*" and a plain ending is told from a name's characters, or its bytes, without the
    // expression; the answer stays the expression's, letter case folded as Unicode folds it.
    void namePatternEndings_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        QTest::newRow("ending/other-case") << "*.txt"
                                           << "Notes.TXT" << true;
        QTest::newRow("ending/only-the-ending") << "*.txt"
                                                << ".txt" << true;
        QTest::newRow("ending/shorter-name") << "*.txt"
                                             << "txt" << false;
        QTest::newRow("ending/further-extension") << "*.txt"
                                                  << "a.txt.bak" << false;
        QTest::newRow("ending/one-letter-off") << "*.txt"
                                               << "a.txs" << false;
        QTest::newRow("ending/dot-inside-pattern") << "*..txt"
                                                   << "a..TXT" << true;
        QTest::newRow("ending/beyond-ascii-before-it") << "*.txt" << QStringLiteral("\u00e9t\u00e9.Txt") << true;
        // These two rows pass only if folding follows Unicode: the Kelvin sign folds to k and the
        // long s to s.
        QTest::newRow("ending/kelvin-sign-folds-to-k") << "*.mk" << QStringLiteral("a.m\u212a") << true;
        QTest::newRow("ending/long-s-folds-to-s") << "*.s" << QStringLiteral("a.\u017f") << true;
        // é is no case variant of e, so folding must not strip accents.
        QTest::newRow("ending/accent-is-no-letter-case") << "*.e" << QStringLiteral("a.\u00e9") << false;
        QTest::newRow("ending/pattern-beyond-ascii")
            << QStringLiteral("*.\u00e9") << QStringLiteral("A.\u00c9") << true;
        QTest::newRow("ending/backslash-literal") << "*\\x"
                                                  << "a\\X" << true;
        QTest::newRow("not-an-ending/question") << "*.t?t"
                                                << "a.TXT" << true;
        QTest::newRow("not-an-ending/brackets") << "*[1].txt"
                                                << "a[1].txt" << true;
    }
    void namePatternEndings()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, name);
        QFETCH(bool, matches);
        const AddFolder::NamePattern namePattern(pattern);
        QCOMPARE(namePattern.matches(name), matches);
        // matchesBytes may decline with std::nullopt; when it does answer from the UTF-8 bytes, it
        // must agree with matches.
        const std::optional<bool> byBytes = namePattern.matchesBytes(name.toUtf8());
        if (byBytes)
            QCOMPARE(*byBytes, matches);
    }

    // Names come in the order a file manager shows them, whatever order the folder keeps them in: digits
    // compared as numbers, letter case ignored, names equal but for case in a fixed order.
    void listFolderFilesInFileManagerOrder_data()
    {
        QTest::addColumn<QStringList>("names"); // in the order they are created
        QTest::addColumn<QStringList>("expected");
        // Digits compare as numbers, so A2 precedes A11, and a precedes A1 because a name that is
        // a prefix of another comes first.
        QTest::newRow("numbers-and-case")
            << QStringList{"b", "A11", "a", "A2", "A1"} << QStringList{"a", "A1", "A2", "A11", "b"};
        QTest::newRow("numbers-inside-names") << QStringList{"track 10.mp3", "Track 9.mp3", "track 1.mp3",
            "track 100.mp3"} << QStringList{"track 1.mp3", "Track 9.mp3", "track 10.mp3", "track 100.mp3"};
        // Names equal but for case put upper case first at the first letter that differs.
        QTest::newRow("equal-but-for-case")
            << QStringList{"readme", "README", "ReadMe"} << QStringList{"README", "ReadMe", "readme"};
        QTest::newRow("accents-beside-their-letter") << QStringList{"f.txt", QStringLiteral("\u00e9t\u00e9.txt"),
            "e.txt", "z.txt"} << QStringList{"e.txt", QStringLiteral("\u00e9t\u00e9.txt"), "f.txt", "z.txt"};
        // Enough names for the order to be taken by sort keys, and for it to be taken on two cores.
        for (const int count : {300, 10'000}) {
            QStringList many, manyInOrder;
            for (int i = 0; i < count; ++i) {
                // Every seventh name starts with X, the rest with x, each numbered by i, so the
                // expected order follows the number alone.
                manyInOrder << (i % 7 == 0 ? QStringLiteral("X%1") : QStringLiteral("x%1")).arg(i);
                // For i = 7, 707, 1407 and on, all multiples of 7, a lower-case twin follows,
                // giving pairs like X7 then x7 that only the case rule orders: one pair among 300
                // names, fifteen among 10 000.
                if (i % 700 == 7)
                    manyInOrder << QStringLiteral("x%1").arg(i);
            }
            // Created in reverse, so creation order is the opposite of the expected one.
            for (auto it = manyInOrder.crbegin(); it != manyInOrder.crend(); ++it)
                many << *it;
            QTest::addRow("many-names/%d", count) << many << manyInOrder;
        }
    }
    void listFolderFilesInFileManagerOrder()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const QString &name : std::as_const(names))
            TestFiles::write(dir.path() + u'/' + name, "x");
        // Compared unsorted: the returned order is itself the result under test.
        QCOMPARE(AddFolder::ListFolderFiles(dir.path(), QStringLiteral("*.*")), expected);
    }
};

QTEST_GUILESS_MAIN(TestAddFolderFiles)
#include "tst_AddFolderFiles.moc"
