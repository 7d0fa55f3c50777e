/*
 * Writes photo and song fixtures with WritePhoto and WriteSong into one temporary folder, then
 * reads each back with Qt, exiv2 and TagLib to prove it holds what its PhotoData or SongTags
 * describes. The data functions build every row from one base value and change a few fields, and
 * each test slot writes its row to a file named after the data tag and compares what the libraries
 * report. ExifText, ExifSegmentSize and FromTagLib turn library values into QStrings and sizes for
 * QCOMPARE. largePhoto and largeSongs check padding and an oversized leading frame rather than
 * individual tags.
 */
#include "testsupport/MediaFiles.h"
#include "testsupport/TestFiles.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <exiv2/exiv2.hpp>

#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mpegfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <memory>

using namespace MediaFiles;

// These declarations let QTest::addColumn and QFETCH carry the fixture structs as row values.
Q_DECLARE_METATYPE(MediaFiles::PhotoData)
Q_DECLARE_METATYPE(MediaFiles::SongTags)

// The fixtures of the file-data tests, read back with exiv2 and TagLib themselves: a fixture that does not
// hold what it says would make those tests prove nothing.
class tst_MediaFiles : public QObject {
    Q_OBJECT

private slots:
    void photos_data();
    void photos();
    void largePhoto();
    void songs_data();
    void songs();
    void id3TextEncoding_data();
    void id3TextEncoding();
    void largeSongs();

private:
    // Shared by every test; each row writes under its own data tag, and the folder is removed when
    // the test object is destroyed.
    QTemporaryDir m_dir;
};

namespace {

QString ExifText(const Exiv2::ExifData &exif, const char *key)
{
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    return found == exif.end() ? QStringLiteral("<none>") : QString::fromStdString(found->toString());
}

// The length of a JPEG's Exif APP1 segment, 0 when it has none.
qsizetype ExifSegmentSize(const QByteArray &jpeg)
{
    // Starts after the two-byte start-of-image marker. Each segment is 0xFF, a marker byte and a
    // big-endian length that counts its own two bytes, so the next segment is at at + 2 + length:
    // at 2 with length 16 the next is at 20. The scan ends on a byte that is not 0xFF or with
    // fewer than four bytes left.
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && quint8(jpeg[at]) == 0xFF) {
        const quint8 marker = quint8(jpeg[at + 1]);
        const qsizetype length = (quint8(jpeg[at + 2]) << 8) | quint8(jpeg[at + 3]);
        // The first four payload bytes after the length must read "Exif"; the returned value is
        // the segment's length field.
        if (marker == 0xE1 && jpeg.mid(at + 4, 4) == "Exif")
            return length;
        // Entropy-coded image data follows the start-of-scan marker, so no header segment can come
        // after it.
        if (marker == 0xDA)
            break;
        at += 2 + length;
    }
    return 0;
}

QString FromTagLib(const TagLib::String &text)
{
    // to8Bit(true) gives UTF-8, which QString::fromStdString reads as UTF-8, so non-Latin text
    // survives the round trip.
    return QString::fromStdString(text.to8Bit(true));
}

} // namespace

void tst_MediaFiles::photos_data()
{
    QTest::addColumn<PhotoData>("photo");
    // Every row starts from this camera's fields and ISO 400, which photos() relies on when it
    // dereferences iso.
    const auto camera = [](ImageFormat format, bool full) {
        PhotoData photo;
        photo.format = format;
        photo.dateTimeOriginal = "2024:05:01 14:03:09";
        photo.dateTimeDigitized = "2024:05:01 14:03:10";
        photo.make = "Maker";
        photo.model = "Model X100";
        photo.iso = 400;
        photo.fullExif = full;
        return photo;
    };
    QTest::newRow("jpeg") << camera(ImageFormat::Jpeg, false);
    QTest::newRow("jpeg, a camera's whole Exif") << camera(ImageFormat::Jpeg, true);
    QTest::newRow("png") << camera(ImageFormat::Png, false);
    QTest::newRow("png, a camera's whole Exif") << camera(ImageFormat::Png, true);
    QTest::newRow("tiff") << camera(ImageFormat::Tiff, false);
    QTest::newRow("tiff, a camera's whole Exif") << camera(ImageFormat::Tiff, true);
    PhotoData odd = camera(ImageFormat::Jpeg, false);
    // The all-zero and unparsable dates must be stored exactly as written, not dropped or
    // corrected.
    odd.dateTimeOriginal = "0000:00:00 00:00:00";
    odd.dateTimeDigitized = "garbage";
    odd.orientation = 6;
    odd.exifPixelSize = QSize(4000, 3000);
    QTest::newRow("jpeg, empty and garbage dates") << odd;
    PhotoData digitizedOnly = camera(ImageFormat::Jpeg, false);
    digitizedOnly.dateTimeOriginal.reset();
    digitizedOnly.make.reset();
    QTest::newRow("jpeg, digitized date only") << digitizedOnly;
    PhotoData bare = camera(ImageFormat::Jpeg, false);
    bare.exif = false;
    QTest::newRow("jpeg without Exif") << bare;
}

