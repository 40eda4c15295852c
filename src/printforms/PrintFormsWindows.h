#pragma once
namespace printforms {
// Registers the card print form windows with the window registry.
void registerWindows();
}
