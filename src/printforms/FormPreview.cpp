/*
 * Draws a form in miniature in two stages. DrawFormPreview turns millimetres into window twips and
 * calls a canvas; RecordedDrawing is a canvas that stores those calls, and its paint later replays
 * them in pixels. Replay follows recording order, so later items cover earlier ones. Recorded
 * coordinates are left unclipped, and limiting them to what the painter can take happens only
 * during paint.
 */
#include "FormPreview.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "PageRenderer.h"
#include "platform/Form.h"

using platform::PrintedItem;

namespace printforms {
namespace {

// What the painter is given stays well inside the range its fixed-point arithmetic can take; a value a
// file holds may lie anywhere in 32 bits.
const QRectF Reach(-1000, -1000, 30000, 30000);
// Text is limited by its font size as well as its position, since a size read from a file can be
// as extreme as a coordinate.
constexpr double MaxFontPixels = 2000;

double pixels(double twips) { return twips / platform::TwipsPerPixel; }

// The part of the segment inside Reach (Liang-Barsky); false when none is.
bool clipLine(QPointF& a, QPointF& b)
{
    // t0 and t1 bound the visible part as fractions of the segment. From (-2000, 0) to (2000, 0)
    // the left edge gives t = -1000 / -4000 = 0.25, so the line starts at (-1000, 0), and its end
    // stays.
    double t0 = 0;
    double t1 = 1;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - Reach.left(), Reach.right() - a.x(), a.y() - Reach.top(), Reach.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge: it is either wholly outside it or not limited by
        // it, and dividing by p would fail.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // The start is kept aside because a is overwritten before b is worked out from it.
    const QPointF from = a;
    a = from + QPointF(dx * t0, dy * t0);
    b = from + QPointF(dx * t1, dy * t1);
    return true;
}

QRectF boxOf(const PrintedItem& i)
{
    // Corners may come in either order; normalizing gives the same box for both. A box wholly
    // outside Reach comes out empty and is skipped by paint.
    return QRectF(QPointF(pixels(i.x1), pixels(i.y1)), QPointF(pixels(i.x2), pixels(i.y2))).normalized() & Reach;
}

void drawLine(QPainter& painter, const QColor& colour, QPointF a, QPointF b)
{
    if (!clipLine(a, b))
        return;
    painter.setPen(QPen(colour, 1));
    painter.drawLine(a, b);
}

// The point (x, y) in millimetres of the form, in twips of the window.
struct Scale {
    // Works in double, as a 32-bit millimetre value times 23 would overflow an int. With left =
    // 300, x(10) is 300 + 230 = 530.
    double left, top;
    double x(std::int32_t mm) const { return left + double(PreviewTwipsAcross) * mm; }
    double y(std::int32_t mm) const { return top + double(PreviewTwipsDown) * mm; }
};

}  // namespace

void RecordedDrawing::filledBox(double x1, double y1, double x2, double y2, qint64 colour)
{
    m_items.append({PrintedItem::FilledBox, 0, x1, y1, x2, y2, {}, {}, colour, 0, platform::DrawStyle::Solid, {}});
}

void RecordedDrawing::box(double x1, double y1, double x2, double y2, qint64 colour)
{
    m_items.append({PrintedItem::Box, 0, x1, y1, x2, y2, {}, {}, colour, 1, platform::DrawStyle::Solid, {}});
}

void RecordedDrawing::line(double x1, double y1, double x2, double y2, qint64 colour)
{
    m_items.append({PrintedItem::Line, 0, x1, y1, x2, y2, {}, {}, colour, 1, platform::DrawStyle::Solid, {}});
}

void RecordedDrawing::text(double x, double y, const QString& text, const platform::PrintFont& font, qint64 colour)
{
    // A text has no second corner, so its position is stored twice.
    m_items.append({PrintedItem::Text, 0, x, y, x, y, text, font, colour, 0, platform::DrawStyle::Solid, {}});
}

void RecordedDrawing::paint(QPainter& painter) const
{
    painter.save();
    for (const PrintedItem& i : m_items) {
        const QColor colour = platform::legacyColour(i.colour);
        switch (i.kind) {
        case PrintedItem::FilledBox: {
            const QRectF r = boxOf(i);
            if (!r.isEmpty())
                painter.fillRect(r, colour);
            break;
        }
        case PrintedItem::Box: {
            // Four edges, each clipped as a line is.
            const double x1 = pixels(i.x1), y1 = pixels(i.y1), x2 = pixels(i.x2), y2 = pixels(i.y2);
            drawLine(painter, colour, {x1, y1}, {x2, y1});
            drawLine(painter, colour, {x2, y1}, {x2, y2});
            drawLine(painter, colour, {x2, y2}, {x1, y2});
            drawLine(painter, colour, {x1, y2}, {x1, y1});
            break;
        }
        case PrintedItem::Line:
            drawLine(painter, colour, {pixels(i.x1), pixels(i.y1)}, {pixels(i.x2), pixels(i.y2)});
            break;
        case PrintedItem::Text: {
            const QPointF at(pixels(i.x1), pixels(i.y1));
            if (i.text.isEmpty() || !Reach.contains(at))
                break;
            QFont font(i.font.name.trimmed().isEmpty() ? QStringLiteral("Arial") : i.font.name.trimmed());
            // A point is 20 twips.
            font.setPixelSize(int(std::clamp(std::round(pixels(i.font.size * 20)), 1.0, MaxFontPixels)));
            painter.setFont(font);
            painter.setPen(colour);
            // drawText takes the baseline, while the recorded point is the top of the text, hence
            // the added ascent.
            painter.drawText(at + QPointF(0, QFontMetricsF(font).ascent()), i.text);
            break;
        }
        case PrintedItem::Picture:
            break;
        }
    }
    painter.restore();
}

int PreviewTextSize(std::int32_t size)
{
    // Size 10 gives floor(3.83) = 3, size 16 gives 5, and size 3 would give 1 but is raised to 2.
    const double shown = std::floor(double(size) / 3 + 0.5);
    return int(std::max(shown, 2.0));
}

void DrawFormPreview(ElementTable& form, int marked, const QRect& pageBox, FormCanvas& canvas)
{
    const double L = pageBox.left();
    const double T = pageBox.top();
    // Uses left + width because QRect::right() is one less than that.
    const double R = pageBox.left() + pageBox.width();
    const double B = pageBox.top() + pageBox.height();
    canvas.filledBox(L, T, R, B, PreviewPaper);
    canvas.box(L, T, R, B, PreviewOutline);

    const int count = std::clamp<int>(form.count, 0, ElementTable::MaxElements);
    // This changes the caller's form, and covers pictures and undrawn kinds too, so a form saved
    // after a preview carries the adjusted values.
    for (int i = 1; i <= count; ++i) {
        LayoutElement& e = form.elements[size_t(i)];
        e.X1 = std::max(e.X1, 1);
        e.Y1 = std::max(e.Y1, 1);
        e.X2 = std::min(e.X2, SheetWidthMm);
        e.Y2 = std::min(e.Y2, SheetHeightMm);
    }

    const Scale at{L, T};
    auto ink = [marked](int i, qint64 colour) { return i == marked ? PreviewMarked : colour; };
    // Fillings go first in a pass of their own, so that outlines, lines and texts stay visible
    // over them whatever their slot order.
    for (int i = 1; i <= count; ++i) {
        const LayoutElement& e = form.elements[size_t(i)];
        if (e.kind == LayoutElement::Rectangle && e.sizeOrFilled == 1)
            canvas.filledBox(at.x(e.X1), at.y(e.Y1), at.x(e.X2), at.y(e.Y2), ink(i, PreviewFilling));
    }
    for (int i = 1; i <= count; ++i) {
        const LayoutElement& e = form.elements[size_t(i)];
        switch (e.kind) {
        case LayoutElement::Rectangle:
            if (e.sizeOrFilled == 0)
                canvas.box(at.x(e.X1), at.y(e.Y1), at.x(e.X2), at.y(e.Y2), ink(i, PreviewInk));
            break;
        case LayoutElement::Line:
            canvas.line(at.x(e.X1), at.y(e.Y1), at.x(e.X2), at.y(e.Y2), ink(i, PreviewInk));
            break;
        case LayoutElement::Text: {
            platform::PrintFont font;
            font.size = PreviewTextSize(e.sizeOrFilled);
            // Stored sizes up to 13 shrink to 4 or less and take the small font; from 14 on the
            // element's own font is used.
            font.name = font.size < 5 ? PreviewSmallFont : e.fontName;
            canvas.text(at.x(e.X1), at.y(e.Y1), e.text, font, ink(i, PreviewInk));
            break;
        }
        default:
            break;
        }
    }
}

}  // namespace printforms
