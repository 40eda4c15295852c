// Rich text on the program's printer: the layout of a document's text (RichTextLayout.h) on pages, paragraphs as
// lines of words, and the drawing of what it laid out. What each family of formats prints is in the layout's other
// files (RichTextPrintCharacters.cpp ...).
#include "RichTextPrinting.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include "RichTextEditing.h"
#include "RichTextLayout.h"
#include "RtfShared.h"

namespace richtext {

namespace print {

// A layout of the page's body: the page less the margins, and less the header and footer where the
// document has them.
Layout::Layout(const QTextDocument* doc, int pages) : m_doc(doc), m_printer(platform::Printer::instance())
{
    m_pages = pages;
    m_tabStep = defaultTabStep(doc);
    m_widowControl = widowControl(doc);
    m_printer.setScaleMode(platform::ScaleMode::Twips);
    m_jobSheet = m_printer.ScaleWidth() > m_printer.ScaleHeight() ? platform::Orientation::Landscape
                                                                  : platform::Orientation::Portrait;
    // The first page turned as the document's first section or its page asks: the first operation turns it.
    setSheet(sectionSheet(doc->begin().blockFormat()).value_or(m_jobSheet));
    m_numbering = pageNumbering(doc->begin().blockFormat()).value_or(QTextListFormat::ListDecimal);
    if (m_sheet != m_jobSheet) {
        m_ops.append({RichTextPrintOp::NewPage, sheetTurn(m_sheet), 0, 0, 0, {}, {}, 0, {}});
    }
    startPage();
}

// A layout of a part of a page (a cell, a frame) on pages whose body is `pageHeight` high.
Layout::Layout(const QTextDocument* doc, const Area& area, double pageHeight)
    : m_doc(doc), m_printer(platform::Printer::instance()), m_area(area), m_pageHeight(pageHeight)
{
    m_printer.setScaleMode(platform::ScaleMode::Twips);
    m_tabStep = defaultTabStep(doc);
    m_y = m_area.top;
}

void Layout::block(const QTextBlock& b, int from, int to)
{
    const QTextBlockFormat bf = b.blockFormat();
    const QTextList* list = b.textList();
    const double indentWidth = m_doc->indentWidth() * PixelTwips;
    const double indent = (list ? list->format().indent() : bf.indent()) * indentWidth;
    // (A column break outside a section's columns starts a page, as word processors print it.)
    if ((bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) || bf.boolProperty(detail::kColumnBreak))
        pageBreak();
    // The space above the paragraph, outside its borders.
    m_y += spaceAbove(b);
    m_linePages.clear();
    ParagraphFrame edges = paragraphFrame(bf);
    if (edges.any)
        joinBorders(b, edges);
    // A box that runs on from the paragraph above covers the space between the two.
    const double blockTop = edges.joinedAbove && m_framePage == m_page ? std::min(m_y, m_frameBottom) : m_y;
    const int blockPage = m_page;
    const qsizetype blockOps = m_ops.size();
    if (edges.sides[0].on)
        m_y += edges.sides[0].extent + edges.sides[0].space;
    // A left or right border's line and space move the text in.
    const auto inside = [](const ParagraphSide& side) { return side.on ? side.extent + side.space : 0.0; };
    const double left = m_area.left, right = std::max(left, m_area.right - 720);
    m_lineStart = std::clamp(left + bf.leftMargin() * PixelTwips + indent + inside(edges.sides[1]), left, right);
    m_firstLineStart = std::clamp(m_lineStart + bf.textIndent() * PixelTwips, left, right);
    m_right = std::clamp(m_area.right - std::max(bf.rightMargin(), 0.0) * PixelTwips - inside(edges.sides[3]),
                         std::min(std::max(m_lineStart, m_firstLineStart) + 720, m_area.right), m_area.right);
    m_alignment = AlignmentCode(bf.alignment());
    m_lineType = bf.lineHeightType();
    m_lineValue = m_lineType == QTextBlockFormat::ProportionalHeight
                      ? std::clamp(bf.lineHeight(), 50.0, 1000.0)
                      : std::clamp(bf.lineHeight() * PixelTwips, 0.0, double(detail::kMaxTwips));
    m_emptyHeight = measureHeight(printFont(b.charFormat(), m_doc));
    m_first = true;
    m_x = start();
    m_label.clear();
    if (list) {
        Piece label;
        label.text = HasBullet(b) ? QStringLiteral("\u2022") : listLabel(list, b);
        const QTextCharFormat f = b.begin().atEnd() ? b.charFormat() : b.begin().fragment().charFormat();
        label.font = printFont(f, m_doc);
        label.colour = legacyColourOf(f);
        label.width = label.wordWidth = measure(label.text, label.font);
        label.height = measureHeight(label.font);
        m_label = {label};
    }

    tabStops(bf);
    int shown = -1;  // the page field whose value is printed: the rest of its result is not
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const int s = std::max(from, f.position()), e = std::min(to, f.position() + f.length());
        if (s >= e)
            continue;
        const QTextCharFormat cf = f.charFormat();
        if (cf.hasProperty(detail::kFieldStart)) {
            const int number = cf.intProperty(detail::kFieldNumber);
            if (number == shown)
                continue;
            if (const std::optional<QString> value = fieldShown(cf)) {
                shown = number;
                split(*value, cf);
                continue;
            }
        }
        shown = -1;
        split(f.text().mid(s - f.position(), e - s), cf);
    }
    m_lastLine = true;
    flush();
    m_lastLine = false;
    if (edges.any)
        drawParagraphFrame(edges, bf, blockPage == m_page ? blockTop : m_area.top, blockPage == m_page ? blockOps : -1);
    m_y += spaceBelow(b);
    if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter)
        m_breakPending = true;
}

