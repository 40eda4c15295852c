#include "zefselazi.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>

#include "CurrentArchive.h"
#include "FormParts.h"
#include "Globals.h"
#include "PrintSettings.h"
#include "platform/Controls.h"
#include "platform/Messages.h"
#include "platform/Printer.h"
#include "platform/Program.h"
#include "platform/Strings.h"

using namespace platform;

namespace {

constexpr int GridLeft = 240;
constexpr int GridTop = 840;
constexpr int GridWidth = 13000;
constexpr int GridHeight = 7260;
constexpr int MinimumRows = 26;  // counting the heading
constexpr int RowHeight = 255;
const int ColumnWidths[3] = {1000, 8000, GridWidth - 9340};
constexpr qint64 CurrentRowColour = 12640511;

}  // namespace

zefselazi::zefselazi(QWidget* parent) : Form(QStringLiteral("zefselazi"), parent)
{
    setWindowTitle(QStringLiteral("Selezione schedario"));
    resizeTwips(GridLeft * 2 + GridWidth, 9300);

    auto* instruction = new QLabel(
        QStringLiteral("Clic sullo stabile da gestire oppure clic sul bottone \"esci\" per non cambiare lo stabile già in uso"),
        this);
    instruction->setTextFormat(Qt::PlainText);
    instruction->setObjectName(QStringLiteral("istruzioni"));
    placeTwips(instruction, GridLeft, 120, GridWidth, 255);

    elenco = new QTableWidget(this);
    elenco->setObjectName(QStringLiteral("elenco"));
    elenco->setAccessibleName(QStringLiteral("Elenco schedari"));
    elenco->setAccessibleDescription(instruction->text());
    placeTwips(elenco, GridLeft, GridTop, GridWidth, GridHeight);
    setupListGrid(elenco, RowHeight);
    elenco->setSelectionMode(QAbstractItemView::NoSelection);
    elenco->installEventFilter(this);
    connect(elenco, &QTableWidget::cellClicked, this, [this](int row, int) { elenco_Click(row); });

    for (int k = 0; k < 3; ++k) {
        auto* b = new PictureButton(QStringLiteral("Riordina"), this);
        b->setObjectName(arrayName(QStringLiteral("srx"), k));
        static const char* const columns[3] = {"codice", "schedario", "gestione"};
        b->setAccessibleName(QStringLiteral("Riordina l'elenco per ") + QString::fromLatin1(columns[k]));
        connect(b, &QAbstractButton::clicked, this, [this, k] { srx_Click(k); });
    }

    auto* print = new PictureButton(QStringLiteral("Elenco"), this);
    print->setObjectName(arrayName(QStringLiteral("Label2"), 0));
    placeTwips(print, GridLeft, GridTop + GridHeight + 180, 1560, 420);
    connect(print, &QAbstractButton::clicked, this, [this] { Label2_Click(0); });

    auto* leave = new PictureButton(QStringLiteral("Esci"), this);
    leave->setObjectName(QStringLiteral("command3d2"));
    placeTwips(leave, GridLeft + GridWidth - 1560, GridTop + GridHeight + 180, 1560, 420);
    connect(leave, &QAbstractButton::clicked, this, &zefselazi::command3d2_Click);

    store::addVersionLabel(this, GridLeft + 1800, GridTop + GridHeight + 300);
}

zefselazi::~zefselazi()
{
    // However the window goes, its caller's wait ends (a window that leaves without answering answers 0);
    // the shared value says so too.
    if (Form::answer() == 0 && store::DialogResult == 9999)
        store::DialogResult = 0;
}

void zefselazi::Form_Load()
{
    centreOnScreen();
    PRINT::caricaparametri();
    m_current = store::CurrentArchive::instance().numberValue();
    m_highlighted = m_current;

    elenco->setColumnCount(3);
    elenco->setHorizontalHeaderLabels(
        {QStringLiteral("Codice"), QStringLiteral("Schedario"), QStringLiteral("Gestione")});
    for (int c = 0; c < 3; ++c) {
        elenco->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        elenco->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
        elenco->setColumnWidth(c, px(ColumnWidths[c]));
    }
    // Each "Riordina" stands over its column.
    const int widths[3] = {ColumnWidths[0] + 60, ColumnWidths[1], ColumnWidths[2] + 240};
    int left = GridLeft;
    for (int k = 0; k < 3; ++k) {
        placeTwips(findChild<PictureButton*>(arrayName(QStringLiteral("srx"), k)), left, 480, widths[k], 330);
        left += widths[k];
    }
    LoadArchiveList();
}

