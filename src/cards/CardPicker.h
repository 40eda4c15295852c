#pragma once
// The card picker's list: the live cards of the current archive whose name holds a given text, in the order
// of the sort index, read through the record channels; its two sorts; and where a record stands in the index.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

#include "store/Records.h"

namespace cards {

struct PickerRow {
    platform::FixedText<60> name;  // field 1 as stored
    std::int16_t category = 0;     // index into the category names
    int record = 0;                // the card's record number
};

// The rows of the live cards at index positions 1 to cardCount (held between 0 and 32767) whose name,
// upper-cased and without the blanks around it, contains the filter upper-cased and without its blanks; an
// empty filter takes every live card. An entry or card that cannot be read is passed over.
std::vector<PickerRow> FillCardPicker(const QString& filter, int cardCount);

// The category name of a row: line category + 1 of the category list; empty when there is no such line.
QString PickerCategory(const PickerRow& row, const QStringList& categories);

// Sorts the rows ascending by name (column 0) or category name (column 1): as numbers when both texts are
// numbers, else character by character by code point; rows that compare equal keep their order.
void SortPickerRows(std::vector<PickerRow>& rows, int column, const QStringList& categories);

// The first index position 1 to cardCount that holds the record; 0 when none does.
int PositionOfRecord(int record, int cardCount);

// Opens the picker (or brings it to the front) with the filter in its box; its list is rebuilt when it
// becomes active.
void OpenCardPicker(const QString& filter);

}  // namespace cards
