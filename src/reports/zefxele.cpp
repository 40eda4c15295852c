/*
 * Lets the user design the columns of a printed report on a grid, by clicking columns and dragging
 * their borders. The layout in memory is the master copy: Form_Load fills it, BuildColumnGrid
 * draws the grid and the list of widths from it, and the edit and add panels write confirmed
 * changes back into its slots. A state value decides what a click on the grid means, so
 * elenco_Click and Command1_Click work as a pair. Border drags pass through the event filter into
 * the list of widths, which a timer hands to the layout. Titles and options are gathered when the
 * user saves.
 */
#include "zefxele.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include <cmath>

#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "platform/Numbers.h"
#include "platform/RecordChannels.h"
#include "platform/Strings.h"
#include "platform/WindowRegistry.h"
#include "store/ArchiveStore.h"
#include "store/CurrentArchive.h"
#include "store/FormParts.h"

using namespace platform;
using namespace reports;

namespace {

// Positions and sizes are in twips, 1440 to the inch, except where a constant says pixels. The 21
// grid rows of 240 end at 1200 + 5040 = 6240, which leaves a gap of 120 above the panels at 6360.
// A change to the row count or row height moves that edge, and PanelTop has to follow.
constexpr int WindowWidth = 14685;
constexpr int WindowHeight = 9600;
constexpr int GridLeft = 120;
constexpr int GridTop = 1200;
constexpr int GridRows = 21;
constexpr int GridRowHeight = 240;
constexpr int PanelTop = 6360;
constexpr int PanelHeight = 2520;
constexpr int BorderGrip = 3;     // pixels either side of a column border where a drag can start
constexpr int NarrowestColumn = 2;  // pixels a dragged column keeps

const QColor FixedCell(176, 218, 255);
const QColor EditedCell(255, 192, 128);

const QString Attenzione = QStringLiteral("Attenzione");

QString quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// The whole number 0 .. last a text reads as, or -1.
int listValue(const QString& text, int last)
{
    // With last 5, "3" gives 3, while "7" and "2.5" give -1. The range is tested before the cast,
    // so a huge number in a layout cannot overflow the int. Callers may pass the -1 straight to a
    // combo box, where it means no selection.
    const double v = Val(text);
    return v >= 0 && v <= last && v == std::floor(v) ? int(v) : -1;
}

// The caption takes the first 240 twips from top and the list sits right below it, so top is the
// caption's position, not the list's. addBox follows the same rule, which keeps lists and boxes
// given the same top in line.
QComboBox* addList(QWidget* panel, const QString& name, const QString& caption, int left, int top, int width)
{
    auto* list = new QComboBox(panel);
    list->setObjectName(name);
    placeTwips(list, left, top + 240, width, 315);
    addCaption(panel, caption, list, left, top, width, 240);
    return list;
}

TextBox* addBox(QWidget* panel, const QString& name, const QString& caption, int left, int top, int width)
{
    auto* box = new TextBox(panel);
    box->setObjectName(name);
    placeTwips(box, left, top + 240, width, 285);
    addCaption(panel, caption, box, left, top, width, 240);
    return box;
}

QPushButton* addButton(QWidget* panel, const QString& name, const QString& caption, int left, int top, int width)
{
    auto* b = new QPushButton(caption, panel);
    b->setObjectName(name);
    placeTwips(b, left, top, width, 375);
    return b;
}

QLabel* addText(QWidget* panel, const QString& name, const QString& text, int left, int top, int width, int height)
{
    auto* label = new QLabel(text, panel);
    label->setObjectName(name);
    // Plain text keeps Qt from guessing that a string holding markup characters is rich text, so
    // it appears as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    placeTwips(label, left, top, width, height);
    return label;
}

}  // namespace

