#pragma once
namespace cards {
// Registers the card windows with the window registry.
void registerWindows();
}
