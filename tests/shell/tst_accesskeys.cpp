// Alt and a letter in every window: each command button that shows a caption, each menu of the menu bar and each
// item of a menu has an underlined letter, unique within its window (within its menu for an item), that presses
// the button, opens the menu or chooses the item; F10 opens the menu bar. A caption the window changes while it
// is open gets its key too. A combo box browsed with the arrows keeps the focus and does nothing yet.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcutEvent>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "app/Startup.h"
#include "platform/AccessKeys.h"
#include "platform/Form.h"
#include "platform/Messages.h"
#include "platform/WindowRegistry.h"
#include "support/TestSupport.h"
#include "EveryWindow.h"

using platform::accessKeyOf;
using platform::plainCaption;

namespace {

QString nameOf(const QObject* o)
{
    return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
}

// The command buttons of the window that show a caption: not the picture keys of a tool bar, nor a button that
// shows a value (the font of a label item, "carattere(k)").
QList<QAbstractButton*> captionButtons(QWidget* window)
{
    QList<QAbstractButton*> out;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (b->window() != window || !platform::isCommandButton(b) || qobject_cast<QToolBar*>(b->parentWidget()) ||
            b->objectName().startsWith(QLatin1String("carattere(")))
            continue;
        if (auto* t = qobject_cast<QToolButton*>(b); t && t->toolButtonStyle() == Qt::ToolButtonIconOnly)
            continue;
        const QString caption = plainCaption(b->text());
        if (std::any_of(caption.begin(), caption.end(), [](QChar c) { return c.isLetterOrNumber(); }))
            out << b;
    }
    return out;
}

// Takes the shortcut events that Alt and a key send in the window, and keeps them from acting.
class ShortcutCatcher : public QObject {
public:
    QList<QPair<QObject*, bool>> caught;  // receiver, ambiguous

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        caught.append({watched, static_cast<QShortcutEvent*>(event)->isAmbiguous()});
        return true;
    }
};

void pressAlt(QWidget* window, QChar key)
{
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == window ? focus : window, key.toLower().toLatin1(), Qt::AltModifier);
}

// The windows on the screen.
QWidgetList shownWindows()
{
    QWidgetList shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown << w;
    return shown;
}

// What is wrong with the keys of what the window shows, one line each: a caption button without a key while a
// letter of its caption is no key of the window, two keys alike, a key that does not reach its button.
QStringList wrongKeys(QWidget* window)
{
    QStringList wrong;
    // The keys the window has besides its buttons': its labels', options', frames' and menu bar's.
    QHash<QChar, QString> owner;
    auto own = [&](QChar key, const QString& who) {
        if (key.isNull())
            return;
        if (owner.contains(key))
            wrong << QStringLiteral("%1 e %2 hanno lo stesso tasto Alt+%3").arg(owner[key], who, key);
        else
            owner.insert(key, who);
    };
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->window() == window && l->buddy())
            own(accessKeyOf(l->text()), nameOf(l));
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->window() == window && !platform::isCommandButton(b))
            own(accessKeyOf(b->text()), nameOf(b));
    for (QGroupBox* g : window->findChildren<QGroupBox*>())
        if (g->window() == window)
            own(accessKeyOf(g->title()), nameOf(g));
    if (auto* bar = window->findChild<QMenuBar*>())
        for (QAction* a : bar->actions())
            own(accessKeyOf(a->text()), nameOf(a));
    QList<QAbstractButton*> buttons;
    for (QAbstractButton* b : captionButtons(window))
        if (b->isVisibleTo(window)) {
            buttons << b;
            own(accessKeyOf(b->text()), nameOf(b));
        }
    for (QAbstractButton* b : buttons) {
        const QString caption = plainCaption(b->text());
        const bool free = std::any_of(caption.begin(), caption.end(), [&](QChar c) {
            return c.unicode() < 128 && c.isLetterOrNumber() && !owner.contains(c.toUpper());
        });
        if (accessKeyOf(b->text()).isNull() && free)
            wrong << QStringLiteral("%1 \"%2\" non ha un tasto Alt").arg(nameOf(b), caption);
    }
    if (!wrong.isEmpty())
        return wrong;

    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return {QStringLiteral("la finestra non diventa attiva")};
    ShortcutCatcher catcher;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        b->installEventFilter(&catcher);
    for (QAbstractButton* b : buttons) {
        // A button under a panel takes no key until the panel goes.
        if (!b->isVisible() || !b->isEnabled() || !platform::controlShows(b) || accessKeyOf(b->text()).isNull())
            continue;
        catcher.caught.clear();
        pressAlt(window, accessKeyOf(b->text()));
        if (catcher.caught.size() != 1 || catcher.caught.first().first != b || catcher.caught.first().second)
            wrong << QStringLiteral("Alt+%1 non preme %2").arg(accessKeyOf(b->text())).arg(nameOf(b));
    }
    return wrong;
}

