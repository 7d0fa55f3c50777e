/*
 * Writes picture and song files for tests, with the sizes and tags a test asks for. Pictures are
 * noise over a gradient, seeded from the file name; Qt encodes them as JPEG or PNG, or they are
 * built by hand as a TIFF, and they are then given Exif data through exiv2 when the test asks for
 * it. Songs are first written as silent streams built byte by byte (MP3, FLAC, WAVE, Ogg Vorbis,
 * or a bare M4A shell). They are then reopened with TagLib to add their tags and cover, and the
 * stream's length is chosen so that the finished file comes out near padTo. Every failure ends the
 * process through Fail.
 */
#include "MediaFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <taglib/id3v1tag.h>

#include <exiv2/exiv2.hpp>

#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/privateframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace MediaFiles {

namespace {

// qFatal ends the process, so a test never goes on with a half-made file, and callers rely on Fail
// never returning.
[[noreturn]] void Fail(const QString &path, const QString &why)
{
    qFatal("MediaFiles: cannot make %s: %s", qPrintable(path), qPrintable(why));
}

void MakeParent(const QString &path)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        Fail(path, QStringLiteral("cannot make its folder"));
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    MakeParent(path);
    QFile file(path);
    // A short write counts as a failure, just as a failed open does.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        Fail(path, file.errorString());
}

// xorshift32: fast, and the same bytes for the same seed everywhere.
quint32 Next(quint32 &state)
{
    // The shifts 13, 17 and 5 are the usual xorshift32 triple. A state of zero would stay zero for
    // ever.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

QImage NoisyImage(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    // Setting the lowest bit keeps the state from starting at zero, which xorshift would never
    // leave.
    quint32 state = seed | 1;
    for (int y = 0; y < size.height(); ++y) {
        // Format_RGB32 stores each pixel as one 32-bit word, so a scan line can be filled as an
        // array of quint32.
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        // A gradient under the noise, so the picture is not pure noise to the encoder either.
        for (int x = 0; x < size.width(); ++x)
            line[x] = 0xFF000000u | (Next(state) & 0x003F3F3Fu) | (quint32(x * 255 / std::max(1, size.width())) << 16)
                | (quint32(y * 255 / std::max(1, size.height())) << 8);
    }
    return image;
}

QByteArray Encode(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Writing into a QBuffer keeps the encoded file in memory, and an empty array tells the caller
    // that the encoder failed.
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        return {};
    return bytes;
}

void PutLE16(QByteArray &bytes, quint16 value)
{
    // Low byte first: 0x1234 becomes the bytes 34 12.
    bytes.append(char(value & 0xFF));
    bytes.append(char(value >> 8));
}

void PutLE32(QByteArray &bytes, quint32 value)
{
    PutLE16(bytes, quint16(value & 0xFFFF));
    PutLE16(bytes, quint16(value >> 16));
}

// An uncompressed RGB TIFF, little-endian, one strip: what exiv2 needs to add its Exif data to.
QByteArray TiffBytes(const QImage &image)
{
    const quint32 width = quint32(image.width());
    const quint32 height = quint32(image.height());
    const quint32 pixelBytes = width * height * 3;
    struct Entry {
        quint16 tag, type;
        quint32 count, value;
    };
    const quint32 ifdOffset = 8;
    const quint16 entryCount = 10;
    // The IFD starts right after the 8-byte header and takes 2 bytes of count, 12 per entry and 4
    // for the next-IFD offset. That makes 8 + 2 + 120 + 4 = 134, where the three BitsPerSample
    // values go, and the pixels follow their 6 bytes at 140.
    const quint32 bitsOffset = ifdOffset + 2 + entryCount * 12 + 4;
    const quint32 pixelsOffset = bitsOffset + 6;
    // The entries are listed in rising tag order, as TIFF requires.
    const Entry entries[entryCount] = {
        {256, 4, 1, width}, // ImageWidth
        {257, 4, 1, height}, // ImageLength
        {258, 3, 3, bitsOffset}, // BitsPerSample 8,8,8
        {259, 3, 1, 1}, // Compression: none
        {262, 3, 1, 2}, // PhotometricInterpretation: RGB
        {273, 4, 1, pixelsOffset}, // StripOffsets
        {277, 3, 1, 3}, // SamplesPerPixel
        {278, 4, 1, height}, // RowsPerStrip
        {279, 4, 1, pixelBytes}, // StripByteCounts
        {284, 3, 1, 1}, // PlanarConfiguration: chunky
    };
    // "II" marks little-endian order and '*' (42) is the TIFF magic number.
    QByteArray bytes("II*\0", 4);
    PutLE32(bytes, ifdOffset);
    PutLE16(bytes, entryCount);
    for (const Entry &entry : entries) {
        PutLE16(bytes, entry.tag);
        PutLE16(bytes, entry.type);
        PutLE32(bytes, entry.count);
        // A value of 4 bytes or fewer is stored in the entry itself; a single SHORT goes in the
        // first two bytes and two zero bytes pad the rest.
        if (entry.type == 3 && entry.count == 1) { // a SHORT sits in the first two bytes
            PutLE16(bytes, quint16(entry.value));
            PutLE16(bytes, 0);
        } else {
            PutLE32(bytes, entry.value);
        }
    }
    PutLE32(bytes, 0); // no next IFD
    // The three BitsPerSample values, placed at bitsOffset.
    for (int i = 0; i < 3; ++i)
        PutLE16(bytes, 8);
    // Pixels go row after row as R, G and B bytes with no padding, which matches the single strip
    // of width * height * 3 bytes.
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            bytes.append(char(qRed(line[x])));
            bytes.append(char(qGreen(line[x])));
            bytes.append(char(qBlue(line[x])));
        }
    }
    return bytes;
}