QList<RichTextPrintOp> Layout::take()
{
    // The footnotes no page took (after the last line, or in a layout of no pages): at the text's end.
    if (paged() && m_notes == &m_ownNotes && !m_notes->pending.empty()) {
        for (auto& [number, rtf] : std::exchange(m_notes->pending, {})) {
            const LaidNote note = layNote(number, rtf);
            if (m_pageNotes.empty() && m_y + NoteGap + note.height > m_area.bottom && m_y > m_area.top)
                newPage();
            addNote(note);
        }
    }
    placeNotes();
    return std::move(m_ops);
}

void Layout::content(QTextFrame::iterator it, QTextFrame::iterator end, int from, int to)
{
    // The paragraphs kept with the next one so far: the layout before the first, whether it started a page, and
    // the page of the last one's last line.
    struct KeptWithNext {
        Snapshot snapshot;
        std::vector<QTextBlock> blocks;
        bool atTop = false;
        int page = 0;
    };
    std::optional<KeptWithNext> chain;
    bool afterTable = false;  // the item before was a table
    for (bool first = true; !(it == end); ++it, first = false) {
        if (const QTextFrame* child = it.currentFrame()) {
            afterTable = false;
            chain.reset();
            if (child->lastPosition() < from || child->firstPosition() > to)
                continue;
            if (const auto* t = qobject_cast<const QTextTable*>(child)) {
                table(t, from, to);
                afterTable = true;
            } else {
                textFrame(child, from, to);
            }
            continue;
        }
        const bool tableBefore = std::exchange(afterTable, false);
        const QTextBlock b = it.currentBlock();
        const int blockEnd = b.position() + b.length() - 1;
        if (!b.isValid() || blockEnd < from || b.position() > to)
            continue;
        // A paragraph of which nothing is in the range gives no line; an empty one inside it gives an empty one.
        if (b.length() > 1 && std::max(from, b.position()) >= std::min(to, blockEnd))
            continue;
        // The empty paragraph that the reader leaves before a frame or table, and the one a document keeps
        // before one at the start of the text or of a cell (nobody can remove it), are not lines of the text,
        // as the writer does not write them; one read from a file has formats of its own, and is.
        if (b.length() == 1) {
            const QTextBlockFormat bf = b.blockFormat();
            QTextFrame::iterator next = it;
            ++next;
            if (bf.boolProperty(detail::kStructuralBlock) ||
                (first && !(next == end) && next.currentFrame() && bf.propertyCount() == 0))
                continue;
            // Nor is the empty paragraph that ends a cell after a table nested in it, as word processors print it.
            if (tableBefore && next == end && qobject_cast<const QTextTable*>(QTextCursor(b).currentFrame()))
                continue;
        }
        if (paged())
            sectionStart(b.blockFormat());
        // A section in columns: its paragraphs side by side where they fit on the page, else one after
        // the other as any text.
        if (const SectionColumns sc = sectionColumns(b.blockFormat()); sc.count > 1 && paged()) {
            std::vector<QTextBlock> run{b};
            QTextFrame::iterator last = it, next = it;
            bool plain = true;
            bool lastSection = true;
            for (++next; !(next == end); ++next) {
                if (next.currentFrame()) {
                    plain = false;  // a table or frame in the section: one column
                    break;
                }
                const QTextBlock nb = next.currentBlock();
                const QVariant start = nb.blockFormat().property(detail::kSectionStart);
                if (start.isValid() && start != b.blockFormat().property(detail::kSectionStart)) {
                    lastSection = false;
                    break;
                }
                run.push_back(nb);
                last = next;
            }
            if (plain && columns(run, sc, from, to, !lastSection)) {
                it = last;
                chain.reset();
                continue;
            }
        }
        if (!paged()) {
            block(b, from, to);
            continue;
        }
        // Paragraphs kept with the next one (\keepn) go to the next page with it when it starts there.
        const bool keepNext = b.blockFormat().intProperty(detail::kParaFlow) & detail::FlowKeepNext;
        if (keepNext && !chain)
            chain = KeptWithNext{snapshot(), {}, m_y <= m_area.top, 0};
        if (b.blockFormat().hasProperty(detail::kSectionStart) && chain && !chain->blocks.empty())
            chain.reset();  // (a section's start is not laid out again)
        paragraph(b, from, to);
        if (chain && !chain->blocks.empty() && !m_linePages.empty() && m_linePages.front() > chain->page &&
            !chain->atTop && restore(chain->snapshot)) {
            newPage();
            for (const QTextBlock& kept : chain->blocks)
                paragraph(kept, from, to);
            paragraph(b, from, to);
            chain.reset();
        }
        if (keepNext && chain) {
            chain->blocks.push_back(b);
            chain->page = m_linePages.empty() ? m_page : m_linePages.back();
        } else {
            chain.reset();
        }
    }
}

