// "Selezione sfondo": the choice it reads, the bytes of "brivola.bgr" it writes, the background it applies to
// the running main window, its colour and file dialogs, and its closing when another window becomes active.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "../store/StoreFixtures.h"
#include "platform/Dialogs.h"
#include "platform/Form.h"
#include "platform/WindowRegistry.h"
#include "shell/BackgroundChoice.h"
#include "shell/ShellWindows.h"
#include "shell/kartix.h"
#include "store/StoreWindows.h"
#include "support/TestSupport.h"
#include "ShellFixtures.h"

using platform::px;
using platform::WindowRegistry::find;

namespace {

// Has to agree with the screen width given to the main macro at the end of the file, since the
// widths expected of the main window are computed from it.
constexpr int ScreenW = 1024;

// Starts the program's main window and drops the messages of the start, so that a later take()
// returns just those caused by the test itself. Tests create their TestDrive before calling this.
kartix* start()
{
    kartix* w = testing::startOnDirectory();
    platform::MessageScript::clear();
    return w;
}

// The window as the menu item "Imposta sfondo" opens it.
QWidget* open(kartix* w)
{
    // Goes through the menu action rather than building the window directly, then looks the window
    // up by name. The window reads the stored choice when it opens, so a test may write the file
    // between start() and this call.
    w->findChild<QAction*>(QStringLiteral("t_bgr"))->trigger();
    return find(QStringLiteral("zefbgr"));
}

QCheckBox* option(QWidget* bgr, int n)
{
    // The boxes share the name "imm" and differ by index. findChild gives null for an index that
    // does not exist, and the callers here use the result unchecked, so n must lie between 0 and
    // 17.
    return bgr->findChild<QCheckBox*>(platform::arrayName(QStringLiteral("imm"), n));
}

// Clicks an option on its box, where a click always lands whatever the length of its caption.
void clickOption(QWidget* bgr, int n)
{
    QCheckBox* box = option(bgr, n);
    // The box is drawn at the left end, about as wide as it is high, so half the height serves for
    // both coordinates. The centre of the widget might fall beyond a short caption.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
}

// Returns every ticked option in rising order, not just the first, so that a second tick left
// behind shows up in a comparison. An empty list means that none is ticked.
QList<int> ticked(QWidget* bgr)
{
    QList<int> on;
    for (int n = 0; n <= 17; ++n)
        if (option(bgr, n)->isChecked())
            on << n;
    return on;
}

QColor swatch(QWidget* bgr)
{
    // The chosen colour is kept as the background of this label, so it is read from the palette
    // and not from the screen.
    return bgr->findChild<QLabel*>(QStringLiteral("carattere"))->palette().color(QPalette::Window);
}

QString pathBox(QWidget* bgr) { return bgr->findChild<QLineEdit*>(QStringLiteral("Text1"))->text(); }

// QVERIFY leaves just the function it stands in. If writing fails here, the failure is recorded
// but the calling test goes on.
void writePicture(const QString& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // This red differs from the #ff0000 and #6192de expected as plain colours, so a picture cannot
    // pass for one of them.
    image.fill(QColor(200, 40, 40));
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    // The format is named, so the bytes are BMP whatever the ending of the path.
    QVERIFY(image.save(path, "BMP"));
}

// Samples a point near the lower left corner of the rendered window, far from the bar along its
// top edge.
QColor cornerColour(QWidget* w) { return w->grab().toImage().pixelColor(4, w->height() - 4); }

// T defaults to QWidget, enough for positions and sizes; a test that needs more of the class names
// it, as in part<QLabel>. The answer is null if no child has that name and type.
template <typename T = QWidget>
T* part(QWidget* w, const char* name)
{
    return w->findChild<T*>(QLatin1String(name));
}

}  // namespace

// Most tests follow one path: write the file, open the window, tick or choose something, confirm
// or cancel, then compare the file and the main window. Dialogs and message boxes are replaced by
// scripts: an answer is set before the click that needs it, and what was shown is taken
// afterwards.
class TestBackgroundChoice : public QObject {
    Q_OBJECT
private slots:
    // QTest calls this once before the first test, so the windows are registered for all of them.
    void initTestCase()
    {
        store::registerWindows();
        shell::registerWindows();
    }

