// Label sheets on the recording printer: where the first label goes for the start label typed, labels
// running over to the next sheet, the cut lines of every sheet that holds a label and of no other, the
// geometry of fractional labels, which items print and with which values, fonts and colours, every item kept
// within its label, the cards that get no label, and the user's own labels. Jobs through the PDF backend,
// read back with pdftotext -bbox.
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <array>

#include "../selection/SelectionFixtures.h"
#include "LabelFixtures.h"
#include "labels/LabelLayout.h"
#include "labels/LabelPrinting.h"
#include "labels/LabelSheetPrinter.h"
#include "platform/Printer.h"
#include "store/PrintSettings.h"
#include "support/PeerPrograms.h"
#include "support/PrintedItems.h"
#include "support/TestSupport.h"

using namespace labels;
using platform::PrintedItem;
using platform::PrintRecording::jobs;

namespace {

// The format with `changes` ("line=text") made to the built-in one.
LabelLayout layoutWith(const QStringList& changes, int itemCount = CardItemCount)
{
    LabelLayout l;
    const QStringList lines = testing::layoutLines(changes);
    for (int k = 0; k < 210; ++k)
        l.cell(k / 7 + 1, k % 7 + 1) = lines[k];
    l.cells[0][0] = QString::number(itemCount);
    return l;
}

// Items 2 and 3 of the built-in format left out: only the name prints, 5 and 10 mm into its label.
const QStringList NameOnly = {"8=", "15="};

// Cards CARD01, CARD02 ... as records 1, 2 ..., each listed with `count` labels.
std::vector<CardLabels> cards(int n, const QString& count = QStringLiteral("1"))
{
    QStringList names;
    std::vector<CardLabels> listed;
    for (int i = 1; i <= n; ++i) {
        names << QStringLiteral("CARD%1").arg(i, 2, 10, QLatin1Char('0'));
        listed.push_back({i, count});
    }
    testing::writeCards(testing::cardsNamed(names));
    return listed;
}

// Marks card r deleted in the card file.
void deleteCard(int r)
{
    auto card = platform::getRecord<store::CardRecord>(store::CardChannel, r);
    card.Deleted = 1;
    QVERIFY(platform::putRecord(store::CardChannel, r, card));
}

// "page:text@x,y" of a label at (column, row) of the built-in 3 x 8 sheet, the item at 5 and 10 mm.
QString at(int page, const QString& text, int column, int row)
{
    return QStringLiteral("%1:%2@%3,%4").arg(page).arg(text).arg(5 + 70 * (column - 1)).arg(10 + int(37.125 * (row - 1)));
}

bool print(const LabelLayout& layout, const std::vector<CardLabels>& listed, const QString& start, bool cut = false)
{
    return PrintCardLabels(layout, listed, start, cut, platform::Orientation::Portrait);
}

}  // namespace

