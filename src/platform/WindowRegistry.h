#pragma once
// Every window exists once: showing a window that is not open creates it, runs its load and shows it;
// showing one that is open only brings it to the front. Subsystems open each other's windows by name.
// Under a window manager every window but the main window is a (modeless) dialog of the main window, which
// the manager keeps above it whatever is clicked; besides, every press on the main window and every return
// of the activation to it bring the open windows back in front of it.
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

class Form;

namespace WindowRegistry {

using Factory = std::function<Form*()>;

void registerWindow(const QString& name, Factory factory);
bool isRegistered(const QString& name);
// The names of the registered windows, in alphabetical order.
QStringList names();
// Shows the window by name; nullptr when no such window is registered.
Form* show(const QString& name);
// The open window of that name, or nullptr.
Form* find(const QString& name);
template <typename W>
W* find(const QString& name) { return qobject_cast<W*>(find(name)); }
// Shows the window by name, as show() does, for a caller that is about to wait for its answer: the window is
// a dialog of the window active now (else of the main window), which a window manager keeps above it, so that
// it never slips behind the window that waits for it.
Form* showAwaited(const QString& name);
// The program's main window, the owner of the other windows (see above). Whenever it becomes active or is
// clicked, the windows of the program that are open come back in front of it.
void setMainWindow(Form* window);
// Closes every open window without asking (tests, end of a run).
void closeAll();

}  // namespace WindowRegistry
}  // namespace platform