// Builds and connects the controls without reading any layout; the data come in Form_Load. The
// three panels share one rectangle, and showPanel later decides which of them is seen. Indexes
// given to the buttons here are the case values of Command1_Click and command2_Click, so the two
// places must change together.
zefxele::zefxele(QWidget* parent) : Form(QStringLiteral("zefxele"), parent)
{
    setWindowTitle(QStringLiteral("Imposta forma di stampa del prospetto"));
    resizeTwips(WindowWidth, WindowHeight);

    // Title and subtitle on a light-blue band.
    auto* band = new QLabel(this);
    band->setAutoFillBackground(true);
    QPalette bandColour = band->palette();
    bandColour.setColor(QPalette::Window, FixedCell);
    band->setPalette(bandColour);
    placeTwips(band, 0, 0, WindowWidth, GridTop - 120);
    static const char* const headerNames[2] = {"Titolo del prospetto", "Sottotitolo del prospetto"};
    static const char* const headerTexts[2] = {"Nome del prospetto", "sottotitolo"};
    for (int i = 0; i < 2; ++i) {
        Text1[i] = new TextBox(this);
        Text1[i]->setObjectName(arrayName(QStringLiteral("Text1"), i));
        Text1[i]->setAccessibleName(QString::fromLatin1(headerNames[i]));
        Text1[i]->setText(QString::fromLatin1(headerTexts[i]));
        placeTwips(Text1[i], GridLeft, i == 0 ? 120 : 660, 9000, i == 0 ? 435 : 285);
    }
    QFont titleFont = Text1[0]->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    Text1[0]->setFont(titleFont);
    // Enter walks through the header fields: title, subtitle, reference name, then the line
    // spacing list. The later links of the chain are connected further down, once their target
    // controls exist.
    connect(Text1[0], &TextBox::enterPressed, this, [this] { Text1[1]->setFocus(); });

    elenco = new QTableWidget(GridRows, 20, this);
    elenco->setObjectName(QStringLiteral("elenco"));
    elenco->setAccessibleName(QStringLiteral("Colonne del prospetto"));
    elenco->setAccessibleDescription(QStringLiteral(
        "Trascinare i limiti delle colonne per modificarne la larghezza; clic su una colonna per modificarla"));
    placeTwips(elenco, GridLeft, GridTop, GridWidth, GridRows * GridRowHeight);
    elenco->setFrameShape(QFrame::NoFrame);
    elenco->horizontalHeader()->hide();
    elenco->verticalHeader()->hide();
    elenco->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    elenco->verticalHeader()->setDefaultSectionSize(px(GridRowHeight));
    elenco->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    elenco->setEditTriggers(QAbstractItemView::NoEditTriggers);
    elenco->setSelectionMode(QAbstractItemView::NoSelection);
    elenco->setWordWrap(false);
    elenco->viewport()->setMouseTracking(true);
    // A table's mouse events arrive at its viewport, not at the table itself, so the filter goes
    // there. Mouse tracking is needed as well: without it no move events come while the buttons
    // are up, and the cursor could not change over a border.
    elenco->viewport()->installEventFilter(this);
    connect(elenco, &QTableWidget::cellClicked, this, [this](int row, int column) { elenco_Click(row, column); });

    // Three panels at one place under the grid: the main one, the edit one and the add one.
    auto panel = [this](const char* name) {
        auto* p = new QWidget(this);
        p->setObjectName(QString::fromLatin1(name));
        p->setAutoFillBackground(true);
        placeTwips(p, GridLeft, PanelTop, GridWidth, PanelHeight);
        return p;
    };
    m_mainPanel = panel("mainPanel");
    m_editPanel = panel("editPanel");
    m_addPanel = panel("addPanel");

    // The main panel.
    Text3 = addBox(m_mainPanel, QStringLiteral("Text3"), QStringLiteral("Nome di riferimento attributi al prospetto"),
                   120, 120, 4800);
    Combo4 = addList(m_mainPanel, QStringLiteral("Combo4"), QStringLiteral("Utilizza interlinea"), 120, 840, 1500);
    righe = new QCheckBox(QStringLiteral("Stampa su 2 righe"), m_mainPanel);
    sepa = new QCheckBox(QStringLiteral("Stampa separatore di riga"), m_mainPanel);
    tota = new QCheckBox(QStringLiteral("Stampa riga totali"), m_mainPanel);
    const QList<std::pair<QCheckBox*, const char*>> checks = {{righe, "righe"}, {sepa, "sepa"}, {tota, "tota"}};
    for (int i = 0; i < 3; ++i) {
        checks[i].first->setObjectName(QString::fromLatin1(checks[i].second));
        placeTwips(checks[i].first, 5280, 120 + 360 * i, 3600, 285);
    }
    // Switching between one and two rows redraws the grid from the layout, so the second heading
    // row appears or goes blank at once. The under-column slots stay in the layout when the box is
    // cleared; only their display changes.
    connect(righe, &QCheckBox::toggled, this, [this] { BuildColumnGrid(); });
    connect(Text1[1], &TextBox::enterPressed, this, [this] { Text3->setFocus(); });
    connect(Text3, &TextBox::enterPressed, this, [this] { Combo4->setFocus(); });
    auto* add = addButton(m_mainPanel, arrayName(QStringLiteral("Command1"), 5), QStringLiteral("Aggiungi colonna"),
                          5280, 1320, 2400);
    connect(add, &QPushButton::clicked, this, [this] { Command1_Click(5); });
    static const char* const hints[3] = {
        "Modificate la larghezza delle colonne agendo direttamente sui limiti delle stesse",
        "Per modificare il contenuto di una colonna oppure eliminarla, clic sulla colonna stessa",
        "Per inserire una nuova colonna, clic sul  bottone 'aggiungi colonna'"};
    for (int i = 0; i < 3; ++i)
        addText(m_mainPanel, arrayName(QStringLiteral("Label1"), i), QString::fromUtf8(hints[i]), 9120, 120 + 600 * i,
                5200, 480);

    // The column panels: what the edit panel (index 1) and the add panel (index 0) share.
    QWidget* panels[2] = {m_addPanel, m_editPanel};
    for (int i = 0; i < 2; ++i) {
        QWidget* p = panels[i];
        const int top = 720;
        Text2[i] = addBox(p, arrayName(QStringLiteral("Text2"), i), QStringLiteral("Intestazione della nuova colonna"),
                          4560, top, 4200);
        Combo3[i] = addList(p, arrayName(QStringLiteral("Combo3"), i), QStringLiteral("Formattazione di stampa"), 9000,
                            top, 3000);
        Check1[i] = new QCheckBox(QStringLiteral("Stampa totali di fine pagina"), p);
        Check1[i]->setObjectName(arrayName(QStringLiteral("Check1"), i));
        placeTwips(Check1[i], 120, 1440, 3600, 285);
        // Each panel's rounding options in a box of their own.
        auto* box = new QWidget(p);
        box->setObjectName(i == 0 ? QStringLiteral("Picture1") : QStringLiteral("Picture3"));
        placeTwips(box, 4560, 1380, 4200, 420);
        auto* caption = addText(box, QString(), QStringLiteral("Arrotondamento"), 60, 90, 1400, 240);
        static const char* const roundings[3] = {"No", "0,10", "1"};
        for (int k = 0; k < 3; ++k) {
            // Radio buttons exclude one another among the children of one parent, so each panel's
            // three need a parent of their own. Numbers 0 to 2 belong to the add panel and 3 to 5
            // to the edit panel: the edit panel's "0,10" is 3 * 1 + 1 = 4. elenco_Click and
            // Command1_Click rely on this numbering.
            const int index = 3 * i + k;
            arro[index] = new QRadioButton(QString::fromLatin1(roundings[k]), box);
            arro[index]->setObjectName(arrayName(QStringLiteral("arro"), index));
            // Read with what it rounds: "0,10" alone says nothing.
            arro[index]->setAccessibleName(caption->text() + QStringLiteral(": ") + QString::fromLatin1(roundings[k]));
            placeTwips(arro[index], 1500 + 900 * k, 60, 840, 285);
        }
        auto* font = addButton(p, arrayName(QStringLiteral("Command4"), i), QStringLiteral("Seleziona carattere"), 9000,
                               1380, 2400);
        connect(font, &QPushButton::clicked, this, [this, i] { Command4_Click(i); });
        connect(Text2[i], &TextBox::enterPressed, this, [this, i] { Combo3[i]->setFocus(); });
    }

    // The edit panel.
    panel3d3_4 = new DataLabel(QString(), m_editPanel);
    panel3d3_4->setObjectName(arrayName(QStringLiteral("panel3d3"), 4));
    placeTwips(panel3d3_4, 120, 60, 14200, 285);
    addText(m_editPanel, arrayName(QStringLiteral("panel3d3"), 0),
            QStringLiteral("Per modificare il contenuto della colonna utilizzare l'apposito selettore sottostante; per "
                           "eliminare la colonna clic sul bottone 'elimina'"),
            120, 360, 14200, 285);
    Combo1 = addList(m_editPanel, QStringLiteral("Combo1"), QStringLiteral("Contenuto della colonna"), 120, 720, 4200);
    static const char* const editButtons[3] = {"Conferma", "Annulla", "Elimina"};
    for (int k = 0; k < 3; ++k) {
        // k runs over 0, 1 and 2, giving the command numbers 2 for "Conferma", 3 for "Annulla" and
        // 4 for "Elimina".
        auto* b = addButton(m_editPanel, arrayName(QStringLiteral("Command1"), 2 + k),
                            QString::fromLatin1(editButtons[k]), 120 + 1920 * k, 1980, 1800);
        connect(b, &QPushButton::clicked, this, [this, k] { Command1_Click(2 + k); });
    }

    // The add panel.
    addText(m_addPanel, arrayName(QStringLiteral("Label3"), 0), QStringLiteral("La nuova colonna dovrà essere aggiunta"),
            120, 90, 3400, 285);
    // The side options in a box of their own, apart from the rounding options.
    auto* sideBox = new QWidget(m_addPanel);
    placeTwips(sideBox, 3600, 60, 2640, 285);
    static const char* const sides[2] = {"a sinistra", "a destra"};
    for (int k = 0; k < 2; ++k) {
        Option3d1[k] = new QRadioButton(QString::fromLatin1(sides[k]), sideBox);
        Option3d1[k]->setObjectName(arrayName(QStringLiteral("Option3d1"), k));
        Option3d1[k]->setAccessibleDescription(QStringLiteral("La nuova colonna dovrà essere aggiunta"));
        placeTwips(Option3d1[k], 1320 * k, 0, 1260, 285);
    }
    // The left side is chosen once, here. Opening the add panel resets its other fields but not
    // this one, so the side last picked stays selected for the next column.
    Option3d1[0]->setChecked(true);
    addText(m_addPanel, QStringLiteral("Label4"), QStringLiteral("della colonna"), 6300, 90, 1300, 285);
    nomecol = new DataLabel(QString(), m_addPanel);
    nomecol->setObjectName(QStringLiteral("nomecol"));
    nomecol->setAccessibleDescription(QStringLiteral("Colonna di riferimento"));
    placeTwips(nomecol, 7680, 90, 6600, 285);
    addText(m_addPanel, arrayName(QStringLiteral("Label3"), 1),
            QStringLiteral("Selezionate la colonna alla cui destra (o sinistra ) aggiungere la nuova colonna clickando "
                           "sulla griglia soprastante"),
            120, 390, 14200, 285);
    Combo2 = addList(m_addPanel, QStringLiteral("Combo2"), QStringLiteral("Contenuto della nuova colonna"), 120, 720,
                     4200);
    static const std::pair<int, const char*> addButtons[2] = {{8, "Conferma"}, {7, "Annulla"}};
    for (int k = 0; k < 2; ++k) {
        const int index = addButtons[k].first;
        auto* b = addButton(m_addPanel, arrayName(QStringLiteral("Command1"), index),
                            QString::fromLatin1(addButtons[k].second), 120 + 1920 * k, 1980, 1800);
        connect(b, &QPushButton::clicked, this, [this, index] { Command1_Click(index); });
    }

    // "Memorizza" and "Esci senza memorizzare".
    static const std::pair<int, const char*> saveButtons[2] = {{1, "Memorizza"}, {0, "Esci senza memorizzare"}};
    for (int k = 0; k < 2; ++k) {
        const int index = saveButtons[k].first;
        auto* b = addPictureButton(this, QStringLiteral("Image4"), QStringLiteral("command2"), index,
                                   QString::fromLatin1(saveButtons[k].second), 9600 + 2520 * k, PanelTop + PanelHeight + 120,
                                   2400, 420);
        // The pictures are Image4(2) and Image4(3).
        b->parentWidget()->setObjectName(arrayName(QStringLiteral("Image4"), 2 + k));
        connect(b, &QAbstractButton::clicked, this, [this, index] { command2_Click(index); });
    }
    store::addVersionLabel(this, GridLeft, PanelTop + PanelHeight + 240);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The timer is created stopped and Form_Load starts it, so the width check does not run before
    // a layout has been loaded.
    connect(Timer1, &QTimer::timeout, this, [this] { checkcol(); });
}

