// exiv2 0.27 hands its objects over in std::auto_ptr: this file is compiled without the deprecation
// warning (CMakeLists.txt).
#include "filedata/FileReaders.h"
#include "filedata/FileWindow.h"

#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace FileData {

namespace {

// The largest file a reader that needs the whole file in memory (TIFF and the raw formats built on it) is
// given; a larger one has no photo values rather than exhausting the memory.
constexpr qint64 MaxWholeFile = qint64(512) << 20;

// exiv2's view of the open file: read-only, through the shared window. mmap() hands out a copy of the whole
// file on the heap instead of a mapping.
class WindowIo final : public Exiv2::BasicIo {
public:
    WindowIo(FileWindow &file, const QByteArray &path) : m_file(file), m_path(path.toStdString()) { }

    int open() override
    {
        m_position = 0;
        m_eof = false;
        return 0;
    }
    int close() override { return 0; }
    long write(const Exiv2::byte *, long) override { return 0; }
    long write(Exiv2::BasicIo &) override { return 0; }
    int putb(Exiv2::byte) override { return EOF; }

    Exiv2::DataBuf read(long count) override
    {
        if (count < 0 || size_t(count) > size())
            throw Exiv2::Error(Exiv2::kerInvalidMalloc);
        Exiv2::DataBuf buffer(count);
        buffer.size_ = read(buffer.pData_, count);
        return buffer;
    }
    long read(Exiv2::byte *out, long count) override
    {
        if (count <= 0)
            return 0;
        const qint64 got = m_file.read(m_position, out, count);
        m_position += got;
        if (got < count)
            m_eof = true;
        return long(got);
    }
    int getb() override
    {
        Exiv2::byte byte = 0;
        return read(&byte, 1) == 1 ? int(byte) : EOF;
    }
    void transfer(Exiv2::BasicIo &) override { throw Exiv2::Error(Exiv2::kerFunctionNotSupported, "transfer"); }
    int seek(long offset, Position from) override
    {
        const qint64 base = from == cur ? m_position : from == end ? m_file.size() : 0;
        qint64 to = 0;
        // A corrupt offset that would wrap round is no place in the file.
        if (__builtin_add_overflow(base, qint64(offset), &to))
            return 1;
        if (to < 0)
            return 1;
        if (to > m_file.size()) {
            m_eof = true;
            return 1;
        }
        m_position = to;
        m_eof = false;
        return 0;
    }
    Exiv2::byte *mmap(bool writable) override
    {
        if (writable || m_file.size() > MaxWholeFile)
            throw Exiv2::Error(Exiv2::kerFunctionNotSupported, "mmap");
        if (!m_whole) {
            std::unique_ptr<Exiv2::byte[]> whole(new Exiv2::byte[size_t(qMax<qint64>(m_file.size(), 1))]);
            if (m_file.read(0, whole.get(), m_file.size()) != m_file.size())
                throw Exiv2::Error(Exiv2::kerInputDataReadFailed);
            m_whole = std::move(whole);
        }
        return m_whole.get();
    }
    int munmap() override
    {
        m_whole.reset();
        return 0;
    }
    long tell() const override { return long(m_position); }
    size_t size() const override { return size_t(m_file.size()); }
    bool isopen() const override { return true; }
    int error() const override { return m_file.failed() ? 1 : 0; }
    bool eof() const override { return m_eof; }
    std::string path() const override { return m_path; }

private:
    FileWindow &m_file;
    std::string m_path;
    qint64 m_position = 0;
    bool m_eof = false;
    std::unique_ptr<Exiv2::byte[]> m_whole;
};

std::mutex xmpNamespaces;

void LockXmp(void *, bool lock)
{
    if (lock)
        xmpNamespaces.lock();
    else
        xmpNamespaces.unlock();
}

void PrepareExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::LogMsg::setHandler(nullptr);
        Exiv2::enableBMFF(true);
        Exiv2::XmpParser::initialize(LockXmp, nullptr);
    });
}

// The kinds of image whose metadata is read; exiv2's video readers (QuickTime, RIFF, Matroska, ASF) read
// far into a file and are left out, as are EPS and XMP side files (no Exif of their own).
bool IsStillImage(int type)
{
    namespace T = Exiv2::ImageType;
    switch (type) {
    case T::jpeg:
    case T::exv:
    case T::cr2:
    case T::crw:
    case T::gif:
    case T::jp2:
    case T::mrw:
    case T::orf:
    case T::png:
    case T::psd:
    case T::raf:
    case T::rw2:
    case T::tiff:
    case T::webp:
    case T::bmff:
    case T::bmp:
    case T::pgf:
    case T::tga:
        return true;
    default:
        return false;
    }
}

