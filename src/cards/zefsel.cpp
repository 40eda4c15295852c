/*
 * Lists the archive's cards that match a typed text in a grid and hands the one chosen to the card
 * window. Each activation of the window reads the archive header again and refills the grid's
 * model, so the text box and the card count in the header decide what is listed. A click, Enter or
 * the exit button ends in leave, which stores the answer in PickState and PickRecord, closes the
 * picker and only then activates the card window. The model borrows the window's category list by
 * pointer rather than copying it.
 */
#include "zefsel.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>

#include <algorithm>

#include "PickState.h"
#include "platform/Controls.h"
#include "platform/RecordChannels.h"
#include "platform/Strings.h"
#include "platform/WindowRegistry.h"
#include "store/ArchiveStore.h"
#include "store/CategoryList.h"
#include "store/CurrentArchive.h"

using namespace platform;

namespace {

// The grid's position and size are in twips; column widths pass through px() before they reach the
// header.
constexpr int GridLeft = 240;
constexpr int GridTop = 840;
constexpr int GridWidth = 11340;
constexpr int GridHeight = 6000;
constexpr int NameWidth = 8000;
constexpr int RowHeight = 255;
constexpr int ShownRows = 25;  // a short list is filled up with blank rows to this many under the heading

}  // namespace

namespace cards {

// The grid's rows: the listed cards, then blank rows up to 25. Columns: name as stored, category name, an
// empty column and the record number (the last two lie beyond the visible width).
class PickerModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Only the pointer to the categories is kept, so the list must outlive its use here; the rows
    // are taken over by move.
    void reset(std::vector<PickerRow> rows, const QStringList* categories)
    {
        beginResetModel();
        m_rows = std::move(rows);
        m_categories = categories;
        endResetModel();
    }
    std::vector<PickerRow>& rows() { return m_rows; }
    // Null for a blank row and for a negative number: with 3 cards listed, rows 3 to 24 and row -1
    // all give null.
    const PickerRow* rowAt(int row) const
    {
        return row >= 0 && size_t(row) < m_rows.size() ? &m_rows[size_t(row)] : nullptr;
    }
    // Column 0 sorts by name and 1 by category. The full reset also drops the view's current row,
    // so no selection is left pointing at a different card.
    void sort(int column)
    {
        beginResetModel();
        SortPickerRows(m_rows, column, m_categories ? *m_categories : QStringList());
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // 3 cards give 25 rows and 40 cards give 40. A valid parent has no children, as a table
        // model must answer.
        return parent.isValid() ? 0 : std::max(int(m_rows.size()), ShownRows);
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const PickerRow* r = rowAt(index.row());
        if (!r)
            return {};
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        // The nested call asks for DisplayRole, which passes this test, so it goes no deeper.
        if (role == Qt::AccessibleTextRole)
            return platform::readableCellText(data(index, Qt::DisplayRole).toString());
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case 0: {
            // The NULs are replaced in a copy; the stored name in the row stays as it was read.
            platform::FixedText<60> name = r->name;
            name.nulToBlank();
            return name.text();
        }
        case 1: return m_categories ? PickerCategory(*r, *m_categories) : QString();
        case 3: return QString::number(r->record);
        default: return QString();
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return {};
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        return section == 0 ? QStringLiteral("Scheda") : section == 1 ? QStringLiteral("Categoria") : QString();
    }

private:
    std::vector<PickerRow> m_rows;
    const QStringList* m_categories = nullptr;
};

// The filter is set after the window is shown: a picker already active refills at once, any other
// at its activation.
void OpenCardPicker(const QString& filter)
{
    if (auto* w = qobject_cast<zefsel*>(WindowRegistry::show(QStringLiteral("zefsel"))))
        w->setFilter(filter);
}

}  // namespace cards

zefsel::zefsel(QWidget* parent) : Form(QStringLiteral("zefsel"), parent)
{
    setWindowTitle(QStringLiteral("Selezione scheda"));
    resizeTwips(GridLeft * 2 + GridWidth, 8280);
    // Gives the card count a defined value in case the first header read fails.
    m_header = store::ArchiveHeader::zero();

    selnome = new TextBox(this, 60);
    selnome->setObjectName(QStringLiteral("selnome"));
    addCaption(this, QStringLiteral("Schede il cui nome contiene:"), selnome, GridLeft, 300, 2700, 240);
    placeTwips(selnome, GridLeft + 2760, 240, 4560, 315);

    m_model = new cards::PickerModel(this);
    elenco = new QTableView(this);
    elenco->setObjectName(QStringLiteral("elenco"));
    elenco->setAccessibleName(QStringLiteral("Elenco schede"));
    elenco->setAccessibleDescription(QStringLiteral("Clic su una scheda per mostrarla"));
    elenco->setModel(m_model);
    placeTwips(elenco, GridLeft, GridTop, GridWidth, GridHeight);
    setupListGrid(elenco, RowHeight);
    showFillerRowsToFoot(elenco);
    elenco->setSelectionBehavior(QAbstractItemView::SelectRows);
    elenco->setSelectionMode(QAbstractItemView::SingleSelection);
    elenco->installEventFilter(this);
    connect(elenco, &QTableView::clicked, this, [this](const QModelIndex& index) { elenco_Click(index.row()); });

    // The button's number k is also the model column it sorts by, and its object name is how
    // Form_Load finds it again to place it.
    for (int k = 0; k < 2; ++k) {
        auto* b = new PictureButton(QStringLiteral("Riordina"), this);
        b->setObjectName(arrayName(QStringLiteral("srx"), k));
        b->setAccessibleName(k == 0 ? QStringLiteral("Riordina l'elenco per nome")
                                    : QStringLiteral("Riordina l'elenco per categoria"));
        connect(b, &QAbstractButton::clicked, this, [this, k] { srx_Click(k); });
    }

    PictureButton* leave = addPictureButton(this, QStringLiteral("Image4"), QStringLiteral("indice"), 3,
                                            QStringLiteral("Esci"), GridLeft + GridWidth - 1560, 7560, 1560, 420);
    leave->setObjectName(QStringLiteral("indice"));
    connect(leave, &QAbstractButton::clicked, this, &zefsel::indice_Click);

    auto* version = new DataLabel(QStringLiteral("Ver. 12.2.1"), this);
    version->setObjectName(QStringLiteral("xx_versione"));
    placeTwips(version, GridLeft, 7680, 1500, 240);
}

