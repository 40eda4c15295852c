#pragma once
// "Elenco schede da importare": the cards the latest test run of the import built, read from the test file.
#include <QAbstractTableModel>
#include <QStringList>

#include "platform/Form.h"

class QTableView;

namespace exchange {

// The rows of the list: the name of each card as stored and its number, then empty rows to fill the grid.
class ImportListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    static constexpr int MinimumRows = 26;  // under the heading

    void setNames(QStringList names);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList m_names;
};

}  // namespace exchange

class zefimpe : public platform::Form {
    Q_OBJECT
public:
    explicit zefimpe(QWidget* parent = nullptr);
    void Form_Load() override;

    // Fills the grid with the first CallValue records of the test file, on the channel the test left open.
    void FillImportList();

private:
    QTableView* elenco = nullptr;
    exchange::ImportListModel* m_model = nullptr;
};
