/*
 * Runs the agenda window, which shows the month list, the planning calendar or the appointment
 * editor in the same place. ShownDate decides the month: handlers that change it set the title,
 * rebuild the month index and fill the view, in that order, because both views are drawn from the
 * index. The bar's buttons change meaning with their captions, and a click is carried out by slot
 * and caption together. The editor keeps the record as it was read and hands it back to the file
 * with the new one, so that a change made elsewhere can be reported instead of overwritten.
 */
#include "zefage.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>

#include "AgendaPrinting.h"
#include "MonthViews.h"
#include "platform/Busy.h"
#include "platform/Clock.h"
#include "platform/AccessKeys.h"
#include "platform/Controls.h"
#include "platform/LockFiles.h"
#include "platform/Messages.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/RecordChannels.h"
#include "store/ArchiveStore.h"
#include "store/FormParts.h"
#include "store/PrintSettings.h"

using namespace platform;

namespace {

// Position and size in twips, shared by the list, the calendar and the editor, which lie on top of
// one another.
constexpr int PanelLeft = 240;
constexpr int PanelTop = 420;
constexpr int PanelWidth = 14415;
constexpr int PanelHeight = 6435;
constexpr int ListMinimumRows = 28;  // the heading included
// The hidden column that carries the appointment number from fillList to elenco_Click.
constexpr int NumberColumn = 6;
constexpr int CalendarRowHeight = 1025;

const QColor LightOrange(255, 192, 128);
const QColor LightGrey(204, 204, 204);
const QColor BoxBackground(235, 247, 254);

// The bar's slots in caption order, and where each stands.
constexpr int Slots[5] = {0, 1, 2, 5, 6};
// Indexed by slot, not by caption order: the fourth caption belongs to slot 5 and stands at 2760.
// Slots 3 and 4 have no button, so their zeros are not used.
constexpr int SlotLeft[7] = {13560, 12360, 360, 0, 0, 2760, 1560};

// copi_Click compares the button's text with these words, so a caption changed here must be
// changed there too. An empty caption hides its slot.
const char* const ListCaptions[5] = {"Fine lavoro", "Stampa", "Nuovo", "Compatta", "Planning"};
const char* const EditorCaptions[5] = {"Annulla", "Memorizza", "Elimina", "", ""};
const char* const NewEditorCaptions[5] = {"Annulla", "Memorizza", "", "", ""};
const char* const PlanningCaptions[5] = {"Indietro", "", "", "", ""};

// The months are in capitals because "mm" means minutes in Qt's formats.
const QString DateFormat = QStringLiteral("dd/MM/yyyy");

}  // namespace

