#pragma once
// "Selezione schedario": lists the archives of the directory, marks the current one and makes the clicked
// one current (its caller opens it); sorts the list by a column and prints it.
#include "ArchiveList.h"
#include "platform/Form.h"

class QTableWidget;

class zefselazi : public platform::Form {
    Q_OBJECT
public:
    explicit zefselazi(QWidget* parent = nullptr);
    ~zefselazi() override;

    void Form_Load() override;
    void LoadArchiveList();
    void elenco_Click(int row);
    void srx_Click(int index);
    void Label2_Click(int index);
    void command3d2_Click();

protected:
    bool Form_QueryUnload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showRows();
    QString cellText(int row, int column) const;
    void answer(int result);

    QTableWidget* elenco = nullptr;
    QList<store::ArchiveRow> m_rows;  // the listed archives in the order the grid shows them
    int ListedRows = 1;               // the heading and the listed archives
    int m_current = 0;                // the archive under the selection
    int m_highlighted = 0;            // the archive current when the window loaded
};
