// The printer's tables: the columns' edges, each cell laid out in its column, rows kept on one page where they fit
// it, cells' shading and borders.
#include <QTextTable>

#include "RichTextLayout.h"

namespace richtext::print {

// The left edges of the table's columns and, last, its right edge: the widths the table gives (fixed
// lengths and shares of the room), columns without one sharing what is left, all made narrower in
// proportion when together they are wider than the room.
std::vector<double> Layout::columnEdges(const QTextTable* t) const
{
    const QTextTableFormat tf = t->format();
    const int columns = t->columns();
    const double room = std::max(1.0, m_area.right - m_area.left);
    const QList<QTextLength> given = tf.columnWidthConstraints();
    std::vector<double> widths(size_t(columns), 0.0);
    double used = 0;
    int open = 0;
    for (int c = 0; c < columns; ++c) {
        const QTextLength l = c < given.size() ? given[c] : QTextLength();
        double& w = widths[size_t(c)];
        if (l.type() == QTextLength::FixedLength && l.rawValue() > 0)
            w = std::min(l.rawValue() * PixelTwips, double(detail::kMaxTwips));
        else if (l.type() == QTextLength::PercentageLength && l.rawValue() > 0)
            w = room * std::min(l.rawValue(), 100.0) / 100;
        else
            ++open;
        used += w;
    }
    if (open > 0) {
        const double share = std::max(360.0, (room - used) / open);
        for (double& w : widths)
            if (w == 0)
                w = share;
        used += share * open;
    }
    const double scale = used > room ? room / used : 1.0;
    const double spare = room - used * scale;
    // A table at the left stands at its first row's left edge, moved left by its cells' gap so that the
    // text of its first cell starts at that edge (not one in a cell: its edges are the cell's text's).
    double left = tf.leftMargin() * PixelTwips;
    if (const QVariantList edges = tf.property(detail::kTableEdges).toList(); !edges.isEmpty())
        left += edges.front().toInt();
    else if (const QVariantList lefts = tf.property(detail::kRowLefts).toList(); !lefts.isEmpty())
        left += lefts.front().toInt();
    if (!qobject_cast<const QTextTable*>(t->parentFrame()))
        left -= rowGap(tf);
    double x = m_area.left + std::clamp(left, -std::min(m_area.left, double(detail::kMaxTwips)), spare);
    if (tf.alignment() & Qt::AlignHCenter)
        x = m_area.left + spare / 2;
    else if (tf.alignment() & Qt::AlignRight)
        x = m_area.left + spare;
    std::vector<double> edges{x};
    for (const double w : widths)
        edges.push_back(edges.back() + w * scale);
    return edges;
}

void Layout::borderLine(double width, qint64 colour, bool twice, double x1, double y1, double x2, double y2)
{
    const auto one = [&](double w, double dx, double dy) {
        if (w >= ThickBorder) {
            const double half = w / 2;
            m_ops.append({RichTextPrintOp::Fill, std::min(x1, x2) + dx - half, std::min(y1, y2) + dy - half,
                          std::max(x1, x2) + dx + half, std::max(y1, y2) + dy + half, {}, {}, colour, {}});
        } else {
            m_ops.append({RichTextPrintOp::Line, x1 + dx, y1 + dy, x2 + dx, y2 + dy, {}, {}, colour, {}});
        }
    };
    if (!twice) {
        one(width, 0, 0);
        return;
    }
    const double apart = doubleLineApart(width);
    const bool across = std::abs(y2 - y1) <= std::abs(x2 - x1);
    one(width / 3, across ? 0 : -apart, across ? -apart : 0);
    one(width / 3, across ? 0 : apart, across ? apart : 0);
}

// The cell's borders (top, right, bottom, left): the cell's own where it gives them, else the table's.
std::array<Layout::CellBorder, 4> Layout::cellBorders(const QTextTableCellFormat& cf, const QTextTableFormat& tf)
{
    const double tableBorder =
        tf.borderStyle() == QTextFrameFormat::BorderStyle_None ? 0 : std::max(0.0, tf.border());
    const auto colourOf = [](const QBrush& b) {
        return b.style() == Qt::NoBrush ? 0 : platform::legacyColourNumber(b.color());
    };
    static constexpr int Sides[4][3] = {
        {QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderBrush,
         QTextFormat::TableCellTopBorderStyle},
        {QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderBrush,
         QTextFormat::TableCellRightBorderStyle},
        {QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderBrush,
         QTextFormat::TableCellBottomBorderStyle},
        {QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderBrush,
         QTextFormat::TableCellLeftBorderStyle}};
    std::array<CellBorder, 4> out;
    for (size_t k = 0; k < 4; ++k) {
        if (!cf.hasProperty(Sides[k][0])) {
            out[k] = {tableBorder * PixelTwips, colourOf(tf.borderBrush())};
            continue;
        }
        const bool none = cf.hasProperty(Sides[k][2]) &&
                          cf.intProperty(Sides[k][2]) == QTextFrameFormat::BorderStyle_None;
        out[k] = {none ? 0 : std::max(0.0, cf.doubleProperty(Sides[k][0])) * PixelTwips,
                  colourOf(cf.brushProperty(Sides[k][1])),
                  cf.intProperty(Sides[k][2]) == QTextFrameFormat::BorderStyle_Double};
    }
    return out;
}

// The gap a table's cells keep left and right of their text (its rows' \trgaph), twips.
double Layout::rowGap(const QTextTableFormat& tf)
{
    return tf.hasProperty(QTextFormat::TableCellPadding)
               ? std::clamp(tf.cellPadding() * PixelTwips, 0.0, double(detail::kMaxTwips))
               : 0.0;
}

// A cell's padding on one side: its own, else the table's gap at its left and right (none above and below).
double Layout::cellPadding(const QTextTableCellFormat& cf, const QTextTableFormat& tf, int property)
{
    if (cf.hasProperty(property))
        return std::clamp(cf.doubleProperty(property) * PixelTwips, 0.0, double(detail::kMaxTwips));
    if (tf.hasProperty(QTextFormat::TableCellPadding))
        return property == QTextFormat::TableCellLeftPadding || property == QTextFormat::TableCellRightPadding
                   ? rowGap(tf)
                   : 0.0;
    return DefaultCellPadding;
}

Layout::LaidCell Layout::layCell(const QTextTable* t, const QTextTableCell& cell, const std::vector<double>& edges, int from, int to)
{
    const QTextTableFormat tf = t->format();
    const QTextTableCellFormat cf = cell.format().toTableCellFormat();
    LaidCell out;
    out.row = cell.row();
    out.lastRow = std::min(t->rows() - 1, cell.row() + std::max(1, cell.rowSpan()) - 1);
    const int last = int(edges.size()) - 1;
    const int c = std::clamp(cell.column(), 0, last - 1);
    out.left = edges[size_t(c)];
    out.right = edges[size_t(std::clamp(c + std::max(1, cell.columnSpan()), c + 1, last))];
    out.borders = cellBorders(cf, tf);
    out.rowHeight = std::clamp(cf.intProperty(detail::kRowHeight), -detail::kMaxTwips, detail::kMaxTwips);
    out.valign = cf.verticalAlignment();
    if (const QBrush background = cf.background(); background.style() != Qt::NoBrush)
        out.shade = platform::legacyColourNumber(background.color());
    Area area;
    area.left = out.left + cellPadding(cf, tf, QTextFormat::TableCellLeftPadding);
    area.right = std::max(area.left + 1, out.right - cellPadding(cf, tf, QTextFormat::TableCellRightPadding));
    area.top = cellPadding(cf, tf, QTextFormat::TableCellTopPadding);
    Layout inner(m_doc, area, m_pageHeight);
    inner.shareNotes(*this);
    inner.content(cell.begin(), cell.end(), from, to);
    out.height = inner.y() + cellPadding(cf, tf, QTextFormat::TableCellBottomPadding);
    out.ops = inner.take();
    return out;
}

// A table as the word processor prints it: each cell's text wrapped in its column and its borders drawn,
// a row (with the rows its cells reach down over) on one page where it fits one.
void Layout::table(const QTextTable* t, int from, int to)
{
    const QTextTableFormat tf = t->format();
    const int rows = t->rows(), columns = t->columns();
    if (rows <= 0 || columns <= 0)
        return;
    if (m_breakPending || (tf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore))
        pageBreak();
    const std::vector<double> edges = columnEdges(t);
    for (int r = 0; r < rows;) {
        std::vector<LaidCell> cells;
        int last = r;
        bool inRange = false;  // a part of the text printed: only the rows that hold some of it
        for (int k = r; k <= last; ++k)
            for (int c = 0; c < columns; ++c) {
                const QTextTableCell cell = t->cellAt(k, c);
                if (!cell.isValid() || cell.row() != k || cell.column() != c)
                    continue;
                inRange = inRange || (cell.lastPosition() >= from && cell.firstPosition() <= to);
                cells.push_back(layCell(t, cell, edges, from, to));
                last = std::max(last, cells.back().lastRow);
            }
        // Each row as high as its highest cell, a cell reaching over rows making the last of them higher
        // where they are not high enough for it; a row the file gives a height at least so high, or exactly.
        std::vector<double> heights(size_t(last - r + 1), 0.0);
        std::vector<int> given(heights.size(), 0);
        for (const LaidCell& cell : cells) {
            if (cell.row == cell.lastRow)
                heights[size_t(cell.row - r)] = std::max(heights[size_t(cell.row - r)], cell.height);
            if (cell.rowHeight != 0)
                given[size_t(cell.row - r)] = cell.rowHeight;
        }
        for (size_t k = 0; k < heights.size(); ++k)
            heights[k] = std::max(heights[k], double(std::abs(given[k])));
        for (const LaidCell& cell : cells) {
            double above = 0;
            for (int k = cell.row; k < cell.lastRow; ++k)
                above += heights[size_t(k - r)];
            double& h = heights[size_t(cell.lastRow - r)];
            h = std::max(h, cell.height - above);
        }
        for (size_t k = 0; k < heights.size(); ++k)
            if (given[k] < 0)
                heights[k] = -given[k];
        std::vector<double> tops{0};
        for (const double h : heights)
            tops.push_back(tops.back() + h);
        // A cell's text in the middle or at the foot of its rows; lines that start below the foot of an
        // exactly high row are not printed.
        for (LaidCell& cell : cells) {
            const double room = tops[size_t(cell.lastRow - r + 1)] - tops[size_t(cell.row - r)];
            const double down = cell.valign == QTextCharFormat::AlignMiddle   ? (room - cell.height) / 2
                                : cell.valign == QTextCharFormat::AlignBottom ? room - cell.height
                                                                              : 0.0;
            const bool exact = given[size_t(cell.lastRow - r)] < 0;
            if (down <= 0 && !(exact && cell.height > room))
                continue;
            QList<RichTextPrintOp> kept;
            for (RichTextPrintOp op : cell.ops) {
                op.y += std::max(down, 0.0);
                op.y2 += std::max(down, 0.0);
                if (!exact || op.y < room)
                    kept.append(op);
            }
            cell.ops = std::move(kept);
            cell.height += std::max(down, 0.0);
            if (exact)
                cell.height = std::min(cell.height, room);
        }
        if (inRange)
            placeRows(cells, tops, r);
        r = last + 1;
    }
    if (tf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter)
        m_breakPending = true;
}

// The cells of rows `first` on (`tops`: each row's top from the first one's, and last their foot) at the
// current place: on this page where they fit what is left of it, else at the top of the next; rows higher
// than a page go on over pages, each line of a cell that would cross a page's foot moved to the next one.
void Layout::placeRows(const std::vector<LaidCell>& cells, const std::vector<double>& tops, int first)
{
    const double height = tops.back();
    if (paged() && m_y + height > m_area.bottom && m_y > m_area.top)
        newPage();
    const double startY = m_y;
    std::vector<QList<RichTextPrintOp>> placed(1);  // by the page (0: this one) they land on
    std::vector<std::pair<int, double>> ends;              // each cell's last page and foot on it
    int lastPage = 0;
    // The bodies of the pages the rows reach over (0: this one).
    std::vector<Body> bodies{{m_area.top, m_area.bottom, m_area.bottom}};
    const auto body = [&](int page) -> const Body& {
        while (size_t(page) >= bodies.size())
            bodies.push_back(bodyOf(m_page + int(bodies.size())));
        return bodies[size_t(page)];
    };
    for (const LaidCell& cell : cells) {
        int page = 0;
        double shift = startY + tops[size_t(cell.row - first)];
        double pageTop = shift;
        for (RichTextPrintOp op : cell.ops) {
            if (paged() && shift + std::max(op.y, op.y2) > body(page).bottom && shift + op.y > pageTop + 0.5) {
                ++page;
                shift = body(page).top - op.y;
                pageTop = body(page).top;
            }
            op.y += shift;
            op.y2 += shift;
            if (size_t(page) >= placed.size())
                placed.resize(size_t(page) + 1);
            placed[size_t(page)].append(op);
        }
        lastPage = std::max(lastPage, page);
        ends.emplace_back(page, shift + cell.height);
    }
    // The foot of the rows on their last page: that of the deepest cell there.
    double foot = lastPage == 0 ? startY + height : body(lastPage).top;
    for (const auto& [page, end] : ends)
        if (page == lastPage)
            foot = std::max(foot, end);
    for (int page = 0; page <= lastPage; ++page) {
        if (page > 0)
            newPage();
        const auto top = [&](const LaidCell& cell) {
            return page == 0 ? startY + tops[size_t(cell.row - first)] : body(page).top;
        };
        const auto bottom = [&](const LaidCell& cell) {
            return page < lastPage ? body(page).bottom
                   : lastPage == 0 ? startY + tops[size_t(cell.lastRow - first + 1)]
                                   : foot;
        };
        // The cells' shading under their text and borders.
        for (const LaidCell& cell : cells)
            if (cell.shade)
                m_ops.append({RichTextPrintOp::Fill, cell.left, top(cell), cell.right, bottom(cell), {}, {},
                              *cell.shade, {}});
        if (size_t(page) < placed.size())
            m_ops.append(placed[size_t(page)]);
        for (const LaidCell& cell : cells)
            borders(cell, top(cell), bottom(cell), page == 0, page == lastPage);
    }
    m_y = foot;
}

void Layout::borders(const LaidCell& cell, double top, double bottom, bool first, bool last)
{
    // A border of a point or more is as wide as it says, centred on the cell's edge; a thinner one is
    // the printer's thinnest line.
    const auto line = [this](const CellBorder& b, double x1, double y1, double x2, double y2) {
        if (b.width > 0)
            borderLine(std::min(b.width, double(detail::kMaxTwips) / 100), b.colour, b.twice, x1, y1, x2, y2);
    };
    if (first)
        line(cell.borders[0], cell.left, top, cell.right, top);
    line(cell.borders[1], cell.right, top, cell.right, bottom);
    if (last)
        line(cell.borders[2], cell.left, bottom, cell.right, bottom);
    line(cell.borders[3], cell.left, top, cell.left, bottom);
}

}  // namespace richtext::print
