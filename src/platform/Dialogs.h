#pragma once
// The common dialogs, one entry point each. Tests script their answers: a scripted dialog records that it
// was shown and hands back the queued answer (or is cancelled when none is queued).
#include <QString>

#include <optional>

namespace platform {

enum class Orientation { Portrait, Landscape };

// The orientation every later printout uses.
Orientation printerOrientation();
void setPrinterOrientation(Orientation o);

// The printer set-up dialog, opened on the given orientation. Confirmed: the orientation chosen.
// Cancelled: nothing.
std::optional<Orientation> printerSetupDialog(Orientation current);

namespace DialogScript {
void enable();
void disable();
bool enabled();
// The answer of the next printer set-up dialog (nothing = cancelled).
void answerPrinterSetup(std::optional<Orientation> answer);
// The names of the dialogs shown since the last take ("printer setup", ...), and forgets them.
QStringList take();
}  // namespace DialogScript

}  // namespace platform
