#pragma once
#include <QString>
#include <QStringView>

#include <cstdint>

namespace platform {

// The legacy value of a text: the number at its start. Blanks, tabs and line feeds are skipped wherever they
// stand, "." is the decimal point,
// an exponent (E or D) is read, "&h"/"&o" read hexadecimal/octal digits; 0 when the text starts with no number.
double Val(QStringView text);

// An amount as a card holds it, typed the Italian way ("1.234,50") or the plain way ("1234.50"), read by one
// rule wherever the program prints or sums it. Blanks, the sign, an exponent after the digits, "&h"/"&o" and
// a text that starts with no number read as Val reads them. With a "," in the number, the first "," is the
// decimal point, every "." is dropped and a second "," ends the number ("1.234,50" is 1234.5). Without one,
// a "." groups thousands when exactly three digits follow it and the digits before it can be a group (the
// first group one to three digits not starting with 0): "1.234.567" is 1234567; the first "." that does not
// group is the decimal point and any "." after it ends the number ("1500.50" is 1500.5, "1.5" is 1.5,
// "0.500" is 0.5, "1234.567" is 1234.567, "1.234.5" is 1234.5).
double AmountValue(QStringView text);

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

// A number as the program writes it into a box, a cell or a line of a settings file: decimal digits, "." as
// the decimal point, a "-" when negative, no blanks, no exponent for a whole number below 1e15 ("2", "1.5",
// "-3", "10.25"); 0 (never "-0") for zero and for what is not a finite number.
QString NumberText(double value);
// A colour as the colour chooser's decimal number with a blank before it, as the layout files store it.
QString ColourLine(qint64 colour);

}  // namespace platform
