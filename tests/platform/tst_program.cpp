// The program's waits: until a condition or the program's end, and for one window's answer.
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "PlatformFixtures.h"
#include "platform/Messages.h"
#include "platform/Program.h"
#include "platform/RecordChannels.h"
#include "support/TestSupport.h"

using namespace platform;
using namespace Qt::StringLiterals;

class tst_program : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void waitUntilReturnsOnChange();
    void waitUntilReturnsOnEnd();
    void waitForAnswerEndsOnlyOnThatWindow_data();
    void waitForAnswerEndsOnlyOnThatWindow();
};

void tst_program::initTestCase()
{
    // No real message box may ever wait for a user here.
    MessageScript::enable();
}

void tst_program::waitUntilReturnsOnChange()
{
    testing::TestDrive drive;
    int value = 0;
    bool gaveUp = false;
    QTimer::singleShot(30, [&] { value = 1; });
    QObject giveUp;  // the time limit ends with the test: its locals are gone afterwards
    QTimer::singleShot(10000, &giveUp, [&] { gaveUp = true; });
    Program::waitUntil([&] { return value != 0 || gaveUp; });
    QVERIFY(!gaveUp);
    QCOMPARE(value, 1);
}

void tst_program::waitUntilReturnsOnEnd()
{
    testing::TestDrive drive;
    QVERIFY(RecordChannels::open(1, drive.data("a.dat"), 19));
    bool gaveUp = false;
    QTimer::singleShot(30, [] { Program::end(4); });
    QObject giveUp;  // the time limit ends with the test: its locals are gone afterwards
    QTimer::singleShot(10000, &giveUp, [&] { gaveUp = true; });
    Program::waitUntil([&] { return gaveUp; });
    QVERIFY(!gaveUp);
    QVERIFY(Program::ended());
    QCOMPARE(drive.endCode(), 4);
    QVERIFY(!RecordChannels::isOpen(1));  // the end closes every channel
}

void tst_program::waitForAnswerEndsOnlyOnThatWindow_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("expected");
    QTest::newRow("answer") << u"answer"_s << 7;
    QTest::newRow("answer 0") << u"zero"_s << 0;
    QTest::newRow("closed without answering") << u"close"_s << 0;
    QTest::newRow("destroyed without answering") << u"delete"_s << 0;
    QTest::newRow("answer, then close") << u"answer close"_s << 7;
}

void tst_program::waitForAnswerEndsOnlyOnThatWindow()
{
    QFETCH(QString, how);
    QFETCH(int, expected);
    testing::TestDrive drive;
    QPointer<ProbeForm> awaited = new ProbeForm(u"attesa"_s);
    QPointer<ProbeForm> other = new ProbeForm(u"altra"_s);
    awaited->show();
    other->show();
    QVERIFY(!awaited->awaited());

    bool otherAnswered = false, stillWaiting = false, gaveUp = false;
    QTimer::singleShot(10, [&] {
        // Another window's answer, and its closing, do not end the wait.
        other->giveAnswer(3);
        other->unload();
        otherAnswered = true;
    });
    QTimer::singleShot(60, [&] {
        stillWaiting = awaited && awaited->awaited();
        if (how == u"answer"_s || how == u"answer close"_s)
            awaited->giveAnswer(7);
        if (how == u"zero"_s)
            awaited->giveAnswer(0);
        if (how.endsWith(u"close"_s))
            awaited->close();
        if (how == u"delete"_s)
            delete awaited.data();
        if (awaited)
            awaited->giveAnswer(9);  // a second answer is not taken
    });
    QObject giveUp;  // the time limit ends with the test: its locals are gone afterwards
    QTimer::singleShot(10000, &giveUp, [&] { gaveUp = true; Program::end(1); });
    const int answer = Program::waitForAnswer(awaited);
    QVERIFY(!gaveUp);
    QVERIFY(otherAnswered);
    QVERIFY(stillWaiting);
    QCOMPARE(answer, expected);
    if (awaited) {
        QVERIFY(!awaited->awaited());
        QCOMPARE(awaited->answer(), expected);
        // A window that has answered answers a later wait at once.
        QCOMPARE(Program::waitForAnswer(awaited), expected);
        delete awaited.data();
    }
    QCOMPARE(Program::waitForAnswer(nullptr), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete other.data();
}

QTEST_MAIN(tst_program)
#include "tst_program.moc"
