// The column model of the report layout editor: grid widths from the layout's percentages, the percentages
// back from dragged grid widths, inserting and deleting columns with the cells under them, and a loaded
// layout brought into shape (gaps closed up, no column at all).
#include <QTest>

#include "reports/ColumnGrid.h"

using namespace reports;

namespace {

// A layout whose first-row slots 1 .. n have these widths; slot c is headed "Cc" and its partner "Sc".
ReportLayout withWidths(const QStringList& widths)
{
    // The layout starts from a new one's values, but each slot is blanked again, so the only
    // columns in use are those given a width below. Without that, withWidths({}) would still hold
    // the new layout's own column.
    ReportLayout l;
    l.setNewLayoutValues();
    for (auto& s : l.Slots)
        s.fill(QString());
    // Each of the twenty slot pairs is labelled, in use or not, so that a test can tell from the
    // headings where a slot ended up. Only first-row slots get a spare text.
    for (int c = 1; c <= 20; ++c) {
        l.slot(c, ColumnHeading) = QStringLiteral("C%1").arg(c);
        l.slot(c + 20, ColumnHeading) = QStringLiteral("S%1").arg(c);
        l.slot(c, ColumnSpare) = QStringLiteral("spare %1").arg(c);
    }
    // The partner in the second row sits 20 slots further on. It gets a width too, which must not
    // count as a column: ColumnCount is expected to equal widths.size().
    for (int c = 1; c <= widths.size(); ++c) {
        l.slot(c, ColumnWidth) = widths[c - 1];
        l.slot(c + 20, ColumnWidth) = QStringLiteral("10");
    }
    return l;
}

// Reads the slots straight from the layout, whether in use or not, so n may be larger than
// ColumnCount, as in gapsAreClosedUp.
QStringList firstRow(const ReportLayout& l, int attribute, int n)
{
    QStringList out;
    for (int c = 1; c <= n; ++c)
        out << l.slot(c, attribute);
    return out;
}

QStringList secondRow(const ReportLayout& l, int attribute, int n)
{
    QStringList out;
    for (int c = 1; c <= n; ++c)
        out << l.slot(c + 20, attribute);
    return out;
}

QStringList repeated(const QString& s, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << s;
    return out;
}

}  // namespace

// Qt Test pairs each test with the function of the same name ending in _data and runs it once per
// row. Each run builds its own layout with withWidths, so no state passes from one to the next.
// Slots are followed by heading: wherever "C3" goes in the first row, "S3" must be at the same
// place in the second.
class TestColumnGrid : public QObject {
    Q_OBJECT
private slots:
    void gridWidths_data()
    {
        QTest::addColumn<QStringList>("widths");
        QTest::addColumn<QList<int>>("twips");
        QTest::newRow("one column") << QStringList{"100"} << QList<int>{14445};
        // A last column takes whatever the others leave, so a single one fills the grid whatever
        // its percentage.
        QTest::newRow("a column not filling the sheet") << QStringList{"40"} << QList<int>{14445};
        // Fractions of a twip are dropped: 34 % of 14445 is 4911.3, giving 4911, and 33 % is
        // 4766.85, giving 4766. The last column gets the remaining 4768, so the sum is exact. The
        // leading blank in " 33" does not matter.
        QTest::newRow("three columns") << QStringList{"34", " 33", "33"} << QList<int>{4911, 4766, 4768};
        QTest::newRow("decimals") << QStringList{"33.5", "66.5"} << QList<int>{4839, 9606};
        // Two columns of 11556 already exceed 14445, so there is no rest and the last one is shown
        // 120 wide instead of negative.
        QTest::newRow("others past the grid") << QStringList{"80", "80", "10"} << QList<int>{11556, 11556, 120};
        // A single width is held at the full 14445. That leaves exactly 0 for the last column,
        // which stays 0: the 120 applies only when the others go beyond the grid.
        QTest::newRow("a width above the sheet") << QStringList{"1e300", "5"} << QList<int>{14445, 0};
    }
    void gridWidths()
    {
        QFETCH(QStringList, widths);
        QFETCH(QList<int>, twips);
        const ColumnGridView view = BuildColumnGrid(withWidths(widths), false);
        QCOMPARE(QList<int>(view.widths.begin(), view.widths.end()), twips);
        QCOMPARE(view.headings.size(), widths.size());
        QVERIFY(view.underHeadings.isEmpty());
        QCOMPARE(ColumnCount(withWidths(widths)), widths.size());
    }