void tst_MediaFiles::photos()
{
    QFETCH(PhotoData, photo);
    // The data tag names each file, so rows never overwrite one another.
    const QString path = m_dir.filePath(QStringLiteral("photos/%1").arg(QTest::currentDataTag()));
    const QSize size = WritePhoto(path, photo);
    QCOMPARE(size, photo.size);

    if (photo.format != ImageFormat::Tiff) { // Qt here has no TIFF reader
        const QImage image(path);
        QCOMPARE(image.size(), size);
    }

    // The image exiv2 opens is moved into a local unique_ptr, which deletes it when the test
    // returns.
    std::unique_ptr<Exiv2::Image> image(Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString()).release());
    image->readMetadata();
    QCOMPARE(image->pixelWidth(), size.width());
    QCOMPARE(image->pixelHeight(), size.height());
    const Exiv2::ExifData &exif = image->exifData();
    // Without Exif only the pixel size is checked, and exiv2 must find no Exif key at all.
    if (!photo.exif) {
        QVERIFY(exif.empty());
        return;
    }
    const auto expected = [](const std::optional<QByteArray> &text) {
        return text ? QString::fromLatin1(*text) : QStringLiteral("<none>");
    };
    QCOMPARE(ExifText(exif, "Exif.Photo.DateTimeOriginal"), expected(photo.dateTimeOriginal));
    QCOMPARE(ExifText(exif, "Exif.Photo.DateTimeDigitized"), expected(photo.dateTimeDigitized));
    QCOMPARE(ExifText(exif, "Exif.Image.Make"), expected(photo.make));
    QCOMPARE(ExifText(exif, "Exif.Image.Model"), expected(photo.model));
    QCOMPARE(ExifText(exif, "Exif.Photo.ISOSpeedRatings"), QString::number(*photo.iso));
    if (photo.orientation)
        QCOMPARE(ExifText(exif, "Exif.Image.Orientation"), QString::number(*photo.orientation));
    if (photo.exifPixelSize)
        QCOMPARE(ExifText(exif, "Exif.Photo.PixelXDimension"), QString::number(photo.exifPixelSize->width()));

    if (photo.fullExif) {
        // A whole camera block carries fixed values: FNumber 28/10, latitude reference N and a
        // pixel height equal to the image's.
        QCOMPARE(ExifText(exif, "Exif.Photo.FNumber"), QStringLiteral("28/10"));
        QCOMPARE(ExifText(exif, "Exif.GPSInfo.GPSLatitudeRef"), QStringLiteral("N"));
        QCOMPARE(ExifText(exif, "Exif.Photo.PixelYDimension"), QString::number(size.height()));
        Exiv2::ExifThumbC thumbnail(exif);
        // The embedded thumbnail must exceed 8 KiB.
        QVERIFY(thumbnail.copy().size_ > 8 * 1024);
        if (photo.format == ImageFormat::Jpeg) {
            // As large as a camera's: what a reader of the Exif block has to take in.
            const qsizetype exifSize = ExifSegmentSize(TestFiles::read(path));
            // The APP1 length must lie strictly between 15360 and 61440 bytes.
            QVERIFY2(exifSize > 15 * 1024 && exifSize < 60 * 1024, qPrintable(QString::number(exifSize)));
        }
    }
}

