// The listing style editor "Impostazione marginatura tabulati": what it shows of "brivola.tbl", the ranges
// of its margin bars, the page preview, the bytes "Conferma" writes after the defaults and after font and
// colour choices, the settings loader and the archive list printed with what was written, and closing
// without writing by "Annulla", by another window becoming active and after a failed write.
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include "../store/StoreFixtures.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Form.h"
#include "platform/Printer.h"
#include "platform/WindowRegistry.h"
#include "reports/zefelen.h"
#include "reports/zefttab.h"
#include "store/ArchiveList.h"
#include "store/Globals.h"
#include "store/PrintSettings.h"
#include "support/WindowFixtures.h"
#include "support/TestSupport.h"

using namespace reports;
using platform::PrintedItem;
using testing::crlf;
using platform::WindowRegistry::find;

namespace {

// The file "Conferma" writes for the editor's defaults, with `changes` ("line=text") made to it.
QStringList defaultFile(const QStringList& changes = {})
{
    QStringList l = {" 30 ", " 950 ", " 30 ", " 950 ", " 1 ", " 5", "", "", "", "", ""};
    for (int s = 1; s <= 6; ++s)
        l << QString() << QStringLiteral("Arial") << (s == 1 ? QStringLiteral("14") : QStringLiteral("9"))
          << QStringLiteral("0") << QStringLiteral("0") << (s == 6 ? QStringLiteral("&hFFFFFF") : QStringLiteral("&h000000"));
    for (const QString& c : changes)
        l[c.section(QLatin1Char('='), 0, 0).toInt() - 1] = c.section(QLatin1Char('='), 1);
    return l;
}

// The window has to be active from the start, because it closes itself when another window of the
// program takes over.
zefttab* openWindow() { return testing::openActive<zefttab>(QStringLiteral("zefttab")); }

// The bars and the labels showing their values have names that are easily confused: "VScroll1" is
// the bar and "vscro1" its label.
QScrollBar* bar(QWidget* w, const char* name) { return w->findChild<QScrollBar*>(QString::fromLatin1(name)); }
QString shown(QWidget* w, const char* name) { return w->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
QComboBox* list(QWidget* w, const char* name) { return w->findChild<QComboBox*>(QString::fromLatin1(name)); }
QLabel* label(QWidget* w, const char* name, int i)
{
    return w->findChild<QLabel*>(platform::arrayName(QString::fromLatin1(name), i));
}
// The colour of a sample is the background of its label, so it is read from the palette and not
// from a text.
QColor swatch(QWidget* w, int i) { return label(w, "colore", i)->palette().color(QPalette::Window); }

void chooseColour(QWidget* w, int i, std::optional<QColor> colour)
{
    // The answer is queued before the click, since the chooser is answered while the click is
    // handled. An empty optional stands for a cancelled chooser.
    platform::DialogScript::answerColour(colour);
    testing::clickButton(w, platform::arrayName(QStringLiteral("selcol"), i));
}

void chooseFont(QWidget* w, int i, std::optional<platform::FontChoice> font)
{
    platform::DialogScript::answerFont(font);
    testing::clickButton(w, platform::arrayName(QStringLiteral("selcar"), i));
}

}  // namespace

class TestZefttab : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { reports::registerWindows(); }

