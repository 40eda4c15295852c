#pragma once
// The program's start: the Italian language of Qt's own texts, the data folder and the built-in files, every
// window registered, then the main window with its start-up sequence (the login included). False when the data
// folder cannot be made (said in a box); the caller then leaves.

namespace app {

bool start();

}  // namespace app
