/*
 * Edits the label layout of one archive. All edits end in the table m_layout: the text boxes write
 * to it through their change signals, the font and colour dialogs directly, and SaveLabelLayout
 * stores it. The item rows are a view that the scroll bar moves over the table, so a row's item is
 * worked out with itemOfRow. Filling a box from code fires the same signal as typing, so m_busy
 * holds back the preview while the sheet boxes are filled. The layout must be loaded before the
 * first drawing.
 */
#include "zefteti.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>

#include "platform/AccessKeys.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/RecordChannels.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"
#include "store/ArchiveStore.h"
#include "store/CurrentArchive.h"
#include "store/FormParts.h"
#include "store/PrintSettings.h"

using namespace platform;
using namespace labels;

namespace {

constexpr int WindowWidth = 14190;
constexpr int WindowHeight = 8520;
// The same colour as PreviewLightBlue: 235 + 256 * 247 + 65536 * 254 = 16709611.
const QColor LightBlue(235, 247, 254);
const QColor DarkRed(128, 0, 0);

// The table cell each sheet box shows: Text(0) to Text(5) row 30, Text(6) and Text(7) row 29, Text(8) to
// Text(12) row 28 (the fixed texts).
int rowOfBox(int i) { return i < 6 ? SheetSizeRow : i < 8 ? SheetCountRow : FixedTextRow; }
// Box 3 is value 4 of its row, box 6 is value 1, box 7 value 2, box 8 value 1 and box 12 value 5.
// No box shows value 0.
int valueOfBox(int i) { return i < 6 ? i + 1 : i < 8 ? i - 5 : i - 7; }
int limitOfBox(int i) { return i < 8 ? 3 : 50; }

// Shows a value whole, as the file holds it, while typing stays within `limit` characters.
void showValue(TextBox* box, const QString& value, int limit)
{
    // A QLineEdit cuts its text both when a text is set and when the maximum is lowered, so the
    // limit is lifted first and then set no lower than the length shown. With limit 3, a stored
    // "12.5" stays whole and gets the limit 4. A text that differs from the old one fires
    // textChanged, and the box's handler then writes it to the table.
    box->setMaxLength(32767);
    box->setText(value);
    box->setMaxLength(std::max<int>(limit, int(box->text().size())));
}

// A caption the user clicks to choose the item's font: the font's name and size over a light blue face.
class FontCaption : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), LightBlue);
        p.setPen(Qt::black);
        // A one pixel outline reaches one pixel past the rectangle's width and height, so one less
        // each way keeps it inside the button.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.setPen(DarkRed);
        p.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

// A swatch the user clicks to choose the item's colour, filled with it (the palette's window colour).
class Swatch : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        p.setPen(Qt::black);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

QGroupBox* frame(QWidget* parent, const QString& title, const char* name, int left, int top, int width, int height)
{
    auto* f = new QGroupBox(title, parent);
    f->setObjectName(QString::fromLatin1(name));
    placeTwips(f, left, top, width, height);
    return f;
}

// Paints in list order, so later items cover earlier ones. Kinds other than the three the preview
// uses are passed over.
void paintRecording(QPainter& painter, const QList<PrintedItem>& items)
{
    for (const PrintedItem& i : items) {
        const QColor colour = legacyColour(i.colour);
        // Borders that use up the whole sheet put the second corner before the first, since the
        // drawing takes 2 twips off it. Putting the corners in order keeps the width and height
        // from being negative.
        const QRectF box = QRectF(QPointF(i.x1, i.y1), QPointF(i.x2, i.y2)).normalized();
        switch (i.kind) {
        case PrintedItem::FilledBox:
            painter.fillRect(box, colour);
            break;
        case PrintedItem::Box:
            // Qt draws a pen of width 0 one pixel wide whatever the scale; a width of 1 would
            // shrink with the twips.
            painter.setPen(QPen(colour, 0));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box);
            break;
        case PrintedItem::Line:
            painter.setPen(QPen(colour, 0));
            painter.drawLine(QPointF(i.x1, i.y1), QPointF(i.x2, i.y2));
            break;
        default:
            break;
        }
    }
}

}  // namespace