// Builds and connects the widgets without opening the agenda file; the grid columns, the lists and
// the first month follow in Form_Load.
zefage::zefage(QWidget* parent) : Form(QStringLiteral("zefage"), parent), m_file(store::AgendaChannel)
{
    setWindowTitle(QStringLiteral("Agenda"));
    resizeTwips(14910, 8520);

    // The widgets made here get a parent, so Qt deletes them with the window and the destructor
    // has nothing to do.
    elenco = new QTableWidget(this);
    elenco->setObjectName(QStringLiteral("elenco"));
    elenco->setAccessibleName(QStringLiteral("Appuntamenti del mese"));
    placeTwips(elenco, PanelLeft, PanelTop, PanelWidth, PanelHeight);
    elenco->setEditTriggers(QAbstractItemView::NoEditTriggers);
    elenco->setSelectionMode(QAbstractItemView::NoSelection);
    elenco->setWordWrap(false);
    elenco->verticalHeader()->hide();
    elenco->horizontalHeader()->setSectionsClickable(false);
    elenco->horizontalHeader()->setHighlightSections(false);
    // Lets eventFilter treat Enter in the grid as a click on the current row.
    elenco->installEventFilter(this);
    // The grid counts rows from 0, elenco_Click from 1.
    connect(elenco, &QTableWidget::cellClicked, this, [this](int row, int) { elenco_Click(row + 1); });

    planning = new QTableWidget(this);
    planning->setObjectName(QStringLiteral("planning"));
    planning->setAccessibleName(QStringLiteral("Calendario del mese"));
    placeTwips(planning, PanelLeft, PanelTop, PanelWidth, PanelHeight);
    planning->setEditTriggers(QAbstractItemView::NoEditTriggers);
    planning->setSelectionMode(QAbstractItemView::NoSelection);
    planning->verticalHeader()->hide();
    planning->horizontalHeader()->setSectionsClickable(false);
    planning->horizontalHeader()->setHighlightSections(false);
    planning->installEventFilter(this);
    // Only the row is shifted to count from 1; the column stays as the grid counts it.
    connect(planning, &QTableWidget::cellClicked, this, [this](int row, int column) { planning_Click(row + 1, column); });

    // The appointment editor.
    app = new QGroupBox(QStringLiteral("Definizione appuntamento"), this);
    app->setObjectName(QStringLiteral("app"));
    placeTwips(app, PanelLeft, PanelTop, PanelWidth, PanelHeight);
    app->setAutoFillBackground(true);
    QPalette framePalette = app->palette();
    framePalette.setColor(QPalette::Window, Qt::white);
    framePalette.setColor(QPalette::WindowText, QColor(192, 0, 0));
    app->setPalette(framePalette);

    auto boxPalette = [](QWidget* w) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, BoxBackground);
        p.setColor(QPalette::Button, BoxBackground);
        p.setColor(QPalette::WindowText, Qt::black);
        p.setColor(QPalette::Text, Qt::black);
        w->setPalette(p);
    };
    auto caption = [this, &boxPalette](int index, const QString& text, QWidget* buddy, int left, int top, int width) {
        QLabel* l = addCaption(app, text, buddy, left, top, width, 255);
        l->setObjectName(arrayName(QStringLiteral("Label1"), index));
        boxPalette(l);
        return l;
    };

    static const int boxTops[3] = {360, 900, 1260};
    for (int i = 0; i < 3; ++i) {
        // 50 is the size of the record's Description, Place and Reference, which these boxes fill
        // in this order; the notes below have the 500 of Notes.
        Text1[i] = new TextBox(app, 50);
        Text1[i]->setObjectName(arrayName(QStringLiteral("Text1"), i));
        placeTwips(Text1[i], 5580, boxTops[i], 8595, 315);
        boxPalette(Text1[i]);
        // Enter walks down the three boxes and then into the notes.
        connect(Text1[i], &TextBox::enterPressed, this, [this, i] {
            if (i < 2)
                Text1[i + 1]->setFocus();
            else
                notes->setFocus();
        });
    }
    caption(0, QStringLiteral("Descrizione appuntamento o ricorrenza"), Text1[0], 180, 420, 3735);
    caption(1, QStringLiteral("Luogo"), Text1[1], 4320, 960, 615);
    caption(2, QStringLiteral("Riferimento"), Text1[2], 4320, 1320, 1095);

    text = new QDateEdit(app);
    text->setObjectName(QStringLiteral("text"));
    text->setDisplayFormat(DateFormat);
    text->setCalendarPopup(true);
    // Years of four digits keep the date text at ten characters, which the cutting by position in
    // SaveAppointment and ShownDate needs.
    text->setDateRange(QDate(1000, 1, 1), QDate(9999, 12, 31));
    placeTwips(text, 5580, 1800, 1395, 315);
    boxPalette(text);
    caption(3, QStringLiteral("Data"), text, 4320, 1860, 555);

    for (int i = 0; i < 2; ++i) {
        Combo1[i] = new QComboBox(app);
        Combo1[i]->setObjectName(arrayName(QStringLiteral("Combo1"), i));
        placeTwips(Combo1[i], 5580, i == 0 ? 2220 : 2640, 1035, 285);
        boxPalette(Combo1[i]);
        // This signal comes from the user's choice and not from setCurrentIndex, so loading an
        // appointment does not shift its times.
        connect(Combo1[i], &QComboBox::activated, this, [this, i] { Combo1_Click(i); });
    }
    caption(4, QStringLiteral("Ora inizio"), Combo1[0], 4320, 2280, 1095);
    caption(5, QStringLiteral("Ora fine"), Combo1[1], 4320, 2700, 1095);

    Combo2 = new QComboBox(app);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    placeTwips(Combo2, 5580, 3060, 5295, 285);
    boxPalette(Combo2);
    caption(7, QStringLiteral("Ricorrenza"), Combo2, 4320, 3120, 1095);

    notes = new NotesBox(app, 500);
    // Carries the name of a fourth Text1 but is a member of its own, so loops over Text1 do not
    // reach it and the notes are filled and cleared separately.
    notes->setObjectName(arrayName(QStringLiteral("Text1"), 3));
    notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    placeTwips(notes, 5580, 3600, 8595, 2355);
    boxPalette(notes);
    notes->installEventFilter(this);
    caption(6, QStringLiteral("Annotazioni"), notes, 4320, 3660, 1155);

    struct Rule {
        const char* name;
        int y, x1, x2;
    };
    // Each rule has its height, then its left and right ends; the width is the difference, 14280 -
    // 180 = 14100 twips for the first.
    static const Rule rules[3] = {{"Line1", 780, 180, 14280}, {"Line2", 1680, 180, 14220}, {"Line3", 3480, 180, 14220}};
    for (const Rule& r : rules) {
        auto* line = new QFrame(app);
        line->setObjectName(QString::fromLatin1(r.name));
        line->setFrameShape(QFrame::NoFrame);
        line->setAutoFillBackground(true);
        QPalette p = line->palette();
        p.setColor(QPalette::Window, LightOrange);
        line->setPalette(p);
        placeTwips(line, r.x1, r.y, r.x2 - r.x1, 15);
    }

    // The navigation strip.
    xoggi = new QWidget(this);
    xoggi->setObjectName(QStringLiteral("xoggi"));
    placeTwips(xoggi, 300, 7200, 3915, 495);
    static const char* const navigation[3] = {"<<", ">>", "Oggi"};
    static const char* const navigationNames[3] = {"Mese precedente", "Mese successivo", "Oggi"};
    // Left edge and width of each button.
    static const int navigationPlace[3][2] = {{60, 435}, {2760, 435}, {3240, 555}};
    for (int i = 0; i < 3; ++i) {
        Command1[i] = new QPushButton(QString::fromLatin1(navigation[i]), xoggi);
        Command1[i]->setObjectName(arrayName(QStringLiteral("Command1"), i));
        Command1[i]->setAccessibleName(QString::fromLatin1(navigationNames[i]));
        placeTwips(Command1[i], navigationPlace[i][0], 60, navigationPlace[i][1], 315);
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    doggi = new DataLabel(QString(), xoggi);
    doggi->setObjectName(QStringLiteral("doggi"));
    doggi->setAccessibleDescription(QStringLiteral("Mese mostrato"));
    doggi->setAlignment(Qt::AlignCenter);
    doggi->setAutoFillBackground(true);
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPointSize(12);
    titleFont.setBold(true);
    doggi->setFont(titleFont);
    QPalette titlePalette = doggi->palette();
    titlePalette.setColor(QPalette::Window, QColor(0, 0, 128));
    titlePalette.setColor(QPalette::WindowText, QColor(255, 255, 0));
    doggi->setPalette(titlePalette);
    placeTwips(doggi, 540, 60, 2115, 315);

    // The button bar.
    for (int k = 0; k < 5; ++k) {
        // k follows the captions and slot the places on the bar. The click handler captures slot,
        // the number copi_Click switches on.
        const int slot = Slots[k];
        copi[slot] = addPictureButton(this, QStringLiteral("bottone"), QStringLiteral("copi"), slot,
                                      QString::fromUtf8(ListCaptions[k]), SlotLeft[slot] - 60, 8010, 1155, 390);
        connect(copi[slot], &QAbstractButton::clicked, this, [this, slot] { copi_Click(slot); });
    }

    store::addVersionLabel(this, 13740, 60);
}