void SetAscii(Exiv2::ExifData &exif, const char *key, const QByteArray &text)
{
    Exiv2::AsciiValue value;
    // This setter goes through add, while the rational and short setters use operator[], which
    // creates the key's entry if it is missing.
    value.read(text.toStdString());
    exif.add(Exiv2::ExifKey(key), &value);
}

void SetRational(Exiv2::ExifData &exif, const char *key, const char *text)
{
    Exiv2::URationalValue value;
    // The text holds one or more numerator/denominator pairs separated by spaces; the GPS values
    // below use three.
    value.read(text);
    exif[key].setValue(&value);
}

void SetShort(Exiv2::ExifData &exif, const char *key, int number)
{
    // Assigning a uint16_t makes the entry an unsigned short value.
    exif[key] = uint16_t(number);
}

void AddCameraData(Exiv2::ExifData &exif, QSize size)
{
    SetRational(exif, "Exif.Photo.ExposureTime", "1/250");
    SetRational(exif, "Exif.Photo.FNumber", "28/10");
    SetShort(exif, "Exif.Photo.ExposureProgram", 3);
    SetRational(exif, "Exif.Photo.FocalLength", "350/10");
    SetShort(exif, "Exif.Photo.FocalLengthIn35mmFilm", 52);
    SetShort(exif, "Exif.Photo.Flash", 16);
    SetShort(exif, "Exif.Photo.MeteringMode", 5);
    SetShort(exif, "Exif.Photo.WhiteBalance", 0);
    SetShort(exif, "Exif.Photo.ColorSpace", 1);
    Exiv2::RationalValue bias;
    // Exposure bias may be negative, so it needs the signed RationalValue.
    bias.read("-1/3");
    exif["Exif.Photo.ExposureBiasValue"].setValue(&bias);
    SetAscii(exif, "Exif.Photo.LensModel", "Zoom Lens 24-70mm f/2.8");
    SetAscii(exif, "Exif.Photo.LensMake", "Lens Maker");
    SetAscii(exif, "Exif.Photo.BodySerialNumber", "0123456789");
    SetAscii(exif, "Exif.Photo.SubSecTimeOriginal", "42");
    SetAscii(exif, "Exif.Image.Software", "Firmware Version 1.2.3");
    SetAscii(exif, "Exif.Image.Artist", "Photographer");
    SetAscii(exif, "Exif.Image.Copyright", "Copyright, Photographer, 2024");
    SetRational(exif, "Exif.Image.XResolution", "300/1");
    SetRational(exif, "Exif.Image.YResolution", "300/1");
    SetShort(exif, "Exif.Image.ResolutionUnit", 2);
    SetShort(exif, "Exif.Image.YCbCrPositioning", 2);
    Exiv2::DataValue version(Exiv2::undefined);
    // ExifVersion is four bytes of type UNDEFINED, and byte order has no meaning for single bytes.
    version.read(reinterpret_cast<const Exiv2::byte *>("0231"), 4, Exiv2::invalidByteOrder);
    exif["Exif.Photo.ExifVersion"].setValue(&version);

    Exiv2::DataValue gpsVersion(Exiv2::unsignedByte);
    // Four unsigned bytes, read from text separated by spaces.
    gpsVersion.read("2 3 0 0");
    exif["Exif.GPSInfo.GPSVersionID"].setValue(&gpsVersion);
    SetAscii(exif, "Exif.GPSInfo.GPSLatitudeRef", "N");
    // Degrees, minutes and seconds as three rationals; 2400/100 is 24 seconds.
    SetRational(exif, "Exif.GPSInfo.GPSLatitude", "48/1 51/1 2400/100");
    SetAscii(exif, "Exif.GPSInfo.GPSLongitudeRef", "E");
    SetRational(exif, "Exif.GPSInfo.GPSLongitude", "2/1 21/1 300/100");
    SetRational(exif, "Exif.GPSInfo.GPSAltitude", "35/1");
    SetRational(exif, "Exif.GPSInfo.GPSTimeStamp", "12/1 3/1 9/1");
    SetAscii(exif, "Exif.GPSInfo.GPSDateStamp", "2024:05:01");

    // A camera's maker note runs to kilobytes; a UserComment of that size weighs the same to a reader.
    QByteArray comment("ASCII\0\0\0", 8);
    quint32 state = 12345;
    // Adds letters A to Z from xorshift with a fixed seed until the comment reaches 6 KB, so every
    // run writes the same comment.
    while (comment.size() < 6 * 1024)
        comment.append(char('A' + Next(state) % 26));
    Exiv2::DataValue userComment(Exiv2::undefined);
    userComment.read(
        reinterpret_cast<const Exiv2::byte *>(comment.constData()), long(comment.size()), Exiv2::invalidByteOrder);
    exif["Exif.Photo.UserComment"].setValue(&userComment);

    // A thumbnail of about 10 KB in IFD1, as cameras write one.
    const QImage small = NoisyImage(QSize(160, 120), 777).scaled(160, 120);
    // Raises the quality in steps of 10 from 60 until the JPEG is at least 9 KB or the quality
    // reaches 100.
    QByteArray thumb = Encode(small, "JPEG", 60);
    for (int quality = 60; thumb.size() < 9 * 1024 && quality < 100; quality += 10)
        thumb = Encode(small, "JPEG", quality);
    // ExifThumb writes into the same ExifData, so it has to run before setExifData is called in
    // SetExif.
    Exiv2::ExifThumb thumbnail(exif);
    // The thumbnail's resolution is 72 by 72 with unit 2, which is inches.
    thumbnail.setJpegThumbnail(reinterpret_cast<const Exiv2::byte *>(thumb.constData()), long(thumb.size()),
        Exiv2::URational(72, 1), Exiv2::URational(72, 1), 2);
    (void)size;
}

