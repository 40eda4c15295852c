#pragma once
// The main window: the program's start-up, its shared labels (`stabili`, `Label2`, `nuser`, `rete`), the
// menu bar and both ways of ending the program.
#include "platform/Form.h"

class QAbstractButton;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenuBar;
class QFrame;

namespace shell {
struct MenuItem;
}

class kartix : public platform::Form {
    Q_OBJECT
public:
    explicit kartix(QWidget* parent = nullptr);

    // The start-up sequence.
    void Form_Load() override;
    // "Fine lavoro": asks and ends the program.
    void t_fin_Click();
    // "Crea nuovo schedario".
    void t_cre_Click();
    // "Eliminazione schedario": deletes the current archive (never 001) and makes archive 001 current.
    void t_eli_Click();
    // "Verifica lista archivi": gives every slot in use its own number again.
    void x_ver_Click();
    // "Imposta stampante": the orientation chosen becomes the one of every later printout.
    void t_sta_Click();
    // The logged-in user's number (0 not identified, 1 administrator, 2 to 99 other users).
    int userNumber() const;

    void OpenArchiveList();
    void OpenArchive();
    // The archive selector: shows the selection window, waits for its answer and opens the chosen archive.
    void Image2_Click();
    // The hint of the archive selector in the hint box.
    void Image2_MouseMove();

protected:
    bool Form_QueryUnload() override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void menuClick(const shell::MenuItem& item);
    void LayoutMainWindow();
    void showArchiveLabels();

    QMenuBar* m_menu = nullptr;
    QWidget* m_client = nullptr;
    QLabel* barra1 = nullptr;
    QFrame* selazienda0 = nullptr;
    QLabel* stabili = nullptr;
    QLabel* Label2 = nullptr;
    QAbstractButton* Image2 = nullptr;
    QFrame* Label = nullptr;  // the hint box
    QLabel* llabel = nullptr;
    QFrame* user0 = nullptr;
    QLabel* nuser = nullptr;
    QDateEdit* datax = nullptr;
    QLabel* rete = nullptr;
    QLineEdit* Text1 = nullptr;
};
