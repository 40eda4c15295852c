// A letter of many tables alike (a shaded heading merged across, bordered rows, now and then another first
// format of a cell): each unchanged table is written back as read, and an edited one alone from the document.
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include "richtext/Rtf.h"

using namespace Qt::StringLiterals;

namespace {

QByteArray border(const char* side) { return QByteArray("\\clbrdr") + side + "\\brdrs\\brdrw15\\brdrcf1"; }

QByteArray borders() { return border("t") + border("l") + border("b") + border("r"); }

// Table `n`: a heading over three columns, then two rows of amounts. Tables 2 and 5 start their cells in bold,
// table 3 leaves its first amount unbordered and table 4 its heading unshaded.
QByteArray table(int n)
{
    const QByteArray shade = n == 4 ? "" : "\\clcbpat2";
    QByteArray t = "\\pard Riepilogo " + QByteArray::number(n) + ":\\par\r\n";
    t += "\\pard\\plain\\trowd\\trgaph0\\clmgf" + borders() + shade + "\\cellx3600\\clmrg" + borders() + shade +
         "\\cellx5400\\clmrg" + borders() + shade + "\\cellx7200\r\n";
    const QByteArray bold = n == 2 || n == 5 ? "\\b " : "";
    t += "\\pard\\intbl " + bold + "Importi " + QByteArray::number(n) + "\\cell\\pard\\intbl\\cell\\pard\\intbl\\cell\\row\r\n";
    for (int r = 1; r <= 2; ++r) {
        t += "\\trowd\\trgaph0" + (n == 3 && r == 1 ? QByteArray() : borders()) + "\\cellx3600" + borders() +
             "\\cellx5400" + borders() + "\\cellx7200\r\n";
        const QByteArray tag = QByteArray::number(n) + "." + QByteArray::number(r);
        t += "\\pard\\intbl " + bold + "voce " + tag + "\\cell\\pard\\intbl " + bold + "10" + tag + "\\cell\\pard\\intbl " +
             bold + "20" + tag + "\\cell\\row\r\n";
    }
    return t;
}

// The table's rows as the file gives them: from its first \trowd to the end of its last \row.
QByteArray rowsOf(const QByteArray& tableBytes)
{
    const qsizetype from = tableBytes.indexOf("\\trowd"), to = tableBytes.lastIndexOf("\\row") + 4;
    return tableBytes.mid(from, to - from);
}

}  // namespace

class TestRtfManyTables : public QObject {
    Q_OBJECT

private slots:
    void alikeTablesWrittenAsReadUntilEdited()
    {
        constexpr int kTables = 6;
        QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;"
                         "\\red192\\green192\\blue192;}\r\n";
        for (int n = 1; n <= kTables; ++n)
            rtf += table(n);
        rtf += "\\pard\\plain fine\\par}";

        QTextDocument doc;
        QVERIFY(richtext::readRtf(rtf, &doc));
        QCOMPARE(doc.rootFrame()->childFrames().size(), qsizetype(kTables));
        const QByteArray once = richtext::writeRtf(&doc);
        for (int n = 1; n <= kTables; ++n)
            QVERIFY2(once.contains(rowsOf(table(n))), qPrintable(u"table %1"_s.arg(n)));

        // An amount of table 5 (whose cells are like table 2's) changed: that table is written from the document,
        // the others as read.
        QTextCursor at = doc.find(u"105.2"_s);
        QVERIFY(!at.isNull());
        at.insertText(u"999"_s);
        const QByteArray edited = richtext::writeRtf(&doc);
        for (int n = 1; n <= kTables; ++n)
            QCOMPARE(edited.contains(rowsOf(table(n))), n != 5);
        QTextDocument again;
        QVERIFY(richtext::readRtf(edited, &again));
        QVERIFY(!again.find(u"999"_s).isNull());
        QCOMPARE(richtext::writeRtf(&again), edited);
    }
};

QTEST_MAIN(TestRtfManyTables)
#include "tst_rtf_many_tables.moc"
