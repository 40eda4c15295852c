#pragma once
// "Today" for the whole program. The working date moves the program's clock by whole days, never the
// computer's; tests fix the clock.
#include <QDate>
#include <QDateTime>

namespace platform::Clock {

QDateTime now();
QDate today();
void setDayOffset(qint64 days);
qint64 dayOffset();
// Fixes the computer's time as seen by the program (tests); an invalid value returns to the real time.
void setFixed(const QDateTime& when);
// "dd/mm/yyyy"
QString dateText(const QDate& d);

}  // namespace platform::Clock
