#include "MailingWindows.h"

#include "platform/WindowRegistry.h"
#include "zeflet.h"
#include "zefletn.h"
#include "zeflets.h"

namespace mailing {

void registerWindows()
{
    using platform::WindowRegistry::registerWindow;
    registerWindow(QStringLiteral("zeflet"), [] { return new zeflet; });
    registerWindow(QStringLiteral("zefletn"), [] { return new zefletn; });
    registerWindow(QStringLiteral("zeflets"), [] { return new zeflets; });
}

}  // namespace mailing
