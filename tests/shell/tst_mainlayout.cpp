// The main window's layout on a 1024 x 768 screen, the background it reads from "brivola.bgr" at start, the
// placement of a background picture, the built-in pictures, the working date, and a screenshot to look at.
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <cmath>

#include "../store/StoreFixtures.h"
#include "platform/Clock.h"
#include "platform/Form.h"
#include "platform/WindowRegistry.h"
#include "shell/BackgroundChoice.h"
#include "shell/BackgroundPictures.h"
#include "shell/ShellWindows.h"
#include "shell/kartix.h"
#include "store/ArchiveCreation.h"
#include "store/StoreWindows.h"
#include "support/TestSupport.h"
#include "ShellFixtures.h"

using platform::px;

namespace {

// One pixel is 15 twips here: 1024 x 15 = 15360 and 768 x 15 = 11520. The expected positions below
// are written in twips and turned into pixels with px, so px(1200) is 80.
constexpr int ScreenW = 1024, ScreenH = 768;  // 15360 x 11520 twips

// The background file and the pictures are read during the start, so a test makes its TestDrive
// and writes its files before calling this.
kartix* start() { return testing::startOnDirectory(); }

template <typename T = QWidget>
T* part(QWidget* w, const char* name)
{
    // Gives null when no child has both this name and the type T. The callers use the result
    // directly, so a renamed control stops the test there.
    return w->findChild<T*>(QLatin1String(name));
}

// Makes the missing directories too. A QVERIFY that fails in here leaves this helper only; the
// test is marked as failed but its next lines still run. The default red differs clearly from the
// window's own blue.
void writePicture(const QString& path, int width, int height, QColor colour = QColor(200, 40, 40))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QVERIFY(image.save(path, "BMP"));
}

// The colour of the window's background at its bottom left corner, where no picture of these tests reaches.
QColor cornerColour(QWidget* w) { return w->grab().toImage().pixelColor(4, w->height() - 4); }

QString outputPath(const QString& name)
{
    // Beside the test program and not on the test drive, so that the screenshots can be looked at
    // after the run.
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

}  // namespace

