// The backup window and its copies to a folder or the internal backup folder: the file sets, the picker,
// byte-for-byte copies, the refusals and failures, and the store's files closed while the window is open.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QPointer>
#include <QRadioButton>
#include <QTest>

#include "ExchangeFixtures.h"
#include "exchange/ExchangeWindows.h"
#include "exchange/ProductFiles.h"
#include "exchange/zefabak.h"
#include "platform/Form.h"
#include "platform/Paths.h"
#include "platform/RecordChannels.h"

using platform::Answer;
using platform::Icon;
using platform::MessageScript::answer;
using namespace extest;

namespace {

const QString Title = QStringLiteral("Copie di backup");

// True only with both channels open, so a plain !storeOpen() already holds when one of the two is
// closed.
bool storeOpen() { return platform::RecordChannels::isOpen(CardChannel) && platform::RecordChannels::isOpen(DirectoryChannel); }

}  // namespace

// Each window test makes its own TestDrive and opens an archive before the window, so there are
// store files to close and data to copy. The boxes shown are read with MessageScript::take(),
// which also empties the list: what a check finds came up after the previous take().
class TestZefabak : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests; the tests then open the windows by name ("zefabak", "zefarip").
    void initTestCase() { exchange::registerWindows(); }

    // The sets as a table: files of the data folder ("/" ends a folder), the selection, what is taken.
    void backupSets_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QStringList>("taken");
        // Mixed letter case, two spellings of one ".bak" name and two folders with names like the
        // program's. In the expected lists the order counts too, without regard to case:
        // "brv005.LAY" comes before "BRV005.TOT", and "brv017.005" before "brv1000.005" because
        // '0' sorts before '1'.
        const QStringList folder = {"brvsch.tot", "brvsch.tt2", "brvsch.chk", "brivola.gnr", "Brivola1.pdf",
                                    "BRV005.TOT", "brv005.dat", "brv005.LAY", "brv005p.001", "brv005l.001",
                                    "brv001.005", "brv017.005", "brv1000.005", "brv005.003", "brv005.005",
                                    "brv003.dat", "BRIVOLA.BAK", "brivola.bak", "sfondo1.bmp", "brvaz0.bak/",
                                    "brv005.sub/"};
        QTest::newRow("all files") << folder << true
                                   << QStringList{"brivola.gnr", "Brivola1.pdf", "brv001.005", "brv003.dat",
                                                  "brv005.003", "brv005.005", "brv005.dat", "brv005.LAY",
                                                  "BRV005.TOT", "brv005l.001", "brv005p.001", "brv017.005",
                                                  "brv1000.005", "brvsch.chk", "brvsch.tot", "brvsch.tt2"};
        // A file belongs to archive 005 as "brv005" with a non-numeric extension or as notes
        // ending in ".005", whatever the card number, four digits included. So "brv001.005" is
        // taken, while "brv005.003" is not: there 005 is the card and 003 the archive. The shared
        // "brvsch" files and "brv005p.001" stay out as well.
        QTest::newRow("archive 005 and its own notes") << folder << false
                                                       << QStringList{"brv001.005", "brv005.005", "brv005.dat",
                                                                      "brv005.LAY", "BRV005.TOT", "brv017.005",
                                                                      "brv1000.005"};
        // The prefix counts only at the start of the name ("x.brv" is out), and a ".bak" is left
        // out even when all files are asked for. No match gives an empty list, not an error.
        QTest::newRow("nothing of the program") << QStringList{"sfondo1.bmp", "x.brv", "brivola.bak"} << true
                                                << QStringList{};
    }
    void backupSets()
    {
        QFETCH(QStringList, entries);
        QFETCH(bool, all);
        QFETCH(QStringList, taken);
        QTemporaryDir dir;
        // Only the names matter to the choice, so every file gets the same one-byte content.
        for (const QString& e : entries) {
            if (e.endsWith(QLatin1Char('/')))
                QVERIFY(QDir(dir.path()).mkpath(e));
            else
                writeFile(dir.path() + QLatin1Char('/') + e, "x");
        }
        // The archive number is passed in both cases but has no effect with All: that row also
        // expects "brv003.dat" and "brv005.003".
        const auto selection = all ? exchange::FileSelection::All : exchange::FileSelection::OneArchive;
        QCOMPARE(exchange::CollectBackupFiles(dir.path(), selection, QStringLiteral("005")), taken);
    }

    void copiesByteForByteAndReopensTheArchive()
    {
        testing::TestDrive drive;
        openArchive(5);
        addCard({{"Rossi Mario"}});
        drive.write("brivola.gnr", "settings");
        // This name and the next form a pair: card 1 of archive 005, then card 5 of archive 003.
        // Only the first may go with archive 005 alone; both go with all files.
        drive.write("brv001.005", "notes");
        drive.write("brv005.003", "notes of card 5 of archive 003");
        drive.write("sfondo1.bmp", "BM");
        // The root of the test drive is what the window shows as c:, so this folder is picked
        // below as c:\Copie\marzo.
        QVERIFY(QDir(drive.root()).mkpath("Copie/marzo"));
        const QString destination = drive.root() + "/Copie/marzo";

        auto* w = openWindow<zefabak>("zefabak");
        QVERIFY(w);
        QVERIFY(!storeOpen());  // closed while the window is open
        QCOMPARE(perif(w), QStringLiteral("A:"));
        QVERIFY(option(w, "copia", 0)->isChecked() && option(w, "selcop", 0)->isChecked());
        QVERIFY(!visible(w, "pan") && !visible(w, "copi(3)"));

        choose(option(w, "copia", 3));
        // While the picker is open, "Continua" (3) takes the place of "Esci" (0) and of the copy
        // button (1), so no copy can be started before the folder is confirmed.
        QVERIFY(visible(w, "pan") && visible(w, "copi(3)") && !visible(w, "copi(0)") && !visible(w, "copi(1)"));
        QCOMPARE(w->findChild<QGroupBox*>("pan")->title(), QStringLiteral("Selezione cartella hard disk"));
        QCOMPARE(drives(w)->currentData().toChar(), QChar('c'));
        QCOMPARE(perif(w), QStringLiteral("c:\\"));
        openFolder(w, "Copie");
        QCOMPARE(perif(w), QStringLiteral("c:\\Copie"));
        openFolder(w, "marzo");
        QCOMPARE(w->findChild<QLabel*>("Label4")->text(), QStringLiteral("c:\\Copie\\marzo"));
        testing::clickCopi(w, 3);
        QVERIFY(!visible(w, "pan") && visible(w, "copi(0)") && visible(w, "copi(1)"));

        // "Solo lo schedario selezionato": archive 005's files and its own notes.
        choose(option(w, "selcop", 1));
        // Drops whatever was shown so far, so that entries 0 and 1 below are the question and the
        // closing box.
        platform::MessageScript::take();
        runCopy(w);
        const auto shown = platform::MessageScript::take();
        QCOMPARE(texts(shown), QStringList({"Sei proprio sicuro?", "Copia terminata"}));
        QCOMPARE(shown[0].title, Title);
        QCOMPARE(shown[1].icon, Icon::Exclamation);
        QCOMPARE(shown[1].title, Title);
        // One list serves for the log lines, the folder's contents and the bytes: five files of
        // archive 005 and one notes document. "brv005.003" and the "brvsch" files must be missing
        // from it.
        const QStringList names = {"brv001.005", "brv005.cat", "brv005.dat", "brv005.dte", "brv005.srt", "brv005.tot"};
        QStringList lines;
        for (const QString& n : names)
            lines << "Copio il file " + n;
        QCOMPARE(listLines(w), lines);
        QCOMPARE(QDir(destination).entryList(QDir::Files), names);
        for (const QString& n : names)
            QCOMPARE(readFile(destination + "/" + n), drive.bytes(n));

        // All files, a second time: each file of the first copy is overwritten, nothing is removed.
        writeFile(destination + "/brv005.dat", "older");
        writeFile(destination + "/altro.txt", "kept");
        choose(option(w, "selcop", 0));
        runCopy(w);
        QCOMPARE(platform::MessageScript::take().last().text, QStringLiteral("Copia terminata"));
        QCOMPARE(readFile(destination + "/brv005.dat"), drive.bytes("brv005.dat"));
        QCOMPARE(readFile(destination + "/altro.txt"), QByteArray("kept"));
        QCOMPARE(readFile(destination + "/brv005.003"), QByteArray("notes of card 5 of archive 003"));
        QCOMPARE(readFile(destination + "/brvsch.tot"), drive.bytes("brvsch.tot"));
        QVERIFY(!QFile::exists(destination + "/sfondo1.bmp"));
        // The files stay closed through both copies: it is leaving the window that opens them
        // again, not the end of a copy.
        QVERIFY(!storeOpen());

        testing::clickCopi(w, 0);
        QVERIFY(!platform::WindowRegistry::find("zefabak"));
        QVERIFY(storeOpen());
        // The path shows that archive 005, the one open before, has come back, and not just any
        // archive.
        QCOMPARE(platform::RecordChannels::path(CardChannel), drive.data("brv005.dat"));
    }

    void internalBackupFolder()
    {
        testing::TestDrive drive;
        openArchive(1);
        auto* w = openWindow<zefabak>("zefabak");
        choose(option(w, "copia", 2));
        QCOMPARE(perif(w), QStringLiteral("Cartella di backup di Brivola"));
        QVERIFY(!visible(w, "pan"));
        for (int round = 0; round < 2; ++round) {  // the second finds the folder in the data folder
            runCopy(w);
            QCOMPARE(platform::MessageScript::take().last().text, QStringLiteral("Copia terminata"));
        }
        const QString folder = drive.data("brvaz0.bak");
        // Still eight names after two rounds, five of archive 001 and three "brvsch" files: the
        // backup folder lies inside the folder being copied, yet is not copied into itself.
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 QStringList({"brv001.cat", "brv001.dat", "brv001.dte", "brv001.srt", "brv001.tot", "brvsch.chk",
                              "brvsch.tot", "brvsch.tt2"}));
        QCOMPARE(readFile(folder + "/brvsch.tt2"), drive.bytes("brvsch.tt2"));
        QCOMPARE(listLines(w).first(), QStringLiteral("Copio il file brv001.cat"));
    }

    void refusals()
    {
        testing::TestDrive drive;
        openArchive(1);
        // Points e: at a folder the test never makes, which is what renders the drive not ready.
        DriveTable table("E=" + drive.root() + "/non-montata");
        auto* w = openWindow<zefabak>("zefabak");

        // A drive that is not ready: back to c:.
        choose(option(w, "copia", 1));
        QCOMPARE(w->findChild<QGroupBox*>("pan")->title(), QStringLiteral("Selezione unità PenDrive USB"));
        QComboBox* list = drives(w);
        QStringList letters;
        for (int i = 0; i < list->count(); ++i)
            letters << list->itemData(i).toString();
        QCOMPARE(letters, QStringList({"a", "c", "e"}));
        list->setCurrentIndex(list->findData(QVariant(QChar('e'))));
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so
        // the signal is sent by hand.
        emit list->activated(list->currentIndex());
        const auto notReady = platform::MessageScript::take();
        QCOMPARE(texts(notReady), QStringList({"Periferica non pronta"}));
        QCOMPARE(notReady[0].icon, Icon::Critical);
        QCOMPARE(list->currentData().toChar(), QChar('c'));
        QCOMPARE(perif(w), QStringLiteral("c:\\"));

        // The data folder itself.
        openFolder(w, "redazu");
        openFolder(w, "brvsch");
        testing::clickCopi(w, 3);
        const auto before = snapshot(platform::Paths::dataFolder());
        runCopy(w);
        const auto refused = platform::MessageScript::take();
        QCOMPARE(refused.size(), 2);
        QVERIFY(refused[1].text.startsWith("La cartella dei dati del programma non può ricevere"));
        QCOMPARE(refused[1].icon, Icon::Critical);
        QVERIFY(listLines(w).isEmpty());
        QCOMPARE(snapshot(platform::Paths::dataFolder()), before);

        // "No" to the question copies nothing.
        pickFolder(w, {});
        // The answer is queued ahead of the click because the question comes up during it. A
        // single box then proves that nothing followed the "No".
        answer(Answer::No);
        testing::clickCopi(w, 1);
        QCOMPARE(platform::MessageScript::take().size(), 1);
        QVERIFY(listLines(w).isEmpty());
    }

    // A destination that is gone when the copy runs: a critical box with the count, never the success text.
    void failedCopy()
    {
        testing::TestDrive drive;
        openArchive(1);
        QVERIFY(QDir(drive.root()).mkpath("penna"));
        auto* w = openWindow<zefabak>("zefabak");
        pickFolder(w, {"penna"}, 5);
        // Removed only after it was picked, since the picker has to find it first. All eight files
        // then fail, the same five plus three that a full backup of archive 001 holds.
        QVERIFY(QDir(drive.root() + "/penna").removeRecursively());
        runCopy(w);
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[1].text.startsWith("Copia non riuscita: 8 file su 8 non sono stati copiati."),
                 qPrintable(shown[1].text));
        QVERIFY(shown[1].text.contains("brv001.cat: file o cartella inesistente"));
        QCOMPARE(shown[1].icon, Icon::Critical);
    }

    // Whenever the window goes, the store's files are open again: here another window of the program
    // became active.
    void closesOnDeactivationWithTheStoreOpen()
    {
        testing::TestDrive drive;
        openArchive(1);
        auto* w = openWindow<zefabak>("zefabak");
        QVERIFY(!storeOpen());
        // The window may be deleted or merely hidden when it closes. The QPointer turns null in
        // the first case, so both can be tested without touching a dead object.
        QPointer<zefabak> alive = w;
        platform::Form other(QStringLiteral("altra"));
        // This form lives on the stack, so Qt must not delete it on closing.
        other.setAttribute(Qt::WA_DeleteOnClose, false);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY(!alive || !alive->isVisible());
        QVERIFY(storeOpen());
    }

    // By keys, in the backup and the restore window alike: the arrows move among the media and choose the one
    // they reach without opening its picker; Space on the option, as a click, opens it. The drive list is browsed
    // with the arrows and read on Enter. Another medium chosen closes the picker with "Continua", and "Esci" and
    // the action show again.
    void mediaByKeys_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("backup") << "zefabak";
        QTest::newRow("restore") << "zefarip";
    }
    void mediaByKeys()
    {
        QFETCH(QString, window);
        testing::TestDrive drive;
        openArchive(1);
        DriveTable table("E=" + drive.root() + "/non-montata");
        // Opened through the base class and looked up by object names, so one body serves both
        // windows.
        auto* w = openWindow<platform::Form>(window);
        QVERIFY(w);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        auto* pan = w->findChild<QGroupBox*>("pan");
        // These two are not opposites: each asks for a definite state of the frame and all three
        // buttons, so a half-switched window satisfies neither.
        auto picker = [&] { return pan->isVisible() && visible(w, "copi(3)") && !visible(w, "copi(0)") && !visible(w, "copi(1)"); };
        auto noPicker = [&] { return !pan->isVisible() && !visible(w, "copi(3)") && visible(w, "copi(0)") && visible(w, "copi(1)"); };

        // Arrow keys start from the focused option, and focusWidget() is null unless the window is
        // active, hence the wait above.
        option(w, "copia", 0)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(option(w, "copia", 1)->isChecked());
        QCOMPARE(QApplication::focusWidget(), option(w, "copia", 1));
        QVERIFY(noPicker());
        QCOMPARE(perif(w), QStringLiteral("c:\\"));
        // The option is already checked, so Space emits clicked() but no toggled(): the picker has
        // to open on the click, not on the change of state.
        QTest::keyClick(option(w, "copia", 1), Qt::Key_Space);
        QVERIFY(picker());
        QCOMPARE(pan->title(), QStringLiteral("Selezione unità PenDrive USB"));

        // e: is not ready: passed by the arrows without a word, said on Enter.
        QComboBox* list = drives(w);
        // The list holds a, c and e with c current, so one Down reaches e. A plain QComboBox emits
        // activated() for arrow keys too, so browsing has to be told apart from choosing.
        list->setFocus(Qt::TabFocusReason);
        platform::MessageScript::take();
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentData().toChar(), QChar('e'));
        QVERIFY(platform::MessageScript::take().isEmpty());
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(texts(platform::MessageScript::take()), QStringList({"Periferica non pronta"}));
        QCOMPARE(list->currentData().toChar(), QChar('c'));

        // Sent straight to the option, as the drive list was given the focus before.
        QTest::keyClick(option(w, "copia", 1), Qt::Key_Down);
        QVERIFY(option(w, "copia", 2)->isChecked());
        QVERIFY(noPicker());
        QCOMPARE(perif(w), QStringLiteral("Cartella di backup di Brivola"));
        // The way back from 2 to 0 passes over the pen drive option, and its picker must stay
        // closed there too.
        QTest::keyClick(option(w, "copia", 2), Qt::Key_Up);
        QTest::keyClick(option(w, "copia", 1), Qt::Key_Up);
        QVERIFY(option(w, "copia", 0)->isChecked());
        QVERIFY(noPicker());
        // Lower case, unlike the "A:" the backup window shows when it opens; the comparison is
        // case-sensitive.
        QCOMPARE(perif(w), QStringLiteral("a:"));

        choose(option(w, "copia", 3));
        QVERIFY(picker());
        QCOMPARE(pan->title(), QStringLiteral("Selezione cartella hard disk"));
        choose(option(w, "copia", 0));
        QVERIFY(noPicker());
        QCOMPARE(perif(w), QStringLiteral("a:"));
    }
};

QTEST_MAIN(TestZefabak)
#include "tst_zefabak.moc"
