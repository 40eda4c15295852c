#include "Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QVarLengthArray>

namespace platform {
namespace {

int digitValue(QChar c, int base)
{
    int d = -1;
    if (c >= u'0' && c <= u'9')
        d = c.unicode() - u'0';
    else if (c >= u'a' && c <= u'f')
        d = c.unicode() - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        d = c.unicode() - u'A' + 10;
    return d < base ? d : -1;
}

}  // namespace

double Val(QStringView text)
{
    // Blanks, tabs and line feeds count for nothing wherever they stand ("1 000" is 1000): the reading walks
    // the text past them, without a copy.
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skip = [&] {
        while (i < n && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n'))
            ++i;
    };
    auto at = [&](qsizetype k) { return k < n ? text[k] : QChar(); };
    skip();
    if (at(i) == u'&') {
        ++i;
        skip();
        const QChar k = at(i).toLower();
        int base = 0;
        if (k == u'h')
            base = 16;
        else if (k == u'o')
            base = 8;
        if (!base)
            return 0.0;
        std::uint64_t v = 0;
        int digits = 0;
        for (++i, skip(); i < n; ++i, skip()) {
            const int d = digitValue(text[i], base);
            if (d < 0)
                break;
            v = (v * base + d) & 0xFFFFFFFFu;
            ++digits;
        }
        return digits ? double(std::uint32_t(v)) : 0.0;
    }
    bool negative = false;
    if (at(i) == u'-' || at(i) == u'+') {
        negative = at(i) == u'-';
        ++i;
        skip();
    }
    // The number is gathered as plain ASCII and converted in one step, so that "0.3" gives the double
    // nearest to 0.3 (summing digits times powers of ten is off in the last bit).
    std::string number;
    double mantissa = 0;
    int digits = 0;
    int scale = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        mantissa = mantissa * 10 + (text[i].unicode() - u'0');
        number += char(text[i].unicode());
        ++i;
        skip();
        ++digits;
    }
    if (at(i) == u'.') {
        number += '.';
        ++i;
        skip();
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            mantissa = mantissa * 10 + (text[i].unicode() - u'0');
            number += char(text[i].unicode());
            ++i;
            skip();
            ++digits;
            --scale;
        }
    }
    if (digits == 0)
        return 0.0;
    const QChar e = at(i);
    if (e == u'e' || e == u'E' || e == u'd' || e == u'D') {
        ++i;
        skip();
        bool expNegative = false;
        if (at(i) == u'-' || at(i) == u'+') {
            expNegative = at(i) == u'-';
            ++i;
            skip();
        }
        int exp = 0;
        bool any = false;
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            exp = qMin(exp * 10 + (text[i].unicode() - u'0'), 400);
            ++i;
            skip();
            any = true;
        }
        if (any) {
            scale += expNegative ? -exp : exp;
            number += expNegative ? "e-" : "e";
            number += std::to_string(exp);
        }
    }
    double v = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), v);
    if (error != std::errc() || end != number.data() + number.size())
        v = mantissa * std::pow(10.0, scale);  // beyond the range of a double: infinity or zero
    return negative ? -v : v;
}

double AmountValue(QStringView text)
{
    const qsizetype n = text.size();
    auto isBlank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; };
    auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0;
    while (i < n && isBlank(text[i]))
        ++i;
    if (i < n && text[i] == u'&')
        return Val(text);  // a hexadecimal or octal whole number has no separators

    // The number rewritten with "." as its only point, then read by Val: the sign, the digits and at most one
    // point, then (when the number ran to its natural end) the rest of the text for the exponent.
    QVarLengthArray<char16_t, 96> plain;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        plain.append(text[i].unicode());
        ++i;
    }
    // The digits, points and commas at the start, blanks skipped.
    QVarLengthArray<char16_t, 96> span;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (isDigit(c) || c == u'.' || c == u',')
            span.append(c);
        else if (!isBlank(text[i]))
            break;
    }
    const qsizetype rest = i;

    const qsizetype m = span.size();
    auto digitAt = [&](qsizetype k) { return k < m && isDigit(span[k]); };
    bool ended = false;  // stopped at a second decimal point: nothing after it belongs to the number
    if (std::find(span.begin(), span.end(), u',') != span.end()) {
        bool point = false;
        for (qsizetype k = 0; k < m && !ended; ++k) {
            const char16_t c = span[k];
            if (c == u'.')
                continue;
            if (c == u',') {
                if (point)
                    ended = true;
                else {
                    point = true;
                    plain.append(u'.');
                }
            } else {
                plain.append(c);
            }
        }
    } else {
        bool point = false;
        bool grouped = false;
        qsizetype firstDigit = -1;  // of the whole part
        qsizetype run = 0;  // digits since the start or the last group point
        for (qsizetype k = 0; k < m && !ended; ++k) {
            const char16_t c = span[k];
            if (c != u'.') {
                if (firstDigit < 0)
                    firstDigit = k;
                ++run;
                plain.append(c);
                continue;
            }
            if (point) {
                ended = true;
                break;
            }
            const bool threeFollow = digitAt(k + 1) && digitAt(k + 2) && digitAt(k + 3) && !digitAt(k + 4);
            const bool canGroup = grouped ? run == 3 : run >= 1 && run <= 3 && span[firstDigit] != u'0';
            if (threeFollow && canGroup) {
                grouped = true;
                run = 0;
            } else {
                point = true;
                plain.append(u'.');
            }
        }
    }
    if (!ended)
        for (qsizetype k = rest; k < n; ++k)
            plain.append(text[k].unicode());
    return Val(QStringView(plain.constData(), plain.size()));
}

