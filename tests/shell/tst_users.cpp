// The users table editor "Tabella utenti" and the password change "Imposta password", opened from the main
// window's menu: what they show, the bytes they write, what they refuse, and how they close.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <map>

#include "../store/StoreFixtures.h"
#include "platform/Cp1252.h"
#include "platform/WindowRegistry.h"
#include "shell/ShellWindows.h"
#include "shell/UserTable.h"
#include "shell/kartix.h"
#include "store/StoreWindows.h"
#include "support/TestSupport.h"
#include "ShellFixtures.h"

using platform::WindowRegistry::find;

namespace {

// Splits a file into lines without their ends, so that a test can replace one line by its index
// and compare the rest. LF and CR LF give the same result here, so tests that care about the line
// ends count "\r\n" separately.
QList<QByteArray> lines(const QByteArray& file)
{
    QList<QByteArray> l = file.split('\n');
    // The final line end leaves one empty piece after the split. Just that one is dropped:
    // "a\r\n\r\n" gives "a" and an empty line, so blank fields at the end of the last user still
    // count.
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    for (QByteArray& line : l)
        if (line.endsWith('\r'))
            line.chop(1);
    return l;
}

// The bytes expected on a user's password line. The result of ScramblePassword is dereferenced
// unchecked, so a test may pass only a password that can be stored; the refused ones never come
// through here.
QByteArray scrambled(const QString& password) { return cp1252::encode(*shell::ScramblePassword(password)); }

// The users of the editing tests, with lines the editor must carry: user 25 a password longer than its boxes,
// user 26 a damaged one, user 40 (beyond the editor's reach) odd bytes.
QByteArray table()
{
    QByteArray file = testing::usersFile({{1, {QStringLiteral("Anna"), QStringLiteral("anna1")}},
                                          {3, {QStringLiteral("Tre"), QStringLiteral("terzo")}},
                                          {5, {QStringLiteral("Bruno"), QStringLiteral("b5")}},
                                          {7, {QStringLiteral(" Rossi "), QStringLiteral("Sette7")}},
                                          {9, {QStringLiteral("Nove"), QString()}},
                                          {25, {QStringLiteral("Lungo"), QString(30, QLatin1Char('x'))}}});
    QList<QByteArray> l = lines(file);
    // A user takes five lines, and the list counts from 0: user n has his name at 5n-5, his
    // password at 5n-4 and his last line at 5n-1. For user 26 that is 125 for the name and 126 for
    // the password. The tests below use the same arithmetic.
    l[5 * 26 - 5] = "Rotto";
    l[5 * 26 - 4] = "B!c";  // unscrambles to nothing sensible
    l[5 * 40 - 5] = "Quaranta \x81\x8D\x9D\xA0";
    l[5 * 40 - 4] = "\x81\xFF\xA0";
    l[5 * 40 - 3] = "livello";
    // The fifth line of user 7, far shorter than the 500 characters the default administrator
    // gets. A save must carry it as it stands, neither padded nor reset, even though the same
    // user's password is edited.
    l[5 * 7 - 1] = "0101";
    QByteArray out;
    // lines() took the ends off, so they are put back after each line, the last included. The
    // table then ends in "\r\n", as a saved one does, and can be compared byte for byte.
    for (const QByteArray& line : l)
        out += line + "\r\n";
    return out;
}

// The main window after a login by `password` (none: no users table).
kartix* start(const QString& password = QString())
{
    testing::makeDirectory({1}, 2);
    platform::RecordChannels::closeAll();
    kartix* w = testing::startMainWindow(password);
    platform::MessageScript::clear();
    return w;
}

// Opens the editor through its menu action, as a user would, and finds it by its registered name.
// It waits until the window is active, because focusWidget() gives nothing useful before that.
// Null means that it did not open or did not become active in time.
QWidget* openEditor(kartix* w)
{
    w->findChild<QAction*>(QStringLiteral("t_ute"))->trigger();
    QWidget* editor = find(QStringLiteral("zeftpwd"));
    if (!editor)
        return nullptr;
    editor->activateWindow();
    return QTest::qWaitForWindowActive(editor) ? editor : nullptr;
}

// Works as openEditor() does, with the same null result. The test of a table that has gone
// triggers the action itself instead, since there the window must not appear at all.
QWidget* openPasswordChange(kartix* w)
{
    w->findChild<QAction*>(QStringLiteral("t_pass"))->trigger();
    QWidget* window = find(QStringLiteral("zefpasw"));
    if (!window)
        return nullptr;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window) ? window : nullptr;
}

