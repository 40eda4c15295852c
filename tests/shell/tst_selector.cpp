// The main window's archive selector: the selection window it opens, the archive it then opens, and its hint.
#include <QAbstractButton>
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "platform/Form.h"
#include "platform/RecordChannels.h"
#include "platform/WindowRegistry.h"
#include "shell/ShellWindows.h"
#include "shell/kartix.h"
#include "store/ArchiveStore.h"
#include "store/CurrentArchive.h"
#include "store/Globals.h"
#include "store/StoreFixtures.h"
#include "store/StoreWindows.h"
#include "support/TestSupport.h"
#include "ShellFixtures.h"

using platform::RecordChannels;
using platform::WindowRegistry::find;

namespace {

// The main window on a directory with archives 1 and 5; archive 001 is current.
kartix* start() { return testing::startOnDirectory({1, 5}, 10); }

// The label must exist under this name, as the pointer is used directly.
QString labelText(QWidget* w, const char* name) { return w->findChild<QLabel*>(QLatin1String(name))->text(); }

QAbstractButton* selector(QWidget* w) { return w->findChild<QAbstractButton*>(QStringLiteral("Image2")); }

// Sends a hover to the widget's centre, with no button held. The event is delivered synchronously,
// so its effect can be checked on the next line, and the real mouse pointer stays where it is.
void moveOver(QWidget* w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
}

}  // namespace

