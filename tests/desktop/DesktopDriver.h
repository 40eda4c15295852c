#pragma once
// A user at a real X display: the program runs on the GUI thread as it does from its own main(), while the
// driver, on a thread of its own, moves the mouse and presses keys through the X server (xdotool) and looks at
// what the screen shows (the X server's mapped windows and the widgets' own texts and places). Every wait is a
// bounded poll; a failure is recorded with what was expected and the run goes on to its end.
#include <QList>
#include <QMessageBox>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

class QWidget;
class QMenu;

namespace desktop {

class Driver {
public:
    Driver();

    // Records a failure; returns `ok`.
    bool check(bool ok, const QString& what);
    QStringList failures() const;
    void note(const QString& text) const;

    // Runs `f` on the GUI thread and returns its result (also from inside the program's own waits).
    template <typename F>
    auto gui(F f) -> decltype(f());

    // Real input through the X server.
    void clickAt(QPoint global);
    // The left button pressed at a point and held, and let go where the pointer is.
    void mouseDown(QPoint global);
    void mouseUp();
    void key(const QString& keys);
    void type(const QString& text);
    void sleep(int ms) const;

    // Polls `done` every 50 ms for at most `ms` milliseconds.
    bool waitFor(const std::function<bool()>& done, int ms = 10000) const;

    // What the X server shows: whether a window with exactly this title is mapped (viewable).
    bool xVisible(const QString& title);
    // Brings a window to the front as a click on its frame or the task bar does (through the window manager).
    void activate(const QString& title);
    // The title of the window the window manager holds active.
    QString activeTitle();
    // The titles of the program's windows as the window manager stacks them, bottom first.
    QStringList stacking();

    // The visible top-level window of the program with this title (GUI thread only).
    static QWidget* window(const QString& title);
    // The centre of a visible control of that window, by object name or by caption, on the screen.
    std::optional<QPoint> controlCentre(const QString& title, const QString& nameOrCaption);
    bool clickControl(const QString& title, const QString& nameOrCaption);
    // The text of a visible message box, and its title ("" when none is open).
    QString messageText();
    QString messageTitle();
    // Clicks the message box's cancelling button (No, or OK when it has only that); false when none is open.
    bool dismissMessage();
    // Clicks a button of the open message box by its role ("Yes", "No", "OK").
    bool answerMessage(const QString& button);

    // Opens a menu item of the main window: the menu path by object names (top menu, optional submenu, item).
    bool menuByMouse(const QStringList& path);
    bool menuByKeyboard(const QStringList& path);

    // The main window's archive box and the file open on the cards channel.
    QString archiveBox();
    QString openCardFile();

private:
    // Clicks the first of the buttons the open message box has; false when no box with one of them is open.
    bool pressBoxButton(const QList<QMessageBox::StandardButton>& roles);
    bool run(const QStringList& args, QString* out = nullptr);
    mutable std::mutex m_lock;
    QStringList m_failures;
    QString m_xdotool;
    QString m_xprop;
};

}  // namespace desktop

#include <QCoreApplication>
#include <QMetaObject>

#include <optional>

namespace desktop {

template <typename F>
auto Driver::gui(F f) -> decltype(f())
{
    using R = decltype(f());
    if constexpr (std::is_void_v<R>) {
        QMetaObject::invokeMethod(qApp, f, Qt::BlockingQueuedConnection);
    } else {
        R result{};
        QMetaObject::invokeMethod(qApp, [&] { result = f(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

}  // namespace desktop
