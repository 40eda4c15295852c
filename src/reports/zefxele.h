#pragma once
// "Imposta forma di stampa del prospetto": lays out one card-list report of the current archive. The
// columns stand in a grid as wide as the sheet whose column borders the user drags; a click on a column
// edits or deletes it, "Aggiungi colonna" adds one beside a chosen column. "Memorizza" saves the layout and
// refills the layout list of the card list window; "Esci senza memorizzare" closes without writing.
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

#include "ColumnGrid.h"
#include "ReportLayout.h"
#include "platform/Form.h"
#include "platform/GuardedFile.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;

namespace platform {
class TextBox;
}

class zefxele : public platform::Form {
    Q_OBJECT
public:
    enum State { Idle = 0, AddStarting = 1, Adding = 2, Editing = 3 };

    explicit zefxele(QWidget* parent = nullptr);

    void Form_Load() override;

    // The layout handed over by the card list window (or a new one) into the window, then the grid.
    void LoadReportLayout();
    // Saves the layout as the window holds it; false when the save was refused or failed (reported).
    bool SaveReportLayout();
    // Rebuilds the grid from the layout and sets ColumnCount.
    void BuildColumnGrid();
    // The grid's column widths into the layout's first-row widths (Timer1, every 250 ms).
    void checkcol();

    void elenco_Click(int row, int column);
    // 2 edit "Conferma", 3 edit "Annulla", 4 "Elimina", 5 "Aggiungi colonna", 7 add "Annulla", 8 add "Conferma".
    void Command1_Click(int index);
    // "Seleziona carattere" of either panel.
    void Command4_Click(int index);
    // 1 "Memorizza", 0 "Esci senza memorizzare".
    void command2_Click(int index);

    State EditorState() const { return m_state; }
    int SelectedPosition() const { return m_selectedPosition; }
    int SelectedRow() const { return m_selectedRow; }
    int ColumnCount() const { return m_columnCount; }
    // Font name, size, bold and italic of the column being edited or added.
    const std::array<QString, 4>& FontChoice() const { return m_fontChoice; }
    // The name of each content by its code (entry 0 empty).
    const QStringList& ContentLabels() const { return m_contentLabels; }
    const reports::ReportLayout& layout() const { return m_layout; }
    // The grid's column widths in twips, as checkcol reads them.
    const std::vector<int>& gridWidths() const { return m_widths; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString contentName(const QString& content) const;
    void showPanel(QWidget* panel);
    void paintFixedCell(int row, int column);
    int borderAt(int x) const;

    QString m_nnn;  // the archive the window was loaded for
    reports::ReportLayout m_layout;
    platform::GuardedFile m_file;  // the layout's file as read (an existing layout)
    QStringList m_contentLabels;
    std::array<QString, 4> m_fontChoice;
    State m_state = Idle;
    int m_selectedPosition = 1;
    int m_selectedRow = 0;
    int m_columnCount = 0;
    std::vector<int> m_widths;
    int m_dragColumn = -1;  // the column whose right border is being dragged
    int m_dragStartX = 0;
    int m_dragStartWidth = 0;

    platform::TextBox* Text1[2] = {};
    QTableWidget* elenco = nullptr;
    QWidget* m_mainPanel = nullptr;
    QWidget* m_editPanel = nullptr;
    QWidget* m_addPanel = nullptr;
    platform::TextBox* Text3 = nullptr;
    QComboBox* Combo4 = nullptr;
    QCheckBox* righe = nullptr;
    QCheckBox* sepa = nullptr;
    QCheckBox* tota = nullptr;
    QLabel* panel3d3_4 = nullptr;
    QComboBox* Combo1 = nullptr;
    QComboBox* Combo2 = nullptr;
    QComboBox* Combo3[2] = {};
    platform::TextBox* Text2[2] = {};
    QCheckBox* Check1[2] = {};
    QRadioButton* arro[6] = {};
    QRadioButton* Option3d1[2] = {};
    QLabel* nomecol = nullptr;
    QTimer* Timer1 = nullptr;
};
