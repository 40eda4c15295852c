#include "Busy.h"

#include "Form.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace platform {
namespace {

int g_depth = 0;

// Whether the object belongs to the modal window the work itself has raised (a message box telling of a
// failure): the user must be able to answer it, and its modality keeps every other window closed to input.
bool inModalWindow(QObject* object)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    if (object->isWidgetType()) {
        auto* w = static_cast<QWidget*>(object);
        return w->window() == modal->window();
    }
    return object == modal->window()->windowHandle();
}

// Swallows every user input event of the program while work is busy: what comes from the window system
// (mouse, keys, wheel, the close box), not what the program itself sends; a box the work has raised still
// takes its answer.
class InputBlocker : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* e) override
    {
        if (!e->spontaneous())
            return false;
        switch (e->type()) {
        case QEvent::Close:
            // The window system delivers the close of a top-level window as its own event, also when the
            // program closes the window itself (the agenda before a restore): that close always happens.
            return !programCloseRunning() && !inModalWindow(object);
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::Drop:
            return !inModalWindow(object);
        default:
            return false;
        }
    }
};

InputBlocker* blocker()
{
    static InputBlocker* b = new InputBlocker;
    return b;
}

}  // namespace

Busy::Busy()
{
    if (g_depth++ == 0) {
        qApp->installEventFilter(blocker());
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    m_since.start();
}

Busy::~Busy()
{
    if (--g_depth == 0) {
        qApp->removeEventFilter(blocker());
        QApplication::restoreOverrideCursor();
    }
}

void Busy::progress()
{
    if (m_since.elapsed() < 50)
        return;
    repaintNow();
    m_since.restart();
}

// Input that arrives meanwhile is delivered and swallowed, not kept for later.
void Busy::repaintNow() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

bool Busy::active() { return g_depth > 0; }

}  // namespace platform
