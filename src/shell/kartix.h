#pragma once
// The main window: the program's start-up, its shared labels (`stabili`, `Label2`, `nuser`, `rete`), the
// menu bar, the top bar with the toolbar, the working date and the background, and both ways of ending the
// program.
#include <QSize>

#include "ToolbarTable.h"
#include "platform/Form.h"

class QAbstractButton;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenuBar;
class QFrame;
class QColor;

namespace shell {
struct MenuItem;
}

class kartix : public platform::Form {
    Q_OBJECT
public:
    explicit kartix(QWidget* parent = nullptr);
    ~kartix() override;
    // The program's main window; nullptr when none is open.
    static kartix* instance();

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
    // The login writes the user into `nuser` and shows the user box for a user identified by password.
    void setUser(const QString& caption, bool showBox);

    void OpenArchiveList();
    void OpenArchive();
    // The archive selector: shows the selection window and waits for its answer; the selection window itself
    // makes the chosen archive current and opens its files.
    void Image2_Click();
    // The hint of the archive selector in the hint box.
    void Image2_MouseMove();

    // The assistance services of the Internet menu (index 0 to 7) and the help documents (1 the guide, 2 the
    // notes on the latest update).
    void x_zef_Click(int index);
    void ApriPDF(int tipo);
    // Opens an address with the desktop's program for it; above 32 when that worked.
    long GoURL(const QString& IndirizzoURL);
    // Starts another program (the calculator); says so when it cannot be started.
    void RunExternalProgram(const QString& program, const QString& title);

    // The working date: the picker's calendar has closed; the picker has lost the focus. The date it shows
    // becomes the program's "today".
    void datax_CloseUp();
    void datax_LostFocus();

    // The toolbar: the hint of button e in the hint box, its action, and the hint box hidden by the bar.
    void bottoni1_MouseMove(int e);
    void bottoni1_Click(int e);
    void barra1_MouseMove();

    // The background, as the background choice applies it to the running window. PlaceBackgroundPicture
    // sizes and places the picture loaded into `Image1` (margin: twips the picture must exceed the screen's
    // height by, less, to be stretched).
    bool loadBackgroundPicture(const QString& path);
    void showBackgroundPicture();
    void showBackgroundColour(const QColor& colour);
    void PlaceBackgroundPicture(int margin);
    void maximise();
    void showBarOnly();
    bool isBarOnly() const { return m_barOnly; }
    // Moves the archive box and the date picker (and the user box when it is shown) by dx twips.
    void shiftBoxes(int dx);
    int barHeightTwips() const;

protected:
    bool Form_QueryUnload() override;
    // Escape asks as "Fine lavoro" does; the close box ends without asking.
    void Form_Escape() override { t_fin_Click(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void menuClick(const shell::MenuItem& item);
    void LayoutMainWindow();
    void DownloadBulletin();
    void BuildToolbar();
    int barWidth() const;
    void showArchiveLabels();
    void showHint(const QString& text, int left);
    // Gives the focus to the first control that Tab reaches (the first toolbar key, else the archive selector).
    void focusFirstControl();
    void runToolbarKey(const QString& key);
    void showWindowOrSayNotYet(const QString& window, const QString& caption);

    shell::ToolbarTable m_toolbar;
    std::vector<shell::ToolbarButton> m_buttons;
    bool m_barOnly = false;
    QSize m_pictureSize;  // of the picture in Image1, in pixels

    QMenuBar* m_menu = nullptr;
    QWidget* m_client = nullptr;
    QLabel* Image1 = nullptr;  // the background picture
    QLabel* barra1 = nullptr;
    QAbstractButton* bottoni1[shell::ToolbarElements] = {};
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
