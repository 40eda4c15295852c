#pragma once
// Printing labels on sheets of labels, on the program's printer in millimetres: the sheet as a layout
// describes it (every value brought into range), the position of the first label from the start label the
// user typed, the labels placed across and then down the sheet with their items, and the cut lines around the
// labels of every sheet that holds one. The card labels and the user's own labels both print through it.
#include <QString>

#include <vector>

#include "LabelLayout.h"
#include "platform/Dialogs.h"
#include "platform/Printer.h"

namespace labels {

// Counts and sizes a layout can give: the box of a sheet value takes three characters.
constexpr int MaxSheetCount = 999;
constexpr double MaxMillimetres = 999;
// The copies of one card, or the user's own labels of one job, are counted as a 16-bit whole number.
constexpr int MaxCopies = 32767;

// The sheet of a layout, in millimetres. Width and height lie within 0 to 999; the borders are not negative
// and lie within the sheet, as the format editor corrects them (the left border within the width, the right
// one within what the left leaves, the same down); the counts are whole numbers from 0 to 999. A label is
// (width - left - right) / columns wide and (height - top - bottom) / rows high, 0 with 0 columns or rows.
struct SheetGeometry {
    double width = 0, height = 0;
    double left = 0, right = 0, top = 0, bottom = 0;
    int columns = 0, rows = 0;
    double labelWidth = 0, labelHeight = 0;
};
SheetGeometry SheetGeometryOf(const LabelLayout& layout);
// A count of labels across or down as the sheet takes it: its whole part, from 0 to 999.
int SheetCount(double value);

// A label's place on its sheet: its column and row from 1; column 0 before the first label of a job.
struct LabelPosition {
    int column = 0;
    int row = 1;
    bool operator==(const LabelPosition&) const = default;
};

// Where a job stands before its first label, for the start label typed: the position before label n, counted
// across and then down and wrapping round within the sheet, so that the first label goes to position n of
// the first sheet (n past the last position counts round again; 0, 1, an empty box or text mean the first
// position). With 0 columns each position is one row further down at the left border, with 0 rows each
// sheet holds one row of labels. Computed, whatever the number typed.
LabelPosition StartPosition(const QString& startLabel, const SheetGeometry& sheet);

// An item as every label prints it.
struct LabelItem {
    int item = 0;        // 1 to 26
    double x = 0, y = 0;  // millimetres from the label's top-left corner, both above 0
    platform::PrintFont font;
    qint64 colour = 0;
};

// The items of a layout that print, in item order, for items 1 to itemCount: those whose x and y offsets are
// both above 0 (each kept within 999 mm). A size that is no number above 0, or a colour text that is no
// number, keeps the size or colour of the printed item before it (Arial 9 black before the first); sizes
// above 144 points print at 144. Bold and italic: any number other than 0.
std::vector<LabelItem> PrintedItems(const LabelLayout& layout, int itemCount);

// One print job of labels. The printer starts in millimetres with the orientation given, which also becomes
// the program's orientation; nothing is drawn before the first label, so a job that places none prints
// nothing.
class LabelSheetPrinter {
public:
    LabelSheetPrinter(const LabelLayout& layout, int itemCount, const QString& startLabel, bool cutLines,
                      platform::Orientation orientation, const QString& title);

    const SheetGeometry& sheet() const { return m_sheet; }
    const std::vector<LabelItem>& items() const { return m_items; }
    // Whether item k (1 to 26) prints.
    bool printsItem(int item) const;

    // Places one label at the next position (across, then down, then on a new sheet after completing this
    // one) and prints the printed items with values[k] as the value of item k (values has itemCount + 1
    // elements; the others are not read). Each item stays within its label: its text is cut at the label's
    // right edge (leading blanks kept), and an item whose line would reach below the label's bottom edge,
    // or of which nothing is left, is not printed.
    void place(const QString* values);
    // Completes the last sheet when it holds a label and ends the document; false when the printer failed
    // (already reported).
    bool finish();

    int placed() const { return m_placed; }
    // Whether labels were placed and yet nothing reached the printer (no item had a text to print and no
    // cut lines were asked for): the job made no document.
    bool printedNothing() const { return m_placed > 0 && !m_drew; }
    const LabelPosition& position() const { return m_at; }

private:
    // The cut lines of the sheet, when asked for and the sheet holds a label.
    void completeSheet();

    SheetGeometry m_sheet;
    std::vector<LabelItem> m_items;
    std::vector<bool> m_prints;
    bool m_cutLines = false;
    LabelPosition m_at;
    bool m_sheetHoldsLabel = false;
    int m_placed = 0;
    bool m_drew = false;  // a text or a line went to the printer
};

}  // namespace labels
