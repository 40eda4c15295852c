#pragma once
// The selection window that the card list, letter, label and e-mail windows share: the grid `elenco` of the
// current archive's cards with its sort buttons, the search boxes named after the archive's card fields,
// the category list, the name range, the picture buttons at the foot, and their load, refill, marking,
// sorting, printer set-up and closing. Each window gives its differences as a SelectionVariant and adds
// its output action.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "SelectionFill.h"
#include "platform/Dialogs.h"
#include "platform/Form.h"
#include "store/Records.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace platform {
class TextBox;
}

namespace selection {

class SelectionModel;

// A caption over a picture at the foot of the window: the caption control `name`(index) (index -1 for a
// single control) over the picture `Image4`(image), both at `left`.
struct FootButton {
    QString name;
    int index = -1;
    QString caption;
    int image = 0;
    int left = 0;  // Left of the caption; the picture stands 60 twips to its left
};

// What sets one selection window apart from the others (positions and sizes in twips).
struct SelectionVariant {
    QString name;     // the window's name in the registry
    QString caption;  // its title
    Column1 column1 = Column1::CategoryName;
    QString heading1 = QStringLiteral("Categoria");
    QString heading2 = QStringLiteral("Stampa");
    bool markFromSendFlag = false;
    bool layoutList = true;   // `tabulato` "Utilizza prospetto" and the hidden box `attesa`
    bool focusRange = true;   // the focus goes to `t_inizio` after the load
    int gridWidth = 14445;
    int gridHeight = 3435;    // as designed; the load sets it from the rows of search boxes
    int categoryCaptionLeft = 240, categoryCaptionTop = 7500, categoryCaptionWidth = 1155;
    int comboLeft = 2520, comboTop = 7440, comboWidth = 4875;
    int rangeCaptionLeft = 8400, rangeBoxLeft = 9780, rangeBoxWidth = 4875;
    std::vector<FootButton> buttons;

    // The four windows: card list `zefelen`, letters `zeflet`, labels `zefelee`, e-mail `zefmail`.
    static SelectionVariant cardList();
    static SelectionVariant letters();
    static SelectionVariant labels();
    static SelectionVariant email();
};

class SelectionWindow : public platform::Form {
    Q_OBJECT
public:
    explicit SelectionWindow(const SelectionVariant& variant, QWidget* parent = nullptr);
    ~SelectionWindow() override;

    void Form_Load() override;

    // Search boxes and field labels laid out, grid height, category list and `CategoryNames`.
    void caricacampi();
    // The refill of the grid from the filters as the boxes hold them.
    void aggiornalista();
    void Combo1_Click();
    // 0 "Aggiorna lista", 1 "Nessuno", 2 "Tutti", 3 "Prospetto".
    void command3d2_Click(int index);
    // A click on grid row `row` (1 = the first card row).
    void elenco_Click(int row);
    // 0 by name, 1 by column 1, 2 nothing.
    void srx_Click(int index);
    // "Imposta": the printer set-up.
    void command3d1_Click();
    // "Fine".
    virtual void indice_Click();

    // Grid rows 1 to SelectionRowCount - 1 hold the listed cards.
    int SelectionRowCount() const { return m_rowCount; }
    const SelectionModel* grid() const { return m_model; }
    // The record numbers of the card rows marked "SI", in the grid's order.
    std::vector<int> markedRecords() const;
    // Element k (1 to 99) names category k - 1; element 0 is empty.
    const QStringList& CategoryNames() const { return m_categoryNames; }
    // The archive the window was loaded for.
    QString archiveNumber() const { return m_number; }
    // The archive's field definitions as caricacampi read them (blank when they could not be read).
    const store::ArchiveDefinition& definition() const { return m_definition; }
    const store::ArchiveDefinitionExt& definitionExt() const { return m_definitionExt; }
    // The orientation the window's printer set-up holds: the one last chosen with "Imposta" in this window,
    // else the program's.
    platform::Orientation setupOrientation() const;

protected:
    // The layout or template list `tabulato`; the windows that have one fill it.
    virtual void loadprospetto() {}
    // A step of the window's own after the list is filled; false stops the load (the window closes).
    virtual bool loadOwnSettings() { return true; }
    // Runs at the end of caricacampi, R being the number of rows of search boxes.
    virtual void caricacampiAdditions(int /*rows*/) {}
    // The output action behind `stampante`.
    virtual void stampante_Click() {}
    // The editor that "Prospetto" opens once `attesa` holds the number handed over.
    virtual void openEditor() {}
    // A foot button that is none of the common ones.
    virtual void footButton_Click(const QString& /*name*/) {}
    // The filters and row contents of the next refill, from the window's controls.
    virtual SelectionFilter currentFilter() const;
    virtual FillOptions fillOptions() const;
    // The mark a grid click leaves in place of `mark`.
    virtual QString clickedMark(const QString& mark) const;

    bool eventFilter(QObject* watched, QEvent* event) override;

    const SelectionVariant m_variant;
    SelectionModel* m_model = nullptr;
    QTableView* elenco = nullptr;
    QPushButton* srx[3] = {};
    QLabel* Label2_3 = nullptr;  // `Label2`(3), the heading of the search boxes
    QLabel* etic[SearchBoxCount] = {};
    platform::TextBox* Text1[SearchBoxCount] = {};
    QComboBox* Combo1 = nullptr;
    platform::TextBox* t_inizio = nullptr;
    platform::TextBox* t_fine = nullptr;
    QComboBox* tabulato = nullptr;
    platform::TextBox* attesa = nullptr;

private:
    void readHeader();
    void setUpGrid();
    void Text1_KeyPress(int index);
    void pressButton(QWidget* picture, bool down);

    QString m_number;
    store::ArchiveDefinition m_definition;
    store::ArchiveDefinitionExt m_definitionExt;
    store::ArchiveHeader m_header;
    QStringList m_categoryNames;
    int m_rowCount = 1;
    std::optional<platform::Orientation> m_setupOrientation;
};

}  // namespace selection
