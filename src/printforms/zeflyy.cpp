/*
 * Builds and runs the form designer window. Form_Load reads the archive's form into the table
 * m_form; from then on the edits change that table in memory, and SaveElements writes it to the
 * file. A kind button or a click in the list opens one of four frames, writeFrame copies the frame
 * back into an element, and refresh then rebuilds the list and the preview. CurrentElement tells
 * which element an open frame edits, and the captions of the frame's buttons tell whether it adds
 * or updates. The preview is recorded once and replayed by paintEvent. LoadElements needs the
 * archive number, so Form_Load sets that first.
 */
#include "zeflyy.h"

#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "CardLayout.h"
#include "PageRenderer.h"
#include "PictureBox.h"
#include "platform/Busy.h"
#include "platform/AccessKeys.h"
#include "platform/Controls.h"
#include "platform/Cp1252.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/Pictures.h"
#include "platform/Printer.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"
#include "platform/WindowRegistry.h"
#include "store/CurrentArchive.h"
#include "store/FormParts.h"
#include "store/Globals.h"
#include "store/TablePrinting.h"
#include "zeflay.h"

using namespace platform;
using namespace printforms;

namespace {

// Positions and sizes are in twips, relative to the parent widget.
constexpr int WindowWidth = 12180;
constexpr int WindowHeight = 8100;
// The page box of the preview.
constexpr int RettLeft = 300;
constexpr int RettTop = 540;
constexpr int RettWidth = 4860;
// The box ends at 540 + 6240 = 6780, level with the list at 3240 + 3540, which leaves 240 twips
// above the bar at 7020. Change one of these and the others have to follow.
constexpr int RettHeight = 6240;
// The panel of the five frames, and the element list under it.
constexpr int PanelLeft = 5400;
constexpr int PanelTop = 120;
constexpr int PanelWidth = 6480;
constexpr int PanelHeight = 3000;
constexpr int ListTop = 3240;
constexpr int ListHeight = 3540;
constexpr int BarTop = 7020;

// Index k here is the element kind minus 1. List1_Click and xaggiungi_Click convert with that
// offset, so these tables must keep the order of the kinds.
const char* const FrameNames[4] = {"linea", "rettangolo", "testo", "logo"};
const char* const FrameCaptions[4] = {"Aggiungi o modifica una linea", "Aggiungi o modifica un rettangolo",
                                      "Aggiungi o modifica un testo", "Aggiungi o modifica una immagine"};
const char* const KindCaptions[4] = {"Linea", "Rettangolo", "Testo", "Immagine"};
const char* const BarCaptions[5] = {"Modulo default", "Prova stampa", "Azzera tutto", "Annulla", "Conferma"};

const QString Add = QStringLiteral("Aggiungi");
const QString Update = QStringLiteral("Aggiorna");

// A value that a form file can hold on its line and that the program can show again: Windows-1252 text
// without control characters.
bool storable(const QString& value)
{
    return cp1252::canEncode(value) &&
           std::none_of(value.begin(), value.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

void refuse(const QString& what, const QString& value, const QString& advice)
{
    // The three values go into one arg() call, which fills the markers in a single pass; a path
    // that itself contains "%2" is therefore shown as it is. The box changes nothing, so callers
    // must return to keep their old value.
    msgBox(QStringLiteral("%1 contiene caratteri che il modulo di stampa non può memorizzare:\n%2\n%3")
               .arg(what, QDir::toNativeSeparators(value), advice),
           Buttons::Ok, Icon::Exclamation, QStringLiteral("Attenzione"));
}

bool ask(const QString& question, const QString& title)
{
    // Any answer other than Yes counts as a refusal.
    return msgBox(question, Buttons::YesNo, Icon::Question, title) == Answer::Yes;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                    int height)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    placeTwips(b, left, top, width, height);
    return b;
}

// A sunken label showing a chosen value, named `name`, with its caption above it; screen readers give the
// caption as its description.
DataLabel* chosenValue(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width)
{
    // The caption takes the 240 twips above the value, so `top` must leave that room: a value at
    // 1980 has its caption at 1740.
    auto* above = new QLabel(caption, parent);
    above->setTextFormat(Qt::PlainText);
    placeTwips(above, left, top - 240, width, 240);
    auto* label = new DataLabel(QString(), parent);
    label->setObjectName(name);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAccessibleDescription(caption);
    placeTwips(label, left, top, width, 315);
    return label;
}

}  // namespace

// Creates the controls and their connections but reads no archive; the table stays empty until
// Form_Load.
zeflyy::zeflyy(QWidget* parent) : Form(QStringLiteral("zeflyy"), parent)
{
    resizeTwips(WindowWidth, WindowHeight);

    // The page box: the preview is drawn on the window itself, inside it.
    rett = new QFrame(this);
    rett->setObjectName(QStringLiteral("rett"));
    rett->setAccessibleName(QStringLiteral("Anteprima del modulo"));
    // The box lies over the drawing, so clicks inside it are passed on to the window beneath.
    rett->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeTwips(rett, RettLeft, RettTop, RettWidth, RettHeight);

    // The idle frame: the kind buttons and the arrows that move the whole form.
    nulla = new QGroupBox(QStringLiteral("Personalizzazione della griglia si stampa"), this);
    nulla->setObjectName(QStringLiteral("nulla"));
    // The frame fills its own background, so nothing the window paints beneath it shows through.
    nulla->setAutoFillBackground(true);
    placeTwips(nulla, PanelLeft, PanelTop, PanelWidth, PanelHeight);
    auto* addLabel = new QLabel(QStringLiteral("Aggiungi un oggetto"), nulla);
    addLabel->setTextFormat(Qt::PlainText);
    placeTwips(addLabel, 240, 300, 4800, 240);
    // Buttons 0 to 3 stand for the four kinds. A step of 1500 with a width of 1380 leaves a gap of
    // 120, and the last one ends at 6120 inside the 6480 of the panel.
    for (int i = 0; i < 4; ++i) {
        Command1[i] = button(nulla, arrayName(QStringLiteral("Command1"), i), QString::fromUtf8(KindCaptions[i]),
                             240 + 1500 * i, 600, 1380, 375);
        Command1[i]->setAccessibleDescription(addLabel->text());
    }
    auto* moveLabel = new QLabel(QStringLiteral("Sposta tutta la griglia"), nulla);
    moveLabel->setTextFormat(Qt::PlainText);
    placeTwips(moveLabel, 240, 1200, 4800, 240);
    struct Arrow {
        const char* caption;
        const char* name;
        int left, top;
    };
    // The order left, up, down, right must match the `shifts` table in Command1_Click, which is
    // indexed by the button number minus 4.
    const Arrow arrows[4] = {{"\u2190", "Sposta a sinistra", 600, 1920},
                             {"\u2191", "Sposta in alto", 1200, 1500},
                             {"\u2193", "Sposta in basso", 1200, 2340},
                             {"\u2192", "Sposta a destra", 1800, 1920}};
    for (int i = 0; i < 4; ++i) {
        Command1[4 + i] = button(nulla, arrayName(QStringLiteral("Command1"), 4 + i),
                                 QString::fromUtf8(arrows[i].caption), arrows[i].left, arrows[i].top, 540, 375);
        // The caption is a bare arrow, so the direction is given in words for screen readers.
        Command1[4 + i]->setAccessibleName(QString::fromUtf8(arrows[i].name));
        Command1[4 + i]->setAccessibleDescription(moveLabel->text());
    }
    for (int i = 0; i < 8; ++i)
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });

    // The frames of the four kinds, on the same spot.
    for (int k = 0; k < 4; ++k) {
        frame[k] = new QGroupBox(QString::fromUtf8(FrameCaptions[k]), this);
        frame[k]->setObjectName(QString::fromUtf8(FrameNames[k]));
        frame[k]->setAutoFillBackground(true);
        placeTwips(frame[k], PanelLeft, PanelTop, PanelWidth, PanelHeight);
        frame[k]->hide();
        // Object names count from 1 while the arrays count from 0: the boxes of coord[0] are named
        // after "coord1".
        const QString boxName = QStringLiteral("coord%1").arg(k + 1);
        for (int i = 0; i < boxCount(k); ++i)
            coord[k][i] = new TextBox(frame[k]);
        for (int i = 0; i < boxCount(k); ++i)
            coord[k][i]->setObjectName(arrayName(boxName, i));
        xaggiungi[k] = button(frame[k], arrayName(QStringLiteral("xaggiungi"), k), Add, 240, 2520, 1440, 375);
        xelimina[k] = button(frame[k], arrayName(QStringLiteral("xelimina"), k), QStringLiteral("Annulla"), 1800,
                             2520, 1440, 375);
        connect(xaggiungi[k], &QPushButton::clicked, this, [this, k] { xaggiungi_Click(k); });
        connect(xelimina[k], &QPushButton::clicked, this, [this, k] { xelimina_Click(k); });
    }
    // Lines and rectangles: X1, Y1, X2, Y2 in a row; texts: X1, Y1 and the text; pictures: X1, Y1 and below
    // them the two sizes.
    const char* const corners[4] = {"X1", "Y1", "X2", "Y2"};
    // The text frame has two coordinates here; its third box holds the text and is placed
    // separately below. With four boxes the last starts at 240 + 3 * 1080 = 3480.
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < (k == 2 ? 2 : 4); ++i) {
            placeTwips(coord[k][i], 240 + 1080 * i, 540, 960, 285);
            addCaption(frame[k], QString::fromUtf8(corners[i]), coord[k][i], 240 + 1080 * i, 300, 960, 240);
        }
    // 2400 is where the third coordinate would start (240 + 2 * 1080), so the wide text box
    // continues the same row.
    placeTwips(coord[2][2], 2400, 540, 3840, 285);
    addCaption(frame[2], QStringLiteral("Testo"), coord[2][2], 2400, 300, 3840, 240);
    for (int i = 0; i < 2; ++i) {
        placeTwips(coord[3][i], 240 + 1080 * i, 540, 960, 285);
        addCaption(frame[3], QString::fromUtf8(corners[i]), coord[3][i], 240 + 1080 * i, 300, 960, 240);
    }
    auto* sizes = new QLabel(QStringLiteral("Dimensioni del logo nel formato PDF "), frame[3]);
    sizes->setTextFormat(Qt::PlainText);
    placeTwips(sizes, 240, 900, 4320, 240);
    const char* const sizeCaptions[2] = {"Orizzontale", "Verticale"};
    // Boxes 2 and 3 of the picture frame hold the two sizes, which writeFrame stores in the
    // element's X2 and Y2.
    for (int i = 0; i < 2; ++i) {
        placeTwips(coord[3][2 + i], 240 + 1080 * i, 1380, 960, 285);
        addCaption(frame[3], QString::fromUtf8(sizeCaptions[i]), coord[3][2 + i], 240 + 1080 * i, 1140, 960, 240);
        coord[3][2 + i]->setAccessibleDescription(sizes->text());
    }
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < boxCount(k); ++i) {
            connect(coord[k][i], &TextBox::enterPressed, this, [this, k, i] { coord_Enter(k, i); });
            onLostFocus(coord[k][i], [this, k, i] { coord_LostFocus(k, i); });
        }

    // The colour swatches of lines, rectangles and texts.
    const char* const colourCaptions[3] = {"Colore della linea", "Colore della linea", "Colore del testo"};
    // Pictures have no colour, so the swatch arrays have three entries and k must stay below 3
    // wherever they are used.
    for (int k = 0; k < 3; ++k) {
        auto* caption = new QLabel(QString::fromUtf8(colourCaptions[k]), frame[k]);
        caption->setTextFormat(Qt::PlainText);
        placeTwips(caption, 240, 1020, 2400, 240);
        colore[k] = new QLabel(frame[k]);
        colore[k]->setObjectName(QStringLiteral("colore%1").arg(k + 1));
        colore[k]->setAutoFillBackground(true);
        colore[k]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        colore[k]->setAccessibleDescription(caption->text());
        placeTwips(colore[k], 240, 1260, 1440, 315);
        xsfoglia[k] = button(frame[k], arrayName(QStringLiteral("xsfoglia"), k), QStringLiteral("Sfoglia"), 1800, 1260,
                             960, 315);
        xsfoglia[k]->setAccessibleName(QStringLiteral("Sfoglia: il ") + caption->text().toLower());
        connect(xsfoglia[k], &QPushButton::clicked, this, [this, k] { xsfoglia_Click(k); });
        setSwatch(k, 0);
    }
    pieno = new QCheckBox(QStringLiteral("Rettangolo pieno"), frame[1]);
    pieno->setObjectName(QStringLiteral("pieno"));
    placeTwips(pieno, 3000, 1260, 2400, 315);

    const QString fontCaption = QStringLiteral("Tipo di carattere");
    carattere = chosenValue(frame[2], QStringLiteral("carattere"), fontCaption, 240, 1980, 2400);
    sfoglia2 = button(frame[2], QStringLiteral("sfoglia2"), QStringLiteral("Sfoglia"), 2760, 1980, 960, 315);
    sfoglia2->setAccessibleName(QStringLiteral("Sfoglia: il tipo di carattere"));
    connect(sfoglia2, &QPushButton::clicked, this, [this] { sfoglia2_Click(); });

    const QString fileCaption = QStringLiteral("File dell'immagine");
    nomefile = chosenValue(frame[3], QStringLiteral("nomefile"), fileCaption, 240, 2040, 3360);
    sfoglia3 = button(frame[3], QStringLiteral("sfoglia3"), QStringLiteral("Sfoglia"), 3720, 2040, 960, 315);
    sfoglia3->setAccessibleName(QStringLiteral("Sfoglia: il file dell'immagine"));
    connect(sfoglia3, &QPushButton::clicked, this, [this] { sfoglia3_Click(); });
    picture2 = new QLabel(frame[3]);
    picture2->setObjectName(QStringLiteral("picture2"));
    picture2->setAccessibleName(QStringLiteral("Anteprima dell'immagine"));
    // Stays hidden, with no position of its own, until vislogo has a readable picture to place.
    picture2->hide();

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setAccessibleName(QStringLiteral("Elementi del modulo"));
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    placeTwips(List1, PanelLeft, ListTop, PanelWidth, ListHeight);
    // This signal also fires when code changes the selection, which is why BuildElementList blocks
    // it while it refills the list.
    connect(List1, &QListWidget::itemSelectionChanged, this, [this] { List1_Click(); });

    for (int i = 0; i < 5; ++i) {
        // The button's position in the row is the number comand1_Click switches on, so the
        // captions and the cases must keep the same order.
        auto* b = addPictureButton(this, QStringLiteral("Image4"), QStringLiteral("comand1"), i,
                                   QString::fromUtf8(BarCaptions[i]), RettLeft + 2340 * i, BarTop, 2160, 420);
        connect(b, &QAbstractButton::clicked, this, [this, i] { comand1_Click(i); });
    }
    store::addVersionLabel(this, WindowWidth - 1620, BarTop + 600);

    Picture1 = new PictureBox(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
}

