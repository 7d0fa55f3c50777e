#pragma once

#include "filedata/FileData.h"

#include <QByteArray>

namespace FileData {

class FileWindow;

// The values one reader found in a file; `recognised` when the file is of a kind the reader knows (a photo
// that is an image, a song that is audio), so that the other reader need not look.
struct ReadValues {
    std::array<Value, FieldCount> values;
    bool recognised = false;
};

// A photo's Exif data and pixel size (exiv2). Never throws: a file exiv2 cannot read has no values.
ReadValues ReadPhoto(FileWindow &file, const QByteArray &path);
// A song's tags (TagLib), without its audio properties. Never throws.
ReadValues ReadAudio(FileWindow &file, const QByteArray &path);

// The start of a file that is surely an image (JPEG, PNG, TIFF, GIF, WebP): no song to look for.
bool LooksLikeImage(const char *start, qint64 length);

// Text from a file's bytes: UTF-8 when they are valid UTF-8, else Latin-1; cut at the first NUL, so that
// no value holds one.
QString DecodedText(const char *data, qsizetype length);
Value TextValue(const QString &text); // empty text is no value
Value NumberValue(qint64 number); // 0 (or less) is no value

} // namespace FileData
