#include "rules/steps/Steps.h"

#include <QRegularExpression>
#include <QRegularExpressionMatch>

#include <algorithm>
#include <vector>

namespace Rules::Steps {

namespace {

// Put before every expression: the matching library gives up on a name after this many steps (a few
// milliseconds), so an expression that backtracks without end costs one refused row, not a hung program.
// These settings can only lower a limit, so one the user writes first still counts when it is lower.
const QString LimitPrefix = QStringLiteral("(*LIMIT_MATCH=1000000)(*LIMIT_DEPTH=1000000)");

const QString TookTooLong = QStringLiteral("the expression took too long on this name");

// The replacement text of an expression, read once: literal runs and the groups to insert between them.
// $1..$99, ${1} and ${name} insert a group, $0 the whole match, $$ a dollar; any other "$" is itself.
// $12 is group 12 when the expression has 12 groups, else group 1 followed by "2".
struct Piece {
    QString literal; // inserted as is
    int group = -1; // inserted after the literal when >= 0
};

bool ParseReplacement(const QString &with, const QRegularExpression &re, std::vector<Piece> *pieces, QString *problem)
{
    const int groups = re.captureCount();
    const QStringList names = re.namedCaptureGroups();
    QString literal;
    const auto addGroup = [&](int group) {
        pieces->push_back(Piece{literal, group});
        literal.clear();
    };
    const qsizetype n = with.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = with.at(i);
        if (c != u'$' || i + 1 == n) {
            literal.append(c);
            continue;
        }
        const QChar next = with.at(i + 1);
        if (next == u'$') {
            literal.append(u'$');
            ++i;
        } else if (next.isDigit() && next.unicode() < 0x80) {
            int group = next.digitValue();
            qsizetype used = 1;
            if (i + 2 < n && with.at(i + 2).unicode() >= u'0' && with.at(i + 2).unicode() <= u'9') {
                const int two = group * 10 + with.at(i + 2).digitValue();
                if (two <= groups) {
                    group = two;
                    used = 2;
                }
            }
            if (group > groups) {
                *problem = QStringLiteral("the replacement uses group %1, but the expression has %2")
                               .arg(group)
                               .arg(groups == 0 ? QStringLiteral("none") : QString::number(groups));
                return false;
            }
            addGroup(group);
            i += used;
        } else if (next == u'{') {
            const qsizetype close = with.indexOf(u'}', i + 2);
            if (close < 0) {
                *problem = QStringLiteral("the replacement has \"${\" without its \"}\"");
                return false;
            }
            const QString reference = with.mid(i + 2, close - i - 2);
            const bool isNumber = !reference.isEmpty() && reference.size() <= 3
                && std::all_of(reference.cbegin(), reference.cend(),
                    [](QChar d) { return d.unicode() >= u'0' && d.unicode() <= u'9'; });
            const int number = isNumber ? reference.toInt() : -1;
            int group = -1;
            if (isNumber && number <= groups)
                group = number;
            else if (!isNumber && !reference.isEmpty())
                group = int(names.indexOf(reference));
            if (group < 0) {
                *problem = QStringLiteral("the replacement uses group \"%1\", which the expression does not have")
                               .arg(reference);
                return false;
            }
            addGroup(group);
            i = close;
        } else {
            literal.append(c);
        }
    }
    if (!literal.isEmpty())
        pieces->push_back(Piece{literal, -1});
    return true;
}

// Plain text: every occurrence (or the first) of `find` becomes `with`, nothing read into either.
class PlainReplace final : public StepFunction {
public:
    PlainReplace(QString find, QString with, Qt::CaseSensitivity cs, bool all)
        : m_find(std::move(find)), m_with(std::move(with)), m_cs(cs), m_all(all)
    {
    }

    bool apply(QString &text, const StepContext &, QString *) const override
    {
        qsizetype at = QStringView(text).indexOf(m_find, 0, m_cs);
        if (at < 0)
            return true;
        QString result;
        result.reserve(text.size() + m_with.size() - m_find.size());
        qsizetype from = 0;
        while (at >= 0) {
            result.append(QStringView(text).sliced(from, at - from)).append(m_with);
            from = at + m_find.size();
            if (!m_all)
                break;
            at = QStringView(text).indexOf(m_find, from, m_cs);
        }
        result.append(QStringView(text).sliced(from));
        text = std::move(result);
        return true;
    }

private:
    QString m_find;
    QString m_with;
    Qt::CaseSensitivity m_cs;
    bool m_all;
};

// A regular expression. The matches are found as the library's global match finds them: after an empty
// match the next one may be a non-empty match at the same place, else the search goes on one character
// later, so an expression that matches nothing (x*) replaces between every two characters and never
// loops.
class RegexReplace final : public StepFunction {
public:
    RegexReplace(QRegularExpression re, QRegularExpression notEmpty, std::vector<Piece> pieces, bool all)
        : m_re(std::move(re)), m_notEmpty(std::move(notEmpty)), m_pieces(std::move(pieces)), m_all(all)
    {
    }

