#pragma once
// Rich text on the program's printer: a document (or part of it) laid out on pages of the printer's size
// and drawn with the printer's text and lines. The card notes and the letters print through it.
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

#include "platform/Printer.h"

class QTextDocument;

namespace richtext {

// One drawing operation of a printed document, in twips on its page.
struct RichTextPrintOp {
    enum Kind { Text, Line, NewPage, Picture, Fill } kind = Text;
    double x = 0, y = 0, x2 = 0, y2 = 0;
    QString text;
    platform::PrintFont font;
    qint64 colour = 0;
    QImage picture;  // a Picture, drawn from (x, y) to (x2, y2); a Text's box and a Fill end there too
};

// A NewPage's x says the sheet it turns to where the document turns it (a landscape section): 0 for the sheet
// before's, else sheetTurn of the orientation. The first operation may be a NewPage that turns the first sheet.
inline double sheetTurn(platform::Orientation o) { return 1 + int(o); }
inline std::optional<platform::Orientation> sheetOf(const RichTextPrintOp& newPage)
{
    if (newPage.x == sheetTurn(platform::Orientation::Portrait))
        return platform::Orientation::Portrait;
    if (newPage.x == sheetTurn(platform::Orientation::Landscape))
        return platform::Orientation::Landscape;
    return std::nullopt;
}

// Lays out the document's text from position `from` to `to` (the whole document when `to` is below 0) on
// pages of the printer's size with the margins the file gives (2 cm where it gives none): words wrapped to the width, paragraphs aligned and indented,
// bullets and numbers before list paragraphs, underline and strike-through as lines, pictures at their size
// (made smaller where a line or a page is too small for them; one the document cannot show takes no room);
// tables with their columns' widths, each cell's text wrapped in its column and its borders drawn, a row on
// one page where it fits one; page breaks; the page header and footer on every page (half an inch from the
// page's edges or where the file places them, the text within its margins or clear of a header or footer that
// reaches further); text frames at their place on the page
// where the document gives one, else at their anchor; paragraph borders and shading kept from a file; a section
// in columns side by side, balanced, where it fits on the rest of its page (else in one column); a section
// break (but \sbknone on a page of the same shape) starts a page, turned where the section's page is wider than
// high or higher than wide (else as the document's, else as the printer's). Measures with
// the printer's metrics; draws nothing.
QList<RichTextPrintOp> LayoutRichText(const QTextDocument* document, int from = 0, int to = -1);
// Draws the operations on the printer (the document's end is the caller's).
void DrawRichText(const QList<RichTextPrintOp>& ops);

}  // namespace richtext
