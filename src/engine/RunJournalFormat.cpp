/*
 * Turns a run's header and records into the journal's line format and reads them back. Writing
 * takes EncodeHeader() once, then AppendRecord() or EncodeRecord() for each record; writer and
 * reader share fieldCount() for how many tab-separated fields a kind has in a version, and
 * needsEscape() for which bytes become %XX. Parse() walks the lines in order (version line, header
 * keys, "begin", records) and keeps every record before the first that fails to read. StepsOf()
 * then folds the records into undo steps, a new one for each rename or exchange and the rest
 * attached to their entry's latest step.
 */
#include "engine/RunJournalFormat.h"

#include "platform/FileSystem.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <charconv>
#include <limits>

namespace RunJournal {

namespace {

const QByteArray Magic = QByteArrayLiteral("velmora-journal");

// Control bytes below 0x20, DEL and '%' itself; bytes from 0x80 up pass through, so multi-byte
// UTF-8 stays as it is.
bool needsEscape(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f || c == '%';
}

QByteArray escaped(const QByteArray &bytes)
{
    // Counting first lets a field that needs no escape be returned as it is; otherwise each marked
    // byte becomes '%' and two uppercase hex digits, e.g. a tab (0x09) gives "%09" and '%' gives
    // "%25".
    qsizetype escapes = 0;
    for (const char c : bytes)
        escapes += needsEscape(c);
    if (escapes == 0)
        return bytes;
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() + 2 * escapes);
    for (const char c : bytes) {
        if (needsEscape(c)) {
            const auto u = static_cast<unsigned char>(c);
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// The text as the system names it (what every file operation of the program passes), escaped.
QByteArray encode(const QString &text)
{
    return escaped(QFile::encodeName(text));
}

// Lowercase is accepted too, though escaped() writes only uppercase; -1 marks a byte that is no
// hex digit.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// False for a damaged escape or an unescaped control character.
bool decode(QByteArrayView field, QString *text)
{
    // Without '%' the field is only checked for raw control bytes and read as UTF-8 directly.
    if (!field.contains('%')) {
        for (const char c : field)
            if (needsEscape(c))
                return false;
        *text = QString::fromUtf8(field);
        return true;
    }
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '%') {
            // A '%' needs two more bytes after it: in "a%4" the '%' is at 1 and 1 + 2 = 3 is not
            // below the size 3, so the field is refused.
            if (i + 2 >= field.size())
                return false;
            const int high = hexValue(field[i + 1]);
            const int low = hexValue(field[i + 2]);
            if (high < 0 || low < 0)
                return false;
            // "%C3" gives the byte 0xC3; the bytes are read as UTF-8 only once all are collected,
            // so a character escaped byte by byte comes together again.
            bytes += char(high * 16 + low);
            i += 2;
        } else if (needsEscape(c)) {
            return false;
        } else {
            bytes += c;
        }
    }
    *text = QString::fromUtf8(bytes);
    return true;
}

bool readNumber(QByteArrayView field, qint64 *value)
{
    bool ok = false;
    *value = QByteArray(field.data(), field.size()).toLongLong(&ok);
    return ok;
}

bool readUnsigned(QByteArrayView field, quint64 *value)
{
    bool ok = false;
    *value = QByteArray(field.data(), field.size()).toULongLong(&ok);
    return ok;
}

QByteArray line(const char *key, const QString &value)
{
    return QByteArray(key) + '\t' + encode(value) + '\n';
}

// How many tab-separated fields each record kind has after its kind and entry.
int fieldCount(RecordKind kind, int version = FormatVersion)
{
    // -1 means the kind does not exist in that version (E before 3, N before 2) or is no known
    // letter, and parseRecord() then refuses the line; an R record, for one, has 2 fields in
    // version 1 and 6 from version 2.
    switch (kind) {
    case RecordKind::Rename:
        return version >= 2 ? 6 : 2;
    case RecordKind::Exchange:
        return version >= 3 ? 9 : -1;
    case RecordKind::InTrash:
        return version >= 2 ? 4 : 2;
    case RecordKind::NotKept:
        return version >= 2 ? 2 : -1;
    case RecordKind::Copy:
        return 2;
    case RecordKind::ToTrash:
    case RecordKind::PutBack:
    case RecordKind::Failed:
        return 1;
    case RecordKind::Written:
        return 4;
    case RecordKind::None:
        break;
    }
    return -1;
}

// Device and inode from two fields; a known identity exists.
bool readIdentity(QByteArrayView device, QByteArrayView inode, FileSystem::Identity *id)
{
    if (!readUnsigned(device, &id->device) || !readUnsigned(inode, &id->inode))
        return false;
    // A stored 0 0 reads as an unknown identity, not as an error.
    id->exists = id->device != 0 || id->inode != 0;
    return true;
}

std::optional<Record> parseRecord(QByteArrayView text, int version)
{
    QList<QByteArrayView> fields;
    qsizetype start = 0;
    // Going one past the end emits the last field too, so "R\t1\t/a\t/b" gives four fields and a
    // trailing tab gives an empty last one.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\t') {
            fields.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    if (fields.size() < 2 || fields[0].size() != 1)
        return std::nullopt;
    Record record;
    // Any single byte is cast to a kind; one that is no enum letter gets -1 from fieldCount() and
    // the line is refused.
    record.kind = RecordKind(fields[0][0]);
    const int count = fieldCount(record.kind, version);
    // The count must match exactly: kind and entry plus the kind's fields, e.g. 11 in all for an E
    // record.
    if (count < 0 || fields.size() != count + 2)
        return std::nullopt;
    qint64 entry = 0;
    // Entries count from 1 and must fit in an int.
    if (!readNumber(fields[1], &entry) || entry < 1 || entry > std::numeric_limits<int>::max())
        return std::nullopt;
    record.entry = int(entry);
    if (record.kind == RecordKind::Written) {
        FileSystem::Identity &id = record.written;
        // A W record holds only device, inode, size and mtime, and is taken as an existing regular
        // file.
        id.exists = true;
        id.isRegular = true;
        if (!readUnsigned(fields[2], &id.device) || !readUnsigned(fields[3], &id.inode)
            || !readNumber(fields[4], &id.size) || !readNumber(fields[5], &id.modifiedNs))
            return std::nullopt;
        return record;
    }
    // Every name but a failure's description (and an N record's reason) is an absolute path as the run saw
    // it: anything else would be taken in whatever folder the undo happens to run in.
    const bool names = record.kind != RecordKind::Failed;
    if (!decode(fields[2], &record.first) || record.first.isEmpty() || (names && !record.first.startsWith(u'/')))
        return std::nullopt;
    // An N record's second field is a reason, not a path.
    if (count >= 2
        && (!decode(fields[3], &record.second) || record.second.isEmpty()
            || (record.kind != RecordKind::NotKept && !record.second.startsWith(u'/'))))
        return std::nullopt;
    // From 4 fields on the record carries the file's identity at 4 and 5, from 6 also the folder's
    // at 6 and 7; an E record then adds the other file's identity and its entry, which unlike
    // entry may be 0.
    if (count >= 4 && !readIdentity(fields[4], fields[5], &record.identity))
        return std::nullopt;
    if (count >= 6 && !readIdentity(fields[6], fields[7], &record.folder))
        return std::nullopt;
    if (record.kind == RecordKind::Exchange) {
        qint64 other = 0;
        if (!readIdentity(fields[8], fields[9], &record.other) || !readNumber(fields[10], &other) || other < 0
            || other > std::numeric_limits<int>::max())
            return std::nullopt;
        record.otherEntry = int(other);
    }
    return record;
}

} // namespace

QByteArray EncodeHeader(const Header &header)
{
    // The version written is always FormatVersion, and the time goes out in UTC with milliseconds.
    QByteArray out = Magic + ' ' + QByteArray::number(FormatVersion) + '\n';
    out += line("sequence", QString::number(header.sequence));
    out += line("time", header.time.toUTC().toString(Qt::ISODateWithMs));
    out += line("save", header.choices.save == SaveOption::Copy ? QStringLiteral("copy") : QStringLiteral("rename"));
    out += line("output", header.choices.outputFolder);
    out += line("operation", header.choices.operationText);
    out += line("match-case", header.choices.matchCase ? QStringLiteral("1") : QStringLiteral("0"));
    out += line("replace-with", header.answers.ReplaceWith);
    out += line("user-text", header.answers.UserText);
    out += line("number", header.answers.Number);
    out += "begin\n";
    return out;
}

namespace {

template <typename Number> void appendNumber(QByteArray &out, Number value)
{
    // 24 characters hold any 64-bit integer with its sign, so to_chars cannot run out of room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end - digits);
}

// The text in UTF-8, escaped, straight onto the end of out.
void appendEncoded(QByteArray &out, QStringView text)
{
    // The native bytes go straight onto out and only that new tail is checked; just when something
    // in it needs escaping is the tail cut off and written again escaped, so the usual path copies
    // nothing extra.
    const qsizetype start = out.size();
    FileSystem::appendNative(out, text);
    if (std::any_of(out.cbegin() + start, out.cend(), needsEscape)) {
        const QByteArray plain = out.sliced(start);
        out.resize(start);
        out += escaped(plain);
    }
}

} // namespace

void AppendRecord(QByteArray &out, const Record &record)
{
    // At most one allocation for the usual record: two paths and a few numbers.
    out.reserve(out.size() + 3 * (record.first.size() + record.second.size()) + 96);
    out += char(record.kind);
    out += '\t';
    appendNumber(out, qint64(record.entry));
    // Kind letter and entry come first for every kind; a W record then has only its four numbers.
    if (record.kind == RecordKind::Written) {
        const FileSystem::Identity &id = record.written;
        out += '\t';
        appendNumber(out, id.device);
        out += '\t';
        appendNumber(out, id.inode);
        out += '\t';
        appendNumber(out, id.size);
        out += '\t';
        appendNumber(out, id.modifiedNs);
    } else {
        out += '\t';
        appendEncoded(out, record.first);
        const int count = fieldCount(record.kind);
        if (count >= 2) {
            out += '\t';
            appendEncoded(out, record.second);
        }
        // The identity pairs follow the count in the order parseRecord() reads them: from 4 the
        // file's, from 6 also the folder's, so an X record (4) gets only the file's.
        for (const FileSystem::Identity *id : {&record.identity, &record.folder}) {
            if (count < (id == &record.identity ? 4 : 6))
                break;
            out += '\t';
            appendNumber(out, id->device);
            out += '\t';
            appendNumber(out, id->inode);
        }
        // The other file's device and inode and its entry come last, matching fields 8 to 10 on
        // reading.
        if (record.kind == RecordKind::Exchange) {
            out += '\t';
            appendNumber(out, record.other.device);
            out += '\t';
            appendNumber(out, record.other.inode);
            out += '\t';
            appendNumber(out, qint64(record.otherEntry));
        }
    }
    out += '\n';
}

QByteArray EncodeRecord(const Record &record)
{
    QByteArray out;
    AppendRecord(out, record);
    return out;
}

std::optional<Journal> Parse(const QByteArray &bytes)
{
    Journal journal;
    qsizetype position = 0;
    bool inRecords = false;
    bool sawMagic = false;
    bool sawTime = false;
    int lineNumber = 0;
    // One pass over the lines with a small state: the version line first, then header keys until
    // "begin", then records; lineNumber counts every line from 1, header lines included.
    while (position < bytes.size()) {
        ++lineNumber;
        const qsizetype newline = bytes.indexOf('\n', position);
        if (newline < 0) {
            journal.torn = true; // a line the run never finished writing
            break;
        }
        const QByteArrayView text = QByteArrayView(bytes).sliced(position, newline - position);
        position = newline + 1;
        if (!sawMagic) {
            if (!text.startsWith(Magic + ' '))
                return std::nullopt;
            bool known = false;
            const int version = text.sliced(Magic.size() + 1).toByteArray().toInt(&known);
            // A first line without the magic word and a space, or with a version outside
            // OldestReadVersion to FormatVersion, makes the whole journal unreadable.
            if (!known || version < OldestReadVersion || version > FormatVersion)
                return std::nullopt;
            journal.version = version;
            sawMagic = true;
            continue;
        }
        if (!inRecords) {
            if (text == "begin") {
                inRecords = true;
                continue;
            }
            // A header line without a tab or with a badly escaped value rejects the whole journal;
            // an unknown key is skipped.
            const qsizetype tab = text.indexOf('\t');
            if (tab < 0)
                return std::nullopt;
            const QByteArrayView key = text.first(tab);
            QString value;
            if (!decode(text.sliced(tab + 1), &value))
                return std::nullopt;
            if (key == "sequence") {
                bool ok = false;
                journal.header.sequence = value.toLongLong(&ok);
                if (!ok || journal.header.sequence < 0)
                    return std::nullopt;
            } else if (key == "time") {
                journal.header.time = QDateTime::fromString(value, Qt::ISODateWithMs);
                // A later time line replaces an earlier one, and only the last decides whether a
                // valid time was seen.
                sawTime = journal.header.time.isValid();
            } else if (key == "save") {
                // Any save value but "copy" reads as Rename.
                journal.header.choices.save = value == u"copy" ? SaveOption::Copy : SaveOption::Rename;
            } else if (key == "output") {
                journal.header.choices.outputFolder = value;
            } else if (key == "operation") {
                journal.header.choices.operationText = value;
            } else if (key == "match-case") {
                journal.header.choices.matchCase = value == u"1";
            } else if (key == "replace-with") {
                journal.header.answers.ReplaceWith = value;
            } else if (key == "user-text") {
                journal.header.answers.UserText = value;
            } else if (key == "number") {
                journal.header.answers.Number = value;
            }
            continue;
        }
        // The end line only marks the journal complete; lines after it are still read as records.
        if (text == "end") {
            journal.complete = true;
            continue;
        }
        const std::optional<Record> record = parseRecord(text, journal.version);
        if (!record) {
            journal.torn = true; // damaged: nothing after it is trusted
            journal.damaged = true;
            journal.damagedLine = lineNumber;
            break;
        }
        journal.records.append(*record);
    }
    // A journal that never reached "begin" or has no readable time is refused even with records;
    // one that got that far is returned torn or damaged with the records before the bad line, e.g.
    // a last line "C\t4\t/a/x" without its line feed sets torn, leaves complete false and keeps
    // all before it.
    if (!inRecords || !sawTime)
        return std::nullopt;
    return journal;
}

QList<Step> StepsOf(const Journal &journal)
{
    QList<Step> steps;
    QHash<int, qsizetype> byEntry;
    // Returns the entry's latest step, which byEntry points at because newStep() moves it on for
    // each rename or exchange, or starts one.
    auto stepFor = [&](int entry) -> Step & {
        const auto it = byEntry.constFind(entry);
        if (it != byEntry.cend())
            return steps[*it];
        byEntry.insert(entry, steps.size());
        steps.append(Step{});
        steps.last().entry = entry;
        return steps.last();
    };
    // A rename or an exchange is a step of its own, even for an entry that had one before (the order-safe
    // apply moves a file through a temporary name, and exchanges names along a cycle).
    auto newStep = [&](int entry) -> Step & {
        byEntry.insert(entry, steps.size());
        steps.append(Step{});
        steps.last().entry = entry;
        return steps.last();
    };
    steps.reserve(journal.records.size());
    // E.g. entry 3 with R /d/a to /d/t, R /d/t to /d/b, then F gives two Rename steps, the F
    // marking the second; entry 5 with T, X, C, W gives one Copy step carrying the trash path and
    // the written identity.
    for (const Record &record : journal.records) {
        Step &step = record.kind == RecordKind::Rename || record.kind == RecordKind::Exchange ? newStep(record.entry)
                                                                                              : stepFor(record.entry);
        // A copy's step begins with making room for it (T, X, N) when it replaces a file: a run stopped
        // before its C record still moved that file.
        if (step.kind == RecordKind::None
            && (record.kind == RecordKind::ToTrash || record.kind == RecordKind::InTrash
                || record.kind == RecordKind::NotKept)) {
            // The C that comes later keeps this same step, fills in the source and sets the target
            // again.
            step.kind = RecordKind::Copy;
            step.target = record.first;
        }
        // A W, P or F for an entry with no step yet starts a step whose kind stays None.
        switch (record.kind) {
        case RecordKind::Exchange:
            step.kind = RecordKind::Exchange;
            step.source = record.first;
            step.target = record.second;
            step.renamedIdentity = record.identity;
            step.renamedInFolder = record.folder;
            step.otherIdentity = record.other;
            step.otherEntry = record.otherEntry;
            break;
        case RecordKind::Rename:
        case RecordKind::Copy:
            step.kind = record.kind;
            step.source = record.first;
            step.target = record.second;
            // copyAnnounced tells a copy step begun by its C record from one made only of trash
            // records.
            step.copyAnnounced = record.kind == RecordKind::Copy;
            if (record.kind == RecordKind::Rename) {
                step.renamedIdentity = record.identity;
                step.renamedInFolder = record.folder;
            }
            break;
        case RecordKind::ToTrash:
            step.trashAnnounced = true;
            break;
        case RecordKind::InTrash:
            step.trashPath = record.second;
            step.trashIdentity = record.identity;
            break;
        case RecordKind::NotKept:
            step.notKept = true;
            step.notKeptReason = record.second;
            break;
        case RecordKind::Written:
            step.written = true;
            step.writtenIdentity = record.written;
            break;
        case RecordKind::PutBack:
            step.putBack = true;
            break;
        case RecordKind::Failed:
            step.failed = true;
            break;
        case RecordKind::None:
            break;
        }
    }
    return steps;
}

} // namespace RunJournal
