#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

// What a file's own data says of it: its modification time from its status, a photo's Exif data (read
// with exiv2) and a song's tags (read with TagLib). Name templates take their values from here. Reading
// is safe on any file: only a regular file is ever opened, and a file that is not a photo or a song, is
// cut short or corrupt simply has no values.
namespace FileData {

enum class Field {
    Mtime, // the modification time (local time)
    // photos
    Taken, // Exif DateTimeOriginal, else DateTimeDigitized, as recorded (no time zone)
    Camera, // Exif model
    Make,
    Width, // pixels
    Height,
    Iso,
    // songs
    Artist,
    Album,
    Title,
    Track,
    Disc,
    Year,
    Genre,
};
constexpr int FieldCount = int(Field::Genre) + 1;

// "mtime", "taken", "camera", ... : the field's name in a template and in --show-data.
QString FieldKey(Field field);
std::optional<Field> FindField(QStringView key);

// What must be read for a field: the status alone, the photo data or the song's tags.
enum Part : unsigned {
    StatusPart = 0,
    PhotoPart = 1,
    AudioPart = 2,
};
using Parts = unsigned;
Part PartOf(Field field);
// The field as a template's example writes it, with a format where it takes one: "{taken:yyyy-MM-dd HH.mm.ss}",
// "{track:00}", "{artist}".
QString FieldExample(Field field);

struct Value {
    enum class Type { None, Text, Number, DateTime };
    Type type = Type::None;
    QString text; // Text: as the file holds it (not cleaned for a name)
    qint64 number = 0; // Number
    QDateTime dateTime; // DateTime: Taken as recorded (UTC spec, so formatting shows its digits); Mtime local

    bool has() const { return type != Type::None; }
};

// One file as read: its identity and status, and a value for each field it has.
struct Record {
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0; // since the epoch
    Parts read = 0; // the parts that were asked for and looked at
    // Empty when the file could be looked at; else why not ("not a regular file", the system's error,
    // "the file changed while it was read"): then no field has a value, not even Mtime.
    QString problem;
    std::array<Value, FieldCount> values;

    const Value &value(Field field) const { return values[size_t(field)]; }
};

// Reads one file now, without the cache: its status (links followed), and when it is a regular file, the
// parts asked for. A FIFO, a device or a folder is never opened.
Record Read(const QString &path, Parts parts);

// The records read while the program runs, kept by device, inode, size and modification time: a file
// that changes is read again. Safe to use from several threads at once.
class Cache {
public:
    Cache();
    ~Cache();
    // The one cache of the program.
    static Cache &shared();

    // The file's record with at least `parts` read: from the cache while the file's status still matches,
    // else read now (and kept).
    std::shared_ptr<const Record> get(const QString &path, Parts parts);

    // Reads every path not yet in the cache, on all cores. `proceed` is called on the calling thread now
    // and then with how many paths are done; false stops the reading as soon as each thread's file in
    // progress is done. True when every path was read.
    bool readAll(const QStringList &paths, Parts parts, const std::function<bool(qsizetype done)> &proceed = {});

    void clear();
    qsizetype count() const;

private:
    struct Shared;
    std::unique_ptr<Shared> m;
};

// "2024-05-01 14:03:09", "Nikon", "12": a value as --show-data prints it (dates with seconds, numbers as
// they are); empty for no value.
QString DisplayText(const Value &value);

} // namespace FileData