// The text frame has three boxes, so coord[2][3] stays null. Loops over a frame's boxes must take
// their limit from here.
int zeflyy::boxCount(int k) const { return k == 2 ? 3 : 4; }

void zeflyy::Form_Load()
{
    // Kept for the life of the window, so loading and saving use the same archive's file.
    m_number = store::CurrentArchive::instance().number();
    // The form belongs to the archive it was read from: another archive becoming current closes the window
    // as its close box does, saving nothing.
    store::bindToCurrentArchive(this, [this] { unload(); });

    centreOnScreen();
    setWindowTitle(QStringLiteral("Personalizza griglia modulo di stampa della scheda"));
    showFrame(Idle);
    show();
    LoadElements();
    closeOnDeactivate();
}

// ---- the whole form

void zeflyy::LoadElements()
{
    // The file's state is recorded before the table is read. If another copy saves between the two
    // steps, the record is the older one, and a later save can still notice the change.
    m_file.setPath(FormFileName(m_number));
    m_file.readNow();
    if (ReadCustomForm(FormFileName(m_number), m_form) != FormFileStatus::Ok) {
        // Missing, unreadable, short or with a count outside 0 to 500: the default form, the file untouched.
        store::SilentFlag = 1;
        // With SilentFlag at 1 BuildDefaultElements skips its question. The flag must go back to 0
        // straight after, or the "Modulo default" button would replace the form without asking.
        BuildDefaultElements();
        store::SilentFlag = 0;
    } else {
        BuildElementList();
    }
    // Serves both branches, since BuildElementList alone draws nothing.
    DrawFormPreview(0);
}

