// The archive selection window, driven through its grid and buttons, and the archive list it is built on.
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "StoreFixtures.h"
#include "platform/AccessKeys.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Form.h"
#include "platform/Printer.h"
#include "platform/Program.h"
#include "platform/WindowRegistry.h"
#include "store/ArchiveList.h"
#include "store/CurrentArchive.h"
#include "store/Globals.h"
#include "store/StoreWindows.h"
#include "store/zefselazi.h"
#include "support/TestSupport.h"

using namespace store;
using platform::MessageScript::answer;
using platform::Orientation;
using platform::PrintRecording::jobs;

namespace {

// Kept as the raw number and passed through platform::legacyColour wherever it is compared with a
// cell's background, so the listing and sorting tests check the same colour.
constexpr qint64 Highlight = 12640511;

// Writes slot n of the open directory: an archive with that name and description, or the given Number text.
void setSlot(int n, const QString& name, const QString& description, const QString& number = {})
{
    // Both records start from their blank form, so a field not set here keeps its blank value and
    // not leftovers from an earlier write.
    ArchiveDefinition def = ArchiveDefinition::blank();
    def.Name.set(name);
    // A null QString, the default, gives the slot its own number; an empty but non-null text would
    // be written as it stands.
    def.Number.set(number.isNull() ? ArchiveNumber(n) : number);
    ArchiveDefinitionExt ext = ArchiveDefinitionExt::blank();
    ext.Description.set(description);
    ext.Marker = ArchiveDefinitionExt::Initialised;
    // The definition and its extension sit in two channels under the same slot number, so both
    // writes must use n or the name and the description would belong to different archives.
    platform::putRecord(DirectoryChannel, n, def);
    platform::putRecord(DirectoryExtChannel, n, ext);
}

// Shows the window as its caller does: the answer waited for is 9999.
zefselazi* openWindow()
{
    // Must come before the window is shown. The tests then tell an untouched answer (still 9999)
    // from 0, left by closing without a choice, and from an archive number.
    DialogResult = 9999;
    // The cast gives null if the registry returns nothing or a form of another class.
    return qobject_cast<zefselazi*>(platform::WindowRegistry::show(QStringLiteral("zefselazi")));
}

// The lookup goes by object name and the helpers below use the result unchecked, so the window
// must still be alive when they are called.
QTableWidget* grid(QWidget* w) { return w->findChild<QTableWidget*>(QStringLiteral("elenco")); }

// Clicks a row while a caller waits for the window's answer, as the archive selector does; the answer.
int chooseRow(zefselazi* w, int row)
{
    // waitForAnswer blocks, so the click has to be queued first and runs once the wait is
    // processing events. With w as the timer's context, the click is dropped if the window is
    // destroyed before it.
    QTimer::singleShot(0, w, [w, row] { testing::clickRow(grid(w), row); });
    return platform::Program::waitForAnswer(w);
}

// A position without an item reads as empty text, so callers can't tell it from an item whose text
// is empty.
QString cell(QWidget* w, int row, int column)
{
    const QTableWidgetItem* item = grid(w)->item(row, column);
    return item ? item->text() : QString();
}

// Trimming removes the padding of the listed texts (40 characters for a name, 30 for a
// description), so tests can compare with the bare words.
QStringList column(QWidget* w, int c)
{
    QStringList texts;
    for (int r = 0; r < grid(w)->rowCount(); ++r)
        texts << cell(w, r, c).trimmed();
    return texts;
}

// Appends empty texts up to the given number of rows: 4 codes with rows 25 give 21 empty entries.
// A list that is already longer comes back uncut.
QStringList padded(const QStringList& texts, int rows)
{
    QStringList out = texts;
    while (out.size() < rows)
        out << QString();
    return out;
}

// The texts a printed job shows that are one of `wanted`, in the order they were printed.
QStringList printed(const platform::PrintedJob& job, const QStringList& wanted)
{
    // The whole trimmed text has to match, so "Soci 2005" does not count as "Soci". Repeated texts
    // are kept, which lets a row printed twice show up.
    QStringList out;
    for (const platform::PrintedItem& i : job.items)
        if (i.kind == platform::PrintedItem::Text && wanted.contains(i.text.trimmed()))
            out << i.text.trimmed();
    return out;
}

}  // namespace

