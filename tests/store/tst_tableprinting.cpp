// Table printing on the recording printer (fixed metrics: a character is size x 10 twips wide, a line
// size x 24 twips high, A4 sheets of 11906 x 16838 twips) and once through a real PDF file.
#include <QDir>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "StoreFixtures.h"
#include "platform/Printer.h"
#include "platform/Shell.h"
#include "store/CurrentArchive.h"
#include "store/Globals.h"
#include "store/PrintSettings.h"
#include "store/TablePrinting.h"
#include "platform/Strings.h"
#include "support/PeerPrograms.h"
#include "support/PrintedItems.h"
#include "support/TestSupport.h"

using namespace store;
using platform::PrintedItem;
using testing::printedItems;

namespace {

// The default style (margins 30/950/30/950, frame 2, data font 9 points, row height 240) and a table of
// three text columns 5 : 60 : 20.
void setUpTable(int rowsPerEntry = 1, QList<int> widths = {5, 60, 20}, QList<int> formats = {0, 0, 0})
{
    // The settings are loaded first, so that the layout values assigned below stand over whatever
    // the loading left in the shared table.
    PRINT::caricaparametri();
    // Element 0 describes the page, elements 1 to n the first heading row and elements n + 1 to 2n
    // the second one. With the default three columns, element 4 is "Sotto 1", the second heading
    // of the "Codice" column.
    PrintLayoutEntry& page = PrintLayoutTable[0];
    page.ColumnCount = int(widths.size());
    page.RowsPerEntry = rowsPerEntry;
    page.Reserved = 9;
    page.Heading = QStringLiteral("Elenco schedari");
    static const char* const headings[] = {"Codice", "Descrizione", "Gestione", "Quarta", "Quinta"};
    for (int k = 1; k <= widths.size(); ++k) {
        PrintLayoutTable[k].Heading = QString::fromLatin1(headings[(k - 1) % 5]);
        PrintLayoutTable[k].ColumnWidth = widths[k - 1];
        // The formats list must be at least as long as the widths list, because both are read with
        // the same index. Callers that pass two widths can leave the default of three formats; a
        // table of four columns needs its own list.
        PrintLayoutTable[k].ColumnFormat = formats[k - 1];
        PrintLayoutTable[widths.size() + k].Heading = QStringLiteral("Sotto %1").arg(k);
        PrintLayoutTable[widths.size() + k].ColumnWidth = widths[k - 1];
        PrintLayoutTable[widths.size() + k].ColumnFormat = 0;
    }
    // The row counter and page number are globals that outlive a test, so they go back to their
    // starting values here: row 0, and -1 for a job whose first page has no number yet.
    ReportRow = 0;
    ReportPage = -1;
}

// Prints the given number of entries through the shared layout table. A cell is named after its
// entry and its position in the entry, so with three columns and two rows entry 4 runs from "r4c1"
// to "r4c6", and a test can tell from a text alone where it belongs.
void printEntries(int count, int rowsPerEntry = 1)
{
    const int n = PrintLayoutTable[0].ColumnCount;
    for (int e = 1; e <= count; ++e) {
        // The cells are filled again for each entry because printing works on the table itself and
        // writes a shortened text back into it.
        for (int k = 1; k <= n * rowsPerEntry; ++k)
            PrintLayoutTable[k].CellText = QStringLiteral("r%1c%2").arg(e).arg(k);
        // The returned counter must be passed to the next call. It advances by the rows of the
        // entry (0, 1, 2 or 0, 2, 4) and comes back as 0 when the entry has filled the page.
        ReportRow = PRINT::stamparigatab(ReportRow);
    }
}

// Gathers the recorded texts in printing order. Pages count from 1, and the default of -1 takes
// the whole job.
QStringList texts(const platform::PrintedJob& job, int page = -1)
{
    QStringList out;
    for (const PrintedItem& i : printedItems(job, PrintedItem::Text, page))
        out << i.text;
    return out;
}

// Counts entries by their first cell. "c1" ends just one text of an entry here, since the tests
// that count print at most six cells per entry, and the headings and footer do not start with a
// small "r".
int entriesOnPage(const platform::PrintedJob& job, int page)
{
    int n = 0;
    for (const QString& t : texts(job, page))
        if (t.startsWith(QLatin1Char('r')) && t.endsWith(QLatin1String("c1")))
            ++n;
    return n;
}

}  // namespace

// The tests fill the global layout table, call the PRINT functions as a report would, and then
// read back what the recording printer stored: jobs, pages and items with their positions. A job
// becomes readable in this way after endTable or EndDoc, so the checks on positions follow that
// call.
class TestTablePrinting : public QObject {
    Q_OBJECT
private slots:
    // Gives every test 21 empty parameters, so the currency switch that numberCells puts into
    // element 1 does not carry over into the next test.
    void init() { ProgramParameters = QStringList(21); }

