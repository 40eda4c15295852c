#include "WindowRegistry.h"

#include <QApplication>
#include <QHash>
#include <QWindow>
#include <QPointer>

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

// Makes `f`, not yet shown, a dialog of the window that opens it: the active window of the program, else the
// main window.
void setOwner(Form* f)
{
    QWidget* owner = QApplication::activeWindow();
    auto* form = qobject_cast<Form*>(owner);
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

// Keeps the open windows above the main window: a window manager raises the main window when it is clicked
// (its menu bar) or when it is handed the activation after another window has closed; the windows of the
// program that stay open come back in front of it, in the order they were last active, without taking the
// activation.
void followActivation(QWindow* active)
{
    Form* main = mainWindow();
    if (!active || !main)
        return;
    auto& order = byActivation();
    order.removeAll(nullptr);
    if (active != main->windowHandle()) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<Form*>(w); f && f->windowHandle() == active) {
                order.removeAll(f);
                order.append(f);
            }
        return;
    }
    // A window not yet active since it opened counts as the newest.
    QList<QPointer<Form>> raised = order;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<Form*>(w); f && !order.contains(f))
            raised.append(f);
    for (const QPointer<Form>& f : raised)
        if (f && f != main && f->isVisible() && !f->unloading() && !f->isMinimized())
            f->raise();
}

}  // namespace

void setMainWindow(Form* window)
{
    mainWindow() = window;
    static QMetaObject::Connection watch;
    QObject::disconnect(watch);
    if (window)
        watch = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, window, &followActivation);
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
    if (awaited)
        setOwner(f);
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
