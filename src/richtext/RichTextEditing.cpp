/*
 * Works directly on a QTextDocument through cursors, so undo, formats and lists stay Qt's own.
 * Numbering rebuilds the document: its text is taken out as a string, numbered, then put back in
 * place of the old content. Selection reading and bullet setting instead walk the paragraphs from
 * the selection's start to its end, changing at most their list membership. Pasted text is
 * filtered before it reaches the cursor, and takes the format in force there. The changes of one
 * numbering or bullet call are grouped in one edit block, so a single undo reverts them.
 */
#include "RichTextEditing.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QMimeData>
#include <QTextList>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Rtf.h"

namespace richtext {

// Copies the text once and looks past each CR LF to decide whether another number is due. "a\r\nb"
// becomes "1. a\r\nb\r\n"; after the first CR LF three characters remain, so "2. " goes in, and
// after the second none do, giving "1. a\r\n2. b\r\n". A lone CR or LF starts no new number.
QString NumberLines(const QString& plain, int lastNumber, bool* complete)
{
    if (complete)
        *complete = true;
    const QString t = QStringLiteral("1. ") + plain + QStringLiteral("\r\n");
    const qsizetype n = t.size();
    // Where the text's trailing blanks begin, and for every place the first character from there on that is
    // no blank: what follows a line break, without its blanks, is then known at once.
    qsizetype end = n;
    while (end > 0 && t[end - 1] == u' ')
        --end;
    // One entry more than the text has characters: a CR LF at the very end looks up index n.
    std::vector<qsizetype> nextNonBlank(size_t(n) + 1);
    nextNonBlank[size_t(n)] = n;
    for (qsizetype i = n - 1; i >= 0; --i)
        nextNonBlank[size_t(i)] = t[i] == u' ' ? nextNonBlank[size_t(i) + 1] : i;

    QString out;
    out.reserve(n + n / 8 + 16);
    if (lastNumber <= 1) {
        if (complete)
            *complete = false;
        return t;
    }
    int number = 2;
    for (qsizetype i = 0; i < n; ++i) {
        out += t[i];
        if (t[i] != u'\r' || i + 1 >= n || t[i + 1] != u'\n')
            continue;
        out += t[++i];
        const qsizetype a = nextNonBlank[size_t(i) + 1];
        // Zero or negative when only blanks follow, since `a` is then n and `end` lies at or
        // before it.
        const qsizetype restLength = end - a;
        if (restLength <= 0 || (restLength == 2 && t[a] == u'\r' && t[a + 1] == u'\n')) {
            out += QStringView(t).mid(i + 1);
            break;
        }
        out += QString::number(number);
        out += QStringLiteral(". ");
        if (number == lastNumber) {  // the counter can go no further: the rest stays as it is
            out += QStringView(t).mid(i + 1);
            // False means the limit was reached, not that lines are left over: two lines with a
            // limit of 2 give false too.
            if (complete)
                *complete = false;
            break;
        }
        // Raised only after the comparison with the limit, so the default limit, the largest int,
        // cannot overflow it.
        ++number;
    }
    return out;
}

bool NumberDocument(QTextDocument* document, int lastNumber)
{
    bool complete = true;
    QString numbered = NumberLines(plainText(document), lastNumber, &complete);
    // Taken out after numbering, so that a mark left in the text still counts as content when the
    // end is looked for.
    numbered.remove(QChar::ObjectReplacementCharacter);  // the marks of pictures, which plain text cannot hold
    QTextCursor c(document);
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    // Removing the text leaves one paragraph with its old format, which the inserted paragraphs
    // would inherit, list and alignment included.
    c.setBlockFormat(QTextBlockFormat());
    c.setBlockCharFormat(QTextCharFormat());
    c.insertText(numbered, QTextCharFormat());
    c.endEditBlock();
    return complete;
}

namespace {

// Mixed is final, as it equals neither On nor Off: runs on, off, on give On, Mixed, Mixed. The
// caller clears `first`, once every switch has had its first value.
void merge(Tri& state, bool value, bool& first)
{
    const Tri v = value ? Tri::On : Tri::Off;
    if (first)
        state = v;
    else if (state != v)
        state = Tri::Mixed;
}

// Semi-bold weights read as not bold, heavier ones than bold as bold.
bool isBold(const QTextCharFormat& f) { return f.fontWeight() >= QFont::Bold; }

}  // namespace

bool HasBullet(const QTextBlock& b)
{
    const QTextList* list = b.textList();
    if (!list)
        return false;
    const auto style = list->format().style();
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
           style == QTextListFormat::ListSquare;
}

int AlignmentCode(Qt::Alignment a)
{
    switch (a & Qt::AlignHorizontal_Mask) {
    case Qt::AlignHCenter: return 2;
    case Qt::AlignRight: return 1;
    case Qt::AlignJustify: return -1;
    default: return 0;
    }
}

SelectionFormat ReadSelectionFormat(const QTextCursor& cursor)
{
    SelectionFormat s;
    const QTextDocument* doc = cursor.document();
    if (!doc)
        return s;
    const int start = cursor.selectionStart(), end = cursor.selectionEnd();

    bool first = true;
    const QFont base = doc->defaultFont();
    auto addChar = [&](const QTextCharFormat& f) {
        merge(s.bold, isBold(f), first);
        merge(s.italic, f.fontItalic(), first);
        merge(s.underline, f.fontUnderline(), first);
        merge(s.strikeOut, f.fontStrikeOut(), first);
        // Text without a font of its own reports the document's default, so it compares equal to
        // text explicitly set to that font.
        const QStringList families = f.fontFamilies().toStringList();
        const QString family = families.isEmpty() || families.first().isEmpty()
                                   ? base.families().value(0, base.family())
                                   : families.first();
        const double size = f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0 ? f.fontPointSize()
                                                                                                : base.pointSizeF();
        if (first) {
            s.family = family;
            s.size = size;
        } else {
            if (s.family != family)
                s.family.clear();
            // Zero stays once set, because a real size never equals it: 10, 12, 10 give 10, 0, 0.
            if (s.size != size)
                s.size = 0;
        }
        first = false;
    };
    if (start == end) {
        addChar(cursor.charFormat());
    } else {
        for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() < end; b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                // The selection is half open: for 5 to 8, a run at 2 of length 3 ends at 5 and is
                // left out.
                if (f.position() + f.length() <= start || f.position() >= end)
                    continue;
                addChar(f.charFormat());
            }
        if (first)
            addChar(cursor.charFormat());  // only paragraph ends selected
    }

