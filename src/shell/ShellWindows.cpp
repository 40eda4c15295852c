#include "ShellWindows.h"

#include "kartix.h"
#include "platform/WindowRegistry.h"
#include "zefabout.h"
#include "zefbgr.h"

namespace shell {

void registerWindows()
{
    platform::WindowRegistry::registerWindow(QStringLiteral("kartix"), [] { return new kartix; });
    platform::WindowRegistry::registerWindow(QStringLiteral("zefbgr"), [] { return new zefbgr; });
    platform::WindowRegistry::registerWindow(QStringLiteral("zefabout"), [] { return new zefabout; });
}

}  // namespace shell
