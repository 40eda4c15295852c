#include "RichTextPrinting.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cctype>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "RichTextEditing.h"
#include "Rtf.h"
#include "RtfFields.h"
#include "RtfShared.h"
#include "platform/Clock.h"

namespace richtext {

namespace {

constexpr double Margin = 1134;  // 2 cm
constexpr double TabStep = 720;  // a tab stop every half inch
constexpr double PixelTwips = 15;
constexpr double BulletGap = 360;
// Between a table cell's borders and its text where the table does not say (a tenth of a centimetre).
constexpr double DefaultCellPadding = 57;
// A table border this wide or wider (a point) is drawn as wide as it is.
constexpr double ThickBorder = 20;

struct Piece {
    enum Kind { Word, Tab, Break, Picture } kind = Word;
    QString text;  // the word and the blanks after it
    platform::PrintFont font;
    qint64 colour = 0;
    bool underline = false;
    bool strikeOut = false;
    double width = 0;      // with the blanks after the word
    double wordWidth = 0;  // without them
    double height = 0;
    QImage picture;
    double raise = 0;  // drawn this much above the line's foot (a footnote's mark)
    int leader = detail::LeaderNone;  // a tab's
};

// A paragraph's tab stop on the printed line: its place from the page's left edge.
struct PrintTab {
    double x = 0;
    int kind = detail::TabLeft;
    int leader = detail::LeaderNone;
};

// The footnotes of a layout: how many were met, and those met whose text is not yet laid out.
struct Notes {
    int count = 0;
    std::vector<std::pair<int, QByteArray>> pending;  // the footnote's number, its content
};

// Between the text and the footnotes of its page, the separator line between them, and the line's length.
constexpr double NoteGap = 170;
constexpr double NoteLineGap = 57;
constexpr double NoteLineShare = 0.25;

qint64 legacyColourOf(const QTextCharFormat& f)
{
    const QBrush b = f.foreground();
    if (b.style() == Qt::NoBrush)
        return 0;
    return platform::legacyColourNumber(b.color());
}

platform::PrintFont printFont(const QTextCharFormat& f, const QTextDocument* doc)
{
    const QFont font = f.font().resolve(doc->defaultFont());
    platform::PrintFont p;
    const QStringList families = f.fontFamilies().toStringList();
    p.name = families.isEmpty() ? font.family() : families.first();
    p.size = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
    p.bold = font.weight() >= QFont::Bold;
    p.italic = font.italic();
    return p;
}

// Between the page header and the text, and between the text and the footer (half a centimetre).
constexpr double FurnitureGap = 283;

// The printed area a layout fills: from `left` to `right`, and from `top` down to `bottom` on each page; an
// area without a bottom is one page as long as its text (a table cell, a frame), which never breaks.
struct Area {
    double left = Margin, right = Margin, top = Margin;
    double bottom = std::numeric_limits<double>::infinity();
};

// A page header or footer laid out from the top of its area, once for every page that shows it; one that
// shows the page's number (or the number of pages) is laid out again for each page with its number.
struct LaidFurniture {
    QList<RichTextPrintOp> ops;
    double height = 0;
    QByteArray numberedRtf;  // the RTF of one that shows page numbers, else empty
    bool countsPages = false;  // it shows the number of pages
};

// The page header and footer of a document, as the word processor gave them: the first page takes the
// "f" forms when the document has a title page, left (even) and right (odd) pages their "l" and "r" forms
// where given, every other page the plain ones.
class Furniture {
public:
    // `pages`: the number of pages the document prints on, for a header or footer that shows it.
    Furniture(const QTextDocument* doc, const Area& area, double pageHeight, int pages);
    const LaidFurniture* header(int page) const { return pick(u"header", page); }
    const LaidFurniture* footer(int page) const { return pick(u"footer", page); }
    bool empty() const { return m_laid.empty(); }
    bool countsPages() const;
    // What page `page` shows of the header or footer: its page numbers put in.
    QList<RichTextPrintOp> opsFor(const LaidFurniture& laid, int page) const;

private:
    const LaidFurniture* pick(QStringView kind, int page) const;
    std::vector<std::pair<QString, LaidFurniture>> m_laid;
    bool m_titlePage = false;
    Area m_area;
    double m_pageHeight = 0;
    int m_pages = 0;
};

// The page's margins and the places of its header and footer (twips): those the document's file gives (its
// page's \margl, \margr, \margt, \margb, or its first section's \marglsxn ... and \headery, \footery), as a word
// processor prints them, else 2 cm all round with the header at the top margin and the footer down to the bottom
// one. A value out of reason is left at its default; none takes more than a third of the page.
struct PageMargins {
    double left = Margin, right = Margin, top = Margin, bottom = Margin;
    double header = Margin, footer = Margin;  // from the page's top and bottom edges
};

PageMargins pageMargins(const QTextDocument* doc, double pageWidth, double pageHeight)
{
    PageMargins m;
    QByteArray words = doc->rootFrame()->frameFormat().property(detail::kPageSetup).toByteArray();
    const QVariantList section = doc->begin().blockFormat().property(detail::kSectionStart).toList();
    if (section.size() >= 2)
        words += section[1].toByteArray();
    if (words.isEmpty())
        return m;
    bool headerSaid = false, footerSaid = false;
    for (qsizetype i = words.indexOf('\\'); i >= 0; i = words.indexOf('\\', i + 1)) {
        qsizetype j = i + 1;
        while (j < words.size() && std::isalpha(static_cast<unsigned char>(words[j])))
            ++j;
        const QByteArrayView word(words.constData() + i + 1, j - i - 1);
        qsizetype k = j;
        if (k < words.size() && words[k] == '-')
            ++k;
        while (k < words.size() && k - j < 7 && std::isdigit(static_cast<unsigned char>(words[k])))
            ++k;
        bool ok = false;
        const int value = QByteArrayView(words.constData() + j, k - j).toInt(&ok);
        if (!ok)
            continue;
        const double limitX = pageWidth / 3, limitY = pageHeight / 3;
        const auto set = [&](double& into, double limit) {
            if (value >= 0 && value <= limit)
                into = value;
        };
        if (word == "margl" || word == "marglsxn")
            set(m.left, limitX);
        else if (word == "margr" || word == "margrsxn")
            set(m.right, limitX);
        else if (word == "margt" || word == "margtsxn")
            set(m.top, limitY);
        else if (word == "margb" || word == "margbsxn")
            set(m.bottom, limitY);
        else if (word == "headery")
            set(m.header, limitY), headerSaid = true;
        else if (word == "footery")
            set(m.footer, limitY), footerSaid = true;
    }
    // Without places of their own the header stands at the top margin, the footer down to the bottom one.
    if (!headerSaid)
        m.header = m.top;
    if (!footerSaid)
        m.footer = m.bottom;
    return m;
}

class Layout {
public:
    // A layout of the page's body: the page less the margins, and less the header and footer where the
    // document has them.
    explicit Layout(const QTextDocument* doc, int pages = 0) : m_doc(doc), m_printer(platform::Printer::instance())
    {
        m_pages = pages;
        m_printer.setScaleMode(platform::ScaleMode::Twips);
        m_pageWidth = m_printer.ScaleWidth();
        m_margins = pageMargins(doc, m_pageWidth, m_printer.ScaleHeight());
        m_pageBottom = m_printer.ScaleHeight() - m_margins.bottom;
        m_area = {m_margins.left, m_pageWidth - m_margins.right, m_margins.top, m_pageBottom};
        m_pageHeight = m_area.bottom - m_area.top;
        m_furniture = std::make_unique<Furniture>(doc, m_area, m_pageHeight, pages);
        if (m_furniture->empty())
            m_furniture.reset();
        // No picture higher than the body of any page (the first, a left and a right one).
        for (const int page : {1, 2, 3}) {
            const Body b = bodyOf(page);
            m_pageHeight = std::min(m_pageHeight, b.bottom - b.top);
        }
        startPage();
    }
    // A layout of a part of a page (a cell, a frame) on pages whose body is `pageHeight` high.
    Layout(const QTextDocument* doc, const Area& area, double pageHeight)
        : m_doc(doc), m_printer(platform::Printer::instance()), m_area(area), m_pageHeight(pageHeight)
    {
        m_printer.setScaleMode(platform::ScaleMode::Twips);
        m_y = m_area.top;
    }

