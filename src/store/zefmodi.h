#pragma once
// "Modifica intestazione schedario": changes the name, note lines and description of the archive current
// when it opened.
#include "Records.h"
#include "platform/Form.h"

namespace platform {
class TextBox;
}

class zefmodi : public platform::Form {
    Q_OBJECT
public:
    explicit zefmodi(QWidget* parent = nullptr);

    void Form_Load() override;
    void copi_Click(int index);

private:
    void LoadArchiveHeading();
    bool SaveArchiveHeading();

    int m_archive = 0;  // the archive whose heading is shown
    QString m_number;
    platform::TextBox* Text1[6] = {};
};
