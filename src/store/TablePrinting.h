#pragma once
// Table printing: framed, paged tables on the program's printer from PrintLayoutTable. A caller fills
// element 0 (ColumnCount, RowsPerEntry, Reserved 9, Heading) and the columns 1..n (Heading, ColumnWidth,
// ColumnFormat), sets ReportRow to 0 and ReportPage to -1, then for every entry writes the CellText of each
// column and calls ReportRow = PRINT::stamparigatab(ReportRow); PRINT::endTable() closes the last page and
// ends the document. A page's frame, title, headings and footer are drawn when it is closed, after its rows.
#include <QString>
#include <QStringView>

#include <initializer_list>

#include "PrintSettings.h"

namespace store {

// The page area and column scale in twips, recomputed at every call of the printers.
inline int PageLeft = 0;
inline int PageRight = 0;
inline int PageTop = 0;
inline int PageBottom = 0;
inline double ColumnScale = 0;
// Rows printed on the current page and not yet framed.
inline int ReportRow = 0;
// Page number of the printout: -1 before the first page is closed, then 1, 2, ...; 0 leaves pages unnumbered.
inline int ReportPage = -1;

// Address printed after the program's name at the foot of every framed page.
inline const QString MakerWebAddress = QStringLiteral("www.zefrandatastudio.it");

// Cells and headings stand this many twips inside their column, from the line on either side.
constexpr double CellInset = 50;
// A text cut to its column keeps at least this many twips from the line it runs towards (a point: wide enough
// to be seen, narrow enough that a heading such as "Codice" keeps its last letter in a column of 644 twips).
constexpr double CellCutGap = 20;

// A column of a table of one row per entry: its heading, its width and its ColumnFormat.
struct TableColumn {
    QString heading;
    int width = 0;
    int format = 0;
};

// Sets up a table of one row per entry: `title` as the document's title and as the table's heading, the
// columns from column 1 on, ReportRow 0 and ReportPage -1.
void StartOneRowTable(const QString& title, std::initializer_list<TableColumn> columns);

// What the table printers share.
// The page area from element 0's margins and the printer's sheet, and the column scale from the widths of
// columns 1 .. ColumnCount; false when those widths add up to 0 or less (no column scale then).
bool ComputePageArea();
// A cell of a number column: every "." dropped and "," read as the decimal point (by positions, as the
// printers always did); unless it then begins with "---" or "===", its value formatted with `pattern`, with
// 0 and a value that is no finite number printed as an empty cell. An empty pattern only converts.
QString FormatNumberCell(const QString& cell, QStringView pattern);
// A text cut from the right, after its blanks at both ends, until it fits the width w in the printer's
// current font; a text that fits is left as it is, blanks included. A cut cell loses the blanks at its ends
// (keepTrailingBlank false), a cut heading keeps the blank that the cut may leave at its end.
QString FitText(const QString& text, double w, bool keepTrailingBlank = false);
// A colour number as the printer takes it; one that is no number at all (a damaged setting) is black.
qint64 ColourOf(double c);
// The row printers' steps for the entry at row counter `row`, once ComputePageArea has succeeded.
// EntryTop: the top of its first row (one row height lower for entries of two rows), with the shading of an
// odd entry drawn behind that row.
double EntryTop(int row);
// PrintEntryCells: its cells at `top`, the first row's column j from element j and the second row's from
// element ColumnCount + j; each cell, unless it holds "(", formatted by `format` (the number formats by
// column format), then fitted to its column less the inset on both sides and printed left in a text column
// (format 0), right in a number column. `cellFont`, when given, sets the printer's font for element k before
// its cell is prepared; a row stops at the first element numbered `elementLimit` or above. Returns the
// lowest line the cells reach: the foot of the lowest cell's line, its descenders included.
double PrintEntryCells(double top, QString (*format)(const QString& cell, int columnFormat),
                       void (*cellFont)(int k) = nullptr, int elementLimit = PrintLayoutSize);
// PageFull: whether the entry just printed leaves no room on the page for another.
bool PageFull();
// Draws what a page holds besides its rows: frame, heading band, column separators, product line and footer
// (with ReportPage advanced), `title` and `secondLine` at the top left, the user's heading lines and the
// column headings (fitted to their columns less the inset on both sides and left so in the table); returns 0
// (the next page's row counter). Does not start a new page.
int FramePage(const QString& title, const QString& secondLine);

}  // namespace store

namespace PRINT {

// Prints one entry (one or two rows); returns the new row counter, also left in Riga. When the page is full
// it is closed (chiudipagina) and a new page started, and the counter is 0. Columns whose widths add up to
// 0 cannot be laid out: nothing is printed and the counter is returned unchanged.
int stamparigatab(int& Riga);
// Draws the frame, title, archive name, user's heading, column headings and footer of the current page and
// advances the page number; returns 0. Does not start a new page.
int chiudipagina();
// The end of a table printout: closes the last page when it holds rows and ends the document. False when
// the printer failed (already reported).
bool endTable();

// The text of a number cell as the table printer shows it: "." dropped, "," read as the decimal point, then
// formatted by the column's format (0 text as it is; 1 an amount, with decimals as the program parameters
// say; 2 two decimals; 3 two or three; 4 whole, grouped; 5 and above converted only); 0 and text that is no
// number give an empty cell.
QString formatCell(const QString& cell, int columnFormat);

}  // namespace PRINT