std::int64_t roundHalfEven(double value)
{
    if (std::isnan(value))
        return 0;
    const double r = std::nearbyint(value);  // the default rounding mode rounds halves to even
    if (r >= 9.2e18)
        return std::numeric_limits<std::int64_t>::max();
    if (r <= -9.2e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

std::int16_t toInteger(double value)
{
    const std::int64_t r = roundHalfEven(value);
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(r, -32768, 32767));
}

std::int16_t IntVal(QStringView text) { return toInteger(Val(text)); }

QString zeroPadded(std::int64_t value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

}  // namespace platform

namespace platform {

namespace {

// The decimal digits of a finite magnitude, as the shortest text that reads back as the same double writes
// it: the digits before the point (at least one) and those after it. 0.145 gives "0" and "145", not the
// digits of the binary value just below it.
void decimalDigits(double magnitude, std::string& whole, std::string& fraction)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    const std::string_view text(buffer, error == std::errc() ? size_t(end - buffer) : 0);
    const size_t e = text.find('e');
    if (text.empty() || e == std::string_view::npos || e + 2 >= text.size()) {
        whole = "0";
        fraction.clear();
        return;
    }
    std::string digits(1, text[0]);  // "d.ddde+XX": the first digit, then those after the point
    if (e > 2)
        digits.append(text.substr(2, e - 2));
    int exponent = 0;
    std::from_chars(text.data() + e + 2, text.data() + text.size(), exponent);
    if (text[e + 1] == '-')
        exponent = -exponent;
    if (exponent >= 0) {
        const size_t wholeDigits = size_t(exponent) + 1;
        whole = digits.substr(0, std::min(wholeDigits, digits.size()));
        whole.append(wholeDigits - whole.size(), '0');
        fraction = digits.size() > wholeDigits ? digits.substr(wholeDigits) : std::string();
    } else {
        whole = "0";
        fraction.assign(size_t(-exponent - 1), '0');
        fraction += digits;
    }
}

// Rounds the decimal number to `decimals` places, a half away from zero, and pads it to that many.
void roundDecimals(std::string& whole, std::string& fraction, size_t decimals)
{
    if (fraction.size() <= decimals) {
        fraction.append(decimals - fraction.size(), '0');
        return;
    }
    const bool up = fraction[decimals] >= '5';
    fraction.resize(decimals);
    if (!up)
        return;
    for (std::string* part : {&fraction, &whole}) {
        for (auto d = part->rbegin(); d != part->rend(); ++d) {
            if (*d != '9') {
                ++*d;
                return;
            }
            *d = '0';
        }
    }
    whole.insert(whole.begin(), '1');
}

}  // namespace

QString formatPattern(double value, QStringView pattern)
{
    const qsizetype point = pattern.indexOf(u'.');
    const QStringView intPattern = point < 0 ? pattern : pattern.left(point);
    const QStringView decPattern = point < 0 ? QStringView() : pattern.mid(point + 1);
    const bool grouping = intPattern.contains(u',');
    const qsizetype minInt = intPattern.count(u'0');
    qsizetype decimals = 0, minDec = 0;
    for (qsizetype i = 0; i < decPattern.size(); ++i) {
        if (decPattern[i] == u'#' || decPattern[i] == u'0')
            ++decimals;
        if (decPattern[i] == u'0')
            minDec = decimals;
    }

    // The value is rounded as it is written in decimal (what was typed), halves away from zero as amounts
    // are rounded on paper: 0.145 gives 0,15 and 1.015 gives 1,02 although their doubles lie just below.
    std::string wholeDigits, fractionDigits;
    if (std::isfinite(value)) {
        decimalDigits(std::abs(value), wholeDigits, fractionDigits);
        roundDecimals(wholeDigits, fractionDigits, size_t(decimals));
    } else {
        wholeDigits = std::isnan(value) ? "nan" : "inf";  // the callers that print tables blank these
    }
    std::string_view whole(wholeDigits);
    std::string_view fraction(fractionDigits);
    while (qsizetype(whole.size()) > minInt && whole.front() == '0')
        whole.remove_prefix(1);
    while (qsizetype(fraction.size()) > minDec && fraction.back() == '0')
        fraction.remove_suffix(1);

    QString out;
    out.reserve(qsizetype(whole.size() + whole.size() / 3 + fraction.size()) + minInt + 3);
    bool nonZero = false;
    for (char c : whole)
        nonZero |= c >= '1' && c <= '9';
    for (char c : fraction)
        nonZero |= c >= '1' && c <= '9';
    if (value < 0 && nonZero)
        out += QLatin1Char('-');
    const qsizetype wholeLength = qMax(qsizetype(whole.size()), minInt);
    for (qsizetype i = 0; i < wholeLength; ++i) {
        const qsizetype fromEnd = wholeLength - i;  // digits still to come, this one included
        const qsizetype pad = wholeLength - qsizetype(whole.size());
        out += QLatin1Char(i < pad ? '0' : whole[size_t(i - pad)]);
        if (grouping && fromEnd > 1 && (fromEnd - 1) % 3 == 0)
            out += QLatin1Char('.');
    }
    if (!fraction.empty()) {
        out += QLatin1Char(',');
        out += QLatin1String(fraction.data(), qsizetype(fraction.size()));
    }
    return out;
}

QString NumberText(double value)
{
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    if (value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

QString ColourLine(qint64 colour) { return QLatin1Char(' ') + QString::number(colour); }

}  // namespace platform
