#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

// Photos and songs made here for the tests, the benchmarks and the fuzz seeds: real image and audio data
// written by this code (Qt's image writers, hand-made MPEG, FLAC and WAVE streams), with their Exif data
// set through exiv2 and their tags through TagLib. Each writer ends the program with the library's reason
// when it cannot make the file: a test without its fixture means nothing.
namespace MediaFiles {

enum class ImageFormat { Jpeg, Png, Tiff };

struct PhotoData {
    ImageFormat format = ImageFormat::Jpeg;
    QSize size = QSize(64, 48); // pixels; grown (same proportions) when padTo asks for more bytes
    qint64 padTo = 0; // a JPEG of at least about this many bytes, by a larger noisy image at quality 100
    bool exif = true; // false: the image alone, no Exif block at all

    // Exif texts exactly as given, so a test can store "0000:00:00 00:00:00" or any garbage; unset
    // leaves the tag out.
    std::optional<QByteArray> dateTimeOriginal; // Exif.Photo.DateTimeOriginal, "2024:05:01 14:03:09"
    std::optional<QByteArray> dateTimeDigitized; // Exif.Photo.DateTimeDigitized
    std::optional<QByteArray> dateTime; // Exif.Image.DateTime (the time the file was last changed)
    std::optional<QByteArray> make; // Exif.Image.Make
    std::optional<QByteArray> model; // Exif.Image.Model
    std::optional<int> iso; // Exif.Photo.ISOSpeedRatings
    std::optional<int> orientation; // Exif.Image.Orientation, 1 to 8
    // Exif.Photo.PixelXDimension / PixelYDimension; with fullExif they default to the image's size.
    std::optional<QSize> exifPixelSize;

    // What a camera writes besides: exposure, f-number, focal length, lens, flash, GPS position,
    // software, a JPEG thumbnail of about 10 KB in IFD1 and a few KB of UserComment, so that the Exif
    // block is as large as a camera's (about 30 KB).
    bool fullExif = false;
};

// Writes the photo (and its folders); returns the image's size in pixels.
QSize WritePhoto(const QString &path, const PhotoData &photo);

// Ogg: Vorbis headers in real Ogg pages, the audio packets placeholders of the right sizes (enough for a
// tag reader, not for a decoder). M4A: the boxes that hold the tags (iTunes items), no audio track.
enum class AudioFormat { Mp3, Flac, Wav, Ogg, M4a };
// How an ID3v2 tag stores its texts: ISO 8859-1, UTF-16 with a byte order mark, UTF-16 big-endian
// without one (ID3v2.4 only), UTF-8 (ID3v2.4 only). TagLib writes UTF-16 where ID3v2.3 cannot hold the
// one asked for, and where ISO 8859-1 cannot hold a text.
enum class TextEncoding { Latin1, Utf16, Utf16BE, Utf8 };
// Where a WAVE file keeps its tags: an "id3 " chunk, a LIST INFO chunk, or both.
enum class WavTags { Id3v2, Info, Both };

struct SongTags {
    AudioFormat format = AudioFormat::Mp3;
    qint64 padTo = 0; // at least about this many bytes in all, by more silent audio

    // The texts as the tag holds them (ID3v2 frame, Vorbis comment field of FLAC and Ogg, RIFF INFO field);
    // unset leaves the frame or field out. Track, disc and year are
    // texts too, so a test can store "3/12", "2/3", "2024-05-01" or garbage.
    std::optional<QString> artist; // TPE1, ARTIST, IART
    std::optional<QString> album; // TALB, ALBUM, IPRD
    std::optional<QString> title; // TIT2, TITLE, INAM
    std::optional<QString> genre; // TCON, GENRE, IGNR
    std::optional<QString> track; // TRCK, TRACKNUMBER, IPRT
    std::optional<QString> disc; // TPOS, DISCNUMBER (no INFO field)
    std::optional<QString> year; // TDRC (TYER in ID3v2.3), DATE, ICRD

    // ID3v2 (MP3, and WAVE's "id3 " chunk)
    int id3Version = 4; // 3 or 4
    TextEncoding encoding = TextEncoding::Utf16;
    bool id3v1 = false; // an ID3v1 tag at the end too (MP3)

    qint64 coverBytes = 0; // a front cover picture (APIC, FLAC PICTURE, METADATA_BLOCK_PICTURE) of this many bytes
    // A private frame (PRIV; in FLAC an APPLICATION block; not in Ogg) of this many bytes placed before the texts, so a
    // reader has to go through it: the case of a huge tag.
    qint64 hugeFrameBytes = 0;

    WavTags wavTags = WavTags::Id3v2;
};

// Writes the song (and its folders).
void WriteSong(const QString &path, const SongTags &song);

// `size` bytes of noise from a seed: the same seed gives the same bytes.
QByteArray Noise(qsizetype size, quint32 seed);

} // namespace MediaFiles
