// The listing style editor's reading of "brivola.tbl": its defaults for a missing or short file, its
// clamps, the text carried into cells that could not be read, and a header line that holds no number.
#include <QTest>

#include "reports/ListingStyle.h"
#include "support/WindowFixtures.h"
#include "support/TestSupport.h"

using namespace reports;
using testing::crlf;

namespace {

// A whole file: margins 100, 900, 50, 800, frame 0, spacing choice 10, section s with font "Fonts", size
// 10 + s, bold, colour 100 + s.
QStringList fullFile()
{
    QStringList l = {" 100 ", " 900 ", " 50 ", " 800 ", " 0 "};
    for (int s = 0; s <= 6; ++s)
        l << (s == 0 ? QStringLiteral(" 10") : QStringLiteral("v%1").arg(s)) << QStringLiteral("Font%1").arg(s)
          << QString::number(10 + s) << QStringLiteral("1") << QStringLiteral("0")
          << QStringLiteral(" %1").arg(100 + s);
    return l;
}

QStringList section(const ListingStyle& style, int s)
{
    return QStringList(style.Sections[size_t(s)].begin(), style.Sections[size_t(s)].end());
}

}  // namespace

class TestListingStyle : public QObject {
    Q_OBJECT
private slots:
    void load_data()
    {
        QTest::addColumn<int>("lines");            // lines of fullFile() kept; -1 no file
        QTest::addColumn<QStringList>("changes");  // "line=text"
        QTest::addColumn<QList<int>>("header");    // left, right, top, bottom, frame
        QTest::addColumn<QStringList>("section0");
        QTest::addColumn<QStringList>("section1");
        QTest::addColumn<QStringList>("section6");
        const QStringList file0 = {" 10", "Font0", "10", "1", "0", " 100"};
        const QStringList file1 = {"v1", "Font1", "11", "1", "0", " 101"};
        const QStringList file6 = {"v6", "Font6", "16", "1", "0", " 106"};
        const QList<int> fileHeader = {100, 900, 50, 800, 0};
        const QList<int> defaultHeader = {30, 950, 30, 950, 1};
        QTest::newRow("no file") << -1 << QStringList{} << defaultHeader << QStringList{"5", "", "", "", "", ""}
                                 << QStringList{"", "Arial", "14", "0", "0", "&h000000"}
                                 << QStringList{"", "Arial", "9", "0", "0", "&hFFFFFF"};
        QTest::newRow("whole file") << 47 << QStringList{} << fileHeader << file0 << file1 << file6;
        // Without section 6 the shading is white, no shading; its first value keeps the last text read.
        QTest::newRow("41 lines") << 41 << QStringList{} << fileHeader << file0 << file1
                                  << QStringList{" 105", "Arial", "9", "0", "0", "&hFFFFFF"};
        QTest::newRow("ends in section 6") << 44 << QStringList{} << fileHeader << file0 << file1
                                           << QStringList{"v6", "Arial", "9", "0", "0", "&hFFFFFF"};
        // Ends in section 2: the sections' defaults; what was read and has none stays.
        QTest::newRow("20 lines") << 20 << QStringList{} << fileHeader
                                  << QStringList{"5", "Font0", "10", "1", "0", " 100"}
                                  << QStringList{"v1", "Arial", "14", "0", "0", "&h000000"}
                                  << QStringList{"12", "Arial", "9", "0", "0", "&hFFFFFF"};
        QTest::newRow("one line") << 1 << QStringList{"1=3"} << QList<int>{5, 950, 30, 950, 1}
                                  << QStringList{"5", "", "", "", "", ""}
                                  << QStringList{"", "Arial", "14", "0", "0", "&h000000"}
                                  << QStringList{"", "Arial", "9", "0", "0", "&hFFFFFF"};
        QTest::newRow("above the ranges") << 47 << QStringList{"1=3", "2=995", "3=600", "4=550", "5=7"}
                                          << QList<int>{5, 990, 499, 590, 2} << file0 << file1 << file6;
        QTest::newRow("below the ranges") << 47 << QStringList{"1=-10", "2=500", "3=4", "4=589", "5=-1"}
                                          << QList<int>{5, 510, 5, 590, 0} << file0 << file1 << file6;
        QTest::newRow("fractions and huge") << 47 << QStringList{"1=30.5", "2=1e300", "3=31.5"}
                                            << QList<int>{30, 990, 32, 800, 0} << file0 << file1 << file6;
        // A header line that is no number fails, and so do the header values after it; the sections are read.
        QTest::newRow("text in the header") << 47 << QStringList{"3=abc"} << QList<int>{100, 900, 30, 950, 1}
                                            << file0 << file1 << file6;
        QTest::newRow("empty header line") << 47 << QStringList{"2="} << QList<int>{100, 510, 50, 800, 0} << file0
                                           << file1 << file6;
    }
    void load()
    {
        QFETCH(int, lines);
        QFETCH(QStringList, changes);
        QFETCH(QList<int>, header);
        QFETCH(QStringList, section0);
        QFETCH(QStringList, section1);
        QFETCH(QStringList, section6);
        testing::TestDrive drive;
        if (lines >= 0) {
            QStringList file = fullFile().mid(0, lines);
            for (const QString& c : changes)
                file[c.section(QLatin1Char('='), 0, 0).toInt() - 1] = c.section(QLatin1Char('='), 1);
            drive.write(QStringLiteral("brivola.tbl"), crlf(file));
        }
        const ListingStyle style = LoadListingStyle();
        QCOMPARE(QList<int>({style.MarginLeft, style.MarginRight, style.MarginTop, style.MarginBottom,
                             style.FrameType}),
                 header);
        QCOMPARE(section(style, 0), section0);
        QCOMPARE(section(style, 1), section1);
        QCOMPARE(section(style, 6), section6);
    }

    // The lines written: number lines with a blank on either side, the choice line, every value as held.
    void lines()
    {
        ListingStyle style;
        style.MarginLeft = -5;
        style.FrameType = 2;
        style.value(0, SectionSpacing) = SpacingChoiceLine(-1);
        style.value(3, SectionColour) = ColourLine(255);
        const QStringList l = ListingStyleLines(style);
        QCOMPARE(l.size(), ListingStyleLineCount);
        QCOMPARE(l.mid(0, 6), QStringList({"-5 ", " 950 ", " 30 ", " 950 ", " 2 ", " 0"}));
        QCOMPARE(l[5 + 6 * 3 + 5], QStringLiteral(" 255"));
        QCOMPARE(SpacingChoiceLine(19), QStringLiteral(" 20"));
    }
};

QTEST_MAIN(TestListingStyle)
#include "tst_listingstyle.moc"
