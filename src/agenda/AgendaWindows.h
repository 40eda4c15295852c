#pragma once
namespace agenda {
// Registers the agenda window with the window registry.
void registerWindows();
// Closes the agenda window, when it is open, and its file, without writing anything.
void CloseAgenda();
}  // namespace agenda
