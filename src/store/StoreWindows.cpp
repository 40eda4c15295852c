#include "StoreWindows.h"

#include "platform/WindowRegistry.h"
#include "zefcrea.h"

namespace store {

void registerWindows()
{
    platform::WindowRegistry::registerWindow(QStringLiteral("zefcrea"), [] { return new zefcrea; });
}

}  // namespace store
