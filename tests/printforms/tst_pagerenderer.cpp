// The drawing of a custom form on the recording printer (A4, twips; a millimetre is 1440 / 25.4 twips for
// everything but the pictures, which are placed at 56.6868 twips a millimetre).
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

#include "platform/Messages.h"
#include "platform/Printer.h"
#include "printforms/PageRenderer.h"
#include "support/TestSupport.h"

using namespace printforms;
using platform::PrintedItem;
using platform::Printer;

namespace {

// About 56.6929, close to the pictures' 56.6868 but too far off for QCOMPARE, so each expected
// place must use the factor of its kind.
constexpr double Mm = 1440.0 / 25.4;

// Colour, bold and italic keep the defaults of LayoutElement; a test that needs them sets them on
// the result. Lines and rectangles get the font name too, where it has no bearing on the expected
// items.
LayoutElement element(int kind, int x1, int y1, int x2 = 0, int y2 = 0, int sizeOrFilled = 0, const QString& text = {})
{
    LayoutElement e;
    e.kind = kind;
    e.X1 = x1;
    e.Y1 = y1;
    e.X2 = x2;
    e.Y2 = y2;
    e.sizeOrFilled = sizeOrFilled;
    e.text = text;
    e.fontName = QStringLiteral("Times New Roman");
    return e;
}

ElementTable form(const QList<LayoutElement>& elements)
{
    ElementTable t;
    // Slots are numbered from 1, so elements[0] goes to slot 1 and slot 0 stays unused. The count
    // equals the list's size, and the list must fit into the table.
    for (int i = 0; i < elements.size(); ++i)
        t.elements[size_t(i + 1)] = elements[i];
    t.count = std::int32_t(elements.size());
    return t;
}

// A picture of 3 x 2 pixels: light grey, white, red over black, light grey, blue; saved below the drive as
// the stored path "C:\loghi\logo.bmp" finds it.
QString savePicture(const testing::TestDrive& drive, const QString& name = QStringLiteral("logo.bmp"),
                    bool allGrey = false)
{
    // Pixels are filled row by row: i = 4 lands at x = 1, y = 1. The bitmap keeps colours exactly,
    // which the pixel comparisons rely on.
    QImage image(3, 2, QImage::Format_RGB32);
    const QRgb grey = qRgb(192, 192, 192);
    const QRgb pixels[6] = {grey, qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(0, 0, 0), grey, qRgb(0, 0, 255)};
    for (int i = 0; i < 6; ++i)
        image.setPixel(i % 3, i / 3, allGrey ? grey : pixels[i]);
    // The folder must exist before the save, as QImage creates none.
    QDir().mkpath(drive.root() + QStringLiteral("/loghi"));
    image.save(drive.root() + QStringLiteral("/loghi/") + name, "BMP");
    return QStringLiteral("C:\\loghi\\") + name;
}

// Draws the form as a window's printing does (scale in millimetres first) and ends the job.
platform::PrintedJob draw(ElementTable& t, FormCopy copy, int drawWidth = 1)
{
    // The printer is one shared object whose settings last beyond a test, so scale and line width
    // are set anew before each drawing.
    Printer& p = Printer::instance();
    p.setScaleMode(platform::ScaleMode::Millimetres);
    p.DrawWidth = drawWidth;
    PrintCustomForm(t, copy);
    // PrintCustomForm leaves the page open. Closing it and then ending the job gives one page,
    // with no empty second one.
    p.NewPage();
    p.EndDoc();
    // This is the first job recorded; value(0) gives an empty job if there is none, so a test that
    // draws nothing sees no items instead of stopping.
    return platform::PrintRecording::jobs().value(0);
}

QString kinds(const platform::PrintedJob& job)
{
    // Indexed directly by the item's kind, without a range check: the names must stay in the order
    // of the PrintedItem kinds.
    static const char* const names[] = {"text", "line", "box", "filled", "picture"};
    QStringList out;
    for (const PrintedItem& i : job.items)
        out << QString::fromLatin1(names[i.kind]) + (i.kind == PrintedItem::Text ? QLatin1Char(':') + i.text : QString());
    return out.join(QLatin1Char(' '));
}

}  // namespace

