#pragma once
// The printer's layout of rich text, shared by its files: the layout itself (RichTextPrinting.cpp: the frame's
// content in the order of the text, paragraphs as lines of words, the lines on pages) and what it prints by family:
// characters (RichTextPrintCharacters.cpp: fonts, colours, words, underline), paragraphs (RichTextPrintParagraphs.cpp:
// borders and shading, tab stops and leaders), sections and pages with their headers and footers
// (RichTextPrintSections.cpp), pictures and shapes (RichTextPrintPictures.cpp), fields and footnotes
// (RichTextPrintNotes.cpp), tables (RichTextPrintTables.cpp).
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "RichTextPrinting.h"
#include "RtfShared.h"
#include "platform/Printer.h"

namespace richtext::print {

constexpr double Margin = 1134;  // 2 cm
constexpr double TabStep = 720;  // a tab stop every half inch
constexpr double PixelTwips = 15;
constexpr double BulletGap = 360;
// Between a line's tracked changes' bar in the margin and the text's left edge.
constexpr double ChangeBarGap = 120;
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
    double raise = 0;  // drawn this much above the line's foot (a footnote's mark, raised text)
    qint64 background = -1;  // the colour behind the text (\highlight), -1 for none
    bool changed = false;    // a tracked change: its line is marked in the margin
    int leader = detail::LeaderNone;  // a tab's
    // A border around the characters (\chbrdr): its line's width and the space inside it, both above and below
    // the text (in `height`), before the run's first word and after its last (in their widths); its colour.
    double borderPad = 0;  // 0: no border
    double borderWidth = 0;
    qint64 borderColour = 0;
    bool borderStart = false, borderEnd = false;  // the run's first word, its last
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
// "f" forms when the document has a title page; with \facingp left (even) pages take their "l" forms alone, right
// ones their "r" forms or the plain ones; without it every page takes the "r" forms or the plain ones.
class Furniture {
public:
    // `pages`: the number of pages the document prints on, for a header or footer that shows it.
    Furniture(const QTextDocument* doc, const Area& area, double pageHeight, int pages);
    const LaidFurniture* header(int page) const { return pick(u"header", page); }
    const LaidFurniture* footer(int page) const { return pick(u"footer", page); }
    bool empty() const { return m_laid.empty(); }
    bool countsPages() const;
    // What page `page` shows of the header or footer: its page numbers put in, in `numbering`'s figures, roman
    // numbers or letters.
    QList<RichTextPrintOp> opsFor(const LaidFurniture& laid, int page,
                                  QTextListFormat::Style numbering = QTextListFormat::ListDecimal) const;

private:
    const LaidFurniture* pick(QStringView kind, int page) const;
    std::vector<std::pair<QString, LaidFurniture>> m_laid;
    bool m_titlePage = false;
    bool m_facing = false;
    Area m_area;
    double m_pageHeight = 0;
    int m_pages = 0;
};

// The page's margins and the places of its header and footer (twips): those the document's file gives (its
// page's \margl, \margr, \margt, \margb, or its first section's \marglsxn ... and \headery, \footery), as a word
// processor prints them, else 2 cm all round with the header half an inch from the page's top edge and the footer
// half an inch from its foot (RTF's own places). A value out of reason is left at its default; none takes more
// than a third of the page.
struct PageMargins {
    double left = Margin, right = Margin, top = Margin, bottom = Margin;
    double header = 720, footer = 720;  // from the page's top and bottom edges: half an inch unless the file says
    bool mirrored = false;  // \margmirror: a left (even) page takes the right margin on its left
};

// The page's margins and header and footer places a document asks for on a page of that size.
PageMargins pageMargins(const QTextDocument* doc, double pageWidth, double pageHeight);

// The border around every page the document's first section gives (\pgbrdrt ... with the line words after each):
// its sides (top, left, bottom, right; widths and spaces in twips), each so far from the body's edge or, with
// \pgbrdropt 32, from the paper's.
struct PageBorder {
    struct Side {
        bool on = false, twice = false;
        double width = 0, space = 0;
        qint64 colour = 0;
    };
    std::array<Side, 4> sides;
    bool fromEdge = false;
    bool any() const
    {
        return std::any_of(sides.begin(), sides.end(), [](const Side& s) { return s.on; });
    }
};
PageBorder pageBorder(const QTextDocument* doc);
// A numbered paragraph's label: its number in its list, counted from the list's first number where a file gives
// one, in the list's figures, roman numbers or letters.
QString listLabel(const QTextList* list, const QTextBlock& b);
// A word of the document's page words and its number (1 where it has none, as a word that turns something on), nothing where the file does not say
// it; the default tab stops (\deftab) and the widow and orphan control (\widowctrl) it asks for.
std::optional<int> documentWord(const QTextDocument* doc, QLatin1String word);
double defaultTabStep(const QTextDocument* doc);
bool widowControl(const QTextDocument* doc);
// A number in figures, or as roman numbers or letters (QTextListFormat's lower and upper alphabets and romans).
QString numberText(int n, QTextListFormat::Style style);
// The printer's font and the legacy colour number of a run's format.
platform::PrintFont printFont(const QTextCharFormat& f, const QTextDocument* doc);
qint64 legacyColourOf(const QTextCharFormat& f);

class Layout {
public:
    // A layout of the page's body: the page less the margins, and less the header and footer where the
    // document has them.
    explicit Layout(const QTextDocument* doc, int pages = 0);
    // A layout of a part of a page (a cell, a frame) on pages whose body is `pageHeight` high.
    Layout(const QTextDocument* doc, const Area& area, double pageHeight);

