// The built-in icons of the toolbar, drawn on a 32 x 32 grid (at twice the resolution, for sharp screens).
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "ToolbarTable.h"
#include "platform/Controls.h"

namespace shell {
namespace {

const QColor Ink(40, 48, 64);

// The pen and the gradient brush stay set on the painter afterwards, so a caller must choose its
// own before drawing on top.
void disc(QPainter& p, QPointF c, double r, const QColor& from, const QColor& to)
{
    // The light centre lies a third of the radius up and to the left, which makes the disc look
    // round. For r = 13.5 at (16, 16) it is (11.5, 11.5) with a reach of 18.9; the lower right rim
    // is about 19.9 away, so it gets the full `to` colour.
    QRadialGradient g(c - QPointF(r / 3, r / 3), r * 1.4);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.setPen(QPen(to.darker(130), 1));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
}

void information(QPainter& p)
{
    disc(p, {16, 16}, 13.5, QColor(120, 180, 250), QColor(20, 80, 180));
    // Without an outline the stem and the foot, which overlap from y 22.5 to 24, merge into one
    // letter.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 9.5), 2.2, 2.2);
    p.drawRoundedRect(QRectF(14, 13, 4, 11), 1, 1);
    p.drawRect(QRectF(12.5, 22.5, 7, 1.8));
}

void guide(QPainter& p)
{
    // A closed book seen from the front with a question mark on its cover.
    p.setPen(QPen(QColor(20, 70, 40), 1));
    p.setBrush(QColor(245, 240, 225));
    // The pages go first, 3 units to the right of the cover and 1 below it, so the cover drawn
    // next leaves a strip of them showing at the right and the bottom.
    p.drawRoundedRect(QRectF(8, 4, 19, 25), 1.5, 1.5);
    QLinearGradient g(5, 0, 25, 0);
    g.setColorAt(0, QColor(40, 140, 80));
    g.setColorAt(1, QColor(20, 100, 55));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(5, 3, 19, 25), 1.5, 1.5);
    p.setPen(QPen(QColor(255, 230, 120), 1.2));
    p.drawLine(QPointF(8, 3.5), QPointF(8, 27.5));
    QFont f(QStringLiteral("Liberation Sans"));
    // A size in pixels is in grid units and grows with the painter's scale; a size in points would
    // also depend on the resolution of the device.
    f.setPixelSize(17);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(8, 4, 16, 23), Qt::AlignCenter, QStringLiteral("?"));
}

void updateNotes(QPainter& p)
{
    // A page with a folded corner, lines of text and a red star for what is new.
    QPainterPath page;
    page.moveTo(6, 3);
    page.lineTo(20, 3);
    page.lineTo(26, 9);
    page.lineTo(26, 29);
    page.lineTo(6, 29);
    page.closeSubpath();
    p.setPen(QPen(QColor(90, 100, 120), 1));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.setBrush(QColor(215, 220, 230));
    p.drawPolygon(QPolygonF({QPointF(20, 3), QPointF(20, 9), QPointF(26, 9)}));
    p.setPen(QPen(QColor(120, 135, 160), 1.3));
    // Lines at y 13, 17, 21 and 25; the last two stop at x 17 because the star takes the corner to
    // their right.
    for (int y = 13; y <= 25; y += 4)
        p.drawLine(QPointF(9, y), QPointF(y > 20 ? 17 : 23, y));
    QPainterPath star;
    const QPointF c(22, 23);
    // Ten points 36 degrees apart, alternating between the outer radius 6.5 and the inner 2.8. The
    // first angle is -90 degrees, straight up because y grows downwards: point 0 is (22, 16.5) and
    // point 5, an inner one, is (22, 25.8).
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double r = i % 2 ? 2.8 : 6.5;
        const QPointF pt = c + QPointF(std::cos(a) * r, std::sin(a) * r);
        // The first point has to open the path; a lineTo there would draw a line from the origin.
        i ? star.lineTo(pt) : star.moveTo(pt);
    }
    star.closeSubpath();
    p.setPen(QPen(QColor(150, 20, 20), 0.8));
    p.setBrush(QColor(235, 60, 50));
    p.drawPath(star);
}

// Leaves the lower middle to the label, over which backup and restore then draw their arrows.
void floppy(QPainter& p, const QColor& body)
{
    QPainterPath d;
    d.moveTo(4, 4);
    d.lineTo(24, 4);
    d.lineTo(28, 8);
    d.lineTo(28, 28);
    d.lineTo(4, 28);
    d.closeSubpath();
    p.setPen(QPen(body.darker(160), 1));
    p.setBrush(body);
    p.drawPath(d);
    p.setBrush(QColor(200, 205, 215));
    p.drawRect(QRectF(9, 4.5, 13, 8));
    p.setBrush(body.darker(140));
    p.drawRect(QRectF(17, 6, 3, 5));
    p.setBrush(QColor(250, 250, 245));
    p.drawRect(QRectF(8, 17, 16, 11));
}

// The arrow is 12 long and 12 wide, measured back from its tip. The sign s mirrors only the
// vertical offsets: a tip at (16, 27) pointing down has its tail at y 15, one at (16, 13) pointing
// up has it at y 25.
void arrow(QPainter& p, QPointF tip, bool down, const QColor& colour)
{
    const double s = down ? 1 : -1;
    QPolygonF a({tip, tip + QPointF(-6, -6 * s), tip + QPointF(-2.5, -6 * s), tip + QPointF(-2.5, -12 * s),
                 tip + QPointF(2.5, -12 * s), tip + QPointF(2.5, -6 * s), tip + QPointF(6, -6 * s)});
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(colour);
    p.drawPolygon(a);
}

