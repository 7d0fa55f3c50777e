#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>

// One immutable text in a single heap block: a file list of a million paths must stay small. Texts
// whose characters all fit in one byte (most paths) take one byte per character; others keep their
// UTF-16 code units. Either way the text comes back exactly as it went in. The length and form sit
// beside the pointer, so comparing texts of different lengths never touches the heap.
class PackedText {
public:
    PackedText() = default;
    explicit PackedText(QStringView text);

    QString toString() const;
    qsizetype size() const { return m_head & LengthMask; }
    bool operator==(const PackedText &other) const;

private:
    static constexpr std::uint32_t WideFlag = 0x80000000u;
    static constexpr std::uint32_t LengthMask = 0x7fffffffu;

    struct Free {
        void operator()(char *p) const { ::operator delete(p); }
    };

    bool isWide() const { return m_head & WideFlag; }
    std::size_t byteSize() const { return std::size_t(size()) * (isWide() ? 2 : 1); }

    std::unique_ptr<char, Free> m_block;
    std::uint32_t m_head = 0;
};
