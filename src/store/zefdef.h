#pragma once
// "Definizione categorie schede": names the 99 card categories of the archive current when it opened.
#include <QStringList>

#include "platform/Form.h"
#include "platform/GuardedFile.h"

class QScrollBar;

namespace platform {
class TextBox;
}

class zefdef : public platform::Form {
    Q_OBJECT
public:
    static constexpr int BoxCount = 18;

    explicit zefdef(QWidget* parent = nullptr);

    void Form_Load() override;
    void copi_Click(int index);

private:
    void selpag_Change();
    void sc4_Change(int index);
    void sc4_KeyPress(int index);

    QString m_number;     // the archive whose categories are shown
    platform::GuardedFile m_file;  // the category file as read
    QStringList m_names;  // name i at index i - 1
    platform::TextBox* sc4[BoxCount] = {};
    QScrollBar* selpag = nullptr;
};
