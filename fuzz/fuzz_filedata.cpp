// A file's own data read from arbitrary bytes: FileData::Read never crashes on a photo or a song that is
// cut short, damaged or made up, and what it finds is well formed: a regular file always has its status
// (no problem, a valid modification time), the date taken is absent or a valid date and time, texts hold
// no NUL, numbers (sizes, ISO, track, disc, year) are never negative, and every value has its field's
// type.
//
// Input: the first byte picks the file's extension (the byte modulo the list below), the rest is the
// file's content, written to a temporary folder (in /dev/shm when there is one) and read with the photo
// and the song parts both asked for.

#include "FuzzInput.h"

#include "filedata/FileData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

const char *const Extensions[] = {".jpg", ".png", ".tif", ".mp3", ".flac", ".wav", ".ogg", ".m4a", ".cr2"};
constexpr std::size_t ExtensionCount = sizeof Extensions / sizeof Extensions[0];

std::unique_ptr<QTemporaryDir> folder;

using FileData::Field;
using Type = FileData::Value::Type;

Type TypeOf(Field field)
{
    switch (field) {
    case Field::Mtime:
    case Field::Taken:
        return Type::DateTime;
    case Field::Width:
    case Field::Height:
    case Field::Iso:
    case Field::Track:
    case Field::Disc:
    case Field::Year:
        return Type::Number;
    case Field::Camera:
    case Field::Make:
    case Field::Artist:
    case Field::Album:
    case Field::Title:
    case Field::Genre:
        return Type::Text;
    }
    return Type::None;
}

QByteArray Describe(const QString &path, const FileData::Record &record, Field field)
{
    const FileData::Value &value = record.value(field);
    return (path + QStringLiteral(": ") + FileData::FieldKey(field) + QStringLiteral(" = ")
               + FileData::DisplayText(value) + QStringLiteral(" (type %1, text units %2)").arg(int(value.type)))
               .toUtf8()
        + Units(value.text);
}

void Check(const QString &path, const FileData::Record &record)
{
    if (!record.problem.isEmpty())
        Broken("a regular file could not be looked at", (path + QStringLiteral(": ") + record.problem).toUtf8());
    if (!record.value(Field::Mtime).has() || !record.value(Field::Mtime).dateTime.isValid())
        Broken("a regular file has no valid modification time", Describe(path, record, Field::Mtime));
    for (int i = 0; i < FileData::FieldCount; ++i) {
        const Field field = Field(i);
        const FileData::Value &value = record.value(field);
        if (!value.has())
            continue;
        if (value.type != TypeOf(field))
            Broken("a value does not have its field's type", Describe(path, record, field));
        switch (value.type) {
        case Type::DateTime:
            if (!value.dateTime.isValid())
                Broken("a date is present but not valid", Describe(path, record, field));
            break;
        case Type::Number:
            if (value.number < 0)
                Broken("a number is negative", Describe(path, record, field));
            break;
        case Type::Text:
            if (value.text.contains(QChar(0)))
                Broken("a text holds a NUL", Describe(path, record, field));
            break;
        case Type::None:
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication application(*argc, *argv);
    const QString parent = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    folder = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/fuzz_filedata-XXXXXX"));
    if (!folder->isValid())
        Broken("no temporary folder", parent.toUtf8());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString path
        = folder->filePath(QStringLiteral("input") + QLatin1String(Extensions[data[0] % ExtensionCount]));
    {
        QFile file(path);
        const qint64 length = qint64(size - 1);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char *>(data + 1), length) != length)
            Broken("the input cannot be written", path.toUtf8());
    }
    Check(path, FileData::Read(path, FileData::PhotoPart | FileData::AudioPart));
    QFile::remove(path);
    return 0;
}
