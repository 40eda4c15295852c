#pragma once
// "Intestazione dell'utilizzatore": the office's own heading, sixteen lines kept in "brvsch.int".
#include "platform/Form.h"
#include "platform/GuardedFile.h"

namespace platform {
class TextBox;
}

class zefint : public platform::Form {
    Q_OBJECT
public:
    explicit zefint(QWidget* parent = nullptr);

    void Form_Load() override;
    void copi_Click(int index);
    // Writes the sixteen boxes to the file; false (after telling the user) when the save failed.
    bool salvaazi();

private:
    void LoadUserHeading();
    void Text1_KeyPress(int index);

    platform::TextBox* Text1[16] = {};
    platform::GuardedFile m_file;  // the heading file as read
};
