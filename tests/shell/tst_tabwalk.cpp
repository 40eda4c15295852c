// Every window of the program by keyboard alone: Tab goes through every enabled control that takes the focus,
// command buttons and value scroll bars among them, in reading order (top to bottom, each row from left to
// right; panels side by side one after the other, each from top to bottom), a grid and a date box as one stop
// that the next press leaves, and comes round to where it started; Shift+Tab goes back. A button reached by Tab
// does its action on Space and on Enter.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QScrollBar>
#include <QDateTimeEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include "app/Startup.h"
#include "platform/Form.h"
#include "platform/Messages.h"
#include "platform/WindowRegistry.h"
#include "support/TestSupport.h"
#include "EveryWindow.h"

namespace {

QWidget* focusTarget(QWidget* w)
{
    while (w->focusProxy() && w->focusProxy() != w)
        w = w->focusProxy();
    return w;
}

struct Stop {
    QWidget* control;
    QRect place;                // in the window
    QList<QWidget*> alongside;  // the other options of its group: Tab reaches the group once
};

// A control the user acts on that Tab must reach: a command button, a scroll bar that sets a value by itself
// (not one of a list's or a box's).
bool mustBeStop(const QWidget* w)
{
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return !b->isCheckable();
    if (qobject_cast<const QScrollBar*>(w)) {
        const QWidget* holder = w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr;
        return !qobject_cast<const QAbstractScrollArea*>(holder);
    }
    return false;
}

// The controls a user reaches by Tab: visible, enabled, taking the focus by Tab and inside the window's area
// (a box kept out of sight is none); a control that holds others (the box of a date picker) is one. A
// control that must be a stop and takes no focus by Tab is listed in `unreached`.
void collectStops(QWidget* window, QWidget* parent, QList<Stop>& stops, QStringList* unreached = nullptr)
{
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || !w->isVisible() || !w->isEnabled())
            continue;
        if (focusTarget(w)->focusPolicy() & Qt::TabFocus) {
            const QRect place(w->mapTo(window, QPoint(0, 0)), w->size());
            if (!place.intersects(window->rect()))
                continue;
            // Options that exclude each other are one stop, as arrows move between them.
            auto* option = qobject_cast<QRadioButton*>(w);
            const auto group = std::find_if(stops.begin(), stops.end(), [&](const Stop& s) {
                auto* other = qobject_cast<QRadioButton*>(s.control);
                return option && other && option->autoExclusive() && other->autoExclusive() &&
                       other->parentWidget() == option->parentWidget();
            });
            if (group != stops.end())
                group->alongside << w;
            else
                stops.append({w, place, {}});
            continue;
        }
        if (unreached && mustBeStop(w) && QRect(w->mapTo(window, QPoint(0, 0)), w->size()).intersects(window->rect()))
            unreached->append(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                         : w->objectName());
        collectStops(window, w, stops, unreached);
    }
}

