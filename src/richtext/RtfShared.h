#pragma once
// What the RTF reader and writer agree on, so that a document written and read again comes back as it was.
#include <QChar>

namespace richtext::detail {

// Lengths in RTF are twips; in the document they are logical pixels, 15 twips to a pixel.
constexpr double kTwipsPerPixel = 15.0;
// A length from a file is brought into this range (22 inches either way) before use.
constexpr int kMaxTwips = 31680;
// Font sizes in half points, as \fs counts them: 1 to 1638 points; 12 points when none is given.
constexpr int kMinHalfPoints = 2;
constexpr int kMaxHalfPoints = 3276;
constexpr int kDefaultHalfPoints = 24;
// A list paragraph is written with its label hanging this far left of its text (\fi is the text indent
// minus this), and read back the same way.
constexpr int kListHangTwips = 360;
// List levels: \ilvl 0 to 8, the document's list indent 1 to 9.
constexpr int kMaxListLevel = 9;

// Characters a document never holds as text: control characters other than the tab, and the marks
// QTextDocument keeps for its own structure (paragraph separator, frame marks, object placeholders).
// The reader drops them, and the writer does not write them.
inline bool isDroppedChar(char16_t c)
{
    return (c < 0x20 && c != u'\t') || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC;
}

}  // namespace richtext::detail
