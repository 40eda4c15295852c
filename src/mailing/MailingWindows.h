#pragma once

namespace mailing {
// Registers the letter windows (`zeflet`, the template editor `zefletn` and its picker `zeflets`) with the
// window registry.
void registerWindows();
}  // namespace mailing
