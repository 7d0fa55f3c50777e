#include "rules/steps/Steps.h"

#include "filedata/FileData.h"

#include <algorithm>
#include <vector>

namespace Rules::Steps {

namespace {

// What a placeholder's choice stands for: the name as it stands, or one of the file's data.
enum class Source { Name, Extension, Folder, Data };

// How a value is written: dates by a QDateTime format, numbers padded with zeros, texts as they are.
enum class Shape { Text, Number, Date };

struct Choice {
    Source source = Source::Name;
    FileData::Field field = FileData::Field::Mtime;
    Shape shape = Shape::Text;
    QString format; // Date: the QDateTime format
    int digits = 0; // Number: at least this many digits, zeros in front
    bool formatted = false; // the format or the digits were written after a colon
};

// A literal run of the template, then (unless `choices` is empty) a placeholder: the first of its choices
// that has a value.
struct Piece {
    QString literal;
    std::vector<Choice> choices;
    QString shown; // "{taken|mtime}": how the placeholder is named when no choice has a value
};

const QString DefaultDateFormat = QStringLiteral("yyyy-MM-dd");

// The letters QDateTime::toString reads in a format; any other letter outside quotes is a mistake
// ("YYYY" for "yyyy") that would put the letter itself into every name.
bool IsDateLetter(QChar c)
{
    return QStringView(u"dMyhHmszaApPt").contains(c);
}

// Empty when `format` is one a date can be written by; else why not.
QString DateFormatProblem(const QString &format, const QString &field)
{
    if (format.isEmpty())
        return QStringLiteral("{%1:} has an empty format").arg(field);
    bool quoted = false;
    bool anyField = false;
    for (const QChar c : format) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || c.unicode() >= 0x80 || !c.isLetter())
            continue;
        if (!IsDateLetter(c)) {
            return QStringLiteral("the format \"%1\" of {%2} has \"%3\", which is no date or time letter "
                                  "(put text in single quotes)")
                .arg(format, field, c);
        }
        anyField = true;
    }
    if (!anyField)
        return QStringLiteral("the format \"%1\" of {%2} has no date or time in it").arg(format, field);
    return QString();
}

// One choice of a placeholder, "taken:yyyy-MM-dd" or "track:00", made ready; false with why in *problem.
bool ParseChoice(QStringView text, Choice *choice, QString *problem)
{
    const qsizetype colon = text.indexOf(u':');
    const QString key = (colon < 0 ? text : text.left(colon)).toString();
    const bool hasFormat = colon >= 0;
    const QString format = hasFormat ? text.sliced(colon + 1).toString() : QString();
    if (key.isEmpty()) {
        *problem = QStringLiteral("an empty field {%1}").arg(text);
        return false;
    }
    if (key == u"name" || key == u"ext" || key == u"folder") {
        choice->source = key == u"name" ? Source::Name : key == u"ext" ? Source::Extension : Source::Folder;
        if (hasFormat) {
            *problem = QStringLiteral("{%1} takes no format").arg(key);
            return false;
        }
        return true;
    }
    const std::optional<FileData::Field> field = FileData::FindField(key);
    if (!field) {
        *problem = QStringLiteral("unknown field {%1}").arg(key);
        return false;
    }
    choice->source = Source::Data;
    choice->field = *field;
    choice->formatted = hasFormat;
    switch (*field) {
    case FileData::Field::Mtime:
    case FileData::Field::Taken:
        choice->shape = Shape::Date;
        choice->format = hasFormat ? format : DefaultDateFormat;
        *problem = DateFormatProblem(choice->format, key);
        return problem->isEmpty();
    case FileData::Field::Width:
    case FileData::Field::Height:
    case FileData::Field::Iso:
    case FileData::Field::Track:
    case FileData::Field::Disc:
    case FileData::Field::Year:
        choice->shape = Shape::Number;
        if (hasFormat) {
            const bool zeros = !format.isEmpty() && format.size() <= 20
                && std::all_of(format.cbegin(), format.cend(), [](QChar c) { return c == u'0'; });
            if (!zeros) {
                *problem = QStringLiteral("the format \"%1\" of {%2} is not a run of zeros, one per digit (\"00\")")
                               .arg(format, key);
                return false;
            }
            choice->digits = int(format.size());
        }
        return true;
    default:
        choice->shape = Shape::Text;
        if (hasFormat) {
            *problem = QStringLiteral("{%1} takes no format").arg(key);
            return false;
        }
        return true;
    }
}

