// The label format editor "Definizione forma di stampa delle etichette" through its controls: what it shows
// without a file and of a file, the drawing of the sheet, the corrections of the sheet boxes, the Enter chain
// and the item rows under the scroll bar, fonts and colours from the platform's dialogs (a cancelled dialog
// changes nothing), the bytes "Conferma" writes, and closing without writing.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include "../selection/SelectionFixtures.h"
#include "LabelFixtures.h"
#include "labels/LabelsWindows.h"
#include "labels/zefteti.h"
#include "platform/Dialogs.h"
#include "platform/Form.h"
#include "platform/WindowRegistry.h"
#include "store/Globals.h"
#include "support/TestSupport.h"

using namespace labels;
using platform::arrayName;
using platform::PrintedItem;
using platform::WindowRegistry::find;

namespace {

const QString Eti = QStringLiteral("brv001.eti");

zefteti* openWindow() { return testing::openActive<zefteti>(QStringLiteral("zefteti")); }

QLineEdit* box(QWidget* w, const char* name, int i)
{
    return w->findChild<QLineEdit*>(arrayName(QString::fromLatin1(name), i));
}
QString text(QWidget* w, const char* name, int i) { return box(w, name, i)->text(); }
QStringList sheetBoxes(QWidget* w)
{
    QStringList out;
    for (int i = 0; i < 13; ++i)
        out << text(w, "Text", i);
    return out;
}
QAbstractButton* button(QWidget* w, const char* name, int i)
{
    return w->findChild<QAbstractButton*>(arrayName(QString::fromLatin1(name), i));
}
QColor swatch(QWidget* w, int k) { return button(w, "colore", k)->palette().color(QPalette::Window); }
QScrollBar* scroll(QWidget* w) { return w->findChild<QScrollBar*>(QStringLiteral("VScroll1")); }

// Types into a box as the user does: its text selected and replaced.
void type(QWidget* w, const char* name, int i, const QString& t)
{
    QLineEdit* b = box(w, name, i);
    b->setFocus();
    b->selectAll();
    if (t.isEmpty())
        QTest::keyClick(b, Qt::Key_Delete);
    else
        QTest::keyClicks(b, t);
}

QList<PrintedItem> drawn(zefteti* w, PrintedItem::Kind kind)
{
    QList<PrintedItem> out;
    for (const PrintedItem& i : w->preview()->items)
        if (i.kind == kind)
            out << i;
    return out;
}

void confirm(zefteti* w)
{
    testing::clickButton(w, QStringLiteral("indice(0)"));
    QTRY_VERIFY(!find(QStringLiteral("zefteti")));
}

}  // namespace

