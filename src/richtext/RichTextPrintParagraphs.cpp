// The printer's paragraphs: the borders and shading a file gives a paragraph, its tab stops and their leaders, the
// spaces around it, how it goes over pages, and a frame the paragraph after it runs beside (a drop capital).
#include <QRegularExpression>
#include <QTextCursor>

#include "RichTextLayout.h"

namespace richtext::print {

QString numberText(int n, QTextListFormat::Style style)
{
    QString number = QString::number(n);
    if ((style == QTextListFormat::ListLowerAlpha || style == QTextListFormat::ListUpperAlpha) && n > 0) {
        number.clear();
        for (int k = n; k > 0; k = (k - 1) / 26)
            number.prepend(QChar(u'a' + (k - 1) % 26));
    } else if ((style == QTextListFormat::ListLowerRoman || style == QTextListFormat::ListUpperRoman) && n > 0 &&
               n < 4000) {
        static const std::pair<int, const char*> digits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                              {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                              {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},
                                                              {1, "i"}};
        number.clear();
        int k = n;
        for (const auto& [value, text] : digits)
            for (; k >= value; k -= value)
                number += QLatin1String(text);
    }
    if (style == QTextListFormat::ListUpperAlpha || style == QTextListFormat::ListUpperRoman)
        number = number.toUpper();
    return number;
}

QString listLabel(const QTextList* list, const QTextBlock& b)
{
    const QTextListFormat f = list->format();
    if (!f.hasProperty(detail::kListStart))
        return list->itemText(b);
    const int n = list->itemNumber(b) + f.intProperty(detail::kListStart);
    const QString number = numberText(n, f.style());
    // (A list that says no suffix has the full stop, as Qt's own labels.)
    return f.numberPrefix() + number +
           (f.hasProperty(QTextFormat::ListNumberSuffix) ? f.numberSuffix() : QStringLiteral("."));
}

Layout::ParagraphFrame Layout::paragraphFrame(const QTextBlockFormat& bf)
{
    ParagraphFrame f;
    if (!bf.hasProperty(detail::kParaBorders))
        return f;
    const QVariantList list = bf.property(detail::kParaBorders).toList();
    for (int s = 0; s < 5; ++s) {
        const int at = s < 4 ? s : 6;  // the four sides, then the line between paragraphs
        const QVariantList b = at < list.size() ? list[at].toList() : QVariantList();
        if (b.size() != 4 || b[1].toByteArray() == "brdrnone")
            continue;
        ParagraphSide& side = s < 4 ? f.sides[size_t(s)] : f.between;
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

// Paragraphs one after the other in the same text with the same borders make one box. With a line between
// them (\brdrbtw) each after the first has that line on top, and each but the last no bottom line (but its
// space); without, the
// ones of the same indents join: the box's top line above the first, its bottom line under the last, its sides
// running on.
void Layout::joinBorders(const QTextBlock& b, ParagraphFrame& f)
{
    const QTextBlockFormat bf = b.blockFormat();
    const QVariant borders = bf.property(detail::kParaBorders);
    const QTextCursor at(b);
    const QTextFrame* frame = at.currentFrame();
    const auto* table = qobject_cast<const QTextTable*>(frame);
    const auto same = [&](const QTextBlock& other) {
        if (!other.isValid() || other.blockFormat().property(detail::kParaBorders) != borders)
            return false;
        const QTextCursor there(other);
        if (there.currentFrame() != frame || (table && table->cellAt(other.position()) != table->cellAt(b.position())))
            return false;
        if (f.between.on)
            return true;
        const QTextBlockFormat of = other.blockFormat();
        return of.leftMargin() == bf.leftMargin() && of.rightMargin() == bf.rightMargin() &&
               of.indent() == bf.indent() && !other.textList() == !b.textList();
    };
    const bool above = same(b.previous()), below = same(b.next());
    if (f.between.on) {
        if (above)
            f.sides[0] = f.between;
    } else if (above) {
        f.sides[0].on = false;
        f.joinedAbove = true;
    }
    if (below) {
        if (f.between.on && f.sides[2].on)
            f.spaceBelow = f.sides[2].space;
        f.sides[2].on = false;
    }
}

// The borders around the paragraph laid out from `top` to here, the shading under its text (when its
// operations from `firstOp` on are all on this page).
void Layout::drawParagraphFrame(const ParagraphFrame& f, const QTextBlockFormat& bf, double top, qsizetype firstOp)
{
    const auto& s = f.sides;
    m_y += s[2].on ? s[2].space : f.spaceBelow;
    const double bottom = m_y;
    m_frameBottom = bottom;
    m_framePage = m_page;
    // The side lines within the paragraph's indents, the text inside them by their width and space.
    const double left = std::min(m_lineStart, m_firstLineStart) - (s[1].on ? s[1].space + s[1].extent / 2 : 0);
    const double right = std::max(left, m_area.right - std::max(bf.rightMargin(), 0.0) * PixelTwips -
                                            (s[3].on ? s[3].extent / 2 : 0));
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

// The paragraph's tab stops, from the text's left edge (the tab positions of a document made here).
void Layout::tabStops(const QTextBlockFormat& bf)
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
void Layout::alignPendingTab()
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

// A tab's leader: its character repeated across the tab's width, ending at the tab's end.
void Layout::leader(const Piece& p, double x, double y)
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

// A word of the document's page words as read, and its number (1 where it has none, as a word that turns something on); nothing where not said.
std::optional<int> documentWord(const QTextDocument* doc, QLatin1String word)
{
    const QByteArray words = doc->rootFrame()->frameFormat().property(detail::kPageSetup).toByteArray();
    for (qsizetype at = words.indexOf('\\'); at >= 0; at = words.indexOf('\\', at + 1)) {
        qsizetype end = at + 1;
        while (end < words.size() && std::isalpha(static_cast<unsigned char>(words[end])))
            ++end;
        if (QLatin1String(words.constData() + at + 1, end - at - 1) != word)
            continue;
        qsizetype digits = end;
        if (digits < words.size() && words[digits] == '-')
            ++digits;
        while (digits < words.size() && digits - end < 8 && std::isdigit(static_cast<unsigned char>(words[digits])))
            ++digits;
        return digits > end ? QByteArrayView(words.constData() + end, digits - end).toInt() : 1;
    }
    return std::nullopt;
}

// The document's default tab stops: every \deftab twips, half an inch where it does not say or says nothing
// usable.
double defaultTabStep(const QTextDocument* doc)
{
    const int step = documentWord(doc, QLatin1String("deftab")).value_or(0);
    return step > 0 ? std::clamp(double(step), 20.0, double(detail::kMaxTwips)) : TabStep;
}

bool widowControl(const QTextDocument* doc)
{
    const std::optional<int> on = documentWord(doc, QLatin1String("widowctrl"));
    return on && *on != 0;
}

namespace {

int styleOf(const QTextBlock& b)
{
    return b.isValid() ? b.blockFormat().intProperty(detail::kParaStyle) : -1;
}

// Whether the paragraph is contextual and `neighbour` a paragraph of its own style (in the same frame or cell).
bool besideItsStyle(const QTextBlock& b, const QTextBlock& neighbour)
{
    return (b.blockFormat().intProperty(detail::kParaFlow) & detail::FlowContextual) && neighbour.isValid() &&
           QTextCursor(b).currentFrame() == QTextCursor(neighbour).currentFrame() && styleOf(b) == styleOf(neighbour);
}

}  // namespace

double Layout::spaceAbove(const QTextBlock& b)
{
    return besideItsStyle(b, b.previous())
               ? 0
               : std::clamp(b.blockFormat().topMargin() * PixelTwips, 0.0, double(detail::kMaxTwips));
}

double Layout::spaceBelow(const QTextBlock& b)
{
    return besideItsStyle(b, b.next())
               ? 0
               : std::clamp(b.blockFormat().bottomMargin() * PixelTwips, 0.0, double(detail::kMaxTwips));
}

Layout::Snapshot Layout::snapshot() const
{
    return {m_ops.size(), m_pageOps, m_y, m_page, m_area, m_sheet, m_breakPending, m_pageNotes, m_notesBottom,
            *m_notes, m_besideRight, m_besideBottom, m_besidePage, m_frameBottom, m_framePage};
}

bool Layout::restore(const Snapshot& s)
{
    if (s.sheet != m_sheet || s.ops > m_ops.size() || s.pageOps > m_ops.size())
        return false;
    m_ops.resize(s.ops);
    m_pageOps = s.pageOps;
    m_y = s.y;
    m_page = s.page;
    m_area = s.area;
    m_breakPending = s.breakPending;
    m_pageNotes = s.pageNotes;
    m_notesBottom = s.notesBottom;
    *m_notes = s.notes;
    m_besideRight = s.besideRight;
    m_besideBottom = s.besideBottom;
    m_besidePage = s.besidePage;
    m_frameBottom = s.frameBottom;
    m_framePage = s.framePage;
    return true;
}

void Layout::paragraph(const QTextBlock& b, int from, int to)
{
    const bool keep = b.blockFormat().intProperty(detail::kParaFlow) & detail::FlowKeep;
    if (!paged() || (!keep && !m_widowControl)) {
        block(b, from, to);
        return;
    }
    const Snapshot before = snapshot();
    const bool atTop = m_y <= m_area.top;
    block(b, from, to);
    const std::vector<int> pages = m_linePages;
    if (pages.size() < 2 || pages.front() == pages.back())
        return;
    // The line that is to start a page: 0 for the whole paragraph.
    int breakAt = -1;
    const auto onPage = [&pages](int page) { return int(std::count(pages.begin(), pages.end(), page)); };
    if (keep || onPage(pages.front()) < 2) {
        breakAt = 0;
    } else if (const int last = onPage(pages.back()); last < 2) {
        breakAt = int(pages.size()) - last - 1;
        if (pages[size_t(breakAt)] == pages.front() && breakAt < 2)
            breakAt = 0;
    }
    if (breakAt < 0 || (breakAt == 0 && atTop) || !restore(before))
        return;
    if (breakAt == 0) {
        newPage();
    } else {
        m_breakBeforeLine = breakAt;
    }
    block(b, from, to);
    m_breakBeforeLine = -1;
}

bool Layout::besideFrame(const QTextFrame* f, int from, int to)
{
    const QTextFrameFormat ff = f->frameFormat();
    const QVariantList place = ff.property(detail::kParaFrame).toList();
    if (!paged() || place.size() < 7 || place[4].toBool() || place[5].toBool() || place[2].toInt() != 0 ||
        place[3].toInt() != 0)
        return false;
    // Placed from the margin or the column across and from its paragraph down, at their start.
    static const QRegularExpression across(QStringLiteral(R"(\\ph(mrg|col)(?![a-z]))"));
    static const QRegularExpression down(QStringLiteral(R"(\\pvpara(?![a-z]))"));
    static const QRegularExpression elsewhere(QStringLiteral(R"(\\posx[cior]|\\posy[a-z]|\\posneg|\\overlay)"));
    const QString words = QString::fromLatin1(place[6].toByteArray());
    if (!words.contains(across) || !words.contains(down) || words.contains(elsewhere))
        return false;
    const double width = std::clamp(place[0].toDouble(), 0.0, double(detail::kMaxTwips));
    Area at;
    at.left = m_area.left;
    at.right = width > 0 ? std::min(m_area.right, at.left + width) : m_area.right;
    at.top = m_y;
    Layout inner(m_doc, at, m_pageHeight);
    inner.shareNotes(*this);
    inner.frame(f, from, to);
    const double height = std::clamp(place[1].toDouble(), double(-detail::kMaxTwips), double(detail::kMaxTwips));
    double bottom = height < 0 ? at.top - height : std::max(inner.y(), at.top + height);
    QList<RichTextPrintOp> ops = inner.take();
    // As wide as its text where it says no width.
    double right = at.right;
    if (width <= 0) {
        right = at.left;
        for (const RichTextPrintOp& op : ops)
            if (op.kind != RichTextPrintOp::NewPage)
                right = std::max(right, std::max(op.x, op.x2));
    }
    if (bottom > m_area.bottom && m_y > m_area.top) {
        // It goes to the next page with its paragraph.
        newPage();
        for (RichTextPrintOp& op : ops) {
            op.y += m_y - at.top;
            op.y2 += m_y - at.top;
        }
        bottom += m_y - at.top;
    }
    m_ops.append(ops);
    m_besideRight = std::min(right, m_area.right - 720);
    m_besideBottom = bottom;
    m_besidePage = m_page;
    return true;
}

}  // namespace richtext::print
