/*
 * Enters the store's eight windows in the window registry, each under its own string key with a
 * factory, and in the same call registers the recovery of the archive list's journals.
 */
#include "StoreWindows.h"

#include "StoreJournals.h"

#include "platform/WindowRegistry.h"
#include "zefaind.h"
#include "zefcrea.h"
#include "zefdef.h"
#include "zefdupl.h"
#include "zefint.h"
#include "zefmodi.h"
#include "zefsch.h"
#include "zefselazi.h"

namespace store {

void registerWindows()
{
    // Only registers the recovery; settling a journal left behind is the work of SettleListChanges
    // and RecoverStoreChanges.
    RegisterStoreRecovery();
    // The factories capture nothing and run later, so no window is built here.
    platform::WindowRegistry::registerWindow(QStringLiteral("zefcrea"), [] { return new zefcrea; });
    platform::WindowRegistry::registerWindow(QStringLiteral("zefsch"), [] { return new zefsch; });
    platform::WindowRegistry::registerWindow(QStringLiteral("zefdef"), [] { return new zefdef; });
    platform::WindowRegistry::registerWindow(QStringLiteral("zefint"), [] { return new zefint; });
    platform::WindowRegistry::registerWindow(QStringLiteral("zefselazi"), [] { return new zefselazi; });
    platform::WindowRegistry::registerWindow(QStringLiteral("zefmodi"), [] { return new zefmodi; });
    platform::WindowRegistry::registerWindow(QStringLiteral("zefdupl"), [] { return new zefdupl; });
    platform::WindowRegistry::registerWindow(QStringLiteral("zefaind"), [] { return new zefaind; });
}

}  // namespace store
