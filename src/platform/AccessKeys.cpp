#include "AccessKeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>

#include <functional>

#include "Form.h"

namespace platform {
namespace {

const char* const ValueProperty = "brivolaShowsValue";
// The caption for which a button last asked for a key in vain: it does not ask again until it changes.
const char* const TriedProperty = "brivolaKeyTried";
const char* const MenuKeyProperty = "brivolaMenuKey";

// A character a key can be: the keyboard types it the same on every layout.
bool keyable(QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); }

// Where the mark stands in `text` (the "&" before the key), or -1.
qsizetype markAt(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&')
            ++i;
        else
            return i;
    }
    return -1;
}

QString escaped(const QString& plain)
{
    QString out = plain;
    out.replace(QLatin1Char('&'), QLatin1String("&&"));
    return out;
}

QString markedAt(const QString& plain, qsizetype at)
{
    return escaped(plain.left(at)) + QLatin1Char('&') + escaped(plain.mid(at));
}

// Where the caption's key is looked for: the first letter of each word, then its other characters.
QList<qsizetype> keyPlaces(const QString& plain)
{
    QList<qsizetype> starts, rest;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (!keyable(plain[i]))
            continue;
        if (i == 0 || !plain[i - 1].isLetterOrNumber())
            starts << i;
        else
            rest << i;
    }
    return starts + rest;
}

bool takesKey(const QAbstractButton* b, const QWidget* window)
{
    if (b->window() != window || !isCommandButton(b) || b->property(ValueProperty).toBool())
        return false;
    // A tool bar's keys show pictures; their text is what the tool tip and the screen reader say.
    if (qobject_cast<const QToolBar*>(b->parentWidget()))
        return false;
    if (auto* t = qobject_cast<const QToolButton*>(b);
        t && t->toolButtonStyle() == Qt::ToolButtonIconOnly && !t->icon().isNull())
        return false;
    return !keyPlaces(plainCaption(b->text())).isEmpty();
}

// The keys of a list of actions (a menu's items, the menu bar's menus) given in their captions.
QString keyActions(const QList<QAction*>& actions, const QString& taken)
{
    QList<QAction*> named;
    QStringList captions;
    for (QAction* a : actions)
        if (!a->isSeparator() && !a->text().isEmpty()) {
            named << a;
            captions << a->text();
        }
    const QStringList keyed = withAccessKeys(captions, taken);
    QString keys;
    for (qsizetype i = 0; i < named.size(); ++i) {
        if (keyed[i] != captions[i])
            named[i]->setText(keyed[i]);
        keys += accessKeyOf(keyed[i]);
    }
    return keys;
}

// The keys of the items of the menus that `actions` open, and of their submenus.
void keyMenus(const QList<QAction*>& actions)
{
    for (QAction* a : actions)
        if (QMenu* menu = a->menu()) {
            keyActions(menu->actions(), {});
            keyMenus(menu->actions());
        }
}

// Gives a command button that shows among others, or whose caption the window changed (drawn without a key), a
// key of its own among the buttons shown.
class CaptionWatch : public QObject {
public:
    explicit CaptionWatch(QWidget* window) : QObject(window) { setObjectName(QStringLiteral("accessKeys")); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWidget*>(parent());
        auto* b = qobject_cast<QAbstractButton*>(watched);
        if (!window || !b)
            return false;
        if (event->type() == QEvent::Show) {
            // Shown among others: its key must be its own among them.
            assignAccessKeys(window, b);
        } else if (event->type() == QEvent::Paint) {
            const QString text = b->text();
            if (accessKeyOf(text).isNull() && b->property(TriedProperty).toString() != text) {
                assignAccessKeys(window, b);
                b->setProperty(TriedProperty, accessKeyOf(b->text()).isNull() ? QVariant(text) : QVariant());
            }
        }
        return false;
    }
};

// F10 opens the first menu of the window's menu bar, as on a desktop.
void openMenusByF10(QWidget* window, QMenuBar* bar)
{
    if (window->property(MenuKeyProperty).toBool())
        return;
    window->setProperty(MenuKeyProperty, true);
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), window);
    f10->setObjectName(QStringLiteral("menuKey"));
    f10->setContext(Qt::WindowShortcut);
    QPointer<QMenuBar> menus = bar;
    QObject::connect(f10, &QShortcut::activated, window, [menus] {
        if (!menus || !menus->isVisible())
            return;
        for (QAction* a : menus->actions())
            if (!a->isSeparator() && a->isVisible() && a->isEnabled()) {
                menus->setFocus(Qt::ShortcutFocusReason);
                menus->setActiveAction(a);
                return;
            }
    });
}

}  // namespace