    void opensOnTheStoredChoice_data()
    {
        // The file has three lines: the number of the option, the path of the user's own picture
        // and the colour as a number, red + 256 * green + 65536 * blue. 255 is therefore pure red.
        QTest::addColumn<QByteArray>("file");  // "-" none
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("colour");
        // Without a file the window opens on option 0, the plain colour, with #6192de.
        QTest::newRow("no file") << QByteArray("-") << QList<int>{0} << "" << "#6192de";
        // Options 2 to 16 stand for the built-in pictures 1 to 15, so the stored 5 is picture 4.
        // The path is shown even though this option does not use it.
        QTest::newRow("picture 4") << QByteArray("5\r\nC:\\Foto\\mia.jpg\r\n 255\r\n") << QList<int>{5}
                                   << "C:\\Foto\\mia.jpg" << "#ff0000";
        QTest::newRow("bar only") << QByteArray("17\r\n\r\n 0\r\n") << QList<int>{17} << "" << "#000000";
        // A number that matches no option ticks nothing, but the path and the colour of the file
        // still count. The fraction in the next row is not rounded to a neighbour either.
        QTest::newRow("no such option") << QByteArray("99\r\n\r\n 255\r\n") << QList<int>{} << "" << "#ff0000";
        QTest::newRow("fraction") << QByteArray("2.5\r\n\r\n 255\r\n") << QList<int>{} << "" << "#ff0000";
        // A colour line that is no number gives #ebf7fe, not the #6192de used when the file is
        // missing. The blanks around the path are still there in the box.
        QTest::newRow("colour no number") << QByteArray("1\r\n  /foto.bmp \r\nblu\r\n") << QList<int>{1}
                                          << "  /foto.bmp " << "#ebf7fe";
        // A file cut short is dropped as a whole: the 3 is not used and the result equals that of
        // no file.
        QTest::newRow("one line") << QByteArray("3\r\n") << QList<int>{0} << "" << "#6192de";
    }
    void opensOnTheStoredChoice()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<int>, ticked);
        QFETCH(QString, path);
        QFETCH(QString, colour);
        testing::TestDrive drive;
        kartix* w = start();
        // Written after the start, so what the window shows comes from its own reading and not
        // from something the main window loaded earlier.
        if (file != "-")
            drive.write(shell::BackgroundChoiceFile, file);
        QWidget* bgr = open(w);
        QVERIFY(bgr);
        QCOMPARE(bgr->windowTitle(), QStringLiteral("Selezione sfondo"));
        // The fetched variable hides the helper of the same name; the leading :: reaches the
        // function.
        QCOMPARE(::ticked(bgr), ticked);
        QCOMPARE(pathBox(bgr), path);
        QCOMPARE(swatch(bgr).name(), colour);
        QCOMPARE(option(bgr, 5)->text(), QStringLiteral("Utilizza immagine 4: Tramonto al mare"));
        QCOMPARE(option(bgr, 16)->text(), QStringLiteral("Utilizza immagine 15: Cavallo al mare"));
        QCOMPARE(option(bgr, 17)->text(), QStringLiteral("Utilizza uno sfondo trasparente"));
    }

    // A check box by itself would toggle off on a second click. Here the options act like radio
    // buttons: a click moves the tick and cannot remove it.
    void optionsAreOneGroup()
    {
        testing::TestDrive drive;
        QWidget* bgr = open(start());
        clickOption(bgr, 7);
        QCOMPARE(ticked(bgr), QList<int>{7});
        clickOption(bgr, 7);  // the ticked box stays ticked
        QCOMPARE(ticked(bgr), QList<int>{7});
        clickOption(bgr, 1);
        QCOMPARE(ticked(bgr), QList<int>{1});
    }

    // Each kind of background confirmed: the bytes of the file and what the main window shows.
    void confirm_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("tick");  // -1 none
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QString>("shown");  // "colour #rrggbb", "picture WxH", "bar"
        // The path is written back unchanged although the option ticked does not use it. The
        // colour goes from the stored #6192de to the red answered in the dialog, 255.
        QTest::newRow("colour") << QByteArray("5\r\n/x/y.bmp\r\n 14586465\r\n") << 0
                                << QByteArray("0\r\n/x/y.bmp\r\n 255\r\n") << "colour #ff0000";
        QTest::newRow("built-in") << QByteArray("0\r\n\r\n 14586465\r\n") << 5
                                  << QByteArray("5\r\n\r\n 255\r\n") << "picture 100x50";
        // With nothing ticked anew, confirming still writes the file and applies the stored
        // option.
        QTest::newRow("unchanged") << QByteArray("5\r\n\r\n 14586465\r\n") << -1
                                   << QByteArray("5\r\n\r\n 255\r\n") << "picture 100x50";
        // The outer blanks go when the path is saved, but its letters keep their case. The file on
        // disk is "c/foto/mia.bmp", so finding it takes the drive mapping, turned slashes and a
        // comparison without regard to case.
        QTest::newRow("own picture") << QByteArray("0\r\n  C:\\Foto\\MIA.BMP  \r\n 14586465\r\n") << 1
                                     << QByteArray("1\r\nC:\\Foto\\MIA.BMP\r\n 255\r\n") << "picture 200x100";
        // The picture cannot be loaded, so the chosen colour is shown instead. The file still
        // records option 1 and its path, and no message appears.
        QTest::newRow("own picture missing") << QByteArray("0\r\nC:\\Foto\\nulla.bmp\r\n 14586465\r\n") << 1
                                             << QByteArray("1\r\nC:\\Foto\\nulla.bmp\r\n 255\r\n")
                                             << "colour #ff0000";
        // With an empty path the window shows #6192de and not the red just chosen, although the
        // red is what gets saved.
        QTest::newRow("own picture, empty path") << QByteArray("0\r\n\r\n 14586465\r\n") << 1
                                                 << QByteArray("1\r\n\r\n 255\r\n") << "colour #6192de";
        QTest::newRow("bar only") << QByteArray("0\r\n\r\n 14586465\r\n") << 17
                                  << QByteArray("17\r\n\r\n 255\r\n") << "bar";
        // The unknown number 99 is written back as it was, and the main window shrinks to the bar
        // as it does for option 17.
        QTest::newRow("no option ticked") << QByteArray("99\r\n\r\n 14586465\r\n") << -1
                                          << QByteArray("99\r\n\r\n 255\r\n") << "bar";
    }
    void confirm()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, tick);
        QFETCH(QByteArray, written);
        QFETCH(QString, shown);
        testing::TestDrive drive;
        // Maps drive C: to the folder "c" of the test drive, for the rows whose path starts with
        // "C:\".
        qputenv("BRIVOLA_DRIVES", QByteArray("C=") + QFile::encodeName(drive.root() + QStringLiteral("/c")));
        writePicture(drive.data(QStringLiteral("sfondo4.bmp")), 100, 50);
        writePicture(drive.root() + QStringLiteral("/c/foto/mia.bmp"), 200, 100);
        kartix* w = start();
        drive.write(shell::BackgroundChoiceFile, stored);
        // The pointer becomes null when the window is destroyed, which is how the test sees the
        // closing. A plain pointer would dangle.
        QPointer<QWidget> bgr = open(w);
        if (tick >= 0)
            clickOption(bgr, tick);
        // The answer must be waiting before the click, as the button asks for the colour during
        // it.
        platform::DialogScript::answerColour(QColor(255, 0, 0));
        testing::clickButton(bgr, QStringLiteral("selcar"));
        QCOMPARE(platform::DialogScript::take(), QStringList{QStringLiteral("colour")});
        QCOMPARE(platform::DialogScript::takeTitles(), QStringList{QStringLiteral("Seleziona il colore")});
        testing::clickCopi(bgr, 0);
        qunsetenv("BRIVOLA_DRIVES");
        // The window may be destroyed a little after the click, so the check is repeated while
        // events are processed.
        QTRY_VERIFY(!bgr);
        QCOMPARE(drive.bytes(shell::BackgroundChoiceFile), written);
        QVERIFY(platform::MessageScript::take().isEmpty());

        auto* image = part<QLabel>(w, "Image1");
        if (shown == QLatin1String("bar")) {
            QVERIFY(w->isBarOnly());
            // Bar alone: a strip across the whole screen width at the top, px(1960) high.
            QCOMPARE(w->geometry(), QRect(0, 0, ScreenW, px(1960)));
            return;
        }
        QVERIFY(w->isMaximized());
        if (shown.startsWith(QLatin1String("colour"))) {
            // mid(7) drops "colour " and leaves "#rrggbb"; mid(8) below drops "picture " and
            // leaves, say, "100x50".
            QCOMPARE(cornerColour(w).name(), shown.mid(7));
            return;
        }
        QVERIFY(image->isVisible());
        const QStringList size = shown.mid(8).split(QLatin1Char('x'));
        // The label has the picture's own size, so these small pictures are not stretched.
        QCOMPARE(image->size(), QSize(size[0].toInt(), size[1].toInt()));
    }

    void cancelLeavesEverything()
    {
        testing::TestDrive drive;
        kartix* w = start();
        drive.write(shell::BackgroundChoiceFile, "0\r\n\r\n 255\r\n");
        QPointer<QWidget> bgr = open(w);
        // The option differs from the stored one, so a choice applied or saved too early would
        // show in the two checks at the end.
        clickOption(bgr, 17);
        testing::clickCopi(bgr, 1);
        QTRY_VERIFY(!bgr);
        QCOMPARE(drive.bytes(shell::BackgroundChoiceFile), QByteArray("0\r\n\r\n 255\r\n"));
        QVERIFY(!w->isBarOnly());
    }

    void cancelledColourDialogKeepsTheSwatch()
    {
        testing::TestDrive drive;
        kartix* w = start();
        drive.write(shell::BackgroundChoiceFile, "0\r\n\r\n 65280\r\n");
        QPointer<QWidget> bgr = open(w);
        // An empty optional stands for a dialog closed with Cancel. The swatch keeps the stored
        // 65280 = 256 * 255, pure green.
        platform::DialogScript::answerColour(std::nullopt);
        testing::clickButton(bgr, QStringLiteral("selcar"));
        QCOMPARE(swatch(bgr), QColor(0, 255, 0));
        // Choosing a colour ticks nothing.
        clickOption(bgr, 3);
        platform::DialogScript::answerColour(QColor(1, 2, 3));
        testing::clickButton(bgr, QStringLiteral("selcar"));
        QCOMPARE(ticked(bgr), QList<int>{3});
        QCOMPARE(swatch(bgr), QColor(1, 2, 3));
        QCOMPARE(bgr->findChild<QLabel*>(QStringLiteral("carattere"))->accessibleName(),
                 QStringLiteral("Colore dello sfondo: rosso 1, verde 2, blu 3"));
        // Cancelling again must keep the colour chosen before, not go back to the stored one: the
        // file gets 1 + 256 * 2 + 65536 * 3 = 197121.
        platform::DialogScript::answerColour(std::nullopt);
        testing::clickButton(bgr, QStringLiteral("selcar"));
        testing::clickCopi(bgr, 0);
        QCOMPARE(drive.bytes(shell::BackgroundChoiceFile), QByteArray("3\r\n\r\n 197121\r\n"));
    }

    void pictureFile_data()
    {
        QTest::addColumn<QString>("chosen");  // "-" cancelled
        QTest::addColumn<QString>("box");     // the path box afterwards
        QTest::addColumn<bool>("message");
        // The test creates none of these files: the path is judged by its text alone.
        QTest::newRow("bmp") << "/immagini/mare.bmp" << "/immagini/mare.bmp" << false;
        QTest::newRow("jpg, blanks") << "  /immagini/Lago.JPG " << "/immagini/Lago.JPG" << false;
        // Accepted although the file is a .txt: the kind is looked for in the whole path, not just
        // in its ending.
        QTest::newRow("bmp in a folder name") << "/BMP/nota.txt" << "/BMP/nota.txt" << false;
        // An unsuitable kind and a pattern with "*" are passed over without a message, and the box
        // keeps its old path.
        QTest::newRow("other kind") << "/immagini/mare.png" << "C:\\vecchia.bmp" << false;
        QTest::newRow("pattern") << "/immagini/*.bmp" << "C:\\vecchia.bmp" << false;
        QTest::newRow("cancelled") << "-" << "C:\\vecchia.bmp" << false;
        // The characters have no code in the code page of the file, so the path could not be
        // stored; this refusal is announced.
        QTest::newRow("not in the code page") << QString::fromUtf8("/immagini/\u65e5\u672c.jpg") << "C:\\vecchia.bmp"
                                              << true;
        // The path fills one line of the file. A break inside it would push the colour to a later
        // line.
        QTest::newRow("line break") << "/immagini/a\nb.jpg" << "C:\\vecchia.bmp" << true;
        QTest::newRow("accented") << QString::fromUtf8("/immagini/città.jpg") << QString::fromUtf8("/immagini/città.jpg")
                                  << false;
    }
    void pictureFile()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, box);
        QFETCH(bool, message);
        testing::TestDrive drive;
        kartix* w = start();
        drive.write(shell::BackgroundChoiceFile, "1\r\nC:\\vecchia.bmp\r\n 255\r\n");
        QWidget* bgr = open(w);
        if (chosen == QLatin1String("-"))
            platform::DialogScript::answerFileOpen(std::nullopt);
        else
            platform::DialogScript::answerFileOpen(chosen);
        testing::clickButton(bgr, QStringLiteral("Command1"));
        QCOMPARE(platform::DialogScript::take(), QStringList{QStringLiteral("file open")});
        QCOMPARE(pathBox(bgr), box);
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), message ? 1 : 0);
        if (message) {
            QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
            QVERIFY(shown[0].text.contains(QStringLiteral("caratteri")));
        }
        QCOMPARE(ticked(bgr), QList<int>{1});
    }

    void pathIsNotTyped()
    {
        testing::TestDrive drive;
        kartix* w = start();
        QWidget* bgr = open(w);
        bgr->activateWindow();
        // QApplication::focusWidget() answers for the active window, so the window has to be
        // active before the focus can be checked.
        QVERIFY(QTest::qWaitForWindowActive(bgr));
        auto* box = bgr->findChild<QLineEdit*>(QStringLiteral("Text1"));
        box->setFocus(Qt::MouseFocusReason);
        // The path box hands the focus on to the button that chooses a file. That may happen a
        // moment later, hence the repeated comparison.
        QTRY_COMPARE(QApplication::focusWidget(), bgr->findChild<QWidget*>(QStringLiteral("Command1")));
        QVERIFY(box->isReadOnly());
    }

    void unwritableFileIsReportedAndTheChoiceApplies()
    {
        testing::TestDrive drive;
        writePicture(drive.data(QStringLiteral("sfondo4.bmp")), 100, 50);
        kartix* w = start();
        // A folder of that name makes the write fail. It is created after the start, so the main
        // window has come up normally.
        QVERIFY(QDir().mkpath(drive.data(shell::BackgroundChoiceFile)));  // a folder in the file's place
        QPointer<QWidget> bgr = open(w);
        clickOption(bgr, 5);
        testing::clickCopi(bgr, 0);
        QTRY_VERIFY(!bgr);
        const auto shown = platform::MessageScript::take();
        // One critical message names the file, and the picture is applied all the same: a failed
        // save does not undo the choice.
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.contains(QStringLiteral("brivola.bgr")));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        auto* image = part<QLabel>(w, "Image1");
        QVERIFY(image->isVisible());
        QCOMPARE(image->size(), QSize(100, 50));
    }

    void enteringAndLeavingTheBarOnly()
    {
        testing::TestDrive drive;
        // Written before the start, unlike in most tests here, because the main window itself must
        // come up as the bar alone.
        drive.write(shell::BackgroundChoiceFile, "17\r\n\r\n 255\r\n");
        kartix* w = start();
        QVERIFY(w->isBarOnly());
        QWidget* archive = part(w, "selazienda0");
        QWidget* date = part(w, "datax");
        QWidget* user = part(w, "user0");
        user->show();  // as after a login by name
        // In the bar alone the boxes stand 120 units further left than in the maximised window,
        // before px converts the units.
        QCOMPARE(archive->x(), px(11385 - 120));

        // Confirming the bar alone again moves nothing.
        QPointer<QWidget> bgr = open(w);
        testing::clickCopi(bgr, 0);
        // The shift depends on a change of state. Applying it at each confirmation would move the
        // boxes another 120 to the left here.
        QCOMPARE(archive->x(), px(11385 - 120));
        QCOMPARE(user->x(), px(7530));

        // The colour: the window is maximised again and the boxes move back, the user box with them.
        bgr = open(w);
        clickOption(bgr, 0);
        testing::clickCopi(bgr, 0);
        QVERIFY(w->isMaximized());
        QCOMPARE(archive->x(), px(11385));
        QCOMPARE(date->x(), px(13725));
        QCOMPARE(user->x(), px(7530 + 120));
        QCOMPARE(cornerColour(w).name(), QStringLiteral("#ff0000"));

        // And into the bar alone from a maximised window.
        bgr = open(w);
        clickOption(bgr, 17);
        testing::clickCopi(bgr, 0);
        QVERIFY(w->isBarOnly());
        QCOMPARE(archive->x(), px(11385 - 120));
        QCOMPARE(user->x(), px(7530));
        QCOMPARE(part(w, "barra1")->width(), ScreenW);  // nothing else is laid out again
    }

    // The start and the confirmation treat the same picture differently: 1100 x 700 keeps its size
    // at the start, but confirming the unchanged choice stretches it over the window.
    void pictureBetweenTheMarginsIsStretchedWhenConfirmed()
    {
        testing::TestDrive drive;
        writePicture(drive.data(QStringLiteral("sfondo1.bmp")), 1100, 700);
        // Option 2 is the first built-in picture, "sfondo1.bmp". Both files must exist before the
        // start, which already shows the picture.
        drive.write(shell::BackgroundChoiceFile, "2\r\n\r\n 255\r\n");
        kartix* w = start();
        auto* image = part<QLabel>(w, "Image1");
        QVERIFY(!image->hasScaledContents());
        QCOMPARE(image->size(), QSize(1100, 700));
        QPointer<QWidget> bgr = open(w);
        testing::clickCopi(bgr, 0);
        QVERIFY(image->hasScaledContents());
        QCOMPARE(image->geometry(), QRect(0, 0, ScreenW, px(11520 - 400)));
    }

    void staysOpenAcrossItsOwnColourDialog()
    {
        testing::TestDrive drive;
        kartix* w = start();
        drive.write(shell::BackgroundChoiceFile, "0\r\n\r\n 255\r\n");
        QPointer<QWidget> bgr = open(w);
        bgr->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(bgr));

        // The real colour dialog: it becomes the active window, is answered, and the window stays.
        platform::DialogScript::disable();
        bool dialogWasActive = false;
        QTimer answer;
        answer.setInterval(10);
        // The click on "selcar" does not return while the real dialog is open, so a timer answers
        // from inside the dialog's event loop. It tries every 10 ms until the dialog is the active
        // window, the moment at which "zefbgr" could wrongly close.
        connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            if (!dialog || QApplication::activeWindow() != dialog)
                return;
            answer.stop();
            dialogWasActive = bgr && bgr->isVisible();
            dialog->setCurrentColor(QColor(0, 0, 255));
            dialog->accept();
        });
        answer.start();
        testing::clickButton(bgr, QStringLiteral("selcar"));
        platform::DialogScript::enable();
        QVERIFY(dialogWasActive);
        // Lets pending events run, so that a closing merely delayed by the dialog would show in
        // the next check.
        QTest::qWait(20);
        QVERIFY(bgr);
        QCOMPARE(swatch(bgr), QColor(0, 0, 255));

        // Its message boxes do not close it either.
        platform::DialogScript::answerFileOpen(QStringLiteral("/a\tb.jpg"));
        testing::clickButton(bgr, QStringLiteral("Command1"));
        QCOMPARE(platform::MessageScript::take().size(), 1);
        QVERIFY(bgr);

        // Another window of the program does: nothing is saved.
        bgr->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(bgr));
        w->activateWindow();
        QTRY_VERIFY(!bgr);
        QCOMPARE(drive.bytes(shell::BackgroundChoiceFile), QByteArray("0\r\n\r\n 255\r\n"));
        // The main window started without a file and still shows its first colour: neither the
        // stored red nor the blue chosen in the dialog was applied.
        QCOMPARE(cornerColour(w).name(), QStringLiteral("#6192de"));
    }
};

BRIVOLA_TEST_MAIN_ON_SCREEN(TestBackgroundChoice, 1024, 768)
#include "tst_zefbgr.moc"
