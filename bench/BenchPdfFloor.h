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
#include <QString>

#include <array>
#include <cmath>
#include <cstdint>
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

// The floor of a table: the cell texts of `rows` drawn in Arial of `pointSize` with the table printer's page
// area (the margins of PrintLayoutTable[0] on the printer's sheet), its columns (the widths of `layout`
// scaled to the area; a column of format 0 aligned left, any other right, 50 twips in) and its page break (a
// page is full when the text of its last row reaches `rowHeight` plus 100 twips above the bottom margin).
// Only the cells: the table printer also frames and heads every page. The pages, or -1 with the reason.
template <typename Column, size_t N>
int drawTableFloor(const QString& path, const QString& title, double pointSize, int rowHeight,
                   const std::array<Column, N>& layout, const std::vector<std::array<QString, N>>& rows,
                   QString* error)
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
            for (size_t n = 0; n < rows.size(); ++n) {
                if (r < 0) {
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
                if (y + lineHeight > bottom - (h + 100))
                    r = -1;  // the next row starts a new page
            }
            return pages;
        },
        error);
}

}  // namespace bench
