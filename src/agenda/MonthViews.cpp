/*
 * Works out texts and calendar cells from a shown date and the month index. Dates are cut by
 * character position: the shown date is "dd/mm/yyyy", the index entries hold "yyyymmdd". The list
 * turns each entry's bytes into one row of texts; the calendar first marks the days that have
 * entries, then lays the days out from the weekday of the 1st. Both get that weekday from the same
 * lookup by date.
 */
#include "MonthViews.h"

#include <QDate>

#include <cstring>

#include "platform/Cp1252.h"

namespace agenda {
namespace {

const char* const Weekdays[7] = {"Lunedì", "Martedì", "Mercoledì", "Giovedì", "Venerdì", "Sabato", "Domenica"};
const char* const Months[12] = {"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                                "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};

// The value of a run of decimal digits; -1 when any character is not one.
int digits(QStringView s)
{
    // Without this an empty run would give 0 and pass for a number.
    if (s.isEmpty())
        return -1;
    int v = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return -1;
        // The callers pass at most four characters, so the value stays below 10000.
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

QDate dateOf(QStringView ddmmyyyy)
{
    if (ddmmyyyy.size() < 10)
        return {};
    const int d = digits(ddmmyyyy.mid(0, 2));
    const int m = digits(ddmmyyyy.mid(3, 2));
    const int y = digits(ddmmyyyy.right(4));
    // A part with a character that is no digit arrives as -1 and is refused together with a zero
    // part.
    if (d < 1 || m < 1 || y < 1)
        return {};
    return QDate(y, m, d);  // invalid when the calendar has no such day
}

}  // namespace

QString WeekdayName(int weekday)
{
    // Built on the first call and kept, so the names are decoded from UTF-8 only once.
    static const std::array<QString, 7> names = [] {
        std::array<QString, 7> n;
        for (int i = 0; i < 7; ++i)
            n[size_t(i)] = QString::fromUtf8(Weekdays[i]);
        return n;
    }();
    return weekday >= 1 && weekday <= 7 ? names[size_t(weekday - 1)] : QString();
}

QString MonthName(int month) { return month >= 1 && month <= 12 ? QString::fromUtf8(Months[month - 1]) : QString(); }

QString DayNameOf(QStringView date)
{
    const QDate d = dateOf(date);
    return d.isValid() ? WeekdayName(d.dayOfWeek()) : QString();
}

QString MonthTitleOf(QStringView shownDate)
{
    // A month that cannot be read leaves the name empty, but the space and the year still follow.
    return MonthName(digits(shownDate.mid(3, 2))) + QLatin1Char(' ') + shownDate.mid(6, 4).toString();
}

int DaysInMonth(int year, int month)
{
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    // 2024 and 2000 have 29 days, 1900 has 28.
    case 2: return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
    // A month out of range also ends here, so callers get 31 for it.
    default: return 31;
    }
}

QString DateText(QStringView yyyymmdd)
{
    QString s;
    s.reserve(10);
    // "20240305" gives "05/", then "03/", then "2024".
    s.append(yyyymmdd.mid(6, 2)).append(QLatin1Char('/')).append(yyyymmdd.mid(4, 2)).append(QLatin1Char('/'));
    return s.append(yyyymmdd.mid(0, 4));
}

std::vector<ListRow> ListRows(const MonthIndex& index, const QString& shownDate)
{
    std::vector<ListRow> rows;
    rows.reserve(index.size());
    // The rows of one day follow one another: the day's text with its weekday is made once and shared.
    const char* day = nullptr;
    QString dayText;
    for (const MonthIndexEntry& e : index) {
        ListRow row;
        // "dd/mm/yyyy" and "hh:mm - hh:mm" straight from the entry's bytes.
        const char* d = e.Date;
        // The bytes of the previous day stay readable because the index does not change during the
        // loop. A day that came back after another one would simply be built again.
        if (!day || std::memcmp(day, d, sizeof e.Date) != 0) {
            const char date[10] = {d[6], d[7], '/', d[4], d[5], '/', d[0], d[1], d[2], d[3]};
            dayText = cp1252::decode(QByteArrayView(date, 10));
            const QString weekday = DayNameOf(dayText);
            if (!weekday.isEmpty())
                dayText.append(QLatin1Char(' ')).append(weekday);
            day = d;
        }
        row.date = dayText;
        const char times[13] = {e.Start[0], e.Start[1], ':', e.Start[2], e.Start[3], ' ', '-',
                                ' ',        e.End[0],   e.End[1], ':', e.End[2],   e.End[3]};
        row.times = cp1252::decode(QByteArrayView(times, 13));
        row.description = cp1252::decode(QByteArrayView(e.Description, sizeof e.Description));
        row.place = cp1252::decode(QByteArrayView(e.Place, sizeof e.Place));
        row.number = e.Number;
        // The first ten characters are the bare date, before the weekday name.
        row.marked = QStringView(row.date).left(10) == shownDate;
        rows.push_back(std::move(row));
    }
    return rows;
}

MonthCalendar CalendarOf(const QString& shownDate, const MonthIndex& index)
{
    MonthCalendar cells{};
    // "15/03/2024" becomes "01/03/2024".
    const QString first = QStringLiteral("01") + shownDate.mid(2, 8);
    // Sunday is what remains when the loop below matches none of Monday to Saturday.
    int wd = 7;
    const QString name = DayNameOf(first);
    for (int k = 1; k <= 6; ++k)
        if (name == WeekdayName(k))
            wd = k;
    const int year = digits(QStringView(shownDate).mid(6, 4));
    const int month = digits(QStringView(shownDate).mid(3, 2));

    // The days of the month on which the index holds an entry.
    bool busy[32] = {};
    // Entries have to match year and month before their day counts, so one dated in another month
    // marks nothing here.
    const QByteArray ym = (shownDate.mid(6, 4) + shownDate.mid(3, 2)).toLatin1();
    for (const MonthIndexEntry& e : index) {
        if (ym.size() != 6 || std::memcmp(e.Date, ym.constData(), 6) != 0)
            continue;
        const int day = digits(QString::fromLatin1(e.Date + 6, 2));
        // The bounds keep the write inside the array and also drop the -1 of an unreadable day.
        if (day >= 1 && day <= 31)
            busy[day] = true;
    }

    int row = 0;
    // March 2024 starts on a Friday, so wd is 5: days 1 to 3 end row 0, day 4 opens row 1 and day
    // 31 closes row 4. Cells passed over keep day 0.
    for (int d = 1; d <= DaysInMonth(year, month) && row < 6; ++d) {
        CalendarCell& c = cells[size_t(row)][size_t(wd - 1)];
        c.day = d;
        c.sunday = wd == 7;
        c.appointments = busy[d];
        if (++wd > 7) {
            wd = 1;
            ++row;
        }
    }
    return cells;
}

}  // namespace agenda
