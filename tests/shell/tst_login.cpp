// The login at the start of the program: without a users table (information mode) and with one (password
// mode), its greeting from the bulletin, wrong entries, the close box, and the main window or the login's own
// message box becoming active.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <functional>

#include "../store/StoreFixtures.h"
#include "platform/Program.h"
#include "platform/RecordChannels.h"
#include "platform/WindowRegistry.h"
#include "shell/ShellWindows.h"
#include "shell/kartix.h"
#include "shell/zefchkp.h"
#include "store/Globals.h"
#include "store/StoreWindows.h"
#include "support/TestSupport.h"
#include "ShellFixtures.h"

using platform::WindowRegistry::find;

namespace {

// The label "nuser" holds a blank, the user's number in two digits, another blank and the name.
// Number 00 stands for nobody logged in. The expected strings of the password tests have the same
// shape, and withUsersTable reads the number back from it by position.
const QString NotIdentified = QStringLiteral(" 00 Utente non identificato");
const QString Wrong = QStringLiteral("La password immessa non è corretta");

// The name must belong to an existing label: findChild gives null for an unknown one and the
// result is used at once. The two helpers below ask the same of their callers.
QString labelText(QWidget* w, const QString& name) { return w->findChild<QLabel*>(name)->text(); }
QLineEdit* entry(QWidget* login) { return login->findChild<QLineEdit*>(QStringLiteral("Text1")); }
// isVisible also needs the parent windows on screen, so for the login this is asked inside the
// action, while it shows.
bool shown(QWidget* w, const QString& name) { return w->findChild<QWidget*>(name)->isVisible(); }

// The users of the password tests: 5 and 6 share a password, 9 has none.
QByteArray users()
{
    // The blanks in " Rossi " are kept on purpose, to see that the name reaches the main window
    // unchanged. User 9 is there so that an empty entry has an empty password it could match by
    // mistake. User 12 needs both digits of the number.
    return testing::usersFile({{1, {QStringLiteral("Anna"), QStringLiteral("anna1")}},
                               {5, {QStringLiteral("Cinque"), QStringLiteral("gemelli")}},
                               {6, {QStringLiteral("Sei"), QStringLiteral("gemelli")}},
                               {7, {QStringLiteral(" Rossi "), QStringLiteral("Sette7")}},
                               {9, {QStringLiteral("Nove"), QString()}},
                               {12, {QStringLiteral("Dodici"), QStringLiteral("dodici")}}});
}

// Starts the program on a directory with archive 001; `act` runs on the login once it shows.
kartix* startWith(std::function<void(QWidget*)> act)
{
    testing::makeDirectory({1}, 2);
    // After this, a channel found open was opened by the start-up itself. closeBox relies on it
    // when it asks whether DirectoryChannel is open.
    platform::RecordChannels::closeAll();
    // A check that failed inside the action may leave the login open: the run ends instead of waiting.
    testing::WhenShown login(QStringLiteral("zefchkp"), [act = std::move(act)](QWidget* w) {
        act(w);
        // A failing QVERIFY or QCOMPARE inside `act` returns from that lambda alone and the test
        // would carry on, so the failure has to be looked up here.
        if (QTest::currentTestFailed())
            platform::Program::end(1);
    });
    // The login runs inside this call, so the watcher above must already be in place. When the
    // call returns the login has been left, and the tests can read the result from the main
    // window's labels.
    auto* w = qobject_cast<kartix*>(platform::WindowRegistry::show(QStringLiteral("kartix")));
    return w;
}

// Empties the entry, then fills it. Callers can use it a second time on the same login without
// adding to the earlier text. An empty text sends no key and leaves the box empty.
void type(QWidget* login, const QString& text)
{
    entry(login)->clear();
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    // keyClicks turns characters into key codes and is dependable for ASCII only. "aü" therefore
    // goes in as a whole, while "Sette7" arrives as six separate key presses.
    if (ascii)
        QTest::keyClicks(entry(login), text);
    else
        entry(login)->insert(text);  // as an input method would give it
}

// Makes the window active and waits until it is.
bool activate(QWidget* w)
{
    // activateWindow is a request that the window system grants later, through events. The wait
    // runs those events and gives false when the window does not become active in time.
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Answers the real message boxes that show, counting them.
class BoxCounter {
public:
    // A modal box holds its caller in an event loop of its own, so the test cannot answer it in
    // sequence. A timer still fires inside that loop, which lets the counter find the box and
    // accept it.
    BoxCounter()
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || m_seen.contains(box))
                return;
            // Noted before accept, so that a later tick which still finds this box neither counts
            // it again nor answers it twice.
            m_seen.insert(box);
            m_texts << box->text();
            box->accept();
        });
        m_poll.start();
    }
    QStringList texts() const { return m_texts; }

