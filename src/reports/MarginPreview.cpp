/*
 * Places the printable area, the frame end and the column separators on a page box given in twips,
 * by turning thousandths of the sheet into offsets from the page's edges.
 */
#include "MarginPreview.h"

#include <algorithm>

namespace reports {

MarginPreview ComputeMarginPreview(int left, int top, int rightEdge, int bottomEdge, int frameType, const QRect& page)
{
    MarginPreview p;
    p.page = page;
    // Widened to 64 bits so that the products below cannot overflow: left 499 on a width of 4335
    // gives 2163.
    const qint64 w = page.width();
    const qint64 h = page.height();
    const int pageRight = page.x() + page.width();
    const int pageBottom = page.y() + page.height();
    p.L = page.x() + int(left * w / 1000);
    p.R = pageRight - int((1000 - rightEdge) * w / 1000);
    p.T = page.y() + int(top * h / 1000);
    p.B = pageBottom - int((1000 - bottomEdge) * h / 1000);
    switch (frameType) {
    case 0:
        p.G = p.T + PreviewHeadingBand;
        break;
    case 1:
        p.G = std::max(p.B / 2, p.T + PreviewHeadingBand);
        break;
    default:
        p.G = p.B;
        break;
    }
    const double step = double(p.R - p.L) / 5;
    for (int i = 1; i <= 4; ++i)
        p.separators[size_t(i - 1)] = p.L + int(i * step);
    return p;
}

}  // namespace reports
