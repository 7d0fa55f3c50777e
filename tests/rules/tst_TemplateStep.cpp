/*
 * Tests the template step, whose pattern mixes literal text with {field} parts: how compiling
 * checks the pattern, and what new names it gives real files. Each test builds a one-step RuleSet
 * with TemplateRules, compiles it into CompiledRules, and asks for a name with NameOf. valid() and
 * problemText() report problems found while compiling, and a NewName carries either a name or a
 * refusal. The media test writes photos and songs through MediaFiles and calls ReadFileData before
 * naming, so the names come from the cache that this reading fills. fileData() says which parts of
 * the files' data that reading needs.
 */
#include "rules/RuleSet.h"

#include "testsupport/MediaFiles.h"
#include "testsupport/TestFiles.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace Rules;

namespace {

RuleSet TemplateRules(const QString &pattern, const QString &scope = u"stem"_s, const QString &replacement = u"_"_s)
{
    // NewStep gives the kind's defaults; the pattern and replacement are then set over them. Scope
    // strings other than name and extension give Scope::Stem. Expected names below show slashes in
    // values as _, which is the default replacement.
    Step step = NewStep(*FindStepKind(u"template"_s));
    step.values.insert(u"template"_s, pattern);
    step.values.insert(u"replacement"_s, replacement);
    step.scope = scope == u"name" ? Scope::Name : scope == u"extension" ? Scope::Extension : Scope::Stem;
    return RuleSet{{step}};
}

// Sets a file's modification time to a local date and time.
void SetModified(const QString &path, const QDateTime &when)
{
    // The local date and time is turned into seconds since the epoch. The expected names that use
    // {mtime} therefore hold in whatever time zone the test runs.
    TestFiles::setModified(path, when.toSecsSinceEpoch());
}

// The new name the rules give the file at `path`, as a plan asks for it.
NewName NameOf(const CompiledRules &rules, const QString &path)
{
    // Each call makes a new NameSource, so no state from an earlier call carries over.
    const std::unique_ptr<NameSource> names = rules.names();
    return names->next(1, path);
}

// The new name, or with "!" in front, the refusal with no name.
void CheckResult(const NewName &result, const QString &expected)
{
    // An expected string "!no value for {taken}" requires the refusal "no value for {taken}" and
    // an empty name.
    if (expected.startsWith(u'!')) {
        QCOMPARE(result.refusal, expected.mid(1));
        QVERIFY(result.name.isEmpty());
    } else {
        // On failure, the unexpected refusal is printed.
        QVERIFY2(result.refusal.isEmpty(), qPrintable(result.refusal));
        QCOMPARE(result.name, expected);
    }
}

} // namespace

class TestTemplateStep : public QObject {
    Q_OBJECT

private slots:
    void problems_data();
    void problems();
    void names_data();
    void names();
    void folderOfTheRoot();
    void fileDataParts();
    void media_data();
    void media();
    void changedFileReadAgain();
};

