/*
 * Edits where and how each card item of the current archive is printed, together with an e-mail
 * text, and prints a sample or a list of the coordinates. Form_Load reads the form, the labels,
 * the layout and the mail text, then fills the grid. Edits of an item go straight into m_layout,
 * which both printouts use, and reach the files only through SavePrintItems. Items count from 1
 * while the table's rows count from 0. m_refill is set while code fills the coordinate boxes, so
 * that Text1_Change does not take this for typing.
 */
#include "zeflay.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "LayoutPrintouts.h"
#include "PictureBox.h"
#include "platform/Busy.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "platform/Numbers.h"
#include "platform/Printer.h"
#include "platform/RecordChannels.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"
#include "platform/WindowRegistry.h"
#include "store/ArchiveStore.h"
#include "store/CurrentArchive.h"
#include "store/FormParts.h"
#include "store/Globals.h"
#include "store/PrintSettings.h"

using namespace platform;
using namespace printforms;

namespace {

// Window measures are in twips.
constexpr int WindowWidth = 13440;
constexpr int WindowHeight = 9000;
constexpr int GridLeft = 120;
constexpr int GridTop = 120;
constexpr int GridWidth = 13200;
constexpr int GridHeight = 4320;
constexpr int GridRows = 100;  // under the heading
constexpr int ItemFrameTop = 4560;
constexpr int ButtonTop = 8280;

// The last column takes 13200 - 9320 = 3880, so the four together fill 12880 twips and leave 320
// of the grid's width free.
const int ColumnWidths[4] = {7000, 1000, 1000, GridWidth - 9320};
const char* const Headings[4] = {"Campo da stampare", "Orizzontale", "Verticale", "Tipo di carattere"};
const Qt::Alignment Alignments[4] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignCenter, Qt::AlignCenter,
                                     Qt::AlignLeft | Qt::AlignVCenter};
// The position in this list is the index indice_Click switches on, so the two must keep the same
// order.
const char* const Commands[6] = {"Annulla",           "Conferma",       "Azzera tutto",
                                 "Coordinate default", "Stampa esempio", "Stampa coordinate"};

// The frame's title while no item has been chosen.
const QString Unselected = QStringLiteral(".");

QString fontCell(const LayoutEntry& e) { return e[FontName] + QStringLiteral(" (") + e[Size] + QLatin1Char(')'); }

// A coordinate box's text as it is shown once the box is left: 7 as 007, -5 as -05.
QString shownCoordinate(double v)
{
    // Zeros go in front and the last three characters are kept: 45 becomes "00045" and then "045".
    if (v >= 0)
        return (QStringLiteral("000") + numberText(v)).right(3);
    // The sign takes one of the three places, so two digits are kept: -5 becomes "005", "05" and
    // then "-05".
    return QLatin1Char('-') + (QStringLiteral("00") + numberText(-v)).right(2);
}

bool askToStart(const QString& question, const QString& title)
{
    return msgBox(question, Buttons::YesNo, Icon::Question, title) == Answer::Yes;
}

}  // namespace