zefage::~zefage() = default;

// Shows the window, sets up both grids and loads the current month. Editor and calendar start
// hidden, because the handlers read from these widgets which view is active.
void zefage::Form_Load()
{
    centreOnScreen();
    show();
    TimeListGuard = false;

    moveTwips(elenco, PanelLeft, PanelTop);
    moveTwips(app, PanelLeft, PanelTop);
    app->hide();
    moveTwips(planning, PanelLeft, PanelTop);
    planning->hide();

    PRINT::caricaparametri();

    // The list: date, times, description and place across the grid, the appointment number out of sight.
    elenco->setColumnCount(7);
    elenco->setHorizontalHeaderLabels({QStringLiteral("Data"), QStringLiteral("Orario"),
                                       QStringLiteral("Appuntamento"), QStringLiteral("Luogo"), QString(), QString(),
                                       QString()});
    // Starts with 340 twips kept free and adds the three fixed columns as the grid really made
    // them; the place column takes the rest of the width.
    int sum = px(340);
    static const int widths[3] = {1800, 1100, 5000};
    for (int c = 0; c < 4; ++c) {
        elenco->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        elenco->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
        if (c < 3) {
            elenco->setColumnWidth(c, px(widths[c]));
            sum += elenco->columnWidth(c);
        } else {
            elenco->setColumnWidth(c, elenco->width() - sum);
        }
    }
    for (int c = 4; c < 7; ++c)
        elenco->setColumnHidden(c, true);
    // The rows share the grid's height under the heading row, so that the rows a month always lists show
    // whole; a longer month scrolls, and its rows end whole at the grid's foot.
    QHeaderView* rowHeader = elenco->verticalHeader();
    const int rowsRoom = elenco->height() - 2 * elenco->frameWidth() - elenco->horizontalHeader()->sizeHint().height();
    // The minimum of 28 counts the heading, so the room is divided by 27. A row is never lower
    // than its text plus 2 pixels; when that limit applies, fewer than 27 rows may fit.
    const int rowHeight = qMax(elenco->fontMetrics().height() + 2, rowsRoom / (ListMinimumRows - 1));
    // Keeps the header's own minimum from lying above the row height chosen here.
    rowHeader->setMinimumSectionSize(qMin(rowHeader->minimumSectionSize(), rowHeight));
    rowHeader->setSectionResizeMode(QHeaderView::Fixed);
    rowHeader->setDefaultSectionSize(rowHeight);
    wholeRowsAboveScrollBar(elenco);

    // The calendar: Monday first.
    planning->setColumnCount(7);
    planning->setRowCount(6);
    // 14415 / 7 is 2059 in whole numbers, less 10 gives 2049 twips for each column.
    const int w = px(PanelWidth / 7 - 10);
    for (int c = 0; c < 7; ++c) {
        // Column c stands for weekday c + 1, the same Monday-first order in which CalendarOf fills
        // its cells.
        auto* heading = new QTableWidgetItem(agenda::WeekdayName(c + 1));
        heading->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        planning->setHorizontalHeaderItem(c, heading);
        planning->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
        planning->setColumnWidth(c, w);
    }
    planning->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Six rows of 1025 take 6150 of the panel's 6435 twips and leave 285 for the heading.
    for (int r = 0; r < 6; ++r)
        planning->setRowHeight(r, px(CalendarRowHeight));

    // ShownDate moves with the user's choices, while TodayDate keeps the day of loading for "Oggi"
    // and for the return to the current month.
    ShownDate = Clock::dateText(Clock::today());
    TodayDate = ShownDate;

    MonthTitle();
    // The file must be open before the index is built from it, and the index built before the view
    // is filled.
    OpenAgendaFile();
    FillTimeLists();
    BuildMonthIndex();
    FillAgendaView();
}