// Returns true just when this window's table was written. When the user takes the other copy's
// form, that form is loaded over the edits made here and the result is still false, so the window
// stays open to show it.
bool zeflyy::SaveElements()
{
    const QString path = FormFileName(m_number);
    // Under the file's lock: another copy's form stored since this one was read is asked about.
    const auto stored = m_file.storeBy([&] { return WriteCustomForm(path, m_form); }, windowTitle());
    if (stored == GuardedFile::Stored::Written)
        return true;
    if (stored == GuardedFile::Stored::TakeOther)
        LoadElements();
    else if (stored == GuardedFile::Stored::Failed)
        TextFile::reportSaveFailure(path);
    return false;
}

void zeflyy::BuildDefaultElements()
{
    // The question is for the button; LoadElements raises the flag because nothing of the user's
    // would be lost there.
    if (store::SilentFlag == 0 &&
        !ask(QStringLiteral("Confermi l'impostazione del modulo di default della stampa della scheda?"),
             QStringLiteral("Modulo di default")))
        return;
    QStringList labels;
    // The labels come from the layout window's grid, in row order from FirstFieldRow. If that
    // window is not found, the list is passed on empty.
    if (const auto* layout = WindowRegistry::find<zeflay>(QStringLiteral("zeflay")))
        for (int row = FirstFieldRow; row <= LastFieldRow; ++row)
            labels << layout->itemLabelCell(row);
    BuildFieldLabelForm(m_form, labels);
    refresh();
}