    // Page fields show `page` of `pages` (a page header or footer laid out for one page); footnote marks
    // show `mark` (a footnote's own text), else the number of the next footnote.
    void showPage(int page, int pages, QTextListFormat::Style numbering = QTextListFormat::ListDecimal)
    {
        m_fieldPage = page;
        m_pages = pages;
        m_numbering = numbering;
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

    // A paragraph (the part of it from `from` to `to`) as lines of words.
    void block(const QTextBlock& b, int from, int to);

    QList<RichTextPrintOp> take();

private:
    // --- the layout (RichTextPrinting.cpp)
    void content(QTextFrame::iterator it, QTextFrame::iterator end, int from, int to);
    bool paged() const { return std::isfinite(m_area.bottom); }
    double start() const
    {
        const double from = m_first ? m_firstLineStart : m_lineStart;
        return m_besidePage == m_page && m_y < m_besideBottom ? std::max(from, m_besideRight) : from;
    }
    void place(Piece p);
    void flush();
    // How far a line whose words are `natural` high takes the text down, as the paragraph's line spacing says;
    // `top`: how far below the line's top its words' box stands.
    double spaced(double natural, double& top) const;
    void place(const QList<RichTextPrintOp>& ops, double top);

    // --- characters (RichTextPrintCharacters.cpp)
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
    void split(const QString& text, const QTextCharFormat& format);
    static bool isBlank(const QString& text)
    {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' '; });
    }
    qsizetype text(const Piece& p, double x, double y);
    void characterBorder(const QByteArray& words, Piece& p);
    void lines(const Piece& p, double x, double y, double lineWidth);

