/*
 * Turns a path's status and open file into a Record. ReadStatus refuses anything but a regular
 * file, opens it, checks through fstat that the descriptor names the device and inode the status
 * gave, then reads photo and song values through one FileWindow. It reads at most twice, comparing
 * size and modification time before and after each pass, and gives no values when they keep
 * changing. The Fields table maps each Field to its template key, the part it needs and an example
 * format. Small helpers build Values, with empty text and non-positive numbers counting as no
 * value.
 */
#include "filedata/FileData.h"

#include "filedata/FileRead.h"
#include "filedata/FileReaders.h"
#include "filedata/FileWindow.h"
#include "platform/SystemStatus.h"

#include <QFile>
#include <QStringDecoder>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace FileData {

namespace {

struct FieldInfo {
    Field field;
    QStringView key;
    Part part;
    QStringView format; // the format a template's example gives it, if any
};

// Entries must stay in the order of the Field enum: FieldKey, PartOf and FieldExample index this
// array by the field's number, so an entry out of place would hand out another field's key or
// part.
constexpr FieldInfo Fields[FieldCount] = {
    {Field::Mtime, u"mtime", StatusPart, u"yyyy-MM-dd"},
    {Field::Taken, u"taken", PhotoPart, u"yyyy-MM-dd HH.mm.ss"},
    {Field::Camera, u"camera", PhotoPart, {}},
    {Field::Make, u"make", PhotoPart, {}},
    {Field::Width, u"width", PhotoPart, {}},
    {Field::Height, u"height", PhotoPart, {}},
    {Field::Iso, u"iso", PhotoPart, {}},
    {Field::Artist, u"artist", AudioPart, {}},
    {Field::Album, u"album", AudioPart, {}},
    {Field::Title, u"title", AudioPart, {}},
    {Field::Track, u"track", AudioPart, u"00"},
    {Field::Disc, u"disc", AudioPart, {}},
    {Field::Year, u"year", AudioPart, {}},
    {Field::Genre, u"genre", AudioPart, {}},
};

// Nanoseconds since the epoch: 10 s and 5 ns give 10000000005.
qint64 MtimeNs(const struct stat &status)
{
    return qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
}

// Content counts as the same when size and modification time match; a write that leaves both as
// they were is not seen.
bool SameContent(const struct stat &a, const struct stat &b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

void TakeStatus(Record &record, const struct stat &status)
{
    record.device = status.st_dev;
    record.inode = status.st_ino;
    record.size = status.st_size;
    record.mtimeNs = MtimeNs(status);
}

// Taken by value: the identity and status stay, but every value, Mtime too, is dropped, as a
// record with a problem must have none.
Record Refused(Record record, const QString &problem)
{
    record.problem = problem;
    record.values = {};
    return record;
}

// The photo and song values of the open file, as one reading gives them.
std::array<Value, FieldCount> ReadParts(int fd, qint64 size, const QByteArray &path, Parts parts)
{
    std::array<Value, FieldCount> values;
    FileWindow file(fd, size);
    bool image = false;
    // The photo reader goes first; the song reader runs only when it did not recognise the file
    // and its start is no image signature. Each copy loop takes only its own part's fields, so
    // neither reader fills the other's.
    if (parts & PhotoPart) {
        ReadValues photo = ReadPhoto(file, path);
        image = photo.recognised;
        for (const FieldInfo &info : Fields) {
            if (info.part == PhotoPart)
                values[size_t(info.field)] = std::move(photo.values[size_t(info.field)]);
        }
    }
    if (parts & AudioPart) {
        char start[16];
        // A file shorter than 16 bytes gives a smaller length, and LooksLikeImage compares only
        // that many bytes.
        const qint64 length = file.read(0, start, sizeof start);
        if (!image && !LooksLikeImage(start, length)) {
            ReadValues audio = ReadAudio(file, path);
            for (const FieldInfo &info : Fields) {
                if (info.part == AudioPart)
                    values[size_t(info.field)] = std::move(audio.values[size_t(info.field)]);
            }
        }
    }
    return values;
}

// Closes the descriptor when it goes out of scope, so every early return in ReadStatus closes the
// file; copying is deleted so it is closed once only.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

QString FieldKey(Field field)
{
    return Fields[size_t(field)].key.toString();
}

std::optional<Field> FindField(QStringView key)
{
    for (const FieldInfo &info : Fields) {
        if (info.key == key)
            return info.field;
    }
    return std::nullopt;
}

Part PartOf(Field field)
{
    return Fields[size_t(field)].part;
}

QString FieldExample(Field field)
{
    const FieldInfo &info = Fields[size_t(field)];
    // Track gives "{track:00}", Artist gives "{artist}".
    QString example = u'{' + info.key.toString();
    if (!info.format.isEmpty())
        example += u':' + info.format.toString();
    return example + u'}';
}

QString DisplayText(const Value &value)
{
    switch (value.type) {
    case Value::Type::None:
        break;
    case Value::Type::Text:
        return value.text;
    case Value::Type::Number:
        return QString::number(value.number);
    case Value::Type::DateTime:
        return value.dateTime.toString(u"yyyy-MM-dd HH:mm:ss"_s);
    }
    return QString();
}

QString DecodedText(const char *data, qsizetype length)
{
    // "AB\0C" with length 4 becomes "AB".
    const char *nul = static_cast<const char *>(memchr(data, '\0', size_t(length)));
    if (nul)
        length = nul - data;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(data, length));
    // Invalid UTF-8 falls back to Latin-1, which maps each byte to one character, so no byte is
    // lost.
    if (utf8.hasError())
        text = QString::fromLatin1(data, length);
    return text;
}

Value TextValue(const QString &text)
{
    Value value;
    if (!text.isEmpty()) {
        value.type = Value::Type::Text;
        value.text = text;
    }
    return value;
}

Value NumberValue(qint64 number)
{
    Value value;
    if (number > 0) {
        value.type = Value::Type::Number;
        value.number = number;
    }
    return value;
}

bool LooksLikeImage(const char *start, qint64 length)
{
    const QByteArrayView bytes(start, length);
    // The TIFF signatures hold a NUL, so they pass an explicit length of 4; WebP needs at least 12
    // bytes to find its tag at offset 8.
    return bytes.startsWith("\xFF\xD8\xFF") || bytes.startsWith("\x89PNG\r\n\x1A\n")
        || bytes.startsWith(QByteArrayView("II*\0", 4)) || bytes.startsWith(QByteArrayView("MM\0*", 4))
        || bytes.startsWith("GIF8") || (bytes.startsWith("RIFF") && bytes.size() >= 12 && bytes.sliced(8, 4) == "WEBP");
}

Record ReadStatus(const QByteArray &path, const struct stat &status, Parts parts)
{
    Record record;
    TakeStatus(record, status);
    // A folder, device or FIFO is refused before any open, keeping the status already taken.
    if (!S_ISREG(status.st_mode))
        return Refused(record, u"not a regular file"_s);
    // Set even when no value is found, so the cache knows these parts were looked at.
    record.read = parts;
    if (parts & (PhotoPart | AudioPart)) {
        // O_NONBLOCK: should a FIFO take the file's place after the status was read, opening it cannot wait
        // for a writer; it is then refused below by its status.
        const Descriptor fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (fd.get() < 0)
            return Refused(record, FileSystem::SystemStatus::fromErrno().description());
        // The path may have been replaced between stat and open: fstat on the descriptor checks
        // the opened file is the one the status described.
        struct stat before;
        if (::fstat(fd.get(), &before) != 0)
            return Refused(record, FileSystem::SystemStatus::fromErrno().description());
        if (!S_ISREG(before.st_mode))
            return Refused(record, u"not a regular file"_s);
        if (before.st_dev != status.st_dev || before.st_ino != status.st_ino)
            return Refused(record, ChangedProblem());
        // A file written to while it is read may give values from neither version: read it again, and
        // when it changes again, give no values at all.
        bool settled = false;
        // Each pass reads up to the size in `before` and stores that status, so the record matches
        // the version read; the second pass uses the status seen after the first.
        for (int attempt = 0; attempt < 2 && !settled; ++attempt) {
            TakeStatus(record, before);
            record.values = ReadParts(fd.get(), before.st_size, path, parts);
            struct stat after;
            if (::fstat(fd.get(), &after) != 0)
                return Refused(record, FileSystem::SystemStatus::fromErrno().description());
            settled = SameContent(before, after);
            before = after;
        }
        if (!settled)
            return Refused(record, ChangedProblem());
    }
    // Mtime comes from the status alone, so it is set also when only StatusPart (zero) was asked
    // and nothing was opened.
    Value &mtime = record.values[size_t(Field::Mtime)];
    mtime.type = Value::Type::DateTime;
    // Rounds toward earlier times: -1 ns becomes -1 ms rather than 0, while 1999999 ns becomes 1
    // ms.
    mtime.dateTime = QDateTime::fromMSecsSinceEpoch(
        record.mtimeNs >= 0 ? record.mtimeNs / 1'000'000 : -((-record.mtimeNs + 999'999) / 1'000'000));
    return record;
}

QString ChangedProblem()
{
    return u"the file changed while it was read"_s;
}

Record Read(const QString &path, Parts parts)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status;
    // On a failed stat the record holds only the problem, with zero identity and size.
    if (::stat(native.constData(), &status) != 0) {
        Record record;
        record.problem = FileSystem::SystemStatus::fromErrno().description();
        return record;
    }
    return ReadStatus(native, status, parts);
}

} // namespace FileData
