#include "CardsWindows.h"

#include "platform/WindowRegistry.h"
#include "zefnom.h"

namespace cards {

void registerWindows()
{
    platform::WindowRegistry::registerWindow(QStringLiteral("zefnom"), [] { return new zefnom; });
}

}  // namespace cards