// Most tests write a choice or a picture, start the main window and compare its controls with
// positions worked out by hand. placementRule calls the calculation alone, without a window.
class TestMainLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        store::registerWindows();
        shell::registerWindows();
        // The expected numbers of this file hold for this screen and this scale only, so a
        // different one is reported here first.
        QCOMPARE(platform::screenWidthTwips(), 15360);
        QCOMPARE(platform::screenHeightTwips(), 11520);
    }

    void layoutOfTheBar()
    {
        testing::TestDrive drive;
        kartix* w = start();
        QVERIFY(w->isMaximized());
        QCOMPARE(w->size(), QSize(ScreenW, ScreenH));
        QCOMPARE(part(w, "barra1")->geometry(), QRect(0, 0, ScreenW, px(1200)));
        // The picker ends 180 twips, or 12 pixels, before the right edge: 15360 - 1455 - 180 =
        // 13725 twips, which is pixel 915.
        QCOMPARE(part(w, "datax")->geometry(), QRect(px(15360 - 1455 - 180), px(840), px(1455), px(315)));
        QCOMPARE(part(w, "selazienda0")->pos(), QPoint(px(11385), px(120)));
        QCOMPARE(part(w, "user0")->pos(), QPoint(px(7530), px(120)));
        QVERIFY(part(w, "user0")->isHidden());
        // The news line is 255 twips high and ends 45 above the lower edge of the bar, so it
        // starts at 1200 - 255 - 45 = 900 twips, or pixel 60.
        QCOMPARE(part(w, "rete")->geometry(), QRect(px(120), px(1200 - 255 - 45), px(15360 - 2000), px(255)));
        QCOMPARE(part<QDateEdit>(w, "datax")->date(), QDate(2004, 3, 7));
        // 1000 twips beyond the right edge of the screen, so this box cannot be seen even when it
        // is not hidden.
        QCOMPARE(part(w, "Text1")->x(), px(15360 + 1000));
        // The hint box stays out of the way, in the middle of the background, until it has a hint.
        QVERIFY(part(w, "Label")->isHidden());
    }

    // The focus stands on a control the user sees, never on the box out of sight: after the start, after a
    // window closes; the box takes no key.
    void focusWhereTheUserSeesIt()
    {
        testing::TestDrive drive;
        kartix* w = start();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // isVisible is also true of a control that lies outside the window's area, so it does not
        // suffice for "the user sees it"; controlShows is asked as well.
        auto shownFocus = [w] {
            QWidget* f = QApplication::focusWidget();
            return f && f->window() == w && f->isVisible() && platform::controlShows(f);
        };
        // On failure the message names the control that has the focus, or "-" if there is none.
        QVERIFY2(shownFocus(), qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "-"));
        QWidget* about = platform::WindowRegistry::show(QStringLiteral("zefabout"));
        QVERIFY(about && QTest::qWaitForWindowActive(about));
        about->close();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // The focus comes back to the main window through events after the other window has
        // closed, hence the repeated try.
        QTRY_VERIFY(shownFocus());
        QVERIFY(part(w, "Text1")->isHidden());
        QCOMPARE(part(w, "Text1")->focusPolicy(), Qt::NoFocus);
    }

    // The news line's black text stands on a light part of the top bar: every pixel behind it contrasts with
    // black at least 7 to 1 (relative luminance, as for accessible text).
    void newsLineIsReadableOnTheBar()
    {
        testing::TestDrive drive;
        kartix* w = start();
        auto* news = part<QLabel>(w, "rete");
        // Emptied before the picture is taken, or the black letters themselves would count as
        // background and give the lowest contrast.
        news->clear();
        // grab takes its rectangle in the window's coordinates, so the label's corner is mapped
        // from the label to the window.
        const QImage behind = w->grab(QRect(news->mapTo(w, QPoint(0, 0)), news->size())).toImage();
        // Turns an sRGB value of 0 to 255 into linear light, which the luminance formula needs.
        auto linear = [](int c) {
            const double v = c / 255.0;
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        // Above the highest possible ratio, which is white on black with 1.05 / 0.05 = 21, so the
        // first pixel replaces it.
        double worst = 100;
        for (int y = 0; y < behind.height(); ++y)
            for (int x = 0; x < behind.width(); ++x) {
                const QColor c = behind.pixelColor(x, y);
                const double l = 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
                // Black has luminance 0, which leaves 0.05 below the line. A ratio of 7 therefore
                // needs a luminance of at least 0.30, about that of a grey of 149.
                worst = std::min(worst, (l + 0.05) / 0.05);
            }
        QVERIFY2(worst >= 7, qPrintable(QString::number(worst)));
    }

    // The layout is made at the start and stays. Both the positions and a date changed by the user
    // must survive a new window size.
    void resizingLaysNothingOutAgain()
    {
        testing::TestDrive drive;
        kartix* w = start();
        auto* datax = part<QDateEdit>(w, "datax");
        // A date other than today's serves as a witness: running the start's layout again would
        // put today back into the picker.
        datax->setDate(QDate(2021, 3, 4));
        w->showNormal();
        w->setGeometry(40, 30, 700, 500);
        QTest::qWait(20);
        QCOMPARE(w->geometry(), QRect(40, 30, 700, 500));
        QVERIFY(!w->isMaximized());
        QCOMPARE(datax->date(), QDate(2021, 3, 4));
        QCOMPARE(datax->x(), px(13725));
        QCOMPARE(part(w, "selazienda0")->x(), px(11385));
        // The bar keeps the width of the screen although the window is now 700 pixels wide.
        QCOMPARE(part(w, "barra1")->width(), ScreenW);
    }

    // Each code of "brivola.bgr" at start: what the window shows.
    void backgroundAtStart_data()
    {
        QTest::addColumn<QByteArray>("file");  // "-" no file
        QTest::addColumn<QString>("expected");  // colour RRGGBB, "picture WxH at L,T", "bar"
        QTest::newRow("no file") << QByteArray("-") << "colour 6192de";
        // The number holds red in its lowest byte, so 255 is ff0000 and 65280, used further down,
        // is 00ff00.
        QTest::newRow("colour") << QByteArray("0\r\n\r\n 255\r\n") << "colour ff0000";
        QTest::newRow("colour as hex") << QByteArray("0\r\nx\r\n&H00FF00\r\n") << "colour 00ff00";
        QTest::newRow("colour no number") << QByteArray("0\r\n\r\nrosso\r\n") << "colour 6192de";
        // Three colour bytes reach up to 16777215. A number above that is not cut to fit; the
        // window keeps its default colour.
        QTest::newRow("colour out of range") << QByteArray("0\r\n\r\n 99999999\r\n") << "colour 6192de";
        QTest::newRow("no third line") << QByteArray("0\r\n\r\n") << "colour 6192de";
        // The 5 alone would mean a picture, but with the other lines absent the default colour is
        // shown.
        QTest::newRow("one line only") << QByteArray("5\r\n") << "colour 6192de";
        // The first line is one more than the picture's number, so 5 means "sfondo4.bmp". Its 100
        // x 50 pixels are 1500 x 750 twips: left (15360 - 1500) / 2 = 6930, pixel 462; top (11520
        // - 400 - 750) / 2 = 5185, rounded to pixel 346.
        QTest::newRow("built-in 4") << QByteArray("5\r\nC:\\nulla.bmp\r\n 255\r\n") << "picture 100x50 at 462,346";
        QTest::newRow("built-in, blanks") << QByteArray("  5 \r\n\r\n 255\r\n") << "picture 100x50 at 462,346";
        QTest::newRow("own picture, legacy path")
            << QByteArray("1\r\nC:\\Immagini\\FOTO.bmp\r\n 255\r\n") << "picture 200x100 at 412,321";
        QTest::newRow("fraction is own picture")
            << QByteArray("2.5\r\nC:\\Immagini\\FOTO.bmp\r\n 255\r\n") << "picture 200x100 at 412,321";
        // When the picture cannot be loaded, the colour on the third line takes its place. An
        // empty path, two rows below, is different: the default colour stays and the picture's
        // label shows with nothing in it.
        QTest::newRow("own picture missing") << QByteArray("1\r\nC:\\Immagini\\niente.bmp\r\n 255\r\n") << "colour ff0000";
        QTest::newRow("not a picture") << QByteArray("1\r\nC:\\Immagini\\testo.bmp\r\n 255\r\n") << "colour ff0000";
        QTest::newRow("own picture, empty path") << QByteArray("1\r\n\r\n 255\r\n") << "colour 6192de empty";
        // 16 stands for "sfondo15.bmp", which this test does not write, so the colour on the third
        // line is used.
        QTest::newRow("built-in missing") << QByteArray("16\r\n\r\n 65280\r\n") << "colour 00ff00";
        // From 17 on there is no picture for the number, and the window shrinks to its bar.
        QTest::newRow("bar only") << QByteArray("17\r\n\r\n 255\r\n") << "bar";
        QTest::newRow("bar only 99") << QByteArray("99\r\n\r\n 255\r\n") << "bar";
        QTest::newRow("below zero") << QByteArray("-3\r\n\r\n 255\r\n") << "colour 6192de";
    }
    void backgroundAtStart()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        testing::TestDrive drive;
        // Maps the drive letter of the stored path to a directory of the test drive. The file
        // there is "immagini/foto.bmp" in small letters, while the setting says
        // "Immagini\FOTO.bmp", so the lookup must cope with the difference in case.
        qputenv("BRIVOLA_DRIVES", QByteArray("C=") + QFile::encodeName(drive.root() + QStringLiteral("/c")));
        writePicture(drive.data(QStringLiteral("sfondo4.bmp")), 100, 50);
        writePicture(drive.root() + QStringLiteral("/c/immagini/foto.bmp"), 200, 100, QColor(20, 120, 20));
        QVERIFY(QDir().mkpath(drive.root() + QStringLiteral("/c/immagini")));
        QFile text(drive.root() + QStringLiteral("/c/immagini/testo.bmp"));
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("non sono una immagine") > 0);
        // Closed so that the text is on disk when the program tries to load it as a picture.
        text.close();
        if (file != "-")
            drive.write(shell::BackgroundChoiceFile, file);

        kartix* w = start();
        // The mapping is needed only during the start. It belongs to the whole process, so it is
        // removed before the next row runs.
        qunsetenv("BRIVOLA_DRIVES");
        auto* image = part<QLabel>(w, "Image1");
        if (expected == QLatin1String("bar")) {
            QVERIFY(!w->isMaximized());
            QVERIFY(w->isBarOnly());
            QCOMPARE(w->geometry(), QRect(0, 0, ScreenW, px(1960)));
            // In the bar-only window these two controls stand 120 twips, or 8 pixels, further left
            // than in the full one; "user0" keeps its place.
            QCOMPARE(part(w, "selazienda0")->x(), px(11385 - 120));
            QCOMPARE(part(w, "datax")->x(), px(13725 - 120));
            QCOMPARE(part(w, "user0")->x(), px(7530));
            QCOMPARE(part(w, "barra1")->width(), ScreenW);
            return;
        }
        QVERIFY(w->isMaximized());
        QVERIFY(!w->isBarOnly());
        if (expected.startsWith(QLatin1String("colour"))) {
            // "colour " has seven characters, so the six digits start at position 7 and a trailing
            // "empty" is left out.
            QCOMPARE(cornerColour(w).name(), QLatin1Char('#') + expected.mid(7, 6));
            if (expected.endsWith(QLatin1String("empty"))) {
                QVERIFY(image->isVisible());
                QVERIFY(image->pixmap().isNull());
            } else if (!file.startsWith('-')) {
                // Not asked for the rows whose file begins with "-", which are the one without a
                // file and the one with -3.
                QVERIFY(!image->isVisible());
            }
            return;
        }
        // "picture WxH at L,T" in pixels.
        const QStringList p = expected.mid(8).split(QRegularExpression(QStringLiteral("[x ,]|at")), Qt::SkipEmptyParts);
        QVERIFY(image->isVisible());
        QVERIFY(!image->hasScaledContents());
        // "100x50 at 462,346" splits into 100, 50, 462 and 346: the size comes first in the text,
        // the position first in the rectangle.
        QCOMPARE(image->geometry(), QRect(p[2].toInt(), p[3].toInt(), p[0].toInt(), p[1].toInt()));
        // With a picture shown, the colour on the third line is not used: these files say 255, yet
        // the corner keeps the default.
        QCOMPARE(cornerColour(w).name(), QStringLiteral("#6192de"));
    }

    void placementRule_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("margin");
        QTest::addColumn<QString>("place");  // left top width height, "s" when stretched
        // The screen is 15360 x 11520 twips.
        QTest::newRow("smaller") << 1500 << 750 << 400 << "6930 5185 1500 750";
        // Too large in both directions, so it is stretched over the full width and the height less
        // 400: 11520 - 400 = 11120.
        QTest::newRow("larger both ways") << 16500 << 12000 << 400 << "0 0 15360 11120 s";
        // Too large in one direction only, so it keeps its size and is centred, with the excess
        // cut off on both sides: (15360 - 16500) / 2 = -570.
        QTest::newRow("wider only") << 16500 << 9000 << 400 << "-570 1060 16500 9000";
        QTest::newRow("higher only") << 9000 << 12000 << 400 << "3180 -440 9000 12000";
        // Equal is not larger: with the width exactly that of the screen, the picture is centred
        // and not stretched.
        QTest::newRow("exactly as wide") << 15360 << 12000 << 400 << "0 -440 15360 12000";
        QTest::newRow("between the margins, at start") << 16500 << 10500 << 400 << "-570 310 16500 10500";
        // The margin sets the height from which a picture counts as too high. With 400 the limit
        // is 11120 and 10500 stays below it; with 1380 it is 10140 and the same picture is
        // stretched. The stretched height is 11120 all the same.
        QTest::newRow("between the margins, confirmed") << 16500 << 10500 << 1380 << "0 0 15360 11120 s";
        // A size of zero gives the centre of the free area, 15360 / 2 and 11120 / 2, without an
        // error.
        QTest::newRow("no picture") << 0 << 0 << 400 << "7680 5560 0 0";
    }
    void placementRule()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, margin);
        QFETCH(QString, place);
        const shell::PicturePlace p = shell::placeBackgroundPicture(width, height, 15360, 11520, margin);
        QString got = QStringLiteral("%1 %2 %3 %4").arg(p.left).arg(p.top).arg(p.width).arg(p.height);
        if (p.stretched)
            got += QStringLiteral(" s");
        QCOMPARE(got, place);
    }

    void largerPictureIsStretchedSmallerCentred_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("shown");
        QTest::addColumn<bool>("stretched");
        // The same rule seen on the real window: 1100 x 800 pixels are 16500 x 12000 twips, larger
        // than the area both ways.
        QTest::newRow("larger") << QSize(1100, 800) << QRect(0, 0, ScreenW, px(11520 - 400)) << true;
        QTest::newRow("smaller") << QSize(640, 480) << QRect(192, px((11520 - 400 - 7200) / 2), 640, 480) << false;
        QTest::newRow("wider only") << QSize(1100, 600) << QRect(-38, px((11520 - 400 - 9000) / 2), 1100, 600)
                                    << false;
    }
    void largerPictureIsStretchedSmallerCentred()
    {
        QFETCH(QSize, picture);
        QFETCH(QRect, shown);
        QFETCH(bool, stretched);
        testing::TestDrive drive;
        writePicture(drive.data(QStringLiteral("sfondo2.bmp")), picture.width(), picture.height());
        // Choice 3 is "sfondo2.bmp", written just above. The number 14586465 is the default colour
        // 6192de with red in the lowest byte.
        drive.write(shell::BackgroundChoiceFile, "3\r\n\r\n 14586465\r\n");
        kartix* w = start();
        auto* image = part<QLabel>(w, "Image1");
        QCOMPARE(image->geometry(), shown);
        QCOMPARE(image->hasScaledContents(), stretched);
        // Behind the bar: the bar, the toolbar and the boxes lie in front of it.
        const QList<QObject*> order = image->parentWidget()->children();
        // Qt keeps the children of a widget in stacking order with the lowest first, so a smaller
        // index lies further back.
        QVERIFY(order.indexOf(image) < order.indexOf(part(w, "barra1")));
    }

    void builtInPicturesAreInstalledOnce()
    {
        testing::TestDrive drive;
        // Put there before the installation. Its size of 10 x 10 tells it apart from the installed
        // pictures of 1024 x 768.
        writePicture(drive.data(QStringLiteral("sfondo3.bmp")), 10, 10);  // one the user replaced stays
        QVERIFY(shell::installBuiltInFiles());
        for (int n = 1; n <= 15; ++n) {
            const QImage image(drive.data(QStringLiteral("sfondo%1.bmp").arg(n)), "BMP");
            QVERIFY2(!image.isNull(), qPrintable(QString::number(n)));
            QCOMPARE(image.size(), n == 3 ? QSize(10, 10) : QSize(1024, 768));
            // "BM" opens a BMP file, so the files really have the format their names promise.
            QCOMPARE(drive.bytes(QStringLiteral("sfondo%1.bmp").arg(n)).left(2), QByteArray("BM"));
        }
        // Each of its own: no two pictures alike.
        QSet<QByteArray> distinct;
        for (int n = 1; n <= 15; ++n)
            distinct.insert(drive.bytes(QStringLiteral("sfondo%1.bmp").arg(n)));
        // A set holds equal contents once, so two files with the same bytes would make it smaller
        // than 15.
        QCOMPARE(distinct.size(), 15);
    }

    void workingDateMovesTheProgramsToday()
    {
        testing::TestDrive drive;
        kartix* w = start();
        w->activateWindow();
        // A control gets the real keyboard focus only in an active window, and the test depends on
        // the picker losing that focus.
        QVERIFY(QTest::qWaitForWindowActive(w));
        auto* datax = part<QDateEdit>(w, "datax");
        datax->setFocus();
        QVERIFY(datax->hasFocus());
        datax->setDate(QDate(2021, 3, 4));
        QCOMPARE(platform::Clock::today(), QDate(2004, 3, 7));  // not before the picker is left
        // Moving the focus away is what applies the date; setDate alone has left the clock
        // untouched.
        part(w, "Image2")->setFocus();
        QCOMPARE(platform::Clock::today(), QDate(2021, 3, 4));
        // The day moves, while the time of day stays that of the test's clock.
        QCOMPARE(platform::Clock::now().time(), QTime(9, 30));

        // A new archive's creation stamp takes the working date.
        store::NewArchive input;
        input.name = QStringLiteral("Fornitori");
        QCOMPARE(store::CreateArchive(input).result, store::CreateResult::Created);
        // The directory already has archive 001, so the new one gets number 002. Its stamp shows
        // the date from the picker, not the computer's.
        QCOMPARE(drive.bytes(QStringLiteral("brv002.chx")), QByteArray("New 04/03/2021\r\n"));

        // Closing the calendar applies the date it leaves in the picker.
        QCalendarWidget* calendar = datax->calendarWidget();
        QVERIFY(calendar);
        // The calendar sits in a popup window. Showing and hiding that window plays a user who
        // opens it, picks a day and closes it, here without the focus being moved by the test.
        calendar->window()->show();
        datax->setDate(QDate(2020, 12, 25));
        calendar->window()->hide();
        QTRY_COMPARE(platform::Clock::today(), QDate(2020, 12, 25));

        // Only the picker moves it: a resize does not put it back to the computer's date.
        w->showNormal();
        w->resize(600, 400);
        QTest::qWait(20);
        QCOMPARE(datax->date(), QDate(2020, 12, 25));
        QCOMPARE(platform::Clock::today(), QDate(2020, 12, 25));
        testing::resetProgramState();

        // The next start shows the computer's date again.
        platform::Clock::setDayOffset(0);
        w = start();
        QCOMPARE(part<QDateEdit>(w, "datax")->date(), QDate(2004, 3, 7));
    }

    void screenshot()
    {
        testing::TestDrive drive;
        QVERIFY(shell::installBuiltInFiles());
        // Choice 7 is "sfondo6.bmp", one of the pictures just installed. The colour is the default
        // one, so the check further down can tell picture from plain background.
        drive.write(shell::BackgroundChoiceFile, "7\r\n\r\n 14586465\r\n");
        kartix* w = start();
        QTest::qWait(20);
        const QImage shot = w->grab().toImage();
        QCOMPARE(shot.size(), QSize(ScreenW, ScreenH));
        const QString path = outputPath(QStringLiteral("kartix-screenshot.png"));
        QVERIFY(shot.save(path));
        qInfo("Main window: %s", qPrintable(path));
        // The picture shows where the background lies, the bar at the top.
        QVERIFY(shot.pixelColor(ScreenW / 2, ScreenH / 2) != QColor(0x61, 0x92, 0xde));

        // Both windows must be open before the loop, which looks them up by name and uses the
        // result directly.
        platform::WindowRegistry::show(QStringLiteral("zefabout"));
        platform::WindowRegistry::show(QStringLiteral("zefbgr"));
        for (const char* name : {"zefabout", "zefbgr"}) {
            const QString file = outputPath(QStringLiteral("%1-screenshot.png").arg(QLatin1String(name)));
            QVERIFY(platform::WindowRegistry::find(QLatin1String(name))->grab().save(file));
            qInfo("%s: %s", name, qPrintable(file));
        }
    }
};

BRIVOLA_TEST_MAIN_ON_SCREEN(TestMainLayout, 1024, 768)
#include "tst_mainlayout.moc"
