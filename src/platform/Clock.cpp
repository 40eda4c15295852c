/*
 * Date and time both come from one base, real or fixed, shifted by the stored days.
 */
#include "Clock.h"

namespace platform::Clock {
namespace {
qint64 g_offset = 0;
QDateTime g_fixed;
}  // namespace

QDateTime now()
{
    const QDateTime base = g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime();
    // A fixed time shifts too: 30 January with offset 2 gives 1 February.
    return base.addDays(g_offset);
}

QDate today() { return now().date(); }
// Replaces the previous offset; calls don't add up.
void setDayOffset(qint64 days) { g_offset = days; }
qint64 dayOffset() { return g_offset; }
void setFixed(const QDateTime& when) { g_fixed = when; }
QString dateText(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

}  // namespace platform::Clock
