#pragma once
// The list report of the card list window: the archive's report layouts offered in `tabulato` and the
// printout of the marked cards with the chosen layout.
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace platform {
class Busy;
}

namespace reports {

struct ReportLayout;

// The entries of `tabulato` for archive nnn, in record order: Number + " " + Name of every saved layout, or
// the single entry "000 Nessun prospetto creato" when the archive has no report index.
QStringList ReportLayoutEntries(const QString& nnn);

// "Stampa" of the card list window: prints layout `layoutEntry` (the selected entry of `tabulato`; its first
// three characters are the layout number) for the given cards, record numbers in the grid's order (the rows
// marked "SI"). Asks before printing and shows its own messages. `categoryNames` are the archive's 99
// category names (index = stored Category).
void PrintListReport(const QString& nnn, const QString& layoutEntry, const std::vector<int>& records,
                     const QStringList& categoryNames);

// What the report being printed keeps beside the print layout table: its header lines h0 to h10 (the row
// printer reads the separator switch h4, the page frame the title h1 and subtitle h2) and the running sums of
// the report's columns (element k: report column k, element k + 20: the cell under it).
inline std::array<QString, 11> ReportHeader;
inline std::array<double, 41> ReportTotals{};

// The boxes of "Stampa" in the windows that print with a saved layout (the card list's reports, the paper
// letters): no layout chosen, the layout's file missing or damaged, and the question before printing (true
// on Yes).
void SayNoLayout();
void SayDamagedLayout();
bool AskToPrintLayout();

// The number of used first-row columns of a layout (width above 0 among slots 1 to 20).
int UsedReportColumns(const ReportLayout& layout);

// Prints a layout that has been read whole and has used columns, for the cards of the current archive at
// `records`, in that order: the print layout table is filled from the layout (its values brought into
// range), every card that can be read and is not deleted gives one entry (one or two rows), then the totals
// row when the layout asks for it, and the document is ended. `busy`, when given, is let repaint now and
// then. False when the printer failed (already reported).
bool PrintReport(const ReportLayout& layout, const std::vector<int>& records, const QStringList& categoryNames,
                 platform::Busy* busy = nullptr);

// The row printer of the report: prints the entry held in the print layout table (one or two rows, each
// cell in its column's own font) at row counter Riga, closes the page and starts a new one when it is full;
// returns the new row counter, also left in Riga.
int xstampago(int& Riga);
// Closes a report page: frame, the report's title and subtitle, the user's heading, the column headings and
// the footer; returns 0.
int xstampainit();
// A report cell as its column's number format prints it (0 text; 1 whole numbers; 2 to 5 with 1 to 4
// decimals, the amount read by platform::AmountValue; 6 and above converted only).
QString FormatReportCell(const QString& cell, int columnFormat);

}  // namespace reports

namespace PRINT {
// A summed card value as the report's totals add it: read by platform::AmountValue, as the report's cells
// and the letters read it ("1.234,5" is 1234.5, "1500.50" is 1500.5); 0 when it starts with no number.
// Reads a copy: the text given stays as it is.
double valnum(QString text);
}  // namespace PRINT