    // Page fields show `page` of `pages` (a page header or footer laid out for one page); footnote marks
    // show `mark` (a footnote's own text), else the number of the next footnote.
    void showPage(int page, int pages)
    {
        m_fieldPage = page;
        m_pages = pages;
    }
    void showMark(int mark) { m_mark = mark; }
    // The footnotes of a part of a page are those of the page it is part of.
    void shareNotes(Layout& page) { m_notes = page.m_notes; }

    // The frame's paragraphs, tables and frames in the order of the text, as far as they hold text from
    // `from` to `to`.
    void frame(const QTextFrame* f, int from, int to) { content(f->begin(), f->end(), from, to); }

    double y() const { return m_y; }
    int pages() const { return m_page; }
    // Whether a header or footer shows the number of pages.
    bool countsPages() const { return m_showsPages || (m_furniture && m_furniture->countsPages()); }

    void block(const QTextBlock& b, int from, int to)
    {
        const QTextBlockFormat bf = b.blockFormat();
        const QTextList* list = b.textList();
        const double indentWidth = m_doc->indentWidth() * PixelTwips;
        const double indent = (list ? list->format().indent() : bf.indent()) * indentWidth;
        if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            pageBreak();
        const ParagraphFrame edges = paragraphFrame(bf);
        const double blockTop = m_y;
        const int blockPage = m_page;
        const qsizetype blockOps = m_ops.size();
        if (edges.sides[0].on)
            m_y += edges.sides[0].extent + edges.sides[0].space;
        const double left = m_area.left, right = std::max(left, m_area.right - 720);
        m_lineStart = std::clamp(left + bf.leftMargin() * PixelTwips + indent, left, right);
        m_firstLineStart = std::clamp(m_lineStart + bf.textIndent() * PixelTwips, left, right);
        m_alignment = AlignmentCode(bf.alignment());
        m_emptyHeight = measureHeight(printFont(b.charFormat(), m_doc));
        m_first = true;
        m_x = m_firstLineStart;
        m_label.clear();
        if (list) {
            Piece label;
            label.text = HasBullet(b) ? QStringLiteral("\u2022") : list->itemText(b);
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
        flush();
        if (edges.any)
            drawParagraphFrame(edges, bf, blockPage == m_page ? blockTop : m_area.top, blockPage == m_page ? blockOps : -1);
        if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter)
            m_breakPending = true;
    }

    QList<RichTextPrintOp> take()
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

private:
    // A paragraph's borders (top, left, bottom, right) and shading as the document keeps them from a file.
    struct ParagraphSide {
        bool on = false;
        bool twice = false;  // a double line
        double width = 0, space = 0;
        double extent = 0;  // how much of the page the line takes across it
        qint64 colour = 0;
    };
    struct ParagraphFrame {
        bool any = false;
        std::array<ParagraphSide, 4> sides;
        std::optional<qint64> fill;
    };
    static ParagraphFrame paragraphFrame(const QTextBlockFormat& bf)
    {
        ParagraphFrame f;
        if (!bf.hasProperty(detail::kParaBorders))
            return f;
        const QVariantList list = bf.property(detail::kParaBorders).toList();
        for (int s = 0; s < 4 && s < list.size(); ++s) {
            const QVariantList b = list[s].toList();
            if (b.size() != 4 || b[1].toByteArray() == "brdrnone")
                continue;
            ParagraphSide& side = f.sides[size_t(s)];
            side.on = true;
            // A border that gives no width is the thinnest line; none is wider than 3 mm.
            side.width = std::clamp(b[0].toDouble(), 1.0, 170.0);
            side.space = std::clamp(b[3].toDouble(), 0.0, 1440.0);
            side.colour = b[2].isValid() ? platform::legacyColourNumber(QColor(QRgb(b[2].toUInt()))) : 0;
            const QByteArray word = b[1].toByteArray();
            side.twice = detail::borderStyleOfWord(std::string_view(word.constData(), size_t(word.size()))) ==
                         QTextFrameFormat::BorderStyle_Double;
            side.extent = side.twice ? 2 * doubleLineApart(side.width) + side.width / 3 : side.width;
            f.any = true;
        }
        if (list.size() >= 6 && list[4].isValid()) {
            f.fill = platform::legacyColourNumber(QColor(QRgb(list[4].toUInt())));
            f.any = true;
        }
        return f;
    }

    // The borders around the paragraph laid out from `top` to here, the shading under its text (when its
    // operations from `firstOp` on are all on this page).
    void drawParagraphFrame(const ParagraphFrame& f, const QTextBlockFormat& bf, double top, qsizetype firstOp)
    {
        const auto& s = f.sides;
        if (s[2].on)
            m_y += s[2].space;
        const double bottom = m_y;
        const double left = std::min(m_lineStart, m_firstLineStart) - (s[1].on ? s[1].space : 0);
        const double right = std::max(left, m_area.right - std::max(bf.rightMargin(), 0.0) * PixelTwips) +
                             (s[3].on ? s[3].space : 0);
        const auto line = [this](const ParagraphSide& b, double x1, double y1, double x2, double y2) {
            borderLine(std::max(b.width, 1.0), b.colour, b.twice, x1, y1, x2, y2);
        };
        if (f.fill && firstOp >= 0)
            m_ops.insert(firstOp, {RichTextPrintOp::Fill, left, top, right, bottom, {}, {}, *f.fill, {}});
        if (s[0].on)
            line(s[0], left, top + s[0].extent / 2, right, top + s[0].extent / 2);
        if (s[2].on)
            line(s[2], left, bottom + s[2].extent / 2, right, bottom + s[2].extent / 2);
        if (s[1].on)
            line(s[1], left, top, left, bottom + (s[2].on ? s[2].extent : 0));
        if (s[3].on)
            line(s[3], right, top, right, bottom + (s[2].on ? s[2].extent : 0));
        if (s[2].on)
            m_y += s[2].extent;
    }

    // What a field of the text shows in print where it is not its result as read: the page's number, the
    // number of pages (once known), the date.
    std::optional<QString> fieldShown(const QTextCharFormat& format)
    {
        const QString instruction = fieldInstruction(format);
        const FieldKind kind = fieldKind(instruction);
        if (kind == FieldKind::NumPages)
            m_showsPages = true;
        if (kind == FieldKind::Page || (kind == FieldKind::NumPages && m_pages > 0) || kind == FieldKind::Date)
            return fieldValue(kind, instruction, m_fieldPage > 0 ? m_fieldPage : m_page, m_pages,
                              platform::Clock::today());
        return std::nullopt;
    }

