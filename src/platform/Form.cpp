#include "Form.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <algorithm>

#include "AccessKeys.h"
#include "Busy.h"
#include "Controls.h"
#include "DateBox.h"

namespace platform {

void placeTwips(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(px(left), px(top), px(width), px(height));
}

void moveTwips(QWidget* w, int left, int top) { w->move(px(left), px(top)); }
int leftTwips(const QWidget* w) { return twips(w->x()); }
int topTwips(const QWidget* w) { return twips(w->y()); }
int widthTwips(const QWidget* w) { return twips(w->width()); }
int heightTwips(const QWidget* w) { return twips(w->height()); }

static QRect screenRect()
{
    if (QScreen* s = QGuiApplication::primaryScreen())
        return s->geometry();
    return QRect(0, 0, 1024, 768);
}

int screenWidthTwips() { return twips(screenRect().width()); }
int screenHeightTwips() { return twips(screenRect().height()); }

namespace {

// Whether the control shows, or is a part of one that shows (the box of a date picker, its focus proxy).
bool controlOrItsOwnerShows(const QWidget* control)
{
    if (controlShows(control))
        return true;
    const QWidget* window = control->window();
    for (const QWidget* up = control->parentWidget(); up && up != window; up = up->parentWidget())
        if (up->focusProxy() == control)
            return controlShows(up);
    return false;
}

// Keeps keys and mnemonics away from a control of a window (Form) that the user cannot see: a key typed while
// the focus stands on it moves the focus on (the key is not taken), its mnemonic does nothing; when a panel
// comes up over the focus, or the focus comes to such a control, the window moves the focus on.
class KeysOnlyWhereSeen : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
            return keyToHiddenControl(watched, event);
        case QEvent::Shortcut:
            return shortcutOfHiddenControl(watched);
        case QEvent::Show:
        case QEvent::ZOrderChange:
        case QEvent::FocusIn:
            if (watched->isWidgetType())
                checkLater(static_cast<QWidget*>(watched));
            return false;
        default:
            return false;
        }
    }

private:
    static Form* formOf(const QWidget* w)
    {
        QWidget* window = w->window();
        return window != w ? qobject_cast<Form*>(window) : nullptr;
    }

    // A key for a control the user cannot see is not taken; when that control has the focus, the focus moves on.
    static bool keyToHiddenControl(QObject* watched, QEvent* event)
    {
        if (!watched->isWidgetType())
            return false;
        auto* control = static_cast<QWidget*>(watched);
        Form* form = formOf(control);
        if (!form || controlOrItsOwnerShows(control))
            return false;
        const bool back = event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backtab;
        if (control == QApplication::focusWidget())
            form->keepFocusInSight(!back);
        return true;
    }

    static bool shortcutOfHiddenControl(QObject* watched)
    {
        const QWidget* owner = nullptr;
        if (watched->isWidgetType())
            owner = static_cast<QWidget*>(watched);
        else if (auto* shortcut = qobject_cast<QShortcut*>(watched))
            owner = qobject_cast<QWidget*>(shortcut->parent());
        if (!owner || !formOf(owner))
            return false;
        if (auto* label = qobject_cast<const QLabel*>(owner); label && label->buddy())
            return !controlShows(label->buddy());
        return !controlShows(owner);
    }

    // Once the window has laid out what changed (a panel shown, then raised), the focus is looked at. A panel
    // that long work shows over the window (a progress bar), while no key reaches it, leaves the focus alone.
    static void checkLater(QWidget* w)
    {
        Form* form = w->isWindow() ? nullptr : formOf(w);
        if (!form || Busy::active() || form->property("brivolaFocusCheck").toBool())
            return;
        form->setProperty("brivolaFocusCheck", true);
        QTimer::singleShot(0, form, [form] {
            form->setProperty("brivolaFocusCheck", false);
            if (form->isVisible() && !form->unloading() && !Busy::active())
                form->keepFocusInSight();
        });
    }
};

}  // namespace

Form::Form(const QString& name, QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose);
    useProgramFont();  // the application font, which every window and dialog shows
    // Escape as a shortcut of the window: it works wherever the focus is inside the window, also in a control
    // that would not hand the key on; a pop-up (a list opened, a calendar) takes its own Escape first.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (!m_unloading)
            Form_Escape();
    });
    useAccessibleControls();
    static QPointer<KeysOnlyWhereSeen> keys;
    if (!keys && qApp) {
        keys = new KeysOnlyWhereSeen(qApp);
        qApp->installEventFilter(keys);
    }
}

