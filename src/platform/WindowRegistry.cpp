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

// Makes `f`, not yet shown, a dialog of its owner, which a window manager keeps it above whatever else
// opens, closes or is clicked: for a wait, the window that opens it (the active window of the program), else
// the main window.
void setOwner(Form* f, bool awaited)
{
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

}  // namespace

void setMainWindow(Form* window) { mainWindow() = window; }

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