void zeflyy::ClearAllElements()
{
    if (!ask(QStringLiteral("Confermi l'azzeramento di tutto il modulo?"), QStringLiteral("Azzera tutto")))
        return;
    // Empties the table in memory; the file keeps its form until SaveElements. CurrentElement is
    // left as it was, so a frame still open has to look its element up again.
    m_form.clear();
    refresh();
}

// ---- list and preview

void zeflyy::BuildElementList()
{
    // Both rows are read before the list is cleared, because clearing loses them. If row 12 was
    // selected with row 8 at the top, row 8 returns to the top as long as the new list has more
    // than 12 rows.
    const int selected = List1->currentRow();
    const int top = List1->indexAt(QPoint(1, 1)).row();
    // Must stand before clear(): without it the refill could run List1_Click and open a frame.
    const QSignalBlocker quiet(List1);
    List1->clear();
    List1->addItems(ElementListLines(m_form));
    // Nothing stays selected, so clicking the same element again counts as a change and opens its
    // frame.
    List1->setCurrentRow(-1);
    List1->clearSelection();
    if (selected > 0 && selected < List1->count() && top >= 0)
        List1->scrollToItem(List1->item(top), QAbstractItemView::PositionAtTop);
}

void zeflyy::DrawFormPreview(int marked)
{
    const QRect box(leftTwips(rett), topTwips(rett), widthTwips(rett), heightTwips(rett));
    // The shared page bounds are set to the preview box before drawing. The edges are added up by
    // hand because QRect::right() and bottom() give one less: 300 + 4860 is 5160, where right()
    // would give 5159.
    store::PageLeft = box.left();
    store::PageRight = box.left() + box.width();
    store::PageTop = box.top();
    store::PageBottom = box.top() + box.height();
    m_preview.clear();
    // The namespace is spelled out because the member function of the same name hides the free
    // one. The drawing goes into m_preview, and update() then asks for a repaint.
    printforms::DrawFormPreview(m_form, marked, box, m_preview);
    update();
}

