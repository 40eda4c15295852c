#pragma once
#include "platform/Form.h"

class zefdef : public platform::Form {
    Q_OBJECT
public:
    explicit zefdef(QWidget* parent = nullptr);
};
