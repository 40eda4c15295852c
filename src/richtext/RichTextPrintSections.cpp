// The printer's pages and sections: the page's margins, page breaks, the page header and footer on every page (by
// the page's side and the title page, with their page numbers), and a section's columns.
#include <QRegularExpression>
#include <QTextDocument>

#include <cctype>

#include "Rtf.h"
#include "RtfFields.h"
#include "RichTextLayout.h"

namespace richtext::print {

namespace {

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

LaidFurniture layFurniture(const QTextDocument& doc, const Area& area, double pageHeight, int page = 0, int pages = 0,
                           QTextListFormat::Style numbering = QTextListFormat::ListDecimal)
{
    Area unbounded = area;
    unbounded.top = 0;
    unbounded.bottom = std::numeric_limits<double>::infinity();
    Layout layout(&doc, unbounded, pageHeight);
    layout.showPage(page, pages, numbering);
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

}  // namespace

// Whether the page's words as read say \facingp: left and right pages have headers and footers of their own.
static bool facingPages(const QTextDocument* doc)
{
    static const QRegularExpression facingp(QStringLiteral(R"(\\facingp(?![a-z]))"));
    return QString::fromLatin1(doc->rootFrame()->frameFormat().property(detail::kPageSetup).toByteArray())
        .contains(facingp);
}

Furniture::Furniture(const QTextDocument* doc, const Area& area, double pageHeight, int pages)
    : m_titlePage(hasTitlePage(doc)), m_facing(facingPages(doc)), m_area(area), m_pageHeight(pageHeight),
      m_pages(pages)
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

QList<RichTextPrintOp> Furniture::opsFor(const LaidFurniture& laid, int page, QTextListFormat::Style numbering) const
{
    if (laid.numberedRtf.isEmpty())
        return laid.ops;
    QTextDocument doc;
    if (!readRtf(laid.numberedRtf, &doc))
        return laid.ops;
    return layFurniture(doc, m_area, m_pageHeight, page, m_pages, numbering).ops;
}

const LaidFurniture* Furniture::pick(QStringView kind, int page) const
{
    const auto find = [this, kind](QStringView form) -> const LaidFurniture* {
        for (const auto& [k, laid] : m_laid)
            if (k.size() == kind.size() + form.size() && k.startsWith(kind) && k.endsWith(form))
                return &laid;
        return nullptr;
    };
    // The title page takes the "f" form; with \facingp a left (even) page takes the "l" form alone, a right one
    // the "r" form or the plain one; without it every page takes the "r" form or the plain one, and the "l"
    // form is not printed.
    if (m_titlePage && page == 1)
        return find(u"f");
    if (m_facing && page % 2 == 0)
        return find(u"l");
    if (const LaidFurniture* right = find(u"r"))
        return right;
    return find(u"");
}

PageMargins pageMargins(const QTextDocument* doc, double pageWidth, double pageHeight)
{
    PageMargins m;
    QByteArray words = doc->rootFrame()->frameFormat().property(detail::kPageSetup).toByteArray();
    const QVariantList section = doc->begin().blockFormat().property(detail::kSectionStart).toList();
    if (section.size() >= 2)
        words += section[1].toByteArray();
    if (words.isEmpty())
        return m;
    for (qsizetype i = words.indexOf('\\'); i >= 0; i = words.indexOf('\\', i + 1)) {
        qsizetype j = i + 1;
        while (j < words.size() && std::isalpha(static_cast<unsigned char>(words[j])))
            ++j;
        const QByteArrayView word(words.constData() + i + 1, j - i - 1);
        if (word == "margmirror")
            m.mirrored = true;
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
            set(m.header, limitY);
        else if (word == "footery")
            set(m.footer, limitY);
    }
    return m;
}

PageBorder pageBorder(const QTextDocument* doc)
{
    PageBorder border;
    const QVariantList section = doc->begin().blockFormat().property(detail::kSectionStart).toList();
    if (section.size() < 2)
        return border;
    const QByteArray words = section[1].toByteArray();
    if (!words.contains("pgbrdr"))
        return border;
    const QVariantList colours = doc->rootFrame()->frameFormat().property(detail::kColourTable).toList();
    PageBorder::Side* side = nullptr;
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
        const int value = QByteArrayView(words.constData() + j, k - j).toInt();
        static constexpr const char* Sides[4] = {"pgbrdrt", "pgbrdrl", "pgbrdrb", "pgbrdrr"};
        const auto named = std::find_if(std::begin(Sides), std::end(Sides), [&](const char* s) { return word == s; });
        if (named != std::end(Sides)) {
            side = &border.sides[size_t(named - std::begin(Sides))];
            *side = {true, false, detail::kDefaultBorderTwips, 0, 0};
        } else if (word == "pgbrdropt") {
            border.fromEdge = value & 32;
        } else if (!side || (!word.startsWith("brdr") && word != "brsp")) {
            side = nullptr;  // a word of something else: the next line words are not the border's
        } else if (word == "brdrw") {
            side->width = value;
        } else if (word == "brsp") {
            side->space = value;
        } else if (word == "brdrcf") {
            const QVariant c = value > 0 && value < colours.size() ? colours[value] : QVariant();
            side->colour = c.isValid() ? platform::legacyColourNumber(QColor(QRgb(c.toUInt()))) : 0;
        } else if (word == "brdrnone" || word == "brdrnil") {
            side->on = false;
        } else {
            side->twice = word == "brdrdb" || word == "brdrtriple";
            // A border of pictures (\brdrart) prints as a plain line.
            if (word == "brdrart")
                side->width = 20;
        }
    }
    for (PageBorder::Side& s : border.sides) {
        s.width = std::clamp(s.width, 1.0, 170.0);
        s.space = std::clamp(s.space, 0.0, 1440.0);
    }
    return border;
}

// The page's border, around the body or from the paper's edges.
void Layout::drawPageBorder()
{
    const auto& s = m_pageBorder.sides;
    const double width = m_pageWidth, height = m_pageBottom + m_margins.bottom;
    const auto extent = [](const PageBorder::Side& side) {
        return side.twice ? 2 * doubleLineApart(side.width) + side.width / 3 : side.width;
    };
    // Where the middle of each side's line is.
    std::array<double, 4> at{};
    for (size_t k = 0; k < 4; ++k) {
        const double in = s[k].space + extent(s[k]) / 2;
        const bool far = k >= 2;  // the bottom and the right one
        const double edge = k % 2 == 0 ? height : width;
        const double body = k == 0 ? m_margins.top : k == 1 ? m_margins.left : k == 2 ? m_pageBottom : width - m_margins.right;
        at[k] = m_pageBorder.fromEdge ? (far ? edge - in : in) : (far ? body + in : body - in);
        at[k] = std::clamp(at[k], 0.0, edge);
    }
    const double left = s[1].on ? at[1] - extent(s[1]) / 2 : m_margins.left;
    const double right = s[3].on ? at[3] + extent(s[3]) / 2 : width - m_margins.right;
    const double top = s[0].on ? at[0] - extent(s[0]) / 2 : m_margins.top;
    const double bottom = s[2].on ? at[2] + extent(s[2]) / 2 : m_pageBottom;
    for (size_t k = 0; k < 4; ++k) {
        if (!s[k].on)
            continue;
        if (k % 2 == 0)
            borderLine(s[k].width, s[k].colour, s[k].twice, left, at[k], right, at[k]);
        else
            borderLine(s[k].width, s[k].colour, s[k].twice, at[k], top, at[k], bottom);
    }
}

Layout::SectionColumns Layout::sectionColumns(const QTextBlockFormat& bf)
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

// The section's paragraphs in columns of equal width, laid out in one column that wide, then cut at its lines.
// A section before another one ends its columns level, as word processors balance a section's end: cut at the
// lines nearest the equal shares; false (nothing laid out) when the columns would be too narrow or do not fit on
// the rest of the page. The document's last section fills its first column first, then the next, page after page
// (as its page's columns). A column break (a paragraph that starts the next column) cuts the columns either way.
bool Layout::columns(const std::vector<QTextBlock>& run, const SectionColumns& sc, int from, int to, bool balanced)
{
    const double width = (m_area.right - m_area.left - sc.gap * (sc.count - 1)) / sc.count;
    if (width < 1440)
        return false;
    Layout column(m_doc, Area{m_area.left, m_area.left + width, 0}, m_pageHeight);
    std::vector<double> breaks;  // where a paragraph that starts a column starts
    for (const QTextBlock& b : run) {
        if (b.blockFormat().boolProperty(detail::kColumnBreak) && column.y() > 0)
            breaks.push_back(column.y());
        column.block(b, from, to);
    }
    const double height = column.y();
    QList<RichTextPrintOp> ops = column.take();
    if (!balanced || !breaks.empty()) {
        fillColumns(ops, height, breaks, sc, width);
        return true;
    }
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

// The lines of a section laid out in one column (`ops`, `height` high) put in the page's columns from the first
// on: a line that no longer fits on the rest of the column goes to the top of the next one, past the last column
// to the first one of a new page; a line that starts at a column break too.
void Layout::fillColumns(const QList<RichTextPrintOp>& ops, double height, const std::vector<double>& breaks,
                         const SectionColumns& sc, double width)
{
    // The lines: where each starts in the one column, and its operations.
    std::vector<double> tops;
    for (const RichTextPrintOp& op : ops)
        if (op.kind == RichTextPrintOp::Text || op.kind == RichTextPrintOp::Picture)
            tops.push_back(op.y);
    std::sort(tops.begin(), tops.end());
    tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
    // A column break starts a line of its own where its paragraph starts, though it holds no text.
    for (const double b : breaks)
        if (const auto at = std::lower_bound(tops.begin(), tops.end(), b); at == tops.end() || *at != b)
            tops.insert(at, b);
    if (tops.empty() || tops.front() > 0)
        tops.insert(tops.begin(), 0);
    std::vector<QList<RichTextPrintOp>> lines(tops.size());
    for (const RichTextPrintOp& op : ops) {
        const auto at = std::upper_bound(tops.begin(), tops.end(), op.y);
        lines[size_t(std::max<std::ptrdiff_t>(at - tops.begin() - 1, 0))].append(op);
    }
    int col = 0;
    double colTop = 0;        // where the column's first line starts in the one column
    double pageTop = m_y;     // where the columns start on this page
    double deepest = m_y;     // the foot of the longest column on this page
    size_t nextBreak = 0;
    for (size_t k = 0; k < tops.size(); ++k) {
        const double lineTop = tops[k], lineEnd = k + 1 < tops.size() ? tops[k + 1] : height;
        bool next = false;
        if (nextBreak < breaks.size() && lineTop >= breaks[nextBreak]) {
            while (nextBreak < breaks.size() && lineTop >= breaks[nextBreak])
                ++nextBreak;
            next = lineTop > colTop;
        } else if (pageTop + lineEnd - colTop > m_area.bottom && (lineTop > colTop || pageTop > m_area.top)) {
            next = true;
        }
        if (next) {
            colTop = lineTop;
            if (++col >= sc.count) {
                m_y = deepest;
                newPage();
                col = 0;
                pageTop = deepest = m_y;
            }
        }
        const double dx = double(col) * (width + sc.gap), dy = pageTop - colTop;
        for (RichTextPrintOp op : lines[k]) {
            op.x += dx;
            op.x2 += dx;
            op.y += dy;
            op.y2 += dy;
            m_ops.append(op);
        }
        deepest = std::max(deepest, pageTop + lineEnd - colTop);
    }
    m_y = deepest;
}

std::optional<platform::Orientation> Layout::sectionSheet(const QTextBlockFormat& bf) const
{
    // A page as wide as high, or one that gives only one of the two, says nothing; a word said twice, the last.
    const auto shape = [](const QByteArray& words, const char* across, const char* down) {
        std::optional<platform::Orientation> out;
        const auto value = [&words](const char* word) {
            const QRegularExpression re(QStringLiteral(R"(\\%1(\d{1,6})(?![0-9]))").arg(QLatin1String(word)));
            int last = 0;
            for (auto it = re.globalMatch(QString::fromLatin1(words)); it.hasNext();)
                last = it.next().captured(1).toInt();
            return last;
        };
        const int w = value(across), h = value(down);
        if (w > 0 && h > 0 && w != h)
            out = w > h ? platform::Orientation::Landscape : platform::Orientation::Portrait;
        return out;
    };
    const QVariantList section = bf.property(detail::kSectionStart).toList();
    if (section.size() >= 2)
        if (const auto sheet = shape(section[1].toByteArray(), "pgwsxn", "pghsxn"))
            return sheet;
    return shape(m_doc->rootFrame()->frameFormat().property(detail::kPageSetup).toByteArray(), "paperw", "paperh");
}

void Layout::setSheet(platform::Orientation sheet)
{
    m_sheet = sheet;
    const double across = m_printer.ScaleWidth(), down = m_printer.ScaleHeight();
    const bool wide = sheet == platform::Orientation::Landscape;
    m_pageWidth = wide ? std::max(across, down) : std::min(across, down);
    const double height = wide ? std::min(across, down) : std::max(across, down);
    m_margins = pageMargins(m_doc, m_pageWidth, height);
    m_pageBorder = pageBorder(m_doc);
    m_pageBottom = height - m_margins.bottom;
    m_area = {m_margins.left, m_pageWidth - m_margins.right, m_margins.top, m_pageBottom};
    m_pageHeight = m_area.bottom - m_area.top;
    m_furniture = std::make_unique<Furniture>(m_doc, m_area, m_pageHeight, m_pages);
    if (m_furniture->empty())
        m_furniture.reset();
    // No picture higher than the body of any page (the first, a left and a right one).
    for (const int page : {1, 2, 3}) {
        const Body b = bodyOf(page);
        m_pageHeight = std::min(m_pageHeight, b.bottom - b.top);
    }
}

std::optional<QTextListFormat::Style> Layout::pageNumbering(const QTextBlockFormat& bf)
{
    const QVariantList section = bf.property(detail::kSectionStart).toList();
    if (section.size() < 2)
        return std::nullopt;
    // A section's figures are its own, decimal unsaid; a word said twice, the last.
    static const QRegularExpression kind(QStringLiteral(R"(\\pgn(dec|ucrm|lcrm|ucltr|lcltr)(?![a-z]))"));
    QTextListFormat::Style style = QTextListFormat::ListDecimal;
    for (auto it = kind.globalMatch(QString::fromLatin1(section[1].toByteArray())); it.hasNext();) {
        const QString k = it.next().captured(1);
        style = k == u"ucrm"    ? QTextListFormat::ListUpperRoman
                : k == u"lcrm"  ? QTextListFormat::ListLowerRoman
                : k == u"ucltr" ? QTextListFormat::ListUpperAlpha
                : k == u"lcltr" ? QTextListFormat::ListLowerAlpha
                                : QTextListFormat::ListDecimal;
    }
    return style;
}

void Layout::sectionStart(const QTextBlockFormat& bf)
{
    const std::optional<QTextListFormat::Style> numbering = pageNumbering(bf);
    if (numbering)
        m_numbering = *numbering;
    const QVariantList section = bf.property(detail::kSectionStart).toList();
    if (section.size() < 2 || !section[0].toBool())
        return;
    const platform::Orientation sheet = sectionSheet(bf).value_or(m_jobSheet);
    static const QRegularExpression none(QStringLiteral(R"(\\sbknone(?![a-z]))"));
    if (sheet == m_sheet && QString::fromLatin1(section[1].toByteArray()).contains(none))
        return;
    pageBreak(sheet);
}

// A new page where something was printed on this one; none in a part of a page. A page that must turn and
// holds nothing yet but its header and footer turns itself.
void Layout::pageBreak(std::optional<platform::Orientation> sheet)
{
    m_breakPending = false;
    if (!paged())
        return;
    if (m_y > m_area.top) {
        newPage(sheet);
    } else if (sheet && *sheet != m_sheet) {
        m_ops.resize(m_pageOps);
        if (m_pageOps == 0) {
            m_ops.append({RichTextPrintOp::NewPage, 0, 0, 0, 0, {}, {}, 0, {}});
            m_pageOps = 1;
        }
        m_ops[m_pageOps - 1].x = sheetTurn(*sheet);
        setSheet(*sheet);
        startPage();
    }
}

void Layout::newPage(std::optional<platform::Orientation> sheet)
{
    placeNotes();
    RichTextPrintOp op{RichTextPrintOp::NewPage, 0, 0, 0, 0, {}, {}, 0, {}};
    if (sheet && *sheet != m_sheet) {
        op.x = sheetTurn(*sheet);
        setSheet(*sheet);
    }
    m_ops.append(op);
    ++m_page;
    startPage();
}

// The page's header at its place from the top edge and its footer up from its place at the foot, the body between
// them.
void Layout::startPage()
{
    m_pageOps = m_ops.size();
    // Mirrored margins: a left (even) page's text, header and footer stand as far from its right edge as a right
    // page's from its left edge.
    const bool mirror = m_margins.mirrored && m_page % 2 == 0 && paged();
    m_area.left = mirror ? m_margins.right : m_margins.left;
    m_area.right = m_pageWidth - (mirror ? m_margins.left : m_margins.right);
    const double shift = m_area.left - m_margins.left;
    if (m_pageBorder.any())
        drawPageBorder();
    if (m_furniture) {
        const Body body = bodyOf(m_page);
        const auto shifted = [shift](QList<RichTextPrintOp> ops) {
            for (RichTextPrintOp& op : ops) {
                op.x += shift;
                op.x2 += shift;
            }
            return ops;
        };
        if (const LaidFurniture* h = m_furniture->header(m_page))
            place(shifted(m_furniture->opsFor(*h, m_page, m_numbering)), m_margins.header);
        if (const LaidFurniture* f = m_furniture->footer(m_page))
            place(shifted(m_furniture->opsFor(*f, m_page, m_numbering)), body.footerTop);
        m_area.top = body.top;
        m_area.bottom = body.bottom;
    }
    m_y = m_area.top;
}

Layout::Body Layout::bodyOf(int pageNumber) const
{
    if (!m_furniture || !paged())
        return {m_area.top, m_area.bottom, m_area.bottom};
    // However high the header and footer, the text keeps a quarter of the page at least.
    const double page = m_pageBottom - m_margins.top;
    const double paperBottom = m_pageBottom + m_margins.bottom;
    Body b{m_margins.top, m_pageBottom, m_pageBottom};
    // The text starts at its top margin, or right below a header that reaches further down; it ends at its
    // bottom margin, or right above a footer that reaches further up (as word processors print them).
    if (const LaidFurniture* h = m_furniture->header(pageNumber))
        b.top = std::min(std::max(m_margins.top, m_margins.header + h->height), m_pageBottom - page / 2);
    if (const LaidFurniture* f = m_furniture->footer(pageNumber)) {
        b.footerTop = std::max(b.top, paperBottom - m_margins.footer - f->height);
        b.bottom = std::max(b.top + page / 4, std::min(m_pageBottom, b.footerTop));
    }
    return b;
}

}  // namespace richtext::print