// A click on the selector returns only when the selection window has been answered. Each test
// therefore sets up a WhenShown callback before clicking, and the callback makes the choice from
// inside that wait. The main window is held in a QPointer, which turns null if the window is
// deleted.
class TestArchiveSelector : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        store::registerWindows();
        shell::registerWindows();
    }

    void choosingOpensTheArchive()
    {
        testing::TestDrive drive;
        QPointer<kartix> w = start();
        QVERIFY(labelText(w, "stabili").startsWith(QStringLiteral("001 ")));
        // Archive 005 starts without this file, yet after the choice the extra channel must be on
        // it.
        QVERIFY(!QFile::exists(drive.data(QStringLiteral("brv005.dte"))));

        // Rows count from zero, and the directory holds archives 1 and 5, so row 1 is archive 005.
        testing::WhenShown answer(QStringLiteral("zefselazi"), [](QWidget* s) {
            testing::clickRow(s->findChild<QTableWidget*>(QStringLiteral("elenco")), 1);
        });
        QTest::mouseClick(selector(w), Qt::LeftButton);
        QVERIFY(answer.seen());
        QVERIFY(!find(QStringLiteral("zefselazi")));
        // After a choice the shared result holds the archive number itself, not the row: 5 here,
        // where the row was 1.
        QCOMPARE(store::DialogResult, 5);
        QCOMPARE(store::CallMode, 0);
        // The caption is the three-digit number, a space and the name padded to 40 characters.
        // "Archivio 005" has 12, so 28 spaces follow.
        QCOMPARE(labelText(w, "stabili"), QStringLiteral("005 ") + QStringLiteral("Archivio 005").leftJustified(40));
        QCOMPARE(labelText(w, "Label2"), QStringLiteral("Gestione 005").leftJustified(30));
        // The four channels must move together. One left on brv001 would mix the files of two
        // archives.
        const QList<QPair<int, QString>> files{{store::CardChannel, "brv005.dat"},
                                               {store::SortIndexChannel, "brv005.srt"},
                                               {store::CardExtraChannel, "brv005.dte"},
                                               {store::HeaderChannel, "brv005.tot"}};
        for (const auto& [channel, file] : files)
            QVERIFY2(RecordChannels::path(channel).endsWith(file), qPrintable(RecordChannels::path(channel)));
        QCOMPARE(store::CurrentArchive::instance().openNumber(), QStringLiteral("005"));
        QVERIFY(RecordChannels::isOpen(store::DirectoryChannel));
    }

    void anotherWindowsAnswerDoesNotEndTheWait()
    {
        // While the selection window is open, "Crea nuovo schedario" is opened and left with "Annulla": its
        // answer must not end the selector's wait, so the later choice opens what the archive box names.
        testing::TestDrive drive;
        QPointer<kartix> w = start();
        // These two flags show whether the wait survived: the first is set once the outer click
        // returns, and the second records, after the cancel, that this had not yet happened.
        bool clickReturned = false;
        bool waitingAfterCancel = false;
        testing::WhenShown answer(QStringLiteral("zefselazi"), [&](QWidget* s) {
            w->findChild<QAction*>(QStringLiteral("t_cre"))->trigger();
            QWidget* creation = find(QStringLiteral("zefcrea"));
            QVERIFY(creation);
            testing::clickCopi(creation, 1);
            // "Annulla" leaves 1 in the same global the selector reads its answer from. Taken for
            // the selector's own answer, it would mean archive 001.
            QCOMPARE(store::DialogResult, 1);
            QPointer<QWidget> selection = s;
            // The delay lets the callback return and the event loop run, so a wait wrongly ended
            // by the cancel has time to show it before the row is clicked.
            QTimer::singleShot(50, [&, selection] {
                waitingAfterCancel = !clickReturned;
                // If the wait did end early the selection window may be gone. The guarded pointer
                // then skips the click, and the checks below report the failure.
                if (selection)
                    testing::clickRow(selection->findChild<QTableWidget*>(QStringLiteral("elenco")), 1);
            });
        });
        QTest::mouseClick(selector(w), Qt::LeftButton);
        clickReturned = true;
        QVERIFY(answer.seen());
        QTRY_VERIFY(!find(QStringLiteral("zefselazi")));
        QVERIFY(waitingAfterCancel);
        QVERIFY(!find(QStringLiteral("zefcrea")));
        QCOMPARE(store::DialogResult, 5);
        QVERIFY(labelText(w, "stabili").startsWith(QStringLiteral("005 Archivio 005")));
        QCOMPARE(store::CurrentArchive::instance().openNumber(), QStringLiteral("005"));
        for (int channel : {store::CardChannel, store::SortIndexChannel, store::CardExtraChannel, store::HeaderChannel})
            QVERIFY2(RecordChannels::path(channel).contains(QStringLiteral("brv005.")),
                     qPrintable(RecordChannels::path(channel)));
    }

    void secondClickWhileOpenIsAnsweredByTheSameChoice()
    {
        // A second click on the selector waits on the same window; its one answer ends both waits.
        testing::TestDrive drive;
        QPointer<kartix> w = start();
        int shown = 0;
        testing::WhenShown first(QStringLiteral("zefselazi"), [&](QWidget* s) {
            ++shown;
            QPointer<QWidget> selection = s;
            // Queued before the second click, because that click blocks until a row is chosen. The
            // timer fires inside the nested wait and makes the choice there.
            QTimer::singleShot(0, [&, selection] {
                if (selection)
                    testing::clickRow(selection->findChild<QTableWidget*>(QStringLiteral("elenco")), 1);
            });
            QTest::mouseClick(selector(w), Qt::LeftButton);  // returns once the row is chosen
            QCOMPARE(store::CurrentArchive::instance().openNumber(), QStringLiteral("005"));
        });
        QTest::mouseClick(selector(w), Qt::LeftButton);
        // The callback ran once, so the second click did not bring up another selection window.
        QCOMPARE(shown, 1);
        QVERIFY(labelText(w, "stabili").startsWith(QStringLiteral("005 ")));
        QCOMPARE(store::CurrentArchive::instance().openNumber(), QStringLiteral("005"));
        QVERIFY(RecordChannels::path(store::CardChannel).endsWith(QStringLiteral("brv005.dat")));
    }

    void leavingKeepsTheArchive_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Esci") << false;
        QTest::newRow("close box") << true;
    }
    void leavingKeepsTheArchive()
    {
        QFETCH(bool, closeBox);
        testing::TestDrive drive;
        QPointer<kartix> w = start();
        const QString stabili = labelText(w, "stabili");
        // Opening the archive again would bring its extension record up to date: it must stay as it is.
        auto ext = platform::getRecord<store::ArchiveDefinitionExt>(store::DirectoryExtChannel, 1);
        // Zero is planted in the record of archive 1. If leaving the window reopened the archive,
        // the marker would be rewritten and the check below would no longer find 0.
        ext.Marker = 0;
        platform::putRecord(store::DirectoryExtChannel, 1, ext);

        testing::WhenShown answer(QStringLiteral("zefselazi"), [closeBox](QWidget* s) {
            if (closeBox)
                s->close();
            else
                QTest::mouseClick(s->findChild<QAbstractButton*>(QStringLiteral("command3d2")), Qt::LeftButton);
        });
        QTest::mouseClick(selector(w), Qt::LeftButton);
        QVERIFY(answer.seen());
        // Zero means that nothing was chosen, for the button and the close box alike.
        QCOMPARE(store::DialogResult, 0);
        QCOMPARE(labelText(w, "stabili"), stabili);
        QCOMPARE(int(platform::getRecord<store::ArchiveDefinitionExt>(store::DirectoryExtChannel, 1).Marker), 0);
        QVERIFY(RecordChannels::path(store::CardChannel).endsWith(QStringLiteral("brv001.dat")));
        QVERIFY(RecordChannels::isOpen(store::HeaderChannel));
    }

    void hint()
    {
        testing::TestDrive drive;
        QPointer<kartix> w = start();
        QAbstractButton* image = selector(w);
        QCOMPARE(image->accessibleName(), QStringLiteral("Seleziona un diverso schedario"));
        auto* box = w->findChild<QFrame*>(QStringLiteral("Label"));
        auto* text = box->findChild<QLabel*>(QStringLiteral("llabel"));
        QWidget* bar = w->findChild<QWidget*>(QStringLiteral("barra1"));
        // The box stays hidden until it has a hint.
        QVERIFY(!box->isVisible());
        // The bar itself has no hint, so moving over it must not bring up an empty box.
        moveOver(bar);
        QVERIFY(!box->isVisible());

        moveOver(image);
        QVERIFY(box->isVisible());
        // The hint is the button's accessible name with one space on either side.
        QCOMPARE(text->text(), QStringLiteral(" Seleziona un diverso schedario "));
        QCOMPARE(text->textFormat(), Qt::PlainText);
        QWidget* archiveBox = w->findChild<QWidget*>(QStringLiteral("selazienda0"));
        // The box is placed using the width it had before the move, so that width is noted and the
        // pointer moved again to make the expected position computable.
        const int widthBefore = platform::widthTwips(box);
        moveOver(image);
        using platform::leftTwips;
        // The tolerance of 15 twips is one pixel at 96 dpi, which absorbs rounding. A bar 1500
        // twips high puts the top of the box at 1000.
        QVERIFY(qAbs(platform::topTwips(box) - (platform::heightTwips(bar) - 500)) <= 15);
        QVERIFY(qAbs(platform::widthTwips(box) - (platform::widthTwips(text) + 180)) <= 15);
        // With the image at 3000, an earlier width of 2500 and the archive box at 200, the left
        // edge is 3000 + 500 - 2500 + 200 = 1200.
        QVERIFY(qAbs(leftTwips(box) - (leftTwips(image) + 500 - widthBefore + leftTwips(archiveBox))) <= 15);
        // The label must be at least as wide as its text needs, or the hint would be cut off.
        QVERIFY(text->width() >= text->sizeHint().width());

        moveOver(bar);
        QVERIFY(!box->isVisible());
    }
};

QTEST_MAIN(TestArchiveSelector)
#include "tst_selector.moc"
