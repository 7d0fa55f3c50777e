// Reading the files' own data as name templates need it: FileData::Cache::readAll over a folder of camera
// photos (JPEG of about 2 MB, each with a camera's whole Exif block of about 30 KB and a thumbnail) and
// over a folder of songs (MP3 of about 4 MB, an ID3v2.4 tag in UTF-8 with a 300 KB cover picture),
// against exiv2 and TagLib called directly on as many threads over the same files: what the libraries
// themselves cost. Files per second, the page cache warm (every file is read once after it is made), a
// fresh cache for every repetition; paired repetitions, alternating which side goes first, and for each
// the median of the paired ratios with their spread.
//
// Every file holds its own date or title, and every repetition checks that each record has its file's
// value, so a reader that skips files or mixes them up is not timed as fast.

#include "BenchSupport.h"
#include "filedata/FileData.h"
#include "testsupport/MediaFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>

#include <exiv2/exiv2.hpp>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using namespace BenchSupport;

namespace {

// Sizes of the made files. Only the counts of photos and songs are set from the command line in
// main; the three byte sizes stay at these defaults.
struct Options : CommonOptions {
    int photos = 2000;
    int songs = 1000;
    qint64 photoBytes = 2 * 1024 * 1024;
    qint64 songBytes = 4 * 1024 * 1024;
    qint64 coverBytes = 300 * 1024;
};

// The date written into the made photo. Every DateOf result has the same 19 characters, so Copies
// can overwrite it in place.
const QByteArray TemplateDate = "2024:05:01 00:00:00";
const QString TemplateTitle = QStringLiteral("Song 000000");

// The file's own date: one second apart from the one before, from midnight.
QByteArray DateOf(int index)
{
    // Hours wrap at 24. For example, index 3725 gives 3725/3600%24 = 1, 3725/60%60 = 2 and 3725%60
    // = 5, so "2024:05:01 01:02:05". Index 86400 would repeat index 0, which is why main allows at
    // most 86400 photos.
    return QStringLiteral("2024:05:01 %1:%2:%3")
        .arg(index / 3600 % 24, 2, 10, QLatin1Char('0'))
        .arg(index / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(index % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

// Zero-padded to six digits, so 42 gives "Song 000042", the same 11 characters as TemplateTitle,
// for any index up to 999999.
QString TitleOf(int index)
{
    return QStringLiteral("Song %1").arg(index, 6, 10, QLatin1Char('0'));
}

// Throws BenchError when the file cannot be opened, so a missing file ends the run rather than
// being read as empty.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw BenchError{QStringLiteral("cannot read %1: %2").arg(path, file.errorString())};
    return file.readAll();
}

// A short write counts as a failure, just like a failed open.
void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw BenchError{QStringLiteral("cannot write %1: %2").arg(path, file.errorString())};
}

// Copies of one made file, each with its own text in place of the template's (the same length, so the
// file stays valid).
QStringList Copies(const QString &folder, const QString &suffix, const QByteArray &made, const QByteArray &text,
    int count, const std::function<QByteArray(int)> &textOf)
{
    // The text must occur exactly once. The second search starts at at + 1, so any further
    // occurrence, even one overlapping the first, is rejected before anything is replaced.
    const qsizetype at = made.indexOf(text);
    if (at < 0 || made.indexOf(text, at + 1) >= 0)
        throw BenchError{QStringLiteral("the made file does not hold its text once")};
    QStringList paths;
    // One buffer serves every copy. Each pass overwrites the same offset, which keeps the file's
    // layout only because every textOf result has the length of text.
    QByteArray bytes = made;
    for (int i = 0; i < count; ++i) {
        bytes.replace(at, text.size(), textOf(i));
        // Named by the six-digit index plus the suffix, for example index 7 gives "000007.jpg".
        // The path list keeps the same order as the indexes passed to textOf.
        paths.append(QStringLiteral("%1/%2%3").arg(folder).arg(i, 6, 10, QLatin1Char('0')).arg(suffix));
        WriteAll(paths.back(), bytes);
    }
    return paths;
}

// Runs `work` for every path on as many threads as FileData's cache uses.
void OnAllCores(const QStringList &paths, const std::function<bool(const QString &)> &work)
{
    // next is the shared work counter: each post-increment hands one index to one thread. Any
    // failed path sets failed, and it is checked only after all threads have joined.
    std::atomic<qsizetype> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    // At least one thread, even when idealThreadCount reports zero or less.
    for (int t = 0; t < std::max(1, QThread::idealThreadCount()); ++t)
        threads.emplace_back([&] {
            // A thread stops once the index it takes is past the end. The counter keeps rising
            // past the list's size, but no index beyond it is used.
            for (qsizetype i = next++; i < paths.size(); i = next++)
                if (!work(paths[i]))
                    failed = true;
        });
    for (std::thread &thread : threads)
        thread.join();
    if (failed)
        throw BenchError{QStringLiteral("a direct read found no value")};
}

bool ExivRead(const QString &path)
{
    try {
        // ImageFactory::open returns a unique pointer that is released into this one. Any Exiv2
        // error, including one from readMetadata, ends in false. True needs a non-empty
        // DateTimeOriginal and a positive pixel width.
        std::unique_ptr<Exiv2::Image> image(Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString()).release());
        image->readMetadata();
        const Exiv2::ExifData &exif = image->exifData();
        const auto taken = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
        return taken != exif.end() && taken->size() > 0 && image->pixelWidth() > 0;
    } catch (const Exiv2::AnyError &) {
        return false;
    }
}

bool TagLibRead(const QString &path)
{
    // The second argument false skips reading the audio properties. True needs a valid file with
    // an ID3v2 tag whose title is not empty.
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    return file.isValid() && file.ID3v2Tag() && !file.ID3v2Tag()->title().isEmpty();
}

// One measured kind of file. Each repetition adds one entry to rates and one to directRates, so
// equal indexes form a pair. targetRate is compared with the median of rates, and target is only
// printed.
struct Kind {
    QString name;
    FileData::Parts parts;
    QStringList paths;
    std::function<bool(const QString &)> direct;
    // Whether the record holds the file's own value.
    std::function<bool(const FileData::Record &, int index)> holds;
    std::vector<double> rates; // files per second
    std::vector<double> directRates;
    const char *target;
    double targetRate;
};

// A fresh cache on each call, so nothing read in an earlier repetition carries over. Only readAll
// is timed; each record is checked afterwards in path order, and any missing record, problem or
// wrong value throws.
double TimeCache(Kind &kind)
{
    FileData::Cache cache;
    QElapsedTimer clock;
    clock.start();
    const bool done = cache.readAll(kind.paths, kind.parts);
    const double elapsed = seconds(clock.nsecsElapsed());
    if (!done || cache.count() != kind.paths.size())
        throw BenchError{
            QStringLiteral("%1: readAll read %2 of %3 files").arg(kind.name).arg(cache.count()).arg(kind.paths.size())};
    for (int i = 0; i < kind.paths.size(); ++i) {
        const std::shared_ptr<const FileData::Record> record = cache.get(kind.paths[i], kind.parts);
        if (!record || !record->problem.isEmpty() || !kind.holds(*record, i))
            throw BenchError{
                QStringLiteral("%1: the record of %2 does not hold its value%3")
                    .arg(kind.name, kind.paths[i], record ? QStringLiteral(" (%1)").arg(record->problem) : QString())};
    }
    return kind.paths.size() / elapsed;
}

// The time includes starting and joining the threads. A path for which the library finds no value
// makes OnAllCores throw.
double TimeDirect(const Kind &kind)
{
    QElapsedTimer clock;
    clock.start();
    OnAllCores(kind.paths, kind.direct);
    return kind.paths.size() / seconds(clock.nsecsElapsed());
}

// The first three fields of /proc/loadavg, or "unknown" where that file cannot be opened.
QString Load()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '));
}

