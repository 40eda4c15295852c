// The printer: pictures on the sheet, print groups, PDF documents as a viewer shows them, the orientation
// of a job, a PDF document the disk cannot hold.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

#include <cmath>
#include <optional>

#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "platform/Printer.h"
#include "platform/Shell.h"
#include "support/PeerPrograms.h"
#include "support/TestSupport.h"

using namespace platform;
using namespace Qt::StringLiterals;

class tst_printer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void picturesArePlacedInTheCurrentUnit();
    void picturesSendWhatTheSheetShows_data();
    void picturesSendWhatTheSheetShows();
    void pictureRunsBecomeBoxesByDefault();
    void printGroupMakesOnePdfFile();
    void printGroupKeepsPrinterJobsApart();
    void pdfPicturesAreLossless();
    void pdfLinesShowOnPaper();
    void jobStartsInTheOrientationSetBeforeIt();
    void pdfCutShortIsRemovedAndReported_data();
    void pdfCutShortIsRemovedAndReported();
};

void tst_printer::initTestCase()
{
    // No real message box may ever wait for a user here.
    MessageScript::enable();
}

void tst_printer::picturesArePlacedInTheCurrentUnit()
{
    testing::TestDrive drive;
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.fill(Qt::red);
    Printer& p = Printer::instance();
    p.setScaleMode(ScaleMode::Millimetres);
    p.PaintPicture(picture, 10, 20, 2, 1);
    p.PaintPicture(QImage(), 10, 20, 2, 1);  // nothing to draw
    p.EndDoc();
    const auto jobs = PrintRecording::jobs();
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs[0].items.size(), 1);
    const PrintedItem& item = jobs[0].items[0];
    QCOMPARE(item.kind, PrintedItem::Picture);
    QCOMPARE(QList<double>({item.x1, item.y1, item.x2, item.y2}),
             QList<double>({10 * TwipsPerMillimetre, 20 * TwipsPerMillimetre, 12 * TwipsPerMillimetre,
                            21 * TwipsPerMillimetre}));
    QCOMPARE(item.picture, picture);
}

// Only the whole pixels that land on the sheet go to the printer, where they stood; a picture holding more
// pixels than its printed size needs at 300 dots per inch goes scaled down smoothly to that. In twips: the
// upright sheet is 11906 x 16838.
void tst_printer::picturesSendWhatTheSheetShows_data()
{
    QTest::addColumn<QSize>("size");       // of the picture, in pixels
    QTest::addColumn<QRectF>("at");        // where it is stretched, twips
    QTest::addColumn<QRect>("kept");       // its pixels sent; empty: none
    QTest::addColumn<QRectF>("printed");   // where they go
    QTest::addColumn<QSize>("sent");       // the size of the picture sent
    QTest::newRow("within the sheet") << QSize(100, 10) << QRectF(1000, 1000, 1500, 150) << QRect(0, 0, 100, 10)
                                      << QRectF(1000, 1000, 1500, 150) << QSize(100, 10);
    QTest::newRow("over the right edge") << QSize(100, 10) << QRectF(11906 - 750, 1000, 1500, 150)
                                         << QRect(0, 0, 50, 10) << QRectF(11906 - 750, 1000, 750, 150) << QSize(50, 10);
    QTest::newRow("over the bottom edge, a pixel's end on it")
        << QSize(10, 100) << QRectF(1000, 16838 - 450, 150, 1500) << QRect(0, 0, 10, 30)
        << QRectF(1000, 16838 - 450, 150, 450) << QSize(10, 30);
    QTest::newRow("over the left and top edges") << QSize(100, 10) << QRectF(-745, -20, 1500, 150)
                                                 << QRect(49, 1, 51, 9) << QRectF(-10, -5, 765, 135) << QSize(51, 9);
    QTest::newRow("off the sheet") << QSize(100, 10) << QRectF(11906, 1000, 1500, 150) << QRect() << QRectF()
                                   << QSize();
    // 4000 x 3000 over 5670 x 4252.5 twips (3.94 x 2.95 inches): 1182 x 886 pixels at 300 dots per inch.
    QTest::newRow("more pixels than the paper shows")
        << QSize(4000, 3000) << QRectF(500, 500, 5670, 4252.5) << QRect(0, 0, 4000, 3000)
        << QRectF(500, 500, 5670, 4252.5) << QSize(1182, 886);
    // Cut to the sheet first: 5900 of its columns, 2 twips each, show over the 11800 twips left; still more
    // than the 2459 that 300 dots per inch need.
    QTest::newRow("cut, then scaled down") << QSize(40000, 10) << QRectF(106, 1000, 80000, 150)
                                           << QRect(0, 0, 5900, 10) << QRectF(106, 1000, 11800, 150) << QSize(2459, 10);
}

