#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Reads a fuzzer's bytes as texts and small numbers. Bytes below 0xF0 are the characters U+0000 to
// U+00EF, so ASCII and Latin-1 seeds stay readable and one mutated byte reaches a space, a digit, a
// letter or U+00A0; 0xF0 to 0xFE take the next two bytes as one UTF-16 code unit (big-endian), which
// reaches every unit, lone surrogates included; 0xFF ends a text.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) { }

    bool atEnd() const { return m_position >= m_size; }

    // The next byte, or 0 when the input is used up.
    std::uint8_t byte() { return atEnd() ? 0 : m_data[m_position++]; }

    // The characters up to the next 0xFF or the end of the input.
    QString text()
    {
        QString result;
        while (!atEnd()) {
            const std::uint8_t b = m_data[m_position++];
            if (b == 0xFF)
                break;
            if (b < 0xF0) {
                result.append(QChar(char16_t(b)));
                continue;
            }
            const char16_t high = byte();
            result.append(QChar(char16_t((high << 8) | byte())));
        }
        return result;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

inline bool HasLoneSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

// The text's UTF-16 code units in hexadecimal, for the report of a failed check.
inline QByteArray Units(const QString &text)
{
    QByteArray units;
    for (const QChar c : text)
        units += QByteArray::number(c.unicode(), 16).rightJustified(4, '0') + ' ';
    return units.isEmpty() ? QByteArrayLiteral("(empty)") : units.trimmed();
}

// A broken invariant: says which, then aborts, so that libFuzzer keeps the input that led here.
[[noreturn]] inline void Broken(const char *what, const QByteArray &details)
{
    std::fprintf(stderr, "\n==== broken: %s\n%s\n", what, details.constData());
    std::fflush(stderr);
    std::abort();
}
