// The users table on a data folder two copies of the program share: the editor and the password change of this
// process (copy A) against a second process (copy B, this program started again with "--copy-b") that edits
// and stores the table as its editor does, as it is told on its standard input.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <cstring>
#include <iostream>
#include <string>

#include "../store/StoreFixtures.h"
#include "platform/Paths.h"
#include "platform/WindowRegistry.h"
#include "shell/ShellWindows.h"
#include "shell/UserTable.h"
#include "shell/kartix.h"
#include "store/StoreWindows.h"
#include "support/SecondCopy.h"
#include "support/TestSupport.h"
#include "ShellFixtures.h"

using platform::Answer;
using platform::WindowRegistry::find;

namespace {

// Copy B's commands, one a line, the words parted by "|"; each answered "ok" or "fail":
//   open              reads the table as its editor does on opening ("ok new" where there is none yet)
//   set|USER|NAME|PASSWORD   types a user's name and password
//   confirm           stores the table as its editor's "Conferma" does
int runCopyB(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    platform::Paths::install();
    platform::MessageScript::enable();  // a question would be answered Cancel: the command then fails
    shell::UserTable read, mine;
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList w = QString::fromStdString(line).split(QLatin1Char('|'));
        bool ok = false;
        const char* said = "";
        if (w.value(0) == QLatin1String("open")) {
            ok = true;
            if (shell::ReadUserTable(read) != 0) {
                read = shell::NoUserTable();  // what the editor starts from, stored untouched
                said = " new";
            }
            mine = read;
        } else if (w.value(0) == QLatin1String("set")) {
            const int u = w.value(1).toInt();
            mine.row[u].Name = w.value(2);
            mine.row[u].Password = shell::ScramblePassword(w.value(3)).value_or(QString());
            ok = true;
        } else if (w.value(0) == QLatin1String("confirm")) {
            ok = shell::StoreUserTable(read, mine) == shell::UserTableStore::Written;
        }
        std::cout << (ok ? "ok" : "fail") << said << std::endl;
    }
    return 0;
}

kartix* start(const QString& password)
{
    testing::makeDirectory({1}, 2);
    platform::RecordChannels::closeAll();
    kartix* w = testing::startMainWindow(password);
    platform::MessageScript::clear();
    return w;
}

QWidget* openWindow(kartix* w, const char* action, const char* name)
{
    w->findChild<QAction*>(QString::fromLatin1(action))->trigger();
    QWidget* window = find(QString::fromLatin1(name));
    if (!window)
        return nullptr;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window) ? window : nullptr;
}

QLineEdit* box(QWidget* w, const char* name, int k)
{
    return w->findChild<QLineEdit*>(platform::arrayName(QString::fromLatin1(name), k));
}

void retype(QLineEdit* b, const QString& text)
{
    b->setFocus();
    b->selectAll();
    QTest::keyClick(b, Qt::Key_Delete);
    QTest::keyClicks(b, text);
}

// The user's name and password as the file holds them.
std::pair<QString, QString> userOnFile(int u)
{
    shell::UserTable t;
    if (shell::ReadUserTable(t) != 0)
        return {QStringLiteral("<unreadable>"), QString()};
    return {t.row[u].Name, shell::UnscramblePassword(t.row[u].Password)};
}

QByteArray startingTable()
{
    return testing::usersFile({{1, {QStringLiteral("Anna"), QStringLiteral("anna1")}},
                               {5, {QStringLiteral("Bruno"), QStringLiteral("b5")}}});
}

}  // namespace

