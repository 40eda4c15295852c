// The shared settings loader: defaults, fall-backs and the files it creates.
#include <QDir>
#include <QTest>

#include <csignal>

#include <sys/resource.h>

#include "platform/Paths.h"
#include "platform/Printer.h"
#include "store/Globals.h"
#include "store/PrintSettings.h"
#include "support/TestSupport.h"

using namespace store;

namespace {

// The last line gets its CR LF too, so a list of n strings becomes n complete lines.
QByteArray lines(const QStringList& l)
{
    QByteArray out;
    for (const QString& s : l)
        out += s.toLatin1() + "\r\n";
    return out;
}

// A complete style file: margins 50 900 60 880, frame 1, spacing choice 5 and distinct fonts.
QStringList styleFile()
{
    QStringList l = {QStringLiteral("50"), QStringLiteral("900"), QStringLiteral("60"), QStringLiteral("880"),
                     QStringLiteral("1")};
    for (int s = 0; s <= 6; ++s)
        l << (s == 0 ? QStringLiteral("5") : QStringLiteral("0")) << QStringLiteral("Font%1").arg(s)
          << QString::number(10 + s) << QStringLiteral("1") << QStringLiteral("0") << QString::number(100 + s);
    l[46] = QStringLiteral("&hC0C0C0");
    return l;
}

// Builds the 402-byte record: 18 zero bytes, 14 colours of 8 bytes (up to 130), 72 zero bytes (up
// to 202), the folder in 100 bytes and 100 more zero bytes. The folder's offset, 202, is used
// again in the tests below.
QByteArray defaultGeneralSettings()
{
    QByteArray r(12, '\0');
    r += QByteArray(6, '\0');
    const double colours[14] = {0, 8454143, 16777215, 0, 65535, 0, 65535, 0, 16711680, 255, 16711680, 255,
                                8421376, 16711680};
    // Colours are stored as raw doubles in the machine's own byte order, not as text.
    for (double c : colours)
        r += QByteArray(reinterpret_cast<const char*>(&c), 8);
    r += QByteArray(72, '\0');
    r += testing::field("\\REDAZU\\PDF", 100);
    r += QByteArray(100, '\0');
    return r;
}

// The loader leaves some globals alone when a file is missing or short, so values from an earlier
// test would survive into the next one. The lists have 21 entries because the tests number them
// from 1, leaving index 0 unused.
void resetGlobals()
{
    UserHeaderLines = QStringList(21);
    ProgramParameters = QStringList(21);
    PrintLayoutTable = {};
    GeneralSettings = {};
}

}  // namespace

