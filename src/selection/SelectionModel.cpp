#include "SelectionModel.h"

namespace selection {

SelectionModel::SelectionModel(QObject* parent) : QAbstractTableModel(parent), m_headings(3) {}

int SelectionModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int SelectionModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Columns; }

QVariant SelectionModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const SelectionGridRow& r = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0: return r.name;
        case 1: return r.column1;
        case 2: return r.mark;
        case 4: return r.record > 0 ? QString::number(r.record) : QString();
        default: return QString();
        }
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
    if (m_rows.size() < size_t(GridRows - 1))
        m_rows.resize(size_t(GridRows - 1));
}

void SelectionModel::setRows(std::vector<SelectionGridRow> listed)
{
    beginResetModel();
    m_rows = std::move(listed);
    m_listed = int(m_rows.size());
    appendFillers();
    endResetModel();
}

void SelectionModel::setMark(int i, const QString& mark)
{
    if (i < 0 || i >= int(m_rows.size()))
        return;
    m_rows[size_t(i)].mark = mark;
    const QModelIndex at = index(i, 2);
    emit dataChanged(at, at, {Qt::DisplayRole});
}

void SelectionModel::setAllMarks(const QString& mark)
{
    if (m_listed == 0)
        return;
    for (int i = 0; i < m_listed; ++i)
        m_rows[size_t(i)].mark = mark;
    emit dataChanged(index(0, 2), index(m_listed - 1, 2), {Qt::DisplayRole});
}

void SelectionModel::sortListed(int column)
{
    std::vector<SelectionGridRow> listed(std::make_move_iterator(m_rows.begin()),
                                         std::make_move_iterator(m_rows.begin() + m_listed));
    SortSelectionRows(listed, column);
    std::move(listed.begin(), listed.end(), m_rows.begin());
    for (size_t i = size_t(m_listed); i < m_rows.size(); ++i)
        m_rows[i] = SelectionGridRow{};
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, Columns - 1), {Qt::DisplayRole});
}

}  // namespace selection
