/*
 * Keeps one text either in its own block or as a pointer to a shared Prefix followed by the rest
 * of the text. A text is stored narrow when every code unit is at most 0xff, and as UTF-16 units
 * otherwise. first() and second() return the two stretches of a text, so toString() and operator==
 * read both layouts the same way. Prefixes are reference-counted: makePrefix() starts the count at
 * one for the caller, each text built on a prefix adds one, and release() drops that hold before
 * freeing the text's own block.
 */
#include "filelist/PackedText.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Any unit above 0xff, surrogates included, forces two bytes per unit for the whole text.
bool isWideText(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xff; });
}

// Stores the text in its form: one byte per character, or its UTF-16 code units.
void store(char *out, QStringView text, bool wide)
{
    if (wide) {
        std::memcpy(out, text.utf16(), std::size_t(text.size()) * 2);
        return;
    }
    for (QChar c : text)
        *out++ = static_cast<char>(c.unicode());
}

// Reads exactly text.size() units from stored, so the caller must already have matched both length
// and form.
bool sameStored(const char *stored, QStringView text, bool wide)
{
    if (wide)
        return std::memcmp(stored, text.utf16(), std::size_t(text.size()) * 2) == 0;
    for (QChar c : text)
        if (c.unicode() != static_cast<unsigned char>(*stored++))
            return false;
    return true;
}

} // namespace

class PackedText::Prefix {
public:
    std::uint32_t users;
    std::uint32_t head; // length and form, as a text's
    // The characters follow the header in the same block.
    const char *data() const { return reinterpret_cast<const char *>(this + 1); }
    char *data() { return reinterpret_cast<char *>(this + 1); }
    qsizetype size() const { return head & LengthMask; }
    bool isWide() const { return head & WideFlag; }
    std::size_t bytes() const { return std::size_t(size()) * (isWide() ? 2 : 1); }
};

PackedText::Prefix *PackedText::makePrefix(QStringView text)
{
    const bool wide = isWideText(text);
    const std::size_t bytes = std::size_t(text.size()) * (wide ? 2 : 1);
    // The header and the characters share one raw allocation, and no constructor runs, so every
    // field is set below; releasePrefix() frees it with the matching operator delete.
    auto *prefix = static_cast<Prefix *>(::operator new(sizeof(Prefix) + bytes));
    prefix->users = 1;
    // The length shares 32 bits with the two flags, so it must fit in LengthMask.
    prefix->head = static_cast<std::uint32_t>(text.size()) | (wide ? WideFlag : 0u);
    store(prefix->data(), text, wide);
    return prefix;
}

bool PackedText::prefixEquals(const Prefix *prefix, QStringView text)
{
    // The form test comes before sameStored(), which would otherwise read a narrow prefix as
    // two-byte units and run past its end.
    return prefix->size() == text.size() && prefix->isWide() == isWideText(text)
        && sameStored(prefix->data(), text, prefix->isWide());
}

void PackedText::releasePrefix(Prefix *prefix)
{
    if (prefix && --prefix->users == 0)
        ::operator delete(prefix);
}

PackedText::PackedText(QStringView text)
{
    const bool wide = isWideText(text);
    m_head = static_cast<std::uint32_t>(text.size()) | (wide ? WideFlag : 0u);
    // An empty text keeps m_block null; release() deletes null harmlessly, and toString() returns
    // before touching it.
    if (text.isEmpty())
        return;
    m_block = static_cast<char *>(::operator new(std::size_t(text.size()) * (wide ? 2 : 1)));
    store(m_block, text, wide);
}

PackedText::PackedText(Prefix *shared, QStringView rest)
{
    const bool wide = shared->isWide() || isWideText(rest);
    if (wide != shared->isWide()) {
        // A narrow beginning cannot serve a wide text: the text is stored whole.
        QString whole(shared->size() + rest.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < shared->size(); ++i)
            whole[i] = QChar(char16_t(static_cast<unsigned char>(shared->data()[i])));
        std::copy(rest.begin(), rest.end(), whole.begin() + shared->size());
        *this = PackedText(whole);
        return;
    }
    m_head = static_cast<std::uint32_t>(shared->size() + rest.size()) | (wide ? WideFlag : 0u) | PrefixFlag;
    // Block layout: the Prefix pointer's bytes, read back by prefix() with memcpy, then the rest
    // in the prefix's form.
    m_block = static_cast<char *>(::operator new(sizeof(Prefix *) + std::size_t(rest.size()) * (wide ? 2 : 1)));
    std::memcpy(m_block, &shared, sizeof(Prefix *));
    store(m_block + sizeof(Prefix *), rest, wide);
    // This text's hold on the prefix, dropped again in release().
    ++shared->users;
}