    // The paragraph's tab stops, from the text's left edge (the tab positions of a document made here).
    void tabStops(const QTextBlockFormat& bf)
    {
        m_tabs.clear();
        m_pendingTab = -1;
        const QVariantList stops = bf.property(detail::kTabStops).toList();
        for (qsizetype i = 0; i + 2 < stops.size() && i < 3 * detail::kMaxTabStops; i += 3)
            m_tabs.push_back({m_area.left + std::clamp(stops[i].toDouble(), 0.0, double(detail::kMaxTwips)),
                              std::clamp(stops[i + 1].toInt(), 0, int(detail::TabBar)),
                              std::clamp(stops[i + 2].toInt(), 0, int(detail::LeaderMiddleDot))});
        if (stops.isEmpty())
            for (const QTextOption::Tab& t : bf.tabPositions())
                m_tabs.push_back({m_area.left + std::clamp(t.position * PixelTwips, 0.0, double(detail::kMaxTwips)),
                                  t.type == QTextOption::RightTab    ? detail::TabRight
                                  : t.type == QTextOption::CenterTab ? detail::TabCentre
                                  : t.type == QTextOption::DelimiterTab ? detail::TabDecimal
                                                                        : detail::TabLeft,
                                  detail::LeaderNone});
        std::stable_sort(m_tabs.begin(), m_tabs.end(), [](const PrintTab& a, const PrintTab& b) { return a.x < b.x; });
    }

    // A right, centre or decimal tab waits for the text after it: its width is what puts that text's end,
    // middle or decimal comma at the stop (none where the text is already beyond it).
    void alignPendingTab()
    {
        if (m_pendingTab < 0 || m_pendingTab >= qsizetype(m_line.size()))
            return;
        Piece& tab = m_line[size_t(m_pendingTab)];
        const PrintTab& stop = m_pendingStop;
        double after = 0, beforeComma = -1;
        for (size_t i = size_t(m_pendingTab) + 1; i < m_line.size(); ++i) {
            const Piece& p = m_line[i];
            if (stop.kind == detail::TabDecimal && beforeComma < 0 && p.kind == Piece::Word) {
                const qsizetype comma = p.text.indexOf(u',');
                if (comma >= 0)
                    beforeComma = after + measure(QStringView(p.text).left(comma), p.font);
            }
            after += i + 1 == m_line.size() ? p.wordWidth : p.width;
        }
        const double origin = m_x - tab.width - (after + (m_line.back().width - m_line.back().wordWidth));
        double want = stop.x - origin;
        if (stop.kind == detail::TabRight || (stop.kind == detail::TabDecimal && beforeComma < 0))
            want -= after;
        else if (stop.kind == detail::TabCentre)
            want -= after / 2;
        else
            want -= beforeComma;
        want = std::max(0.0, want);
        m_x += want - tab.width;
        tab.width = tab.wordWidth = want;
    }

    // A footnote laid out at the width of the text, its mark its number.
    struct LaidNote {
        QList<RichTextPrintOp> ops;
        double height = 0;
    };
    LaidNote layNote(int number, const QByteArray& rtf)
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
    void addNote(const LaidNote& note)
    {
        if (m_pageNotes.empty()) {
            m_notesBottom = m_area.bottom;
            m_area.bottom -= NoteGap;
        }
        m_pageNotes.push_back(note);
        m_area.bottom -= note.height;
    }
    // The page's footnotes at the foot of its text, under a short line.
    void placeNotes()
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

    template <typename Iterator>
    void content(Iterator it, Iterator end, int from, int to)
    {
        for (bool first = true; !(it == end); ++it, first = false) {
            if (const QTextFrame* child = it.currentFrame()) {
                if (child->lastPosition() < from || child->firstPosition() > to)
                    continue;
                if (const auto* t = qobject_cast<const QTextTable*>(child))
                    table(t, from, to);
                else
                    textFrame(child, from, to);
                continue;
            }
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
                Iterator next = it;
                ++next;
                if (bf.boolProperty(detail::kStructuralBlock) ||
                    (first && !(next == end) && next.currentFrame() && bf.propertyCount() == 0))
                    continue;
            }
            // A section in columns: its paragraphs side by side where they fit on the page, else one after
            // the other as any text.
            if (const SectionColumns sc = sectionColumns(b.blockFormat()); sc.count > 1 && paged()) {
                std::vector<QTextBlock> run{b};
                Iterator last = it, next = it;
                bool plain = true;
                for (++next; !(next == end); ++next) {
                    if (next.currentFrame()) {
                        plain = false;  // a table or frame in the section: one column
                        break;
                    }
                    const QTextBlock nb = next.currentBlock();
                    const QVariant start = nb.blockFormat().property(detail::kSectionStart);
                    if (start.isValid() && start != b.blockFormat().property(detail::kSectionStart))
                        break;
                    run.push_back(nb);
                    last = next;
                }
                if (plain && columns(run, sc, from, to)) {
                    it = last;
                    continue;
                }
            }
            block(b, from, to);
        }
    }

    bool paged() const { return std::isfinite(m_area.bottom); }

    // The columns a section starting at a paragraph asks for (\cols, \colsx between them; 0.5 inch unsaid).
    struct SectionColumns {
        int count = 1;
        double gap = 720;
    };
    static SectionColumns sectionColumns(const QTextBlockFormat& bf)
    {
        SectionColumns sc;
        if (!bf.hasProperty(detail::kSectionStart))
            return sc;
        const QVariantList section = bf.property(detail::kSectionStart).toList();
        if (section.size() != 2)
            return sc;
        static const QRegularExpression cols(QStringLiteral(R"(\\cols(\d{1,4})(?![a-z]))"));
        static const QRegularExpression gap(QStringLiteral(R"(\\colsx(\d{1,5})(?![a-z0-9]))"));
        const QString words = QString::fromLatin1(section[1].toByteArray());
        if (const auto m = cols.match(words); m.hasMatch())
            sc.count = std::clamp(m.captured(1).toInt(), 1, 10);
        if (const auto m = gap.match(words); m.hasMatch())
            sc.gap = std::clamp(m.captured(1).toDouble(), 0.0, 2880.0);
        return sc;
    }

    // The section's paragraphs in columns of equal width, the columns balanced as word processors balance a
    // section's end: laid out in one column that wide, then cut at the lines nearest the equal shares. False
    // (nothing laid out) when the columns would be too narrow or do not fit on the rest of the page.
    bool columns(const std::vector<QTextBlock>& run, const SectionColumns& sc, int from, int to)
    {
        const double width = (m_area.right - m_area.left - sc.gap * (sc.count - 1)) / sc.count;
        if (width < 1440)
            return false;
        Layout column(m_doc, Area{m_area.left, m_area.left + width, 0}, m_pageHeight);
        for (const QTextBlock& b : run)
            column.block(b, from, to);
        const double height = column.y();
        QList<RichTextPrintOp> ops = column.take();
        std::vector<double> tops;
        for (const RichTextPrintOp& op : ops)
            if (op.kind == RichTextPrintOp::Text || op.kind == RichTextPrintOp::Picture)
                tops.push_back(op.y);
        std::sort(tops.begin(), tops.end());
        std::vector<double> cuts{0};
        for (int k = 1; k < sc.count; ++k) {
            const auto at = std::lower_bound(tops.begin(), tops.end(), std::max(cuts.back(), height * k / sc.count));
            cuts.push_back(at == tops.end() ? height : *at);
        }
        cuts.push_back(height);
        double tallest = 0;
        for (size_t k = 0; k + 1 < cuts.size(); ++k)
            tallest = std::max(tallest, cuts[k + 1] - cuts[k]);
        if (m_y + tallest > m_area.bottom)
            return false;
        for (RichTextPrintOp op : ops) {
            const size_t k = std::min<size_t>(size_t(std::upper_bound(cuts.begin(), cuts.end() - 1, op.y) - cuts.begin()) - 1,
                                              size_t(sc.count - 1));
            const double dx = double(k) * (width + sc.gap), dy = m_y - cuts[k];
            op.x += dx;
            op.x2 += dx;
            op.y += dy;
            op.y2 += dy;
            m_ops.append(op);
        }
        m_y += tallest;
        return true;
    }

