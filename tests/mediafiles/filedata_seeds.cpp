// Writes the seed inputs of fuzz/fuzz_filedata: small photos and songs made by MediaFiles, each behind the
// byte that picks its extension in the fuzz target. Run once by hand when the seeds should change:
//   filedata_seeds fuzz/corpus/filedata

#include "testsupport/MediaFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace MediaFiles;

namespace {

// The fuzz target's extensions, in its order.
enum Extension { Jpg, Png, Tif, Mp3, Flac, Wav, Ogg, M4a, Cr2 };

QString out;
QTemporaryDir scratch;
int written = 0;

// Keeps the first `keep` bytes of the file when given (the tags of an MP3 are at its start).
void Seed(const QString &name, Extension extension, const QString &made, qsizetype keep = -1)
{
    QFile in(made);
    if (!in.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(made));
    QByteArray bytes = in.readAll();
    if (keep >= 0)
        bytes.truncate(keep);
    QFile file(QStringLiteral("%1/seed-%2-%3").arg(out).arg(written++, 2, 10, QLatin1Char('0')).arg(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(QByteArray(1, char(extension)) + bytes) < 0)
        qFatal("cannot write %s", qPrintable(file.fileName()));
}

void Photo(const QString &name, Extension extension, const PhotoData &photo)
{
    const QString path = scratch.filePath(name);
    WritePhoto(path, photo);
    Seed(name, extension, path);
}

void Song(const QString &name, Extension extension, const SongTags &song, bool cut = false)
{
    const QString path = scratch.filePath(name);
    WriteSong(path, song);
    // The ID3v2 tag's size is in its header (four 7-bit bytes); keep it and two frames of audio.
    qsizetype keep = -1;
    if (cut) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray head = file.read(10);
        keep = 10 + ((head[6] & 0x7F) << 21 | (head[7] & 0x7F) << 14 | (head[8] & 0x7F) << 7 | (head[9] & 0x7F))
            + 2 * 417;
    }
    Seed(name, extension, path, keep);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: filedata_seeds FOLDER\n");
        return 2;
    }
    out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    PhotoData photo;
    photo.size = QSize(16, 12);
    photo.dateTimeOriginal = "2024:05:01 14:03:09";
    photo.dateTimeDigitized = "2024:05:01 14:03:10";
    photo.make = "Maker";
    photo.model = "Model X100";
    photo.iso = 400;
    Photo(QStringLiteral("camera.jpg"), Jpg, photo);
    Photo(QStringLiteral("camera.png"), Png, photo);
    Photo(QStringLiteral("camera.tif"), Tif, photo);
    Photo(QStringLiteral("camera-raw.tif"), Cr2, photo);
    PhotoData full = photo;
    full.fullExif = true;
    full.orientation = 6;
    Photo(QStringLiteral("full-exif.jpg"), Jpg, full);
    PhotoData odd = photo;
    odd.dateTimeOriginal = "0000:00:00 00:00:00";
    odd.dateTimeDigitized = "2024:13:45 25:61:61";
    odd.make.reset();
    odd.iso = 65535;
    Photo(QStringLiteral("odd-dates.jpg"), Jpg, odd);

    SongTags song;
    song.artist = QStringLiteral("Ærtist 歌手");
    song.album = QStringLiteral("Album");
    song.title = QStringLiteral("Title");
    song.genre = QStringLiteral("(13)");
    song.track = QStringLiteral("3/12");
    song.disc = QStringLiteral("2/3");
    song.year = QStringLiteral("2019-05-01");
    song.coverBytes = 200;
    Song(QStringLiteral("id3v24-utf16.mp3"), Mp3, song, true);
    SongTags v23 = song;
    v23.id3Version = 3;
    v23.encoding = TextEncoding::Latin1;
    v23.artist = QStringLiteral("Artist");
    v23.year = QStringLiteral("2019");
    v23.id3v1 = true;
    Song(QStringLiteral("id3v23-latin1-id3v1.mp3"), Mp3, v23);
    SongTags utf8 = song;
    utf8.encoding = TextEncoding::Utf8;
    utf8.hugeFrameBytes = 300;
    Song(QStringLiteral("id3v24-utf8.mp3"), Mp3, utf8, true);
    SongTags be = song;
    be.encoding = TextEncoding::Utf16BE;
    be.coverBytes = 0;
    Song(QStringLiteral("id3v24-utf16be.mp3"), Mp3, be, true);
    SongTags flac = song;
    flac.format = AudioFormat::Flac;
    Song(QStringLiteral("vorbis-comment.flac"), Flac, flac);
    SongTags ogg = song;
    ogg.format = AudioFormat::Ogg;
    Song(QStringLiteral("vorbis-comment.ogg"), Ogg, ogg);
    SongTags wav = song;
    wav.format = AudioFormat::Wav;
    wav.wavTags = WavTags::Both;
    Song(QStringLiteral("id3-and-info.wav"), Wav, wav);
    std::printf("%d seeds in %s\n", written, qPrintable(out));
    return 0;
}
