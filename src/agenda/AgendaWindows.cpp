/*
 * Ties the agenda window to the registry under one name, used both to create it and to find it.
 */
#include "AgendaWindows.h"

#include "platform/WindowRegistry.h"
#include "zefage.h"

namespace agenda {

void registerWindows()
{
    platform::WindowRegistry::registerWindow(QStringLiteral("zefage"), [] { return new zefage; });
}

void CloseAgenda()
{
    if (auto* w = platform::WindowRegistry::find<zefage>(QStringLiteral("zefage")))
        w->closeWithoutWriting();
}

}  // namespace agenda
