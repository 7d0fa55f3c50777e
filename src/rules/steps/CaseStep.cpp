#include "rules/steps/Steps.h"

#include <QLocale>

namespace Rules::Steps {

namespace {

enum class To { Lower, Upper, Title, Sentence };

const QStringList &ToKeys()
{
    static const QStringList keys{
        QStringLiteral("lower"), QStringLiteral("upper"), QStringLiteral("title"), QStringLiteral("sentence")};
    return keys;
}
const QStringList &ToTexts()
{
    static const QStringList texts{QStringLiteral("lower case"), QStringLiteral("UPPER CASE"),
        QStringLiteral("Title Case"), QStringLiteral("Sentence case")};
    return texts;
}

// Where a new word starts in Title Case: after these.
bool IsWordSeparator(char32_t c)
{
    return c == u'-' || c == u'_' || c == u'.' || c == u'(' || QChar::isSpace(c);
}

// One code point of text at i: its value and its length in code units (a lone surrogate is one unit).
char32_t CodePointAt(QStringView text, qsizetype i, qsizetype *length)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(c, text[i + 1]);
    }
    *length = 1;
    return c.unicode();
}

class CaseChange final : public StepFunction {
public:
    CaseChange(To to, QLocale locale) : m_to(to), m_locale(std::move(locale))
    {
        // Turkish and Azerbaijani case the ASCII letters i and I their own way.
        const QLocale::Language language = m_locale.language();
        m_asciiIsPlain = language != QLocale::Turkish && language != QLocale::Azerbaijani;
    }

    bool apply(QString &text, const StepContext &, QString *) const override
    {
        if (m_asciiIsPlain && IsAscii(text)) {
            ApplyAscii(text);
            return true;
        }
        QString result;
        result.reserve(text.size() + 4);
        const QStringView view = text;
        const qsizetype n = view.size();
        bool atWordStart = true; // Title: the next letter starts a word
        bool beforeFirstLetter = true; // Sentence: no letter seen yet
        qsizetype run = 0; // start of the text still to be lower-cased
        const auto flush = [&](qsizetype upTo) {
            if (upTo <= run)
                return;
            const QStringView part = view.sliced(run, upTo - run);
            // The ASCII words of a name that has others are cased here, without the locale's copies.
            if (m_asciiIsPlain && IsAscii(part)) {
                for (const QChar c : part)
                    result.append(QChar(m_to == To::Upper ? AsciiUpper(c.unicode()) : AsciiLower(c.unicode())));
            } else {
                result.append(
                    m_to == To::Upper ? m_locale.toUpper(part.toString()) : m_locale.toLower(part.toString()));
            }
        };
        for (qsizetype i = 0; i < n;) {
            qsizetype length;
            const char32_t c = CodePointAt(view, i, &length);
            // A lone surrogate is kept as it is; the case functions never see it.
            if (length == 1 && QChar::isSurrogate(c)) {
                flush(i);
                result.append(view[i]);
                run = i + 1;
                i = run;
                continue;
            }
            bool first = false;
            if (m_to == To::Title) {
                if (IsWordSeparator(c)) {
                    atWordStart = true;
                } else if (atWordStart && QChar::isLetterOrNumber(c)) {
                    // A bracket or quote that opens the word leaves its capital to the first letter or digit.
                    first = true;
                    atWordStart = false;
                }
            } else if (m_to == To::Sentence && beforeFirstLetter && QChar::isLetter(c)) {
                first = true;
                beforeFirstLetter = false;
            }
            if (first) {
                flush(i);
                AppendCapital(result, view.sliced(i, length));
                run = i + length;
            }
            i += length;
        }
        flush(n);
        text = std::move(result);
        return true;
    }

private:
    static bool IsAscii(QStringView text)
    {
        for (const QChar c : text) {
            if (c.unicode() >= 0x80)
                return false;
        }
        return true;
    }

    static char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }
    static char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

    static bool IsAsciiLetterOrDigit(char16_t c)
    {
        return ((c | 0x20) >= u'a' && (c | 0x20) <= u'z') || (c >= u'0' && c <= u'9');
    }

    static bool IsAsciiSeparator(char16_t c)
    {
        return c == u' ' || c == u'-' || c == u'_' || c == u'.' || c == u'(' || (c >= 0x09 && c <= 0x0d);
    }

    // One loop for each case, simple enough for the compiler to keep short.
    void ApplyAscii(QString &text) const
    {
        const qsizetype n = text.size();
        if (!n)
            return;
        char16_t *p = reinterpret_cast<char16_t *>(text.data());
        switch (m_to) {
        case To::Lower:
            for (qsizetype i = 0; i < n; ++i)
                p[i] = AsciiLower(p[i]);
            break;
        case To::Upper:
            for (qsizetype i = 0; i < n; ++i)
                p[i] = AsciiUpper(p[i]);
            break;
        case To::Title: {
            // Separators are their own upper and lower case; so are the brackets and quotes that may open a
            // word before its first letter or digit, which keep the word's start for it.
            bool atWordStart = true;
            for (qsizetype i = 0; i < n; ++i) {
                const char16_t c = p[i];
                p[i] = atWordStart ? AsciiUpper(c) : AsciiLower(c);
                atWordStart = IsAsciiSeparator(c) || (atWordStart && !IsAsciiLetterOrDigit(c));
            }
            break;
        }
        case To::Sentence: {
            qsizetype first = n;
            for (qsizetype i = 0; i < n; ++i) {
                const char16_t c = p[i];
                if (first == n && (c | 0x20) >= u'a' && (c | 0x20) <= u'z')
                    first = i;
                p[i] = AsciiLower(c);
            }
            if (first < n)
                p[first] = AsciiUpper(p[first]);
            break;
        }
        }
    }

    // The capital of a word's first character. Where upper case makes more than one character of it (ß
    // gives "SS", ﬁ gives "FI"), only the first stays a capital: "Ss", "Fi".
    void AppendCapital(QString &result, QStringView character) const
    {
        if (m_asciiIsPlain && character.size() == 1 && character[0].unicode() < 0x80) {
            result.append(QChar(AsciiUpper(character[0].unicode())));
            return;
        }
        const QString upper = m_locale.toUpper(character.toString());
        qsizetype length;
        CodePointAt(upper, 0, &length);
        if (upper.isEmpty() || length == upper.size()) {
            result.append(upper);
            return;
        }
        result.append(QStringView(upper).first(length));
        result.append(m_locale.toLower(upper.sliced(length)));
    }

    To m_to;
    QLocale m_locale;
    bool m_asciiIsPlain;
};

} // namespace

StepKind Case()
{
    StepKind kind{.kind = QStringLiteral("case"), .title = QStringLiteral("Case")};
    kind.fields = {Field::choice(QStringLiteral("to"), QStringLiteral("&To:"), ToKeys(), ToTexts())};
    kind.make = [](const StepValues &values, QString *) -> std::unique_ptr<StepFunction> {
        // The user's locale as it is now: the names of one run are all cased alike.
        return std::make_unique<CaseChange>(values.choice<To>(u"to"), QLocale());
    };
    kind.describe = [](const StepValues &values) {
        return QStringLiteral("Change the case to %1").arg(ToTexts().at(values.choice(u"to")));
    };
    return kind;
}

} // namespace Rules::Steps
