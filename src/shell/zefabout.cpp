/*
 * Builds a small information box whose pictures are painted in code instead of being loaded from
 * files. The constructor places each picture label and then has drawn() paint a pixmap of that
 * label's size through one of three drawing functions. Form_Load shows the box and fills in the
 * version text, and a click on the button unloads it.
 */
#include "zefabout.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "platform/Controls.h"
#include "store/FormParts.h"
#include "store/Globals.h"

using namespace platform;

namespace {

// Paints at twice the size in pixels and marks the result with a pixel ratio of 2, so it still
// covers `size` logical pixels but keeps finer detail. The painter is scaled by 2 to match, which
// lets the draw functions work in the label's own coordinates: a 64 by 64 label gets a 128 by 128
// image.
QPixmap drawn(QSize size, void (*draw)(QPainter&, QSizeF))
{
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; once cleared, the parts no function paints let the window
    // show through.
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(2, 2);
        draw(p, QSizeF(size));
    }
    // The block above has destroyed the painter, so painting on the image has ended before it is
    // converted.
    image.setDevicePixelRatio(2);
    return QPixmap::fromImage(image);
}

// The band along the window's top.
void band(QPainter& p, QSizeF s)
{
    QLinearGradient g(0, 0, s.width(), 0);
    g.setColorAt(0, QColor(38, 70, 130));
    g.setColorAt(1, QColor(97, 146, 222));
    p.fillRect(QRectF(QPointF(0, 0), s), g);
}

// A drawer of index cards.
void cardIndex(QPainter& p, QSizeF s)
{
    // The coordinates below lie on a grid 64 units wide, whatever the label's real size.
    const double u = s.width() / 64;
    p.scale(u, u);
    // Back to front: each card lies 3 units right of and 5 below the one before, so the last
    // starts at (21, 21). The drawer is painted afterwards, from y 30, and hides their lower
    // parts.
    for (int i = 0; i < 4; ++i) {
        p.setPen(QPen(QColor(120, 120, 130), 1));
        p.setBrush(i % 2 ? QColor(255, 250, 235) : QColor(250, 250, 250));
        p.drawRoundedRect(QRectF(12 + i * 3, 6 + i * 5, 40, 30), 2, 2);
        p.setBrush(QColor(120, 170, 230));
        p.drawRect(QRectF(36 + i * 3, 3 + i * 5, 10, 5));
    }
    QLinearGradient g(0, 30, 0, 60);
    g.setColorAt(0, QColor(180, 120, 60));
    g.setColorAt(1, QColor(120, 75, 35));
    p.setPen(QPen(QColor(90, 55, 25), 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(4, 30, 56, 30), 3, 3);
    p.setBrush(QColor(230, 200, 120));
    p.drawRoundedRect(QRectF(24, 40, 16, 7), 2, 2);
}

// Letters on their way.
void letters(QPainter& p, QSizeF s)
{
    const double u = s.width() / 32;
    p.scale(u, u);
    for (int i = 0; i < 2; ++i) {
        const QRectF r(2 + i * 6, 6 + i * 6, 22, 14);
        p.setPen(QPen(QColor(150, 120, 60), 0.8));
        p.setBrush(QColor(255, 242, 200));
        p.drawRect(r);
        // The flap, an open line with its point 8 units below the top edge: (2, 6), (13, 14), (24,
        // 6) for the first letter.
        p.drawPolyline(QPolygonF({r.topLeft(), QPointF(r.center().x(), r.top() + 8), r.topRight()}));
    }
}

}  // namespace

zefabout::zefabout(QWidget* parent) : Form(QStringLiteral("zefabout"), parent)
{
    setWindowTitle(QStringLiteral("Informazioni"));
    resizeTwips(6240, 3660);

    auto* image2 = new QLabel(this);
    image2->setObjectName(QStringLiteral("Image2"));
    placeTwips(image2, 0, 0, 6240, 600);
    // The pixmap takes its size from the label, so placeTwips must come first.
    image2->setPixmap(drawn(image2->size(), band));
    auto* image1 = new QLabel(this);
    image1->setObjectName(QStringLiteral("Image1"));
    placeTwips(image1, 360, 840, 960, 960);
    image1->setPixmap(drawn(image1->size(), cardIndex));
    auto* image3 = new QLabel(this);
    image3->setObjectName(QStringLiteral("Image3"));
    placeTwips(image3, 600, 1980, 480, 480);
    image3->setPixmap(drawn(image3->size(), letters));

    auto* name = new DataLabel(QStringLiteral("Cartalume"), this);
    name->setObjectName(arrayName(QStringLiteral("Label2"), 0));
    QFont big = name->font();
    big.setPointSize(20);
    big.setBold(true);
    name->setFont(big);
    placeTwips(name, 1560, 780, 4440, 540);
    store::addVersionLabel(this, 1560, 1380);
    Label2_5 = new DataLabel(QStringLiteral("versione"), this);
    Label2_5->setObjectName(arrayName(QStringLiteral("Label2"), 5));
    placeTwips(Label2_5, 1560, 1740, 4560, 255);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    placeTwips(line, 120, 2580, 6000, 30);

    auto* picture = new QWidget(this);
    picture->setObjectName(arrayName(QStringLiteral("bottone"), 0));
    placeTwips(picture, 4440, 2880, 1560, 420);
    auto* b_fine = new PictureButton(QStringLiteral("Continua"), picture);
    b_fine->setObjectName(QStringLiteral("b_fine"));
    b_fine->setGeometry(0, 0, picture->width(), picture->height());
    connect(b_fine, &QAbstractButton::clicked, this, &zefabout::b_fine_Click);
}

void zefabout::Form_Load()
{
    centreOnScreen();
    show();
    if (auto* b_fine = findChild<QWidget*>(QStringLiteral("b_fine")))
        b_fine->setFocus();  // Enter, Space and Escape close the box at once
    Label2_5->setText(store::ProgramParameters.value(14));
}

void zefabout::b_fine_Click() { unload(); }