void zeflyy::paintEvent(QPaintEvent*)
{
    // Replays the recorded drawing, so uncovering the window keeps the element marked in red
    // without reading the form again.
    QPainter painter(this);
    m_preview.paint(painter);
}

void zeflyy::refresh()
{
    BuildElementList();
    DrawFormPreview(0);
}

void zeflyy::vislogo(const QString& path)
{
    const QString name = trimBlanks(path);
    if (name.isEmpty()) {
        picture2->hide();
        return;
    }
    const QImage image = platform::readPicture(Paths::localPath(name));
    if (image.isNull())
        return;  // the box keeps what it showed, where it showed it
    picture2->setPixmap(QPixmap::fromImage(image));
    // The picture's size in pixels is turned into twips, the unit FitLogo works in here; the
    // placement comes back in twips and is turned into pixels below.
    m_logoPlacement = FitLogo(twips(image.width()), twips(image.height()));
    picture2->setScaledContents(m_logoPlacement.stretched);
    auto pixels = [](double t) { return int(std::lround(t / TwipsPerPixel)); };
    // A very flat or narrow picture can round to 0 pixels in one direction; the lower limit of 1
    // keeps it visible.
    picture2->setGeometry(pixels(m_logoPlacement.left), pixels(m_logoPlacement.top),
                          std::max(1, pixels(m_logoPlacement.width)), std::max(1, pixels(m_logoPlacement.height)));
    picture2->show();
}