// Builds the controls and connects them but loads no values; LoadLabelLayout does that. The
// handlers capture the index or row by value, because the loop variables are gone when the signals
// come. Those of the item rows reach the scroll bar through itemOfRow, so no text in a row may
// change before VScroll1 exists.
zefteti::zefteti(QWidget* parent) : Form(QStringLiteral("zefteti"), parent)
{
    setWindowTitle(QStringLiteral("Definizione forma di stampa delle etichette"));
    resizeTwips(WindowWidth, WindowHeight);
    QPalette boxes = palette();
    boxes.setColor(QPalette::Base, LightBlue);

    struct SheetFrame {
        const char* title;
        const char* name;
        int left, top, width, height;
        int first, last;  // the boxes it holds
    };
    static const SheetFrame frames[4] = {
        {"Dimensioni del foglio", "Frame1", 3840, 480, 4455, 975, 0, 1},
        {"Dimensioni dei bordi", "Frame2", 3840, 1560, 4455, 1575, 2, 5},
        {"Disposizione delle etichette sul foglio", "Frame3", 3840, 3240, 4455, 975, 6, 7},
        {"Campi di testo fissi", "Frame4", 8520, 480, 5190, 1875, 8, 12},
    };
    static const char* const captions[13] = {
        "Larghezza (in millimetri)", "Altezza (in millimetri)", "Bordo sinistro (in millimetri)",
        "Bordo destro (in millimetri)", "Bordo superiore (in millimetri)", "Bordo inferiore (in millimetri)",
        "Numero di colonne", "Numero etichette per colonna ", "Campo numero 1", "Campo numero 2", "Campo numero 3",
        "Campo numero 4", "Campo numero 5"};
    for (const SheetFrame& f : frames) {
        QGroupBox* g = frame(this, QString::fromUtf8(f.title), f.name, f.left, f.top, f.width, f.height);
        for (int i = f.first; i <= f.last; ++i) {
            // Counted from the frame's first box: Text(4) is the third in Frame2 and lies at 300 +
            // 300 * 2 = 900.
            const int y = 300 + 300 * (i - f.first);
            const bool fixed = i >= 8;
            Text[i] = new TextBox(g, limitOfBox(i));
            Text[i]->setObjectName(arrayName(QStringLiteral("Text"), i));
            Text[i]->setPalette(boxes);
            placeTwips(Text[i], fixed ? 1980 : 3360, y - 30, fixed ? 3075 : 855, 285);
            addCaption(g, QString::fromUtf8(captions[i]), Text[i], 120, y, fixed ? 1815 : 3195, 255);
            connect(Text[i], &QLineEdit::textChanged, this, [this, i] { Text_Change(i); });
            // Enter leads from box to box, across the frames too, and does nothing in the last
            // one, Text(12).
            connect(Text[i], &TextBox::enterPressed, this, [this, i] {
                if (i < 12)
                    Text[i + 1]->setFocus();
            });
        }
    }

    QGroupBox* items = frame(this, QStringLiteral("Disposizione dei campi sull'etichetta"), "Frame5", 480, 4800,
                             13230, 2340);
    auto* across = new QLabel(QStringLiteral("Spostamento orizzontale in millimetri"), items);
    across->setObjectName(QStringLiteral("Label6"));
    across->setWordWrap(true);
    placeTwips(across, 4560, 180, 1500, 630);
    auto* down = new QLabel(QStringLiteral("Spostamento verticale    in millimetri"), items);
    down->setObjectName(QStringLiteral("Label7"));
    down->setWordWrap(true);
    placeTwips(down, 6180, 180, 1500, 630);
    for (int k = 0; k < ItemRows; ++k) {
        const int y = 840 + 285 * k;
        campo[k] = new DataLabel(QString(), items);
        campo[k]->setObjectName(arrayName(QStringLiteral("campo"), k));
        campo[k]->setAccessibleDescription(QStringLiteral("Campo da stampare"));
        placeTwips(campo[k], 120, y, 4335, 255);
        Text1[k] = new TextBox(items, 3);
        Text1[k]->setObjectName(arrayName(QStringLiteral("Text1"), k));
        Text1[k]->setPalette(boxes);
        placeTwips(Text1[k], 4560, y - 15, 1500, 285);
        Text2[k] = new TextBox(items, 3);
        Text2[k]->setObjectName(arrayName(QStringLiteral("Text2"), k));
        Text2[k]->setPalette(boxes);
        placeTwips(Text2[k], 6180, y - 15, 1500, 285);
        carattere[k] = new FontCaption(items);
        showsValue(carattere[k]);  // the font chosen, not a caption
        carattere[k]->setObjectName(arrayName(QStringLiteral("carattere"), k));
        carattere[k]->setAccessibleDescription(QStringLiteral("Tipo di carattere: clic per cambiarlo"));
        placeTwips(carattere[k], 7800, y, 2940, 255);
        colore[k] = new Swatch(items);
        colore[k]->setObjectName(arrayName(QStringLiteral("colore"), k));
        placeTwips(colore[k], 10860, y, 1755, 255);

        // The item is looked up when the text changes, not when the row is built, so the box
        // writes to whichever item is scrolled into its row.
        connect(Text1[k], &QLineEdit::textChanged, this, [this, k] {
            m_layout.cell(itemOfRow(k), ItemX) = trimBlanks(Text1[k]->text());
        });
        connect(Text2[k], &QLineEdit::textChanged, this, [this, k] {
            m_layout.cell(itemOfRow(k), ItemY) = trimBlanks(Text2[k]->text());
        });
        connect(Text1[k], &TextBox::enterPressed, this, [this, k] { Text2[k]->setFocus(); });
        connect(Text2[k], &TextBox::enterPressed, this, [this, k] { Text2_KeyPress(k); });
        connect(carattere[k], &QAbstractButton::clicked, this, [this, k] { carattere_Click(k); });
        connect(colore[k], &QAbstractButton::clicked, this, [this, k] { colore_Click(k); });
    }
    VScroll1 = new QScrollBar(Qt::Vertical, items);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    VScroll1->setAccessibleName(QStringLiteral("Scorrimento dei campi"));
    // Set before valueChanged is connected: the value moves from 0 to 1 here, and the signal would
    // run fillItemRows with no layout loaded.
    VScroll1->setRange(1, 1);
    VScroll1->setSingleStep(1);
    VScroll1->setPageStep(1);
    placeTwips(VScroll1, 12720, 825, 255, 285 * ItemRows);
    connect(VScroll1, &QScrollBar::valueChanged, this, [this] { fillItemRows(); });

    Label10 = new QLabel(
        QStringLiteral("Selezionare i diversi campi utilizzando il cursore verticale posto alla destra; per cambiare il "
                       "tipo di carattere (font) oppure il colore clic sul campo che evidenzia il nome del carattere "
                       "oppure il colore del carattere. Lo spostamento orizzontale o verticale deve essere introdotto "
                       "in millimetri e misurato dal bordo superiore sinistro dell'etichetta campione"),
        this);
    Label10->setObjectName(QStringLiteral("Label10"));
    Label10->setTextFormat(Qt::PlainText);
    Label10->setWordWrap(true);
    placeTwips(Label10, 480, 7200, 13230, 765);

    for (int i = 0; i < 2; ++i) {
        auto* b = addPictureButton(this, QStringLiteral("Image4"), QStringLiteral("indice"), i,
                                   i == 0 ? QStringLiteral("Conferma") : QStringLiteral("Annulla"), 11280 + 1260 * i,
                                   7980, 1155, 390);
        connect(b, &QAbstractButton::clicked, this, [this, i] { indice_Click(i); });
    }
    store::addVersionLabel(this, 480, 8100);
}

