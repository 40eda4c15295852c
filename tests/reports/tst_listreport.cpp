// The card list report: layouts read from their files, cards of archive 001 printed on the recording printer
// (fixed metrics: a character is size x 10 twips wide, a line size x 24 twips high, A4 sheets of 11906 x
// 16838 twips; the default style puts the page area at 357 .. 11310 and 505 .. 15996), and once through a PDF
// file read back by pdftotext.
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "platform/Busy.h"
#include "platform/Printer.h"
#include "platform/TextFile.h"
#include "reports/ListReport.h"
#include "reports/ReportLayout.h"
#include "store/PrintSettings.h"
#include "store/StoreFixtures.h"
#include "store/TablePrinting.h"
#include "support/CardAppend.h"
#include "support/PeerPrograms.h"
#include "support/PrintedItems.h"
#include "support/TestSupport.h"

using namespace reports;
using namespace store;
using platform::PrintedItem;
using testing::printedItems;

namespace {

// The one archive these tests open; makeDirectory creates number 1 for it, and the layout paths
// and the report call take it as this text.
const QString Nnn = QStringLiteral("001");

// One card as the tests write it. The fields hold text because the card file stores text: an
// amount such as "1.000" stays as typed until the report formats or sums it. Aggregate
// initialisation follows this order, so category and deleted can be left off the end.
struct Card {
    QString name;
    QString city;
    QString amount;
    int category = 1;
    int deleted = 0;  // the Deleted word as stored
};

// Archive 001 current, the default style loaded, the cards appended in order (record numbers from 1).
void openArchive(const QList<Card>& cards)
{
    // Needs a TestDrive already standing in the calling test. A failing QVERIFY in here records
    // the failure but returns only from this helper, so the calling test goes on to its own
    // checks.
    testing::makeDirectory({1}, 1);
    QVERIFY(OpenArchiveList());
    PRINT::caricaparametri();
    // Set after the parameters are loaded, so that loading them cannot replace it. The page checks
    // look for this text at the top of the sheet.
    UserHeaderLines[1] = QStringLiteral("Studio Rossi");
    for (const Card& c : cards) {
        CardRecord r = CardRecord::blank();
        // The layout's content codes lie two above these indexes: code "2" prints Field[0], the
        // name, "3" the city and "4" the amount.
        r.Field[0].set(c.name);
        r.Field[1].set(c.city);
        r.Field[2].set(c.amount);
        r.Category = std::int16_t(c.category);
        r.Deleted = std::int16_t(c.deleted);
        CardExtraRecord e = CardExtraRecord::blank(CardExtraRecord::Written);
        e.Field[0].set(QStringLiteral("F16 ") + c.name);
        e.Email.set(c.name.toLower() + QStringLiteral("@posta.it"));
        QVERIFY(testing::AppendCard(r, e));
    }
}

QStringList categories()
{
    // Valid indexes are 0 to 98 and a card's category is used as the index itself, so category 1
    // prints "Clienti". The entries not set below stay empty, and a category of 99 or more falls
    // outside the list.
    QStringList names(99);
    names[1] = QStringLiteral("Clienti");
    names[2] = QStringLiteral("Fornitori");
    return names;
}

// One column as a test describes it, all in text because a layout file is lines of text. The
// members stand in the order tests most often vary them, which is not the file's order; makeLayout
// rearranges them.
struct Col {
    QString content;
    QString width;
    QString heading;
    QString format = QStringLiteral("0");
    QString summed = QStringLiteral("0");
    QString font = QStringLiteral("Arial");
    QString size = QStringLiteral("9");
    QString bold = QStringLiteral("0");
};

// A layout with these first-row columns (slots 1 ..) and second-row columns (slots 21 ..); header lines
// title, subtitle, rows per card, separator, totals, spacing.
ReportLayout makeLayout(const QList<Col>& first, const QList<Col>& second = {},
                        const QStringList& header = {"Prova", "Titolo", "Sottotitolo", "1", "0", "1", "4"})
{
    // Slots not filled below keep what a new ReportLayout holds. The tests count on those being
    // columns not in use.
    ReportLayout l;
    for (int i = 0; i < header.size(); ++i)
        l.Header[size_t(i)] = header[i];
    // Writes one slot in the file's attribute order: content, width, heading, font, size, bold, a
    // fixed "0", summed, another "0" and last the number format. Format and summed therefore sit
    // far from where Col has them, and a new member of Col must be placed here by hand.
    auto put = [&](int slot, const Col& c) {
        const QString values[10] = {c.content, c.width, c.heading, c.font, c.size, c.bold, "0", c.summed, "0", c.format};
        for (int a = 0; a < 10; ++a)
            l.slot(slot, a) = values[a];
    };
    for (int i = 0; i < first.size(); ++i)
        put(1 + i, first[i]);
    // A second-row column belongs to the first-row column 20 slots before it: slot 21 prints under
    // slot 1, slot 22 under slot 2.
    for (int i = 0; i < second.size(); ++i)
        put(21 + i, second[i]);
    return l;
}

// Writes the layout as a complete file, which replaces what an earlier call in the same test
// stored under that number.
void writeLayout(int number, const ReportLayout& layout)
{
    QVERIFY(platform::TextFile::writeLines(ReportLayoutPath(Nnn, number), layout.lines()));
}

// Answers "Iniziare la stampa?" with Yes and prints layout 1 for the records.
platform::PrintedJob print(const std::vector<int>& records, const QString& entry = QStringLiteral("001 Prova"))
{
    // The answer has to be queued before the report starts, because the question is asked inside
    // PrintListReport.
    platform::MessageScript::answer(platform::Answer::Yes);
    PrintListReport(Nnn, entry, records, categories());
    // Takes the first job recorded in the test, or an empty job when nothing was printed. A test
    // that prints twice gets the second printout here only if the first run left no job.
    return platform::PrintRecording::jobs().value(0);
}

// The text item showing `text` (blanks at its ends not counted); a blank item when there is none.
PrintedItem find(const platform::PrintedJob& job, const QString& text, int page = -1)
{
    // The first match wins, so a text printed on several pages, such as the title, needs its page
    // number. Tests check that something was not printed by comparing the blank item's text with
    // an empty string.
    for (const PrintedItem& i : printedItems(job, PrintedItem::Text, page))
        if (i.text.trimmed() == text)
            return i;
    return {};
}

// Separators are recorded as boxes of no height in the dotted style; the solid boxes of the page
// frame and the grid are left out.
QList<PrintedItem> dotted(const platform::PrintedJob& job)
{
    QList<PrintedItem> out;
    for (const PrintedItem& b : printedItems(job, PrintedItem::Box))
        if (b.style == platform::DrawStyle::Dot)
            out << b;
    return out;
}

// Record numbers follow this order from 1. The amounts are written in three ways on purpose: with
// decimals, without, and with a point for thousands. They sum to 1500.5 over all three cards and
// to 500.5 over the first two.
const QList<Card> ThreeCards = {{"Rossi Mario", "Roma", "200,50", 1},
                                {"Bianchi Anna", "Milano", "300", 2},
                                {"Verdi Luca", "Napoli", "1.000", 1}};

// Name, city and a summed amount of 50 : 30 : 20.
QList<Col> standardColumns()
{
    // The widths add up to 100, so one unit is (11310 - 357) / 100 = 109.53 twips. The name's 12
    // point font is larger than the others: its text is 288 twips high against 216 for Arial 9,
    // more than a row of 240, which decides where separators go.
    return {{"2", "50", "Nominativo", "0", "0", "Times New Roman", "12", "1"},
            {"3", "30", "Città"},
            {"4", "20", "Importo", "3", "1"}};
}

// Left and top edge of the page area in the default style. Expected positions are offsets from
// these; the right edge 11310 and the bottom 15996 are written out where they are needed.
const double Left = 357, Top = 505;

}  // namespace

