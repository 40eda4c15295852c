#include "TablePrinting.h"

#include <cmath>

#include "CurrentArchive.h"
#include "Globals.h"
#include "PrintSettings.h"
#include "platform/Clock.h"
#include "platform/Numbers.h"
#include "platform/Printer.h"
#include "platform/Strings.h"

using platform::Printer;
using platform::trimBlanks;

namespace store {
namespace {

const QString ProductLine = QStringLiteral("Brivola per Windows - ");

qint64 colourOf(double c) { return std::llround(c); }

void applyFont(Printer& p, const PrintLayoutEntry& e)
{
    p.Font.name = e.FontName.trimmed();
    p.Font.size = e.FontSize;
    p.Font.bold = e.FontBold != 0;
    p.Font.italic = e.FontItalic != 0;
    p.ForeColor = colourOf(e.FontColour);
}

// The page area and the column scale; false when the column widths add up to 0.
bool computePage()
{
    Printer& p = Printer::instance();
    const PrintLayoutEntry& page = PrintLayoutTable[0];
    const auto width = std::int32_t(std::lround(p.ScaleWidth()));
    const auto height = std::int32_t(std::lround(p.ScaleHeight()));
    PageLeft = int(std::floor(double(width * page.MarginLeft) / 1000));
    PageRight = int(std::floor(double(width * page.MarginRight) / 1000));
    PageTop = int(std::floor(double(height * page.MarginTop) / 1000));
    PageBottom = int(std::floor(double(height * page.MarginBottom) / 1000));
    int sum = 0;
    for (int k = 1; k <= page.ColumnCount && k < PrintLayoutSize; ++k)
        sum += PrintLayoutTable[k].ColumnWidth;
    if (sum == 0)
        return false;
    ColumnScale = double(PageRight - PageLeft) / sum;
    return true;
}

// Drops a "." wherever it stands (the character moving into its place is not tested again) and turns "," into
// ".", on the positions of the text as it was at the start.
QString convertSeparators(QString s)
{
    const qsizetype length = s.size();
    for (qsizetype i = 0; i < length; ++i) {
        if (i >= s.size())
            continue;
        if (s[i] == QLatin1Char('.'))
            s.remove(i, 1);
        if (i < s.size() && s[i] == QLatin1Char(','))
            s[i] = QLatin1Char('.');
    }
    return s;
}

// Cuts a text from its right end until its trimmed width fits w.
QString fitted(QString text, double w)
{
    Printer& p = Printer::instance();
    while (p.TextWidth(trimBlanks(text)) > w) {
        const QString s = trimBlanks(text);
        text = trimBlanks(QStringView(s).chopped(qMin<qsizetype>(1, s.size())));
        if (s.size() < 2)
            break;
    }
    return text;
}

void prepareCell(int k, double w)
{
    PrintLayoutEntry& e = PrintLayoutTable[k];
    if (!e.CellText.contains(QLatin1Char('(')))
        e.CellText = PRINT::formatCell(e.CellText, e.ColumnFormat);
    e.CellText = fitted(e.CellText, w);
}

void printAt(double x, double y, const QString& text)
{
    Printer& p = Printer::instance();
    p.CurrentX = x;
    p.CurrentY = y;
    p.Print(text);
}

// Shortens a heading until it fits the column; a heading that fits keeps its blanks.
void fitHeading(QString& heading, double w)
{
    Printer& p = Printer::instance();
    while (p.TextWidth(trimBlanks(heading)) > w) {
        const QString s = trimBlanks(heading);
        heading = s.chopped(qMin<qsizetype>(1, s.size()));
        if (s.size() < 2)
            break;
    }
}

}  // namespace
}  // namespace store

using namespace store;

