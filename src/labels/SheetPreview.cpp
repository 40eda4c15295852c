/*
 * Turns the texts of the eight sheet boxes into a list of boxes and lines drawn to scale. The
 * scale is worked out first, from the width and height, which the corrections leave alone. Then
 * CorrectSheetBoxes changes the caller's texts in place, and the borders and counts are read from
 * the corrected texts. The caller therefore gets two results: the drawing returned and its own
 * array altered.
 */
#include "SheetPreview.h"

#include <algorithm>
#include <cmath>

#include "LabelLayout.h"
#include "LabelSheetPrinter.h"

using platform::PrintedItem;

namespace labels {
namespace {

// Notes a box as changed only when its text differs, so writing "0" over "0" is not reported.
void set(SheetBoxes& boxes, QList<int>& changed, int box, const QString& text)
{
    if (boxes[size_t(box)] != text)
        changed << box;
    boxes[size_t(box)] = text;
}

// Holds a reference, so each call appends straight to the preview's own list, and the order of the
// calls is the order of painting.
struct Drawing {
    QList<PrintedItem>& items;
    void add(PrintedItem::Kind kind, double x1, double y1, double x2, double y2, qint64 colour)
    {
        items.append({kind, 0, x1, y1, x2, y2, {}, {}, colour, 1, platform::DrawStyle::Solid, {}});
    }
    void fill(double x1, double y1, double x2, double y2, qint64 c) { add(PrintedItem::FilledBox, x1, y1, x2, y2, c); }
    void box(double x1, double y1, double x2, double y2, qint64 c) { add(PrintedItem::Box, x1, y1, x2, y2, c); }
    void line(double x1, double y1, double x2, double y2, qint64 c) { add(PrintedItem::Line, x1, y1, x2, y2, c); }
};

}  // namespace

QList<int> CorrectSheetBoxes(SheetBoxes& boxes)
{
    QList<int> changed;
    auto v = [&boxes](int box) { return NumberOf(boxes[size_t(box)]); };
    const QString zero = QStringLiteral("0");
    if (v(BoxLeft) < 0)
        set(boxes, changed, BoxLeft, zero);
    if (v(BoxTop) < 0)
        set(boxes, changed, BoxTop, zero);
    if (v(BoxWidth) < v(BoxLeft))
        set(boxes, changed, BoxLeft, zero);
    if (v(BoxHeight) < v(BoxTop))
        set(boxes, changed, BoxTop, zero);
    // With width 100 and left 30, a right border of 90 becomes 70. A negative width leaves a
    // negative rest, so the tests for borders below 0 must come after this: width -5 gives right
    // -5, then 0.
    if (v(BoxWidth) - v(BoxLeft) < v(BoxRight))
        set(boxes, changed, BoxRight, NumberText(v(BoxWidth) - v(BoxLeft)));
    if (v(BoxHeight) - v(BoxTop) < v(BoxBottom))
        set(boxes, changed, BoxBottom, NumberText(v(BoxHeight) - v(BoxTop)));
    if (v(BoxRight) < 0)
        set(boxes, changed, BoxRight, zero);
    if (v(BoxBottom) < 0)
        set(boxes, changed, BoxBottom, zero);
    if (v(BoxColumns) < 1)
        set(boxes, changed, BoxColumns, QStringLiteral("1"));
    if (v(BoxRows) < 1)
        set(boxes, changed, BoxRows, QStringLiteral("1"));
    return changed;
}

SheetPreview DrawLabelSheetPreview(SheetBoxes& boxes)
{
    SheetPreview out;
    Drawing d{out.items};
    const double x0 = PreviewArea.left();
    const double y0 = PreviewArea.top();
    d.fill(x0, y0, PreviewArea.right(), PreviewArea.bottom(), PreviewWhite);

    // At least 1 millimetre each way, so the divisions by w cannot be by 0.
    const double w = std::max(NumberOf(boxes[BoxWidth]), 1.0);
    const double h = std::max(NumberOf(boxes[BoxHeight]), 1.0);
    double pw = PreviewArea.width();
    double ph = pw * h / w;
    // The sheet is first made as wide as the area and shrunk only if that is too high. For 210 by
    // 297 the height would be 2955 * 297 / 210 = 4179, above 4035, so the width becomes about 2853
    // and the scale about 13.59.
    if (ph > PreviewArea.height()) {
        pw = pw * PreviewArea.height() / ph;
        ph = PreviewArea.height();
    }
    const double s = pw / w;
    out.sheet = QRectF(x0, y0, pw, ph);
    out.scale = s;
    d.fill(x0 + 1, y0 + 1, x0 + pw - 2, y0 + ph - 2, PreviewGrey);
    d.box(x0, y0, x0 + pw, y0 + ph, PreviewBlack);

    out.corrected = CorrectSheetBoxes(boxes);

    auto v = [&boxes](int box) { return NumberOf(boxes[size_t(box)]); };
    // These stay 0 when no border is set, so the lines between the labels then divide the whole
    // sheet.
    double l = 0, r = 0, t = 0, b = 0;
    if (v(BoxLeft) == 0 && v(BoxRight) == 0 && v(BoxTop) == 0 && v(BoxBottom) == 0) {
        d.fill(x0 + 1, y0 + 1, x0 + pw - 2, y0 + ph - 2, PreviewLightBlue);
        d.box(x0, y0, x0 + pw, y0 + ph, PreviewBlack);
    } else {
        l = v(BoxLeft) * s;
        r = v(BoxRight) * s;
        t = v(BoxTop) * s;
        b = v(BoxBottom) * s;
        d.fill(x0 + l, y0 + t, x0 + pw - r - 2, y0 + ph - b - 2, PreviewLightBlue);
        d.box(x0 + l, y0 + t, x0 + pw - r - 2, y0 + ph - b - 2, PreviewBlack);
        d.box(x0, y0, x0 + pw, y0 + ph, PreviewBlack);
    }

    // As many labels as the printing places: whole counts, at most 999 each way (at least 1 once corrected).
    const int columns = std::max(SheetCount(v(BoxColumns)), 1);
    const int rows = std::max(SheetCount(v(BoxRows)), 1);
    // Width 210 with borders of 5 and 5 and 4 columns gives columns of 50 millimetres, times the
    // scale, with 3 lines between them.
    const double cw = (pw - l - r) / columns;
    const double rh = (ph - t - b) / rows;
    for (int j = 1; j <= columns - 1; ++j)
        d.line(x0 + l + j * cw, y0 + t, x0 + l + j * cw, y0 + ph - b - 2, PreviewBlack);
    for (int j = 1; j <= rows - 1; ++j)
        d.line(x0 + l, y0 + t + j * rh, x0 + pw - r - 2, y0 + t + j * rh, PreviewBlack);
    return out;
}

}  // namespace labels
