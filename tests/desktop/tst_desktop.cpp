// The program as a user meets it on a Linux desktop: an X server with a window manager, the menu bar used with
// the mouse and with the keyboard, the toolbar, the login, waits inside waits. Each run is one scenario (its
// name the first argument) on a data folder of its own; run_on_x.sh gives every scenario its own X server and
// window manager. The program runs from its own start-up code; the user is desktop::Driver.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "../agenda/AgendaFixtures.h"
#include "../store/StoreFixtures.h"
#include "DesktopDriver.h"
#include "app/Startup.h"
#include "cards/SortIndex.h"
#include "platform/AccessKeys.h"
#include "platform/Form.h"
#include "platform/Paths.h"
#include "platform/Program.h"
#include "platform/RecordChannels.h"
#include "store/Records.h"
#include "shell/UserTable.h"
#include "store/ArchiveStore.h"
#include "store/CurrentArchive.h"
#include "support/CardAppend.h"

using desktop::Driver;

namespace {

const QString Main = QStringLiteral("Brivola per Windows - Cartalume");
const QString Greeting = QStringLiteral("Informazioni");
const QString Login = QStringLiteral("Inserimento password di accesso");
const QString Selector = QStringLiteral("Selezione schedario");
const QString Agenda = QStringLiteral("Agenda");
const QString CardWindow = QStringLiteral("Gestione schede");

std::atomic<bool> g_ended{false};

// ---- data folders -------------------------------------------------------------------------------------

// Archives 001 and 002 in the directory, 001 with a name field and the cards given (sorted unless told).
void writeArchives(const QStringList& cards, bool sorted)
{
    testing::makeDirectory({1, 2}, 3);
    auto def = platform::getRecord<store::ArchiveDefinition>(store::DirectoryChannel, 1);
    def.Field[0].Label.set(u"Nome");
    def.Field[0].Type = 1;
    def.Field[0].Length = 40;
    platform::putRecord(store::DirectoryChannel, 1, def);
    testing::makeCurrent(2);
    testing::makeCurrent(1);
    for (const QString& name : cards) {
        store::CardRecord card = store::CardRecord::blank();
        card.Field[0].set(name);
        store::CardExtraRecord extra = store::CardExtraRecord::blank(store::CardExtraRecord::Written);
        extra.SendByMail.set(u"0");
        testing::AppendCard(card, extra);
    }
    if (sorted)
        cards::SortIndexIfDirty();
    platform::RecordChannels::closeAll();
    store::CurrentArchive::instance().reset();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

QByteArray agendaWith(const QByteArray& description)
{
    testing::Appointment a;
    a.date = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLatin1();
    a.description = description;
    return testing::agendaBytes(" 1", {a});
}

// ---- steps every scenario shares ------------------------------------------------------------------------

bool closeWindow(Driver& d, const QString& title, const QString& control = {})
{
    QStringList tries = {control};
    if (control.isEmpty())
        tries = {QStringLiteral("Esci"), QStringLiteral("Annulla"), QStringLiteral("Fine"), QStringLiteral("Fine lavoro"),
                 QStringLiteral("Chiudi"), QStringLiteral("b_fine"), QStringLiteral("command3d2")};
    for (const QString& c : tries)
        if (d.controlCentre(title, c)) {
            if (d.activeTitle() != title)
                d.activate(title);  // a window behind another one is brought forward first
            d.clickControl(title, c);
            return d.check(d.waitFor([&] { return !d.xVisible(title); }),
                           QStringLiteral("\"%1\" leaves by its own \"%2\"").arg(title, c));
        }
    return d.check(false, QStringLiteral("\"%1\" has a close command").arg(title));
}

// The windows of the program on screen apart from the main window (and message boxes).
QStringList otherWindows(Driver& d)
{
    return d.gui([] {
        QStringList titles;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() != QLatin1String("kartix") &&
                (qobject_cast<platform::Form*>(w) || (qobject_cast<QDialog*>(w) && !qobject_cast<QMessageBox*>(w))))
                titles << w->windowTitle();
        return titles;
    });
}

// The greeting of a start without users table: it is read (it stays), and "Continua" leaves it.
void passGreeting(Driver& d)
{
    if (!d.check(d.waitFor([&] { return d.xVisible(Greeting); }), QStringLiteral("the greeting shows")))
        return;
    d.sleep(1500);
    d.check(d.xVisible(Greeting), QStringLiteral("the greeting stays until it is left"));
    d.clickControl(Greeting, QStringLiteral("b_fine2"));
    d.check(d.waitFor([&] { return !d.xVisible(Greeting); }), QStringLiteral("\"Continua\" leaves the greeting"));
}

bool waitForMainWindow(Driver& d)
{
    return d.check(d.waitFor([&] { return d.xVisible(Main) && !d.archiveBox().startsWith(QLatin1String("000")); }),
                   QStringLiteral("the main window shows an archive"));
}

// ---- the menu bar and the toolbar -----------------------------------------------------------------------

struct Item {
    QStringList path;  // menu, [submenu,] item by object name; or "toolbar" and the key's index
    QString window;    // the title of the window it opens, or
    QString message;   // the beginning of the message it shows instead
    QString close;     // the window's close command, when not one of the usual captions
};

const QList<Item>& items()
{
    using S = QStringList;
    const QString assistance = QStringLiteral("Si è verificato un errore durante l'esecuzione del programma");
    static const QList<Item> table = {
        {S{"t_cnd", "t_ana"}, CardWindow, {}, {}},
        {S{"t_cnd", "t_imp"}, "Importazione schede", {}, {}},
        {S{"t_cnd", "t_exp"}, "Esportazione schede", {}, {}},
        {S{"t_bil", "t_st1"}, "Elenco schede", {}, {}},
        {S{"t_bil", "t_st2"}, "Stampa lettere (mailing cartaceo)", {}, {}},
        {S{"t_bil", "t_st3"}, {}, "Non sono stati definiti i parametri di posta elettronica", {}},
        {S{"t_bil", "t_st4"}, "Etichette schede", {}, {}},
        {S{"t_bil", "t_st5"}, "Etichette utilizzatore", {}, {}},
        {S{"t_cas", "t_cre"}, "Creazione nuovo schedario", {}, {}},
        {S{"t_cas", "t_mova", "t_mod(1)"}, "Modifica intestazione schedario", {}, {}},
        {S{"t_cas", "t_mova", "t_sch(0)"}, "Definizione campi scheda", {}, {}},
        {S{"t_cas", "t_mova", "t_cat"}, "Definizione categorie schede", {}, {}},
        {S{"t_cas", "t_mova", "t_for"}, "Definizione forma di stampa delle schede", {}, {}},
        {S{"t_cas", "t_mova", "t_eti"}, "Definizione forma di stampa delle etichette", {}, {}},
        {S{"t_cas", "t_mova", "t_ind"}, "Variazione indici", {}, {}},
        {S{"t_cas", "t_dup"}, "Duplicazione schedario", {}, {}},
        {S{"t_cas", "t_eli"}, {}, "Non è possibile eliminare l'archivio numero 001", {}},
        {S{"t_uti", "x_age"}, Agenda, {}, {}},
        {S{"t_uti", "x_ver"}, {}, "Questa funzione verifica la coerenza", {}},
        {S{"t_uti", "t_bak"}, "Copie di backup", {}, {}},
        {S{"t_uti", "t_rip"}, "Ripristino copie di backup", {}, {}},
        {S{"t_uti", "t_int"}, "Intestazione dell'utilizzatore", {}, {}},
        {S{"t_uti", "t_tbl"}, "Impostazione marginatura tabulati", {}, {}},
        {S{"t_uti", "t_sta"}, "Imposta stampante", {}, {}},
        {S{"t_uti", "t_bgr"}, "Selezione sfondo", {}, {}},
        {S{"t_uti", "t_ute"}, "Tabella utenti", {}, {}},
        {S{"t_uti", "t_pass"}, {}, "Per modificare la password di accesso", {}},
        {S{"t_uti", "x_mai"}, "Imposta parametri invio lettere tramite e-mail", {}, {}},
        {S{"t_inx", "x_zef(0)"}, {}, assistance, {}},
        {S{"t_inx", "x_zef(1)"}, {}, assistance, {}},
        {S{"t_inx", "x_zef(3)"}, {}, assistance, {}},
        {S{"t_inx", "x_zef(4)"}, {}, assistance, {}},
        {S{"t_inx", "x_zef(6)"}, {}, "L'indirizzo del sito Internet non è stato impostato", {}},
        {S{"t_inx", "x_zef(7)"}, {}, assistance, {}},
        {S{"t_fin"}, {}, "Sei proprio sicuro?", {}},
        {S{"toolbar", "0"}, "Informazioni", {}, {}},
        {S{"toolbar", "1"}, {}, "Si è verificato un errore durante l'esecuzione di Acrobat Reader", {}},
        {S{"toolbar", "2"}, {}, "Si è verificato un errore durante l'esecuzione di Acrobat Reader", {}},
        {S{"toolbar", "3"}, "Copie di backup", {}, {}},
        {S{"toolbar", "4"}, "Ripristino copie di backup", {}, {}},
        {S{"toolbar", "5"}, {}, "Non è possibile eseguire questa applicazione", {}},
        {S{"toolbar", "6"}, "Imposta stampante", {}, {}},
        {S{"toolbar", "7"}, {}, assistance, {}},
        {S{"toolbar", "8"}, {}, assistance, {}},
        {S{"toolbar", "9"}, {}, "Sei proprio sicuro?", {}},
    };
    return table;
}

// Opens one item with the mouse or the keyboard and checks what it shows a second later.
void openAndCheck(Driver& d, const Item& item, bool keyboard, const QString& name)
{
    if (item.path.first() == QLatin1String("toolbar")) {
        if (!d.clickControl(Main, QStringLiteral("bottoni1(%1)").arg(item.path[1])))
            return;
    } else {
        const bool opened = keyboard ? d.menuByKeyboard(item.path) : d.menuByMouse(item.path);
        if (!opened)
            return;
    }
    if (!item.window.isEmpty()) {
        if (!d.check(d.waitFor([&] { return d.xVisible(item.window); }),
                     QStringLiteral("%1: the window \"%2\" shows (message: \"%3\", windows: %4)")
                         .arg(name, item.window, d.messageText(), otherWindows(d).join(", "))))
            return;
        d.sleep(1000);
        if (d.check(d.xVisible(item.window), QStringLiteral("%1: \"%2\" is still there a second later").arg(name, item.window)))
            closeWindow(d, item.window, item.close);
    } else {
        if (!d.check(d.waitFor([&] { return d.messageText().startsWith(item.message); }),
                     QStringLiteral("%1: the message \"%2\" shows (shown: \"%3\", windows: %4)")
                         .arg(name, item.message, d.messageText(), otherWindows(d).join(", "))))
            return;
        d.sleep(1000);
        d.check(d.messageText().startsWith(item.message), QStringLiteral("%1: the message is still there").arg(name));
        d.dismissMessage();
        d.check(d.waitFor([&] { return d.messageText().isEmpty(); }), QStringLiteral("%1: the message leaves").arg(name));
    }
}

// Leaves nothing open for the next item: a box still open, a window left over (each one a failure).
void tidyUp(Driver& d, const QString& name)
{
    for (int k = 0; k < 5 && !d.messageText().isEmpty(); ++k) {
        d.check(false, QStringLiteral("%1: a message left open (%2)").arg(name, d.messageText()));
        d.dismissMessage();
        d.sleep(300);
    }
    d.sleep(200);
    const QStringList left = otherWindows(d);
    d.check(left.isEmpty(), QStringLiteral("%1: no window left open (%2)").arg(name, left.join(", ")));
    for (const QString& title : left)
        closeWindow(d, title);
    // A menu left open is closed; Escape with none open would be the main window's "Fine lavoro".
    if (d.gui([] { return QApplication::activePopupWidget() != nullptr; }))
        d.key(QStringLiteral("Escape"));
}

void tryItem(Driver& d, const Item& item, bool keyboard)
{
    if (keyboard && item.path.first() == QLatin1String("toolbar"))
        return;  // the toolbar's functions are in the menus; its own ones have keys (tst_toolbar)
    const QString name = item.path.join(QLatin1Char('/')) + (keyboard ? QStringLiteral(" keyboard") : QStringLiteral(" mouse"));
    openAndCheck(d, item, keyboard, name);
    tidyUp(d, name);
    d.check(!g_ended, QStringLiteral("%1: the program goes on").arg(name));
}

void everyItem(Driver& d, bool keyboard)
{
    for (const Item& item : items())
        tryItem(d, item, keyboard);
}

// ---- scenarios ------------------------------------------------------------------------------------------

// A fresh data folder: the greeting, the first archive created, then every item.
void menusFresh(Driver& d, bool keyboard)
{
    passGreeting(d);
    const QString creation = QStringLiteral("Creazione nuovo schedario");
    if (!d.check(d.waitFor([&] { return d.xVisible(creation); }), QStringLiteral("the first start asks for an archive")))
        return;
    d.clickControl(creation, QStringLiteral("Text1(0)"));
    d.type(QStringLiteral("Prova"));
    d.clickControl(creation, QStringLiteral("copi(0)"));
    d.waitFor([&] { return !d.messageText().isEmpty() || !d.xVisible(creation); });
    while (!d.messageText().isEmpty())  // what the creation tells when it is done
        d.dismissMessage(), d.sleep(300);
    if (!waitForMainWindow(d))
        return;
    everyItem(d, keyboard);
}
void menusFreshMouse(Driver& d) { menusFresh(d, false); }
void menusFreshKeyboard(Driver& d) { menusFresh(d, true); }

// An archive with cards.
void menusCards(Driver& d, bool keyboard)
{
    passGreeting(d);
    if (!waitForMainWindow(d))
        return;
    everyItem(d, keyboard);
}
void menusCardsMouse(Driver& d) { menusCards(d, false); }
void menusCardsKeyboard(Driver& d) { menusCards(d, true); }

// Under the window manager the greeting is read before it goes, and once left it is gone: a window that
// closes on leaving, opened next, stays.
void greeting(Driver& d)
{
    if (!d.check(d.waitFor([&] { return d.xVisible(Greeting); }), QStringLiteral("the greeting shows")))
        return;
    d.sleep(2000);
    d.check(d.xVisible(Greeting), QStringLiteral("the greeting stays while the main window is activated"));
    const QStringList order = d.stacking();
    d.check(order.lastIndexOf(Greeting) > order.indexOf(Main),
            QStringLiteral("the greeting stands above the main window (%1)").arg(order.join(", ")));
    // Leaving it: a click on the main window.
    const auto p = d.controlCentre(Main, QStringLiteral("barra1"));
    if (d.check(p.has_value(), QStringLiteral("the main window's bar")))
        d.clickAt(*p);
    d.check(d.waitFor([&] { return !d.xVisible(Greeting); }), QStringLiteral("the greeting left is gone"));
    if (!waitForMainWindow(d))
        return;
    d.menuByMouse({QStringLiteral("t_uti"), QStringLiteral("t_bgr")});
    d.check(d.waitFor([&] { return d.xVisible(QStringLiteral("Selezione sfondo")); }),
            QStringLiteral("\"Imposta sfondo\" shows after the greeting"));
    d.sleep(1000);
    d.check(d.xVisible(QStringLiteral("Selezione sfondo")), QStringLiteral("\"Imposta sfondo\" stays"));
    d.check(!d.xVisible(Greeting), QStringLiteral("the greeting does not come back"));
    closeWindow(d, QStringLiteral("Selezione sfondo"));
    d.check(!g_ended, QStringLiteral("the program goes on"));
}

// Password mode: nothing is checked before the user acts; a wrong password is told, the right one logs in.
void login(Driver& d)
{
    if (!d.check(d.waitFor([&] { return d.xVisible(Login); }), QStringLiteral("the login shows")))
        return;
    d.sleep(2000);
    d.check(d.messageText().isEmpty(), QStringLiteral("no message before anything is typed (\"%1\")").arg(d.messageText()));
    d.check(d.xVisible(Login), QStringLiteral("the login stays"));
    d.clickControl(Login, QStringLiteral("Text1"));
    d.type(QStringLiteral("sbagliata"));
    d.key(QStringLiteral("Return"));
    d.check(d.waitFor([&] { return d.messageText() == QStringLiteral("La password immessa non è corretta"); }),
            QStringLiteral("a wrong password is told"));
    d.dismissMessage();
    d.check(d.waitFor([&] { return d.messageText().isEmpty(); }), QStringLiteral("the box leaves"));
    d.sleep(500);
    d.check(d.xVisible(Login) && d.messageText().isEmpty(), QStringLiteral("the login stays, without a second box"));
    d.clickControl(Login, QStringLiteral("Text1"));
    d.key(QStringLiteral("End") + QStringLiteral(" BackSpace").repeated(12));
    d.type(QStringLiteral("girasolebianco"));
    d.key(QStringLiteral("Return"));
    d.check(d.waitFor([&] { return !d.xVisible(Login); }),
            QStringLiteral("the right password logs in (message \"%1\", active \"%2\")").arg(d.messageText(), d.activeTitle()));
    if (!waitForMainWindow(d))
        return;
    const QString user = d.gui([] {
        QWidget* main = Driver::window(Main);
        QWidget* label = main ? main->findChild<QWidget*>(QStringLiteral("nuser")) : nullptr;
        return label ? label->property("text").toString() : QString();
    });
    d.check(user.contains(QLatin1String("01")), QStringLiteral("the administrator is logged in (\"%1\")").arg(user));
    d.check(!g_ended, QStringLiteral("the program goes on"));
}

void clickSelectorRow(Driver& d, const QString& code)
{
    d.activate(Selector);
    const auto p = d.gui([code]() -> std::optional<QPoint> {
        QWidget* w = Driver::window(Selector);
        auto* grid = w ? w->findChild<QTableWidget*>(QStringLiteral("elenco")) : nullptr;
        if (!grid)
            return std::nullopt;
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0) && grid->item(r, 0)->text().trimmed() == code)
                return grid->viewport()->mapToGlobal(grid->visualItemRect(grid->item(r, 1)).center());
        return std::nullopt;
    });
    if (d.check(p.has_value(), QStringLiteral("the selector lists %1").arg(code)))
        d.clickAt(*p);
}

