/*
 * Builds and runs the window in which the margins, fonts, colours, grid type and line spacing of
 * the printed listings are set. m_style holds the choices: the font and colour dialogs write to it
 * at once, while the bars and lists are read into it only when saving. A moved bar or another grid
 * type calls DrawMarginPreview, which computes m_preview and asks for a repaint; paintEvent only
 * draws it. m_loading holds both back while a style is put into the controls, so one redraw must
 * follow once it is off.
 */
#include "zefttab.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/Printer.h"
#include "platform/Strings.h"
#include "store/FormParts.h"
#include "store/PrintSettings.h"

using namespace platform;
using namespace reports;

namespace {

constexpr int WindowWidth = 14880;
constexpr int WindowHeight = 8760;
const QRect PageBox(840, 540, 4335, 5655);

const QColor Navy(0, 0, 128);
const QColor LightYellow(255, 255, 192);
const QColor DarkRed(128, 0, 0);
const QColor LightBlue(192, 224, 255);

const char* const FrameTitles[6] = {"Intestazione del tabulato", "Intestazione azienda", "Intestazione delle colonne",
                                    "Contenuto delle colonne", "Griglia", "Interlinea"};

void paint(QWidget* w, const QColor& background, const QColor& text)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, text);
    w->setPalette(p);
    // Without this a child widget does not paint its Window colour and the palette change would
    // not show.
    w->setAutoFillBackground(true);
}

// A colour as a section holds it ("&h000000" or " 255"), as a whole number of the RGB form.
qint64 colourOf(const QString& text)
{
    const double v = Val(text);
    // A NaN passes through clamp and has no meaningful rounded value, so it is turned into black
    // along with the infinities.
    if (!std::isfinite(v))
        return 0;
    // Clamped as a double first, so that llround gets a number it can represent, and again as an
    // integer: 1e12 becomes 16777216 and then 16777215, -5 becomes -1 and then 0.
    return std::clamp<qint64>(std::llround(std::clamp(v, -1.0, 16777216.0)), 0, 0xFFFFFF);
}

}  // namespace

