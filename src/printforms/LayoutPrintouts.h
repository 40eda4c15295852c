#pragma once
// The two printouts of the item layout window: the sample (each placed item's number at its place, over the
// custom form on plain paper) and the list of the items' coordinates as a table.
#include "CardLayout.h"
#include "CustomForm.h"
#include "PageRenderer.h"

namespace printforms {

// The sample on one portrait sheet (this job only): the form first when plainPaper, then the number of
// every placed item in its font. Ends the document. The caller keeps user input out meanwhile.
void PrintLayoutSample(const ItemLayoutTable& layout, ElementTable& form, bool plainPaper, PictureView* view = nullptr);

// The title of the coordinate list for the way the window was opened (the shared CallMode).
QString CoordinateListTitle(int callMode);
// The five cells of item i's row: number, label, horizontal and vertical half, font ("Arial (9)", empty for
// an item whose whole position line reads 0).
std::array<QString, 5> CoordinateCells(int item, const QString& label, const LayoutEntry& entry);
// Lists items 1 to 42 through the table printing, with the page settings the shared settings loader read;
// ends the document.
void PrintCoordinateList(const ItemLayoutTable& layout, const std::array<QString, PrintItemCount + 1>& labels,
                         int callMode);

}  // namespace printforms
