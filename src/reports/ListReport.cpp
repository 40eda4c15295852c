#include "ListReport.h"

#include <algorithm>
#include <cmath>

#include "ReportLayout.h"
#include "platform/Busy.h"
#include "platform/Messages.h"
#include "platform/Numbers.h"
#include "platform/Printer.h"
#include "platform/RecordChannels.h"
#include "platform/Strings.h"
#include "store/ArchiveStore.h"
#include "store/PrintSettings.h"
#include "store/TablePrinting.h"

using platform::Printer;
using platform::Val;
using namespace store;

namespace reports {
namespace {

const QString NoLayoutMessage = QStringLiteral(
    "Non è stato creato alcun prospetto: clic sul bottone 'Prospetto' per impostare la forma grafica dei tabulati");
const QString DamagedLayoutMessage = QStringLiteral(
    "Il file di definizione del prospetto è mancante oppure danneggiato: clic sul bottone 'Prospetto' per "
    "correggere gli errori o reimpostare la forma grafica");

// The values of a layout as the printout uses them, each brought into range: a layout file may have been
// edited by hand or damaged.
int widthOf(const QString& value)
{
    const double v = Val(value);
    return v > 0 ? int(std::clamp<std::int64_t>(platform::roundHalfEven(std::min(v, 100.0)), 1, 100)) : 0;
}
int formatOf(const QString& value)
{
    const double v = Val(value);
    return v > 0 ? int(std::clamp<std::int64_t>(platform::roundHalfEven(std::min(v, 6.0)), 0, 6)) : 0;
}
int contentOf(const QString& value) { return int(std::clamp<std::int64_t>(platform::roundHalfEven(Val(value)), 0, 99)); }
bool isOne(const QString& value) { return Val(value) == 1; }
int rowsOf(const ReportLayout& layout) { return Val(layout.Header[RowsPerCard]) == 2 ? 2 : 1; }
int rowHeightOf(const ReportLayout& layout)
{
    const double v = Val(layout.Header[LineSpacing]);
    const double spacing = v > 0 ? std::min(v, 19.0) : 0.0;
    return int(platform::roundHalfEven(140 + 25 * spacing));
}

// What one report column takes from its layout slot.
struct ReportCell {
    int content = 0;
    bool summed = false;
};

void setColumn(int element, int fontElement, const ReportLayout& layout, int slot)
{
    PrintLayoutEntry& e = PrintLayoutTable[size_t(element)];
    e.Heading = layout.slot(slot, ColumnHeading);
    e.ColumnWidth = widthOf(layout.slot(slot, ColumnWidth));
    e.ColumnFormat = formatOf(layout.slot(slot, ColumnNumberFormat));
    PrintLayoutEntry& f = PrintLayoutTable[size_t(fontElement)];
    const QString& font = layout.slot(slot, ColumnFont);
    f.FontName = (font.isEmpty() ? QStringLiteral("Arial") : font.trimmed()).left(30).leftJustified(30, QLatin1Char(' '));
    const QString& size = layout.slot(slot, ColumnFontSize);
    f.FontSize = FontSizeInRange(size.isEmpty() ? 9 : Val(size), 9);
    f.FontBold = Val(layout.slot(slot, ColumnBold)) != 0 ? 1 : 0;
}

// A report cell is printed in its column's own font: element k's font is element k + 10, never italic, in
// the colour of the table's cells.
void setCellFont(int k)
{
    Printer& p = Printer::instance();
    const PrintLayoutEntry& font = PrintLayoutTable[size_t(k + 10)];
    const QStringView name = QStringView(font.FontName).trimmed();
    if (p.Font.name != name)
        p.Font.name = name.toString();
    p.Font.size = font.FontSize;
    p.Font.bold = font.FontBold != 0;
    p.Font.italic = false;
    p.ForeColor = ColourOf(PrintLayoutTable[4].FontColour);
}

// The text of a card value by its content code.
QString cellText(int content, const CardRecord& card, const CardExtraRecord& extra, const QStringList& categories)
{
    if (content >= 2 && content <= 16)
        return card.Field[content - 2].text();
    if (content >= 17 && content <= 21)
        return extra.Field[content - 17].text();
    if (content == 22)
        return extra.Email.text();
    if (content == 23)
        return categories.value(card.Category);  // a category outside the list has no name
    return {};
}

// A column total as the row printer reads it back: no grouping, the decimal comma whatever the locale, at
// most five decimals and none that are zero at the end; a sum beyond the range of a number is left blank.
QString totalText(double sum)
{
    return std::isfinite(sum) ? platform::formatPattern(sum, u"#########0.#####") : QString();
}

}  // namespace

QString FormatReportCell(const QString& cell, int columnFormat)
{
    // Each format prints the decimals its name in the layout editor gives: 1 "numeri interi", 2 "numeri con 1
    // decimale", 3 "numeri con 2 decimali", 4 "numeri con 3 decimali"; 5, which only a layout file can hold,
    // goes on with four.
    const char16_t* pattern = nullptr;
    switch (columnFormat) {
    case 1: pattern = u"###,###,###,##0"; break;
    case 2: pattern = u"###,###,###,##0.0"; break;
    case 3: pattern = u"###,###,###,##0.00"; break;
    case 4: pattern = u"###,###,###,##0.000"; break;
    case 5: pattern = u"###,###,###,##0.0000"; break;
    default: return columnFormat > 0 ? FormatNumberCell(cell, {}) : cell;
    }
    // A rule of dashes or equals signs prints as the converted text, as in every table.
    const QStringView start = QStringView(cell).trimmed();
    if (!start.isEmpty() && (start[0] == u'-' || start[0] == u'=' || start[0] == u'.')) {
        QString converted = FormatNumberCell(cell, {});
        if (converted.startsWith(QLatin1String("---")) || converted.startsWith(QLatin1String("===")))
            return converted;
    }
    // The amount read as the totals and the letters read it; 0, or no finite number, prints an empty cell.
    const double v = platform::AmountValue(cell);
    return v == 0 || !std::isfinite(v) ? QString() : platform::formatPattern(v, pattern);
}

int xstampago(int& Riga)
{
    if (!ComputePageArea())
        return Riga;
    Printer& p = Printer::instance();
    const PrintLayoutEntry& page = PrintLayoutTable[0];
    const int R = page.RowsPerEntry;
    const int h = page.RowHeight;
    const int r = Riga;

    const double y = EntryTop(r);
    const double textBottom = PrintEntryCells(y, FormatReportCell, setCellFont, PrintLayoutSize - 10);

    Riga = r + R;
    if (PageFull()) {
        Riga = xstampainit();
        p.NewPage();
    } else if (!PrintLayoutTable[1].CellText.startsWith(QLatin1String("Totali")) && Val(ReportHeader[RowSeparator]) == 1) {
        const double lineY = R == 2 ? y + 2.0 * h : y + h;
        p.CurrentY = lineY;
        // 10 twips above the next entry's place, but never through the descenders of a font taller than the
        // row spacing: then 10 twips below them.
        const double at = std::max(lineY - 10, textBottom + 10);
        p.Style = platform::DrawStyle::Dot;
        p.Box(PageLeft, at, PageRight, at, ColourOf(PrintLayoutTable[5].FontColour));
        p.Style = platform::DrawStyle::Solid;
    }
    return Riga;
}

int xstampainit() { return FramePage(ReportHeader[ReportTitle], ReportHeader[ReportSubtitle]); }

int UsedReportColumns(const ReportLayout& layout)
{
    int n = 0;
    for (int c = 1; c <= ReportFirstRowSlots; ++c)
        n += Val(layout.slot(c, ColumnWidth)) > 0;
    return n;
}

bool PrintReport(const ReportLayout& layout, const std::vector<int>& records, const QStringList& categoryNames,
                 platform::Busy* busy)
{
    Printer& p = Printer::instance();
    ReportHeader = layout.Header;
    ReportTotals.fill(0);

    // The report's columns are the used first-row usedSlots, in order; each takes everything from its own slot
    // (and, with two rows, from the slot under it).
    std::vector<int> usedSlots;
    for (int c = 1; c <= ReportFirstRowSlots; ++c)
        if (Val(layout.slot(c, ColumnWidth)) > 0)
            usedSlots.push_back(c);
    const int n = int(usedSlots.size());
    const int R = rowsOf(layout);
    PrintLayoutEntry& page = PrintLayoutTable[0];
    page.ColumnCount = n;
    page.RowsPerEntry = R;
    page.RowHeight = rowHeightOf(layout);

    std::vector<ReportCell> cells(size_t(2 * n + 1));
    bool needsExtra = false;
    for (int k = 1; k <= n; ++k) {
        const int c = usedSlots[size_t(k - 1)];
        setColumn(k, k + 10, layout, c);
        cells[size_t(k)] = {contentOf(layout.slot(c, ColumnContent)), isOne(layout.slot(c, ColumnSummed))};
        if (R == 2) {
            setColumn(n + k, n + k + 10, layout, c + ReportFirstRowSlots);
            cells[size_t(n + k)] = {contentOf(layout.slot(c + ReportFirstRowSlots, ColumnContent)),
                                    isOne(layout.slot(c + ReportFirstRowSlots, ColumnSummed))};
        }
    }
    for (const ReportCell& cell : cells)
        needsExtra |= cell.content >= 17 && cell.content <= 22;
    const int cellCount = R == 2 ? 2 * n : n;
    // The total of report column k is element k of the sums, the one of the cell under it element k + 20.
    auto totalIndex = [n](int element) { return element <= n ? element : element - n + ReportFirstRowSlots; };

    ReportRow = 0;
    ReportPage = -1;
    const qint64 cardRecords = platform::RecordChannels::recordCount(CardChannel);
    const qint64 extraRecords = platform::RecordChannels::recordCount(CardExtraChannel);
    const CardExtraRecord blankExtra = CardExtraRecord::blank(0);
    // The cards (and their extra records when a cell shows one) read at once, in large blocks under the
    // archive's shared lock.
    platform::RecordSnapshot snapshot(HeaderChannel);
    snapshot.loadRecords(CardChannel, records);
    if (needsExtra)
        snapshot.loadRecords(CardExtraChannel, records);
    snapshot.release();
    for (const int r : records) {
        if (busy)
            busy->progress();
        // A card that lies outside the card file, cannot be read or is deleted is not printed.
        if (r <= 0 || r > cardRecords)
            continue;
        bool read = false;
        const auto card = snapshot.get<CardRecord>(CardChannel, r, &read);
        if (!read || card.isDeleted())
            continue;
        CardExtraRecord extra = blankExtra;
        if (needsExtra && r <= extraRecords) {
            extra = snapshot.get<CardExtraRecord>(CardExtraChannel, r, &read);
            if (!read)
                continue;
        }
        for (int k = 1; k <= cellCount; ++k) {
            const ReportCell& cell = cells[size_t(k)];
            QString& text = PrintLayoutTable[size_t(k)].CellText;
            text = cellText(cell.content, card, extra, categoryNames);
            if (cell.summed)
                ReportTotals[size_t(totalIndex(k))] += PRINT::valnum(text);
        }
        ReportRow = xstampago(ReportRow);
    }

    if (Val(layout.Header[TotalsRow]) > 0) {
        for (int k = 1; k <= cellCount; ++k)
            PrintLayoutTable[size_t(k)].CellText =
                cells[size_t(k)].summed ? totalText(ReportTotals[size_t(totalIndex(k))]) : QString();
        PrintLayoutTable[1].CellText = QStringLiteral("Totali");
        ReportRow = xstampago(ReportRow);
    }
    if (ReportRow > 0) {
        ReportRow = xstampainit();
        p.NewPage();
    }
    return p.EndDoc();
}

void SayNoLayout()
{
    platform::msgBox(NoLayoutMessage, platform::Buttons::Ok, platform::Icon::Critical, QStringLiteral("Attenzione"));
}

void SayDamagedLayout()
{
    platform::msgBox(DamagedLayoutMessage, platform::Buttons::Ok, platform::Icon::Critical,
                     QStringLiteral("Attenzione"));
}

bool AskToPrintLayout()
{
    return platform::msgBox(QStringLiteral("Iniziare la stampa?"), platform::Buttons::YesNo, platform::Icon::Question,
                            QStringLiteral("Stampa prospetto")) == platform::Answer::Yes;
}

void PrintListReport(const QString& nnn, const QString& layoutEntry, const std::vector<int>& records,
                     const QStringList& categoryNames)
{
    const int number = ReportNumberValue(QStringView(layoutEntry).left(3));
    if (number == 0) {
        SayNoLayout();
        return;
    }
    const auto layout = ReadReportLayout(nnn, number);
    if (!layout || UsedReportColumns(*layout) == 0) {
        SayDamagedLayout();
        return;
    }
    if (!AskToPrintLayout())
        return;
    platform::Busy busy;
    const QString title = platform::trimBlanks(layout->Header[ReportTitle]);
    Printer::instance().setDocumentTitle(title.isEmpty() ? QStringLiteral("Prospetto") : title);
    PrintReport(*layout, records, categoryNames, &busy);
}

}  // namespace reports

namespace PRINT {

double valnum(QString text) { return platform::AmountValue(text); }

}  // namespace PRINT