    // Without a file: the editor's defaults; "Conferma" straight away writes them.
    void defaultsConfirmed()
    {
        testing::TestDrive drive;
        zefttab* w = openWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Impostazione marginatura tabulati"));
        QCOMPARE(QStringList({shown(w, "vscro1"), shown(w, "vscro2"), shown(w, "hscro1"), shown(w, "hscro2")}),
                 QStringList({"30", "950", "30", "950"}));
        QCOMPARE(list(w, "Combo1")->currentText(), QStringLiteral("Griglia lunghezza testo"));
        QCOMPARE(list(w, "Combo1")->count(), 3);
        // This list writes its numbers with a point, so "1.00" here matches the "1,00" of the
        // report layout's spacing list.
        QCOMPARE(list(w, "Combo2")->currentText(), QStringLiteral("1.00"));
        QCOMPARE(list(w, "Combo2")->itemText(0), QStringLiteral("0.20"));
        QCOMPARE(list(w, "Combo2")->itemText(19), QStringLiteral("4.00"));
        // Only four groups show a font name, while all six show a colour; the fonts of the last
        // two groups are just carried through the file.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(label(w, "carattere", i)->text(), QStringLiteral(" Arial"));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(swatch(w, i), QColor(Qt::black));
        QCOMPARE(swatch(w, 5), QColor(Qt::white));
        // The number is red + 256 * green + 65536 * blue, so white is 255 + 65280 + 16711680 =
        // 16777215.
        QCOMPARE(label(w, "colore", 5)->accessibleName(), QStringLiteral("Colore 16777215"));

        testing::clickButton(w, QStringLiteral("indice(0)"));
        // The window may go only after the click has returned, so the check is repeated while
        // events are processed instead of being made once.
        QTRY_VERIFY(!find(QStringLiteral("zefttab")));
        QCOMPARE(drive.bytes(QStringLiteral("brivola.tbl")), crlf(defaultFile()));
        // The same 1 is set by "Annulla", so this value says that the window has closed, not that
        // something was written.
        QCOMPARE(store::DialogResult, 1);
        QVERIFY(platform::MessageScript::take().isEmpty());
    }

