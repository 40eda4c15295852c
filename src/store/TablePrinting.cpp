/*
 * Lays out and prints paged tables on the shared Printer, from PrintLayoutTable: element 0
 * describes the page, the elements after it the columns. stamparigatab recomputes the page area,
 * prints one entry and, when the page is full, has chiudipagina draw the frame around the rows
 * already printed before a new page starts; endTable does the same for a last page that holds
 * rows. Row counter, page number, page edges and column scale are globals shared by these steps,
 * so two tables cannot be printed interleaved. Cell texts and headings are replaced in the table
 * by their fitted form.
 */
#include "TablePrinting.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CurrentArchive.h"
#include "Globals.h"
#include "PrintSettings.h"
#include "platform/Clock.h"
#include "platform/Numbers.h"
#include "platform/Printer.h"

using platform::Printer;

namespace store {
namespace {

const QString ProductLine = QStringLiteral("Brivola per Windows - ");

// Elements 1 to 4 lend their fonts to fixed parts of the page, whatever column they describe: 1
// the title, 2 the user's lines, 3 the column headings, 4 the rows. Of element 5 only the colour
// is used, for the lines.
void applyFont(Printer& p, const PrintLayoutEntry& e)
{
    p.Font.name = e.FontName.trimmed();
    p.Font.size = e.FontSize;
    p.Font.bold = e.FontBold != 0;
    p.Font.italic = e.FontItalic != 0;
    p.ForeColor = ColourOf(e.FontColour);
}

// Removes only the space character, where QString::trimmed would also take tabs and line ends. The
// result points into the caller's text and must not outlive it.
QStringView trimmedView(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

// The text without the blanks at its ends, each "." dropped and each "," turned into ".", as the printers
// always did it on the positions of the text: a "." is dropped, and the character that moves into its place
// is not looked at for "." again (of two adjacent dots the second one stays) but is for ",".
QString convertSeparators(QStringView cell)
{
    const QStringView t = trimmedView(cell);
    // The result is never longer than the input, so one buffer of that size is enough; it is cut
    // to the written length at the end.
    QString s(t.size(), Qt::Uninitialized);
    QChar* out = s.data();
    qsizetype length = 0;
    for (qsizetype j = 0; j < t.size(); ++j) {
        QChar c = t[j];
        // "1.234,50" becomes "1234.50" and "1..2" becomes "1.2": the second dot is copied because
        // the test for "." is not repeated on it. A dot at the very end has no successor and ends
        // the loop.
        if (c == u'.') {
            if (++j >= t.size())
                break;
            c = t[j];
        }
        out[length++] = c == u',' ? QChar(u'.') : c;
    }
    s.truncate(length);
    return s;
}

QStringView trimmedEnd(QStringView s)
{
    qsizetype e = s.size();
    while (e > 0 && s[e - 1] == u' ')
        --e;
    return s.left(e);
}

// The longest start of s (no blanks at its ends) shorter than s whose width without its trailing blanks fits
// w: its length, 0 when none fits. Cutting one character at a time and measuring again would take the square
// of the length; the width grows with the length, so the cut is found by halving, with the characters' own
// widths (close to the measured ones, see Printer::TextFits) narrowing the range to be measured first.
qsizetype longestFittingStart(QStringView s, double w)
{
    Printer& p = Printer::instance();
    qsizetype low = 0;  // the answer is at least this
    // The whole text is left out because FitText calls this only after finding that it does not
    // fit.
    qsizetype high = s.size() - 1;  // and at most this
    if (high <= 0 || w < 0)
        return 0;
    std::vector<double> widths(size_t(s.size()));
    p.CharWidths(s, widths.data());
    double sum = 0;
    for (qsizetype length = 1; length <= high; ++length) {
        sum += widths[size_t(length - 1)];
        if (s[length - 1] == u' ')
            continue;  // the start is measured without its trailing blanks: the same as a shorter one
        // With w = 1000, a start whose widths add up to 800 or less is accepted unmeasured, and
        // the first one past 1500 closes the range. Only the lengths between are left for the
        // halving below.
        if (sum <= 0.8 * w)
            low = length;  // fits whatever the measure
        else if (sum > 1.5 * w) {
            high = length - 1;  // cannot fit, nor can anything longer
            break;
        }
    }
    while (low < high) {
        // Rounded up so that the range shrinks at every step: with low 4 and high 5, mid is 5.
        // Rounded down it would be 4, and a start that fits would set low to 4 again without end.
        const qsizetype mid = low + (high - low + 1) / 2;
        if (p.TextFits(trimmedEnd(s.left(mid)), w))
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

void printAt(double x, double y, const QString& text)
{
    Printer& p = Printer::instance();
    p.CurrentX = x;
    p.CurrentY = y;
    p.Print(text);
}

// Prepares the cell of element e for a column w twips wide: unless it holds "(", formatted by `format`; then
// fitted to the room between its inset and a gap before the line on the other side, so that a cut text never
// touches the next column's line.
void prepareCell(PrintLayoutEntry& e, double w, QString (*format)(const QString&, int))
{
    if (!e.CellText.contains(QLatin1Char('(')))
        e.CellText = format(e.CellText, e.ColumnFormat);
    // The inset and the gap take 70 twips, so a column of 1000 leaves 930 for the text. The width
    // is measured in the printer's current font, which must therefore be set before this call.
    e.CellText = FitText(e.CellText, w - CellInset - CellCutGap);
}

}  // namespace

// The limit lies just below the largest qint64 (about 9.22e18), beyond which llround has no
// defined result.
qint64 ColourOf(double c) { return std::isfinite(c) && std::abs(c) < 9e18 ? std::llround(c) : 0; }

bool ComputePageArea()
{
    Printer& p = Printer::instance();
    const PrintLayoutEntry& page = PrintLayoutTable[0];
    const auto width = std::int32_t(std::lround(p.ScaleWidth()));
    const auto height = std::int32_t(std::lround(p.ScaleHeight()));
    // Margins are thousandths of the sheet, the right and bottom ones counted from the left and
    // top edges too: on a width of 12000 twips, MarginLeft 50 gives 600 and MarginRight 950 gives
    // 11400.
    PageLeft = int(std::floor(double(width * page.MarginLeft) / 1000));
    PageRight = int(std::floor(double(width * page.MarginRight) / 1000));
    PageTop = int(std::floor(double(height * page.MarginTop) / 1000));
    PageBottom = int(std::floor(double(height * page.MarginBottom) / 1000));
    qint64 sum = 0;
    for (int k = 1; k <= page.ColumnCount && k < PrintLayoutSize; ++k)
        sum += PrintLayoutTable[k].ColumnWidth;
    // Avoids a division by zero. The page edges are already updated by then, but ColumnScale keeps
    // its earlier value, so a caller must stop on false.
    if (sum <= 0)
        return false;
    // Column widths are relative: 10000 twips between the margins and widths adding up to 200 give
    // 50 twips for each unit.
    ColumnScale = double(PageRight - PageLeft) / double(sum);
    return true;
}

QString FormatNumberCell(const QString& cell, QStringView pattern)
{
    const QString s = convertSeparators(cell);
    if (pattern.isEmpty() || s.startsWith(QLatin1String("---")) || s.startsWith(QLatin1String("===")))
        return s;
    const double v = platform::Val(s);
    return v == 0 || !std::isfinite(v) ? QString() : platform::formatPattern(v, pattern);
}

QString FitText(const QString& text, double w, bool keepTrailingBlank)
{
    Printer& p = Printer::instance();
    const QStringView s = trimmedView(text);
    // Measured without the outer blanks but returned with them, so blanks alone never cause a cut.
    if (p.TextFits(s, w))
        return text;
    const QStringView start = s.left(longestFittingStart(s, w));
    return (keepTrailingBlank ? start : trimmedEnd(start)).toString();
}

double EntryTop(int row)
{
    const PrintLayoutEntry& page = PrintLayoutTable[0];
    const int h = page.RowHeight;
    // With a row height of 300, row 2 starts 1900 twips below PageTop. The 1300 clears the heading
    // band, which ends at 1200 for entries of one row.
    double y = PageTop + 1300 + double(row) * h;
    if (page.RowsPerEntry == 2)
        y += h - 50;
    // Drawn before the caller prints the cells, so that their text lies over the shading.
    if (page.ShadingColour != NoShading && row % 2 != 0)
        Printer::instance().FilledBox(PageLeft, y - 0.1 * h, PageRight, y + 0.85 * h, ColourOf(page.ShadingColour));
    return y;
}

double PrintEntryCells(double top, QString (*format)(const QString&, int), void (*cellFont)(int k), int elementLimit)
{
    Printer& p = Printer::instance();
    const PrintLayoutEntry& page = PrintLayoutTable[0];
    const int n = page.ColumnCount;
    double bottom = top;
    auto printRow = [&](int offset, double rowY) {
        double x = PageLeft;
        for (int j = 1; j <= n; ++j) {
            const int k = offset + j;
            if (k >= elementLimit)
                break;
            // The font comes first because both the cut and the right alignment measure the text
            // with it.
            if (cellFont)
                cellFont(k);
            PrintLayoutEntry& cell = PrintLayoutTable[size_t(k)];
            const double w = ColumnScale * cell.ColumnWidth;
            prepareCell(cell, w, format);
            // A number cell ends one inset before the right line: x 1000, w 2000 and a text 600
            // wide give 2350.
            const double px = cell.ColumnFormat == 0 ? x + CellInset : x + w - p.TextWidth(cell.CellText) - CellInset;
            printAt(px, rowY, cell.CellText);
            bottom = std::max(bottom, p.CurrentY);  // a line of the cell's font lower
            // The step uses the first row's widths in both rows, so second-row cells start at the
            // same column lines.
            x += ColumnScale * PrintLayoutTable[size_t(j)].ColumnWidth;
        }
    };
    printRow(0, top);
    if (page.RowsPerEntry == 2)
        printRow(n, top + page.RowHeight - 50);
    return bottom;
}

bool PageFull()
{
    const PrintLayoutEntry& page = PrintLayoutTable[0];
    const int h = page.RowHeight;
    // With a row height of 300 the page counts as full once CurrentY is less than 400 twips above
    // PageBottom, or 650 for entries of two rows.
    const int step = page.RowsPerEntry == 1 ? h + 100 : 2 * h + 50;
    return Printer::instance().CurrentY > PageBottom - step;
}

int FramePage(const QString& title, const QString& secondLine)
{
    if (!ComputePageArea())
        return 0;
    Printer& p = Printer::instance();
    const PrintLayoutEntry& page = PrintLayoutTable[0];
    const int n = page.ColumnCount;
    const int h = page.RowHeight;
    const bool oneRow = page.RowsPerEntry == 1;
    const int bandBottom = PageTop + (oneRow ? 1200 : 1400);

    p.DrawWidth = 2;
    double b = bandBottom;
    // Type 1 ends the frame below the last printed row, so it depends on ReportRow; type 2 runs to
    // the bottom margin; other values frame the heading band only.
    switch (page.FrameType) {
    case 1: b = PageTop + 1300 + double(ReportRow) * h + (oneRow ? 0 : h - 100); break;
    case 2: b = PageBottom; break;
    default: b = bandBottom; break;
    }
    // A short page must not end its frame inside the heading band: with two rows per entry, a row
    // height of 150 and no rows, type 1 gives 1350, which is raised to 1400.
    b = qMax(b, double(bandBottom));

    const qint64 grid = ColourOf(PrintLayoutTable[5].FontColour);
    p.Box(PageLeft, PageTop, PageRight, b, grid);
    p.Box(PageLeft, PageTop + 800, PageRight, bandBottom, grid);
    qint64 widths = 0;
    // Stops before the last column, whose right edge is the frame itself.
    for (int k = 1; k < n && k < PrintLayoutSize; ++k) {
        widths += PrintLayoutTable[k].ColumnWidth;
        const double x = PageLeft + ColumnScale * double(widths);
        p.Line(x, PageTop + 800, x, b, grid);
    }

    if (page.FrameType > 0) {
        p.Font = platform::PrintFont{QStringLiteral("Arial"), 5, false, false};
        p.ForeColor = 0;
        printAt(PageLeft, b + 40, ProductLine + MakerWebAddress);
        QString footer;
        if (ReportPage != 0) {
            // From -1 the number goes straight to 1, since adding one would give 0, which means
            // unnumbered. Pages without a frame type do not advance it.
            ReportPage = ReportPage == -1 ? 1 : ReportPage + 1;
            footer = QStringLiteral("Stampato in data ") + platform::Clock::dateText(platform::Clock::today()) +
                     QStringLiteral(" - Pagina ") + QString::number(ReportPage);
        }
        printAt(PageRight - p.TextWidth(footer), b + 40, footer);
    }

    applyFont(p, PrintLayoutTable[1]);
    printAt(PageLeft + 50, PageTop + 100, title);
    p.Font.size = 9;
    printAt(PageLeft + 50, PageTop + 500, secondLine);

    applyFont(p, PrintLayoutTable[2]);
    for (int i = 1; i <= 3; ++i) {
        const QString line = UserHeaderLines.value(i);
        printAt(PageRight - p.TextWidth(line) - 50, PageTop + 200 * i - 100, line);
    }

    applyFont(p, PrintLayoutTable[3]);
    auto headingRow = [&](int offset, double rowY) {
        double x = PageLeft;
        for (int j = 1; j <= n; ++j) {
            const int k = offset + j;
            if (k >= PrintLayoutSize)
                break;
            const double w = ColumnScale * PrintLayoutTable[j].ColumnWidth;
            PrintLayoutEntry& e = PrintLayoutTable[k];
            // The cut heading stays in the table, so later pages start from the shortened text.
            e.Heading = FitText(e.Heading, w - CellInset - CellCutGap, true);
            printAt(e.ColumnFormat == 0 ? x + CellInset : x + w - p.TextWidth(e.Heading) - CellInset, rowY, e.Heading);
            x += w;
        }
    };
    headingRow(0, PageTop + 900);
    if (page.RowsPerEntry == 2)
        headingRow(n, PageTop + 1150);
    return 0;
}

// Margins, row height, fonts, frame type and shading are not set here and stay as the table holds
// them. The columns must number fewer than PrintLayoutSize, since the loop does not check.
void StartOneRowTable(const QString& title, std::initializer_list<TableColumn> columns)
{
    platform::Printer::instance().setDocumentTitle(title);
    PrintLayoutEntry& table = PrintLayoutTable[0];
    table.ColumnCount = int(columns.size());
    table.RowsPerEntry = 1;
    table.Heading = title;
    size_t k = 1;
    for (const TableColumn& c : columns) {
        PrintLayoutEntry& e = PrintLayoutTable[k++];
        e.Heading = c.heading;
        e.ColumnWidth = c.width;
        e.ColumnFormat = c.format;
    }
    ReportRow = 0;
    ReportPage = -1;
}

}  // namespace store

using namespace store;

namespace PRINT {

QString formatCell(const QString& cell, int columnFormat)
{
    if (columnFormat <= 0)
        return cell;
    switch (columnFormat) {
    case 1: {
        // The parameter's sign chooses the form: negative only converts the separators, so
        // "1.234,5" gives "1234.5"; positive asks for decimals, zero for whole amounts.
        const double euro = platform::Val(ProgramParameters.value(1));
        if (euro < 0)
            return FormatNumberCell(cell, {});
        return FormatNumberCell(cell, euro > 0 ? u"###,###,###,##0.#0" : u"###,###,###,##0");
    }
    case 2: return FormatNumberCell(cell, u"###,###,###,##0.#0");
    case 3: return FormatNumberCell(cell, u"###,###,###,##0.##0");
    case 4: return FormatNumberCell(cell, u"###,###,###,###");
    default: return FormatNumberCell(cell, {});
    }
}

int stamparigatab(int& Riga)
{
    if (!ComputePageArea())
        return Riga;
    Printer& p = Printer::instance();
    const PrintLayoutEntry& page = PrintLayoutTable[0];
    const int R = page.RowsPerEntry;
    const int h = page.RowHeight;
    const int r = Riga;

    applyFont(p, PrintLayoutTable[4]);
    const double y = EntryTop(r);
    PrintEntryCells(y, formatCell);

    // Advanced before the page is closed: when Riga is ReportRow itself, FramePage then counts
    // this entry in the height of a type 1 frame.
    Riga = r + R;
    if (PageFull()) {
        // The frame must be drawn before NewPage, while the rows' page is still current.
        // chiudipagina returns 0, which restarts the counter.
        Riga = chiudipagina();
        p.NewPage();
    } else if (R == 2 && !PrintLayoutTable[1].CellText.startsWith(QLatin1String("Totale"))) {
        // A dotted line parts entries of two rows, except after one whose first cell starts with
        // "Totale" or on a page just closed. With y 2000 and a row height of 300 it lies at 2570.
        // The solid style is put back for the frame drawn later.
        const double lineY = y + 2.0 * h - 30;
        p.CurrentY = y + 2.0 * h;
        p.Style = platform::DrawStyle::Dot;
        p.Box(PageLeft, lineY, PageRight, lineY, ColourOf(PrintLayoutTable[5].FontColour));
        p.Style = platform::DrawStyle::Solid;
    }
    return Riga;
}

int chiudipagina()
{
    // The first four characters of stabili() are left out of the printed name; a shorter text
    // gives an empty one.
    const QString archiveName = CurrentArchive::instance().stabili().mid(4).trimmed();
    return FramePage(PrintLayoutTable[0].Heading, archiveName);
}

bool endTable()
{
    Printer& p = Printer::instance();
    // The counter is 0 when the last entry filled its page, which was then closed already, so no
    // empty frame is added.
    if (ReportRow > 0) {
        ReportRow = chiudipagina();
        p.NewPage();
    }
    return p.EndDoc();
}

}  // namespace PRINT
