#include "WindowRegistry.h"

#include <QHash>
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

}  // namespace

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

Form* show(const QString& name)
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
    f->Form_Load();
    if (f && !f->unloading()) {
        f->show();
        f->raise();
        f->activateWindow();
    }
    return f;
}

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
