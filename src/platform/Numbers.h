#pragma once
#include <QString>
#include <QStringView>

#include <cstdint>

namespace platform {

// The legacy value of a text: the number at its start. Blanks, tabs and line feeds are skipped wherever they
// stand, "." is the decimal point,
// an exponent (E or D) is read, "&h"/"&o" read hexadecimal/octal digits; 0 when the text starts with no number.
double Val(QStringView text);

// Rounds to the nearest whole number, halves to the even one (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
std::int64_t roundHalfEven(double value);
// The same, kept within the range of a 16-bit Integer.
std::int16_t toInteger(double value);
// The legacy whole-number value of a text: Val rounded half to even, kept within the Integer range.
std::int16_t IntVal(QStringView text);

// A number formatted with a pattern of the legacy kind ("###,###,###,##0.#0"): "#" a digit shown when
// significant, "0" a digit always shown, "," asks for grouping, "." the decimal point; as many decimals as
// digit positions after the point, trailing ones down to the last "0" dropped when zero. Printed with the
// Italian separators whatever the host locale: "." groups thousands, "," marks the decimals.
QString formatPattern(double value, QStringView pattern);

// Whole number formatted with a fixed number of digits ("007").
QString zeroPadded(std::int64_t value, int digits);

}  // namespace platform
