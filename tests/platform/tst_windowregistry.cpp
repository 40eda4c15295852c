// The window registry: one window of a name at a time, built anew once closed.
#include <QPointer>
#include <QTest>

#include "PlatformFixtures.h"
#include "platform/Messages.h"
#include "platform/WindowRegistry.h"
#include "support/TestSupport.h"

using namespace platform;
using namespace Qt::StringLiterals;

class tst_windowregistry : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void registryShowsEachWindowOnce();
};

void tst_windowregistry::initTestCase()
{
    // No real message box may ever wait for a user here.
    MessageScript::enable();
}

void tst_windowregistry::registryShowsEachWindowOnce()
{
    testing::TestDrive drive;
    ProbeForm::loads = 0;
    WindowRegistry::registerWindow(u"prova"_s, [] { return new ProbeForm(u"prova"_s); });
    QVERIFY(WindowRegistry::isRegistered(u"prova"_s));

    QPointer<Form> first = WindowRegistry::show(u"prova"_s);
    QVERIFY(first);
    QCOMPARE(first->objectName(), u"prova"_s);
    QVERIFY(first->isVisible());
    QCOMPARE(ProbeForm::loads, 1);

    QCOMPARE(WindowRegistry::show(u"prova"_s), first.data());
    QCOMPARE(ProbeForm::loads, 1);
    QCOMPARE(WindowRegistry::find(u"prova"_s), first.data());

    QVERIFY(!WindowRegistry::isRegistered(u"nessuna"_s));
    QCOMPARE(WindowRegistry::show(u"nessuna"_s), nullptr);
    QCOMPARE(WindowRegistry::find(u"nessuna"_s), nullptr);

    // Once closed, the window is gone and the next show builds and loads a new one.
    first->unload();
    QCOMPARE(WindowRegistry::find(u"prova"_s), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    Form* second = WindowRegistry::show(u"prova"_s);
    QVERIFY(second);
    QVERIFY(second->isVisible());
    QCOMPARE(ProbeForm::loads, 2);

    WindowRegistry::closeAll();
    QCOMPARE(WindowRegistry::find(u"prova"_s), nullptr);
}

QTEST_MAIN(tst_windowregistry)
#include "tst_windowregistry.moc"
