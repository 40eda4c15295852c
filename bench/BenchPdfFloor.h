#pragma once
// The floors of the printing benchmarks: what a job prints, drawn straight onto a QPdfWriter with a QPainter.
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Printer.h"
#include "store/PrintSettings.h"

namespace bench {

// One pass of a floor: `draw(writer, painter)`, which returns the pages it drew, on an upright A4 PDF writer
// at 1440 dots an inch (a dot is a twip), as the PDF backend sets its writer and painter up, with `margins` in
// millimetres. The pages, or -1 with the reason when the file could not be written.
template <typename Draw>
int drawFloorPdf(const QString& path, const QString& title, Draw draw, QString* error, const QMarginsF& margins = {})
{
    int pages = 0;
    {
        QPdfWriter writer(path);
        writer.setResolution(1440);
        writer.setTitle(title);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins, QPageLayout::Millimeter));
        QPainter painter;
        if (!painter.begin(&writer)) {
            *error = QStringLiteral("the floor's PDF writer could not start");
            return -1;
        }
        // Pictures kept lossless, as the printer keeps them (compressed without loss, never as a JPEG).
        painter.setRenderHint(QPainter::LosslessImageRendering, true);
        pages = draw(writer, painter);
        if (!painter.end()) {
            *error = QStringLiteral("the floor's PDF could not be completed");
            return -1;
        }
    }
    if (QFileInfo(path).size() <= 0) {
        *error = QStringLiteral("no PDF file written by the floor");
        return -1;
    }
    return pages;
}

// What a table printer draws on every page besides its rows, when it closes the page: the frame of the page
// (as far as the style's frame type says) and of the heading band, the lines between the columns, the
// footer (`productLine` on the left, "Stampato in data " + `date` + " - Pagina " + the page's number on the
// right, in Arial 5), the title and the line under it in the font of PrintLayoutTable[1] (the second line in
// size 9), the user's heading lines right-aligned in the font of element 2 and the column headings in the
// font of element 3, lines in element 5's colour two twips wide (a tenth of a millimetre at the least, as
// in a PDF file), every text 50 twips inside its column.
struct TablePageFrame {
    QString title;
    QString secondLine;
    std::array<QString, 3> userLines;
    QString productLine;
    QString date;
};

// Draws the frame and headings of a page (see TablePageFrame) onto a PDF writer, with its fonts and their
// metrics looked up once for every page.
class PageFramePainter {
public:
    PageFramePainter(QPdfWriter& writer, const TablePageFrame& frame) : m_frame(frame)
    {
        auto fontOf = [](const store::PrintLayoutEntry& e) {
            QFont f(e.FontName.trimmed());
            f.setPointSizeF(e.FontSize);
            f.setBold(e.FontBold != 0);
            f.setItalic(e.FontItalic != 0);
            return f;
        };
        QFont small(QStringLiteral("Arial"));
        small.setPointSizeF(5);
        QFont second = fontOf(store::PrintLayoutTable[1]);
        second.setPointSizeF(9);
        for (const QFont& f : {small, fontOf(store::PrintLayoutTable[1]), second, fontOf(store::PrintLayoutTable[2]),
                               fontOf(store::PrintLayoutTable[3])})
            m_fonts.push_back({f, QFontMetricsF(f, &writer)});
        m_pen.setWidthF(std::max(2.0, 1440.0 / 25.4 / 10));
        const qint64 grid = std::llround(store::PrintLayoutTable[5].FontColour);
        m_pen.setColor(QColor(int(grid & 0xFF), int((grid >> 8) & 0xFF), int((grid >> 16) & 0xFF)));
    }