// A template that cannot be used names the field or the brace at fault, so the dialog and the command line
// can say what to fix.
void TestTemplateStep::problems_data()
{
    // problemText only has to contain the problem, so each row checks just the words that name the
    // fault.
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("problem");

    // {taken} is valid, so only {nmae} is reported.
    QTest::newRow("unknown field") << u"{taken} {nmae}"_s << u"unknown field {nmae}"_s;
    QTest::newRow("unknown field in a chain") << u"{taken|mtme:yyyy}"_s << u"unknown field {mtme}"_s;
    // Field keys match only in lower case.
    QTest::newRow("upper-case key") << u"{Name}"_s << u"unknown field {Name}"_s;
    QTest::newRow("empty field") << u"a{}b"_s << u"an empty field {}"_s;
    // An empty alternative in a chain counts as an empty field.
    QTest::newRow("empty choice") << u"{taken|}"_s << u"an empty field"_s;
    QTest::newRow("empty date format") << u"{mtime:}"_s << u"{mtime:} has an empty format"_s;
    // Y is not accepted as a date letter; the accepted year is yyyy.
    QTest::newRow("YYYY") << u"{taken:YYYY-MM-DD}"_s << u"\"Y\", which is no date or time letter"_s;
    QTest::newRow("no date letter") << u"{mtime:'day'}"_s << u"has no date or time in it"_s;
    QTest::newRow("only punctuation") << u"{mtime:--}"_s << u"has no date or time in it"_s;
    // A number format must consist only of zeros, as {iso:00000} and {track:000} do in media_data.
    QTest::newRow("number format not zeros") << u"{track:0a}"_s << u"{track} is not a run of zeros"_s;
    QTest::newRow("number format digits") << u"{year:4}"_s << u"{year} is not a run of zeros"_s;
    QTest::newRow("text with a format") << u"{artist:00}"_s << u"{artist} takes no format"_s;
    QTest::newRow("name with a format") << u"{name:x}"_s << u"{name} takes no format"_s;
    // Positions count from 1: in a}b the brace is character 2.
    QTest::newRow("lone closing brace") << u"a}b"_s << u"a \"}\" without its \"{\" at character 2"_s;
    QTest::newRow("unclosed") << u"{name"_s << u"a \"{\" without its \"}\" at character 1"_s;
    // A nested brace is reported against the outer "{" at character 1.
    QTest::newRow("nested") << u"{na{me}}"_s << u"a \"{\" without its \"}\" at character 1"_s;
}

void TestTemplateStep::problems()
{
    QFETCH(QString, pattern);
    QFETCH(QString, problem);
    const CompiledRules rules(TemplateRules(pattern));
    QVERIFY(!rules.valid());
    QVERIFY2(rules.problemText().contains(problem), qPrintable(rules.problemText()));
}

// Templates on real files whose values need no photo or song: the name, its extension, the folder and the
// modification time, fallbacks, literal braces and the cleaning of values.
void TestTemplateStep::names_data()
{
    QTest::addColumn<QString>("folder"); // below the temporary folder
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("expected"); // the new name, or the refusal when it starts with "!"

    const QString name = u"Holiday 01.JPG"_s;
    // With stem scope, the template result replaces the stem and .JPG is kept. Here {name} gives
    // Holiday 01.
    QTest::newRow("name and mtime") << u"Photos"_s << name << u"{mtime:yyyy-MM-dd HH.mm.ss} {name}"_s << u"stem"_s
                                    << u"2021-03-04 05.06.07 Holiday 01.JPG"_s;
    // Without a format, a date comes out as year-month-day: 2021-03-04.
    QTest::newRow("default date format") << u"Photos"_s << name << u"{mtime}"_s << u"stem"_s << u"2021-03-04.JPG"_s;
    QTest::newRow("quoted text in a format")
        << u"Photos"_s << name << u"{mtime:'week of' d MMM}"_s << u"stem"_s << u"week of 4 Mar.JPG"_s;
    QTest::newRow("whole name scope") << u"Photos"_s << name << u"{folder} - {name}"_s << u"name"_s
                                      << u"Photos - Holiday 01.JPG"_s;
    // {name}.{ext} makes the stem Holiday 01.JPG, and the kept extension is then added after it.
    QTest::newRow("ext") << u"Photos"_s << name << u"{name}.{ext}"_s << u"stem"_s << u"Holiday 01.JPG.JPG"_s;
    // With extension scope, only the extension is replaced, so JPG becomes xJPG.
    QTest::newRow("ext scope") << u"Photos"_s << name << u"x{ext}"_s << u"extension"_s << u"Holiday 01.xJPG"_s;
    // Doubled braces stand for literal ones, so {{{name}}} gives {Holiday 01}.
    QTest::newRow("braces") << u"Photos"_s << name << u"{{{name}}}"_s << u"stem"_s << u"{Holiday 01}.JPG"_s;
    QTest::newRow("literal only") << u"Photos"_s << name << u"fixed"_s << u"stem"_s << u"fixed.JPG"_s;
    // A chain tries its fields in order. This file has neither a photo date nor a tag, so mtime
    // answers and its yyyy gives 2021.
    QTest::newRow("fallback to mtime") << u"Photos"_s << name << u"{taken|artist|mtime:yyyy}"_s << u"stem"_s
                                       << u"2021.JPG"_s;
    // One field without a value refuses the whole name, and the refusal repeats the field as
    // written, chain included.
    QTest::newRow("no value") << u"Photos"_s << name << u"{taken} {name}"_s << u"stem"_s << u"!no value for {taken}"_s;
    QTest::newRow("no value in a chain") << u"Photos"_s << name << u"{taken|artist}"_s << u"stem"_s
                                         << u"!no value for {taken|artist}"_s;
    // The format turns dd/MM into 04/03, and the slash is then replaced: 04_03.
    QTest::newRow("a slash made by the format")
        << u"Photos"_s << name << u"{mtime:dd/MM}"_s << u"stem"_s << u"04_03.JPG"_s;
    // The folder name " tab\there " loses its tab and its outer spaces, leaving tabhere.
    QTest::newRow("folder cleaned") << u" tab\there "_s << name << u"[{folder}]"_s << u"stem"_s << u"[tabhere].JPG"_s;
    // A folder name of only whitespace cleans to nothing and counts as no value.
    QTest::newRow("folder of spaces") << u" \t "_s << name << u"[{folder}]"_s << u"stem"_s
                                      << u"!no value for {folder}"_s;
    // A file without an extension gives an empty {ext}, which is still a value, so the name is
    // notes- and nothing is refused.
    QTest::newRow("no extension") << u"Photos"_s << u"notes"_s << u"{name}-{ext}"_s << u"name"_s << u"notes-"_s;
}