// Operations laid out from 0 down, from `top` on this page.
void Layout::place(const QList<RichTextPrintOp>& ops, double top)
{
    for (RichTextPrintOp op : ops) {
        op.y += top;
        op.y2 += top;
        m_ops.append(op);
    }
}

void Layout::place(Piece p)
{
    if (p.kind == Piece::Break) {
        flush();
        return;
    }
    if (p.kind == Piece::Picture) {
        if (m_x + p.width > m_right && !m_line.empty())
            flush();
        // Within the line and the page, its sides in proportion.
        const double scale = std::min({1.0, std::max(m_right - start(), 1.0) / p.width,
                                       std::max(m_pageHeight, 1.0) / p.height});
        p.width = p.wordWidth = p.width * scale;
        p.height *= scale;
        m_line.push_back(p);
        m_x += p.width;
        return;
    }
    if (p.kind == Piece::Tab) {
        m_pendingTab = -1;
        // The paragraph's next stop beyond the text so far; past them, the default stops.
        const auto stop = std::find_if(m_tabs.begin(), m_tabs.end(), [this](const PrintTab& t) {
            return t.kind != detail::TabBar && t.x > m_x + 0.5;
        });
        if (stop != m_tabs.end()) {
            p.leader = stop->leader;
            p.width = stop->kind == detail::TabLeft ? stop->x - m_x : 0;
            if (stop->kind != detail::TabLeft) {
                m_pendingTab = qsizetype(m_line.size());
                m_pendingStop = *stop;
            }
        } else {
            const double at = m_x - start();
            p.width = (std::floor(at / m_tabStep) + 1) * m_tabStep - at;
        }
        p.wordWidth = p.width;
        if (m_x + p.width > m_right && !m_line.empty()) {
            flush();
            m_pendingTab = -1;
        }
        if (m_pendingTab >= 0)
            m_pendingTab = qsizetype(m_line.size());
        m_line.push_back(p);
        m_x += p.width;
        return;
    }
    // The text after a right, centre or decimal stop takes the tab's room first, up to the whole text from the
    // tab to the next stop: the line is full only when that text no longer fits after the tab's start.
    const double tabRoom = m_pendingTab >= 0 ? m_line[size_t(m_pendingTab)].width : 0;
    if (m_x - tabRoom + p.wordWidth > m_right && !m_line.empty()) {
        flush();
        m_pendingTab = -1;
    }
    if (m_x + p.wordWidth > m_right && m_pendingTab < 0) {
        // A word wider than a whole line: cut where the line ends, measuring each character once.
        const QString word = p.text;
        qsizetype from = 0;
        double width = 0;
        for (qsizetype i = 0; i < word.size(); ++i) {
            const double w = measure(QStringView(word).mid(i, 1), p.font);
            if (m_x + width + w > m_right && i > from) {
                Piece part = p;
                part.text = word.mid(from, i - from);
                part.width = part.wordWidth = width;
                m_line.push_back(part);
                m_x += width;
                flush();
                from = i;
                width = 0;
            }
            width += w;
        }
        p.text = word.mid(from);
        p.width = p.wordWidth = width;
    }
    m_line.push_back(p);
    m_x += p.width;
    alignPendingTab();
}

