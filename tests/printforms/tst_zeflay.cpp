// The item layout window, driven through its named controls, with the bytes of ".lay", ".lxa" and ".lka"
// checked, its sample on the recording printer and its coordinate list in a PDF read back by pdftotext.
#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>

#include <chrono>
#include <semaphore>
#include <thread>

#include "../store/StoreFixtures.h"
#include "PrintFormFixtures.h"
#include "platform/AccessKeys.h"
#include "platform/Dialogs.h"
#include "platform/Form.h"
#include "platform/GuardedFile.h"
#include "platform/Printer.h"
#include "platform/WindowRegistry.h"
#include "printforms/CustomForm.h"
#include "printforms/PrintFormsWindows.h"
#include "printforms/zeflay.h"
#include "store/Globals.h"
#include "support/PeerPrograms.h"
#include "support/TestSupport.h"
#include "support/WindowFixtures.h"

using namespace store;
using platform::Answer;
using platform::PrintedItem;
using platform::arrayName;
using platform::MessageScript::take;
using printformtest::printedTexts;

namespace {

// The three files belong to archive 001, whose number is part of each name. The first holds the
// item layout, the second the mail subject followed by the mail body, the third the printed form.
// openArchive makes 001 current, so these are the names the window reads and writes until another
// archive is chosen.
const QString Lay = QStringLiteral("brv001.lay");
const QString Lxa = QStringLiteral("brv001.lxa");
const QString Lka = QStringLiteral("brv001.lka");
// Turns millimetres into print coordinates at 1440 to the inch, 25.4 mm being one inch. A position
// of 70 mm becomes 100800 / 25.4, about 3968.5.
constexpr double Mm = 1440.0 / 25.4;

// Archive 001 current (002 beside it) with the card fields given by number.
void openArchive(const QList<int>& fields = {1, 2, 4}) { printformtest::openArchiveWithFields(fields); }

// The 600 lines of a layout: every entry not placed, with the positions and plain-paper flag given.
QByteArray layoutBytes(const QMap<int, QByteArray>& positions = {}, const QByteArray& flag = "0")
{
    QByteArray out;
    for (int n = 1; n <= 100; ++n) {
        QByteArray position = positions.value(n, "000000");
        // Entry 99 has no position of its own: its first line carries the plain-paper flag. The
        // assignment comes after the lookup, so a position passed for 99 would be overridden by
        // the flag.
        if (n == 99)
            position = flag;
        // An entry is six lines: position, size, font name, bold, one more "0", and colour with a
        // leading space. The position is six characters, three for horizontal and three for
        // vertical millimetres, so "070015" means 70 across and 15 down.
        out += position + "\r\n9\r\nArial\r\n0\r\n0\r\n 0\r\n";
    }
    return out;
}

// The layout the window starts from when the archive has none, as "Conferma" writes it: entry 98 without
// size and font, entry 99 without font and bold, the plain-paper flag "000000".
QByteArray defaultLayoutBytes()
{
    // Built apart from layoutBytes because entries 98 and 99 differ in more than their first line.
    // Each entry still has six lines, blank ones included, since a dropped blank line would shift
    // the entries after it.
    QByteArray out;
    for (int n = 1; n <= 100; ++n)
        out += n == 98   ? QByteArray("000000\r\n\r\n\r\n0\r\n0\r\n 0\r\n")
               : n == 99 ? QByteArray("000000\r\n9\r\n\r\n\r\n0\r\n 0\r\n")
                         : QByteArray("000000\r\n9\r\nArial\r\n0\r\n0\r\n 0\r\n");
    return out;
}

// Line l (1 to 6) of entry n of the stored layout.
QByteArray layoutLine(const testing::TestDrive& drive, int n, int l)
{
    return drive.bytes(Lay).split('\n').value((n - 1) * 6 + l - 1).chopped(1);
}

// A readable form of one text element.
QByteArray oneTextForm()
{
    // A count line, then 500 slots of 11 lines, makes 1 + 5500 = 5501 lines. The slots beyond the
    // count are written too, because a form file has a fixed length. The count line is exactly 5
    // bytes, which the damaged-form rows rely on when they cut it off with mid(5).
    QByteArray form = " 1 \r\n";
    for (int i = 0; i < 500; ++i)
        form += i == 0 ? QByteArray("Mio\r\nArial\r\n 3 \r\n 5 \r\n 5 \r\n 0 \r\n 0 \r\n 0 \r\n 9 \r\n 0 \r\n 0 \r\n")
                       : QByteArray("\r\n\r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");
    return form;
}

zeflay* openWindow()
{
    // Set before opening, so a mode left behind by an earlier test cannot leak in. A test that
    // needs another mode must assign it after this call, or it is overwritten here.
    store::CallMode = 1;
    return testing::openActive<zeflay>(QStringLiteral("zeflay"));
}

QTableWidget* grid(QWidget* w) { return w->findChild<QTableWidget*>(QStringLiteral("elenco")); }
QLineEdit* coordinate(QWidget* w, int i) { return w->findChild<QLineEdit*>(arrayName(QStringLiteral("Text1"), i)); }
QCheckBox* bianca(QWidget* w) { return w->findChild<QCheckBox*>(QStringLiteral("bianca")); }
// The row is the item number, counted from 1, but the column counts from 0: description,
// horizontal, vertical, then font with size in brackets. The cell must exist, since its item is
// used without a check.
QString cell(QWidget* w, int row, int column) { return grid(w)->item(row - 1, column)->text(); }
void clickItem(QWidget* w, int item) { testing::clickRow(grid(w), item - 1); }
// The indices used below are 0 to leave without saving, 1 "Conferma", 2 clear the coordinates, 3
// default coordinates, 4 print the sample and 5 print the coordinate list. Buttons 2 to 5 ask a
// question first, so its answer must be queued before the click.
void command(QWidget* w, int index) { testing::clickButton(w, arrayName(QStringLiteral("indice"), index)); }

// Replaces the text with real key events, because QLineEdit reports typing through textEdited and
// a plain setText does not. The box passes through the empty state and then through each partial
// text, so handlers that follow each key see those too.
void retype(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

}  // namespace

// Each test starts with its own TestDrive and archive, writes the files it needs, and only then
// opens the window, because the files are read at opening. Message checks go through take(), which
// hands over what has been shown so far, so a test calls it at the point where it wants to know.
// Functions ending in _data supply the rows for the test of the same name.
class TestItemLayoutWindow : public QObject {
    Q_OBJECT
private slots:
    // The tests open windows and look them up by name, so the registration has to run before the
    // first of them. Qt Test calls this slot once, ahead of the others.
    void initTestCase() { printforms::registerWindows(); }

