#pragma once
// "Variazione indici": shows and changes the card count and the unused counter of the current archive's
// header. A repair tool; it closes when another window of the program becomes active.
#include "Records.h"
#include "platform/Form.h"

namespace platform {
class TextBox;
}

class zefaind : public platform::Form {
    Q_OBJECT
public:
    explicit zefaind(QWidget* parent = nullptr);

    void Form_Load() override;
    void command3d4_Click(int index);

private:
    void LoadHeaderCounters();
    bool SaveHeaderCounters();
    // The range test of a box; false (after the message) when its value is not valid.
    bool checkBox(int index);
    void Text1_LostFocus(int index);

    store::ArchiveHeader m_header{};
    bool m_headerRead = false;
    platform::TextBox* Text1[2] = {};
};
