/*
 * Tests the run journal: its header and records are encoded as tab-separated lines and parsed
 * back, a cut-off or damaged tail and the older version 1 form are read as far as they can be
 * trusted, and the Writer creates, numbers, prunes and marks journal files on disk. Helpers build
 * a header full of characters that need escaping, a version 1 form of that header, records and
 * known file identities. The tests combine these either into byte strings given to Parse, or into
 * folders that JournalFiles, NewestUndoable, Read and Prune then inspect.
 */
#include "engine/RunJournal.h"

#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A header whose output folder and answers hold a tab, a line feed, a percent sign and a lone
// space, so the round trip checks that each of them is escaped and read back unchanged.
RunJournal::Header header()
{
    RunJournal::Header h;
    h.time = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::UTC);
    h.choices.operationText = QStringLiteral("Replace User-Defined Character(s) in Filename");
    h.choices.matchCase = true;
    h.choices.save = SaveOption::Copy;
    h.choices.outputFolder = QStringLiteral("/out\tdir");
    h.answers.ReplaceWith = QStringLiteral("%20\n");
    h.answers.UserText = QStringLiteral(" ");
    h.answers.Number = QString();
    return h;
}

// The header as a version 1 journal has it: its records keep their shorter form.
QByteArray versionOneHeader()
{
    QByteArray bytes = RunJournal::EncodeHeader(header());
    // The first line is rewritten from the current FormatVersion to 1, and the sequence line,
    // which a default header writes with 0, is dropped; this depends on EncodeHeader writing
    // exactly those two lines.
    bytes.replace("velmora-journal " + QByteArray::number(RunJournal::FormatVersion) + "\n", "velmora-journal 1\n");
    bytes.replace("sequence\t0\n", "");
    return bytes;
}

RunJournal::Record record(char kind, int entry, const QString &first, const QString &second = QString())
{
    RunJournal::Record r;
    // The kind is built from the letter itself, so a kind's value is the character that starts its
    // encoded line; the step test relies on this to spell the kinds it read back as a string.
    r.kind = RunJournal::RecordKind(kind);
    r.entry = entry;
    r.first = first;
    r.second = second;
    return r;
}

// An existing identity with only device and inode set, the two fields the round trip compares.
FileSystem::Identity known(quint64 device, quint64 inode)
{
    FileSystem::Identity id;
    id.exists = true;
    id.device = device;
    id.inode = inode;
    return id;
}

} // namespace

