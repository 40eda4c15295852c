#pragma once
// The settings shared by every window that prints: the user's heading lines, the program parameters, the
// page and font settings of the table printing and the general settings record, loaded afresh by
// PRINT::caricaparametri when such a window loads.
#include <QString>
#include <QStringList>

#include <array>

#include "Records.h"

namespace store {

// One element of the table printing's layout: element 0 describes the page and the table, elements 1 to n
// its columns; elements 0 to 5 also carry the fonts of the listing style's sections.
struct PrintLayoutEntry {
    int ColumnCount = 0;
    int RowsPerEntry = 0;   // 1 or 2
    int MarginLeft = 0;     // thousandths of the sheet width, from its left edge
    int MarginRight = 0;
    int MarginTop = 0;      // thousandths of the sheet height, from its top edge
    int MarginBottom = 0;
    int FrameType = 0;      // 0 none, 1 to the length of the text, 2 to the length of the sheet
    int Reserved = 0;
    int ColumnWidth = 0;
    // 0 text, left-aligned; above 0 a number, right-aligned. What each number means belongs to the cell
    // formatter the row printer is given: PRINT::formatCell for the tables, reports::FormatReportCell for
    // the list reports, which number their formats otherwise (the layout's ColumnNumberFormat).
    int ColumnFormat = 0;
    QString CellText;
    QString Heading;
    QString FontName;       // 30 characters, blank-padded
    int FontSize = 0;       // points
    int FontBold = 0;       // 1 bold
    int FontItalic = 0;     // 1 italic
    double FontColour = 0;  // R + 256 G + 65536 B
    int RowHeight = 0;      // twips of one printed row (element 0)
    double ShadingColour = 0;  // element 0: colour of the band behind every other row; 16777215 = none
};

constexpr int PrintLayoutSize = 81;
inline std::array<PrintLayoutEntry, PrintLayoutSize> PrintLayoutTable;

// Lines 1 to 16 of the user's heading, as read (elements 0 and 17 to 20 unused).
inline QStringList UserHeaderLines = QStringList(21);

constexpr double NoShading = 16777215;

// Font sizes the printouts accept, in points.
constexpr int MaxFontSize = 144;
// A font size read from a settings or layout file brought into range: 0 or below (and no number at all)
// reads as `fallback`, anything above MaxFontSize as MaxFontSize.
int FontSizeInRange(double size, int fallback);

// The general settings record "brivola.gnr" (402 bytes).
struct GeneralSettingsRecord {
    platform::LeInt16 Options[6];
    unsigned char Reserved0[6];
    platform::LeDouble Colours[14];
    unsigned char Reserved1[72];
    FixedText<100> PdfFolder;
    unsigned char Reserved2[100];

    // The folder path with the blanks (and NUL bytes) around it removed.
    QString pdfFolder() const;
};
static_assert(sizeof(GeneralSettingsRecord) == 402);
static_assert(offsetof(GeneralSettingsRecord, Colours) == 18);
static_assert(offsetof(GeneralSettingsRecord, PdfFolder) == 202);

inline GeneralSettingsRecord GeneralSettings{};

inline const QString DefaultPdfFolder = QStringLiteral("\\REDAZU\\PDF");

}  // namespace store

namespace PRINT {

// Reads "brvsch.int", "brivola.eur", "brivola.tbl" and "brivola.gnr" into the shared settings, with the
// built-in defaults where a file is missing or short; creates "brivola.gnr" and the PDF folder when needed.
void caricaparametri();
// Writes the general settings record back to "brivola.gnr"; false when that fails.
bool salvagenerali();

}  // namespace PRINT