void zefage::closeWithoutWriting() { unload(); }

void zefage::closeEvent(QCloseEvent* event)
{
    Form::closeEvent(event);
    // A close that was refused leaves the window in use, so the file may be closed only after an
    // accepted one.
    if (event->isAccepted())
        m_file.close();
}

void zefage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(214, 226, 240));
    g.setColorAt(1, QColor(160, 182, 210));
    p.fillRect(rect(), g);
}

// Watches the notes and both grids. Returning true swallows the key; Enter in a grid without a
// current row goes on to the form like any other key.
bool zefage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (enter && watched == notes)
            return true;  // the notes take no line break from Enter
        if (enter && watched == elenco && elenco->currentRow() >= 0) {
            elenco_Click(elenco->currentRow() + 1);
            return true;
        }
        if (enter && watched == planning && planning->currentRow() >= 0) {
            planning_Click(planning->currentRow() + 1, planning->currentColumn());
            return true;
        }
    }
    return Form::eventFilter(watched, event);
}

void zefage::OpenAgendaFile() { m_file.open(Paths::dataFile(agenda::AgendaFileName)); }

// Cuts month and year out of ShownDate, 3 and 2024 for "05/03/2024", and replaces the whole index.
// It has to run after a change of the shown month or of the file, since the views do not read the
// file themselves.
void zefage::BuildMonthIndex()
{
    const int year = QStringView(ShownDate).mid(6, 4).toInt();
    const int month = QStringView(ShownDate).mid(3, 2).toInt();
    m_index = m_file.buildMonthIndex(year, month);
}

void zefage::MonthTitle() { doggi->setText(agenda::MonthTitleOf(ShownDate)); }

// Gives both time lists 48 entries from "00:00" to "23:30". The leading zeros make comparing texts
// the same as comparing times, which Combo1_Click relies on.
void zefage::FillTimeLists()
{
    QStringList times;
    for (int h = 0; h < 24; ++h)
        for (int m : {0, 30})
            times << QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
    for (QComboBox* list : Combo1) {
        list->clear();
        list->addItems(times);
    }
    Combo2->clear();
    // The position of an entry is the recurrence code stored in the record, so the order must not
    // change.
    Combo2->addItems({QStringLiteral("Una sola volta"), QStringLiteral("Tutti i mesi"), QStringLiteral("Tutti gli anni")});
}

