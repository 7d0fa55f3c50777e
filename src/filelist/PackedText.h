#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>

// One immutable text in a single heap block: a file list of a million paths must stay small. Texts
// whose characters all fit in one byte (most paths) take one byte per character; others keep their
// UTF-16 code units. Either way the text comes back exactly as it went in.
class PackedText {
public:
    PackedText() = default;
    explicit PackedText(QStringView text);

    QString toString() const;
    qsizetype size() const { return m_block ? header() & LengthMask : 0; }
    bool operator==(const PackedText &other) const;

private:
    static constexpr std::uint32_t WideFlag = 0x80000000u;
    static constexpr std::uint32_t LengthMask = 0x7fffffffu;

    struct Free {
        void operator()(char *p) const { ::operator delete(p); }
    };

    std::uint32_t header() const;
    bool isWide() const { return header() & WideFlag; }
    qsizetype byteSize() const { return size() * (isWide() ? 2 : 1); }
    const char *payload() const { return m_block.get() + sizeof(std::uint32_t); }

    std::unique_ptr<char, Free> m_block;
};
