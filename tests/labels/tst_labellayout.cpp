// The label sheet format file: one reader (line order, defaults after a short file, lines past the 210th,
// the item count each reader sets) and one writer (values carried as read, line breaks dropped), colour
// texts in both forms, and the sheet as the printing takes it from a format.
#include <QTest>

#include "LabelFixtures.h"
#include "labels/LabelLayout.h"
#include "labels/LabelSheetPrinter.h"
#include "platform/TextFile.h"
#include "support/TestSupport.h"

using namespace labels;

class TestLabelLayout : public QObject {
    Q_OBJECT
private slots:
    // What a reader makes of a file, and what the writer then writes: line for line what the editor saves.
    void readAndWrite_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QStringList>("written");

        QTest::newRow("no file") << false << QStringList() << false << testing::layoutLines();

        // Every line of the file holds a value of its own.
        QStringList own;
        for (int k = 1; k <= 210; ++k)
            own << QStringLiteral("v%1").arg(k);
        // 209 lines: items (26 too) and sheet values take the defaults; row 27, the fixed texts and the values
        // nothing uses keep what was read; line 210 was never read.
        QStringList defaulted = testing::layoutLines();
        for (int k = 183; k <= 203; ++k)
            if (k != 197 && k != 198)
                defaulted[k - 1] = own[k - 1];
        QTest::newRow("209 lines") << true << own.mid(0, 209) << false << defaulted;
        QStringList longer = own;
        for (int k = 211; k <= 300; ++k)
            longer << QStringLiteral("extra %1").arg(k);
        QTest::newRow("300 lines") << true << longer << true << own;

