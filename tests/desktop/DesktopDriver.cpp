/*
 * Drives the running program as a user would, with real mouse and keyboard events sent through
 * xdotool, and reads the window order with xprop. Positions and texts come from the program's own
 * widgets, read in short functions handed to gui(), which runs them on the program's thread; the
 * clicks, keys and pauses stay outside those functions, because the program has to go on handling
 * events meanwhile. A typical step looks up a point, checks that it exists, clicks it and then
 * waits for the effect. Failed checks are printed and collected under a lock, and the step returns
 * false.
 */
#include "DesktopDriver.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <memory>

#include "platform/Form.h"
#include "platform/RecordChannels.h"
#include "store/ArchiveStore.h"

namespace desktop {
namespace {

// Null while the main window is hidden or not yet made, so callers test the result. Like the other
// helpers here it touches widgets and has to run on the program's thread.
QWidget* mainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("kartix") && w->isVisible())
            return w;
    return nullptr;
}

QMenu* menuNamed(const QString& name)
{
    QWidget* main = mainWindow();
    return main ? main->findChild<QMenu*>(name) : nullptr;
}

// A name may belong to a menu or to a plain entry. For a menu the result is the entry that opens
// it, so both kinds can be located in the menu above them. The search covers the whole main
// window, so a name used twice would be ambiguous.
QAction* actionNamed(const QString& name)
{
    QWidget* main = mainWindow();
    if (!main)
        return nullptr;
    if (QMenu* m = main->findChild<QMenu*>(name))
        return m->menuAction();
    return main->findChild<QAction*>(name);
}

QMessageBox* openBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
            return b;
    return nullptr;
}

// The rectangle is in the widget's own coordinates, the result in screen coordinates. An empty
// rectangle, which a menu gives for an entry not laid out yet, counts as "not there", and
// menuByMouse relies on this to try again.
std::optional<QPoint> centreOf(QWidget* w, QRect r)
{
    if (!w || !w->isVisible() || r.isEmpty())
        return std::nullopt;
    return w->mapToGlobal(r.center());
}

// The position of an action among the entries a keyboard walks through (visible, enabled, not separators).
int keyboardIndex(const QList<QAction*>& actions, QAction* target)
{
    // Counts the entries passed over before the target, which is the number of arrow presses
    // needed from the first one. With Open, a separator, a disabled Save and Print, the index of
    // Print is 1. A target that is null or not in the list gives -1.
    int k = 0;
    for (QAction* a : actions) {
        if (a == target)
            return k;
        if (a->isVisible() && a->isEnabled() && !a->isSeparator())
            ++k;
    }
    return -1;
}

