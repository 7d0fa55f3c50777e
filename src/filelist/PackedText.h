#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

// One immutable text in a single heap block: a file list of a million paths must stay small. Texts
// whose characters all fit in one byte (most paths) take one byte per character; others keep their
// UTF-16 code units. A text may share its beginning (the folder of a path) with other texts: a folder
// scan adds hundreds of paths that differ only after their folder. Either way the text comes back
// exactly as it went in. The length and form sit beside the pointer, so comparing texts of different
// lengths never touches the heap.
class PackedText {
public:
    // The shared beginning of texts; counts the texts that use it.
    class Prefix;

    PackedText() = default;
    explicit PackedText(QStringView text);
    // The text prefix + rest, sharing the prefix where both parts have the same form.
    PackedText(Prefix *prefix, QStringView rest);
    ~PackedText();
    PackedText(PackedText &&other) noexcept;
    PackedText &operator=(PackedText &&other) noexcept;
    PackedText(const PackedText &) = delete;
    PackedText &operator=(const PackedText &) = delete;

    QString toString() const;
    qsizetype size() const { return m_head & LengthMask; }
    bool operator==(const PackedText &other) const;

    // A new prefix holding the text, held by the caller until it calls releasePrefix(); each text that
    // uses it holds it too, and the last one to let go frees it.
    static Prefix *makePrefix(QStringView text);
    static void releasePrefix(Prefix *prefix);
    // True when the prefix holds exactly this text.
    static bool prefixEquals(const Prefix *prefix, QStringView text);

private:
    static constexpr std::uint32_t WideFlag = 0x80000000u;
    static constexpr std::uint32_t PrefixFlag = 0x40000000u;
    static constexpr std::uint32_t LengthMask = 0x3fffffffu;

    // One stretch of the text in its stored form.
    struct Part {
        const char *data;
        std::size_t bytes;
    };

    bool isWide() const { return m_head & WideFlag; }
    bool hasPrefix() const { return m_head & PrefixFlag; }
    Prefix *prefix() const;
    Part first() const;
    Part second() const;
    void release();

    char *m_block = nullptr;
    std::uint32_t m_head = 0;
};