void zeflyy::PrintFormTest()
{
    if (!ask(QStringLiteral("Iniziare la stampa?"), QStringLiteral("Prova stampa")))
        return;
    {
        // The inner block ends the busy state before the preview is drawn again.
        Busy busy;
        Printer& p = Printer::instance();
        p.setDocumentTitle(QStringLiteral("Prova stampa"));
        p.setScaleMode(ScaleMode::Twips);
        p.setOrientation(Orientation::Portrait);
        // Prints the table as it stands in the window, including changes not yet saved.
        PrintCustomForm(m_form, FormCopy::LayoutWindow, Picture1);
        // Set again so that the steps after PrintCustomForm do not depend on the scale mode it
        // leaves behind.
        p.setScaleMode(ScaleMode::Twips);
        p.NewPage();
        p.EndDoc();
    }
    // Sets the shared page bounds to the preview box after printing and drops any red mark.
    DrawFormPreview(0);
}

// ---- editing one element

void zeflyy::showFrame(int k)
{
    // Leaves one of the five frames visible. Idle is -1 and matches no index, so all four kind
    // frames are hidden and `nulla` appears; it must never be used as an index into frame[].
    for (int i = 0; i < 4; ++i)
        if (i != k)
            frame[i]->hide();
    nulla->setVisible(k == Idle);
    if (k != Idle)
        frame[k]->show();
}

void zeflyy::setAdding(int k, bool add)
{
    // The two buttons change meaning together: when adding they insert or cancel, when editing
    // they update or delete.
    xaggiungi[k]->setText(add ? Add : Update);
    xelimina[k]->setText(add ? QStringLiteral("Annulla") : QStringLiteral("Elimina"));
}

// There is no separate flag. The mode is read back from the caption setAdding wrote, so both must
// use the same constant.
bool zeflyy::adding(int k) const { return plainCaption(xaggiungi[k]->text()) == Add; }

void zeflyy::setSwatch(int k, qint64 colour)
{
    // The number is kept beside the label because writeFrame stores this value, not the colour
    // shown on screen.
    m_swatch[k] = colour;
    showSwatchColour(colore[k], colour);
}

void zeflyy::Command1_Click(int index)
{
    if (index >= 4) {
        // Button 6, for example, picks entry 2, Down. The whole form moves, and the list is
        // rebuilt because it shows the table's contents.
        static const FormShift shifts[4] = {FormShift::Left, FormShift::Up, FormShift::Down, FormShift::Right};
        ShiftForm(m_form, shifts[index - 4]);
        refresh();
        return;
    }
    const int k = index;
    showFrame(k);
    // The boxes may still hold the last element's values, so they are emptied. The table gains
    // nothing until xaggiungi_Click runs.
    for (int i = 0; i < boxCount(k); ++i)
        coord[k][i]->clear();
    if (k < 3)
        setSwatch(k, 0);
    if (k == 1)
        pieno->setChecked(true);
    if (k == 2) {
        carattere->setText(QStringLiteral("Arial"));
        // Size, bold and italic are kept as text and become numbers in writeFrame; a new text
        // starts as Arial 9, neither bold nor italic.
        PendingTextFont = {QStringLiteral("Arial"), QStringLiteral("9"), QStringLiteral("0"), QStringLiteral("0")};
    }
    if (k == 3) {
        nomefile->clear();
        vislogo(QString());
    }
    setAdding(k, true);
    coord[k][0]->setFocus();
}