void Form::resizeTwips(int width, int height) { resize(px(width), px(height)); }

void Form::centreOnScreen()
{
    const QRect s = screenRect();
    move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
}

namespace {
int g_programCloses = 0;
}

bool programCloseRunning() { return g_programCloses > 0; }

void Form::unload()
{
    m_unloading = true;
    ++g_programCloses;
    close();
    --g_programCloses;
}

void Form::closeOnDeactivate()
{
    if (m_watching)
        return;
    m_watching = true;
    m_beenActive = isActiveWindow();
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (!window || m_unloading || !isVisible())
            return;
        if (window == windowHandle()) {
            m_beenActive = true;
            return;
        }
        if (!m_beenActive)
            return;  // not yet left: the window has not been active since it began to watch
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == window) {
                auto* other = qobject_cast<Form*>(w);
                if (other && other != this)
                    Form_Deactivate();
                return;
            }
    });
}

void Form::giveAnswer(int result)
{
    if (m_answered)
        return;
    m_answered = true;
    m_answer = result;
    emit answerGiven(result);
}

void Form::closeEvent(QCloseEvent* event)
{
    if (m_unloading || Form_QueryUnload()) {
        m_unloading = true;
        event->accept();
        giveAnswer(0);  // no effect when the window has answered already
    } else {
        event->ignore();
    }
}

namespace {

// The widget that takes the focus for `w`: the last of its focus proxies.
QWidget* focusTarget(QWidget* w)
{
    while (w->focusProxy() && w->focusProxy() != w)
        w = w->focusProxy();
    return w;
}

// A stop alone, or the stops of a panel, with its place in the window.
using TabItem = QPair<QRect, QList<QWidget*>>;

// Half the lower of two heights: tops closer than this stand on one row.
int rowTolerance(const QRect& a, const QRect& b) { return qMax(1, qMin(a.height(), b.height()) / 2); }

// Sorts the places into rows from top to bottom, each from left to right. A place whose top lies within half the
// height of the row's first place (or of itself, when lower) from that place's top stands on its row.
void sortIntoRows(QList<TabItem>& places)
{
    std::stable_sort(places.begin(), places.end(),
                     [](const auto& a, const auto& b) { return a.first.top() < b.first.top(); });
    for (qsizetype start = 0; start < places.size();) {
        const QRect& first = places[start].first;
        qsizetype end = start + 1;
        while (end < places.size() && places[end].first.top() - first.top() <= rowTolerance(first, places[end].first))
            ++end;
        std::stable_sort(places.begin() + start, places.begin() + end,
                         [](const auto& a, const auto& b) { return a.first.left() < b.first.left(); });
        start = end;
    }
}

// Whether the place stands beside several rows of the others: one of them, apart from it sideways, stands
// within its height below its own first row (the scroll bar of a grid of boxes, a list beside a column of
// buttons).
bool besideRows(const QRect& place, const QList<TabItem>& places)
{
    for (const auto& other : places) {
        const QRect& o = other.first;
        const bool apart = o.right() < place.left() || o.left() > place.right();
        if (apart && o.top() > place.top() + rowTolerance(place, o) && o.bottom() <= place.bottom())
            return true;
    }
    return false;
}

// Sorts the places into reading order: rows from top to bottom, each from left to right; a place that stands
// beside several rows is a column of its own, read after the places at its left that stand within its height
// (the rows it serves), else where its top puts it.
void sortIntoReadingOrder(QList<TabItem>& places)
{
    QList<TabItem> rows, columns;
    for (const auto& p : std::as_const(places))
        (besideRows(p.first, places) ? columns : rows) << p;
    sortIntoRows(rows);
    sortIntoRows(columns);
    for (const auto& column : std::as_const(columns)) {
        const QRect& c = column.first;
        qsizetype at = -1;
        for (qsizetype k = 0; k < rows.size(); ++k) {
            const QRect& r = rows[k].first;
            if (r.right() < c.left() && r.top() >= c.top() - rowTolerance(c, r) && r.top() <= c.bottom())
                at = k + 1;
        }
        if (at < 0) {
            at = 0;
            while (at < rows.size()) {
                const QRect& r = rows[at].first;
                const bool after = qAbs(r.top() - c.top()) <= rowTolerance(c, r) ? r.left() > c.left() : r.top() > c.top();
                if (after)
                    break;
                ++at;
            }
        }
        rows.insert(at, column);
    }
    places = rows;
}

// The controls below `parent` that Tab stops at, in order: a control that takes the focus by Tab is one stop
// with whatever it holds (the box of a date picker, the cells of a grid); a panel (a frame, a group) is read
// whole, top to bottom, in its place in the reading order of what stands beside it, so that panels side by
// side are walked one after the other.
void collectTabStops(QWidget* window, QWidget* parent, QList<QWidget*>& stops)
{
    QList<TabItem> items;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || w->isHidden() || !w->isEnabled())
            continue;
        const QRect place(w->mapTo(window, QPoint(0, 0)), w->size());
        QWidget* target = focusTarget(w);
        if ((target->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && target->isEnabled()) {
            // A box kept out of sight, or covered by a panel, is no stop.
            if (controlShows(w))
                items.append({place, {w}});
            continue;
        }
        QList<QWidget*> inside;
        collectTabStops(window, w, inside);
        if (!inside.isEmpty())
            items.append({place, inside});
    }
    sortIntoReadingOrder(items);
    for (const auto& item : std::as_const(items))
        stops << item.second;
}

}  // namespace