bool openSelector(Driver& d)
{
    d.clickControl(Main, QStringLiteral("Image2"));
    return d.check(d.waitFor([&] { return d.xVisible(Selector); }), QStringLiteral("the selector shows"));
}

// The selector waits; the template editor's picker waits inside it. A choice in the selector then is refused
// with a message, and the box and the open files stay together; once the picker has gone, it is taken.
void nestedWait(Driver& d)
{
    passGreeting(d);
    if (!waitForMainWindow(d) || !openSelector(d))
        return;
    // The main menu used while the selector waits: the selector stays above the main window.
    d.menuByMouse({QStringLiteral("t_bil"), QStringLiteral("t_st2")});
    const QString letters = QStringLiteral("Stampa lettere (mailing cartaceo)");
    if (!d.check(d.waitFor([&] { return d.xVisible(letters); }), QStringLiteral("the letters window shows")))
        return;
    QStringList order = d.stacking();
    d.check(order.lastIndexOf(Selector) > order.indexOf(Main),
            QStringLiteral("the waiting selector stays above the main window (%1)").arg(order.join(", ")));
    d.clickControl(letters, QStringLiteral("Prospetto"));
    const QString editor = QStringLiteral("Gestione prospetti");
    if (!d.check(d.waitFor([&] { return d.xVisible(editor); }), QStringLiteral("the template editor shows")))
        return;
    d.clickControl(editor, QStringLiteral("Duplica"));
    d.check(d.waitFor([&] {
                return d.gui([] {
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (w->isVisible() && w->objectName() == QLatin1String("zeflets"))
                            return true;
                    return false;
                });
            }),
            QStringLiteral("the template picker shows"));
    const QString pickerTitle = d.gui([] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QLatin1String("zeflets"))
                return w->windowTitle();
        return QString();
    });

    clickSelectorRow(d, QStringLiteral("002"));
    d.check(d.waitFor([&] { return !d.messageText().isEmpty(); }), QStringLiteral("the choice under another wait is told"));
    d.check(d.archiveBox().startsWith(QLatin1String("001")), QStringLiteral("the box still names 001 (%1)").arg(d.archiveBox()));
    d.check(d.openCardFile().endsWith(QLatin1String("brv001.dat")), QStringLiteral("the files of 001 stay open"));
    d.dismissMessage();
    d.waitFor([&] { return d.messageText().isEmpty(); });

    closeWindow(d, pickerTitle);
    d.sleep(300);
    if (!d.xVisible(Selector))
        openSelector(d);
    clickSelectorRow(d, QStringLiteral("002"));
    // The template editor, bound to 001, closes first as by "Annulla", which asks: meanwhile the box and the
    // open files are still those of 001.
    if (d.waitFor([&] { return !d.messageText().isEmpty() || d.archiveBox().startsWith(QLatin1String("002")); }) &&
        !d.messageText().isEmpty()) {
        d.check(d.archiveBox().startsWith(QLatin1String("001")) && d.openCardFile().endsWith(QLatin1String("brv001.dat")),
                QStringLiteral("while the editor asks, box and files still agree (%1, %2)").arg(d.archiveBox(), d.openCardFile()));
        d.answerMessage(QStringLiteral("Yes"));
    }
    d.check(d.waitFor([&] { return d.archiveBox().startsWith(QLatin1String("002")); }),
            QStringLiteral("the choice is taken once no other wait runs (%1)").arg(d.archiveBox()));
    d.check(d.openCardFile().endsWith(QLatin1String("brv002.dat")),
            QStringLiteral("the box and the open files change together (%1; message \"%2\")").arg(d.openCardFile(), d.messageText()));
    d.check(d.waitFor([&] { return !d.xVisible(Selector); }), QStringLiteral("the selector leaves"));
    for (const QString& title : otherWindows(d))
        closeWindow(d, title);
    d.check(!g_ended, QStringLiteral("the program goes on"));
}

