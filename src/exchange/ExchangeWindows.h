#pragma once
namespace exchange {
// Registers the backup, restore, import and export windows with the window registry.
void registerWindows();
}  // namespace exchange