void zefxele::Form_Load()
{
    // The archive number has to be set before LoadReportLayout, which uses it for the archive's
    // definition records and for the path of the layout file. It is kept for the life of the
    // window, and a save uses the same number.
    m_nnn = store::CurrentArchive::instance().number();
    // Another archive becoming current closes the window as "Esci senza memorizzare" does.
    store::bindToCurrentArchive(this, [this] { command2_Click(0); });
    centreOnScreen();

    // The layout the card list window hands over in `attesa`, read once.
    QString handed;
    if (Form* list = WindowRegistry::find(QStringLiteral("zefelen")))
        if (auto* attesa = list->findChild<QLineEdit*>(QStringLiteral("attesa")))
            handed = attesa->text();
    // Anything that does not read as a positive number becomes "0", which stands for a new layout:
    // LoadReportLayout then takes no snapshot of a file, and SaveReportLayout writes without the
    // lock.
    const int number = ReportNumberValue(handed);
    m_layout.Number = number > 0 ? QString::number(number) : QStringLiteral("0");
    LoadReportLayout();

    m_state = Idle;
    for (QWidget* p : {m_mainPanel, m_editPanel, m_addPanel}) {
        QPalette white = p->palette();
        white.setColor(QPalette::Window, Qt::white);
        p->setPalette(white);
    }
    showPanel(m_mainPanel);
    show();
    // Four times a second the dragged widths are passed on to the layout. Starting it last means
    // that the grid and its widths are in place at the first tick.
    Timer1->start(250);
}