// A selector left open while its archive is deleted opens nothing from the stale row.
void selectorAfterDeletion(Driver& d)
{
    passGreeting(d);
    if (!waitForMainWindow(d) || !openSelector(d))
        return;
    clickSelectorRow(d, QStringLiteral("002"));
    if (!d.check(d.waitFor([&] { return d.archiveBox().startsWith(QLatin1String("002")); }), QStringLiteral("002 chosen")))
        return;
    if (!openSelector(d))
        return;
    d.menuByMouse({QStringLiteral("t_cas"), QStringLiteral("t_eli")});
    if (!d.check(d.waitFor([&] { return d.messageText().startsWith(QLatin1String("Confermi l'eliminazione")); }),
                 QStringLiteral("the deletion asks (%1)").arg(d.messageText())))
        return;
    d.answerMessage(QStringLiteral("Yes"));
    d.waitFor([&] { return d.archiveBox().startsWith(QLatin1String("001")) && d.messageText().isEmpty(); }, 5000);
    while (!d.messageText().isEmpty())
        d.dismissMessage(), d.sleep(300);
    d.check(d.archiveBox().startsWith(QLatin1String("001")), QStringLiteral("001 after the deletion (%1)").arg(d.archiveBox()));
    if (!d.xVisible(Selector) && !openSelector(d))
        return;
    clickSelectorRow(d, QStringLiteral("002"));  // the stale row, if the list still shows it
    d.sleep(800);
    while (!d.messageText().isEmpty())
        d.dismissMessage(), d.sleep(300);
    d.check(d.archiveBox().startsWith(QLatin1String("001")), QStringLiteral("the deleted archive is not opened (%1)").arg(d.archiveBox()));
    d.check(d.openCardFile().endsWith(QLatin1String("brv001.dat")), QStringLiteral("no files of a free slot are open (%1)").arg(d.openCardFile()));
    const bool listed = d.gui([] {
        QWidget* w = Driver::window(Selector);
        auto* grid = w ? w->findChild<QTableWidget*>(QStringLiteral("elenco")) : nullptr;
        if (!grid)
            return false;
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0) && grid->item(r, 0)->text().trimmed() == QLatin1String("002"))
                return true;
        return false;
    });
    d.check(!listed, QStringLiteral("the list is filled again without 002"));
    if (d.xVisible(Selector))
        closeWindow(d, Selector);
    d.check(!g_ended, QStringLiteral("the program goes on"));
}

