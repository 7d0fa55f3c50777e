#pragma once

#include <QLocale>
#include <QString>
#include <QtGlobal>

// The number a run asks for, as the user types it, and its conversion to the whole number the
// operations take.

// A number is an optional sign, digits with an optional decimal part, and an optional exponent, written
// either the plain way ("-2.5e3") or in the user's number format (its decimal point, signs, exponent and
// digits). No grouping separators, no spaces: the text is taken exactly as typed.
bool IsAcceptableNumber(const QString &typed);
bool IsAcceptableNumber(const QString &typed, const QLocale &userFormat);

// The typed number rounded to the nearest whole number, a half to the even neighbour. Throws an
// OperationFailure: Overflow outside -32768..32767, InvalidArgument when the text is not a number.
qint16 ConvertNumber(const QString &typed);
qint16 ConvertNumber(const QString &typed, const QLocale &userFormat);