void zefteti::Form_Load()
{
    // Taken once, so loading and saving use the same archive's file even after another archive has
    // become current.
    m_number = store::CurrentArchive::instance().number();
    // Another archive becoming current closes the window as "Annulla" does.
    store::bindToCurrentArchive(this, [this] { indice_Click(1); });
    centreOnScreen();
    // Each box that LoadLabelLayout fills calls Text_Change. Without the flag, a correction worked
    // out from boxes not yet filled could be written over values read into the table but not yet
    // shown. The preview is drawn once, after the flag is cleared.
    m_busy = true;
    PRINT::caricaparametri();
    LoadLabelLayout();
    show();
    m_busy = false;
    DrawLabelSheetPreview();
    Text[0]->setFocus();
    // The window's own dialogs and message boxes are not other windows.
    closeOnDeactivate();
}

// Items count from 1, as the scroll bar does: at value 1, row 0 shows item 1; at value 4, row 2
// shows item 6.
int zefteti::itemOfRow(int row) const { return VScroll1->value() + row; }

void zefteti::LoadLabelLayout()
{
    // The guarded file gets the same path and is read along with the table, because
    // SaveLabelLayout stores through it.
    m_file.setPath(LabelLayoutPath(m_number));
    m_file.readNow();
    m_layout = ReadLabelLayout(LabelLayoutPath(m_number), CardItemCount);
    for (int i = 0; i < 13; ++i)
        showValue(Text[i], m_layout.cell(rowOfBox(i), valueOfBox(i)), limitOfBox(i));

    const int n = store::ArchiveNumberValue(m_number);
    auto def = getRecord<store::ArchiveDefinition>(store::DirectoryChannel, n);
    auto ext = getRecord<store::ArchiveDefinitionExt>(store::DirectoryExtChannel, n);
    // QString::trimmed strips white space but not NUL characters, so these are turned to blanks
    // before the labels are trimmed and tested for being empty.
    def.nulToBlank();
    ext.nulToBlank();
    const bool extValid = ext.Marker == store::ArchiveDefinitionExt::Initialised;
    const QString undefined = QStringLiteral("Non definito");
    // Items 1 to 15 take their labels from the definition record, 16 to 20 from Field[0] to
    // Field[4] of the extension record. Without the extension's marker those five count as not
    // defined. Column 0 is filled from the archive on each load, whatever the layout file held
    // there.
    for (int k = 1; k <= 20; ++k) {
        QString label;
        if (k <= 15)
            label = def.Field[k - 1].Label.trimmed();
        else if (extValid)
            label = ext.Field[k - 16].Label.trimmed();
        m_layout.cell(k, 0) = label.isEmpty() ? undefined : label;
    }
    m_layout.cell(21, 0) = QStringLiteral("Indirizzo e.mail");
    // Item 22 gets the number 1, item 23 the number 2, and so on.
    for (int k = 22; k <= ItemCount; ++k)
        m_layout.cell(k, 0) = QStringLiteral("%1' riga campi di testo fisso").arg(k - 21);
    m_layout.cells[0][0] = QString::number(CardItemCount);

    // The rows are filled by the direct call below instead of by the signal. On a reload the value
    // may already be 1, and then no signal would come although the table is new.
    const QSignalBlocker quiet(VScroll1);
    // At the highest value the bottom row shows item CardItemCount, so no row runs past the last
    // item.
    VScroll1->setRange(1, CardItemCount - (ItemRows - 1));
    VScroll1->setValue(1);
    fillItemRows();
}