void zefage::FillAgendaView()
{
    // isHidden tells what hide() and show() last asked for, whether or not the window itself is
    // visible. Callers therefore switch the grids before they call this.
    if (planning->isHidden())
        fillList();
    else
        fillCalendar();
}

void zefage::fillList()
{
    elenco->setUpdatesEnabled(false);
    // Removes the old appointment numbers too, so that a row beyond the new entries cannot open an
    // appointment of the month shown before.
    elenco->clearContents();
    const std::vector<agenda::ListRow> rows = agenda::ListRows(m_index, ShownDate);
    const int n = int(rows.size());
    // 5 entries give max(6, 28) - 1 = 27 rows, 40 entries give 40.
    elenco->setRowCount(qMax(n + 1, ListMinimumRows) - 1);
    const QBrush marked(LightOrange);
    for (int i = 0; i < n; ++i) {
        const agenda::ListRow& row = rows[size_t(i)];
        const QString cells[4] = {row.date, row.times, row.description, row.place};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem;
            setListCellText(item, cells[c]);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            if (row.marked)
                item->setBackground(marked);
            elenco->setItem(i, c, item);
        }
        elenco->setItem(i, NumberColumn, new QTableWidgetItem(QString::number(row.number)));
    }
    // Counts the heading as a row, so the last filled row is ListRowCount - 1 when counted from 1.
    ListRowCount = n + 1;
    showFillerRowsToFoot(elenco);
    elenco->setUpdatesEnabled(true);
}

void zefage::fillCalendar()
{
    const agenda::MonthCalendar cells = agenda::CalendarOf(ShownDate, m_index);
    QFont dayFont = planning->font();
    dayFont.setPointSize(24);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 7; ++c) {
            const agenda::CalendarCell& cell = cells[size_t(r)][size_t(c)];
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            // Cells before the 1st and after the last day get no text, and planning_Click takes
            // that as no day.
            if (cell.day == 0) {
                item->setBackground(LightGrey);
            } else {
                item->setText(QString::number(cell.day));
                item->setFont(dayFont);
                item->setForeground(cell.sunday ? QColor(255, 0, 0) : QColor(Qt::black));
                item->setBackground(cell.appointments ? LightOrange : QColor(Qt::white));
            }
            // The table takes the item over and deletes the one it held in this cell.
            planning->setItem(r, c, item);
        }
}

void zefage::Command1_Click(int index)
{
    if (index == 0 || index == 1) {
        // From December, 12 + 1 = 13 wraps to January of the next year; from January, 1 - 1 = 0
        // wraps to December of the year before.
        int m = QStringView(ShownDate).mid(3, 2).toInt() + (index == 0 ? -1 : 1);
        int y = QStringView(ShownDate).mid(6, 4).toInt();
        if (m < 1) {
            m = 12;
            --y;
        } else if (m > 12) {
            m = 1;
            ++y;
        }
        if (y < 1000 || y > 9999)
            return;  // the years the date picker takes
        // Lands on the 1st, which every month has; keeping a 31st could name a day the new month
        // lacks.
        ShownDate = QStringLiteral("01/%1/%2").arg(m, 2, 10, QLatin1Char('0')).arg(y, 4, 10, QLatin1Char('0'));
        // From the third character on, both texts read "/mm/yyyy". Back in the current month the
        // shown day is today again, so today's rows are the marked ones.
        if (QStringView(ShownDate).mid(2) == QStringView(TodayDate).mid(2))
            ShownDate = TodayDate;
    } else if (index == 2) {
        ShownDate = TodayDate;
    } else {
        return;
    }
    MonthTitle();
    BuildMonthIndex();
    FillAgendaView();
}

void zefage::planning_Click(int row, int column)
{
    const QTableWidgetItem* item = planning->item(row - 1, column);
    const int d = item ? int(Val(item->text())) : 0;
    if (d <= 0)
        return;
    // Replaces only the two day characters: with "01/03/2024" shown, a click on 15 gives
    // "15/03/2024".
    ShownDate = QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0')) + ShownDate.mid(2);
    MonthTitle();
    setCaptions(ListCaptions);
    xoggi->show();
    elenco->show();
    // Must come before FillAgendaView, which would otherwise fill the calendar again instead of
    // the list.
    planning->hide();
    BuildMonthIndex();
    FillAgendaView();
}

// Taking the array by reference fixes its length, so a caption set with fewer than five entries
// does not compile.
void zefage::setCaptions(const char* const (&captions)[5])
{
    for (int k = 0; k < 5; ++k) {
        PictureButton* b = copi[Slots[k]];
        const QString c = QString::fromUtf8(captions[k]);
        b->setText(c);
        b->setAccessibleName(c);
        // A slot without a caption has no action: its picture goes too.
        b->parentWidget()->setVisible(!c.isEmpty());
    }
}

