#include "zefdef.h"

zefdef::zefdef(QWidget* parent) : Form(QStringLiteral("zefdef"), parent) {}
