#pragma once
#include "platform/Form.h"

class zefsch : public platform::Form {
    Q_OBJECT
public:
    explicit zefsch(QWidget* parent = nullptr);
};
