#pragma once
// Label sheet format files as the tests write and expect them, and the labels a recorded job printed.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "platform/Printer.h"
#include "support/WindowFixtures.h"

namespace testing {

// The 210 lines of the built-in format (what the editor writes when nothing was changed), with `changes`
// ("line=text", line counted from 1) made to them.
inline QStringList layoutLines(const QStringList& changes = {})
{
    QStringList l(210);
    for (int n = 1; n <= 26; ++n) {
        const int base = 7 * (n - 1);
        l[base + 2] = QStringLiteral("Arial");
        l[base + 3] = QStringLiteral("9");
        l[base + 4] = QStringLiteral("0");
        l[base + 5] = QStringLiteral("0");
        l[base + 6] = QStringLiteral("&h000000");
        if (n <= 3) {
            l[base] = QStringLiteral("5");
            l[base + 1] = QString::number(5 + 5 * n);
        }
    }
    l[196] = QStringLiteral("3");
    l[197] = QStringLiteral("8");
    const char* const sheet[6] = {"210", "297", "0", "0", "0", "0"};
    for (int v = 0; v < 6; ++v)
        l[203 + v] = QString::fromLatin1(sheet[v]);
    for (const QString& c : changes)
        l[c.section(QLatin1Char('='), 0, 0).toInt() - 1] = c.section(QLatin1Char('='), 1);
    return l;
}

// Line of item k's value v (v 1 x, 2 y, 3 font, 4 size, 5 bold, 6 italic, 7 colour).
inline int itemLine(int item, int value) { return 7 * (item - 1) + value; }
// Lines of the sheet: 197 columns, 198 rows, 204 width ... 209 bottom border; 190 to 194 the fixed texts.
enum SheetLine { ColumnsLine = 197, RowsLine = 198, WidthLine = 204, HeightLine, LeftLine, RightLine, TopLine, BottomLine };

// Millimetres of a recorded coordinate (the recording is in twips).
inline double mm(double twips) { return twips / platform::TwipsPerMillimetre; }
inline bool near(double a, double b) { return std::abs(a - b) < 1e-6; }

// The texts a job printed with their place in millimetres: "page:text@x,y" with x and y rounded to 0.001.
inline QStringList printedTexts(const platform::PrintedJob& job)
{
    QStringList out;
    for (const platform::PrintedItem& i : job.items)
        if (i.kind == platform::PrintedItem::Text)
            out << QStringLiteral("%1:%2@%3,%4")
                       .arg(i.page)
                       .arg(i.text.trimmed())
                       .arg(std::round(mm(i.x1) * 1000) / 1000)
                       .arg(std::round(mm(i.y1) * 1000) / 1000);
    return out;
}

// The lines a job drew on a page, in millimetres: "x1,y1-x2,y2" rounded to 0.001.
inline QStringList drawnLines(const platform::PrintedJob& job, int page)
{
    QStringList out;
    for (const platform::PrintedItem& i : job.items)
        if (i.kind == platform::PrintedItem::Line && i.page == page)
            out << QStringLiteral("%1,%2-%3,%4")
                       .arg(std::round(mm(i.x1) * 1000) / 1000)
                       .arg(std::round(mm(i.y1) * 1000) / 1000)
                       .arg(std::round(mm(i.x2) * 1000) / 1000)
                       .arg(std::round(mm(i.y2) * 1000) / 1000);
    return out;
}

// How many lines a job drew on each page 1 .. pages.
inline QList<int> linesPerPage(const platform::PrintedJob& job)
{
    QList<int> out(job.pages, 0);
    for (const platform::PrintedItem& i : job.items)
        if (i.kind == platform::PrintedItem::Line && i.page >= 1 && i.page <= job.pages)
            ++out[i.page - 1];
    return out;
}

}  // namespace testing