QMenuBar* menuBar(QWidget* w) { return w->findChild<QMenuBar*>(QStringLiteral("menu")); }

// The main window as the program shows it after the login, the greeting passed.
QWidget* mainWindow()
{
    QWidget* w = testing::startMainWindow();
    if (QWidget* greeting = platform::WindowRegistry::find(QStringLiteral("zefchkp")))
        testing::clickButton(greeting, QStringLiteral("b_fine2"));
    if (!w)
        return nullptr;
    w->activateWindow();
    return QTest::qWaitForWindowActive(w) ? w : nullptr;
}

}  // namespace

class TestAccessKeys : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { app::registerAllWindows(); }

    // The key a caption gets: the first letter of a word where one is free, else another of its letters or
    // digits; a key it has stays unless a caption before it has it; "&&" is an "&" of the caption.
    void keysOfCaptions_data()
    {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QStringList>("keyed");
        QTest::newRow("first letters") << QStringList{"Fine", "Fine lavoro", "Stampa elenco schede"} << QString()
                                       << QStringList{"&Fine", "Fine &lavoro", "&Stampa elenco schede"};
        QTest::newRow("another letter") << QStringList{"Esci", "Elimina"} << QString()
                                        << QStringList{"&Esci", "E&limina"};
        QTest::newRow("no letter left") << QStringList{"Fine", "Fine", "Fine", "Fine", "Fine"} << QString()
                                        << QStringList{"&Fine", "F&ine", "Fi&ne", "Fin&e", "Fine"};
        QTest::newRow("taken by a label") << QStringList{"Conferma"} << QStringLiteral("c")
                                          << QStringList{"C&onferma"};
        QTest::newRow("a key kept, a clash moved") << QStringList{"&Annulla", "A&ggiorna", "&Aggiungi"} << QString()
                                                   << QStringList{"&Annulla", "A&ggiorna", "Agg&iungi"};
        QTest::newRow("ampersand, accents, signs") << QStringList{"Carica && salva", "Città", "<<", "àè"} << QString()
                                                   << QStringList{"&Carica && salva", "C&ittà", "<<", "àè"};
        // The last "Sfoglia" finds its letters taken: the others move along, and "Annulla" gives up its "A".
        QTest::newRow("keys exchanged") << QStringList{"Annulla", "Sfoglia", "Sfoglia", "Sfoglia", "Sfoglia", "Sfoglia", "Sfoglia", "Sfoglia", "Sfoglia"}
                                        << QString()
                                        << QStringList{"A&nnulla", "S&foglia", "Sf&oglia", "Sfo&glia", "Sfog&lia", "Sfogl&ia", "Sfogli&a", "&Sfoglia", "Sfoglia"};
        QTest::newRow("digits") << QStringList{"1", "1 x"} << QString() << QStringList{"&1", "1 &x"};
    }
    void keysOfCaptions()
    {
        QFETCH(QStringList, captions);
        QFETCH(QString, taken);
        QFETCH(QStringList, keyed);
        const QStringList got = platform::withAccessKeys(captions, taken);
        QCOMPARE(got, keyed);
        for (qsizetype i = 0; i < got.size(); ++i)
            QCOMPARE(plainCaption(got[i]), plainCaption(captions[i]));
    }

    void everyButtonHasAKey_data()
    {
        QTest::addColumn<QString>("window");
        for (const QString& name : testing::everyWindow())
            QTest::newRow(qPrintable(name)) << name;
    }
    // Every caption button a window shows has a key of its own among those shown (one whose letters are all keys
    // of others aside); Alt and the key reach it.
    void everyButtonHasAKey()
    {
        QFETCH(QString, window);
        QStringList wrong;
        QVERIFY2(testing::lookAtWindow(window, [&](QWidget* w) { wrong = wrongKeys(w); }), qPrintable(window));
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("\n") + wrong.join(QLatin1Char('\n'))));
    }

    // Alt and the key do what the button does (its press, then its click), also for a caption the window
    // changed: the folder panel's "Continua" in place of "Annulla".
    void keyPressesTheButton_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("button");
        QTest::newRow("Esporta") << "zefexp" << "command3d3";
        QTest::newRow("Inserimento") << "zefnom" << "b_ins";
        QTest::newRow("Continua, after Sfoglia") << "zefpdf" << "b_fine";
    }
    void keyPressesTheButton()
    {
        QFETCH(QString, window);
        QFETCH(QString, button);
        bool done = false;
        QVERIFY(testing::lookAtWindow(window, [&](QWidget* w) {
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
            auto* b = w->findChild<QAbstractButton*>(button);
            QVERIFY(b);
            auto* panel = w->findChild<QWidget*>(QStringLiteral("pan"));
            if (window == QLatin1String("zefpdf")) {
                testing::clickButton(w, QStringLiteral("sfoglia"));
                QVERIFY(panel && panel->isVisible());
                QTRY_COMPARE(plainCaption(b->text()), QStringLiteral("Continua"));
                QTRY_VERIFY(!accessKeyOf(b->text()).isNull());
                const QStringList wrong = wrongKeys(w);
                QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
            }
            platform::MessageScript::take();
            QVERIFY2(!accessKeyOf(b->text()).isNull(), qPrintable(b->text()));
            pressAlt(w, accessKeyOf(b->text()));
            if (window == QLatin1String("zefnom")) {
                auto* cancel = w->findChild<QWidget*>(QStringLiteral("b_annulla"));
                done = QTest::qWaitFor([&] { return cancel && cancel->isVisibleTo(w); });  // a new card is being typed
            } else if (window == QLatin1String("zefexp")) {
                done = QTest::qWaitFor([&] { return !platform::MessageScript::shown().isEmpty(); }) &&
                       platform::MessageScript::take().first().text ==
                           QStringLiteral("Non è stato impostato il nome del file da creare");
            } else {
                done = QTest::qWaitFor([&] { return !panel->isVisible(); });
            }
        }));
        QVERIFY(done);
    }

    // A panel that shows gives its buttons keys of their own among the buttons shown: the element panels of the
    // print form editor, each with its "Aggiungi", "Annulla" and "Sfoglia", one at a time, and again (the window
    // sets their captions anew each time).
    void panelButtonsGetKeysWhenShown()
    {
        QVERIFY(testing::lookAtWindow(QStringLiteral("zeflyy"), [&](QWidget* w) {
            for (int kind : {0, 1, 2, 3, 0, 2}) {
                testing::clickButton(w, platform::arrayName(QStringLiteral("Command1"), kind));
                auto* add = w->findChild<QAbstractButton*>(platform::arrayName(QStringLiteral("xaggiungi"), kind));
                QVERIFY(add && add->isVisibleTo(w));
                QTRY_VERIFY2(!accessKeyOf(add->text()).isNull(), qPrintable(add->text()));  // once drawn
                const QStringList wrong = wrongKeys(w);
                QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("\n") + wrong.join(QLatin1Char('\n'))));
                testing::clickButton(w, platform::arrayName(QStringLiteral("xelimina"), kind));  // "Annulla"
            }
        }));
    }

    // The menus of the main window: every menu and item has a key, unique within its menu (the menu bar's beside
    // the window's buttons); Alt and a menu's key open it, the key of an item in the open menu chooses it.
    void menusHaveKeys()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        QWidget* w = mainWindow();
        QVERIFY(w);
        QMenuBar* bar = menuBar(w);
        QVERIFY(bar);
        QStringList wrong = wrongKeys(w);
        QList<QMenu*> menus = bar->findChildren<QMenu*>();
        QVERIFY(menus.size() >= 6);
        for (QMenu* menu : menus) {
            QSet<QChar> keys;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator())
                    continue;
                const QChar key = accessKeyOf(a->text());
                if (key.isNull() || keys.contains(key))
                    wrong << QStringLiteral("%1: \"%2\" senza un tasto suo").arg(nameOf(menu), a->text());
                keys.insert(key);
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("\n") + wrong.join(QLatin1Char('\n'))));

        for (QAction* top : bar->actions()) {
            if (!top->menu())
                continue;
            pressAlt(w, accessKeyOf(top->text()));
            QTRY_VERIFY2(top->menu()->isVisible(), qPrintable(top->text()));
            QTest::keyClick(top->menu(), Qt::Key_Escape);
            QTRY_VERIFY(!QApplication::activePopupWidget());
        }
        // "Schede", then "Aggiornamento archivio" by their keys: the card window.
        QMenu* cards = w->findChild<QMenu*>(QStringLiteral("t_cnd"));
        QAction* update = w->findChild<QAction*>(QStringLiteral("t_ana"));
        QVERIFY(cards && update);
        pressAlt(w, accessKeyOf(cards->title()));
        QTRY_VERIFY(cards->isVisible());
        QTest::keyClick(cards, accessKeyOf(update->text()).toLower().toLatin1());
        QTRY_VERIFY(platform::WindowRegistry::find(QStringLiteral("zefnom")));
        platform::WindowRegistry::closeAll();
        testing::resetProgramState();
    }

    // F10 opens the first menu of the menu bar; Escape closes it and leaves the main window as it was.
    void f10OpensTheMenuBar()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        QWidget* w = mainWindow();
        QVERIFY(w);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_F10);
        QMenu* first = menuBar(w)->actions().first()->menu();
        QVERIFY(first);
        QTRY_VERIFY(first->isVisible());
        QCOMPARE(menuBar(w)->activeAction(), first->menuAction());
        platform::MessageScript::take();
        QTest::keyClick(first, Qt::Key_Escape);
        QTRY_VERIFY(!first->isVisible());
        QVERIFY(platform::MessageScript::take().isEmpty());  // not the main window's "Fine lavoro"
        QVERIFY(w->isVisible());
        platform::WindowRegistry::closeAll();
        testing::resetProgramState();
    }

    // The arrows on a closed combo box of any window show the next value and keep the focus there, without a
    // word or another window: a box that acts on its value acts on Enter.
    void combosBrowseByArrows_data() { everyButtonHasAKey_data(); }
    void combosBrowseByArrows()
    {
        QFETCH(QString, window);
        QStringList wrong;
        QVERIFY2(testing::lookAtWindow(window,
                                       [&](QWidget* w) {
                                           w->activateWindow();
                                           QVERIFY(QTest::qWaitForWindowActive(w));
                                           for (QComboBox* combo : w->findChildren<QComboBox*>()) {
                                               if (!combo->isVisible() || !combo->isEnabled() || combo->count() < 2)
                                                   continue;
                                               combo->setFocus(Qt::TabFocusReason);
                                               if (QApplication::focusWidget() != combo)
                                                   continue;  // it takes no keys now (a card only browsed)
                                               combo->setCurrentIndex(0);
                                               platform::MessageScript::take();
                                               const QWidgetList before = shownWindows();
                                               QTest::keyClick(combo, Qt::Key_Down);
                                               if (combo->currentIndex() != 1)
                                                   wrong << nameOf(combo) + QStringLiteral(": Giù non mostra il valore seguente");
                                               if (QApplication::focusWidget() != combo)
                                                   wrong << nameOf(combo) + QStringLiteral(": Giù sposta il fuoco");
                                               if (!platform::MessageScript::take().isEmpty())
                                                   wrong << nameOf(combo) + QStringLiteral(": Giù mostra un messaggio");
                                               if (shownWindows() != before)
                                                   wrong << nameOf(combo) + QStringLiteral(": Giù apre una finestra");
                                           }
                                       }),
                 qPrintable(window));
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("\n") + wrong.join(QLatin1Char('\n'))));
    }
};

BRIVOLA_TEST_MAIN_ON_SCREEN(TestAccessKeys, 1024, 768)
#include "tst_accesskeys.moc"
