#pragma once
namespace shell {
// Registers the shell's windows with the window registry.
void registerWindows();
}
