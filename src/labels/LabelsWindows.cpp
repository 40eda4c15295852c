/*
 * Gives the window registry a name and a factory for each of the three label windows; each factory
 * call makes a new window.
 */
#include "LabelsWindows.h"

#include "platform/WindowRegistry.h"
#include "zefelea.h"
#include "zefelee.h"
#include "zefteti.h"

namespace labels {

void registerWindows()
{
    platform::WindowRegistry::registerWindow(QStringLiteral("zefelee"), [] { return new zefelee; });
    platform::WindowRegistry::registerWindow(QStringLiteral("zefteti"), [] { return new zefteti; });
    platform::WindowRegistry::registerWindow(QStringLiteral("zefelea"), [] { return new zefelea; });
}

}  // namespace labels