    // --- paragraphs (RichTextPrintParagraphs.cpp)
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
        ParagraphSide between;  // between paragraphs of the same borders
        bool joinedAbove = false;  // one box with the paragraph above: its sides run on from that one's
        double spaceBelow = 0;     // the space of a bottom line not drawn, kept under the text
        std::optional<qint64> fill;
    };
    static ParagraphFrame paragraphFrame(const QTextBlockFormat& bf);
    static void joinBorders(const QTextBlock& b, ParagraphFrame& f);
    void drawParagraphFrame(const ParagraphFrame& f, const QTextBlockFormat& bf, double top, qsizetype firstOp);
    void tabStops(const QTextBlockFormat& bf);
    // A paragraph on pages: kept whole (\keep), and under the document's widow and orphan control (\widowctrl)
    // no line of it alone at the foot of a page or at the top of the next one.
    void paragraph(const QTextBlock& b, int from, int to);
    // The space above and below a paragraph: none next to a paragraph of its style where it says so
    // (\contextualspace).
    static double spaceAbove(const QTextBlock& b);
    static double spaceBelow(const QTextBlock& b);
    // A paragraph frame that stands at the left of the paragraph after it, which runs beside it (a drop capital):
    // laid out there, true; false for any other frame.
    bool besideFrame(const QTextFrame* f, int from, int to);
    void alignPendingTab();
    void leader(const Piece& p, double x, double y);

    // --- sections and pages, headers and footers (RichTextPrintSections.cpp)
    // The columns a section starting at a paragraph asks for (\cols, \colsx between them; 0.5 inch unsaid).
    struct SectionColumns {
        int count = 1;
        double gap = 720;
    };
    static SectionColumns sectionColumns(const QTextBlockFormat& bf);
    // `balanced`: the section's columns end level (a section before another one), else the first is filled first.
    bool columns(const std::vector<QTextBlock>& run, const SectionColumns& sc, int from, int to, bool balanced);
    void fillColumns(const QList<RichTextPrintOp>& ops, double height, const std::vector<double>& breaks,
                     const SectionColumns& sc, double width);
    // The sheet a section starting at a paragraph asks for: turned as its page's size (\pgwsxn, \pghsxn), else as
    // the document's (\paperw, \paperh); none where neither says.
    std::optional<platform::Orientation> sectionSheet(const QTextBlockFormat& bf) const;
    // The page's size, margins, body, header and footer on a sheet so turned.
    void setSheet(platform::Orientation sheet);
    // A section that starts at the paragraph after a section break starts a page (on a sheet turned as it asks).
    void sectionStart(const QTextBlockFormat& bf);
    // The figures a section starting at a paragraph gives page numbers; none where no section starts there.
    static std::optional<QTextListFormat::Style> pageNumbering(const QTextBlockFormat& bf);
    // A new page where something was printed on this one (on a sheet turned as `sheet` says, where it says).
    void pageBreak(std::optional<platform::Orientation> sheet = std::nullopt);
    void newPage(std::optional<platform::Orientation> sheet = std::nullopt);
    void startPage();
    void drawPageBorder();
    // Where page `page` (from 1) holds the text, and its footer's top.
    struct Body {
        double top, bottom, footerTop;
    };
    Body bodyOf(int pageNumber) const;

    // --- pictures and shapes (RichTextPrintPictures.cpp)
    void textFrame(const QTextFrame* f, int from, int to);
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
    static Shape shapeOf(const QTextFrameFormat& ff);

    // --- fields and footnotes (RichTextPrintNotes.cpp)
    std::optional<QString> fieldShown(const QTextCharFormat& format);
    void keptObject(const QString& text, const QTextCharFormat& format);
    // A footnote laid out at the width of the text, its mark its number.
    struct LaidNote {
        QList<RichTextPrintOp> ops;
        double height = 0;
    };
    LaidNote layNote(int number, const QByteArray& rtf);
    void addNote(const LaidNote& note);
    void placeNotes();

    // --- tables (RichTextPrintTables.cpp)
    std::vector<double> columnEdges(const QTextTable* t) const;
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
    void borderLine(double width, qint64 colour, bool twice, double x1, double y1, double x2, double y2);
    static std::array<CellBorder, 4> cellBorders(const QTextTableCellFormat& cf, const QTextTableFormat& tf);
    static double rowGap(const QTextTableFormat& tf);
    static double cellPadding(const QTextTableCellFormat& cf, const QTextTableFormat& tf, int property);
    // A cell laid out on its own, from the top of its first row.
    struct LaidCell {
        int row = 0, lastRow = 0;
        double left = 0, right = 0;
        QList<RichTextPrintOp> ops;
        double height = 0;  // to the foot of its text, paddings included
        std::array<CellBorder, 4> borders;
        std::optional<qint64> shade;  // the cell's background colour
        int rowHeight = 0;            // its row's height as the file gives it: at least, or exactly where negative
        int valign = QTextCharFormat::AlignNormal;  // its text at the top, the middle or the foot of its rows
    };
    LaidCell layCell(const QTextTable* t, const QTextTableCell& cell, const std::vector<double>& edges, int from,
                     int to);
    void table(const QTextTable* t, int from, int to);
    void placeRows(const std::vector<LaidCell>& cells, const std::vector<double>& tops, int first);
    void borders(const LaidCell& cell, double top, double bottom, bool first, bool last);

    // What a layout of pages was at a paragraph's start, to lay it out again from there.
    struct Snapshot {
        qsizetype ops = 0, pageOps = 0;
        double y = 0;
        int page = 1;
        Area area;
        platform::Orientation sheet = platform::Orientation::Portrait;
        bool breakPending = false;
        std::vector<LaidNote> pageNotes;
        double notesBottom = 0;
        Notes notes;
        double besideRight = 0, besideBottom = 0;
        int besidePage = 0;
        double frameBottom = 0;
        int framePage = -1;
    };
    Snapshot snapshot() const;
    bool restore(const Snapshot& s);  // false where it cannot be (a sheet turned since)

    const QTextDocument* m_doc;
    platform::Printer& m_printer;
    QList<RichTextPrintOp> m_ops;
    std::vector<Piece> m_line;
    std::vector<Piece> m_label;
    Area m_area;
    double m_pageHeight = 0;  // the height of a page's body: no picture is higher
    double m_y = 0, m_x = 0;
    double m_lineStart = Margin, m_firstLineStart = Margin, m_emptyHeight = 0;
    double m_frameBottom = 0;  // where the last paragraph's box ended, on page m_framePage
    int m_framePage = -1;
    PageMargins m_margins;  // of a layout of pages
    PageBorder m_pageBorder;
    bool m_breakPending = false;  // a paragraph asked for a new page after it
    std::unique_ptr<Furniture> m_furniture;  // the page header and footer, on the page's body only
    int m_page = 1;
    platform::Orientation m_jobSheet = platform::Orientation::Portrait;  // the printer's
    platform::Orientation m_sheet = platform::Orientation::Portrait;     // this page's
    qsizetype m_pageOps = 0;  // where this page's operations start in m_ops (after its NewPage)
    double m_pageWidth = 0, m_pageBottom = 0;  // the sheet's width; the foot of its body without a footer
    int m_alignment = 0;
    bool m_first = true;
    bool m_lastLine = false;  // the line being flushed ends its paragraph (a justified paragraph's is not spread)
    double m_right = Margin;  // where the paragraph's lines end: the area's right edge less its right indent
    // The paragraph's line spacing (QTextBlockFormat::LineHeightTypes) and its height in twips, or its share of
    // single spacing in hundredths.
    int m_lineType = 0;
    double m_lineValue = 0;
    // Tab stops, fields and footnotes.
    std::vector<PrintTab> m_tabs;       // of the paragraph being laid out
    double m_tabStep = TabStep;         // the document's default tab stops (\deftab)
    // Paragraphs over pages: the document's widow and orphan control (\widowctrl), the page of each line of the
    // paragraph being laid out, and the line of it that must start a page (-1: none).
    bool m_widowControl = false;
    std::vector<int> m_linePages;
    int m_breakBeforeLine = -1;
    // A frame at the left the text runs beside (a drop capital): its right edge, and its foot on its page.
    double m_besideRight = 0, m_besideBottom = 0;
    int m_besidePage = 0;
    qsizetype m_pendingTab = -1;        // in m_line: a right, centre or decimal tab waiting for its text
    PrintTab m_pendingStop;
    int m_fieldPage = 0, m_pages = 0;   // what page fields show: 0 for this page, for not yet known
    // The figures of page numbers: the section's (\pgnucrm ...).
    QTextListFormat::Style m_numbering = QTextListFormat::ListDecimal;
    bool m_showsPages = false;          // a field shows the number of pages
    int m_mark = 0;                     // what footnote marks show: 0 for the next footnote's number
    Notes m_ownNotes;
    Notes* m_notes = &m_ownNotes;       // the page's, shared by the layouts of its parts
    std::vector<LaidNote> m_pageNotes;  // at the foot of this page
    double m_notesBottom = 0;           // the text's foot on this page without them
};

}  // namespace richtext::print