// The restore closes the agenda, which is gone from the screen; the agenda opened again reads the restored file.
void restoreWithAgenda(Driver& d)
{
    passGreeting(d);
    if (!waitForMainWindow(d))
        return;
    d.menuByMouse({QStringLiteral("t_uti"), QStringLiteral("x_age")});
    if (!d.check(d.waitFor([&] { return d.xVisible(Agenda); }), QStringLiteral("the agenda shows")))
        return;
    const QString restore = QStringLiteral("Ripristino copie di backup");
    d.menuByMouse({QStringLiteral("t_uti"), QStringLiteral("t_rip")});
    if (!d.check(d.waitFor([&] { return d.xVisible(restore); }), QStringLiteral("the restore shows")))
        return;
    d.clickControl(restore, QStringLiteral("copia(2)"));
    d.clickControl(restore, QStringLiteral("copi(1)"));
    if (!d.check(d.waitFor([&] { return d.messageText() == QLatin1String("Sei proprio sicuro?"); }),
                 QStringLiteral("the restore asks")))
        return;
    d.answerMessage(QStringLiteral("Yes"));
    d.check(d.waitFor([&] { return d.messageText().startsWith(QLatin1String("Ripristino terminato")); }, 20000),
            QStringLiteral("the restore ends (%1)").arg(d.messageText()));
    d.dismissMessage();
    d.waitFor([&] { return d.messageText().isEmpty(); });
    d.check(!d.xVisible(Agenda), QStringLiteral("the agenda is no longer on screen after the restore"));
    closeWindow(d, restore);
    d.menuByMouse({QStringLiteral("t_uti"), QStringLiteral("x_age")});
    if (!d.check(d.waitFor([&] { return d.xVisible(Agenda); }), QStringLiteral("the agenda opens again")))
        return;
    const int agendas = d.gui([] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->isVisible() && w->windowTitle() == Agenda;
        return n;
    });
    d.check(agendas == 1, QStringLiteral("one agenda on screen (%1)").arg(agendas));
    const QString shown = d.gui([] {
        QWidget* w = Driver::window(Agenda);
        QStringList texts;
        if (w)
            for (QTableWidget* t : w->findChildren<QTableWidget*>())
                for (int r = 0; r < t->rowCount(); ++r)
                    for (int c = 0; c < t->columnCount(); ++c)
                        if (t->item(r, c))
                            texts << t->item(r, c)->text();
        return texts.join(QLatin1Char('|'));
    });
    d.check(shown.contains(QLatin1String("Ripristinato")) && !shown.contains(QLatin1String("Originale")),
            QStringLiteral("the agenda reads the restored file (%1)").arg(shown.left(200)));
    closeWindow(d, Agenda);
}

// Opens the card window from the menu bar after the greeting; false (said) when it does not show.
bool openCardWindow(Driver& d)
{
    passGreeting(d);
    if (!waitForMainWindow(d))
        return false;
    d.menuByMouse({QStringLiteral("t_cnd"), QStringLiteral("t_ana")});
    return d.check(d.waitFor([&] { return d.xVisible(CardWindow); }), QStringLiteral("the card window shows"));
}

// The middle of the left or right arrow of the card window's scroll bar on the screen, once the window stands
// where it stays: active, and at the same place on two looks a moment apart (a press on a window the window
// manager is still placing falls elsewhere).
std::optional<QPoint> cardScrollArrow(Driver& d, bool right)
{
    const auto look = [&d, right] {
        return d.gui([right]() -> std::optional<QPoint> {
            QWidget* w = Driver::window(CardWindow);
            auto* bar = w ? w->findChild<QScrollBar*>(QStringLiteral("HScroll1")) : nullptr;
            if (!bar || !w->isActiveWindow())
                return std::nullopt;
            const int h = bar->height();
            return bar->mapToGlobal(QPoint(right ? bar->width() - h / 2 - 1 : h / 2, h / 2));
        });
    };
    std::optional<QPoint> last = look();
    for (int i = 0; i < 40; ++i) {
        d.sleep(150);
        const std::optional<QPoint> now = look();
        if (now && now == last)
            return now;
        last = now;
    }
    return last;
}

// One click on each arrow of the card window's scroll bar moves one card, the sort it needs included.
void scrollBar(Driver& d)
{
    if (!openCardWindow(d))
        return;
    auto state = [&] {
        return d.gui([] {
            QWidget* w = Driver::window(CardWindow);
            auto* bar = w ? w->findChild<QScrollBar*>(QStringLiteral("HScroll1")) : nullptr;
            auto* box = w ? w->findChild<QLineEdit*>(QStringLiteral("Text2(0)")) : nullptr;
            return qMakePair(bar ? bar->value() : -1, box ? box->text().trimmed() : QString());
        });
    };
    const QStringList sorted = {QStringLiteral("Alfa"), QStringLiteral("Bravo"), QStringLiteral("Charlie"),
                                QStringLiteral("Delta"), QStringLiteral("Echo")};
    d.check(d.waitFor([&] { return state().first == 1; }), QStringLiteral("the card window starts at card 1"));
    struct Step {
        bool right;
        int position;
    };
    for (const Step s : {Step{true, 2}, Step{true, 3}, Step{false, 2}}) {
        const auto p = cardScrollArrow(d, s.right);
        if (!d.check(p.has_value(), QStringLiteral("the scroll bar shows")))
            return;
        d.clickAt(*p);
        d.check(d.waitFor([&] { return state().first == s.position && state().second == sorted[s.position - 1]; }, 5000),
                QStringLiteral("one click moves to card %1 \"%2\" (shown: %3 \"%4\")")
                    .arg(s.position)
                    .arg(sorted[s.position - 1])
                    .arg(state().first)
                    .arg(state().second));
        d.sleep(700);  // past the bar's repeat delay: a swallowed release would have moved it further
        d.check(state().first == s.position, QStringLiteral("the bar does not repeat (%1)").arg(state().first));
        d.check(d.messageText().isEmpty(), QStringLiteral("no box after the click (%1)").arg(d.messageText()));
    }
    closeWindow(d, CardWindow, QStringLiteral("b_fine"));
}

