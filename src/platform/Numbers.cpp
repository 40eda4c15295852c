#include "Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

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
    // Blanks, tabs and line feeds count for nothing wherever they stand ("1 000" is 1000).
    QString compact;
    compact.reserve(text.size());
    for (QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n')
            compact += c;
    const QStringView s(compact);
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i + 1 < n && s[i] == u'&') {
        const QChar k = s[i + 1].toLower();
        int base = 0;
        if (k == u'h')
            base = 16;
        else if (k == u'o')
            base = 8;
        if (base) {
            std::uint64_t v = 0;
            int digits = 0;
            for (i += 2; i < n; ++i) {
                const int d = digitValue(s[i], base);
                if (d < 0)
                    break;
                v = (v * base + d) & 0xFFFFFFFFu;
                ++digits;
            }
            return digits ? double(std::uint32_t(v)) : 0.0;
        }
        return 0.0;
    }
    bool negative = false;
    if (i < n && (s[i] == u'-' || s[i] == u'+')) {
        negative = s[i] == u'-';
        ++i;
    }
    // The number is gathered as plain ASCII and converted in one step, so that "0.3" gives the double
    // nearest to 0.3 (summing digits times powers of ten is off in the last bit).
    std::string number;
    double mantissa = 0;
    int digits = 0;
    int scale = 0;
    while (i < n && s[i] >= u'0' && s[i] <= u'9') {
        mantissa = mantissa * 10 + (s[i].unicode() - u'0');
        number += char(s[i].unicode());
        ++i;
        ++digits;
    }
    if (i < n && s[i] == u'.') {
        number += '.';
        ++i;
        while (i < n && s[i] >= u'0' && s[i] <= u'9') {
            mantissa = mantissa * 10 + (s[i].unicode() - u'0');
            number += char(s[i].unicode());
            ++i;
            ++digits;
            --scale;
        }
    }
    if (digits == 0)
        return 0.0;
    if (i < n && (s[i] == u'e' || s[i] == u'E' || s[i] == u'd' || s[i] == u'D')) {
        qsizetype j = i + 1;
        bool expNegative = false;
        if (j < n && (s[j] == u'-' || s[j] == u'+')) {
            expNegative = s[j] == u'-';
            ++j;
        }
        int exp = 0;
        bool any = false;
        while (j < n && s[j] >= u'0' && s[j] <= u'9') {
            exp = qMin(exp * 10 + (s[j].unicode() - u'0'), 400);
            ++j;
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

    // Halves round away from zero, as amounts are rounded on paper.
    const double scale = std::pow(10.0, double(decimals));
    const double magnitude = std::round(std::abs(value) * scale) / scale;
    const QString digits = QString::number(magnitude, 'f', int(decimals));
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? digits : digits.left(dot);
    QString fraction = dot < 0 ? QString() : digits.mid(dot + 1);

    while (whole.size() > minInt && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    while (whole.size() < minInt)
        whole.prepend(QLatin1Char('0'));
    while (fraction.size() > minDec && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (grouping)
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, QLatin1Char('.'));

    QString out = whole;
    if (!fraction.isEmpty())
        out += QLatin1Char(',') + fraction;
    const bool nonZero = std::any_of(out.cbegin(), out.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    if (value < 0 && nonZero)
        out.prepend(QLatin1Char('-'));
    return out;
}

}  // namespace platform