// The template read once into its pieces; false with why in *problem, naming the field or the brace.
bool ParseTemplate(const QString &pattern, std::vector<Piece> *pieces, QString *problem)
{
    Piece piece;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pattern.at(i);
        if (c == u'}') {
            if (i + 1 < n && pattern.at(i + 1) == u'}') {
                piece.literal.append(u'}');
                ++i;
                continue;
            }
            *problem = QStringLiteral("a \"}\" without its \"{\" at character %1 (\"}}\" writes a brace)").arg(i + 1);
            return false;
        }
        if (c != u'{') {
            piece.literal.append(c);
            continue;
        }
        if (i + 1 < n && pattern.at(i + 1) == u'{') {
            piece.literal.append(u'{');
            ++i;
            continue;
        }
        const qsizetype close = pattern.indexOf(u'}', i + 1);
        const qsizetype nested = pattern.indexOf(u'{', i + 1);
        if (close < 0 || (nested >= 0 && nested < close)) {
            *problem = QStringLiteral("a \"{\" without its \"}\" at character %1 (\"{{\" writes a brace)").arg(i + 1);
            return false;
        }
        const QStringView inside = QStringView(pattern).sliced(i + 1, close - i - 1);
        QStringList keys;
        for (const QStringView part : inside.split(u'|')) {
            Choice choice;
            if (!ParseChoice(part, &choice, problem))
                return false;
            piece.choices.push_back(std::move(choice));
            keys << part.left(part.indexOf(u':') < 0 ? part.size() : part.indexOf(u':')).toString();
        }
        // "{taken|mtime:yyyy}": a format written on a later choice serves the earlier ones of its kind that
        // have none, so that the names are alike whichever choice gives the value.
        for (auto later = piece.choices.rbegin(); later != piece.choices.rend(); ++later) {
            if (!later->formatted)
                continue;
            for (auto earlier = std::next(later); earlier != piece.choices.rend(); ++earlier) {
                if (earlier->source == Source::Data && earlier->shape == later->shape && !earlier->formatted) {
                    earlier->format = later->format;
                    earlier->digits = later->digits;
                    earlier->formatted = true;
                }
            }
        }
        piece.shown = u'{' + keys.join(u'|') + u'}';
        pieces->push_back(std::move(piece));
        piece = Piece();
        i = close;
    }
    if (!piece.literal.isEmpty())
        pieces->push_back(std::move(piece));
    return true;
}

// A value made fit for a name: "/" and NUL become the replacement, other control characters go, and the
// spaces around it are trimmed.
QString CleanValue(const QString &value, const QString &replacement)
{
    QString clean;
    clean.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'/' || c.isNull())
            clean.append(replacement);
        else if (c.category() != QChar::Other_Control)
            clean.append(c);
    }
    return clean.trimmed();
}

class TemplateFunction final : public StepFunction {
public:
    TemplateFunction(std::vector<Piece> pieces, QString replacement)
        : m_pieces(std::move(pieces)), m_replacement(std::move(replacement))
    {
        for (const Piece &piece : m_pieces) {
            for (const Choice &choice : piece.choices) {
                if (choice.source == Source::Extension)
                    m_readsName = true;
                if (choice.source == Source::Data) {
                    m_reads = true;
                    m_parts |= FileData::PartOf(choice.field);
                }
            }
        }
    }

    std::optional<FileData::Parts> fileData() const override
    {
        return m_reads ? std::optional<FileData::Parts>(m_parts) : std::nullopt;
    }

    bool readsWholeName() const override { return m_readsName; }

