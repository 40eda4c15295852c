#pragma once
// The rows of the selection grid `elenco`: the listed cards, then empty filler rows up to 26 grid rows with
// the heading (the view's header row). A refill is one model reset, marking all rows one dataChanged.
#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

#include "SelectionFill.h"

namespace selection {

class SelectionModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int Columns = 5;

    explicit SelectionModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Row 0 of the grid: the headings of columns 0 to 2.
    void setHeadings(const QStringList& headings);

    // The listed cards, in place of every row there was, filler rows after them.
    void setRows(SelectionRows listed);

    // Number of listed cards (grid rows 1 to listed()).
    int listed() const { return m_listed; }
    // Model row i is grid row i + 1, its texts decoded.
    SelectionGridRow row(int i) const { return m_rows[size_t(i)]; }
    int record(int i) const { return m_rows.record(size_t(i)); }
    QString mark(int i) const { return m_rows.mark(size_t(i)); }
    void setMark(int i, const QString& mark);
    // The same mark for every listed card.
    void setAllMarks(const QString& mark);
    // Sorts the listed cards by a column; the filler rows come back empty.
    void sortListed(int column);

private:
    void appendFillers();

    SelectionRows m_rows;
    int m_listed = 0;
    QStringList m_headings;
};

}  // namespace selection