// The right arrow of the card window's scroll bar held for two seconds over 60 cards, the first move sorting
// the index: the card shown follows the bar while the arrow is held, and the bar stops where it was let go.
void scrollHeld(Driver& d)
{
    if (!openCardWindow(d))
        return;
    // The bar's value and the position of the card shown ("Scheda 07" is card 7 of the sorted index), read
    // together.
    auto state = [&] {
        return d.gui([] {
            QWidget* w = Driver::window(CardWindow);
            auto* bar = w ? w->findChild<QScrollBar*>(QStringLiteral("HScroll1")) : nullptr;
            auto* box = w ? w->findChild<QLineEdit*>(QStringLiteral("Text2(0)")) : nullptr;
            const QString name = box ? box->text().trimmed() : QString();
            return qMakePair(bar ? bar->value() : -1,
                             name.startsWith(QLatin1String("Scheda ")) ? name.mid(7).toInt() : -1);
        });
    };
    const auto arrow = cardScrollArrow(d, true);
    if (!d.check(arrow.has_value(), QStringLiteral("the scroll bar shows")))
        return;
    d.check(d.waitFor([&] { return state().first == 1; }), QStringLiteral("the card window starts at card 1"));
    d.mouseDown(*arrow);
    // While the arrow is held the card follows the bar (at most the step being shown behind).
    QList<QPair<int, int>> held;
    for (int k = 0; k < 8; ++k) {
        d.sleep(250);
        held << state();
    }
    QElapsedTimer letGo;
    letGo.start();
    d.mouseUp();
    const int stepsWhileLettingGo = int(letGo.elapsed() / 40) + 2;  // the bar repeats every 50 ms until then
    const QPair<int, int> last = held.last();
    d.check(last.first > 10, QStringLiteral("the held arrow moves the bar (%1)").arg(last.first));
    for (const auto& s : held)
        d.check(s.first >= 1 && s.second >= 1 && std::abs(s.first - s.second) <= 1,
                QStringLiteral("while held the card shown follows the bar (bar %1, card %2)").arg(s.first).arg(s.second));
    // Let go, the bar stops and no change that piled up is played after the release.
    d.sleep(300);
    const QPair<int, int> released = state();
    d.sleep(1000);
    const QPair<int, int> later = state();
    d.check(released.first == later.first && later.first == later.second,
            QStringLiteral("the bar stops where it was let go, the card with it (at release %1/%2, a second later %3/%4)")
                .arg(released.first)
                .arg(released.second)
                .arg(later.first)
                .arg(later.second));
    d.check(later.first - last.first <= stepsWhileLettingGo,
            QStringLiteral("nothing is replayed after the release (last held %1, now %2, at most %3 more)")
                .arg(last.first)
                .arg(later.first)
                .arg(stepsWhileLettingGo));
    // One click after the hold is still one card.
    d.clickAt(*arrow);
    d.check(d.waitFor([&] { const auto s = state(); return s.first == later.first + 1 && s.second == s.first; }, 5000),
            QStringLiteral("one click moves one card (%1/%2)").arg(state().first).arg(state().second));
    d.sleep(700);
    d.check(state().first == later.first + 1, QStringLiteral("the bar does not repeat (%1)").arg(state().first));
    d.check(d.messageText().isEmpty(), QStringLiteral("no box (%1)").arg(d.messageText()));
    closeWindow(d, CardWindow, QStringLiteral("b_fine"));
}

// The greeting left, the import window opened from the menu bar; false (said) when it does not show.
bool openImportAfterGreeting(Driver& d)
{
    passGreeting(d);
    if (!waitForMainWindow(d))
        return false;
    d.menuByMouse({QStringLiteral("t_cnd"), QStringLiteral("t_imp")});
    return d.check(d.waitFor([&] { return d.xVisible(QStringLiteral("Importazione schede")); }),
                   QStringLiteral("the import window shows"));
}

// A window of the program left open stays above the maximised main window when others open from the menu bar
// and close again: a click where it stands reaches it, not the main window.
void stacking(Driver& d)
{
    const QString import = QStringLiteral("Importazione schede");
    if (!openImportAfterGreeting(d))
        return;
    struct Other {
        QStringList path;
        QString title;
        QString close;
    };
    const QList<Other> others = {{{QStringLiteral("t_cnd"), QStringLiteral("t_ana")}, CardWindow, QStringLiteral("b_fine")},
                                 {{QStringLiteral("t_uti"), QStringLiteral("x_age")}, Agenda, QString()}};
    for (const Other& o : others) {
        d.menuByMouse(o.path);
        if (!d.check(d.waitFor([&] { return d.xVisible(o.title); }), QStringLiteral("\"%1\" shows").arg(o.title)))
            return;
        d.sleep(500);
        closeWindow(d, o.title, o.close);
        d.sleep(700);
        const QStringList order = d.stacking();
        d.check(order.lastIndexOf(import) > order.indexOf(Main),
                QStringLiteral("after \"%1\" closed the import window stands above the main window (%2)")
                    .arg(o.title, order.join(", ")));
        // A click on the import window, away from its controls.
        const auto p = d.gui([import]() -> std::optional<QPoint> {
            QWidget* w = Driver::window(import);
            return w ? std::optional<QPoint>(w->mapToGlobal(QPoint(4, 4))) : std::nullopt;
        });
        if (!d.check(p.has_value(), QStringLiteral("the import window is open")))
            return;
        d.clickAt(*p);
        d.check(d.waitFor([&] { return d.activeTitle() == import; }, 3000),
                QStringLiteral("a click where the import window stands reaches it (active: \"%1\")").arg(d.activeTitle()));
    }
    closeWindow(d, import);
    d.check(!g_ended, QStringLiteral("the program goes on"));
}

// Clicks on the main window, whether it is active already or not, leave an open window above it: twice on its
// background, twice on an empty part of its top bar and twice on the title bar the window manager draws, then
// once after another window closed and handed the activation back to the main window. The open window then
// takes a click.
void stackingClicks(Driver& d)
{
    const QString import = QStringLiteral("Importazione schede");
    if (!openImportAfterGreeting(d))
        return;
    d.sleep(500);
    // The background near the bottom right corner and the top bar's middle, both away from the import window
    // and from every control of the main window.
    const auto spots = d.gui([import]() -> std::optional<QPair<QPoint, QPoint>> {
        QWidget* main = Driver::window(Main);
        QWidget* w = Driver::window(import);
        QWidget* bar = main ? main->findChild<QWidget*>(QStringLiteral("barra1")) : nullptr;
        if (!main || !w || !bar)
            return std::nullopt;
        const QPoint background = main->mapToGlobal(QPoint(main->width() - 30, main->height() - 30));
        const QPoint top = bar->mapToGlobal(QPoint(bar->width() / 2, bar->height() / 4));
        if (w->frameGeometry().contains(background) || w->frameGeometry().contains(top) ||
            main->childAt(main->mapFromGlobal(top)) != bar)
            return std::nullopt;
        return qMakePair(background, top);
    });
    if (!d.check(spots.has_value(), QStringLiteral("free spots on the main window's background and bar")))
        return;
    auto above = [&](const QString& after) {
        d.sleep(600);
        const QStringList order = d.stacking();
        d.check(order.lastIndexOf(import) > order.indexOf(Main),
                QStringLiteral("after %1 the import window stands above the main window (%2)").arg(after, order.join(", ")));
    };
    for (int k = 1; k <= 2; ++k) {
        d.clickAt(spots->first);
        above(QStringLiteral("click %1 on the background").arg(k));
    }
    for (int k = 1; k <= 2; ++k) {
        d.clickAt(spots->second);
        above(QStringLiteral("click %1 on the top bar").arg(k));
    }
    // The window manager's title bar of the maximised main window, where it draws one.
    const auto titleBar = d.gui([]() -> std::optional<QPoint> {
        QWidget* main = Driver::window(Main);
        if (!main || main->frameGeometry().top() >= main->geometry().top())
            return std::nullopt;
        return QPoint(main->frameGeometry().center().x() + 100, (main->frameGeometry().top() + main->geometry().top()) / 2);
    });
    if (titleBar)
        for (int k = 1; k <= 2; ++k) {
            d.clickAt(*titleBar);
            above(QStringLiteral("click %1 on the title bar").arg(k));
        }
    d.menuByMouse({QStringLiteral("t_uti"), QStringLiteral("x_age")});
    if (d.check(d.waitFor([&] { return d.xVisible(Agenda); }), QStringLiteral("the agenda shows"))) {
        closeWindow(d, Agenda);
        d.check(d.waitFor([&] { return d.activeTitle() == Main; }, 3000),
                QStringLiteral("the main window is active once the agenda closed (%1)").arg(d.activeTitle()));
        d.clickAt(spots->first);
        above(QStringLiteral("one click on the active main window"));
    }
    // Its "Fine" clicked where it shows, without bringing the window forward first, reaches it.
    d.clickControl(import, QStringLiteral("b_fine"));
    d.check(d.waitFor([&] { return !d.xVisible(import); }, 3000), QStringLiteral("a click on \"Fine\" closes the import window"));
    d.check(!g_ended, QStringLiteral("the program goes on"));
}