    void openingWithoutFiles()
    {
        testing::TestDrive drive;
        openArchive();
        zeflay* w = openWindow();
        QVERIFY(w);
        QVERIFY(take().isEmpty());
        QCOMPARE(w->windowTitle(), QStringLiteral("Definizione forma di stampa delle schede"));
        QCOMPARE(w->findChild<QGroupBox*>(QStringLiteral("nomcam"))->title(), QStringLiteral("."));
        QVERIFY(coordinate(w, 0)->text().isEmpty());
        QVERIFY(!bianca(w)->isChecked());
        QCOMPARE(grid(w)->rowCount(), 100);
        QCOMPARE(grid(w)->horizontalHeaderItem(0)->text(), QStringLiteral("Campo da stampare"));
        QCOMPARE(cell(w, 1, 0), QStringLiteral("Utilizzatore: intestazione"));
        // Item 22 is field 1, so field n sits at item 21 + n. With fields 1, 2 and 4 given, items
        // 22, 23 and 25 carry descriptions and item 24, for the absent field 3, reads "Non
        // definito". The description is padded to 40 characters, and the comparison includes the
        // padding.
        QCOMPARE(cell(w, 22, 0), QStringLiteral("Campo 1").leftJustified(40));
        QCOMPARE(cell(w, 24, 0), QStringLiteral("Non definito"));
        QCOMPARE(cell(w, 42, 0), QStringLiteral("Indirizzo e.mail"));
        // The three cells are joined to check them at once: "000" across, "000" down and "Arial
        // (9)".
        QCOMPARE(cell(w, 42, 1) + cell(w, 42, 2) + cell(w, 42, 3), QStringLiteral("000000Arial (9)"));
        QCOMPARE(cell(w, 43, 0), QString());
        for (const char* name : {"elenco", "nomcam", "Label1(0)", "Label1(1)", "Label1(2)", "Label1(3)", "Label1(4)",
                                 "Label1(5)", "Text1(0)", "Text1(1)", "car(0)", "car(1)", "Command3d5(0)",
                                 "Command3d5(1)", "bianca", "Command3d6", "Frame1", "Text2(0)", "Text2(1)", "Picture1",
                                 "xx_versione", "indice(0)", "indice(5)", "Image4(0)", "Image4(5)"})
            QVERIFY2(w->findChild<QWidget*>(QLatin1String(name)), name);
        QVERIFY(w->findChild<QWidget*>(QStringLiteral("Picture1"))->isHidden());
        QCOMPARE(platform::plainCaption(w->findChild<QAbstractButton*>(QStringLiteral("indice(3)"))->text()), QStringLiteral("Coordinate default"));

        // The default form was written at once; the layout files come only with "Conferma".
        const QByteArray form = drive.bytes(Lka);
        const QByteArrayList lines = form.split('\n');
        // The file ends with a line break, so splitting yields one empty piece more than there are
        // lines.
        QCOMPARE(lines.size(), printforms::FormFileLines + 1);
        QCOMPARE(lines[0], QByteArray(" 20 \r"));
        // Slots start after the count line and take 11 lines each, so slot 10 begins at 1 + 11 * 9
        // = 100 and its first line is the text. In the check below, slot 21 begins at 221 and its
        // third line is at 223.
        QCOMPARE(lines[1 + 11 * 9], QByteArray("Avviso di pagamento\r"));
        QCOMPARE(lines[1 + 11 * 20 + 2], QByteArray(" 0 \r"));  // slot 21 blank
        QVERIFY(!QFile::exists(drive.data(Lay)));
        QVERIFY(!QFile::exists(drive.data(Lxa)));

        command(w, 1);  // "Conferma"
        QCOMPARE(store::DialogResult, 1);
        // The check is repeated while events are processed, so it also holds if the window leaves
        // the registry only after the click has returned.
        QTRY_VERIFY(!platform::WindowRegistry::find(QStringLiteral("zeflay")));
        QCOMPARE(drive.bytes(Lay), defaultLayoutBytes());
        // Even with no mail text, the subject and the body are each written as an empty line.
        QCOMPARE(drive.bytes(Lxa), QByteArray("\r\n\r\n"));

        // The form written is read back at the next opening and left as it is.
        QVERIFY(openWindow());
        QCOMPARE(drive.bytes(Lka), form);
    }

