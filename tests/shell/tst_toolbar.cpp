// The toolbar of the main window: its table, its keys laid out on the bar, their hints, their press effect
// and their actions, and the information box one of them opens.
#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTest>

#include "../store/StoreFixtures.h"
#include "exchange/ExchangeWindows.h"
#include "platform/Dialogs.h"
#include "platform/Form.h"
#include "platform/Shell.h"
#include "platform/WindowRegistry.h"
#include "shell/ShellWindows.h"
#include "shell/ToolbarTable.h"
#include "shell/kartix.h"
#include "store/Globals.h"
#include "store/StoreWindows.h"
#include "support/TestSupport.h"
#include "ShellFixtures.h"

using platform::px;
using platform::WindowRegistry::find;

namespace {

// Opens the main window and empties the message record, so that what a test later takes from the
// record comes from its own clicks and keys; tests that expect exactly one message rely on this. A
// test with its own toolbar table writes the file before calling this.
kartix* start()
{
    kartix* w = testing::startOnDirectory();
    platform::MessageScript::clear();
    return w;
}

// Finds element e of the control array by its object name. It gives null when there is no such
// element, and the callers use the result unchecked, so e has to stay within the 16 elements, 0 to
// 15.
QAbstractButton* key(QWidget* w, int e)
{
    return w->findChild<QAbstractButton*>(platform::arrayName(QStringLiteral("bottoni1"), e));
}

// The left edges, in twips, of the keys now visible, in element order. Hidden elements are
// skipped, so the length of the list is also the number of keys on the bar; comparing it with the
// expected list checks count and places at once.
QList<int> shownLefts(QWidget* w)
{
    QList<int> lefts;
    for (int e = 0; e < 16; ++e)
        if (key(w, e)->isVisible())
            lefts << platform::leftTwips(key(w, e));
    return lefts;
}

// A table of 30 rows, four lines each; `rows` gives picture, hint and key of the first rows.
QByteArray table(const QList<QStringList>& rows, int lines = 120)
{
    // `lines` cuts the file short and must not exceed 120, the 30 rows by four lines built here; a
    // larger value would read past the end of the list. Each given row needs its three strings,
    // and rows after the thirtieth are ignored.
    QStringList all;
    for (int r = 0; r < 30; ++r) {
        const QStringList row = r < rows.size() ? rows[r] : QStringList{QString(), QString(), QString()};
        all << row[0] << row[1] << row[2] << QStringLiteral("riservato");
    }
    // Lines are written as Latin-1 and end in CR LF, the last one too.
    QByteArray bytes;
    for (int i = 0; i < lines; ++i)
        bytes += all[i].toLatin1() + "\r\n";
    return bytes;
}

// Sends the move straight to the widget, without moving the real pointer, and returns once it has
// been handled, so a caller can check the hint on the next line. A negative x, as in the default,
// means the centre of the widget.
void moveOver(QWidget* w, QPointF at = QPointF(-1, -1))
{
    if (at.x() < 0)
        at = QPointF(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
}

// The built-in icon e as a key of that size draws it.
QImage iconAsDrawn(int e, QSize size)
{
    // Same image format and same transparent ground as picture(), so that the two images can be
    // compared as wholes. The smooth scaling has to match the way the key paints itself, or the
    // comparison fails on the edges of the drawing.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap icon = shell::toolbarIcon(e);
    p.drawPixmap(QRectF(QPointF(0, 0), QSizeF(size)), icon, QRectF(icon.rect()));
    return image;
}

// Renders the widget without its window background: the flags leave out DrawWindowBackground, so
// pixels the key does not paint stay transparent. customTable relies on that to tell a key without
// a picture by alpha 0.
QImage picture(QWidget* w)
{
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// In element order: entry e is the accessible name of key e when the built-in table is in use. The
// hint box shows the same text with a blank at each side and, where the action has a shortcut, the
// shortcut in brackets.
const QString DefaultHints[10] = {"Informazioni", "Guida in linea", "Dettaglio ultimi aggiornamento",
                                  "Copie di backup", "Ripristino copie di backup", "Calcolatrice",
                                  "Imposta stampante", "Scarica aggiornamenti disponibili",
                                  "Invia messaggio al centro assistenza ZEF", "Fine lavoro"};

}  // namespace

// Each test that needs the window makes a test drive first, writes its files there, calls start(),
// acts on the keys and then takes what was recorded: messages, dialogs, things opened. layOut and
// rowsWithoutKeysTakeNoRoom need no window, as they call the layout function directly and compare
// twips.
class TestToolbar : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other tests, so the windows registered here serve them
    // all.
    void initTestCase()
    {
        store::registerWindows();
        exchange::registerWindows();
        shell::registerWindows();
    }

    void defaultKeys_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("no table") << QByteArray();
        // One line short of the 120 of a full table. Its first row is well formed, yet the test
        // expects the ten built-in keys and no trace of "Mio": a short file is refused whole, not
        // read as far as it goes.
        QTest::newRow("119 lines") << table({{"*", "Mio", "*fine"}}, 119);
        QTest::newRow("empty file") << QByteArray("");
    }
    void defaultKeys()
    {
        QFETCH(QByteArray, file);
        testing::TestDrive drive;
        // A null array means that no file is written, an empty one that a file of no bytes is;
        // isNull() tells them apart where isEmpty() would not.
        if (!file.isNull())
            drive.write(shell::ToolbarTableFile, file);
        kartix* w = start();
        QCOMPARE(shownLefts(w), QList<int>({120, 720, 1320, 1920, 2520, 3120, 3720, 4320, 4920, 5520}));
        // The window gives the focus to its first key, which shows it by its frame; the pictures without it.
        QCOMPARE(w->focusWidget(), key(w, 0));
        key(w, 0)->clearFocus();
        for (int e = 0; e < 10; ++e) {
            QCOMPARE(key(w, e)->accessibleName(), DefaultHints[e]);
            // Keys stand 600 twips apart from 120 on and are 480 wide, which leaves 120 between
            // them: key 3 has its left edge at 120 + 600 * 3 = 1920.
            QCOMPARE(key(w, e)->geometry(), QRect(px(120 + 600 * e), px(180), px(480), px(480)));
            QCOMPARE(picture(key(w, e)), iconAsDrawn(e, key(w, e)->size()));
        }
        QVERIFY(!key(w, 10)->isVisible());
        // The k-th key has an icon of its own.
        for (int e = 1; e < 10; ++e)
            QVERIFY(shell::toolbarIcon(e).toImage() != shell::toolbarIcon(e - 1).toImage());
        // Past the ten keys of the built-in table the icons are no longer distinct: elements 11 to
        // 15 give the same image as element 10.
        for (int e = 11; e < 16; ++e)
            QCOMPARE(shell::toolbarIcon(e).toImage(), shell::toolbarIcon(10).toImage());
    }

