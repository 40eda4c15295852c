#pragma once
// The scaled drawing of a label sheet in the format editor, and the corrections that keep the editor's
// sheet boxes within the sheet. Plain logic: the boxes' texts in, the corrected texts and the drawing (in
// twips of the editor window) out; the window writes the texts back into its boxes and paints the drawing.
#include <QList>
#include <QRectF>
#include <QString>

#include <array>

#include "platform/Printer.h"

namespace labels {

// The texts of the sheet boxes Text(0) to Text(7): width, height, left, right, top and bottom border,
// columns, labels per column.
enum SheetBox : int { BoxWidth = 0, BoxHeight, BoxLeft, BoxRight, BoxTop, BoxBottom, BoxColumns, BoxRows };
using SheetBoxes = std::array<QString, 8>;

// The drawing area of the editor window, in twips.
inline const QRectF PreviewArea(480, 600, 2955, 4035);
// Colours of the drawing (R + 256 G + 65536 B).
constexpr qint64 PreviewWhite = 16777215;
constexpr qint64 PreviewGrey = 14737632;       // 224, 224, 224
constexpr qint64 PreviewLightBlue = 16709611;  // 235, 247, 254
constexpr qint64 PreviewBlack = 0;

// Corrects the boxes in this order, each step reading the values as the steps before left them: a negative
// left or top border becomes 0; a left border beyond the width, or a top border beyond the height, becomes 0;
// a right border beyond what the width leaves after the left one becomes that rest, the bottom border the
// same down; a right or bottom border below 0 becomes 0; fewer than 1 column or label per column becomes 1.
// Returns the boxes it changed, in the order changed (a box may appear twice).
QList<int> CorrectSheetBoxes(SheetBoxes& boxes);

// The drawing: the area white; the sheet scaled into the area as wide as it can be (as high when its
// proportions ask for it), grey with a black outline; the corrections; the label area within the borders
// light blue with a black outline (the whole sheet when every border is 0) and the sheet's outline again;
// the lines between the columns and rows of labels, as many as the printing places (whole counts, at most
// 999). The items are not drawn.
struct SheetPreview {
    QList<platform::PrintedItem> items;  // FilledBox, Box and Line, in drawing order
    QRectF sheet;                        // the sheet as drawn
    double scale = 0;                    // twips per millimetre
    QList<int> corrected;                // the boxes the corrections changed
};
SheetPreview DrawLabelSheetPreview(SheetBoxes& boxes);

}  // namespace labels
