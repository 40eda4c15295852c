#pragma once
// The cards a selection window lists: the walk over the current archive's sort index with the name range,
// the category, the deleted flag and the search-box prefixes, one grid row per card that passes; and the
// order of the rows when the user sorts the list. Plain logic over the record channels, without widgets.
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace selection {

constexpr int SearchBoxCount = 20;  // one per card field 1 to 20
constexpr int GridRows = 26;        // the grid never shows fewer rows, its heading row included

// One row of the selection grid. Column 3 is always empty; a filler row has record 0 and empty texts.
struct SelectionGridRow {
    QString name;     // column 0: card field 1 as stored, all 60 characters
    QString column1;  // column 1: the category name, or the e-mail address as stored
    QString mark;     // column 2: "SI"/"NO", or a number of copies
    int record = 0;   // column 4: the card's record number
};

// What column 1 shows.
enum class Column1 { CategoryName, Email };

// The filters as the window's boxes hold them.
struct SelectionFilter {
    QString from;            // t_inizio, as typed
    QString to;              // t_fine, as typed
    int categoryIndex = 0;   // Combo1's entry: 0 every category, k the category k - 1
    // Text1(i) as typed, for card field i + 1; the box of a field the archive does not define is left empty.
    std::array<QString, SearchBoxCount> prefixes;
    bool onlySendFlagged = false;  // leave out the cards whose send flag is "0" or not a digit
};

// What a listed card's row holds beyond its name and record number.
struct FillOptions {
    Column1 column1 = Column1::CategoryName;
    QString mark = QStringLiteral("SI");  // the mark of every listed card ...
    bool markFromSendFlag = false;        // ... or "SI" when its send flag is 1 and "NO" otherwise
};

// Walks sort-index positions 1 to cardCount (brought within 0 to 32767) of the current archive in order and
// returns a row for every card that passes the filters. Records are read through the record channels of
// the current archive; a card's extra record is read only when a search box of fields 16 to 20 or a column
// needs it. An index entry that names no record of the card file, or whose card (or needed extra record)
// cannot be read, lists nothing. `categoryNames` holds the archive's category names, index = stored
// category; a category outside 0 to 98 shows an empty name.
std::vector<SelectionGridRow> FillSelection(int cardCount, const SelectionFilter& filter, const FillOptions& options,
                                            const QStringList& categoryNames);

// Sorts the rows ascending by column 0 or 1, whole rows moving: cells that read as numbers come first, in
// the order of their values, then the others by the code points of their upper-cased text; rows whose
// cells are equal keep their order. Any other column sorts nothing.
void SortSelectionRows(std::vector<SelectionGridRow>& rows, int column);

}  // namespace selection
