#pragma once
// "Selezione sfondo": the background of the main window, a colour, one of the fifteen built-in pictures, a
// picture of the user's own or the bar alone. "Conferma" saves the choice and applies it to the running main
// window; the window closes when another window of the program becomes active, saving nothing.
#include "platform/Form.h"
#include "platform/GuardedFile.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;

namespace platform {
class TextBox;
}

class zefbgr : public platform::Form {
    Q_OBJECT
public:
    explicit zefbgr(QWidget* parent = nullptr);

    void Form_Load() override;
    void LoadBackgroundChoice();
    void selcar_Click();
    void Command1_Click();
    void copi_Click(int index);
    // False when the choice was not stored (the user went back to the window, or another copy held the file).
    bool ApplyBackgroundChoice();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setSwatch(int colour);

    QButtonGroup* m_options = nullptr;
    QCheckBox* imm[18] = {};
    QLabel* carattere = nullptr;
    QPushButton* selcar = nullptr;
    platform::TextBox* Text1 = nullptr;
    QPushButton* Command1 = nullptr;

    QString m_codeText;
    QString m_pathText;
    int m_swatch = 16709611;
    platform::GuardedFile m_file;  // the background choice file as read
    bool m_barOnlyAtLoad = false;
};