// Fills the window from the stored layout, at opening and again when the user takes another copy's
// version during a save. The lists are therefore cleared before they are filled, or a second call
// would double their entries.
void zefxele::LoadReportLayout()
{
    const int n = store::ArchiveNumberValue(m_nnn);
    const auto def = getRecord<store::ArchiveDefinition>(store::DirectoryChannel, n);
    const auto ext = getRecord<store::ArchiveDefinitionExt>(store::DirectoryExtChannel, n);

    for (QComboBox* list : Combo3) {
        list->clear();
        list->addItems(ReportFormatList());
    }
    Combo4->clear();
    Combo4->addItems(ReportSpacingList());

    // The file is noted for the later save before its layout is loaded. In the opposite order, a
    // version stored by another copy between the two steps would count as already seen and could
    // be overwritten without a question.
    if (const int number = reports::ReportNumberValue(m_layout.Number); number > 0) {
        m_file.setPath(reports::ReportLayoutPath(m_nnn, number));
        m_file.readNow();
    }
    m_layout = reports::LoadReportLayout(m_nnn, m_layout.Number);
    // Columns with gaps between them are closed up; a layout without any gets the column of a new one.
    CloseUpColumns(m_layout);

    Text1[0]->setText(trimBlanks(m_layout.Header[ReportTitle]));
    Text1[1]->setText(trimBlanks(m_layout.Header[ReportSubtitle]));
    Text3->setText(trimBlanks(m_layout.Header[ReferenceName]));
    {
        // Without the blocker, setChecked would emit toggled and build the grid here as well as at
        // the end of this method. The braces end the block at once, so the user's own clicks on
        // the box are heard again.
        const QSignalBlocker quiet(righe);
        righe->setChecked(Val(m_layout.Header[RowsPerCard]) == 2);
    }
    sepa->setChecked(Val(m_layout.Header[RowSeparator]) == 1);
    tota->setChecked(Val(m_layout.Header[TotalsRow]) == 1);
    Combo4->setCurrentIndex(ReportSpacingPosition(m_layout.Header[LineSpacing]));

    const QStringList contents = ReportContentList(def, ext);
    // Content codes count from 1 and the lists from 0. The blank entry in front lets a code index
    // the labels directly: code 3 is label 3, the entry at position 2 of Combo1 and Combo2. Code 0
    // gives a blank name.
    m_contentLabels = QStringList{QString()} + contents;
    for (QComboBox* list : {Combo1, Combo2}) {
        list->clear();
        list->addItems(contents);
    }
    BuildColumnGrid();
}

