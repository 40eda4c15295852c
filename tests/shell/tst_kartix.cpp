// The main window: first start, later starts and the end of the program.
#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "platform/Controls.h"
#include "platform/Program.h"
#include "platform/RecordChannels.h"
#include "platform/WindowRegistry.h"
#include "shell/ShellWindows.h"
#include "shell/kartix.h"
#include "store/ArchiveStore.h"
#include "store/CurrentArchive.h"
#include "store/StoreWindows.h"
#include "support/TestSupport.h"
#include "ShellFixtures.h"

using platform::RecordChannels;
using platform::WindowRegistry::find;

namespace {

// The label must exist in the window, as the search result is used unchecked. Blanks that pad the
// value are returned too, so callers either spell them out or trim them.
QString labelText(QWidget* w, const char* name) { return w->findChild<QLabel*>(QLatin1String(name))->text(); }

// Finds one box of the Text1 group by the object name that arrayName builds from the group's name
// and the index.
QLineEdit* box(QWidget* w, int i) { return w->findChild<QLineEdit*>(platform::arrayName(QStringLiteral("Text1"), i)); }

kartix* start() { return testing::startMainWindow(); }

// Answers the creation window of the first run once the main window waits for it.
struct FirstRunAnswer {
    // Taken on entry to the callback, before anything is typed or pressed, so it holds what the
    // main window shows while no archive exists yet.
    QString stabiliWhileWaiting;
    // Has to be set before start(): the callback reads it while start() is still running.
    bool tryCancelFirst = false;
    QList<platform::ShownMessage> cancelMessages;
    // The callback writes the members above through this, so the object must stay where it was
    // built. Being declared last, the watcher is built after those members and destroyed before
    // them.
    testing::WhenShown shown{QStringLiteral("zefcrea"), [this](QWidget* w) {
                                 stabiliWhileWaiting = labelText(find(QStringLiteral("kartix")), "stabili");
                                 if (tryCancelFirst) {
                                     // The refused cancel has to leave the same window open,
                                     // because the typing below goes on in it.
                                     testing::clickCopi(w, 1);
                                     cancelMessages = platform::MessageScript::take();
                                 }
                                 // Box 0 takes the archive's name and box 5 its description; the
                                 // main window later shows them in "stabili" and "Label2".
                                 QTest::keyClicks(box(w, 0), QStringLiteral("Clienti"));
                                 QTest::keyClicks(box(w, 5), QStringLiteral("Gestione clienti"));
                                 testing::clickCopi(w, 0);
                             }};
    bool sawWindow() const { return shown.seen(); }
};

}  // namespace

