#pragma once
// The program's start: the program's font, the Italian language of Qt's own texts, the data folder and the
// built-in files, every window registered, then the main window with its start-up sequence (the login
// included). False when the data folder cannot be made (said in a box); the caller then leaves.
#include <QList>

#include "platform/Journal.h"

namespace app {

bool start();

// Registers every window of the program with the window registry (the start does it once), and the
// recovery of each subsystem's changes of several files.
void registerAllWindows();

// What the start does before the main window opens: every change of several files that a stopped copy left
// is finished or undone from its journal, and what a stopped restore left beside the data folder is removed
// or named. What to tell the user.
QList<platform::RecoveryNotice> recoverInterruptedWork();

}  // namespace app
