#pragma once
// The work of the program's rich-text editors (the card notes, the letter templates) on their document,
// without the window: numbering every line, reading and setting the formats of a selection, text pasted as
// plain text, undo.
#include <QString>
#include <QTextEdit>

#include <limits>

class QMimeData;
class QTextBlock;
class QTextCursor;
class QTextDocument;

namespace richtext {

// "numerato" on a plain text whose lines end with CR LF: "1. " before the text and CR LF after it, then the
// next number and ". " after every CR LF until only blanks and at most one more CR LF follow. Empty lines
// inside get their number too. Numbering stops once line `lastNumber` has its number: the text after it
// stays as it was and *complete (when given) turns false.
QString NumberLines(const QString& plain, int lastNumber = std::numeric_limits<int>::max(), bool* complete = nullptr);
// Numbers the lines of the whole document: its plain text numbered takes the place of the document, without
// any of its formats, as one step that undo takes back. False when numbering stopped at `lastNumber`.
bool NumberDocument(QTextDocument* document, int lastNumber = std::numeric_limits<int>::max());

// A switch of a selection: on, off, or on for part of it.
enum class Tri { Off, On, Mixed };

struct SelectionFormat {
    Tri bold = Tri::Off;
    Tri italic = Tri::Off;
    Tri underline = Tri::Off;
    Tri strikeOut = Tri::Off;
    Tri bullet = Tri::Off;
    int alignment = 0;  // 0 left, 1 right, 2 centre; -1 mixed or justified
    QString family;     // the font's name; empty where the selection has more than one
    double size = 0;    // its size in points; 0 where the selection has more than one
};

// The formats of the cursor's selection (without one: of the text typed at the cursor) and of the paragraphs
// it touches.
SelectionFormat ReadSelectionFormat(const QTextCursor& cursor);
// Whether the paragraph is an item of a bulleted list.
bool HasBullet(const QTextBlock& block);
// A paragraph alignment as the editors code it: 0 left, 1 right, 2 centre, -1 justified.
int AlignmentCode(Qt::Alignment alignment);
// Puts the paragraphs the cursor's selection touches into one bulleted list, or takes them out of any list.
void SetBullets(const QTextCursor& cursor, bool on);

// A text pasted or dropped into a document: its line breaks as paragraph ends, tabs kept, no other control
// character nor the mark a picture leaves in a copied text.
QString PastableText(const QString& text);

// The text area of the editors: what is pasted or dropped arrives as plain text (PastableText), in the
// format in force at the cursor.
class DocumentEdit : public QTextEdit {
    Q_OBJECT
public:
    // The control `testo` of an editor window, named for screen readers by `accessibleName`; its document
    // starts in Arial 10.
    DocumentEdit(QWidget* parent, const QString& accessibleName);

protected:
    void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace richtext

// The two undo routines of the editors: their document's own undo.
namespace brv_word {
bool CanUndo(const QTextEdit* control);
void UndoEdit(QTextEdit* control);
}  // namespace brv_word
