/*
 * Tests FileData, which reads one file's metadata into a Record of fields grouped into status,
 * photo and audio parts. It also tests DisplayText for values and a Cache that hands back the same
 * record until the file's device, inode, size or time change. Files are generated per row with
 * MediaFiles writers and TestFiles helpers under a temporary folder, including FIFOs, links,
 * sparse files and damaged copies. Linux calls are used directly: inotify counts opens, truncate
 * makes sparse files, and a writer thread rewrites a file while it is read. Shown() flattens one
 * part into "key=value;…" so each expectation is one string.
 */
#include "filedata/FileData.h"
#include "platform/SystemStatus.h"
#include "testsupport/MediaFiles.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <atomic>
#include <chrono>
#include <future>
#include <random>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileData;
using namespace MediaFiles;
using namespace Qt::StringLiterals;

// These types are used as QTest column types, which the metatype system must know.
Q_DECLARE_METATYPE(MediaFiles::PhotoData)
Q_DECLARE_METATYPE(MediaFiles::SongTags)
Q_DECLARE_METATYPE(FileData::Value)

class tst_FileData : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fieldKeys();
    void displayText_data();
    void displayText();
    void entriesNeverOpened_data();
    void entriesNeverOpened();
    void modificationTime();
    void photoFields_data();
    void photoFields();
    void songFields_data();
    void songFields();
    void damagedFiles_data();
    void damagedFiles();
    void blockBeyondFourGiB();
    void fileChangedWhileRead();
    void cacheFollowsTheFile();
    void cacheAddsParts();
    void cacheFromManyThreads();
    void readAllReadsEachFile();
    void readAllStops();

private:
    // Every file a test makes goes under m_dir. That folder lives as long as the test object, and
    // QTemporaryDir removes it with its contents by default.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

namespace {

// All three parts, used where a test wants everything a file can give.
constexpr Parts AllParts = StatusPart | PhotoPart | AudioPart;

// "taken=2024-05-01 14:03:09;camera=D750": the fields of the given part that have a value, in field order.
QString Shown(const Record &record, Part part)
{
    // Fields are visited in enumeration order, so the string's order is the field order that
    // fieldKeys checks.
    QStringList shown;
    for (int i = 0; i < FieldCount; ++i) {
        const Field field = Field(i);
        // Only fields whose part is exactly the given one and that hold a value appear; an empty
        // part gives an empty string.
        if (PartOf(field) == part && record.value(field).has())
            shown << FieldKey(field) + u'=' + DisplayText(record.value(field));
    }
    return shown.join(u';');
}

// True when at least one field holds a value. Used to check that a record reporting a problem
// carries nothing else.
bool HasAnyValue(const Record &record)
{
    for (const Value &value : record.values) {
        if (value.has())
            return true;
    }
    return false;
}

// Counts the times an entry is opened by anyone, through inotify.
class OpenWatch {
public:
    // Non-blocking, so opens() can drain the queue and stop instead of waiting. If init fails,
    // m_fd is negative, no watch is added, and watching() reports false.
    explicit OpenWatch(const QString &path) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            m_watch = ::inotify_add_watch(m_fd, TestFiles::nativePath(path).constData(), IN_OPEN);
    }
    ~OpenWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // The tests check this before trusting a count of zero, since a failed watch would also count
    // nothing.
    bool watching() const { return m_watch >= 0; }
    // Reads until the non-blocking read returns nothing more, then counts every event with IN_OPEN
    // set. Events are packed as a header followed by len name bytes, so each step moves by that
    // total.
    int opens()
    {
        int count = 0;
        // Aligned for inotify_event so the header can be read in place through the cast below.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->mask & IN_OPEN)
                    ++count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    int m_fd;
    int m_watch = -1;
};

// A photo with both Exif capture dates, a file DateTime, make, model and ISO. The tests expect
// "taken" to come from dateTimeOriginal, shown with dashes in place of the date's colons.
PhotoData Camera(ImageFormat format = ImageFormat::Jpeg)
{
    PhotoData photo;
    photo.format = format;
    photo.dateTimeOriginal = "2024:05:01 14:03:09";
    photo.dateTimeDigitized = "2024:05:01 14:03:10";
    photo.dateTime = "2024:06:02 08:00:00";
    photo.make = "NIKON CORPORATION";
    photo.model = "NIKON D750";
    photo.iso = 400;
    return photo;
}

// A song with every text tag set. Track "3/12" and disc "2/3" are expected to show only the number
// before the slash.
SongTags Song(AudioFormat format = AudioFormat::Mp3)
{
    SongTags song;
    song.format = format;
    song.artist = u"Sigur Rós"_s;
    song.album = u"Takk…"_s;
    song.title = u"Hoppípolla"_s;
    song.genre = u"Post-rock"_s;
    song.track = u"3/12"_s;
    song.disc = u"2/3"_s;
    song.year = u"2005"_s;
    return song;
}

// The expected audio part of Song(), in field order. Track and disc keep their first number, and
// the non-ASCII letters come through unchanged.
const QString SongShown = u"artist=Sigur Rós;album=Takk…;title=Hoppípolla;track=3;disc=2;year=2005;genre=Post-rock"_s;

} // namespace

// Every test writes under m_dir, so nothing else can run if it was not created.
void tst_FileData::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// Field keys must follow the enumeration order, and FindField must invert FieldKey exactly.
// Different case ("Taken"), the empty string and an unknown key all yield no field.
void tst_FileData::fieldKeys()
{
    const QStringList keys{u"mtime"_s, u"taken"_s, u"camera"_s, u"make"_s, u"width"_s, u"height"_s, u"iso"_s,
        u"artist"_s, u"album"_s, u"title"_s, u"track"_s, u"disc"_s, u"year"_s, u"genre"_s};
    QCOMPARE(keys.size(), FieldCount);
    for (int i = 0; i < FieldCount; ++i) {
        QCOMPARE(FieldKey(Field(i)), keys[i]);
        QVERIFY(FindField(keys[i]) == Field(i));
    }
    QVERIFY(!FindField(u"Taken"));
    QVERIFY(!FindField(u""));
    QVERIFY(!FindField(u"name"));
    QCOMPARE(PartOf(Field::Mtime), StatusPart);
    QCOMPARE(PartOf(Field::Iso), PhotoPart);
    QCOMPARE(PartOf(Field::Genre), AudioPart);
}