// Tests that print build their own TestDrive first, then the archive, then the layout file, and
// only then start the report, which reads all three. Expected positions depend on the recording
// printer's fixed metrics, so the tests that print to PDF measure the font or look at the text
// alone.
class TestListReport : public QObject {
    Q_OBJECT
private slots:
    void messages_data()
    {
        QTest::addColumn<QString>("entry");
        // A whole file has 411 lines: 11 of header and 10 for each of 40 slots. The value 0 stands
        // for a whole file whose columns have no width, not for an empty one.
        QTest::addColumn<int>("layoutLines");  // lines of the file of layout 1; -1 no file
        QTest::addColumn<QString>("message");
        const QString none = QStringLiteral(
            "Non è stato creato alcun prospetto: clic sul bottone 'Prospetto' per impostare la forma grafica dei "
            "tabulati");
        const QString damaged = QStringLiteral(
            "Il file di definizione del prospetto è mancante oppure danneggiato: clic sul bottone 'Prospetto' per "
            "correggere gli errori o reimpostare la forma grafica");
        QTest::newRow("no layout created") << NoReportLayoutEntry << 411 << none;
        QTest::newRow("nothing chosen") << QString() << 411 << none;
        QTest::newRow("file missing") << "001 Prova" << -1 << damaged;
        QTest::newRow("file ends after its header") << "001 Prova" << 11 << damaged;
        QTest::newRow("one line short") << "001 Prova" << 410 << damaged;
        QTest::newRow("no column in use") << "001 Prova" << 0 << damaged;
        // The file of layout 1 is present and whole in this row, so the message comes from the
        // number 150 alone.
        QTest::newRow("number beyond 99") << "150 Prova" << 411 << damaged;
    }
    void messages()
    {
        QFETCH(QString, entry);
        QFETCH(int, layoutLines);
        QFETCH(QString, message);
        testing::TestDrive drive;
        openArchive(ThreeCards);
        ReportLayout layout = makeLayout(standardColumns());
        // Width "0" takes a column out of use. With the three filled slots at 0 no column is left
        // to print, though the file has its full length.
        if (layoutLines == 0)
            for (int c = 1; c <= 3; ++c)
                layout.slot(c, ColumnWidth) = QStringLiteral("0");
        // With -1 no file is written at all. Otherwise the file is cut to the wanted number of
        // lines: 410 loses just the last attribute of slot 40 and must already count as damaged.
        if (layoutLines >= 0)
            QVERIFY(platform::TextFile::writeLines(ReportLayoutPath(Nnn, 1),
                                                   layout.lines().mid(0, layoutLines ? layoutLines : 411)));
        PrintListReport(Nnn, entry, {1, 2}, categories());
        const auto shown = platform::MessageScript::shown();
        // Exactly one message means the error came before the question whether to print; a
        // question as well would make it two.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, message);
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QVERIFY(platform::PrintRecording::jobs().isEmpty());
    }

