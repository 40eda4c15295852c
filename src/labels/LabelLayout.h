#pragma once
// A label sheet format: the sheet and its borders, the labels across and down, and 26 items (card values and
// five fixed texts) with their place on a label, font and colour. Kept as a text file of 210 lines, one value
// a line: "brvNNN.eti" for archive NNN (written by the format editor) and "brivola.eta" for the user's own
// labels (never written by the program). Every value is held as text, as the file has it.
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

#include "platform/Numbers.h"

namespace labels {

constexpr int LayoutRows = 31;    // rows 0 to 30
constexpr int LayoutValues = 8;   // values 0 to 7
constexpr int ItemCount = 26;     // items 1 to 26
constexpr int LayoutFileLines = 210;  // rows 1 to 30, values 1 to 7
constexpr int CardItemCount = 26;     // the items the label window and the editor walk
constexpr int UserItemCount = 23;     // the items the user's own labels walk

// Rows of the table beyond the items.
enum LayoutRow : int { FixedTextRow = 28, SheetCountRow = 29, SheetSizeRow = 30 };
// Values of an item row (value 0 holds the item's display name in the editor).
enum ItemValue : int { ItemX = 1, ItemY = 2, ItemFont = 3, ItemSize = 4, ItemBold = 5, ItemItalic = 6, ItemColour = 7 };
// Values of the sheet rows: row 29 columns and labels per column, row 30 the sheet and its borders (mm).
enum SheetValue : int { SheetColumns = 1, SheetRows = 2 };
enum SizeValue : int { SheetWidth = 1, SheetHeight = 2, BorderLeft = 3, BorderRight = 4, BorderTop = 5, BorderBottom = 6 };
// The first item that prints a fixed text in a card label (items 22 to 26 print fixed texts 1 to 5).
constexpr int FirstFixedTextItem = 22;

struct LabelLayout {
    std::array<std::array<QString, LayoutValues>, LayoutRows> cells;

    QString& cell(int row, int value) { return cells[size_t(row)][size_t(value)]; }
    const QString& cell(int row, int value) const { return cells[size_t(row)][size_t(value)]; }
    // Row 0 value 0: the number of items the reader's window walks, as text.
    const QString& itemCount() const { return cells[0][0]; }
};

// The format file of archive NNN, and the one of the user's own labels.
QString LabelLayoutPath(const QString& nnn);
QString UserLabelLayoutPath();

// Writes the defaults over items 1 to 26 (no position, "Arial" 9, not bold, not italic, black), the sheet
// (210 x 297 mm, borders 0, 3 labels across and 8 down) and the places of items 1, 2 and 3 (5 mm from the
// label's left edge, 10, 15 and 20 mm from its top). Nothing else changes.
void ApplyLayoutDefaults(LabelLayout& layout);

// Reads the file into rows 1 to 30, values 1 to 7, line after line (lines past the 210th are not read),
// then sets the item count to `itemCount`. A file that cannot be read whole (missing, unreadable, fewer than
// 210 lines) gets the defaults over what was read. Reports nothing; `whole` tells whether it was read whole.
LabelLayout ReadLabelLayout(const QString& path, int itemCount, bool* whole = nullptr);

// The 210 lines of the file: rows 1 to 30, values 1 to 7, each as held.
QStringList LabelLayoutLines(const LabelLayout& layout);

// A number held as text: its leading number with "." as the decimal point (blanks ignored), 0 when it has
// none or when it lies beyond the range of a number.
double NumberOf(const QString& text);
// A number as the program writes it into a box or a cell: platform::NumberText.
using platform::NumberText;

// A colour text, "&h" and hexadecimal digits or a decimal number, blanks around it ignored, as the colour
// R + 256 G + 65536 B within 0 to 16777215; nothing when the text does not start with a number.
std::optional<qint64> ColourOf(const QString& text);

}  // namespace labels