void tst_FileData::displayText_data()
{
    QTest::addColumn<Value>("value");
    QTest::addColumn<QString>("shown");
    // Builds a Value with every member set, so each row states type, text, number and time
    // together.
    auto make = [](Value::Type type, const QString &text, qint64 number, const QDateTime &dateTime) {
        Value value;
        value.type = type;
        value.text = text;
        value.number = number;
        value.dateTime = dateTime;
        return value;
    };
    // A Value with no type shows as a null QString.
    QTest::newRow("none") << Value() << QString();
    // Text is shown as stored, with its spaces and slash kept.
    QTest::newRow("text as it is") << make(Value::Type::Text, u" a/b "_s, 0, {}) << u" a/b "_s;
    QTest::newRow("number") << make(Value::Type::Number, {}, 1234567890123, {}) << u"1234567890123"_s;
    // Shown to the second; the 500 ms are dropped. A UTC time keeps its own digits and is not
    // turned into local time.
    QTest::newRow("recorded time keeps its digits")
        << make(Value::Type::DateTime, {}, 0, QDateTime(QDate(2024, 5, 1), QTime(4, 3, 9, 500), Qt::UTC))
        << u"2024-05-01 04:03:09"_s;
    // A local time with no seconds gets ":00".
    QTest::newRow("local time") << make(Value::Type::DateTime, {}, 0, QDateTime(QDate(1999, 12, 31), QTime(23, 59)))
                                << u"1999-12-31 23:59:00"_s;
}

void tst_FileData::displayText()
{
    QFETCH(Value, value);
    QFETCH(QString, shown);
    QCOMPARE(DisplayText(value), shown);
}

void tst_FileData::entriesNeverOpened_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error"); // 0: "not a regular file"
    // A FIFO with no writer; a plain open of it would block.
    QTest::newRow("FIFO without a writer") << u"fifo"_s << 0;
    // A symbolic link to /dev/null, so the target is a device.
    QTest::newRow("link to a device") << u"device"_s << 0;
    QTest::newRow("folder") << u"folder"_s << 0;
    QTest::newRow("missing") << u"missing"_s << ENOENT;
    QTest::newRow("dangling link") << u"dangling"_s << ENOENT;
    // A link to itself, which the system reports as ELOOP.
    QTest::newRow("link to itself") << u"loop"_s << ELOOP;
}

// Only a regular file is ever opened: a FIFO would wait for a writer, a device could be anything. Each
// entry is named like a photo so that nothing is decided by the name.
void tst_FileData::entriesNeverOpened()
{
    // Each kind gets its own folder, so the entries of different rows never meet.
    QFETCH(QString, kind);
    QFETCH(int, error);
    const QString entry = path(kind + u"/x.jpg"_s);
    QVERIFY(QDir().mkpath(path(kind)));
    if (kind == u"fifo")
        TestFiles::makeFifo(entry);
    else if (kind == u"device")
        TestFiles::makeLink(u"/dev/null"_s, entry);
    else if (kind == u"folder")
        QVERIFY(QDir().mkdir(entry));
    else if (kind == u"dangling")
        TestFiles::makeLink(path(kind + u"/gone.jpg"_s), entry);
    else if (kind == u"loop")
        TestFiles::makeLink(entry, entry);
    // /dev/null is opened all the time by others: only the entries of our own are watched.
    std::optional<OpenWatch> watch;
    // The missing, dangling and looping entries have nothing to watch, and the device link leads
    // to /dev/null, which is not watched.
    if (kind == u"fifo" || kind == u"folder")
        watch.emplace(entry);

    // Entries that exist but are not regular files get this module's own text; the others get the
    // system's description of their errno.
    const QString expected = error == 0 ? u"not a regular file"_s : FileSystem::SystemStatus{error}.description();
    Cache cache;
    // Checked for the status part alone and for all parts, through both Read and the cache.
    for (const Parts parts : {Parts(StatusPart), AllParts}) {
        // On a thread of its own, so that a reader stuck opening the FIFO fails the test instead of hanging
        // it; opening the FIFO's other end then lets it go.
        auto reading = std::async(
            std::launch::async, [&] { return std::make_pair(Read(entry, parts), *cache.get(entry, parts)); });
        // If the reader is still busy after 20 s, the write end is opened without blocking so a
        // reader stuck opening the FIFO can return. The wait that follows keeps the lambda's
        // references to locals valid until it ends.
        if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            const int writer = ::open(TestFiles::nativePath(entry).constData(), O_WRONLY | O_NONBLOCK);
            reading.wait();
            ::close(writer);
            QFAIL("reading waited on the entry");
        }
        const auto [read, cached] = reading.get();
        // The direct read and the cached record must both carry the problem and no values.
        for (const Record &record : {read, cached}) {
            QCOMPARE(record.problem, expected);
            QVERIFY(!HasAnyValue(record));
        }
    }
    // A failed record is not kept in the cache.
    QCOMPARE(cache.count(), 0);
    if (watch) {
        // Zero opens counts only if the watch was actually set up.
        QVERIFY(watch->watching());
        QCOMPARE(watch->opens(), 0);
    }
}

// The modification time to the nanosecond in the record, as local time in the value; any file has it, and
// a file that is neither photo nor song has nothing else.
void tst_FileData::modificationTime()
{
    // The content is 18 bytes of plain text under a photo's name; it is neither photo nor song.
    const QString file = TestFiles::write(path(u"mtime/notes.jpg"_s), "not a photo at all");
    // Seconds 1714572189 and nanoseconds 123456789 give mtimeNs 1714572189123456789. The QDateTime
    // value keeps milliseconds, 1714572189123.
    TestFiles::setModified(file, 1714572189, 123456789);
    const struct stat status = TestFiles::statOf(file);
    const QDateTime expected = QDateTime::fromMSecsSinceEpoch(1714572189123);
    for (const Parts parts : {Parts(StatusPart), AllParts}) {
        const Record record = Read(file, parts);
        QCOMPARE(record.problem, QString());
        // record.read equals the asked parts even when the file has no photo or audio data.
        QCOMPARE(record.read, parts);
        // Device and inode must match stat, since the cache uses them to recognise the file.
        QCOMPARE(record.device, status.st_dev);
        QCOMPARE(record.inode, status.st_ino);
        QCOMPARE(record.size, 18);
        QCOMPARE(record.mtimeNs, 1714572189123456789);
        QCOMPARE(record.value(Field::Mtime).type, Value::Type::DateTime);
        QCOMPARE(record.value(Field::Mtime).dateTime, expected);
        // The modification time is held as local time.
        QCOMPARE(record.value(Field::Mtime).dateTime.timeSpec(), Qt::LocalTime);
        QCOMPARE(DisplayText(record.value(Field::Mtime)), expected.toString(u"yyyy-MM-dd HH:mm:ss"_s));
        QCOMPARE(Shown(record, PhotoPart), QString());
        QCOMPARE(Shown(record, AudioPart), QString());
    }
    // Through a link, the file's own time.
    TestFiles::makeLink(file, path(u"mtime/link.jpg"_s));
    // The link is followed: its record carries the target's time, not the link's.
    QCOMPARE(Read(path(u"mtime/link.jpg"_s), StatusPart).mtimeNs, 1714572189123456789);
}

