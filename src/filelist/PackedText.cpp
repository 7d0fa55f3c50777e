#include "filelist/PackedText.h"

#include <algorithm>
#include <cstring>

PackedText::PackedText(QStringView text)
{
    const bool wide = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xff; });
    m_head = static_cast<std::uint32_t>(text.size()) | (wide ? WideFlag : 0u);
    if (text.isEmpty())
        return;
    m_block.reset(static_cast<char *>(::operator new(byteSize())));
    if (wide) {
        std::memcpy(m_block.get(), text.utf16(), byteSize());
    } else {
        char *out = m_block.get();
        for (QChar c : text)
            *out++ = static_cast<char>(c.unicode());
    }
}

QString PackedText::toString() const
{
    if (size() == 0)
        return QString();
    if (isWide()) {
        QString text(size(), Qt::Uninitialized);
        std::memcpy(text.data(), m_block.get(), byteSize());
        return text;
    }
    return QString::fromLatin1(m_block.get(), size());
}

bool PackedText::operator==(const PackedText &other) const
{
    // Narrow is used whenever the text allows it, so equal texts always have the same form.
    return m_head == other.m_head && (size() == 0 || std::memcmp(m_block.get(), other.m_block.get(), byteSize()) == 0);
}