// ---- keys alone ------------------------------------------------------------------------------------------

// The object name of the control that has the keyboard focus ("" when none).
QString focusName(Driver& d)
{
    return d.gui([] {
        QWidget* f = QApplication::focusWidget();
        return f ? f->objectName() : QString();
    });
}

// Presses Tab until the named control has the focus, as a user looks for it: at most 40 presses.
bool tabTo(Driver& d, const QString& name)
{
    for (int k = 0; k < 40 && focusName(d) != name; ++k)
        d.key(QStringLiteral("Tab"));
    return d.check(d.waitFor([&] { return focusName(d) == name; }, 2000),
                   QStringLiteral("Tab reaches %1 (the focus is on \"%2\")").arg(name, focusName(d)));
}

int cardCount(Driver& d)
{
    return d.gui([] { return int(platform::getRecord<store::ArchiveHeader>(store::HeaderChannel, 1).CardCount); });
}

// Without the mouse: the greeting passed with Enter, the card window opened from the menu, a card inserted
// and confirmed by the buttons reached with Tab and pressed with Space and Enter, the window closed by
// Escape, which does what "Fine lavoro" does (the index sorted).
void keysOnly(Driver& d)
{
    if (!d.check(d.waitFor([&] { return d.xVisible(Greeting); }), QStringLiteral("the greeting shows")))
        return;
    d.check(d.waitFor([&] { return focusName(d) == QLatin1String("b_fine2"); }, 3000),
            QStringLiteral("the greeting opens with the focus on \"Continua\" (%1)").arg(focusName(d)));
    d.key(QStringLiteral("Return"));
    if (!d.check(d.waitFor([&] { return !d.xVisible(Greeting); }), QStringLiteral("Enter leaves the greeting")))
        return;
    if (!waitForMainWindow(d))
        return;
    const int before = cardCount(d);
    if (!d.menuByKeyboard({QStringLiteral("t_cnd"), QStringLiteral("t_ana")}) ||
        !d.check(d.waitFor([&] { return d.xVisible(CardWindow) && d.activeTitle() == CardWindow; }),
                 QStringLiteral("the card window shows, active")))
        return;
    if (!tabTo(d, QStringLiteral("b_ins")))
        return;
    d.key(QStringLiteral("space"));
    if (!d.check(d.waitFor([&] { return d.controlCentre(CardWindow, QStringLiteral("b_conferma")).has_value(); }),
                 QStringLiteral("Space on \"Inserimento\" starts a new card")))
        return;
    d.check(d.waitFor([&] { return focusName(d) == QLatin1String("Text2(0)"); }, 3000),
            QStringLiteral("the new card's first field has the focus (%1)").arg(focusName(d)));
    d.type(QStringLiteral("Zulu"));
    if (!tabTo(d, QStringLiteral("b_conferma")))
        return;
    d.key(QStringLiteral("Return"));
    d.check(d.waitFor([&] { return cardCount(d) == before + 1; }),
            QStringLiteral("Enter on \"Conferma\" stores the card (%1 cards)").arg(cardCount(d)));
    d.check(d.waitFor([&] { return !d.controlCentre(CardWindow, QStringLiteral("b_conferma")).has_value(); }),
            QStringLiteral("the card window browses again"));
    d.key(QStringLiteral("Escape"));
    d.check(d.waitFor([&] { return !d.xVisible(CardWindow); }), QStringLiteral("Escape closes the card window"));
    d.check(d.gui([] { return int(platform::getRecord<store::ArchiveHeader>(store::HeaderChannel, 1).NeedsSort); }) == 0,
            QStringLiteral("Escape sorts the index as \"Fine lavoro\" does"));
    d.check(!g_ended, QStringLiteral("the program goes on"));
}

// Whether the control that has the focus is one the user sees in the window `title`.
bool focusSeen(Driver& d, const QString& title)
{
    return d.gui([title] {
        QWidget* f = QApplication::focusWidget();
        return f && f->window()->windowTitle() == title && platform::controlShows(f);
    });
}

QString boxText(Driver& d, const QString& title, const QString& name)
{
    return d.gui([title, name] {
        QWidget* w = Driver::window(title);
        auto* box = w ? w->findChild<QLineEdit*>(name) : nullptr;
        return box ? box->text() : QString();
    });
}

// Presses the keys, then checks that the focus stands on a control the user sees.
void keyInSight(Driver& d, const QString& title, const QString& keys)
{
    d.key(keys);
    d.sleep(150);
    d.check(focusSeen(d, title), QStringLiteral("after %1 the focus stands where it shows (%2)").arg(keys, focusName(d)));
}