void TestTemplateStep::names()
{
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(QString, pattern);
    QFETCH(QString, scope);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    // The file holds a single byte, so it carries no photo or song data.
    const QString path = TestFiles::write(dir.filePath(folder + u'/' + file), "x");
    // This is the modification time that the {mtime} rows expect.
    SetModified(path, QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)));
    const CompiledRules rules(TemplateRules(pattern, scope));
    QVERIFY2(rules.valid(), qPrintable(rules.problemText()));
    const NewName result = NameOf(rules, path);
    CheckResult(result, expected);
}

// A file in the root folder has no folder name: {folder} has no value there, and a chain goes on.
void TestTemplateStep::folderOfTheRoot()
{
    // /a.jpg lies in the root folder. {folder} refuses there, while {folder|name} falls through to
    // the stem a, and .jpg is kept: a x.jpg.
    QCOMPARE(
        NameOf(CompiledRules(TemplateRules(u"{folder} - {name}"_s)), u"/a.jpg"_s).refusal, u"no value for {folder}"_s);
    QCOMPARE(NameOf(CompiledRules(TemplateRules(u"{folder|name} x"_s)), u"/a.jpg"_s).name, u"a x.jpg"_s);
}

// The rules say which parts of the files' data they read, so the reading ahead reads no more than needed.
void TestTemplateStep::fileDataParts()
{
    // {{taken}} is literal text and {name} needs no file data, so the result is nullopt. {mtime}
    // gives an empty Parts (0), meaning data is read but neither part.
    QCOMPARE(CompiledRules(TemplateRules(u"{name} {{taken}}"_s)).fileData(), std::nullopt);
    QCOMPARE(CompiledRules(TemplateRules(u"{mtime}"_s)).fileData(), std::optional<FileData::Parts>(0));
    // A chain asks for the parts of all its fields: taken needs PhotoPart even though mtime could
    // answer.
    QCOMPARE(CompiledRules(TemplateRules(u"{taken|mtime}"_s)).fileData(),
        std::optional<FileData::Parts>(FileData::PhotoPart));
    // The parts of separate fields are OR'ed together.
    QCOMPARE(CompiledRules(TemplateRules(u"{camera} {track}"_s)).fileData(),
        std::optional<FileData::Parts>(FileData::PhotoPart | FileData::AudioPart));
    // A switched-off step reads nothing.
    RuleSet off = TemplateRules(u"{artist}"_s);
    // Once the only step is off, nothing is read.
    off.steps.first().enabled = false;
    QCOMPARE(CompiledRules(off).fileData(), std::nullopt);
}

