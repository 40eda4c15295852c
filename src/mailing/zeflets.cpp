/*
 * Lets the user pick one letter template and passes its number to the editor that waits for it.
 * Form_Load settles the archive number first, then FillTemplatePicker lists that archive's
 * templates, and later activations of the window list them again. A click or Enter goes through
 * elenco_Click, while "Esci" and a change of the current archive go through indice_Click; both
 * paths end in answer(), which fills the editor's box, gives the answer and unloads.
 * Form_QueryUnload covers a close that did not pass through answer().
 */
#include "zeflets.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>

#include "LetterTemplates.h"
#include "platform/Controls.h"
#include "platform/Numbers.h"
#include "platform/WindowRegistry.h"
#include "store/CurrentArchive.h"
#include "store/FormParts.h"
#include "zefletn.h"

using namespace platform;

namespace {

constexpr int GridLeft = 240;
constexpr int GridTop = 720;
constexpr int GridWidth = 7800;
constexpr int GridHeight = 5400;
constexpr int RowHeight = 240;
// 22 rows of 240 twips take 5280 of the grid's 5400, so a change to either height must keep the
// other in step.
constexpr int GridRows = 22;  // with the heading row
constexpr int Column0Width = 1100;

}  // namespace

zeflets::zeflets(QWidget* parent) : Form(QStringLiteral("zeflets"), parent)
{
    setWindowTitle(QStringLiteral("Seleziona prospetto da importare"));
    resizeTwips(GridLeft * 2 + GridWidth, 7080);

    auto* Label1 = new QLabel(QStringLiteral("Clic sulla griglia per selezionare il prospetto da importare oppure "
                                             "clic sul bottone 'esci' per non importare alcun prospetto"),
                              this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setWordWrap(true);
    placeTwips(Label1, GridLeft, 120, GridWidth, 480);

    elenco = new QTableWidget(this);
    elenco->setObjectName(QStringLiteral("elenco"));
    elenco->setAccessibleName(QStringLiteral("Prospetti"));
    elenco->setAccessibleDescription(Label1->text());
    placeTwips(elenco, GridLeft, GridTop, GridWidth, GridHeight);
    elenco->setColumnCount(4);
    elenco->setHorizontalHeaderLabels({QStringLiteral("Prospetto"), QStringLiteral("Descrizione"), QString(), QString()});
    setupListGrid(elenco, RowHeight);
    elenco->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int c = 0; c < 2; ++c) {
        elenco->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        elenco->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
    }
    elenco->setColumnWidth(0, px(Column0Width));
    // 7800 - 340 - 1100 = 6360 twips: the two visible columns together take 7460 and stay narrower
    // than the grid.
    elenco->setColumnWidth(1, px(GridWidth - 340 - Column0Width));
    // Columns 2 and 3 never hold anything: no scroll bar leads to them.
    elenco->setColumnHidden(2, true);
    elenco->setColumnHidden(3, true);
    elenco->installEventFilter(this);
    connect(elenco, &QTableWidget::cellClicked, this, [this](int row, int) { elenco_Click(row); });

    auto* esci = addPictureButton(this, QStringLiteral("bottone"), QStringLiteral("indice"), 0, QStringLiteral("Esci"),
                                  GridLeft + GridWidth - 1560, GridTop + GridHeight + 240, 1560, 420);
    esci->setObjectName(QStringLiteral("indice"));
    esci->parentWidget()->setObjectName(QStringLiteral("bottone"));
    connect(esci, &QAbstractButton::clicked, this, &zeflets::indice_Click);
    store::addVersionLabel(this, GridLeft, GridTop + GridHeight + 330);
}

void zeflets::Form_Load()
{
    // The templates of the archive the editor works on.
    auto* editor = WindowRegistry::find<zefletn>(QStringLiteral("zefletn"));
    // The editor keeps the archive it opened on, which need not be the current one; the current
    // archive counts only when no editor is open.
    m_number = editor ? editor->archiveNumber() : store::CurrentArchive::instance().number();
    // Another archive becoming current closes the picker as "Esci" does.
    store::bindToCurrentArchive(this, [this] { indice_Click(); });
    centreOnScreen();
    FillTemplatePicker();
}

// Rebuilds the whole grid from the letter index, so a selection made before is lost. An index that
// does not exist and one without templates in use both give the single "000" row.
void zeflets::FillTemplatePicker()
{
    WaitCursor hourglass;
    bool existed = false;
    const auto records = mailing::ReadLetterIndex(m_number, &existed);
    elenco->clearContents();
    elenco->setRowCount(0);
    QList<QStringList> rows;
    if (existed)
        for (const auto& r : records)
            if (r.inUse()) {
                // Copies, because nulToBlank() changes the field it is called on and the records
                // are read-only here.
                auto name = r.Name;
                name.nulToBlank();
                auto number = r.Number;
                number.nulToBlank();
                rows.append({number.text(), name.text()});
            }
    if (rows.isEmpty())
        rows.append({QStringLiteral("000"), QStringLiteral("Nessun prospetto disponibile")});
    // At least 21 rows, to fill the grid: 3 templates leave 18 rows without items, while 30
    // templates give 30 rows.
    elenco->setRowCount(std::max<int>(int(rows.size()), GridRows - 1));
    for (int i = 0; i < rows.size(); ++i)
        for (int c = 0; c < 2; ++c) {
            auto* item = new QTableWidgetItem;
            platform::setListCellText(item, rows[i][c]);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            elenco->setItem(i, c, item);
        }
}

void zeflets::elenco_Click(int row)
{
    if (unloading())
        return;
    // The filler rows have no item, nor has row -1, which eventFilter passes when no row is
    // current; the code then stays empty.
    const QTableWidgetItem* item = elenco->item(row, 0);
    const QString code = item ? item->text() : QString();
    if (mailing::TemplateNumberValue(code) > 0)
        answer(code);
}

void zeflets::indice_Click() { answer(QStringLiteral("0")); }

// The order matters: the box is filled and the answer given before unload(), so that
// Form_QueryUnload finds the window answered and does not put "0" over the choice. Without an open
// editor only the box is skipped.
void zeflets::answer(const QString& number)
{
    if (auto* editor = WindowRegistry::find(QStringLiteral("zefletn")))
        if (auto* selpro = editor->findChild<QLineEdit*>(QStringLiteral("selpro")))
            selpro->setText(number);
    // giveAnswer gets the number where the box gets the text; a value that is not above zero goes
    // out as 0.
    store::giveAnswer(this, mailing::TemplateNumberValue(number) > 0 ? mailing::TemplateNumberValue(number) : 0);
    unload();
}

bool zeflets::Form_QueryUnload()
{
    // The close box answers as "Esci": the waiting editor always gets an answer.
    if (!answered()) {
        if (auto* editor = WindowRegistry::find(QStringLiteral("zefletn")))
            if (auto* selpro = editor->findChild<QLineEdit*>(QStringLiteral("selpro")))
                selpro->setText(QStringLiteral("0"));
        store::giveAnswer(this, 0);
    }
    return true;
}

bool zeflets::event(QEvent* event)
{
    // m_number is empty until Form_Load has set it, so an activation before that reads no index;
    // one during unloading is passed over too.
    if (event->type() == QEvent::WindowActivate && !unloading() && !m_number.isEmpty())
        FillTemplatePicker();
    return Form::event(event);
}

// Enter on a row chooses it, as a click does.
bool zeflets::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == elenco && isEnterPress(event)) {
        elenco_Click(elenco->currentRow());
        // Enter stops here and does not reach the grid's own key handling.
        return true;
    }
    return Form::eventFilter(watched, event);
}
