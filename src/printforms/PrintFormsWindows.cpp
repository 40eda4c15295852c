/*
 * Ties the names "zeflay" and "zeflyy" to functions that create a new window each time they are
 * called.
 */
#include "PrintFormsWindows.h"

#include "platform/WindowRegistry.h"
#include "zeflay.h"
#include "zeflyy.h"

namespace printforms {

void registerWindows()
{
    platform::WindowRegistry::registerWindow(QStringLiteral("zeflay"), [] { return new zeflay; });
    platform::WindowRegistry::registerWindow(QStringLiteral("zeflyy"), [] { return new zeflyy; });
}

}  // namespace printforms
