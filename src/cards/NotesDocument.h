#pragma once
// The work of the card notes editor on its document, without the window: numbering every line, reading and
// setting the formats of a selection, laying out and printing the document on the program's printer.
#include <QList>
#include <QString>

#include "platform/Printer.h"

class QTextCursor;
class QTextDocument;
class QTextEdit;

namespace cards {

// "numerato" on a plain text whose lines end with CR LF: "1. " before the text and CR LF after it, then the
// next number and ". " after every CR LF until only blanks and at most one more CR LF follow. Empty lines
// inside get their number too.
QString NumberLines(const QString& plain);
// Numbers the lines of the whole document: its plain text numbered takes the place of the document, without
// any of its formats, as one step that undo takes back.
void NumberDocument(QTextDocument* document);

// A switch of a selection: on, off, or on for part of it.
enum class Tri { Off, On, Mixed };

struct SelectionFormat {
    Tri bold = Tri::Off;
    Tri italic = Tri::Off;
    Tri underline = Tri::Off;
    Tri strikeOut = Tri::Off;
    Tri bullet = Tri::Off;
    int alignment = 0;  // 0 left, 1 right, 2 centre; -1 mixed or justified
};

// The formats of the cursor's selection (without one: of the text typed at the cursor) and of the paragraphs
// it touches.
SelectionFormat ReadSelectionFormat(const QTextCursor& cursor);
// Puts the paragraphs the cursor's selection touches into one bulleted list, or takes them out of any list.
void SetBullets(const QTextCursor& cursor, bool on);

// One drawing operation of a printed document, in twips on its page.
struct NotesPrintOp {
    enum Kind { Text, Line, NewPage } kind = Text;
    double x = 0, y = 0, x2 = 0, y2 = 0;
    QString text;
    platform::PrintFont font;
    qint64 colour = 0;
};

// Lays out the document's text from position `from` to `to` (the whole document when `to` is below 0) on
// pages of the printer's size with 2 cm margins: words wrapped to the width, paragraphs aligned and indented,
// bullets and numbers before list paragraphs, underline and strike-through as lines. Measures with the
// printer's metrics; draws nothing.
QList<NotesPrintOp> LayoutNotes(const QTextDocument* document, int from, int to);
// Draws the operations on the printer (the document's end is the caller's).
void DrawNotes(const QList<NotesPrintOp>& ops);

}  // namespace cards

// The two undo routines of the notes editor: its document's own undo.
namespace brv_word {
bool CanUndo(const QTextEdit* control);
void UndoEdit(QTextEdit* control);
}  // namespace brv_word