class TestLabelPrinting : public QObject {
    Q_OBJECT
private slots:
    void startLabels_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("cards");
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<int>("pages");
        const QString c1 = QStringLiteral("CARD01"), c2 = QStringLiteral("CARD02");
        QTest::newRow("1") << "1" << 2 << QStringList{at(1, c1, 1, 1), at(1, c2, 2, 1)} << 1;
        QTest::newRow("5") << "5" << 2 << QStringList{at(1, c1, 2, 2), at(1, c2, 3, 2)} << 1;
        QTest::newRow("24") << "24" << 2 << QStringList{at(1, c1, 3, 8), at(2, c2, 1, 1)} << 2;
        // Past the last position: no sheet is left empty before the first label.
        QTest::newRow("25") << "25" << 2 << QStringList{at(1, c1, 1, 1), at(1, c2, 2, 1)} << 1;
        QTest::newRow("26") << "26" << 2 << QStringList{at(1, c1, 2, 1), at(1, c2, 3, 1)} << 1;
        QTest::newRow("0") << "0" << 1 << QStringList{at(1, c1, 1, 1)} << 1;
        QTest::newRow("empty") << "" << 1 << QStringList{at(1, c1, 1, 1)} << 1;
        QTest::newRow("text") << "quinta" << 1 << QStringList{at(1, c1, 1, 1)} << 1;
        QTest::newRow("26 round twice") << "50" << 1 << QStringList{at(1, c1, 2, 1)} << 1;
    }
    void startLabels()
    {
        QFETCH(QString, start);
        QFETCH(int, cards);
        QFETCH(QStringList, printed);
        QFETCH(int, pages);
        testing::TestDrive drive;
        testing::openSelectionArchive();
        QVERIFY(print(layoutWith(NameOnly), ::cards(cards), start));
        QCOMPARE(jobs().size(), 1);
        QCOMPARE(testing::printedTexts(jobs()[0]), printed);
        QCOMPARE(jobs()[0].pages, pages);
        QVERIFY(jobs()[0].ended);
        QCOMPARE(jobs()[0].title, QStringLiteral("Etichette schede"));
    }

    // Cut lines on every sheet that holds a label, the last one too, and on no other.
    void cutLinesPerSheet_data()
    {
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("count");  // of the one card
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QList<int>>("lines");  // per page
        const QString c = QStringLiteral("CARD01");
        QTest::newRow("three copies, one position left")
            << NameOnly << "24" << "3" << QStringList{at(1, c, 3, 8), at(2, c, 1, 1), at(2, c, 2, 1)}
            << QList<int>{13, 13};
        QTest::newRow("last label first on its sheet")
            << NameOnly << "1" << "25" << QStringList() << QList<int>{13, 13};
        QTest::newRow("last sheet full") << NameOnly << "1" << "24" << QStringList() << QList<int>{13};
        QStringList single = NameOnly;
        single << "197=1" << "198=1";
        QTest::newRow("one by one") << single << "1" << "3"
                                    << QStringList{"1:CARD01@5,10", "2:CARD01@5,10", "3:CARD01@5,10"}
                                    << QList<int>{4, 4, 4};
    }
    void cutLinesPerSheet()
    {
        QFETCH(QStringList, changes);
        QFETCH(QString, start);
        QFETCH(QString, count);
        QFETCH(QStringList, printed);
        QFETCH(QList<int>, lines);
        testing::TestDrive drive;
        testing::openSelectionArchive();
        QVERIFY(print(layoutWith(changes), cards(1, count), start, true));
        QCOMPARE(jobs().size(), 1);
        QCOMPARE(testing::linesPerPage(jobs()[0]), lines);
        if (!printed.isEmpty())
            QCOMPARE(testing::printedTexts(jobs()[0]), printed);
    }

    // The cut lines frame the label area and separate every column and row, exactly; without the tick none.
    void cutLineCoordinates()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        QStringList changes = NameOnly;
        changes << "206=5" << "207=5" << "208=10" << "209=7";
        QVERIFY(print(layoutWith(changes), cards(1), "1", true));
        QCOMPARE(testing::drawnLines(jobs()[0], 1),
                 QStringList({"5,10-5,290", "71.667,10-71.667,290", "138.333,10-138.333,290", "205,10-205,290",
                              "5,10-205,10", "5,45-205,45", "5,80-205,80", "5,115-205,115", "5,150-205,150",
                              "5,185-205,185", "5,220-205,220", "5,255-205,255", "5,290-205,290"}));
        const platform::PrintedJob job = jobs()[0];
        for (const PrintedItem& i : job.items)
            if (i.kind == PrintedItem::Line) {
                QCOMPARE(i.colour, qint64(0));
                QCOMPARE(i.style, platform::DrawStyle::Solid);
            }
        platform::PrintRecording::take();
        QVERIFY(print(layoutWith(changes), cards(1), "1", false));
        QVERIFY(testing::drawnLines(jobs()[0], 1).isEmpty());
    }

    // Only the corner of a label within the sheet is cut to a whole millimetre: 5 + 5 + Int(140.4) = 150.
    void fractionalLabelWidth()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        QStringList changes = NameOnly;
        changes << "204=215.6" << "206=5" << "1=5.5" << "2=10.25";
        platform::MessageScript::answer(platform::Answer::Yes);  // wider than the paper: printed all the same
        QVERIFY(print(layoutWith(changes), cards(3), "1"));
        QCOMPARE(testing::printedTexts(jobs()[0]),
                 QStringList({"1:CARD01@10.5,10.25", "1:CARD02@80.5,10.25", "1:CARD03@150.5,10.25"}));
    }

    // A name of 60 characters (as long as the field holds) is cut at its label's right edge in every column,
    // keeping as much as fits: nothing prints over the next label or off the page. Recorded metrics: a
    // character of Arial 9 is 1.5875 mm wide and its line 3.81 mm high.
    void itemsWithinTheirLabel_data()
    {
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kept");  // characters printed of the name, its leading blanks included
        const QString long60 = QStringLiteral("STUDIO ASSOCIATO COMMERCIALISTI BIANCHI ROSSI E VERDI S.R.L.");
        // 40 characters fit; the 40th is a blank, which a cut text does not keep at its end.
        QTest::newRow("3 x 8, room for 65 mm") << NameOnly << long60 << 39;
        QTest::newRow("labels 70.2 mm wide, cut at their exact edge")
            << (NameOnly + QStringList{"204=215.6", "206=5"}) << long60 << 41;
        QTest::newRow("leading blanks kept") << NameOnly << (QStringLiteral("   ") + long60.left(57)) << 40;
        QTest::newRow("short name unchanged") << NameOnly << QStringLiteral("ROSSI") << 60;
        QTest::newRow("name 2 mm from the edge") << (NameOnly + QStringList{"1=68"}) << long60 << 1;
    }
    void itemsWithinTheirLabel()
    {
        QFETCH(QStringList, changes);
        QFETCH(QString, name);
        QFETCH(int, kept);
        testing::TestDrive drive;
        testing::openSelectionArchive();
        QList<testing::Card> written;
        std::vector<CardLabels> listed;
        for (int i = 1; i <= 4; ++i) {
            written << testing::Card{name, 0};
            listed.push_back({i, QStringLiteral("1")});
        }
        testing::writeCards(written);
        const LabelLayout layout = layoutWith(changes);
        const SheetGeometry sheet = SheetGeometryOf(layout);
        platform::MessageScript::answer(platform::Answer::Yes);  // a sheet wider than the paper: printed
        QVERIFY(print(layout, listed, "1", true));
        QCOMPARE(jobs().size(), 1);
        const QList<PrintedItem> texts = testing::printedItems(jobs()[0], PrintedItem::Text);
        QCOMPARE(texts.size(), 4);
        for (int p = 0; p < 4; ++p) {
            const PrintedItem& t = texts[p];
            const int column = p % 3 + 1, row = p / 3 + 1;
            const double left = sheet.left + sheet.labelWidth * (column - 1);
            const double right = sheet.left + sheet.labelWidth * column;
            const double top = sheet.top + sheet.labelHeight * (row - 1);
            const double bottom = sheet.top + sheet.labelHeight * row;
            qsizetype shown = t.text.size();  // blanks at the end take no room
            while (shown > 0 && t.text[shown - 1] == u' ')
                --shown;
            const double width = testing::mm(double(shown) * 90);
            const QString where = QStringLiteral("label %1: \"%2\" at %3 mm, %4 mm wide, label %5 to %6 mm")
                                      .arg(p + 1).arg(t.text).arg(testing::mm(t.x1)).arg(width).arg(left).arg(right);
            QVERIFY2(testing::mm(t.x1) >= left && testing::mm(t.x1) + width <= right + 1e-9, qPrintable(where));
            QVERIFY2(testing::mm(t.y1) >= top && testing::mm(t.y1) + testing::mm(9 * 24.0) <= bottom, qPrintable(where));
            QVERIFY2(name.leftJustified(60).startsWith(t.text), qPrintable(where));
            QCOMPARE(t.text.size(), kept);
        }
    }

    // A line that would reach below its label's bottom edge is left out; an item past the label's right
    // edge too. Labels that carry nothing at all make no document and say so.
    void itemsOutsideTheirLabel()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        using testing::itemLine;
        // Fixed texts 1 and 2 at 33 and 34 mm: 33 + 3.81 is within the 37.125 mm of a label, 34 + 3.81 not.
        QStringList changes = NameOnly;
        changes << QStringLiteral("%1=5").arg(itemLine(22, 1)) << QStringLiteral("%1=33").arg(itemLine(22, 2))
                << QStringLiteral("%1=5").arg(itemLine(23, 1)) << QStringLiteral("%1=34").arg(itemLine(23, 2))
                << QStringLiteral("%1=70").arg(itemLine(24, 1)) << QStringLiteral("%1=5").arg(itemLine(24, 2))
                << "190=DENTRO" << "191=SOTTO" << "192=FUORI";
        QVERIFY(print(layoutWith(changes), cards(4), "1"));
        QCOMPARE(testing::printedTexts(jobs()[0]),
                 QStringList({"1:CARD01@5,10", "1:DENTRO@5,33", "1:CARD02@75,10", "1:DENTRO@75,33", "1:CARD03@145,10",
                              "1:DENTRO@145,33", "1:CARD04@5,47", "1:DENTRO@5,70"}));
        QVERIFY(platform::MessageScript::take().isEmpty());

        // Only items past the edges: nothing to print, told.
        platform::PrintRecording::take();
        QVERIFY(!print(layoutWith({"1=71", "8=", "15="}), cards(2), "1"));
        QVERIFY(jobs().isEmpty());
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("Non è stato stampato nulla")), qPrintable(shown[0].text));
        // With cut lines the sheet still prints them.
        QVERIFY(print(layoutWith({"1=71", "8=", "15="}), cards(2), "1", true));
        QCOMPARE(testing::linesPerPage(jobs()[0]), QList<int>({13}));
        QVERIFY(platform::MessageScript::take().isEmpty());
    }

    // Which items print, with which value, font and colour.
    void items()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        QStringList fields(19);
        fields[0] = QStringLiteral("Via Roma 1");
        fields[14] = QStringLiteral("Campo sedici");
        testing::writeCards({testing::Card{QStringLiteral("ROSSI"), 0, false, fields, QStringLiteral("rossi@example.it")},
                             testing::Card{QStringLiteral("VERDI"), 0, false, {}, QStringLiteral("verdi@example.it")}});
        using testing::itemLine;
        auto line = [](int item, int value, const char* text) {
            return QStringLiteral("%1=%2").arg(itemLine(item, value)).arg(QString::fromUtf8(text));
        };
        const QStringList changes = {
            line(1, 5, "2"), line(1, 7, "&h0000FF"), line(1, 3, "  Times New Roman "),
            line(2, 1, "0"),                                      // x 0: not printed
            line(3, 2, "0"),                                      // y 0: not printed
            line(4, 1, "-1"), line(4, 2, "5"),                    // negative
            line(5, 1, "abc"), line(5, 2, "5"),                   // no number
            line(16, 1, "40"), line(16, 2, "10"), line(16, 7, "rosso"),  // keeps the colour before
            line(21, 1, "40"), line(21, 2, "20"), line(21, 4, "10.5"), line(21, 6, "1"), line(21, 7, "255"),
            line(22, 1, "5"), line(22, 2, "25"), line(26, 1, "40"), line(26, 2, "30"), line(26, 4, "0"),
            "190=Spett.le", "194=Fine"};
        QVERIFY(print(layoutWith(changes), {{1, QStringLiteral("1")}, {2, QStringLiteral("1")}}, "1"));
        const auto job = jobs()[0];
        QCOMPARE(testing::printedTexts(job),
                 QStringList({"1:ROSSI@5,10", "1:Campo sedici@40,10", "1:rossi@example.it@40,20", "1:Spett.le@5,25",
                              "1:Fine@40,30", "1:VERDI@75,10", "1:@110,10", "1:verdi@example.it@110,20",
                              "1:Spett.le@75,25", "1:Fine@110,30"}));
        QList<PrintedItem> texts;
        for (const PrintedItem& i : job.items)
            if (i.kind == PrintedItem::Text)
                texts << i;
        QCOMPARE(texts[0].text.size(), 60);  // the field as stored
        QCOMPARE(texts[0].font.name, QStringLiteral("Times New Roman"));
        QVERIFY(texts[0].font.bold);  // bold "2"
        QCOMPARE(texts[0].colour, qint64(255));
        QCOMPARE(texts[1].colour, qint64(255));  // "rosso" keeps the red of the item before
        QVERIFY(!texts[1].font.bold);
        QCOMPARE(texts[2].font.size, 10.5);
        QVERIFY(texts[2].font.italic);
        QCOMPARE(texts[3].colour, qint64(0));
        QCOMPARE(texts[4].font.size, 9.0);  // size 0 keeps the size before
    }

    // A card that lies outside the card file, reads as deleted or asks for less than one label gets none;
    // the labels after it take the next positions with their own values. Whole copies only.
    void cardsWithoutLabels()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        cards(4);
        deleteCard(2);
        const std::vector<CardLabels> listed = {{1, "1.5"}, {2, "1"}, {9, "1"}, {3, "0.5"}, {3, "-2"}, {4, "2,5"},
                                                {0, "1"}};
        QVERIFY(print(layoutWith(NameOnly), listed, "1"));
        QCOMPARE(testing::printedTexts(jobs()[0]),
                 QStringList({at(1, "CARD01", 1, 1), at(1, "CARD04", 2, 1), at(1, "CARD04", 3, 1)}));
    }

    // No card that asks for a label, or none of those that do can be read: no document, and a box says so,
    // whatever the start label and the cut lines.
    void noLabelPlaced_data()
    {
        QTest::addColumn<std::vector<CardLabels>>("listed");
        QTest::addColumn<QString>("why");
        const QString none = QStringLiteral("nessuna delle schede elencate ha un numero di etichette maggiore di 0");
        QTest::newRow("every count 0") << std::vector<CardLabels>{{1, "0"}, {2, "0"}, {3, "0,5"}} << none;
        QTest::newRow("empty list") << std::vector<CardLabels>{} << none;
        QTest::newRow("deleted or outside") << std::vector<CardLabels>{{2, "1"}, {9, "3"}, {1, "0"}}
                                            << QStringLiteral("sono state cancellate o non si possono leggere");
    }
    void noLabelPlaced()
    {
        QFETCH(std::vector<CardLabels>, listed);
        QFETCH(QString, why);
        testing::TestDrive drive;
        testing::openSelectionArchive();
        cards(3);
        deleteCard(2);
        QVERIFY(!print(layoutWith(NameOnly), listed, "3", true));
        QVERIFY(jobs().isEmpty());
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("Non è stato stampato nulla: ")) && shown[0].text.contains(why),
                 qPrintable(shown[0].text));
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
    }

    // A sheet larger than the paper in the orientation chosen is told before anything prints; the user decides.
    void sheetLargerThanThePaper_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("yes");
        const int portrait = int(platform::Orientation::Portrait), landscape = int(platform::Orientation::Landscape);
        QTest::newRow("A4 upright") << "210" << "297" << portrait << false << false;
        QTest::newRow("A4 across, landscape") << "297" << "210" << landscape << false << false;
        QTest::newRow("A4 upright, landscape") << "210" << "297" << landscape << true << false;
        QTest::newRow("too wide, printed all the same") << "420" << "297" << portrait << true << true;
        QTest::newRow("too high") << "210" << "297.5" << portrait << true << false;
    }
    void sheetLargerThanThePaper()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(int, orientation);
        QFETCH(bool, asked);
        QFETCH(bool, yes);
        testing::TestDrive drive;
        testing::openSelectionArchive();
        if (yes)
            platform::MessageScript::answer(platform::Answer::Yes);
        const LabelLayout layout = layoutWith({QStringLiteral("204=") + width, QStringLiteral("205=") + height});
        QVERIFY(PrintCardLabels(layout, cards(2), "1", false, platform::Orientation(orientation)));
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
            QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
            QVERIFY2(shown[0].text.contains(width.replace(u'.', u',') + QStringLiteral(" x ") + height.replace(u'.', u','))
                         && shown[0].text.contains(QStringLiteral("non verranno stampate")),
                     qPrintable(shown[0].text));
        }
        QCOMPARE(jobs().size(), !asked || yes ? 1 : 0);
    }

    void copies_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("copies");
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("blank 3") << " 3" << 3;
        QTest::newRow("2,5") << "2,5" << 2;
        QTest::newRow("1.5") << "1.5" << 1;
        QTest::newRow("0.9") << "0.9" << 0;
        QTest::newRow("-1") << "-1" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("text") << "tre" << 0;
        QTest::newRow("huge") << "1e12" << 32767;
    }
    void copies()
    {
        QFETCH(QString, count);
        QFETCH(int, copies);
        QCOMPARE(CopiesOf(count), copies);
    }

    // The user's own labels: heading lines 1 to 8 and 13 to 16, the fixed texts; never lines 9 to 12.
    void userLabels_data()
    {
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QList<int>>("lines");
        auto label = [](int column, int row) {
            QStringList l;
            for (int k = 1; k <= 3; ++k)
                l << QStringLiteral("1:H%1@%2,%3").arg(k).arg(5 + 70 * (column - 1)).arg(5 + 5 * k + int(37.125 * (row - 1)));
            return l;
        };
        QTest::newRow("5 from 1, built-in format")
            << QStringList() << "5" << "1" << label(1, 1) + label(2, 1) + label(3, 1) + label(1, 2) + label(2, 2)
            << QList<int>{13};
        QTest::newRow("0 copies") << QStringList() << "0" << "1" << label(1, 1) << QList<int>{13};
        QTest::newRow("empty") << QStringList() << "" << "1" << label(1, 1) << QList<int>{13};
        QTest::newRow("text") << QStringList() << "molte" << "1" << label(1, 1) << QList<int>{13};
        QTest::newRow("start 10") << QStringList() << "5" << "10"
                                  << label(1, 4) + label(2, 4) + label(3, 4) + label(1, 5) + label(2, 5)
                                  << QList<int>{13};
        QTest::newRow("25 labels") << QStringList() << "25" << "1" << QStringList() << QList<int>{13, 13};
    }
    void userLabels()
    {
        QFETCH(QStringList, changes);
        QFETCH(QString, count);
        QFETCH(QString, start);
        QFETCH(QStringList, printed);
        QFETCH(QList<int>, lines);
        testing::TestDrive drive;
        for (int k = 1; k <= 16; ++k)
            store::UserHeaderLines[k] = QStringLiteral("H%1").arg(k);
        QVERIFY(PrintUserLabelSheets(layoutWith(changes, UserItemCount), count, start, true,
                                     platform::Orientation::Portrait));
        QCOMPARE(jobs().size(), 1);
        QCOMPARE(jobs()[0].title, QStringLiteral("Etichette utilizzatore"));
        if (!printed.isEmpty())
            QCOMPARE(testing::printedTexts(jobs()[0]), printed);
        QCOMPARE(testing::linesPerPage(jobs()[0]), lines);
    }

    // Every item placed: items 1 to 12 print heading lines 1 to 8 and 13 to 16, 13 to 17 the fixed texts,
    // 18 to 26 nothing.
    void userLabelItems()
    {
        testing::TestDrive drive;
        for (int k = 1; k <= 16; ++k)
            store::UserHeaderLines[k] = QStringLiteral("H%1").arg(k);
        QStringList changes;
        for (int k = 1; k <= 26; ++k)
            changes << QStringLiteral("%1=%2").arg(testing::itemLine(k, 1)).arg(k)
                    << QStringLiteral("%1=1").arg(testing::itemLine(k, 2));
        for (int f = 1; f <= 5; ++f)
            changes << QStringLiteral("%1=F%2").arg(189 + f).arg(f);
        QVERIFY(PrintUserLabelSheets(layoutWith(changes, UserItemCount), "1", "1", false,
                                     platform::Orientation::Portrait));
        QStringList texts;
        const platform::PrintedJob job = jobs()[0];
        for (const PrintedItem& i : job.items)
            texts << QStringLiteral("%1:%2").arg(std::lround(testing::mm(i.x1))).arg(i.text);
        QCOMPARE(texts, QStringList({"1:H1", "2:H2", "3:H3", "4:H4", "5:H5", "6:H6", "7:H7", "8:H8", "9:H13",
                                     "10:H14", "11:H15", "12:H16", "13:F1", "14:F2", "15:F3", "16:F4", "17:F5"}));
    }

    // On paper, in Arial's own widths: names of 60 characters in the three columns end within their labels.
    void longNamesThroughPdf()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        const QString name = QStringLiteral("STUDIO ASSOCIATO COMMERCIALISTI BIANCHI ROSSI E VERDI S.R.L.");
        testing::writeCards({testing::Card{name, 0}, testing::Card{name, 0}, testing::Card{name, 0}});
        const QString pdf = drive.root() + QStringLiteral("/etichette.pdf");
        platform::Printer::setBackendFactory([pdf] { return platform::makePdfBackend(pdf); });
        QVERIFY(print(layoutWith(NameOnly), {{1, "1"}, {2, "1"}, {3, "1"}}, "1"));
        const auto read = testing::pdfText(pdf, {QStringLiteral("-bbox")});
        QVERIFY2(read, "pdftotext (poppler-utils) is missing or failed: run scripts/setup");
        const QRegularExpression word(QStringLiteral(
            R"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re"));
        const double labelPoints = 70 * 72 / 25.4;
        std::array<double, 3> reach{};  // the right end of the last word of each label, in points
        for (auto m = word.globalMatch(*read); m.hasNext();) {
            const auto w = m.next();
            const int column = int(w.captured(1).toDouble() / labelPoints);
            QVERIFY2(column >= 0 && column < 3, qPrintable(w.captured(3)));
            const double xMax = w.captured(2).toDouble();
            QVERIFY2(xMax <= (column + 1) * labelPoints,
                     qPrintable(QStringLiteral("%1 ends at %2 pt, its label at %3 pt")
                                    .arg(w.captured(3)).arg(xMax).arg((column + 1) * labelPoints)));
            reach[size_t(column)] = std::max(reach[size_t(column)], xMax - column * labelPoints);
        }
        for (double r : reach)  // as much of the name as fits: more than 60 of the 70 mm
            QVERIFY2(r > 60 * 72 / 25.4, qPrintable(QString::number(r)));
    }

    // One job to a PDF file: its pages, and each name on its label within a point.
    void throughPdf()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        QStringList names;
        std::vector<CardLabels> listed;
        for (int i = 1; i <= 30; ++i) {
            names << QStringLiteral("NOME%1").arg(i, 2, 10, QLatin1Char('0'));
            listed.push_back({i, QStringLiteral("1")});
        }
        testing::writeCards(testing::cardsNamed(names));
        const QString pdf = drive.root() + QStringLiteral("/etichette.pdf");
        platform::Printer::setBackendFactory([pdf] { return platform::makePdfBackend(pdf); });
        QVERIFY(print(layoutWith(NameOnly), listed, "1", true));
        QVERIFY(QFileInfo(pdf).size() > 0);

        const auto read = testing::pdfText(pdf, {QStringLiteral("-bbox")});
        QVERIFY2(read, "pdftotext (poppler-utils) is missing or failed: run scripts/setup");
        const QString html = *read;
        const QStringList pages = html.split(QStringLiteral("<page "), Qt::SkipEmptyParts).mid(1);
        QCOMPARE(pages.size(), 2);
        const QRegularExpression word(QStringLiteral(
            R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"));
        int found = 0;
        for (int page = 0; page < pages.size(); ++page)
            for (auto m = word.globalMatch(pages[page]); m.hasNext();) {
                const auto w = m.next();
                const int i = int(names.indexOf(w.captured(3)));
                QVERIFY2(i >= 0, qPrintable(w.captured(3)));
                ++found;
                const int p = i % 24;
                QCOMPARE(page, i / 24);
                const double x = (5 + 70 * (p % 3)) * 72 / 25.4;
                const double y = (10 + int(37.125 * (p / 3))) * 72 / 25.4;
                QVERIFY2(std::abs(w.captured(1).toDouble() - x) <= 1,
                         qPrintable(QStringLiteral("%1 x %2, not %3").arg(w.captured(3), w.captured(1)).arg(x)));
                QVERIFY2(std::abs(w.captured(2).toDouble() - y) <= 1,
                         qPrintable(QStringLiteral("%1 y %2, not %3").arg(w.captured(3), w.captured(2)).arg(y)));
            }
        QCOMPARE(found, 30);
    }
};

QTEST_MAIN(TestLabelPrinting)
#include "tst_labelprinting.moc"