    void damagedFormsAreReplacedOthersKept_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("replaced");
        const QByteArray kept = oneTextForm();
        // One good form and four broken ones. A cut at 200 bytes ends inside the slots; mid(5)
        // alone drops the count line, so the file starts with "Mio" where a number belongs; 501 is
        // one more than the 500 slots; the last has no bytes. In each broken case the default form
        // of 20 elements takes its place without a message.
        QTest::newRow("readable") << kept << false;
        QTest::newRow("ends early") << kept.left(200) << true;
        QTest::newRow("5500 lines") << kept.mid(5) << true;
        QTest::newRow("count 501") << QByteArray(" 501 \r\n") + kept.mid(5) << true;
        QTest::newRow("empty") << QByteArray() << true;
    }
    void damagedFormsAreReplacedOthersKept()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, replaced);
        testing::TestDrive drive;
        openArchive();
        drive.write(Lka, bytes);
        zeflay* w = openWindow();
        QVERIFY(w);
        QVERIFY(take().isEmpty());
        QCOMPARE(w->form().count, replaced ? 20 : 1);
        QCOMPARE(drive.bytes(Lka).startsWith(" 20 \r\n"), replaced);
        if (!replaced)
            QCOMPARE(drive.bytes(Lka), bytes);
    }

    void aFormThatCannotBeOpenedIsLeftAlone()
    {
        testing::TestDrive drive;
        openArchive();
        // A directory under the form's name exists but cannot be opened as a file. That is told
        // apart from a missing or damaged form: one critical message appears, the form in memory
        // stays empty, and no default is put in its place.
        QVERIFY(QDir().mkpath(drive.data(Lka)));
        zeflay* w = openWindow();
        QVERIFY(w);
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.contains(QStringLiteral("brv001.lka")));
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QVERIFY(QFileInfo(drive.data(Lka)).isDir());
        QCOMPARE(w->form().count, 0);
    }

    void aDefaultFormThatCannotBeSavedIsReported()
    {
        testing::TestDrive drive;
        openArchive();
        zeflay* w = nullptr;
        {
            // The limit lasts for this block, so just the opening runs under it. 5501 lines need
            // at least 11002 bytes for their line ends alone, well over 4096, so the write fails
            // part of the way. The checks below then require that no partial file is left.
            testing::FileSizeLimit full(4096);  // the form's 5501 lines do not fit
            w = openWindow();
        }
        QVERIFY(w);
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.contains(QStringLiteral("brv001.lka")));
        QVERIFY(!QFile::exists(drive.data(Lka)));
        QCOMPARE(w->form().count, 20);  // the window works with the default form all the same
    }

    void aFormAnotherCopyStoresMeanwhileIsKept()
    {
        // Another copy holds the form's turn while this window opens on an archive without a form, and
        // stores its own form before letting go: the window takes that form and writes no default over it.
        testing::TestDrive drive;
        openArchive();
        const QByteArray theirs = oneTextForm();
        // Starts at zero, so acquire() blocks until the thread has the turn and calls release().
        // Without it the window could open first, find no form and write the default, and the test
        // would depend on timing.
        std::binary_semaphore taken(0);
        std::thread other([&] {
            platform::FileTurn turn(drive.data(Lka));
            taken.release();
            // Keeps the turn long enough for the window to reach the form while it is still held.
            // The write follows while the turn is in force, and the turn ends with the lambda.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            turn.write(theirs);
        });
        taken.acquire();
        zeflay* w = openWindow();
        // Joined before the first check, because a failing QVERIFY returns from the function, and
        // destroying a thread that is still joinable ends the program.
        other.join();
        QVERIFY(w);
        QVERIFY(take().isEmpty());
        QCOMPARE(w->form().count, 1);
        QCOMPARE(drive.bytes(Lka), theirs);
    }

    void typingBeforeAnyClickStoresNothing()
    {
        testing::TestDrive drive;
        openArchive();
        zeflay* w = openWindow();
        QVERIFY(w);
        grid(w)->setFocus();  // the grid taking the focus chooses no item either
        // The digits go into the boxes, but no item is chosen to receive them. The saved layout
        // must therefore equal the untouched default, byte for byte.
        QTest::keyClicks(coordinate(w, 0), QStringLiteral("5"));
        QTest::keyClicks(coordinate(w, 1), QStringLiteral("7"));
        command(w, 1);
        QCOMPARE(drive.bytes(Lay), defaultLayoutBytes());
    }

    void typedCoordinatesFollowEachKey()
    {
        testing::TestDrive drive;
        openArchive();
        zeflay* w = openWindow();
        QVERIFY(w);
        clickItem(w, 22);
        QCOMPARE(w->findChild<QGroupBox*>(QStringLiteral("nomcam"))->title(), QStringLiteral("Campo 1").leftJustified(40));
        QCOMPARE(coordinate(w, 0)->text(), QStringLiteral("000"));
        QCOMPARE(w->focusWidget(), coordinate(w, 0));
        // The grid and the layout get the padded "005" at once, while the box keeps the raw "5".
        // That is why the next key turns it into "50" and so "050"; padding the box during typing
        // would have made it "0050".
        retype(coordinate(w, 0), QStringLiteral("5"));
        QCOMPARE(cell(w, 22, 1), QStringLiteral("005"));
        // The layout is indexed by item number, and the second index counts the six lines of the
        // entry from 0, so [22][0] is the position of item 22.
        QCOMPARE(w->layout()[22][0], QStringLiteral("005000"));
        QTest::keyClick(coordinate(w, 0), Qt::Key_0);
        QCOMPARE(cell(w, 22, 1), QStringLiteral("050"));
        QTest::keyClick(coordinate(w, 0), Qt::Key_Return);  // Enter moves to the vertical box
        QCOMPARE(w->focusWidget(), coordinate(w, 1));
        QCOMPARE(coordinate(w, 0)->text(), QStringLiteral("050"));
        // A negative value is padded on the left as text, giving "0-5" in the grid and in the
        // file. The box shows the same number as "-05" once it loses the focus, so the two
        // notations differ on purpose of the check below.
        retype(coordinate(w, 1), QStringLiteral("-5"));
        QCOMPARE(cell(w, 22, 2), QStringLiteral("0-5"));
        grid(w)->setFocus();  // leaving the box shows the value again
        QCOMPARE(coordinate(w, 1)->text(), QStringLiteral("-05"));
        QCOMPARE(w->layout()[22][0], QStringLiteral("0500-5"));
        command(w, 1);
        QCOMPARE(layoutLine(drive, 22, 1), QByteArray("0500-5"));
    }

    void aHandMadePositionKeepsItsOtherHalf_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("saved");
        // Editing one half rewrites the position as six characters and keeps the other half, taken
        // from the first or last three characters. A short value serves for both: "7" keeps 007
        // across, "12" keeps 012 down. In "07099015" the first three give 070, and the surplus
        // characters are gone after saving.
        QTest::newRow("short, vertical") << QByteArray("7") << 1 << "20" << QByteArray("007020");
        QTest::newRow("short, horizontal") << QByteArray("12") << 0 << "30" << QByteArray("030012");
        QTest::newRow("long, vertical") << QByteArray("07099015") << 1 << "20" << QByteArray("070020");
        QTest::newRow("six, vertical") << QByteArray("070015") << 1 << "20" << QByteArray("070020");
    }
    void aHandMadePositionKeepsItsOtherHalf()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(QByteArray, saved);
        testing::TestDrive drive;
        openArchive();
        drive.write(Lay, layoutBytes({{22, stored}}));
        zeflay* w = openWindow();
        QVERIFY(w);
        clickItem(w, 22);
        retype(coordinate(w, box), typed);
        command(w, 1);
        QCOMPARE(layoutLine(drive, 22, 1), saved);
    }

    void coordinateDefault_data()
    {
        QTest::addColumn<int>("callMode");
        QTest::addColumn<bool>("placed");
        QTest::newRow("from the menu") << 1 << true;
        QTest::newRow("another CallMode") << 2 << false;
    }
    void coordinateDefault()
    {
        QFETCH(int, callMode);
        QFETCH(bool, placed);
        testing::TestDrive drive;
        openArchive({1, 2, 4});
        QByteArrayList lines = layoutBytes({{1, "050050"}, {96, "123456"}}, "1").split('\n');
        // The list is flat, so indices 3 and 5 are the fourth and sixth lines of entry 1. The
        // carriage return has to be put back by hand, since the split removed just the line feed.
        lines[3] = "1\r";     // entry 1 bold
        lines[5] = " 255\r";  // and red
        const QByteArray stored = lines.join('\n');
        drive.write(Lay, stored);
        zeflay* w = openWindow();
        QVERIFY(w);
        QVERIFY(bianca(w)->isChecked());
        // Changed after opening, because openWindow sets it to 1. The question is asked in both
        // modes, but in mode 2 a "Yes" must leave the layout as it was stored.
        store::CallMode = callMode;
        platform::MessageScript::answer(Answer::Yes);
        command(w, 3);
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Confermi?"));
        QCOMPARE(shown[0].title, QStringLiteral("Calcolo automatico coordinate"));
        QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
        QVERIFY(bianca(w)->isChecked());
        command(w, 1);
        if (!placed) {
            QCOMPARE(drive.bytes(Lay), stored);
            return;
        }
        QByteArray expected;
        for (int n = 1; n <= 100; ++n) {
            // Defined fields are placed at 70 mm across, starting 15 mm down in steps of 5. Item
            // 24 has no field and uses up no step, so item 25 gets 25 and not 30. Entry 1 loses
            // its position 050050.
            QByteArray position = n == 22 ? "070015" : n == 23 ? "070020" : n == 25 ? "070025" : "000000";
            // The default placement stops at entry 95: entry 96 keeps its hand-made position and
            // entry 99 its flag.
            if (n == 96)
                position = "123456";
            if (n == 99)
                position = "1";
            // Entries 1 to 95 are reset with the colour "0", without the leading space, while
            // those after them keep the " 0" read from the file. Entry 1 is thereby no longer bold
            // or red.
            expected += position + "\r\n9\r\nArial\r\n0\r\n0\r\n" + (n <= 95 ? "0" : " 0") + "\r\n";
        }
        // Comparing lists of lines makes a failure name the index of the first line that differs;
        // dividing it by 6 gives the entry, counted from 0.
        QCOMPARE(drive.bytes(Lay).split('\n'), expected.split('\n'));
    }

    void clearAll()
    {
        testing::TestDrive drive;
        openArchive();
        drive.write(Lay, layoutBytes({{22, "070015"}}, "1"));
        zeflay* w = openWindow();
        QVERIFY(w);
        clickItem(w, 22);
        platform::MessageScript::answer(Answer::No);
        command(w, 2);
        // Answering "No" must leave the grid alone; the same click with "Yes" then shows that the
        // answer makes the difference.
        QCOMPARE(take().value(0).title, QStringLiteral("Azzeramento coordinate"));
        QCOMPARE(cell(w, 22, 1), QStringLiteral("070"));

        platform::MessageScript::answer(Answer::Yes);
        command(w, 2);
        QCOMPARE(cell(w, 22, 1), QStringLiteral("000"));
        QVERIFY(!bianca(w)->isChecked());
        // No item is selected now; the boxes keep what they showed and typing in them stores nothing.
        QCOMPARE(coordinate(w, 0)->text(), QStringLiteral("070"));
        retype(coordinate(w, 0), QStringLiteral("44"));
        QCOMPARE(cell(w, 22, 1), QStringLiteral("000"));
        command(w, 1);
        // Every entry not placed, entry 98 without its size, the flag "0" as the unticked box wrote it.
        QByteArray expected;
        for (int n = 1; n <= 100; ++n)
            expected += QByteArray(n == 99 ? "0" : "000000") + (n == 98 ? "\r\n\r\n" : "\r\n9\r\n") +
                        "Arial\r\n0\r\n0\r\n 0\r\n";
        QCOMPARE(drive.bytes(Lay).split('\n'), expected.split('\n'));
    }

    void annullaKeepsTheFiles()
    {
        testing::TestDrive drive;
        openArchive();
        const QByteArray stored = layoutBytes({{22, "070015"}});
        drive.write(Lay, stored);
        drive.write(Lxa, "Oggetto\r\nTesto\r\n");
        zeflay* w = openWindow();
        QVERIFY(w);
        clickItem(w, 22);
        retype(coordinate(w, 0), QStringLiteral("99"));
        bianca(w)->click();
        w->findChild<QLineEdit*>(QStringLiteral("Text2(0)"))->setText(QStringLiteral("Altro"));
        // Reset first, so the 1 checked after the click must come from leaving the window and not
        // from an earlier test.
        store::DialogResult = 0;
        command(w, 0);
        QCOMPARE(store::DialogResult, 1);
        QTRY_VERIFY(!platform::WindowRegistry::find(QStringLiteral("zeflay")));
        QCOMPARE(drive.bytes(Lay), stored);
        QCOMPARE(drive.bytes(Lxa), QByteArray("Oggetto\r\nTesto\r\n"));

        // Opening again shows that the grid and the mail boxes are filled from the files and that
        // nothing of the abandoned edits has survived in memory.
        w = openWindow();
        QVERIFY(w);
        QCOMPARE(cell(w, 22, 1), QStringLiteral("070"));
        QCOMPARE(w->findChild<QLineEdit*>(QStringLiteral("Text2(0)"))->text(), QStringLiteral("Oggetto"));
        QCOMPARE(w->findChild<QPlainTextEdit*>(QStringLiteral("Text2(1)"))->toPlainText(), QStringLiteral("Testo"));
    }

    void mailTextIsSavedWithTheLayout()
    {
        testing::TestDrive drive;
        openArchive();
        // The first line is the subject and the rest is the body. Outer spaces of the subject and
        // trailing ones of "Firma" are dropped, while the empty line between the paragraphs is
        // kept. The body ends without a line break in the box, and saving writes CR LF after each
        // line.
        drive.write(Lxa, "  Avviso  \r\nRiga uno\r\n\r\nFirma  \r\n");
        zeflay* w = openWindow();
        QVERIFY(w);
        auto* subject = w->findChild<QLineEdit*>(QStringLiteral("Text2(0)"));
        auto* body = w->findChild<QPlainTextEdit*>(QStringLiteral("Text2(1)"));
        QCOMPARE(subject->text(), QStringLiteral("Avviso"));
        QCOMPARE(body->toPlainText(), QStringLiteral("Riga uno\n\nFirma"));
        QTest::keyClick(subject, Qt::Key_Return);  // Enter moves to the body
        QCOMPARE(w->focusWidget(), body);
        body->moveCursor(QTextCursor::End);
        // Enter has two meanings here: in the subject it moves on to the body, in the body it
        // starts a new line. The cursor is sent to the end first so that the new line follows
        // "Firma".
        QTest::keyClick(body, Qt::Key_Return);
        QTest::keyClicks(body, QStringLiteral("Ufficio"));
        command(w, 1);
        QCOMPARE(drive.bytes(Lxa), QByteArray("Avviso\r\nRiga uno\r\n\r\nFirma\r\nUfficio\r\n"));
    }

    void aFailedSaveKeepsTheWindowOpen()
    {
        testing::TestDrive drive;
        openArchive();
        QVERIFY(QDir().mkpath(drive.data(Lay)));  // the layout file cannot be written
        // A QPointer turns null when the window is destroyed, so the later checks can tell an open
        // window from a deleted one without touching a dangling pointer.
        QPointer<zeflay> w = openWindow();
        QVERIFY(w);
        clickItem(w, 22);
        retype(coordinate(w, 0), QStringLiteral("70"));
        store::DialogResult = 0;
        command(w, 1);
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.contains(QStringLiteral("brv001.lay")));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QVERIFY(w && w->isVisible());
        // The result stays 0 because the save failed. The window also keeps the typed 070, so the
        // user can try again.
        QCOMPARE(store::DialogResult, 0);
        QCOMPARE(cell(w, 22, 1), QStringLiteral("070"));

        // With the directory gone the same command succeeds, and the value typed before the
        // failure is the one stored.
        QVERIFY(QDir().rmdir(drive.data(Lay)));
        command(w, 1);
        QTRY_VERIFY(!w);
        QCOMPARE(layoutLine(drive, 22, 1), QByteArray("070000"));
    }

    void fontAndColour()
    {
        testing::TestDrive drive;
        openArchive();
        zeflay* w = openWindow();
        QVERIFY(w);
        auto* car0 = w->findChild<QLabel*>(QStringLiteral("car(0)"));
        // Nothing happens before an item is chosen.
        testing::clickButton(w, QStringLiteral("Command3d5(0)"));
        // An empty list means that no dialog was opened, which is stronger than finding the layout
        // unchanged.
        QVERIFY(platform::DialogScript::take().isEmpty());

        clickItem(w, 23);
        // An empty answer stands for a cancelled dialog. Both dialogs do open, as the recorded
        // names and titles show, yet the entry keeps its six default values.
        platform::DialogScript::answerFont(std::nullopt);
        testing::clickButton(w, QStringLiteral("Command3d5(0)"));
        platform::DialogScript::answerColour(std::nullopt);
        testing::clickButton(w, QStringLiteral("Command3d5(1)"));
        QCOMPARE(platform::DialogScript::take(), QStringList({"font", "colour"}));
        QCOMPARE(platform::DialogScript::takeTitles(),
                 QStringList({"Seleziona il tipo di carattere", "Seleziona il colore"}));
        QCOMPARE(w->layout()[23], (printforms::LayoutEntry{"000000", "9", "Arial", "0", "0", " 0"}));

        platform::FontChoice chosen;
        // The outer spaces test that the name is trimmed before it is stored and shown. The size
        // keeps its fraction as "10.5" and bold becomes "1".
        chosen.name = QStringLiteral(" Courier New ");
        chosen.size = 10.5;
        chosen.bold = true;
        platform::DialogScript::answerFont(chosen);
        testing::clickButton(w, QStringLiteral("Command3d5(0)"));
        platform::DialogScript::answerColour(QColor(255, 0, 0));
        testing::clickButton(w, QStringLiteral("Command3d5(1)"));
        // The colour is stored as a decimal number with a leading space, red being the lowest
        // byte: QColor(255, 0, 0) gives " 255".
        QCOMPARE(w->layout()[23], (printforms::LayoutEntry{"000000", "10.5", "Courier New", "1", "0", " 255"}));
        QCOMPARE(cell(w, 23, 3), QStringLiteral("Courier New (10.5)"));
        QCOMPARE(car0->text(), QStringLiteral("Courier New"));
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("car(1)"))->palette().color(QPalette::Window), QColor(255, 0, 0));
        // A later cancel keeps the colour chosen.
        platform::DialogScript::answerColour(std::nullopt);
        testing::clickButton(w, QStringLiteral("Command3d5(1)"));
        QCOMPARE(w->layout()[23][5], QStringLiteral(" 255"));
    }

    void designerOpensBesideTheWindow()
    {
        testing::TestDrive drive;
        openArchive();
        zeflay* w = openWindow();
        QVERIFY(w);
        testing::clickButton(w, QStringLiteral("Command3d6"));
        QVERIFY(take().isEmpty());
        QVERIFY(platform::WindowRegistry::find(QStringLiteral("zeflyy")));
        QVERIFY(platform::WindowRegistry::find(QStringLiteral("zeflay")));
    }

    void anotherArchiveClosesTheWindowUnwritten()
    {
        testing::TestDrive drive;
        openArchive();
        QPointer<zeflay> w = openWindow();
        QVERIFY(w);
        clickItem(w, 22);
        retype(coordinate(w, 0), QStringLiteral("70"));
        store::DialogResult = 0;
        // Changing the archive closes the window by itself. The typed 070 must reach neither the
        // old archive's layout nor that of archive 002, where it would be written under the wrong
        // number.
        testing::makeCurrent(2);
        QTRY_VERIFY(!w);
        QCOMPARE(store::DialogResult, 1);
        QVERIFY(!QFile::exists(drive.data(Lay)));
        QVERIFY(!QFile::exists(drive.data(QStringLiteral("brv002.lay"))));
    }

    // ---- the printouts

    void sample_data()
    {
        QTest::addColumn<QByteArray>("flag");
        QTest::addColumn<bool>("withForm");
        QTest::newRow("plain paper") << QByteArray("1") << true;
        QTest::newRow("pre-printed") << QByteArray("0") << false;
    }
    void sample()
    {
        QFETCH(QByteArray, flag);
        QFETCH(bool, withForm);
        testing::TestDrive drive;
        openArchive();
        // Items 22 and 23 start at the same place, so the move of item 23 to 30 mm down can be
        // seen. Item 25 has 15 mm down but 0 across, and it is left out of the sample.
        QByteArray stored = layoutBytes({{22, "070015"}, {23, "070015"}, {24, "0-5015"}, {25, "000015"}}, flag);
        drive.write(Lay, stored);
        // Landscape beforehand lets the test see both things: the job itself runs in portrait, and
        // the earlier orientation is back afterwards.
        platform::setPrinterOrientation(platform::Orientation::Landscape);
        zeflay* w = openWindow();
        QVERIFY(w);
        clickItem(w, 23);
        retype(coordinate(w, 1), QStringLiteral("30"));  // not saved, printed all the same

        platform::MessageScript::answer(Answer::No);
        command(w, 4);
        QCOMPARE(take().value(0).title, QStringLiteral("Stampa esempio"));
        QVERIFY(platform::PrintRecording::jobs().isEmpty());

        platform::MessageScript::answer(Answer::Yes);
        command(w, 4);
        const auto jobs = platform::PrintRecording::jobs();
        QCOMPARE(jobs.size(), 1);
        const auto& job = jobs[0];
        QCOMPARE(job.orientation, platform::Orientation::Portrait);
        QCOMPARE(job.pages, 1);
        QVERIFY(job.ended);
        QCOMPARE(platform::printerOrientation(), platform::Orientation::Landscape);
        QStringList expected;
        // The texts of the form are printed just when the plain-paper flag is set; pre-printed
        // paper already has them. The placed items follow, each shown by its number.
        if (withForm)
            expected << "Avviso di pagamento" << "Data" << "Egr.Sig./Spett." << "Condominio" << "Beneficiario"
                     << "Riferimenti" << "Importi" << "Scadenza" << "Commissioni/spese" << "Importo complessivo";
        expected << "22" << "23";
        QCOMPARE(printedTexts(job), expected);
        // The last item printed is the "23" of item 23, at 70 mm across and the unsaved 30 mm
        // down. QCOMPARE allows for rounding in doubles, so the converted values need not match
        // bit for bit.
        const PrintedItem& item = job.items.last();
        QCOMPARE(item.x1, 70 * Mm);
        QCOMPARE(item.y1, 30 * Mm);
        QCOMPARE(item.font.name, QStringLiteral("Arial"));
        QCOMPARE(item.font.size, 9.0);
    }

    void coordinateListTitles_data()
    {
        QTest::addColumn<int>("callMode");
        QTest::addColumn<QString>("title");
        QTest::newRow("from the menu") << 1 << "Elenco coordinate avviso di pagamento";
        QTest::newRow("2") << 2 << "Elenco coordinate ricevuta versamento";
    }
    void coordinateListTitles()
    {
        QFETCH(int, callMode);
        QFETCH(QString, title);
        testing::TestDrive drive;
        openArchive();
        zeflay* w = openWindow();
        QVERIFY(w);
        // The title is chosen from the mode in force at the click, so it is enough to change it
        // after opening.
        store::CallMode = callMode;
        platform::MessageScript::answer(Answer::Yes);
        command(w, 5);
        QCOMPARE(take().value(0).title, QStringLiteral("Stampa coordinate"));
        const auto jobs = platform::PrintRecording::jobs();
        QCOMPARE(jobs.size(), 1);
        QVERIFY(printedTexts(jobs[0]).contains(title));
        QVERIFY(printedTexts(jobs[0]).contains(QStringLiteral("42")));
    }

    void coordinateListThroughPdf()
    {
        testing::TestDrive drive;
        openArchive();
        drive.write(Lay, layoutBytes({{22, "070015"}, {23, "0-5120"}}));
        drive.write(QStringLiteral("brvsch.int"), "Studio Rossi\r\nVia Roma 1\r\n");
        zeflay* w = openWindow();
        QVERIFY(w);
        const QString pdf = drive.root() + QStringLiteral("/coordinate.pdf");
        // Must be set before the command, which creates the print job. The path is captured by
        // value because the factory can be called after this function's local variables are gone.
        platform::Printer::setBackendFactory([pdf] { return platform::makePdfBackend(pdf); });
        platform::MessageScript::answer(Answer::Yes);
        command(w, 5);
        QVERIFY(QFileInfo(pdf).size() > 0);

        const auto read = testing::pdfText(pdf);
        // A missing pdftotext makes the test fail with a hint and not skip, so a machine without
        // it cannot pass unnoticed.
        QVERIFY2(read, "pdftotext (poppler-utils) is missing or failed: run scripts/setup");
        const QString text = *read;
        // pdftotext ends each page with a form feed, so the piece after the last one is empty and
        // is skipped.
        const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QVERIFY2(!pages.isEmpty(), qPrintable(text));
        const QString& first = pages[0];
        for (const char* expected : {"Elenco coordinate avviso di pagamento", "Archivio 001", "Studio Rossi", "Campo",
                                     "Descrizione", "Orizzontale", "Verticale", "Carattere",
                                     "Utilizzatore: intestazione", "Stampato in data 07/03/2004 - Pagina 1"})
            QVERIFY2(first.contains(QString::fromUtf8(expected)), expected);
        // Returns the first line on any page that contains the label, with runs of spaces reduced
        // to one so that column widths do not matter, or an empty string if there is none. "Campo
        // 1" would also match "Campo 10", which is no problem with fields 1, 2 and 4.
        auto row = [&text](const QString& label) {
            for (const QString& line : text.split(QLatin1Char('\n')))
                if (line.contains(label))
                    return line.simplified();
            return QString();
        };
        QCOMPARE(row(QStringLiteral("Campo 1")), QStringLiteral("22 Campo 1 70 15 Arial (9)"));
        QCOMPARE(row(QStringLiteral("Campo 2")), QStringLiteral("23 Campo 2 120"));  // 0-5 reads 0: blank
        // Item 42 has the position 000000, so its row shows just the number and the description;
        // the zeros and the font are left blank.
        QCOMPARE(row(QStringLiteral("Indirizzo e.mail")), QStringLiteral("42 Indirizzo e.mail"));
        QVERIFY(text.contains(QStringLiteral("Non definito")));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestItemLayoutWindow)
#include "tst_zeflay.moc"
