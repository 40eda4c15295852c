#include "ShellWindows.h"

#include "kartix.h"
#include "platform/WindowRegistry.h"

namespace shell {

void registerWindows()
{
    platform::WindowRegistry::registerWindow(QStringLiteral("kartix"), [] { return new kartix; });
}

}  // namespace shell
