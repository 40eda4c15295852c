/*
 * Ties six window names to functions that create the windows, so that they can be made by name.
 */
#include "ShellWindows.h"

#include "kartix.h"
#include "platform/WindowRegistry.h"
#include "zefabout.h"
#include "zefbgr.h"
#include "zefchkp.h"
#include "zefpasw.h"
#include "zeftpwd.h"

namespace shell {

void registerWindows()
{
    // These functions run only when called, so registering creates no window, and each call makes
    // a new object.
    platform::WindowRegistry::registerWindow(QStringLiteral("kartix"), [] { return new kartix; });
    platform::WindowRegistry::registerWindow(QStringLiteral("zefbgr"), [] { return new zefbgr; });
    platform::WindowRegistry::registerWindow(QStringLiteral("zefabout"), [] { return new zefabout; });
    platform::WindowRegistry::registerWindow(QStringLiteral("zefchkp"), [] { return new zefchkp; });
    platform::WindowRegistry::registerWindow(QStringLiteral("zeftpwd"), [] { return new zeftpwd; });
    platform::WindowRegistry::registerWindow(QStringLiteral("zefpasw"), [] { return new zefpasw; });
}

}  // namespace shell
