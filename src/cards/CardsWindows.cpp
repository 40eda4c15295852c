/*
 * Gives the window registry a name and a factory for each of three card windows.
 */
#include "CardsWindows.h"

#include "platform/WindowRegistry.h"
#include "brvnote.h"
#include "zefnom.h"
#include "zefsel.h"

namespace cards {

void registerWindows()
{
    // The factory keeps no instance: every call makes a new window.
    platform::WindowRegistry::registerWindow(QStringLiteral("zefnom"), [] { return new zefnom; });
    platform::WindowRegistry::registerWindow(QStringLiteral("zefsel"), [] { return new zefsel; });
    platform::WindowRegistry::registerWindow(QStringLiteral("brvnote"), [] { return new brvnote; });
}

}  // namespace cards