    void answeringNoPrintsNothing()
    {
        testing::TestDrive drive;
        openArchive(ThreeCards);
        writeLayout(1, makeLayout(standardColumns()));
        platform::MessageScript::answer(platform::Answer::No);
        PrintListReport(Nnn, QStringLiteral("001 Prova"), {1, 2}, categories());
        const auto shown = platform::MessageScript::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Iniziare la stampa?"));
        QCOMPARE(shown[0].title, QStringLiteral("Stampa prospetto"));
        QCOMPARE(shown[0].icon, platform::Icon::Question);
        QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
        // The layout and the records are good here, so only the answer No keeps the job from
        // starting.
        QVERIFY(platform::PrintRecording::jobs().isEmpty());
    }

    void oneRowPerCard()
    {
        testing::TestDrive drive;
        openArchive(ThreeCards);
        PrintLayoutTable[4].FontColour = 255;  // the text colour of every cell
        writeLayout(1, makeLayout(standardColumns()));
        // The grid's order, not the records'.
        const auto job = print({2, 1});
        QVERIFY(job.ended);
        QCOMPARE(job.pages, 1);
        QCOMPARE(job.title, QStringLiteral("Titolo"));
        // Twips per unit of width, as the column widths add up to 100. The second column starts at
        // 50 units: 357 + 5476.5, and its text 50 twips further in, at 5883.5.
        const double scale = (11310 - Left) / 100;

        const PrintedItem bianchi = find(job, QStringLiteral("Bianchi Anna"));
        QCOMPARE(bianchi.x1, Left + 50);
        // The first card row starts 1300 twips below the top of the page area, at 1805; title,
        // subtitle and headings lie in the space above it.
        QCOMPARE(bianchi.y1, Top + 1300);
        QCOMPARE(bianchi.font.name, QStringLiteral("Times New Roman"));
        QCOMPARE(bianchi.font.size, 12.0);
        QVERIFY(bianchi.font.bold);
        QVERIFY(!bianchi.font.italic);
        QCOMPARE(bianchi.colour, qint64(255));
        QCOMPARE(find(job, QStringLiteral("Rossi Mario")).y1, Top + 1300 + 240);
        const PrintedItem milano = find(job, QStringLiteral("Milano"));
        QCOMPARE(milano.x1, Left + 50 * scale + 50);
        QCOMPARE(milano.font.name, QStringLiteral("Arial"));
        QVERIFY(!milano.font.bold);
        // Amounts right-aligned with two decimals; the totals row after the last card.
        const PrintedItem amount = find(job, QStringLiteral("200,50"));
        // Right-aligned text ends 50 twips before the column's edge. Six characters of Arial 9 are
        // 6 x 90 = 540 twips wide, so "200,50" starts at 11310 - 540 - 50 = 10720.
        QCOMPARE(amount.x1, Left + 100 * scale - 6 * 90 - 50);
        QCOMPARE(find(job, QStringLiteral("300,00")).y1, Top + 1300);
        const PrintedItem totali = find(job, QStringLiteral("Totali"));
        // Two cards of one row each take 480 twips, so the totals are on the third row. "Totali"
        // takes the first column's font, here Times New Roman.
        QCOMPARE(totali.y1, Top + 1300 + 480);
        QCOMPARE(totali.font.name, QStringLiteral("Times New Roman"));
        QCOMPARE(find(job, QStringLiteral("500,50")).y1, Top + 1300 + 480);
        // The page: title and subtitle, headings, the user's heading and the footer; never the archive name.
        QCOMPARE(find(job, QStringLiteral("Titolo")).y1, Top + 100);
        QCOMPARE(find(job, QStringLiteral("Titolo")).font.size, 14.0);
        QCOMPARE(find(job, QStringLiteral("Sottotitolo")).y1, Top + 500);
        QCOMPARE(find(job, QStringLiteral("Sottotitolo")).font.size, 9.0);
        QCOMPARE(find(job, QStringLiteral("Nominativo")).y1, Top + 900);
        // The heading is aligned like the numbers under it: seven characters of 90 twips start at
        // 11310 - 630 - 50 = 10630.
        QCOMPARE(find(job, QStringLiteral("Importo")).x1, Left + 100 * scale - 7 * 90 - 50);
        QCOMPARE(find(job, QStringLiteral("Studio Rossi")).y1, Top + 100);
        QCOMPARE(find(job, QStringLiteral("Stampato in data 07/03/2004 - Pagina 1")).y1, 15996 + 40.0);
        QCOMPARE(find(job, QStringLiteral("Archivio 001")).text, QString());
        QCOMPARE(find(job, QStringLiteral("Verdi Luca")).text, QString());
        // Totals are indexed by the report's column, counted from 1; column 3 holds 200.5 + 300.
        QCOMPARE(ReportTotals[3], 500.5);
        // The row height is 140 twips plus 25 for each step of line spacing; spacing "4" gives
        // 240.
        QCOMPARE(PrintLayoutTable[0].RowHeight, 240);
        QVERIFY(dotted(job).isEmpty());
    }