void zefsel::Form_Load()
{
    // Another archive becoming current closes the picker as its close box does.
    store::bindToCurrentArchive(this, [this] { unload(); });
    centreOnScreen();
    LoadCategoryList();

    elenco->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    elenco->setColumnWidth(0, px(NameWidth));
    elenco->setColumnWidth(1, px(GridWidth - 8340));
    elenco->setColumnHidden(2, true);
    elenco->setColumnHidden(3, true);
    // Each "Riordina" under its column.
    const int widths[2] = {NameWidth + 60, GridWidth - 8340 + 240};
    // The first button starts at 240 and is 8060 wide; the second starts at 8300, is 3240 wide and
    // ends at 11540, 40 twips short of the grid's right edge.
    int left = GridLeft;
    for (int k = 0; k < 2; ++k) {
        placeTwips(findChild<PictureButton*>(arrayName(QStringLiteral("srx"), k)), left, GridTop + GridHeight + 60,
                   widths[k], 330);
        left += widths[k];
    }
}

void zefsel::LoadCategoryList()
{
    // Assigns into the same list object the model points to, so that pointer stays good.
    m_categories = store::LoadCategoryList(store::CurrentArchive::instance().number());
}

void zefsel::setFilter(const QString& text)
{
    selnome->setText(text);
    // An active window gets no new activation event, so the list must be refilled here.
    if (isActiveWindow())
        FillCardPicker();
}

bool zefsel::event(QEvent* e)
{
    const bool done = Form::event(e);
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    return done;
}

void zefsel::Form_Activate()
{
    // A header that cannot be read leaves the count as it was.
    bool ok = false;
    const auto h = getRecord<store::ArchiveHeader>(store::HeaderChannel, 1, &ok);
    if (ok)
        m_header = h;
    FillCardPicker();
}

void zefsel::FillCardPicker()
{
    WaitCursor hourglass;
    m_model->reset(cards::FillCardPicker(selnome->text(), m_header.CardCount), &m_categories);
    elenco->scrollToTop();
}

// The order lasts until the next refill, which replaces the rows.
void zefsel::srx_Click(int index)
{
    // Only the listed cards move; the blank rows stay after them.
    m_model->sort(index);
}

void zefsel::elenco_Click(int row)
{
    // Enter with no current row arrives here as -1 and is turned away like a blank row.
    const cards::PickerRow* picked = m_model->rowAt(row);
    if (!picked || picked->record <= 0)
        return;  // a blank row
    leave(true, *picked);
}

void zefsel::indice_Click() { leave(false, {}); }

// The row may refer into the model's own storage, so its name and number are read before unload.
// The answer must be stored before the card window is activated, since that activation is when it
// looks for it.
void zefsel::leave(bool chosen, const cards::PickerRow& row)
{
    // With the card window gone there is nobody to hand anything to: the picker only closes.
    QPointer<Form> card = WindowRegistry::find(QStringLiteral("zefnom"));
    if (card) {
        auto* nome = card->findChild<QLineEdit*>(QStringLiteral("nome"));
        if (chosen) {
            platform::FixedText<60> name = row.name;
            name.nulToBlank();
            if (nome)
                nome->setText(name.trimmed());
            cards::PickState = cards::PickChosen;
            cards::PickRecord = row.record;
        } else {
            if (nome)
                nome->clear();
            cards::PickState = 0;
            cards::PickRecord = 0;
        }
    }
    unload();
    // Tested again because the QPointer turns null if the card window was destroyed during unload.
    if (card) {
        card->raise();
        card->activateWindow();
    }
}

// Enter on a row chooses it, as a click does.
bool zefsel::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == elenco && isEnterPress(e)) {
        elenco_Click(elenco->currentIndex().row());
        // The key is consumed even on a blank row, where nothing is chosen.
        return true;
    }
    return Form::eventFilter(watched, e);
}
