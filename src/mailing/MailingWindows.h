#pragma once

namespace mailing {
// Registers the letter windows (`zeflet`, the template editor `zefletn` and its picker `zeflets`) and the
// e-mail windows (`zefmail`, the mail letter parameters `zefpdf`) with the window registry.
void registerWindows();
}  // namespace mailing