    // Page `page`, holding `rows` rows of height h, in the page area left .. right, top .. bottom, whose
    // columns start at x and are w wide.
    template <typename Column, size_t N>
    void draw(QPainter& painter, const std::array<Column, N>& layout, const std::array<double, N>& x,
              const std::array<double, N>& w, double left, double right, double top, double bottom, int h,
              int rows, int page)
    {
        const int frameType = store::PrintLayoutTable[0].FrameType;
        const double bandBottom = top + 1200;
        double b = bandBottom;
        if (frameType == 1)
            b = top + 1300 + double(rows) * h;
        else if (frameType == 2)
            b = bottom;
        b = std::max(b, bandBottom);
        painter.setPen(m_pen);
        painter.drawRect(QRectF(QPointF(left, top), QPointF(right, b)));
        painter.drawRect(QRectF(QPointF(left, top + 800), QPointF(right, bandBottom)));
        for (size_t j = 1; j < N; ++j)
            painter.drawLine(QPointF(x[j], top + 800), QPointF(x[j], b));

        painter.setPen(Qt::black);
        if (frameType > 0) {
            text(painter, Footer, left, b + 40, m_frame.productLine, false);
            text(painter, Footer, right, b + 40,
                 QStringLiteral("Stampato in data ") + m_frame.date + QStringLiteral(" - Pagina ") +
                     QString::number(page),
                 true);
        }
        text(painter, Title, left + 50, top + 100, m_frame.title, false);
        text(painter, SecondLine, left + 50, top + 500, m_frame.secondLine, false);
        for (int i = 1; i <= 3; ++i)
            text(painter, UserLines, right - 50, top + 200 * i - 100, m_frame.userLines[size_t(i - 1)], true);
        for (size_t j = 0; j < N; ++j) {
            const QString heading = QString::fromUtf8(layout[j].heading);
            if (layout[j].format == 0)
                text(painter, Headings, x[j] + 50, top + 900, heading, false);
            else
                text(painter, Headings, x[j] + w[j] - 50, top + 900, heading, true);
        }
    }

private:
    enum FontUse { Footer, Title, SecondLine, UserLines, Headings };
    struct Font {
        QFont font;
        QFontMetricsF fm;
    };
    void text(QPainter& painter, FontUse use, double x, double y, const QString& text, bool rightAligned)
    {
        if (text.isEmpty())
            return;
        const Font& f = m_fonts[size_t(use)];
        painter.setFont(f.font);
        painter.drawText(QPointF(rightAligned ? x - f.fm.horizontalAdvance(text) : x, y + f.fm.ascent()), text);
    }

    const TablePageFrame& m_frame;
    std::vector<Font> m_fonts;
    QPen m_pen;
};

// The floor of a table: the cell texts of `rows` drawn in Arial of `pointSize` with the table printer's page
// area (the margins of PrintLayoutTable[0] on the printer's sheet), its columns (the widths of `layout`
// scaled to the area; a column of format 0 aligned left, any other right, 50 twips in) and its page break (a
// page is full when the text of its last row reaches `rowHeight` plus 100 twips above the bottom margin).
// Only the cells, unless `frame` is given: then every page is framed and headed as the table printer does
// it. The pages, or -1 with the reason.
template <typename Column, size_t N>
int drawTableFloor(const QString& path, const QString& title, double pointSize, int rowHeight,
                   const std::array<Column, N>& layout, const std::vector<std::array<QString, N>>& rows,
                   QString* error, const TablePageFrame* frame = nullptr)
{
    const store::PrintLayoutEntry& page = store::PrintLayoutTable[0];
    const platform::Printer& printer = platform::Printer::instance();  // its sheet size, in twips
    const auto width = std::int32_t(std::lround(printer.ScaleWidth()));
    const auto height = std::int32_t(std::lround(printer.ScaleHeight()));
    const double left = std::floor(double(width * page.MarginLeft) / 1000);
    const double right = std::floor(double(width * page.MarginRight) / 1000);
    const double top = std::floor(double(height * page.MarginTop) / 1000);
    const double bottom = std::floor(double(height * page.MarginBottom) / 1000);
    int widthSum = 0;
    for (const Column& c : layout)
        widthSum += c.width;
    const double scale = (right - left) / widthSum;
    std::array<double, N> x{};
    std::array<double, N> w{};
    double at = left;
    for (size_t j = 0; j < N; ++j) {
        x[j] = at;
        w[j] = scale * layout[j].width;
        at += w[j];
    }
    const int h = rowHeight;

    return drawFloorPdf(
        path, title,
        [&](QPdfWriter& writer, QPainter& painter) {
            QFont font(QStringLiteral("Arial"));
            font.setPointSizeF(pointSize);
            painter.setFont(font);
            painter.setPen(Qt::black);
            const QFontMetricsF fm(font, &writer);
            const double ascent = fm.ascent();
            const double lineHeight = fm.height();
            int pages = 1;
            int r = 0;
            int rowsOnPage = 0;
            std::optional<PageFramePainter> framePainter;
            if (frame)
                framePainter.emplace(writer, *frame);
            auto closePage = [&] {
                if (!framePainter)
                    return;
                framePainter->draw(painter, layout, x, w, left, right, top, bottom, h, rowsOnPage, pages);
                painter.setFont(font);
                painter.setPen(Qt::black);
            };
            for (size_t n = 0; n < rows.size(); ++n) {
                if (r < 0) {
                    closePage();
                    writer.newPage();
                    ++pages;
                    r = 0;
                }
                const double y = top + 1300 + double(r) * h;
                for (size_t j = 0; j < N; ++j) {
                    const QString& text = rows[n][j];
                    if (text.isEmpty())
                        continue;
                    const double px =
                        layout[j].format == 0 ? x[j] + 50 : x[j] + w[j] - fm.horizontalAdvance(text) - 50;
                    painter.drawText(QPointF(px, y + ascent), text);
                }
                ++r;
                rowsOnPage = r;
                if (y + lineHeight > bottom - (h + 100))
                    r = -1;  // the next row starts a new page
            }
            closePage();
            return pages;
        },
        error);
}

}  // namespace bench