// By keys alone, the windows where a panel comes up over boxes, where boxes stand in rows beside a scroll
// bar: the e-mail's settings (the folder panel over the subject: what is typed meanwhile does not reach the
// subject), the users table (a name and a password typed row by row, the password shown as dots) and the
// export (four fields ticked with Tab and Space); the main window's focus where the user sees it after each.
void keysForms(Driver& d)
{
    if (!d.check(d.waitFor([&] { return d.xVisible(Greeting); }), QStringLiteral("the greeting shows")))
        return;
    d.check(d.waitFor([&] { return focusName(d) == QLatin1String("b_fine2"); }, 3000),
            QStringLiteral("the greeting opens with the focus on \"Continua\" (%1)").arg(focusName(d)));
    d.key(QStringLiteral("Return"));
    if (!d.check(d.waitFor([&] { return !d.xVisible(Greeting); }), QStringLiteral("Enter leaves the greeting")) ||
        !waitForMainWindow(d))
        return;
    d.check(d.waitFor([&] { return focusSeen(d, Main); }, 3000),
            QStringLiteral("the main window's focus shows after the start (%1)").arg(focusName(d)));

    // The e-mail's settings.
    const QString mail = QStringLiteral("Imposta parametri invio lettere tramite e-mail");
    if (d.menuByKeyboard({QStringLiteral("t_uti"), QStringLiteral("x_mai")}) &&
        d.check(d.waitFor([&] { return d.activeTitle() == mail; }), QStringLiteral("the e-mail's settings show"))) {
        d.check(d.waitFor([&] { return focusName(d) == QLatin1String("Text1(0)"); }, 3000),
                QStringLiteral("the subject has the focus (%1)").arg(focusName(d)));
        d.key(QStringLiteral("ctrl+a"));
        d.type(QStringLiteral("Fattura"));
        if (tabTo(d, QStringLiteral("sfoglia"))) {
            d.key(QStringLiteral("space"));
            d.check(d.waitFor([&] { return focusName(d) == QLatin1String("Dir1"); }, 3000),
                    QStringLiteral("Space on \"Sfoglia\" opens the folder panel (%1)").arg(focusName(d)));
            for (int k = 0; k < 6; ++k) {
                keyInSight(d, mail, QStringLiteral("Tab"));
                d.type(QStringLiteral("ZZ"));
            }
            d.check(boxText(d, mail, QStringLiteral("Text1(0)")) == QLatin1String("Fattura"),
                    QStringLiteral("nothing typed over the panel reaches the subject (%1)")
                        .arg(boxText(d, mail, QStringLiteral("Text1(0)"))));
            if (tabTo(d, QStringLiteral("b_fine")))
                d.key(QStringLiteral("space"));  // "Continua"
            if (tabTo(d, QStringLiteral("command3d3"))) {
                d.key(QStringLiteral("Return"));
                d.check(d.waitFor([&] { return !d.xVisible(mail); }), QStringLiteral("\"Conferma\" stores and closes"));
                const QByteArray stored = d.gui([] {
                    QFile f(platform::Paths::dataFile(QStringLiteral("brvsch.pdf")));
                    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                });
                d.check(stored.split('\n').value(1) == "Fattura\r",
                        QStringLiteral("the subject stored is the one typed (%1)").arg(QString::fromLatin1(stored)));
            }
        }
        d.check(d.waitFor([&] { return d.activeTitle() == Main && focusSeen(d, Main); }, 3000),
                QStringLiteral("back in the main window, its focus shows (%1)").arg(focusName(d)));
    }

    // The users table: user 2's name and password, row by row.
    const QString users = QStringLiteral("Tabella utenti");
    if (d.menuByKeyboard({QStringLiteral("t_uti"), QStringLiteral("t_ute")}) &&
        d.check(d.waitFor([&] { return d.activeTitle() == users; }), QStringLiteral("the users table shows"))) {
        d.check(d.waitFor([&] { return focusName(d) == QLatin1String("Text1(0)"); }, 3000),
                QStringLiteral("the first name has the focus (%1)").arg(focusName(d)));
        QStringList path;
        for (int k = 0; k < 2; ++k) {
            keyInSight(d, users, QStringLiteral("Tab"));
            path << focusName(d);
        }
        d.check(path == QStringList({"sc4(0)", "Text1(1)"}), QStringLiteral("Tab walks the first row, then the second (%1)")
                                                                .arg(path.join(QStringLiteral(", "))));
        d.key(QStringLiteral("ctrl+a"));
        d.type(QStringLiteral("Bruno"));
        d.key(QStringLiteral("Tab"));
        d.key(QStringLiteral("ctrl+a"));
        d.type(QStringLiteral("segreta"));
        d.check(boxText(d, users, QStringLiteral("Text1(1)")) == QLatin1String("Bruno") &&
                    boxText(d, users, QStringLiteral("sc4(1)")) == QLatin1String("segreta"),
                QStringLiteral("user 2's name and password where they were typed (%1, %2)")
                    .arg(boxText(d, users, QStringLiteral("Text1(1)")), boxText(d, users, QStringLiteral("sc4(1)"))));
        d.check(d.gui([users] {
                    auto* box = Driver::window(users)->findChild<QLineEdit*>(QStringLiteral("sc4(1)"));
                    return box && box->echoMode() == QLineEdit::Password;
                }),
                QStringLiteral("the password shows as dots"));
        if (tabTo(d, QStringLiteral("indice(0)"))) {
            d.key(QStringLiteral("Return"));
            d.check(d.waitFor([&] { return !d.xVisible(users); }), QStringLiteral("\"Conferma\" stores the table"));
            const auto stored = d.gui([] {
                shell::UserTable t;
                QStringList row;
                if (shell::ReadUserTable(t) == 0)
                    row << t.row[2].Name << shell::UnscramblePassword(t.row[2].Password);
                return row;
            });
            d.check(stored == QStringList({"Bruno", "segreta"}),
                    QStringLiteral("user 2 stored as typed (%1)").arg(stored.join(QStringLiteral(", "))));
        }
        d.check(d.waitFor([&] { return d.activeTitle() == Main && focusSeen(d, Main); }, 3000),
                QStringLiteral("back in the main window, its focus shows (%1)").arg(focusName(d)));
    }

    // The export: four fields ticked with Space and Tab.
    const QString exportTitle = QStringLiteral("Esportazione schede");
    if (d.menuByKeyboard({QStringLiteral("t_cnd"), QStringLiteral("t_exp")}) &&
        d.check(d.waitFor([&] { return d.activeTitle() == exportTitle; }), QStringLiteral("the export shows"))) {
        if (tabTo(d, QStringLiteral("expo(0)"))) {
            for (int k = 0; k < 4; ++k) {
                d.key(QStringLiteral("space"));
                keyInSight(d, exportTitle, QStringLiteral("Tab"));
            }
            const int ticked = d.gui([exportTitle] {
                int n = 0;
                for (int r = 0; r < 7; ++r)
                    if (auto* b = Driver::window(exportTitle)->findChild<QAbstractButton*>(platform::arrayName(QStringLiteral("expo"), r)))
                        n += b->isChecked() ? 1 : 0;
                return n;
            });
            d.check(ticked == 4, QStringLiteral("four fields ticked (%1)").arg(ticked));
            d.check(focusName(d) == QLatin1String("expo(4)"), QStringLiteral("the fifth row follows (%1)").arg(focusName(d)));
        }
        d.key(QStringLiteral("Escape"));
        d.check(d.waitFor([&] { return !d.xVisible(exportTitle); }), QStringLiteral("Escape closes the export"));
        d.check(d.waitFor([&] { return d.activeTitle() == Main && focusSeen(d, Main); }, 3000),
                QStringLiteral("back in the main window, its focus shows (%1)").arg(focusName(d)));
    }
    d.check(!g_ended, QStringLiteral("the program goes on"));
}

