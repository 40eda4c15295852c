#pragma once
#include <QString>
#include <QStringView>

#include <cstdint>

namespace platform {

// The legacy value of a text: the number at its start. Leading blanks are skipped, "." is the decimal point,
// an exponent (E or D) is read, "&h"/"&o" read hexadecimal/octal digits; 0 when the text starts with no number.
double Val(QStringView text);

// Rounds to the nearest whole number, halves to the even one (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
std::int64_t roundHalfEven(double value);
// The same, kept within the range of a 16-bit Integer.
std::int16_t toInteger(double value);
// The legacy whole-number value of a text: Val rounded half to even, kept within the Integer range.
std::int16_t IntVal(QStringView text);

// Whole number formatted with a fixed number of digits ("007").
QString zeroPadded(std::int64_t value, int digits);

}  // namespace platform
