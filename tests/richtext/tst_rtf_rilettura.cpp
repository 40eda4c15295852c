// Damaged files that once changed on the way through the writer: each is read, written and read again, and the
// second reading must be the first, and written again the same bytes (nothing grows with each save).
// tests/fixtures/rtf/rilettura holds them.
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include "RtfDescribe.h"
#include "richtext/Rtf.h"

using namespace Qt::StringLiterals;

class TestRtfRilettura : public QObject {
    Q_OBJECT
private slots:
    void damagedFileComesBackTheSame_data();
    void damagedFileComesBackTheSame();
    void cellMergedDownChangesNoOtherCell();
    void numberingGoesOnAfterTableKeptAsRead();
};

void TestRtfRilettura::damagedFileComesBackTheSame_data()
{
    QTest::addColumn<QByteArray>("rtf");
    const QDir dir(QStringLiteral(BRIVOLA_RTF_FIXTURES "/rilettura"));
    const QFileInfoList files = dir.entryInfoList({u"*.rtf"_s}, QDir::Files, QDir::Name);
    QVERIFY(!files.isEmpty());
    for (const QFileInfo& f : files) {
        QFile file(f.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QTest::newRow(qPrintable(f.fileName())) << file.readAll();
    }
}

void TestRtfRilettura::damagedFileComesBackTheSame()
{
    QFETCH(QByteArray, rtf);
    QTextDocument doc;
    QVERIFY(richtext::readRtf(rtf, &doc));
    const QByteArray written = richtext::writeRtf(&doc);
    QTextDocument again;
    QVERIFY(richtext::readRtf(written, &again));
    QCOMPARE(testing::describe(&again), testing::describe(&doc));
    QCOMPARE(richtext::writeRtf(&again), written);
}

// A cell that goes on the one above it: its empty paragraph adds nothing, its text joins that cell with its own
// format and list, and the cell before it (here one the row leaves empty) keeps its format.
void TestRtfRilettura::cellMergedDownChangesNoOtherCell()
{
    QTextDocument doc;
    QVERIFY(richtext::readRtf("{\\rtf1\\trowd\\clvmgf\\cellx1000\\cellx2000\\pard\\intbl a\\cell\\row"
                              "\\trowd\\clvmrg\\cellx1000\\cellx2000\\pard\\intbl\\qc\\cell\\row"
                              "\\trowd\\clvmrg\\cellx1000\\cellx2000\\pard\\intbl{\\pn\\pnlvlblt}b\\cell\\row}"_ba,
                              &doc));
    const QTextTable* table = nullptr;
    for (QTextBlock b = doc.begin(); b.isValid() && !table; b = b.next())
        table = QTextCursor(b).currentTable();
    QVERIFY(table);
    const QTextTableCell merged = table->cellAt(0, 0);
    QCOMPARE(merged.rowSpan(), 3);
    const QTextBlock a = doc.findBlock(merged.firstPosition());
    QCOMPARE(a.text(), u"a"_s);
    QCOMPARE(a.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    QVERIFY(!a.textList());
    const QTextBlock bullet = a.next();
    QCOMPARE(bullet.text(), u"b"_s);
    QVERIFY(bullet.textList());
    QCOMPARE(bullet.textList()->format().style(), QTextListFormat::ListDisc);
    QCOMPARE(doc.findBlock(merged.lastPosition()), bullet);
    for (int row = 0; row < 3; ++row) {
        const QTextBlock beside = doc.findBlock(table->cellAt(row, 1).firstPosition());
        QCOMPARE(beside.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        QVERIFY(!beside.textList());
    }
}

// A list of the file's list table whose first item is in a table written back as read: the label written for
// the item after the table (for readers that know only the old lists) is its own number, not the first.
void TestRtfRilettura::numberingGoesOnAfterTableKeptAsRead()
{
    QTextDocument doc;
    QVERIFY(richtext::readRtf("{\\rtf1{\\*\\listtable{\\list\\listid7{\\listlevel\\levelnfc0}}}"
                              "{\\*\\listoverridetable{\\listoverride\\listid7\\ls5}}"
                              "\\trowd\\cellx2000\\pard\\intbl\\ls5 a\\cell\\row\\pard\\ls5 b\\par}"_ba,
                              &doc));
    const QByteArray written = richtext::writeRtf(&doc);
    QVERIFY2(written.contains("\\trowd\\cellx2000\\pard\\intbl\\ls5 a"), written.constData());  // the table as read
    QVERIFY2(written.contains("{\\pntext\\f0 2.\\tab}"), written.constData());
}

QTEST_MAIN(TestRtfRilettura)
#include "tst_rtf_rilettura.moc"