void tst_FileData::photoFields_data()
{
    QTest::addColumn<PhotoData>("photo");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown"); // {size}: width and height of the image

    // "camera" holds the model and "make" the maker. {size} is replaced in the slot by the written
    // image's width and height.
    const QString camera = u"taken=2024-05-01 14:03:09;camera=NIKON D750;make=NIKON CORPORATION;{size};iso=400"_s;
    QTest::newRow("JPEG") << Camera() << u"a.jpg"_s << camera;
    PhotoData full = Camera();
    full.fullExif = true;
    // A full Exif block, as a camera would write one, must give the same fields.
    QTest::newRow("JPEG with a camera's whole Exif block") << full << u"a.jpg"_s << camera;
    QTest::newRow("PNG") << Camera(ImageFormat::Png) << u"a.png"_s << camera;
    QTest::newRow("TIFF") << Camera(ImageFormat::Tiff) << u"a.tif"_s << camera;
    // Content decides the format, not the name: a JPEG under an .mp3 name, or with no extension,
    // is still read as a photo.
    QTest::newRow("JPEG named as a song") << Camera() << u"a.mp3"_s << camera;
    QTest::newRow("JPEG without a name's extension") << Camera() << u"photo"_s << camera;
    PhotoData bare;
    bare.exif = false;
    // Without Exif only the image size remains.
    QTest::newRow("no Exif block") << bare << u"a.jpg"_s << u"{size}"_s;

    // Builds a photo with only the date fields set. Its DateTime (2001) never appears in any
    // expected string, so the rows also show that DateTime never becomes "taken".
    const auto taken = [](std::optional<QByteArray> original, std::optional<QByteArray> digitized) {
        PhotoData photo;
        photo.dateTimeOriginal = original;
        photo.dateTimeDigitized = digitized;
        photo.dateTime = "2001:01:01 01:01:01";
        return photo;
    };
    const QByteArray digitized = "2019:12:31 23:59:58";
    // Expected whenever the original is absent or unreadable: "taken" falls back to the digitized
    // time.
    const QString fromDigitized = u"taken=2019-12-31 23:59:58;{size}"_s;
    QTest::newRow("digitized without original") << taken({}, digitized) << u"a.jpg"_s << fromDigitized;
    // All-zero, blank, malformed, out-of-range or extra-text originals are each rejected in turn,
    // and each row falls back to the digitized time.
    QTest::newRow("zero original") << taken("0000:00:00 00:00:00", digitized) << u"a.jpg"_s << fromDigitized;
    QTest::newRow("blank original") << taken("    :  :     :  :  ", digitized) << u"a.jpg"_s << fromDigitized;
    QTest::newRow("garbage original") << taken("garbage", digitized) << u"a.jpg"_s << fromDigitized;
    QTest::newRow("month 13") << taken("2024:13:01 10:00:00", digitized) << u"a.jpg"_s << fromDigitized;
    QTest::newRow("30 February") << taken("2023:02:30 10:00:00", digitized) << u"a.jpg"_s << fromDigitized;
    QTest::newRow("hour 24") << taken("2024:05:01 24:00:00", digitized) << u"a.jpg"_s << fromDigitized;
    QTest::newRow("second 60") << taken("2024:05:01 23:59:60", digitized) << u"a.jpg"_s << fromDigitized;
    QTest::newRow("dashes") << taken("2024-05-01 10:00:00", digitized) << u"a.jpg"_s << fromDigitized;
    QTest::newRow("date alone") << taken("2024:05:01", digitized) << u"a.jpg"_s << fromDigitized;
    QTest::newRow("signs in the digits") << taken("2024:+5:01 10:00:00", digitized) << u"a.jpg"_s << fromDigitized;
    QTest::newRow("trailing text") << taken("2024:05:01 10:00:00 UTC", digitized) << u"a.jpg"_s << fromDigitized;
    // Trailing spaces after a valid time are accepted.
    QTest::newRow("trailing spaces") << taken("2024:05:01 10:00:00  ", digitized) << u"a.jpg"_s
                                     << u"taken=2024-05-01 10:00:00;{size}"_s;
    // The explicit length keeps the three NULs after the 19 characters; a constructor without a
    // length would stop at the first NUL.
    QTest::newRow("trailing NULs") << taken(QByteArray("2024:05:01 10:00:00\0\0\0", 22), digitized) << u"a.jpg"_s
                                   << u"taken=2024-05-01 10:00:00;{size}"_s;
    // 29 February is valid in 2024, and the time is used with no digitized time present.
    QTest::newRow("leap day") << taken("2024:02:29 00:00:00", {}) << u"a.jpg"_s
                              << u"taken=2024-02-29 00:00:00;{size}"_s;
    // Both capture dates are zero, so no "taken" appears at all.
    QTest::newRow("both zero: not the file's DateTime")
        << taken("0000:00:00 00:00:00", "0000:00:00 00:00:00") << u"a.jpg"_s << u"{size}"_s;
    QTest::newRow("none at all") << taken({}, {}) << u"a.jpg"_s << u"{size}"_s;

    PhotoData padded;
    // The _ba literal keeps the embedded NULs. The rows expect trailing NULs dropped from the make
    // and spaces trimmed from both ends of the model.
    padded.make = "Canon\0\0\0"_ba;
    padded.model = "  Canon EOS R5   ";
    QTest::newRow("padded make and model") << padded << u"a.jpg"_s << u"camera=Canon EOS R5;make=Canon;{size}"_s;
    PhotoData blank;
    blank.make = "";
    blank.model = "    ";
    // Blank texts and an ISO of zero are treated as absent.
    blank.iso = 0;
    QTest::newRow("blank make and model, ISO 0") << blank << u"a.jpg"_s << u"{size}"_s;
    PhotoData text;
    text.model = "Kamera Ä1 ✓";
    // The model is valid UTF-8 and the make holds a byte above 0x7F alone; both must come out as
    // the characters shown.
    text.make = "\xC4rger"; // ISO 8859-1
    QTest::newRow("UTF-8 and Latin-1 texts") << text << u"a.jpg"_s << u"camera=Kamera Ä1 ✓;make=Ärger;{size}"_s;
}