// Does not refill the list: after "Annulla" it returns with the rows it had, and saving and
// deleting refill it themselves.
void zefage::showListView()
{
    xoggi->show();
    setCaptions(ListCaptions);
    elenco->show();
    app->hide();
}

// fromList decides whether "Elimina" is offered, since a new appointment has no record to delete
// yet.
void zefage::showEditor(bool fromList)
{
    xoggi->hide();
    setCaptions(fromList ? EditorCaptions : NewEditorCaptions);
    elenco->hide();
    app->show();
}

void zefage::elenco_Click(int row)
{
    // While the editor is open or the list is out of view a click must do nothing, or it would
    // replace what is being typed.
    if (row < 1 || !app->isHidden() || elenco->isHidden())
        return;
    const QTableWidgetItem* item = elenco->item(row - 1, NumberColumn);
    const double k = item ? Val(item->text()) : 0;
    if (!(k > 0))
        return;  // the heading or an empty row
    EditedAppointment = int(k);
    showEditor(true);

    // m_shown keeps the record exactly as read, before the texts are trimmed for the boxes. Saving
    // and deleting pass it to change() as the state the user saw.
    const agenda::AppointmentRecord r = m_shown = m_file.appointment(EditedAppointment);
    Text1[0]->setText(r.Description.trimmed());
    Text1[1]->setText(r.Place.trimmed());
    Text1[2]->setText(r.Reference.trimmed());
    const QString stored = r.Date.text();
    const QDate date = QDate::fromString(agenda::DateText(stored), DateFormat);
    // A stored date the calendar does not have cannot stand in the date box, so the shown day
    // takes its place.
    text->setDate(date.isValid() ? date : QDate::fromString(ShownDate, DateFormat));
    notes->setStoredText(r.Notes.trimmed());
    const QString start = r.Start.text();
    const QString end = r.End.text();
    // "0930" becomes "09:30", the form of the list's entries.
    showTime(Combo1[0], start.left(2) + QLatin1Char(':') + start.mid(2, 2));
    showTime(Combo1[1], end.left(2) + QLatin1Char(':') + end.mid(2, 2));
    const int recurrence = r.Recurrence;
    // A code outside 0 to 2 has no entry and is shown as "Una sola volta"; saving then writes 0.
    Combo2->setCurrentIndex(recurrence >= 0 && recurrence <= 2 ? recurrence : 0);
    Text1[0]->setFocus();
}

// Shows a stored time in its list; a time that is not one of the list's stays shown as it was stored.
void zefage::showTime(QComboBox* list, const QString& hhmm)
{
    const int i = list->findText(hhmm);
    // For "09:15" findText gives -1: no entry is selected and the list shows the placeholder, from
    // which shownTime reads the time back.
    list->setPlaceholderText(i >= 0 ? QString() : hhmm);
    list->setCurrentIndex(i);
}

namespace {

// Counterpart of showTime: with no entry selected the time stands in the placeholder, so a stored
// time between the half hours survives a save in which it was not touched.
QString shownTime(const QComboBox* list) { return list->currentIndex() >= 0 ? list->currentText() : list->placeholderText(); }

}  // namespace

// Called when the user picks a time. The picked time stays and the other list moves, but only when
// the start is no longer before the end.
void zefage::Combo1_Click(int index)
{
    if (TimeListGuard)
        return;
    // While one list is moved from here, a nested call returns at once.
    TimeListGuard = true;
    const QString start = shownTime(Combo1[0]);
    const QString end = shownTime(Combo1[1]);
    const int last = Combo1[0]->count() - 1;
    if (index == 0 && !(start < end)) {
        int i = 1;
        // A start of 10:00 with an end of 09:30 moves the end to 10:30, the first later entry. No
        // entry is later than 23:30, so there the loop stops at the last one and the end equals
        // the start.
        while (i < last && !(Combo1[1]->itemText(i) > start))
            ++i;
        Combo1[1]->setCurrentIndex(i);
    } else if (index == 1 && !(start < end)) {
        int i = last - 1;
        // The same search backwards: an end of 10:00 with a start of 11:00 moves the start to
        // 09:30. With an end of 00:00 it stops at the first entry, equal to the end.
        while (i > 0 && !(Combo1[0]->itemText(i) < end))
            --i;
        Combo1[0]->setCurrentIndex(i);
    }
    TimeListGuard = false;
}