class TestPageRenderer : public QObject {
    Q_OBJECT
private slots:
    // The order on paper is not the order in the table: pictures come first so that they lie under
    // everything, then filled rectangles, then the rest as listed.
    void layersPicturesFilledThenTheRestInOrder()
    {
        testing::TestDrive drive;
        const QString logo = savePicture(drive);
        ElementTable t = form({
            element(LayoutElement::Text, 10, 10, 0, 0, 12, QStringLiteral("sotto")),
            element(LayoutElement::Rectangle, 5, 5, 50, 20, 1),      // filled, later than the text
            element(LayoutElement::Rectangle, 5, 5, 50, 20, 0),      // outline, drawn over the text
            element(LayoutElement::Line, 1, 1, 100, 1),
            element(LayoutElement::Picture, 20, 20, 0, 0, 0, logo),
            element(LayoutElement::Rectangle, 5, 5, 50, 20, 2),      // neither filled nor outline
            element(5, 5, 5, 50, 20),                                 // an unknown kind
            element(LayoutElement::Text, 30, 30, 0, 0, 12, QStringLiteral("sopra")),
        });
        const auto job = draw(t, FormCopy::CardWindow);
        // Eight elements give six items. The picture moves from fifth place to first and the
        // filled rectangle from second to second, ahead of "sotto"; the rectangle with 2 and the
        // element of kind 5 leave nothing.
        QCOMPARE(kinds(job), QStringLiteral("picture filled text:sotto box line text:sopra"));
        QCOMPARE(job.pages, 1);
    }

    void clampingIsWrittenIntoTheTable_data()
    {
        QTest::addColumn<QList<int>>("given");    // X1 Y1 X2 Y2
        QTest::addColumn<QList<int>>("clamped");
        QTest::newRow("-5 to 250") << QList<int>{-5, 10, 250, 10} << QList<int>{0, 10, 210, 10};
        // The start is held at 0 from below but not at the paper's edge, so X1 stays 250; the end
        // is held at 210. The line therefore runs backwards from 250 to 210.
        QTest::newRow("250 to 300") << QList<int>{250, 10, 300, 10} << QList<int>{250, 10, 210, 10};
        // The same rule downwards, with the A4 height of 297 as the limit for Y2.
        QTest::newRow("vertical") << QList<int>{10, -3, 10, 400} << QList<int>{10, 0, 10, 297};
        QTest::newRow("inside") << QList<int>{3, 4, 5, 6} << QList<int>{3, 4, 5, 6};
    }
    void clampingIsWrittenIntoTheTable()
    {
        QFETCH(QList<int>, given);
        QFETCH(QList<int>, clamped);
        testing::TestDrive drive;
        ElementTable t = form({element(LayoutElement::Line, given[0], given[1], given[2], given[3])});
        const auto job = draw(t, FormCopy::LayoutWindow);
        QCOMPARE(job.items.size(), 1);
        const PrintedItem& line = job.items[0];
        QCOMPARE(QList<double>({line.x1, line.y1, line.x2, line.y2}),
                 QList<double>({clamped[0] * Mm, clamped[1] * Mm, clamped[2] * Mm, clamped[3] * Mm}));
        // Drawing changes the caller's table, not a copy: a form saved from it after printing
        // would hold the limited values.
        const LayoutElement& e = t.elements[1];
        QCOMPARE(QList<int>({e.X1, e.Y1, e.X2, e.Y2}), clamped);
    }

