// The menu tree: order and captions, the current-archive check, rights by user number, the printer set-up.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <algorithm>
#include <memory>

#include "../store/StoreFixtures.h"
#include "app/Startup.h"
#include "agenda/AgendaWindows.h"
#include "cards/CardsWindows.h"
#include "cards/zefnom.h"
#include "exchange/ExchangeWindows.h"
#include "mailing/MailingWindows.h"
#include "labels/LabelsWindows.h"
#include "platform/AccessKeys.h"
#include "platform/Dialogs.h"
#include "platform/Printer.h"
#include "platform/Form.h"
#include "platform/Paths.h"
#include "platform/WindowRegistry.h"
#include "printforms/PrintFormsWindows.h"
#include "printforms/zeflay.h"
#include "reports/zefelen.h"
#include "shell/MenuTree.h"
#include "shell/ShellWindows.h"
#include "shell/kartix.h"
#include "store/CurrentArchive.h"
#include "store/Globals.h"
#include "store/StoreWindows.h"
#include "support/TestSupport.h"
#include "ShellFixtures.h"

using platform::WindowRegistry::find;

namespace {

// Names outcome() looks up in the window registry to tell that a menu action opened something.
// Their order has no effect, since one hit is enough. A window missing here would be reported as
// "-", so a new menu window has to be added before a dispatch row can expect W for it.
const QStringList dispatchWindows = {QStringLiteral("zefnom"), QStringLiteral("zefcrea"), QStringLiteral("zefsch"),
                                     QStringLiteral("zefdef"), QStringLiteral("zefint"), QStringLiteral("zeflay"),
                                     QStringLiteral("zefmodi"), QStringLiteral("zefdupl"), QStringLiteral("zefaind"),
                                     QStringLiteral("zefelen"), QStringLiteral("zefttab"), QStringLiteral("zefbgr"),
                                     QStringLiteral("zeflet"), QStringLiteral("zefelee"), QStringLiteral("zefteti"),
                                     QStringLiteral("zefelea"), QStringLiteral("zefage"), QStringLiteral("zeftpwd"),
                                     QStringLiteral("zefpasw"), QStringLiteral("zefmail"), QStringLiteral("zefpdf"),
                                     QStringLiteral("zefabak"), QStringLiteral("zefarip"), QStringLiteral("zefimp"),
                                     QStringLiteral("zefexp")};

// The main window as the start-up leaves it, with or without a current archive.
std::unique_ptr<kartix> mainWindow(bool withArchive, int user)
{
    // The archive list is opened before the main window is built, so the window already finds a
    // current archive when it is constructed. Without this step the same window comes up with
    // none.
    if (withArchive) {
        testing::makeDirectory({1}, 2);
        store::OpenArchiveList();
    }
    std::unique_ptr<kartix> w(new kartix);
    // The unique_ptr owns the window. If closing it also deleted it, the pointer would delete it a
    // second time.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    // The user number is given to the window through this label, padded to two digits: user 5
    // gives " 05 Utente". It must be set before an action is triggered, because the rights
    // outcomes in dispatch() differ by user.
    w->findChild<QLabel*>(QStringLiteral("nuser"))->setText(QStringLiteral(" %1 Utente").arg(user, 2, 10, QLatin1Char('0')));
    // Messages shown while the window came up are dropped, so that outcome() judges only what the
    // triggered action says.
    platform::MessageScript::clear();
    return w;
}

// Reduces what a triggered action did to one of the codes used in dispatch_data(). Messages are
// looked at first, then windows, then dialogs, so an action that shows a message is classed by it
// even if a window is open as well. Only the first message counts.
QString outcome()
{
    const auto shown = platform::MessageScript::take();
    if (!shown.isEmpty()) {
        const QString t = shown.first().text;
        if (t == QLatin1String("Nessun archivio selezionato"))
            return QStringLiteral("N");
        if (t.startsWith(QLatin1String("La funzione")))
            return QStringLiteral("na");
        if (t == QLatin1String("Nessuno schedario selezionato"))
            return QStringLiteral("N0");
        // The number is 001 because mainWindow() creates archive 1 alone, and that is the one the
        // deletion refuses to remove.
        if (t == QStringLiteral("Non è possibile eliminare l'archivio numero 001"))
            return QStringLiteral("001");
        if (t.startsWith(QLatin1String("Questa funzione verifica")))
            return QStringLiteral("V");
        if (t.startsWith(QStringLiteral("Si è verificato un errore durante l'esecuzione del programma")))
            return QStringLiteral("E");
        if (t == QLatin1String("Non sono stati definiti i parametri di posta elettronica"))
            return QStringLiteral("M");
        // A message matching none of the texts above counts as a refusal by rights. A new kind of
        // message needs its own branch before this line to be told apart from R.
        return QStringLiteral("R");
    }
    for (const QString& name : dispatchWindows)
        if (find(name))
            return QStringLiteral("W");
    if (!platform::DialogScript::take().isEmpty())
        return QStringLiteral("P");
    // Nothing was shown or opened. No dispatch row expects this code, so a menu item without
    // effect fails its row.
    return QStringLiteral("-");
}

}  // namespace

