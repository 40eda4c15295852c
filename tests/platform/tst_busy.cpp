// Long work: the user's input is blocked, the program's own closes and the boxes of the work are not.
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <optional>

#include "PlatformFixtures.h"
#include "platform/Busy.h"
#include "platform/Messages.h"

using namespace platform;
using namespace Qt::StringLiterals;

class tst_busy : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void programCloseHappensWhileBusy();
    void busyBlocksInputButTheBoxOfTheWork();
};

void tst_busy::initTestCase()
{
    // No real message box may ever wait for a user here.
    MessageScript::enable();
}

void tst_busy::programCloseHappensWhileBusy()
{
    // Long work blocks the user's closes, never the closes the program asks for itself.
    ProbeForm form(u"occupata"_s);
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    {
        Busy busy;
        form.unload();
        Busy::repaintNow();
    }
    QVERIFY(!form.isVisible());
}

// While work is busy no click reaches a window, but a box the work raises (a printer that cannot start) can
// be answered: else the program would wait for an answer it cannot get.
void tst_busy::busyBlocksInputButTheBoxOfTheWork()
{
    QWidget window;
    auto* button = new QPushButton(u"Chiudi"_s, &window);
    int clicks = 0;
    connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    std::optional<Busy> busy(std::in_place);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 0);

    QDialog box(&window);
    auto* ok = new QPushButton(u"OK"_s, &box);
    connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    QTimer::singleShot(0, &box, [&] {
        QTest::mouseClick(button, Qt::LeftButton);  // the window behind stays closed to input
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    // Only so that a fault cannot hang the run: the work ends, and with it the blocking, before the box goes.
    QTimer::singleShot(30000, &box, [&] {
        busy.reset();
        box.reject();
    });
    QCOMPARE(box.exec(), int(QDialog::Accepted));
    QCOMPARE(clicks, 0);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 0);
    busy.reset();
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
}

QTEST_MAIN(tst_busy)
#include "tst_busy.moc"
