#pragma once
// "Importazione schede": maps the 22 card values onto the fields of a fixed-layout text file and appends one
// card per record to the current archive, or lists the cards a test run builds.
#include <QByteArrayView>

#include "CardImport.h"
#include "platform/Form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace platform {
class PictureButton;
class TextBox;
}

class zefimp : public platform::Form {
    Q_OBJECT
public:
    explicit zefimp(QWidget* parent = nullptr);

    void Form_Load() override;

    void Command1_Click();
    // "Importa" (0) and "Test" (1).
    void importa_Click(int index);
    void b_fine_Click();
    void VScroll1_Change();

    const exchange::ImportFieldMap& fieldMap() const { return m_map; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void LoadImportTargets();
    void ShowTargetPage();
    void storeTyped(int row, bool start);
    void cred_Enter(int row);
    void setButtonsVisible(bool visible);
    void reportEnd(const exchange::ImportOutcome& o, bool test);

    exchange::ImportFieldMap m_map;
    QStringList m_categories;
    bool m_refilling = false;
    bool m_running = false;

    QLineEdit* fileName = nullptr;  // Text2(0)
    QPushButton* Command1 = nullptr;
    QCheckBox* elimina = nullptr;
    QCheckBox* cr = nullptr;
    platform::TextBox* recordLength = nullptr;  // Text2(1)
    QLineEdit* voce[7] = {};
    platform::TextBox* mot[7] = {};
    platform::TextBox* cred[7] = {};
    QScrollBar* VScroll1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLabel* msg = nullptr;
    platform::PictureButton* importa[2] = {};
    platform::PictureButton* b_fine = nullptr;
};