// Each test that needs a window declares its TestDrive before the main window. Locals are
// destroyed in reverse order, so the window is gone before the drive it works on. Actions are
// found by object name and triggered directly, without opening the menus.
class TestMenus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Menu actions open windows by registered name, so registration has to come before the
        // first test triggers one.
        app::registerAllWindows();
    }

    void menuTree()
    {
        testing::TestDrive drive;
        auto w = mainWindow(true, 0);
        auto* bar = w->findChild<QMenuBar*>();
        QStringList top;
        for (QAction* a : bar->actions())
            top << platform::plainCaption(a->text());
        QCOMPARE(top, QStringList({"Schede", "Stampe", "Schedario", "Utilità", "Internet", "Fine lavoro"}));

        // The window is captured by reference because a unique_ptr cannot be copied. The captions
        // come back in the order the menu holds its actions, so the comparisons below also check
        // the order.
        auto captions = [&w](const char* menu) {
            QStringList c;
            for (QAction* a : w->findChild<QMenu*>(QLatin1String(menu))->actions())
                c << platform::plainCaption(a->text());
            return c;
        };
        QCOMPARE(captions("t_cas"), QStringList({"Crea nuovo schedario", "Aggiorna schedario", "Duplicazione schedario",
                                                 "Eliminazione schedario"}));
        QCOMPARE(captions("t_mova"),
                 QStringList({"Modifica intestazione schedario", "Definizione campi scheda",
                              "Definizione categorie schede", "Definizione forma di stampa schede",
                              "Definizione forma di stampa etichette", "Variazione indici schede"}));
        QCOMPARE(captions("t_bil"), QStringList({"Stampa elenco schede", "Stampa lettere (mailing cartaceo)",
                                                 "Invia lettere (mailing elettronico)", "Stampa etichette",
                                                 "Etichette utilizzatore"}));
        QCOMPARE(captions("t_uti").size(), 11);
        QCOMPARE(captions("t_inx").size(), 6);
        QVERIFY(w->findChild<QAction*>(QStringLiteral("x_zef(7)")));
        QVERIFY(w->findChild<QAction*>(QStringLiteral("t_mod(1)")));
    }

    // A card refused for want of fields says where they are defined by the path of menus that leads there.
    void noFieldsMessageNamesTheMenuPath()
    {
        const auto& items = shell::menuItems();
        // The starting point is the menu entry that opens zefsch, found in the menu tables
        // themselves. If the entry is moved or renamed there, the expected path changes with it
        // and the message text has to follow.
        const auto item = std::find_if(items.begin(), items.end(),
                                       [](const shell::MenuItem& i) { return i.window == QLatin1String("zefsch"); });
        QVERIFY(item != items.end());
        QStringList path = {item->caption};
        // Climbs from the entry's menu to the top, putting each caption in front, until a menu has
        // no parent. An entry C in menu B under menu A gives A, B, C, joined below as "A > B > C".
        // A parent name that matches no menu fails the test.
        for (QString menu = item->menu; !menu.isEmpty();) {
            const auto& all = shell::menus();
            const auto m = std::find_if(all.begin(), all.end(), [&](const shell::Menu& x) { return x.name == menu; });
            QVERIFY(m != all.end());
            path.prepend(m->caption);
            menu = m->parent;
        }
        // The ampersand marks the shortcut letter in a menu caption, while the message shows the
        // path without it.
        for (QString& caption : path)
            caption.remove(QLatin1Char('&'));
        QVERIFY2(cards::NoFieldsMessage.contains(path.join(QStringLiteral(" > "))), qPrintable(path.join(" > ")));
    }

    // Outcomes: W a window opens, N "Nessun archivio selezionato", R refused by rights, na not available
    // yet, P the printer set-up dialog; the deletion's own refusals N0 (no archive) and 001, V the question
    // of the directory check, E the assistance program (not installed) could not be started, M the e-mail
    // window's refusal without mail server settings. Columns: no archive for users 0, 1, 5, then an archive for
    // 0, 1, 5; a users table names users 1 and 5.
    void dispatch_data()
    {
        QTest::addColumn<QString>("item");
        // Six codes parted by single spaces, in the order in which the loops of dispatch() produce
        // them. A row with more or fewer codes cannot match.
        QTest::addColumn<QString>("outcomes");
        QTest::newRow("card window") << "t_ana" << "N N N W W W";
        QTest::newRow("list print") << "t_st1" << "N N N W W W";
        QTest::newRow("letters print") << "t_st2" << "N N N W W W";
        QTest::newRow("label print") << "t_st4" << "N N N W W W";
        QTest::newRow("user's labels") << "t_st5" << "W W W W W W";
        // With an archive open the answer is M because dispatch() writes no mail settings. The
        // case where they exist is emailWindowWithMailSettings().
        QTest::newRow("e-mail letters") << "t_st3" << "N N N M M M";
        QTest::newRow("create") << "t_cre" << "W W W W W W";
        QTest::newRow("heading change") << "t_mod(1)" << "N N N W W W";
        QTest::newRow("field definitions") << "t_sch(0)" << "N N N W W W";
        QTest::newRow("categories") << "t_cat" << "N N N W W W";
        QTest::newRow("card print form") << "t_for" << "N N N W W W";
        QTest::newRow("label format") << "t_eti" << "N N N W W W";
        QTest::newRow("counters") << "t_ind" << "N N N W W W";
        QTest::newRow("duplication") << "t_dup" << "N N N W W W";
        QTest::newRow("delete") << "t_eli" << "N0 N0 N0 001 001 001";
        QTest::newRow("directory check") << "x_ver" << "V V V V V V";
        QTest::newRow("agenda") << "x_age" << "W W W W W W";
        QTest::newRow("backup") << "t_bak" << "N N N W W W";
        QTest::newRow("restore") << "t_rip" << "N N N W W W";
        QTest::newRow("import") << "t_imp" << "N N N W W W";
        QTest::newRow("export") << "t_exp" << "N N N W W W";
        QTest::newRow("user heading") << "t_int" << "W W W W W W";
        QTest::newRow("listing margins") << "t_tbl" << "W W W W W W";
        QTest::newRow("printer") << "t_sta" << "P P P P P P";
        QTest::newRow("background") << "t_bgr" << "N N N W W W";
        // The users table and the password change are opposites: users 0 and 1 may edit the table
        // but are refused the password window, and user 5 gets the reverse. An open archive makes
        // no difference to either.
        QTest::newRow("users table") << "t_ute" << "W W R W W R";
        QTest::newRow("password") << "t_pass" << "R R W R R W";
        QTest::newRow("mail parameters") << "x_mai" << "N N N W W W";
        QTest::newRow("internet") << "x_zef(0)" << "E E E E E E";
    }
    void dispatch()
    {
        QFETCH(QString, item);
        QFETCH(QString, outcomes);
        const QStringList expected = outcomes.split(QLatin1Char(' '));
        QStringList seen;
        // The loop order fixes the columns: index 0 is no archive with user 0, index 4 is an
        // archive with user 1. Every combination gets its own drive and main window, so files
        // written for one are not shared with the next.
        for (bool archive : {false, true})
            for (int user : {0, 1, 5}) {
                testing::TestDrive drive;
                // The table is written before the main window is created, so it is in place from
                // the window's start. User 0 has no entry in it.
                drive.write(shell::UserTableFile, testing::usersFile({{1, {QStringLiteral("Anna"), QStringLiteral("a1")}},
                                                                      {5, {QStringLiteral("Bruno"), QStringLiteral("b5")}}}));
                auto w = mainWindow(archive, user);
                QAction* a = w->findChild<QAction*>(item);
                QVERIFY2(a, qPrintable(item));
                a->trigger();
                seen << outcome();
            }
        // The six results are compared as one list, so the index of the first difference tells
        // which archive and user combination went wrong.
        QCOMPARE(seen, expected);
    }

    // The layout windows read CallMode when they work: "Coordinate default" works only with 1.
    void callModeIsSetBeforeTheLayoutWindows_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::newRow("card print form") << "t_for" << "zeflay";
        QTest::newRow("label format") << "t_eti" << "zefteti";
    }
    void callModeIsSetBeforeTheLayoutWindows()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        testing::TestDrive drive;
        auto w = mainWindow(true, 0);
        // Set to 0 first, so that the 1 checked after the trigger can only have come from the menu
        // action and not from an earlier test.
        store::CallMode = 0;
        w->findChild<QAction*>(item)->trigger();
        QCOMPARE(store::CallMode, 1);
        QVERIFY(find(window));
        QVERIFY(platform::MessageScript::take().isEmpty());
    }

    // With the mail server settings in place the e-mail window opens and stays.
    void emailWindowWithMailSettings()
    {
        testing::TestDrive drive;
        auto w = mainWindow(true, 0);
        // The file is written after the main window is up, so the test passes only if the settings
        // are read when the e-mail item is used, not once at start-up.
        QFile settings(platform::Paths::programFile(QStringLiteral("brivola.eml")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("1\r\nStudio\r\nstudio@rossi.it\r\n127.0.0.1\r\n");
        // Closing flushes the text to disk. Without it the window could find an empty file.
        settings.close();
        w->findChild<QAction*>(QStringLiteral("t_st3"))->trigger();
        QCOMPARE(outcome(), QStringLiteral("W"));
        // outcome() answers W for any window in its list, so this line pins down which one opened.
        QVERIFY(find(QStringLiteral("zefmail")));
    }

    void windowsOpenOnce()
    {
        testing::TestDrive drive;
        auto w = mainWindow(true, 0);
        w->findChild<QAction*>(QStringLiteral("t_int"))->trigger();
        // The address of the first window is kept. After the second trigger the registry must
        // still give this same widget, not a replacement.
        QWidget* first = find(QStringLiteral("zefint"));
        w->findChild<QAction*>(QStringLiteral("t_int"))->trigger();
        QCOMPARE(find(QStringLiteral("zefint")), first);
    }

    void printerSetup_data()
    {
        QTest::addColumn<int>("answer");  // -1 cancelled
        QTest::addColumn<int>("orientation");
        QTest::newRow("landscape") << int(platform::Orientation::Landscape) << int(platform::Orientation::Landscape);
        QTest::newRow("portrait") << int(platform::Orientation::Portrait) << int(platform::Orientation::Portrait);
        // A cancelled dialog must leave the orientation as it was, which is the Landscape that
        // printerSetup() sets beforehand.
        QTest::newRow("cancelled") << -1 << int(platform::Orientation::Landscape);
    }
    void printerSetup()
    {
        QFETCH(int, answer);
        QFETCH(int, orientation);
        testing::TestDrive drive;
        auto w = mainWindow(false, 0);
        // A known starting value gives the rows their meaning: the portrait row must change it and
        // the cancelled row must keep it.
        platform::setPrinterOrientation(platform::Orientation::Landscape);
        // The answer is queued before the trigger because the dialog is answered while the action
        // runs. A negative number stands for no orientation at all, hence nullopt instead of a
        // cast.
        if (answer < 0)
            platform::DialogScript::answerPrinterSetup(std::nullopt);
        else
            platform::DialogScript::answerPrinterSetup(platform::Orientation(answer));
        w->findChild<QAction*>(QStringLiteral("t_sta"))->trigger();
        // Exactly one dialog may have appeared, so a second prompt fails here too.
        QCOMPARE(platform::DialogScript::take(), QStringList({QStringLiteral("printer setup")}));
        // The next printout comes out so.
        platform::Printer& p = platform::Printer::instance();
        // The orientation is checked on a recorded print job, not by reading the setting back.
        // EndDoc closes the document, and one job is expected from it.
        p.Print(QStringLiteral("Prova"));
        p.EndDoc();
        const auto jobs = platform::PrintRecording::take();
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(int(jobs[0].orientation), orientation);
    }
};

QTEST_MAIN(TestMenus)
#include "tst_menus.moc"