// Runs once the scroll bar has its new value. The change signals fired while the boxes are filled
// therefore write each text back to the item it came from, not to the item shown before.
void zefteti::fillItemRows()
{
    for (int k = 0; k < ItemRows; ++k) {
        const int i = itemOfRow(k);
        const QString name = trimBlanks(m_layout.cell(i, 0));
        campo[k]->setText(QLatin1Char(' ') + name);
        showValue(Text1[k], trimBlanks(m_layout.cell(i, ItemX)), 3);
        showValue(Text2[k], trimBlanks(m_layout.cell(i, ItemY)), 3);
        carattere[k]->setText(QLatin1Char(' ') + trimBlanks(m_layout.cell(i, ItemFont)) + QStringLiteral(" (") +
                              trimBlanks(m_layout.cell(i, ItemSize)) + QLatin1Char(')'));
        if (const auto colour = ColourOf(m_layout.cell(i, ItemColour)))
            setSwatch(k, *colour);  // a colour text that is no number leaves the swatch as it was
    }
    // setSwatch has named its row already; this pass also reaches the rows whose colour text is no
    // number.
    for (int k = 0; k < ItemRows; ++k)
        nameRow(k);
}

// Screen readers read each box and key of a row by what it sets and the item of the row; items of the same
// name (those not defined) are told apart by their number.
void zefteti::nameRow(int row)
{
    const int i = itemOfRow(row);
    QString item = trimBlanks(m_layout.cell(i, 0));
    // Only the rows on show are compared. If items 17 and 18 are both "Non definito", their rows
    // read "Non definito (17)" and "Non definito (18)". The loop ends at the first match, so the
    // number is added once.
    for (int k = 0; k < ItemRows; ++k)
        if (k != row && trimBlanks(m_layout.cell(itemOfRow(k), 0)) == item) {
            item += QStringLiteral(" (%1)").arg(i);
            break;
        }
    Text1[row]->setAccessibleName(QStringLiteral("Spostamento orizzontale in millimetri: ") + item);
    Text2[row]->setAccessibleName(QStringLiteral("Spostamento verticale in millimetri: ") + item);
    carattere[row]->setAccessibleName(QStringLiteral("Carattere: ") + item + QStringLiteral(", ") +
                                      carattere[row]->text().trimmed());
    colore[row]->setAccessibleName(QStringLiteral("Colore del testo: ") + item);
}