void tst_FileData::photoFields()
{
    QFETCH(PhotoData, photo);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    // A folder per row, named from the data tag's hash, keeps rows that share a file name from
    // overwriting each other.
    const QString file = path(u"photos/"_s
        + QString::number(QTest::currentDataTag() ? qHash(QLatin1StringView(QTest::currentDataTag())) : 0) + u'/'
        + name);
    // WritePhoto returns the image's size, which fills the {size} placeholder.
    const QSize size = WritePhoto(file, photo);
    shown.replace(u"{size}"_s, u"width=%1;height=%2"_s.arg(size.width()).arg(size.height()));
    for (const Parts parts : {Parts(PhotoPart), AllParts}) {
        const Record record = Read(file, parts);
        QCOMPARE(record.problem, QString());
        QCOMPARE(Shown(record, PhotoPart), shown);
        // A photo is no song, whatever its name.
        QCOMPARE(Shown(record, AudioPart), QString());
        // A recorded capture time is held as UTC, keeping its digits as written.
        if (record.value(Field::Taken).has())
            QCOMPARE(record.value(Field::Taken).dateTime.timeSpec(), Qt::UTC);
    }
    // Reading only the status part gives no photo fields.
    QCOMPARE(Shown(Read(file, StatusPart), PhotoPart), QString());
}

void tst_FileData::songFields_data()
{
    QTest::addColumn<SongTags>("song");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");

    // ID3v2.3 allows only ISO 8859-1 and UTF-16 with a byte-order mark, so the UTF-16BE and UTF-8
    // rows are made only for v2.4.
    for (const int version : {3, 4}) {
        for (const TextEncoding encoding :
            {TextEncoding::Latin1, TextEncoding::Utf16, TextEncoding::Utf16BE, TextEncoding::Utf8}) {
            if (version == 3 && (encoding == TextEncoding::Utf16BE || encoding == TextEncoding::Utf8))
                continue;
            // Indexed by int(encoding), so this list is read in the order of TextEncoding's
            // values.
            static const char *const names[] = {"ISO 8859-1", "UTF-16", "UTF-16BE", "UTF-8"};
            SongTags song = Song();
            song.id3Version = version;
            song.encoding = encoding;
            QTest::addRow("ID3v2.%d %s", version, names[int(encoding)]) << song << u"a.mp3"_s << SongShown;
            // Beyond the Basic Multilingual Plane (surrogate pairs in UTF-16).
            song.title = u"Ágætis byrjun 🎵𝄞"_s;
            QTest::addRow("ID3v2.%d %s, supplementary characters", version, names[int(encoding)])
                << song << u"a.mp3"_s << QString(SongShown).replace(u"title=Hoppípolla"_s, u"title=Ágætis byrjun 🎵𝄞"_s);
        }
    }
    SongTags v1 = Song();
    v1.id3v1 = true;
    // An ID3v1 tag beside the ID3v2 tag must not change what is shown.
    QTest::newRow("ID3v2 and ID3v1") << v1 << u"a.mp3"_s << SongShown;
    QTest::newRow("MP3 without a name's extension") << Song() << u"song"_s << SongShown;
    QTest::newRow("MP3 named as a photo") << Song() << u"a.jpg"_s << SongShown;
    SongTags cover = Song();
    // 10 << 20 is 10 MiB of cover image ahead of nothing else; the texts must still be found.
    cover.coverBytes = 10 << 20;
    QTest::newRow("10 MB cover") << cover << u"a.mp3"_s << SongShown;
    SongTags huge = Song();
    // A 10 MiB frame placed before the text frames; the reader has to get past it.
    huge.hugeFrameBytes = 10 << 20;
    QTest::newRow("10 MB frame before the texts") << huge << u"a.mp3"_s << SongShown;
    SongTags numbers = Song();
    numbers.track = u"7"_s;
    numbers.disc = u"1"_s;
    // A bare track and disc are shown as given, and a full date in year is cut to its year.
    numbers.year = u"2024-05-01"_s;
    QTest::newRow("plain numbers, a full date")
        << numbers << u"a.mp3"_s
        << u"artist=Sigur Rós;album=Takk…;title=Hoppípolla;track=7;disc=1;year=2024;genre=Post-rock"_s;
    // Empty artist, non-numeric track, a disc of only "/" and a year of "0" are all dropped. Only
    // the title remains.
    SongTags garbage;
    garbage.artist = u""_s;
    garbage.track = u"x"_s;
    garbage.disc = u"/"_s;
    garbage.year = u"0"_s;
    // The _s literal keeps the two NULs, and the expected title has them removed.
    garbage.title = u"Title\0\0"_s;
    QTest::newRow("empty and unreadable values") << garbage << u"a.mp3"_s << u"title=Title"_s;
    SongTags untagged;
    QTest::newRow("no tags") << untagged << u"a.mp3"_s << QString();

    SongTags flac = Song(AudioFormat::Flac);
    QTest::newRow("FLAC") << flac << u"a.flac"_s << SongShown;
    // FLAC with a 3 MiB cover and 1 MiB of extra metadata, written under a name with no extension.
    flac.coverBytes = 3 << 20;
    flac.hugeFrameBytes = 1 << 20;
    QTest::newRow("FLAC with pictures, no extension") << flac << u"song"_s << SongShown;
    QTest::newRow("Ogg Vorbis") << Song(AudioFormat::Ogg) << u"a.ogg"_s << SongShown;
    QTest::newRow("Ogg Vorbis, no extension") << Song(AudioFormat::Ogg) << u"song"_s << SongShown;
    // An ISO base media file that is a song, not a photo (HEIF and AVIF are of the same kind).
    SongTags m4a = Song(AudioFormat::M4a);
    QTest::newRow("M4A") << m4a << u"a.m4a"_s << SongShown;
    m4a.coverBytes = 1 << 20;
    QTest::newRow("M4A with a cover, no extension") << m4a << u"song"_s << SongShown;
    // WAVE tags in an id3 chunk, in an INFO chunk, or in both. names is indexed by int(where).
    for (const WavTags where : {WavTags::Id3v2, WavTags::Info, WavTags::Both}) {
        static const char *const names[] = {"id3 chunk", "INFO chunk", "both"};
        SongTags wav = Song(AudioFormat::Wav);
        wav.wavTags = where;
        // INFO has no disc number.
        QTest::addRow("WAVE, %s", names[int(where)])
            << wav << u"a.wav"_s
            << (where == WavTags::Info ? QString(SongShown).replace(u";disc=2"_s, QString()) : SongShown);
    }
}