PackedText::~PackedText()
{
    release();
}

PackedText::PackedText(PackedText &&other) noexcept
    : m_block(std::exchange(other.m_block, nullptr)), m_head(std::exchange(other.m_head, 0))
{
}

PackedText &PackedText::operator=(PackedText &&other) noexcept
{
    if (this != &other) {
        // Frees the current block and any prefix hold before taking over the other text's block.
        release();
        m_block = std::exchange(other.m_block, nullptr);
        m_head = std::exchange(other.m_head, 0);
    }
    return *this;
}

void PackedText::release()
{
    // The prefix pointer lives inside m_block, so the hold is dropped before the block is deleted.
    if (hasPrefix())
        releasePrefix(prefix());
    ::operator delete(m_block);
    m_block = nullptr;
    m_head = 0;
}

PackedText::Prefix *PackedText::prefix() const
{
    Prefix *shared;
    std::memcpy(&shared, m_block, sizeof(Prefix *));
    return shared;
}

PackedText::Part PackedText::first() const
{
    if (!hasPrefix())
        return Part{m_block, 0};
    const Prefix *shared = prefix();
    return Part{shared->data(), shared->bytes()};
}

PackedText::Part PackedText::second() const
{
    const std::size_t unit = isWide() ? 2 : 1;
    const std::size_t total = std::size_t(size()) * unit;
    if (!hasPrefix())
        return Part{m_block, total};
    const std::size_t before = prefix()->bytes();
    // Example: a narrow prefix "/a/" (3 bytes) in an 8-character text leaves 5 bytes, starting
    // just after the stored pointer.
    return Part{m_block + sizeof(Prefix *), total - before};
}

QString PackedText::toString() const
{
    if (size() == 0)
        return QString();
    const Part a = first();
    const Part b = second();
    if (isWide()) {
        QString text(size(), Qt::Uninitialized);
        std::memcpy(text.data(), a.data, a.bytes);
        std::memcpy(reinterpret_cast<char *>(text.data()) + a.bytes, b.data, b.bytes);
        return text;
    }
    QString text(size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const Part &part : {a, b})
        for (std::size_t i = 0; i < part.bytes; ++i)
            *out++ = QChar(char16_t(static_cast<unsigned char>(part.data[i])));
    return text;
}

bool PackedText::operator==(const PackedText &other) const
{
    // Narrow is used whenever the text allows it, so equal texts always have the same form.
    if ((m_head & ~PrefixFlag) != (other.m_head & ~PrefixFlag))
        return false;
    if (size() == 0)
        return true;
    // The heads are equal here, so the rests have the same length and only they can differ.
    if (hasPrefix() && other.hasPrefix() && prefix() == other.prefix()) {
        const Part a = second();
        return std::memcmp(a.data, other.second().data, a.bytes) == 0;
    }
    // Walks both texts, each one or two stretches, comparing the bytes where they overlap.
    const Part mine[2] = {first(), second()};
    const Part theirs[2] = {other.first(), other.second()};
    std::size_t i = 0, j = 0, offsetMine = 0, offsetTheirs = 0;
    // Example: a prefix of 3 bytes plus a rest of 5, against a plain text of 8. The first pass
    // compares 3 bytes and moves to the rest, and the second compares 5 more. An empty first
    // stretch gives n = 0 and is simply skipped.
    while (i < 2 && j < 2) {
        const std::size_t leftMine = mine[i].bytes - offsetMine;
        const std::size_t leftTheirs = theirs[j].bytes - offsetTheirs;
        const std::size_t n = std::min(leftMine, leftTheirs);
        if (n > 0 && std::memcmp(mine[i].data + offsetMine, theirs[j].data + offsetTheirs, n) != 0)
            return false;
        offsetMine += n;
        offsetTheirs += n;
        if (offsetMine == mine[i].bytes) {
            ++i;
            offsetMine = 0;
        }
        if (offsetTheirs == theirs[j].bytes) {
            ++j;
            offsetTheirs = 0;
        }
    }
    return true;
}