    // A new page where something was printed on this one; none in a part of a page.
    void pageBreak()
    {
        m_breakPending = false;
        if (paged() && m_y > m_area.top)
            newPage();
    }

    void newPage()
    {
        placeNotes();
        m_ops.append({RichTextPrintOp::NewPage, 0, 0, 0, 0, {}, {}, 0, {}});
        ++m_page;
        startPage();
    }

    // The page's header at the top margin and its footer down to the bottom one, the body between them.
    void startPage()
    {
        if (m_furniture) {
            const Body body = bodyOf(m_page);
            if (const LaidFurniture* h = m_furniture->header(m_page))
                place(m_furniture->opsFor(*h, m_page), m_margins.header);
            if (const LaidFurniture* f = m_furniture->footer(m_page))
                place(m_furniture->opsFor(*f, m_page), body.footerTop);
            m_area.top = body.top;
            m_area.bottom = body.bottom;
        }
        m_y = m_area.top;
    }

    // Where page `page` (from 1) holds the text, and its footer's top.
    struct Body {
        double top, bottom, footerTop;
    };
    Body bodyOf(int pageNumber) const
    {
        if (!m_furniture || !paged())
            return {m_area.top, m_area.bottom, m_area.bottom};
        // However high the header and footer, the text keeps a quarter of the page at least.
        const double page = m_pageBottom - m_margins.top;
        const double paperBottom = m_pageBottom + m_margins.bottom;
        Body b{m_margins.top, m_pageBottom, m_pageBottom};
        // The text starts at its top margin, or below a header that reaches further down.
        if (const LaidFurniture* h = m_furniture->header(pageNumber))
            b.top = std::min(std::max(m_margins.top, m_margins.header + h->height + FurnitureGap),
                             m_pageBottom - page / 2);
        if (const LaidFurniture* f = m_furniture->footer(pageNumber)) {
            b.footerTop = std::max(b.top, paperBottom - m_margins.footer - f->height);
            b.bottom = std::max(b.top + page / 4, std::min(m_pageBottom, b.footerTop - FurnitureGap));
        }
        return b;
    }

    // Operations laid out from 0 down, from `top` on this page.
    void place(const QList<RichTextPrintOp>& ops, double top)
    {
        for (RichTextPrintOp op : ops) {
            op.y += top;
            op.y2 += top;
            m_ops.append(op);
        }
    }

    // A frame that is not a table: its text in the flow, as wide as the frame where it says.
    void textFrame(const QTextFrame* f, int from, int to)
    {
        const QTextFrameFormat ff = f->frameFormat();
        const Shape shape = shapeOf(ff);
        std::optional<double> x, y;
        if (ff.hasProperty(FramePageX))
            x = ff.doubleProperty(FramePageX);
        else if (shape.placed)
            x = m_area.left + shape.left;
        if (ff.hasProperty(FramePageY))
            y = ff.doubleProperty(FramePageY);
        else if (shape.placed)
            y = (shape.fromMargin ? m_area.top : m_y) + shape.top;
        // Paragraphs in a frame placed on the page one way only: the other way from the column or the
        // paragraph that follows.
        const QVariantList para = ff.property(detail::kParaFrame).toList();
        if (para.size() == 6 && (x || y)) {
            const auto twips = [](const QVariant& v) {
                return std::clamp(v.toDouble(), -double(detail::kMaxTwips), double(detail::kMaxTwips));
            };
            if (!x)
                x = m_area.left + twips(para[2]);
            if (!y)
                y = m_y + twips(para[3]);
        }
        if (paged() && x && y) {
            // At its place, on the page of its anchor, taking no room from the text: the shape's fill, its
            // text inside its edges, its outline.
            const double left = std::clamp(*x, 0.0, m_pageWidth - 360);
            const double top = std::clamp(*y, 0.0, m_pageBottom);
            double right = m_pageWidth;
            if (ff.width().type() == QTextLength::FixedLength && ff.width().rawValue() > 0)
                right = std::min(right, left + ff.width().rawValue() * PixelTwips);
            Area at;
            at.left = std::min(left + shape.insetLeft, right - 1);
            at.right = std::max(at.left + 1, right - shape.insetRight);
            at.top = top + shape.insetTop;
            Layout inner(m_doc, at, m_pageHeight);
            inner.shareNotes(*this);
            inner.frame(f, from, to);
            double bottom = inner.y() + shape.insetBottom;
            if (ff.height().type() == QTextLength::FixedLength && ff.height().rawValue() > 0)
                bottom = std::max(bottom, top + std::min(ff.height().rawValue() * PixelTwips, m_pageHeight));
            if (shape.fill)
                m_ops.append({RichTextPrintOp::Fill, left, top, right, bottom, {}, {}, *shape.fill, {}});
            m_ops.append(inner.take());
            if (shape.outline) {
                const qint64 c = *shape.outline;
                m_ops.append({RichTextPrintOp::Line, left, top, right, top, {}, {}, c, {}});
                m_ops.append({RichTextPrintOp::Line, right, top, right, bottom, {}, {}, c, {}});
                m_ops.append({RichTextPrintOp::Line, right, bottom, left, bottom, {}, {}, c, {}});
                m_ops.append({RichTextPrintOp::Line, left, bottom, left, top, {}, {}, c, {}});
            }
            return;
        }
        const Area outer = m_area;
        if (ff.width().type() == QTextLength::FixedLength && ff.width().rawValue() > 0)
            m_area.right = std::max(m_area.left + 1, std::min(m_area.right, m_area.left + ff.width().rawValue() * PixelTwips));
        frame(f, from, to);
        m_area.left = outer.left;
        m_area.right = outer.right;
    }