bool controlShows(const QWidget* control)
{
    if (!control)
        return false;
    const QWidget* window = control->window();
    if (control == window)
        return true;
    if (!control->isVisibleTo(window))
        return false;
    const QPoint centre = control->mapTo(window, control->rect().center());
    if (!window->rect().contains(centre))
        return false;
    const QWidget* at = window->childAt(centre);
    return at && (at == control || control->isAncestorOf(at));
}

QList<QWidget*> Form::tabStops() const
{
    auto* self = const_cast<Form*>(this);
    QList<QWidget*> stops;
    collectTabStops(self, self, stops);
    if (m_tabFirst && stops.removeOne(m_tabFirst.data()))
        stops.prepend(m_tabFirst.data());
    return stops;
}

bool Form::focusNextPrevChild(bool next)
{
    const QList<QWidget*> stops = tabStops();
    if (stops.isEmpty())
        return QWidget::focusNextPrevChild(next);
    QWidget* focus = QApplication::focusWidget();
    qsizetype at = -1;
    for (qsizetype k = 0; k < stops.size() && at < 0; ++k)
        if (focus && (stops[k] == focus || stops[k]->isAncestorOf(focus) || focusTarget(stops[k]) == focus))
            at = k;
    const qsizetype n = stops.size();
    qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    if (at < 0 && focus && focus->window() == this) {
        // A control that is no stop (being hidden, say) hands the focus on from where it stands.
        const QPoint place = focus->mapTo(this, QPoint(0, 0));
        auto before = [&](QWidget* stop) {
            const QPoint p = stop->mapTo(this, QPoint(0, 0));
            const int tolerance = qMax(1, qMin(stop->height(), focus->height()) / 2);
            return qAbs(p.y() - place.y()) <= tolerance ? p.x() < place.x() : p.y() < place.y();
        };
        qsizetype after = 0;
        while (after < n && before(stops[after]))
            ++after;
        to = next ? after % n : (after + n - 1) % n;
    }
    // A control that hands the focus straight on when it gets it (a box that cannot be changed now) is passed
    // over.
    for (qsizetype tries = 0; tries < n; ++tries) {
        QWidget* stop = stops[to];
        stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        QWidget* now = QApplication::focusWidget();
        if (now && (now == stop || stop->isAncestorOf(now)))
            break;
        to = (to + (next ? 1 : n - 1)) % n;
    }
    return true;
}

bool Form::keepFocusInSight(bool forward)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus == this || focus->window() != this || controlOrItsOwnerShows(focus))
        return false;
    focusNextPrevChild(forward);
    if (QApplication::focusWidget() == focus)
        setFocus(Qt::OtherFocusReason);  // no stop shows: the window itself takes the keys
    return true;
}


