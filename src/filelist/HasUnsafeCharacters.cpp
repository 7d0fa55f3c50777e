#include "filelist/AddFolder.h"

namespace AddFolder {

bool HasUnsafeCharacters(const QString &name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            ++i; // a character beyond U+FFFF is an ordinary character
            continue;
        }
        const char16_t code = c.unicode();
        // A lone surrogate has no UTF-8 form, and U+FFFD stands for bytes that were not UTF-8: both read
        // as "?", the character that stands for one the file name cannot hold.
        if (code < 32 || (code >= 127 && code <= 159) || code == u'?' || code == QChar::ReplacementCharacter
            || c.isSurrogate())
            return true;
    }
    return false;
}

} // namespace AddFolder