// Rounded files per second as "median/s [min..max]" over all repetitions.
QString Rates(const std::vector<double> &rates)
{
    return QStringLiteral("%1/s [%2..%3]")
        .arg(qRound(median(rates)))
        .arg(qRound(minimum(rates)))
        .arg(qRound(maximum(rates)));
}

void Measure(const Options &options, const QString &root)
{
    QElapsedTimer making;
    making.start();
    // Exiv2's log messages are muted for the whole run, in both the direct reads and whatever
    // FileData does with Exiv2.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);

    MediaFiles::PhotoData photo;
    photo.padTo = options.photoBytes;
    photo.size = QSize(1600, 1200);
    photo.fullExif = true;
    photo.dateTimeOriginal = TemplateDate;
    photo.dateTimeDigitized = "2024:05:01 23:59:59";
    photo.make = "Maker";
    photo.model = "Model X100";
    photo.iso = 200;
    const QString photoTemplate = root + QStringLiteral("/template.jpg");
    MediaFiles::WritePhoto(photoTemplate, photo);
    // Copies works on the template's bytes as written to disk, so the template date must appear in
    // them exactly once.
    const QByteArray photoBytes = ReadAll(photoTemplate);
    QDir().mkpath(root + QStringLiteral("/photos"));
    QStringList photoPaths = Copies(
        root + QStringLiteral("/photos"), QStringLiteral(".jpg"), photoBytes, TemplateDate, options.photos, DateOf);

    MediaFiles::SongTags song;
    song.padTo = options.songBytes;
    song.id3Version = 4;
    song.encoding = MediaFiles::TextEncoding::Utf8;
    song.artist = QStringLiteral("The Artist");
    song.album = QStringLiteral("The Album");
    song.title = TemplateTitle;
    song.genre = QStringLiteral("Rock");
    song.track = QStringLiteral("3/12");
    song.disc = QStringLiteral("1/2");
    song.year = QStringLiteral("2019");
    song.coverBytes = options.coverBytes;
    const QString songTemplate = root + QStringLiteral("/template.mp3");
    MediaFiles::WriteSong(songTemplate, song);
    const QByteArray songBytes = ReadAll(songTemplate);
    QDir().mkpath(root + QStringLiteral("/songs"));
    // The tag is written in UTF-8, so the title is searched and replaced as UTF-8 bytes. Both the
    // template and each TitleOf result are ASCII of the same length.
    QStringList songPaths = Copies(root + QStringLiteral("/songs"), QStringLiteral(".mp3"), songBytes,
        TemplateTitle.toUtf8(), options.songs, [](int i) { return TitleOf(i).toUtf8(); });

    // The page cache warm: every file read once.
    qint64 total = 0;
    // Reading every made file once warms the page cache. The byte total is used only in the
    // printout below.
    for (const QStringList *paths : {&photoPaths, &songPaths})
        for (const QString &path : *paths)
            total += ReadAll(path).size();
    const QStorageInfo storage(root);
    std::printf("made %d photos of %.2f MB and %d songs of %.2f MB (%.1f GB, %s on %s) in %.0f s; read once\n",
        options.photos, photoBytes.size() / 1048576.0, options.songs, songBytes.size() / 1048576.0,
        total / 1073741824.0, storage.fileSystemType().constData(), qPrintable(storage.rootPath()),
        seconds(making.nsecsElapsed()));

    // The two empty braces start rates and directRates empty; the target text and its rate come
    // last.
    std::vector<Kind> kinds;
    kinds.push_back({QStringLiteral("JPEG, Exif (taken)"), FileData::PhotoPart, photoPaths, ExivRead,
        [](const FileData::Record &record, int i) {
            const FileData::Value &taken = record.value(FileData::Field::Taken);
            // Index i is the position in the path list, the same index that Copies gave the file's
            // date. The record's date must format back to exactly DateOf(i).
            return taken.type == FileData::Value::Type::DateTime
                && taken.dateTime.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toLatin1() == DateOf(i);
        },
        {}, {}, "target >= 5000/s", 5000});
    kinds.push_back({QStringLiteral("MP3, ID3v2.4 (title)"), FileData::AudioPart, songPaths, TagLibRead,
        [](const FileData::Record &record, int i) {
            const FileData::Value &title = record.value(FileData::Field::Title);
            return title.type == FileData::Value::Type::Text && title.text == TitleOf(i);
        },
        {}, {}, "target >= 3000/s", 3000});

    for (int r = 0; r < options.repetitions; ++r) {
        for (Kind &kind : kinds) {
            // Even repetitions time the cache first and odd ones the direct reads first. With the
            // default of 7 repetitions, the cache goes first four times.
            if (r % 2 == 0) {
                kind.rates.push_back(TimeCache(kind));
                kind.directRates.push_back(TimeDirect(kind));
            } else {
                kind.directRates.push_back(TimeDirect(kind));
                kind.rates.push_back(TimeCache(kind));
            }
            std::printf("  %s rep %d: FileData::Cache %.0f/s, direct %.0f/s\n", qPrintable(kind.name), r + 1,
                kind.rates.back(), kind.directRates.back());
            std::fflush(stdout);
        }
    }

    std::printf("\n%-24s %-30s %-30s %s\n", "", "FileData::Cache::readAll", "exiv2/TagLib direct",
        "median of paired ratios [min..max]");
    bool met = true;
    for (const Kind &kind : kinds) {
        std::vector<double> ratios;
        // A ratio above 1 means the cache read more files per second than the direct reads in that
        // pair.
        for (std::size_t i = 0; i < kind.rates.size(); ++i)
            ratios.push_back(kind.rates[i] / kind.directRates[i]);
        // The target is judged on the median cache rate alone, not on the ratio.
        const bool kindMet = median(kind.rates) >= kind.targetRate;
        met = met && kindMet;
        std::printf("%-24s %-30s %-30s %.2fx [%.2fx..%.2fx]   %s  %s\n", qPrintable(kind.name),
            qPrintable(Rates(kind.rates)), qPrintable(Rates(kind.directRates)), median(ratios), minimum(ratios),
            maximum(ratios), kind.target, kindMet ? "met" : "MISSED");
    }
    std::printf("load average at the end: %s\n", qPrintable(Load()));
    // A missed target is only printed; Measure returns normally, so main still returns 0.
    if (!met)
        std::printf("a target was missed\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CommandLine commandLine(QStringLiteral("FileData::Cache::readAll over camera photos and tagged songs against "
                                           "exiv2 and TagLib called directly; 7 paired repetitions unless "
                                           "--repetitions says otherwise."));
    const QCommandLineOption photos(QStringLiteral("photos"), QStringLiteral("JPEG files (default 2000)."),
        QStringLiteral("n"), QStringLiteral("2000"));
    const QCommandLineOption songs(QStringLiteral("songs"), QStringLiteral("MP3 files (default 1000)."),
        QStringLiteral("n"), QStringLiteral("1000"));
    commandLine.process(app, {commandLine.repetitions, commandLine.workFolder, photos, songs});

    Options options;
    bool valid = true;
    // Without --repetitions the run uses 7. The same valid flag is passed to all three number
    // calls and checked once below.
    options.repetitions
        = commandLine.parser().isSet(commandLine.repetitions) ? commandLine.number(commandLine.repetitions, &valid) : 7;
    options.photos = commandLine.number(photos, &valid);
    options.songs = commandLine.number(songs, &valid);
    options.workParent = commandLine.parser().value(commandLine.workFolder);
    if (options.workParent.isEmpty())
        options.workParent = QDir::tempPath();
    // The copies are numbered with six digits, and the photos' dates one second apart within a day.
    if (!valid || options.repetitions < 1 || options.photos < 1 || options.photos > 86400 || options.songs < 1
        || options.songs > 999'999) {
        // Bad arguments end with 2, while a failed work folder or a BenchError ends with 1.
        std::fprintf(stderr,
            "bench_filedata: --repetitions takes a whole number from 1, --photos one from 1 to "
            "86400, --songs one from 1 to 999999\n");
        return 2;
    }

    // The XXXXXX becomes a unique name. The folder and every made file in it are removed when root
    // goes out of scope, after Measure returns or throws.
    QTemporaryDir root(options.workParent + QStringLiteral("/bench_filedata-XXXXXX"));
    if (!root.isValid()) {
        std::fprintf(stderr, "bench_filedata: cannot make a work folder in %s\n", qPrintable(options.workParent));
        return 1;
    }
    std::printf("bench_filedata: %d photos, %d songs, %d repetitions, %d threads, work folder %s, load average %s\n",
        options.photos, options.songs, options.repetitions, QThread::idealThreadCount(), qPrintable(root.path()),
        qPrintable(Load()));
    std::fflush(stdout);
    // Any BenchError from making, checking or timing ends the run here with its message on stderr.
    try {
        Measure(options, root.path());
        return 0;
    } catch (const BenchError &error) {
        std::fprintf(stderr, "bench_filedata: %s\n", qPrintable(error.what));
        return 1;
    }
}
