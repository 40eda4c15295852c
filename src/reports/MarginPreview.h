#pragma once
// The small page of the listing style editor: where the printable area, the heading band, the frame and
// four column separators fall on a page box, for the margins and the frame type chosen. Coordinates are
// twips of the editor window.
#include <QRect>

#include <array>
#include <optional>

namespace reports {

struct MarginPreview {
    QRect page;                  // the page box
    int L = 0, T = 0, R = 0, B = 0;  // the printable area, L..R across and T..B down
    int G = 0;                   // where the frame ends below the heading band
    std::array<int, 4> separators{};  // x of the four column separators, from T + 330 down to G
};

// The heading band reaches 500 twips below the top of the printable area; its line stands 330 below it.
constexpr int PreviewHeadingBand = 500;
constexpr int PreviewHeadingLine = 330;

// The preview for the left margin, top margin, right edge and bottom edge (thousandths of the sheet) and the
// frame type (0 the heading band only, 1 part of the page down, 2 down to the bottom of the printable area)
// on the page box. Type 1 ends at half the height of the bottom edge in window coordinates, but never above
// the heading band.
MarginPreview ComputeMarginPreview(int left, int top, int rightEdge, int bottomEdge, int frameType, const QRect& page);

}  // namespace reports