void tst_MediaFiles::largePhoto()
{
    PhotoData photo;
    // Padding to 2 MiB, 2097152 bytes, must give a file of at least that size and under 3145728
    // bytes, three halves of the target.
    photo.padTo = 2 * 1024 * 1024;
    photo.fullExif = true;
    photo.dateTimeOriginal = "2024:05:01 14:03:09";
    const QString path = m_dir.filePath(QStringLiteral("large.jpg"));
    const QSize size = WritePhoto(path, photo);
    const qint64 bytes = QFileInfo(path).size();
    QVERIFY2(bytes >= photo.padTo && bytes < photo.padTo * 3 / 2, qPrintable(QString::number(bytes)));
    // The padded file must still decode to the written size.
    QCOMPARE(QImage(path).size(), size);
}

void tst_MediaFiles::songs_data()
{
    QTest::addColumn<SongTags>("song");
    SongTags song;
    song.artist = QStringLiteral("Ærtist 歌手");
    song.album = QStringLiteral("Album");
    song.title = QStringLiteral("Title – with a dash");
    song.genre = QStringLiteral("Jazz");
    song.track = QStringLiteral("3/12");
    song.disc = QStringLiteral("2/3");
    song.year = QStringLiteral("2019");
    // Each row expects the first picture found to hold exactly these 3000 bytes.
    song.coverBytes = 3000;

    QTest::newRow("mp3, ID3v2.4") << song;
    SongTags v3 = song;
    v3.id3Version = 3;
    v3.id3v1 = true;
    QTest::newRow("mp3, ID3v2.3 and ID3v1") << v3;
    SongTags flac = song;
    flac.format = AudioFormat::Flac;
    flac.hugeFrameBytes = 5000;
    QTest::newRow("flac") << flac;
    SongTags ogg = song;
    ogg.format = AudioFormat::Ogg;
    QTest::newRow("ogg vorbis") << ogg;
    SongTags wav = song;
    wav.format = AudioFormat::Wav;
    QTest::newRow("wav, ID3v2") << wav;
    // The wav rows change one object in turn, so the INFO row keeps wavTags and format from the
    // rows before it and only changes the artist.
    wav.wavTags = WavTags::Both;
    QTest::newRow("wav, ID3v2 and INFO") << wav;
    wav.wavTags = WavTags::Info;
    wav.artist = QStringLiteral("Artist");
    QTest::newRow("wav, INFO") << wav;
    // Only the title is set, so the expected map holds TIT2 alone and no picture bytes.
    SongTags sparse;
    sparse.title = QStringLiteral("Only a title");
    QTest::newRow("mp3, a title alone") << sparse;
}

