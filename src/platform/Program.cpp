/*
 * Ends the program and holds callers in nested event loops until a condition or a window's answer
 * arrives. Waiting for an answer goes through waitUntil, which also stops once the ended flag is
 * set, so waits unwind if the end handler returns. The flag stays set until reset(), and until
 * then new waits return at once.
 */
#include "Program.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "Form.h"
#include "RecordChannels.h"

namespace platform::Program {
namespace {
bool g_ended = false;
std::function<void(int)> g_handler;
QList<QPointer<Form>> g_awaited;  // the windows whose answers running waits await, the innermost last
}  // namespace

void end(int code)
{
    RecordChannels::closeAll();
    g_ended = true;
    if (g_handler) {
        g_handler(code);
        return;
    }
    // _Exit skips destructors and atexit handlers, so buffered output is flushed first.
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

int waitForAnswer(Form* window)
{
    if (!window)
        return 0;
    if (window->answered())
        return window->answer();
    QPointer<Form> w = window;
    bool answered = false;
    int result = 0;
    // The lambda writes to this call's locals, hence the disconnect before returning; a destroyed
    // window drops the connection itself.
    const QMetaObject::Connection c = QObject::connect(window, &Form::answerGiven, [&](int r) {
        if (!answered) {
            answered = true;
            result = r;
        }
    });
    ++window->m_waits;
    g_awaited.append(w);
    waitUntil([&] { return answered || !w; });
    g_awaited.removeLast();  // waits nest: the innermost ends first
    if (w) {
        --w->m_waits;
        QObject::disconnect(c);
    }
    return result;
}

bool waitRunningOnOtherThan(const Form* window)
{
    // Entries turn null when their window is destroyed. With waits on A, then B, asking about B
    // still finds A.
    for (const QPointer<Form>& f : g_awaited)
        if (f && f != window)
            return true;
    return false;
}

void doEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace platform::Program