    // Five rows make four keys, because the key of the second row is blank. Elements 0, 1, 2, 3
    // stand for rows 0, 2, 3, 4, counted from 0, and the checks below go by element.
    void customTable()
    {
        testing::TestDrive drive;
        // Maps drive C to a folder of the test drive for as long as start() runs, so that the
        // table's C:\Icone\VERDE.BMP finds c/icone/verde.bmp although the case differs.
        qputenv("BRIVOLA_DRIVES", QByteArray("C=") + QFile::encodeName(drive.root() + QStringLiteral("/c")));
        QVERIFY(QDir().mkpath(drive.root() + QStringLiteral("/c/icone")));
        QImage own(32, 32, QImage::Format_RGB32);
        own.fill(QColor(10, 200, 30));
        QVERIFY(own.save(drive.root() + QStringLiteral("/c/icone/verde.bmp"), "BMP"));
        drive.write(shell::ToolbarTableFile, table({{"C:\\Icone\\VERDE.BMP", "Il mio tasto", "*info"},
                                                    {"*", "Senza azione", "   "},
                                                    {"", "Invisibile", " *fine "},
                                                    {"C:\\Icone\\manca.bmp", "Stampante", "*print"},
                                                    {"C:\\Icone\\tubo.bmp", "Backup", "*backup"}}));
        testing::UnwrittenFifo fifo(drive.root() + QStringLiteral("/c/icone/tubo.bmp"));
        kartix* w = start();
        qunsetenv("BRIVOLA_DRIVES");
        QVERIFY(!fifo.heldAReader());  // a FIFO named as a picture is not waited on
        QCOMPARE(shownLefts(w), QList<int>({120, 720, 1320, 1920}));
        // The picture of this key is the FIFO, so the built-in icon takes its place. The icon goes
        // by element, not by row: row 4 is drawn with icon 3, and below row 3, whose file does not
        // exist, with icon 2.
        QCOMPARE(picture(key(w, 3)), iconAsDrawn(3, key(w, 3)->size()));
        // A key of 480 twips is 32 pixels wide at 15 twips a pixel, so (16, 16) is at its middle.
        QCOMPARE(picture(key(w, 0)).pixelColor(16, 16), QColor(10, 200, 30));  // the file's picture
        QVERIFY(picture(key(w, 1)).pixelColor(16, 16).alpha() == 0);             // no picture
        QCOMPARE(picture(key(w, 2)), iconAsDrawn(2, key(w, 2)->size()));  // a picture that does not load

        // The second key stands for row 3: its hint and its action.
        auto* hint = w->findChild<QFrame*>(QStringLiteral("Label"));
        auto* text = w->findChild<QLabel*>(QStringLiteral("llabel"));
        moveOver(key(w, 1));
        QVERIFY(hint->isVisible());
        QCOMPARE(text->text(), QStringLiteral(" Invisibile "));
        // The answer is set before the click because the question is put and answered while the
        // click is being handled. With No the program must go on, which the last check of this
        // test confirms.
        platform::MessageScript::answer(platform::Answer::No);
        QTest::mouseClick(key(w, 1), Qt::LeftButton);
        // A click also takes the hint away, though the mouse is still over the key.
        QVERIFY(!hint->isVisible());
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Sei proprio sicuro?"));
        QCOMPARE(shown[0].title, QStringLiteral("Fine lavoro"));
        QVERIFY(!drive.ended());
    }