void Layout::flush()
{
    double height = m_line.empty() ? m_emptyHeight : 0;
    for (const Piece& p : m_line)
        height = std::max(height, p.height + std::max(p.raise, 0.0));  // raised text above the rest makes room
    if (m_breakPending)
        pageBreak();
    // The footnotes met on the line go to the foot of its page, which must hold them too.
    std::vector<LaidNote> notes;
    if (paged() && m_notes == &m_ownNotes)
        for (auto& [number, rtf] : std::exchange(m_notes->pending, {}))
            notes.push_back(layNote(number, rtf));
    double notesHeight = notes.empty() || !m_pageNotes.empty() ? 0 : NoteGap;
    for (const LaidNote& n : notes)
        notesHeight += n.height;
    double top = 0;  // where the words' box stands below the line's top
    const double natural = height;
    height = spaced(natural, top);
    const bool startsPage = int(m_linePages.size()) == m_breakBeforeLine;
    if (paged() && (startsPage || m_y + height + notesHeight > m_area.bottom) && m_y > m_area.top)
        newPage();
    m_linePages.push_back(m_page);
    for (const LaidNote& n : notes)
        addNote(n);
    const double lineStart = start();
    double used = 0;
    for (const Piece& p : m_line)
        used += p.width;
    if (!m_line.empty())
        used -= m_line.back().width - m_line.back().wordWidth;
    const double room = std::max(0.0, m_right - lineStart - used);
    double x = lineStart + (m_alignment == 2 ? room / 2 : m_alignment == 1 ? room : 0);
    // A justified paragraph's lines but its last are spread to its right edge: the room goes into the blanks
    // between its words after the line's last tab.
    double spread = 0;
    qsizetype spreadFrom = qsizetype(m_line.size());
    if (m_alignment == -1 && !m_lastLine && room > 0) {
        int gaps = 0;
        for (qsizetype i = qsizetype(m_line.size()) - 2; i >= 0; --i) {
            const Piece& p = m_line[size_t(i)];
            if (p.kind == Piece::Tab)
                break;
            spreadFrom = i;
            if (p.kind == Piece::Word && p.width > p.wordWidth)
                ++gaps;
        }
        if (gaps > 0)
            spread = room / gaps;
    }
    const double foot = m_y + top + natural;  // the foot of the words' box
    if (m_first && !m_label.empty()) {
        const Piece& l = m_label.front();
        const double lx = std::max(m_area.left, lineStart - BulletGap);
        text(l, lx, foot - l.height);
        lines(l, lx, foot - l.height, l.wordWidth);
    }
    // Words of one font and colour side by side are drawn as one text: the number of texts drawn is what
    // a printer or a PDF file costs most.
    qsizetype run = -1;  // the text being drawn, continued while the words go on in its font and colour
    const qsizetype lineOps = m_ops.size();
    QList<RichTextPrintOp> backgrounds;  // drawn under the line's texts
    for (qsizetype i = 0; i < qsizetype(m_line.size()); ++i) {
        const Piece& p = m_line[size_t(i)];
        const double y = foot - p.height - p.raise;
        // A blank spread: the word after it is a text of its own, at its place.
        const double extra = spread > 0 && i >= spreadFrom && i + 1 < qsizetype(m_line.size()) &&
                                     p.kind == Piece::Word && p.width > p.wordWidth
                                 ? spread
                                 : 0;
        if (p.kind == Piece::Tab && p.leader != detail::LeaderNone)
            leader(p, x, y);
        if (p.kind == Piece::Picture) {
            run = -1;
            RichTextPrintOp op;
            op.kind = RichTextPrintOp::Picture;
            op.x = x;
            op.y = y;
            op.x2 = x + p.width;
            op.y2 = y + p.height;
            op.picture = p.picture;
            m_ops.append(op);
        } else if (p.kind != Piece::Word) {
            run = -1;
        } else {
            RichTextPrintOp* open = run >= 0 ? &m_ops[run] : nullptr;
            if (open && open->y == y && open->colour == p.colour && open->font == p.font) {
                open->text += p.text;
                open->x2 = x + p.wordWidth;
            }
            else
                run = isBlank(p.text) ? -1 : text(p, x, y);
            if (extra > 0)
                run = -1;
            const double width = i + 1 == qsizetype(m_line.size()) ? p.wordWidth : p.width + extra;
            if (!isBlank(p.text))
                lines(p, x, y, width);
            if (p.background >= 0) {
                // One fill for the words side by side of one colour and height.
                RichTextPrintOp* before = backgrounds.isEmpty() ? nullptr : &backgrounds.back();
                if (before && before->colour == p.background && before->y == y && before->y2 == y + p.height &&
                    std::abs(before->x2 - x) < 0.5)
                    before->x2 = x + width;
                else
                    backgrounds.append({RichTextPrintOp::Fill, x, y, x + width, y + p.height, {}, {}, p.background, {}});
            }
        }
        x += p.width + extra;
    }
    for (qsizetype k = 0; k < backgrounds.size(); ++k)
        m_ops.insert(lineOps + k, backgrounds[k]);
    // A line with tracked changes is marked by a bar in the left margin, as a word processor shows it.
    if (std::any_of(m_line.begin(), m_line.end(), [](const Piece& p) { return p.changed; }))
        m_ops.append({RichTextPrintOp::Line, m_area.left - ChangeBarGap, m_y, m_area.left - ChangeBarGap, m_y + height,
                      {}, {}, 0, {}});
    // A bar tab is a line down the paragraph's lines.
    for (const PrintTab& t : m_tabs)
        if (t.kind == detail::TabBar)
            m_ops.append({RichTextPrintOp::Line, t.x, m_y, t.x, m_y + height, {}, {}, 0, {}});
    m_y += height;
    m_line.clear();
    m_pendingTab = -1;
    m_first = false;
    m_x = start();
}