void tst_FileData::songFields()
{
    QFETCH(SongTags, song);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    // A folder per row from the data tag's hash, as in photoFields.
    const QString file
        = path(u"songs/"_s + QString::number(qHash(QLatin1StringView(QTest::currentDataTag()))) + u'/' + name);
    WriteSong(file, song);
    for (const Parts parts : {Parts(AudioPart), AllParts}) {
        const Record record = Read(file, parts);
        QCOMPARE(record.problem, QString());
        QCOMPARE(Shown(record, AudioPart), shown);
        QCOMPARE(Shown(record, PhotoPart), QString());
    }
    // Reading only the status part gives no audio fields.
    QCOMPARE(Shown(Read(file, StatusPart), AudioPart), QString());
}

// The name picks both the format written and, through parts, whether the photo or the audio part
// is checked.
void tst_FileData::damagedFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Parts>("parts");
    QTest::newRow("JPEG") << u"a.jpg"_s << Parts(PhotoPart);
    QTest::newRow("PNG") << u"a.png"_s << Parts(PhotoPart);
    QTest::newRow("TIFF") << u"a.tif"_s << Parts(PhotoPart);
    QTest::newRow("MP3") << u"a.mp3"_s << Parts(AudioPart);
    QTest::newRow("FLAC") << u"a.flac"_s << Parts(AudioPart);
    QTest::newRow("WAVE") << u"a.wav"_s << Parts(AudioPart);
    QTest::newRow("Ogg Vorbis") << u"a.ogg"_s << Parts(AudioPart);
}

// A file cut short or with bytes changed is read without a crash or a hang, and what it gives is the
// intact file's value or nothing; a date is never one made up from broken digits.
void tst_FileData::damagedFiles()
{
    QFETCH(QString, name);
    QFETCH(Parts, parts);
    const QString folder = path(u"damaged/"_s + name);
    const QString intact = folder + u"/intact-"_s + name;
    // The format comes from the name's ending; only JPEG gets the full Exif block, so there is
    // more structure to damage.
    if (parts == PhotoPart) {
        PhotoData photo = Camera(name.endsWith(u".png") ? ImageFormat::Png
                : name.endsWith(u".tif")                ? ImageFormat::Tiff
                                                        : ImageFormat::Jpeg);
        photo.fullExif = photo.format == ImageFormat::Jpeg;
        WritePhoto(intact, photo);
    } else {
        SongTags song = Song(name.endsWith(u".flac") ? AudioFormat::Flac
                : name.endsWith(u".wav")             ? AudioFormat::Wav
                : name.endsWith(u".ogg")             ? AudioFormat::Ogg
                                                     : AudioFormat::Mp3);
        // A 20000-byte cover and tags in both WAVE chunks add structure that damage can land in.
        song.coverBytes = 20000;
        song.wavTags = WavTags::Both;
        WriteSong(intact, song);
    }
    // The intact file must show something, or a damaged copy showing nothing would prove nothing.
    const Record whole = Read(intact, parts);
    QVERIFY(!Shown(whole, Part(parts)).isEmpty());
    const QByteArray bytes = TestFiles::read(intact);

    // Writes the damaged bytes and reads every part. It returns false, with a warning, when the
    // read reports a problem, a text holds a NUL, or a date is invalid. For cuts only, it also
    // fails on a value that differs from the intact file's.
    const auto check = [&](const QByteArray &damaged, const QString &what, bool changedBytes) {
        const QString file = TestFiles::write(folder + u"/damaged-"_s + name, damaged);
        const Record record = Read(file, AllParts);
        if (!record.problem.isEmpty()) {
            qWarning() << what << record.problem;
            return false;
        }
        for (int i = 0; i < FieldCount; ++i) {
            const Field field = Field(i);
            const Value &value = record.value(field);
            // Mtime is skipped: the damaged copy was just written, so its time differs.
            if (!value.has() || field == Field::Mtime)
                continue;
            if (value.type == Value::Type::Text && value.text.contains(QChar(0))) {
                qWarning() << what << FieldKey(field) << "holds a NUL";
                return false;
            }
            if (value.type == Value::Type::DateTime && !value.dateTime.isValid()) {
                qWarning() << what << FieldKey(field) << "is no date";
                return false;
            }
            // Changed bytes may land in a text and change it; a cut never makes a value up.
            if (!changedBytes && DisplayText(value) != DisplayText(whole.value(field))) {
                qWarning() << what << FieldKey(field) << DisplayText(value) << "instead of"
                           << DisplayText(whole.value(field));
                return false;
            }
        }
        return true;
    };

    // Small offsets that cut headers early, offsets around 128, and offsets near the end and in
    // the middle.
    QList<qsizetype> cuts{0, 1, 2, 3, 4, 8, 11, 12, 16, 20, 30, 64, 100, 127, 128, 129, 200, 500, 1000, 4096,
        bytes.size() / 2, bytes.size() - 129, bytes.size() - 128, bytes.size() - 100, bytes.size() - 1};
    // Plus every 97th byte within the first 40000 bytes, or the whole file if it is shorter.
    for (qsizetype at = 0; at < qMin<qsizetype>(bytes.size(), 40000); at += 97)
        cuts << at;
    for (const qsizetype cut : std::as_const(cuts)) {
        // Cuts counted back from the end can be negative for short files, and fixed offsets can
        // pass the end; both are skipped.
        if (cut >= 0 && cut < bytes.size())
            QVERIFY2(check(bytes.left(cut), u"cut at %1"_s.arg(cut), false), qPrintable(u"cut at %1"_s.arg(cut)));
    }
    // A fixed seed makes every failing round repeatable.
    std::mt19937 random(12345);
    const qsizetype front = qMin<qsizetype>(bytes.size(), 40000);
    for (int round = 0; round < 300; ++round) {
        QByteArray damaged = bytes;
        // Rounds cycle through one to four changed bytes.
        const int flips = 1 + round % 4;
        for (int i = 0; i < flips; ++i) {
            const qsizetype at = qsizetype(random() % quint32(front));
            // XOR with a value from 1 to 255 is never zero, so every chosen byte really changes.
            damaged[at] = char(damaged[at] ^ char(1 + random() % 255));
        }
        QVERIFY2(check(damaged, u"round %1"_s.arg(round), true), qPrintable(u"round %1"_s.arg(round)));
    }
    // Noise under the type's name.
    for (quint32 seed = 1; seed <= 20; ++seed)
        QVERIFY(check(Noise(qsizetype(seed) * 1000, seed), u"noise"_s, true));
}