        // Values nothing reads survive a load and a save; blanks around values are kept as read.
        const QStringList unused = testing::layoutLines({"183=a", "189=b", "195=c", "196=d", "199=e", "203=f",
                                                         "210=g", "190=  Spett.le  ", "1= 5 ", "7=&H0000ff"});
        QTest::newRow("unused values carried") << true << unused << true << unused;
        QTest::newRow("empty file") << true << QStringList() << false << testing::layoutLines();
    }
    void readAndWrite()
    {
        QFETCH(bool, present);
        QFETCH(QStringList, file);
        QFETCH(bool, whole);
        QFETCH(QStringList, written);
        testing::TestDrive drive;
        if (present)
            drive.write(QStringLiteral("brv001.eti"), testing::crlf(file));
        bool read = !whole;
        const LabelLayout layout = ReadLabelLayout(LabelLayoutPath(QStringLiteral("001")), CardItemCount, &read);
        QCOMPARE(read, whole);
        QCOMPARE(layout.itemCount(), QStringLiteral("26"));
        QVERIFY(platform::TextFile::saveLines(LabelLayoutPath(QStringLiteral("001")), LabelLayoutLines(layout)));
        QCOMPARE(drive.bytes(QStringLiteral("brv001.eti")), testing::crlf(written));
    }

    // The line order: line k is row (k - 1) div 7 + 1, value (k - 1) mod 7 + 1; each reader sets its own
    // item count, never read from the file. The user's labels read "brivola.eta" by the same rule.
    void lineOrder()
    {
        testing::TestDrive drive;
        drive.write(QStringLiteral("brivola.eta"),
                    testing::crlf(testing::layoutLines({"8=12", "14=255", "182=x26", "194=quinto", "197=4",
                                                        "209=7.5"})));
        const LabelLayout l = ReadLabelLayout(UserLabelLayoutPath(), UserItemCount);
        QCOMPARE(l.itemCount(), QStringLiteral("23"));
        QCOMPARE(l.cell(2, ItemX), QStringLiteral("12"));
        QCOMPARE(l.cell(2, ItemColour), QStringLiteral("255"));
        QCOMPARE(l.cell(26, ItemColour), QStringLiteral("x26"));
        QCOMPARE(l.cell(FixedTextRow, 5), QStringLiteral("quinto"));
        QCOMPARE(l.cell(SheetCountRow, SheetColumns), QStringLiteral("4"));
        QCOMPARE(l.cell(SheetSizeRow, BorderBottom), QStringLiteral("7.5"));
        QVERIFY(l.cell(0, 1).isEmpty());
    }

    // A line break inside a value cannot shift the lines of the file.
    void lineBreaksDropped()
    {
        testing::TestDrive drive;
        LabelLayout l = ReadLabelLayout(LabelLayoutPath(QStringLiteral("001")), CardItemCount);
        l.cell(FixedTextRow, 1) = QStringLiteral("Via\r\nRoma\n1");
        QVERIFY(platform::TextFile::saveLines(LabelLayoutPath(QStringLiteral("001")), LabelLayoutLines(l)));
        QCOMPARE(drive.bytes(QStringLiteral("brv001.eti")), testing::crlf(testing::layoutLines({"190=ViaRoma1"})));
    }

    void colours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("colour");  // -1: no colour
        QTest::newRow("&h0000FF") << "&h0000FF" << qint64(255);
        QTest::newRow("&H0000FF") << "&H0000FF" << qint64(255);
        QTest::newRow("255") << "255" << qint64(255);
        QTest::newRow("blank 255") << " 255" << qint64(255);
        QTest::newRow("black default") << "&h000000" << qint64(0);
        QTest::newRow("blue, blanks around") << "  16711680  " << qint64(16711680);
        QTest::newRow("lower-case hex digits") << "&hff00" << qint64(65280);
        QTest::newRow("beyond 24 bits") << "&hFFFFFFFF" << qint64(16777215);
        QTest::newRow("negative") << "-5" << qint64(0);
        QTest::newRow("text") << "rosso" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("&h alone") << "&h" << qint64(-1);
    }
    void colours()
    {
        QFETCH(QString, text);
        QFETCH(qint64, colour);
        const auto c = ColourOf(text);
        QCOMPARE(c.has_value(), colour >= 0);
        if (c)
            QCOMPARE(*c, colour);
    }

    // The sheet as the printing takes it: borders within the sheet as the editor corrects them, counts
    // whole and at most 999, no label size from 0 columns or rows.
    void sheetInRange_data()
    {
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QList<double>>("sheet");  // width, height, left, right, top, bottom, w, h
        QTest::addColumn<QList<int>>("counts");
        QTest::newRow("defaults") << QStringList() << QList<double>{210, 297, 0, 0, 0, 0, 70, 37.125}
                                  << QList<int>{3, 8};
        QTest::newRow("borders") << QStringList{"206=5", "207=5", "208=10", "209=7"}
                                 << QList<double>{210, 297, 5, 5, 10, 7, 200.0 / 3, 35} << QList<int>{3, 8};
        QTest::newRow("negative borders") << QStringList{"206=-5", "207=-1", "208=-2", "209=-3"}
                                          << QList<double>{210, 297, 0, 0, 0, 0, 70, 37.125} << QList<int>{3, 8};
        QTest::newRow("right border past the sheet") << QStringList{"206=10", "207=250"}
                                                     << QList<double>{210, 297, 10, 200, 0, 0, 0, 37.125}
                                                     << QList<int>{3, 8};
        QTest::newRow("left border past the sheet") << QStringList{"206=300", "208=400", "209=5"}
                                                    << QList<double>{210, 297, 0, 0, 0, 5, 70, 36.5}
                                                    << QList<int>{3, 8};
        QTest::newRow("counts above 999") << QStringList{"197=5000", "198=1e9"}
                                          << QList<double>{210, 297, 0, 0, 0, 0, 210.0 / 999, 297.0 / 999}
                                          << QList<int>{999, 999};
        QTest::newRow("no columns, text rows") << QStringList{"197=0", "198=otto"}
                                               << QList<double>{210, 297, 0, 0, 0, 0, 0, 0} << QList<int>{0, 0};
        QTest::newRow("fractional counts") << QStringList{"197=2.5", "198=-4"}
                                           << QList<double>{210, 297, 0, 0, 0, 0, 105, 0} << QList<int>{2, 0};
        QTest::newRow("sheet beyond range") << QStringList{"204=5000", "205=-3", "208=2"}
                                            << QList<double>{999, 0, 0, 0, 0, 0, 333, 0} << QList<int>{3, 8};
    }
    void sheetInRange()
    {
        QFETCH(QStringList, changes);
        QFETCH(QList<double>, sheet);
        QFETCH(QList<int>, counts);
        testing::TestDrive drive;
        drive.write(QStringLiteral("brv001.eti"), testing::crlf(testing::layoutLines(changes)));
        const SheetGeometry s = SheetGeometryOf(ReadLabelLayout(LabelLayoutPath(QStringLiteral("001")), 26));
        const QList<double> seen = {s.width, s.height, s.left, s.right, s.top, s.bottom, s.labelWidth, s.labelHeight};
        for (int i = 0; i < seen.size(); ++i)
            QVERIFY2(testing::near(seen[i], sheet[i]), qPrintable(QStringLiteral("%1: %2").arg(i).arg(seen[i])));
        QCOMPARE(QList<int>({s.columns, s.rows}), counts);
    }

    // The start position, computed for any start label: the first label goes to position n of the sheet,
    // positions past the last counting round again.
    void startPosition_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QList<int>>("before");  // column, row before the first label
        QTest::newRow("1") << 3 << 8 << "1" << QList<int>{0, 1};
        QTest::newRow("2") << 3 << 8 << "2" << QList<int>{1, 1};
        QTest::newRow("5") << 3 << 8 << "5" << QList<int>{1, 2};
        QTest::newRow("24") << 3 << 8 << "24" << QList<int>{2, 8};
        QTest::newRow("25") << 3 << 8 << "25" << QList<int>{3, 8};
        QTest::newRow("26") << 3 << 8 << "26" << QList<int>{1, 1};
        QTest::newRow("huge") << 3 << 8 << "2400000000000001" << QList<int>{3, 8};
        QTest::newRow("0") << 3 << 8 << "0" << QList<int>{0, 1};
        QTest::newRow("1.9") << 3 << 8 << "1.9" << QList<int>{0, 1};
        QTest::newRow("no columns") << 0 << 8 << "3" << QList<int>{1, 3};
        QTest::newRow("no columns, round") << 0 << 8 << "9" << QList<int>{1, 1};
        QTest::newRow("no rows") << 3 << 0 << "5" << QList<int>{1, 1};
        QTest::newRow("neither") << 0 << 0 << "7" << QList<int>{1, 1};
        QTest::newRow("one by one") << 1 << 1 << "4" << QList<int>{1, 1};
    }
    void startPosition()
    {
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(QString, start);
        QFETCH(QList<int>, before);
        SheetGeometry s;
        s.columns = columns;
        s.rows = rows;
        const LabelPosition p = StartPosition(start, s);
        QCOMPARE(QList<int>({p.column, p.row}), before);
    }
};

QTEST_MAIN(TestLabelLayout)
#include "tst_labellayout.moc"