double Layout::spaced(double natural, double& top) const
{
    top = 0;
    switch (m_lineType) {
    case QTextBlockFormat::FixedHeight:
        // Exactly so high, the words' box as far down as its own height is from the line's: its foot
        // where a fifth of the line is left under it.
        if (m_lineValue <= 0)
            return natural;
        top = 0.8 * (m_lineValue - natural);
        return m_lineValue;
    case QTextBlockFormat::MinimumHeight:
        // At least so high: the room above the words.
        top = std::max(0.0, m_lineValue - natural);
        return natural + top;
    case QTextBlockFormat::ProportionalHeight: {
        // A share of single spacing: the room added under the words (the first line's words stand where
        // single spacing puts them); a line closer than single is cut as an exact one.
        const double height = natural * m_lineValue / 100;
        top = height >= natural ? 0 : 0.8 * (height - natural);
        return height;
    }
    default:
        return natural;
    }
}

}  // namespace print

QList<RichTextPrintOp> LayoutRichText(const QTextDocument* document, int from, int to)
{
    const int last = std::max(0, document->characterCount() - 1);
    if (to < 0 || to > last)
        to = last;
    from = std::clamp(from, 0, to);
    print::Layout layout(document);
    layout.frame(document->rootFrame(), from, to);
    if (!layout.countsPages())
        return layout.take();
    // A header or footer shows the number of pages: once more, now that it is known.
    print::Layout again(document, layout.pages());
    again.frame(document->rootFrame(), from, to);
    return again.take();
}

void DrawRichText(const QList<RichTextPrintOp>& ops)
{
    platform::Printer& p = platform::Printer::instance();
    p.setScaleMode(platform::ScaleMode::Twips);
    for (const RichTextPrintOp& op : ops) {
        switch (op.kind) {
        case RichTextPrintOp::Text:
            p.Font = op.font;
            p.ForeColor = op.colour;
            p.CurrentX = op.x;
            p.CurrentY = op.y;
            p.Print(op.text);
            break;
        case RichTextPrintOp::Line:
            p.Line(op.x, op.y, op.x2, op.y2, op.colour);
            break;
        case RichTextPrintOp::NewPage:
            p.NewPage(sheetOf(op));
            break;
        case RichTextPrintOp::Picture:
            p.PaintPicture(op.picture, op.x, op.y, op.x2 - op.x, op.y2 - op.y);
            break;
        case RichTextPrintOp::Fill:
            p.FilledBox(op.x, op.y, op.x2, op.y2, op.colour);
            break;
        }
    }
}

}  // namespace richtext
