#pragma once
// Every window the program can open, and how each is reached: the tests that look at all of them share it.
#include <QAction>
#include <QFile>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

#include "../selection/SelectionFixtures.h"

#include "platform/Paths.h"
#include "platform/WindowRegistry.h"
#include "store/Globals.h"
#include "support/TestSupport.h"
#include "ShellFixtures.h"

namespace testing {

// The registered windows, in alphabetical order.
inline QStringList everyWindow()
{
    QStringList names = {"kartix",  "zefchkp", "zefabout", "zefselazi", "zefbgr",  "zeftpwd", "zefpasw", "zefcrea",
                         "zefdef",  "zefmodi", "zefdupl",  "zefint",    "zefsch",  "zefaind", "zefnom",  "zefsel",
                         "brvnote", "zeflay",  "zeflyy",   "zefelen",   "zefxele", "zefttab", "zeflet",  "zefletn",
                         "zeflets", "zefmail", "zefpdf",   "zefelee",   "zefteti", "zefelea", "zefage",  "zefabak",
                         "zefarip", "zefimp",  "zefimpe",  "zefexp"};
    names.sort();
    return names;
}

// Shows a window and clicks one of its buttons.
inline void clickIn(const QString& window, const QString& button)
{
    QWidget* w = platform::WindowRegistry::show(window);
    QVERIFY(w && QTest::qWaitForWindowExposed(w));
    clickButton(w, button);
}

// Opens a window the way the program reaches it (the login of the main window answered). A window shown
// inside the wait of the window that opens it is there only while this runs: act on it with a timer.
inline void openAsTheProgramDoes(const QString& window, const TestDrive& drive)
{
    if (window == QLatin1String("zefchkp"))
        platform::WindowRegistry::show(QStringLiteral("kartix"));
    else if (window == QLatin1String("kartix"))
        startMainWindow();
    else if (window == QLatin1String("zefpasw")) {
        drive.write(shell::UserTableFile, usersFile({{5, {QStringLiteral("Bruno"), QStringLiteral("b5")}}}));
        startMainWindow(QStringLiteral("b5"))->findChild<QAction*>(QStringLiteral("t_pass"))->trigger();
    } else if (window == QLatin1String("zefmail")) {
        QFile settings(platform::Paths::programFile(QStringLiteral("brivola.eml")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("1\r\nStudio\r\nstudio@rossi.it\r\n127.0.0.1\r\n25\r\n0\r\n");
        settings.close();
        platform::WindowRegistry::show(window);
    } else if (window == QLatin1String("zefsel"))
        clickIn(QStringLiteral("zefnom"), QStringLiteral("b_lista"));
    else if (window == QLatin1String("brvnote"))
        clickIn(QStringLiteral("zefnom"), QStringLiteral("b_altro"));
    else if (window == QLatin1String("zeflyy"))
        clickIn(QStringLiteral("zeflay"), QStringLiteral("Command3d6"));
    else if (window == QLatin1String("zefxele"))
        clickIn(QStringLiteral("zefelen"), QStringLiteral("command3d2(3)"));
    else
        platform::WindowRegistry::show(window);
}

// On a drive of its own with an archive of two cards, opens the window as the program does and runs `look`
// on it as soon as it shows, also inside the wait of the window that opened it; then closes it (the login is
// answered, for the main window to go on) and every other window. Whether the window showed.
inline bool lookAtWindow(const QString& window, const std::function<void(QWidget*)>& look)
{
    TestDrive drive;
    openSelectionArchive();
    writeCards(cardsNamed({QStringLiteral("Rossi Mario"), QStringLiteral("Bianchi Anna")}));
    store::CallMode = 1;
    bool seen = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = platform::WindowRegistry::find(window);
        if (!w || !w->isVisible() || !w->windowHandle() || !w->windowHandle()->isExposed())
            return;
        poll.stop();
        look(w);
        seen = true;
        if (window == QLatin1String("zefchkp"))
            clickButton(w, QStringLiteral("b_fine2"));
        else if (window != QLatin1String("kartix"))
            w->close();
    });
    poll.start();
    openAsTheProgramDoes(window, drive);
    const bool shown = QTest::qWaitFor([&] { return seen; });
    platform::WindowRegistry::closeAll();
    resetProgramState();
    return shown;
}

}  // namespace testing