    void gridHeadingsInTwoRows()
    {
        const ReportLayout l = withWidths({"50", "50"});
        const ColumnGridView view = BuildColumnGrid(l, true);
        QCOMPARE(view.headings, QStringList({"C1", "C2"}));
        QCOMPARE(view.underHeadings, QStringList({"S1", "S2"}));
        // Without columns there is no grid, and nothing for checkcol to do.
        ReportLayout none = withWidths({});
        QVERIFY(BuildColumnGrid(none, true).widths.empty());
        // An empty vector has no last element to set to the rest. The width of slot 1 staying
        // empty shows that no percentage is written either.
        std::vector<int> noWidths;
        checkcol(none, noWidths);
        QCOMPARE(none.slot(1, ColumnWidth), QString());
    }

    // The dragged widths in twips of all columns but the last; what checkcol stores and leaves the last at.
    void checkcolRounding_data()
    {
        QTest::addColumn<QList<int>>("dragged");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<int>("last");
        QTest::newRow("one column") << QList<int>{} << QStringList{" 100"} << 14445;
        // One twip decides between this row and the next: 4840 of 14445 is stored as 33, 4841 as
        // 34. The last column is not rounded from its own twips but gets 100 less the stored
        // others, here 67 and 66.
        QTest::newRow("33.506 % drops the fraction") << QList<int>{4840} << QStringList{" 33", " 67"} << 9605;
        QTest::newRow("33.513 % rounds up") << QList<int>{4841} << QStringList{" 34", " 66"} << 9604;
        QTest::newRow("three thirds") << QList<int>{4815, 4815} << QStringList{" 33", " 33", " 34"} << 4815;
        // The stored rest would be 100 - 100 = 0, which would put the last column out of use, so
        // it is kept at 1 while its grid width is 0.
        QTest::newRow("first as wide as the grid") << QList<int>{14445} << QStringList{" 100", " 1"} << 0;
        // 15000 / 14445 is 103.8 %, stored as 104 without a limit at 100. The rest is negative in
        // both units, so the last column falls back to 1 % and 120 twips.
        QTest::newRow("first dragged past the grid") << QList<int>{15000} << QStringList{" 104", " 1"} << 120;
        // 60 twips are 0.4 %, which would round to 0, so 1 is stored. 7000 twips give 48, the last
        // column 100 - 1 - 48 = 51, and its grid width is 14445 - 7060 = 7385.
        QTest::newRow("below half a percent stays in use") << QList<int>{60, 7000} << QStringList{" 1", " 48", " 51"}
                                                            << 7385;
        QTest::newRow("dragged to nothing") << QList<int>{0, 14445} << QStringList{" 1", " 100", " 1"} << 0;
    }
    void checkcolRounding()
    {
        QFETCH(QList<int>, dragged);
        QFETCH(QStringList, stored);
        QFETCH(int, last);
        // The layout needs one column more than was dragged, because the last width is pushed
        // separately below.
        ReportLayout l = withWidths(repeated(QStringLiteral("10"), int(stored.size())));
        std::vector<int> widths(dragged.begin(), dragged.end());
        widths.push_back(777);  // whatever the last column was: it is set to the rest
        checkcol(l, widths);
        QCOMPARE(firstRow(l, ColumnWidth, int(stored.size())), stored);
        QCOMPARE(widths.back(), last);
        // Running again on the same grid changes nothing.
        checkcol(l, widths);
        QCOMPARE(firstRow(l, ColumnWidth, int(stored.size())), stored);
        QCOMPARE(ColumnCount(l), stored.size());
    }

