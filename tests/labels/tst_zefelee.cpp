// The label window "Etichette schede": what its load reads (the label format, the heading lines), the counts
// of labels the refill, "Tutti", "Nessuno" and a click write for the box "Numero copie per etichetta", and
// "Stampa" through its question, with the start label, the cut lines and the orientation of its set-up.
#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "../selection/SelectionFixtures.h"
#include "LabelFixtures.h"
#include "labels/LabelsWindows.h"
#include "labels/zefelee.h"
#include "platform/Dialogs.h"
#include "platform/Printer.h"
#include "platform/WindowRegistry.h"
#include "selection/SelectionModel.h"
#include "store/PrintSettings.h"
#include "support/TestSupport.h"

using namespace labels;
using platform::Answer;
using platform::PrintRecording::jobs;

namespace {

zefelee* openWindow() { return testing::openActive<zefelee>(QStringLiteral("zefelee"), testing::LoadMessages::Forget); }

QLineEdit* Text2(QWidget* w, int i) { return w->findChild<QLineEdit*>(platform::arrayName(QStringLiteral("Text2"), i)); }
QTableView* grid(QWidget* w) { return w->findChild<QTableView*>(QStringLiteral("elenco")); }

// Column 2 of grid rows 1 to n.
QStringList countsOf(zefelee* w, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << w->grid()->mark(i);
    return out;
}

void setBox(QWidget* w, const QString& text)
{
    Text2(w, 0)->setFocus();
    Text2(w, 0)->selectAll();
    if (text.isEmpty())
        QTest::keyClick(Text2(w, 0), Qt::Key_Delete);
    else
        QTest::keyClicks(Text2(w, 0), text);
}

}  // namespace