void zefteti::setSwatch(int row, qint64 colour)
{
    showSwatchColour(colore[row], colour);
    // Copied before nameRow puts the item's name in place of the accessible name.
    colore[row]->setAccessibleDescription(colore[row]->accessibleName());  // the colour's number
    colore[row]->update();
    nameRow(row);
}

// The table is updated first, for typed and corrected texts alike. The fixed texts, from index 8
// on, are not part of the drawing and need no new one.
void zefteti::Text_Change(int index)
{
    m_layout.cell(rowOfBox(index), valueOfBox(index)) = trimBlanks(Text[index]->text());
    if (index < 8)
        DrawLabelSheetPreview();
}

void zefteti::DrawLabelSheetPreview()
{
    // Also stops the nested calls that come when the corrected boxes are written back below.
    if (m_busy)
        return;
    SheetBoxes boxes;
    for (int i = 0; i < 8; ++i)
        boxes[size_t(i)] = Text[i]->text();
    // With width 100 and left 10, typing 95 as the right border gives 90. Writing that back fires
    // Text_Change, which stores "90" in the table, and the call it makes to this method returns at
    // once. A box listed twice gets its final text both times.
    m_busy = true;
    m_preview = labels::DrawLabelSheetPreview(boxes);
    // Each corrected box is written back; its change stores the new text into the table.
    for (int i : m_preview->corrected)
        showValue(Text[i], boxes[size_t(i)], limitOfBox(i));
    m_busy = false;
    update();
}

void zefteti::paintEvent(QPaintEvent* event)
{
    Form::paintEvent(event);
    // There is nothing to draw until the first preview has been made.
    if (!m_preview)
        return;
    QPainter painter(this);
    // The items are in twips of the window, so the painter is scaled to take them as they are.
    painter.scale(1.0 / TwipsPerPixel, 1.0 / TwipsPerPixel);
    paintRecording(painter, m_preview->items);
}

