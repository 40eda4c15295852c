/*
 * Converts between a report layout, whose column widths are percentages held as text, and the
 * pixel-like twip widths of the editor's grid, and inserts or deletes columns in the layout. A
 * first-row slot and the one ReportFirstRowSlots after it form a pair and move together.
 * CloseUpColumns has to run first: the later functions address columns by position and rely on the
 * used slots standing at 1 to n without gaps. Slot numbers start at 1, while indexes into Slots
 * start at 0.
 */
#include "ColumnGrid.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/Numbers.h"

namespace reports {
namespace {

double widthOf(const ReportLayout& layout, int slot) { return platform::Val(layout.slot(slot, ColumnWidth)); }
bool inUse(const ReportLayout& layout, int slot) { return widthOf(layout, slot) > 0; }

// A number as the editor writes it: with a blank before it when it is not negative.
QString withBlank(double value)
{
    // The 1e15 bound keeps the cast to qint64 in range; larger or fractional values go through the
    // 15-digit form. So 33 gives " 33", 12.5 gives " 12.5" and -3 gives "-3".
    const QString digits = value == std::trunc(value) && std::abs(value) < 1e15 ? QString::number(qint64(value))
                                                                                 : QString::number(value, 'g', 15);
    return value < 0 ? digits : QLatin1Char(' ') + digits;
}

}  // namespace

int ColumnCount(const ReportLayout& layout)
{
    int n = 0;
    for (int c = 1; c <= ReportFirstRowSlots; ++c)
        if (inUse(layout, c))
            ++n;
    return n;
}

void CloseUpColumns(ReportLayout& layout)
{
    using Pair = std::pair<std::array<QString, ReportSlotAttributes>, std::array<QString, ReportSlotAttributes>>;
    std::vector<Pair> used;
    std::vector<Pair> unused;
    // Splitting into two lists keeps the order within each: widths 0, 30, 0, 70 put old slots 2
    // and 4 first, then 1 and 3.
    for (int c = 1; c <= ReportFirstRowSlots; ++c)
        (inUse(layout, c) ? used : unused)
            .emplace_back(layout.Slots[size_t(c - 1)], layout.Slots[size_t(c - 1 + ReportFirstRowSlots)]);
    // Taken before the unused pairs are appended, because afterwards the list holds every pair.
    const bool empty = used.empty();
    used.insert(used.end(), unused.begin(), unused.end());
    for (size_t i = 0; i < used.size(); ++i) {
        layout.Slots[i] = used[i].first;
        layout.Slots[i + ReportFirstRowSlots] = used[i].second;
    }
    if (!empty)
        return;
    ReportLayout fresh;
    fresh.setNewLayoutValues();
    layout.Slots[0] = fresh.Slots[0];
    layout.Slots[ReportFirstRowSlots] = fresh.Slots[ReportFirstRowSlots];
}

ColumnGridView BuildColumnGrid(const ReportLayout& layout, bool twoRows)
{
    ColumnGridView view;
    for (int c = 1; c <= ReportFirstRowSlots; ++c) {
        const double w = widthOf(layout, c);
        if (!(w > 0))
            continue;
        // Rounded down: 33 percent of 14445 is 4766.85 and gives 4766. The twips lost this way go
        // to the last column below.
        view.widths.push_back(int(std::floor(GridWidth * std::min(w, 100.0) / 100)));
        view.headings << layout.slot(c, ColumnHeading);
        if (twoRows)
            view.underHeadings << layout.slot(c + ReportFirstRowSlots, ColumnHeading);
    }
    if (view.widths.empty())
        return view;
    int others = 0;
    for (size_t k = 0; k + 1 < view.widths.size(); ++k)
        others += view.widths[k];
    view.widths.back() = others > GridWidth ? GridLastColumnMinimum : GridWidth - others;
    return view;
}

void checkcol(ReportLayout& layout, std::vector<int>& widths)
{
    const int n = int(widths.size());
    if (n == 0)
        return;
    // Summed in a wider type so that large incoming widths cannot overflow an int.
    long long tot = 0;
    for (int k = 0; k < n - 1; ++k)
        tot += widths[size_t(k)];
    if (tot > GridWidth)
        tot = GridWidth - GridLastColumnMinimum;
    // The caller's vector is changed too, so the grid can show the corrected last column.
    widths.back() = int(GridWidth - tot);

    int s = 0;
    // A width built from 33 percent comes back unchanged: 4766 / 14445 * 100 is about 32.99, and
    // adding 0.49 before rounding down gives 33.
    for (int k = 1; k <= n - 1; ++k) {
        // 0.49, not 0.5: a fraction below 0.51 is dropped. A column in use keeps at least 1, or it would read
        // as unused.
        const int pct = std::max(1, int(std::floor(double(widths[size_t(k - 1)]) / GridWidth * 100 + 0.49)));
        layout.slot(k, ColumnWidth) = withBlank(pct);
        s += pct;
    }
    // Leaves the last column at least 1. With 60 and 60 before it, s drops from 120 to 99 and the
    // last gets 1, so the widths may then total more than 100.
    s = std::min(s, 99);
    layout.slot(n, ColumnWidth) = withBlank(100 - s);
}

void InsertColumn(ReportLayout& layout, int p, const NewColumn& values)
{
    // Runs from the right so that each slot is copied before it is overwritten. The pair in the
    // last slot drops out, which is why one must be free.
    for (int i = ReportFirstRowSlots - 1; i >= p; --i) {
        layout.Slots[size_t(i)] = layout.Slots[size_t(i - 1)];
        layout.Slots[size_t(i + ReportFirstRowSlots)] = layout.Slots[size_t(i - 1 + ReportFirstRowSlots)];
    }
    layout.slot(p, ColumnContent) = values.content;
    // A provisional width: it makes the new column count as in use below, so n is at least 1 when
    // 100 is divided by it.
    layout.slot(p, ColumnWidth) = QStringLiteral("10");
    layout.slot(p, ColumnHeading) = values.heading;
    layout.slot(p, ColumnFont) = values.font;
    layout.slot(p, ColumnFontSize) = values.fontSize;
    layout.slot(p, ColumnBold) = values.bold;
    layout.slot(p, ColumnRounding) = values.rounding;
    layout.slot(p, ColumnSummed) = values.summed;
    layout.slot(p, ColumnNumberFormat) = values.format;

    const int under = p + ReportFirstRowSlots;
    layout.slot(under, ColumnContent) = QStringLiteral("0");
    layout.slot(under, ColumnWidth) = QStringLiteral("10");
    layout.slot(under, ColumnHeading).clear();
    layout.slot(under, ColumnFont) = values.font;
    layout.slot(under, ColumnFontSize) = values.fontSize;
    layout.slot(under, ColumnBold) = values.bold;
    for (int a : {ColumnRounding, ColumnSummed, ColumnSpare, ColumnNumberFormat})
        layout.slot(under, a) = QStringLiteral("0");

    const int n = ColumnCount(layout);
    // Three columns give q = 33, and the first gets 100 - 2 * 33 = 34.
    const int q = 100 / n;
    for (int c = 1; c <= ReportFirstRowSlots; ++c)
        if (inUse(layout, c))
            layout.slot(c, ColumnWidth) = QString::number(c == 1 ? 100 - (n - 1) * q : q);
}

void DeleteColumn(ReportLayout& layout, int q)
{
    // Runs from the left, the reverse of the insert, for the same reason.
    for (int i = q + 1; i <= ReportFirstRowSlots; ++i) {
        layout.Slots[size_t(i - 2)] = layout.Slots[size_t(i - 1)];
        layout.Slots[size_t(i - 2 + ReportFirstRowSlots)] = layout.Slots[size_t(i - 1 + ReportFirstRowSlots)];
    }
    // The shift leaves the last pair in place as well as one to the left, so the original is
    // emptied.
    layout.Slots[size_t(ReportFirstRowSlots - 1)].fill(QString());
    layout.Slots[size_t(ReportSlotCount - 1)].fill(QString());

    // Deleting the middle of 30, 30, 40 leaves a sum of 70, and the last column grows from 40 to
    // 70.
    double sum = 0;
    int last = 0;
    for (int c = 1; c <= ReportFirstRowSlots; ++c)
        if (inUse(layout, c)) {
            sum += widthOf(layout, c);
            last = c;
        }
    if (last == 0 || sum == 100)
        return;
    // The last column takes up the difference, but stays in use: the others may hold more than 100.
    layout.slot(last, ColumnWidth) = withBlank(std::max(1.0, widthOf(layout, last) + (100 - sum)));
}

}  // namespace reports
