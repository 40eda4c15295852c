// The clock: fixed in tests, moved by whole days by the working date.
#include <QTest>

#include "platform/Clock.h"
#include "support/TestSupport.h"

using namespace platform;
using namespace Qt::StringLiterals;

// Checks the date arithmetic of the clock against a moment fixed by the test drive. Offsets are
// counted from that fixed moment, not added to each other, and the time of day stays put while the
// date moves.
class tst_clock : public QObject {
    Q_OBJECT

private slots:
    void clockIsFixedAndMovesByDays();
};

void tst_clock::clockIsFixedAndMovesByDays()
{
    testing::TestDrive drive;  // fixes the clock at 07/03/2004 09:30
    QCOMPARE(Clock::now(), QDateTime(QDate(2004, 3, 7), QTime(9, 30)));
    QCOMPARE(Clock::today(), QDate(2004, 3, 7));
    QCOMPARE(Clock::dateText(Clock::today()), u"07/03/2004"_s);

    Clock::setDayOffset(3);
    QCOMPARE(Clock::dayOffset(), qint64(3));
    QCOMPARE(Clock::today(), QDate(2004, 3, 10));
    QCOMPARE(Clock::now().time(), QTime(9, 30));

    Clock::setDayOffset(-7);
    QCOMPARE(Clock::today(), QDate(2004, 2, 29));  // a leap year
    // The offset of -7 outlives the new fixed time: 3 January less seven days is 27 December 2003.
    Clock::setFixed(QDateTime(QDate(2004, 1, 3), QTime(23, 59)));
    QCOMPARE(Clock::today(), QDate(2003, 12, 27));
    QCOMPARE(Clock::dateText(Clock::today()), u"27/12/2003"_s);
    Clock::setDayOffset(0);
}

QTEST_MAIN(tst_clock)
#include "tst_clock.moc"