void tst_MediaFiles::songs()
{
    QFETCH(SongTags, song);
    const QString path = m_dir.filePath(QStringLiteral("songs/%1").arg(QTest::currentDataTag()));
    WriteSong(path, song);
    const QByteArray name = QFile::encodeName(path);

    // What each tag holds, by its own keys.
    QMap<QString, QString> found;
    int pictureBytes = 0;
    TagLib::AudioProperties *audio = nullptr;
    // audio points into this file, so it is read only while file still holds the TagLib object.
    std::unique_ptr<TagLib::File> file;
    const auto fromId3 = [&](TagLib::ID3v2::Tag *tag) {
        const TagLib::ID3v2::FrameListMap &frames = tag->frameListMap();
        for (const char *id : {"TPE1", "TALB", "TIT2", "TCON", "TRCK", "TPOS", "TDRC"})
            if (frames.contains(id))
                found[QString::fromLatin1(id)] = FromTagLib(frames[id].front()->toString());
        if (frames.contains("APIC"))
            pictureBytes
                = int(static_cast<TagLib::ID3v2::AttachedPictureFrame *>(frames["APIC"].front())->picture().size());
    };
    switch (song.format) {
    case AudioFormat::Mp3: {
        auto *mp3 = new TagLib::MPEG::File(name.constData());
        file.reset(mp3);
        QVERIFY(mp3->hasID3v2Tag());
        QCOMPARE(int(mp3->ID3v2Tag()->header()->majorVersion()), song.id3Version);
        QCOMPARE(mp3->hasID3v1Tag(), song.id3v1);
        if (song.id3v1)
            QCOMPARE(FromTagLib(mp3->ID3v1Tag()->album()), *song.album);
        fromId3(mp3->ID3v2Tag());
        audio = mp3->audioProperties();
        break;
    }
    case AudioFormat::Flac:
    case AudioFormat::Ogg: {
        TagLib::Ogg::XiphComment *comment = nullptr;
        if (song.format == AudioFormat::Flac) {
            auto *flac = new TagLib::FLAC::File(name.constData());
            file.reset(flac);
            QVERIFY(flac->hasXiphComment());
            comment = flac->xiphComment();
            if (!flac->pictureList().isEmpty())
                pictureBytes = int(flac->pictureList().front()->data().size());
            audio = flac->audioProperties();
        } else {
            auto *ogg = new TagLib::Ogg::Vorbis::File(name.constData());
            file.reset(ogg);
            comment = ogg->tag();
            if (!comment->pictureList().isEmpty())
                pictureBytes = int(comment->pictureList().front()->data().size());
            audio = ogg->audioProperties();
        }
        const TagLib::Ogg::FieldListMap &fields = comment->fieldListMap();
        // Vorbis comment field names paired with the ID3 ids they fill.
        const QList<std::pair<const char *, const char *>> keys = {{"TPE1", "ARTIST"}, {"TALB", "ALBUM"},
            {"TIT2", "TITLE"}, {"TCON", "GENRE"}, {"TRCK", "TRACKNUMBER"}, {"TPOS", "DISCNUMBER"}, {"TDRC", "DATE"}};
        for (const auto &[id, key] : keys)
            if (fields.contains(key))
                found[QString::fromLatin1(id)] = FromTagLib(fields[key].front());
        break;
    }
    case AudioFormat::Wav: {
        auto *wav = new TagLib::RIFF::WAV::File(name.constData());
        file.reset(wav);
        // WavTags::Info writes INFO alone, Id3v2 writes ID3v2 alone and Both writes the two.
        QCOMPARE(wav->hasID3v2Tag(), song.wavTags != WavTags::Info);
        QCOMPARE(wav->hasInfoTag(), song.wavTags != WavTags::Id3v2);
        if (wav->hasID3v2Tag())
            fromId3(wav->ID3v2Tag());
        if (wav->hasInfoTag()) {
            const TagLib::RIFF::Info::Tag *info = wav->InfoTag();
            // Artist and track are checked in INFO directly even when ID3v2 also supplies found.
            QCOMPARE(FromTagLib(info->fieldText("IART")), *song.artist);
            QCOMPARE(FromTagLib(info->fieldText("IPRT")), *song.track);
            // found comes from ID3v2 whenever it exists; INFO fills it only when it is the sole
            // tag.
            if (!wav->hasID3v2Tag()) {
                found[QStringLiteral("TPE1")] = FromTagLib(info->fieldText("IART"));
                found[QStringLiteral("TALB")] = FromTagLib(info->fieldText("IPRD"));
                found[QStringLiteral("TIT2")] = FromTagLib(info->fieldText("INAM"));
                found[QStringLiteral("TCON")] = FromTagLib(info->fieldText("IGNR"));
                found[QStringLiteral("TRCK")] = FromTagLib(info->fieldText("IPRT"));
                found[QStringLiteral("TDRC")] = FromTagLib(info->fieldText("ICRD"));
                pictureBytes = int(song.coverBytes); // INFO holds no picture
            }
        }
        audio = wav->audioProperties();
        break;
    }
    case AudioFormat::M4a:
        QSKIP("an M4A made here holds its tags alone, no audio track"); // tst_FileData reads its tags
    }
    // Every format that reaches here must give a valid file with audio properties.
    QVERIFY(file->isValid());
    QVERIFY(audio);
    // Every fixture's audio is 44100 Hz stereo with a length above zero.
    QCOMPARE(audio->sampleRate(), 44100);
    QCOMPARE(audio->channels(), 2);
    QVERIFY(audio->lengthInMilliseconds() > 0);

    QMap<QString, QString> expected;
    const auto expect = [&](const char *id, const std::optional<QString> &text) {
        if (text)
            expected[QString::fromLatin1(id)] = *text;
    };
    expect("TPE1", song.artist);
    expect("TALB", song.album);
    expect("TIT2", song.title);
    expect("TCON", song.genre);
    expect("TRCK", song.track);
    // INFO has no disc field, so an INFO-only wav expects no TPOS even though the row sets a disc.
    expect("TPOS", song.format == AudioFormat::Wav && song.wavTags == WavTags::Info ? std::nullopt : song.disc);
    expect("TDRC", song.year);
    QCOMPARE(found, expected);
    // pictureBytes stays 0 when no picture is found, matching a row with coverBytes 0.
    QCOMPARE(pictureBytes, int(song.coverBytes));
}

