#pragma once
namespace store {
// Registers the store's windows with the window registry.
void registerWindows();
}
