// The code pages of fonts' text: Windows-1252 (the program's table), Symbol (the table below), the rest through
// Qt's converters, each turned once into tables of its bytes and their characters.
#include "RtfCodePages.h"

#include <QHash>
#include <QMutex>
#include <QStringDecoder>

#include <map>
#include <memory>
#include <vector>

#include "platform/Cp1252.h"

namespace richtext::detail {

namespace {

// Symbol's characters from 0x20 to 0xFF (0: none). Bytes with no character, here and in the other code pages,
// are the private characters U+F000 plus the byte, as systems give a symbol font's bytes: they come back as
// the same bytes.
constexpr char16_t kSymbol[224] = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212,
    0x002E, 0x002F,
    // 0x30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D,
    0x003E, 0x003F,
    // 0x40
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C,
    0x039D, 0x039F,
    // 0x50
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D,
    0x22A5, 0x005F,
    // 0x60
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC,
    0x03BD, 0x03BF,
    // 0x70
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D,
    0x223C, 0,
    // 0x80, 0x90
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191,
    0x2192, 0x2193,
    // 0xB0
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0,
    0x23AF, 0x21B5,
    // 0xC0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286,
    0x2208, 0x2209,
    // 0xD0
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1,
    0x21D2, 0x21D3,
    // 0xE0 (the sans-serif marks at 0xE2 to 0xE4 keep private characters: their serif twins have the others)
    0x25CA, 0x2329, 0xF8E8, 0xF8E9, 0xF8EA, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8,
    0x23A9, 0x23AA,
    // 0xF0
    0, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC,
    0x23AD, 0,
};

// Qt's name of a code page, where it has a converter for it.
QByteArray codecName(int number)
{
    switch (number) {
    case 874:
    case 1250:
    case 1251:
    case 1253:
    case 1254:
    case 1255:
    case 1256:
    case 1257:
    case 1258:
        return "windows-" + QByteArray::number(number);
    case 932: return "windows-31j";
    case 936: return "GBK";
    case 949: return "windows-949";
    case 950: return "Big5";
    case 437:
    case 850:
    case 852:
    case 866:
        return "IBM" + QByteArray::number(number);
    case 10000: return "macintosh";
    case 10006: return "x-mac-greek";
    case 10007: return "x-mac-cyrillic";
    case 10029: return "x-mac-centraleurope";
    case 10081: return "x-mac-turkish";
    default: return {};
    }
}

bool isDoubleByte(int number) { return number == 932 || number == 936 || number == 949 || number == 950; }

}  // namespace

int codePageOfCharset(int charset)
{
    switch (charset) {
    case 2: return kSymbolCodePage;
    case 77: return 10000;
    case 78:
    case 128: return 932;
    case 79:
    case 129: return 949;
    case 80:
    case 134: return 936;
    case 81:
    case 136: return 950;
    case 85: return 10006;
    case 86: return 10081;
    case 87:
    case 222: return 874;
    case 88: return 10029;
    case 89: return 10007;
    case 83:
    case 177:
    case 181: return 1255;
    case 84:
    case 178:
    case 179:
    case 180: return 1256;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 186: return 1257;
    case 204: return 1251;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;  // ANSI (0), default (1), and those the program cannot decode: the file's code page
    }
}

CodePage::CodePage(int number) : m_number(number)
{
    const QByteArray name = codecName(number);
    std::unique_ptr<QStringDecoder> decoder;
    if (!name.isEmpty()) {
        decoder = std::make_unique<QStringDecoder>(name.constData(), QStringConverter::Flag::Stateless);
        if (!decoder->isValid())
            decoder.reset();
    }
    if (number != kSymbolCodePage && !decoder)
        m_number = kAnsiCodePage;
    if (decoder)
        m_codec = name;
    m_doubleByte = decoder && isDoubleByte(number);
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        char16_t c = 0;
        if (m_number == kSymbolCodePage) {
            c = b < 0x20 ? char16_t(b) : kSymbol[b - 0x20];
        } else if (decoder) {
            const QString s = (*decoder)(QByteArrayView(reinterpret_cast<const char*>(&byte), 1));
            if (s.size() == 1 && s[0] != QChar::ReplacementCharacter)
                c = s[0].unicode();
            else if (m_doubleByte && b >= 0x81 && b <= 0xFE)
                m_lead[size_t(b)] = true;
        } else {
            c = cp1252::toUnicode(byte).unicode();
        }
        if (c == 0 && !m_lead[size_t(b)] && b >= 0x20)
            c = char16_t(0xF000 + b);
        m_single[size_t(b)] = c;
        if (b < 0x80 && c != char16_t(b))
            m_asciiSame = false;
    }
    for (int b = 255; b >= 0; --b)  // the lowest byte of a character two bytes give
        if (m_single[size_t(b)] != 0)
            m_encoded.insert(m_single[size_t(b)], QByteArray(1, char(b)));
    if (m_doubleByte) {
        m_pairs.assign(128 * 256, 0);
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            if (!m_lead[size_t(lead)])
                continue;
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const char two[2] = {char(lead), char(trail)};
                const QString s = (*decoder)(QByteArrayView(two, 2));
                if (s.size() != 1 || s[0] == QChar::ReplacementCharacter)
                    continue;
                m_pairs[size_t((lead - 0x80) * 256 + trail)] = s[0].unicode();
                if (!m_encoded.contains(s[0].unicode()))
                    m_encoded.insert(s[0].unicode(), QByteArray(two, 2));
            }
        }
    }
}

char16_t CodePage::pair(unsigned char lead, unsigned char trail) const
{
    return isLead(lead) ? m_pairs[size_t((lead - 0x80) * 256 + trail)] : 0;
}

QByteArray CodePage::encode(char16_t c) const
{
    if (m_asciiSame && c < 0x80)
        return QByteArray(1, char(c));
    return m_encoded.value(c);
}

const CodePage& CodePage::of(int number)
{
    static QMutex mutex;
    static std::map<int, std::unique_ptr<const CodePage>> made;  // kept for the program's life
    const QMutexLocker lock(&mutex);
    if (number <= 0)
        number = kAnsiCodePage;
    auto it = made.find(number);
    if (it == made.end())
        it = made.emplace(number, std::unique_ptr<const CodePage>(new CodePage(number))).first;
    return *it->second;
}

}  // namespace richtext::detail