void zefteti::Text2_KeyPress(int row)
{
    // Enter in the vertical box leads to the horizontal box of the next row.
    if (row < ItemRows - 1) {
        Text1[row + 1]->setFocus();
        return;
    }
    // In the bottom row the items move up by one, as long as there are more below.
    if (VScroll1->value() < VScroll1->maximum())
        VScroll1->setValue(VScroll1->value() + 1);
    // After the scroll this same row shows the next item, so the focus goes to that item's
    // horizontal box. At the end of the list it goes back to the same item's.
    Text1[row]->setFocus();
}

void zefteti::carattere_Click(int row)
{
    const int i = itemOfRow(row);
    FontChoice preset;
    preset.name = trimBlanks(m_layout.cell(i, ItemFont));
    preset.size = NumberOf(m_layout.cell(i, ItemSize));
    // Just the text "1" counts as on; anything else opens the dialog with the style off.
    preset.bold = m_layout.cell(i, ItemBold) == QLatin1String("1");
    preset.italic = m_layout.cell(i, ItemItalic) == QLatin1String("1");
    const auto chosen = fontDialog(preset, QStringLiteral("Seleziona il tipo di carattere"));
    if (!chosen)
        return;  // the item keeps its font, size and styles as they are written
    if (!trimBlanks(chosen->name).isEmpty())
        m_layout.cell(i, ItemFont) = chosen->name;
    if (chosen->size > 0) {
        const QString size = NumberText(chosen->size);
        m_layout.cell(i, ItemSize) = size;
        carattere[row]->setText(QLatin1Char(' ') + chosen->name + QStringLiteral(" (") + size + QLatin1Char(')'));
        nameRow(row);
    }
    m_layout.cell(i, ItemBold) = chosen->bold ? QStringLiteral("1") : QStringLiteral("0");
    m_layout.cell(i, ItemItalic) = chosen->italic ? QStringLiteral("1") : QStringLiteral("0");
}

void zefteti::colore_Click(int row)
{
    // The dialog opens with the colour last chosen in this window, not with the colour of the item
    // clicked.
    const auto chosen = colourDialog(m_lastColour, QStringLiteral("Seleziona il colore"));
    if (!chosen)
        return;  // the item keeps its colour
    m_lastColour = *chosen;
    const qint64 colour = legacyColourNumber(*chosen);
    // The table gets the colour as text, which fillItemRows turns back into a number when the item
    // is scrolled into view again.
    m_layout.cell(itemOfRow(row), ItemColour) = platform::ColourLine(colour);
    setSwatch(row, colour);
}

// True only when this window's layout was written. When the user takes the other copy's layout,
// that one is loaded in place of the edits and the result is false, so indice_Click leaves the
// window open to show it.
bool zefteti::SaveLabelLayout()
{
    // Under the file's lock: another copy's layout stored since this one was read is asked about.
    const auto stored = m_file.storeBy(
        [this] { return TextFile::saveLines(LabelLayoutPath(m_number), LabelLayoutLines(m_layout)); }, windowTitle());
    if (stored == GuardedFile::Stored::TakeOther) {
        // Held back as in Form_Load, then drawn once from the layout just loaded.
        m_busy = true;
        LoadLabelLayout();
        m_busy = false;
        DrawLabelSheetPreview();
    }
    return stored == GuardedFile::Stored::Written;
}

// Index 0 is "Conferma" and saves first; index 1 is "Annulla" and drops the edits. Both give the
// answer 1 before the window is unloaded, so the answer does not tell whether the layout was
// saved.
void zefteti::indice_Click(int index)
{
    if (index == 0 && !SaveLabelLayout())
        return;  // reported; the window keeps its edits and the old file stays whole
    store::giveAnswer(this, 1);
    unload();
}

// Going to another window closes this one without saving, as "Annulla" does.
void zefteti::Form_Deactivate()
{
    store::giveAnswer(this, 1);
    unload();
}