// The slot narrows the choice and the caption settles it: slot 0 closes the window from the list,
// leaves the editor as "Annulla" and leaves the calendar as "Indietro".
void zefage::copi_Click(int index)
{
    if (index < 0 || index > 6 || !copi[index])
        return;
    const QString caption = plainCaption(copi[index]->text());
    if (caption.isEmpty())
        return;
    switch (index) {
    case 0:
        if (caption == QLatin1String("Fine lavoro"))
            unload();
        else if (caption == QLatin1String("Annulla"))
            showListView();
        else if (caption == QLatin1String("Indietro"))
            LeavePlanning();
        break;
    case 1:
        if (caption == QLatin1String("Stampa"))
            PrintAgenda();
        else if (caption == QLatin1String("Memorizza"))
            SaveAppointment();
        break;
    case 2:
        if (caption == QLatin1String("Nuovo"))
            NewAppointment();
        else if (caption == QLatin1String("Elimina"))
            DeleteAppointment();
        break;
    case 5:
        if (caption == QLatin1String("Compatta"))
            CompactAgenda();
        break;
    case 6:
        if (caption == QLatin1String("Planning"))
            ShowPlanning();
        break;
    default: break;
    }
}

void zefage::NewAppointment()
{
    showEditor(false);
    for (TextBox* box : Text1)
        box->clear();
    notes->setStoredText(QString());
    text->setDate(QDate::fromString(ShownDate, DateFormat));
    // Drops a time between the half hours left over from the appointment opened before.
    for (QComboBox* list : Combo1)
        list->setPlaceholderText(QString());
    // Proposes 00:00 to 00:30, the first two entries.
    Combo1[0]->setCurrentIndex(0);
    Combo1[1]->setCurrentIndex(1);
    Combo2->setCurrentIndex(0);
    // 0 stands for an appointment not yet in the file and makes SaveAppointment append; the list
    // opens only numbers above 0.
    EditedAppointment = 0;
    Text1[0]->setFocus();
}

QString zefage::editorDate() const { return text->date().toString(DateFormat); }

void zefage::SaveAppointment()
{
    // Starts from a blank record and not from m_shown, so the reserved fields and the deleted mark
    // are written blank and 0.
    agenda::AppointmentRecord r = agenda::AppointmentRecord::blank();
    const QString date = editorDate();
    // "05/03/2024" is stored as "20240305".
    r.Date.set(date.mid(6, 4) + date.mid(3, 2) + date.mid(0, 2));
    const QString start = shownTime(Combo1[0]);
    const QString end = shownTime(Combo1[1]);
    // Leaves out the colon: "09:30" is stored as "0930".
    r.Start.set(start.mid(0, 2) + start.mid(3, 2));
    r.End.set(end.mid(0, 2) + end.mid(3, 2));
    r.Description.set(Text1[0]->text());
    r.Place.set(Text1[1]->text());
    r.Reference.set(Text1[2]->text());
    r.Notes.set(notes->storedText());
    // The index is -1 when nothing is selected; that is stored as 0.
    r.Recurrence = std::int16_t(qMax(Combo2->currentIndex(), 0));

    using Change = agenda::AgendaFile::Change;
    // append only tells success from failure, so lockedOut() is asked to tell a lock from a failed
    // write. change() returns the outcome itself and compares against the record shown.
    const auto outcome = EditedAppointment == 0
                             ? (m_file.append(r) ? Change::Written : m_file.lockedOut() ? Change::Locked : Change::Failed)
                             : m_file.change(EditedAppointment, m_shown, r);
    if (!writtenOrSaid(outcome))
        return;  // the editor stays open with what was typed
    showListView();
    // The list follows the saved date, so it opens on the month the appointment was given even
    // when that differs from the one shown before.
    ShownDate = date;
    MonthTitle();
    BuildMonthIndex();
    FillAgendaView();
}

// Tells the user about a failed write, a lock or a change made elsewhere, and returns true for
// Written alone. Callers stop on false and leave the editor open.
bool zefage::writtenOrSaid(agenda::AgendaFile::Change outcome)
{
    if (outcome == agenda::AgendaFile::Change::Failed)
        reportRecordWriteFailure(m_file.path());
    else if (outcome == agenda::AgendaFile::Change::Locked)
        msgBox(m_file.noLocks() ? platform::noLocksMessage(m_file.path())
                                : QStringLiteral("L'agenda è in uso da un'altra postazione: non è stato scritto nulla.\n"
                                                 "Riprovare tra qualche istante."),
               Buttons::Ok, Icon::Exclamation, QStringLiteral("Attenzione"));
    else if (outcome == agenda::AgendaFile::Change::Changed)
        msgBox(QStringLiteral("L'appuntamento è stato modificato, eliminato o spostato da un'altra postazione dopo "
                              "che è stato aperto: non è stato scritto nulla.\nAnnullare e riaprire "
                              "l'appuntamento dall'elenco."),
               Buttons::Ok, Icon::Exclamation, QStringLiteral("Attenzione"));
    return outcome == agenda::AgendaFile::Change::Written;
}

