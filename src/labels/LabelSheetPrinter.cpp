#include "LabelSheetPrinter.h"

#include <algorithm>
#include <cmath>

#include "platform/Strings.h"
#include "store/PrintSettings.h"
#include "store/TablePrinting.h"

using platform::Printer;

namespace labels {
namespace {

// Rounding in the sums of the label's place: a line that ends on the label's edge is within it.
constexpr double EdgeSlack = 1e-6;

double millimetres(const QString& text) { return std::clamp(NumberOf(text), 0.0, MaxMillimetres); }

// A value cut to the room w (millimetres, current font) that its label leaves it: as it is when it fits
// (blanks at its end take no room); else its leading blanks kept, so that what is left stands where the
// whole would have, and the rest cut from the right as a table's cell is cut at its column.
QString fittedValue(const QString& value, double w)
{
    Printer& p = Printer::instance();
    qsizetype end = value.size();
    while (end > 0 && value[end - 1] == u' ')
        --end;
    if (p.TextFits(QStringView(value).left(end), w))
        return value;
    qsizetype lead = 0;
    while (lead < end && value[lead] == u' ')
        ++lead;
    if (lead == 0)
        return store::FitText(value, w);
    const QString blanks = value.left(lead);
    const QString rest = store::FitText(value.mid(lead), w - p.TextWidth(blanks));
    return rest.isEmpty() ? QString() : blanks + rest;
}

}  // namespace

int SheetCount(double value) { return value >= 1 ? int(std::min(std::floor(value), double(MaxSheetCount))) : 0; }

SheetGeometry SheetGeometryOf(const LabelLayout& layout)
{
    SheetGeometry s;
    auto value = [&layout](int v) { return NumberOf(layout.cell(SheetSizeRow, v)); };
    s.width = millimetres(layout.cell(SheetSizeRow, SheetWidth));
    s.height = millimetres(layout.cell(SheetSizeRow, SheetHeight));
    // The borders as the format editor corrects them, in its order.
    double L = value(BorderLeft), R = value(BorderRight), T = value(BorderTop), B = value(BorderBottom);
    L = std::max(L, 0.0);
    T = std::max(T, 0.0);
    if (s.width < L)
        L = 0;
    if (s.height < T)
        T = 0;
    R = std::max(std::min(R, s.width - L), 0.0);
    B = std::max(std::min(B, s.height - T), 0.0);
    s.left = L;
    s.right = R;
    s.top = T;
    s.bottom = B;
    s.columns = SheetCount(NumberOf(layout.cell(SheetCountRow, SheetColumns)));
    s.rows = SheetCount(NumberOf(layout.cell(SheetCountRow, SheetRows)));
    s.labelWidth = s.columns > 0 ? (s.width - R - L) / s.columns : 0;
    s.labelHeight = s.rows > 0 ? (s.height - B - T) / s.rows : 0;
    return s;
}

LabelPosition StartPosition(const QString& startLabel, const SheetGeometry& sheet)
{
    const double n = NumberOf(startLabel);
    if (!(n > 1))
        return {};
    const double advances = std::floor(n - 1);
    if (advances < 1)
        return {};
    // Past the first advance the positions repeat with the positions of one sheet; with 0 rows a sheet is
    // one row, with 0 columns every advance is one row down.
    const int rows = std::max(sheet.rows, 1);
    if (sheet.columns == 0)
        return {1, int(std::fmod(advances, rows)) + 1};
    const int p = int(std::fmod(advances - 1, double(sheet.columns) * rows));
    return {p % sheet.columns + 1, p / sheet.columns + 1};
}

std::vector<LabelItem> PrintedItems(const LabelLayout& layout, int itemCount)
{
    std::vector<LabelItem> items;
    platform::PrintFont font;
    font.name = QStringLiteral("Arial");
    font.size = 9;
    qint64 colour = 0;
    for (int k = 1; k <= std::min(itemCount, ItemCount); ++k) {
        const double x = NumberOf(layout.cell(k, ItemX));
        const double y = NumberOf(layout.cell(k, ItemY));
        if (!(x > 0 && y > 0))
            continue;
        const QString name = platform::trimBlanks(layout.cell(k, ItemFont));
        if (!name.isEmpty())
            font.name = name;
        const double size = NumberOf(layout.cell(k, ItemSize));
        if (size > 0)
            font.size = std::min(size, double(store::MaxFontSize));
        font.bold = NumberOf(layout.cell(k, ItemBold)) != 0;
        font.italic = NumberOf(layout.cell(k, ItemItalic)) != 0;
        if (const auto c = ColourOf(layout.cell(k, ItemColour)))
            colour = *c;
        items.push_back({k, std::min(x, MaxMillimetres), std::min(y, MaxMillimetres), font, colour});
    }
    return items;
}

LabelSheetPrinter::LabelSheetPrinter(const LabelLayout& layout, int itemCount, const QString& startLabel,
                                     bool cutLines, platform::Orientation orientation, const QString& title)
    : m_sheet(SheetGeometryOf(layout)),
      m_items(PrintedItems(layout, itemCount)),
      m_prints(size_t(ItemCount + 1), false),
      m_cutLines(cutLines),
      m_at(StartPosition(startLabel, m_sheet))
{
    for (const LabelItem& i : m_items)
        m_prints[size_t(i.item)] = true;
    Printer& p = Printer::instance();
    p.setDocumentTitle(title);
    p.setScaleMode(platform::ScaleMode::Millimetres);
    platform::setPrinterOrientation(orientation);
    p.setOrientation(orientation);
}

bool LabelSheetPrinter::printsItem(int item) const
{
    return item >= 0 && item < int(m_prints.size()) && m_prints[size_t(item)];
}

void LabelSheetPrinter::completeSheet()
{
    if (!m_cutLines || !m_sheetHoldsLabel)
        return;
    Printer& p = Printer::instance();
    const SheetGeometry& s = m_sheet;
    for (int k = 0; k <= s.columns; ++k) {
        const double x = s.left + k * s.labelWidth;
        p.Line(x, s.top, x, s.height - s.bottom, 0);
    }
    for (int k = 0; k <= s.rows; ++k) {
        const double y = s.top + k * s.labelHeight;
        p.Line(s.left, y, s.width - s.right, y, 0);
    }
    m_drew = true;
}

void LabelSheetPrinter::place(const QString* values)
{
    Printer& p = Printer::instance();
    if (++m_at.column > m_sheet.columns) {
        m_at.column = 1;
        if (++m_at.row > m_sheet.rows) {
            // Only a sheet that holds a label is completed and left; the next one starts where it ended.
            if (m_sheetHoldsLabel) {
                completeSheet();
                p.NewPage();
            }
            m_sheetHoldsLabel = false;
            m_at.row = 1;
        }
    }
    const double left = m_sheet.left + std::floor(m_sheet.labelWidth * (m_at.column - 1));
    const double top = m_sheet.top + std::floor(m_sheet.labelHeight * (m_at.row - 1));
    // The label's right and bottom edges, where its cut lines run; a sheet of 0 columns (or rows) has one
    // label as wide (or high) as its label area.
    const double right = m_sheet.columns > 0 ? m_sheet.left + m_sheet.labelWidth * m_at.column
                                             : m_sheet.width - m_sheet.right;
    const double bottom = m_sheet.rows > 0 ? m_sheet.top + m_sheet.labelHeight * m_at.row
                                           : m_sheet.height - m_sheet.bottom;
    for (const LabelItem& i : m_items) {
        const double x = left + i.x;
        const double y = top + i.y;
        if (!(p.Font == i.font))
            p.Font = i.font;
        // An item stays within its label: a line that would reach below the label's bottom edge is left out,
        // and a text is cut at the label's right edge, so that nothing prints over the next label.
        if (y + p.TextHeight() > bottom + EdgeSlack)
            continue;
        const QString value = fittedValue(values[i.item], right - x);
        if (value.isEmpty())
            continue;
        p.CurrentX = x;
        p.CurrentY = y;
        p.ForeColor = i.colour;
        p.Print(value);
        m_drew = true;
    }
    m_sheetHoldsLabel = true;
    ++m_placed;
}

bool LabelSheetPrinter::finish()
{
    completeSheet();
    Printer& p = Printer::instance();
    p.setScaleMode(platform::ScaleMode::Twips);
    return p.EndDoc();
}

}  // namespace labels