QString nameOf(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// Whether `b` comes after `a` in reading order: on a lower row, or on the same row (tops apart by less than
// half the lower of the two controls) further right.
bool readsAfter(const Stop& a, const Stop& b)
{
    const int tolerance = qMax(1, qMin(a.place.height(), b.place.height()) / 2);
    if (qAbs(b.place.top() - a.place.top()) <= tolerance)
        return b.place.left() > a.place.left();
    return b.place.top() > a.place.top();
}

// Whether `b` comes after `a` in the reading order of the panels that hold them: under the innermost panel (or
// the window) that holds both, the panel or control that holds `b` reads after the one that holds `a`. So
// controls of one panel are read together, and panels side by side one after the other.
bool readsAfterInPanels(QWidget* window, const Stop& a, const Stop& b)
{
    QWidget* common = a.control->parentWidget();
    while (common != window && !common->isAncestorOf(b.control))
        common = common->parentWidget();
    auto holderOf = [&](const Stop& s) {
        QWidget* w = s.control;
        while (w->parentWidget() != common)
            w = w->parentWidget();
        return w == s.control ? s : Stop{w, QRect(w->mapTo(window, QPoint(0, 0)), w->size()), {}};
    };
    return readsAfter(holderOf(a), holderOf(b));
}

// A box of several lines into which Tab types a tab: Ctrl+Tab leaves it.
bool takesTabAsText(const QWidget* w)
{
    if (auto* t = qobject_cast<const QTextEdit*>(w))
        return !t->tabChangesFocus() && !t->isReadOnly();
    if (auto* t = qobject_cast<const QPlainTextEdit*>(w))
        return !t->tabChangesFocus() && !t->isReadOnly();
    return false;
}

// Walks Tab round the window from its first control (the one the window puts first, else the first in reading
// order) and back by one Shift+Tab; what went wrong, one line each.
QStringList walk(QWidget* window, const QString& first)
{
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return {QStringLiteral("la finestra non diventa attiva")};
    QList<Stop> found;
    QStringList unreached;
    collectStops(window, window, found, &unreached);
    QStringList wrong;
    for (const QString& name : unreached)
        wrong << QStringLiteral("%1 non è raggiunto da Tab").arg(name);
    auto holds = [](QWidget* control, QWidget* focus) {
        return focus && (control == focus || control->isAncestorOf(focus) || focusTarget(control) == focus);
    };
    // A control that hands the focus straight on when given it (a box that cannot be changed now) is none
    // the user can reach.
    QList<Stop> stops;
    for (const Stop& s : found) {
        s.control->setFocus(Qt::OtherFocusReason);
        if (holds(s.control, QApplication::focusWidget()))
            stops << s;
    }
    if (stops.isEmpty())
        return wrong;
    auto stopOf = [&](QWidget* focus) -> qsizetype {
        for (qsizetype k = 0; k < stops.size(); ++k) {
            if (holds(stops[k].control, focus))
                return k;
            for (QWidget* w : stops[k].alongside)
                if (holds(w, focus))
                    return k;
        }
        return -1;
    };
    qsizetype start = 0;
    for (qsizetype k = 1; k < stops.size(); ++k)
        if (readsAfterInPanels(window, stops[k], stops[start]))
            start = k;
    for (qsizetype k = 0; k < stops.size(); ++k)
        if (stops[k].control->objectName() == first)
            start = k;

    stops[start].control->setFocus(Qt::TabFocusReason);
    QList<qsizetype> visited = {stopOf(QApplication::focusWidget())};
    if (visited.first() != start)
        return wrong << QStringLiteral("il fuoco non va su %1").arg(nameOf(stops[start].control));
    for (qsizetype press = 0; press < stops.size(); ++press) {
        QWidget* focus = QApplication::focusWidget();
        const bool text = takesTabAsText(focus);
        auto* grid = qobject_cast<QAbstractItemView*>(stops[visited.last()].control);
        const QModelIndex cell = grid ? grid->currentIndex() : QModelIndex();
        // One press leaves every stop, a date box from its first part too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, text ? Qt::ControlModifier : Qt::NoModifier);
        const qsizetype now = stopOf(QApplication::focusWidget());
        if (grid && grid->currentIndex() != cell)
            wrong << QStringLiteral("Tab muove la cella corrente di %1").arg(nameOf(grid));
        if (now == visited.last() && stops.size() > 1) {
            wrong << QStringLiteral("%1 trattiene il fuoco dopo %2").arg(nameOf(stops[now].control),
                                                                         text ? QStringLiteral("Ctrl+Tab") : QStringLiteral("Tab"));
            return wrong;
        }
        visited << now;
        if (now < 0) {
            wrong << QStringLiteral("Tab porta il fuoco fuori dai controlli (%1)")
                         .arg(QApplication::focusWidget() ? nameOf(QApplication::focusWidget()) : QStringLiteral("nessuno"));
            return wrong;
        }
    }
    QStringList path;
    for (qsizetype k : visited)
        path << nameOf(stops[k].control);
    if (visited.last() != start)
        wrong << QStringLiteral("il giro non torna al primo controllo: ") + path.join(QLatin1String(" > "));
    for (qsizetype k = 0; k < stops.size(); ++k)
        if (!visited.contains(k))
            wrong << QStringLiteral("%1 non è raggiunto: ").arg(nameOf(stops[k].control)) + path.join(QLatin1String(" > "));
    // Between the first and the last control the walk reads forward (the first may be one the window puts first).
    const qsizetype from = first.isEmpty() ? 0 : 1;
    for (qsizetype k = from; k + 2 < visited.size(); ++k)
        if (!readsAfterInPanels(window, stops[visited[k]], stops[visited[k + 1]]))
            wrong << QStringLiteral("%1 dopo %2 non segue l'ordine di lettura")
                         .arg(nameOf(stops[visited[k + 1]].control), nameOf(stops[visited[k]].control));
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus, Qt::Key_Backtab, Qt::ShiftModifier);
    const qsizetype back = stopOf(QApplication::focusWidget());
    if (back != visited[visited.size() - 2])
        wrong << QStringLiteral("Maiusc+Tab dal primo controllo non torna all'ultimo (%1)")
                     .arg(back < 0 ? QStringLiteral("nessuno") : nameOf(stops[back].control));
    return wrong;
}