    // The key of row 1 clicked: W a window, Q the question of the end of work, P the printer set-up, N no
    // archive, "na: caption" not available yet, "open: name" a document or address handed to the desktop,
    // "run: code" the assistance program started with its code, a message's text, "-" nothing at all.
    void keys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("info") << "*info" << "W zefabout";
        QTest::newRow("info with blanks") << "  *info  " << "W zefabout";
        // Blanks around a key are ignored, as the row above shows, but case counts: "*INFO" and
        // "*Info" get a button that does nothing.
        QTest::newRow("info in capitals") << "*INFO" << "-";
        QTest::newRow("info capitalised") << "*Info" << "-";
        QTest::newRow("end of work") << "*fine" << "Q";
        QTest::newRow("printer") << "*print" << "P";
        QTest::newRow("backup") << "*backup" << "W zefabak";
        QTest::newRow("restore") << "*restore" << "W zefarip";
        QTest::newRow("guide") << "*help1" << "open: brivola1.pdf";
        QTest::newRow("update notes") << "*help2" << "open: brv_agg1.pdf";
        QTest::newRow("calculator, none on the system")
            << "*calcolatrice" << QStringLiteral("Non è possibile eseguire questa applicazione: errore 2");
        QTest::newRow("dispo is function 1") << "*dispo" << "run: SCH001";
        QTest::newRow("internet is function 2") << "*internet" << "run: SCH011";
        QTest::newRow("richagg is function 3") << "*richagg" << "run: SCH007";
        QTest::newRow("mail is function 4") << "*mail" << "run: SCH008";
        QTest::newRow("mailarc is function 5") << "*mailarc" << "run: SCH002";
        QTest::newRow("sito is function 6") << "*sito" << "open: http://127.0.0.1:9/";
        QTest::newRow("posta is function 7") << "*posta" << "run: SCH009";
        QTest::newRow("agg") << "*agg" << "-";
        QTest::newRow("star") << "*" << "-";
        QTest::newRow("unknown") << "calc" << "-";
    }
    void keys()
    {
        QFETCH(QString, key);
        QFETCH(QString, outcome);
        testing::TestDrive drive;
        drive.write(shell::ToolbarTableFile, table({{"*", "Tasto", key}}));
        drive.write(QStringLiteral("brivola1.pdf"), "%PDF-1.4 guida");
        drive.write(QStringLiteral("brv_agg1.pdf"), "%PDF-1.4 novita");
        testing::installAssistanceStandIn();
        kartix* w = start();
        // Holds for every row of the data, also for "*" and "calc", which run nothing: a row takes
        // a button as soon as its key is not blank, whether or not the key is known.
        QCOMPARE(shownLefts(w), QList<int>({120}));
        // PATH is put back right after the click, before any check can leave the test early and
        // hand the changed value on to later rows.
        const QByteArray path = qgetenv("PATH");
        if (key == QLatin1String("*calcolatrice"))
            qputenv("PATH", QFile::encodeName(drive.root()));  // no calculator there
        qputenv("BRIVOLA_BULLETIN_URL", "http://127.0.0.1:9");
        // The fetched string `key` hides the function of that name, hence the leading `::`.
        QTest::mouseClick(::key(w, 0), Qt::LeftButton);
        qputenv("PATH", path);
        qunsetenv("BRIVOLA_BULLETIN_URL");
        QString seen = QStringLiteral("-");
        // Messages and opened items are taken before the chain below, so both records are emptied
        // whichever branch is chosen. The order of the branches matters: a window found wins over
        // a dialog, a dialog over a message, and the messages with a code of their own (Q, na) are
        // tried before the plain text.
        const auto shown = platform::MessageScript::take();
        const QStringList opened = platform::Shell::Script::take();
        if (find(QStringLiteral("zefabout")))
            seen = QStringLiteral("W zefabout");
        else if (find(QStringLiteral("zefabak")))
            seen = QStringLiteral("W zefabak");
        else if (find(QStringLiteral("zefarip")))
            seen = QStringLiteral("W zefarip");
        else if (!platform::DialogScript::take().isEmpty())
            seen = QStringLiteral("P");
        else if (!shown.isEmpty() && shown[0].text == QLatin1String("Sei proprio sicuro?"))
            seen = QStringLiteral("Q");
        else if (!shown.isEmpty() && shown[0].text.startsWith(QLatin1String("La funzione \"")))
            seen = QStringLiteral("na: ") + shown[0].text.section(QLatin1Char('"'), 1, 1);
        else if (!shown.isEmpty())
            seen = shown[0].text;
        else if (!opened.isEmpty())
            seen = QStringLiteral("open: ") + (opened[0].startsWith(u'/') ? QFileInfo(opened[0]).fileName() : opened[0]);
        else if (platform::Shell::isRunning(QStringLiteral("brvxass")) || !testing::assistanceArguments().isEmpty()) {
            // The assistance program is a process of its own and may be running before its
            // arguments can be read, so the test waits for them. The condition above also accepts
            // arguments already there, in case the process has ended by then.
            QTRY_VERIFY(!testing::assistanceArguments().isEmpty());
            seen = QStringLiteral("run: ") + QString::fromLatin1(testing::assistanceArguments().trimmed());
        }
        QCOMPARE(seen, outcome);
        QCOMPARE(drive.ended(), key == QLatin1String("*dispo"));  // it ends the program once started
        // Waits for the process to end, or the next row would find it running and take it for its
        // own outcome.
        QTRY_VERIFY(!platform::Shell::isRunning(QStringLiteral("brvxass")));
    }

    // The actions only the toolbar offers have keys of their own, also when the table gives them no button;
    // a key reached by Tab shows its hint with its keys.
    void shortcuts_data()
    {
        QTest::addColumn<QKeyCombination>("keys");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("F1 guide") << QKeyCombination(Qt::Key_F1) << "open: brivola1.pdf";
        QTest::newRow("Maiusc+F1 information") << QKeyCombination(Qt::ShiftModifier, Qt::Key_F1) << "W zefabout";
        QTest::newRow("Ctrl+F1 update notes") << QKeyCombination(Qt::ControlModifier, Qt::Key_F1) << "open: brv_agg1.pdf";
        QTest::newRow("F12 calculator")
            << QKeyCombination(Qt::Key_F12) << QStringLiteral("Non è possibile eseguire questa applicazione: errore 2");
    }
    void shortcuts()
    {
        QFETCH(QKeyCombination, keys);
        QFETCH(QString, outcome);
        testing::TestDrive drive;
        // The table's single button is the end of work, so none of the four actions tried here has
        // a button on the bar.
        drive.write(shell::ToolbarTableFile, table({{"*", "Fine lavoro", "*fine"}}));
        drive.write(QStringLiteral("brivola1.pdf"), "%PDF-1.4 guida");
        drive.write(QStringLiteral("brv_agg1.pdf"), "%PDF-1.4 novita");
        kartix* w = start();
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // window is activated before the key is sent.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(drive.root()));  // no calculator there
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, keys.key(), keys.keyboardModifiers());
        qputenv("PATH", path);
        const auto shown = platform::MessageScript::take();
        const QStringList opened = platform::Shell::Script::take();
        QString seen = QStringLiteral("-");
        if (find(QStringLiteral("zefabout")))
            seen = QStringLiteral("W zefabout");
        else if (!shown.isEmpty())
            seen = shown[0].text;
        else if (!opened.isEmpty())
            seen = QStringLiteral("open: ") + QFileInfo(opened[0]).fileName();
        QCOMPARE(seen, outcome);
    }
    // The keys are stops of Tab, left to right; one reached shows its hint with its keys, and Space or Enter
    // press it.
    void keysByKeyboard_data()
    {
        QTest::addColumn<int>("press");
        QTest::newRow("Spazio") << int(Qt::Key_Space);
        QTest::newRow("Invio") << int(Qt::Key_Return);
    }
    void keysByKeyboard()
    {
        QFETCH(int, press);
        testing::TestDrive drive;
        kartix* w = start();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QList<int> reached;
        if (QApplication::focusWidget() == key(w, 0))
            reached << 0;  // where the window puts the focus
        // 40 presses are more than the ten keys need, as Tab also stops at the window's other
        // controls. A key is noted the first time it gets the focus, so coming round again adds
        // nothing and the list keeps the order of first arrival.
        for (int k = 0; k < 40; ++k) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_Tab);
            for (int e = 0; e < 10; ++e)
                if (QApplication::focusWidget() == key(w, e) && !reached.contains(e))
                    reached << e;
        }
        QCOMPARE(reached, QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        // Giving the focus with the Tab reason stands for arriving by Tab, without counting
        // presses to the third key.
        key(w, 2)->setFocus(Qt::TabFocusReason);
        QVERIFY(w->findChild<QFrame*>(QStringLiteral("Label"))->isVisible());
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("llabel"))->text(), QStringLiteral(" Dettaglio ultimi aggiornamento (Ctrl+F1) "));
        QCOMPARE(key(w, 0)->accessibleDescription(), QStringLiteral("Informazioni (Maiusc+F1)"));
        key(w, 0)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(key(w, 0), Qt::Key(press));
        QTRY_VERIFY(find(QStringLiteral("zefabout")));
    }

    void backupAndRestoreNeedAnArchive()
    {
        testing::TestDrive drive;
        drive.write(shell::ToolbarTableFile, table({{"*", "Copie", "*backup"}, {"*", "Ripristino", "*restore"}}));
        kartix* w = start();
        // Set after start(), as number "000" makes the program see no archive selected. Without
        // this step the same two actions open their windows, as keys() checks.
        store::CurrentArchive::instance().SetArchiveLabels(QStringLiteral("000"), QString(), QString());
        for (int e : {0, 1}) {
            QTest::mouseClick(key(w, e), Qt::LeftButton);
            // Taken inside the loop, so that the count of one holds for each key by itself.
            const auto shown = platform::MessageScript::take();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].text, QStringLiteral("Nessun archivio selezionato"));
            QCOMPARE(shown[0].icon, platform::Icon::Critical);
        }
    }

    void hintsFollowTheMouse()
    {
        testing::TestDrive drive;
        kartix* w = start();
        auto* hint = w->findChild<QFrame*>(QStringLiteral("Label"));
        auto* text = w->findChild<QLabel*>(QStringLiteral("llabel"));
        moveOver(key(w, 2));
        QVERIFY(hint->isVisible());
        QCOMPARE(text->text(), QStringLiteral(" Dettaglio ultimi aggiornamento (Ctrl+F1) "));  // with its keys
        QCOMPARE(text->textFormat(), Qt::PlainText);
        // The key's left edge, 1320, plus 240, half the width of a key: the hint starts under the
        // middle of its key. For the next key it is 1920 + 240.
        QCOMPARE(hint->pos(), QPoint(px(1320 + 240), px(1200 - 500)));
        QCOMPARE(hint->width(), text->width() + px(180));
        // The label must be at least as wide as its text asks, or the hint would be cut.
        QVERIFY(text->width() >= text->sizeHint().width());

        // Within the same key nothing is drawn again; onto the next one the hint follows.
        text->setText(QStringLiteral("segno"));
        moveOver(key(w, 2), QPointF(3, 3));
        QCOMPARE(text->text(), QStringLiteral("segno"));
        moveOver(key(w, 3));
        QCOMPARE(text->text(), QStringLiteral(" Copie di backup "));
        QCOMPARE(hint->x(), px(1920 + 240));

        moveOver(w->findChild<QWidget*>(QStringLiteral("barra1")));
        QVERIFY(!hint->isVisible());
        // Back onto the key the mouse was on last. The hint has to come up again, so leaving for
        // the bar must also forget which key was hinted; otherwise this would count as a move
        // within the same key.
        moveOver(key(w, 3));
        QVERIFY(hint->isVisible());
    }

    // The right button shows the effect by itself: the key goes down by 10 twips while held and
    // comes back on release, and no action is run that could open a window.
    void pressEffect()
    {
        testing::TestDrive drive;
        kartix* w = start();
        QAbstractButton* k = key(w, 4);
        QTest::mousePress(k, Qt::RightButton);
        QCOMPARE(k->y(), px(190));
        QTest::mouseRelease(k, Qt::RightButton);
        QCOMPARE(k->y(), px(180));
        QVERIFY(platform::MessageScript::take().isEmpty());  // the right button runs nothing
    }

    void layOut_data()
    {
        QTest::addColumn<int>("keyed");  // rows 1..keyed carry a key
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("lastLeft");
        // A bar of 15360 twips: the archive box at 11385, the user box at 7530.
        QTest::newRow("user box shown") << 20 << 7530 << 12 << 6720;
        // There would be room for more here, as a seventeenth key would start at 9720; the sixteen
        // elements of the bar set the bound, with the last at 120 + 15 * 600 = 9120.
        QTest::newRow("archive box") << 20 << 11385 << 16 << 9120;
        QTest::newRow("seventeen rows, room for them") << 17 << 20000 << 16 << 9120;
        // This row and the next fix the bound: the second key, at 720, is laid out when 720 + 600
        // = 1320 is below the limit, so 1320 leaves it out and 1321 lets it in.
        QTest::newRow("exactly no room") << 3 << 1320 << 1 << 120;
        QTest::newRow("room for the second") << 3 << 1321 << 2 << 720;
    }
    void layOut()
    {
        QFETCH(int, keyed);
        QFETCH(int, limit);
        QFETCH(int, buttons);
        QFETCH(int, lastLeft);
        shell::ToolbarTable t;
        // The keyed rows follow each other from the first without gaps, which is why element and
        // row must both equal i below; rowsWithoutKeysTakeNoRoom covers the gaps.
        for (int r = 0; r < keyed; ++r)
            t[r].key = QStringLiteral("*info");
        const auto laid = shell::layOutToolbar(t, limit);
        QCOMPARE(int(laid.size()), buttons);
        QCOMPARE(laid.back().left, lastLeft);
        for (int i = 0; i < int(laid.size()); ++i) {
            QCOMPARE(laid[i].element, i);
            QCOMPARE(laid[i].row, i);
        }
    }

    // Rows 0, 2 and 29 become elements 0, 1 and 2 side by side: row 2 stands at 720, the second
    // place, not at the third. The last row of the table counts like the others.
    void rowsWithoutKeysTakeNoRoom()
    {
        shell::ToolbarTable t;
        t[0].key = QStringLiteral("*info");
        t[2].key = QStringLiteral(" *fine");
        t[29].key = QStringLiteral("*print");
        const auto laid = shell::layOutToolbar(t, 11385);
        QCOMPARE(int(laid.size()), 3);
        QCOMPARE(laid[1].row, 2);
        QCOMPARE(laid[1].left, 720);
        QCOMPARE(laid[2].row, 29);
        QCOMPARE(laid[2].element, 2);
    }

    void informationBox()
    {
        testing::TestDrive drive;
        kartix* w = start();
        // The box shows this parameter, not the constant, in Label2(5); the end of the test
        // empties it to see the line follow.
        QCOMPARE(store::ProgramParameters[14], store::VersionText);
        QTest::mouseClick(key(w, 0), Qt::LeftButton);
        // A QPointer becomes null when the window is destroyed, which is how the test sees below
        // that the close button really deletes the box. The lambda holds it by reference and so
        // reads the new box once `about` is set again.
        QPointer<QWidget> about = find(QStringLiteral("zefabout"));
        QVERIFY(about);
        QCOMPARE(about->windowTitle(), QStringLiteral("Informazioni"));
        const auto label = [&about](const QString& name) { return about->findChild<QLabel*>(name)->text(); };
        QCOMPARE(label(QStringLiteral("Label2(0)")), QStringLiteral("Cartalume"));
        QCOMPARE(label(QStringLiteral("xx_versione")), QStringLiteral("Ver. 13.1.1"));
        QCOMPARE(label(QStringLiteral("Label2(5)")), store::VersionText);
        // Centred on the screen.
        const QRect screen = about->screen()->geometry();
        // One pixel of difference is allowed for the rounding when the free space is halved.
        QVERIFY(qAbs(about->x() - (screen.width() - about->width()) / 2) <= 1);
        QVERIFY(qAbs(about->y() - (screen.height() - about->height()) / 2) <= 1);

        // Shown again while open: brought to the front, not loaded again.
        about->findChild<QLabel*>(QStringLiteral("Label2(5)"))->setText(QStringLiteral("segno"));
        // The marker written into the label survives the second click only if the open box is
        // reused; a box loaded again would show the version text.
        QTest::mouseClick(key(w, 0), Qt::LeftButton);
        QCOMPARE(find(QStringLiteral("zefabout")), about.data());
        QCOMPARE(label(QStringLiteral("Label2(5)")), QStringLiteral("segno"));

        testing::clickButton(about, QStringLiteral("b_fine"));
        QTRY_VERIFY(!about);

        // An empty version text leaves its line empty; the version label stays.
        store::ProgramParameters[14].clear();
        QTest::mouseClick(key(w, 0), Qt::LeftButton);
        about = find(QStringLiteral("zefabout"));
        QCOMPARE(label(QStringLiteral("Label2(5)")), QString());
        QCOMPARE(label(QStringLiteral("xx_versione")), QStringLiteral("Ver. 13.1.1"));
    }
};

// The screen is 1024 pixels wide, 15360 twips at 15 twips a pixel: the width of the bar that
// layOut_data takes its limits from.
BRIVOLA_TEST_MAIN_ON_SCREEN(TestToolbar, 1024, 768)
#include "tst_toolbar.moc"
