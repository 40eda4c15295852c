#pragma once
// "Definizione campi scheda": names the 20 card fields of the archive current when it opened and gives each
// a type and a length.
#include "FieldDefinitions.h"
#include "platform/Form.h"

class QComboBox;

namespace platform {
class TextBox;
}

class zefsch : public platform::Form {
    Q_OBJECT
public:
    explicit zefsch(QWidget* parent = nullptr);

    void Form_Load() override;
    void copi_Click(int index);

private:
    void LoadFieldDefinitionGrid();
    bool SaveFieldDefinitions();
    void Text1_KeyPress(int index);

    int m_archive = 0;   // record number of the archive whose fields are shown
    QString m_number;    // its number as "001"
    QString m_refusal;   // why the last save was refused (the list's or the archive's turn), if it was
    platform::TextBox* Text1[store::CardFieldCount] = {};
    QComboBox* Combo1[store::CardFieldCount] = {};  // type: position p is type code p + 1
    QComboBox* Combo2[store::CardFieldCount] = {};  // length: position p is length p + 1
};
