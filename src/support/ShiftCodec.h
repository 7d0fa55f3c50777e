#pragma once

#include <QString>

#include <functional>

// The light scrambling that keeps the sample record in the settings store. Both directions work on the
// UTF-8 bytes of the text; the encoded bytes 1 to 255 are kept one per character (U+0001 to U+00FF).
// Texts of more than 32767 bytes, and an empty key, throw Failure.

// Lets the window handle pending events; the routines call it before every character.
using Yield = std::function<void()>;

QString ShiftEncode(const QString &text, const QString &key, const Yield &yield = {});
QString ShiftDecode(const QString &text, const QString &key, const Yield &yield = {});