void backup(QPainter& p)
{
    floppy(p, QColor(60, 90, 160));
    arrow(p, {16, 27}, true, QColor(60, 190, 80));
}

void restore(QPainter& p)
{
    floppy(p, QColor(120, 80, 150));
    arrow(p, {16, 13}, false, QColor(240, 150, 40));
}

void calculator(QPainter& p)
{
    p.setPen(QPen(QColor(50, 55, 65), 1));
    QLinearGradient g(0, 2, 0, 30);
    g.setColorAt(0, QColor(120, 125, 140));
    g.setColorAt(1, QColor(70, 75, 90));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(6, 2, 20, 28), 2.5, 2.5);
    p.setBrush(QColor(190, 215, 170));
    p.drawRect(QRectF(9, 5, 14, 6));
    // Keys are 4 by 3 in steps of 5 and 4, so the last one ends at (23, 28.5), inside the case
    // that ends at (26, 30).
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            p.setBrush(r == 3 && c == 2 ? QColor(240, 140, 50) : QColor(235, 235, 240));
            p.drawRoundedRect(QRectF(9 + c * 5, 13.5 + r * 4, 4, 3), 0.8, 0.8);
        }
}

void printer(QPainter& p)
{
    p.setPen(QPen(QColor(80, 85, 95), 1));
    p.setBrush(Qt::white);
    // The order of drawing gives the depth: this sheet comes before the body, which hides its end
    // from y 11 on, and the printed sheet comes after, so it lies in front.
    p.drawRect(QRectF(9, 3, 14, 11));
    QLinearGradient g(0, 11, 0, 25);
    g.setColorAt(0, QColor(215, 218, 225));
    g.setColorAt(1, QColor(150, 155, 165));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(3, 11, 26, 13), 2, 2);
    p.setBrush(QColor(60, 200, 90));
    p.drawEllipse(QPointF(25, 15), 1.3, 1.3);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 20, 16, 9));
    p.setPen(QPen(QColor(140, 150, 170), 1));
    p.drawLine(QPointF(11, 23.5), QPointF(21, 23.5));
    p.drawLine(QPointF(11, 26), QPointF(18, 26));
}

void download(QPainter& p)
{
    disc(p, {15, 15}, 12, QColor(140, 210, 250), QColor(30, 110, 190));
    p.setPen(QPen(QColor(235, 245, 255, 200), 1));
    // Clears the gradient left by disc, which would otherwise fill the ellipse and cover part of
    // the globe.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(15, 15), 5.5, 12);
    p.drawLine(QPointF(3, 15), QPointF(27, 15));
    p.drawLine(QPointF(15, 3), QPointF(15, 27));
    // At 6 units from the centre the globe is about 10.4 wide to each side, so lines of 10 to each
    // side stay within the rim.
    p.drawLine(QPointF(5, 9), QPointF(25, 9));
    p.drawLine(QPointF(5, 21), QPointF(25, 21));
    arrow(p, {24, 30}, true, QColor(60, 190, 80));
}

void envelope(QPainter& p)
{
    p.setPen(QPen(QColor(150, 120, 60), 1));
    p.setBrush(QColor(255, 240, 190));
    p.drawRect(QRectF(3, 8, 26, 17));
    p.setBrush(QColor(250, 225, 160));
    p.drawPolygon(QPolygonF({QPointF(3, 8), QPointF(16, 18), QPointF(29, 8)}));
    p.drawLine(QPointF(3, 25), QPointF(12, 16));
    p.drawLine(QPointF(29, 25), QPointF(20, 16));
    p.setPen(QPen(QColor(200, 40, 40), 1));
    p.setBrush(QColor(220, 60, 60));
    // The seal is drawn last, over the tip of the flap at (16, 18).
    p.drawEllipse(QPointF(16, 18), 2.5, 2.5);
}

void endOfWork(QPainter& p)
{
    disc(p, {16, 16}, 13.5, QColor(250, 120, 110), QColor(170, 20, 20));
    QPen pen(Qt::white, 2.6);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. From 120 over
    // 300 degrees the arc ends at 60, leaving a gap of 60 degrees at the top for the upright
    // stroke.
    p.drawArc(QRectF(9, 9, 14, 14), 120 * 16, 300 * 16);
    p.drawLine(QPointF(16, 7), QPointF(16, 15.5));
}

void shared(QPainter& p)
{
    p.setPen(QPen(QColor(90, 100, 120), 1));
    QLinearGradient g(0, 3, 0, 29);
    g.setColorAt(0, QColor(245, 247, 250));
    g.setColorAt(1, QColor(185, 195, 210));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(3, 3, 26, 26), 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 110, 180));
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(9.5 + i * 6.5, 16), 2.2, 2.2);
}

}  // namespace

QPixmap toolbarIcon(int element)
{
    // The order follows the rows of defaultToolbarTable, where button and row numbers coincide.
    // The choice goes by button position and not by action key, so a change of order there needs
    // the same change here.
    static void (*const draw[])(QPainter&) = {information, guide,   updateNotes, backup,    restore,
                                              calculator,  printer, download,    envelope,  endOfWork};
    // The bound 10 is the length of the array and must change with it; a negative element also
    // gets the shared icon.
    return platform::drawnIcon(32, element >= 0 && element < 10 ? draw[element] : shared);
}

}  // namespace shell
