#pragma once
// "Creazione nuovo schedario": creates a new archive in the first free slot and makes it current.
#include "platform/Form.h"

namespace platform {
class TextBox;
}

class zefcrea : public platform::Form {
    Q_OBJECT
public:
    explicit zefcrea(QWidget* parent = nullptr);

    void Form_Load() override;
    void copi_Click(int index);

protected:
    bool Form_QueryUnload() override;

private:
    // "Annulla" and the close box: true when the window may close.
    bool cancel();

    platform::TextBox* Text1[6] = {};
};
