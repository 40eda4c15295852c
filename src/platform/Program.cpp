#include "Program.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "RecordChannels.h"

namespace platform::Program {
namespace {
bool g_ended = false;
std::function<void(int)> g_handler;
}  // namespace

void end(int code)
{
    RecordChannels::closeAll();
    g_ended = true;
    if (g_handler) {
        g_handler(code);
        return;
    }
    std::fflush(nullptr);
    std::_Exit(code);
}

bool ended() { return g_ended; }
void setEndHandler(std::function<void(int)> handler) { g_handler = std::move(handler); }
void reset() { g_ended = false; }

void waitUntil(const std::function<bool()>& done)
{
    if (g_ended || done())
        return;
    QTimer tick;  // wakes the wait now and then, so that it never sleeps past the answer
    tick.start(100);
    while (!g_ended && !done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void doEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace platform::Program
