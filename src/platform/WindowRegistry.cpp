#include "WindowRegistry.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include "Form.h"

namespace platform::WindowRegistry {
namespace {

QHash<QString, Factory>& factories()
{
    static QHash<QString, Factory> f;
    return f;
}

QHash<QString, QPointer<Form>>& open()
{
    static QHash<QString, QPointer<Form>> o;
    return o;
}

QPointer<Form>& mainWindow()
{
    static QPointer<Form> m;
    return m;
}

// Makes `f`, not yet shown, a dialog of its owner (not a modal one), which a window manager keeps above the
// owner however the owner is clicked, its title bar included: for a wait, the window that opens it (the
// active window of the program), else the main window. Without a window manager (offscreen) only a window
// shown for a wait gets an owner: there a dialog of the main window would not take the activation.
void setOwner(Form* f, bool awaited)
{
    if (!awaited && QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    auto* form = awaited ? qobject_cast<Form*>(QApplication::activeWindow()) : nullptr;
    if (!form || form == f || form->unloading() || !form->isVisible())
        form = mainWindow();
    if (!form || form == f || !form->windowHandle())
        return;
    f->setWindowFlag(Qt::Dialog);
    f->winId();  // the native window exists, so that the owner goes with it when it is first shown
    if (QWindow* w = f->windowHandle())
        w->setTransientParent(form->windowHandle());
}

// The open windows, the one active last at the end.
QList<QPointer<Form>>& byActivation()
{
    static QList<QPointer<Form>> l;
    return l;
}

// Brings the open windows of the program back in front of the main window, in the order they were last
// active, without taking the activation. A window not yet active since it opened counts as the newest.
void raiseOpenWindows()
{
    Form* main = mainWindow();
    if (!main)
        return;
    auto& order = byActivation();
    order.removeAll(nullptr);
    QList<QPointer<Form>> raised = order;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<Form*>(w); f && !order.contains(f))
            raised.append(f);
    for (const QPointer<Form>& f : raised)
        if (f && f != main && f->isVisible() && !f->unloading() && !f->isMinimized())
            f->raise();
}

// Keeps the open windows above the main window: a window manager raises the main window when it is handed
// the activation after another window has closed, or when it is clicked (its menu bar); the windows of the
// program that stay open come back in front of it.
void followActivation(QWindow* active)
{
    Form* main = mainWindow();
    if (!active || !main)
        return;
    if (active != main->windowHandle()) {
        auto& order = byActivation();
        order.removeAll(nullptr);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<Form*>(w); f && f->windowHandle() == active) {
                order.removeAll(f);
                order.append(f);
            }
        return;
    }
    raiseOpenWindows();
}

// A click on the main window, active or not, makes a window manager raise it over the program's other
// windows without any change of the activation: every press on it brings them back in front.
class MainWindowPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::NonClientAreaMouseButtonPress)
            QTimer::singleShot(0, this, &raiseOpenWindows);  // once the press has done its work in the window
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void setMainWindow(Form* window)
{
    mainWindow() = window;
    static QMetaObject::Connection watch;
    QObject::disconnect(watch);
    if (!window)
        return;
    watch = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, window, &followActivation);
    const QString watcher = QStringLiteral("mainWindowPresses");
    window->winId();  // the native window, whose presses are watched
    if (QWindow* handle = window->windowHandle(); handle && !window->findChild<QObject*>(watcher)) {
        auto* presses = new MainWindowPresses(window);
        presses->setObjectName(watcher);
        handle->installEventFilter(presses);
    }
}

void registerWindow(const QString& name, Factory factory) { factories().insert(name, std::move(factory)); }
bool isRegistered(const QString& name) { return factories().contains(name); }

QStringList names()
{
    QStringList n = factories().keys();
    n.sort();
    return n;
}

Form* find(const QString& name)
{
    Form* f = open().value(name);
    return f && !f->unloading() ? f : nullptr;
}

static Form* showWindow(const QString& name, bool awaited)
{
    if (Form* f = find(name)) {
        f->show();
        f->raise();
        f->activateWindow();
        return f;
    }
    const auto it = factories().constFind(name);
    if (it == factories().constEnd())
        return nullptr;
    QPointer<Form> f = (*it)();
    open().insert(name, f);
    setOwner(f, awaited);
    f->Form_Load();
    if (f && !f->unloading()) {
        f->show();
        f->raise();
        f->activateWindow();
    }
    return f;
}

Form* show(const QString& name) { return showWindow(name, false); }
Form* showAwaited(const QString& name) { return showWindow(name, true); }

void closeAll()
{
    const auto windows = open().values();
    for (const QPointer<Form>& f : windows)
        if (f) {
            f->unload();
        }
    open().clear();
}

}  // namespace platform::WindowRegistry
