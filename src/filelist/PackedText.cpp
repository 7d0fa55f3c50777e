#include "filelist/PackedText.h"

#include <algorithm>
#include <cstring>

PackedText::PackedText(QStringView text)
{
    const bool wide = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xff; });
    const auto length = static_cast<std::uint32_t>(text.size());
    const std::size_t bytes = wide ? length * 2u : length;
    m_block.reset(static_cast<char *>(::operator new(sizeof(std::uint32_t) + bytes)));
    const std::uint32_t head = length | (wide ? WideFlag : 0u);
    std::memcpy(m_block.get(), &head, sizeof head);
    char *out = m_block.get() + sizeof head;
    if (wide) {
        std::memcpy(out, text.utf16(), bytes);
    } else {
        for (QChar c : text)
            *out++ = static_cast<char>(c.unicode());
    }
}

std::uint32_t PackedText::header() const
{
    std::uint32_t head;
    std::memcpy(&head, m_block.get(), sizeof head);
    return head;
}

QString PackedText::toString() const
{
    if (!m_block)
        return QString();
    if (isWide()) {
        QString text(size(), Qt::Uninitialized);
        std::memcpy(text.data(), payload(), static_cast<std::size_t>(byteSize()));
        return text;
    }
    return QString::fromLatin1(payload(), size());
}

bool PackedText::operator==(const PackedText &other) const
{
    // Narrow is used whenever the text allows it, so equal texts always have the same form.
    if (!m_block || !other.m_block)
        return size() == other.size();
    return header() == other.header()
        && std::memcmp(payload(), other.payload(), static_cast<std::size_t>(byteSize())) == 0;
}