class TestSharedUsers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        store::registerWindows();
        shell::registerWindows();
    }

    // A and B open the editor; B adds Rossi and confirms, then A adds Bianchi and confirms: both are kept,
    // without a question, since each changed a user the other did not.
    void usersAddedFromTwoCopies()
    {
        testing::TestDrive drive;
        drive.write(shell::UserTableFile, startingTable());
        kartix* w = start(QStringLiteral("anna1"));
        QPointer<QWidget> editor = openWindow(w, "t_ute", "zeftpwd");
        QVERIFY(editor);
        testing::SecondCopy b;
        QVERIFY(b.started());
        QCOMPARE(b.run(QStringLiteral("open")), QStringLiteral("ok"));
        QCOMPARE(b.run(QStringLiteral("set|2|Rossi|rossi2")), QStringLiteral("ok"));
        QCOMPARE(b.run(QStringLiteral("confirm")), QStringLiteral("ok"));

        retype(box(editor, "Text1", 2), QStringLiteral("Bianchi"));  // user 3
        retype(box(editor, "sc4", 2), QStringLiteral("bianchi3"));
        testing::clickButton(editor, QStringLiteral("indice(0)"));
        QTRY_VERIFY(!editor);
        QVERIFY(platform::MessageScript::take().isEmpty());
        QCOMPARE(userOnFile(2), std::make_pair(QStringLiteral("Rossi"), QStringLiteral("rossi2")));
        QCOMPARE(userOnFile(3), std::make_pair(QStringLiteral("Bianchi"), QStringLiteral("bianchi3")));
        QCOMPARE(userOnFile(5), std::make_pair(QStringLiteral("Bruno"), QStringLiteral("b5")));
        QCOMPARE(drive.bytes(shell::UserTableFile).count("\r\n"), 495);
    }

    // No table yet: A and B open the editor, B adds Rossi and confirms (the table is made), then A adds Bianchi
    // and confirms. "No table" is read alike on both sides, so each changed only its own user: both are kept,
    // without a question, beside the administrator.
    void firstTableMadeByTwoCopies()
    {
        testing::TestDrive drive;
        kartix* w = start(QString());
        QPointer<QWidget> editor = openWindow(w, "t_ute", "zeftpwd");
        QVERIFY(editor);
        testing::SecondCopy b;
        QVERIFY(b.started());
        QCOMPARE(b.run(QStringLiteral("open")), QStringLiteral("ok new"));
        QCOMPARE(b.run(QStringLiteral("set|2|Rossi|rossi2")), QStringLiteral("ok"));
        QCOMPARE(b.run(QStringLiteral("confirm")), QStringLiteral("ok"));

        retype(box(editor, "Text1", 2), QStringLiteral("Bianchi"));  // user 3
        retype(box(editor, "sc4", 2), QStringLiteral("bianchi3"));
        testing::clickButton(editor, QStringLiteral("indice(0)"));
        QTRY_VERIFY(!editor);
        QVERIFY(platform::MessageScript::take().isEmpty());
        QCOMPARE(userOnFile(1), std::make_pair(shell::DefaultAdministratorName, shell::DefaultAdministratorPassword));
        QCOMPARE(userOnFile(2), std::make_pair(QStringLiteral("Rossi"), QStringLiteral("rossi2")));
        QCOMPARE(userOnFile(3), std::make_pair(QStringLiteral("Bianchi"), QStringLiteral("bianchi3")));
    }

    // A user both copies changed is asked about, the others merged as they are; each answer does its own.
    void userChangedOnBothSidesIsAsked_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("user4");  // user 4's name on file afterwards
        QTest::newRow("keep B's") << int(Answer::Yes) << "Verdi di B";
        QTest::newRow("write over B's") << int(Answer::No) << "Verdi di A";
        QTest::newRow("back to the window") << int(Answer::Cancel) << "Verdi di B";
    }
    void userChangedOnBothSidesIsAsked()
    {
        QFETCH(int, answer);
        QFETCH(QString, user4);
        testing::TestDrive drive;
        drive.write(shell::UserTableFile, startingTable());
        kartix* w = start(QStringLiteral("anna1"));
        QPointer<QWidget> editor = openWindow(w, "t_ute", "zeftpwd");
        QVERIFY(editor);
        testing::SecondCopy b;
        QVERIFY(b.started());
        QCOMPARE(b.run(QStringLiteral("open")), QStringLiteral("ok"));
        QCOMPARE(b.run(QStringLiteral("set|2|Rossi|rossi2")), QStringLiteral("ok"));
        QCOMPARE(b.run(QStringLiteral("set|4|Verdi di B|v4")), QStringLiteral("ok"));
        QCOMPARE(b.run(QStringLiteral("confirm")), QStringLiteral("ok"));

        retype(box(editor, "Text1", 3), QStringLiteral("Verdi di A"));
        retype(box(editor, "Text1", 5), QStringLiteral("Sei"));
        platform::MessageScript::answer(Answer(answer));
        testing::clickButton(editor, QStringLiteral("indice(0)"));
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(QStringLiteral("4 (Verdi di A)")), qPrintable(shown[0].text));
        QVERIFY(!shown[0].text.contains(QStringLiteral("Rossi")));
        QCOMPARE(shown[0].buttons, platform::Buttons::YesNoCancel);
        QCOMPARE(userOnFile(4).first, user4);
        QCOMPARE(userOnFile(2).first, QStringLiteral("Rossi"));
        if (answer == int(Answer::Cancel)) {
            QVERIFY(editor && editor->isVisible());
            QCOMPARE(userOnFile(6).first, QString());
            return;
        }
        QTRY_VERIFY(!editor);
        QCOMPARE(userOnFile(6).first, QStringLiteral("Sei"));
    }

    // The password change writes this user's password into the table as it is now, not as read when its
    // window opened.
    void passwordChangeKeepsAnotherCopysUsers()
    {
        testing::TestDrive drive;
        drive.write(shell::UserTableFile, startingTable());
        kartix* w = start(QStringLiteral("b5"));
        QPointer<QWidget> window = openWindow(w, "t_pass", "zefpasw");
        QVERIFY(window);
        testing::SecondCopy b;
        QVERIFY(b.started());
        QCOMPARE(b.run(QStringLiteral("open")), QStringLiteral("ok"));
        QCOMPARE(b.run(QStringLiteral("set|2|Rossi|rossi2")), QStringLiteral("ok"));
        QCOMPARE(b.run(QStringLiteral("confirm")), QStringLiteral("ok"));

        box(window, "Text1", 0)->insert(QStringLiteral("b5"));
        box(window, "Text1", 1)->insert(QStringLiteral("nuova5"));
        QTest::keyClick(box(window, "Text1", 1), Qt::Key_Return);
        QTRY_VERIFY(!window);
        QVERIFY(platform::MessageScript::take().isEmpty());
        QCOMPARE(userOnFile(5), std::make_pair(QStringLiteral("Bruno"), QStringLiteral("nuova5")));
        QCOMPARE(userOnFile(2), std::make_pair(QStringLiteral("Rossi"), QStringLiteral("rossi2")));
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--copy-b") == 0)
        return runCopyB(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestSharedUsers test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharedusers.moc"
