/*
 * Converts text between UTF-16 and Windows-1252 one unit at a time, and upper-cases within the
 * code page. A 32-entry table covers bytes 0x80 to 0x9F, the one stretch where byte and code point
 * can differ; elsewhere the two numbers are equal. Decoding a text reads a 256-entry table built
 * from it, encoding searches it backwards, and upper-casing goes from character to byte and back.
 */
#include "Cp1252.h"

#include <array>

namespace cp1252 {
namespace {

constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// The code point of every byte, for decoding whole texts.
const std::array<char16_t, 256>& codePoints()
{
    // Built on the first call and kept for the rest of the run.
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[size_t(b)] = b >= 0x80 && b <= 0x9F ? kHigh[size_t(b - 0x80)] : char16_t(b);
        return t;
    }();
    return table;
}

// `out` must have room for len characters; no terminator is written.
void decodeTo(const char* bytes, int len, QChar* out)
{
    const auto& table = codePoints();
    // Where char is signed, byte 0x80 would index as -128 without the cast.
    for (int i = 0; i < len; ++i)
        out[i] = QChar(table[static_cast<unsigned char>(bytes[i])]);
}

}  // namespace

QChar toUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return QChar(kHigh[byte - 0x80]);
    return QChar(char16_t(byte));
}

// U+20AC is found at index 0 and gives 0x80. U+0085 gives -1, because the table holds U+2026 in
// that place.
int fromUnicode(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u)
            return 0x80 + i;
    return -1;
}

bool canEncode(QChar c) { return fromUnicode(c) >= 0; }

bool canEncode(QStringView s)
{
    for (QChar c : s)
        if (!canEncode(c))
            return false;
    return true;
}

QString decode(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    decodeTo(bytes.data(), int(bytes.size()), out.data());
    return out;
}

QByteArray encode(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = fromUnicode(text[i]);
        out[i] = char(b < 0 ? '?' : b);
    }
    return out;
}

void encodeFixed(QStringView text, char* out, int width, char pad)
{
    // "AB" in a width of 4 gives two letters and two pads. No terminating zero is added.
    const int n = int(qMin<qsizetype>(text.size(), width));
    for (int i = 0; i < n; ++i) {
        const int b = fromUnicode(text[i]);
        out[i] = char(b < 0 ? '?' : b);
    }
    for (int i = n; i < width; ++i)
        out[i] = pad;
}

unsigned char upperByte(unsigned char b)
{
    if (b >= 'a' && b <= 'z')
        return b - 0x20;
    // 0xF7 less 0x20 would be 0xD7, the multiplication sign, so it is left out.
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7)
        return b - 0x20;
    switch (b) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return b;
    }
}

QChar upper(QChar c)
{
    const int b = fromUnicode(c);
    if (b < 0)
        return c;
    return toUnicode(upperByte(static_cast<unsigned char>(b)));
}

QString upper(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = upper(text[i]);
    return out;
}

}  // namespace cp1252
