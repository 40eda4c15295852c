#pragma once
// "Esportazione schede": writes the cards of the current archive to a text file, one line per card, with the
// values the user ticks, comma-separated, in fixed-width columns or in a layout of the user's own.
#include "CardExport.h"
#include "platform/Form.h"

class QCheckBox;
class QLabel;
class QRadioButton;
class QScrollBar;

namespace platform {
class PictureButton;
class TextBox;
}

class zefexp : public platform::Form {
    Q_OBJECT
public:
    explicit zefexp(QWidget* parent = nullptr);

    void Form_Load() override;

    void expo_Click(int row);
    void VScroll1_Change();
    void command3d3_Click();
    void b_fine_Click();

    const exchange::ExportFieldTable& fieldTable() const { return m_table; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void expo_Enter(int row);
    void LoadExportCategories();
    void BuildExportFieldList();
    void ShowExportFieldPage();
    void Text2_KeyPress(int index);

    exchange::ExportFieldTable m_table;
    QStringList m_categories;
    store::ArchiveDefinition m_definition;
    store::ArchiveDefinitionExt m_extension;
    bool m_refilling = false;

    platform::TextBox* Text2[6] = {};
    QLabel* voce[7] = {};
    QCheckBox* expo[7] = {};
    QScrollBar* VScroll1 = nullptr;
    QRadioButton* tipofile[3] = {};
    QCheckBox* opz = nullptr;
};
