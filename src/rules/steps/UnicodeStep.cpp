#include "rules/steps/Steps.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <mutex>

namespace Rules::Steps {

namespace {

// To ASCII: Russian by the BGN/PCGN romanisation ("Щука" -> "Shchuka"), with the soft and hard signs
// dropped rather than turned into quotes; modern Greek by UNGEGN; every other script ICU knows to
// Latin, except Han, whose reading depends on the language (those characters stay, and are removed or
// replaced below); then Latin to ASCII ("é" -> "e", "ß" -> "ss", "Æ" -> "AE") and the marks left on
// anything else dropped. The chain sees only what is beyond ASCII (a mark on an ASCII letter goes with
// the marks), which makes it several times faster on names that are mostly ASCII; each script's
// transliteration sees only its own letters.
const char16_t *const AsciiTransliteration = u"[^\\u0000-\\u007F]; NFC; [:Cyrillic:] Russian-Latin/BGN; "
                                             u"[\u00B7\u02B9\u02BA] Remove; [:Greek:] Greek-Latin/UNGEGN; "
                                             u"[:^Han:] Any-Latin; Latin-ASCII; [:Mn:] Remove";

// ICU's transliterators are costly to make and not to be used by two threads at once: one is made for the
// process, and each thread uses its own copy of it.
class AsciiTransliterator {
public:
    // Null, with ICU's error in *problem, when ICU cannot make it (its data missing).
    static const icu::Transliterator *prototype(QString *problem)
    {
        static const Made made = [] {
            Made m;
            UErrorCode status = U_ZERO_ERROR;
            UParseError parseError;
            m.transliterator.reset(icu::Transliterator::createInstance(
                icu::UnicodeString(AsciiTransliteration), UTRANS_FORWARD, parseError, status));
            if (U_FAILURE(status)) {
                m.transliterator.reset();
                m.error = QString::fromLatin1(u_errorName(status));
            }
            return m;
        }();
        if (!made.transliterator && problem)
            *problem = QStringLiteral("the transliteration to ASCII is not available (%1)").arg(made.error);
        return made.transliterator.get();
    }

    // This thread's copy (the prototype exists: a made step checked it).
    static icu::Transliterator &forThisThread()
    {
        thread_local const std::unique_ptr<icu::Transliterator> own = [] {
            static std::mutex cloning;
            const std::lock_guard lock(cloning);
            return std::unique_ptr<icu::Transliterator>(prototype(nullptr)->clone());
        }();
        return *own;
    }

private:
    struct Made {
        std::unique_ptr<icu::Transliterator> transliterator;
        QString error;
    };
};

enum class Form { Compose, Decompose, Ascii };

// True when no character of the text is beyond ASCII: nothing for any form to do.
bool IsAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Whether the ASCII form keeps the code point: ASCII, except "/" and NUL, which no name can hold (the
// transliteration makes "/" of fraction and full-width slashes).
bool StaysInAscii(char32_t c)
{
    return c < 0x80 && c != u'/' && c != 0;
}

class UnicodeFunction final : public StepFunction {
public:
    UnicodeFunction(Form form, QString replacement) : m_form(form), m_replacement(std::move(replacement)) { }

    bool apply(QString &text, const StepContext &, QString *) const override
    {
        switch (m_form) {
        case Form::Compose:
            if (!IsAscii(text))
                text = text.normalized(QString::NormalizationForm_C);
            return true;
        case Form::Decompose:
            if (!IsAscii(text))
                text = text.normalized(QString::NormalizationForm_D);
            return true;
        case Form::Ascii:
            toAscii(text);
            return true;
        }
        return true;
    }

private:
    void toAscii(QString &text) const
    {
        const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
        const qsizetype n = text.size();
        qsizetype i = 0;
        while (i < n && StaysInAscii(units[i]))
            ++i;
        if (i == n)
            return; // the usual name: nothing to do

        icu::UnicodeString converted(false, units, int32_t(n)); // read-only alias; the first change copies
        AsciiTransliterator::forThisThread().transliterate(converted);
        if (converted.isBogus()) // out of memory: what is not ASCII goes all the same
            converted.setTo(false, units, int32_t(n));

        // What is still not ASCII goes: each run of such code points becomes one replacement, so that a
        // character of several code points (an emoji with its modifiers, a letter with marks the
        // transliteration left) or a word of a script it does not know is replaced once.
        QString result;
        result.reserve(converted.length());
        const char16_t *out = converted.getBuffer();
        const int32_t length = converted.length();
        bool inRun = false;
        for (int32_t k = 0; k < length;) {
            char32_t c = out[k];
            int32_t width = 1;
            if (QChar::isHighSurrogate(c) && k + 1 < length && QChar::isLowSurrogate(out[k + 1])) {
                c = QChar::surrogateToUcs4(out[k], out[k + 1]);
                width = 2;
            }
            k += width;
            if (StaysInAscii(c)) {
                result.append(QChar(char16_t(c)));
                inRun = false;
            } else if (!inRun) {
                result.append(m_replacement);
                inRun = true;
            }
        }
        text = std::move(result);
    }

    Form m_form;
    QString m_replacement;
};

const QStringList FormKeys{QStringLiteral("nfc"), QStringLiteral("nfd"), QStringLiteral("ascii")};

} // namespace

StepKind Unicode()
{
    StepKind kind{.kind = QStringLiteral("unicode"), .title = QStringLiteral("Unicode")};
    kind.fields = {
        Field::choice(QStringLiteral("form"), QStringLiteral("&Form:"), FormKeys,
            {QStringLiteral("Compose (NFC)"), QStringLiteral("Decompose (NFD)"), QStringLiteral("To ASCII")}),
        Field::text(QStringLiteral("replacement"), QStringLiteral("&Replacement:")),
    };
    kind.defaultScope = Scope::Name;
    kind.make = [](const StepValues &values, QString *problem) -> std::unique_ptr<StepFunction> {
        const Form form = values.choice<Form>(u"form");
        if (form == Form::Ascii && !AsciiTransliterator::prototype(problem))
            return nullptr;
        return std::make_unique<UnicodeFunction>(form, values.text(u"replacement"));
    };
    kind.describe = [](const StepValues &values) {
        const Form form = values.choice<Form>(u"form");
        if (form == Form::Decompose)
            return QStringLiteral("Decompose accented letters (NFD)");
        if (form == Form::Ascii) {
            const QString replacement = values.text(u"replacement");
            return replacement.isEmpty()
                ? QStringLiteral("To ASCII, removing what has no ASCII form")
                : QStringLiteral("To ASCII, \"%1\" for what has no ASCII form").arg(replacement);
        }
        return QStringLiteral("Compose accented letters (NFC)");
    };
    return kind;
}

} // namespace Rules::Steps
