#include "filedata/FileReaders.h"
#include "filedata/FileWindow.h"

#include <taglib/aifffile.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/tag.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tfile.h>
#include <taglib/tiostream.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>

#include <memory>
#include <mutex>
#include <vector>

namespace FileData {

namespace {

// The most one read gives TagLib: more than any tag holds (an ID3v2 tag is at most 256 MiB), and what a
// block can (TagLib counts its bytes in an unsigned int). A corrupt length asks for more, up to the size
// of a file over 4 GiB.
constexpr unsigned long MaxBlock = 256ul << 20;

// TagLib's view of the open file: read-only, through the shared window.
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
        // A corrupt offset near the end of the range stays at the file's end instead of wrapping round.
        const qint64 base = from == Current ? m_position : from == End ? m_file.size() : 0;
        qint64 to = 0;
        if (__builtin_add_overflow(base, qint64(offset), &to))
            to = offset < 0 ? 0 : m_file.size();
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

// The song formats read, and how a file's first bytes or its extension tell them.
enum class SongFormat { None, Mpeg, Flac, Ogg, Opus, Mp4, Wav, Aiff };

SongFormat FormatOfContent(FileWindow &file)
{
    char head[12] = {};
    if (file.read(0, head, sizeof head) < qint64(sizeof head))
        return SongFormat::None;
    const QByteArrayView bytes(head, sizeof head);
    if (bytes.startsWith("ID3"))
        return SongFormat::Mpeg;
    if (bytes.startsWith("fLaC"))
        return SongFormat::Flac;
    if (bytes.startsWith("OggS"))
        return SongFormat::Ogg;
    if (bytes.startsWith("RIFF") && bytes.sliced(8, 4) == "WAVE")
        return SongFormat::Wav;
    if (bytes.startsWith("FORM") && (bytes.sliced(8, 4) == "AIFF" || bytes.sliced(8, 4) == "AIFC"))
        return SongFormat::Aiff;
    if (bytes.sliced(4, 4) == "ftyp")
        return SongFormat::Mp4;
    // An MPEG audio frame's sync bits.
    if (uchar(head[0]) == 0xFF && (uchar(head[1]) & 0xE0) == 0xE0)
        return SongFormat::Mpeg;
    return SongFormat::None;
}

SongFormat FormatOfName(const QByteArray &path)
{
    const QByteArray extension = path.mid(path.lastIndexOf('.') + 1).toLower();
    if (extension == "mp3" || extension == "mp2" || extension == "mpga")
        return SongFormat::Mpeg;
    if (extension == "flac")
        return SongFormat::Flac;
    if (extension == "ogg" || extension == "oga")
        return SongFormat::Ogg;
    if (extension == "opus")
        return SongFormat::Opus;
    if (extension == "m4a" || extension == "m4b" || extension == "mp4")
        return SongFormat::Mp4;
    if (extension == "wav" || extension == "wave")
        return SongFormat::Wav;
    if (extension == "aif" || extension == "aiff" || extension == "aifc")
        return SongFormat::Aiff;
    return SongFormat::None;
}

// The song's TagLib file, with no audio properties, chosen by its first bytes, else by its extension (an
// MP3 may begin with other bytes); null for a file that is no song. TagLib's own detection is never
// used: it also tries formats whose parsers crawl through a few hostile bytes (an ASF header claiming
// tens of thousands of entries), which a photo or any other file would reach.
std::unique_ptr<TagLib::File> OpenSong(FileWindow &file, TagLib::IOStream *stream, const QByteArray &path)
{
    SongFormat format = FormatOfContent(file);
    if (format == SongFormat::None)
        format = FormatOfName(path);
    constexpr auto fast = TagLib::AudioProperties::Fast;
    std::unique_ptr<TagLib::File> song;
    switch (format) {
    case SongFormat::None:
        break;
    case SongFormat::Mpeg:
        song = std::make_unique<TagLib::MPEG::File>(stream, TagLib::ID3v2::FrameFactory::instance(), false, fast);
        break;
    case SongFormat::Flac:
        song = std::make_unique<TagLib::FLAC::File>(stream, TagLib::ID3v2::FrameFactory::instance(), false, fast);
        break;
    case SongFormat::Ogg:
    case SongFormat::Opus:
        // An Ogg stream holds Vorbis, Opus or FLAC: each is tried in turn.
        song = std::make_unique<TagLib::Ogg::Vorbis::File>(stream, false, fast);
        if (!song->isValid())
            song = std::make_unique<TagLib::Ogg::Opus::File>(stream, false, fast);
        if (!song->isValid())
            song = std::make_unique<TagLib::Ogg::FLAC::File>(stream, false, fast);
        break;
    case SongFormat::Mp4:
        song = std::make_unique<TagLib::MP4::File>(stream, false, fast);
        break;
    case SongFormat::Wav:
        song = std::make_unique<TagLib::RIFF::WAV::File>(stream, false, fast);
        break;
    case SongFormat::Aiff:
        song = std::make_unique<TagLib::RIFF::AIFF::File>(stream, false, fast);
        break;
    }
    return song;
}

ReadValues ReadTags(FileWindow &file, const QByteArray &path)
{
    ReadValues read;
    WindowStream stream(file, path);
    std::unique_ptr<TagLib::File> opened = OpenSong(file, &stream, path);
    if (!opened)
        return read;
    // The reference owns the file from here; it reads as null when the file did not parse.
    const TagLib::FileRef song(opened.release());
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