// exiv2 takes every ISO base media file for an image, songs (M4A) and videos (MP4, QuickTime) too: of
// those with a file type box, only the brands of still images (HEIF, AVIF, Canon CR3) are photos.
bool IsStillImageBrand(FileWindow &file)
{
    char start[12];
    if (file.read(0, start, sizeof start) != qint64(sizeof start))
        return false;
    if (QByteArrayView(start + 4, 4) != "ftyp")
        return true; // JPEG XL: its signature box comes first
    const QByteArrayView brand(start + 8, 4);
    for (const char *still : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif", "avis", "crx "}) {
        if (brand == still)
            return true;
    }
    return false;
}

const Exiv2::Exifdatum *Find(const Exiv2::ExifData &exif, const char *key)
{
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    return found == exif.end() ? nullptr : &*found;
}

QString DatumText(const Exiv2::Exifdatum *datum)
{
    if (!datum)
        return QString();
    const std::string text = datum->toString();
    return DecodedText(text.data(), qsizetype(text.size()));
}

bool TakeDigits(QStringView text, qsizetype at, qsizetype count, int &number)
{
    number = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        number = number * 10 + (c - u'0');
    }
    return true;
}

// "yyyy:MM:dd HH:mm:ss", exactly, as a valid date and time; else no value.
Value ExifDateValue(QString text)
{
    while (text.endsWith(u' '))
        text.chop(1);
    Value value;
    if (text.size() != 19 || text[4] != u':' || text[7] != u':' || text[10] != u' ' || text[13] != u':'
        || text[16] != u':')
        return value;
    int year, month, day, hour, minute, second;
    if (!TakeDigits(text, 0, 4, year) || !TakeDigits(text, 5, 2, month) || !TakeDigits(text, 8, 2, day)
        || !TakeDigits(text, 11, 2, hour) || !TakeDigits(text, 14, 2, minute) || !TakeDigits(text, 17, 2, second))
        return value;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return value;
    value.type = Value::Type::DateTime;
    value.dateTime = QDateTime(date, time, Qt::UTC);
    return value;
}

// A number as the datum's own words give it ("200"), for ISO values that exiv2 interprets from a maker note.
qint64 PrintedNumber(const Exiv2::Exifdatum &datum, const Exiv2::ExifData &exif)
{
    const std::string printed = datum.print(&exif);
    bool ok = false;
    const qint64 number = QByteArray::fromStdString(printed).trimmed().toLongLong(&ok);
    return ok && number > 0 ? number : 0;
}

qint64 IsoValue(const Exiv2::ExifData &exif)
{
    if (const Exiv2::Exifdatum *ratings = Find(exif, "Exif.Photo.ISOSpeedRatings"); ratings && ratings->count() > 0) {
        const long iso = ratings->toLong(0);
        if (iso > 0 && iso < 65535)
            return iso;
    }
    const auto found = Exiv2::isoSpeed(exif);
    return found == exif.end() ? 0 : PrintedNumber(*found, exif);
}

void ReadExif(FileWindow &file, const QByteArray &path, ReadValues &into)
{
    Exiv2::BasicIo::AutoPtr io(new WindowIo(file, path));
    const int type = Exiv2::ImageFactory::getType(*io);
    if (!IsStillImage(type) || (type == Exiv2::ImageType::bmff && !IsStillImageBrand(file)))
        return;
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(io);
    if (!image.get())
        return;
    into.recognised = true;
    image->readMetadata();
    const Exiv2::ExifData &exif = image->exifData();
    auto set = [&](Field field, Value value) { into.values[size_t(field)] = std::move(value); };

    for (const char *key : {"Exif.Photo.DateTimeOriginal", "Exif.Photo.DateTimeDigitized"}) {
        Value taken = ExifDateValue(DatumText(Find(exif, key)));
        if (taken.has()) {
            set(Field::Taken, std::move(taken));
            break;
        }
    }
    set(Field::Camera, TextValue(DatumText(Find(exif, "Exif.Image.Model")).trimmed()));
    set(Field::Make, TextValue(DatumText(Find(exif, "Exif.Image.Make")).trimmed()));
    set(Field::Width, NumberValue(image->pixelWidth()));
    set(Field::Height, NumberValue(image->pixelHeight()));
    set(Field::Iso, NumberValue(IsoValue(exif)));
}

} // namespace

ReadValues ReadPhoto(FileWindow &file, const QByteArray &path)
{
    PrepareExiv2();
    ReadValues read;
    try {
        ReadExif(file, path, read);
    } catch (...) {
        // exiv2 throws Exiv2::Error, std::exception and, on memory it cannot have, std::bad_alloc: any of
        // them means this file has no photo values (a half-read set is never kept).
        read.values = {};
    }
    return read;
}

} // namespace FileData
