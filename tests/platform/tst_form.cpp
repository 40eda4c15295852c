// Forms: geometry in twips, control array names, the close box that asks the form.
#include <QPointer>
#include <QTest>

#include "PlatformFixtures.h"
#include "platform/Form.h"
#include "platform/Messages.h"
#include "platform/WindowRegistry.h"
#include "support/TestSupport.h"

using namespace platform;
using namespace Qt::StringLiterals;

class tst_form : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void twipsToPixels_data();
    void twipsToPixels();
    void placesInTwips();
    void closeBoxAsksTheForm();
};

void tst_form::initTestCase()
{
    // No real message box may ever wait for a user here.
    MessageScript::enable();
}

// A pixel is 15 twips and the nearest pixel wins, on both sides of zero: 22 / 15 is 1.47 and gives
// 1, 23 / 15 is 1.53 and gives 2, -8 gives -1.
void tst_form::twipsToPixels_data()
{
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("pixels");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("15") << 15 << 1;
    QTest::newRow("7 rounds down") << 7 << 0;
    QTest::newRow("8 rounds up") << 8 << 1;
    QTest::newRow("22") << 22 << 1;
    QTest::newRow("23") << 23 << 2;
    QTest::newRow("1200") << 1200 << 80;
    QTest::newRow("-15") << -15 << -1;
    QTest::newRow("-7") << -7 << 0;
    QTest::newRow("-8") << -8 << -1;
}

void tst_form::twipsToPixels()
{
    QFETCH(int, twips);
    QFETCH(int, pixels);
    QCOMPARE(px(twips), pixels);
    // Only whole pixels survive the way back: 22 twips become 1 pixel, which is 15 twips again.
    // The call below is qualified because the local variable hides the function.
    if (twips % TwipsPerPixel == 0)
        QCOMPARE(platform::twips(pixels), twips);
}

void tst_form::placesInTwips()
{
    QWidget parent;
    QWidget child(&parent);
    // All four values are multiples of 15, so the twips read back below are exact: 150, 300, 1200
    // and 375 are 10, 20, 80 and 25 pixels.
    placeTwips(&child, 150, 300, 1200, 375);
    QCOMPARE(child.geometry(), QRect(10, 20, 80, 25));
    QCOMPARE(leftTwips(&child), 150);
    QCOMPARE(topTwips(&child), 300);
    QCOMPARE(widthTwips(&child), 1200);
    QCOMPARE(heightTwips(&child), 375);
    moveTwips(&child, -30, 45);
    QCOMPARE(child.pos(), QPoint(-2, 3));
    QCOMPARE(arrayName(u"copi"_s, 0), u"copi(0)"_s);
}

void tst_form::closeBoxAsksTheForm()
{
    testing::TestDrive drive;
    WindowRegistry::registerWindow(u"chiede"_s, [] { return new ProbeForm(u"chiede"_s); });
    auto* form = static_cast<ProbeForm*>(WindowRegistry::show(u"chiede"_s));
    QVERIFY(form);
    // Becomes null when the form is destroyed, which the raw pointer could not show.
    QPointer<Form> guard = form;

    form->refuseClose = true;
    QVERIFY(!form->close());
    QVERIFY(form->isVisible());
    QCOMPARE(WindowRegistry::find(u"chiede"_s), static_cast<Form*>(form));

    // refuseClose is still set here, so the form goes although it would refuse close().
    form->unload();  // the window's own buttons close it without asking
    QVERIFY(!form->isVisible());
    // Deferred deletes wait for an event loop, so they are delivered by hand; the form must not be
    // touched after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
}

QTEST_MAIN(tst_form)
#include "tst_form.moc"
