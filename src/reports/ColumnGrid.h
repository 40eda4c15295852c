#pragma once
// The columns of a report layout as the layout editor shows them: one grid column per first-row slot in use,
// its width in twips out of a grid GridWidth wide that stands for the sheet, and the operations that insert
// and delete a column (with the cell under it) and turn dragged grid widths back into percentages.
#include <QString>
#include <QStringList>

#include <vector>

#include "ReportLayout.h"

namespace reports {

// The width of the editor's grid, standing for the width of the printed sheet.
constexpr int GridWidth = 14445;
// A last grid column never ends narrower than this when the others fill the grid or more.
constexpr int GridLastColumnMinimum = 120;

// What the grid shows of a layout.
struct ColumnGridView {
    std::vector<int> widths;  // twips, one per first-row slot in use; the last one fills the grid
    QStringList headings;     // row 0: the headings of slots 1 .. n
    QStringList underHeadings;  // row 1 in two-row layouts: the headings of slots 21 .. n + 20; else empty
};

// The values a new column takes (its width is given by the insert).
struct NewColumn {
    QString content;
    QString heading;
    QString font;
    QString fontSize;
    QString bold;
    QString rounding;
    QString summed;
    QString format;
};

// The number of first-row slots in use (width above 0).
int ColumnCount(const ReportLayout& layout);

// Brings a loaded layout into the shape the editor works on: the first-row slots in use are moved up to
// slots 1 .. n in their order, each with the slot under it (the unused ones follow, also with theirs); a
// layout with no column in use gets the column of a new layout in slot 1 and a blank slot 21.
void CloseUpColumns(ReportLayout& layout);

// The grid of the layout: each used column Int(GridWidth x width / 100) twips wide (a width above 100
// counts as 100), the last one the rest of the grid (GridLastColumnMinimum when the others fill it or
// more); in two-row layouts also the headings of the cells under them.
ColumnGridView BuildColumnGrid(const ReportLayout& layout, bool twoRows);

// Turns the grid's column widths (twips, ColumnCount of them) into the first-row widths of the layout: the
// last grid column is set to the rest of the grid (GridLastColumnMinimum when the others reach past it),
// every other column gets its rounded percentage, at least 1, and the last column the rest of 100, at least
// 1. Widths are written with a leading blank. Nothing happens when there is no column.
void checkcol(ReportLayout& layout, std::vector<int>& widths);

// Inserts a column at position p (1 .. ColumnCount + 1, ColumnCount at most 19) with the cell under it
// (content 0, width 10, the new column's font), moving the later columns and their cells one place to the
// right; then every first-row column in use gets an equal share of 100, the first one the rest.
void InsertColumn(ReportLayout& layout, int p, const NewColumn& values);

// Deletes the column at position q (1 .. ColumnCount, ColumnCount at least 2) with the cell under it, moving
// the later ones one place to the left and emptying slots 20 and 40; then the last column in use takes up
// the difference of the widths to 100, keeping at least 1.
void DeleteColumn(ReportLayout& layout, int q);

}  // namespace reports