    // A text frame the file gave as a shape, as the shape group kept with it says: where it stands (its
    // offsets in twips, from the anchor's paragraph and the text's left edge unless they count from the
    // margins), its fill and outline, and the room between its edges and its text.
    struct Shape {
        bool placed = false;
        double left = 0, top = 0;
        bool fromMargin = false;
        std::optional<qint64> fill, outline;  // legacy colour numbers
        double insetLeft = 0, insetTop = 0, insetRight = 0, insetBottom = 0;
    };
    static Shape shapeOf(const QTextFrameFormat& ff)
    {
        const QByteArray group = ff.property(detail::kShapeGroup).toByteArray();
        Shape out;
        if (group.isEmpty())
            return out;
        // Only the shape's own words, before its text.
        const qsizetype textAt = group.indexOf("\\shptxt");
        const QString head = QString::fromLatin1(textAt < 0 ? group : group.left(textAt));
        static const QRegularExpression place(QStringLiteral(R"(\\shp(left|top)(-?\d{1,10}))"));
        static const QRegularExpression numbers(QStringLiteral(R"(\{\\sn\s*(\w{1,40})\s*\}\s*\{\\sv\s*(-?\d{1,10}))"));
        std::optional<double> left, top;
        for (auto it = place.globalMatch(head); it.hasNext();) {
            const auto m = it.next();
            std::optional<double>& v = m.captured(1) == QLatin1String("left") ? left : top;
            if (!v)
                v = m.captured(2).toDouble();
        }
        QHash<QString, double> properties;
        for (auto it = numbers.globalMatch(head); it.hasNext();) {
            const auto m = it.next();
            properties.insert(m.captured(1), m.captured(2).toDouble());
        }
        const auto property = [&properties](const char* name, double otherwise) {
            return properties.value(QLatin1String(name), otherwise);
        };
        const auto twips = [](double v) { return std::clamp(v, -double(detail::kMaxTwips), double(detail::kMaxTwips)); };
        if (left && top) {
            out.placed = true;
            out.left = twips(*left);
            out.top = twips(*top);
            const double posrelv = property("posrelv", -1);
            out.fromMargin = posrelv >= 0 ? posrelv == 0 : head.contains(QLatin1String("\\shpbymargin"));
        }
        // Colours are R + 256 G + 65536 B, as the legacy numbers; lengths in EMU, 635 to a twip.
        if (property("fFilled", 1) != 0)
            out.fill = qint64(property("fillColor", 0xFFFFFF)) & 0xFFFFFF;
        if (property("fLine", 1) != 0)
            out.outline = qint64(property("lineColor", 0)) & 0xFFFFFF;
        constexpr double EmuPerTwip = 635;
        out.insetLeft = twips(std::max(0.0, property("dxTextLeft", 91440) / EmuPerTwip));
        out.insetRight = twips(std::max(0.0, property("dxTextRight", 91440) / EmuPerTwip));
        out.insetTop = twips(std::max(0.0, property("dyTextTop", 45720) / EmuPerTwip));
        out.insetBottom = twips(std::max(0.0, property("dyTextBottom", 45720) / EmuPerTwip));
        return out;
    }

    // The left edges of the table's columns and, last, its right edge: the widths the table gives (fixed
    // lengths and shares of the room), columns without one sharing what is left, all made narrower in
    // proportion when together they are wider than the room.
    std::vector<double> columnEdges(const QTextTable* t) const
    {
        const QTextTableFormat tf = t->format();
        const int columns = t->columns();
        const double room = std::max(1.0, m_area.right - m_area.left);
        const QList<QTextLength> given = tf.columnWidthConstraints();
        std::vector<double> widths(size_t(columns), 0.0);
        double used = 0;
        int open = 0;
        for (int c = 0; c < columns; ++c) {
            const QTextLength l = c < given.size() ? given[c] : QTextLength();
            double& w = widths[size_t(c)];
            if (l.type() == QTextLength::FixedLength && l.rawValue() > 0)
                w = std::min(l.rawValue() * PixelTwips, double(detail::kMaxTwips));
            else if (l.type() == QTextLength::PercentageLength && l.rawValue() > 0)
                w = room * std::min(l.rawValue(), 100.0) / 100;
            else
                ++open;
            used += w;
        }
        if (open > 0) {
            const double share = std::max(360.0, (room - used) / open);
            for (double& w : widths)
                if (w == 0)
                    w = share;
            used += share * open;
        }
        const double scale = used > room ? room / used : 1.0;
        const double spare = room - used * scale;
        double x = m_area.left + std::clamp(tf.leftMargin() * PixelTwips, 0.0, spare);
        if (tf.alignment() & Qt::AlignHCenter)
            x = m_area.left + spare / 2;
        else if (tf.alignment() & Qt::AlignRight)
            x = m_area.left + spare;
        std::vector<double> edges{x};
        for (const double w : widths)
            edges.push_back(edges.back() + w * scale);
        return edges;
    }

    struct CellBorder {
        double width = 0;  // twips; 0 for none
        qint64 colour = 0;
        bool twice = false;  // a double line
    };

    // A border line from (x1, y1) to (x2, y2), across or down the page, `width` twips wide: a line of a point or
    // more is as wide as it says, centred on the edge; a thinner one is the printer's thinnest line. A double
    // line is two lines on either side of the edge, each a third as wide, as far apart as it is wide (and no
    // closer than a thin line's width can part them).
    static double doubleLineApart(double width) { return std::max(width / 3, 10.0); }
    void borderLine(double width, qint64 colour, bool twice, double x1, double y1, double x2, double y2)
    {
        const auto one = [&](double w, double dx, double dy) {
            if (w >= ThickBorder) {
                const double half = w / 2;
                m_ops.append({RichTextPrintOp::Fill, std::min(x1, x2) + dx - half, std::min(y1, y2) + dy - half,
                              std::max(x1, x2) + dx + half, std::max(y1, y2) + dy + half, {}, {}, colour, {}});
            } else {
                m_ops.append({RichTextPrintOp::Line, x1 + dx, y1 + dy, x2 + dx, y2 + dy, {}, {}, colour, {}});
            }
        };
        if (!twice) {
            one(width, 0, 0);
            return;
        }
        const double apart = doubleLineApart(width);
        const bool across = std::abs(y2 - y1) <= std::abs(x2 - x1);
        one(width / 3, across ? 0 : -apart, across ? -apart : 0);
        one(width / 3, across ? 0 : apart, across ? apart : 0);
    }
    // The cell's borders (top, right, bottom, left): the cell's own where it gives them, else the table's.
    static std::array<CellBorder, 4> cellBorders(const QTextTableCellFormat& cf, const QTextTableFormat& tf)
    {
        const double tableBorder =
            tf.borderStyle() == QTextFrameFormat::BorderStyle_None ? 0 : std::max(0.0, tf.border());
        const auto colourOf = [](const QBrush& b) {
            return b.style() == Qt::NoBrush ? 0 : platform::legacyColourNumber(b.color());
        };
        static constexpr int Sides[4][3] = {
            {QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderBrush,
             QTextFormat::TableCellTopBorderStyle},
            {QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderBrush,
             QTextFormat::TableCellRightBorderStyle},
            {QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderBrush,
             QTextFormat::TableCellBottomBorderStyle},
            {QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderBrush,
             QTextFormat::TableCellLeftBorderStyle}};
        std::array<CellBorder, 4> out;
        for (size_t k = 0; k < 4; ++k) {
            if (!cf.hasProperty(Sides[k][0])) {
                out[k] = {tableBorder * PixelTwips, colourOf(tf.borderBrush())};
                continue;
            }
            const bool none = cf.hasProperty(Sides[k][2]) &&
                              cf.intProperty(Sides[k][2]) == QTextFrameFormat::BorderStyle_None;
            out[k] = {none ? 0 : std::max(0.0, cf.doubleProperty(Sides[k][0])) * PixelTwips,
                      colourOf(cf.brushProperty(Sides[k][1])),
                      cf.intProperty(Sides[k][2]) == QTextFrameFormat::BorderStyle_Double};
        }
        return out;
    }

    static double cellPadding(const QTextTableCellFormat& cf, const QTextTableFormat& tf, int property)
    {
        if (cf.hasProperty(property))
            return std::clamp(cf.doubleProperty(property) * PixelTwips, 0.0, double(detail::kMaxTwips));
        if (tf.hasProperty(QTextFormat::TableCellPadding))
            return std::clamp(tf.cellPadding() * PixelTwips, 0.0, double(detail::kMaxTwips));
        return DefaultCellPadding;
    }

