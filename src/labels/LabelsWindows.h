#pragma once
namespace labels {
// Registers the label windows with the window registry.
void registerWindows();
}