// A tag item that says it runs to the end of a file over 4 GiB (sparse here): TagLib asks for all of it in
// one block, more than a block holds. It is read without writing past the block (bytes that would land on
// the heap follow the item), and gives no title.
void tst_FileData::blockBeyondFourGiB()
{
    // Builds a box as a 4-byte big-endian size, a 4-byte name and the content. Example: 12 bytes
    // of content give a size of 20. With toTheEnd the size stays 0, which in this box format means
    // the box runs to the end of the file.
    const auto atom = [](const char *name, const QByteArray &content, bool toTheEnd) {
        QByteArray atom(4, '\0');
        if (!toTheEnd)
            qToBigEndian(quint32(8 + content.size()), atom.data());
        return atom + QByteArray(name, 4) + content;
    };
    // moov/udta/meta/ilst/\xA9nam, each running to the end of the file (size 0).
    const QByteArray title = atom("\xA9nam", QByteArray(1 << 20, '\xFF'), true);
    // The 4 zero bytes inside meta are its version and flags, which come before its child boxes.
    const QByteArray tags
        = atom("moov", atom("udta", atom("meta", QByteArray(4, '\0') + atom("ilst", title, true), true), true), true);
    // A file-type box with a sized header, so the reader sees an M4A file before the open-ended
    // boxes.
    const QByteArray song
        = atom("ftyp", QByteArray("M4A ") + QByteArray(4, '\0') + QByteArray("M4A mp42isom"), false) + tags;
    const QString file = TestFiles::write(path(u"huge/a.m4a"_s), song);
    // Extends the file to 4 GiB plus 4096 bytes without writing them. The test is skipped where
    // the file system cannot do that.
    if (::truncate(TestFiles::nativePath(file).constData(), (qint64(4) << 30) + 4096) != 0)
        QSKIP("no sparse file of 4 GiB here");
    const Record record = Read(file, AllParts);
    QVERIFY2(record.problem.isEmpty(), qPrintable(record.problem));
    // No problem and no title: the oversized title item is passed over.
    QCOMPARE(Shown(record, AudioPart), QString());
}

// A file rewritten and cut over and over while it is read: each record is one version's values (a field
// may lack its value when the reader saw a half-written file), or says the file changed.
void tst_FileData::fileChangedWhileRead()
{
    // Three versions are prepared: two songs of different lengths and a photo under the same song
    // name.
    const QString folder = path(u"changing"_s);
    SongTags alpha = Song();
    alpha.artist = u"Alpha"_s;
    alpha.title = u"First"_s;
    alpha.coverBytes = 200000;
    SongTags bravo = Song();
    bravo.artist = u"Bravo"_s;
    bravo.title = u"Second"_s;
    // Padding makes bravo much longer than alpha, so a reader can see lengths change under it.
    bravo.padTo = 600000;
    PhotoData photo = Camera();
    photo.fullExif = true;
    WriteSong(folder + u"/alpha.mp3"_s, alpha);
    WriteSong(folder + u"/bravo.mp3"_s, bravo);
    WritePhoto(folder + u"/photo.jpg"_s, photo);
    // The raw bytes of each version, alongside the records an undisturbed read of each version
    // gives.
    const QList<QByteArray> versions{TestFiles::read(folder + u"/alpha.mp3"_s),
        TestFiles::read(folder + u"/bravo.mp3"_s), TestFiles::read(folder + u"/photo.jpg"_s)};
    QList<Record> expected;
    for (const QString &name : {u"alpha.mp3"_s, u"bravo.mp3"_s, u"photo.jpg"_s})
        expected << Read(folder + u'/' + name, AllParts);

    // The shared file starts as alpha's bytes.
    const QString file = TestFiles::write(folder + u"/song.mp3"_s, versions[0]);
    std::atomic<bool> stop = false;
    // The writer keeps rewriting the file in place: truncate to zero, write the next version in 64
    // KiB pieces, and on every third round cut it to a third of its length.
    std::thread writer([&] {
        const int fd = ::open(TestFiles::nativePath(file).constData(), O_WRONLY | O_CLOEXEC);
        for (int round = 0; !stop; ++round) {
            const QByteArray &version = versions[round % versions.size()];
            if (::ftruncate(fd, 0) != 0)
                break;
            for (qsizetype at = 0; at < version.size(); at += 65536) {
                const qsizetype count = qMin<qsizetype>(65536, version.size() - at);
                if (::pwrite(fd, version.constData() + at, size_t(count), at) != count)
                    break;
            }
            // Rounds 2, 5, 8 and so on leave a file cut to a third of its length for the reader to
            // find.
            if (round % 3 == 2 && ::ftruncate(fd, version.size() / 3) != 0)
                break;
        }
        ::close(fd);
    });
    int changed = 0;
    for (int i = 0; i < 200; ++i) {
        const Record record = Read(file, AllParts);
        // A read that noticed the change must report exactly this text and hold no values.
        if (!record.problem.isEmpty()) {
            QCOMPARE(record.problem, u"the file changed while it was read"_s);
            QVERIFY(!HasAnyValue(record));
            ++changed;
            continue;
        }
        // Each field's value is checked on its own: it must equal that field's value in one of the
        // three versions.
        for (int f = 0; f < FieldCount; ++f) {
            const Field field = Field(f);
            const Value &value = record.value(field);
            if (field == Field::Mtime || !value.has())
                continue;
            bool known = false;
            for (const Record &version : std::as_const(expected))
                known = known || DisplayText(version.value(field)) == DisplayText(value);
            // Tells the writer to end its loop as soon as one unknown value has been found.
            if (!known)
                stop = true;
            QVERIFY2(known, qPrintable(FieldKey(field) + u": "_s + DisplayText(value)));
        }
    }
    stop = true;
    writer.join();
    // The count varies with timing and is only reported, not checked.
    qInfo() << changed << "of 200 reads saw the file change";
}

