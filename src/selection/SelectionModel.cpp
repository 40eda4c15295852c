/*
 * Presents the rows of a fill to a Qt table view and turns changes of marks or order into the
 * signals the view repaints on. Rows arrive whole through setRows, which notes how many are cards
 * before fillers are added; marking all and sorting then work on that leading part only. Texts
 * stay in SelectionRows and are decoded when data asks for a cell.
 */
#include "SelectionModel.h"

#include "platform/Controls.h"

namespace selection {

SelectionModel::SelectionModel(QObject* parent) : QAbstractTableModel(parent), m_headings(3) {}

int SelectionModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int SelectionModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Columns; }

QVariant SelectionModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const size_t row = size_t(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0: return m_rows.name(row);
        case 1: return m_rows.column1(row);
        case 2: return m_rows.mark(row);
        // A filler row has record 0, so its number cell stays blank instead of reading "0".
        case 4: return m_rows.record(row) > 0 ? QString::number(m_rows.record(row)) : QString();
        default: return QString();
        }
    case Qt::AccessibleTextRole:
        return platform::readableCellText(data(index, Qt::DisplayRole).toString());
    case Qt::TextAlignmentRole:
        return int(index.column() == 2 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant SelectionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return section >= 0 && section < m_headings.size() ? m_headings[section] : QString();
    if (role == Qt::AccessibleTextRole)
        return platform::readableCellText(headerData(section, orientation, Qt::DisplayRole).toString());
    if (role == Qt::TextAlignmentRole)
        return int(section == 2 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

void SelectionModel::setHeadings(const QStringList& headings)
{
    m_headings = headings;
    emit headerDataChanged(Qt::Horizontal, 0, Columns - 1);
}

void SelectionModel::appendFillers()
{
    // The heading counts as one of the 26 grid rows, so the model needs 25: 3 cards get 22
    // fillers, 40 cards get none.
    if (m_rows.size() < size_t(GridRows - 1))
        m_rows.resize(size_t(GridRows - 1));
}

void SelectionModel::setRows(SelectionRows listed)
{
    beginResetModel();
    m_rows = std::move(listed);
    // Counted before appendFillers runs, otherwise the fillers would be taken for cards.
    m_listed = int(m_rows.size());
    appendFillers();
    endResetModel();
}

void SelectionModel::setMark(int i, const QString& mark)
{
    if (i < 0 || i >= int(m_rows.size()))
        return;
    m_rows.setMark(size_t(i), mark);
    const QModelIndex at = index(i, 2);
    emit dataChanged(at, at, {Qt::DisplayRole});
}

void SelectionModel::setAllMarks(const QString& mark)
{
    // With no cards, m_listed - 1 would be -1 and the signal would carry an invalid index.
    if (m_listed == 0)
        return;
    for (int i = 0; i < m_listed; ++i)
        m_rows.setMark(size_t(i), mark);
    emit dataChanged(index(0, 2), index(m_listed - 1, 2), {Qt::DisplayRole});
}

void SelectionModel::sortListed(int column)
{
    // Limiting the sort to the cards keeps the blank fillers from being sorted in among them.
    m_rows.sortFirst(size_t(m_listed), column);
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, Columns - 1), {Qt::DisplayRole});
}

}  // namespace selection
