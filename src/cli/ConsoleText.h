#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

// Writes the text and a line feed in UTF-8.
void WriteLine(std::FILE *stream, const QString &text);

// The text with every control character (below 32, and 127) written as \xNN, so that a name holding a
// line break still takes one line of output.
QString Printable(const QString &text);

// Argument bytes that are not UTF-8, with each byte that does not belong to a character written as \xNN.
QString PrintableBytes(const QByteArray &bytes);