// xdotool takes the name to search for as a regular expression. "Print (1)" becomes "Print \(1\)",
// and with the ^ and $ added by the callers only the exact title matches.
QString escapeForSearch(const QString& title)
{
    QString out;
    for (QChar c : title) {
        if (QStringLiteral(".[]()*+?{}|^$\\").contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

}  // namespace

// A missing tool is recorded as a failure but does not stop the construction. Its path stays
// empty, and run() then returns false for it at once.
Driver::Driver()
{
    m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    m_xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    check(!m_xdotool.isEmpty(), QStringLiteral("xdotool is installed (scripts/setup)"));
    check(!m_xprop.isEmpty(), QStringLiteral("xprop is installed (scripts/setup)"));
}

// Hands the condition back, so a caller can record a failure and leave in one statement.
bool Driver::check(bool ok, const QString& what)
{
    if (!ok) {
        std::lock_guard<std::mutex> g(m_lock);
        m_failures << what;
        std::fprintf(stderr, "FAIL: %s\n", qPrintable(what));
    }
    return ok;
}

QStringList Driver::failures() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_failures;
}

void Driver::note(const QString& text) const { std::fprintf(stderr, "  %s\n", qPrintable(text)); }

// The arguments go to the program directly, without a shell, so titles and texts with blanks or
// quotes need no quoting. The output is filled in even when the exit code is not 0; it is left
// untouched when the program does not start or does not end within ten seconds.
bool Driver::run(const QStringList& args, QString* out)
{
    if (args.isEmpty() || args.first().isEmpty())
        return false;
    QProcess p;
    p.start(args.first(), args.mid(1));
    if (!p.waitForFinished(10000)) {
        // Killing does not wait, and a QProcess must not be destroyed while its program still
        // runs, hence the second, short wait.
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (out)
        *out = QString::fromLocal8Bit(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Move and click are separate commands with a pause between them, so the program can notice the
// pointer's arrival before the button goes down.
void Driver::clickAt(QPoint p)
{
    run({m_xdotool, QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
    sleep(60);
    run({m_xdotool, QStringLiteral("click"), QStringLiteral("1")});
    sleep(60);
}

// Leaves the button held down; mouseUp() has to follow, or later moves will drag.
void Driver::mouseDown(QPoint p)
{
    run({m_xdotool, QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
    sleep(60);
    run({m_xdotool, QStringLiteral("mousedown"), QStringLiteral("1")});
}

void Driver::mouseUp() { run({m_xdotool, QStringLiteral("mouseup"), QStringLiteral("1")}); }

// Takes key names separated by blanks: "Right Right Down" becomes three arguments. Empty parts are
// skipped because the strings built with repeated() in menuByKeyboard can end in a blank.
void Driver::key(const QString& keys)
{
    run(QStringList{m_xdotool, QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")} +
        keys.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    sleep(60);
}

void Driver::type(const QString& text)
{
    run({m_xdotool, QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    sleep(60);
}

void Driver::sleep(int ms) const { QThread::msleep(ms); }

bool Driver::waitFor(const std::function<bool()>& done, int ms) const
{
    // The condition is tested before the time, so it is tried at least once, even with 0 ms, and
    // once more after the last pause. With 100 ms it is tried at 0, 50 and 100. Only the pauses
    // are counted, so a slow condition makes the wait longer.
    for (int waited = 0;; waited += 50) {
        if (done())
            return true;
        if (waited >= ms)
            return false;
        QThread::msleep(50);
    }
}

bool Driver::xVisible(const QString& title)
{
    QString out;
    // The result of run() is not used, because xdotool also reports failure when it finds no
    // window. The window numbers it prints decide.
    run({m_xdotool, QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
         QLatin1Char('^') + escapeForSearch(title) + QLatin1Char('$')},
        &out);
    return !out.trimmed().isEmpty();
}

void Driver::activate(const QString& title)
{
    // Both commands go in one call, since windowactivate works on the window that search has just
    // found. --sync waits until the window is active.
    run({m_xdotool, QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
         QLatin1Char('^') + escapeForSearch(title) + QLatin1Char('$'), QStringLiteral("windowactivate"),
         QStringLiteral("--sync")});
    sleep(200);
}

QString Driver::activeTitle()
{
    QString out;
    run({m_xdotool, QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")}, &out);
    return out.trimmed();
}

QStringList Driver::stacking()
{
    QString out;
    run({m_xprop, QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}, &out);
    QList<quintptr> ids;
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    // Each number is read without its "0x", as the conversion is given base 16: "0x1a00007"
    // becomes 27262983.
    for (auto it = hex.globalMatch(out); it.hasNext();)
        ids << it.next().captured().mid(2).toULongLong(nullptr, 16);
    // The window manager lists the windows from bottom to top, and the outer loop over the numbers
    // keeps that order. Windows of other programs match no widget and drop out. internalWinId() is
    // used because winId() would create a native window where there is none.
    return gui([ids] {
        QStringList titles;
        for (quintptr id : ids)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->internalWinId() == id)
                    titles << w->windowTitle();
        return titles;
    });
}

// A Form with this title wins over any other window with it. Menus are passed over, being
// top-level widgets too. It reads widgets without going through gui(), so it has to be called on
// the program's thread, as controlCentre does.
QWidget* Driver::window(const QString& title)
{
    QWidget* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title && !qobject_cast<QMenu*>(w)) {
            if (qobject_cast<platform::Form*>(w))
                return w;
            found = w;  // a dialog of the platform layer (the printer set-up)
        }
    return found;
}

std::optional<QPoint> Driver::controlCentre(const QString& title, const QString& nameOrCaption)
{
    return gui([&]() -> std::optional<QPoint> {
        QWidget* w = window(title);
        if (!w)
            return std::nullopt;
        // The first visible match is taken. A caption is compared without its & marks, so "&Print"
        // is found as "Print".
        for (QWidget* c : w->findChildren<QWidget*>()) {
            if (!c->isVisible())
                continue;
            auto* b = qobject_cast<QAbstractButton*>(c);
            if (c->objectName() == nameOrCaption || (b && b->text().remove(QLatin1Char('&')) == nameOrCaption))
                return centreOf(c, c->rect());
        }
        return std::nullopt;
    });
}

bool Driver::clickControl(const QString& title, const QString& nameOrCaption)
{
    const auto p = controlCentre(title, nameOrCaption);
    if (!check(p.has_value(), QStringLiteral("\"%1\" shows the control \"%2\"").arg(title, nameOrCaption)))
        return false;
    // Clicked only after gui() has returned: clickAt blocks while it waits for xdotool, and the
    // program's thread must be free to receive the click.
    clickAt(*p);
    return true;
}

QString Driver::messageText()
{
    return gui([] {
        QMessageBox* b = openBox();
        return b ? b->text() : QString();
    });
}

QString Driver::messageTitle()
{
    return gui([] {
        QMessageBox* b = openBox();
        return b ? b->windowTitle() : QString();
    });
}

// The first of these buttons that the box has is pressed, so a Yes/No box is answered with No.
// Having no box to dismiss gives false but is not recorded as a failure, unlike in answerMessage.
bool Driver::dismissMessage()
{
    return pressBoxButton({QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok});
}

bool Driver::answerMessage(const QString& which)
{
    const QMessageBox::StandardButton role = which == QLatin1String("Yes") ? QMessageBox::Yes
                                             : which == QLatin1String("No") ? QMessageBox::No
                                                                            : QMessageBox::Ok;
    return check(pressBoxButton({role}), QStringLiteral("a message box with the button %1").arg(which));
}

bool Driver::pressBoxButton(const QList<QMessageBox::StandardButton>& roles)
{
    // The button is clicked once, when the box stands where it stays: active, and at the same place on two looks
    // a moment apart (a box the window manager is still placing would let the click fall elsewhere, and a
    // second click could fall on the window under it). The box is followed by a guarded pointer, read on the
    // program's thread only.
    const auto box = std::make_shared<QPointer<QMessageBox>>();
    // The box is picked once and then followed, so another box opening meanwhile does not draw the
    // click to itself.
    gui([box] { *box = openBox(); });
    struct Look {
        std::optional<QPoint> at;
        bool active = false;
    };
    std::optional<QPoint> last;
    // Up to 30 looks, 100 ms apart, make about three seconds. If the button is at 400,300 on the
    // first look and at 410,300 on the second, a third look at 410,300 with the box active is
    // needed to end the loop. The first look can never end it this way, as there is no earlier
    // place to compare with.
    for (int i = 0; i < 30; ++i) {
        const Look look = gui([box, roles] {
            Look l;
            if (box->isNull() || !box->data()->isVisible())
                return l;
            for (const QMessageBox::StandardButton role : roles)
                if (QAbstractButton* button = box->data()->button(role)) {
                    l.at = centreOf(button, button->rect());
                    break;
                }
            l.active = box->data()->isActiveWindow();
            return l;
        });
        if (!look.at)
            break;
        if (look.active && last == look.at)
            break;
        last = look.at;
        sleep(100);
    }
    if (!last)
        return false;
    clickAt(*last);
    return true;
}

bool Driver::menuByMouse(const QStringList& path)
{
    // The title on the menu bar, then each entry in the popup that opens.
    auto top = gui([&]() -> std::optional<QPoint> {
        QWidget* main = mainWindow();
        QMenuBar* bar = main ? main->findChild<QMenuBar*>() : nullptr;
        QAction* a = actionNamed(path.first());
        return bar && a ? centreOf(bar, bar->actionGeometry(a)) : std::nullopt;
    });
    if (!check(top.has_value(), QStringLiteral("the menu bar shows %1").arg(path.first())))
        return false;
    clickAt(*top);
    if (path.size() == 1)
        return true;
    for (int k = 1; k < path.size(); ++k) {
        // The previous click opened this menu, so each name in the path except the last has to be
        // that of a menu.
        const QString menu = path[k - 1];
        if (!check(waitFor([&] { return gui([&] { QMenu* m = menuNamed(menu); return m && m->isVisible(); }); }),
                   QStringLiteral("the menu %1 opens").arg(menu)))
            return false;
        sleep(100);
        const QString entry = path[k];
        // On a loaded machine the popup may show before its entries are laid out.
        std::optional<QPoint> p;
        // The result of the wait is not needed: p keeps what the last try found and is checked
        // just below.
        waitFor([&] {
            p = gui([&]() -> std::optional<QPoint> {
                QMenu* m = menuNamed(menu);
                QAction* a = actionNamed(entry);
                return m && a ? centreOf(m, m->actionGeometry(a)) : std::nullopt;
            });
            return p.has_value();
        });
        if (!check(p.has_value(), QStringLiteral("the menu %1 shows %2").arg(menu, entry)))
            return false;
        clickAt(*p);
    }
    return true;
}

bool Driver::menuByKeyboard(const QStringList& path)
{
    // Alt takes the keyboard to the menu bar; the arrows walk to the entry; Enter chooses it.
    struct Steps {
        int top = -1;
        QList<int> inner;  // the index of each further entry in its menu
    };
    // The whole route is worked out before any key is sent, so a wrong path is reported without
    // leaving a menu open.
    const Steps steps = gui([&] {
        Steps s;
        QWidget* main = mainWindow();
        QMenuBar* bar = main ? main->findChild<QMenuBar*>() : nullptr;
        if (!bar)
            return s;
        s.top = keyboardIndex(bar->actions(), actionNamed(path.first()));
        for (int k = 1; k < path.size(); ++k) {
            QMenu* m = menuNamed(path[k - 1]);
            s.inner << (m ? keyboardIndex(m->actions(), actionNamed(path[k])) : -1);
        }
        return s;
    });
    if (!check(steps.top >= 0 && !steps.inner.contains(-1), QStringLiteral("the menu path %1").arg(path.join('/'))))
        return false;
    key(QStringLiteral("alt"));
    // Until the menu bar has an active entry, the arrows would go to whichever control has the
    // keyboard.
    if (!check(waitFor([&] {
                   return gui([] {
                       QWidget* main = mainWindow();
                       QMenuBar* bar = main ? main->findChild<QMenuBar*>() : nullptr;
                       return bar && bar->activeAction();
                   });
               }, 3000),
               QStringLiteral("Alt takes the keyboard to the menu bar")))
        return false;
    // The arrows of one step go in one burst, as a user types them.
    QString walk = QStringLiteral("Right ").repeated(steps.top);
    // A path of one name is an entry on the bar itself, with no menu to open.
    if (path.size() == 1) {
        key(walk + QStringLiteral("Return"));
        return true;
    }
    // Down opens the menu with its first entry selected, so the inner indexes count from there.
    // For top 2 and inner 1, 2 the keys are Right Right Down, then Down Right, which opens the
    // next menu, and there Down Down Return.
    key(walk + QStringLiteral("Down"));
    for (int k = 0; k < steps.inner.size(); ++k) {
        const QString menu = path[k];
        // Each menu has to be visible before its arrows are sent, or they would still move in the
        // menu before it.
        if (!check(waitFor([&] { return gui([&] { QMenu* m = menuNamed(menu); return m && m->isVisible(); }); }),
                   QStringLiteral("the menu %1 opens").arg(menu)))
            return false;
        key(QStringLiteral("Down ").repeated(steps.inner[k]) +
            (k + 1 < steps.inner.size() ? QStringLiteral("Right") : QStringLiteral("Return")));
    }
    return true;
}

QString Driver::archiveBox()
{
    // The text is read as a property, so the label's class need not be known. Without a main
    // window or label the result is empty.
    return gui([] {
        QWidget* main = mainWindow();
        auto* label = main ? main->findChild<QWidget*>(QStringLiteral("stabili")) : nullptr;
        return label ? label->property("text").toString() : QString();
    });
}

QString Driver::openCardFile()
{
    return gui([] { return platform::RecordChannels::path(store::CardChannel); });
}

}  // namespace desktop