    void texts_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("bold");
        QTest::addColumn<int>("italic");
        QTest::addColumn<double>("printedSize");
        // Sizes below 2 are raised to 2, so 0 and 1 both print at 2; larger sizes pass unchanged.
        QTest::newRow("size 0") << 0 << 0 << 0 << 2.0;
        QTest::newRow("size 1") << 1 << 0 << 0 << 2.0;
        QTest::newRow("size 2") << 2 << 1 << 0 << 2.0;
        // Any value other than 0 switches bold or italic on, so 7 and -1 both count as yes.
        QTest::newRow("size 14, bold 7, italic -1") << 14 << 7 << -1 << 14.0;
    }
    void texts()
    {
        QFETCH(int, size);
        QFETCH(int, bold);
        QFETCH(int, italic);
        QFETCH(double, printedSize);
        testing::TestDrive drive;
        // X2 and Y2 are 99 to show that a text takes its place from X1 and Y1 alone.
        LayoutElement e = element(LayoutElement::Text, 12, 34, 99, 99, size, QStringLiteral("Data"));
        e.bold = bold;
        e.italic = italic;
        e.colour = 255;
        ElementTable t = form({e});
        const auto job = draw(t, FormCopy::CardWindow);
        QCOMPARE(job.items.size(), 1);
        const PrintedItem& text = job.items[0];
        QCOMPARE(text.text, QStringLiteral("Data"));
        QCOMPARE(text.x1, 12 * Mm);
        QCOMPARE(text.y1, 34 * Mm);
        QCOMPARE(text.font.size, printedSize);
        QCOMPARE(text.font.name, QStringLiteral("Times New Roman"));
        QCOMPARE(text.font.bold, bold != 0);
        QCOMPARE(text.font.italic, italic != 0);
        QCOMPARE(text.colour, 255);
    }

    void pictures_data()
    {
        QTest::addColumn<int>("x1");
        QTest::addColumn<int>("y1");
        QTest::addColumn<QString>("path");  // "logo": the saved picture
        QTest::addColumn<bool>("printed");
        QTest::newRow("at 1, 1") << 1 << 1 << "logo" << true;
        // A picture needs both X1 and Y1 above 0. A 0 in either one leaves it out, although the
        // file exists and could be loaded.
        QTest::newRow("X1 0") << 0 << 1 << "logo" << false;
        QTest::newRow("Y1 0") << 1 << 0 << "logo" << false;
        QTest::newRow("empty path") << 1 << 1 << "   " << false;
        QTest::newRow("missing file") << 1 << 1 << "C:\\loghi\\manca.bmp" << false;
        QTest::newRow("not a picture") << 1 << 1 << "C:\\loghi\\testo.bmp" << false;
        // Light grey is turned transparent, so a picture of nothing else has nothing to show and
        // must leave no item at all.
        QTest::newRow("all light grey") << 1 << 1 << "grey" << false;
    }
    void pictures()
    {
        QFETCH(int, x1);
        QFETCH(int, y1);
        QFETCH(QString, path);
        QFETCH(bool, printed);
        testing::TestDrive drive;
        // This also creates the folder that testo.bmp is written to below, so it has to come
        // first.
        const QString logo = savePicture(drive);
        QFile text(drive.root() + QStringLiteral("/loghi/testo.bmp"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("non una figura");
        // Closing writes the buffered bytes out before the drawing tries to load the file as a
        // picture.
        text.close();
        const QString stored = path == QLatin1String("logo")   ? logo
                               : path == QLatin1String("grey") ? savePicture(drive, QStringLiteral("grigio.bmp"), true)
                                                                : path;
        // The 80 and 90 would stretch the picture if X2 and Y2 were used; the expected size below
        // shows that they are not.
        ElementTable t = form({element(LayoutElement::Picture, x1, y1, 80, 90, 0, stored)});
        const auto job = draw(t, FormCopy::CardWindow);
        QCOMPARE(job.items.size(), printed ? 1 : 0);
        if (!printed)
            return;
        const PrintedItem& picture = job.items[0];
        QCOMPARE(picture.kind, PrintedItem::Picture);
        // At its size on the screen, one pixel 15 twips each way, whatever X2 and Y2 hold.
        QCOMPARE(QList<double>({picture.x1, picture.y1, picture.x2, picture.y2}),
                 QList<double>({56.6868, 56.6868, 56.6868 + 45, 56.6868 + 30}));
        const QImage& image = picture.picture;
        QCOMPARE(image.size(), QSize(3, 2));
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);  // light grey leaves the page as it was
        QCOMPARE(qAlpha(image.pixel(1, 1)), 0);
        QCOMPARE(image.pixel(1, 0), qRgb(255, 255, 255));  // white prints white
        QCOMPARE(image.pixel(2, 0), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(2, 1), qRgb(0, 0, 255));
    }

    void aPictureThatCannotBeLoadedIsNotTheLastOneAgain()
    {
        testing::TestDrive drive;
        const QString logo = savePicture(drive);
        // The picture that loads comes first on purpose: if the loaded image were kept for the
        // next element, the logo would appear a second time at 50, 50.
        ElementTable t = form({element(LayoutElement::Picture, 5, 5, 0, 0, 0, logo),
                               element(LayoutElement::Picture, 50, 50, 0, 0, 0, QStringLiteral("C:\\loghi\\manca.bmp"))});
        const auto job = draw(t, FormCopy::CardWindow);
        QCOMPARE(kinds(job), QStringLiteral("picture"));
        QCOMPARE(job.items[0].x1, 5 * 56.6868);
    }

    // A picture too large to load leaves its place empty and is told once for the page, however often the
    // form holds it; the rest of the page prints. A FIFO named as a picture is passed over without waiting.
    void aPictureTooLargeIsToldOncePerJob()
    {
        testing::TestDrive drive;
        const QString logo = savePicture(drive);
        drive.write(QStringLiteral("enorme.png"), testing::hugePicture());
        testing::UnwrittenFifo fifo(drive.data(QStringLiteral("tubo.bmp")));
        const QString huge = QStringLiteral("\\redazu\\brvsch\\enorme.png");
        // The oversized picture stands before and after the good one, so the test shows both that
        // drawing goes on after it and that its second use brings no second message.
        ElementTable t = form({element(LayoutElement::Picture, 5, 5, 0, 0, 0, huge),
                               element(LayoutElement::Picture, 30, 30, 0, 0, 0, QStringLiteral("\\redazu\\brvsch\\tubo.bmp")),
                               element(LayoutElement::Picture, 50, 50, 0, 0, 0, logo),
                               element(LayoutElement::Picture, 70, 70, 0, 0, 0, huge),
                               element(LayoutElement::Text, 10, 100, 0, 0, 10, QStringLiteral("Scheda"))});
        // The job number is cast to FormCopy, so the values 0 and 1 are each drawn once. One
        // message is expected in each round: what was told for one job must not silence the next.
        for (int job = 0; job < 2; ++job) {
            // draw() returns the first recorded job, so each round needs a fresh recording to look
            // at its own.
            platform::PrintRecording::install();
            QCOMPARE(kinds(draw(t, FormCopy(job))), QStringLiteral("picture text:Scheda"));
            const auto shown = platform::MessageScript::take();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
            QCOMPARE(shown[0].icon, platform::Icon::Exclamation);
            QVERIFY2(shown[0].text.contains(QStringLiteral("enorme.png")) && shown[0].text.contains(QStringLiteral("troppo grande")),
                     qPrintable(shown[0].text));
        }
        // Asked after both rounds, so it covers both: no drawing may have opened the pipe for
        // reading.
        QVERIFY(!fifo.heldAReader());
    }

    // The card window's copy draws lines 2 pixels wide; the layout window's as the printer had them until a
    // picture leaves 1. Both leave the scale in millimetres.
    void eachCopysLineWidthAndScale_data()
    {
        QTest::addColumn<int>("copy");
        QTest::addColumn<bool>("withPicture");
        QTest::addColumn<int>("width");
        QTest::newRow("card window") << int(FormCopy::CardWindow) << false << 2;
        QTest::newRow("card window, picture") << int(FormCopy::CardWindow) << true << 2;
        QTest::newRow("layout window") << int(FormCopy::LayoutWindow) << false << 3;
        // The picture stands last in the table but is drawn first, so the width of 1 it leaves
        // already applies to the line and the rectangle listed before it.
        QTest::newRow("layout window, picture") << int(FormCopy::LayoutWindow) << true << 1;
    }
    void eachCopysLineWidthAndScale()
    {
        QFETCH(int, copy);
        QFETCH(bool, withPicture);
        QFETCH(int, width);
        testing::TestDrive drive;
        const QString logo = savePicture(drive);
        QList<LayoutElement> elements = {element(LayoutElement::Line, 10, 10, 20, 10),
                                         element(LayoutElement::Rectangle, 10, 20, 30, 40, 0)};
        if (withPicture)
            elements << element(LayoutElement::Picture, 2, 3, 0, 0, 0, logo);
        ElementTable t = form(elements);
        Printer& p = Printer::instance();
        p.setScaleMode(platform::ScaleMode::Millimetres);
        // Neither 1 nor 2, so an unchanged width can be told from one set by the card window's
        // copy or left by a picture.
        p.DrawWidth = 3;
        PrintCustomForm(t, FormCopy(copy));
        // The scale is checked before EndDoc, while it is still as PrintCustomForm left it;
        // placing a picture must not leave another scale behind for the caller.
        QCOMPARE(p.scaleMode(), platform::ScaleMode::Millimetres);
        p.EndDoc();
        const auto job = platform::PrintRecording::jobs().value(0);
        QCOMPARE(job.items.size(), withPicture ? 3 : 2);
        for (const PrintedItem& i : job.items) {
            if (i.kind == PrintedItem::Picture) {
                QCOMPARE(i.x1, 2 * 56.6868);  // the same place for both copies
                QCOMPARE(i.y1, 3 * 56.6868);
            } else {
                QCOMPARE(i.width, width);
            }
        }
    }

    void countZeroDrawsNothing()
    {
        testing::TestDrive drive;
        ElementTable t = form({element(LayoutElement::Line, 10, 10, 20, 10)});
        // The line in slot 1 stays, and the count alone keeps it from being drawn. Printing thus
        // goes by the count, unlike reading a form file, where a count of 0 still fills the slots.
        t.count = 0;
        Printer& p = Printer::instance();
        p.DrawWidth = 1;
        PrintCustomForm(t, FormCopy::CardWindow);
        // The card window's copy sets its line width before looking at the elements, so the
        // printer keeps 2 even when nothing is drawn.
        QCOMPARE(p.DrawWidth, 2);
        p.EndDoc();
        // Ending a job to which nothing was printed records no job, not one with an empty page.
        QVERIFY(platform::PrintRecording::jobs().isEmpty());
    }
};

QTEST_MAIN(TestPageRenderer)
#include "tst_pagerenderer.moc"