zefttab::zefttab(QWidget* parent) : Form(QStringLiteral("zefttab"), parent)
{
    setWindowTitle(QStringLiteral("Impostazione marginatura tabulati"));
    resizeTwips(WindowWidth, WindowHeight);

    // The page box of the preview, which the window itself draws.
    rett = new QWidget(this);
    rett->setObjectName(QStringLiteral("rett"));
    // rett only marks the place; it lets clicks through and fills no background, so what
    // paintEvent draws under it stays visible.
    rett->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeTwips(rett, PageBox.x(), PageBox.y(), PageBox.width(), PageBox.height());

    struct Band {
        const char* name;
        int left, top, width, height;
    };
    // Created before the bars and their displays, because a later child is stacked above an
    // earlier one; otherwise the bands would cover them.
    for (const Band& b : {Band{"Label3", 300, 540, 495, 5655}, Band{"Label5", 840, 6240, 4335, 435},
                          Band{"Label4", 300, 6240, 495, 435}}) {
        auto* band = new QLabel(this);
        band->setObjectName(QString::fromLatin1(b.name));
        paint(band, Navy, Navy);
        placeTwips(band, b.left, b.top, b.width, b.height);
    }

    struct Bar {
        QScrollBar*& bar;
        QLabel*& display;
        const char* name;
        const char* displayName;
        const char* caption;
        Qt::Orientation orientation;
        int minimum, maximum, initial;
        QRect at, displayAt;
    };
    // The HScroll bars are vertical and set the top and bottom edges, the VScroll bars are
    // horizontal and set left and right. The ranges cannot overlap: left stays at or below 499 and
    // right at or above 599, top at or below 499 and bottom at or above 501, so the printable area
    // keeps its sides in order.
    const Bar bars[4] = {
        {HScroll1, hscro1, "HScroll1", "hscro1", "Margine superiore", Qt::Vertical, 5, 499, 5,
         QRect(420, 960, 255, 1365), QRect(360, 600, 375, 255)},
        {HScroll2, hscro2, "HScroll2", "hscro2", "Margine inferiore", Qt::Vertical, 501, 995, 501,
         QRect(420, 4440, 255, 1365), QRect(360, 5880, 375, 255)},
        {VScroll1, vscro1, "VScroll1", "vscro1", "Margine sinistro", Qt::Horizontal, 5, 499, 499,
         QRect(1380, 6330, 1185, 255), QRect(960, 6360, 375, 255)},
        {VScroll2, vscro2, "VScroll2", "vscro2", "Margine destro", Qt::Horizontal, 599, 995, 599,
         QRect(3420, 6330, 1185, 255), QRect(4680, 6360, 375, 255)},
    };
    for (const Bar& b : bars) {
        b.bar = new QScrollBar(b.orientation, this);
        b.bar->setObjectName(QString::fromLatin1(b.name));
        b.bar->setAccessibleName(QString::fromUtf8(b.caption));
        b.bar->setRange(b.minimum, b.maximum);
        b.bar->setSingleStep(1);
        b.bar->setPageStep(1);
        b.bar->setValue(b.initial);
        // A change counts when the value is set by a click or at the end of a drag, not while dragging.
        b.bar->setTracking(false);
        placeTwips(b.bar, b.at.x(), b.at.y(), b.at.width(), b.at.height());
        b.display = new DataLabel(QString(), this);
        b.display->setObjectName(QString::fromLatin1(b.displayName));
        b.display->setAccessibleDescription(QString::fromUtf8(b.caption));
        b.display->setAlignment(Qt::AlignCenter);
        paint(b.display, Navy, LightYellow);
        placeTwips(b.display, b.displayAt.x(), b.displayAt.y(), b.displayAt.width(), b.displayAt.height());
        // Connected after the range and the initial value are set, so no signal reaches
        // DrawMarginPreview while the later bars and Combo1 do not exist yet.
        connect(b.bar, &QScrollBar::valueChanged, this, [this] { DrawMarginPreview(); });
    }

    static const char* const captions[6][2] = {
        {"Tipo di carattere", "Colore del carattere"}, {"Tipo di carattere", "Colore del carattere"},
        {"Tipo di carattere", "Colore del carattere"}, {"Tipo di carattere", "Colore del carattere"},
        {"Colore della griglia", "Tipo di griglia"},   {"Colore dell'interlinea", "Distanza tra le righe"}};
    QGroupBox* frames[6] = {};
    for (int f = 0; f < 6; ++f) {
        frames[f] = new QGroupBox(QString::fromUtf8(FrameTitles[f]), this);
        frames[f]->setObjectName(arrayName(QStringLiteral("Frame1"), f + 1));
        paint(frames[f], Qt::white, DarkRed);
        // Tops run 480, 1500, 2520, 3540, 4560; the fifth frame is 1035 high and ends at 5595, so
        // the sixth stands at 5640 to keep the same gap of 45.
        placeTwips(frames[f], 5340, f < 5 ? 480 + 1020 * f : 5640, 9315, f < 4 ? 975 : 1035);
        for (int k = 0; k < 2; ++k) {
            auto* label = new QLabel(QString::fromUtf8(captions[f][k]), frames[f]);
            // Two numbers per frame: frame 4 gets 8 and 9, frame 5 gets 10 and 11. The buddies of
            // Combo1 and Combo2 are looked up by 9 and 11 below, so the numbering must not change
            // alone.
            label->setObjectName(arrayName(QStringLiteral("Label2"), 2 * f + k));
            label->setTextFormat(Qt::PlainText);
            paint(label, Qt::white, Qt::black);
            placeTwips(label, 180, 360 + 300 * k, 2000, 240);
        }
    }
    for (int i = 0; i < 4; ++i) {
        carattere[i] = new DataLabel(QString(), frames[i]);
        carattere[i]->setObjectName(arrayName(QStringLiteral("carattere"), i));
        carattere[i]->setAccessibleDescription(QStringLiteral("Tipo di carattere"));
        carattere[i]->setFrameStyle(QFrame::Box | QFrame::Plain);
        paint(carattere[i], LightBlue, DarkRed);
        placeTwips(carattere[i], 2280, 300, 5595, 255);
        auto* choose = new QPushButton(QStringLiteral("Sfoglia"), frames[i]);
        choose->setObjectName(arrayName(QStringLiteral("selcar"), i));
        choose->setAccessibleName(QStringLiteral("Sfoglia: il tipo di carattere, ") +
                                  QString::fromUtf8(FrameTitles[i]));
        placeTwips(choose, 7980, 300, 1155, 255);
        connect(choose, &QPushButton::clicked, this, [this, i] { selcar_Click(i); });
    }
    for (int i = 0; i < 6; ++i) {
        // The colour is the second row in the four font frames, but the first row in the last two,
        // where the combo boxes take the place below.
        const int top = i < 4 ? 600 : 300;
        colore[i] = new QLabel(frames[i]);
        colore[i]->setObjectName(arrayName(QStringLiteral("colore"), i));
        colore[i]->setFrameStyle(QFrame::Box | QFrame::Plain);
        colore[i]->setAutoFillBackground(true);
        colore[i]->setAccessibleDescription(QString::fromUtf8(captions[i][i < 4 ? 1 : 0]));
        placeTwips(colore[i], 2280, top, 5595, 255);
        auto* choose = new QPushButton(QStringLiteral("Sfoglia"), frames[i]);
        choose->setObjectName(arrayName(QStringLiteral("selcol"), i));
        const QString what = QString::fromUtf8(captions[i][i < 4 ? 1 : 0]).toLower();
        choose->setAccessibleName(QStringLiteral("Sfoglia: il ") + what + QStringLiteral(", ") +
                                  QString::fromUtf8(FrameTitles[i]));
        placeTwips(choose, 7980, top, 1155, 255);
        connect(choose, &QPushButton::clicked, this, [this, i] { selcol_Click(i); });
    }

    Combo1 = new QComboBox(frames[4]);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    placeTwips(Combo1, 2280, 600, 6855, 315);
    frames[4]->findChild<QLabel*>(arrayName(QStringLiteral("Label2"), 9))->setBuddy(Combo1);
    Combo1->setAccessibleName(QStringLiteral("Tipo di griglia"));
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { DrawMarginPreview(); });
    Combo2 = new QComboBox(frames[5]);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    placeTwips(Combo2, 2280, 600, 6855, 315);
    frames[5]->findChild<QLabel*>(arrayName(QStringLiteral("Label2"), 11))->setBuddy(Combo2);
    Combo2->setAccessibleName(QStringLiteral("Distanza tra le righe"));

    for (int i = 0; i < 2; ++i) {
        auto* b = addPictureButton(this, QStringLiteral("Image4"), QStringLiteral("indice"), i,
                                   i == 0 ? QStringLiteral("Conferma") : QStringLiteral("Annulla"), 12300 + 1200 * i,
                                   8010, 1155, 390);
        connect(b, &QAbstractButton::clicked, this, [this, i] { indice_Click(i); });
    }
    store::addVersionLabel(this, 300, 8100);
}