class TestRunJournal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TestFiles::isolateSettings(); }

    void roundTrip()
    {
        RunJournal::Record written = record('W', 3, QString());
        // Every field of the written identity is set, and it is compared as a whole through
        // FileSystem::sameFile instead of field by field.
        written.written = FileSystem::Identity{true, 2049, 1234567, 4096, 1700000000123456789, false, true, false};
        RunJournal::Record renamed = record('R', 1, QStringLiteral("/a/my file.txt"), QStringLiteral("/a/myfile.txt"));
        renamed.identity = known(2049, 77);
        renamed.folder = known(2049, 12);
        RunJournal::Record trashed
            = record('X', 3, QStringLiteral("/out/x"), QStringLiteral("/home/u/.local/share/Trash/files/x"));
        // The largest quint64 inode checks that the number survives encoding without being cut to
        // a signed or narrower type.
        trashed.identity = known(64, 18446744073709551615ULL);
        // Positions matter below: index 0 is the rename with identity and folder, 1 a rename
        // without identities, 3 the trashed record, 5 the written record.
        const QList<RunJournal::Record> records{
            renamed,
            record('R', 2, QStringLiteral("/a/tab\there%"), QStringLiteral("/a/line\nbreak\u00e9\u0001")),
            record('T', 3, QStringLiteral("/out/x")),
            trashed,
            record('C', 3, QStringLiteral("/a/x y"), QStringLiteral("/out/x")),
            written,
            record('F', 4, QStringLiteral("File exists")),
            record('P', 5, QStringLiteral("/out/z")),
            record('N', 6, QStringLiteral("/out/y"), QStringLiteral("/v/.Trash-0: not a folder\tor a tab")),
        };
        RunJournal::Header h = header();
        // A nonzero sequence shows that the number is really written and not left at its default
        // of 0.
        h.sequence = 41;
        QByteArray bytes = RunJournal::EncodeHeader(h);
        for (const auto &r : records)
            bytes += RunJournal::EncodeRecord(r);
        // Only this closing line makes the journal complete; every damaged-journal row lacks it
        // and so reads as incomplete.
        bytes += "end\n";
        const auto journal = RunJournal::Parse(bytes);
        QVERIFY(journal);
        QVERIFY(journal->complete);
        QVERIFY(!journal->torn);
        QCOMPARE(journal->version, RunJournal::FormatVersion);
        QCOMPARE(journal->header.sequence, 41);
        QCOMPARE(journal->header.time, header().time);
        QCOMPARE(journal->header.choices.operationText, header().choices.operationText);
        QCOMPARE(journal->header.choices.outputFolder, header().choices.outputFolder);
        QCOMPARE(journal->header.choices.save, SaveOption::Copy);
        QVERIFY(journal->header.choices.matchCase);
        QCOMPARE(journal->header.answers.ReplaceWith, header().answers.ReplaceWith);
        QCOMPARE(journal->header.answers.UserText, header().answers.UserText);
        QCOMPARE(journal->records.size(), records.size());
        for (qsizetype i = 0; i < records.size(); ++i) {
            QCOMPARE(journal->records[i].kind, records[i].kind);
            QCOMPARE(journal->records[i].entry, records[i].entry);
            QCOMPARE(journal->records[i].first, records[i].first);
            QCOMPARE(journal->records[i].second, records[i].second);
        }
        QVERIFY(FileSystem::sameFile(journal->records[5].written, written.written));
        for (const int i : {0, 3}) {
            QCOMPARE(journal->records[i].identity.device, records[i].identity.device);
            QCOMPARE(journal->records[i].identity.inode, records[i].identity.inode);
            QVERIFY(journal->records[i].identity.exists);
        }
        QCOMPARE(journal->records[0].folder.inode, 12u);
        // An identity the run did not know reads as unknown.
        QVERIFY(!journal->records[1].identity.exists);
        // A lone surrogate is written as the system's name for it is.
        const QString lone = QStringLiteral("/a/b") + QChar(0xD800) + QStringLiteral("c");
        // The expected bytes are the kind, the entry and QFile::encodeName of the path joined by
        // tabs, so a path that is not valid UTF-16 is stored as the same bytes the file system
        // would get for it.
        QCOMPARE(RunJournal::EncodeRecord(record('T', 9, lone)), "T\t9\t" + QFile::encodeName(lone) + '\n');
    }

    // A run that was cut off leaves a last line without its end; a damaged line ends what is trusted.
    // The records of a version 1 journal, which is still read.
    void damagedJournals_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("torn");
        // A whole line that does not read is damage; a last line without its line feed is only cut off.
        QTest::addColumn<bool>("damaged");
        // Both lines are read, and torn stays false, yet the journal is still not complete because
        // no end line follows.
        QTest::newRow("complete") << QByteArray("R\t2\t/b\t/c\n") << 2 << false << false;
        // A last line without its line feed is dropped and marks the journal torn, but not
        // damaged, so only the first record remains.
        QTest::newRow("torn/half-record") << QByteArray("R\t2\t/b\t/") << 1 << true << false;
        QTest::newRow("torn/no-newline") << QByteArray("R\t2\t/b\t/c") << 1 << true << false;
        // After a bad escape nothing more is trusted: the well-formed record for entry 3 that
        // follows it is not read either.
        QTest::newRow("damaged/bad-escape") << QByteArray("R\t2\t/b%G1\t/c\nR\t3\t/d\t/e\n") << 1 << true << true;
        QTest::newRow("damaged/short-escape") << QByteArray("R\t2\t/b%4\n") << 1 << true << true;
        QTest::newRow("damaged/field-count") << QByteArray("R\t2\t/b\nR\t3\t/d\t/e\n") << 1 << true << true;
        // Entry numbers start at 1; a zero entry counts as damage.
        QTest::newRow("damaged/entry-zero") << QByteArray("R\t0\t/b\t/c\n") << 1 << true << true;
        QTest::newRow("damaged/unknown-kind") << QByteArray("Q\t2\t/b\t/c\n") << 1 << true << true;
        QTest::newRow("damaged/empty-path") << QByteArray("R\t2\t\t/c\n") << 1 << true << true;
        // A W record whose number field is not a number is rejected as a whole line.
        QTest::newRow("damaged/bad-number") << QByteArray("W\t2\t1\tx\t3\t4\n") << 1 << true << true;
        QTest::newRow("damaged/relative-path") << QByteArray("R\t2\tb\t/c\n") << 1 << true << true;
        QTest::newRow("damaged/relative-new-path") << QByteArray("R\t2\t/b\tc\n") << 1 << true << true;
        QTest::newRow("damaged/relative-trash-path") << QByteArray("X\t2\t/b\tTrash/files/b\n") << 1 << true << true;
        QTest::newRow("damaged/relative-copy") << QByteArray("C\t2\t./b\t/c\n") << 1 << true << true;
        // The N kind does not exist in version 1, so inside a version 1 journal it counts as
        // damage, although version 2 reads it.
        QTest::newRow("damaged/not-kept-in-version-1") << QByteArray("N\t2\t/b\tno trash\n") << 1 << true << true;
    }
    void damagedJournals()
    {
        QFETCH(QByteArray, tail);
        QFETCH(int, records);
        QFETCH(bool, torn);
        QFETCH(bool, damaged);
        // Each row's bytes are the version 1 header, one good rename for entry 1, and then the
        // tail, so the expected record counts include that first rename.
        const QByteArray bytes = versionOneHeader() + "R\t1\t/a\t/b\n" + tail;
        const auto journal = RunJournal::Parse(bytes);
        QVERIFY(journal);
        QCOMPARE(journal->version, 1);
        QCOMPARE(journal->header.sequence, 0);
        QVERIFY(!journal->records[0].identity.exists);
        QCOMPARE(journal->records.size(), records);
        QCOMPARE(journal->torn, torn);
        QCOMPARE(journal->damaged, damaged);
        // The damaged line is the one after the header and the first record.
        QCOMPARE(journal->damagedLine, damaged ? int(versionOneHeader().count('\n')) + 2 : 0);
        QVERIFY(!journal->complete);
    }

    // Version 2 records carry identities; the shorter form of version 1 is damage there.
    void versionTwoRecords_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("read");
        // A version 2 rename carries four numbers after its two paths, holding the identities the
        // run knew; all zeros still reads, as an unknown identity.
        QTest::newRow("rename") << QByteArray("R\t2\t/b\t/c\t5\t6\t5\t7\n") << true;
        QTest::newRow("rename/unknown") << QByteArray("R\t2\t/b\t/c\t0\t0\t0\t0\n") << true;
        QTest::newRow("rename/short") << QByteArray("R\t2\t/b\t/c\n") << false;
        // A negative number cannot be an inode, so the whole line is rejected.
        QTest::newRow("rename/bad-inode") << QByteArray("R\t2\t/b\t/c\t5\t-6\t5\t7\n") << false;
        QTest::newRow("trashed") << QByteArray("X\t2\t/b\t/t/files/b\t5\t6\n") << true;
        QTest::newRow("trashed/short") << QByteArray("X\t2\t/b\t/t/files/b\n") << false;
        QTest::newRow("copy") << QByteArray("C\t2\t/b\t/c\n") << true;
        QTest::newRow("not-kept") << QByteArray("N\t2\t/b\tno trash could take it: /v: Permission denied\n") << true;
        QTest::newRow("not-kept/no-reason") << QByteArray("N\t2\t/b\t\n") << false;
        QTest::newRow("not-kept/relative-path") << QByteArray("N\t2\tb\twhy\n") << false;
    }
    void versionTwoRecords()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, read);
        // The header is encoded at FormatVersion, so the line is judged by the current record
        // rules; a rejected line leaves no record and sets both torn and damaged.
        const auto journal = RunJournal::Parse(RunJournal::EncodeHeader(header()) + line);
        QVERIFY(journal);
        QCOMPARE(journal->records.size(), read ? 1 : 0);
        QCOMPARE(journal->torn, !read);
        QCOMPARE(journal->damaged, !read);
    }

    void notAJournal_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        // This version and the zero version below are ones the parser does not accept, so the
        // bytes are not a journal at all.
        QTest::newRow("newer-version") << QByteArray("velmora-journal 4\ntime\t2026-01-01T00:00:00Z\nbegin\n");
        QTest::newRow("version-zero") << QByteArray("velmora-journal 0\ntime\t2026-01-01T00:00:00Z\nbegin\n");
        QTest::newRow("bad-sequence") << QByteArray(
            "velmora-journal 2\nsequence\tx\ntime\t2026-01-01T00:00:00Z\nbegin\n");
        // Cutting seven bytes off the end leaves the header itself unfinished, which makes Parse
        // return nothing instead of a torn journal.
        QTest::newRow("header-cut") << RunJournal::EncodeHeader(header()).chopped(7);
        // A header needs its time line; without it Parse gives no journal.
        QTest::newRow("no-time") << QByteArray("velmora-journal 1\nbegin\n");
    }
    void notAJournal()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!RunJournal::Parse(bytes));
    }

    // The writer creates nothing for a run that touches no file, keeps the newest journals only, and
    // marks a journal undone by its name.
    void writerFilesAndMarks()
    {
        QTemporaryDir folder;
        const QString journals = folder.path() + QStringLiteral("/state/velmora");
        {
            // An idle writer that is opened and finished without any operation writes nothing, not
            // even the nested folders of the journal path, which the check below confirms.
            RunJournal::Writer idle;
            idle.open(header(), journals);
            idle.finished();
        }
        QVERIFY(!QDir(journals).exists());
        // Each run renames one file, and its time is i seconds later. For example, with
        // KeptJournals at 5 there would be 8 runs with sequences 1 to 8; runs 4 to 8 are kept, and
        // the first file listed has sequence 8 and a time 7 seconds past the base.
        for (int i = 0; i < RunJournal::KeptJournals + 3; ++i) {
            RunJournal::Writer writer;
            RunJournal::Header h = header();
            h.time = h.time.addSecs(i);
            writer.open(h, journals);
            writer.aboutTo(FileOperation{FileOperation::Kind::Rename, 1, QStringLiteral("/a"), QStringLiteral("/b")});
            writer.finished();
            QVERIFY2(writer.ok(), qPrintable(writer.error()));
        }
        const QStringList files = RunJournal::JournalFiles(journals);
        QCOMPARE(files.size(), RunJournal::KeptJournals);
        QCOMPARE(RunJournal::Read(files.first())->header.time, header().time.addSecs(RunJournal::KeptJournals + 2));
        QCOMPARE(RunJournal::Read(files.first())->header.sequence, RunJournal::KeptJournals + 3);
        QCOMPARE(RunJournal::NewestUndoable(journals), files.first());
        const auto newest = RunJournal::Read(files.first());
        QVERIFY(newest && newest->complete && newest->records.size() == 1);
        // Marking a journal undone renames its file; NewestUndoable then skips it for the next
        // one, while JournalFiles still lists it first.
        QVERIFY(RunJournal::MarkUndone(files.first()));
        QCOMPARE(RunJournal::NewestUndoable(journals), files.at(1));
        QVERIFY(RunJournal::Read(RunJournal::JournalFiles(journals).first())->undone);
    }

    // What came of an operation is in the file as soon as the run tells it, not once the next operation
    // comes: the journal is read while the writer still holds it, as a run that ends there leaves it.
    void writerRecordsEachStepAtOnce_data()
    {
        QTest::addColumn<QByteArray>("steps");
        QTest::addColumn<QByteArray>("kinds");
        // c: about to copy, w: copied, f: copy failed, t: about to trash, x: trashed, p: put back.
        QTest::newRow("copied") << QByteArray("cw") << QByteArray("CW");
        QTest::newRow("copy-failed") << QByteArray("cf") << QByteArray("CF");
        QTest::newRow("trashed") << QByteArray("tx") << QByteArray("TX");
        QTest::newRow("put-back") << QByteArray("txcfp") << QByteArray("TXCFP");
    }
    void writerRecordsEachStepAtOnce()
    {
        QFETCH(QByteArray, steps);
        QFETCH(QByteArray, kinds);
        QTemporaryDir folder;
        RunJournal::Writer writer;
        writer.open(header(), folder.path());
        const FileOperation copy{FileOperation::Kind::Copy, 1, QStringLiteral("/in/a b"), QStringLiteral("/out/ab")};
        // Each letter drives one writer call. The journal is read while the writer is still open,
        // so every call must already be in the file when it returns.
        for (const char step : steps) {
            switch (step) {
            case 'c':
                writer.aboutTo(copy);
                break;
            case 'w':
                writer.done(copy, OperationOutcome{true, QString(), known(1, 2)});
                break;
            case 'f':
                writer.done(copy, OperationOutcome{false, QStringLiteral("No space left on device"), {}});
                break;
            case 't':
                writer.aboutToTrash(copy);
                break;
            case 'x':
                writer.trashed(copy, folder.path() + QStringLiteral("/Trash/files/ab"), known(3, 4));
                break;
            case 'p':
                writer.putBack(copy, true);
                break;
            }
        }
        QVERIFY2(writer.ok(), qPrintable(writer.error()));
        const auto journal = RunJournal::Read(writer.path());
        QVERIFY(journal);
        QByteArray read;
        for (const RunJournal::Record &record : journal->records)
            read += char(record.kind);
        QCOMPARE(read, kinds);
        // finished() has not been called yet, so there is no end line and the journal reads as
        // incomplete.
        QVERIFY(!journal->complete);
        writer.finished();
    }

    // Journals are ordered by their sequence, whatever their times say (the clock may have been set back
    // between two runs); journals of version 1, named by their time, are older than any with a sequence.
    // A number another program took between this one's listing and its creation is passed over.
    void orderBySequence()
    {
        QTemporaryDir folder;
        const QString journals = folder.path() + QStringLiteral("/velmora");
        // Version 1 names carry a time and no sequence; SequenceOf gives 0 for them, and
        // NextSequence therefore starts at 1.
        const QString older = journals + QStringLiteral("/run-20260304-050607-089-100.journal");
        const QString newer = journals + QStringLiteral("/run-20260305-050607-089-100-1.undone");
        TestFiles::write(older, versionOneHeader() + "R\t1\t/a\t/b\nend\n");
        TestFiles::write(newer, versionOneHeader() + "R\t1\t/c\t/d\nend\n");
        QCOMPARE(RunJournal::NextSequence(journals), 1);

        // Each later write is dated further back, so time order runs opposite to sequence order,
        // which the listing below must ignore.
        auto write = [&](qint64 secondsBack) {
            RunJournal::Writer writer;
            RunJournal::Header h = header();
            h.time = h.time.addSecs(-secondsBack);
            writer.open(h, journals);
            writer.aboutTo(FileOperation{FileOperation::Kind::Rename, 1, QStringLiteral("/a"), QStringLiteral("/b")});
            writer.finished();
            return writer.ok() ? writer.path() : QString();
        };
        const QString first = write(0);
        const QString second = write(3600);
        // A folder at the path for sequence 3 takes that number, so the third writer passes over
        // it and creates sequence 4.
        QVERIFY(QDir().mkpath(RunJournal::JournalPath(journals, 3)));
        const QString fourth = write(7200);
        QCOMPARE(fourth, RunJournal::JournalPath(journals, 4));

        const QList<std::pair<QString, qint64>> sequences{{first, 1}, {second, 2}, {fourth, 4}};
        for (const auto &[path, sequence] : sequences) {
            QCOMPARE(RunJournal::Read(path)->header.sequence, sequence);
            QCOMPARE(RunJournal::SequenceOf(QFileInfo(path).fileName()), sequence);
        }
        // The version 1 name, a name with no suffix, one with a letter among its digits and one
        // with a shorter number all have no sequence.
        for (const QString &name : {QFileInfo(older).fileName(), QStringLiteral("run-0000000001"),
                 QStringLiteral("run-00000x0001.journal"), QStringLiteral("run-00000001.journal")})
            QCOMPARE(RunJournal::SequenceOf(name), 0);
        // Newest first by sequence, then the version 1 journals ordered by the time in their
        // names; the undone version 1 file is still listed.
        QCOMPARE(RunJournal::JournalFiles(journals), (QStringList{fourth, second, first, newer, older}));
        QCOMPARE(RunJournal::NewestUndoable(journals), fourth);
        QVERIFY(RunJournal::MarkUndone(fourth));
        QCOMPARE(RunJournal::NewestUndoable(journals), second);
        // The next sequence follows the highest one in use; marking journal 4 undone does not free
        // its number.
        QCOMPARE(RunJournal::NextSequence(journals), 5);

        // Keeping two leaves the undone journal 4, whose suffix changed from JournalSuffix to
        // UndoneSuffix, and journal 2; journal 1 and both version 1 files are removed.
        RunJournal::Prune(journals, 2);
        QCOMPARE(RunJournal::JournalFiles(journals),
            (QStringList{fourth.chopped(RunJournal::JournalSuffix.size()) + RunJournal::UndoneSuffix, second}));
    }
};

QTEST_GUILESS_MAIN(TestRunJournal)
#include "tst_RunJournal.moc"
