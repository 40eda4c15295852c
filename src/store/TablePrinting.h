#pragma once
// Table printing: framed, paged tables on the program's printer from PrintLayoutTable. A caller fills
// element 0 (ColumnCount, RowsPerEntry, Reserved 9, Heading) and the columns 1..n (Heading, ColumnWidth,
// ColumnFormat), sets ReportRow to 0 and ReportPage to -1, then for every entry writes the CellText of each
// column and calls ReportRow = PRINT::stamparigatab(ReportRow); PRINT::endTable() closes the last page and
// ends the document. A page's frame, title, headings and footer are drawn when it is closed, after its rows.
#include <QString>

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
// formatted by the column's format; 0 and text that is no number give an empty cell.
QString formatCell(const QString& cell, int columnFormat);

}  // namespace PRINT