class TestZefelee : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { labels::registerWindows(); }

    // The load: the archive's format (the built-in one without a file or with a short one), its item count,
    // the heading lines 1 to 10, the boxes, and every listed card with the box count.
    void load_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("columns");
        QTest::newRow("no file") << false << 0 << "3";
        QTest::newRow("209 lines") << true << 209 << "3";
        QTest::newRow("210 lines") << true << 210 << "2";
        QTest::newRow("300 lines") << true << 300 << "2";
    }
    void load()
    {
        QFETCH(bool, present);
        QFETCH(int, lines);
        QFETCH(QString, columns);
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards(testing::cardsNamed({"ROSSI", "BIANCHI"}));
        QStringList file = testing::layoutLines({"197=2", "1=7", "190=Spett.le"});
        while (file.size() < lines)
            file << QStringLiteral("oltre");
        if (present)
            drive.write(QStringLiteral("brv001.eti"), testing::crlf(file.mid(0, lines)));
        QStringList heading;
        for (int k = 1; k <= 16; ++k)
            heading << QStringLiteral("Riga %1").arg(k);
        drive.write(QStringLiteral("brvsch.int"), testing::crlf(heading));
        zefelee* w = openWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Etichette schede"));
        const LabelLayout& t = w->LabelTable();
        QCOMPARE(t.itemCount(), QStringLiteral("26"));
        QCOMPARE(t.cell(SheetCountRow, SheetColumns), columns);
        QCOMPARE(t.cell(1, ItemX), columns == QLatin1String("2") ? QStringLiteral("7") : QStringLiteral("5"));
        QCOMPARE(t.cell(FixedTextRow, 1), present ? QStringLiteral("Spett.le") : QString());
        QCOMPARE(t.cell(26, ItemFont), QStringLiteral("Arial"));
        for (int k = 1; k <= 10; ++k)
            QCOMPARE(store::UserHeaderLines[k], heading[k - 1]);
        QCOMPARE(Text2(w, 0)->text(), QStringLiteral("1"));
        QCOMPARE(Text2(w, 1)->text(), QStringLiteral("1"));
        QVERIFY(!w->findChild<QCheckBox*>(QStringLiteral("traccia"))->isChecked());
        QCOMPARE(countsOf(w, 2), QStringList({" 1", " 1"}));
    }

    // The counts each box gives: the refill with a blank before a count not below 0, then two clicks on a
    // card, "Tutti", two more clicks, "Nessuno".
    void counts_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("seen");
        QTest::newRow("1") << "1" << QStringList{" 1", "0", "1", "1", "0", "1", "0"};
        QTest::newRow("3") << "3" << QStringList{" 3", "0", "3", "3", "0", "3", "0"};
        QTest::newRow("2,5") << "2,5" << QStringList{" 2", "0", "2", "2", "0", "2", "0"};
        QTest::newRow("1.5") << "1.5" << QStringList{" 1.5", "0", "1.5", "1.5", "0", "1.5", "0"};
        QTest::newRow("empty") << "" << QStringList{" 0", " 0", " 0", "0", "0", "0", "0"};
        QTest::newRow("negative") << "-2" << QStringList{"-2", "-2", "-2", "-2", "-2", "-2", "0"};
    }
    void counts()
    {
        QFETCH(QString, box);
        QFETCH(QStringList, seen);
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards(testing::cardsNamed({"ROSSI", "BIANCHI"}));
        zefelee* w = openWindow();
        QVERIFY(w);
        setBox(w, box);
        QStringList got;
        testing::clickButton(w, QStringLiteral("command3d2"));
        got << w->grid()->mark(0);
        QCOMPARE(w->grid()->mark(1), got.last());
        for (int i = 0; i < 2; ++i) {
            testing::clickRow(grid(w), 0);
            got << w->grid()->mark(0);
        }
        testing::clickButton(w, QStringLiteral("Command3d5"));
        got << w->grid()->mark(0);
        QCOMPARE(w->grid()->mark(1), got.last());
        for (int i = 0; i < 2; ++i) {
            testing::clickRow(grid(w), 0);
            got << w->grid()->mark(0);
        }
        testing::clickButton(w, QStringLiteral("Command3d6"));
        got << w->grid()->mark(0);
        QCOMPARE(w->grid()->mark(1), QStringLiteral("0"));
        QCOMPARE(got, seen);
        QCOMPARE(w->grid()->mark(2), QString());  // the filler rows keep nothing
    }

    // The box changed after a refill: the first click on a card whose count differs gives the new count;
    // a click on a filler row writes the box count, which the next refill clears.
    void boxChangedAfterRefill()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards(testing::cardsNamed({"ROSSI", "BIANCHI"}));
        zefelee* w = openWindow();
        QVERIFY(w);
        setBox(w, QStringLiteral("3"));
        testing::clickRow(grid(w), 1);
        QCOMPARE(countsOf(w, 2), QStringList({" 1", "3"}));
        testing::clickRow(grid(w), 1);
        QCOMPARE(countsOf(w, 2), QStringList({" 1", "0"}));
        testing::clickRow(grid(w), 3);
        QCOMPARE(w->grid()->mark(3), QStringLiteral("3"));
        testing::clickButton(w, QStringLiteral("command3d2"));
        QCOMPARE(countsOf(w, 4), QStringList({" 3", " 3", "", ""}));
    }

    // "Tutti" and "Nessuno" with no card listed change nothing.
    void allAndNoneOnAnEmptyList()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards({});
        zefelee* w = openWindow();
        QVERIFY(w);
        QCOMPARE(w->SelectionRowCount(), 1);
        testing::clickButton(w, QStringLiteral("Command3d5"));
        testing::clickButton(w, QStringLiteral("Command3d6"));
        QCOMPARE(countsOf(w, 3), QStringList({"", "", ""}));
        QCOMPARE(w->SelectionRowCount(), 1);
    }

    // "Stampa" asks first; the labels of the listed cards follow the grid's order and counts, from the start
    // label typed, with cut lines when ticked, in the orientation chosen with "Imposta" in this window.
    void stampa()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards(testing::cardsNamed({"VERDI", "ROSSI", "BIANCHI"}));
        drive.write(QStringLiteral("brv001.eti"), testing::crlf(testing::layoutLines({"8=", "15=", "197=2"})));
        zefelee* w = openWindow();
        QVERIFY(w);

        testing::clickButton(w, QStringLiteral("stampante"));
        const auto asked = platform::MessageScript::take();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].text, QStringLiteral("Iniziare la stampa?"));
        QCOMPARE(asked[0].title, QStringLiteral("Stampa etichette"));
        QCOMPARE(asked[0].buttons, platform::Buttons::YesNo);
        QCOMPARE(asked[0].icon, platform::Icon::Question);
        QVERIFY(jobs().isEmpty());

        platform::DialogScript::answerPrinterSetup(platform::Orientation::Landscape);
        testing::clickButton(w, QStringLiteral("command3d1"));
        platform::setPrinterOrientation(platform::Orientation::Portrait);  // another window's choice
        testing::clickButton(w, QStringLiteral("srx(0)"));  // BIANCHI, ROSSI, VERDI
        setBox(w, QStringLiteral("2"));
        testing::clickRow(grid(w), 1);  // ROSSI: 2
        Text2(w, 1)->setText(QStringLiteral("3"));
        w->findChild<QCheckBox*>(QStringLiteral("traccia"))->setChecked(true);
        platform::MessageScript::answer(Answer::Yes);
        platform::MessageScript::answer(Answer::Yes);  // the upright sheet does not fit across: printed all the same
        testing::clickButton(w, QStringLiteral("stampante"));
        QCOMPARE(platform::MessageScript::take().size(), 2);

        QCOMPARE(jobs().size(), 1);
        const platform::PrintedJob job = jobs()[0];
        QCOMPARE(job.orientation, platform::Orientation::Landscape);
        QCOMPARE(platform::printerOrientation(), platform::Orientation::Landscape);
        // Two labels across: start label 3 is column 1 of row 2.
        QCOMPARE(testing::printedTexts(job), QStringList({"1:BIANCHI@5,47", "1:ROSSI@110,47", "1:ROSSI@5,84",
                                                          "1:VERDI@110,84"}));
        QCOMPARE(testing::linesPerPage(job), QList<int>({12}));
        QVERIFY(job.ended);
        QCOMPARE(platform::Printer::instance().scaleMode(), platform::ScaleMode::Twips);
    }
};

QTEST_MAIN(TestZefelee)
#include "tst_zefelee.moc"