    // A cell laid out on its own, from the top of its first row.
    struct LaidCell {
        int row = 0, lastRow = 0;
        double left = 0, right = 0;
        QList<RichTextPrintOp> ops;
        double height = 0;  // to the foot of its text, paddings included
        std::array<CellBorder, 4> borders;
        std::optional<qint64> shade;  // the cell's background colour
    };

    LaidCell layCell(const QTextTable* t, const QTextTableCell& cell, const std::vector<double>& edges, int from,
                     int to)
    {
        const QTextTableFormat tf = t->format();
        const QTextTableCellFormat cf = cell.format().toTableCellFormat();
        LaidCell out;
        out.row = cell.row();
        out.lastRow = std::min(t->rows() - 1, cell.row() + std::max(1, cell.rowSpan()) - 1);
        const int last = int(edges.size()) - 1;
        const int c = std::clamp(cell.column(), 0, last - 1);
        out.left = edges[size_t(c)];
        out.right = edges[size_t(std::clamp(c + std::max(1, cell.columnSpan()), c + 1, last))];
        out.borders = cellBorders(cf, tf);
        if (const QBrush background = cf.background(); background.style() != Qt::NoBrush)
            out.shade = platform::legacyColourNumber(background.color());
        Area area;
        area.left = out.left + cellPadding(cf, tf, QTextFormat::TableCellLeftPadding);
        area.right = std::max(area.left + 1, out.right - cellPadding(cf, tf, QTextFormat::TableCellRightPadding));
        area.top = cellPadding(cf, tf, QTextFormat::TableCellTopPadding);
        Layout inner(m_doc, area, m_pageHeight);
        inner.shareNotes(*this);
        inner.content(cell.begin(), cell.end(), from, to);
        out.height = inner.y() + cellPadding(cf, tf, QTextFormat::TableCellBottomPadding);
        out.ops = inner.take();
        return out;
    }

    // A table as the word processor prints it: each cell's text wrapped in its column and its borders drawn,
    // a row (with the rows its cells reach down over) on one page where it fits one.
    void table(const QTextTable* t, int from, int to)
    {
        const QTextTableFormat tf = t->format();
        const int rows = t->rows(), columns = t->columns();
        if (rows <= 0 || columns <= 0)
            return;
        if (m_breakPending || (tf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore))
            pageBreak();
        const std::vector<double> edges = columnEdges(t);
        for (int r = 0; r < rows;) {
            std::vector<LaidCell> cells;
            int last = r;
            bool inRange = false;  // a part of the text printed: only the rows that hold some of it
            for (int k = r; k <= last; ++k)
                for (int c = 0; c < columns; ++c) {
                    const QTextTableCell cell = t->cellAt(k, c);
                    if (!cell.isValid() || cell.row() != k || cell.column() != c)
                        continue;
                    inRange = inRange || (cell.lastPosition() >= from && cell.firstPosition() <= to);
                    cells.push_back(layCell(t, cell, edges, from, to));
                    last = std::max(last, cells.back().lastRow);
                }
            // Each row as high as its highest cell, a cell reaching over rows making the last of them higher
            // where they are not high enough for it.
            std::vector<double> heights(size_t(last - r + 1), 0.0);
            for (const LaidCell& cell : cells)
                if (cell.row == cell.lastRow)
                    heights[size_t(cell.row - r)] = std::max(heights[size_t(cell.row - r)], cell.height);
            for (const LaidCell& cell : cells) {
                double above = 0;
                for (int k = cell.row; k < cell.lastRow; ++k)
                    above += heights[size_t(k - r)];
                double& h = heights[size_t(cell.lastRow - r)];
                h = std::max(h, cell.height - above);
            }
            std::vector<double> tops{0};
            for (const double h : heights)
                tops.push_back(tops.back() + h);
            if (inRange)
                placeRows(cells, tops, r);
            r = last + 1;
        }
        if (tf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter)
            m_breakPending = true;
    }

    // The cells of rows `first` on (`tops`: each row's top from the first one's, and last their foot) at the
    // current place: on this page where they fit what is left of it, else at the top of the next; rows higher
    // than a page go on over pages, each line of a cell that would cross a page's foot moved to the next one.
    void placeRows(const std::vector<LaidCell>& cells, const std::vector<double>& tops, int first)
    {
        const double height = tops.back();
        if (paged() && m_y + height > m_area.bottom && m_y > m_area.top)
            newPage();
        const double startY = m_y;
        std::vector<QList<RichTextPrintOp>> placed(1);  // by the page (0: this one) they land on
        std::vector<std::pair<int, double>> ends;              // each cell's last page and foot on it
        int lastPage = 0;
        // The bodies of the pages the rows reach over (0: this one).
        std::vector<Body> bodies{{m_area.top, m_area.bottom, m_area.bottom}};
        const auto body = [&](int page) -> const Body& {
            while (size_t(page) >= bodies.size())
                bodies.push_back(bodyOf(m_page + int(bodies.size())));
            return bodies[size_t(page)];
        };
        for (const LaidCell& cell : cells) {
            int page = 0;
            double shift = startY + tops[size_t(cell.row - first)];
            double pageTop = shift;
            for (RichTextPrintOp op : cell.ops) {
                if (paged() && shift + std::max(op.y, op.y2) > body(page).bottom && shift + op.y > pageTop + 0.5) {
                    ++page;
                    shift = body(page).top - op.y;
                    pageTop = body(page).top;
                }
                op.y += shift;
                op.y2 += shift;
                if (size_t(page) >= placed.size())
                    placed.resize(size_t(page) + 1);
                placed[size_t(page)].append(op);
            }
            lastPage = std::max(lastPage, page);
            ends.emplace_back(page, shift + cell.height);
        }
        // The foot of the rows on their last page: that of the deepest cell there.
        double foot = lastPage == 0 ? startY + height : body(lastPage).top;
        for (const auto& [page, end] : ends)
            if (page == lastPage)
                foot = std::max(foot, end);
        for (int page = 0; page <= lastPage; ++page) {
            if (page > 0)
                newPage();
            const auto top = [&](const LaidCell& cell) {
                return page == 0 ? startY + tops[size_t(cell.row - first)] : body(page).top;
            };
            const auto bottom = [&](const LaidCell& cell) {
                return page < lastPage ? body(page).bottom
                       : lastPage == 0 ? startY + tops[size_t(cell.lastRow - first + 1)]
                                       : foot;
            };
            // The cells' shading under their text and borders.
            for (const LaidCell& cell : cells)
                if (cell.shade)
                    m_ops.append({RichTextPrintOp::Fill, cell.left, top(cell), cell.right, bottom(cell), {}, {},
                                  *cell.shade, {}});
            if (size_t(page) < placed.size())
                m_ops.append(placed[size_t(page)]);
            for (const LaidCell& cell : cells)
                borders(cell, top(cell), bottom(cell), page == 0, page == lastPage);
        }
        m_y = foot;
    }