void SetExif(const QString &path, const PhotoData &photo, QSize size)
{
    try {
        // Reopens the file just written. The ExifData built here starts empty, so only the tags
        // set below end up in the file.
        std::unique_ptr<Exiv2::Image> image(Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString()).release());
        image->readMetadata();
        Exiv2::ExifData exif;
        if (photo.make)
            SetAscii(exif, "Exif.Image.Make", *photo.make);
        if (photo.model)
            SetAscii(exif, "Exif.Image.Model", *photo.model);
        // The orientation is written when the test gives one; with fullExif and no orientation
        // given, 1 is written.
        if (photo.orientation)
            SetShort(exif, "Exif.Image.Orientation", *photo.orientation);
        else if (photo.fullExif)
            SetShort(exif, "Exif.Image.Orientation", 1);
        if (photo.dateTime)
            SetAscii(exif, "Exif.Image.DateTime", *photo.dateTime);
        if (photo.dateTimeOriginal)
            SetAscii(exif, "Exif.Photo.DateTimeOriginal", *photo.dateTimeOriginal);
        if (photo.dateTimeDigitized)
            SetAscii(exif, "Exif.Photo.DateTimeDigitized", *photo.dateTimeDigitized);
        if (photo.iso)
            SetShort(exif, "Exif.Photo.ISOSpeedRatings", *photo.iso);
        // The pixel dimensions take an explicit size when one is given, the real picture size with
        // fullExif, and are left out otherwise, so a test can make them disagree with the picture.
        const std::optional<QSize> pixels = photo.exifPixelSize ? photo.exifPixelSize
            : photo.fullExif                                    ? std::optional<QSize>(size)
                                                                : std::nullopt;
        if (pixels) {
            exif["Exif.Photo.PixelXDimension"] = uint32_t(pixels->width());
            exif["Exif.Photo.PixelYDimension"] = uint32_t(pixels->height());
        }
        if (photo.fullExif)
            AddCameraData(exif, size);
        image->setExifData(exif);
        image->writeMetadata();
    } catch (const Exiv2::AnyError &error) {
        Fail(path, QString::fromStdString(error.what()));
    }
}

} // namespace

QByteArray Noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Multiplying by 2654435761 spreads nearby seeds apart, and the +1 moves seed 0 to state 1.
    quint32 state = seed * 2654435761u + 1;
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(Next(state));
    return bytes;
}