// In each test the drive comes first, then the watcher for the creation window, then start(). A
// first run waits inside start() for that window to be answered, so a watcher built afterwards
// would come too late.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        store::registerWindows();
        shell::registerWindows();
    }

    void firstRunCreatesTheFirstArchive()
    {
        testing::TestDrive drive;
        FirstRunAnswer answer;
        // A guarded pointer, because resetProgramState() below destroys the window and the test
        // then checks that the pointer has become null.
        QPointer<kartix> w = start();
        QVERIFY(answer.sawWindow());
        QCOMPARE(answer.stabiliWhileWaiting, QStringLiteral("000 Nessuno archivio selezionato"));
        QVERIFY(!find(QStringLiteral("zefcrea")));

        QCOMPARE(w->windowTitle(), QStringLiteral("Brivola per Windows - Cartalume"));
        QVERIFY(w->isVisible() && w->width() > 0 && w->height() > 0);  // a window of no size is never mapped
        // The name fills a field of 40 characters: "Clienti" has 7, so 33 blanks follow it.
        QCOMPARE(labelText(w, "stabili"), QStringLiteral("001 Clienti") + QString(33, QLatin1Char(' ')));
        QCOMPARE(labelText(w, "Label2").trimmed(), QStringLiteral("Gestione clienti"));
        QCOMPARE(labelText(w, "nuser"), QStringLiteral(" 00 Utente non identificato"));
        QCOMPARE(labelText(w, "rete"), QString());
        QCOMPARE(drive.bytes(QStringLiteral("brvsch.chk")), QByteArray("brv\r\n"));
        // The directory has its full size from the start, though only one archive exists: 999
        // records of 1125 bytes make 1123875 bytes, and the extension file's 999 of 2862 make
        // 2859138.
        QCOMPARE(drive.bytes(QStringLiteral("brvsch.tot")).size(), 999 * 1125);
        QCOMPARE(drive.bytes(QStringLiteral("brvsch.tt2")).size(), 999 * 2862);
        QCOMPARE(drive.bytes(QStringLiteral("brv001.tot")), QByteArray(16, '\0'));
        QVERIFY(RecordChannels::path(store::CardChannel).endsWith(QStringLiteral("brv001.dat")));
        QVERIFY(platform::MessageScript::shown().isEmpty());

        // The next start opens archive 001 without asking.
        testing::resetProgramState();
        QVERIFY(!w);
        // A fresh watcher, since the first one has already seen its window and could not tell
        // whether the second start opened another.
        FirstRunAnswer second;
        w = start();
        QVERIFY(!second.sawWindow());
        QCOMPARE(labelText(w, "stabili"), QStringLiteral("001 Clienti") + QString(33, QLatin1Char(' ')));
        QVERIFY(RecordChannels::isOpen(store::HeaderChannel));
        QVERIFY(RecordChannels::isOpen(store::DirectoryChannel));
    }

    void archiveAndUserLabelsAreReadByTheirValues()
    {
        testing::TestDrive drive;
        FirstRunAnswer first;
        kartix* w = start();
        // Gives the name a screen reader gets for the label. Without an accessible interface it
        // returns "(none)", so the comparison fails with a readable value instead of crashing.
        const auto read = [w](const char* name) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w->findChild<QLabel*>(QLatin1String(name)));
            return a ? a->text(QAccessible::Name) : QStringLiteral("(none)");
        };
        QCOMPARE(read("stabili"), labelText(w, "stabili"));
        QVERIFY(read("stabili").startsWith(QStringLiteral("001 Clienti")));
        // The fixed wording sits in the description, which leaves the name free to carry the
        // changing value.
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("stabili"))->accessibleDescription(),
                 QStringLiteral("Schedario corrente"));
        QCOMPARE(read("Label2"), labelText(w, "Label2"));
        QCOMPARE(read("nuser"), QStringLiteral(" 00 Utente non identificato"));

        // Another archive becoming current is read out as the box shows it.
        store::CurrentArchive::instance().SetArchiveLabels(QStringLiteral("002"), QStringLiteral("Rossi & Figli"),
                                                           QStringLiteral("Fornitori"));
        // The ampersand must come through as typed, neither dropped nor taken for a mnemonic. No
        // blanks follow here, as the name was passed without padding.
        QCOMPARE(read("stabili"), QStringLiteral("002 Rossi & Figli"));
        QCOMPARE(read("Label2"), QStringLiteral("Fornitori"));
    }

    void cancelAtTheFirstRunKeepsWaiting()
    {
        testing::TestDrive drive;
        FirstRunAnswer answer;
        answer.tryCancelFirst = true;
        kartix* w = start();
        // One refusal gives one message; the same callback then fills in the boxes and confirms,
        // so the run still ends with archive 001.
        QCOMPARE(answer.cancelMessages.size(), 1);
        QCOMPARE(answer.cancelMessages[0].text, QStringLiteral("E' obbligatorio creare almeno uno schedario"));
        QCOMPARE(store::CurrentArchive::instance().number(), QStringLiteral("001"));
        QVERIFY(labelText(w, "stabili").startsWith(QStringLiteral("001 Clienti")));
    }

    void unreadableDirectoryIsNoFirstRun()
    {
        // The extension file cannot be opened (a folder in its place): the user is told, archive 001 opens,
        // and the creation window, which cannot be left without creating, is not shown.
        testing::TestDrive drive;
        FirstRunAnswer answer;
        store::OpenDirectory();
        store::ArchiveDefinition def = store::ArchiveDefinition::blank();
        def.Name.set(QStringLiteral("Clienti"));
        def.Number.set(QStringLiteral("001"));
        platform::putRecord(store::DirectoryChannel, 1, def);
        // The channels are closed before the extension file is removed, since Windows does not
        // delete a file that is held open.
        RecordChannels::closeAll();
        QFile::remove(drive.data(QStringLiteral("brvsch.tt2")));
        QVERIFY(QDir().mkpath(drive.data(QStringLiteral("brvsch.tt2"))));

        kartix* w = start();
        // Lets pending events run, so that a creation window opened with a delay would be seen
        // before the check below.
        QTest::qWait(20);
        QVERIFY(!answer.sawWindow());
        const auto shown = platform::MessageScript::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QVERIFY(shown[0].text.contains(QStringLiteral("brvsch.tt2")));
        QVERIFY(labelText(w, "stabili").startsWith(QStringLiteral("001 Clienti")));
        QVERIFY(RecordChannels::path(store::CardChannel).endsWith(QStringLiteral("brv001.dat")));
        QCOMPARE(drive.bytes(QStringLiteral("brvsch.chk")), QByteArray("brv\r\n"));  // the lost marker
    }

    void endOfWork_data()
    {
        QTest::addColumn<platform::Answer>("answer");
        QTest::addColumn<bool>("ends");
        QTest::newRow("no") << platform::Answer::No << false;
        QTest::newRow("yes") << platform::Answer::Yes << true;
    }
    void endOfWork()
    {
        QFETCH(platform::Answer, answer);
        QFETCH(bool, ends);
        testing::TestDrive drive;
        FirstRunAnswer first;
        kartix* w = start();
        platform::MessageScript::clear();

        // Queued before the trigger, because the question is asked and answered inside trigger().
        platform::MessageScript::answer(answer);
        w->findChild<QAction*>(QStringLiteral("t_fin"))->trigger();
        const auto shown = platform::MessageScript::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Sei proprio sicuro?"));
        QCOMPARE(shown[0].title, QStringLiteral("Fine lavoro"));
        QCOMPARE(shown[0].icon, platform::Icon::Question);
        QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
        QCOMPARE(drive.ended(), ends);
        // "No" must leave all six channels open and "Yes" must close all six, hence the comparison
        // with the opposite of ends.
        for (int ch : {store::CardChannel, store::SortIndexChannel, store::CardExtraChannel, store::HeaderChannel,
                       store::DirectoryChannel, store::DirectoryExtChannel})
            QCOMPARE(RecordChannels::isOpen(ch), !ends);
        // Holds for both rows: even after "Yes" the window is still on screen, and the end shows
        // only in the drive's state and the closed channels.
        QVERIFY(w->isVisible());
    }

    void closeBoxEndsWithoutAsking()
    {
        testing::TestDrive drive;
        FirstRunAnswer first;
        QPointer<kartix> w = start();
        platform::MessageScript::clear();
        w->close();
        QVERIFY(drive.ended());
        QCOMPARE(drive.endCode(), 0);
        QVERIFY(platform::MessageScript::shown().isEmpty());
        QVERIFY(!RecordChannels::isOpen(store::DirectoryChannel));
    }

    void closingTheMainWindowDuringTheFirstRunEnds()
    {
        testing::TestDrive drive;
        // Closes the main window while the creation window is still waiting. start() must return
        // all the same, or the checks below are never reached.
        testing::WhenShown closeMain(QStringLiteral("zefcrea"), [](QWidget*) { find(QStringLiteral("kartix"))->close(); });
        start();
        QVERIFY(drive.ended());
        // An abandoned first run leaves no marker file, whereas a completed one writes it.
        QVERIFY(!QFile::exists(drive.data(QStringLiteral("brvsch.chk"))));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_kartix.moc"