private:
    // The connected lambda uses `this`. The connection belongs to the timer and so ends with the
    // counter.
    QTimer m_poll;
    QSet<QMessageBox*> m_seen;
    QStringList m_texts;
};

}  // namespace

// The tests share one pattern: prepare the drive, gather values in the action while the login
// shows, and compare them after startWith has returned. Comparing late matters because a check
// that fails inside the action ends the program, which would hide the state the remaining checks
// look at.
class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // QTest runs this once before the first test. "kartix" and "zefchkp" are shown and found
        // by name, so both sets of windows have to be registered by then.
        store::registerWindows();
        shell::registerWindows();
    }

    // Information mode: however the login is left, the user is 0 and the start-up goes on.
    void withoutUsersTable_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Continua") << "button";
        QTest::newRow("close box") << "close";
        QTest::newRow("main window clicked") << "main";
    }
    void withoutUsersTable()
    {
        QFETCH(QString, how);
        testing::TestDrive drive;
        QString title;
        // Each flag starts at the opposite of what is expected, so the test fails if the action
        // did not run.
        bool entryShown = true, promptShown = true, oneButton = false;
        QString version;
        kartix* w = startWith([&](QWidget* login) {
            title = login->windowTitle();
            entryShown = shown(login, QStringLiteral("Text1"));
            promptShown = shown(login, QStringLiteral("controll(3)"));
            oneButton = shown(login, QStringLiteral("b_fine2")) && !shown(login, QStringLiteral("b_fine"));
            version = labelText(login, QStringLiteral("Label2(5)"));
            // While the login is open the main window names nobody yet; the text for user 0
            // appears once the login has been left.
            QCOMPARE(labelText(find(QStringLiteral("kartix")), QStringLiteral("nuser")), QString());
            // A click on the main window is played by activating it. The login is made active
            // first, as otherwise the main window might already be the active one and nothing
            // would change.
            if (how == QLatin1String("button"))
                testing::clickButton(login, QStringLiteral("b_fine2"));
            else if (how == QLatin1String("close"))
                login->close();
            else if (activate(login))
                activate(find(QStringLiteral("kartix")));
        });
        QCOMPARE(title, QStringLiteral("Informazioni"));
        QVERIFY(!entryShown && !promptShown && oneButton);
        QCOMPARE(version, store::VersionText);
        QCOMPARE(labelText(w, QStringLiteral("nuser")), NotIdentified);
        QVERIFY(!shown(w, QStringLiteral("user0")));
        // The first archive is named here, which shows that the start-up went on to open it after
        // the login.
        QVERIFY(labelText(w, QStringLiteral("stabili")).startsWith(QStringLiteral("001 Archivio 001")));
        QVERIFY(!find(QStringLiteral("zefchkp")));
        QVERIFY(platform::MessageScript::shown().isEmpty());
        QVERIFY(!drive.ended());
    }

    // Password mode: entries and the user they log in ("wrong": the message, then the login waits).
    void withUsersTable_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enterKey");
        QTest::addColumn<QString>("user");
        // The two blanks after 07 are the separator and the first character of the stored name "
        // Rossi "; its last blank is kept as well.
        QTest::newRow("user 7") << "Sette7" << false << " 07  Rossi ";
        QTest::newRow("user 7 with Enter") << "Sette7" << true << " 07  Rossi ";
        QTest::newRow("blanks around") << "  Sette7 " << false << " 07  Rossi ";
        QTest::newRow("user 12") << "dodici" << false << " 12 Dodici";
        QTest::newRow("administrator") << "anna1" << true << " 01 Anna";
        // Users 5 and 6 both have "gemelli". The entry holds no user name, so the password alone
        // decides, and the lower number wins.
        QTest::newRow("shared password: the lower number") << "gemelli" << false << " 05 Cinque";
        QTest::newRow("case differs") << "sette7" << false << "wrong";
        QTest::newRow("empty") << "" << true << "wrong";
        // Blanks around an entry are dropped, as the row "blanks around" shows, so this one counts
        // as empty. It must not log in user 9, who has no password.
        QTest::newRow("blanks only") << "   " << false << "wrong";
        QTest::newRow("not storable") << QStringLiteral("aü") << false << "wrong";
    }
    void withUsersTable()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enterKey);
        QFETCH(QString, user);
        testing::TestDrive drive;
        // Written before the start, since the presence of this file decides between the two modes
        // of the login.
        drive.write(shell::UserTableFile, users());
        QString title;
        QList<platform::ShownMessage> messages;
        bool stillOpen = false;
        QString entryAfter;
        bool focusInEntry = false;
        kartix* w = startWith([&](QWidget* login) {
            title = login->windowTitle();
            QVERIFY(shown(login, QStringLiteral("Text1")) && shown(login, QStringLiteral("controll(3)")));
            QVERIFY(shown(login, QStringLiteral("b_fine")) && !shown(login, QStringLiteral("b_fine2")));
            type(login, typed);
            if (enterKey)
                QTest::keyClick(entry(login), Qt::Key_Return);
            else
                testing::clickButton(login, QStringLiteral("b_fine"));
            // Taken right after the first attempt, so that the count below concerns this entry and
            // not the "dodici" typed later.
            messages = platform::MessageScript::take();
            // The registry tells whether the login is still there. If it is not, the action
            // returns at once, because `login` and its entry must no longer be touched.
            stillOpen = find(QStringLiteral("zefchkp")) != nullptr;
            if (!stillOpen)
                return;
            entryAfter = entry(login)->text();
            // The login's own focus widget is asked, which gives an answer even when the login is
            // not the active window.
            focusInEntry = login->focusWidget() == entry(login);
            // Typed again as a user does, with no clearing of the box first: the refused text is gone.
            QTest::keyClicks(entry(login), QStringLiteral("dodici"));
            // The second entry is valid and logs in user 12. Without it the login would stay open
            // and startWith would not return.
            testing::clickButton(login, QStringLiteral("b_fine"));
        });
        QCOMPARE(title, QStringLiteral("Inserimento password di accesso"));
        if (user == QLatin1String("wrong")) {
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].text, Wrong);
            QCOMPARE(messages[0].title, QStringLiteral("Attenzione"));
            QCOMPARE(messages[0].icon, platform::Icon::Critical);
            QVERIFY(stillOpen);
            QCOMPARE(entryAfter, QString());  // emptied after the refusal
            QVERIFY(focusInEntry);
            // A refused row ends with the login of user 12, so the checks below can be the same
            // for both kinds of row.
            user = QStringLiteral(" 12 Dodici");
        } else {
            QVERIFY(messages.isEmpty());
            QVERIFY(!stillOpen);
        }
        QCOMPARE(labelText(w, QStringLiteral("nuser")), user);
        QVERIFY(shown(w, QStringLiteral("user0")));
        // For " 07  Rossi " the two characters from position 1 are "07", which gives 7.
        QCOMPARE(w->userNumber(), user.mid(1, 2).toInt());
        QVERIFY(labelText(w, QStringLiteral("stabili")).startsWith(QStringLiteral("001 ")));
    }

    // The close box in password mode: a valid entry logs in without a message; anything else ends the program.
    void closeBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ends");
        QTest::newRow("right password") << "dodici" << false;
        // One letter short of "dodici": the beginning of a password must not count as the
        // password.
        QTest::newRow("wrong password") << "dodic" << true;
        QTest::newRow("empty") << "" << true;
    }
    void closeBox()
    {
        QFETCH(QString, typed);
        QFETCH(bool, ends);
        testing::TestDrive drive;
        drive.write(shell::UserTableFile, users());
        kartix* w = startWith([&](QWidget* login) {
            type(login, typed);
            login->close();
        });
        QVERIFY(platform::MessageScript::shown().isEmpty());
        QCOMPARE(drive.ended(), ends);
        // startWith returns the main window also when the program was ended, so its labels can
        // still be read. The user's label is then as empty as before the login.
        QCOMPARE(labelText(w, QStringLiteral("nuser")), ends ? QString() : QStringLiteral(" 12 Dodici"));
        // Ended before any archive was opened: the start-up went no further.
        QCOMPARE(labelText(w, QStringLiteral("stabili")).left(3), ends ? QStringLiteral("000") : QStringLiteral("001"));
        QCOMPARE(platform::RecordChannels::isOpen(store::DirectoryChannel), !ends);
    }

    // A click on the main window checks the entry as "Continua" does; a wrong one keeps the login in front.
    void mainWindowClickedChecks()
    {
        testing::TestDrive drive;
        drive.write(shell::UserTableFile, users());
        // -1 is no possible count, so a value that was not reached in the action cannot pass for a
        // result.
        int messagesAfterFirst = -1, messagesAfterSecond = -1;
        bool loginActiveAgain = false;
        kartix* w = startWith([&](QWidget* login) {
            QVERIFY(activate(login));
            type(login, QStringLiteral("sbagliata"));
            QWidget* main = find(QStringLiteral("kartix"));
            main->activateWindow();
            // The activation arrives as an event, so the message may come a little later.
            // QTRY_COMPARE runs the event loop until the count fits or its time is up.
            QTRY_COMPARE(platform::MessageScript::shown().size(), 1);
            loginActiveAgain = QTest::qWaitForWindowActive(login) && QApplication::focusWidget() == entry(login);
            // Time for an unwanted second check: the login has just become active again after the
            // message, and that alone must not add another one.
            QTest::qWait(50);
            messagesAfterFirst = int(platform::MessageScript::shown().size());
            // The same wrong situation once more. The check has to run at each click on the main
            // window, not just at the first.
            main->activateWindow();
            QTRY_COMPARE(platform::MessageScript::shown().size(), 2);
            QVERIFY(QTest::qWaitForWindowActive(login));
            QTest::qWait(50);
            messagesAfterSecond = int(platform::MessageScript::shown().size());
            // The right entry, then a click on the main window: logged in without a message.
            type(login, QStringLiteral("Sette7"));
            // No wait is needed here, since startWith returns only after the login has been left.
            main->activateWindow();
        });
        QCOMPARE(messagesAfterFirst, 1);
        QCOMPARE(messagesAfterSecond, 2);
        QVERIFY(loginActiveAgain);
        QCOMPARE(platform::MessageScript::shown().size(), 2);
        QCOMPARE(platform::MessageScript::shown().at(1).text, Wrong);
        QCOMPARE(labelText(w, QStringLiteral("nuser")), QStringLiteral(" 07  Rossi "));
    }

    // The login's own message box becoming active neither runs the check again nor closes the login, also
    // when the box came from a click on the main window.
    void ownMessageBoxRunsNoCheck()
    {
        testing::TestDrive drive;
        drive.write(shell::UserTableFile, users());
        QStringList boxes;
        bool openAfterwards = false;
        kartix* w = startWith([&](QWidget* login) {
            QVERIFY(activate(login));
            // With the script switched off the program shows real boxes, which take the activation
            // away from the login. That is the case this test is about.
            platform::MessageScript::disable();
            {
                // The counter has to live while real boxes can show, for nothing else here answers
                // them. Its block ends before the script is switched on again.
                BoxCounter counter;
                type(login, QStringLiteral("sbagliata"));
                testing::clickButton(login, QStringLiteral("b_fine"));
                QTest::qWait(100);
                find(QStringLiteral("kartix"))->activateWindow();
                QTRY_COMPARE(counter.texts().size(), 2);
                // Leaves time for a third box. If a box becoming active ran the check again, the
                // list copied on the next line would be longer than two.
                QTest::qWait(200);
                boxes = counter.texts();
            }
            platform::MessageScript::enable();
            // The registry is asked first, so `login` is used only if it is still open.
            openAfterwards = find(QStringLiteral("zefchkp")) && QTest::qWaitForWindowActive(login);
            type(login, QStringLiteral("anna1"));
            testing::clickButton(login, QStringLiteral("b_fine"));
        });
        // One box for the button and one for the click on the main window.
        QCOMPARE(boxes, QStringList({Wrong, Wrong}));
        QVERIFY(openAfterwards);
        QCOMPARE(labelText(w, QStringLiteral("nuser")), QStringLiteral(" 01 Anna"));
        QVERIFY(!drive.ended());
    }

    // The program can read the typed text from the entry, but the display, the clipboard and the
    // accessible value must not show it. The test reads the same text through each of these ways
    // while the login is open.
    void entryShowsAndGivesNothing()
    {
        testing::TestDrive drive;
        drive.write(shell::UserTableFile, users());
        QString text, display, clipboard, accessibleValue, accessibleName;
        QLineEdit::EchoMode mode = QLineEdit::Normal;
        startWith([&](QWidget* login) {
            activate(login);
            QLineEdit* e = entry(login);
            // A known text goes in first: if it is still there at the end, neither Copy nor Cut
            // wrote to the clipboard.
            QApplication::clipboard()->setText(QStringLiteral("prima"));
            type(login, QStringLiteral("segreto"));
            text = e->text();
            display = e->displayText();
            mode = e->echoMode();
            // Without an interface both strings stay empty, and the comparison of the accessible
            // name at the end fails.
            if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(e)) {
                accessibleValue = a->text(QAccessible::Value);
                accessibleName = a->text(QAccessible::Name);
            }
            e->selectAll();
            QTest::keySequence(e, QKeySequence::Copy);
            // Selected again before Cut. With no selection both shortcuts would do nothing in an
            // ordinary entry too, and the test would prove nothing.
            e->selectAll();
            QTest::keySequence(e, QKeySequence::Cut);
            clipboard = QApplication::clipboard()->text();
            type(login, QStringLiteral("dodici"));
            testing::clickButton(login, QStringLiteral("b_fine"));
        });
        QCOMPARE(text, QStringLiteral("segreto"));
        QCOMPARE(display, QString());
        QCOMPARE(mode, QLineEdit::NoEcho);
        QCOMPARE(clipboard, QStringLiteral("prima"));
        QVERIFY(!accessibleValue.contains(QStringLiteral("segreto")));
        QCOMPARE(accessibleName, QStringLiteral("Password di accesso"));
    }

    // The greeting: the first kind "2" line for any day or the working date, of this program ("SC").
    void greeting_data()
    {
        QTest::addColumn<QByteArray>("bulletin");
        QTest::addColumn<QString>("greeting");
        const QString standard = QStringLiteral("Buon lavoro con Brivola");
        // A null QByteArray, not merely an empty one: the test then writes no bulletin file at
        // all.
        QTest::newRow("no bulletin") << QByteArray() << standard;
        QTest::newRow("any day") << QByteArray("20040307\r\n2 **/**/**** SC Benvenuti\r\n") << "Benvenuti";
        // The line for 06/03 comes first but belongs to another day, so the search goes on to the
        // one for 07/03.
        QTest::newRow("the working date")
            << QByteArray("20040301\r\n2 06/03/2004 SC Ieri\r\n2 07/03/2004 SC Buona domenica\r\n") << "Buona domenica";
        QTest::newRow("news lines are not greetings")
            << QByteArray("20040307\r\n3 **/**/**** SC Notizia\r\n") << standard;
        QTest::newRow("another program") << QByteArray("20040307\r\n2 **/**/**** XY Altro\r\n") << standard;
        // The first line that fits decides even when it has no text. The greeting is then empty,
        // and neither "Dopo" nor the standard greeting takes its place.
        QTest::newRow("a line without text") << QByteArray("20040307\r\n2 **/**/**** SC\r\n2 **/**/**** SC Dopo\r\n")
                                             << QString();
        // The byte E0 is "à" in the Western Windows encoding. The blank after it also ends the hex
        // escape, which would otherwise take in following hex digits.
        QTest::newRow("accented, as stored") << QByteArray("20040307\r\n2 **/**/**** SC Felicit\xE0 <b>\r\n")
                                             << QStringLiteral("Felicità <b>");
    }
    void greeting()
    {
        QFETCH(QByteArray, bulletin);
        QFETCH(QString, greeting);
        testing::TestDrive drive;
        if (!bulletin.isNull()) {
            // The file object closes at the end of this block, so the whole text is on disk before
            // the program starts and reads it.
            QFile f(platform::Paths::programFile(QStringLiteral("brivola.bnn")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bulletin);
        }
        QString seen;
        Qt::TextFormat format = Qt::AutoText;
        startWith([&](QWidget* login) {
            auto* label = login->findChild<QLabel*>(QStringLiteral("controll(2)"));
            seen = label->text();
            format = label->textFormat();
            QVERIFY(label->isVisible());
            // There is no users table here, so the login is in information mode and this is its
            // one button.
            testing::clickButton(login, QStringLiteral("b_fine2"));
        });
        QCOMPARE(seen, greeting);
        // With Qt's automatic format, the "<b>" of a bulletin line could be taken as markup
        // instead of being shown as written.
        QCOMPARE(format, Qt::PlainText);
    }
};

BRIVOLA_TEST_MAIN_ON_SCREEN(TestLogin, 1024, 768)
#include "tst_login.moc"
