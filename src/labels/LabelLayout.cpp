/*
 * Moves a label format between its text file and a table of texts, and turns single texts into
 * numbers and colours. ReadLabelLayout fills the table and calls ApplyLayoutDefaults when the file
 * falls short; LabelLayoutLines walks the cells in the same order, so its lines read back into the
 * same places. Values are not checked on reading: a text is interpreted only when NumberOf or
 * ColourOf is called on it.
 */
#include "LabelLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "store/ArchiveStore.h"

namespace labels {

QString LabelLayoutPath(const QString& nnn) { return store::ArchiveFileName(nnn, QStringLiteral(".eti")); }

QString UserLabelLayoutPath() { return platform::Paths::dataFile(QStringLiteral("brivola.eta")); }

void ApplyLayoutDefaults(LabelLayout& layout)
{
    for (int n = 1; n <= ItemCount; ++n) {
        layout.cell(n, ItemX).clear();
        layout.cell(n, ItemY).clear();
        layout.cell(n, ItemFont) = QStringLiteral("Arial");
        layout.cell(n, ItemSize) = QStringLiteral("9");
        layout.cell(n, ItemBold) = QStringLiteral("0");
        layout.cell(n, ItemItalic) = QStringLiteral("0");
        layout.cell(n, ItemColour) = QStringLiteral("&h000000");
    }
    const char* const sheet[6] = {"210", "297", "0", "0", "0", "0"};
    // SheetWidth is 1 and BorderBottom 6, so the array must keep the order of SizeValue.
    for (int v = SheetWidth; v <= BorderBottom; ++v)
        layout.cell(SheetSizeRow, v) = QString::fromLatin1(sheet[v - 1]);
    layout.cell(SheetCountRow, SheetColumns) = QStringLiteral("3");
    layout.cell(SheetCountRow, SheetRows) = QStringLiteral("8");
    // Has to follow the first loop, which clears the places of all the items.
    for (int n = 1; n <= 3; ++n) {
        layout.cell(n, ItemX) = QStringLiteral("5");
        layout.cell(n, ItemY) = QString::number(5 + 5 * n);
    }
}

LabelLayout ReadLabelLayout(const QString& path, int itemCount, bool* whole)
{
    LabelLayout layout;
    const auto lines = platform::TextFile::readLines(path);
    const qsizetype available = lines ? std::min<qsizetype>(lines->size(), LayoutFileLines) : 0;
    // Seven values make a row: line index 0 goes to row 1 value 1, 7 to row 2 value 1, 209 to row
    // 30 value 7.
    for (qsizetype k = 0; k < available; ++k)
        layout.cell(int(k / 7) + 1, int(k % 7) + 1) = lines->at(k);
    layout.cells[0][0] = QString::number(itemCount);
    const bool read = available == LayoutFileLines;
    // Rows the defaults do not touch keep what was read: a file of 200 lines still gives its fixed
    // texts (indexes 189 to 195).
    if (!read)
        ApplyLayoutDefaults(layout);
    if (whole)
        *whole = read;
    return layout;
}

QStringList LabelLayoutLines(const LabelLayout& layout)
{
    QStringList lines;
    lines.reserve(LayoutFileLines);
    for (int r = 1; r < LayoutRows; ++r)
        for (int v = 1; v < LayoutValues; ++v)
            lines << layout.cell(r, v);
    return lines;
}

double NumberOf(const QString& text)
{
    const double v = platform::Val(text);
    return std::isfinite(v) ? v : 0.0;
}

std::optional<qint64> ColourOf(const QString& text)
{
    // Whether a number starts the text: "&h" and a hexadecimal digit, or digits with an optional sign and
    // decimal point; blanks count for nothing, as in the reading of the number itself.
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skip = [&] {
        while (i < n && text[i] == u' ')
            ++i;
    };
    auto digit = [&](bool hex) {
        if (i >= n)
            return false;
        const char16_t c = text[i].unicode();
        return (c >= u'0' && c <= u'9') || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
    };
    skip();
    if (i < n && text[i] == u'&') {
        ++i;
        skip();
        if (i >= n || (text[i] != u'h' && text[i] != u'H'))
            return std::nullopt;
        ++i;
        skip();
        if (!digit(true))
            return std::nullopt;
    } else {
        if (i < n && (text[i] == u'-' || text[i] == u'+')) {
            ++i;
            skip();
        }
        if (i < n && text[i] == u'.') {
            ++i;
            skip();
        }
        if (!digit(false))
            return std::nullopt;
    }
    // The scan above is needed because a result of 0 would not tell "0" from a text without a
    // number.
    const double v = platform::Val(text);
    if (std::isnan(v))
        return std::nullopt;
    // Clamping before rounding brings infinity to 16777215 and "-5" to 0; NaN would pass through
    // the clamp, so it is turned away first.
    return std::llround(std::clamp(v, 0.0, 16777215.0));
}

}  // namespace labels