    void borders(const LaidCell& cell, double top, double bottom, bool first, bool last)
    {
        // A border of a point or more is as wide as it says, centred on the cell's edge; a thinner one is
        // the printer's thinnest line.
        const auto line = [this](const CellBorder& b, double x1, double y1, double x2, double y2) {
            if (b.width > 0)
                borderLine(std::min(b.width, double(detail::kMaxTwips) / 100), b.colour, b.twice, x1, y1, x2, y2);
        };
        if (first)
            line(cell.borders[0], cell.left, top, cell.right, top);
        line(cell.borders[1], cell.right, top, cell.right, bottom);
        if (last)
            line(cell.borders[2], cell.left, bottom, cell.right, bottom);
        line(cell.borders[3], cell.left, top, cell.left, bottom);
    }

    // A text's width as the sum of its characters' widths (the printer keeps those of a font once measured):
    // shaping every word of a letter again costs more than all the rest of its layout.
    double measure(QStringView text, const platform::PrintFont& font)
    {
        if (!(m_printer.Font == font))
            m_printer.Font = font;
        constexpr qsizetype Chunk = 128;
        double widths[Chunk];
        double sum = 0;
        for (qsizetype at = 0; at < text.size(); at += Chunk) {
            const QStringView part = text.mid(at, Chunk);
            m_printer.CharWidths(part, widths);
            for (qsizetype i = 0; i < part.size(); ++i)
                sum += widths[i];
        }
        return sum;
    }
    double measureHeight(const platform::PrintFont& font)
    {
        m_printer.Font = font;
        return m_printer.TextHeight();
    }

    // The fragment's text as words (each with the blanks after it), tabs and line breaks.
    void split(const QString& text, const QTextCharFormat& format)
    {
        if (format.isImageFormat() || format.objectType() == detail::kKeptGroupObject) {
            if (!format.isImageFormat()) {
                keptObject(text, format);
                return;
            }
            const QImage image = pictureImage(m_doc, format);
            const QTextImageFormat f = format.toImageFormat();
            for (const QChar c : text) {
                if (c != QChar::ObjectReplacementCharacter || image.isNull())
                    continue;
                Piece p;
                p.kind = Piece::Picture;
                p.picture = image;
                p.width = p.wordWidth = std::max(f.width(), 1.0) * PixelTwips;
                p.height = std::max(f.height(), 1.0) * PixelTwips;
                place(p);
            }
            return;
        }
        Piece base;
        base.font = printFont(format, m_doc);
        base.colour = legacyColourOf(format);
        base.underline = format.fontUnderline();
        base.strikeOut = format.fontStrikeOut();
        base.height = measureHeight(base.font);
        qsizetype i = 0;
        while (i < text.size()) {
            const QChar c = text[i];
            if (c == u'\t' || c == QChar::LineSeparator || c == u'\n') {
                Piece p = base;
                p.kind = c == u'\t' ? Piece::Tab : Piece::Break;
                place(p);
                ++i;
                continue;
            }
            qsizetype j = i;
            while (j < text.size() && text[j] != u' ' && text[j] != u'\t' && text[j] != QChar::LineSeparator &&
                   text[j] != u'\n')
                ++j;
            qsizetype k = j;
            while (k < text.size() && text[k] == u' ')
                ++k;
            Piece p = base;
            p.text = text.mid(i, k - i);
            p.wordWidth = j > i ? measure(QStringView(text).mid(i, j - i), p.font) : 0;
            p.width = p.wordWidth + (k > j ? measure(QStringView(text).mid(j, k - j), p.font) : 0);
            place(p);
            i = k;
        }
    }

