#pragma once
// The program's start: the program's font, the Italian language of Qt's own texts, the data folder and the
// built-in files, every window registered, then the main window with its start-up sequence (the login
// included). False when the data folder cannot be made (said in a box); the caller then leaves.

namespace app {

bool start();

// Registers every window of the program with the window registry (the start does it once).
void registerAllWindows();

}  // namespace app
