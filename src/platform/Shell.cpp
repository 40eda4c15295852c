#include "Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace platform::Shell {
namespace {
bool g_script = false;
bool g_fail = false;
QStringList g_opened;
}  // namespace

bool openDocument(const QString& pathOrUrl)
{
    if (g_script) {
        g_opened << pathOrUrl;
        return !g_fail;
    }
    const QUrl url = QFileInfo::exists(pathOrUrl) ? QUrl::fromLocalFile(pathOrUrl) : QUrl(pathOrUrl);
    return QDesktopServices::openUrl(url);
}

namespace Script {
void enable() { g_script = true; }
void disable()
{
    g_script = false;
    g_fail = false;
    g_opened.clear();
}
void failOpening() { g_fail = true; }
QStringList take()
{
    QStringList s;
    s.swap(g_opened);
    return s;
}
}  // namespace Script

}  // namespace platform::Shell