void tst_printer::picturesSendWhatTheSheetShows()
{
    QFETCH(QSize, size);
    QFETCH(QRectF, at);
    QFETCH(QRect, kept);
    QFETCH(QRectF, printed);
    QFETCH(QSize, sent);
    testing::TestDrive drive;
    // Columns of black and white, rows of their own shade: what is sent shows which pixels it came from.
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = x % 2 ? qRgb(255, 255, y % 256) : qRgb(0, 0, y % 256);
    }
    Printer& p = Printer::instance();
    p.setScaleMode(ScaleMode::Twips);
    p.setOrientation(Orientation::Portrait);
    p.PaintPicture(picture, at.x(), at.y(), at.width(), at.height());
    p.EndDoc();
    const auto jobs = PrintRecording::jobs();
    if (kept.isEmpty()) {
        QVERIFY(jobs.isEmpty());  // nothing of it on the sheet: no sheet
        return;
    }
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs[0].items.size(), 1);
    const PrintedItem& item = jobs[0].items[0];
    const QRectF drawn(QPointF(item.x1, item.y1), QPointF(item.x2, item.y2));
    QVERIFY2(std::abs(drawn.x() - printed.x()) < 1e-6 && std::abs(drawn.y() - printed.y()) < 1e-6 &&
                 std::abs(drawn.width() - printed.width()) < 1e-6 && std::abs(drawn.height() - printed.height()) < 1e-6,
             qPrintable(u"%1,%2 %3x%4"_s.arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())));
    QCOMPARE(item.picture.size(), sent);
    if (sent == kept.size()) {
        QCOMPARE(item.picture.convertToFormat(QImage::Format_RGB32), picture.copy(kept));  // pixel for pixel
    } else {
        // Smoothly: the black and white columns blend into grey.
        const QRgb middle = item.picture.pixel(sent.width() / 2, 0);
        QVERIFY2(qRed(middle) > 60 && qRed(middle) < 200, qPrintable(QString::number(qRed(middle))));
    }
}

void tst_printer::pictureRunsBecomeBoxesByDefault()
{
    // A backend that draws only boxes: a picture becomes one box per run of one colour in a row, its
    // transparent pixels none.
    struct Boxes : PrinterBackend {
        QStringList drawn;
        bool begin(const QString&, Orientation) override { return true; }
        QSizeF pageSize(Orientation) const override { return {11906, 16838}; }
        void newSheet() override {}
        void text(double, double, const QString&, const PrintFont&, qint64) override {}
        void line(double, double, double, double, qint64, int, DrawStyle) override {}
        void box(double, double, double, double, qint64, int, DrawStyle) override {}
        void filledBox(double x1, double y1, double x2, double y2, qint64 colour) override
        {
            drawn << u"%1,%2-%3,%4:%5"_s.arg(x1).arg(y1).arg(x2).arg(y2).arg(colour);
        }
        double textWidth(const QString&, const PrintFont&) override { return 0; }
        double textHeight(const PrintFont&) override { return 0; }
        bool end() override { return true; }
    } backend;
    QImage picture(4, 2, QImage::Format_ARGB32);
    const QRgb row0[4] = {qRgb(255, 0, 0), qRgb(255, 0, 0), 0, qRgb(0, 0, 255)};
    for (int x = 0; x < 4; ++x) {
        picture.setPixel(x, 0, row0[x]);
        picture.setPixel(x, 1, qRgb(255, 255, 255));
    }
    backend.picture(100, 200, 60, 30, picture);
    QCOMPARE(backend.drawn, QStringList({u"100,200-130,215:255"_s, u"145,200-160,215:16711680"_s,
                                         u"100,215-160,230:16777215"_s}));
}