void zefage::DeleteAppointment()
{
    if (msgBox(QStringLiteral("Eliminare l'appuntamento o la ricorrenza?"), Buttons::YesNo, Icon::Question,
               QStringLiteral("Attenzione")) != Answer::Yes)
        return;
    // The record is replaced by one marked deleted rather than taken out, so the other
    // appointments keep their numbers.
    if (!writtenOrSaid(m_file.change(EditedAppointment, m_shown, agenda::AppointmentRecord::deleted())))
        return;
    showListView();
    // The hidden editor still holds its date, and the list goes to that month.
    ShownDate = editorDate();
    MonthTitle();
    BuildMonthIndex();
    FillAgendaView();
}

void zefage::CompactAgenda()
{
    const QString title = QStringLiteral("Compattazione archivio");
    // This answer only chooses whether expired appointments go too; "No" still leads to the next
    // question, which alone can stop the compaction.
    const bool dropExpired = msgBox(QStringLiteral("Eliminare anche gli appuntamenti scaduti?"), Buttons::YesNo,
                                    Icon::Question, title) == Answer::Yes;
    if (msgBox(QStringLiteral("Confermi la compattazione dell'archivio?"), Buttons::YesNo, Icon::Question, title) !=
        Answer::Yes)
        return;
    agenda::CompactionOutcome outcome;
    {
        // The inner block ends the busy state before a message box opens.
        Busy busy;
        outcome = agenda::Compact(m_file, dropExpired, Clock::today());
    }
    if (outcome.done)
        msgBox(QStringLiteral("Compattazione eseguita"), Buttons::Ok, Icon::Exclamation, title);
    else if (outcome.locked)
        msgBox(outcome.noLocks ? platform::noLocksMessage(m_file.path())
                               : QStringLiteral("L'agenda è in uso da un'altra postazione: la compattazione non è "
                                                "stata eseguita.\nL'agenda è rimasta com'era; riprovare tra qualche "
                                                "istante."),
               Buttons::Ok, Icon::Exclamation, title);
    else
        msgBox(QStringLiteral("Impossibile compattare l'agenda: il file %1 non può essere scritto.\nL'agenda è "
                              "rimasta com'era.")
                   .arg(QDir::toNativeSeparators(m_file.path())),
               Buttons::Ok, Icon::Critical, title);
    // Read again whatever the outcome, so that the list's hidden numbers come from the file as it
    // now stands.
    BuildMonthIndex();
    FillAgendaView();
}

// Draws the calendar from the index already built for the list. The navigation strip stays in
// view, so the month can be changed here as well.
void zefage::ShowPlanning()
{
    setCaptions(PlanningCaptions);
    elenco->hide();
    planning->show();
    FillAgendaView();
}

// ShownDate is left alone, so the list opens on the month the calendar showed last and the title
// needs no change.
void zefage::LeavePlanning()
{
    setCaptions(ListCaptions);
    xoggi->show();
    elenco->show();
    planning->hide();
    BuildMonthIndex();
    FillAgendaView();
}

void zefage::PrintAgenda()
{
    if (msgBox(QStringLiteral("Iniziare la stampa?"), Buttons::YesNo, Icon::Question, QStringLiteral("Stampa agenda")) !=
        Answer::Yes)
        return;
    Busy busy;
    std::vector<std::array<QString, 4>> rows;
    // Takes the texts from the grid, so the paper shows what the list shows. With 5 entries
    // ListRowCount is 6 and r runs from 1 to 5, which leaves out the filler rows.
    for (int r = 1; r <= ListRowCount - 1 && r <= elenco->rowCount(); ++r) {
        std::array<QString, 4> cells;
        // Stops before the hidden columns, so the appointment number is not printed.
        for (int c = 0; c < 4; ++c) {
            const QTableWidgetItem* item = elenco->item(r - 1, c);
            cells[size_t(c)] = item ? item->text() : QString();
        }
        rows.push_back(cells);
    }
    // The title label supplies the month heading, such as "marzo 2024". The result is not needed
    // here, since a printer failure has already been reported.
    agenda::PrintAgendaRows(rows, doggi->text());
}
