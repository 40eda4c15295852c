// Every window of the program by keyboard alone: Tab goes through every enabled control that takes the focus and
// that the user sees (shown, inside the window, covered by no panel), command buttons and value scroll bars among
// them, in reading order (top to bottom, each row from left to right; panels side by side one after the other,
// each from top to bottom; a control beside several rows, as the scroll bar of a grid of boxes, after those rows),
// a grid and a date box as one stop that the next press leaves, and comes round to where it started; Shift+Tab
// goes back. The windows whose panels come up over their controls are walked with the panel open too. A button
// reached by Tab does its action on Space and on Enter.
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

QRect placeIn(QWidget* window, const QWidget* w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); }

// Whether the user sees the control: it and every panel holding it are shown, its centre lies inside each of
// them, and nothing shown stands over it there (a later child of the same parent, which is drawn above it).
bool seen(QWidget* window, QWidget* w)
{
    if (!w->isVisible())
        return false;
    const QPoint centre = w->mapTo(window, w->rect().center());
    if (!window->rect().contains(centre))
        return false;
    for (QWidget* up = w; up != window; up = up->parentWidget()) {
        QWidget* parent = up->parentWidget();
        if (!placeIn(window, parent).contains(centre))
            return false;
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(up) + 1; i < siblings.size(); ++i) {
            auto* other = qobject_cast<QWidget*>(siblings[i]);
            if (other && !other->isWindow() && other->isVisible() && placeIn(window, other).contains(centre))
                return false;
        }
    }
    return true;
}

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

// The controls a user reaches by Tab: enabled, taking the focus by Tab and seen (a box kept out of sight or
// covered by a panel is none); a control that holds others (the box of a date picker) is one. A control that
// must be a stop and takes no focus by Tab is listed in `unreached`.
void collectStops(QWidget* window, QWidget* parent, QList<Stop>& stops, QStringList* unreached = nullptr)
{
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || !w->isVisible() || !w->isEnabled())
            continue;
        if (focusTarget(w)->focusPolicy() & Qt::TabFocus) {
            const QRect place = placeIn(window, w);
            if (!seen(window, w))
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
        if (unreached && mustBeStop(w) && seen(window, w))
            unreached->append(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                         : w->objectName());
        collectStops(window, w, stops, unreached);
    }
}

QString nameOf(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

int rowTolerance(const QRect& a, const QRect& b) { return qMax(1, qMin(a.height(), b.height()) / 2); }

// Whether `a` stands at the left of `b`, within b's height below its first row: `b` stands beside several
// rows (the scroll bar of a grid of boxes), and is read after the rows at its left.
bool besideAtLeft(const QRect& a, const QRect& b)
{
    return a.right() < b.left() && a.top() > b.top() + rowTolerance(a, b) && a.bottom() <= b.bottom();
}

// Whether `b` comes after `a` in reading order: on a lower row, or on the same row (tops apart by less than
// half the lower of the two controls) further right; or `b` stands beside the rows of `a` at its right.
bool readsAfter(const Stop& a, const Stop& b)
{
    if (besideAtLeft(a.place, b.place))
        return true;
    if (qAbs(b.place.top() - a.place.top()) <= rowTolerance(a.place, b.place))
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
            QWidget* lost = QApplication::focusWidget();
            if (lost && lost->window() == window && !seen(window, lost))
                wrong << QStringLiteral("Tab porta il fuoco su %1, che non si vede (nascosto, coperto o fuori dalla "
                                        "finestra)")
                             .arg(nameOf(lost));
            else
                wrong << QStringLiteral("Tab porta il fuoco fuori dai controlli (%1)")
                             .arg(lost ? nameOf(lost) : QStringLiteral("nessuno"));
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
    // A control beside several rows of boxes comes after every row at its left: no box of them is left for later.
    for (qsizetype k = from; k + 1 < visited.size(); ++k)
        for (qsizetype later = k + 1; later + 1 < visited.size(); ++later) {
            const Stop& column = stops[visited[k]];
            const Stop& row = stops[visited[later]];
            if (row.control->parentWidget() == column.control->parentWidget() && besideAtLeft(row.place, column.place))
                wrong << QStringLiteral("%1 viene prima di %2, sulla riga alla sua sinistra")
                             .arg(nameOf(column.control), nameOf(row.control));
        }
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
        QTest::addColumn<QString>("panel");  // the control clicked first, which opens a panel over others
        for (const QString& name : testing::everyWindow())
            QTest::newRow(qPrintable(name)) << name << (name == QLatin1String("zefmail") ? QStringLiteral("Check1") : QString())
                                            << QString();
        // The folder panels, which come up over the window's boxes and lists.
        QTest::newRow("zefpdf Sfoglia") << "zefpdf" << QString() << "sfoglia";
        QTest::newRow("zefabak PenDrive USB") << "zefabak" << QString() << "copia(1)";
        QTest::newRow("zefarip PenDrive USB") << "zefarip" << QString() << "copia(1)";
    }
    void tabGoesRound()
    {
        QFETCH(QString, window);
        QFETCH(QString, first);
        QFETCH(QString, panel);
        QStringList wrong;
        QVERIFY2(testing::lookAtWindow(window,
                                       [&](QWidget* w) {
                                           if (!panel.isEmpty()) {
                                               auto* opens = w->findChild<QAbstractButton*>(panel);
                                               QVERIFY2(opens, qPrintable(panel));
                                               opens->click();
                                               QCoreApplication::processEvents();
                                               QVERIFY(w->findChild<QWidget*>(QStringLiteral("pan"))->isVisible());
                                           }
                                           wrong = walk(w, first);
                                       }),
                 qPrintable(window));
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
