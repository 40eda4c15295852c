// The icons of the formatting toolbar, drawn on a 24 x 24 grid (at twice the resolution, for sharp screens).
#include "FormattingIcons.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "platform/Controls.h"

namespace richtext {
namespace {

const QColor Ink(40, 48, 64);
const QColor Paper(250, 250, 246);
const QColor Blue(40, 90, 170);

// A letter as the key's sign: "G" bold, "C" italic, "S" underlined, "B" struck through, "A" in colour.
void letter(QPainter& p, const QString& text, bool bold, bool italic, const QColor& colour = Ink)
{
    // The size is in pixels because it is then measured in the units of the 24 x 24 grid; a point
    // size would also depend on the resolution of the image painted on.
    QFont f(QStringLiteral("Liberation Serif"));
    f.setPixelSize(19);
    f.setBold(bold);
    f.setItalic(italic);
    p.setFont(f);
    p.setPen(colour);
    // The box runs from y 0 to 20, which leaves the bottom of the grid to the underline at 21 and
    // to the colour bands. Its middle is at y 10, so the strike-out line at 11 crosses the body of
    // the letter.
    p.drawText(QRectF(2, 0, 20, 20), Qt::AlignCenter, text);
}

void bold(QPainter& p) { letter(p, QStringLiteral("G"), true, false); }
void italic(QPainter& p) { letter(p, QStringLiteral("C"), false, true); }

void underline(QPainter& p)
{
    letter(p, QStringLiteral("S"), false, false);
    p.setPen(QPen(Blue, 1.6));
    p.drawLine(QPointF(6, 21), QPointF(18, 21));
}

void strikeOut(QPainter& p)
{
    letter(p, QStringLiteral("B"), false, false);
    p.setPen(QPen(QColor(200, 30, 30), 1.6));
    p.drawLine(QPointF(4, 11), QPointF(20, 11));
}

void textColour(QPainter& p)
{
    letter(p, QStringLiteral("A"), true, false);
    const QColor bands[] = {QColor(220, 40, 40), QColor(250, 190, 30), QColor(40, 160, 70), QColor(40, 90, 200)};
    // Without this the pen left by letter() would outline the bands. They start at x 3, 7.5, 12
    // and 16.5 and end at 21, touching one another.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        p.setBrush(bands[i]);
        p.drawRect(QRectF(3 + i * 4.5, 19.5, 4.5, 3));
    }
}

void fontStyle(QPainter& p)
{
    QFont f(QStringLiteral("Liberation Serif"));
    f.setPixelSize(17);
    p.setFont(f);
    p.setPen(Ink);
    p.drawText(QRectF(0, 2, 14, 20), Qt::AlignCenter, QStringLiteral("A"));
    QFont g(QStringLiteral("Liberation Sans"));
    g.setPixelSize(12);
    g.setItalic(true);
    p.setFont(g);
    p.setPen(Blue);
    p.drawText(QRectF(11, 8, 12, 14), Qt::AlignCenter, QStringLiteral("a"));
}

void cut(QPainter& p)
{
    // Scissors, open, the handles down.
    p.setPen(QPen(Ink, 1.5));
    // The two blades mirror each other about x 12 and cross at about y 10; their lower ends reach
    // the rims of the rings drawn below.
    p.drawLine(QPointF(7, 3), QPointF(15.5, 15));
    p.drawLine(QPointF(17, 3), QPointF(8.5, 15));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(200, 30, 30), 1.8));
    p.drawEllipse(QPointF(7, 18.5), 3.2, 3.2);
    p.drawEllipse(QPointF(17, 18.5), 3.2, 3.2);
}

// A sheet with lines of text on it. The fill is opaque, so a page hides what was painted before
// it, and copy() and paste() rely on that order.
void page(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(Ink, 1));
    p.setBrush(Paper);
    p.drawRect(r);
    p.setPen(QPen(QColor(150, 160, 175), 1));
    // The lines stop short of the lower edge: a page from 2.5 to 16.5 gets them at 5.5, 8, 10.5
    // and 13, since 15.5 is past the limit of 15.
    for (double y = r.top() + 3; y < r.bottom() - 1.5; y += 2.5)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

void copy(QPainter& p)
{
    page(p, QRectF(3.5, 2.5, 11, 14));
    page(p, QRectF(9.5, 7.5, 11, 14));
}