// The tests share one pattern: prepare files on a fresh TestDrive, call PRINT::caricaparametri(),
// then check the globals it filled and, for brivola.gnr, the bytes it left on disk. Each file is
// handled on its own, so a test writes just the one it is about.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test function and again before each data row, so rows don't
    // see one another's settings.
    void init() { resetGlobals(); }

    void emptyDataFolderGivesTheDefaults()
    {
        testing::TestDrive drive;
        // These two values mark what the loader must not touch: heading lines when their file is
        // missing, and parameters after the ten currency entries.
        UserHeaderLines[3] = QStringLiteral("kept");
        ProgramParameters[14] = QStringLiteral("versione");
        PRINT::caricaparametri();

        QCOMPARE(UserHeaderLines[3], QStringLiteral("kept"));
        QCOMPARE(ProgramParameters.mid(1, 10), QStringList({QStringLiteral("1"), QStringLiteral("1936.27"), {}, {}, {},
                                                             {}, {}, {}, {}, {}}));
        QCOMPARE(ProgramParameters[14], QStringLiteral("versione"));
        // Row height follows 140 + 25 * spacing choice, so the default of 240 matches choice 4.
        const PrintLayoutEntry& page = PrintLayoutTable[0];
        QCOMPARE(QList<int>({page.MarginLeft, page.MarginRight, page.MarginTop, page.MarginBottom, page.FrameType,
                             page.RowHeight}),
                 QList<int>({30, 950, 30, 950, 2, 240}));
        QCOMPARE(page.ShadingColour, NoShading);
        // Element 1, the title, defaults to 14 points and the others to 9. Font names are held
        // padded with blanks to 30 characters, so the comparison pads as well.
        for (int s = 1; s <= 5; ++s) {
            const PrintLayoutEntry& e = PrintLayoutTable[s];
            QCOMPARE(e.FontName, QStringLiteral("Arial").leftJustified(30));
            QCOMPARE(e.FontSize, s == 1 ? 14 : 9);
            QCOMPARE(e.FontBold + e.FontItalic, 0);
            QCOMPARE(e.FontColour, 0.0);
        }
        // Loading also writes: with no settings file present, it creates one with the defaults and
        // makes the folder named in it.
        QCOMPARE(drive.bytes(QStringLiteral("brivola.gnr")), defaultGeneralSettings());
        QVERIFY(QFileInfo(drive.root() + QStringLiteral("/redazu/PDF")).isDir());
    }

    // The ten lines count as a whole. With nine, none of them is used and the defaults stand. With
    // ten, the first entry reads as "1" whatever the file holds ("v1" or "0"), and the other nine
    // pass through unchanged.
    void currencySettings_data()
    {
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QStringList>("expected");
        QStringList ten;
        for (int i = 1; i <= 10; ++i)
            ten << QStringLiteral("v%1").arg(i);
        QStringList read = ten;
        read[0] = QStringLiteral("1");
        QTest::newRow("ten lines") << ten << read;
        QStringList zero = ten;
        zero[0] = QStringLiteral("0");
        QTest::newRow("first line 0") << zero << read;
        QTest::newRow("nine lines") << ten.mid(0, 9)
                                    << QStringList({QStringLiteral("1"), QStringLiteral("1936.27"), {}, {}, {}, {},
                                                    {}, {}, {}, {}});
    }
    void currencySettings()
    {
        QFETCH(QStringList, file);
        QFETCH(QStringList, expected);
        testing::TestDrive drive;
        drive.write(QStringLiteral("brivola.eur"), lines(file));
        PRINT::caricaparametri();
        QCOMPARE(ProgramParameters.mid(1, 10), expected);
    }

    void listingStyle()
    {
        testing::TestDrive drive;
        drive.write(QStringLiteral("brivola.tbl"), lines(styleFile()));
        PRINT::caricaparametri();
        const PrintLayoutEntry& page = PrintLayoutTable[0];
        // Spacing choice 5 gives a row height of 140 + 25 * 5 = 265.
        QCOMPARE(QList<int>({page.MarginLeft, page.MarginRight, page.MarginTop, page.MarginBottom, page.FrameType,
                             page.RowHeight}),
                 QList<int>({50, 900, 60, 880, 1, 265}));
        QCOMPARE(page.ShadingColour, double(0xC0C0C0));
        for (int s = 0; s <= 5; ++s) {
            QCOMPARE(PrintLayoutTable[s].FontName.trimmed(), QStringLiteral("Font%1").arg(s));
            QCOMPARE(PrintLayoutTable[s].FontSize, 10 + s);
            QCOMPARE(PrintLayoutTable[s].FontBold, 1);
            QCOMPARE(PrintLayoutTable[s].FontColour, double(100 + s));
        }
    }

    void listingStyleFallbacks_data()
    {
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("badLine");  // 1-based line replaced by "abc", 0 for none
        QTest::addColumn<bool>("marginsFromFile");
        QTest::addColumn<bool>("fontsFromFile");
        QTest::addColumn<double>("shading");
        QTest::addColumn<int>("rowHeight");
        QTest::newRow("41 lines") << 41 << 0 << true << true << NoShading << 265;
        QTest::newRow("20 lines") << 20 << 0 << true << false << NoShading << 240;
        QTest::newRow("line 3 not a number") << 47 << 3 << false << true << double(0xC0C0C0) << 265;
        QTest::newRow("font size not a number") << 47 << 8 << true << true << double(0xC0C0C0) << 265;
    }
    void listingStyleFallbacks()
    {
        QFETCH(int, lineCount);
        QFETCH(int, badLine);
        QFETCH(bool, marginsFromFile);
        QFETCH(bool, fontsFromFile);
        QFETCH(double, shading);
        QFETCH(int, rowHeight);
        testing::TestDrive drive;
        QStringList file = styleFile().mid(0, lineCount);
        // Zero means that no line is damaged. The check also keeps the index from becoming -1.
        if (badLine)
            file[badLine - 1] = QStringLiteral("abc");
        drive.write(QStringLiteral("brivola.tbl"), lines(file));
        PRINT::caricaparametri();

        const PrintLayoutEntry& page = PrintLayoutTable[0];
        const QList<int> margins = {page.MarginLeft, page.MarginRight, page.MarginTop, page.MarginBottom,
                                    page.FrameType};
        QCOMPARE(margins, marginsFromFile ? QList<int>({50, 900, 60, 880, 1}) : QList<int>({30, 950, 30, 950, 2}));
        QCOMPARE(PrintLayoutTable[2].FontName.trimmed(), fontsFromFile ? QStringLiteral("Font2") : QStringLiteral("Arial"));
        // Element 0 keeps what its lines gave even when the sections fall back.
        QCOMPARE(PrintLayoutTable[0].FontName.trimmed(), QStringLiteral("Font0"));
        QCOMPARE(page.ShadingColour, shading);
        QCOMPARE(page.RowHeight, rowHeight);
    }

    // A damaged or hand-edited style is brought into range: margins on the sheet and in order, the spacing
    // choice 0 to 20, font sizes above 0 (the title's default 14, the others' 9) and at most 144 points, a
    // shading that is no finite number means none.
    void damagedStyleIsBroughtIntoRange_data()
    {
        QTest::addColumn<QStringList>("changes");  // "line=value"
        QTest::addColumn<QList<int>>("page");      // left, right, top, bottom, row height
        QTest::addColumn<QList<int>>("sizes");     // font sizes of elements 1 to 5
        QTest::addColumn<double>("shading");
        const QList<int> sizes = {11, 12, 13, 14, 15};
        // Each margin is clamped to 0 to 1000 by itself: -40 becomes 0 and 1500 becomes 1000. The
        // results are still in order, so they stay and the defaults are not used.
        QTest::newRow("margins off the sheet") << QStringList{"1=-40", "2=1500", "3=-1", "4=99999"}
                                               << QList<int>{0, 1000, 0, 1000, 265} << sizes << double(0xC0C0C0);
        // Once in range, a pair must also be in order. Left 900 with right 50 fails, and so do
        // equal edges (500 and 500). Both pairs then return to 30 and 950.
        QTest::newRow("edges crossed") << QStringList{"1=900", "2=50", "3=500", "4=500"}
                                       << QList<int>{30, 950, 30, 950, 265} << sizes << double(0xC0C0C0);
        // -7 is raised to choice 0, giving 140 + 25 * 0 = 140.
        QTest::newRow("negative spacing") << QStringList{"6=-7"} << QList<int>{50, 900, 60, 880, 140} << sizes
                                          << double(0xC0C0C0);
        // 1e300 is lowered to choice 20, giving 140 + 25 * 20 = 640. The limit has to be applied
        // before converting to int, since a value this large doesn't fit one.
        QTest::newRow("huge spacing") << QStringList{"6=1e300"} << QList<int>{50, 900, 60, 880, 640} << sizes
                                      << double(0xC0C0C0);
        QTest::newRow("sizes out of range")
            << QStringList{"14=0", "20=-3", "26=5000", "32=1e400"} << QList<int>{50, 900, 60, 880, 265}
            << QList<int>{14, 9, 144, 144, 15} << double(0xC0C0C0);
        QTest::newRow("infinite shading") << QStringList{"47=1e999"} << QList<int>{50, 900, 60, 880, 265} << sizes
                                          << NoShading;
    }
    void damagedStyleIsBroughtIntoRange()
    {
        QFETCH(QStringList, changes);
        QFETCH(QList<int>, page);
        QFETCH(QList<int>, sizes);
        QFETCH(double, shading);
        testing::TestDrive drive;
        QStringList file = styleFile();
        // The part before '=' is a line number counted from 1, hence the - 1. The rest replaces
        // that line.
        for (const QString& c : changes)
            file[c.section(QLatin1Char('='), 0, 0).toInt() - 1] = c.section(QLatin1Char('='), 1);
        drive.write(QStringLiteral("brivola.tbl"), lines(file));
        PRINT::caricaparametri();
        const PrintLayoutEntry& e = PrintLayoutTable[0];
        QCOMPARE(QList<int>({e.MarginLeft, e.MarginRight, e.MarginTop, e.MarginBottom, e.RowHeight}), page);
        QList<int> read;
        for (int s = 1; s <= 5; ++s)
            read << PrintLayoutTable[s].FontSize;
        QCOMPARE(read, sizes);
        QCOMPARE(e.ShadingColour, shading);
    }

    void longFontNameIsCut()
    {
        testing::TestDrive drive;
        QStringList file = styleFile();
        file[12] = QStringLiteral("A").repeated(35);  // font of section 1
        drive.write(QStringLiteral("brivola.tbl"), lines(file));
        PRINT::caricaparametri();
        QCOMPARE(PrintLayoutTable[1].FontName, QStringLiteral("A").repeated(30));
    }

    // A folder made up of blanks or of NUL bytes counts as not set and gets the default. A folder
    // that is set stays as it is, and the default folder is then not created on disk.
    void generalSettings_data()
    {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("blank folder") << testing::field("", 100) << true;
        QTest::newRow("nul folder") << QByteArray(100, '\0') << true;
        QTest::newRow("folder set") << testing::field("\\ALTROVE\\PDF", 100) << false;
    }
    void generalSettings()
    {
        QFETCH(QByteArray, folder);
        QFETCH(bool, rewritten);
        testing::TestDrive drive;
        // The fill bytes 7 and 5 on either side of the folder show that filling it in rewrites
        // those 100 bytes and carries the other 302 over unchanged.
        QByteArray record = QByteArray(202, '\x07') + folder + QByteArray(100, '\x05');
        drive.write(QStringLiteral("brivola.gnr"), record);
        PRINT::caricaparametri();
        if (rewritten)
            record.replace(202, 100, testing::field("\\REDAZU\\PDF", 100));
        QCOMPARE(drive.bytes(QStringLiteral("brivola.gnr")), record);
        QCOMPARE(QFileInfo::exists(drive.root() + QStringLiteral("/redazu/PDF")), rewritten);
    }

    // The stored path is resolved below the current drive: a drive letter is dropped, and ".."
    // stops at the root. "C:\REDAZU\..\..\PDF" climbs one level to the root, ignores the second
    // "..", and ends as /PDF. A ".." that stays inside the drive works as usual.
    void printoutFolderStaysOnTheCurrentDrive_data()
    {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QString>("resolved");  // below the drive
        QTest::newRow("up past the drive") << QByteArray("\\..\\..\\..\\tmp\\fuori") << QStringLiteral("/tmp/fuori");
        QTest::newRow("drive letter, up past the drive") << QByteArray("C:\\REDAZU\\..\\..\\PDF")
                                                         << QStringLiteral("/PDF");
        QTest::newRow("up inside the drive") << QByteArray("\\REDAZU\\BRVSCH\\..\\PDF") << QStringLiteral("/redazu/PDF");
    }
    void printoutFolderStaysOnTheCurrentDrive()
    {
        QFETCH(QByteArray, folder);
        QFETCH(QString, resolved);
        testing::TestDrive drive;
        // The folder exists on disk in lower case while the setting spells it REDAZU. The expected
        // path has the spelling found on disk.
        QVERIFY(QDir(drive.root()).mkpath(QStringLiteral("redazu/PDF")));
        drive.write(QStringLiteral("brivola.gnr"), QByteArray(202, '\0') + testing::field(folder, 100) + QByteArray(100, '\0'));
        PRINT::caricaparametri();
        QCOMPARE(platform::Printer::pdfFolder(), drive.root() + resolved);
    }

    void shortGeneralSettingsFileCountsAsEmpty()
    {
        testing::TestDrive drive;
        // 20 bytes are less than the 402 of a full record, so the file is not read in part. The
        // default folder is used and the file is written again at full length.
        drive.write(QStringLiteral("brivola.gnr"), QByteArray(20, '\x01'));
        PRINT::caricaparametri();
        QCOMPARE(GeneralSettings.pdfFolder(), QStringLiteral("\\REDAZU\\PDF"));
        QCOMPARE(drive.bytes(QStringLiteral("brivola.gnr")).size(), 402);
    }

    // A settings file left empty (by a write cut short in place, as an older version left it) holds no settings:
    // the defaults are written in its place, not zeros.
    void emptyGeneralSettingsFileGivesTheDefaults()
    {
        testing::TestDrive drive;
        drive.write(QStringLiteral("brivola.gnr"), QByteArray());
        PRINT::caricaparametri();
        QCOMPARE(drive.bytes(QStringLiteral("brivola.gnr")), defaultGeneralSettings());
        // The colour is checked in memory too: the defaults must reach GeneralSettings in the same
        // load, not just the file. Colours[1] is the second value in the default list.
        QCOMPARE(double(GeneralSettings.Colours[1]), 8454143.0);
    }

    // A disk that takes no more (a limit on the size of files stands in for it): the settings file is never left
    // cut short (a later start would read it as zeros), the failure is said once however many windows load the
    // settings, and the next load that can write makes the whole file.
    void generalSettingsOnAFullDisk()
    {
        testing::TestDrive drive;
        // By default, SIGXFSZ ends the process when a write passes the size limit. When it is
        // ignored, the write fails with an error instead, which the loader can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        // Only the soft limit is lowered. The hard limit stays, so the process can raise the soft
        // one again without special rights.
        rlimit small = old;
        // 100 bytes is below the 402 of the record but above zero, so the first part of a write
        // could succeed. That is the case that could leave a cut file behind.
        small.rlim_cur = 100;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        PRINT::caricaparametri();
        // The second load fails in the same way and must not add a second message. The count is
        // checked below.
        PRINT::caricaparametri();
        // The old limit returns before the checks on the results, so a failed check there, which
        // leaves the function early, can't pass the limit on to later tests.
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &old), 0);
        QVERIFY(!QFileInfo::exists(drive.data(QStringLiteral("brivola.gnr"))));
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Impossibile salvare il file %1.\nVerificare lo spazio libero e i "
                                               "permessi della cartella.")
                                    .arg(QDir::toNativeSeparators(drive.data(QStringLiteral("brivola.gnr")))));
        // The earlier failures must not stop a later attempt: this load has no file to read, so it
        // writes the defaults in full.
        PRINT::caricaparametri();
        QCOMPARE(drive.bytes(QStringLiteral("brivola.gnr")), defaultGeneralSettings());
    }

    // Lines are stored from index 1 with their leading and trailing blanks kept, as these may be
    // part of the heading's layout.
    void userHeadingKeepsLinesItCannotRead()
    {
        testing::TestDrive drive;
        QStringList sixteen;
        for (int i = 1; i <= 16; ++i)
            sixteen << QStringLiteral("  riga %1 ").arg(i);
        drive.write(QStringLiteral("brvsch.int"), lines(sixteen));
        PRINT::caricaparametri();
        QCOMPARE(UserHeaderLines[1], QStringLiteral("  riga 1 "));
        QCOMPARE(UserHeaderLines[16], QStringLiteral("  riga 16 "));

        // The globals are deliberately not reset between the two loads. The three-line file
        // replaces entries 1 to 3, while 4 to 16 keep the text of the first load instead of
        // becoming empty.
        drive.write(QStringLiteral("brvsch.int"), lines({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
        PRINT::caricaparametri();
        QCOMPARE(UserHeaderLines.mid(1, 4), QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                                         QStringLiteral("  riga 4 ")}));
        QCOMPARE(UserHeaderLines[16], QStringLiteral("  riga 16 "));
        QVERIFY(UserHeaderLines[0].isEmpty());
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
