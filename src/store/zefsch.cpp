#include "zefsch.h"

zefsch::zefsch(QWidget* parent) : Form(QStringLiteral("zefsch"), parent) {}