void zefxele::paintFixedCell(int row, int column)
{
    // A QTableWidget cell has no item until one is set, so the first paint after clearContents
    // creates it. BuildColumnGrid writes its headings into these items, and must therefore paint a
    // cell before setting its text.
    QTableWidgetItem* item = elenco->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        elenco->setItem(row, column, item);
    }
    const bool fixed = row == 0 || (row == 1 && righe->isChecked());
    item->setBackground(fixed ? FixedCell : QColor(Qt::white));
}

// Draws the grid anew from the layout and replaces the list of widths with it. Whatever adds or
// removes a column calls this afterwards, so that the column count, the widths and the cells agree
// again. The widths are held in twips and turned into pixels only for the table.
void zefxele::BuildColumnGrid()
{
    const bool twoRows = righe->isChecked();
    const ColumnGridView view = reports::BuildColumnGrid(m_layout, twoRows);
    m_widths = view.widths;
    m_columnCount = int(view.widths.size());
    elenco->clearContents();
    elenco->setColumnCount(m_columnCount);
    for (int c = 0; c < m_columnCount; ++c) {
        elenco->setColumnWidth(c, px(m_widths[size_t(c)]));
        for (int r = 0; r < GridRows; ++r)
            paintFixedCell(r, c);
        elenco->item(0, c)->setText(view.headings[c]);
        elenco->item(1, c)->setText(twoRows ? view.underHeadings[c] : QString());
    }
}

void zefxele::checkcol()
{
    // The width list and the table must describe the same columns before anything is written to
    // the layout; a mismatch skips this tick.
    if (m_widths.empty() || int(m_widths.size()) != elenco->columnCount())
        return;
    reports::checkcol(m_layout, m_widths);
    // The last column is set again from the list after the check, so the table shows the width the
    // list holds for it.
    elenco->setColumnWidth(int(m_widths.size()) - 1, px(m_widths.back()));
}

// Finds the column whose right edge lies within the grip of x, in viewport pixels, so horizontal
// scrolling is already counted in. An edge at 100 is caught from 97 to 103. Where two edges are
// that close together, the left one wins. The result -1 means that no border is near.
int zefxele::borderAt(int x) const
{
    for (int c = 0; c < elenco->columnCount(); ++c) {
        const int edge = elenco->columnViewportPosition(c) + elenco->columnWidth(c);
        if (std::abs(x - edge) <= BorderGrip)
            return c;
    }
    return -1;
}