// Builds the controls and their connections only; the archive's data comes in with Form_Load.
zeflay::zeflay(QWidget* parent) : Form(QStringLiteral("zeflay"), parent)
{
    resizeTwips(WindowWidth, WindowHeight);

    elenco = new QTableWidget(GridRows, 4, this);
    elenco->setObjectName(QStringLiteral("elenco"));
    elenco->setAccessibleName(QStringLiteral("Campi da stampare"));
    placeTwips(elenco, GridLeft, GridTop, GridWidth, GridHeight);
    setupListGrid(elenco, 255);
    elenco->setSelectionBehavior(QAbstractItemView::SelectRows);
    elenco->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets eventFilter see the grid's Enter key and focus events.
    elenco->installEventFilter(this);
    // Each cell gets its item here, because setCell writes into existing items and creates none.
    for (int r = 0; r < GridRows; ++r)
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Alignments[c]);
            elenco->setItem(r, c, item);
        }
    connect(elenco, &QTableWidget::cellClicked, this, [this](int row, int) { elenco_Click(row); });

    // The selected item's settings.
    nomcam = new QGroupBox(Unselected, this);
    nomcam->setObjectName(QStringLiteral("nomcam"));
    placeTwips(nomcam, GridLeft, ItemFrameTop, 7920, 2880);
    static const char* const captions[4] = {
        "Spostamento orizzontale del campo dal bordo sinistro del foglio (in millimetri)",
        "Spostamento verticale del campo dal bordo superiore del foglio (in millimetri)",
        "Tipo di carattere (font) da utilizzare per la stampa del campo",
        "Colore del carattere da utilizzare per la stampa del campo"};
    // Index 0 is the horizontal and 1 the vertical coordinate, here and in the Text1 handlers. The
    // rows lie 600 twips apart, at 360 and 960.
    for (int i = 0; i < 2; ++i) {
        const int top = 360 + 600 * i;
        Text1[i] = new TextBox(nomcam, 10);
        Text1[i]->setObjectName(arrayName(QStringLiteral("Text1"), i));
        placeTwips(Text1[i], 6720, top, 960, 285);
        QLabel* label = addCaption(nomcam, QString::fromUtf8(captions[i]), Text1[i], 120, top + 30, 6480, 240);
        label->setObjectName(arrayName(QStringLiteral("Label1"), i));
        // This signal also comes when code sets the text, which is why the handler looks at
        // m_refill.
        connect(Text1[i], &QLineEdit::textChanged, this, [this, i] { Text1_Change(i); });
        onLostFocus(Text1[i], [this, i] { Text1_LostFocus(i); });
    }
    connect(Text1[0], &TextBox::enterPressed, this, [this] { Text1[1]->setFocus(); });
    // The last two captions belong to the font (0) and the colour (1), the same indexes that
    // Command3d5_Click and car use.
    for (int i = 0; i < 2; ++i) {
        const int top = 1560 + 600 * i;
        auto* label = new QLabel(QString::fromUtf8(captions[2 + i]), nomcam);
        label->setObjectName(arrayName(QStringLiteral("Label1"), 2 + i));
        label->setTextFormat(Qt::PlainText);
        placeTwips(label, 120, top + 30, 4200, 240);
        Command3d5[i] = new QPushButton(QStringLiteral("Sfoglia"), nomcam);
        Command3d5[i]->setObjectName(arrayName(QStringLiteral("Command3d5"), i));
        Command3d5[i]->setAccessibleName(i == 0 ? QStringLiteral("Sfoglia: il tipo di carattere")
                                                 : QStringLiteral("Sfoglia: il colore del carattere"));
        Command3d5[i]->setAccessibleDescription(label->text());
        placeTwips(Command3d5[i], 6720, top, 960, 315);
        connect(Command3d5[i], &QPushButton::clicked, this, [this, i] { Command3d5_Click(i); });
    }
    car[0] = new DataLabel(QString(), nomcam);
    car[0]->setAccessibleDescription(QString::fromUtf8(captions[2]));
    car[1] = new QLabel(nomcam);
    // A plain label paints no background of its own, so a colour set in its palette would not show
    // without this.
    car[1]->setAutoFillBackground(true);
    car[1]->setAccessibleName(QStringLiteral("Colore"));
    car[1]->setAccessibleDescription(QString::fromUtf8(captions[3]));
    for (int i = 0; i < 2; ++i) {
        car[i]->setObjectName(arrayName(QStringLiteral("car"), i));
        car[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        placeTwips(car[i], 4440, 1560 + 600 * i, 2160, 315);
    }

    bianca = new QCheckBox(QStringLiteral("Stampa il documento su carta bianca (stampa griglia)"), this);
    bianca->setObjectName(QStringLiteral("bianca"));
    placeTwips(bianca, GridLeft, 7560, 5400, 285);
    connect(bianca, &QCheckBox::toggled, this, [this](bool ticked) { bianca_Click(ticked); });

    Command3d6 = new QPushButton(QStringLiteral("Personalizza il modulo "), this);
    Command3d6->setObjectName(QStringLiteral("Command3d6"));
    Command3d6->setAccessibleName(QStringLiteral("Personalizza il modulo"));
    placeTwips(Command3d6, 5640, 7500, 2400, 375);
    connect(Command3d6, &QPushButton::clicked, this, [] { WindowRegistry::show(QStringLiteral("zeflyy")); });

    // The e-mail text.
    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    placeTwips(frame, 8160, ItemFrameTop, 5160, 3360);
    m_subject = new TextBox(frame);
    m_subject->setObjectName(arrayName(QStringLiteral("Text2"), 0));
    placeTwips(m_subject, 120, 480, 4920, 285);
    addCaption(frame, QStringLiteral("Oggetto"), m_subject, 120, 240, 4920, 240)
        ->setObjectName(arrayName(QStringLiteral("Label1"), 4));
    m_body = new NotesBox(frame, 65535);
    m_body->setObjectName(arrayName(QStringLiteral("Text2"), 1));
    m_body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    placeTwips(m_body, 120, 1140, 4920, 2100);
    addCaption(frame, QStringLiteral("Testo e-mail"), m_body, 120, 900, 4920, 240)
        ->setObjectName(arrayName(QStringLiteral("Label1"), 5));
    connect(m_subject, &TextBox::enterPressed, this, [this] { m_body->setFocus(); });

    // Buttons start every 1920 twips and are 1800 wide: the last one begins at 120 + 5 * 1920 =
    // 9720.
    for (int i = 0; i < 6; ++i) {
        auto* b = addPictureButton(this, QStringLiteral("Image4"), QStringLiteral("indice"), i,
                                   QString::fromUtf8(Commands[i]), GridLeft + 1920 * i, ButtonTop, 1800, 420);
        connect(b, &QAbstractButton::clicked, this, [this, i] { indice_Click(i); });
    }
    store::addVersionLabel(this, WindowWidth - 1620, ButtonTop + 480);

    Picture1 = new PictureBox(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
}

void zeflay::Form_Load()
{
    // The number is kept for the window's whole life, because the names of the files it reads and
    // writes are built from it.
    m_number = store::CurrentArchive::instance().number();
    // Another archive becoming current closes the window as "Annulla" does, writing nothing.
    store::bindToCurrentArchive(this, [this] { indice_Click(0); });

    centreOnScreen();
    Picture1->hide();
    // Reads the page settings that the coordinate list is printed with.
    PRINT::caricaparametri();
    setWindowTitle(QStringLiteral("Definizione forma di stampa delle schede"));

    // A missing and a damaged form are treated alike: the default form takes their place in memory
    // and is stored at once.
    switch (LoadCustomForm()) {
    case FormFileStatus::Ok:
        break;
    case FormFileStatus::Missing:
    case FormFileStatus::Malformed:
        DefaultCustomForm();
        break;
    case FormFileStatus::Unopenable:
        // The form is there: it is not replaced, and cards print without it until it can be read.
        m_form.clear();
        msgBox(QStringLiteral("Impossibile leggere il file %1 del modulo di stampa personalizzato.\n"
                              "Il modulo non è stato sostituito: verificare i permessi del file.")
                   .arg(QDir::toNativeSeparators(FormFileName(m_number))),
               Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
        break;
    }

    for (int c = 0; c < 4; ++c) {
        auto* heading = new QTableWidgetItem(QString::fromUtf8(Headings[c]));
        heading->setTextAlignment(Alignments[c]);
        elenco->setHorizontalHeaderItem(c, heading);
        elenco->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
        elenco->setColumnWidth(c, px(ColumnWidths[c]));
    }
    // Has to come before FillPrintItemGrid, which shows the labels and the layout read here.
    LoadPrintItems();

    show();
    FillPrintItemGrid();
    // With no current row currentItemRow answers 0, so the boxes and the font and colour buttons
    // change nothing until an item is chosen.
    elenco->setCurrentCell(-1, -1);
    m_refill = true;
    Text1[0]->clear();
    Text1[1]->clear();
    m_refill = false;
    nomcam->setTitle(Unselected);
}

FormFileStatus zeflay::LoadCustomForm() { return ReadCustomForm(FormFileName(m_number), m_form); }

bool zeflay::SaveCustomForm()
{
    // Under the form's turn, and only while the file is still missing or damaged: a form another copy stored
    // since the window read it is taken instead of being written over.
    const QString path = FormFileName(m_number);
    // The turn lives until the method returns, so the look at the present file and the write both
    // happen within it.
    FileTurn turn(path);
    if (!turn.held()) {
        msgBox(GuardedFile::refusalMessage(turn, path), Buttons::Ok, Icon::Exclamation, QStringLiteral("Attenzione"));
        return false;
    }
    bool unreadable = false;
    if (const auto now = turn.current(&unreadable)) {
        ElementTable theirs;
        // The file is parsed into a table of its own, so that a damaged one leaves the form about
        // to be stored untouched.
        if (ReadCustomFormLines(TextFile::decodeLines(*now), theirs) == FormFileStatus::Ok) {
            // The result is true although nothing was written: the window now holds the form that
            // is on disk.
            m_form = theirs;
            return true;
        }
    }
    // A file that is there but cannot be read is not written over; it ends in the failure message,
    // as a failed write does.
    if (!unreadable && turn.write(TextFile::encodeLines(CustomFormLines(m_form))))
        return true;
    TextFile::reportSaveFailure(path);
    return false;
}

void zeflay::DefaultCustomForm()
{
    // The form is built in memory first, so the window can work with it even when storing it
    // fails.
    BuildDefaultCustomForm(m_form);
    SaveCustomForm();
}

void zeflay::LoadPrintItems()
{
    const int n = store::ArchiveNumberValue(m_number);
    bool defOk = false;
    bool extOk = false;
    // The labels are made from both records of the archive, so both are read before
    // PrintItemLabels is called.
    const auto def = getRecord<store::ArchiveDefinition>(store::DirectoryChannel, n, &defOk);
    const auto ext = getRecord<store::ArchiveDefinitionExt>(store::DirectoryExtChannel, n, &extOk);
    m_labels = PrintItemLabels(def, ext);

    // The guards read their files before the contents are parsed below, so a file that another
    // copy stores in between still differs from what the guard has seen.
    m_layoutFile.setPath(LayoutFileName(m_number));
    m_layoutFile.readNow();
    m_mailFile.setPath(MailTextFileName(m_number));
    m_mailFile.readNow();
    const auto read = ReadCardPrintLayout(LayoutFileName(m_number));
    // A stored layout is used only when both archive records were read as well; otherwise all
    // entries start unplaced.
    if (read && defOk && extOk) {
        m_layout = *read;
    } else {
        m_layout.fill(UnplacedEntry());
        m_layout[98][Size].clear();
        m_layout[98][FontName].clear();
        m_layout[99][FontName].clear();
        m_layout[99][Bold].clear();
    }

    // Without a stored text the boxes are emptied, because this method also runs again from
    // SavePrintItems, when they may hold typed text.
    if (const auto mail = ReadMailText(MailTextFileName(m_number))) {
        m_subject->setText(trimBlanks(mail->subject));
        m_body->setStoredText(trimBlanks(mail->body));
    } else {
        m_subject->clear();
        m_body->setStoredText(QString());
    }
}

bool zeflay::SavePrintItems()
{
    // Each file under its own lock: another copy's file stored since this one was read is asked about.
    const QString layoutPath = LayoutFileName(m_number);
    const QString mailPath = MailTextFileName(m_number);
    // The layout is stored first and the mail text second. The first one that is not written ends
    // the loop, so the layout may already be stored when the mail text fails.
    for (GuardedFile* file : {&m_layoutFile, &m_mailFile}) {
        const bool layout = file == &m_layoutFile;
        const auto stored = file->storeBy(
            [&] {
                // The hourglass lives inside the writing function only, so it does not cover a
                // question asked by storeBy.
                WaitCursor hourglass;
                return layout ? WriteCardPrintLayout(layoutPath, m_layout)
                              : WriteMailText(mailPath, {m_subject->text(), m_body->storedText()});
            },
            windowTitle());
        if (stored == GuardedFile::Stored::Written)
            continue;
        // Taking the other copy's file reloads the layout and the mail text together, which drops
        // the unsaved edits of both.
        if (stored == GuardedFile::Stored::TakeOther) {
            LoadPrintItems();
            FillPrintItemGrid();
        } else if (stored == GuardedFile::Stored::Failed) {
            TextFile::reportSaveFailure(layout ? layoutPath : mailPath);
        }
        // Any outcome but Written answers false, and indice_Click then leaves the window open.
        return false;
    }
    return true;
}

// Item 1 is table row 0 and item 42 is row 41; the columns already count from 0.
void zeflay::setCell(int row, int column, const QString& text) { setListCellText(elenco->item(row - 1, column), text); }

QString zeflay::itemLabelCell(int row) const
{
    const QTableWidgetItem* item = elenco->item(row - 1, 0);
    return item ? item->text() : QString();
}

void zeflay::FillPrintItemGrid()
{
    WaitCursor hourglass;
    for (int r = 1; r < GridRows; ++r)
        for (int c = 0; c < 4; ++c)
            setCell(r, c, QString());
    // Items fill the first 42 rows; the rows emptied above that lie beyond them stay blank.
    for (int r = 1; r <= PrintItemCount; ++r) {
        const LayoutEntry& e = m_layout[r];
        setCell(r, 0, m_labels[size_t(r)]);
        setCell(r, 1, horizontalHalf(e[Position]));
        setCell(r, 2, verticalHalf(e[Position]));
        setCell(r, 3, fontCell(e));
    }
    // A change of the tick runs bianca_Click, which writes the flag back into m_layout as "1" or
    // "0".
    bianca->setChecked(m_layout.plainPaper());
}

int zeflay::currentItemRow() const
{
    // Qt gives -1 when no row is current, which becomes 0 here. Rows beyond the 42 items also
    // answer 0, so callers need only test for that.
    const int r = elenco->currentRow() + 1;
    return r >= 1 && r <= PrintItemCount ? r : 0;
}

void zeflay::setSwatch(qint64 colour)
{
    showSwatchColour(car[1], colour);
}

void zeflay::elenco_Click(int row)
{
    m_refill = true;
    const int r = row + 1;
    // A row without an item leaves the frame and its boxes as they were.
    if (r >= 1 && r <= PrintItemCount) {
        const LayoutEntry& e = m_layout[r];
        nomcam->setTitle(m_labels[size_t(r)]);
        Text1[0]->setText(horizontalHalf(e[Position]));
        Text1[1]->setText(verticalHalf(e[Position]));
        car[0]->setText(e[FontName]);
        setSwatch(qint64(Val(e[Colour])));
        Text1[0]->setFocus();
    }
    m_refill = false;
}

void zeflay::Text1_Change(int index)
{
    if (m_refill)
        return;
    const int r = currentItemRow();
    if (r == 0)
        return;
    // The box is read as a number and written back in the fixed width of a half, so free typing
    // cannot shift the other half.
    const QString half = positionHalf(Val(Text1[index]->text()));
    QString& line = m_layout[r][Position];
    // A hand-made line of another length is first written as its two halves, so the other half keeps the
    // value it is read as.
    if (line.size() != 6) {
        const ItemPosition at = positionOf(line);
        line = positionHalf(at.x) + positionHalf(at.y);
    }
    // Characters 0 to 2 are the horizontal half and 3 to 5 the vertical one: with "070015", index
    // 1 and the half "020" the line becomes "070020".
    line.replace(index == 0 ? 0 : 3, 3, half);
    // Column 0 holds the label, so the coordinate's column is its index plus 1.
    setCell(r, index + 1, half);
}

void zeflay::Text1_LostFocus(int index)
{
    m_refill = true;
    // Only the look of the text changes; m_refill keeps the layout line as the typing left it.
    Text1[index]->setText(shownCoordinate(Val(Text1[index]->text())));
    m_refill = false;
}

void zeflay::Command3d5_Click(int index)
{
    const int r = currentItemRow();
    if (r == 0)
        return;
    LayoutEntry& e = m_layout[r];
    if (index == 0) {
        FontChoice prepared;
        prepared.name = trimBlanks(e[FontName]);
        prepared.size = Val(e[Size]);
        // Only "1" ticks a style in the dialog; any other stored value opens it unticked.
        prepared.bold = e[Bold] == QLatin1String("1");
        prepared.italic = e[Italic] == QLatin1String("1");
        const auto chosen = fontDialog(prepared);
        if (!chosen || trimBlanks(chosen->name).isEmpty())
            return;  // the item keeps its font
        const QString name = trimBlanks(chosen->name);
        e[FontName] = name;
        if (chosen->size > 0)
            e[Size] = numberText(chosen->size);
        setCell(r, 3, name + QStringLiteral(" (") + numberText(chosen->size) + QLatin1Char(')'));
        car[0]->setText(name);
        e[Bold] = chosen->bold ? QStringLiteral("1") : QStringLiteral("0");
        e[Italic] = chosen->italic ? QStringLiteral("1") : QStringLiteral("0");
        return;
    }
    // The dialog opens on the colour last chosen in this window, not on the item's own.
    const auto chosen = colourDialog(m_lastColour);
    if (!chosen)
        return;  // the item keeps its colour
    m_lastColour = *chosen;
    const qint64 colour = legacyColourNumber(*chosen);
    e[Colour] = platform::ColourLine(colour);
    setSwatch(colour);
}

void zeflay::bianca_Click(bool ticked) { m_layout.plainPaperFlag() = ticked ? QStringLiteral("1") : QStringLiteral("0"); }

void zeflay::indice_Click(int index)
{
    switch (index) {
    case 0:
        // Nothing is asked or stored on this path, which also runs when another archive becomes
        // current.
        store::giveAnswer(this, 1);
        unload();
        break;
    case 1:
        if (!SavePrintItems())
            return;  // reported; the window keeps what was typed
        store::giveAnswer(this, 1);
        unload();
        break;
    case 2:
        // This command and the next change the table in memory only; the files keep their contents
        // until "Conferma".
        if (askToStart(QStringLiteral("Confermi?"), QStringLiteral("Azzeramento coordinate")))
            ClearAllPositions();
        break;
    case 3:
        if (askToStart(QStringLiteral("Confermi?"), QStringLiteral("Calcolo automatico coordinate")))
            DefaultItemPositions();
        break;
    case 4:
        if (askToStart(QStringLiteral("Iniziare la stampa?"), QStringLiteral("Stampa esempio")))
            PrintSample();
        break;
    case 5:
        if (askToStart(QStringLiteral("Iniziare la stampa?"), QStringLiteral("Stampa coordinate")))
            PrintCoordinates();
        break;
    default:
        break;
    }
}

void zeflay::ClearAllPositions()
{
    // Whole entries are replaced, so fonts, styles and colours are reset along with the positions.
    m_layout.fill(UnplacedEntry());
    m_layout[98][Size].clear();
    FillPrintItemGrid();
    // Dropping the selection keeps further typing from going to the item chosen before.
    elenco->setCurrentCell(-1, -1);
}

void zeflay::DefaultItemPositions()
{
    // In the other call modes the table stays as it is, and only the grid is refilled and the
    // selection dropped.
    if (store::CallMode == 1) {
        const LayoutEntry unplaced = {QStringLiteral("000000"), QStringLiteral("9"), QStringLiteral("Arial"),
                                      QStringLiteral("0"),      QStringLiteral("0"), QStringLiteral("0")};
        // Entries above 95 are left alone, as they lie outside the items.
        for (int n = 1; n <= 95; ++n)
            m_layout[n] = unplaced;
        int n = 0;
        for (int item = 22; item <= 41; ++item) {
            if (trimBlanks(m_labels[size_t(item)]) == UndefinedFieldLabel)
                continue;
            // Only defined fields are counted, so skipped ones leave no gap. All stand 70 mm from
            // the left: the first at 5 * 1 + 10 = 15 mm from the top, the second at 20, and a
            // twentieth at 110.
            ++n;
            m_layout[item][Position] = QStringLiteral("070") + positionHalf(5 * n + 10);
        }
    }
    FillPrintItemGrid();
    elenco->setCurrentCell(-1, -1);
}

void zeflay::PrintSample()
{
    // Held for the whole print, since PrintLayoutSample leaves it to its caller to keep user input
    // out.
    Busy busy;
    // m_form is passed to be changed: drawing the form writes the coordinates clamped to the sheet
    // back into it.
    PrintLayoutSample(m_layout, m_form, bianca->isChecked(), Picture1);
}

void zeflay::PrintCoordinates()
{
    Busy busy;
    // The call mode selects the title of the list.
    PrintCoordinateList(m_layout, m_labels, store::CallMode);
}

// Enter on a row of the grid selects its item, as a click does. The grid taking the focus leaves the heading
// row current, so that no item is edited before one is chosen.
bool zeflay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == elenco && event->type() == QEvent::FocusIn && elenco->currentRow() < 0) {
        elenco->viewport()->update();
        // Answering true withholds the event from the grid, whose own handling would make a first
        // row current; the viewport is therefore repainted by hand.
        return true;
    }
    if (watched == elenco && isEnterPress(event)) {
        // With no current row this passes -1, which elenco_Click turns into item 0 and ignores.
        elenco_Click(elenco->currentRow());
        return true;
    }
    return Form::eventFilter(watched, event);
}