// The jobs of a group go into one PDF file, each on a sheet of its own, shown once when the group ends; a
// job that draws nothing adds no sheet.
void tst_printer::printGroupMakesOnePdfFile()
{
    testing::TestDrive drive;
    const QString folder = drive.root() + u"/pdf"_s;
    Printer::setBackendFactory([folder] { return makePdfFileBackend(folder); });
    Printer& p = Printer::instance();
    {
        PrintGroup group;
        for (const QString& text : {u"Prima lettera"_s, QString(), u"Seconda lettera"_s, u"Terza lettera"_s}) {
            p.setDocumentTitle(u"Lettere"_s);
            if (!text.isEmpty()) {
                p.CurrentX = 1000;
                p.CurrentY = 1000;
                p.Print(text);
            }
            QVERIFY(p.EndDoc());
            QVERIFY(Shell::Script::take().isEmpty());  // nothing shown before the group ends
        }
        QVERIFY(group.end());
    }
    const QStringList files = QDir(folder).entryList({u"*.pdf"_s}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QCOMPARE(Shell::Script::take(), QStringList{QDir(folder).filePath(files[0])});
    QFile pdf(QDir(folder).filePath(files[0]));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QCOMPARE(pdf.readAll().count("/Type /Page\n"), 3);

    // A group that printed nothing makes no file; a job after it is a file of its own again.
    { PrintGroup empty; }
    QCOMPARE(QDir(folder).entryList({u"*.pdf"_s}, QDir::Files).size(), 1);
    QVERIFY(Shell::Script::take().isEmpty());
    PrintRecording::install();
}

// On a printer (here the recording) every job of a group stays a job of its own; a group whose first job
// cannot start reports that once and prints nothing of the others.
void tst_printer::printGroupKeepsPrinterJobsApart()
{
    testing::TestDrive drive;
    Printer& p = Printer::instance();
    {
        PrintGroup group;
        for (int i = 0; i < 2; ++i) {
            p.Print(u"Lettera"_s);
            QVERIFY(p.EndDoc());
        }
    }
    const auto jobs = PrintRecording::take();
    QCOMPARE(jobs.size(), 2);
    QVERIFY(jobs[0].ended && jobs[1].ended);

    PrintRecording::failNextStart();
    {
        PrintGroup group;
        for (int i = 0; i < 3; ++i) {
            p.Print(u"Lettera"_s);
            QVERIFY(!p.EndDoc());
        }
    }
    QCOMPARE(MessageScript::take().size(), 1);
    QVERIFY(PrintRecording::take().isEmpty());
    // After the group the printer is tried again.
    p.Print(u"Lettera"_s);
    QVERIFY(p.EndDoc());
    QCOMPARE(PrintRecording::take().size(), 1);
}

// A logo with hard edges comes out of the PDF file pixel for pixel: it is stored losslessly, not as a JPEG.
void tst_printer::pdfPicturesAreLossless()
{
    testing::TestDrive drive;
    QImage logo(48, 24, QImage::Format_RGB32);
    logo.fill(Qt::white);
    for (int y = 4; y < 20; ++y)
        for (int x = 4; x < 44; ++x)
            logo.setPixel(x, y, (x / 8 + y / 8) % 2 ? qRgb(200, 0, 0) : qRgb(0, 0, 120));
    testing::PdfJobs pdf;
    Printer& p = Printer::instance();
    p.setScaleMode(ScaleMode::Millimetres);
    p.PaintPicture(logo, 20, 20, 48, 24);
    QVERIFY(p.EndDoc());
    const auto images = testing::pdfImages(pdf.path());
    QVERIFY(images);
    QCOMPARE(images->size(), 1);
    QCOMPARE(images->at(0).encoding, u"image"_s);
    QCOMPARE(images->at(0).image.convertToFormat(QImage::Format_RGB32), logo);
}

// The thinnest line (a label sheet's cut line, one dot wide) is a black line of at least a tenth of a
// millimetre, and a dotted separator (a box of no height, two dots wide) is dotted on the page.
void tst_printer::pdfLinesShowOnPaper()
{
    testing::TestDrive drive;
    testing::PdfJobs pdf;
    Printer& p = Printer::instance();
    p.setScaleMode(ScaleMode::Millimetres);
    p.DrawWidth = 1;
    p.Line(20, 100, 190, 100, 0);
    p.Line(100, 120, 100, 140, 0);
    p.setScaleMode(ScaleMode::Twips);
    p.DrawWidth = 2;
    p.Style = DrawStyle::Dot;
    const double y = 150 * TwipsPerMillimetre;
    p.Box(20 * TwipsPerMillimetre, y, 190 * TwipsPerMillimetre, y, 0);
    QVERIFY(p.EndDoc());
    constexpr int Dpi = 600;
    const auto page = pdf.page(1, Dpi);
    QVERIFY(page);
    const auto at = [](double mm) { return testing::pixels(mm, Dpi); };

    // Across the horizontal cut line at 100 mm and the vertical one at 100 mm.
    for (const testing::Ink ink : {testing::inkInColumn(*page, at(60), at(99), at(101)),
                                   testing::inkInRow(*page, at(130), at(99), at(101))})
        QVERIFY2(ink.darkest < 64 && ink.dark >= 2, qPrintable(u"darkest %1, %2 dark"_s.arg(ink.darkest).arg(ink.dark)));

    // Along the dotted line: dots and gaps in runs a viewer shows.
    const testing::Dots dots = testing::dotsAlong(*page, at(150), at(30), at(180));
    QVERIFY2(dots.runs >= 100 && dots.share > 0.2 && dots.share < 0.6,
             qPrintable(u"%1 dots, %2 of the line inked"_s.arg(dots.runs).arg(dots.share)));
}

// The printer set-up changes the orientation between jobs: the next job starts in it, and a job that sets
// its own orientation keeps it to its end only.
void tst_printer::jobStartsInTheOrientationSetBeforeIt()
{
    testing::TestDrive drive;
    testing::PdfJobs pdf;
    const auto job = [&pdf](std::optional<Orientation> own) {
        Printer& p = Printer::instance();
        if (own)
            p.setOrientation(*own);
        p.Print(u"Prova"_s);
        return p.EndDoc() ? pdf.path() : QString();
    };
    const auto landscape = [](const QString& path) {
        const auto sizes = testing::pdfPageSizes(path);
        return sizes && sizes->size() == 1 && sizes->at(0).width() > sizes->at(0).height();
    };
    setPrinterOrientation(Orientation::Portrait);
    QVERIFY(!landscape(job(std::nullopt)));
    setPrinterOrientation(Orientation::Landscape);
    QVERIFY(landscape(job(std::nullopt)));
    QVERIFY(!landscape(job(Orientation::Portrait)));
    QVERIFY(landscape(job(std::nullopt)));
    setPrinterOrientation(Orientation::Portrait);
    QVERIFY(!landscape(job(std::nullopt)));
}

void tst_printer::pdfCutShortIsRemovedAndReported_data()
{
    QTest::addColumn<int>("room");
    QTest::addColumn<bool>("grouped");
    QTest::newRow("no room") << 0 << false;
    QTest::newRow("cut short") << 3000 << false;
    QTest::newRow("cut short in a group") << 3000 << true;
}

// A PDF document that the disk cannot hold whole is not kept, not shown and not called saved: the user is told
// it was not made.
void tst_printer::pdfCutShortIsRemovedAndReported()
{
    QFETCH(int, room);
    QFETCH(bool, grouped);
    testing::TestDrive drive;
    const QString folder = drive.root() + u"/pdf"_s;
    QVERIFY(QDir().mkpath(folder));
    Printer::setBackendFactory([folder] { return makePdfFileBackend(folder); });
    Printer& p = Printer::instance();
    bool ok = true;
    {
        testing::FileSizeLimit fullDisk{rlim_t(room)};
        std::optional<PrintGroup> group;
        if (grouped)
            group.emplace();
        p.setDocumentTitle(u"Elenco"_s);
        for (int i = 0; i < 100; ++i) {
            p.CurrentX = 1000;
            p.CurrentY = 1000 + (i % 50) * 300;
            if (i == 50)
                p.NewPage();
            p.Print(u"Riga %1 dell'elenco, con abbastanza testo da riempire il documento"_s.arg(i));
        }
        ok = p.EndDoc();
        if (group)
            ok = group->end() && ok;
    }
    QVERIFY(!ok);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(Shell::Script::take().isEmpty());
    const auto shown = MessageScript::take();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, Icon::Critical);
    QCOMPARE(shown[0].title, u"Attenzione"_s);
    QVERIFY2(shown[0].text.contains(u"non è stato creato"_s) && shown[0].text.contains(folder),
             qPrintable(shown[0].text));
    PrintRecording::install();
}

QTEST_MAIN(tst_printer)
#include "tst_printer.moc"