bool zefxele::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != elenco->viewport())
        return Form::eventFilter(watched, event);
    // Dragging a column border changes the column's width; the grid shows it and checkcol reads it.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // The second press of a double click arrives as its own event type, so it is handled like a
    // press; otherwise a quick second grab at a border would not start a drag.
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(event);
        const int x = me->position().toPoint().x();
        const int column = me->button() == Qt::LeftButton ? borderAt(x) : -1;
        if (column < 0)
            break;
        m_dragColumn = column;
        m_dragStartX = x;
        m_dragStartWidth = elenco->columnWidth(column);
        // Consuming the press keeps the table from seeing it, so grabbing a border does not count
        // as a click on the cell and open the edit panel. The release that ends a drag is consumed
        // for the same reason.
        return true;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        const int x = me->position().toPoint().x();
        if (m_dragColumn >= 0) {
            // The width is worked out from where the drag began, not from the previous move, so no
            // rounding error builds up. A column 100 wide grabbed at 200 becomes 70 at 170. At 50
            // the sum would be -50, and the column stops at 2, wide enough to be grabbed again.
            const int width = std::max(NarrowestColumn, m_dragStartWidth + x - m_dragStartX);
            elenco->setColumnWidth(m_dragColumn, width);
            if (m_dragColumn < int(m_widths.size()))
                m_widths[size_t(m_dragColumn)] = twips(width);
            return true;
        }
        elenco->viewport()->setCursor(borderAt(x) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
        break;
    }
    case QEvent::MouseButtonRelease:
        if (m_dragColumn >= 0) {
            m_dragColumn = -1;
            return true;
        }
        break;
    default:
        break;
    }
    return Form::eventFilter(watched, event);
}

QString zefxele::contentName(const QString& content) const
{
    // A code outside the list, as after an archive has lost fields, gives a blank name instead of
    // reading past the labels.
    const int code = listValue(content, int(m_contentLabels.size()) - 1);
    return code >= 0 ? m_contentLabels[code] : QString();
}

void zefxele::showPanel(QWidget* panel)
{
    for (QWidget* p : {m_mainPanel, m_editPanel, m_addPanel})
        p->setVisible(p == panel);
}

// What a click does depends on the state. Idle opens the edit panel on the clicked cell,
// AddStarting prepares the add panel, Adding only moves the reference column, and Editing ignores
// the click so that entries in progress are not lost.
void zefxele::elenco_Click(int row, int column)
{
    switch (m_state) {
    case Idle: {
        m_state = Editing;
        m_selectedPosition = column + 1;
        // With two rows, a click below the first row counts as the second; with one row, any click
        // counts as the first. A click on row 7, column 2 of a two-row layout gives position 3 and
        // row 1, hence slot 3 + ReportFirstRowSlots: the under-column slots follow the first
        // row's.
        m_selectedRow = righe->isChecked() ? std::min(row, 1) : 0;
        const int s = m_selectedPosition + ReportFirstRowSlots * m_selectedRow;
        elenco->setCurrentCell(m_selectedRow, column);
        elenco->item(m_selectedRow, column)->setBackground(EditedCell);
        showPanel(m_editPanel);
        panel3d3_4->setText(QStringLiteral("La colonna selezionata è stata programmata per stampare il campo ") +
                            quoted(contentName(m_layout.slot(s, ColumnContent))));
        // The upper limit is the count itself, not the count less one, because the stored code
        // starts at 1. Code 3 selects entry 2; code 0 or an unknown code leaves the list without a
        // selection.
        const int content = listValue(m_layout.slot(s, ColumnContent), Combo1->count());
        Combo1->setCurrentIndex(content > 0 ? content - 1 : -1);
        Text2[1]->setText(m_layout.slot(s, ColumnHeading));
        Combo3[1]->setCurrentIndex(listValue(m_layout.slot(s, ColumnNumberFormat), Combo3[1]->count() - 1));
        Check1[1]->setChecked(Val(m_layout.slot(s, ColumnSummed)) == 1);
        const double rounding = Val(m_layout.slot(s, ColumnRounding));
        // Stored rounding 0 is "No", 1 is "0,10" and any other value is "1". The lambda in
        // Command1_Click writes 0, 1 and 2 in the same order.
        arro[rounding == 0 ? 3 : rounding == 1 ? 4 : 5]->setChecked(true);
        const QString font = m_layout.slot(s, ColumnFont);
        const QString size = m_layout.slot(s, ColumnFontSize);
        // A slot without a font or size starts from Arial 9, the same values a new column gets.
        // These four texts are name, size, bold and italic; they wait here until "Conferma" and
        // are dropped by "Annulla".
        m_fontChoice = {trimBlanks(font).isEmpty() ? QStringLiteral("Arial") : font,
                        Val(size) == 0 ? QStringLiteral("9") : size, m_layout.slot(s, ColumnBold), QStringLiteral("0")};
        Text2[1]->setFocus();
        break;
    }
    case AddStarting:
        m_state = Adding;
        m_selectedPosition = 1;
        m_selectedRow = 0;
        nomecol->setText(quoted(contentName(m_layout.slot(1, ColumnContent))));
        Combo2->setCurrentIndex(0);
        Text2[0]->clear();
        Combo3[0]->setCurrentIndex(0);
        Check1[0]->setChecked(false);
        arro[0]->setChecked(true);
        m_fontChoice = {QStringLiteral("Arial"), QStringLiteral("9"), QStringLiteral("0"), QStringLiteral("0")};
        Text2[0]->setFocus();
        break;
    case Adding:
        m_selectedPosition = column + 1;
        nomecol->setText(quoted(contentName(m_layout.slot(m_selectedPosition, ColumnContent))));
        break;
    case Editing:
        break;
    }
}