    void insert_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("headings");  // first row after the insert; "new" is the inserted one
        QTest::addColumn<QStringList>("widths");
        QTest::newRow("first of three") << 3 << 1 << QStringList{"new", "C1", "C2", "C3"}
                                        << QStringList{"25", "25", "25", "25"};
        // An insert shares out 100 anew in whole numbers, and the first column takes the
        // remainder: 100 / 3 gives 33 each and 34 for the first. With seven columns it is 14 each
        // and 100 - 6 * 14 = 16.
        QTest::newRow("middle of two") << 2 << 2 << QStringList{"C1", "new", "C2"} << QStringList{"34", "33", "33"};
        QTest::newRow("after the last of six")
            << 6 << 7 << QStringList{"C1", "C2", "C3", "C4", "C5", "C6", "new"}
            << QStringList{"16", "14", "14", "14", "14", "14", "14"};
        // The lambda is called on the spot to list C1 to C19. The outer parentheses make the list
        // complete before it is streamed into the row as one value.
        QTest::newRow("twentieth") << 19 << 20 << (QStringList{} << [] {
            QStringList h;
            for (int c = 1; c <= 19; ++c)
                h << QStringLiteral("C%1").arg(c);
            return h;
        }() << "new") << repeated(QStringLiteral("5"), 20);
    }
    void insert()
    {
        QFETCH(int, columns);
        QFETCH(int, position);
        QFETCH(QStringList, headings);
        QFETCH(QStringList, widths);
        // None of the equal shares expected is 7, so a width left over from before the insert
        // would show up.
        ReportLayout l = withWidths(repeated(QStringLiteral(" 7"), columns));
        NewColumn values{QStringLiteral("4"), QStringLiteral("new"), QStringLiteral("Courier New"),
                         QStringLiteral("11"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"),
                         QStringLiteral("3")};
        InsertColumn(l, position, values);
        const int n = columns + 1;
        QCOMPARE(ColumnCount(l), n);
        QCOMPARE(firstRow(l, ColumnHeading, n), headings);
        QCOMPARE(firstRow(l, ColumnWidth, n), widths);
        // Every cell under a column moved with it; the new one's is empty, 10 wide, in the new font.
        QStringList under;
        for (const QString& h : headings)
            under << (h == QLatin1String("new") ? QString() : QString(h).replace(QLatin1Char('C'), QLatin1Char('S')));
        QCOMPARE(secondRow(l, ColumnHeading, n), under);
        // The new column's values fill all cells but two: the width is the computed share, and the
        // spare text is the one this slot already had, so it does not move on with the old column.
        QCOMPARE(l.Slots[size_t(position - 1)],
                 (std::array<QString, 10>{"4", widths[position - 1], "new", "Courier New", "11", "1", "2", "1",
                                          QStringLiteral("spare %1").arg(position), "3"}));
        QCOMPARE(l.Slots[size_t(position + 19)],
                 (std::array<QString, 10>{"0", "10", "", "Courier New", "11", "1", "0", "0", "0", "0"}));
    }

    void remove_data()
    {
        QTest::addColumn<QStringList>("widths");
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("headings");
        // After a delete the last remaining column is set to 100 less the others: 50 and 20 become
        // 50 and 50. The leading blank in " 50" marks a rewritten width.
        QTest::newRow("middle of three") << QStringList{"50", "30", "20"} << 2 << QStringList{"50", " 50"}
                                         << QStringList{"C1", "C3"};
        QTest::newRow("first of two") << QStringList{"60", "40"} << 1 << QStringList{" 100"} << QStringList{"C2"};
        QTest::newRow("second of two") << QStringList{"60", "40"} << 2 << QStringList{" 100"} << QStringList{"C1"};
        // The remaining 60 and 45 add up to 105, so the last column is also cut back, to 40.
        QTest::newRow("last of three, more than 100")
            << QStringList{"60", "45", "1"} << 3 << QStringList{"60", " 40"} << QStringList{"C1", "C2"};
        QTest::newRow("the last keeps at least 1")
            << QStringList{"90", "90", "5", "1"} << 4 << QStringList{"90", "90", " 1"} << QStringList{"C1", "C2", "C3"};
        QTest::newRow("first of three") << QStringList{"50", "25", "25"} << 1 << QStringList{"25", " 75"}
                                        << QStringList{"C2", "C3"};
        // The widths left already add up to 100, so the last one keeps its text without a leading
        // blank.
        QTest::newRow("a sum of 100 stays") << QStringList{"50", "50", "20"} << 3 << QStringList{"50", "50"}
                                            << QStringList{"C1", "C2"};
    }
    void remove()
    {
        QFETCH(QStringList, widths);
        QFETCH(int, position);
        QFETCH(QStringList, after);
        QFETCH(QStringList, headings);
        ReportLayout l = withWidths(widths);
        DeleteColumn(l, position);
        const int n = int(after.size());
        QCOMPARE(ColumnCount(l), n);
        QCOMPARE(firstRow(l, ColumnWidth, n), after);
        QCOMPARE(firstRow(l, ColumnHeading, n), headings);
        // replaceInStrings changes the list it is called on, hence the copy.
        QCOMPARE(secondRow(l, ColumnHeading, n), QStringList(headings).replaceInStrings(QStringLiteral("C"),
                                                                                         QStringLiteral("S")));
        // The end slots of both rows held "C20" and "S20" before. They must be emptied in all ten
        // cells, not just lose their width.
        QCOMPARE(l.Slots[19], (std::array<QString, 10>{}));
        QCOMPARE(l.Slots[39], (std::array<QString, 10>{}));
    }

    void removeFromTwenty()
    {
        ReportLayout l = withWidths(repeated(QStringLiteral("5"), 20));
        DeleteColumn(l, 7);
        QCOMPARE(ColumnCount(l), 19);
        QStringList expected;
        for (int c = 1; c <= 20; ++c)
            if (c != 7)
                expected << QStringLiteral("C%1").arg(c);
        QCOMPARE(firstRow(l, ColumnHeading, 19), expected);
        // This alters expected itself, so it has to follow the comparison with the first row.
        QCOMPARE(secondRow(l, ColumnHeading, 19), expected.replaceInStrings(QStringLiteral("C"), QStringLiteral("S")));
        // The other 18 columns take 18 * 5 = 90.
        QCOMPARE(l.slot(19, ColumnWidth), QStringLiteral(" 10"));
        QCOMPARE(l.Slots[19], (std::array<QString, 10>{}));
        QCOMPARE(l.Slots[39], (std::array<QString, 10>{}));
    }

    // A layout whose columns in use have gaps between them is closed up, each cell under a column moving
    // with it; the unused slots follow in their order.
    void gapsAreClosedUp()
    {
        ReportLayout l = withWidths({});
        for (int c : {2, 5, 9})
            l.slot(c, ColumnWidth) = QString::number(c * 2);
        // A negative width does not put a slot in use: slot 3 goes behind the three columns, after
        // slot 1, and keeps its "-4".
        l.slot(3, ColumnWidth) = QStringLiteral("-4");
        l.Header[ReportTitle] = QStringLiteral("Titolo");
        CloseUpColumns(l);
        QCOMPARE(ColumnCount(l), 3);
        QCOMPARE(firstRow(l, ColumnHeading, 5), QStringList({"C2", "C5", "C9", "C1", "C3"}));
        QCOMPARE(firstRow(l, ColumnWidth, 5), QStringList({"4", "10", "18", "", "-4"}));
        QCOMPARE(secondRow(l, ColumnHeading, 5), QStringList({"S2", "S5", "S9", "S1", "S3"}));
        QCOMPARE(l.Header[ReportTitle], QStringLiteral("Titolo"));
        const ColumnGridView view = BuildColumnGrid(l, true);
        QCOMPARE(view.headings, QStringList({"C2", "C5", "C9"}));
    }

    // A layout without any column in use (only a damaged file holds one) opens with the column of a new
    // layout; its header stays.
    void noColumnGetsTheNewLayoutColumn()
    {
        // Zero, negative and non-numeric widths all count as not in use.
        ReportLayout l = withWidths({"0", "-3", "abc"});
        l.Header[ReferenceName] = QStringLiteral("Danneggiato");
        CloseUpColumns(l);
        QCOMPARE(ColumnCount(l), 1);
        QCOMPARE(l.Slots[0], (std::array<QString, 10>{"1", "100", "Prospetto non definito", "Arial", "9", "0", "0",
                                                       "0", "0", "0"}));
        // The partner held "S1" and a width of 10. It is emptied, so no old cell appears under the
        // new column.
        QCOMPARE(l.Slots[20], (std::array<QString, 10>{}));
        QCOMPARE(l.Header[ReferenceName], QStringLiteral("Danneggiato"));
        QCOMPARE(BuildColumnGrid(l, false).widths, std::vector<int>{14445});
    }
};

// Generates main(). The .moc include has to follow because a class with Q_OBJECT is defined in
// this source file.
QTEST_MAIN(TestColumnGrid)
#include "tst_columngrid.moc"
