#pragma once
// "Imposta password": the logged-in user (2 to 99) changes his own password. "Conferma" checks the current
// password against the stored one and stores the new one; "Annulla" or another window of the program
// becoming active closes without saving.
#include "UserTable.h"
#include "platform/Form.h"

namespace platform {
class TextBox;
}

class zefpasw : public platform::Form {
    Q_OBJECT
public:
    explicit zefpasw(QWidget* parent = nullptr);

    void Form_Load() override;
    void indice_Click(int index);

private:
    bool LoadUserTable();
    bool SaveNewPassword(const QString& scrambled);

    shell::UserTable m_table;
    QString CurrentUserPassword;
    platform::TextBox* Text1[2] = {};
};
