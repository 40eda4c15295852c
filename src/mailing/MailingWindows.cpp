/*
 * Hands the window registry a name and a creating function for each mailing window, constructing
 * none itself; RefillTemplateList searches for the letters window under the same name "zeflet", so
 * both must agree.
 */
#include "MailingWindows.h"

#include "platform/WindowRegistry.h"
#include "zeflet.h"
#include "zefletn.h"
#include "zeflets.h"
#include "zefmail.h"
#include "zefpdf.h"

namespace mailing {

void registerWindows()
{
    using platform::WindowRegistry::registerWindow;
    registerWindow(QStringLiteral("zeflet"), [] { return new zeflet; });
    registerWindow(QStringLiteral("zefletn"), [] { return new zefletn; });
    registerWindow(QStringLiteral("zeflets"), [] { return new zeflets; });
    registerWindow(QStringLiteral("zefmail"), [] { return new zefmail; });
    registerWindow(QStringLiteral("zefpdf"), [] { return new zefpdf; });
}

}  // namespace mailing