// Templates against photos and songs made here: each field from each kind of file, fallbacks, values
// cleaned for a name, and the files without a value refused.
void TestTemplateStep::media_data()
{
    QTest::addColumn<QString>("file"); // a fixture below, by name
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected"); // the new name, or the refusal when it starts with "!"

    QTest::newRow("taken") << u"IMG_4711.JPG"_s << u"{taken:yyyy-MM-dd HH.mm.ss} {name}"_s
                           << u"2024-05-01 14.03.09 IMG_4711.JPG"_s;
    QTest::newRow("taken, default format") << u"IMG_4711.JPG"_s << u"{taken}"_s << u"2024-05-01.JPG"_s;
    // Model/7 becomes Model_7, and ISO 400 is padded to five digits: 00400.
    QTest::newRow("camera data") << u"IMG_4711.JPG"_s << u"{make} {camera} {width}x{height} ISO{iso:00000}"_s
                                 << u"Velmora Optics Model_7 640x480 ISO00400.JPG"_s;
    // Only the digitized date is set, and taken uses it.
    QTest::newRow("digitized when no original")
        << u"digitized.jpg"_s << u"{taken:yyyyMMdd-HHmmss}"_s << u"20230102-030405.jpg"_s;
    // A date made of zeros counts as no value.
    QTest::newRow("zero date") << u"zero.jpg"_s << u"{taken} {name}"_s << u"!no value for {taken}"_s;
    // A format after the last field applies to the whole chain. In the next row, each field keeps
    // its own format, so taken answers with 05.
    QTest::newRow("one format for the chain")
        << u"IMG_4711.JPG"_s << u"{taken|mtime:yyyy} {name}"_s << u"2024 IMG_4711.JPG"_s;
    QTest::newRow("each its own format") << u"IMG_4711.JPG"_s << u"{taken:MM|mtime:yyyy}"_s << u"05.JPG"_s;
    // The width applies to disc too: disc 2/3 answers first, and its 2 is padded to 002.
    QTest::newRow("one width for the chain") << u"track07.mp3"_s << u"{disc|track:000}"_s << u"002.mp3"_s;
    QTest::newRow("zero date falls back") << u"zero.jpg"_s << u"{taken|mtime:yyyy} {name}"_s << u"2021 zero.jpg"_s;
    // Neither date can be used: the original has month 13 and hour 99, and the digitized one is
    // not a date at all.
    QTest::newRow("garbage date") << u"garbage.jpg"_s << u"{taken}"_s << u"!no value for {taken}"_s;
    QTest::newRow("no Exif") << u"plain.jpg"_s << u"{camera}"_s << u"!no value for {camera}"_s;
    QTest::newRow("png") << u"shot.png"_s << u"{taken:yyyy} {camera}"_s << u"2020 PNG Cam.png"_s;
    // The artist is trimmed of its spaces, the slash in the title becomes _, and track 7/12 gives
    // 07.
    QTest::newRow("song") << u"track07.mp3"_s << u"{artist} - {track:00} {title}"_s
                          << u"Ünïcode Artist - 07 Title_With Slash.mp3"_s;
    QTest::newRow("song, other fields") << u"track07.mp3"_s << u"{album} {disc} {year} {genre}"_s
                                        << u"Album 2 2024 Jazz.mp3"_s;
    QTest::newRow("latin-1 tag") << u"latin.mp3"_s << u"{artist}"_s << u"Café Müller.mp3"_s;
    QTest::newRow("utf-16 without BOM") << u"utf16be.mp3"_s << u"{title}"_s << u"Grüße ☃.mp3"_s;
    // Control characters U+0001, U+007F and U+0085 are removed from the title, leaving abc.
    QTest::newRow("controls dropped") << u"controls.mp3"_s << u"{title}"_s << u"abc.mp3"_s;
    QTest::newRow("only spaces is no value") << u"controls.mp3"_s << u"{artist}"_s << u"!no value for {artist}"_s;
    QTest::newRow("flac") << u"song.flac"_s << u"{track:000} {artist}"_s << u"003 Flac Artist.flac"_s;
    QTest::newRow("wav") << u"song.wav"_s << u"{artist} {title}"_s << u"Wave Artist Wave Title.wav"_s;
    QTest::newRow("no tag") << u"untagged.mp3"_s << u"{artist} - {title}"_s << u"!no value for {artist}"_s;
    // A photo has no song tags, while a song's year answers for taken.
    QTest::newRow("photo asked for a tag") << u"IMG_4711.JPG"_s << u"{artist}"_s << u"!no value for {artist}"_s;
    QTest::newRow("song asked for a date") << u"track07.mp3"_s << u"{taken|year}"_s << u"2024.mp3"_s;
    // Cutting the file at 40 bytes loses the date, so mtime answers.
    QTest::newRow("truncated photo") << u"cut.jpg"_s << u"{taken|mtime:yyyy}"_s << u"2021.jpg"_s;
    QTest::newRow("text named like a photo") << u"fake.jpg"_s << u"{taken}"_s << u"!no value for {taken}"_s;
    // A FIFO gets no value even from mtime, and the refusal names the whole chain.
    QTest::newRow("FIFO named like a photo") << u"fifo.jpg"_s << u"{taken|mtime}"_s << u"!no value for {taken|mtime}"_s;
}