    bool apply(QString &text, const StepContext &context, QString *refusal) const override
    {
        std::shared_ptr<const FileData::Record> record;
        bool looked = false;
        QString result;
        for (const Piece &piece : m_pieces) {
            result.append(piece.literal);
            if (piece.choices.empty())
                continue;
            bool found = false;
            for (const Choice &choice : piece.choices) {
                if (choice.source == Source::Data && !looked) {
                    looked = true;
                    if (!context.path.isEmpty())
                        record = FileData::Cache::shared().get(context.path.toString(), m_parts);
                }
                if (std::optional<QString> value = valueOf(choice, text, context, record.get())) {
                    result.append(*value);
                    found = true;
                    break;
                }
            }
            if (!found) {
                *refusal = QStringLiteral("no value for %1").arg(piece.shown);
                return false;
            }
        }
        text = std::move(result);
        return true;
    }

private:
    // The choice's value as it enters the name, or none.
    std::optional<QString> valueOf(
        const Choice &choice, const QString &text, const StepContext &context, const FileData::Record *record) const
    {
        switch (choice.source) {
        case Source::Name:
            return text;
        case Source::Extension:
            return SplitName(context.name).extension.toString();
        case Source::Folder: {
            // The root folder has no name: no value, as a name of spaces alone.
            QString folder = CleanValue(ParentFolderName(context.path).toString(), m_replacement);
            if (folder.isEmpty())
                return std::nullopt;
            return folder;
        }
        case Source::Data:
            break;
        }
        if (!record || !record->problem.isEmpty())
            return std::nullopt;
        const FileData::Value &value = record->value(choice.field);
        QString written;
        switch (value.type) {
        case FileData::Value::Type::None:
            return std::nullopt;
        case FileData::Value::Type::Text:
            written = value.text;
            break;
        case FileData::Value::Type::Number:
            written = QString::number(value.number);
            if (choice.digits > 0 && value.number >= 0)
                written = written.rightJustified(choice.digits, u'0');
            break;
        case FileData::Value::Type::DateTime:
            if (!value.dateTime.isValid())
                return std::nullopt;
            written = value.dateTime.toString(choice.shape == Shape::Date ? choice.format : DefaultDateFormat);
            break;
        }
        written = CleanValue(written, m_replacement);
        if (written.isEmpty())
            return std::nullopt;
        return written;
    }

    std::vector<Piece> m_pieces;
    QString m_replacement;
    bool m_reads = false;
    bool m_readsName = false;
    FileData::Parts m_parts = 0;
};

// The template field's help: the fields of the name, then FileData's by the part of the file they come from.
QString TemplateHelp()
{
    QStringList status{QStringLiteral("{name}"), QStringLiteral("{ext}"), QStringLiteral("{folder}")};
    QStringList photos;
    QStringList songs;
    for (int i = 0; i < FileData::FieldCount; ++i) {
        const auto field = FileData::Field(i);
        const FileData::Part part = FileData::PartOf(field);
        (part == FileData::PhotoPart          ? photos
                : part == FileData::AudioPart ? songs
                                              : status)
            << FileData::FieldExample(field);
    }
    const QString comma = QStringLiteral(", ");
    return QStringLiteral("Text with fields in braces: ") + status.join(comma) + QStringLiteral(";\nphotos: ")
        + photos.join(comma) + QStringLiteral(";\nsongs: ") + songs.join(comma)
        + QStringLiteral(".\n{taken|mtime} takes the first that has a value; {{ and }} write braces.\n"
                         "A file without a value is left alone.");
}

} // namespace

StepKind Template()
{
    StepKind kind{.kind = QStringLiteral("template"), .title = QStringLiteral("Template")};
    kind.fields = {
        Field::text(
            QStringLiteral("template"), QStringLiteral("&Template:"), QStringLiteral("{mtime:yyyy-MM-dd} {name}"))
            .withHelp(TemplateHelp()),
        Field::text(QStringLiteral("replacement"), QStringLiteral("\"/\" in &a value becomes:"), QStringLiteral("_")),
    };
    kind.make = [](const StepValues &values, QString *problem) -> std::unique_ptr<StepFunction> {
        std::vector<Piece> pieces;
        if (!ParseTemplate(values.text(u"template"), &pieces, problem))
            return nullptr;
        return std::make_unique<TemplateFunction>(std::move(pieces), values.text(u"replacement"));
    };
    kind.describe
        = [](const StepValues &values) { return QStringLiteral("Template \"%1\"").arg(values.text(u"template")); };
    return kind;
}

} // namespace Rules::Steps
