// The user's own labels "Etichette utilizzatore": the format "brivola.eta" (the built-in one without it) and
// the heading read at the load, Enter between its two boxes, and "Stampa" with its question, the boxes, the
// cut lines and the orientation of its set-up.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include "LabelFixtures.h"
#include "labels/LabelsWindows.h"
#include "labels/zefelea.h"
#include "platform/Dialogs.h"
#include "platform/Printer.h"
#include "platform/WindowRegistry.h"
#include "store/PrintSettings.h"
#include "support/PeerPrograms.h"
#include "support/TestSupport.h"

using namespace labels;
using platform::Answer;
using platform::PrintRecording::jobs;

namespace {

zefelea* openWindow() { return testing::openActive<zefelea>(QStringLiteral("zefelea")); }

QLineEdit* Text1(QWidget* w, int i) { return w->findChild<QLineEdit*>(platform::arrayName(QStringLiteral("Text1"), i)); }

QStringList heading()
{
    QStringList h;
    for (int k = 1; k <= 16; ++k)
        h << QStringLiteral("Riga%1").arg(k);
    return h;
}

}  // namespace

class TestZefelea : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { labels::registerWindows(); }

    void load_data()
    {
        QTest::addColumn<int>("lines");  // of "brivola.eta"; -1 none
        QTest::addColumn<QString>("x1");
        QTest::newRow("no file") << -1 << "5";
        QTest::newRow("short file") << 100 << "5";
        QTest::newRow("whole file") << 210 << "8";
    }
    void load()
    {
        QFETCH(int, lines);
        QFETCH(QString, x1);
        testing::TestDrive drive;
        if (lines >= 0)
            drive.write(QStringLiteral("brivola.eta"), testing::crlf(testing::layoutLines({"1=8"}).mid(0, lines)));
        drive.write(QStringLiteral("brvsch.int"), testing::crlf(heading()));
        zefelea* w = openWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Etichette utilizzatore"));
        QCOMPARE(w->layout().itemCount(), QStringLiteral("23"));
        QCOMPARE(w->layout().cell(1, ItemX), x1);
        QCOMPARE(w->layout().cell(SheetCountRow, SheetRows), QStringLiteral("8"));
        for (int k = 1; k <= 16; ++k)
            QCOMPARE(store::UserHeaderLines[k], heading()[k - 1]);
        QCOMPARE(Text1(w, 0)->text(), QStringLiteral("1"));
        QCOMPARE(Text1(w, 1)->text(), QStringLiteral("1"));

        // Enter goes from the number of labels to the start label and stays there.
        QCOMPARE(QApplication::focusWidget(), Text1(w, 0));
        QTest::keyClick(Text1(w, 0), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), Text1(w, 1));
        QTest::keyClick(Text1(w, 1), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), Text1(w, 1));
        QCOMPARE(Text1(w, 1)->text(), QStringLiteral("1"));
    }

    // "Stampa" asks first; then the labels asked for, from the start label, each with the heading lines of
    // the built-in format, with cut lines when ticked, in the orientation chosen in this window.
    void stampa()
    {
        testing::TestDrive drive;
        drive.write(QStringLiteral("brvsch.int"), testing::crlf(heading()));
        zefelea* w = openWindow();
        QVERIFY(w);
        testing::clickButton(w, QStringLiteral("stampante"));
        const auto asked = platform::MessageScript::take();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].text, QStringLiteral("Iniziare la stampa?"));
        QCOMPARE(asked[0].title, QStringLiteral("Stampa etichette"));
        QCOMPARE(asked[0].buttons, platform::Buttons::YesNo);
        QVERIFY(jobs().isEmpty());

        platform::DialogScript::answerPrinterSetup(platform::Orientation::Landscape);
        testing::clickButton(w, QStringLiteral("command3d1"));
        platform::setPrinterOrientation(platform::Orientation::Portrait);
        Text1(w, 0)->setText(QStringLiteral("2"));
        Text1(w, 1)->setText(QStringLiteral("24"));
        w->findChild<QCheckBox*>(QStringLiteral("traccia"))->setChecked(true);
        platform::MessageScript::answer(Answer::Yes);
        platform::MessageScript::answer(Answer::Yes);  // the upright sheet does not fit across: printed all the same
        testing::clickButton(w, QStringLiteral("stampante"));
        QCOMPARE(jobs().size(), 1);
        const platform::PrintedJob job = jobs()[0];
        QCOMPARE(job.orientation, platform::Orientation::Landscape);
        QCOMPARE(testing::printedTexts(job),
                 QStringList({"1:Riga1@145,269", "1:Riga2@145,274", "1:Riga3@145,279", "2:Riga1@5,10", "2:Riga2@5,15",
                              "2:Riga3@5,20"}));
        QCOMPARE(testing::linesPerPage(job), QList<int>({13, 13}));

        testing::clickButton(w, QStringLiteral("indice"));
        QTRY_VERIFY(!platform::WindowRegistry::find(QStringLiteral("zefelea")));
    }

    // A first start: no heading file, so the heading lines are empty, and no cut lines. The labels would
    // carry nothing: "Stampa" says so, rather than ending with nothing printed and nothing said.
    void stampaWithoutHeading()
    {
        testing::TestDrive drive;
        store::UserHeaderLines = QStringList(21);  // as a fresh program has them
        zefelea* w = openWindow();
        QVERIFY(w);
        w->findChild<QCheckBox*>(QStringLiteral("traccia"))->setChecked(false);
        platform::MessageScript::answer(Answer::Yes);
        testing::clickButton(w, QStringLiteral("stampante"));
        const auto shown = platform::MessageScript::take();
        QVERIFY(jobs().isEmpty());
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].text, QStringLiteral("Iniziare la stampa?"));
        QVERIFY2(shown[1].text.contains(QStringLiteral("Imposta intestazione utilizzatore")), qPrintable(shown[1].text));
        QCOMPARE(shown[1].title, QStringLiteral("Attenzione"));

        // Once the heading has a name, the same labels print it.
        store::UserHeaderLines[1] = QStringLiteral("Studio Rossi");
        platform::MessageScript::answer(Answer::Yes);
        testing::clickButton(w, QStringLiteral("stampante"));
        QCOMPARE(platform::MessageScript::take().size(), 1);
        QCOMPARE(jobs().size(), 1);
        QCOMPARE(testing::printedTexts(jobs()[0]), QStringList({"1:Studio Rossi@5,10"}));
        QCOMPARE(testing::linesPerPage(jobs()[0]), QList<int>({0}));
    }

    // On paper (a PDF file here) the cut lines of the built-in 3 x 8 sheet are black lines of at least a
    // tenth of a millimetre, between the columns (70 mm) and the rows (37.125 mm) of labels.
    void cutLinesShowOnPaper()
    {
        testing::TestDrive drive;
        zefelea* w = openWindow();
        QVERIFY(w);
        testing::PdfJobs pdf;
        Text1(w, 0)->setText(QStringLiteral("1"));
        Text1(w, 1)->setText(QStringLiteral("1"));
        w->findChild<QCheckBox*>(QStringLiteral("traccia"))->setChecked(true);
        platform::MessageScript::answer(Answer::Yes);
        testing::clickButton(w, QStringLiteral("stampante"));
        constexpr int Dpi = 600;
        const auto page = pdf.page(1, Dpi);
        QVERIFY(page);
        const auto at = [](double mm) { return testing::pixels(mm, Dpi); };
        for (const testing::Ink ink : {testing::inkInRow(*page, at(100), at(69), at(71)),
                                       testing::inkInColumn(*page, at(100), at(36), at(38))})
            QVERIFY2(ink.darkest < 64 && ink.dark >= 2,
                     qPrintable(QStringLiteral("darkest %1, %2 dark").arg(ink.darkest).arg(ink.dark)));
    }
};

QTEST_MAIN(TestZefelea)
#include "tst_zefelea.moc"