    void pageAreaAndColumnScale_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QList<int>>("area");  // left, right, top, bottom
        // The margins act as thousandths of the sheet, cut to whole twips: 11906 x 0.030 = 357 and
        // 11906 x 0.950 = 11310 across, 16838 x 0.030 = 505 and 16838 x 0.950 = 15996 down.
        // Landscape swaps the two pairs.
        QTest::newRow("portrait") << int(platform::Orientation::Portrait) << QList<int>({357, 11310, 505, 15996});
        QTest::newRow("landscape") << int(platform::Orientation::Landscape) << QList<int>({505, 15996, 357, 11310});
    }
    void pageAreaAndColumnScale()
    {
        QFETCH(int, orientation);
        QFETCH(QList<int>, area);
        testing::TestDrive drive;
        setUpTable();
        // The orientation has to be set before the first entry, because printing that entry is
        // what works out the page area and the column scale.
        platform::Printer::instance().setOrientation(platform::Orientation(orientation));
        printEntries(1);
        QCOMPARE(QList<int>({PageLeft, PageRight, PageTop, PageBottom}), area);
        // The width units of the columns add up to 5 + 60 + 20 = 85 and share the printable width:
        // 10953 / 85 = 128.86 twips per unit in portrait, 15491 / 85 = 182.25 in landscape.
        QCOMPARE(ColumnScale, double(area[1] - area[0]) / 85);
        PRINT::endTable();

        // The cells start 50 twips inside their columns.
        const auto job = platform::PrintRecording::jobs().value(0);
        // The data cells come first in the recording, in column order, because the headings and
        // frame are drawn when the page is closed. That is why cells[0] is the first cell and not
        // a title.
        const auto cells = printedItems(job, PrintedItem::Text);
        QCOMPARE(cells[0].x1, area[0] + 50.0);
        QCOMPARE(cells[1].x1, area[0] + 5 * ColumnScale + 50);
        // The first data row starts 1300 twips below the top of the area, which leaves room for
        // the title block and the headings: 505 + 1300 = 1805 in portrait.
        QCOMPARE(cells[0].y1, area[2] + 1300.0);
    }

    // The entry at counter 56 ends at 505 + 1300 + 57 x 240 = 15485, before the limit of 15996 -
    // 340 = 15656, so another one follows. The entry at counter 57 ends at 15725, is still
    // printed, and then closes the page: 58 entries, or 29 when each takes two rows.
    void rowsPerPage_data()
    {
        QTest::addColumn<int>("rowsPerEntry");
        QTest::addColumn<int>("perPage");
        // One row: the entry at counter 57 is the last that fits (its bottom crosses PageBottom - 340).
        QTest::newRow("one row") << 1 << 58;
        // Two rows: the counter goes 0, 2, ... 56.
        QTest::newRow("two rows") << 2 << 29;
    }
    void rowsPerPage()
    {
        QFETCH(int, rowsPerEntry);
        QFETCH(int, perPage);
        testing::TestDrive drive;
        setUpTable(rowsPerEntry);
        printEntries(perPage + 1, rowsPerEntry);
        // The entry that filled the page set the counter back to 0, and the extra entry has moved
        // it on by its own rows.
        QCOMPARE(ReportRow, rowsPerEntry);
        QVERIFY(PRINT::endTable());
        const auto jobs = platform::PrintRecording::jobs();
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs[0].pages, 2);
        QCOMPARE(entriesOnPage(jobs[0], 1), perPage);
        QCOMPARE(entriesOnPage(jobs[0], 2), 1);
        // The page number starts at -1, becomes 1 with the first framed page and 2 with the
        // second, so it ends up equal to the number of sheets.
        QCOMPARE(ReportPage, 2);
    }

    // The 58th entry closes the page itself and leaves the counter at 0. endTable must read that 0
    // as a page with nothing left on it; closing the page once more would add a sheet with just a
    // frame and headings.
    void exactlyFullPageEndsWithoutAnEmptySheet()
    {
        testing::TestDrive drive;
        setUpTable();
        printEntries(58);
        QCOMPARE(ReportRow, 0);
        QVERIFY(PRINT::endTable());
        const auto jobs = platform::PrintRecording::jobs();
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs[0].pages, 1);
        QVERIFY(jobs[0].ended);
    }

    // The job starts with the first entry, not with the loading of the settings, so ending a table
    // without entries succeeds and leaves no job behind.
    void emptyJobPrintsNothing()
    {
        testing::TestDrive drive;
        setUpTable();
        QVERIFY(PRINT::endTable());
        QVERIFY(platform::PrintRecording::jobs().isEmpty());
    }

    // Type 0 ends the frame below the headings, at 1200 or 1400. Type 1 follows the rows: 1300 +
    // 30 x 240 = 8500 with one row per entry, 1440 + 30 x 240 = 8640 with two. Type 2 runs to
    // PageBottom. Type 7 has the bottom of type 0 but still gets a footer, because the footer asks
    // for a type above 0.
    void frameBottom_data()
    {
        QTest::addColumn<int>("frameType");
        QTest::addColumn<int>("rowsPerEntry");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("bottom");  // below PageTop, or -1 for PageBottom
        QTest::newRow("none, one row") << 0 << 1 << 10 << 1200;
        QTest::newRow("none, two rows") << 0 << 2 << 10 << 1400;
        QTest::newRow("text, 30 rows") << 1 << 1 << 30 << 8500;
        QTest::newRow("text, 30 rows of two") << 1 << 2 << 30 << 8640;
        QTest::newRow("text, no row") << 1 << 1 << 0 << 1300;
        QTest::newRow("text, no row of two") << 1 << 2 << 0 << 1440;
        QTest::newRow("sheet") << 2 << 1 << 3 << -1;
        QTest::newRow("unknown type") << 7 << 1 << 3 << 1200;
        QTest::newRow("three rows per entry") << 0 << 3 << 3 << 1400;
    }
    void frameBottom()
    {
        QFETCH(int, frameType);
        QFETCH(int, rowsPerEntry);
        QFETCH(int, rows);
        QFETCH(int, bottom);
        testing::TestDrive drive;
        setUpTable(rowsPerEntry);
        PrintLayoutTable[0].FrameType = frameType;
        // The counter is set by hand and the page closed directly, without printing entries, so
        // the frame can be checked for a chosen number of rows. The text items are then headings
        // and footer alone.
        ReportRow = rows;
        QCOMPARE(PRINT::chiudipagina(), 0);
        platform::Printer::instance().EndDoc();
        // The job was ended with EndDoc rather than endTable, which keeps the page from being
        // closed a second time.
        const auto job = platform::PrintRecording::jobs().value(0);
        const auto boxes = printedItems(job, PrintedItem::Box);
        QVERIFY(boxes.size() >= 2);
        const double b = bottom < 0 ? PageBottom : PageTop + bottom;
        QCOMPARE(boxes[0].y2, b);
        // The second box surrounds the headings. Its height depends on whether there is one row
        // per entry or more, so three rows also give 1400 although a second heading row is not
        // printed for them.
        QCOMPARE(boxes[1].y2, PageTop + (rowsPerEntry == 1 ? 1200.0 : 1400.0));
        for (const PrintedItem& separator : printedItems(job, PrintedItem::Line))
            QCOMPARE(separator.y2, b);
        // Three columns need two separators, the outer edges being part of the frame. They reach
        // down to the same line as the frame.
        QCOMPARE(printedItems(job, PrintedItem::Line).size(), 2);
        // The footer and product line only on framed pages; the page number then advances.
        const bool footer = texts(job).filter(QStringLiteral("Stampato in data")).size() == 1;
        QCOMPARE(footer, frameType > 0);
        QCOMPARE(ReportPage, frameType > 0 ? 1 : -1);
        // The second heading row only with exactly two rows per entry.
        bool secondRow = false;
        for (const PrintedItem& t : printedItems(job, PrintedItem::Text))
            secondRow |= t.y1 == PageTop + 1150.0;
        QCOMPARE(secondRow, rowsPerEntry == 2);
    }

    void footerAndHeadings()
    {
        testing::TestDrive drive;
        // One archive is created and opened so that there is a current archive, whose name is
        // printed below the title.
        testing::makeDirectory({1}, 1);
        OpenArchiveList();
        UserHeaderLines[1] = QStringLiteral("Studio Rossi");
        UserHeaderLines[2] = QStringLiteral("Via Roma 1");
        UserHeaderLines[3] = QString();
        setUpTable();
        printEntries(70);
        PRINT::endTable();
        const auto job = platform::PrintRecording::jobs().value(0);
        for (int page = 1; page <= 2; ++page) {
            const auto t = printedItems(job, PrintedItem::Text, page);
            // Returns the first item with exactly this text, or a default item with an empty text
            // when there is none. The footer's text is therefore compared before its position, so
            // that a missing footer is reported as such.
            auto find = [&](const QString& s) {
                for (const PrintedItem& i : t)
                    if (i.text == s)
                        return i;
                return PrintedItem{};
            };
            const QString footerText = QStringLiteral("Stampato in data 07/03/2004 - Pagina %1").arg(page);
            const PrintedItem footer = find(footerText);
            QCOMPARE(footer.text, footerText);
            // The footer of page 1 has 38 characters of 5 x 10 = 50 twips, 1900 in all, so it
            // starts at 11310 - 1900 = 9410.
            QCOMPARE(footer.x1 + footerText.size() * 50, double(PageRight));  // right-aligned, Arial 5
            QCOMPARE(footer.y1, PageBottom + 40.0);
            QCOMPARE(find(QStringLiteral("Elenco schedari")).y1, PageTop + 100.0);
            QCOMPARE(find(QStringLiteral("Archivio 001")).y1, PageTop + 500.0);
            const PrintedItem heading = find(QStringLiteral("Studio Rossi"));
            // Twelve characters of 90 twips are 1080, and 50 more keep the line off the right
            // edge: 11310 - 1080 - 50 = 10180.
            QCOMPARE(heading.x1, PageRight - 12 * 90 - 50.0);
            QCOMPARE(find(QStringLiteral("Via Roma 1")).y1, PageTop + 300.0);
            QCOMPARE(find(QStringLiteral("Descrizione")).y1, PageTop + 900.0);
        }
    }

    // The colour itself is the switch: exactly white turns shading off, and a value one lower
    // already shades. Five entries take the counters 0 to 4, of which 1 and 3 are odd, hence two
    // boxes.
    void shadingOnOddRows_data()
    {
        QTest::addColumn<double>("shading");
        QTest::addColumn<int>("boxes");
        QTest::newRow("white means none") << 16777215.0 << 0;
        QTest::newRow("almost white shades") << 16777214.0 << 2;
    }
    void shadingOnOddRows()
    {
        QFETCH(double, shading);
        QFETCH(int, boxes);
        testing::TestDrive drive;
        setUpTable();
        PrintLayoutTable[0].ShadingColour = shading;
        printEntries(5);
        PRINT::endTable();
        const auto job = platform::PrintRecording::jobs().value(0);
        const auto filled = printedItems(job, PrintedItem::FilledBox);
        QCOMPARE(filled.size(), boxes);
        for (int i = 0; i < filled.size(); ++i) {
            // For the first box y is 505 + 1300 + 240 = 2045, so it covers 2021 to 2249. It starts
            // 24 twips above the row's text and is 228 high, 12 less than the row, so neighbouring
            // rows stay apart.
            const double y = PageTop + 1300 + (2 * i + 1) * 240.0;  // counters 1 and 3
            QCOMPARE(filled[i].y1, y - 24);
            QCOMPARE(filled[i].y2, y + 204);
            QCOMPARE(filled[i].colour, qint64(shading));
        }
    }

    void longCellIsShortenedToItsColumn()
    {
        testing::TestDrive drive;
        setUpTable(1, {5, 60, 20}, {0, 0, 2});
        // Column 1 is 5 x 128.86 = 644 twips wide and its text keeps 50 twips from the lines on both sides:
        // six characters of 90 twips fit the 544 twips between, so the cell ends before the next separator.
        PrintLayoutTable[1].CellText = QStringLiteral("  ABCDEFGHIJ  ");
        PrintLayoutTable[2].CellText = QStringLiteral("x");
        PrintLayoutTable[3].CellText = QStringLiteral("123.456.789,5");  // 14 characters: 1260 of 2527
        ReportRow = PRINT::stamparigatab(ReportRow);
        // The shortened text is written back into the layout table, with the blanks around it
        // gone. A caller that prints the same cell again without filling it gets the short form.
        QCOMPARE(PrintLayoutTable[1].CellText, QStringLiteral("ABCDEF"));
        QCOMPARE(PrintLayoutTable[2].CellText, QStringLiteral("x"));
        PRINT::endTable();
        const auto cells = printedItems(platform::PrintRecording::jobs().value(0), PrintedItem::Text);
        QCOMPARE(cells[0].x1 + cells[0].text.size() * 90, PageLeft + 50 + 540.0);
        QVERIFY(cells[0].x1 + cells[0].text.size() * 90 <= PageLeft + 5 * ColumnScale);
        // A number column cut the same way starts at least at its column's left edge.
        QCOMPARE(cells[2].text, QStringLiteral("123.456.789,50"));
        // A text starting with a bracket is printed as it stands in a number column, which makes
        // it possible to overfill one. At 90 twips its 32 characters need 2880, more than the
        // column's 2577.
        PrintLayoutTable[3].CellText = QStringLiteral("(123456789012345678901234567890)");  // 32 characters
        ReportRow = PRINT::stamparigatab(ReportRow);
        PRINT::endTable();
        const auto cut = printedItems(platform::PrintRecording::jobs().value(1), PrintedItem::Text);
        QVERIFY(cut[2].x1 >= PageLeft + 65 * ColumnScale);
        // With 50 twips on one side and 20 on the other, 2577 leaves 2507 twips, and 27 characters
        // take 2430. The end is cut and the start kept, also in a right-aligned column.
        QCOMPARE(cut[2].text, QStringLiteral("(12345678901234567890123456"));
    }

    // A cell or heading cut to its column keeps a gap from the line it runs towards: left-aligned in a text
    // column it stands 50 twips from its left line and at least 20 from its right one, right-aligned in a
    // number column the other way round.
    void cutTextKeepsItsGapFromBothLines()
    {
        testing::TestDrive drive;
        setUpTable(1, {7, 7, 95}, {0, 2, 0});  // columns 1 and 2 are 703 twips wide: room for 7 characters
        PrintLayoutTable[1].Heading = QStringLiteral("Codicelungo");
        PrintLayoutTable[2].Heading = QStringLiteral("Importolungo");
        PrintLayoutTable[1].CellText = QStringLiteral("ABCDEFGHIJ");
        PrintLayoutTable[2].CellText = QStringLiteral("(ABCDEFGHIJ");
        PrintLayoutTable[3].CellText = QStringLiteral("x");
        ReportRow = PRINT::stamparigatab(ReportRow);
        PRINT::endTable();
        const auto job = platform::PrintRecording::jobs().value(0);
        // The widths add up to 7 + 7 + 95 = 109, so a unit is 10953 / 109 = 100.49 twips and a
        // narrow column 703.4. Without the two gaps 633.4 remain, which seven characters of 90
        // (630) just fit.
        const double w = 7 * ColumnScale;
        int seen = 0;
        for (const PrintedItem& t : printedItems(job, PrintedItem::Text)) {
            // Keeps the heading row at 900 and the first data row at 1300; titles and footer stand
            // at other heights.
            if (t.y1 != PageTop + 900 && t.y1 != PageTop + 1300)
                continue;
            const double left = t.x1, right = t.x1 + t.text.size() * 90;
            // The column is worked out from where the text starts. The left-aligned one starts at
            // 50 (column 0), the right-aligned one at 1406.8 - 50 - 630 = 726.8 (column 1). The
            // wide third column gives 2 or more and is skipped.
            const int column = int((left - PageLeft) / w);
            if (column > 1)
                continue;
            ++seen;
            QCOMPARE(t.text.size(), 7);
            QVERIFY2(left >= PageLeft + column * w + 20, qPrintable(t.text));
            QVERIFY2(right <= PageLeft + (column + 1) * w - 20, qPrintable(t.text));
            QVERIFY2(left == PageLeft + column * w + 50 || right == PageLeft + (column + 1) * w - 50, qPrintable(t.text));
        }
        // Two headings and two cells must have been checked. Without this count the test would
        // also pass if the filter above matched nothing.
        QCOMPARE(seen, 4);
    }

    // The cut is found by halving; it is the cut that taking one character at a time and measuring again
    // gives, with the recording printer's fixed metrics and with the real fonts of a PDF file (whose
    // kerning makes a text narrower than its characters one by one).
    void fittingFindsTheSameCutAsOneCharacterAtATime_data()
    {
        QTest::addColumn<bool>("realFonts");
        QTest::newRow("recording printer") << false;
        QTest::newRow("fonts of a PDF file") << true;
    }
    void fittingFindsTheSameCutAsOneCharacterAtATime()
    {
        QFETCH(bool, realFonts);
        testing::TestDrive drive;
        if (realFonts) {
            const QString pdf = drive.root() + QStringLiteral("/misura.pdf");
            // The factory keeps its own copy of the path, because it is called after this block,
            // and the local string, have gone.
            platform::Printer::setBackendFactory([pdf] { return platform::makePdfBackend(pdf); });
        }
        platform::Printer& p = platform::Printer::instance();
        auto trim = [](const QString& t) { return platform::trimBlanks(t); };
        // The loops the printers ran before: cut one character, trim (cells only), measure the whole again.
        auto oneAtATime = [&](QString text, double w, bool heading) {
            while (p.TextWidth(trim(text)) > w) {
                const QString s = trim(text);
                // A text that is empty after trimming has nothing to cut, so the number of
                // characters taken off is limited to its length.
                text = s.chopped(qMin<qsizetype>(1, s.size()));
                if (!heading)
                    text = trim(text);
                // Ends the loop for widths that nothing can satisfy. With a width of -10 even an
                // empty text is too wide (0 > -10), and the loop would run forever.
                if (s.size() < 2)
                    break;
            }
            return text;
        };
        const QStringList texts = {
            QStringLiteral("  AVAVAVAVAV To. Ty. Wa. LT  "), QStringLiteral("Rossi Mario    S.p.A."),
            QStringLiteral("     "), QString(), QStringLiteral("x"), QStringLiteral("Y.Y.Y.Y.Y.Y.Y.Y.Y.Y."),
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789"),
            QStringLiteral("WWWWWWWWWW iiiiiiiiiiiiii"), QStringLiteral("€ 1.234,50 àèìòù ÀÈÌ «ß»"),
            QStringLiteral("a   b   c   d   e   f   g")};
        const QList<platform::PrintFont> fonts = {{QStringLiteral("Arial"), 9, false, false},
                                                  {QStringLiteral("Times New Roman"), 12, true, false},
                                                  {QStringLiteral("Courier New"), 10, false, true}};
        int compared = 0;
        for (const platform::PrintFont& font : fonts) {
            p.Font = font;
            for (const QString& text : texts) {
                const double full = p.TextWidth(trim(text));
                // Besides fixed widths, including a negative one and zero, the list holds the
                // exact width of the text and one twip less. A text as wide as its space still
                // fits; at one less it must be cut.
                QList<double> widths = {-10, 0, 1, 100, 333, 700, 1500, 4000, full, full - 1, full / 2, full / 3};
                // The widths of prefixes put the limit exactly on a possible cut, where a search
                // that is off by one character would show.
                for (int chars = 1; chars < text.size(); chars += 3)
                    widths << p.TextWidth(trim(text.left(chars)));
                for (double w : widths) {
                    QCOMPARE(FitText(text, w), oneAtATime(text, w, false));
                    QCOMPARE(FitText(text, w, true), oneAtATime(text, w, true));
                    ++compared;
                }
            }
        }
        // Three fonts, ten texts and at least twelve widths give 360 rounds or more, so falling
        // below 300 means that a list has lost its entries.
        QVERIFY(compared > 300);
    }

    // 40 000 characters in a cell of a few centimetres: the cut is the fitting start, found without
    // measuring the text once per character.
    void veryLongCellIsCut()
    {
        testing::TestDrive drive;
        setUpTable(1, {5, 60, 20});
        QString text;
        for (int i = 0; i < 4000; ++i)
            text += QStringLiteral("Rossi %1 ").arg(i % 10000, 3, 10, QLatin1Char('0'));
        PrintLayoutTable[1].CellText = text;
        PrintLayoutTable[2].CellText = text;
        PrintLayoutTable[3].CellText = QString();
        ReportRow = PRINT::stamparigatab(ReportRow);
        PRINT::endTable();
        // The first six characters are "Rossi" and a blank, and the blank is trimmed away after
        // the cut.
        QCOMPARE(PrintLayoutTable[1].CellText, QStringLiteral("Rossi"));  // 574 twips: 6 characters, trimmed
        // Column 2 is 60 x 128.86 = 7731 twips wide. Less the 70 of inset and gap that leaves
        // 7661, or 85 whole characters: eight pieces of ten characters and the next "Rossi".
        const int fit = int((60 * ColumnScale - CellInset - CellCutGap) / 90);  // characters in column 2
        QCOMPARE(PrintLayoutTable[2].CellText, platform::trimBlanks(text.left(fit)));
    }

    // Cells are read in Italian notation: points are dropped as thousands marks and the comma
    // starts the decimals, so "1.5" becomes 15. Format 2 prints two decimals, 3 three, 4 none, and
    // 5 gives the plain number with a decimal point. Format 1 depends on the currency switch.
    // Lines of dashes or equals signs pass through unchanged.
    void numberCells_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("euro");  // ProgramParameters element 1
        QTest::addColumn<QString>("printed");
        QTest::newRow("thousands and decimals") << "1.234,5" << 2 << "1" << "1.234,50";
        QTest::newRow("comma to point") << "12,5" << 3 << "1" << "12,500";
        QTest::newRow("point taken for thousands") << "1.5" << 2 << "1" << "15,00";
        QTest::newRow("millions") << "1234567" << 4 << "1" << "1.234.567";
        QTest::newRow("format 4 rounds") << "1234,7" << 4 << "1" << "1.235";
        QTest::newRow("negative") << "-1.234,5" << 2 << "1" << "-1.234,50";
        QTest::newRow("zero blank") << "0" << 2 << "1" << "";
        QTest::newRow("empty") << "" << 2 << "1" << "";
        QTest::newRow("no number") << "abc" << 3 << "1" << "";
        QTest::newRow("dashes") << "-----" << 2 << "1" << "-----";
        QTest::newRow("equals") << "=====" << 4 << "1" << "=====";
        QTest::newRow("format 1 in euro") << "7" << 1 << "1" << "7,00";
        QTest::newRow("format 1 in lire") << "7,4" << 1 << "0" << "7";
        // With the switch at -1 a zero is printed as "0", whereas format 2 leaves a zero blank.
        QTest::newRow("format 1 negative switch") << "0" << 1 << "-1" << "0";
        QTest::newRow("format 5 converted only") << "1.234,5" << 5 << "1" << "1234.5";
        QTest::newRow("text column untouched") << "1.234,5" << 0 << "1" << "1.234,5";
        // A value beyond the range of a number prints blank, never "inf".
        QTest::newRow("infinite") << "1e400" << 2 << "1" << "";
        QTest::newRow("minus infinite") << "-9e999" << 4 << "1" << "";
    }
    void numberCells()
    {
        QFETCH(QString, cell);
        QFETCH(int, format);
        QFETCH(QString, euro);
        QFETCH(QString, printed);
        ProgramParameters[1] = euro;
        QCOMPARE(PRINT::formatCell(cell, format), printed);
    }

    void numberColumnsAreRightAligned()
    {
        testing::TestDrive drive;
        setUpTable(1, {40, 40}, {2, 2});
        PrintLayoutTable[1].CellText = QStringLiteral("12,5");
        PrintLayoutTable[2].CellText = QStringLiteral("(");
        ReportRow = PRINT::stamparigatab(ReportRow);
        PRINT::endTable();
        const auto cells = printedItems(platform::PrintRecording::jobs().value(0), PrintedItem::Text);
        const double w = ColumnScale * 40;
        QCOMPARE(cells[0].text, QStringLiteral("12,50"));
        // The two columns are 10953 / 2 = 5476.5 twips wide. "12,50" takes 450 and keeps 50 from
        // the separator, so it starts 500 twips before the end of its column.
        QCOMPARE(cells[0].x1, PageLeft + w - 5 * 90 - 50);
        QCOMPARE(cells[1].text, QStringLiteral("("));
        QCOMPARE(cells[1].x1, PageLeft + 2 * w - 90 - 50);
    }

    void twoRowEntriesAreSeparatedByADottedLine()
    {
        testing::TestDrive drive;
        // Two columns and two rows per entry make four cells: elements 1 and 2 print above, 3 and
        // 4 below.
        setUpTable(2, {50, 50});
        for (const char* first : {"Rossi", "Totale"}) {
            PrintLayoutTable[1].CellText = QString::fromLatin1(first);
            for (int k = 2; k <= 4; ++k)
                PrintLayoutTable[k].CellText = QStringLiteral("x");
            ReportRow = PRINT::stamparigatab(ReportRow);
        }
        PRINT::endTable();
        const auto job = platform::PrintRecording::jobs().value(0);
        QList<PrintedItem> dotted;
        // The dotted line is recorded as a box without height, so it has to be looked for among
        // the boxes and told apart from the frame by its pen style.
        for (const PrintedItem& b : printedItems(job, PrintedItem::Box))
            if (b.style == platform::DrawStyle::Dot)
                dotted << b;
        QCOMPARE(dotted.size(), 1);
        // This is the top of the first entry, 1490 twips below PageTop. The entry is 2 x 240 = 480
        // high and the line lies 30 above its end, at 1940. The entry that starts with "Totale"
        // gets no such line below it.
        const double y = PageTop + 1300 + 240 - 50;
        QCOMPARE(dotted[0].y1, y + 480 - 30);
        QCOMPARE(dotted[0].y2, dotted[0].y1);
    }

    void headingTooWideIsShortened()
    {
        testing::TestDrive drive;
        setUpTable(1, {5, 80});
        PrintLayoutTable[1].Heading = QStringLiteral(" Codice lungo ");  // 644 twips hold 7 characters of 90
        PrintLayoutTable[2].Heading = QStringLiteral("Nome ");
        printEntries(1);
        PRINT::endTable();
        // A heading is trimmed for measuring but not again after a cut. "Codice l" needs 720 of
        // the 574 twips available; "Codice " measures 540 without its blank and fits, so the blank
        // stays. "Nome " fits at once and is left untouched.
        QCOMPARE(PrintLayoutTable[1].Heading, QStringLiteral("Codice "));
        QCOMPARE(PrintLayoutTable[2].Heading, QStringLiteral("Nome "));
    }

    // The column scale divides by the sum of the widths, which is 0 here. Printing has to turn
    // back before that: the counter stays at 0, no job is started, and closing the page or the
    // table still succeeds.
    void zeroColumnWidthsPrintNothing()
    {
        testing::TestDrive drive;
        setUpTable(1, {0, 0});
        printEntries(3);
        QCOMPARE(ReportRow, 0);
        QCOMPARE(PRINT::chiudipagina(), 0);
        QVERIFY(PRINT::endTable());
        QVERIFY(platform::PrintRecording::jobs().isEmpty());
    }

    void printerThatCannotStartIsReported()
    {
        testing::TestDrive drive;
        setUpTable();
        platform::PrintRecording::failNextStart();
        // Three entries are sent although the start fails with the first. The user must get one
        // message, not one per entry, and learns of the failure again from the result of endTable.
        printEntries(3);
        QVERIFY(!PRINT::endTable());
        const auto shown = platform::MessageScript::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QVERIFY(platform::PrintRecording::jobs().isEmpty());
    }

    void withoutAPrinterTheJobBecomesAPdfFile()
    {
        // With a printer installed or named in the environment, the default choice would print
        // there instead of writing a file.
        if (!qEnvironmentVariableIsEmpty("BRIVOLA_PRINTER") || !QPrinterInfo::availablePrinters().isEmpty())
            QSKIP("this machine has a printer");
        testing::TestDrive drive;
        // An empty factory takes the recording printer away, so the program's own choice of
        // printer is tested.
        platform::Printer::setBackendFactory({});
        setUpTable();
        platform::Printer::instance().setDocumentTitle(QStringLiteral("Elenco schedari"));
        printEntries(3);
        QVERIFY(PRINT::endTable());
        // The name is made of the date and time of the print and the document title. It can be
        // predicted because the tests run on a fixed clock.
        const QString pdf = drive.root() + QStringLiteral("/redazu/PDF/20040307-093000 Elenco schedari.pdf");
        QVERIFY(QFileInfo(pdf).size() > 0);
        QCOMPARE(platform::Shell::Script::take(), QStringList({pdf}));
    }

    // When the PDF file cannot be shown (no viewer on the desktop) the user is told where it is; a PDF folder
    // that cannot be made is reported as such, not as a missing printer.
    void pdfFileNobodyCouldOpenIsNamed()
    {
        if (!qEnvironmentVariableIsEmpty("BRIVOLA_PRINTER") || !QPrinterInfo::availablePrinters().isEmpty())
            QSKIP("this machine has a printer");
        testing::TestDrive drive;
        platform::Printer::setBackendFactory({});
        // Makes the attempt to open the finished file fail. The print itself has worked by then,
        // so endTable still returns true and the message is information rather than an error.
        platform::Shell::Script::failOpening();
        setUpTable();
        platform::Printer::instance().setDocumentTitle(QStringLiteral("Elenco schedari"));
        printEntries(3);
        QVERIFY(PRINT::endTable());
        const QString pdf = drive.root() + QStringLiteral("/redazu/PDF/20040307-093000 Elenco schedari.pdf");
        QVERIFY(QFileInfo(pdf).size() > 0);
        const auto shown = platform::MessageScript::shown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(QDir::toNativeSeparators(pdf)), qPrintable(shown[0].text));
        QCOMPARE(shown[0].icon, platform::Icon::Information);
    }

    void pdfFolderThatCannotBeMadeIsReported()
    {
        if (!qEnvironmentVariableIsEmpty("BRIVOLA_PRINTER") || !QPrinterInfo::availablePrinters().isEmpty())
            QSKIP("this machine has a printer");
        testing::TestDrive drive;
        platform::Printer::setBackendFactory({});
        // A plain file takes the place of the parent folder, so making a folder below it fails
        // whatever rights the user running the tests has.
        drive.write(QStringLiteral("occupato"), "un file, non una cartella");
        const QString folder = drive.data(QStringLiteral("occupato")) + QStringLiteral("/PDF");
        setUpTable();  // loads the settings, which name the PDF folder
        platform::Printer::setPdfFolder(folder);
        printEntries(3);
        QVERIFY(!PRINT::endTable());
        const auto shown = platform::MessageScript::shown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("Impossibile creare la cartella dei documenti PDF")),
                 qPrintable(shown[0].text));
        QVERIFY(shown[0].text.contains(QDir::toNativeSeparators(folder)));
        QVERIFY(!shown[0].text.contains(QStringLiteral("stampante")));
        QVERIFY(platform::Shell::Script::take().isEmpty());
    }

    // The frame's line width 2 counts printer dots, and a line in a PDF file is never thinner than a tenth of
    // a millimetre: the left edge of the frame, rendered at 720 dots per inch, is two to four pixels wide
    // (0.1 mm is 2.8 pixels; two screen pixels were 30 twips: 15 pixels).
    void framePenIsTwoPrinterDots()
    {
        const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        QVERIFY2(!pdftoppm.isEmpty(), "pdftoppm is missing: scripts/setup installs poppler-utils");
        testing::TestDrive drive;
        const QString pdf = drive.root() + QStringLiteral("/cornice.pdf");
        platform::Printer::setBackendFactory([pdf] { return platform::makePdfBackend(pdf); });
        setUpTable();
        printEntries(3);
        QVERIFY(PRINT::endTable());
        QCOMPARE(PageLeft, 357);  // 178.5 pixels at 720 dots per inch
        const QString out = drive.root() + QStringLiteral("/cornice");
        QProcess render;
        // At 720 dots per inch a pixel is two twips. The strip covers pixels 150 to 199 across at
        // pixel row 2000, or 4000 twips down: below the three entries, which end at 2525, and left
        // of the cell texts, which start at 407 twips (pixel 203). The frame's left edge is thus
        // the one thing in it.
        render.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("720"), QStringLiteral("-gray"),
                                QStringLiteral("-singlefile"), QStringLiteral("-x"), QStringLiteral("150"),
                                QStringLiteral("-y"), QStringLiteral("2000"), QStringLiteral("-W"),
                                QStringLiteral("50"), QStringLiteral("-H"), QStringLiteral("1"), pdf, out});
        QVERIFY(render.waitForFinished(30000));
        QFile image(out + QStringLiteral(".pgm"));
        QVERIFY(image.open(QIODevice::ReadOnly));
        const QByteArray pgm = image.readAll();
        QVERIFY(pgm.startsWith("P5"));
        // The grey image has one byte per pixel after its header, and the strip is 50 pixels by 1,
        // so the last 50 bytes are the whole picture.
        const QByteArray pixels = pgm.right(50);
        int dark = 0;
        // The cast matters where char is signed: white, 255, would otherwise read as -1 and count
        // as dark.
        for (char c : pixels)
            dark += static_cast<unsigned char>(c) < 160;
        QVERIFY2(dark >= 2 && dark <= 4, qPrintable(QStringLiteral("%1 dark pixels").arg(dark)));
    }

    void twoPagesThroughPdf()
    {
        testing::TestDrive drive;
        testing::makeDirectory({1}, 1);
        OpenArchiveList();
        const QString pdf = drive.root() + QStringLiteral("/tabella.pdf");
        platform::Printer::setBackendFactory([pdf] { return platform::makePdfBackend(pdf); });
        setUpTable();
        // 58 entries fill the first page and the other 12 go to the second, so "r70c2" must turn
        // up there.
        printEntries(70);
        QVERIFY(PRINT::endTable());

        const auto read = testing::pdfText(pdf);
        QVERIFY2(read, "pdftotext (poppler-utils) is missing or failed: run scripts/setup");
        // pdftotext ends a page with a form feed, which leaves an empty part after the last one;
        // it is dropped so that the count gives the pages.
        const QStringList pages = read->split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QString& page = pages[i];
            QVERIFY2(page.contains(QStringLiteral("Elenco schedari")), qPrintable(page.left(400)));
            // "Codice" in Arial 9 needs 560 twips: its column of 644 holds it whole with its inset and gap.
            QVERIFY(page.contains(QStringLiteral("Codice")));
            QVERIFY(page.contains(QStringLiteral("Descrizione")));
            QVERIFY(page.contains(QStringLiteral("Gestione")));
            QVERIFY(page.contains(QStringLiteral("Stampato in data 07/03/2004 - Pagina %1").arg(i + 1)));
        }
        QVERIFY(pages[0].contains(QStringLiteral("r1c2")));
        QVERIFY(pages[1].contains(QStringLiteral("r70c2")));
    }
};

QTEST_MAIN(TestTablePrinting)
#include "tst_tableprinting.moc"
