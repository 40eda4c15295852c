// The printer's fields and footnotes: the page's number, the number of pages and the date where a field shows
// them, footnote marks, and the footnotes at the foot of their page under a short line.
#include <QTextDocument>

#include "Rtf.h"
#include "RtfFields.h"
#include "RichTextLayout.h"
#include "platform/Clock.h"

namespace richtext::print {

// What a field of the text shows in print where it is not its result as read: the page's number, the
// number of pages (once known), the date.
std::optional<QString> Layout::fieldShown(const QTextCharFormat& format)
{
    const QString instruction = fieldInstruction(format);
    const FieldKind kind = fieldKind(instruction);
    if (kind == FieldKind::NumPages)
        m_showsPages = true;
    if (kind == FieldKind::Page && m_numbering != QTextListFormat::ListDecimal)
        return numberText(m_fieldPage > 0 ? m_fieldPage : m_page, m_numbering);
    if (kind == FieldKind::Page || (kind == FieldKind::NumPages && m_pages > 0) || kind == FieldKind::Date)
        return fieldValue(kind, instruction, m_fieldPage > 0 ? m_fieldPage : m_page, m_pages,
                          platform::Clock::today());
    return std::nullopt;
}

Layout::LaidNote Layout::layNote(int number, const QByteArray& rtf)
{
    QTextDocument doc;
    doc.setDefaultFont(m_doc->defaultFont());
    LaidNote out;
    if (!readRtf(rtf, &doc))
        return out;
    Area area = m_area;
    area.top = 0;
    area.bottom = std::numeric_limits<double>::infinity();
    Layout inner(&doc, area, m_pageHeight);
    inner.showMark(number);
    inner.frame(doc.rootFrame(), 0, std::max(0, doc.characterCount() - 1));
    out.height = inner.y();
    out.ops = inner.take();
    return out;
}

// A footnote on this page: the text's room made smaller by its height.
void Layout::addNote(const LaidNote& note)
{
    if (m_pageNotes.empty()) {
        m_notesBottom = m_area.bottom;
        m_area.bottom -= NoteGap;
    }
    m_pageNotes.push_back(note);
    m_area.bottom -= note.height;
}

// The page's footnotes at the foot of its text, under a short line.
void Layout::placeNotes()
{
    if (m_pageNotes.empty())
        return;
    double height = 0;
    for (const LaidNote& n : m_pageNotes)
        height += n.height;
    double y = m_notesBottom - height;
    const double lineY = y - NoteLineGap;
    m_ops.append({RichTextPrintOp::Line, m_area.left, lineY,
                  m_area.left + (m_area.right - m_area.left) * NoteLineShare, lineY, {}, {}, 0, {}});
    for (const LaidNote& n : m_pageNotes) {
        place(n.ops, y);
        y += n.height;
    }
    m_area.bottom = m_notesBottom;
    m_pageNotes.clear();
}

// What prints of a group kept as read: a footnote's mark (its number, raised), a footnote (its text at
// the foot of the page), a page field with no result (its value); nothing of the rest.
void Layout::keptObject(const QString& text, const QTextCharFormat& format)
{
    const qsizetype count = std::count(text.begin(), text.end(), QChar(QChar::ObjectReplacementCharacter));
    QTextCharFormat plain = format;
    plain.setObjectType(QTextFormat::NoObject);
    plain.clearProperty(QTextFormat::TextVerticalAlignment);
    plain.clearProperty(detail::kRaise);
    if (isFootnoteMark(format)) {
        const double size = printFont(format, m_doc).size;
        plain.setFontPointSize(std::max(1.0, size * 0.58));
        for (qsizetype i = 0; i < count; ++i) {
            const qsizetype at = qsizetype(m_line.size());
            split(QString::number(m_mark > 0 ? m_mark : m_notes->count + 1), plain);
            const double raise = measureHeight(printFont(format, m_doc)) * 0.33;
            for (size_t k = size_t(at); k < m_line.size(); ++k)
                m_line[k].raise = raise;
        }
        return;
    }
    const QByteArray note = footnoteRtf(format);
    if (!note.isEmpty()) {
        for (qsizetype i = 0; i < count; ++i)
            m_notes->pending.emplace_back(++m_notes->count, note);
        return;
    }
    if (const std::optional<QString> value = fieldShown(format))
        for (qsizetype i = 0; i < count; ++i)
            split(*value, plain);
}

}  // namespace richtext::print
