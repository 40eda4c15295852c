#pragma once
// "Informazioni": the product name, the version label and the program's version text.
#include "platform/Form.h"

class QLabel;

class zefabout : public platform::Form {
    Q_OBJECT
public:
    explicit zefabout(QWidget* parent = nullptr);

    void Form_Load() override;
    void b_fine_Click();

private:
    QLabel* Label2_5 = nullptr;  // Label2(5): the version text
};