bool isCommandButton(const QWidget* button)
{
    const auto* b = qobject_cast<const QAbstractButton*>(button);
    return b && !b->isCheckable() && !qobject_cast<const QCheckBox*>(b) && !qobject_cast<const QRadioButton*>(b);
}

QAbstractButton* Form::escapeControl() const
{
    auto usable = [this](const QAbstractButton* b) {
        return b && b->window() == this && b->isVisibleTo(this) && b->isEnabled();
    };
    if (usable(m_escape))
        return m_escape;
    static const QStringList closing = {QStringLiteral("Fine"), QStringLiteral("Fine lavoro"), QStringLiteral("Esci"),
                                        QStringLiteral("Esci senza memorizzare"), QStringLiteral("Annulla"),
                                        QStringLiteral("Continua")};
    QAbstractButton* best = nullptr;
    qsizetype bestRank = closing.size();
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
        // A key of a tool bar ("Annulla" the last change of a text) acts on its text, never on the window.
        if (!isCommandButton(b) || !usable(b) || qobject_cast<const QToolBar*>(b->parentWidget()))
            continue;
        const qsizetype rank = closing.indexOf(plainCaption(b->text()).trimmed());
        if (rank >= 0 && rank < bestRank) {
            best = b;
            bestRank = rank;
        }
    }
    return best;
}

void Form::Form_Escape()
{
    if (QAbstractButton* control = escapeControl())
        control->click();
    else
        close();
}

void Form::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier && !m_unloading) {
        // Escape that reached the window without its shortcut (the window not the active one).
        event->accept();
        Form_Escape();
        return;
    }
    QWidget* focus = QApplication::focusWidget();
    if (isEnterPress(event) && mods == Qt::NoModifier && focus && focus->window() == this &&
        isCommandButton(focus) && focus->isEnabled()) {
        static_cast<QAbstractButton*>(focus)->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool Form::eventFilter(QObject* watched, QEvent* event)
{
    // A date box is one stop: Tab leaves it from any of its day, month and year (the arrows move among them).
    if (event->type() == QEvent::KeyPress && watched->property("brivolaDateBox").toBool()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            focusNextPrevChild(key->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool Form::event(QEvent* event)
{
    if (event->type() == QEvent::Show) {
        // Tab leaves every grid of the window; the arrow keys move inside it.
        for (QAbstractItemView* grid : findChildren<QAbstractItemView*>())
            grid->setTabKeyNavigation(false);
        // A date box takes typed digits however it got the focus, and is one stop of Tab (eventFilter); once.
        for (QDateTimeEdit* date : findChildren<QDateTimeEdit*>()) {
            if (date->property("brivolaDateBox").toBool())
                continue;
            typeableDateBox(date);
            QList<QObject*> parts = {date};
            for (QLineEdit* box : date->findChildren<QLineEdit*>())
                parts << box;
            for (QObject* part : parts) {
                part->setProperty("brivolaDateBox", true);
                part->installEventFilter(this);
            }
        }
        // The keys of a tool bar are stops of Tab as every button is.
        for (QToolBar* bar : findChildren<QToolBar*>())
            for (QToolButton* key : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
                if (key->focusPolicy() == Qt::NoFocus && key->objectName() != QLatin1String("qt_toolbar_ext_button"))
                    key->setFocusPolicy(Qt::TabFocus);
        // A scroll bar that sets a value by itself (not one of a list's or a box's) is a stop of Tab, moved by
        // the arrows and PageUp/PageDown.
        for (QScrollBar* bar : findChildren<QScrollBar*>()) {
            const QWidget* holder = bar->parentWidget() ? bar->parentWidget()->parentWidget() : nullptr;
            if (!qobject_cast<const QAbstractScrollArea*>(holder) && bar->focusPolicy() == Qt::NoFocus)
                bar->setFocusPolicy(Qt::TabFocus);
        }
        // Alt and a letter press each command button and open each menu; F10 opens the menu bar.
        assignAccessKeys(this);
    }
    // Ctrl+Tab, which a box of several lines and a grid leave to their window, moves on as Tab does.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (mods & Qt::ControlModifier) &&
            !(mods & (Qt::AltModifier | Qt::MetaModifier))) {
            focusNextPrevChild(key->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::event(event);
}

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

QString arrayName(const QString& name, int index) { return QStringLiteral("%1(%2)").arg(name).arg(index); }

}  // namespace platform