    bool apply(QString &text, const StepContext &, QString *refusal) const override
    {
        // The library will not match text holding a lone surrogate: it is matched as U+FFFD, one code unit
        // in its place, so every offset stays right and the text kept or inserted comes from the original.
        QString valid;
        QStringView subject = text;
        if (HasLoneSurrogate(text)) {
            valid = WithoutLoneSurrogates(text);
            subject = valid;
        }
        constexpr auto Checked = QRegularExpression::DontCheckSubjectStringMatchOption;
        QRegularExpressionMatch match = m_re.match(subject, 0, QRegularExpression::NormalMatch, Checked);
        if (!match.isValid()) {
            *refusal = TookTooLong;
            return false;
        }
        if (!match.hasMatch())
            return true;

        const qsizetype n = text.size();
        QString result;
        result.reserve(n + 16);
        qsizetype kept = 0; // text up to here is in result
        while (true) {
            const qsizetype start = match.capturedStart(0);
            const qsizetype end = match.capturedEnd(0);
            // \K can move a match's start before the text already replaced; such a match cannot be used.
            if (start < kept || end < start) {
                *refusal = QStringLiteral("the expression gave a match that overlaps the one before");
                return false;
            }
            result.append(QStringView(text).sliced(kept, start - kept));
            for (const Piece &piece : m_pieces) {
                result.append(piece.literal);
                if (piece.group >= 0) {
                    const qsizetype from = match.capturedStart(piece.group);
                    if (from >= 0)
                        result.append(QStringView(text).sliced(from, match.capturedEnd(piece.group) - from));
                }
            }
            kept = end;
            if (!m_all)
                break;
            if (start == end) {
                if (end == n)
                    break;
                match = m_notEmpty.match(subject, end, QRegularExpression::NormalMatch,
                    Checked | QRegularExpression::AnchorAtOffsetMatchOption);
                if (match.isValid() && !match.hasMatch()) {
                    qsizetype next = end + 1;
                    if (next < n && subject[next].isLowSurrogate() && subject[next - 1].isHighSurrogate())
                        ++next;
                    match = m_re.match(subject, next, QRegularExpression::NormalMatch, Checked);
                }
            } else {
                match = m_re.match(subject, end, QRegularExpression::NormalMatch, Checked);
            }
            if (!match.isValid()) {
                *refusal = TookTooLong;
                return false;
            }
            if (!match.hasMatch())
                break;
        }
        result.append(QStringView(text).sliced(kept));
        text = std::move(result);
        return true;
    }

private:
    static bool HasLoneSurrogate(QStringView text)
    {
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = text[i];
            if (!c.isSurrogate())
                continue;
            if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate())
                ++i;
            else
                return true;
        }
        return false;
    }
    static QString WithoutLoneSurrogates(QStringView text)
    {
        QString valid = text.toString();
        const qsizetype n = valid.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = valid.at(i);
            if (!c.isSurrogate())
                continue;
            if (c.isHighSurrogate() && i + 1 < n && valid.at(i + 1).isLowSurrogate())
                ++i;
            else
                valid[i] = QChar::ReplacementCharacter;
        }
        return valid;
    }

    QRegularExpression m_re;
    QRegularExpression m_notEmpty; // the same expression, refusing an empty match where the search starts
    std::vector<Piece> m_pieces;
    bool m_all;
};

// Nothing to find: the step leaves every name as it is.
class NoReplace final : public StepFunction {
public:
    bool apply(QString &, const StepContext &, QString *) const override { return true; }
};

QString Quoted(const QString &text)
{
    return u'"' + text + u'"';
}

} // namespace

StepKind Replace()
{
    StepKind kind{.kind = QStringLiteral("replace"), .title = QStringLiteral("Replace")};
    kind.fields = {
        Field::text(QStringLiteral("find"), QStringLiteral("&Find:")),
        Field::text(QStringLiteral("with"), QStringLiteral("Wit&h:")),
        Field::flag(QStringLiteral("regex"), QStringLiteral("Regular e&xpression"), false),
        Field::flag(QStringLiteral("ignoreCase"), QStringLiteral("&Ignore case"), false),
        Field::flag(QStringLiteral("all"), QStringLiteral("Replace &all"), true),
    };
    kind.make = [](const StepValues &values, QString *problem) -> std::unique_ptr<StepFunction> {
        const QString find = values.text(u"find");
        const QString with = values.text(u"with");
        const bool ignoreCase = values.flag(u"ignoreCase");
        const bool all = values.flag(u"all");
        if (find.isEmpty())
            return std::make_unique<NoReplace>();
        if (!values.flag(u"regex"))
            return std::make_unique<PlainReplace>(
                find, with, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive, all);

        QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
        if (ignoreCase)
            options |= QRegularExpression::CaseInsensitiveOption;
        QRegularExpression re(LimitPrefix + find, options);
        if (!re.isValid()) {
            const qsizetype offset = qMax<qsizetype>(0, re.patternErrorOffset() - LimitPrefix.size());
            *problem = QStringLiteral("%1 at offset %2").arg(re.errorString()).arg(offset);
            return nullptr;
        }
        QRegularExpression notEmpty(LimitPrefix + QStringLiteral("(*NOTEMPTY_ATSTART)") + find, options);
        std::vector<Piece> pieces;
        if (!ParseReplacement(with, re, &pieces, problem))
            return nullptr;
        re.optimize();
        notEmpty.optimize();
        return std::make_unique<RegexReplace>(std::move(re), std::move(notEmpty), std::move(pieces), all);
    };
    kind.describe = [](const StepValues &values) {
        QString line
            = QStringLiteral("Replace %1 with %2").arg(Quoted(values.text(u"find")), Quoted(values.text(u"with")));
        QStringList how;
        if (values.flag(u"regex"))
            how << QStringLiteral("expression");
        if (values.flag(u"ignoreCase"))
            how << QStringLiteral("ignore case");
        if (!values.flag(u"all"))
            how << QStringLiteral("first only");
        if (!how.isEmpty())
            line += QStringLiteral(" (%1)").arg(how.join(QStringLiteral(", ")));
        return line;
    };
    return kind;
}

} // namespace Rules::Steps
