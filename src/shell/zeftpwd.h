#pragma once
// "Tabella utenti": the administrator's editor of the users table. Rows of name and password (in plain
// text) for users 1 to 30, 18 at a time; "Conferma" scrambles the passwords and rewrites the table,
// "Disattiva" deletes it, "Annulla" or another window of the program becoming active closes without saving.
#include "UserTable.h"
#include "platform/Form.h"

#include <array>

class QScrollBar;

namespace platform {
class TextBox;
}

class zeftpwd : public platform::Form {
    Q_OBJECT
public:
    static constexpr int Rows = 18;
    static constexpr int LastTopUser = 13;  // selpag's maximum: users 1 to 30 are reached
    static constexpr int PasswordBoxLength = 25;

    explicit zeftpwd(QWidget* parent = nullptr);

    void Form_Load() override;
    void indice_Click(int index);
    // Scrambles and writes the table; false (after telling the user) when a password cannot be stored or
    // the file could not be written.
    bool SaveUserTable();

private:
    void LoadUserTableForEditing();
    void fill();
    void Text1_Enter(int k);
    void sc4_Enter(int k);
    void showUser(int user);

    shell::UserTable m_table;            // as loaded: names and passwords as stored
    shell::UserTable m_read;             // as the file held it when loaded (empty rows when it could not be read)
    std::array<QString, shell::Users + 1> m_plain;  // the passwords in plain text
    std::array<bool, shell::Users + 1> m_nameEdited{};
    std::array<bool, shell::Users + 1> m_passwordEdited{};
    bool m_fromDefaults = false;

    platform::TextBox* Text1[Rows] = {};
    platform::TextBox* sc4[Rows] = {};
    QScrollBar* selpag = nullptr;
};
