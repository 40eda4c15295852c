#pragma once
// What the agenda window's two month views show, worked out without widgets: the rows of the month list, the
// cells of the planning calendar, the month title and the weekday names.
#include <QString>
#include <QStringView>

#include <array>
#include <vector>

#include "AgendaFile.h"

namespace agenda {

// "Lunedì" to "Domenica" for weekday 1 (Monday) to 7 (Sunday).
QString WeekdayName(int weekday);
// "gennaio" to "dicembre" for month 1 to 12; empty for any other.
QString MonthName(int month);
// The weekday name of a date written "dd/mm/yyyy" (day from characters 1 and 2, month from 4 and 5, year
// from the last four); empty when the text names no day of the calendar.
QString DayNameOf(QStringView date);
// The month name and the year of a "dd/mm/yyyy" date: "marzo 2024".
QString MonthTitleOf(QStringView shownDate);
// The days of a month of the calendar, February by the Gregorian leap-year rule.
int DaysInMonth(int year, int month);

// "yyyymmdd" written "dd/mm/yyyy", whatever the characters.
QString DateText(QStringView yyyymmdd);

// One appointment row of the month list.
struct ListRow {
    QString date;         // "dd/mm/yyyy Martedì"; a day the calendar does not have stands without a weekday
    QString times;        // "09:00 - 10:30"
    QString description;  // the stored fields, blanks included
    QString place;
    int number = 0;       // the appointment number
    bool marked = false;  // dated the shown day
};

// The list rows of the month index, in its order, each with its appointment's description and place as the
// index read them.
std::vector<ListRow> ListRows(const MonthIndex& index, const QString& shownDate);

// One cell of the planning calendar.
struct CalendarCell {
    int day = 0;             // 0: a cell without a day
    bool sunday = false;     // in the Sunday column
    bool appointments = false;  // the month index holds an entry on that day
};
// Six weeks by seven days, Monday first: row r is the r-th week of the month of `shownDate`.
using MonthCalendar = std::array<std::array<CalendarCell, 7>, 6>;
MonthCalendar CalendarOf(const QString& shownDate, const MonthIndex& index);

}  // namespace agenda
