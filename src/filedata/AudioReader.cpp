#include "filedata/FileReaders.h"
#include "filedata/FileWindow.h"

#include <taglib/fileref.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tfile.h>
#include <taglib/tiostream.h>
#include <taglib/tpropertymap.h>
#include <taglib/tag.h>

#include <mutex>

namespace FileData {

namespace {

// TagLib's view of the open file: read-only, through the shared window. Its name carries the file's
// extension, by which TagLib chooses the format before it looks at the content.
class WindowStream final : public TagLib::IOStream {
public:
    WindowStream(FileWindow &file, const QByteArray &path)
        : m_file(file)
        , m_path(path)
    {
    }

    TagLib::FileName name() const override { return m_path.constData(); }
    TagLib::ByteVector readBlock(unsigned long length) override
    {
        const qint64 count = qBound<qint64>(0, m_file.size() - m_position, qint64(qMin<unsigned long>(length, LONG_MAX)));
        if (count == 0)
            return TagLib::ByteVector();
        TagLib::ByteVector block(static_cast<unsigned int>(count), '\0');
        const qint64 got = m_file.read(m_position, block.data(), count);
        m_position += got;
        if (got < count)
            block.resize(static_cast<unsigned int>(got));
        return block;
    }
    void writeBlock(const TagLib::ByteVector &) override {}
    void insert(const TagLib::ByteVector &, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return true; }
    void seek(long offset, Position from) override
    {
        qint64 to = offset;
        if (from == Current)
            to += m_position;
        else if (from == End)
            to += m_file.size();
        m_position = qMax<qint64>(to, 0);
    }
    void clear() override {}
    long tell() const override { return long(m_position); }
    long length() override { return long(m_file.size()); }
    void truncate(long) override {}

private:
    FileWindow &m_file;
    QByteArray m_path;
    qint64 m_position = 0;
};

// TagLib writes its complaints about a file to standard error; a corrupt song is no news here.
class SilentListener final : public TagLib::DebugListener {
public:
    void printMessage(const TagLib::String &) override {}
};

void PrepareTagLib()
{
    static std::once_flag once;
    static SilentListener listener;
    std::call_once(once, [] { TagLib::setDebugListener(&listener); });
}

QString Text(const TagLib::String &text)
{
    const std::string bytes = text.to8Bit(true);
    return DecodedText(bytes.data(), qsizetype(bytes.size()));
}

// "2/3" is disc 2.
qint64 LeadingNumber(const QString &text)
{
    qint64 number = 0;
    for (const QChar c : text.trimmed()) {
        if (c < u'0' || c > u'9' || number > 1'000'000'000)
            break;
        number = number * 10 + (c.unicode() - u'0');
    }
    return number;
}

ReadValues ReadTags(FileWindow &file, const QByteArray &path)
{
    ReadValues read;
    WindowStream stream(file, path);
    const TagLib::FileRef song(&stream, false, TagLib::AudioProperties::Fast);
    if (song.isNull())
        return read;
    read.recognised = true;
    const TagLib::Tag *tag = song.tag();
    if (!tag)
        return read;
    auto set = [&](Field field, Value value) { read.values[size_t(field)] = std::move(value); };
    set(Field::Artist, TextValue(Text(tag->artist())));
    set(Field::Album, TextValue(Text(tag->album())));
    set(Field::Title, TextValue(Text(tag->title())));
    set(Field::Genre, TextValue(Text(tag->genre())));
    set(Field::Track, NumberValue(tag->track()));
    set(Field::Year, NumberValue(tag->year()));
    const TagLib::PropertyMap properties = song.file()->properties();
    const auto disc = properties.find("DISCNUMBER");
    if (disc != properties.end() && !disc->second.isEmpty())
        set(Field::Disc, NumberValue(LeadingNumber(Text(disc->second.front()))));
    return read;
}

} // namespace

ReadValues ReadAudio(FileWindow &file, const QByteArray &path)
{
    PrepareTagLib();
    try {
        return ReadTags(file, path);
    } catch (...) {
        return ReadValues();
    }
}

} // namespace FileData