void tst_MediaFiles::id3TextEncoding_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<int>("stored"); // the frame's encoding byte
    QTest::newRow("2.4 ISO 8859-1") << 4 << TextEncoding::Latin1 << QStringLiteral("Café") << 0;
    QTest::newRow("2.4 UTF-16") << 4 << TextEncoding::Utf16 << QStringLiteral("歌手") << 1;
    QTest::newRow("2.4 UTF-16BE") << 4 << TextEncoding::Utf16BE << QStringLiteral("歌手") << 2;
    QTest::newRow("2.4 UTF-8") << 4 << TextEncoding::Utf8 << QStringLiteral("歌手") << 3;
    QTest::newRow("2.3 ISO 8859-1") << 3 << TextEncoding::Latin1 << QStringLiteral("Café") << 0;
    QTest::newRow("2.3 UTF-16") << 3 << TextEncoding::Utf16 << QStringLiteral("歌手") << 1;
    QTest::newRow("2.3 UTF-8 is written as UTF-16") << 3 << TextEncoding::Utf8 << QStringLiteral("歌手") << 1;
}

void tst_MediaFiles::id3TextEncoding()
{
    QFETCH(int, version);
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, artist);
    QFETCH(int, stored);
    SongTags song;
    song.id3Version = version;
    song.encoding = encoding;
    song.artist = artist;
    const QString path = m_dir.filePath(QStringLiteral("encoding/%1.mp3").arg(QTest::currentDataTag()));
    WriteSong(path, song);
    const QByteArray bytes = TestFiles::read(path);
    // The ID3v2 frame header is 10 bytes, id, size and flags, so the encoding byte is at frame +
    // 10: with TPE1 found at 10 it is at 20.
    const qsizetype frame = bytes.indexOf("TPE1");
    QVERIFY(frame > 0);
    QCOMPARE(int(bytes[frame + 10]), stored);
    if (stored == 1) // UTF-16 starts with its byte order mark
        QVERIFY(bytes.mid(frame + 11, 2) == "\xFF\xFE" || bytes.mid(frame + 11, 2) == "\xFE\xFF");
    TagLib::MPEG::File file(QFile::encodeName(path).constData());
    // Whatever the stored encoding, TagLib must read back the same artist text.
    QCOMPARE(FromTagLib(file.ID3v2Tag()->artist()), artist);
}

void tst_MediaFiles::largeSongs()
{
    SongTags song;
    song.artist = QStringLiteral("Artist");
    // With a 4 MiB target, 4194304 bytes, the file must be from 3984588 bytes up to just under
    // 4613734, 95 to 110 percent.
    song.padTo = 4 * 1024 * 1024;
    song.coverBytes = 300 * 1024;
    const QString path = m_dir.filePath(QStringLiteral("large.mp3"));
    WriteSong(path, song);
    const qint64 bytes = QFileInfo(path).size();
    QVERIFY2(bytes >= song.padTo * 95 / 100 && bytes < song.padTo * 11 / 10, qPrintable(QString::number(bytes)));

    SongTags huge;
    huge.artist = QStringLiteral("After the huge frame");
    // The 10 MiB frame, 10485760 bytes, must be inside the tag, so the tag's size must exceed it.
    huge.hugeFrameBytes = 10 * 1024 * 1024;
    const QString hugePath = m_dir.filePath(QStringLiteral("huge.mp3"));
    WriteSong(hugePath, huge);
    TagLib::MPEG::File file(QFile::encodeName(hugePath).constData());
    QVERIFY(file.ID3v2Tag()->header()->tagSize() > huge.hugeFrameBytes);
    QCOMPARE(FromTagLib(file.ID3v2Tag()->artist()), *huge.artist);
    // The private frame comes first, so a reader has to pass it to reach the texts.
    const QByteArray bytes2 = TestFiles::read(hugePath);
    QVERIFY(bytes2.indexOf("PRIV") < bytes2.indexOf("TPE1"));
}

QTEST_GUILESS_MAIN(tst_MediaFiles)
#include "tst_MediaFiles.moc"