void zefttab::Form_Load()
{
    centreOnScreen();
    PRINT::caricaparametri();
    Combo1->addItems({QStringLiteral("Nessuna griglia"), QStringLiteral("Griglia lunghezza testo"),
                      QStringLiteral("Griglia lunghezza foglio")});
    for (int k = 1; k <= 20; ++k)
        Combo2->addItem(QStringLiteral("%1.%2").arg(k / 5).arg(k % 5 * 20, 2, 10, QLatin1Char('0')));
    // Adding items to an empty combo box selects the first one; this takes that back before the
    // style is loaded.
    Combo1->setCurrentIndex(-1);
    Combo2->setCurrentIndex(-1);

    // Setting up to four bars and Combo1 would redraw for each of them. The flag holds that back,
    // also for paints during show(), until the single call below.
    m_loading = true;
    LoadListingStyle();
    show();
    m_loading = false;
    DrawMarginPreview();
    // The window's own choosers and message boxes are not other windows.
    closeOnDeactivate();
}

void zefttab::setBar(QScrollBar* bar, int value)
{
    // A bar keeps its value when given one outside its range.
    if (value >= bar->minimum() && value <= bar->maximum())
        bar->setValue(value);
}

void zefttab::setSwatch(int index, qint64 colour)
{
    showSwatchColour(colore[index], colour);
}