void zefselazi::LoadArchiveList()
{
    WaitCursor hourglass;
    m_rows = store::ReadArchiveList();
    ListedRows = 1 + int(m_rows.size());
    showRows();
}

// Fills the grid from the rows, the empty rows after them.
void zefselazi::showRows()
{
    elenco->setUpdatesEnabled(false);
    elenco->clearContents();
    elenco->setRowCount(qMax(ListedRows, MinimumRows) - 1);
    const QBrush highlight(legacyColour(CurrentRowColour));
    for (int r = 0; r < m_rows.size(); ++r) {
        const store::ArchiveRow& row = m_rows[r];
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem;
            setListCellText(item, row.cell(c));
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            if (row.slot == m_highlighted)
                item->setBackground(highlight);
            elenco->setItem(r, c, item);
        }
    }
    elenco->setUpdatesEnabled(true);
}

void zefselazi::elenco_Click(int row)
{
    if (answered())
        return;
    const QString code = trimBlanks(cellText(row, 0));
    const auto number = store::ChosenArchive(code);
    if (!number)
        return;  // an empty row
    if (!awaited()) {
        // Nobody would open the chosen archive: the archive box keeps naming the archive whose files are open.
        answer(0);
        return;
    }
    if (Program::waitRunningOnOtherThan(this)) {
        // A window bound to the archive in use waits for an answer: its files stay open until it has it.
        msgBox(QStringLiteral("Un'altra finestra attende una risposta: completare prima l'operazione in corso, "
                              "poi selezionare lo schedario"),
               Buttons::Ok, Icon::Exclamation, QStringLiteral("Selezione schedario"));
        return;
    }
    // The row may be stale: the archive may have been deleted since the list was filled.
    const auto chosen = store::ReadArchiveRow(*number);
    if (!chosen) {
        msgBox(QStringLiteral("Lo schedario %1 non esiste più").arg(code), Buttons::Ok, Icon::Exclamation,
               QStringLiteral("Selezione schedario"));
        if (!unloading())
            LoadArchiveList();
        return;
    }
    // Another archive closes the windows bound to the one in use, and a card typed in the card window and
    // not yet confirmed would go with it.
    if (chosen->code != store::CurrentArchive::instance().openNumber()) {
        if (const QString unconfirmed = store::UnconfirmedWork(); !unconfirmed.isEmpty()) {
            msgBox(unconfirmed + QStringLiteral(": confermarla o annullarla, poi selezionare lo schedario"),
                   Buttons::Ok, Icon::Exclamation, QStringLiteral("Selezione schedario"));
            return;
        }
    }
    // The archive box and the open files change together, before the answer is given: the windows bound to
    // the archive in use close first, while the box still names it and its files are still open.
    m_current = *number;
    store::CurrentArchive& current = store::CurrentArchive::instance();
    current.beginOpening(chosen->code);
    current.SetArchiveLabels(chosen->code, chosen->name, chosen->description);
    store::OpenArchive();
    answer(m_current);
}

QString zefselazi::cellText(int row, int column) const
{
    const QTableWidgetItem* item = elenco->item(row, column);
    return item ? item->text() : QString();
}

void zefselazi::srx_Click(int index)
{
    // Only the listed archives move; the empty rows stay after them.
    store::SortArchiveRows(m_rows, index);
    showRows();
}

void zefselazi::Label2_Click(int index)
{
    if (index != 0)
        return;
    if (msgBox(QStringLiteral("Iniziare la stampa?"), Buttons::YesNo, Icon::Question,
               QStringLiteral("Stampa elenco schedari")) != Answer::Yes)
        return;
    // In the order the grid shows them.
    QStringList codes;
    for (int r = 0; r < elenco->rowCount(); ++r)
        codes << cellText(r, 0);
    store::PrintArchiveList(codes);
}

void zefselazi::command3d2_Click() { answer(0); }

void zefselazi::answer(int result)
{
    store::giveAnswer(this, result);
    unload();
}

bool zefselazi::Form_QueryUnload()
{
    store::giveAnswer(this, 0);
    return true;
}

// Enter on a row chooses it, as a click does.
bool zefselazi::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == elenco && isEnterPress(event)) {
        elenco_Click(elenco->currentRow());
        return true;
    }
    return Form::eventFilter(watched, event);
}