QSize WritePhoto(const QString &path, const PhotoData &photo)
{
    // A function-local static runs the lambda only once, on the first photo, to limit exiv2's log
    // to errors.
    static const bool quiet = [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::error);
        return true;
    }();
    (void)quiet;
    QSize size = photo.size;
    // The noise follows the file's name (FNV-1a), so the same call makes the same bytes.
    quint32 seed = 2166136261u;
    for (char c : QFileInfo(path).fileName().toUtf8())
        seed = (seed ^ quint8(c)) * 16777619u;
    QByteArray bytes;
    switch (photo.format) {
    case ImageFormat::Jpeg: {
        // Quality 100 when padding, since it gives the most bytes per pixel.
        const int quality = photo.padTo > 0 ? 100 : 90;
        bytes = Encode(NoisyImage(size, seed), "JPEG", quality);
        // Grow the picture until it is large enough: the bytes per pixel hardly change with the size.
        for (int attempt = 0; attempt < 4 && photo.padTo > 0 && bytes.size() < photo.padTo; ++attempt) {
            // Bytes grow with the pixel count, so each side scales by the square root of wanted
            // over got, plus a 2 % margin. For 100 KB wanted and 25 KB got, sqrt(4) * 1.02 = 2.04,
            // so 640×480 becomes 1306×980. After 4 attempts the file may still fall short of
            // padTo.
            const double scale = std::sqrt(double(photo.padTo) / double(std::max<qsizetype>(1, bytes.size()))) * 1.02;
            size = QSize(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)));
            bytes = Encode(NoisyImage(size, seed), "JPEG", quality);
        }
        break;
    }
    case ImageFormat::Png:
        bytes = Encode(NoisyImage(size, seed), "PNG", -1);
        break;
    case ImageFormat::Tiff:
        bytes = TiffBytes(NoisyImage(size, seed));
        break;
    }
    // Encode returns an empty array when Qt's writer fails.
    if (bytes.isEmpty())
        Fail(path, QStringLiteral("the image writer failed"));
    WriteBytes(path, bytes);
    // The Exif data goes in after the file is on disk, because SetExif edits that file, and it
    // uses the size that was actually written.
    if (photo.exif)
        SetExif(path, photo, size);
    // Returns the size actually written, which differs from photo.size when JPEG padding grew the
    // picture.
    return size;
}

namespace {

// Silent MPEG-1 Layer III frames: 128 kbit/s, 44.1 kHz, joint stereo, no CRC, each 417 bytes (the
// header, 32 bytes of side information saying "no audio data", and zeros).
QByteArray SilentMp3(qint64 frames)
{
    // At 128 kbit/s and 44.1 kHz a frame without padding holds 144 * 128000 / 44100 = 417.96
    // bytes, truncated to 417.
    constexpr int frameSize = 417;
    QByteArray frame(frameSize, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0x64);
    QByteArray bytes;
    // Reserving once avoids repeated growth for files of many megabytes.
    bytes.reserve(frameSize * frames);
    for (qint64 i = 0; i < frames; ++i)
        bytes.append(frame);
    return bytes;
}

quint8 Crc8(const QByteArray &bytes)
{
    // CRC-8 with polynomial 0x07, starting at 0 and working from the most significant bit, as FLAC
    // uses after a frame header.
    quint8 crc = 0;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? quint8((crc << 1) ^ 0x07) : quint8(crc << 1);
    }
    return crc;
}

quint16 Crc16(const QByteArray &bytes)
{
    // CRC-16 with polynomial 0x8005, starting at 0 and working from the most significant bit,
    // computed over the whole frame as FLAC's frame footer.
    quint16 crc = 0;
    for (char c : bytes) {
        crc ^= quint16(quint8(c) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x8005) : quint16(crc << 1);
    }
    return crc;
}