// Runs the buttons of the three panels. Each case first checks the state, so a command that does
// not fit the current panel does nothing. The layout changes only in cases 2, 4 and 8; the others
// just move between panels.
void zefxele::Command1_Click(int index)
{
    const int s = m_selectedPosition + ReportFirstRowSlots * m_selectedRow;
    // The selected cell gets the fixed colour back without a test, because a selection lies in a
    // heading row: row 0, or row 1 when the layout prints two rows.
    const auto endEdit = [this] {
        m_state = Idle;
        showPanel(m_mainPanel);
        if (QTableWidgetItem* item = elenco->item(m_selectedRow, m_selectedPosition - 1))
            item->setBackground(FixedCell);
    };
    const auto rounding = [this](int first) {
        return arro[first]->isChecked() ? QStringLiteral("0") : arro[first + 1]->isChecked() ? QStringLiteral("1")
                                                                                              : QStringLiteral("2");
    };
    switch (index) {
    case 2:  // the edit panel's "Conferma"
        if (m_state != Editing)
            return;
        if (QTableWidgetItem* item = elenco->item(m_selectedRow, m_selectedPosition - 1))
            item->setText(Text2[1]->text());
        // List position plus one gives the content code, so entry 2 is stored as 3. With nothing
        // selected the index is -1 and the code becomes 0.
        m_layout.slot(s, ColumnContent) = QLatin1Char(' ') + QString::number(std::max(Combo1->currentIndex(), -1) + 1);
        m_layout.slot(s, ColumnHeading) = Text2[1]->text();
        m_layout.slot(s, ColumnFont) = m_fontChoice[0];
        m_layout.slot(s, ColumnFontSize) = m_fontChoice[1];
        m_layout.slot(s, ColumnBold) = m_fontChoice[2];
        m_layout.slot(s, ColumnRounding) = rounding(3);
        m_layout.slot(s, ColumnSummed) = Check1[1]->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        m_layout.slot(s, ColumnNumberFormat) = QString::number(Combo3[1]->currentIndex());
        // A cell under a column gets the width of every such cell the editor makes: the one under the column
        // of a new layout has none and would print nothing.
        if (m_selectedRow == 1 && !(Val(m_layout.slot(s, ColumnWidth)) > 0))
            m_layout.slot(s, ColumnWidth) = QStringLiteral("10");
        endEdit();
        break;
    case 3:  // the edit panel's "Annulla"
        if (m_state == Editing)
            endEdit();
        break;
    case 4: {  // "Elimina": the whole column position, whichever row was clicked
        if (m_state != Editing)
            return;
        if (m_columnCount <= 1) {
            msgBox(QStringLiteral("Non è possibile eliminare l'unica colonna definita"), Buttons::Ok, Icon::Critical,
                   Attenzione);
            return;
        }
        // The question names the content of the first row even when the under-column cell was
        // clicked, since the whole position goes.
        const QString name = contentName(m_layout.slot(m_selectedPosition, ColumnContent));
        if (msgBox(QStringLiteral("Confermi l'eliminazione della colonna ") + quoted(name), Buttons::YesNo,
                   Icon::Question, Attenzione) != Answer::Yes)
            return;
        DeleteColumn(m_layout, m_selectedPosition);
        // endEdit is not needed here: BuildColumnGrid below recreates the cells, and the highlight
        // goes with the old ones.
        m_state = Idle;
        showPanel(m_mainPanel);
        BuildColumnGrid();
        break;
    }
    case 5:  // "Aggiungi colonna"
        if (m_state != Idle)
            return;
        if (m_columnCount > 19) {
            msgBox(QStringLiteral("Non è possibile aggiungere altre colonne"), Buttons::Ok, Icon::Critical, Attenzione);
            return;
        }
        m_state = AddStarting;
        showPanel(m_addPanel);
        m_selectedPosition = 1;
        m_selectedRow = 0;
        elenco->setCurrentCell(0, 0);
        // setCurrentCell does not emit cellClicked, so the click is made by hand. It takes the
        // state from AddStarting to Adding, with the first column as reference; without it the
        // panel would stay unfilled and its "Conferma" and "Annulla" would do nothing.
        elenco_Click(0, 0);
        break;
    case 7:  // the add panel's "Annulla"
        if (m_state != Adding)
            return;
        m_state = Idle;
        showPanel(m_mainPanel);
        break;
    case 8: {  // the add panel's "Conferma"
        if (m_state != Adding || reports::ColumnCount(m_layout) >= ReportFirstRowSlots)
            return;
        // The new column takes position p. With column 3 as reference, "a sinistra" gives 3, the
        // place of the reference itself, and "a destra" gives 4.
        const int p = m_selectedPosition + (Option3d1[1]->isChecked() ? 1 : 0);
        NewColumn values;
        values.content = QString::number(std::max(Combo2->currentIndex(), -1) + 1);
        values.heading = Text2[0]->text();
        values.font = m_fontChoice[0];
        values.fontSize = m_fontChoice[1];
        values.bold = m_fontChoice[2];
        values.rounding = rounding(0);
        values.summed = Check1[0]->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        values.format = QString::number(Combo3[0]->currentIndex());
        InsertColumn(m_layout, p, values);
        m_state = Idle;
        showPanel(m_mainPanel);
        BuildColumnGrid();
        break;
    }
    default:
        break;
    }
}