// Presses Tab until the named control has the focus; false when it never gets it.
bool tabTo(QWidget* window, const QString& name)
{
    QWidget* target = window->findChild<QWidget*>(name);
    if (!target)
        return false;
    for (int k = 0; k < 200 && QApplication::focusWidget() != target; ++k) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == window ? focus : window, Qt::Key_Tab);
    }
    return QApplication::focusWidget() == target;
}

bool windowShown(const QString& name)
{
    return QTest::qWaitFor([&] {
        QWidget* w = platform::WindowRegistry::find(name);
        return w && w->isVisible();
    }, 2000);
}

}  // namespace

class TestTabWalk : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { app::registerAllWindows(); }

    void tabGoesRound_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("first");  // the control the window puts first, where it is not the first read
        for (const QString& name : testing::everyWindow())
            QTest::newRow(qPrintable(name)) << name << (name == QLatin1String("zefmail") ? QStringLiteral("Check1") : QString());
    }
    void tabGoesRound()
    {
        QFETCH(QString, window);
        QFETCH(QString, first);
        QStringList wrong;
        QVERIFY2(testing::lookAtWindow(window, [&](QWidget* w) { wrong = walk(w, first); }), qPrintable(window));
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("\n") + wrong.join(QLatin1Char('\n'))));
    }

    // The main window's date box is one stop: one Tab leaves it, from its day as from its year, and one
    // Shift+Tab goes back out of it.
    void dateBoxIsOneStop_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Tab") << int(Qt::Key_Tab);
        QTest::newRow("Maiusc+Tab") << int(Qt::Key_Backtab);
    }
    void dateBoxIsOneStop()
    {
        QFETCH(int, key);
        testing::TestDrive drive;
        QWidget* w = testing::startOnDirectory();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        auto* date = w->findChild<QDateTimeEdit*>(QStringLiteral("datax"));
        QVERIFY(date);
        for (int section = 0; section < date->sectionCount(); ++section) {
            date->setFocus(Qt::TabFocusReason);
            date->setCurrentSectionIndex(section);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                            key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            QWidget* now = QApplication::focusWidget();
            QVERIFY2(now && now != date && !date->isAncestorOf(now), qPrintable(QString::number(section)));
        }
        platform::WindowRegistry::closeAll();
        testing::resetProgramState();
    }

    // A command button reached by Tab does its action on Space and on Enter: caption buttons and push
    // buttons (the toolbar's keys: tst_toolbar).
    void buttonsPressedByKeys_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        const struct {
            const char* window;
            const char* button;
        } cases[] = {{"zefnom", "b_ins"}, {"zefexp", "command3d3"}, {"zeflay", "Command3d6"}};
        for (const auto& c : cases) {
            QTest::addRow("%s %s Spazio", c.window, c.button) << c.window << c.button << int(Qt::Key_Space);
            QTest::addRow("%s %s Invio", c.window, c.button) << c.window << c.button << int(Qt::Key_Return);
        }
    }
    void buttonsPressedByKeys()
    {
        QFETCH(QString, window);
        QFETCH(QString, button);
        QFETCH(int, key);
        bool reached = false;
        bool done = false;
        QVERIFY(testing::lookAtWindow(window, [&](QWidget* w) {
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
            reached = tabTo(w, button);
            if (!reached)
                return;
            platform::MessageScript::take();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            if (window == QLatin1String("zefnom")) {
                auto* cancel = w->findChild<QWidget*>(QStringLiteral("b_annulla"));
                done = cancel && cancel->isVisibleTo(w);  // a new card is being typed
            } else if (window == QLatin1String("zefexp")) {
                const QList<platform::ShownMessage> said = platform::MessageScript::take();
                done = said.size() == 1 && said.first().text == QStringLiteral("Non è stato impostato il nome del file da creare");
            } else {
                done = windowShown(QStringLiteral("zeflyy"));
            }
        }));
        QVERIFY2(reached, qPrintable(button + QStringLiteral(" non è raggiunto da Tab: ") +
                                     (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString())));
        QVERIFY(done);
    }
};

BRIVOLA_TEST_MAIN_ON_SCREEN(TestTabWalk, 1024, 768)
#include "tst_tabwalk.moc"