namespace PRINT {

QString formatCell(const QString& cell, int columnFormat)
{
    if (columnFormat <= 0)
        return cell;
    const QString s = convertSeparators(trimBlanks(cell));
    if (s.startsWith(QLatin1String("---")) || s.startsWith(QLatin1String("===")))
        return s;
    QString pattern;
    switch (columnFormat) {
    case 1: {
        const double euro = platform::Val(ProgramParameters.value(1));
        if (euro < 0)
            return s;
        pattern = euro > 0 ? QStringLiteral("###,###,###,##0.#0") : QStringLiteral("###,###,###,##0");
        break;
    }
    case 2: pattern = QStringLiteral("###,###,###,##0.#0"); break;
    case 3: pattern = QStringLiteral("###,###,###,##0.##0"); break;
    case 4: pattern = QStringLiteral("###,###,###,###"); break;
    default: return s;
    }
    const double v = platform::Val(s);
    return v == 0 ? QString() : platform::formatPattern(v, pattern);
}

int stamparigatab(int& Riga)
{
    if (!computePage())
        return Riga;
    Printer& p = Printer::instance();
    const PrintLayoutEntry& page = PrintLayoutTable[0];
    const int n = page.ColumnCount;
    const int R = page.RowsPerEntry;
    const int h = page.RowHeight;
    const int r = Riga;

    applyFont(p, PrintLayoutTable[4]);
    double y = PageTop + 1300 + double(r) * h;
    if (R == 2)
        y += h - 50;
    if (page.ShadingColour != NoShading && r % 2 != 0)
        p.FilledBox(PageLeft, y - 0.1 * h, PageRight, y + 0.85 * h, colourOf(page.ShadingColour));

    auto printRow = [&](int offset, double rowY) {
        double x = PageLeft;
        for (int j = 1; j <= n; ++j) {
            const int k = offset + j;
            if (k >= PrintLayoutSize)
                break;
            const double w = ColumnScale * PrintLayoutTable[k].ColumnWidth;
            prepareCell(k, w);
            const PrintLayoutEntry& cell = PrintLayoutTable[k];
            const double px = cell.ColumnFormat == 0 ? x + 50 : x + w - p.TextWidth(cell.CellText) - 50;
            printAt(px, rowY, cell.CellText);
            x += ColumnScale * PrintLayoutTable[j].ColumnWidth;
        }
    };
    printRow(0, y);
    if (R == 2)
        printRow(n, y + h - 50);

    Riga = r + R;
    const int step = R == 1 ? h + 100 : 2 * h + 50;
    if (p.CurrentY > PageBottom - step) {
        Riga = chiudipagina();
        p.NewPage();
    } else if (R == 2 && !PrintLayoutTable[1].CellText.startsWith(QLatin1String("Totale"))) {
        const double lineY = y + 2.0 * h - 30;
        p.CurrentY = y + 2.0 * h;
        p.Style = platform::DrawStyle::Dot;
        p.Box(PageLeft, lineY, PageRight, lineY, colourOf(PrintLayoutTable[5].FontColour));
        p.Style = platform::DrawStyle::Solid;
    }
    return Riga;
}

int chiudipagina()
{
    const QString title = PrintLayoutTable[0].Heading;
    const QString archiveName = CurrentArchive::instance().stabili().mid(4).trimmed();
    if (!computePage())
        return 0;
    Printer& p = Printer::instance();
    const PrintLayoutEntry& page = PrintLayoutTable[0];
    const int n = page.ColumnCount;
    const int h = page.RowHeight;
    const bool oneRow = page.RowsPerEntry == 1;
    const int bandBottom = PageTop + (oneRow ? 1200 : 1400);

    p.DrawWidth = 2;
    int b = bandBottom;
    switch (page.FrameType) {
    case 0: b = bandBottom; break;
    case 1: b = PageTop + 1300 + ReportRow * h + (oneRow ? 0 : h - 100); break;
    case 2: b = PageBottom; break;
    default: b = bandBottom; break;
    }
    b = qMax(b, bandBottom);

    const qint64 grid = colourOf(PrintLayoutTable[5].FontColour);
    p.Box(PageLeft, PageTop, PageRight, b, grid);
    p.Box(PageLeft, PageTop + 800, PageRight, bandBottom, grid);
    int widths = 0;
    for (int k = 1; k < n && k < PrintLayoutSize; ++k) {
        widths += PrintLayoutTable[k].ColumnWidth;
        const double x = PageLeft + ColumnScale * widths;
        p.Line(x, PageTop + 800, x, b, grid);
    }

    if (page.FrameType > 0) {
        p.Font = platform::PrintFont{QStringLiteral("Arial"), 5, false, false};
        p.ForeColor = 0;
        printAt(PageLeft, b + 40, ProductLine + MakerWebAddress);
        QString footer;
        if (ReportPage != 0) {
            ReportPage = ReportPage == -1 ? 1 : ReportPage + 1;
            footer = QStringLiteral("Stampato in data ") + platform::Clock::dateText(platform::Clock::today()) +
                     QStringLiteral(" - Pagina ") + QString::number(ReportPage);
        }
        printAt(PageRight - p.TextWidth(footer), b + 40, footer);
    }

    applyFont(p, PrintLayoutTable[1]);
    printAt(PageLeft + 50, PageTop + 100, title);
    p.Font.size = 9;
    printAt(PageLeft + 50, PageTop + 500, archiveName);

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
            fitHeading(e.Heading, w);
            printAt(e.ColumnFormat == 0 ? x + 50 : x + w - p.TextWidth(e.Heading) - 50, rowY, e.Heading);
            x += w;
        }
    };
    headingRow(0, PageTop + 900);
    if (page.RowsPerEntry == 2)
        headingRow(n, PageTop + 1150);
    return 0;
}

bool endTable()
{
    Printer& p = Printer::instance();
    if (ReportRow > 0) {
        ReportRow = chiudipagina();
        p.NewPage();
    }
    return p.EndDoc();
}

}  // namespace PRINT