// The index is not needed: only one column panel is open at a time, and both share m_fontChoice.
// The choice reaches the layout with that panel's "Conferma".
void zefxele::Command4_Click(int)
{
    platform::FontChoice prepared;
    prepared.name = m_fontChoice[0];
    prepared.size = Val(m_fontChoice[1]);
    prepared.bold = m_fontChoice[2] == QLatin1String("1");
    prepared.italic = m_fontChoice[3] == QLatin1String("1");
    const auto chosen = fontDialog(prepared, QStringLiteral("Seleziona il tipo di carattere"));
    if (!chosen || trimBlanks(chosen->name).isEmpty())
        return;  // the column keeps its font
    m_fontChoice[0] = chosen->name;
    // A size of 0 or less from the dialog leaves the previous size in place, while name, bold and
    // italic are taken over.
    if (chosen->size > 0)
        m_fontChoice[1] = platform::NumberText(chosen->size);
    m_fontChoice[2] = chosen->bold ? QStringLiteral("1") : QStringLiteral("0");
    m_fontChoice[3] = chosen->italic ? QStringLiteral("1") : QStringLiteral("0");
}

// Returns true only when the layout was written, which is the caller's signal to close the window.
bool zefxele::SaveReportLayout()
{
    // A layout that exists is written under its file's lock: another copy's layout stored since this one was
    // read is asked about.
    const int number = reports::ReportNumberValue(m_layout.Number);
    // A new layout has no file to compare with, and a path other than the one noted at loading
    // means the snapshot belongs to a different file. Both are written directly.
    if (number <= 0 || m_file.path() != reports::ReportLayoutPath(m_nnn, number))
        return reports::SaveReportLayout(m_nnn, m_layout);
    const auto stored = m_file.storeBy([this] { return reports::SaveReportLayout(m_nnn, m_layout); }, windowTitle());
    // The user preferred the other copy's version, so the window reloads it and the edits made
    // here are gone. The result is false, which keeps the window open on the reloaded layout.
    if (stored == platform::GuardedFile::Stored::TakeOther)
        LoadReportLayout();
    return stored == platform::GuardedFile::Stored::Written;
}

void zefxele::command2_Click(int index)
{
    // Leaving without saving needs no undo, because confirmed edits have changed only the layout
    // in memory. A change of the current archive ends here too.
    if (index == 0) {
        unload();
        return;
    }
    // The widths of the columns in use: a width below 0 that a damaged file left in an unused slot takes
    // nothing off them.
    double sum = 0;
    for (int c = 1; c <= ReportFirstRowSlots; ++c)
        sum += std::max(0.0, Val(m_layout.slot(c, ColumnWidth)));
    // The sheet counts as 100, and exactly 100 still fits. Only the first row is added up, because
    // the cells under the columns share its space: 60 + 40 passes, 60 + 41 is refused.
    if (sum > 100) {
        msgBox(QStringLiteral("Il la dimensione delle colonne è superiore alle dimensioni del foglio: restringere "
                              "qualche colonna!"),
               Buttons::Ok, Icon::Critical, Attenzione);
        return;
    }
    if (trimBlanks(Text3->text()).isEmpty()) {
        msgBox(QStringLiteral("Non è stato definito il nome di riferimento del prospetto!"), Buttons::Ok,
               Icon::Critical, Attenzione);
        Text3->setFocus();
        return;
    }
    // Column slots are already up to date from the panels, but the header fields live in the
    // controls until now. They are copied after both checks, so a refused save leaves the layout's
    // header as it was.
    m_layout.Header[ReferenceName] = Text3->text();
    m_layout.Header[ReportTitle] = Text1[0]->text();
    m_layout.Header[ReportSubtitle] = Text1[1]->text();
    m_layout.Header[RowsPerCard] = righe->isChecked() ? QStringLiteral("2") : QStringLiteral("1");
    m_layout.Header[RowSeparator] = sepa->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    m_layout.Header[TotalsRow] = tota->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    m_layout.Header[LineSpacing] = QString::number(Combo4->currentIndex());
    // A refused or failed save keeps the window open with its edits.
    if (!SaveReportLayout())
        return;
    unload();
}