void zefttab::LoadListingStyle()
{
    m_file.setPath(reports::ListingStylePath());
    m_file.readNow();
    m_style = reports::LoadListingStyle();
    setBar(VScroll1, m_style.MarginLeft);
    setBar(VScroll2, m_style.MarginRight);
    setBar(HScroll1, m_style.MarginTop);
    setBar(HScroll2, m_style.MarginBottom);
    // A type outside the list selects nothing, and index -1 then reaches ComputeMarginPreview,
    // which draws the frame down to the bottom edge.
    Combo1->setCurrentIndex(m_style.FrameType);
    for (int i = 0; i < 4; ++i)
        carattere[i]->setText(QLatin1Char(' ') + m_style.value(i + 1, SectionFontName));
    for (int i = 0; i < 6; ++i)
        setSwatch(i, colourOf(m_style.value(i + 1, SectionColour)));
    // A choice outside 1 .. 20 selects nothing.
    const double choice = Val(m_style.value(0, SectionSpacing)) - 1;
    // The text counts from 1 and the list from 0: "7" gives position 6, "1.40". The limit of 1e9
    // keeps the rounded value well inside the integer range.
    const qint64 position = std::isfinite(choice) && std::abs(choice) < 1e9 ? roundHalfEven(choice) : -1;
    Combo2->setCurrentIndex(position >= 0 && position < Combo2->count() ? int(position) : -1);
}

bool zefttab::SaveListingStyle()
{
    m_style.MarginLeft = VScroll1->value();
    m_style.MarginRight = VScroll2->value();
    m_style.MarginTop = HScroll1->value();
    m_style.MarginBottom = HScroll2->value();
    m_style.FrameType = Combo1->currentIndex();
    m_style.value(0, SectionSpacing) = SpacingChoiceLine(Combo2->currentIndex());
    // Under the file's lock: another copy's style stored since this one was read is asked about.
    const auto stored = m_file.storeBy([this] { return reports::SaveListingStyle(m_style); }, windowTitle());
    // With TakeOther the other copy's style replaces what was chosen here. The result is then
    // false, so indice_Click leaves the window open on the newly loaded values.
    if (stored == platform::GuardedFile::Stored::TakeOther) {
        m_loading = true;
        LoadListingStyle();
        m_loading = false;
        DrawMarginPreview();
    }
    return stored == platform::GuardedFile::Stored::Written;
}

void zefttab::DrawMarginPreview()
{
    if (m_loading)
        return;
    hscro1->setText(QString::number(HScroll1->value()));
    hscro2->setText(QString::number(HScroll2->value()));
    vscro1->setText(QString::number(VScroll1->value()));
    vscro2->setText(QString::number(VScroll2->value()));
    const QRect page(leftTwips(rett), topTwips(rett), widthTwips(rett), heightTwips(rett));
    m_preview = ComputeMarginPreview(VScroll1->value(), HScroll1->value(), VScroll2->value(), HScroll2->value(),
                                     Combo1->currentIndex(), page);
    update();
}