void zeflyy::List1_Click()
{
    const QList<QListWidgetItem*> picked = List1->selectedItems();
    if (picked.isEmpty())
        return;
    // The element number is taken from the first three characters of the line, enough for the
    // limit of 500, and not from the row.
    CurrentElement = int(Val(picked.first()->text().left(3)));
    const LayoutElement* e = ElementAt(m_form, CurrentElement);
    // The kind is checked before it becomes an index; any other value would reach outside the
    // frame arrays.
    if (!e || e->kind < LayoutElement::Line || e->kind > LayoutElement::Picture)
        return;
    const int k = e->kind - 1;
    showFrame(k);
    coord[k][0]->setText(QString::number(e->X1));
    coord[k][1]->setText(QString::number(e->Y1));
    switch (e->kind) {
    case LayoutElement::Line:
    case LayoutElement::Rectangle:
        coord[k][2]->setText(QString::number(e->X2));
        coord[k][3]->setText(QString::number(e->Y2));
        setSwatch(k, e->colour);
        if (k == 1)
            pieno->setChecked(e->sizeOrFilled != 0);
        break;
    case LayoutElement::Text:
        coord[2][2]->setText(trimBlanks(e->text));
        setSwatch(2, e->colour);
        carattere->setText(trimBlanks(e->fontName));
        // The label shows the trimmed name, but the name is kept here as stored, so updating an
        // element without choosing a font writes the same name back. sizeOrFilled is the font size
        // for a text and the fill flag for a rectangle.
        PendingTextFont = {e->fontName, QString::number(e->sizeOrFilled), QString::number(e->bold),
                           QString::number(e->italic)};
        break;
    case LayoutElement::Picture:
        coord[3][2]->setText(QString::number(e->X2));
        coord[3][3]->setText(QString::number(e->Y2));
        nomefile->setText(trimBlanks(e->text));
        vislogo(e->text);
        break;
    default:
        break;
    }
    setAdding(k, false);
    // The preview draws no pictures: picking one leaves it as it is.
    if (k != 3)
        DrawFormPreview(CurrentElement);
    coord[k][0]->setFocus();
}

// Writes just the fields the kind uses. A line, for instance, keeps its sizeOrFilled, and a
// picture keeps its colour. The kind itself is not touched.
void zeflyy::writeFrame(int k, LayoutElement& e) const
{
    e.X1 = TypedNumber(coord[k][0]->text());
    e.Y1 = TypedNumber(coord[k][1]->text());
    switch (k) {
    case 0:
    case 1:
        e.X2 = TypedNumber(coord[k][2]->text());
        e.Y2 = TypedNumber(coord[k][3]->text());
        e.colour = std::int32_t(m_swatch[k]);
        if (k == 1)
            e.sizeOrFilled = pieno->isChecked() ? 1 : 0;
        break;
    case 2:
        e.colour = std::int32_t(m_swatch[2]);
        e.text = coord[2][2]->text();
        e.fontName = PendingTextFont.name;
        e.sizeOrFilled = TypedNumber(PendingTextFont.size);
        e.bold = TypedNumber(PendingTextFont.bold);
        e.italic = TypedNumber(PendingTextFont.italic);
        break;
    case 3:
        e.X2 = TypedNumber(coord[3][2]->text());
        e.Y2 = TypedNumber(coord[3][3]->text());
        e.text = nomefile->text();
        break;
    default:
        break;
    }
}

void zeflyy::xaggiungi_Click(int k)
{
    LayoutElement* e = nullptr;
    if (adding(k)) {
        // At the limit the frame stays open with what was typed.
        e = AppendElement(m_form, k + 1);
        if (!e)
            return;  // 500 elements: nothing happens
    } else {
        e = ElementAt(m_form, CurrentElement);
        if (!e) {
            // The element is gone (the form was cleared or rebuilt meanwhile): nothing to update.
            showFrame(Idle);
            return;
        }
    }
    // The element must be written before refresh, which reads the table. The pointer leads into
    // m_form, so nothing may add or remove elements between finding it and this call.
    writeFrame(k, *e);
    showFrame(Idle);
    refresh();
}

void zeflyy::xelimina_Click(int k)
{
    // While adding, nothing is in the table yet, so closing the frame is enough to cancel.
    if (adding(k)) {
        showFrame(Idle);
        return;
    }
    // Works on the element last picked in the list. If it no longer exists, the frame closes and
    // the list and preview stay as they are.
    const bool deleted = DeleteElement(m_form, CurrentElement);
    showFrame(Idle);
    if (deleted)
        refresh();
}

void zeflyy::coord_Enter(int k, int index)
{
    // Lines and rectangles go X1, Y1, X2, Y2; texts X1, Y1, text; pictures X1, Y1.
    const int last = k == 3 ? 1 : boxCount(k) - 1;
    if (index < last)
        coord[k][index + 1]->setFocus();
}