void TestTemplateStep::media()
{
    QFETCH(QString, file);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    using namespace MediaFiles;
    // The fixture name picks how the file is written; each name matches one or more rows of
    // media_data.
    if (file == u"IMG_4711.JPG") {
        PhotoData photo;
        photo.size = QSize(640, 480);
        photo.dateTimeOriginal = "2024:05:01 14:03:09";
        photo.dateTimeDigitized = "2024:05:02 00:00:00";
        photo.make = "Velmora Optics";
        photo.model = "Model/7";
        photo.iso = 400;
        photo.fullExif = true;
        WritePhoto(path, photo);
    } else if (file == u"digitized.jpg" || file == u"zero.jpg" || file == u"garbage.jpg" || file == u"plain.jpg"
        || file == u"cut.jpg") {
        PhotoData photo;
        if (file == u"digitized.jpg")
            photo.dateTimeDigitized = "2023:01:02 03:04:05";
        if (file == u"zero.jpg")
            photo.dateTimeOriginal = "0000:00:00 00:00:00";
        if (file == u"garbage.jpg") {
            photo.dateTimeOriginal = "2024:13:45 99:99:99";
            photo.dateTimeDigitized = "not a date at all!!";
        }
        if (file == u"plain.jpg")
            photo.exif = false;
        // Only cut.jpg gets an original date here, so the cut has a date to lose; the other files
        // keep what the branches above set.
        photo.dateTimeOriginal
            = file == u"cut.jpg" ? std::optional<QByteArray>("2024:05:01 14:03:09") : photo.dateTimeOriginal;
        WritePhoto(path, photo);
        if (file == u"cut.jpg") {
            // Cut inside the Exif block: the date is gone with it.
            QFile cut(path);
            QVERIFY(cut.open(QIODevice::ReadWrite));
            QVERIFY(cut.resize(40));
        }
    } else if (file == u"shot.png") {
        PhotoData photo;
        photo.format = ImageFormat::Png;
        photo.dateTimeOriginal = "2020:06:07 08:09:10";
        photo.model = "PNG Cam";
        WritePhoto(path, photo);
    } else if (file == u"track07.mp3") {
        SongTags song;
        song.artist = u"  Ünïcode Artist "_s;
        song.title = u"Title/With Slash"_s;
        song.album = u"Album"_s;
        song.track = u"7/12"_s;
        song.disc = u"2/3"_s;
        song.year = u"2024"_s;
        song.genre = u"Jazz"_s;
        song.coverBytes = 20000;
        WriteSong(path, song);
    } else if (file == u"latin.mp3") {
        SongTags song;
        song.artist = u"Café Müller"_s;
        // The song is written as ID3 version 3 with Latin-1 text.
        song.id3Version = 3;
        song.encoding = TextEncoding::Latin1;
        WriteSong(path, song);
    } else if (file == u"utf16be.mp3") {
        SongTags song;
        song.title = u"Grüße ☃"_s;
        song.encoding = TextEncoding::Utf16BE;
        WriteSong(path, song);
    } else if (file == u"controls.mp3") {
        SongTags song;
        song.title = u"a\u0001b\u007Fc\u0085"_s;
        song.artist = u"   "_s;
        WriteSong(path, song);
    } else if (file == u"song.flac") {
        SongTags song;
        song.format = AudioFormat::Flac;
        song.artist = u"Flac Artist"_s;
        song.track = u"3"_s;
        WriteSong(path, song);
    } else if (file == u"song.wav") {
        SongTags song;
        song.format = AudioFormat::Wav;
        song.artist = u"Wave Artist"_s;
        song.title = u"Wave Title"_s;
        WriteSong(path, song);
    } else if (file == u"untagged.mp3") {
        WriteSong(path, SongTags());
    } else if (file == u"fake.jpg") {
        TestFiles::write(path, "not a photo");
    } else if (file == u"fifo.jpg") {
        TestFiles::makeFifo(path);
    }
    // The FIFO is the only file whose modification time is not set.
    if (file != u"fifo.jpg")
        SetModified(path, QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)));

    const CompiledRules rules(TemplateRules(pattern));
    QVERIFY2(rules.valid(), qPrintable(rules.problemText()));
    // Read ahead as the dialogs and --rules do, then named from the cache, as the plan names it.
    QVERIFY(ReadFileData(rules, QStringList{path}));
    const NewName result = NameOf(rules, path);
    CheckResult(result, expected);
}