// k is the row on the screen, not the user: in the editor, row k shows user k plus the value of
// the scroll bar. With the bar at 5, row 2 is user 7. In the password change, "Text1" 0 is the
// current password and 1 the new one.
QLineEdit* box(QWidget* w, const char* name, int k)
{
    return w->findChild<QLineEdit*>(platform::arrayName(QString::fromLatin1(name), k));
}
QScrollBar* selpag(QWidget* editor) { return editor->findChild<QScrollBar*>(QStringLiteral("selpag")); }

// Replaces the text through key events, as typing does. The Delete key is needed for an empty
// text, since keyClicks() then sends nothing and the old text would stay.
void retype(QLineEdit* b, const QString& text)
{
    b->setFocus();
    b->selectAll();
    QTest::keyClick(b, Qt::Key_Delete);
    QTest::keyClicks(b, text);
}

}  // namespace

// Each test works on a TestDrive of its own and holds the window in a QPointer, which turns null
// once the window is destroyed; that is how closing is observed. Messages are collected by
// MessageScript, and take() also empties it, so a later count starts again from zero.
class TestUsers : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test. The helpers look windows up by name in the registry, so
    // both sets of windows are registered before anything is opened.
    void initTestCase()
    {
        store::registerWindows();
        shell::registerWindows();
    }

    void editorWithoutTableCreatesOne()
    {
        testing::TestDrive drive;
        kartix* w = start();
        QPointer<QWidget> editor = openEditor(w);
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Tabella utenti"));
        QCOMPARE(box(editor, "Text1", 0)->text(), shell::DefaultAdministratorName);
        QCOMPARE(box(editor, "sc4", 0)->text(), QStringLiteral("girasolebianco"));
        // Row 0 holds the default administrator, so the check of empty rows starts at 1. The
        // editor has 18 rows, 0 to 17.
        for (int k = 1; k < 18; ++k)
            QVERIFY(box(editor, "Text1", k)->text().isEmpty() && box(editor, "sc4", k)->text().isEmpty());
        QCOMPARE(selpag(editor)->value(), 1);
        // With the bar at 13 the bottom row is 13 + 17 = user 30, the last one the editor can
        // show, although the file holds 99.
        QCOMPARE(selpag(editor)->maximum(), 13);
        QCOMPARE(QApplication::focusWidget(), box(editor, "Text1", 0));

        testing::clickButton(editor, QStringLiteral("indice(0)"));
        // The window may be destroyed a little after the click, through the event loop, so the
        // check is repeated until the pointer is null. The file is read after that.
        QTRY_VERIFY(!editor);
        // The administrator's five lines: name, scrambled password, "9", an empty line and 500
        // zeros. The comparison is of raw bytes, so it also fixes the line ends.
        QByteArray expected = cp1252::encode(shell::DefaultAdministratorName) + "\r\n" +
                              scrambled(QStringLiteral("girasolebianco")) + "\r\n9\r\n\r\n" + QByteArray(500, '0') +
                              "\r\n";
        // Users 2 to 99 are written too, though nobody filled them in: an empty name, "@" for no
        // password and three empty lines. A saved table therefore has 99 x 5 = 495 lines.
        for (int u = 2; u <= 99; ++u)
            expected += "\r\n@\r\n\r\n\r\n\r\n";
        QCOMPARE(drive.bytes(shell::UserTableFile), expected);
        QVERIFY(platform::MessageScript::shown().isEmpty());

        // The next start asks for the password.
        testing::resetProgramState();
        w = start(QStringLiteral("girasolebianco"));
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("nuser"))->text(), QStringLiteral(" 01 ") + shell::DefaultAdministratorName);
    }

    void editorSavesWhatWasTypedAndCarriesTheRest()
    {
        testing::TestDrive drive;
        const QByteArray before = table();
        drive.write(shell::UserTableFile, before);
        kartix* w = start(QStringLiteral("anna1"));
        QPointer<QWidget> editor = openEditor(w);
        QVERIFY(editor);
        QCOMPARE(box(editor, "sc4", 0)->text(), QStringLiteral("anna1"));      // in plain text
        QCOMPARE(box(editor, "Text1", 6)->text(), QStringLiteral(" Rossi "));  // blanks kept
        QCOMPARE(box(editor, "sc4", 8)->text(), QString());                    // user 9: no password

        // Edits are made at two scroll positions before the save, to show that the editor keeps
        // them per user and not per box. With the bar at 1, row 6 is user 7 and row 2 is user 3.
        retype(box(editor, "Text1", 0), QStringLiteral("Capo"));  // saved as the default name all the same
        retype(box(editor, "sc4", 6), QStringLiteral(" nuova7 "));
        retype(box(editor, "sc4", 2), QString());  // user 3 loses his password
        selpag(editor)->setValue(5);                // users 5 to 22
        QCOMPARE(box(editor, "Text1", 2)->text(), QStringLiteral(" Rossi "));
        QCOMPARE(box(editor, "sc4", 2)->text(), QStringLiteral(" nuova7 "));  // edits survive scrolling
        retype(box(editor, "Text1", 15), QStringLiteral("Venti"));           // user 20
        selpag(editor)->setValue(13);                                          // users 13 to 30
        // The box shows 25 of the 30 characters. Since this user is not edited, the comparison
        // after the save requires all 30 to remain in the file: what a box displays must not be
        // written back over a longer password.
        QCOMPARE(box(editor, "sc4", 12)->text(), QString(25, QLatin1Char('x')));  // user 25, as far as it fits
        QCOMPARE(box(editor, "Text1", 13)->text(), QStringLiteral("Rotto"));

        testing::clickButton(editor, QStringLiteral("indice(0)"));
        QTRY_VERIFY(!editor);
        QVERIFY(platform::MessageScript::shown().isEmpty());
        // Expected is the old table with just the edited lines replaced. Comparing the whole list
        // proves that the damaged password of user 26, the odd bytes of user 40 and the short line
        // of user 7 come through unchanged.
        QList<QByteArray> expected = lines(before);
        expected[0] = cp1252::encode(shell::DefaultAdministratorName);
        // The password was typed with blanks around it, yet the line must equal that of "nuova7"
        // without them. The blanks in the name " Rossi " on the line before it do stay.
        expected[5 * 7 - 4] = scrambled(QStringLiteral("nuova7"));
        expected[5 * 3 - 4] = "@";
        expected[5 * 20 - 5] = "Venti";
        QCOMPARE(lines(drive.bytes(shell::UserTableFile)), expected);
        // lines() treats LF and CR LF alike, so the ends are counted here: 5 for each of 99 users.
        QCOMPARE(drive.bytes(shell::UserTableFile).count("\r\n"), 495);
    }

    void editorRefusals_data()
    {
        // The row counts from 0 with the scroll bar at 1, so the user is row + 1: row 3 gives the
        // "utente 4" of the message.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("administrator cleared")
            << 0 << "" << QStringLiteral("La password dell'amministratore del sistema non può essere cancellata");
        // A password made of blanks counts as empty, so the administrator cannot lose his that way
        // either.
        QTest::newRow("administrator blanks") << 0 << "   "
                                              << QStringLiteral("La password dell'amministratore del sistema non può "
                                                                "essere cancellata");
        QTest::newRow("accented too far") << 3 << QStringLiteral("aaaaaaaaaaaé")
                                          << QStringLiteral("La password dell'utente 4 non può essere memorizzata");
    }
    void editorRefusals()
    {
        QFETCH(int, row);
        QFETCH(QString, password);
        QFETCH(QString, message);
        testing::TestDrive drive;
        const QByteArray before = table();
        drive.write(shell::UserTableFile, before);
        kartix* w = start(QStringLiteral("anna1"));
        QPointer<QWidget> editor = openEditor(w);
        QLineEdit* b = box(editor, "sc4", row);
        b->setFocus();
        b->selectAll();
        QTest::keyClick(b, Qt::Key_Delete);
        b->insert(password);
        // Scrolling to users 4 to 21 takes user 1 out of view before the save. The refusal then
        // has to bring the faulty row back, and cannot pass merely because the right boxes were
        // already showing.
        selpag(editor)->setValue(4);
        testing::clickButton(editor, QStringLiteral("indice(0)"));
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.startsWith(message), qPrintable(shown[0].text));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QVERIFY(editor);
        QCOMPARE(drive.bytes(shell::UserTableFile), before);
        // For the administrator the bar must return to 1, and the focus goes to the name of user
        // 2, not to the refused password.
        if (row == 0) {
            QCOMPARE(selpag(editor)->value(), 1);
            QCOMPARE(QApplication::focusWidget(), box(editor, "Text1", 1));
        } else {
            // The row is worked out from where the bar stands after the refusal. If it is still at
            // 4, user 4 is in row 3 + 1 - 4 = 0, hence "sc4(0)".
            QCOMPARE(QApplication::focusWidget()->objectName(),
                     platform::arrayName(QStringLiteral("sc4"), row + 1 - selpag(editor)->value()));
        }
        // Corrected, it saves.
        b = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // The focused box is the one to correct except in the administrator's case, where the
        // focus is on a name; his password box is then picked explicitly.
        if (row == 0)
            b = box(editor, "sc4", 0);
        retype(b, QStringLiteral("nuovapw"));
        testing::clickButton(editor, QStringLiteral("indice(0)"));
        QTRY_VERIFY(!editor);
        QCOMPARE(lines(drive.bytes(shell::UserTableFile)).at(5 * (row + 1) - 4), scrambled(QStringLiteral("nuovapw")));
    }

    void failedSaveKeepsTheWindowAndTheTable()
    {
        testing::TestDrive drive;
        const QByteArray before = table();
        drive.write(shell::UserTableFile, before);
        kartix* w = start(QStringLiteral("anna1"));
        QPointer<QWidget> editor = openEditor(w);
        retype(box(editor, "sc4", 4), QStringLiteral("altra"));
        {
            // The 495 line ends alone take 990 bytes, so the names and passwords push the table
            // past 1000 and the write fails. The limit lasts for this block, which lets the second
            // try below succeed.
            testing::FileSizeLimit limit(1000);
            testing::clickButton(editor, QStringLiteral("indice(0)"));
        }
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.contains(QStringLiteral("brivola.pxd")));
        QVERIFY(editor);
        // A failed save must leave the old table whole, not cut off at the point where writing
        // stopped.
        QCOMPARE(drive.bytes(shell::UserTableFile), before);
        QCOMPARE(box(editor, "sc4", 4)->text(), QStringLiteral("altra"));  // the edit stays for another try
        testing::clickButton(editor, QStringLiteral("indice(0)"));
        QTRY_VERIFY(!editor);
        QCOMPARE(lines(drive.bytes(shell::UserTableFile)).at(5 * 5 - 4), scrambled(QStringLiteral("altra")));
    }

    void deactivate()
    {
        testing::TestDrive drive;
        const QByteArray before = table();
        drive.write(shell::UserTableFile, before);
        kartix* w = start(QStringLiteral("anna1"));
        QPointer<QWidget> editor = openEditor(w);

        // The answer is set before the click, because the question is asked while the click is
        // being handled.
        platform::MessageScript::answer(platform::Answer::No);
        testing::clickButton(editor, QStringLiteral("indice(2)"));
        auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.startsWith(QStringLiteral("Disattivando il sistema di password di protezione")));
        QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
        QCOMPARE(shown[0].icon, platform::Icon::Question);
        QVERIFY(editor);
        QCOMPARE(drive.bytes(shell::UserTableFile), before);

        platform::MessageScript::answer(platform::Answer::Yes);
        testing::clickButton(editor, QStringLiteral("indice(2)"));
        QTRY_VERIFY(!editor);
        QVERIFY(!QFile::exists(drive.data(shell::UserTableFile)));
        // Deleting the table does not log anybody out: the main window goes on with the user
        // number it already had.
        QCOMPARE(w->userNumber(), 1);  // logged in until the program ends

        // The next opening starts from the defaults.
        editor = openEditor(w);
        QCOMPARE(box(editor, "sc4", 0)->text(), QStringLiteral("girasolebianco"));
    }

    void failedDeleteIsReported()
    {
        // A folder with a file in it where the table stands: it cannot be deleted.
        testing::TestDrive drive;
        kartix* w = start();
        // The folder is made after the start, so that the login runs with no table. The file
        // inside matters: an empty folder might still be removed.
        QVERIFY(QDir().mkpath(drive.data(shell::UserTableFile)));
        drive.write(shell::UserTableFile + QStringLiteral("/dentro"), "x");
        QPointer<QWidget> editor = openEditor(w);
        platform::MessageScript::answer(platform::Answer::Yes);
        testing::clickButton(editor, QStringLiteral("indice(2)"));
        const auto shown = platform::MessageScript::take();
        // The first message is the question about deactivating, the second the report of the
        // failed delete.
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown[1].text.contains(QStringLiteral("brivola.pxd")));
        QCOMPARE(shown[1].icon, platform::Icon::Critical);
        QVERIFY(editor);
    }

    void enterWalksTheRows()
    {
        testing::TestDrive drive;
        drive.write(shell::UserTableFile, table());
        kartix* w = start(QStringLiteral("anna1"));
        QPointer<QWidget> editor = openEditor(w);
        QStringList path;
        // The walk starts on the name in row 0. With two boxes to a row, 35 presses reach
        // "sc4(17)", and the 36th scrolls down by one and lands on the name in the bottom row, now
        // user 2 + 17 = 19.
        for (int i = 0; i < 36; ++i) {
            QWidget* at = QApplication::focusWidget();
            QTest::keyClick(at, Qt::Key_Return);
            path << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(path.mid(0, 3), QStringList({"sc4(0)", "Text1(1)", "sc4(1)"}));
        QCOMPARE(path.at(35), QStringLiteral("Text1(17)"));
        QCOMPARE(selpag(editor)->value(), 2);
        QCOMPARE(box(editor, "Text1", 17)->accessibleName(), QStringLiteral("Nome dell'utente 19"));
        // On to user 30 in the bottom row, and no further.
        for (int i = 0; i < 40; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(selpag(editor)->value(), 13);
        QCOMPARE(box(editor, "Text1", 17)->text(), QString());
        // The accessible name follows the user shown and not the box: row 12 is announced as user
        // 25 once the bar is at 13.
        QCOMPARE(box(editor, "sc4", 12)->accessibleName(), QStringLiteral("Password dell'utente 25"));
    }

    // Tab walks the table row by row, a user's name and then his password: the scroll bar beside the rows
    // comes after them, so a name and a password typed with Tab between them both reach user 2's row.
    void tabWalksTheRows()
    {
        testing::TestDrive drive;
        drive.write(shell::UserTableFile, table());
        kartix* w = start(QStringLiteral("anna1"));
        QPointer<QWidget> editor = openEditor(w);
        QVERIFY(editor);
        QCOMPARE(QApplication::focusWidget(), box(editor, "Text1", 0));
        QStringList path;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            path << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(path, QStringList({"sc4(0)", "Text1(1)", "sc4(1)", "Text1(2)"}));
        // From "Text1(2)", two steps back pass the password of row 1 and end on its name.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), box(editor, "Text1", 1));
        box(editor, "Text1", 1)->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Bruno"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        box(editor, "sc4", 1)->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("segreta"));
        QCOMPARE(box(editor, "Text1", 1)->text(), QStringLiteral("Bruno"));
        QCOMPARE(box(editor, "sc4", 1)->text(), QStringLiteral("segreta"));
        QCOMPARE(selpag(editor)->value(), 1);
        // The scroll bar comes once every row is walked.
        QStringList rest;
        // From "sc4(1)" there are 32 boxes left, up to "sc4(17)", and the next Tab reaches the
        // bar, which makes 33. The bound of 40 ends the loop if the bar is never reached, and the
        // size check then fails.
        for (int i = 0; i < 40 && QApplication::focusWidget() != selpag(editor); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            rest << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(rest.size(), 33);
        QCOMPARE(rest.at(rest.size() - 2), QStringLiteral("sc4(17)"));
        QCOMPARE(QApplication::focusWidget(), selpag(editor));
    }

    // Every box where a password is typed shows it, and has a screen reader read it, as dots.
    void passwordBoxesHideWhatIsTyped_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("boxes");  // the name of the password boxes, before their index
        QTest::newRow("Tabella utenti") << "zeftpwd" << "anna1" << "sc4";
        QTest::newRow("Imposta password") << "zefpasw" << "b5" << "Text1";
    }
    void passwordBoxesHideWhatIsTyped()
    {
        QFETCH(QString, window);
        QFETCH(QString, login);
        QFETCH(QString, boxes);
        testing::TestDrive drive;
        drive.write(shell::UserTableFile, table());
        kartix* w = start(login);
        QPointer<QWidget> shown = window == QLatin1String("zeftpwd") ? openEditor(w) : openPasswordChange(w);
        QVERIFY(shown);
        int seen = 0;
        for (QLineEdit* b : shown->findChildren<QLineEdit*>()) {
            // The opening bracket belongs to the match, so that "sc4" takes in "sc4(0)" but no
            // other name that merely begins with the same letters.
            if (!b->objectName().startsWith(boxes + QLatin1Char('(')))
                continue;
            ++seen;
            QCOMPARE(b->echoMode(), QLineEdit::Password);
            // A known text is set first: in an empty box the search below would find nothing and
            // prove nothing.
            b->setText(QStringLiteral("segreta"));
            QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(b);
            QVERIFY(reader);
            QVERIFY(reader->state().passwordEdit);
            QVERIFY(!reader->text(QAccessible::Value).contains(QStringLiteral("segreta")));
        }
        // Without this count the test would pass if no box matched the name, for then the loop
        // would check nothing.
        QVERIFY(seen >= 2);
    }

    // Another window of the program becoming active closes the editor without saving; its own message box
    // does not.
    void editorClosesOnAnotherWindowOnly()
    {
        testing::TestDrive drive;
        const QByteArray before = table();
        drive.write(shell::UserTableFile, before);
        kartix* w = start(QStringLiteral("anna1"));
        QPointer<QWidget> editor = openEditor(w);
        // Clearing the administrator's password makes the save refuse with a message, which
        // supplies the program's own box this test needs.
        retype(box(editor, "sc4", 0), QString());
        platform::MessageScript::disable();
        QTimer answer;
        int boxes = 0;
        // With the script disabled a real modal box opens and the click does not return until it
        // is closed. The timer therefore runs beforehand and accepts the box from inside its event
        // loop; the visibility check keeps it from acting on a box not yet on the screen.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); b && b->isVisible()) {
                ++boxes;
                b->accept();
            }
        });
        answer.start(5);
        testing::clickButton(editor, QStringLiteral("indice(0)"));
        answer.stop();
        platform::MessageScript::enable();
        QCOMPARE(boxes, 1);
        // Gives a close that was merely posted time to happen; checked at once, the editor could
        // look open while already on its way out.
        QTest::qWait(50);
        QVERIFY(editor);
        retype(box(editor, "sc4", 5), QStringLiteral("persa"));
        w->activateWindow();
        QTRY_VERIFY(!editor);
        QCOMPARE(drive.bytes(shell::UserTableFile), before);
    }

    // The password change of user 5 (password "b5") and of user 9 (none).
    void passwordChange_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("outcome");  // "saved", "wrong" or "refused"
        QTest::newRow("changed") << "b5" << "b5" << "nuova" << "saved";
        // Blanks around the current password are ignored in the comparison, whereas the next row
        // shows that upper and lower case are not.
        QTest::newRow("blanks around the current") << "b5" << "  b5 " << " nuova " << "saved";
        QTest::newRow("case differs") << "b5" << "B5" << "nuova" << "wrong";
        QTest::newRow("empty current") << "b5" << "" << "nuova" << "wrong";
        QTest::newRow("empty new") << "b5" << "b5" << "" << "saved";
        // At 40 characters this is longer than the 25 that fit in the editor's box; the change
        // window must store all of them.
        QTest::newRow("longer than the editor's boxes") << "b5" << "b5" << QString(40, QLatin1Char('k')) << "saved";
        QTest::newRow("not storable") << "b5" << "b5" << QStringLiteral("aaü") << "refused";
    }
    void passwordChange()
    {
        QFETCH(QString, login);
        QFETCH(QString, current);
        QFETCH(QString, chosen);
        QFETCH(QString, outcome);
        testing::TestDrive drive;
        const QByteArray before = table();
        drive.write(shell::UserTableFile, before);
        kartix* w = start(login);
        QCOMPARE(w->userNumber(), 5);
        QPointer<QWidget> window = openPasswordChange(w);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Imposta password"));
        QCOMPARE(QApplication::focusWidget(), box(window, "Text1", 0));
        box(window, "Text1", 0)->insert(current);
        // Enter in the first box moves on to the second without checking anything yet. In the
        // second it has the effect of the confirming button.
        QTest::keyClick(box(window, "Text1", 0), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), box(window, "Text1", 1));
        box(window, "Text1", 1)->insert(chosen);
        QTest::keyClick(box(window, "Text1", 1), Qt::Key_Return);  // Enter confirms

        const auto shown = platform::MessageScript::take();
        if (outcome == QLatin1String("saved")) {
            QVERIFY(shown.isEmpty());
            QTRY_VERIFY(!window);
            QList<QByteArray> expected = lines(before);
            // User 5's password line, index 21, is the one line that may differ from the old
            // table.
            expected[5 * 5 - 4] = scrambled(chosen);
            QCOMPARE(lines(drive.bytes(shell::UserTableFile)), expected);
            QCOMPARE(drive.bytes(shell::UserTableFile).count("\r\n"), 495);
            // The window is gone after a save, so the checks below, which need it open, apply to
            // the two failing outcomes.
            return;
        }
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        if (outcome == QLatin1String("wrong")) {
            QCOMPARE(shown[0].text,
                     QStringLiteral("La password immessa non corrisponde con quella impostata precedentemente"));
            // The focus tells the user which entry to correct: the current password when it does
            // not match, the new one when it cannot be stored.
            QCOMPARE(QApplication::focusWidget(), box(window, "Text1", 0));
        } else {
            QVERIFY(shown[0].text.startsWith(QStringLiteral("La nuova password non può essere memorizzata")));
            QCOMPARE(QApplication::focusWidget(), box(window, "Text1", 1));
        }
        QVERIFY(window);
        QCOMPARE(drive.bytes(shell::UserTableFile), before);
    }

    void passwordChangeOfAUserWithoutPassword()
    {
        // User 9 has no password: he cannot log in, so the table is edited to let him in first.
        testing::TestDrive drive;
        QByteArray file = table();
        drive.write(shell::UserTableFile, file);
        kartix* w = start(QStringLiteral("b5"));
        // User 5 logs in, and the main window is then told that its user is number 9. The text has
        // the form shown after a login: a blank, two digits, a blank and the name. The file is
        // untouched by this.
        w->setUser(QStringLiteral(" 09 Nove"), true);
        QPointer<QWidget> window = openPasswordChange(w);
        box(window, "Text1", 0)->insert(QStringLiteral("x"));
        box(window, "Text1", 1)->insert(QStringLiteral("nove9"));
        testing::clickButton(window, QStringLiteral("indice(0)"));
        QCOMPARE(platform::MessageScript::take().size(), 1);  // only an empty entry matches no password
        // Just the current password is emptied. The new one stays in its box from the refused try,
        // and the second click must save it.
        box(window, "Text1", 0)->clear();
        testing::clickButton(window, QStringLiteral("indice(0)"));
        QTRY_VERIFY(!window);
        QCOMPARE(lines(drive.bytes(shell::UserTableFile)).at(5 * 9 - 4), scrambled(QStringLiteral("nove9")));
    }

    void passwordChangeFailures()
    {
        testing::TestDrive drive;
        const QByteArray before = table();
        drive.write(shell::UserTableFile, before);
        kartix* w = start(QStringLiteral("b5"));

        // A failed write: said so, the window stays, the table is whole.
        QPointer<QWidget> window = openPasswordChange(w);
        box(window, "Text1", 0)->insert(QStringLiteral("b5"));
        box(window, "Text1", 1)->insert(QStringLiteral("nuova"));
        {
            // The table exceeds 1000 bytes, as in the editor's test, so the write fails midway;
            // the limit ends with the block.
            testing::FileSizeLimit limit(1000);
            testing::clickButton(window, QStringLiteral("indice(0)"));
        }
        auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.contains(QStringLiteral("brivola.pxd")));
        QVERIFY(window);
        QCOMPARE(drive.bytes(shell::UserTableFile), before);

        // "Annulla", and another window becoming active, change nothing.
        testing::clickButton(window, QStringLiteral("indice(1)"));
        QTRY_VERIFY(!window);
        window = openPasswordChange(w);
        box(window, "Text1", 0)->insert(QStringLiteral("b5"));
        w->activateWindow();
        QTRY_VERIFY(!window);
        QCOMPARE(drive.bytes(shell::UserTableFile), before);

        // The table gone meanwhile: the window says so and does not open.
        QFile::remove(drive.data(shell::UserTableFile));
        w->findChild<QAction*>(QStringLiteral("t_pass"))->trigger();
        QVERIFY(!find(QStringLiteral("zefpasw")));
        shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.startsWith(QStringLiteral("Lettura della tabella degli utenti non riuscita")));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
    }
};

BRIVOLA_TEST_MAIN_ON_SCREEN(TestUsers, 1024, 768)
#include "tst_users.moc"
