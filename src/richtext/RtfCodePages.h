#pragma once
// How the bytes of a font's text become characters and back, as the font's character set (\fcharset) or code page
// (\cpg) says, or the file's (\ansicpg): Windows-1252 by the program's own table, Symbol by a table of its own,
// the other code pages of word processors through Qt's converters. The reader and the writer share them, so that
// text read from such bytes and not edited is written back as the same bytes.
#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace richtext::detail {

// The code pages that are not Windows code pages: Symbol's own.
constexpr int kSymbolCodePage = 42;  // as Windows numbers it
constexpr int kAnsiCodePage = 1252;

// The code page of a font's \fcharset, or 0 where it takes the file's (\ansicpg): ANSI, default, an unknown one.
int codePageOfCharset(int charset);

class CodePage {
public:
    int number() const { return m_number; }
    // ASCII bytes are those characters, and every byte is one character: text of such bytes needs no more.
    bool asciiSame() const { return m_asciiSame; }
    bool doubleByte() const { return m_doubleByte; }
    // A byte that starts a character of two (of a double-byte code page).
    bool isLead(unsigned char byte) const { return m_doubleByte && m_lead[byte]; }
    // A byte alone; 0 where it gives no character of its own.
    char16_t single(unsigned char byte) const { return m_single[byte]; }
    // A lead byte and the byte after it; 0 where they give no character.
    char16_t pair(unsigned char lead, unsigned char trail) const;
    // The bytes of a character (one or two), or an empty array when the code page cannot hold it.
    QByteArray encode(char16_t c) const;

    // The code page of that number, made once (and kept: what it gives is never changed after); Windows-1252
    // for one the program cannot decode.
    static const CodePage& of(int number);

private:
    explicit CodePage(int number);
    int m_number = kAnsiCodePage;
    bool m_asciiSame = true;
    bool m_doubleByte = false;
    QByteArray m_codec;  // the name Qt's converters know it by; empty for the program's own tables
    std::array<char16_t, 256> m_single{};
    std::array<bool, 256> m_lead{};
    QHash<char16_t, QByteArray> m_encoded;  // each character's bytes
    std::vector<char16_t> m_pairs;          // of a double-byte code page: (lead - 0x80) * 256 + trail
};

}  // namespace richtext::detail