void PutBE(QByteArray &bytes, quint64 value, int count)
{
    // Writes the low `count` bytes of value, most significant first, and drops any higher bytes:
    // PutBE(x, 34, 3) writes 00 00 22.
    for (int i = count - 1; i >= 0; --i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

// Samples per channel in each frame; the STREAMINFO block sizes and the sample total also use it.
constexpr int FlacBlock = 4096;

// One FLAC frame of silence: 4096 samples, 44.1 kHz, two independent channels of 16 bits, each a
// VERBATIM subframe (so the file has the size of real audio), with the header's CRC-8 and the frame's
// CRC-16.
QByteArray SilentFlacFrame(quint32 number)
{
    QByteArray frame;
    frame.append(char(0xFF));
    frame.append(char(0xF8)); // fixed block size
    frame.append(char(0xC9)); // block size 4096, 44.1 kHz
    frame.append(char(0x18)); // left/right, 16 bits per sample
    // The frame number in UTF-8's coding (below 2^11 here).
    if (number < 0x80) {
        frame.append(char(number));
    } else {
        frame.append(char(0xC0 | (number >> 6)));
        frame.append(char(0x80 | (number & 0x3F)));
    }
    // The CRC-8 covers only the header bytes written so far, so it has to come before any
    // subframe.
    frame.append(char(Crc8(frame)));
    for (int channel = 0; channel < 2; ++channel) {
        frame.append(char(0x02)); // VERBATIM, no wasted bits
        // 4096 samples of 2 bytes each, all zero.
        frame.append(QByteArray(FlacBlock * 2, '\0'));
    }
    // The CRC-16 covers everything written before it, the header and its CRC-8 included.
    PutBE(frame, Crc16(frame), 2);
    return frame;
}

QByteArray FlacStream(qint64 frames, qint64 applicationBytes)
{
    QByteArray bytes("fLaC");
    // STREAMINFO
    bytes.append(char(applicationBytes > 0 ? 0x00 : 0x80));
    // The STREAMINFO body is 34 bytes long.
    PutBE(bytes, 34, 3);
    PutBE(bytes, FlacBlock, 2);
    PutBE(bytes, FlacBlock, 2);
    PutBE(bytes, 0, 3); // smallest frame: unknown
    PutBE(bytes, 0, 3); // largest frame: unknown
    // 44100 Hz (20 bits), 2 channels (3 bits, less one), 16 bits (5 bits, less one), samples (36 bits)
    const quint64 samples = quint64(frames) * FlacBlock;
    // Packs the fields into 64 bits: the rate in the top 20 bits, channels − 1 = 1 in the next 3,
    // bits − 1 = 15 in the next 5, and the sample count in the low 36. Ten frames give 40960
    // samples.
    const quint64 packed = (quint64(44100) << 44) | (quint64(1) << 41) | (quint64(15) << 36) | samples;
    PutBE(bytes, packed, 8);
    bytes.append(QByteArray(16, '\0')); // MD5 of the audio: unknown
    if (applicationBytes > 0) {
        // Block type 2 with the last-block flag set.
        bytes.append(char(0x80 | 2)); // APPLICATION, the last block before the tags TagLib adds
        // The length counts the 4-byte application ID "test" plus the noise.
        PutBE(bytes, quint64(applicationBytes + 4), 3);
        bytes.append("test");
        bytes.append(Noise(applicationBytes, 99));
    }
    for (qint64 i = 0; i < frames; ++i)
        bytes.append(SilentFlacFrame(quint32(i)));
    return bytes;
}

QByteArray WavStream(qint64 dataBytes)
{
    // Rounds down to whole 4-byte frames of two 16-bit channels, so 1001 becomes 1000.
    dataBytes &= ~qint64(3);
    QByteArray bytes("RIFF");
    // The RIFF size is the file length less 8: "WAVE" (4), the fmt chunk's header and body (8 +
    // 16), and the data chunk's header (8) plus the samples.
    PutLE32(bytes, quint32(4 + 8 + 16 + 8 + dataBytes));
    bytes.append("WAVEfmt ");
    PutLE32(bytes, 16);
    PutLE16(bytes, 1); // PCM
    PutLE16(bytes, 2); // channels
    PutLE32(bytes, 44100);
    PutLE32(bytes, 44100 * 4); // bytes per second
    PutLE16(bytes, 4); // bytes per frame
    PutLE16(bytes, 16); // bits per sample
    bytes.append("data");
    PutLE32(bytes, quint32(dataBytes));
    bytes.append(QByteArray(dataBytes, '\0'));
    return bytes;
}

quint32 OggCrc(const QByteArray &bytes)
{
    // Ogg's CRC-32: polynomial 0x04C11DB7, starting at 0, unreflected and with no final xor.
    quint32 crc = 0;
    for (char c : bytes) {
        crc ^= quint32(quint8(c)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// One Ogg page holding whole packets (each below 255 * 255 bytes in all).
QByteArray OggPage(const QList<QByteArray> &packets, quint8 flags, quint64 granule, quint32 sequence)
{
    QByteArray segments;
    QByteArray body;
    for (const QByteArray &packet : packets) {
        // Lacing splits a packet into 255-byte segments and ends it with a segment below 255, so a
        // packet of exactly 255 bytes takes a 255 and a 0. A 4000-byte packet takes 15 × 255 +
        // 175, which is 16 segments.
        for (qsizetype left = packet.size();; left -= 255) {
            segments.append(char(std::min<qsizetype>(left, 255)));
            if (left < 255)
                break;
        }
        body.append(packet);
    }
    // The segment count is a single header byte, so 255 is the limit.
    if (segments.size() > 255)
        qFatal("MediaFiles: an Ogg page of more than 255 segments");
    QByteArray page("OggS");
    // Version 0, then the header-type flags: 0x02 begins the stream and 0x04 ends it.
    page.append(char(0));
    page.append(char(flags));
    // The granule position as 64 bits, low word first.
    PutLE32(page, quint32(granule & 0xFFFFFFFF));
    PutLE32(page, quint32(granule >> 32));
    PutLE32(page, 0x56454C4D); // the stream's serial number
    PutLE32(page, sequence);
    PutLE32(page, 0); // the CRC, set below
    page.append(char(segments.size()));
    page.append(segments);
    page.append(body);
    // The CRC is computed with its own field still zero, then written little-endian at offset 22,
    // where that field sits.
    const quint32 crc = OggCrc(page);
    for (int i = 0; i < 4; ++i)
        page[22 + i] = char((crc >> (8 * i)) & 0xFF);
    return page;
}

QByteArray OggVorbisStream(qint64 audioBytes)
{
    QByteArray identification("\x01vorbis", 7);
    PutLE32(identification, 0); // version
    identification.append(char(2)); // channels
    PutLE32(identification, 44100);
    PutLE32(identification, 0); // largest bit rate: unset
    PutLE32(identification, 128000); // nominal bit rate
    PutLE32(identification, 0); // smallest bit rate: unset
    // Two 4-bit exponents share one byte: the low nibble 8 gives 256 and the high nibble 11 gives
    // 2048.
    identification.append(char(0xB8)); // block sizes 256 and 2048
    identification.append(char(1)); // framing
    QByteArray comment("\x03vorbis", 7);
    // The vendor string's length, 4, followed by the vendor "test".
    PutLE32(comment, 4);
    comment.append("test");
    PutLE32(comment, 0); // no fields yet
    comment.append(char(1));
    QByteArray setup("\x05vorbis", 7);
    // The setup packet is only its type byte, "vorbis" and 32 zero bytes.
    setup.append(QByteArray(32, '\0'));

    // The identification packet gets a page to itself, and the comment and setup packets share the
    // second page.
    QByteArray bytes = OggPage({identification}, 0x02, 0, 0);
    bytes.append(OggPage({comment, setup}, 0x00, 0, 1));
    // Audio packets of 4000 bytes, 15 a page (240 segments of the 255 a page can have), a second a page;
    // the last page ends the stream.
    const qint64 packets = std::max<qint64>(1, audioBytes / 4000);
    // Rounds up: 31 packets fill 3 pages, holding 15, 15 and 1.
    const qint64 pages = (packets + 14) / 15;
    for (qint64 i = 0; i < pages; ++i) {
        const QList<QByteArray> page(std::min<qint64>(15, packets - i * 15), QByteArray(4000, char(0x00)));
        // Sequence numbers continue from the two header pages, so they start at 2; the granule
        // grows by 44100 samples with each page.
        bytes.append(OggPage(page, i + 1 == pages ? 0x04 : 0x00, quint64(i + 1) * 44100, quint32(i + 2)));
    }
    return bytes;
}

TagLib::String Text(const QString &text)
{
    // Goes through UTF-8 so that any QString reaches TagLib unchanged.
    return TagLib::String(text.toStdString(), TagLib::String::UTF8);
}

TagLib::String::Type TagLibEncoding(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Latin1:
        return TagLib::String::Latin1;
    case TextEncoding::Utf16:
        return TagLib::String::UTF16;
    case TextEncoding::Utf16BE:
        return TagLib::String::UTF16BE;
    case TextEncoding::Utf8:
        return TagLib::String::UTF8;
    }
    // Reached only for a value outside the enum.
    return TagLib::String::UTF16;
}

QByteArray Cover(qint64 size)
{
    // A JPEG's start marker, then noise: the reader never decodes it.
    QByteArray bytes = QByteArray::fromHex("FFD8FFE0") + Noise(std::max<qint64>(0, size - 4), 5);
    // Trims to the exact size; for sizes below 4 the marker itself is cut short.
    return bytes.left(size);
}

void FillId3v2(TagLib::ID3v2::Tag *tag, const SongTags &song)
{
    const TagLib::String::Type encoding = TagLibEncoding(song.encoding);
    // A PRIV frame full of noise makes the tag as large as the test needs.
    if (song.hugeFrameBytes > 0) {
        auto *frame = new TagLib::ID3v2::PrivateFrame();
        frame->setOwner("test");
        const QByteArray data = Noise(song.hugeFrameBytes, 7);
        frame->setData(TagLib::ByteVector(data.constData(), uint(data.size())));
        tag->addFrame(frame);
    }
    const auto addText = [&](const char *id, const std::optional<QString> &text) {
        if (!text)
            return;
        // Each text frame uses the song's chosen encoding, and the tag owns the frame once it has
        // been added.
        auto *frame = new TagLib::ID3v2::TextIdentificationFrame(TagLib::ByteVector(id), encoding);
        frame->setText(Text(*text));
        tag->addFrame(frame);
    };
    addText("TPE1", song.artist);
    addText("TALB", song.album);
    addText("TIT2", song.title);
    addText("TCON", song.genre);
    addText("TRCK", song.track);
    addText("TPOS", song.disc);
    addText("TDRC", song.year);
    if (song.coverBytes > 0) {
        auto *frame = new TagLib::ID3v2::AttachedPictureFrame();
        frame->setTextEncoding(encoding);
        frame->setMimeType("image/jpeg");
        frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        frame->setDescription("cover");
        const QByteArray data = Cover(song.coverBytes);
        frame->setPicture(TagLib::ByteVector(data.constData(), uint(data.size())));
        tag->addFrame(frame);
    }
}

TagLib::ID3v2::Version Id3Version(const SongTags &song)
{
    // Version 3 gives ID3v2.3, and any other number gives ID3v2.4.
    return song.id3Version == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
}

void WriteMp3(const QString &path, const SongTags &song)
{
    // A guess at the tags' size, so that audio plus tags come near padTo.
    const qint64 tagGuess = song.coverBytes + song.hugeFrameBytes + 2048;
    // At least 40 frames, which is 16680 bytes. A padTo of 1048576 with no cover or huge frame
    // gives (1048576 − 2048) / 417 = 2509 frames.
    const qint64 frames = std::max<qint64>(40, (song.padTo - tagGuess) / 417);
    WriteBytes(path, SilentMp3(frames));
    // The false skips reading the audio properties.
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    if (!file.isValid())
        Fail(path, QStringLiteral("TagLib cannot open the MPEG stream"));
    FillId3v2(file.ID3v2Tag(true), song);
    int tags = TagLib::MPEG::File::ID3v2;
    if (song.id3v1) {
        TagLib::ID3v1::Tag *v1 = file.ID3v1Tag(true);
        if (song.artist)
            v1->setArtist(Text(*song.artist));
        if (song.album)
            v1->setAlbum(Text(*song.album));
        if (song.title)
            v1->setTitle(Text(*song.title));
        if (song.track)
            v1->setTrack(song.track->toUInt());
        if (song.year)
            v1->setYear(song.year->left(4).toUInt());
        tags |= TagLib::MPEG::File::ID3v1;
    }
    // StripOthers drops any tag kinds not listed in `tags`, and DoNotDuplicate leaves the ID3v1
    // tag with only the fields set above.
    if (!file.save(tags, TagLib::File::StripOthers, Id3Version(song), TagLib::File::DoNotDuplicate))
        Fail(path, QStringLiteral("TagLib cannot save the ID3 tags"));
}

// The song's texts as Vorbis comment fields (FLAC and Ogg keep the same ones).
void FillXiph(TagLib::Ogg::XiphComment *comment, const SongTags &song)
{
    const auto add = [&](const char *key, const std::optional<QString> &text) {
        if (text)
            comment->addField(key, Text(*text));
    };
    add("ARTIST", song.artist);
    add("ALBUM", song.album);
    add("TITLE", song.title);
    add("GENRE", song.genre);
    add("TRACKNUMBER", song.track);
    add("DISCNUMBER", song.disc);
    add("DATE", song.year);
}

// A front cover picture of `bytes` bytes, for the tag that takes it over.
TagLib::FLAC::Picture *FrontCover(qint64 bytes)
{
    auto *picture = new TagLib::FLAC::Picture();
    picture->setType(TagLib::FLAC::Picture::FrontCover);
    picture->setMimeType("image/jpeg");
    const QByteArray data = Cover(bytes);
    picture->setData(TagLib::ByteVector(data.constData(), uint(data.size())));
    return picture;
}

void WriteFlac(const QString &path, const SongTags &song)
{
    // About one frame's size: two channels of 4096 two-byte samples, plus the header, subframe and
    // CRC bytes.
    const qint64 frameBytes = FlacBlock * 4 + 12;
    const qint64 frames
        = std::clamp<qint64>((song.padTo - song.coverBytes - song.hugeFrameBytes - 2048) / frameBytes, 1, 2000);
    // For FLAC, hugeFrameBytes goes into an APPLICATION block of noise rather than into a tag
    // frame.
    WriteBytes(path, FlacStream(frames, song.hugeFrameBytes));
    TagLib::FLAC::File file(QFile::encodeName(path).constData(), false);
    if (!file.isValid())
        Fail(path, QStringLiteral("TagLib cannot open the FLAC stream"));
    FillXiph(file.xiphComment(true), song);
    if (song.coverBytes > 0)
        file.addPicture(FrontCover(song.coverBytes));
    if (!file.save())
        Fail(path, QStringLiteral("TagLib cannot save the Vorbis comment"));
}

void WriteWav(const QString &path, const SongTags &song)
{
    WriteBytes(
        path, WavStream(std::max<qint64>(44100 * 4 / 10, song.padTo - song.coverBytes - song.hugeFrameBytes - 2048)));
    TagLib::RIFF::WAV::File file(QFile::encodeName(path).constData(), false);
    if (!file.isValid())
        Fail(path, QStringLiteral("TagLib cannot open the WAVE file"));
    int tags = 0;
    // Info writes only the INFO chunk, Id3v2 writes only the ID3v2 tag, and any other value writes
    // both.
    if (song.wavTags != WavTags::Info) {
        FillId3v2(file.ID3v2Tag(), song);
        tags |= TagLib::RIFF::WAV::File::ID3v2;
    }
    if (song.wavTags != WavTags::Id3v2) {
        TagLib::RIFF::Info::Tag *info = file.InfoTag();
        const auto set = [&](const char *id, const std::optional<QString> &text) {
            if (text)
                info->setFieldText(id, Text(*text));
        };
        set("IART", song.artist);
        set("IPRD", song.album);
        set("INAM", song.title);
        set("IGNR", song.genre);
        set("IPRT", song.track);
        set("ICRD", song.year);
        tags |= TagLib::RIFF::WAV::File::Info;
    }
    if (!file.save(TagLib::RIFF::WAV::File::TagTypes(tags), TagLib::File::StripOthers, Id3Version(song)))
        Fail(path, QStringLiteral("TagLib cannot save the WAVE tags"));
}

void WriteOgg(const QString &path, const SongTags &song)
{
    // A negative length still yields one audio packet, because of the max in OggVorbisStream.
    WriteBytes(path, OggVorbisStream(song.padTo - song.coverBytes - 2048));
    TagLib::Ogg::Vorbis::File file(QFile::encodeName(path).constData(), false);
    if (!file.isValid())
        Fail(path, QStringLiteral("TagLib cannot open the Ogg Vorbis stream"));
    TagLib::Ogg::XiphComment *comment = file.tag();
    FillXiph(comment, song);
    if (song.coverBytes > 0)
        comment->addPicture(FrontCover(song.coverBytes));
    if (!file.save())
        Fail(path, QStringLiteral("TagLib cannot save the Vorbis comment"));
}

// An ISO base media box: its size, its type and what it holds.
QByteArray Box(const char *type, const QByteArray &content)
{
    QByteArray box;
    // The size includes the 8-byte header: Box("free", empty) is 00 00 00 08 followed by "free".
    PutBE(box, quint64(8 + content.size()), 4);
    return box + QByteArray(type, 4) + content;
}

void WriteM4a(const QString &path, const SongTags &song)
{
    // The handler type "mdir" marks the meta box as holding an item list.
    const QByteArray handler = Box("hdlr", QByteArray(8, '\0') + "mdirappl" + QByteArray(9, '\0'));
    // meta is a full box, so 4 zero bytes of version and flags come before its children; the ilst
    // starts empty for TagLib to fill.
    const QByteArray meta = Box("meta", QByteArray(4, '\0') + handler + Box("ilst", QByteArray()));
    WriteBytes(path,
        Box("ftyp", QByteArray("M4A ") + QByteArray(4, '\0') + "M4A mp42isom") + Box("moov", Box("udta", meta))
            + Box("free", QByteArray(std::max<qint64>(0, song.padTo - 200), '\0')));
    TagLib::MP4::File file(QFile::encodeName(path).constData(), false);
    if (!file.isValid())
        Fail(path, QStringLiteral("TagLib cannot open the M4A file"));
    TagLib::PropertyMap properties;
    const auto set = [&](const char *key, const std::optional<QString> &text) {
        if (text)
            properties.insert(key, Text(*text));
    };
    set("ARTIST", song.artist);
    set("ALBUM", song.album);
    set("TITLE", song.title);
    set("GENRE", song.genre);
    set("TRACKNUMBER", song.track);
    set("DISCNUMBER", song.disc);
    set("DATE", song.year);
    // setProperties maps these generic names onto M4A items.
    file.setProperties(properties);
    if (song.coverBytes > 0) {
        const QByteArray data = Cover(song.coverBytes);
        TagLib::MP4::CoverArtList covers;
        covers.append(TagLib::MP4::CoverArt(
            TagLib::MP4::CoverArt::JPEG, TagLib::ByteVector(data.constData(), uint(data.size()))));
        // The cover is set directly as the covr item, because it is not among the properties
        // above.
        file.tag()->setItem("covr", TagLib::MP4::Item(covers));
    }
    if (!file.save())
        Fail(path, QStringLiteral("TagLib cannot save the M4A items"));
}

} // namespace

void WriteSong(const QString &path, const SongTags &song)
{
    // Each format writes its own stream and tags; a value outside the enum writes nothing.
    switch (song.format) {
    case AudioFormat::Mp3:
        WriteMp3(path, song);
        return;
    case AudioFormat::Flac:
        WriteFlac(path, song);
        return;
    case AudioFormat::Wav:
        WriteWav(path, song);
        return;
    case AudioFormat::Ogg:
        WriteOgg(path, song);
        return;
    case AudioFormat::M4a:
        WriteM4a(path, song);
        return;
    }
}

} // namespace MediaFiles