void paste(QPainter& p)
{
    // A clipboard with a page on it.
    p.setPen(QPen(QColor(90, 60, 30), 1));
    p.setBrush(QColor(190, 140, 80));
    p.drawRoundedRect(QRectF(3.5, 3.5, 14, 18), 1.5, 1.5);
    p.setBrush(QColor(170, 175, 185));
    p.drawRoundedRect(QRectF(7, 2, 7, 3.5), 1, 1);
    page(p, QRectF(10.5, 9.5, 10, 12));
}

void erase(QPainter& p)
{
    p.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
    p.drawLine(QPointF(18, 6), QPointF(6, 18));
}

void undo(QPainter& p)
{
    // A curved arrow turning back to the left.
    QPainterPath arc;
    arc.moveTo(19, 18);
    // The curve ends at (8, 9), inside the triangle of the head, which is painted afterwards and
    // covers the round end of the stroke.
    arc.cubicTo(20, 10, 14, 7, 8, 9);
    p.setPen(QPen(Blue, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    QPainterPath head;
    head.moveTo(3, 9.5);
    head.lineTo(10, 4.5);
    head.lineTo(10, 14);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Blue);
    p.drawPath(head);
}

// Lines of text aligned as the key aligns them.
void aligned(QPainter& p, Qt::Alignment a)
{
    p.setPen(QPen(Ink, 1.8));
    const double widths[] = {18, 12, 18, 10, 15};
    for (int i = 0; i < 5; ++i) {
        const double w = widths[i];
        // The lines keep within x 3 to 21. One of width 12 runs from 3 to 15 on the left, 9 to 21
        // on the right and 6 to 18 in the centre, which is also what any other alignment gives.
        const double left = a == Qt::AlignLeft ? 3 : a == Qt::AlignRight ? 21 - w : 12 - w / 2;
        const double y = 4 + i * 4;
        p.drawLine(QPointF(left, y), QPointF(left + w, y));
    }
}

void alignLeft(QPainter& p) { aligned(p, Qt::AlignLeft); }
void alignCentre(QPainter& p) { aligned(p, Qt::AlignHCenter); }
void alignRight(QPainter& p) { aligned(p, Qt::AlignRight); }

void bullets(QPainter& p)
{
    for (int i = 0; i < 3; ++i) {
        const double y = 5 + i * 7;
        // Pen and brush are set anew in each round, because the dot is filled without an outline
        // while the line beside it needs the pen.
        p.setPen(Qt::NoPen);
        p.setBrush(Blue);
        p.drawEllipse(QPointF(4.5, y), 2, 2);
        p.setPen(QPen(Ink, 1.8));
        p.drawLine(QPointF(9, y), QPointF(21, y));
    }
}

void numbered(QPainter& p)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(7);
    f.setBold(true);
    p.setFont(f);
    for (int i = 0; i < 3; ++i) {
        const double y = 5 + i * 7;
        p.setPen(Blue);
        // The box reaches 4 above and below y, so the number is centred on the height of its line:
        // 5, 12 and 19.
        p.drawText(QRectF(0, y - 4, 7, 8), Qt::AlignCenter, QString::number(i + 1));
        p.setPen(QPen(Ink, 1.8));
        p.drawLine(QPointF(9, y), QPointF(21, y));
    }
}

struct Drawing {
    const char* key;
    void (*draw)(QPainter&);
};

// The keys here must match the names in the toolbar's own table letter for letter; a name without
// an entry gives a key with no icon.
const Drawing Drawings[] = {
    {"grassetto", bold},  {"corsivo", italic},    {"sott", underline},   {"barrato", strikeOut},
    {"colorefont", textColour}, {"font", fontStyle}, {"taglia", cut},    {"copia", copy},
    {"incolla", paste},   {"elimina", erase},     {"annulla", undo},     {"sx", alignLeft},
    {"centro", alignCentre}, {"dx", alignRight},  {"puntato", bullets},  {"numerato", numbered},
};

}  // namespace

QIcon formattingIcon(const QString& key)
{
    for (const Drawing& d : Drawings) {
        if (key != QLatin1String(d.key))
            continue;
        return QIcon(platform::drawnIcon(24, d.draw));
    }
    return {};
}

}  // namespace richtext