    void twoRowsPerCard()
    {
        testing::TestDrive drive;
        // Category 150 lies past the 99 names of the list. The report must print the cell blank
        // instead of reading beyond the end.
        openArchive({{"Rossi Mario", "Roma", "200,50", 1}, {"Bianchi Anna", "Milano", "300", 150}});
        // The widths given here do not count: a second-row column takes its place and width from
        // the one above it. "Categoria" starts at 50 units although the first column here says 40,
        // and "Vuota" still gets its heading with no width or content.
        const QList<Col> under = {{"22", "40", "E-mail", "0", "0", "Courier New", "8"},
                                  {"23", "20", "Categoria"},
                                  {"", "", "Vuota"}};
        writeLayout(1, makeLayout(standardColumns(), under, {"Prova", "Titolo", "Sotto", "2", "0", "0", "0"}));
        const auto job = print({1, 2});
        const double h = 140, scale = (11310 - Left) / 100;
        // With two rows per card the text starts one row height less 50 twips below the card's
        // top: 1805 + 140 - 50 = 1895. The second row follows 90 twips later, at 1985.
        const double y1 = Top + 1300 + h - 50;
        QCOMPARE(find(job, QStringLiteral("Rossi Mario")).y1, y1);
        const PrintedItem mail = find(job, QStringLiteral("rossi mario@posta.it"));
        QCOMPARE(mail.y1, y1 + h - 50);
        QCOMPARE(mail.x1, Left + 50);
        QCOMPARE(mail.font.name, QStringLiteral("Courier New"));
        QCOMPARE(find(job, QStringLiteral("Clienti")).x1, Left + 50 * scale + 50);
        // The next card two rows further down; a category outside the list has no name.
        QCOMPARE(find(job, QStringLiteral("Bianchi Anna")).y1, Top + 1300 + 2 * h + h - 50);
        QCOMPARE(find(job, QStringLiteral("Fornitori")).text, QString());
        // The second heading row under the first, in the taller band.
        QCOMPARE(find(job, QStringLiteral("E-mail")).y1, Top + 1150);
        QCOMPARE(find(job, QStringLiteral("Vuota")).y1, Top + 1150);
        QCOMPARE(find(job, QStringLiteral("Categoria")).x1, Left + 50 * scale + 50);
        // The second box recorded is the band behind the headings. It reaches 250 twips below the
        // start of the second heading row, from 1150 to 1400 under the top.
        QCOMPARE(printedItems(job, PrintedItem::Box)[1].y2, Top + 1400);
    }

