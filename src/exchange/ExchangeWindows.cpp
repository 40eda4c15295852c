/*
 * Ties five window names to functions that build the windows and adds the recoveries of restore,
 * import and backup; no window is built here.
 */
#include "ExchangeWindows.h"

#include "BackupJournal.h"
#include "ImportJournal.h"
#include "RestoreSwap.h"
#include "platform/WindowRegistry.h"
#include "zefabak.h"
#include "zefarip.h"
#include "zefexp.h"
#include "zefimp.h"
#include "zefimpe.h"

namespace exchange {

void registerWindows()
{
    using platform::WindowRegistry::registerWindow;
    registerWindow(QStringLiteral("zefabak"), [] { return new zefabak; });
    registerWindow(QStringLiteral("zefarip"), [] { return new zefarip; });
    registerWindow(QStringLiteral("zefimp"), [] { return new zefimp; });
    registerWindow(QStringLiteral("zefimpe"), [] { return new zefimpe; });
    registerWindow(QStringLiteral("zefexp"), [] { return new zefexp; });
    RegisterRestoreRecovery();
    // Without this, a journal left by a stopped import would have no handler at the next start.
    RegisterImportRecovery();
    RegisterBackupRecovery();
}

}  // namespace exchange