// Corrects a number when the user leaves its box. Picture sizes are at least 1, X1 and Y1 at least
// 0, and X2 and Y2 of lines and rectangles at most the sheet's edge; the text box is left alone.
// An entry that counts as 0 becomes 1 in a size box but stays as typed in X1.
void zeflyy::coord_LostFocus(int k, int index)
{
    TextBox* box = coord[k][index];
    const double v = Val(box->text());
    if (k == 3 && index >= 2) {
        if (v < 1)
            box->setText(QStringLiteral("1"));
    } else if (index < 2) {
        if (v < 0)
            box->setText(QStringLiteral("0"));
    } else if (k < 2) {
        // Box 2 is X2, limited by the sheet's width; box 3 is Y2, limited by its height.
        const int edge = index == 2 ? SheetWidthMm : SheetHeightMm;
        if (v > edge)
            box->setText(QString::number(edge));
    }
}

void zeflyy::xsfoglia_Click(int k)
{
    // The last colour is shared by the three frames: after red is chosen for a line, the dialog
    // for a text opens on red too.
    const auto chosen = colourDialog(m_lastColour);
    if (!chosen)
        return;  // the swatch keeps its colour
    m_lastColour = *chosen;
    setSwatch(k, legacyColourNumber(*chosen));
}

void zeflyy::sfoglia2_Click()
{
    FontChoice prepared;
    prepared.name = PendingTextFont.name;
    prepared.size = Val(PendingTextFont.size);
    // Just the exact text "1" counts as set; any other value opens the dialog without bold or
    // italic.
    prepared.bold = PendingTextFont.bold == QLatin1String("1");
    prepared.italic = PendingTextFont.italic == QLatin1String("1");
    const auto chosen = fontDialog(prepared);
    if (!chosen)
        return;
    const QString name = trimBlanks(chosen->name);
    if (!name.isEmpty()) {
        // Checked before anything is taken over, so a refused name also leaves size, bold and
        // italic unchanged.
        if (!storable(name)) {
            refuse(QStringLiteral("Il nome del carattere scelto"), name, QStringLiteral("Scegliere un altro carattere."));
            return;  // the frame keeps its font
        }
        PendingTextFont.name = name;
        carattere->setText(name);
    }
    // A size of 0 or less keeps the previous one, while bold and italic are still taken from the
    // dialog.
    if (chosen->size > 0)
        PendingTextFont.size = numberText(chosen->size);
    PendingTextFont.bold = chosen->bold ? QStringLiteral("1") : QStringLiteral("0");
    PendingTextFont.italic = chosen->italic ? QStringLiteral("1") : QStringLiteral("0");
}

void zeflyy::sfoglia3_Click()
{
    const auto chosen = fileOpenDialog(QStringLiteral("File dell'immagine"), QString(), QStringLiteral("*.bmp"));
    if (!chosen)
        return;
    const QString name = trimBlanks(*chosen);
    // The path is compared in capitals, so "logo.bmp" passes. A pattern such as "*.bmp" is dropped
    // without a message.
    if (!cp1252::upper(name).contains(QLatin1String("BMP")) || name.contains(QLatin1Char('*')))
        return;
    if (!storable(name)) {
        refuse(QStringLiteral("Il percorso dell'immagine scelta"), name,
               QStringLiteral("Rinominare il file o la cartella e sceglierla di nuovo."));
        return;  // the frame keeps its picture
    }
    // The element stores the path and not the image; writeFrame takes it from this label.
    nomefile->setText(name);
    vislogo(name);
}

void zeflyy::comand1_Click(int index)
{
    switch (index) {
    case 0:
        BuildDefaultElements();
        break;
    case 1:
        PrintFormTest();
        break;
    case 2:
        ClearAllElements();
        break;
    case 3:
        if (msgBox(QStringLiteral("Uscire senza salvare le modifiche"), Buttons::YesNo, Icon::Question,
                   QStringLiteral("Attenzione")) == Answer::Yes)
            unload();
        break;
    case 4:
        // The window closes when the form was written. Otherwise it stays open, with the user's
        // edits or with the other copy's form.
        if (SaveElements())
            unload();
        break;
    default:
        break;
    }
}