// A file changed after it was read is read again: the cache never gives an old value.
void TestTemplateStep::changedFileReadAgain()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"song.mp3"_s);
    MediaFiles::SongTags song;
    song.artist = u"First"_s;
    MediaFiles::WriteSong(path, song);
    const CompiledRules rules(TemplateRules(u"{artist}"_s));
    QVERIFY(ReadFileData(rules, QStringList{path}));
    // The cache now holds First.
    QCOMPARE(NameOf(rules, path).name, u"First.mp3"_s);

    // Same size and the same second: only the nanoseconds or the inode tell the change.
    song.artist = u"Other"_s;
    MediaFiles::WriteSong(path, song);
    // No ReadFileData comes between the write and this call: the naming itself notices the change.
    QCOMPARE(NameOf(rules, path).name, u"Other.mp3"_s);

    // Replaced by another file under the same name.
    const QString other = dir.filePath(u"other.mp3"_s);
    song.artist = u"Third"_s;
    MediaFiles::WriteSong(other, song);
    // Renaming other.mp3 over path puts a different file, with its own inode, under the same name,
    // again without a new ReadFileData.
    QVERIFY(::rename(TestFiles::nativePath(other).constData(), TestFiles::nativePath(path).constData()) == 0);
    QCOMPARE(NameOf(rules, path).name, u"Third.mp3"_s);
}

QTEST_GUILESS_MAIN(TestTemplateStep)
#include "tst_TemplateStep.moc"
