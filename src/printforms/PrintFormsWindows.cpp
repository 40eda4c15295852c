#include "PrintFormsWindows.h"

#include "platform/WindowRegistry.h"
#include "zeflay.h"

namespace printforms {

void registerWindows()
{
    platform::WindowRegistry::registerWindow(QStringLiteral("zeflay"), [] { return new zeflay; });
}

}  // namespace printforms