QString plainCaption(const QString& text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&')
                out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

QChar accessKeyOf(const QString& text)
{
    const qsizetype at = markAt(text);
    return at < 0 ? QChar() : text[at + 1].toUpper();
}

QStringList withAccessKeys(const QStringList& captions, const QString& taken)
{
    const qsizetype n = captions.size();
    QString fixed = taken.toUpper();  // keys no caption here can have, nor give up
    QStringList out = captions;
    QList<QString> plain(n);
    QList<qsizetype> choice(n, -1);  // where a caption without a key of its own gets one
    QList<bool> keyed(n, false);
    for (qsizetype i = 0; i < n; ++i) {
        plain[i] = plainCaption(captions[i]);
        const QChar key = accessKeyOf(captions[i]);
        if (key.isNull())
            continue;
        if (keyable(key) && !fixed.contains(key)) {
            fixed += key;
            keyed[i] = true;
        } else {
            out[i] = escaped(plain[i]);  // its key belongs to another
        }
    }
    // The first free place of each caption in its order of preference...
    QHash<QChar, qsizetype> holder;
    auto isFree = [&](QChar key) { return !fixed.contains(key) && !holder.contains(key); };
    for (qsizetype i = 0; i < n; ++i) {
        if (keyed[i])
            continue;
        for (qsizetype at : keyPlaces(plain[i]))
            if (isFree(plain[i][at].toUpper())) {
                holder.insert(plain[i][at].toUpper(), i);
                choice[i] = at;
                break;
            }
    }
    // ...then a caption left without one takes a key another given here can exchange for another of its own.
    std::function<bool(qsizetype, QString&)> seat = [&](qsizetype i, QString& tried) {
        for (qsizetype at : keyPlaces(plain[i])) {
            const QChar key = plain[i][at].toUpper();
            if (fixed.contains(key) || tried.contains(key))
                continue;
            tried += key;
            if (!holder.contains(key) || seat(holder.value(key), tried)) {
                holder.insert(key, i);
                choice[i] = at;
                return true;
            }
        }
        return false;
    };
    for (qsizetype i = 0; i < n; ++i)
        if (!keyed[i] && choice[i] < 0) {
            QString tried;
            seat(i, tried);
        }
    for (qsizetype i = 0; i < n; ++i)
        if (!keyed[i] && choice[i] >= 0)
            out[i] = markedAt(plain[i], choice[i]);
    return out;
}

void showsValue(QWidget* button) { button->setProperty(ValueProperty, true); }

void assignAccessKeys(QWidget* window) { assignAccessKeys(window, nullptr); }

void assignAccessKeys(QWidget* window, QAbstractButton* yielding)
{
    // The keys of the window's labels, options and frames are theirs.
    QString taken;
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->window() == window && l->buddy())
            taken += accessKeyOf(l->text());
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->window() == window && !isCommandButton(b))
            taken += accessKeyOf(b->text());
    for (QGroupBox* g : window->findChildren<QGroupBox*>())
        if (g->window() == window)
            taken += accessKeyOf(g->title());
    taken.remove(QChar());

    // The menus: Alt and a key open one of the menu bar; in a menu a key chooses an item.
    if (auto* bar = window->findChild<QMenuBar*>()) {
        taken += keyActions(bar->actions(), taken);
        keyMenus(bar->actions());
        openMenusByF10(window, bar);
        taken.remove(QChar());
    }

    // The buttons shown together, in their order of creation; one that has just shown gives way to those that
    // were there with their keys. A hidden one keeps what it has until it shows.
    QObject* watch = window->findChild<QObject*>(QStringLiteral("accessKeys"), Qt::FindDirectChildrenOnly);
    if (!watch)
        watch = new CaptionWatch(window);
    QList<QAbstractButton*> buttons;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!takesKey(b, window))
            continue;
        b->installEventFilter(watch);
        if (b != yielding && b->isVisibleTo(window))
            buttons << b;
    }
    if (yielding && takesKey(yielding, window) && yielding->isVisibleTo(window))
        buttons << yielding;
    QStringList captions;
    for (QAbstractButton* b : std::as_const(buttons))
        captions << b->text();
    const QStringList keyed = withAccessKeys(captions, taken);
    for (qsizetype i = 0; i < buttons.size(); ++i)
        if (keyed[i] != captions[i])
            buttons[i]->setText(keyed[i]);
}

}  // namespace platform