    // What prints of a group kept as read: a footnote's mark (its number, raised), a footnote (its text at
    // the foot of the page), a page field with no result (its value); nothing of the rest.
    void keptObject(const QString& text, const QTextCharFormat& format)
    {
        const qsizetype count = std::count(text.begin(), text.end(), QChar(QChar::ObjectReplacementCharacter));
        QTextCharFormat plain = format;
        plain.setObjectType(QTextFormat::NoObject);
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

    double start() const { return m_first ? m_firstLineStart : m_lineStart; }

    void place(Piece p)
    {
        if (p.kind == Piece::Break) {
            flush();
            return;
        }
        if (p.kind == Piece::Picture) {
            if (m_x + p.width > m_area.right && !m_line.empty())
                flush();
            // Within the line and the page, its sides in proportion.
            const double scale = std::min({1.0, std::max(m_area.right - start(), 1.0) / p.width,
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
                p.width = (std::floor(at / TabStep) + 1) * TabStep - at;
            }
            p.wordWidth = p.width;
            if (m_x + p.width > m_area.right && !m_line.empty()) {
                flush();
                m_pendingTab = -1;
            }
            if (m_pendingTab >= 0)
                m_pendingTab = qsizetype(m_line.size());
            m_line.push_back(p);
            m_x += p.width;
            return;
        }
        if (m_x + p.wordWidth > m_area.right && !m_line.empty()) {
            flush();
            m_pendingTab = -1;
        }
        if (m_x + p.wordWidth > m_area.right) {
            // A word wider than a whole line: cut where the line ends, measuring each character once.
            const QString word = p.text;
            qsizetype from = 0;
            double width = 0;
            for (qsizetype i = 0; i < word.size(); ++i) {
                const double w = measure(QStringView(word).mid(i, 1), p.font);
                if (m_x + width + w > m_area.right && i > from) {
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

    void flush()
    {
        double height = m_line.empty() ? m_emptyHeight : 0;
        for (const Piece& p : m_line)
            height = std::max(height, p.height);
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
        if (paged() && m_y + height + notesHeight > m_area.bottom && m_y > m_area.top)
            newPage();
        for (const LaidNote& n : notes)
            addNote(n);
        const double lineStart = start();
        double used = 0;
        for (const Piece& p : m_line)
            used += p.width;
        if (!m_line.empty())
            used -= m_line.back().width - m_line.back().wordWidth;
        const double room = std::max(0.0, m_area.right - lineStart - used);
        double x = lineStart + (m_alignment == 2 ? room / 2 : m_alignment == 1 ? room : 0);
        if (m_first && !m_label.empty()) {
            const Piece& l = m_label.front();
            const double lx = std::max(m_area.left, lineStart - BulletGap);
            text(l, lx, m_y + height - l.height);
            lines(l, lx, m_y + height - l.height, l.wordWidth);
        }
        // Words of one font and colour side by side are drawn as one text: the number of texts drawn is what
        // a printer or a PDF file costs most.
        qsizetype run = -1;  // the text being drawn, continued while the words go on in its font and colour
        for (qsizetype i = 0; i < qsizetype(m_line.size()); ++i) {
            const Piece& p = m_line[size_t(i)];
            const double y = m_y + height - p.height - p.raise;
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
                if (!isBlank(p.text))
                    lines(p, x, y, i + 1 == qsizetype(m_line.size()) ? p.wordWidth : p.width);
            }
            x += p.width;
        }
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

    // A tab's leader: its character repeated across the tab's width, ending at the tab's end.
    void leader(const Piece& p, double x, double y)
    {
        static const char16_t chars[] = {0, u'.', u'-', u'_', u'_', u'=', 0x00B7};
        const QString one{QChar(chars[std::clamp(p.leader, 1, 6)])};
        const double width = measure(one, p.font);
        const int count = width > 0 ? int(std::floor(p.width / width)) - 1 : 0;
        if (count <= 0)
            return;
        Piece l = p;
        l.kind = Piece::Word;
        l.text = one.repeated(count);
        l.wordWidth = l.width = width * count;
        text(l, x + p.width - l.width - width / 2, y);
    }

    static bool isBlank(const QString& text)
    {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' '; });
    }

    // A text op for the piece; its index.
    qsizetype text(const Piece& p, double x, double y)
    {
        RichTextPrintOp op;
        op.kind = RichTextPrintOp::Text;
        op.x = x;
        op.y = y;
        op.x2 = x + p.wordWidth;
        op.y2 = y + p.height;
        op.text = p.text;
        op.font = p.font;
        op.colour = p.colour;
        m_ops.append(op);
        return m_ops.size() - 1;
    }

    // Underline and strike-through under and through the piece, joined to the same line of the piece before.
    void lines(const Piece& p, double x, double y, double lineWidth)
    {
        auto line = [&](double at) {
            const double ly = y + p.height * at;
            for (qsizetype k = m_ops.size() - 1; k >= 0 && k >= m_ops.size() - 2; --k) {
                RichTextPrintOp& before = m_ops[k];
                if (before.kind == RichTextPrintOp::Line && before.y == ly && before.colour == p.colour &&
                    std::abs(before.x2 - x) < 0.5) {
                    before.x2 = x + lineWidth;
                    return;
                }
            }
            m_ops.append({RichTextPrintOp::Line, x, ly, x + lineWidth, ly, {}, {}, p.colour, {}});
        };
        if (p.underline)
            line(0.9);
        if (p.strikeOut)
            line(0.55);
    }

    const QTextDocument* m_doc;
    platform::Printer& m_printer;
    QList<RichTextPrintOp> m_ops;
    std::vector<Piece> m_line;
    std::vector<Piece> m_label;
    Area m_area;
    double m_pageHeight = 0;  // the height of a page's body: no picture is higher
    double m_y = 0, m_x = 0;
    double m_lineStart = Margin, m_firstLineStart = Margin, m_emptyHeight = 0;
    PageMargins m_margins;  // of a layout of pages
    bool m_breakPending = false;  // a paragraph asked for a new page after it
    std::unique_ptr<Furniture> m_furniture;  // the page header and footer, on the page's body only
    int m_page = 1;
    double m_pageWidth = 0, m_pageBottom = 0;  // the sheet's width; the foot of its body without a footer
    int m_alignment = 0;
    bool m_first = true;
    // Tab stops, fields and footnotes.
    std::vector<PrintTab> m_tabs;       // of the paragraph being laid out
    qsizetype m_pendingTab = -1;        // in m_line: a right, centre or decimal tab waiting for its text
    PrintTab m_pendingStop;
    int m_fieldPage = 0, m_pages = 0;   // what page fields show: 0 for this page, for not yet known
    bool m_showsPages = false;          // a field shows the number of pages
    int m_mark = 0;                     // what footnote marks show: 0 for the next footnote's number
    Notes m_ownNotes;
    Notes* m_notes = &m_ownNotes;       // the page's, shared by the layouts of its parts
    std::vector<LaidNote> m_pageNotes;  // at the foot of this page
    double m_notesBottom = 0;           // the text's foot on this page without them
};

// Whether a header or footer shows the page's number, and whether the number of pages.
struct PageFields {
    bool page = false, pages = false;
};
PageFields pageFields(const QTextDocument& doc)
{
    PageFields out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const FieldKind kind = fieldKind(fieldInstruction(it.fragment().charFormat()));
            out.page |= kind == FieldKind::Page || kind == FieldKind::NumPages || kind == FieldKind::Date;
            out.pages |= kind == FieldKind::NumPages;
        }
    return out;
}

LaidFurniture layFurniture(const QTextDocument& doc, const Area& area, double pageHeight, int page = 0, int pages = 0)
{
    Area unbounded = area;
    unbounded.top = 0;
    unbounded.bottom = std::numeric_limits<double>::infinity();
    Layout layout(&doc, unbounded, pageHeight);
    layout.showPage(page, pages);
    layout.frame(doc.rootFrame(), 0, std::max(0, doc.characterCount() - 1));
    LaidFurniture laid;
    laid.height = layout.y();
    laid.ops = layout.take();
    return laid;
}

// The documents of page headers and footers as read, by their RTF: a run of letters reads each one once, so
// that its pictures stay the same images from letter to letter (and are stored once in a PDF file).
std::shared_ptr<const LaidFurniture> laidFurniture(const QByteArray& rtf, const Area& area, double pageHeight)
{
    struct Entry {
        QByteArray rtf;
        double left, right, pageHeight, metrics;
        std::shared_ptr<const LaidFurniture> laid;
    };
    static std::vector<Entry> cache;
    // The printer's metrics, so that a layout measured on another printer is not taken.
    platform::Printer& printer = platform::Printer::instance();
    printer.Font = platform::PrintFont();
    const double metrics = printer.TextWidth(QStringLiteral("Mm")) * 1000 + printer.TextHeight();
    for (const Entry& e : cache)
        if (e.left == area.left && e.right == area.right && e.pageHeight == pageHeight && e.metrics == metrics &&
            e.rtf == rtf)
            return e.laid;
    QTextDocument doc;
    auto laid = std::make_shared<LaidFurniture>();
    if (readRtf(rtf, &doc)) {
        *laid = layFurniture(doc, area, pageHeight);
        const PageFields fields = pageFields(doc);
        if (fields.page)
            laid->numberedRtf = rtf;
        laid->countsPages = fields.pages;
    }
    constexpr size_t Kept = 16;
    if (cache.size() >= Kept)
        cache.erase(cache.begin());
    cache.push_back({rtf, area.left, area.right, pageHeight, metrics, laid});
    return laid;
}

Furniture::Furniture(const QTextDocument* doc, const Area& area, double pageHeight, int pages)
    : m_titlePage(hasTitlePage(doc)), m_area(area), m_pageHeight(pageHeight), m_pages(pages)
{
    for (const PageFurniture& f : pageFurniture(doc)) {
        const auto laid = laidFurniture(f.rtf, area, pageHeight);
        if (!laid->ops.isEmpty())
            m_laid.emplace_back(f.kind, *laid);
    }
}

bool Furniture::countsPages() const
{
    return std::any_of(m_laid.begin(), m_laid.end(), [](const auto& l) { return l.second.countsPages; });
}

QList<RichTextPrintOp> Furniture::opsFor(const LaidFurniture& laid, int page) const
{
    if (laid.numberedRtf.isEmpty())
        return laid.ops;
    QTextDocument doc;
    if (!readRtf(laid.numberedRtf, &doc))
        return laid.ops;
    return layFurniture(doc, m_area, m_pageHeight, page, m_pages).ops;
}

const LaidFurniture* Furniture::pick(QStringView kind, int page) const
{
    const auto find = [this, kind](QStringView form) -> const LaidFurniture* {
        for (const auto& [k, laid] : m_laid)
            if (k.size() == kind.size() + form.size() && k.startsWith(kind) && k.endsWith(form))
                return &laid;
        return nullptr;
    };
    if (m_titlePage && page == 1)
        return find(u"f");
    if (const LaidFurniture* sided = find(page % 2 == 0 ? u"l" : u"r"))
        return sided;
    return find(u"");
}

}  // namespace

QList<RichTextPrintOp> LayoutRichText(const QTextDocument* document, int from, int to)
{
    const int last = std::max(0, document->characterCount() - 1);
    if (to < 0 || to > last)
        to = last;
    from = std::clamp(from, 0, to);
    Layout layout(document);
    layout.frame(document->rootFrame(), from, to);
    if (!layout.countsPages())
        return layout.take();
    // A header or footer shows the number of pages: once more, now that it is known.
    Layout again(document, layout.pages());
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
            p.NewPage();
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