// The cache gives the record it has while the file's device, inode, size and time are those it read, and
// reads again when any of them changes.
void tst_FileData::cacheFollowsTheFile()
{
    // The photo holds only an original date, so "taken" is the first field shown.
    const QString folder = path(u"cache"_s);
    const QString file = folder + u"/photo.jpg"_s;
    PhotoData photo;
    photo.dateTimeOriginal = "2024:05:01 14:03:09";
    WritePhoto(file, photo);
    // The time starts at 1700000000 s and 0 ns, so later steps can change it by a single
    // nanosecond.
    TestFiles::setModified(file, 1700000000, 0);
    Cache cache;
    // get returns a shared pointer, and the comparisons below compare the pointers, so "same"
    // means the very same record object.
    const auto first = cache.get(file, PhotoPart);
    QCOMPARE(Shown(*first, PhotoPart).section(u';', 0, 0), u"taken=2024-05-01 14:03:09"_s);
    QCOMPARE(cache.get(file, PhotoPart), first);
    // A record holding the photo part also serves a request for only the status part.
    QCOMPARE(cache.get(file, StatusPart), first);
    // A hard link is the same file.
    TestFiles::makeHardLink(file, folder + u"/link.jpg"_s);
    QCOMPARE(cache.get(folder + u"/link.jpg"_s, PhotoPart), first);
    // Two names of one file make one entry, so entries follow the file and not the path.
    QCOMPARE(cache.count(), 1);

    // The same size, the bytes changed in place, a new time.
    QByteArray bytes = TestFiles::read(file);
    const qsizetype date = bytes.indexOf("2024:05:01 14:03:09");
    QVERIFY(date > 0);
    // Replaces the 19-character date with another of the same length, so the size stays the same.
    bytes.replace(date, 19, "2023:11:30 06:07:08");
    {
        QFile same(file);
        QVERIFY(same.open(QIODevice::ReadWrite));
        QCOMPARE(same.write(bytes), bytes.size());
    }
    // Only the nanoseconds change, 0 to 1, yet that alone is enough to read the file again.
    TestFiles::setModified(file, 1700000000, 1);
    QCOMPARE(TestFiles::statOf(file).st_ino, first->inode);
    const auto touched = cache.get(file, PhotoPart);
    QVERIFY(touched != first);
    // 1700000000 s and 1 ns give 1700000000000000001.
    QCOMPARE(touched->mtimeNs, 1700000000000000001);
    QCOMPARE(Shown(*touched, PhotoPart).section(u';', 0, 0), u"taken=2023-11-30 06:07:08"_s);
    QCOMPARE(cache.get(file, PhotoPart), touched);

    // The same time, a new size.
    {
        QFile longer(file);
        QVERIFY(longer.open(QIODevice::Append));
        QCOMPARE(longer.write("tail"), 4);
    }
    // The same time is set again after the append, so only the size differs.
    TestFiles::setModified(file, 1700000000, 1);
    const auto grown = cache.get(file, PhotoPart);
    QVERIFY(grown != touched);
    QCOMPARE(grown->size, bytes.size() + 4);
    // The grown record replaces the old one rather than adding an entry.
    QCOMPARE(cache.count(), 1);

    // Replaced by another file under the same name: a new inode.
    PhotoData other;
    other.dateTimeOriginal = "1999:12:31 23:59:59";
    WritePhoto(folder + u"/new.jpg"_s, other);
    TestFiles::setModified(folder + u"/new.jpg"_s, 1700000000, 1);
    // rename puts a new inode under the old name; the hard link keeps the old inode.
    QVERIFY(::rename(TestFiles::nativePath(folder + u"/new.jpg"_s).constData(), TestFiles::nativePath(file).constData())
        == 0);
    const auto replaced = cache.get(file, PhotoPart);
    QVERIFY(replaced->inode != grown->inode);
    QCOMPARE(Shown(*replaced, PhotoPart).section(u';', 0, 0), u"taken=1999-12-31 23:59:59"_s);
    // The hard link still names the first file, kept as it was.
    QCOMPARE(cache.get(folder + u"/link.jpg"_s, PhotoPart), grown);

    // Gone: the system's word, nothing kept.
    QVERIFY(QFile::remove(file));
    // A removed file gives the system's ENOENT text.
    QCOMPARE(cache.get(file, PhotoPart)->problem, FileSystem::SystemStatus{ENOENT}.description());
    cache.clear();
    QCOMPARE(cache.count(), 0);
    // After clear the link is read again, so a new record comes back.
    QVERIFY(cache.get(folder + u"/link.jpg"_s, PhotoPart) != grown);
}

// A record read for fewer parts than asked is read again with both; one with more serves.
void tst_FileData::cacheAddsParts()
{
    const QString file = path(u"parts/a.mp3"_s);
    WriteSong(file, Song());
    Cache cache;
    const auto status = cache.get(file, StatusPart);
    QCOMPARE(status->read, Parts(StatusPart));
    QCOMPARE(Shown(*status, AudioPart), QString());
    QVERIFY(status->value(Field::Mtime).has());
    // The held record lacks the audio part, so this is a new read.
    const auto song = cache.get(file, AudioPart);
    QVERIFY(song != status);
    QCOMPARE(Shown(*song, AudioPart), SongShown);
    const auto photo = cache.get(file, PhotoPart);
    QVERIFY(photo != song);
    // The new read covers the asked photo part joined with the audio part the held record already
    // had.
    QCOMPARE(photo->read, Parts(PhotoPart | AudioPart));
    QCOMPARE(Shown(*photo, AudioPart), SongShown);
    QCOMPARE(cache.get(file, AudioPart), photo);
    QCOMPARE(cache.get(file, StatusPart), photo);
    QCOMPARE(cache.count(), 1);

    // A status alone is not kept (a record is most of a kilobyte: a million of them for nothing).
    const QString other = path(u"parts/b.mp3"_s);
    WriteSong(other, Song());
    // The other file is read here, but a record holding only the status part is not kept, so the
    // count stays at one.
    QVERIFY(cache.readAll({other, file}, StatusPart));
    // A status request for it still works; it is read fresh.
    QVERIFY(cache.get(other, StatusPart)->value(Field::Mtime).has());
    QCOMPARE(cache.count(), 1);
}

// Several threads asking for the same files while their times change: each gets a whole record of the file
// (or, when the time changed twice while it was read, the word that it changed).
void tst_FileData::cacheFromManyThreads()
{
    QStringList files;
    for (int i = 0; i < 8; ++i) {
        PhotoData photo;
        // File i is taken on day i+1, zero-padded: file 0 gives "2021:03:01 12:00:00".
        photo.dateTimeOriginal = u"2021:03:%1 12:00:00"_s.arg(i + 1, 2, 10, QChar(u'0')).toLatin1();
        files << path(u"threads/%1.jpg"_s.arg(i));
        WritePhoto(files.last(), photo);
        // Every file starts at 1600000000 s with 0 ns.
        TestFiles::setModified(files.last(), 1600000000, 0);
    }
    Cache cache;
    std::atomic<bool> stop = false;
    std::atomic<int> wrong = 0;
    std::atomic<int> reads = 0;
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        // Four readers walk the files from different starting points, switching between the photo
        // part and all parts each round.
        readers.emplace_back([&, t] {
            for (int round = 0; !stop; ++round) {
                const int i = (round + t) % int(files.size());
                const auto record = cache.get(files[i], (round % 2) ? AllParts : Parts(PhotoPart));
                ++reads;
                // Two new times during one reading are a file that keeps changing.
                if (record->problem == u"the file changed while it was read"_s && !HasAnyValue(*record))
                    continue;
                const QString taken = DisplayText(record->value(Field::Taken));
                // A record is wrong if its date is not its own file's. It is also wrong if its
                // nanoseconds reach 1000, which no time set by this test ever has.
                if (taken != u"2021-03-%1 12:00:00"_s.arg(i + 1, 2, 10, QChar(u'0'))
                    || record->mtimeNs % 1'000'000'000 >= 1000)
                    ++wrong;
            }
        });
    }
    // Sets a new time on one file per round: at least 300 rounds, and on until the readers have
    // made 4000 reads.
    for (int round = 0; round < 300 || reads < 4000; ++round)
        TestFiles::setModified(files[round % files.size()], 1600000000 + round, round % 1000);
    stop = true;
    for (std::thread &reader : readers)
        reader.join();
    QCOMPARE(wrong.load(), 0);
    // However often the files were read again, each still has one entry.
    QCOMPARE(cache.count(), files.size());
}