// Qt Test runs the private slots and feeds each X() from its X_data() where there is one.
// CurrentArchive and DialogResult outlive a single test, so a test sets the state it later
// compares instead of relying on the one before it.
class TestArchiveSelection : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the other slots; openWindow asks the registry for the window
    // by name and needs the registration done.
    void initTestCase() { registerWindows(); }

    void compareCells_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        // As texts "10" would come before "9"; the expected -1 holds only if both are read as
        // numbers.
        QTest::newRow("numbers by value") << "9" << "10" << -1;
        QTest::newRow("codes") << "012" << "005" << 1;
        // Both read as 7, so leading zeros make no difference to the order.
        QTest::newRow("equal numbers") << "7" << "007" << 0;
        QTest::newRow("decimals") << "2.5" << "10" << -1;
        QTest::newRow("number before text") << "99" << "Abaco" << -1;
        QTest::newRow("texts") << "Bianchi" << "Rossi" << -1;
        QTest::newRow("upper before lower") << "Zeta" << "alfa" << -1;
        // The accented letter is U+00C8 (200) and "Z" is 90, so the expected order follows
        // character codes and not an Italian dictionary, where it would stand near "E".
        QTest::newRow("accented after plain") << "\u00c8lite" << "Zeta" << 1;
        QTest::newRow("blank before text") << "   " << "Rossi" << -1;
        // Floating-point parsers often accept "nan" and "inf". Here they must count as words:
        // "nan" goes after the number 1, and "inf" before "nan" because "i" precedes "n".
        QTest::newRow("nan is text") << "nan" << "1" << 1;
        QTest::newRow("inf is text") << "inf" << "nan" << -1;
    }
    void compareCells()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        // The comparison may return any negative or positive value, so it is reduced to -1, 0 or 1
        // before it is checked.
        const auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
        QCOMPARE(sign(CompareArchiveCells(a, b)), order);
        // Swapping the arguments must reverse the sign; a sort that uses the function depends on
        // this to give a consistent order.
        QCOMPARE(sign(CompareArchiveCells(b, a)), -order);
    }

    void chosenArchive_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("number");  // 0: nothing chosen
        QTest::newRow("code") << "012" << 12;
        // Surrounding blanks don't count towards the length: " 005 " is trimmed to three
        // characters and gives 5, while "12" and "0012" below are refused for having two and four.
        QTest::newRow("blanks around") << " 005 " << 5;
        QTest::newRow("empty row") << "" << 0;
        QTest::newRow("blank") << "   " << 0;
        QTest::newRow("two characters") << "12" << 0;
        QTest::newRow("four characters") << "0012" << 0;
        // Three characters long, so the length test alone would let it through; the characters
        // must be digits as well.
        QTest::newRow("negative") << "-12" << 0;
    }
    void chosenArchive()
    {
        QFETCH(QString, code);
        QFETCH(int, number);
        // An empty result is turned into 0 to fit the table, so this check cannot tell "nothing
        // chosen" from a result that holds 0.
        QCOMPARE(ChosenArchive(code).value_or(0), number);
    }

    void listing_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("highlighted");  // row, -1 none
        // The listed codes are 001, 005, 012 and 015, which puts 005 in row 1, counting from 0.
        QTest::newRow("005 current") << "005" << 1;
        QTest::newRow("none current") << "000" << -1;
    }
    void listing()
    {
        QFETCH(QString, current);
        QFETCH(int, highlighted);
        testing::TestDrive drive;
        testing::makeDirectory({1, 5, 12}, 20);
        setSlot(3, QStringLiteral("Senza numero"), QString(), QStringLiteral("abc"));  // counts as free
        setSlot(15, QStringLiteral("Numero diverso"), QString(), QStringLiteral("7"));  // in use, listed as 015
        // The name given here matches no listed archive, so the highlight can be found by the code
        // alone.
        CurrentArchive::instance().SetArchiveLabels(current, QStringLiteral("Qualsiasi"), QString());

        QPointer<zefselazi> w = openWindow();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Selezione schedario"));
        QTableWidget* g = grid(w);
        QVERIFY(!g->accessibleName().isEmpty());
        QCOMPARE(g->columnCount(), 3);
        QCOMPARE(g->horizontalHeaderItem(0)->text(), QStringLiteral("Codice"));
        QCOMPARE(g->horizontalHeaderItem(1)->text(), QStringLiteral("Schedario"));
        QCOMPARE(g->horizontalHeaderItem(2)->text(), QStringLiteral("Gestione"));
        // Qt does not count the header as a row; adding 1 gives the total with the heading, here
        // 25 + 1 = 26 although four archives are listed.
        QCOMPARE(g->rowCount() + 1, 26);
        // Slot 3 is missing because its Number "abc" makes it free. Slot 15 appears under its slot
        // number although its record says 7.
        QCOMPARE(column(w, 0), padded({"001", "005", "012", "015"}, 25));
        QCOMPARE(cell(w, 1, 1), QStringLiteral("Archivio 005").leftJustified(40));
        QCOMPARE(cell(w, 1, 2), QStringLiteral("Gestione 005").leftJustified(30));
        QCOMPARE(cell(w, 3, 1), QStringLiteral("Numero diverso").leftJustified(40));

        // The comparison works both ways: all three cells of the current row must have the colour
        // and the cells of the other archives must not. With highlighted at -1 no row matches, so
        // the colour must be absent from all four.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                QCOMPARE(g->item(r, c)->background().color() == platform::legacyColour(Highlight), r == highlighted);

        // The three columns and 340 twips fill the grid; each "Riordina" stands over its column.
        const int widths[3] = {1000, 8000, platform::widthTwips(g) - 9340};
        // The last column takes what is left of the grid: 9340 is 1000 + 8000 + 340. The tolerance
        // of 15 twips is one pixel at 96 dots per inch, enough to absorb rounding between twips
        // and pixels.
        for (int c = 0; c < 3; ++c)
            QVERIFY(qAbs(platform::twips(g->columnWidth(c)) - widths[c]) <= 15);
        // The additions of 60 and 240 make the buttons 300 twips wider in total than the columns,
        // so the row of buttons ends 40 twips short of the grid's right edge (340 - 300).
        const int buttonWidths[3] = {widths[0] + 60, widths[1], widths[2] + 240};
        int left = platform::leftTwips(g);
        for (int k = 0; k < 3; ++k) {
            auto* b = w->findChild<platform::PictureButton*>(platform::arrayName(QStringLiteral("srx"), k));
            QCOMPARE(platform::plainCaption(b->text()), QStringLiteral("Riordina"));
            QVERIFY(qAbs(platform::leftTwips(b) - left) <= 15 && qAbs(platform::widthTwips(b) - buttonWidths[k]) <= 15);
            QVERIFY(b->y() + b->height() <= g->y());
            // Advances by the expected width and not the measured one, so a rounding difference in
            // one button is not carried over to the next.
            left += buttonWidths[k];
        }
        QCOMPARE(platform::plainCaption(w->findChild<QAbstractButton*>(QStringLiteral("Label2(0)"))->text()), QStringLiteral("Elenco"));
        QCOMPARE(platform::plainCaption(w->findChild<QAbstractButton*>(QStringLiteral("command3d2"))->text()), QStringLiteral("Esci"));
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("xx_versione"))->text(), VersionCaption);
        // The sentence is searched for among all the labels, since the check concerns what the
        // user reads and not which label holds it.
        bool instruction = false;
        for (const QLabel* l : w->findChildren<QLabel*>())
            instruction |= l->text() == QStringLiteral("Clic sullo stabile da gestire oppure clic sul bottone "
                                                       "\"esci\" per non cambiare lo stabile già in uso");
        QVERIFY(instruction);
    }

    void manyArchivesAndNone_data()
    {
        QTest::addColumn<int>("archives");
        QTest::addColumn<bool>("directoryOpen");
        QTest::addColumn<int>("rows");  // counting the heading
        QTest::newRow("30 archives") << 30 << true << 31;
        // The boundary case: 25 archives fill the minimum grid exactly, while the 30 above make it
        // grow and 0 below leave it all empty rows.
        QTest::newRow("25 archives") << 25 << true << 26;
        QTest::newRow("no archive") << 0 << true << 26;
        QTest::newRow("no directory") << 0 << false << 26;
    }
    void manyArchivesAndNone()
    {
        QFETCH(int, archives);
        QFETCH(bool, directoryOpen);
        QFETCH(int, rows);
        testing::TestDrive drive;
        QList<int> used;
        for (int n = 1; n <= archives; ++n)
            used << n;
        // An empty directory that is open and no open directory at all are separate cases; both
        // must give a grid of 25 empty rows.
        if (directoryOpen)
            testing::makeDirectory(used, 40);
        QPointer<zefselazi> w = openWindow();
        QCOMPARE(grid(w)->rowCount() + 1, rows);
        const QStringList codes = column(w, 0);
        // Slots 1 to n are all in use, so row r must show number r + 1; past the last archive the
        // code must be empty.
        for (int r = 0; r < codes.size(); ++r)
            QCOMPARE(codes[r], r < archives ? ArchiveNumber(r + 1) : QString());
    }

    void clickOnAnEmptyRowChangesNothing()
    {
        testing::TestDrive drive;
        testing::makeDirectory({1, 5, 12}, 20);
        CurrentArchive::instance().SetArchiveLabels(QStringLiteral("005"), QStringLiteral("Archivio 005"), QString());
        // A copy, not a reference, so it keeps the state from before the clicks.
        const ArchiveLabels before = CurrentArchive::instance().labels();
        QPointer<zefselazi> w = openWindow();
        // With three archives in rows 0 to 2, row 3 is the first empty one and row 24 the last of
        // the grid.
        testing::clickRow(grid(w), 3);
        testing::clickRow(grid(w), 24);
        QCOMPARE(DialogResult, 9999);
        QVERIFY(w && w->isVisible());
        QCOMPARE(CurrentArchive::instance().stabili(), before.stabili);
        QCOMPARE(CurrentArchive::instance().labels().label2, before.label2);
    }

    void choiceNobodyWaitsForChangesNothing()
    {
        // The archive box must keep naming the archive whose files are open: nobody would open the choice.
        testing::TestDrive drive;
        testing::makeDirectory({1, 5}, 10);
        CurrentArchive::instance().SetArchiveLabels(QStringLiteral("001"), QStringLiteral("Archivio 001"), QString());
        const ArchiveLabels before = CurrentArchive::instance().labels();
        QPointer<zefselazi> w = openWindow();
        // The window has been shown but nobody has called waitForAnswer on it, which is the
        // condition this test depends on.
        QVERIFY(!w->awaited());
        testing::clickRow(grid(w), 1);
        // The QPointer becomes null when the window is destroyed. That may need events to be
        // processed, so the check is retried instead of made once.
        QTRY_VERIFY(!w);
        // The clicked row is archive 005, yet the answer is 0, the same as leaving without a
        // choice.
        QCOMPARE(DialogResult, 0);
        QCOMPARE(CurrentArchive::instance().stabili(), before.stabili);
        QCOMPARE(CurrentArchive::instance().labels().label2, before.label2);
    }

    void choosingARow_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("label2");
        QTest::addColumn<int>("label2Top");
        QTest::addColumn<int>("stabiliTop");
        const QString description = QStringLiteral("Fornitori").leftJustified(30);
        // The two lines of the box trade places. Without a description the fixed caption goes
        // above (30) and the archive below (270); with one, the archive goes above and the
        // description below.
        QTest::newRow("blank description") << 2 << 12 << QStringLiteral("Schedario:") << 30 << 270;
        QTest::newRow("with description") << 0 << 1 << description << 270 << 30;
    }
    void choosingARow()
    {
        QFETCH(int, row);
        QFETCH(int, number);
        QFETCH(QString, label2);
        QFETCH(int, label2Top);
        QFETCH(int, stabiliTop);
        testing::TestDrive drive;
        testing::makeDirectory({5}, 20);
        // Together with slot 5 this gives rows 001, 005 and 012, so row 0 is the archive with a
        // description and row 2 the one without.
        setSlot(1, QStringLiteral("Fornitori"), QStringLiteral("Fornitori"));
        setSlot(12, QStringLiteral("Clienti esteri"), QString());
        CurrentArchive::instance().SetArchiveLabels(QStringLiteral("005"), QStringLiteral("Archivio 005"), QString());

        QPointer<zefselazi> w = openWindow();
        QCOMPARE(chooseRow(w, row), number);
        QTRY_VERIFY(!w);
        QCOMPARE(DialogResult, number);
        const ArchiveLabels& l = CurrentArchive::instance().labels();
        const QString name = number == 12 ? QStringLiteral("Clienti esteri") : QStringLiteral("Fornitori");
        // Three digits, a blank and the name padded to 40: the expected text is 44 characters
        // long, trailing blanks included.
        QCOMPARE(l.stabili, ArchiveNumber(number) + QLatin1Char(' ') + name.leftJustified(40));
        QCOMPARE(l.label2, label2);
        QCOMPARE(l.label2Top, label2Top);
        QCOMPARE(l.stabiliTop, stabiliTop);
        // The box and the open files change together, before the caller's wait returns.
        QCOMPARE(CurrentArchive::instance().openNumber(), ArchiveNumber(number));
        // For archive 12 the path must end in "brv012.dat", which shows that the card file itself
        // was switched and not just the number kept in CurrentArchive.
        QVERIFY(platform::RecordChannels::path(CardChannel).endsWith(QStringLiteral("brv%1.dat").arg(ArchiveNumber(number))));
    }

    void staleRowOpensNothing()
    {
        // The archive of a listed row is deleted while the window is open: the click re-reads the slot.
        testing::TestDrive drive;
        testing::makeDirectory({1, 5}, 10);
        testing::makeCurrent(1);
        QPointer<zefselazi> w = openWindow();
        // Written straight to the channel, so the window is not told: row 1 goes on showing 005
        // until it is clicked.
        platform::putRecord(DirectoryChannel, 5, ArchiveDefinition::blank());
        QStringList listed;
        // The refused click does not end the wait, so the button must be clicked afterwards or
        // waitForAnswer would not return. The list is read in between, while the window still
        // exists. Capturing by reference works because the wait below keeps the locals alive.
        QTimer::singleShot(0, w, [&] {
            testing::clickRow(grid(w), 1);
            listed = column(w, 0);
            testing::clickButton(w, QStringLiteral("command3d2"));
        });
        QCOMPARE(platform::Program::waitForAnswer(w), 0);
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Lo schedario 005 non esiste più"));
        QCOMPARE(listed.first(), QStringLiteral("001"));
        // The refused click also refreshes the list, so the deleted archive disappears without
        // reopening the window.
        QVERIFY(!listed.contains(QStringLiteral("005")));
        QVERIFY(CurrentArchive::instance().stabili().startsWith(QStringLiteral("001 ")));
        QCOMPARE(CurrentArchive::instance().openNumber(), QStringLiteral("001"));
    }

    void choiceUnderAnotherWaitIsRefused()
    {
        // While another window's wait runs inside the selector's, a choice would leave the files of the archive
        // in use open under the new box until that wait returns: it is refused, and taken afterwards.
        testing::TestDrive drive;
        testing::makeDirectory({1, 5}, 10);
        testing::makeCurrent(1);
        QPointer<zefselazi> w = openWindow();
        platform::Form other(QStringLiteral("altra"));
        other.show();
        QString boxDuring, filesDuring;
        // The outer timer runs inside the wait for w. It queues the inner one and then starts the
        // wait for the other window, so the inner click happens with both waits active.
        // giveAnswer(1) ends the inner wait, and the second click is made with only the wait for w
        // left.
        QTimer::singleShot(0, w, [&] {
            QTimer::singleShot(0, w, [&] {
                testing::clickRow(grid(w), 1);
                boxDuring = CurrentArchive::instance().stabili();
                filesDuring = CurrentArchive::instance().openNumber();
                other.giveAnswer(1);
            });
            platform::Program::waitForAnswer(&other);
            // The same row as the refused click; it is accepted now because the inner wait has
            // returned.
            testing::clickRow(grid(w), 1);
        });
        QCOMPARE(platform::Program::waitForAnswer(w), 5);
        QVERIFY2(boxDuring.startsWith(QStringLiteral("001 ")), qPrintable(boxDuring));
        QCOMPARE(filesDuring, QStringLiteral("001"));
        const auto shown = platform::MessageScript::take();
        // One message for two clicks: the refused one reports, the accepted one does not.
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.startsWith(QStringLiteral("Un'altra finestra attende una risposta")));
        QCOMPARE(CurrentArchive::instance().openNumber(), QStringLiteral("005"));
        QVERIFY(CurrentArchive::instance().stabili().startsWith(QStringLiteral("005 ")));
    }

    void leaving_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Esci") << false;
        QTest::newRow("close box") << true;
    }
    void leaving()
    {
        QFETCH(bool, closeBox);
        testing::TestDrive drive;
        testing::makeDirectory({1, 5}, 10);
        CurrentArchive::instance().SetArchiveLabels(QStringLiteral("005"), QStringLiteral("Archivio 005"),
                                                    QStringLiteral("Gestione 005"));
        const ArchiveLabels before = CurrentArchive::instance().labels();
        QPointer<zefselazi> w = openWindow();
        // The button and the window's own close must have the same effect: answer 0, window
        // destroyed, box unchanged.
        if (closeBox)
            w->close();
        else
            testing::clickButton(w, QStringLiteral("command3d2"));
        QTRY_VERIFY(!w);
        QCOMPARE(DialogResult, 0);
        QCOMPARE(CurrentArchive::instance().stabili(), before.stabili);
        QCOMPARE(CurrentArchive::instance().labels().label2, before.label2);
        QCOMPARE(CurrentArchive::instance().labels().stabiliTop, before.stabiliTop);
    }

    void sortThenPrintThenChoose()
    {
        testing::TestDrive drive;
        testing::makeDirectory({}, 10);
        setSlot(1, QStringLiteral("Rossi"), QStringLiteral("Zeta"));
        setSlot(2, QStringLiteral("Bianchi"), QString());
        setSlot(3, QStringLiteral("Verdi"), QStringLiteral("Alfa"));
        CurrentArchive::instance().SetArchiveLabels(QStringLiteral("001"), QStringLiteral("Archivio corrente"), QString());
        // Landscape is chosen because the list prints in portrait; the test can then see both the
        // change for the job and the return to the earlier setting.
        platform::setPrinterOrientation(Orientation::Landscape);
        platform::Printer::instance().EndDoc();  // the printer starts from the program-wide orientation

        QPointer<zefselazi> w = openWindow();
        const QStringList names{QStringLiteral("Bianchi"), QStringLiteral("Rossi"), QStringLiteral("Verdi")};
        testing::clickButton(w, platform::arrayName(QStringLiteral("srx"), 1));
        // The 22 empty rows stay below the archives, although a blank cell compares before text;
        // sorting them along with the rest would push the names to the bottom.
        QCOMPARE(column(w, 1), padded(names, 25));
        QCOMPARE(column(w, 0), padded({"002", "001", "003"}, 25));
        // The highlight of the current archive moves with its row.
        QCOMPARE(grid(w)->item(1, 0)->background().color(), platform::legacyColour(Highlight));
        // Row 0 held 001 before the sort. It must have no brush at all now, not merely a different
        // colour.
        QVERIFY(grid(w)->item(0, 0)->background().style() == Qt::NoBrush);

        testing::clickButton(w, platform::arrayName(QStringLiteral("srx"), 2));
        QCOMPARE(column(w, 0), padded({"002", "003", "001"}, 25));  // blank, "Alfa", "Zeta"
        testing::clickButton(w, platform::arrayName(QStringLiteral("srx"), 0));
        QCOMPARE(column(w, 0), padded({"001", "002", "003"}, 25));
        // Back to the order by name, 002, 001, 003, so that the printout can be told apart from
        // one in slot order.
        testing::clickButton(w, platform::arrayName(QStringLiteral("srx"), 1));

        // The reply must be prepared before the click, because the question is asked while the
        // click is being handled.
        answer(platform::Answer::Yes);
        testing::clickButton(w, QStringLiteral("Label2(0)"));
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Iniziare la stampa?"));
        QCOMPARE(shown[0].title, QStringLiteral("Stampa elenco schedari"));
        QCOMPARE(shown[0].icon, platform::Icon::Question);
        QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);

        const auto printedJobs = jobs();
        QCOMPARE(printedJobs.size(), 1);
        const platform::PrintedJob& job = printedJobs[0];
        QVERIFY(job.ended);
        QCOMPARE(job.pages, 1);
        QCOMPARE(job.title, QStringLiteral("Elenco schedari"));
        QCOMPARE(job.orientation, Orientation::Portrait);
        // The job's portrait setting must not outlast it: both the program-wide orientation and
        // the printer's own are landscape again.
        QCOMPARE(platform::printerOrientation(), Orientation::Landscape);
        QCOMPARE(platform::Printer::instance().orientation(), Orientation::Landscape);
        QCOMPARE(printed(job, names), names);
        // The codes come out in the order of the sorted grid, so each stays with the name checked
        // just above.
        QCOMPARE(printed(job, {"001", "002", "003"}), QStringList({"002", "001", "003"}));
        // "Schedario" is among the wanted texts so that it would show up if printed; on paper the
        // name column is headed "Descrizione", unlike in the grid.
        QCOMPARE(printed(job, {"Elenco schedari", "Codice", "Descrizione", "Gestione", "Schedario"}),
                 QStringList({"Elenco schedari", "Codice", "Descrizione", "Gestione"}));
        QVERIFY(w && w->isVisible());
        // Printing is not an answer: the window stays open and can still be used to choose.
        QCOMPARE(DialogResult, 9999);

        // A click reads the row where the grid now shows it.
        QCOMPARE(chooseRow(w, 0), 2);
        QTRY_VERIFY(!w);
        QCOMPARE(DialogResult, 2);
        // Row 0 held 001 when the window opened and holds 002 after the sort, so a choice by the
        // original position would give "Rossi" here.
        QVERIFY(CurrentArchive::instance().stabili().startsWith(QStringLiteral("002 Bianchi ")));
    }

    void printedRowIsTheStoredRecord()
    {
        testing::TestDrive drive;
        testing::makeDirectory({}, 10);
        // The slot number and the stored Number differ on purpose, so the output shows which of
        // them was used.
        setSlot(12, QStringLiteral("Soci"), QStringLiteral("Circolo"), QStringLiteral("7"));
        QPointer<zefselazi> w = openWindow();
        QCOMPARE(cell(w, 0, 0), QStringLiteral("012"));
        // The directory changes after the list was read: the print reads the record again, number included.
        setSlot(12, QStringLiteral("Soci 2005"), QStringLiteral("Circolo"), QStringLiteral("7"));
        answer(platform::Answer::Yes);
        testing::clickButton(w, QStringLiteral("Label2(0)"));
        QCOMPARE(jobs().size(), 1);
        // The wanted list also holds the values that must not be printed, "012" and "Soci". Had
        // the print copied the grid they would be in the result, which instead has the stored 7
        // and the new name.
        QCOMPARE(printed(jobs()[0], {"012", "7", "Soci", "Soci 2005", "Circolo"}),
                 QStringList({"7", "Soci 2005", "Circolo"}));
    }

    void printingWithoutOutput_data()
    {
        QTest::addColumn<QList<int>>("archives");
        QTest::addColumn<platform::Answer>("reply");
        // Even the answer Yes must produce no job when there is nothing to list.
        QTest::newRow("no listed archive") << QList<int>{} << platform::Answer::Yes;
        QTest::newRow("answer No") << QList<int>{1, 2} << platform::Answer::No;
    }
    void printingWithoutOutput()
    {
        QFETCH(QList<int>, archives);
        QFETCH(platform::Answer, reply);
        testing::TestDrive drive;
        testing::makeDirectory(archives, 10);
        platform::setPrinterOrientation(Orientation::Landscape);
        platform::Printer::instance().EndDoc();
        QPointer<zefselazi> w = openWindow();
        answer(reply);
        testing::clickButton(w, QStringLiteral("Label2(0)"));
        // One message in both cases, but no job and no change of orientation, so nothing may be
        // started before the reply and the list have been checked.
        QCOMPARE(platform::MessageScript::take().size(), 1);
        QVERIFY(jobs().isEmpty());
        QCOMPARE(platform::Printer::instance().orientation(), Orientation::Landscape);
        QVERIFY(w && w->isVisible());
        QCOMPARE(DialogResult, 9999);
    }
};

// Supplies main() for the test program. The include after it is needed because a class with
// Q_OBJECT is defined in this source file, and its generated code must be compiled along with it.
QTEST_MAIN(TestArchiveSelection)
#include "tst_zefselazi.moc"
