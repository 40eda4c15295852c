#pragma once
// The login at every start. With a users table it asks for a password and identifies the user by it
// ("Inserimento password di accesso"); without one it only greets and lets everybody in as user 0
// ("Informazioni"). It ends by writing the user into the main window's `nuser` and answering the start-up,
// or by ending the program.
#include "UserTable.h"
#include "platform/Form.h"

class QLabel;
class QLineEdit;

namespace platform {
class PictureButton;
}

class zefchkp : public platform::Form {
    Q_OBJECT
public:
    explicit zefchkp(QWidget* parent = nullptr);

    void Form_Load() override;
    // "Continua" in password mode: the password check.
    void b_fine_Click();
    // "Continua" in information mode.
    void b_fine2_Click();

protected:
    // Another window of the program became active: the password check (password mode), or user 0.
    void Form_Deactivate() override;
    // The close box: a valid entry logs in without a message, anything else ends the program (password
    // mode); user 0 (information mode).
    bool Form_QueryUnload() override;

private:
    void passwordCheck();
    void logIn(int user);
    void logInNotIdentified();

    shell::UserTable m_table;
    bool m_passwordMode = false;
    bool m_checking = false;    // the check and its message box are under way
    bool m_refocusing = false;  // after a wrong entry, until the window is active again

    QLineEdit* Text1 = nullptr;
    QLabel* greeting = nullptr;  // controll(2)
    QLabel* prompt = nullptr;    // controll(3)
    QLabel* Label2_5 = nullptr;  // the version text
    platform::PictureButton* b_fine = nullptr;
    platform::PictureButton* b_fine2 = nullptr;
};