void zefttab::paintEvent(QPaintEvent* event)
{
    Form::paintEvent(event);
    // There is nothing to draw until DrawMarginPreview has run once with m_loading off.
    if (!m_preview || m_loading)
        return;
    const MarginPreview& p = *m_preview;
    QPainter painter(this);
    painter.scale(1.0 / TwipsPerPixel, 1.0 / TwipsPerPixel);
    auto pen = [](const QColor& c, Qt::PenStyle style = Qt::SolidLine) {
        // Cosmetic, so that lines stay one pixel wide under the scaling.
        QPen pen(c, 0, style);
        pen.setCosmetic(true);
        return pen;
    };
    const QRect area(QPoint(p.L, p.T), QPoint(p.R, p.B));
    // The fills come before the lines they would cover: grey page, then white area, then the black
    // lines.
    painter.fillRect(p.page, QColor(224, 224, 224));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen(DarkRed));
    painter.drawRect(area);
    painter.fillRect(area.adjusted(1, 1, 0, 0), Qt::white);
    painter.setPen(pen(DarkRed, Qt::DotLine));
    painter.drawRect(area);
    painter.setPen(pen(Qt::black));
    painter.drawRect(QRect(QPoint(p.L, p.T), QPoint(p.R, p.T + PreviewHeadingBand)));
    painter.drawLine(p.L, p.T + PreviewHeadingLine, p.R, p.T + PreviewHeadingLine);
    // With frame type 0, G equals the lower edge of the heading band and this box shrinks to a
    // line.
    painter.drawRect(QRect(QPoint(p.L, p.T + PreviewHeadingBand), QPoint(p.R, p.G)));
    for (int x : p.separators)
        painter.drawLine(x, p.T + PreviewHeadingLine, x, p.G);
    painter.drawRect(p.page);
}

void zefttab::selcar_Click(int index)
{
    const int s = index + 1;
    FontChoice prepared;
    prepared.name = trimBlanks(m_style.value(s, SectionFontName));
    prepared.size = Val(m_style.value(s, SectionFontSize));
    prepared.bold = m_style.value(s, SectionBold) == QLatin1String("1");
    prepared.italic = m_style.value(s, SectionItalic) == QLatin1String("1");
    const auto chosen = fontDialog(prepared, QStringLiteral("Seleziona il tipo di carattere"));
    if (!chosen)
        return;  // the section keeps its font
    // An empty name or a size of 0 leaves the stored value as it is, while bold and italic are
    // stored in either case.
    if (!trimBlanks(chosen->name).isEmpty()) {
        m_style.value(s, SectionFontName) = chosen->name;
        carattere[index]->setText(QLatin1Char(' ') + chosen->name);
    }
    if (chosen->size > 0)
        m_style.value(s, SectionFontSize) = platform::NumberText(chosen->size);
    m_style.value(s, SectionBold) = chosen->bold ? QStringLiteral("1") : QStringLiteral("0");
    m_style.value(s, SectionItalic) = chosen->italic ? QStringLiteral("1") : QStringLiteral("0");
}

void zefttab::selcol_Click(int index)
{
    // Opens on m_lastColour, which all six sections share, and not on the section's own colour.
    const auto chosen = colourDialog(m_lastColour, QStringLiteral("Seleziona il colore"));
    if (!chosen)
        return;  // the section keeps its colour
    m_lastColour = *chosen;
    const qint64 colour = legacyColourNumber(*chosen);
    m_style.value(index + 1, SectionColour) = ColourLine(colour);
    setSwatch(index, colour);
}

void zefttab::indice_Click(int index)
{
    // Index 1, Annulla, skips the save, so nothing chosen reaches the file. A failed save returns
    // before the answer is given.
    if (index == 0 && !SaveListingStyle())
        return;  // reported; the window keeps what was chosen and the old file stays whole
    store::giveAnswer(this, 1);
    unload();
}

void zefttab::Form_Deactivate()
{
    // Leaving the window ends it like Annulla: the answer is given and nothing is saved.
    store::giveAnswer(this, 1);
    unload();
}