// The keys of a desktop: F10 opens the first menu of the menu bar and Escape closes it; Alt and a menu's
// underlined letter open it and an item's letter runs it; Alt and a button's letter press the button.
void accessKeys(Driver& d)
{
    passGreeting(d);
    if (!waitForMainWindow(d))
        return;
    auto menuShown = [&](const char* name) {
        return d.gui([name] {
            QWidget* main = Driver::window(Main);
            auto* menu = main ? main->findChild<QMenu*>(QLatin1String(name)) : nullptr;
            return menu && menu->isVisible();
        });
    };
    // The letter of a menu, an item or a button of a window, as xdotool names the key.
    auto letter = [&](const QString& title, const char* name) {
        return d.gui([title, name] {
            QWidget* w = Driver::window(title);
            QObject* o = w ? w->findChild<QObject*>(QLatin1String(name)) : nullptr;
            QString text;
            if (auto* menu = qobject_cast<QMenu*>(o))
                text = menu->title();
            else if (auto* action = qobject_cast<QAction*>(o))
                text = action->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(o))
                text = button->text();
            const QChar key = platform::accessKeyOf(text);
            return key.isNull() ? QString() : QString(key.toLower());
        });
    };

    d.key(QStringLiteral("F10"));
    if (d.check(d.waitFor([&] { return menuShown("t_cnd"); }, 3000), QStringLiteral("F10 opens the menu \"Schede\""))) {
        d.key(QStringLiteral("Escape"));
        d.check(d.waitFor([&] { return !menuShown("t_cnd"); }, 3000), QStringLiteral("Escape closes the menu"));
        d.sleep(500);
        d.check(d.messageText().isEmpty() && d.xVisible(Main), QStringLiteral("the main window stays, asking nothing"));
    }

    const QString cards = letter(Main, "t_cnd"), update = letter(Main, "t_ana");
    if (!d.check(!cards.isEmpty() && !update.isEmpty(), QStringLiteral("\"Schede\" and its first item have letters")))
        return;
    d.key(QStringLiteral("alt+") + cards);
    if (!d.check(d.waitFor([&] { return menuShown("t_cnd"); }, 3000), QStringLiteral("Alt+%1 opens \"Schede\"").arg(cards)))
        return;
    d.key(update);
    if (!d.check(d.waitFor([&] { return d.xVisible(CardWindow) && d.activeTitle() == CardWindow; }),
                 QStringLiteral("%1 in the menu opens the card window").arg(update)))
        return;

    const int before = cardCount(d);
    const QString insert = letter(CardWindow, "b_ins");
    if (!d.check(!insert.isEmpty(), QStringLiteral("\"Inserimento\" has a letter")))
        return;
    d.key(QStringLiteral("alt+") + insert);
    if (!d.check(d.waitFor([&] { return d.controlCentre(CardWindow, QStringLiteral("b_conferma")).has_value(); }),
                 QStringLiteral("Alt+%1 starts a new card").arg(insert)))
        return;
    d.check(d.waitFor([&] { return focusName(d) == QLatin1String("Text2(0)"); }, 3000),
            QStringLiteral("the new card's first field has the focus (%1)").arg(focusName(d)));
    d.type(QStringLiteral("Yankee"));
    const QString confirm = letter(CardWindow, "b_conferma");
    d.key(QStringLiteral("alt+") + confirm);
    d.check(d.waitFor([&] { return cardCount(d) == before + 1; }),
            QStringLiteral("Alt+%1 stores the card (%2 cards)").arg(confirm).arg(cardCount(d)));
    const QString fine = letter(CardWindow, "b_fine");
    d.key(QStringLiteral("alt+") + fine);
    d.check(d.waitFor([&] { return !d.xVisible(CardWindow); }), QStringLiteral("Alt+%1 closes the card window").arg(fine));
    d.check(!g_ended, QStringLiteral("the program goes on"));
}

struct Scenario {
    const char* name;
    void (*prepare)(const QString& data);
    void (*script)(Driver&);
};

void withCards(const QString&) { writeArchives({"Delta", "Alfa", "Echo", "Charlie", "Bravo"}, true); }
// 60 cards "Scheda 01" to "Scheda 60" appended out of order, the index not sorted.
void sixtyUnsorted(const QString&)
{
    QStringList names;
    for (int k = 0; k < 60; ++k)
        names << QStringLiteral("Scheda %1").arg((k * 37) % 60 + 1, 2, 10, QLatin1Char('0'));
    writeArchives(names, false);
}
void unsortedCards(const QString&) { writeArchives({"Delta", "Alfa", "Echo", "Charlie", "Bravo"}, false); }
void nothing(const QString&) {}
void usersTable(const QString&)
{
    writeArchives({"Alfa"}, true);
    shell::UserTable table = shell::AdministratorDefaults();
    table.row[1].Password = shell::ScramblePassword(table.row[1].Password).value_or(QString());  // kept scrambled
    shell::StoreUserTable(shell::NoUserTable(), table);
}
void agendaAndBackup(const QString& data)
{
    writeArchives({"Alfa"}, true);
    writeFile(data + QStringLiteral("/brvsch.age"), agendaWith("Originale"));
    // The internal backup: the data folder's files with another agenda.
    const QString backup = data + QStringLiteral("/brvaz0.bak/");
    QDir().mkpath(backup);
    for (const QFileInfo& f : QDir(data).entryInfoList(QDir::Files))
        if (f.fileName().startsWith(QLatin1String("brv")))
            QFile::copy(f.absoluteFilePath(), backup + f.fileName());
    QFile::remove(backup + QStringLiteral("brvsch.age"));
    writeFile(backup + QStringLiteral("brvsch.age"), agendaWith("Ripristinato"));
}

const Scenario scenarios[] = {
    {"menus-fresh-mouse", nothing, menusFreshMouse},
    {"menus-fresh-keyboard", nothing, menusFreshKeyboard},
    {"menus-cards-mouse", withCards, menusCardsMouse},
    {"menus-cards-keyboard", withCards, menusCardsKeyboard},
    {"greeting", withCards, greeting},
    {"login", usersTable, login},
    {"nested-wait", withCards, nestedWait},
    {"selector-deleted", withCards, selectorAfterDeletion},
    {"restore-agenda", agendaAndBackup, restoreWithAgenda},
    {"scroll-bar", unsortedCards, scrollBar},
    {"scroll-held", sixtyUnsorted, scrollHeld},
    {"stacking", withCards, stacking},
    {"stacking-clicks", withCards, stackingClicks},
    {"keys-only", withCards, keysOnly},
    {"keys-forms", withCards, keysForms},
    {"access-keys", withCards, accessKeys},
};

}  // namespace

int main(int argc, char* argv[])
{
    const QString wanted = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const Scenario* scenario = nullptr;
    for (const Scenario& s : scenarios)
        if (wanted == QLatin1String(s.name))
            scenario = &s;
    if (!scenario) {
        std::fprintf(stderr, "usage: tst_desktop <scenario>; scenarios:");
        for (const Scenario& s : scenarios)
            std::fprintf(stderr, " %s", s.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "tst_desktop runs on an X display (QT_QPA_PLATFORM=xcb, DISPLAY): see run_on_x.sh\n");
        return 2;
    }

    QTemporaryDir root;
    qputenv("BRIVOLA_ROOT", root.path().toLocal8Bit());
    qunsetenv("BRIVOLA_BULLETIN_URL");
    qunsetenv("BRIVOLA_PRINTER");
    QApplication app(argc, argv);
    Driver driver;
    // No viewer, calculator or assistance program of this machine answers: each says so in a box.
    QTemporaryDir emptyPath;
    qputenv("PATH", emptyPath.path().toLocal8Bit());
    platform::Program::setEndHandler([](int) { g_ended = true; });

    platform::Paths::install();
    scenario->prepare(platform::Paths::dataFolder().chopped(platform::Paths::dataFolder().endsWith('/') ? 1 : 0));

    std::fprintf(stderr, "scenario %s\n", scenario->name);
    // The run ends by _Exit, which runs no destructor: the folders made for it go first.
    const std::string folders[] = {QFile::encodeName(root.path()).toStdString(),
                                   QFile::encodeName(emptyPath.path()).toStdString()};
    const auto endRun = [&folders](int code) {
        std::fflush(nullptr);
        for (const std::string& f : folders) {
            std::error_code ignored;
            std::filesystem::remove_all(f, ignored);
        }
        std::_Exit(code);
    };
    std::atomic<bool> done{false};
    // The user's thread ends the run when its script is through, whatever waits of the program still run.
    std::thread user([&] {
        scenario->script(driver);
        done = true;
        const QStringList failures = driver.failures();
        std::fprintf(stderr, "scenario %s: %s\n", scenario->name,
                     failures.isEmpty() ? "passed" : qPrintable(QStringLiteral("%1 failed").arg(failures.size())));
        endRun(failures.isEmpty() ? 0 : 1);
    });
    // However the program or the script hangs, the run ends.
    std::thread watchdog([&] {
        for (int s = 0; s < 300 && !done; ++s)
            std::this_thread::sleep_for(std::chrono::seconds(1));
        if (!done) {
            std::fprintf(stderr, "FAIL: scenario %s did not end within 300 s\n", scenario->name);
            endRun(3);
        }
    });
    if (app::start())
        QApplication::exec();
    // The program's loop ended before the user was through (the program ended): the user still finishes.
    for (;;)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}