    bool firstBlock = true;
    // A selection ending at the very start of a paragraph includes that paragraph here, though
    // none of its characters were read above.
    const QTextBlock last = doc->findBlock(end);
    for (QTextBlock b = doc->findBlock(start); b.isValid(); b = b.next()) {
        const int a = AlignmentCode(b.blockFormat().alignment());
        if (firstBlock)
            s.alignment = a;
        else if (s.alignment != a)
            s.alignment = -1;
        merge(s.bullet, HasBullet(b), firstBlock);
        firstBlock = false;
        if (b == last)
            break;
    }
    return s;
}

void SetBullets(const QTextCursor& cursor, bool on)
{
    QTextDocument* doc = cursor.document();
    if (!doc)
        return;
    QTextCursor c = cursor;
    // The edit block belongs to the document, so the changes made below through temporary cursors
    // join it too.
    c.beginEditBlock();
    if (on) {
        QTextListFormat list;
        list.setStyle(QTextListFormat::ListDisc);
        list.setIndent(1);
        c.createList(list);
    } else {
        const QTextBlock last = doc->findBlock(c.selectionEnd());
        for (QTextBlock b = doc->findBlock(c.selectionStart()); b.isValid(); b = b.next()) {
            if (b.textList()) {
                // setBlockFormat replaces the whole format, so a copy is changed to keep alignment
                // and spacing; object index -1 ties the paragraph to no list.
                QTextBlockFormat f = b.blockFormat();
                f.setObjectIndex(-1);
                QTextCursor(b).setBlockFormat(f);
            }
            if (b == last)
                break;
        }
    }
    c.endEditBlock();
}

QString PastableText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            // The CR of a pair is dropped and its LF makes the break, so "a\r\nb\rc" becomes three
            // lines, not four.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                continue;
            out += u'\n';
        } else if (c == u'\n' || c == u'\t' ||
                   (c.unicode() >= 32 && c.unicode() != 127 && c != QChar::ObjectReplacementCharacter)) {
            out += c;
        }
    }
    return out;
}

DocumentEdit::DocumentEdit(QWidget* parent, const QString& accessibleName) : QTextEdit(parent)
{
    // Limits what the user inserts; formats set through a cursor, as SetBullets does, still apply.
    setAcceptRichText(false);
    setObjectName(QStringLiteral("testo"));
    setAccessibleName(accessibleName);
    document()->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
}

void DocumentEdit::insertFromMimeData(const QMimeData* source)
{
    // Content without text is ignored and leaves the selection as it is; otherwise the inserted
    // text replaces the selection.
    if (!source || !source->hasText())
        return;
    textCursor().insertText(PastableText(source->text()));
    ensureCursorVisible();
}

}  // namespace richtext

namespace brv_word {

// A null control counts as having nothing to undo.
bool CanUndo(const QTextEdit* control) { return control && control->document()->isUndoAvailable(); }

void UndoEdit(QTextEdit* control)
{
    if (control)
        control->undo();
}

}  // namespace brv_word
