#include "filedata/FileReaders.h"
#include "filedata/FileWindow.h"

#include <taglib/fileref.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tfile.h>
#include <taglib/tiostream.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>

#include <mutex>
#include <vector>

namespace FileData {

namespace {

// The most one read gives TagLib: more than any tag holds (an ID3v2 tag is at most 256 MiB), and what a
// block can (TagLib counts its bytes in an unsigned int). A corrupt length asks for more, up to the size
// of a file over 4 GiB.
constexpr unsigned long MaxBlock = 256ul << 20;

// TagLib's view of the open file: read-only, through the shared window. Its name carries the file's
// extension, by which TagLib chooses the format before it looks at the content.
class WindowStream final : public TagLib::IOStream {
public:
    WindowStream(FileWindow &file, const QByteArray &path) : m_file(file), m_path(path) { }

    TagLib::FileName name() const override { return m_path.constData(); }
    TagLib::ByteVector readBlock(unsigned long length) override
    {
        const qint64 count
            = qBound<qint64>(0, m_file.size() - m_position, qint64(qMin<unsigned long>(length, MaxBlock)));
        if (count == 0)
            return TagLib::ByteVector();
        TagLib::ByteVector block(static_cast<unsigned int>(count), '\0');
        const qint64 got = m_file.read(m_position, block.data(), count);
        m_position += got;
        if (got < count)
            block.resize(static_cast<unsigned int>(got));
        return block;
    }
    void writeBlock(const TagLib::ByteVector &) override { }
    void insert(const TagLib::ByteVector &, unsigned long, unsigned long) override { }
    void removeBlock(unsigned long, unsigned long) override { }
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
    void clear() override { }
    long tell() const override { return long(m_position); }
    long length() override { return long(m_file.size()); }
    void truncate(long) override { }

private:
    FileWindow &m_file;
    QByteArray m_path;
    qint64 m_position = 0;
};

// TagLib writes its complaints about a file to standard error; a corrupt song is no news here.
class SilentListener final : public TagLib::DebugListener {
public:
    void printMessage(const TagLib::String &) override { }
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

// An ID3v2 tag at the start that says it is longer than the file: the file was cut short, and TagLib would
// give the texts of a frame cut in two as they are.
bool CutId3v2(FileWindow &file)
{
    unsigned char header[10];
    if (file.read(0, header, sizeof header) != sizeof header || header[0] != 'I' || header[1] != 'D'
        || header[2] != '3')
        return false;
    qint64 size = 0;
    for (int i = 6; i < 10; ++i)
        size = (size << 7) | (header[i] & 0x7F);
    const bool footer = header[3] >= 4 && (header[5] & 0x10);
    return 10 + size + (footer ? 10 : 0) > file.size();
}

// The disc number as the file holds it ("2/3"): an MP3's TPOS frame straight from its ID3v2 tag, else from
// the file's property map (which converts every frame of the tag, the cover included).
TagLib::String DiscText(TagLib::File *file)
{
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file); mpeg && mpeg->hasID3v2Tag()) {
        const TagLib::ID3v2::FrameListMap &frames = mpeg->ID3v2Tag()->frameListMap();
        const auto disc = frames.find("TPOS");
        return disc == frames.end() || disc->second.isEmpty() ? TagLib::String() : disc->second.front()->toString();
    }
    const TagLib::PropertyMap properties = file->properties();
    const auto disc = properties.find("DISCNUMBER");
    return disc == properties.end() || disc->second.isEmpty() ? TagLib::String() : disc->second.front();
}

ReadValues ReadTags(FileWindow &file, const QByteArray &path)
{
    ReadValues read;
    WindowStream stream(file, path);
    const TagLib::FileRef song(&stream, false, TagLib::AudioProperties::Fast);
    if (song.isNull())
        return read;
    read.recognised = true;
    if (CutId3v2(file))
        return read;
    // Each field from the first tag that has it; a WAVE file's tag() is its ID3v2 tag alone, its LIST INFO
    // chunk comes after.
    std::vector<const TagLib::Tag *> tags;
    if (const TagLib::Tag *tag = song.tag())
        tags.push_back(tag);
    if (const auto *wav = dynamic_cast<const TagLib::RIFF::WAV::File *>(song.file()); wav && wav->hasInfoTag())
        tags.push_back(wav->InfoTag());
    const auto text = [&](TagLib::String (TagLib::Tag::*get)() const) {
        for (const TagLib::Tag *tag : tags) {
            if (Value value = TextValue(Text((tag->*get)())); value.has())
                return value;
        }
        return Value();
    };
    const auto number = [&](unsigned int (TagLib::Tag::*get)() const) {
        for (const TagLib::Tag *tag : tags) {
            if (Value value = NumberValue((tag->*get)()); value.has())
                return value;
        }
        return Value();
    };
    auto set = [&](Field field, Value value) { read.values[size_t(field)] = std::move(value); };
    set(Field::Artist, text(&TagLib::Tag::artist));
    set(Field::Album, text(&TagLib::Tag::album));
    set(Field::Title, text(&TagLib::Tag::title));
    set(Field::Genre, text(&TagLib::Tag::genre));
    set(Field::Track, number(&TagLib::Tag::track));
    set(Field::Year, number(&TagLib::Tag::year));
    set(Field::Disc, NumberValue(LeadingNumber(Text(DiscText(song.file())))));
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