class TestZefteti : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { labels::registerWindows(); }

    // Without a file: the built-in format, drawn as an A4 sheet; "Conferma" writes it as 210 lines.
    void openedWithoutAFile()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive({QStringLiteral("Nome"), QStringLiteral("  "), QStringLiteral("Città")});
        zefteti* w = openWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Definizione forma di stampa delle etichette"));
        QCOMPARE(sheetBoxes(w), QStringList({"210", "297", "0", "0", "0", "0", "3", "8", "", "", "", "", ""}));
        QCOMPARE(QApplication::focusWidget(), box(w, "Text", 0));
        QCOMPARE(scroll(w)->minimum(), 1);
        QCOMPARE(scroll(w)->maximum(), 22);
        QCOMPARE(scroll(w)->value(), 1);
        QStringList rows;
        for (int k = 0; k < 5; ++k)
            rows << w->findChild<QLabel*>(arrayName(QStringLiteral("campo"), k))->text() + "|" + text(w, "Text1", k) +
                        "|" + text(w, "Text2", k) + "|" + button(w, "carattere", k)->text();
        QCOMPARE(rows, QStringList({" Nome|5|10| Arial (9)", " Non definito|5|15| Arial (9)",
                                    " Città|5|20| Arial (9)", " Non definito||| Arial (9)",
                                    " Non definito||| Arial (9)"}));
        for (int k = 0; k < 5; ++k)
            QCOMPARE(swatch(w, k), QColor(Qt::black));
        QCOMPARE(w->layout().itemCount(), QStringLiteral("26"));
        QCOMPARE(w->layout().cell(21, 0), QStringLiteral("Indirizzo e.mail"));
        QCOMPARE(w->layout().cell(22, 0), QStringLiteral("1' riga campi di testo fisso"));
        QCOMPARE(w->layout().cell(16, 0), QStringLiteral("Non definito"));

        // A4 is limited by the height: 2853 x 4035 twips, 2 lines between columns and 7 between rows.
        QVERIFY(w->preview());
        QCOMPARE(w->preview()->sheet.topLeft(), QPointF(480, 600));
        QCOMPARE(std::round(w->preview()->sheet.width()), 2853.0);
        QCOMPARE(w->preview()->sheet.height(), 4035.0);
        QCOMPARE(drawn(w, PrintedItem::Line).size(), 9);

        store::DialogResult = 0;
        confirm(w);
        QCOMPARE(drive.bytes(Eti), testing::crlf(testing::layoutLines()));
        QCOMPARE(store::DialogResult, 1);
        QVERIFY(platform::MessageScript::take().isEmpty());
    }

    // The drawing follows the sheet boxes: as wide as the area when the sheet's proportions allow, else as high.
    void drawing_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QSizeF>("sheet");
        QTest::addColumn<int>("lines");
        QTest::newRow("A4") << "210" << "297" << "3" << "8" << QSizeF(2853, 4035) << 9;
        QTest::newRow("landscape") << "297" << "210" << "2" << "5" << QSizeF(2955, 2089) << 5;
        QTest::newRow("narrow") << "100" << "300" << "1" << "10" << QSizeF(1345, 4035) << 9;
        QTest::newRow("no width or height") << "" << "" << "1" << "1" << QSizeF(2955, 2955) << 0;
        // As many labels as the printing places: whole counts, at most 999.
        QTest::newRow("fractional columns") << "210" << "297" << "2.5" << "1" << QSizeF(2853, 4035) << 1;
        QTest::newRow("columns beyond 999") << "210" << "297" << "9e9" << "1" << QSizeF(2853, 4035) << 998;
    }
    void drawing()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QString, columns);
        QFETCH(QString, rows);
        QFETCH(QSizeF, sheet);
        QFETCH(int, lines);
        testing::TestDrive drive;
        testing::openSelectionArchive();
        zefteti* w = openWindow();
        QVERIFY(w);
        type(w, "Text", 6, columns);
        type(w, "Text", 7, rows);
        type(w, "Text", 0, width);
        type(w, "Text", 1, height);
        const QRectF s = w->preview()->sheet;
        QCOMPARE(QSizeF(std::round(s.width()), std::round(s.height())), sheet);
        QCOMPARE(drawn(w, PrintedItem::Line).size(), lines);
        // The sheet grey, its label area light blue, the area around it white.
        const QList<PrintedItem> fills = drawn(w, PrintedItem::FilledBox);
        QCOMPARE(fills.size(), 3);
        QCOMPARE(fills[0].colour, PreviewWhite);
        QCOMPARE(fills[1].colour, PreviewGrey);
        QCOMPARE(fills[2].colour, PreviewLightBlue);
        const QImage image = w->grab().toImage();
        if (lines < 100)  // not packed with lines
            QCOMPARE(image.pixelColor(platform::px(480 + 60), platform::px(600 + 60)), QColor(235, 247, 254));
        if (s.right() < 3435 - 90)
            QCOMPARE(image.pixelColor(platform::px(3435 - 60), platform::px(600 + 60)), QColor(Qt::white));
    }

    // Borders and counts are kept within the sheet as they are typed; the table holds the corrected values.
    void corrections_data()
    {
        QTest::addColumn<QStringList>("start");  // "box=text" typed first
        QTest::addColumn<QString>("typed");      // "box=text"
        QTest::addColumn<QStringList>("boxes");  // Text(0) to Text(7) afterwards
        QTest::newRow("width emptied") << QStringList{"2=5", "3=5"} << "0="
                                       << QStringList{"", "297", "0", "0", "0", "0", "3", "8"};
        QTest::newRow("height emptied") << QStringList{"4=5", "5=5"} << "1="
                                        << QStringList{"210", "", "0", "0", "0", "0", "3", "8"};
        QTest::newRow("right border too wide") << QStringList{"2=10"} << "3=250"
                                               << QStringList{"210", "297", "10", "200", "0", "0", "3", "8"};
        QTest::newRow("bottom border, fraction") << QStringList{"1=99", "4=0.5"} << "5=200"
                                                 << QStringList{"210", "99", "0", "0", "0.5", "98.5", "3", "8"};
        QTest::newRow("columns emptied") << QStringList() << "6=" << QStringList{"210", "297", "0", "0", "0", "0", "1", "8"};
        QTest::newRow("columns 0") << QStringList() << "6=0" << QStringList{"210", "297", "0", "0", "0", "0", "1", "8"};
        QTest::newRow("rows text") << QStringList() << "7=x" << QStringList{"210", "297", "0", "0", "0", "0", "3", "1"};
        QTest::newRow("negative border") << QStringList() << "2=-5"
                                         << QStringList{"210", "297", "0", "0", "0", "0", "3", "8"};
        QTest::newRow("left beyond the width") << QStringList() << "2=300"
                                               << QStringList{"210", "297", "0", "0", "0", "0", "3", "8"};
    }
    void corrections()
    {
        QFETCH(QStringList, start);
        QFETCH(QString, typed);
        QFETCH(QStringList, boxes);
        testing::TestDrive drive;
        testing::openSelectionArchive();
        zefteti* w = openWindow();
        QVERIFY(w);
        for (const QString& s : start + QStringList{typed})
            type(w, "Text", s.section(QLatin1Char('='), 0, 0).toInt(), s.section(QLatin1Char('='), 1));
        QCOMPARE(sheetBoxes(w).mid(0, 8), boxes);
        confirm(w);
        const QStringList file = QString::fromLatin1(drive.bytes(Eti)).split(QStringLiteral("\r\n"));
        QCOMPARE(file.mid(203, 6) + file.mid(196, 2), boxes.mid(0, 6) + boxes.mid(6, 2));
    }

    // Enter walks the sheet boxes and the item rows; in the bottom row it brings the next item up.
    void enterChain()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        zefteti* w = openWindow();
        QVERIFY(w);
        for (int i = 0; i < 12; ++i) {
            box(w, "Text", i)->setFocus();
            QTest::keyClick(box(w, "Text", i), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), box(w, "Text", i + 1));
        }
        QTest::keyClick(box(w, "Text", 12), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), box(w, "Text", 12));
        QCOMPARE(text(w, "Text", 12), QString());

        box(w, "Text1", 0)->setFocus();
        for (int k = 0; k < 5; ++k) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), box(w, "Text2", k));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), box(w, "Text1", k < 4 ? k + 1 : 4));
        }
        // The items moved up by one: the top row shows item 2, the bottom one item 6.
        QCOMPARE(scroll(w)->value(), 2);
        QCOMPARE(text(w, "Text2", 0), QStringLiteral("15"));
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("campo(4)"))->text(), QStringLiteral(" Non definito"));
        // Typed offsets go to the item the row shows.
        type(w, "Text1", 4, QStringLiteral("12"));
        type(w, "Text2", 4, QStringLiteral(" 7 "));
        QCOMPARE(w->layout().cell(6, ItemX), QStringLiteral("12"));
        QCOMPARE(w->layout().cell(6, ItemY), QStringLiteral("7"));

        // Items 22 to 26 shown: Enter in the bottom row leaves the rows and goes to its x offset box.
        scroll(w)->setValue(22);
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("campo(4)"))->text(), QStringLiteral(" 5' riga campi di testo fisso"));
        box(w, "Text2", 4)->setFocus();
        QTest::keyClick(box(w, "Text2", 4), Qt::Key_Return);
        QCOMPARE(scroll(w)->value(), 22);
        QCOMPARE(QApplication::focusWidget(), box(w, "Text1", 4));
        confirm(w);
        QCOMPARE(drive.bytes(Eti), testing::crlf(testing::layoutLines({"36=12", "37=7"})));
    }

    // A font chosen at 10.5 points; bold "2" and a colour text stay as they are when the dialogs are
    // cancelled; a colour chosen is written as the chooser's decimal number after a blank.
    void fontsAndColours()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        drive.write(Eti, testing::crlf(testing::layoutLines({"5=2", "7=&H0000FF", "12=1", "14=verde"})));
        zefteti* w = openWindow();
        QVERIFY(w);
        QCOMPARE(swatch(w, 0), QColor(255, 0, 0));
        QCOMPARE(button(w, "colore", 0)->accessibleName(), QStringLiteral("Colore del testo: Nome"));
        QCOMPARE(button(w, "colore", 0)->accessibleDescription(), QStringLiteral("Colore 255"));

        platform::DialogScript::answerFont(std::nullopt);
        testing::clickButton(w, QStringLiteral("carattere(0)"));
        platform::DialogScript::answerColour(std::nullopt);
        testing::clickButton(w, QStringLiteral("colore(0)"));
        platform::DialogScript::answerColour(std::nullopt);
        testing::clickButton(w, QStringLiteral("colore(1)"));
        platform::DialogScript::answerFont(testing::fontAnswer("Arial", 10.5, false, false));
        testing::clickButton(w, QStringLiteral("carattere(1)"));
        QCOMPARE(button(w, "carattere", 1)->text(), QStringLiteral(" Arial (10.5)"));
        platform::DialogScript::answerFont(testing::fontAnswer("Courier New", 12, true, true));
        testing::clickButton(w, QStringLiteral("carattere(2)"));
        platform::DialogScript::answerColour(QColor(0, 0, 255));
        testing::clickButton(w, QStringLiteral("colore(2)"));
        QCOMPARE(swatch(w, 2), QColor(0, 0, 255));
        QCOMPARE(platform::DialogScript::take(),
                 QStringList({"font", "colour", "colour", "font", "font", "colour"}));
        confirm(w);
        QCOMPARE(drive.bytes(Eti),
                 testing::crlf(testing::layoutLines({"5=2", "7=&H0000FF", "11=10.5", "12=0", "14=verde",
                                                     "17=Courier New", "18=12", "19=1", "20=1", "21= 16711680"})));
    }

    // "Annulla", another window becoming active and another archive becoming current leave the file whole;
    // the editor's own dialogs do not close it.
    void closingWithoutWriting_data()
    {
        QTest::addColumn<int>("how");  // 0 Annulla, 1 another window, 2 another archive
        QTest::newRow("Annulla") << 0;
        QTest::newRow("another window active") << 1;
        QTest::newRow("another archive") << 2;
    }
    void closingWithoutWriting()
    {
        QFETCH(int, how);
        testing::TestDrive drive;
        testing::openSelectionArchive();
        const QByteArray before = testing::crlf(testing::layoutLines({"190=Spett.le", "204=100"}));
        drive.write(Eti, before);
        QPointer<zefteti> w = openWindow();
        QVERIFY(w);
        QCOMPARE(text(w, "Text", 8), QStringLiteral("Spett.le"));
        type(w, "Text", 0, QStringLiteral("150"));
        type(w, "Text", 8, QStringLiteral("Gentile"));
        platform::DialogScript::answerColour(QColor(1, 2, 3));
        testing::clickButton(w, QStringLiteral("colore(0)"));
        QVERIFY(w && w->isVisible());
        store::DialogResult = 0;
        if (how == 0) {
            testing::clickButton(w, QStringLiteral("indice(1)"));
        } else if (how == 1) {
            platform::Form other(QStringLiteral("altra"));
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            QTRY_VERIFY(!w);
        } else {
            testing::makeCurrent(2);
        }
        QTRY_VERIFY(!w);
        QCOMPARE(store::DialogResult, 1);
        QCOMPARE(drive.bytes(Eti), before);
        QVERIFY(platform::MessageScript::take().isEmpty());
    }

    // A write that fails is reported; the window stays open with its edits and the old file whole. A line
    // break pasted into a fixed text cannot shift the lines of the file.
    void failedSave()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        const QByteArray before = testing::crlf(testing::layoutLines({"204=100"}));
        drive.write(Eti, before);
        QPointer<zefteti> w = openWindow();
        QVERIFY(w);
        box(w, "Text", 9)->setText(QStringLiteral("Via Roma\r\n1"));
        store::DialogResult = 0;
        {
            testing::FileSizeLimit limit(64);
            testing::clickButton(w, QStringLiteral("indice(0)"));
        }
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(QStringLiteral("brv001.eti")), qPrintable(shown[0].text));
        QVERIFY(w && w->isVisible());
        QCOMPARE(store::DialogResult, 0);
        QCOMPARE(drive.bytes(Eti), before);
        confirm(w);
        const QList<QByteArray> lines = drive.bytes(Eti).split('\n');
        QCOMPARE(lines.size(), 211);
        QCOMPARE(lines[190], QByteArray("Via Roma  1\r"));
    }

    // Values longer than their box are shown and kept whole.
    void longValuesKept()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        const QByteArray file = testing::crlf(testing::layoutLines({"1=12.5", "204=1000", "190=" + QString(60, QLatin1Char('x'))}));
        drive.write(Eti, file);
        zefteti* w = openWindow();
        QVERIFY(w);
        QCOMPARE(text(w, "Text1", 0), QStringLiteral("12.5"));
        QCOMPARE(text(w, "Text", 0), QStringLiteral("1000"));
        confirm(w);
        QCOMPARE(drive.bytes(Eti), file);
    }
};

QTEST_MAIN(TestZefteti)
#include "tst_zefteti.moc"
