/*
 * Shows the cards built by a test import as a one-column list. FillImportList takes the count from
 * store::CallValue, reads that many records from ImportTestChannel and gives the first value of
 * each to ImportListModel, which the table displays. The caller must have set the count and left
 * the channel open, both when the window opens and when an open one is filled again. The model
 * keeps the names, so the channel can be closed afterwards.
 */
#include "zefimpe.h"

#include <QHeaderView>
#include <QTableView>

#include "platform/Busy.h"
#include "platform/Controls.h"
#include "platform/Numbers.h"
#include "platform/RecordChannels.h"
#include "store/ArchiveStore.h"
#include "store/FormParts.h"
#include "store/Globals.h"
#include "store/Records.h"

using namespace platform;

namespace exchange {

// The reset makes the attached view drop its rows and ask for count and texts again, so the names
// must change between the two calls.
void ImportListModel::setNames(QStringList names)
{
    beginResetModel();
    m_names = std::move(names);
    endResetModel();
}

int ImportListModel::rowCount(const QModelIndex& parent) const
{
    // A short list is padded with empty rows up to MinimumRows. A valid parent gives 0, because a
    // table has no rows beneath a cell.
    return parent.isValid() ? 0 : std::max<int>(int(m_names.size()), MinimumRows);
}

int ImportListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant ImportListModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::AccessibleTextRole)
        return platform::readableCellText(data(index, Qt::DisplayRole).toString());
    // Padding rows lie past the last name and leave here, before m_names is indexed.
    if (role != Qt::DisplayRole || index.row() >= m_names.size())
        return {};
    if (index.column() == 0)
        return m_names[index.row()];
    if (index.column() == 2)
        return QString::number(index.row() + 1);
    return {};
}

QVariant ImportListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 0)
        return QStringLiteral("Descrizione scheda");
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole && section == 0)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

}  // namespace exchange

zefimpe::zefimpe(QWidget* parent) : Form(QStringLiteral("zefimpe"), parent)
{
    setWindowTitle(QStringLiteral("Elenco schede da importare"));
    resizeTwips(8640, 7320);
    m_model = new exchange::ImportListModel(this);
    elenco = new QTableView(this);
    elenco->setObjectName(QStringLiteral("elenco"));
    elenco->setAccessibleName(QStringLiteral("Schede da importare"));
    elenco->setModel(m_model);
    elenco->verticalHeader()->hide();
    elenco->setEditTriggers(QAbstractItemView::NoEditTriggers);
    elenco->setSelectionMode(QAbstractItemView::SingleSelection);
    placeTwips(elenco, 120, 120, 8400, 6240);
    wholeRowsAboveScrollBar(elenco);
    showFillerRowsToFoot(elenco);

    auto* picture = new QWidget(this);
    picture->setObjectName(arrayName(QStringLiteral("Image4"), 1));
    placeTwips(picture, 6960, 6600, 1560, 420);
    auto* indice = new PictureButton(QStringLiteral("Esci"), picture);
    indice->setObjectName(QStringLiteral("indice"));
    indice->setGeometry(0, 0, picture->width(), picture->height());
    connect(indice, &QAbstractButton::clicked, this, [this] { unload(); });
    store::addVersionLabel(this, 120, 6720);
}

void zefimpe::Form_Load()
{
    centreOnScreen();
    // The description column takes the grid's width less 340 twips. Column 1 is empty and column 2 only
    // numbers the rows for the program: the grid shows neither, nor a scroll bar that leads to them.
    elenco->setColumnWidth(0, px(widthTwips(elenco) - 340));
    elenco->setColumnHidden(1, true);
    elenco->setColumnHidden(2, true);
    // Filled before show(), so the window appears with its cards in place.
    FillImportList();
    show();
}

void zefimpe::FillImportList()
{
    Busy busy;
    elenco->hide();
    // The count arrives as text in a shared variable, so it is held in range: -1 becomes 0, and a
    // number above MaxCards becomes MaxCards. Records are numbered from 1.
    const int count = std::clamp(int(Val(store::CallValue)), 0, store::MaxCards);
    const auto cards = getRecords<store::CardRecord>(store::ImportTestChannel, 1, count);
    QStringList names;
    names.reserve(count);
    for (const store::CardRecord& c : cards)
        names << c.Field[0].text();
    m_model->setNames(std::move(names));
    elenco->show();
}