    void numberFormats_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("printed");
        // Each format prints the decimals its name in the layout editor says.
        QTest::newRow("numeri interi") << "4014,54" << 1 << "4.015";
        QTest::newRow("numeri con 1 decimale") << "4014,54" << 2 << "4.014,5";
        QTest::newRow("numeri con 2 decimali") << "4014,54" << 3 << "4.014,54";
        QTest::newRow("numeri con 3 decimali") << "4014,54" << 4 << "4.014,540";
        QTest::newRow("format 5, only in a file") << "4014,54" << 5 << "4.014,5400";
        // Rounding half to even would give -0,2 here; the cell must print -0,3.
        QTest::newRow("1 decimal, half away from zero") << "-0,25" << 2 << "-0,3";
        QTest::newRow("2 decimals, grouped") << "1.234,5" << 3 << "1.234,50";
        QTest::newRow("3 decimals, plain point") << "12.5" << 4 << "12,500";
        // Format 6 only turns the text into a number and prints it with a decimal point, without
        // grouping or a fixed number of decimals.
        QTest::newRow("converted only") << "1.234,5" << 6 << "1234.5";
        // In a number format a zero, a text that is no number and an infinite value all print as
        // an empty cell, while rows of dashes or equals signs pass through so that they can serve
        // as rules.
        QTest::newRow("zero blank") << "0,00" << 3 << "";
        QTest::newRow("no number") << "abc" << 2 << "";
        QTest::newRow("infinite blank") << "9e999" << 2 << "";
        QTest::newRow("dashes") << "-----" << 1 << "-----";
        QTest::newRow("equals") << " ====" << 3 << "====";
        QTest::newRow("text") << "1.234,5" << 0 << "1.234,5";
    }
    void numberFormats()
    {
        QFETCH(QString, cell);
        QFETCH(int, format);
        QFETCH(QString, printed);
        // Needs no archive or printer: the result depends on the cell's text and the format code
        // alone.
        QCOMPARE(FormatReportCell(cell, format), printed);
    }

    void valnum_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("decimal comma") << "0,75" << 0.75;
        QTest::newRow("point for decimals") << "1.5" << 1.5;
        // A single point is read by what follows it: three digits make it a thousands mark, so
        // "1.500" is 1500, while "1.5" stays one and a half.
        QTest::newRow("point for thousands") << "1.500" << 1500.0;
        QTest::newRow("blank and unit") << " 12,50 EUR" << 12.5;
        QTest::newRow("negative") << "-3,5" << -3.5;
        QTest::newRow("thousands and decimals") << "1.234.567,89" << 1234567.89;
        QTest::newRow("text") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
    }
    void valnum()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        const QString copy = text;
        QCOMPARE(PRINT::valnum(text), value);
        // Reading the number must leave the caller's text as it was, since the same cell text may
        // still have to be printed as stored.
        QCOMPARE(text, copy);
    }

    // Summed cells print as stored; the totals carry the decimal comma whatever the locale, in a text column
    // as written and in a number column in its format; "Totali" replaces the first column's total.
    void totalsInItalianWhateverTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << "C";
        QTest::newRow("English") << "en_US";
        QTest::newRow("Italian") << "it_IT";
    }
    void totalsInItalianWhateverTheLocale()
    {
        QFETCH(QString, locale);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        testing::TestDrive drive;
        // Name and city hold the same text, so the two text columns and the number column sum the
        // same values: 1234.5 + 0.75 + 0 - 3.5 = 1231.75. "abc" counts as 0.
        openArchive({{"1.234,50", "1.234,50", "x"}, {"0,75", "0,75", "x"}, {"abc", "abc", "x"}, {"-3,5", "-3,5", "x"}});
        writeLayout(1, makeLayout({{"2", "30", "Primo", "0", "1"}, {"2", "35", "Testo", "0", "1"},
                                   {"3", "35", "Numero", "3", "1"}}));
        const auto job = print({1, 2, 3, 4});
        // Put back before the first check, because a failing check leaves the method at once and
        // the changed locale would then stay for the tests that follow.
        QLocale::setDefault(before);
        QVERIFY(find(job, QStringLiteral("1.234,50")).x1 > 0);  // the stored value, not "1234.50"
        // The column is summed, yet its total is not shown: the label takes its place in the
        // totals row. ReportTotals still holds the sum.
        QCOMPARE(PrintLayoutTable[1].CellText, QStringLiteral("Totali"));
        // The text column shows the total without grouping, the number column, in format 3, as
        // "1.231,75". Both stand on the fifth row, 4 x 240 twips below the first.
        QCOMPARE(find(job, QStringLiteral("1231,75")).y1, Top + 1300 + 4 * 240);
        QCOMPARE(find(job, QStringLiteral("1.231,75")).y1, Top + 1300 + 4 * 240);
        QCOMPARE(ReportTotals[1], 1231.75);
    }

    void separators_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("firstFormat");
        QTest::addColumn<int>("lines");  // dotted lines: one per card, and one after the totals
        QTest::newRow("one row") << "1" << "1" << "0" << 3;
        QTest::newRow("two rows") << "2" << "1" << "0" << 3;
        QTest::newRow("no separator") << "1" << "0" << "0" << 0;
        // Format 2 prints "Totali" blank, because it is no number, and the totals row then gets a
        // line of its own: three cards and the totals make 4. With the label visible there are
        // only the three.
        QTest::newRow("totals in a number column") << "1" << "1" << "2" << 4;
    }
    void separators()
    {
        QFETCH(QString, rows);
        QFETCH(QString, separator);
        QFETCH(QString, firstFormat);
        QFETCH(int, lines);
        testing::TestDrive drive;
        openArchive(ThreeCards);
        PrintLayoutTable[5].FontColour = 32768;
        QList<Col> columns = standardColumns();
        columns[0].format = firstFormat;
        writeLayout(1, makeLayout(columns, {{"3", "50", "Sotto"}}, {"Prova", "T", "S", rows, separator, "1", "4"}));
        const auto job = print({1, 2, 3});
        const auto found = dotted(job);
        QCOMPARE(found.size(), lines);
        // Rows per card as a number; the distance from one separator to the next is this many rows
        // of 240 twips.
        const int R = rows.toInt();
        // 10 twips above the next entry's place, unless the name's font (12 points: lines of 288 twips) reaches
        // lower than that: then 10 twips below its descenders. The second row's Arial 9 ends at 190 + 216.
        const double lineAt = R == 2 ? 480 - 10 : 288 + 10;
        for (int i = 0; i < found.size(); ++i) {
            // The y of the card's first text row, from which lineAt is measured. The 190 is the
            // row height less 50, which two-row cards start lower. Examples: the first line is at
            // 1805 + 298 = 2103 with one row, and the second at 1805 + 480 + 190 + 470 = 2945 with
            // two.
            const double y = Top + 1300 + i * R * 240 + (R == 2 ? 190 : 0);
            QCOMPARE(found[i].y1, y + lineAt);
            // The line is a box of no height across the whole page area, not only the columns'
            // text.
            QCOMPARE(found[i].y2, found[i].y1);
            QCOMPARE(found[i].x1, Left);
            QCOMPARE(found[i].x2, 11310.0);
            QCOMPARE(found[i].colour, qint64(32768));
        }
    }

    // On paper (a PDF file here) the separators are dotted: dots and gaps a viewer shows, in the grid colour.
    void separatorsAreDottedOnPaper()
    {
        testing::TestDrive drive;
        openArchive(ThreeCards);
        writeLayout(1, makeLayout(standardColumns(), {}, {"Prova", "T", "S", "1", "1", "0", "4"}));
        testing::PdfJobs pdf;
        print({1, 2, 3});
        constexpr int Dpi = 600;
        const auto page = pdf.page(1, Dpi);
        QVERIFY(page);
        // Turns a position in twips into a pixel of the rendered page, by way of millimetres. The
        // lambda captures nothing, as Dpi is a compile-time constant.
        const auto at = [](double twips) { return testing::pixels(twips / platform::TwipsPerMillimetre, Dpi); };
        // Below the descenders of the name's Times New Roman 12 bold, which reach lower than the row spacing.
        platform::Printer& p = platform::Printer::instance();
        // Real fonts have other heights than the recording printer's 24 twips a point, so the
        // height is measured with the name column's font instead of being written down.
        p.Font = {QStringLiteral("Times New Roman"), 12, true, false};
        const double lineAt = std::max(240.0 - 10, p.TextHeight() + 10);
        // Makes sure the font really pushes the line below the row's spacing; otherwise the test
        // would look at the plain case of 10 twips above the next row.
        QVERIFY(lineAt > 240);
        for (int i = 0; i < 3; ++i) {
            const double y = Top + 1300 + i * 240 + lineAt;
            // From the left edge to the first column separator, which crosses the line.
            const testing::Dots dots = testing::dotsAlong(*page, at(y), at(Left + 100), at(Left + 5000));
            QVERIFY2(dots.runs >= 25 && dots.share > 0.2 && dots.share < 0.6,
                     qPrintable(QStringLiteral("%1 dots, %2 of the line inked").arg(dots.runs).arg(dots.share)));
        }
    }

    void pageBreak()
    {
        testing::TestDrive drive;
        QList<Card> cards;
        // Each amount is 1, so the total equals the number of cards and shows at once whether one
        // was lost or counted twice at the page break.
        for (int i = 1; i <= 70; ++i)
            cards << Card{QStringLiteral("Cliente %1").arg(i), QStringLiteral("Roma"), QStringLiteral("1"), 1};
        openArchive(cards);
        writeLayout(1, makeLayout(standardColumns(), {}, {"Prova", "Titolo", "Sottotitolo", "1", "0", "1", "4"}));
        std::vector<int> records;
        for (int r = 1; r <= 70; ++r)
            records.push_back(r);
        const auto job = print(records);
        QCOMPARE(job.pages, 2);
        QCOMPARE(ReportPage, 2);
        // 58 cards fill the first page (as in the table printing); the rest and the totals the second.
        QCOMPARE(find(job, QStringLiteral("Cliente 58"), 1).y1, Top + 1300 + 57 * 240);
        QCOMPARE(find(job, QStringLiteral("Cliente 59"), 2).y1, Top + 1300);
        // 70 - 58 = 12 cards stand on the second page, so the totals are on its thirteenth row.
        // Their 70,00 shows that the sum carries over from the first page.
        QCOMPARE(find(job, QStringLiteral("Totali"), 2).y1, Top + 1300 + 12 * 240);
        QCOMPARE(find(job, QStringLiteral("70,00"), 2).y1, Top + 1300 + 12 * 240);
        for (int page = 1; page <= 2; ++page) {
            QCOMPARE(find(job, QStringLiteral("Titolo"), page).y1, Top + 100);
            QCOMPARE(find(job, QStringLiteral("Sottotitolo"), page).y1, Top + 500);
            QCOMPARE(find(job, QStringLiteral("Stampato in data 07/03/2004 - Pagina %1").arg(page), page).y1,
                     15996 + 40.0);
        }
    }

    // Without a totals row and without a printable card there is no page at all; with the totals row the
    // printout holds the totals alone.
    void noCardPrinted()
    {
        testing::TestDrive drive;
        openArchive(ThreeCards);
        writeLayout(1, makeLayout(standardColumns(), {}, {"Prova", "T", "S", "1", "0", "0", "4"}));
        print({});
        // Also needed by the next run: print returns the first job recorded, which is the second
        // run's only if this one left none.
        QVERIFY(platform::PrintRecording::jobs().isEmpty());
        writeLayout(1, makeLayout(standardColumns()));
        const auto job = print({});
        QCOMPARE(find(job, QStringLiteral("Totali")).y1, Top + 1300);
        QCOMPARE(ReportTotals[3], 0.0);
    }

    // A deleted card (its Deleted word 1, or 2 as a damaged file holds it), a record past the card file and
    // record numbers below 1 are neither printed nor summed.
    void cardsThatCannotBePrintedAreSkipped()
    {
        testing::TestDrive drive;
        openArchive({{"Rossi Mario", "Roma", "200,50", 1},
                     {"Cancellata", "Roma", "1.000", 1, 1},
                     {"Verdi Luca", "Napoli", "10", 1},
                     {"Danneggiata", "Roma", "7", 1, 2}});
        writeLayout(1, makeLayout(standardColumns()));
        // The two printable cards stand at the ends of the list with everything to be skipped
        // between them. Verdi Luca on the second row shows that skipped records leave no gap.
        const auto job = print({1, 2, 99, 0, -5, 4, 3});
        QCOMPARE(find(job, QStringLiteral("Cancellata")).text, QString());
        QCOMPARE(find(job, QStringLiteral("Danneggiata")).text, QString());
        QCOMPARE(find(job, QStringLiteral("Verdi Luca")).y1, Top + 1300 + 240);
        QCOMPARE(find(job, QStringLiteral("Totali")).y1, Top + 1300 + 480);
        QCOMPARE(ReportTotals[3], 210.5);
        QCOMPARE(find(job, QStringLiteral("210,50")).y1, Top + 1300 + 480);
    }

    // Slot 1 unused: the report's first column is slot 2, with slot 2's content and summing, and the
    // column under it slot 22.
    void columnTakesEverythingFromItsSlot()
    {
        testing::TestDrive drive;
        openArchive(ThreeCards);
        // Width "0" takes slot 1 out of use, and slot 21 under it goes too, although that one has
        // a width and a content: "Mai" must appear nowhere.
        writeLayout(1, makeLayout({{"2", "0", "Nome", "0", "1"}, {"3", "60", "Città"}, {"4", "40", "Importo", "3", "1"}},
                                  {{"4", "10", "Mai"}, {"2", "50", "Nome sotto"}, {"3", "50", "Città sotto", "0", "1"}},
                                  {"Prova", "T", "S", "2", "0", "1", "4"}));
        const auto job = print({1, 2});
        QCOMPARE(PrintLayoutTable[0].ColumnCount, 2);
        QCOMPARE(PrintLayoutTable[1].Heading, QStringLiteral("Città"));
        QCOMPARE(find(job, QStringLiteral("Roma")).x1, Left + 50);
        QCOMPARE(find(job, QStringLiteral("Rossi Mario")).x1, Left + 50);  // under column 1, from slot 22
        QCOMPARE(find(job, QStringLiteral("Mai")).text, QString());
        QCOMPARE(ReportTotals[1], 0.0);
        // Counted by the report's columns, not by slots: slot 3 is the second column printed, so
        // its sum is in entry 2.
        QCOMPARE(ReportTotals[2], 500.5);
        // Two cards of two rows take 4 x 240 twips, and the totals text starts 190 further down,
        // as a card's first row does.
        QCOMPARE(find(job, QStringLiteral("500,50")).y1, Top + 1300 + 4 * 240 + 190);
        QCOMPARE(find(job, QStringLiteral("Totali")).x1, Left + 50);
    }

    // Values of a hand-edited or damaged layout are brought into range before they are used.
    void outOfRangeLayoutValues_data()
    {
        QTest::addColumn<int>("line");  // 0-based line of the file
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("expected");
        const int slot1 = 11;
        QTest::newRow("negative spacing") << int(LineSpacing) << "-3" << "RowHeight" << 140;
        // Spacing stops at 19 steps: 140 + 19 x 25 = 615. "1e400", which no double can hold, must
        // end at the same limit and not as 0.
        QTest::newRow("spacing past the list") << int(LineSpacing) << "500" << "RowHeight" << 615;
        QTest::newRow("spacing beyond any number") << int(LineSpacing) << "1e400" << "RowHeight" << 615;
        QTest::newRow("three rows per card") << int(RowsPerCard) << "3" << "RowsPerEntry" << 1;
        QTest::newRow("rows not a number") << int(RowsPerCard) << "due" << "RowsPerEntry" << 1;
        QTest::newRow("size 0") << slot1 + int(ColumnFontSize) << "0" << "FontSize" << 9;
        QTest::newRow("negative size") << slot1 + int(ColumnFontSize) << "-4" << "FontSize" << 9;
        // Too large a size is cut to 144 points, while zero, negative and empty sizes fall back to
        // 9.
        QTest::newRow("huge size") << slot1 + int(ColumnFontSize) << "1e400" << "FontSize" << 144;
        QTest::newRow("empty size") << slot1 + int(ColumnFontSize) << "" << "FontSize" << 9;
        QTest::newRow("huge width") << slot1 + int(ColumnWidth) << "1e30" << "ColumnWidth" << 100;
        QTest::newRow("width below one") << slot1 + int(ColumnWidth) << "0.3" << "ColumnWidth" << 1;
        QTest::newRow("negative format") << slot1 + int(ColumnNumberFormat) << "-2" << "ColumnFormat" << 0;
        QTest::newRow("format past the codes")
            << slot1 + int(ColumnNumberFormat) << "99999999999" << "ColumnFormat" << 6;
        // Content 0 prints an empty cell; the check is then that the name is missing, and the
        // expected number is not used.
        QTest::newRow("content beyond any code") << slot1 + int(ColumnContent) << "1e9" << "Cell" << 0;
    }
    void outOfRangeLayoutValues()
    {
        QFETCH(int, line);
        QFETCH(QString, value);
        QFETCH(QString, field);
        QFETCH(int, expected);
        testing::TestDrive drive;
        openArchive(ThreeCards);
        QStringList lines = makeLayout(standardColumns()).lines();
        // Replacing a line keeps the count at 411, so the file still passes as whole and the bad
        // value itself reaches the range checks.
        lines[line] = value;
        QVERIFY(platform::TextFile::writeLines(ReportLayoutPath(Nnn, 1), lines));
        const auto job = print({1, 2, 3});
        QVERIFY(job.ended);
        const PrintLayoutEntry& page = PrintLayoutTable[0];
        if (field == QLatin1String("RowHeight"))
            QCOMPARE(page.RowHeight, expected);
        else if (field == QLatin1String("RowsPerEntry"))
            QCOMPARE(page.RowsPerEntry, expected);
        else if (field == QLatin1String("FontSize"))
            QCOMPARE(PrintLayoutTable[11].FontSize, expected);
        else if (field == QLatin1String("ColumnWidth"))
            QCOMPARE(PrintLayoutTable[1].ColumnWidth, expected);
        else if (field == QLatin1String("ColumnFormat")) {
            QCOMPARE(PrintLayoutTable[1].ColumnFormat, expected);
            // "Totali" is no number: it prints blank in formats 1 to 5, as it stands in the others.
            QCOMPARE(find(job, QStringLiteral("Totali")).text.isEmpty(), expected >= 1 && expected <= 5);
        } else {
            QCOMPARE(find(job, QStringLiteral("Rossi Mario")).text, QString());
        }
    }

    // Font names keep their inner blanks; an empty name is "Arial", a longer one is cut to 30 characters.
    void fontNames()
    {
        testing::TestDrive drive;
        openArchive(ThreeCards);
        QList<Col> columns = standardColumns();
        columns[0].font = QStringLiteral("  Courier New  ");
        columns[1].font = QString();
        // Its first 30 characters end in the middle of a word, "lunghissi", so a cut at any other
        // length shows in the check.
        columns[2].font = QStringLiteral("Un nome di carattere lunghissimo e inventato");
        writeLayout(1, makeLayout(columns));
        const auto job = print({1});
        QCOMPARE(find(job, QStringLiteral("Rossi Mario")).font.name, QStringLiteral("Courier New"));
        QCOMPARE(find(job, QStringLiteral("Roma")).font.name, QStringLiteral("Arial"));
        QCOMPARE(find(job, QStringLiteral("200,50")).font.name, QStringLiteral("Un nome di carattere lunghissi"));
    }

    // The printout runs under the busy state: the whole program takes no input meanwhile.
    void printsWhileBusy()
    {
        // A printer that draws nothing and notes whether the program is busy when the job begins.
        // It writes through a pointer because the printer owns the backend, and the test still has
        // to read the result after the report has finished.
        struct Probe : platform::PrinterBackend {
            bool* busy;
            explicit Probe(bool* b) : busy(b) {}
            bool begin(const QString&, platform::Orientation) override
            {
                *busy = platform::Busy::active();
                return true;
            }
            QSizeF pageSize(platform::Orientation) const override { return {11906, 16838}; }
            void newSheet() override {}
            void text(double, double, const QString&, const platform::PrintFont&, qint64) override {}
            void line(double, double, double, double, qint64, int, platform::DrawStyle) override {}
            void box(double, double, double, double, qint64, int, platform::DrawStyle) override {}
            void filledBox(double, double, double, double, qint64) override {}
            // Fixed metrics for any font, those of size 9 on the recording printer, so the report
            // can lay out its page without a real device.
            double textWidth(const QString& t, const platform::PrintFont&) override { return t.size() * 90.0; }
            double textHeight(const platform::PrintFont&) override { return 216; }
            bool end() override { return true; }
        };
        testing::TestDrive drive;
        openArchive(ThreeCards);
        writeLayout(1, makeLayout(standardColumns()));
        bool busy = false;
        platform::Printer::setBackendFactory([&busy] { return std::make_unique<Probe>(&busy); });
        platform::MessageScript::answer(platform::Answer::Yes);
        PrintListReport(Nnn, QStringLiteral("001 Prova"), {1}, categories());
        // The first check needs the busy state entered before the job begins, the second needs it
        // given up again when PrintListReport returns.
        QVERIFY(busy);
        QVERIFY(!platform::Busy::active());
    }

    void reportThroughPdf()
    {
        testing::TestDrive drive;
        openArchive(ThreeCards);
        writeLayout(1, makeLayout(standardColumns(), {},
                                  {"Prova", "Elenco clienti", "Marzo 2004", "1", "1", "1", "4"}));
        const QString pdf = drive.root() + QStringLiteral("/prospetto.pdf");
        // The path is captured by value, so the factory holds its own copy whenever it is called.
        platform::Printer::setBackendFactory([pdf] { return platform::makePdfBackend(pdf); });
        platform::MessageScript::answer(platform::Answer::Yes);
        PrintListReport(Nnn, QStringLiteral("001 Prova"), {3, 1, 2}, categories());
        // Only the question was shown; a failure to write the file reported by a message would
        // make it two.
        QVERIFY(platform::MessageScript::shown().size() == 1);

        const auto read = testing::pdfText(pdf);
        // Stops the test before the result is dereferenced when pdftotext gave no text.
        QVERIFY2(read, "pdftotext (poppler-utils) is missing or failed: run scripts/setup");
        const QString text = *read;
        for (const char* s : {"Elenco clienti", "Marzo 2004", "Nominativo", "Città", "Importo", "Studio Rossi",
                              "Verdi Luca", "Rossi Mario", "Bianchi Anna", "Napoli", "1.000,00", "200,50",
                              "Totali", "1.500,50", "Stampato in data 07/03/2004 - Pagina 1"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), qPrintable(QString::fromUtf8(s) + "\n" + text));
        // Records were passed as 3, 1, 2, so Verdi Luca comes first and Bianchi Anna last before
        // the totals. The amounts add up to 1000 + 200.5 + 300 = 1500.5.
        QVERIFY(text.indexOf(QStringLiteral("Verdi Luca")) < text.indexOf(QStringLiteral("Rossi Mario")));
        QVERIFY(text.indexOf(QStringLiteral("Bianchi Anna")) < text.indexOf(QStringLiteral("Totali")));
        QVERIFY(!text.contains(QStringLiteral("Archivio 001")));
    }
};

// Supplies main and runs the private slots, calling those with a _data partner once for each row.
// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestListReport)
#include "tst_listreport.moc"