// readAll reads each file once on several threads, gives the same records as Read(), skips what is not a
// regular file, and on a second call finds everything in the cache.
void tst_FileData::readAllReadsEachFile()
{
    const QString folder = path(u"all"_s);
    QStringList paths;
    // Each of 24 stems gives a photo (PNG every third, else JPEG), a song (FLAC every fourth, else
    // MP3) with track i+1, and a plain text file.
    for (int i = 0; i < 24; ++i) {
        const QString stem = folder + u"/%1"_s.arg(i, 2, 10, QChar(u'0'));
        PhotoData photo;
        photo.dateTimeOriginal = u"2020:01:%1 10:00:00"_s.arg(i + 1, 2, 10, QChar(u'0')).toLatin1();
        photo.format = i % 3 == 0 ? ImageFormat::Png : ImageFormat::Jpeg;
        WritePhoto(stem + u".img"_s, photo);
        SongTags song = Song(i % 4 == 0 ? AudioFormat::Flac : AudioFormat::Mp3);
        song.track = QString::number(i + 1);
        WriteSong(stem + u".song"_s, song);
        TestFiles::write(stem + u".txt"_s, QByteArray::number(i));
        paths << stem + u".img"_s << stem + u".song"_s << stem + u".txt"_s;
    }
    TestFiles::makeFifo(folder + u"/fifo.mp3"_s);
    TestFiles::makeHardLink(paths[0], folder + u"/hard.img"_s);
    // Four extra paths: a FIFO, a missing file, a hard link to the first photo, and the first song
    // listed twice. That makes 76 paths for 72 distinct regular files.
    paths << folder + u"/fifo.mp3"_s << folder + u"/missing.jpg"_s << folder + u"/hard.img"_s << paths[1];

    Cache cache;
    QList<qsizetype> progress;
    // The callback gets a count of finished paths and returns true to go on.
    QVERIFY(cache.readAll(paths, AllParts, [&](qsizetype done) {
        progress << done;
        return true;
    }));
    // One entry per regular file. The FIFO and the missing path are not kept, and the hard link
    // and the repeated path fall on existing entries.
    QCOMPARE(cache.count(), 24 * 3);
    // Progress never goes back and never passes the number of paths.
    for (int i = 1; i < progress.size(); ++i)
        QVERIFY(progress[i - 1] <= progress[i]);
    if (!progress.isEmpty())
        QVERIFY(progress.last() <= paths.size());
    QList<std::shared_ptr<const Record>> records;
    for (const QString &file : std::as_const(paths)) {
        const auto record = cache.get(file, AllParts);
        const Record fresh = Read(file, AllParts);
        QCOMPARE(record->problem, fresh.problem);
        QCOMPARE(Shown(*record, PhotoPart), Shown(fresh, PhotoPart));
        QCOMPARE(Shown(*record, AudioPart), Shown(fresh, AudioPart));
        QCOMPARE(DisplayText(record->value(Field::Mtime)), DisplayText(fresh.value(Field::Mtime)));
        records << record;
    }
    QCOMPARE(Shown(*records[0], PhotoPart).section(u';', 0, 0), u"taken=2020-01-01 10:00:00"_s);
    // Index 70 is stem 23's song, whose track is 24. Section 3 of its audio string is track, after
    // artist, album and title.
    QCOMPARE(Shown(*records[3 * 23 + 1], AudioPart).section(u';', 3, 3), u"track=24"_s);
    // All read already: the same records.
    QVERIFY(cache.readAll(paths, AudioPart));
    for (int i = 0; i < paths.size(); ++i) {
        if (records[i]->problem.isEmpty())
            QCOMPARE(cache.get(paths[i], AudioPart), records[i]);
    }
    QCOMPARE(cache.count(), 24 * 3);
}

// When the caller says stop, each thread ends with its file in progress and readAll says not all were read.
void tst_FileData::readAllStops()
{
    // TIFF is read from a copy of the whole file: large sparse TIFF files take a while each.
    const QString folder = path(u"stop"_s);
    // 24 TIFF files, each extended to 64 MiB (64 << 20) as sparse files, so the whole run takes
    // long enough to be stopped.
    QStringList paths;
    for (int i = 0; i < 24; ++i) {
        const QString file = folder + u"/%1.tif"_s.arg(i);
        PhotoData photo = Camera(ImageFormat::Tiff);
        WritePhoto(file, photo);
        QVERIFY(::truncate(TestFiles::nativePath(file).constData(), 64 << 20) == 0);
        paths << file;
    }
    Cache cache;
    qsizetype calls = 0;
    qsizetype doneAtStop = -1;
    // The callback asks to stop the first time it is called, and remembers how many paths were
    // done by then.
    const bool all = cache.readAll(paths, PhotoPart, [&](qsizetype done) {
        ++calls;
        doneAtStop = done;
        return false;
    });
    // If the callback never ran, all was done before it could ask to stop, so there is nothing to
    // check.
    if (calls == 0) {
        QVERIFY(all);
        QSKIP("the files were read before the caller's first turn");
    }
    // Once told to stop, readAll does not call the callback again, and it reports that not
    // everything was read.
    QCOMPARE(calls, 1);
    QVERIFY(!all);
    QVERIFY(cache.count() < paths.size());
    // Each thread ends the file it was reading (and a file may have ended between the count and the word).
    QVERIFY(cache.count() <= doneAtStop + 2 * QThread::idealThreadCount());
    // What was read stays; the rest is read next time.
    QVERIFY(cache.readAll(paths, PhotoPart));
    QCOMPARE(cache.count(), paths.size());
}

QTEST_MAIN(tst_FileData)
#include "tst_FileData.moc"