    void barRanges_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        // The names do not tell the direction: the VScroll bars lie horizontally and set left and
        // right, the HScroll bars stand upright and set top and bottom. The ranges keep opposite
        // edges apart, by at least 100 between left and right and by at least 2 between top and
        // bottom.
        QTest::newRow("left margin") << "VScroll1" << int(Qt::Horizontal) << 5 << 499;
        QTest::newRow("right edge") << "VScroll2" << int(Qt::Horizontal) << 599 << 995;
        QTest::newRow("top margin") << "HScroll1" << int(Qt::Vertical) << 5 << 499;
        QTest::newRow("bottom edge") << "HScroll2" << int(Qt::Vertical) << 501 << 995;
    }
    void barRanges()
    {
        QFETCH(QString, name);
        QFETCH(int, orientation);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        testing::TestDrive drive;
        zefttab* w = openWindow();
        QVERIFY(w);
        auto* b = w->findChild<QScrollBar*>(name);
        QVERIFY(b);
        QCOMPARE(int(b->orientation()), orientation);
        QCOMPARE(b->minimum(), minimum);
        QCOMPARE(b->maximum(), maximum);
        QCOMPARE(b->singleStep(), 1);
        QCOMPARE(b->pageStep(), 1);
        // With tracking off, dragging the slider reports a new value only on release, so the
        // preview is not worked out again for every step of the drag.
        QVERIFY(!b->hasTracking());
        QVERIFY(!b->accessibleName().isEmpty());
    }

    // The preview's printable area L..R, T..B and the end G of its frame, on the page box at 840, 540,
    // 4335 x 5655 twips.
    void preview_data()
    {
        QTest::addColumn<QList<int>>("bars");  // VScroll1, VScroll2, HScroll1, HScroll2
        QTest::addColumn<int>("frame");
        QTest::addColumn<QList<int>>("area");  // L, T, R, B, G
        // Margins are thousandths of the page box, cut to whole twips and taken from the nearer
        // edge. L = 840 + 4335 * 30 / 1000 = 970, and R = 5175 - 216 = 4959, where 216 is 4335 *
        // 50 / 1000 cut. Frame type 1 ends at half of B: 5913 / 2 gives 2956.
        QTest::newRow("defaults, to the text") << QList<int>{30, 950, 30, 950} << 1
                                               << QList<int>{970, 709, 4959, 5913, 2956};
        // Without a grid the frame covers the heading band alone, so it ends 500 below the top:
        // 709 + 500 = 1209.
        QTest::newRow("defaults, no grid") << QList<int>{30, 950, 30, 950} << 0
                                           << QList<int>{970, 709, 4959, 5913, 1209};
        QTest::newRow("defaults, to the sheet") << QList<int>{30, 950, 30, 950} << 2
                                                << QList<int>{970, 709, 4959, 5913, 5913};
        // At these limits only 13 twips remain between T and B, yet the area does not turn over.
        // With frame type 2, G is B itself.
        QTest::newRow("widest margins") << QList<int>{499, 599, 499, 501} << 2
                                        << QList<int>{3003, 3361, 3437, 3374, 3374};
        QTest::newRow("narrowest margins") << QList<int>{5, 995, 5, 995} << 2
                                           << QList<int>{861, 568, 5154, 6167, 6167};
        // Half the bottom's coordinate lies above the heading band: the frame ends at the band.
        QTest::newRow("large top margin, to the text") << QList<int>{30, 950, 499, 950} << 1
                                                       << QList<int>{970, 3361, 4959, 5913, 3861};
    }
    void preview()
    {
        QFETCH(QList<int>, bars);
        QFETCH(int, frame);
        QFETCH(QList<int>, area);
        testing::TestDrive drive;
        zefttab* w = openWindow();
        QVERIFY(w);
        const char* names[4] = {"VScroll1", "VScroll2", "HScroll1", "HScroll2"};
        // Setting a bar from code goes the same way as moving it, so the labels and the preview
        // must follow without any further call.
        for (int i = 0; i < 4; ++i)
            bar(w, names[i])->setValue(bars[i]);
        list(w, "Combo1")->setCurrentIndex(frame);
        QVERIFY(w->preview());
        const MarginPreview& p = *w->preview();
        QCOMPARE(p.page, QRect(840, 540, 4335, 5655));
        QCOMPARE(QList<int>({p.L, p.T, p.R, p.B, p.G}), area);
        // The step stays fractional and each product is cut only at the end, so the rounding does
        // not add up. With the defaults it is 3989 / 5 = 797.8, which puts the separators at 1767,
        // 2565, 3363 and 4161.
        const double step = (p.R - p.L) / 5.0;
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(p.separators[size_t(i - 1)], p.L + int(i * step));
        QCOMPARE(shown(w, "vscro1"), QString::number(bars[0]));
        QCOMPARE(shown(w, "hscro2"), QString::number(bars[3]));

        // Drawn in the window: the page grey outside the printable area, white inside it.
        const QImage image = w->grab().toImage();
        const auto at = [&image](int x, int y) { return image.pixelColor(platform::px(x), platform::px(y)); };
        // The point tested lies halfway between the corner of the page and that of the printable
        // area. Margins under 90 twips are left out because the point would come too close to the
        // lines; the narrowest ones are only 21 and 28.
        if (p.L - p.page.x() >= 90 && p.T - p.page.y() >= 90)
            QCOMPARE(at((p.page.x() + p.L) / 2, (p.page.y() + p.T) / 2), QColor(224, 224, 224));
        // The point is 100 twips below the heading band and must still fall inside the area, so a
        // low one, such as the 13 twips of the widest margins, is passed over.
        if (p.B - p.T >= 900)
            QCOMPARE(at((p.L + p.separators[0]) / 2, p.T + PreviewHeadingBand + 100), QColor(Qt::white));
    }

    // A file's values shown; a right edge the bar cannot take leaves the bar at its start; a spacing choice
    // outside the list selects nothing and is written as 0; values the window does not edit are written back
    // as read.
    void fileShownAndWrittenBack()
    {
        testing::TestDrive drive;
        // Colours come in three notations here, hexadecimal, decimal with a leading blank and
        // plain decimal. Red is the low byte, so &h0000FF shows as red and 16711680, which is
        // FF0000, as blue.
        QStringList file = defaultFile({"1=100", "2=550", "3=60", "4=800", "5=2", "6=0", "7=carried", "13=Courier New",
                                        "17=&h0000FF", "35= 16711680", "42=sei", "47=12632256"});
        drive.write(QStringLiteral("brivola.tbl"), crlf(file));
        zefttab* w = openWindow();
        QVERIFY(w);
        QCOMPARE(QStringList({shown(w, "vscro1"), shown(w, "vscro2"), shown(w, "hscro1"), shown(w, "hscro2")}),
                 QStringList({"100", "599", "60", "800"}));
        QCOMPARE(list(w, "Combo1")->currentText(), QStringLiteral("Griglia lunghezza foglio"));
        QCOMPARE(list(w, "Combo2")->currentIndex(), -1);
        QCOMPARE(label(w, "carattere", 0)->text(), QStringLiteral(" Courier New"));
        QCOMPARE(swatch(w, 0), QColor(255, 0, 0));
        QCOMPARE(swatch(w, 3), QColor(0, 0, 255));
        QCOMPARE(swatch(w, 5), QColor(192, 192, 192));
        testing::clickButton(w, QStringLiteral("indice(0)"));
        QTRY_VERIFY(!find(QStringLiteral("zefttab")));
        // Only the first six lines are put into the editor's own form, with 550 now replaced by
        // the 599 the bar stood at. The others, "carried", "sei" and the three colour notations
        // included, must come back exactly as read.
        file[0] = QStringLiteral(" 100 ");
        file[1] = QStringLiteral(" 599 ");
        file[2] = QStringLiteral(" 60 ");
        file[3] = QStringLiteral(" 800 ");
        file[4] = QStringLiteral(" 2 ");
        // No selection is index -1, and the file counts from 1, so 0 is written.
        file[5] = QStringLiteral(" 0");
        QCOMPARE(drive.bytes(QStringLiteral("brivola.tbl")), crlf(file));
    }

    // Fonts and colours chosen; a cancelled chooser changes nothing; the last colour chosen counts.
    void fontAndColourChoices()
    {
        testing::TestDrive drive;
        zefttab* w = openWindow();
        QVERIFY(w);
        chooseFont(w, 0, testing::fontAnswer("Times New Roman", 10.5, true, false));
        QCOMPARE(label(w, "carattere", 0)->text(), QStringLiteral(" Times New Roman"));
        chooseFont(w, 2, std::nullopt);
        chooseFont(w, 3, testing::fontAnswer("Courier New", 8, false, true));
        chooseColour(w, 1, std::nullopt);
        chooseColour(w, 4, QColor(255, 0, 0));
        // Two choices for the same colour follow each other, and only the second may reach the
        // sample and the file.
        chooseColour(w, 5, QColor(0, 0, 255));
        chooseColour(w, 5, QColor(0, 255, 0));
        // Cancelled choosers are in the record as well, which proves that they were really opened:
        // three for fonts and four for colours.
        QCOMPARE(platform::DialogScript::take(),
                 QStringList({"font", "font", "font", "colour", "colour", "colour", "colour"}));
        QCOMPARE(swatch(w, 1), QColor(Qt::black));
        QCOMPARE(swatch(w, 4), QColor(255, 0, 0));
        QCOMPARE(swatch(w, 5), QColor(0, 255, 0));
        QCOMPARE(label(w, "colore", 5)->accessibleName(), QStringLiteral("Colore 65280"));
        QCOMPARE(label(w, "carattere", 2)->text(), QStringLiteral(" Arial"));
        testing::clickButton(w, QStringLiteral("indice(0)"));
        QTRY_VERIFY(!find(QStringLiteral("zefttab")));
        QCOMPARE(drive.bytes(QStringLiteral("brivola.tbl")),
                 crlf(defaultFile({"13=Times New Roman", "14=10.5", "15=1", "31=Courier New", "32=8", "34=1",
                                   "41= 255", "47= 65280"})));
    }

    // What "Conferma" wrote is what the settings loader reads and the archive list prints with.
    void printoutsFollowWhatWasWritten()
    {
        testing::TestDrive drive;
        testing::makeDirectory({1, 2, 3}, 3);
        zefttab* w = openWindow();
        QVERIFY(w);
        bar(w, "VScroll1")->setValue(100);
        bar(w, "VScroll2")->setValue(900);
        bar(w, "HScroll1")->setValue(50);
        bar(w, "HScroll2")->setValue(800);
        list(w, "Combo1")->setCurrentIndex(0);
        list(w, "Combo2")->setCurrentIndex(9);  // "2.00", choice 10
        chooseFont(w, 0, testing::fontAnswer("Times New Roman", 16, true, false));
        chooseColour(w, 3, QColor(255, 0, 0));
        chooseColour(w, 4, QColor(0, 0, 255));
        chooseColour(w, 5, QColor(192, 192, 192));
        testing::clickButton(w, QStringLiteral("indice(0)"));
        QTRY_VERIFY(!find(QStringLiteral("zefttab")));

        // The table is emptied first, so that the values checked below can only come from the file
        // just written.
        store::PrintLayoutTable = {};
        PRINT::caricaparametri();
        const store::PrintLayoutEntry& page = store::PrintLayoutTable[0];
        QCOMPARE(QList<int>({page.MarginLeft, page.MarginRight, page.MarginTop, page.MarginBottom, page.FrameType,
                             page.RowHeight}),
                 QList<int>({100, 900, 50, 800, 0, 390}));
        QCOMPARE(page.ShadingColour, 12632256.0);
        // Entry 0 describes the page and the groups follow from entry 1, so the editor's font 0 is
        // entry 1 and its colour 3 is entry 4. Colour 5 is the exception: it is checked as the
        // shading of the page entry.
        QCOMPARE(store::PrintLayoutTable[1].FontName.trimmed(), QStringLiteral("Times New Roman"));
        QCOMPARE(store::PrintLayoutTable[1].FontSize, 16);
        QCOMPARE(store::PrintLayoutTable[1].FontBold, 1);
        QCOMPARE(store::PrintLayoutTable[4].FontColour, 255.0);
        QCOMPARE(store::PrintLayoutTable[5].FontColour, 16711680.0);

        store::PrintArchiveList({QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003")});
        const auto jobs = platform::PrintRecording::jobs();
        QCOMPARE(jobs.size(), 1);
        // The margins are again thousandths, now of the paper, cut to whole twips: 11906 * 100 /
        // 1000 gives 1190, 11906 * 900 / 1000 gives 10715 and 16838 * 50 / 1000 gives 841.
        const double left = 1190, right = 10715, top = 841, h = 390;  // A4: 11906 x 16838 twips
        QList<PrintedItem> texts, filled, boxes;
        // Whatever is neither a text nor a filled box lands in boxes, in the order printed, and
        // the frame is expected to be the first of them.
        for (const PrintedItem& i : jobs[0].items)
            (i.kind == PrintedItem::Text ? texts : i.kind == PrintedItem::FilledBox ? filled : boxes) << i;
        // Returns the first text that matches once its padding is trimmed. When there is none, a
        // default item comes back, and the comparisons of position and font are left to show it.
        const auto text = [&texts](const QString& t) {
            for (const PrintedItem& i : texts)
                if (i.text.trimmed() == t)
                    return i;
            return PrintedItem{};
        };
        const PrintedItem title = text(QStringLiteral("Elenco schedari"));
        QCOMPARE(QPointF(title.x1, title.y1), QPointF(left + 50, top + 100));
        QCOMPARE(title.font.name, QStringLiteral("Times New Roman"));
        QCOMPARE(title.font.size, 16.0);
        QVERIFY(title.font.bold);
        const PrintedItem first = text(QStringLiteral("Archivio 001"));
        const PrintedItem second = text(QStringLiteral("Archivio 002"));
        // The rows start 1300 below the top margin, 100 under the heading band of 1200, and follow
        // each other at the row height read from the file.
        QCOMPARE(first.y1, top + 1300);
        QCOMPARE(second.y1, top + 1300 + h);
        QCOMPARE(first.colour, qint64(255));
        // Only the second row is shaded; the frame, in the grid colour, covers the heading band alone.
        QCOMPARE(filled.size(), 1);
        QCOMPARE(filled[0].colour, qint64(12632256));
        QCOMPARE(QList<double>({filled[0].x1, filled[0].x2}), QList<double>({left, right}));
        // The shading starts a tenth of a row above its text: 841 + 1300 + 390 - 39 = 2492.
        QCOMPARE(filled[0].y1, second.y1 - 0.1 * h);
        QVERIFY(!boxes.isEmpty());
        QCOMPARE(QList<double>({boxes[0].x1, boxes[0].y1, boxes[0].x2, boxes[0].y2}),
                 QList<double>({left, top, right, top + 1200}));
        QCOMPARE(boxes[0].colour, qint64(16711680));
    }

    // "Annulla" and another window of the program becoming active close the window without writing; its
    // own choosers do not close it.
    void closingWithoutWriting_data()
    {
        QTest::addColumn<bool>("deactivate");
        QTest::newRow("Annulla") << false;
        QTest::newRow("another window active") << true;
    }
    void closingWithoutWriting()
    {
        QFETCH(bool, deactivate);
        testing::TestDrive drive;
        // The 77 differs from both the default and the value set below, so any write would change
        // the file.
        const QByteArray before = crlf(defaultFile({"1=77"}));
        drive.write(QStringLiteral("brivola.tbl"), before);
        QPointer<zefttab> w = openWindow();
        QVERIFY(w);
        bar(w, "VScroll1")->setValue(200);
        chooseFont(w, 1, testing::fontAnswer("Courier New", 12, false, false));
        chooseColour(w, 2, QColor(1, 2, 3));
        // Both choosers have been opened and closed by now, so the window has been through them
        // without taking them for another window of the program.
        QVERIFY(w && w->isVisible());
        // Cleared first, so that the 1 expected at the end must come from the closing.
        store::DialogResult = 0;
        if (deactivate) {
            platform::Form other(QStringLiteral("altra"));
            other.show();
            other.activateWindow();
            // The window closes on losing its active state, so the test first waits until the
            // other form has really become active.
            QVERIFY(QTest::qWaitForWindowActive(&other));
            QTRY_VERIFY(!w);
        } else {
            testing::clickButton(w, QStringLiteral("indice(1)"));
            QTRY_VERIFY(!w);
        }
        QCOMPARE(store::DialogResult, 1);
        QCOMPARE(drive.bytes(QStringLiteral("brivola.tbl")), before);
        QVERIFY(platform::MessageScript::take().isEmpty());
    }

    // A write that fails is reported; the window stays open with its choices and the old file whole.
    void failedWrite()
    {
        testing::TestDrive drive;
        const QByteArray before = crlf(defaultFile({"1=77"}));
        drive.write(QStringLiteral("brivola.tbl"), before);
        QPointer<zefttab> w = openWindow();
        QVERIFY(w);
        bar(w, "VScroll1")->setValue(200);
        store::DialogResult = 0;
        {
            // 64 bytes cannot hold the file, whose 47 line ends alone take 94. The limit lives in
            // its own block so that it is lifted before the second attempt.
            testing::FileSizeLimit limit(64);
            testing::clickButton(w, QStringLiteral("indice(0)"));
        }
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(QStringLiteral("brivola.tbl")), qPrintable(shown[0].text));
        QVERIFY(w && w->isVisible());
        // The result stays at 0 because the window has not closed, so a caller cannot take the
        // failed attempt for a finished one.
        QCOMPARE(store::DialogResult, 0);
        QCOMPARE(drive.bytes(QStringLiteral("brivola.tbl")), before);
        // The same window is confirmed again without setting anything anew, which shows that the
        // choice of 200 outlived the failure.
        testing::clickButton(w, QStringLiteral("indice(0)"));
        QTRY_VERIFY(!w);
        QCOMPARE(drive.bytes(QStringLiteral("brivola.tbl")), crlf(defaultFile({"1= 200 "})));
    }
};

QTEST_MAIN(TestZefttab)
#include "tst_zefttab.moc"
