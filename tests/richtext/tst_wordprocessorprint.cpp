// Documents as word processors write them, printed: tables with their columns, wrapped cells, borders and rows
// kept on one page, nested tables, page breaks, page headers and footers, text frames at their place. On the
// recording printer (a character 100 twips wide and a line
// 240 twips high at 10 points; A4, the body 2 cm inside the edges).
#include <QBuffer>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>

#include "RichTextPrint.h"
#include "platform/Printer.h"
#include "richtext/RichTextPrinting.h"
#include "richtext/Rtf.h"
#include "support/PrintedItems.h"

using namespace Qt::StringLiterals;
using platform::PrintedItem;

namespace {

constexpr double Margin = 1134;
constexpr double Padding = 57;  // between a cell's border and its text
constexpr double Line = 240;
constexpr double PageFoot = 16838 - Margin;

void setUp(QTextDocument& doc)
{
    QFont f(u"Arial"_s);
    f.setPointSizeF(10);
    doc.setDefaultFont(f);
}

platform::PrintedJob print(const QTextDocument& doc, int from = 0, int to = -1)
{
    return testing::printRichText(doc, from, to);
}

// The RTF text `content` (in Arial at 10 points) read and printed; a job of no pages when it does not read.
platform::PrintedJob printRtf(const QByteArray& content)
{
    QTextDocument doc;
    if (!richtext::readRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\fs20 " + content + "}", &doc))
        return {};
    return print(doc);
}

QTextTableFormat fixedColumns(std::initializer_list<double> pixels)
{
    QTextTableFormat f;
    QList<QTextLength> widths;
    for (const double w : pixels)
        widths << QTextLength(QTextLength::FixedLength, w);
    f.setColumnWidthConstraints(widths);
    f.setCellSpacing(0);
    return f;
}

// The texts printed whose words hold `word`.
QList<PrintedItem> textsWith(const platform::PrintedJob& job, const QString& word)
{
    QList<PrintedItem> out;
    for (const PrintedItem& i : testing::printedItems(job, PrintedItem::Text))
        if (i.text.contains(word))
            out << i;
    return out;
}

// The first of them; one far off the page when there is none, so that the comparisons fail.
PrintedItem firstWith(const platform::PrintedJob& job, const QString& word)
{
    const auto texts = textsWith(job, word);
    return texts.isEmpty() ? PrintedItem{PrintedItem::Text, -1, -1e6, -1e6, -1e6, -1e6, u"<missing "_s + word + u">"_s,
                                         {}, 0, 0, platform::DrawStyle::Solid, {}}
                           : texts.front();
}

double right(const PrintedItem& text) { return text.x1 + text.text.trimmed().size() * text.font.size * 10; }

bool hasLine(const platform::PrintedJob& job, double x1, double y1, double x2, double y2)
{
    const auto lines = testing::printedItems(job, PrintedItem::Line);
    return std::any_of(lines.begin(), lines.end(), [&](const PrintedItem& l) {
        return qAbs(l.x1 - x1) < 1 && qAbs(l.y1 - y1) < 1 && qAbs(l.x2 - x2) < 1 && qAbs(l.y2 - y2) < 1;
    });
}

}  // namespace

class TestWordProcessorPrint : public QObject {
    Q_OBJECT
private slots:
    // Each cell's text inside its column (widths as the table gives them, 15 twips a pixel), a long text
    // wrapped in its cell, the cells of a row side by side from the row's top, the borders on the columns'
    // edges; a cell whose borders are 0 draws none.
    void tableCellsInTheirColumns()
    {
        QTextDocument doc;
        setUp(doc);
        QTextCursor c(&doc);
        c.insertText(u"Prima"_s);
        QTextTable* t = c.insertTable(2, 3, fixedColumns({80, 160, 80}));
        const QStringList texts = {u"Uno"_s, u"alfa beta gamma delta epsilon zeta eta theta iota kappa"_s, u"Tre"_s,
                                   u"Quattro"_s, u"Cinque"_s, u"Sei"_s};
        for (int k = 0; k < 6; ++k)
            t->cellAt(k / 3, k % 3).firstCursorPosition().insertText(texts[k]);
        QTextTableCellFormat none;
        for (const int side : {QTextFormat::TableCellTopBorder, QTextFormat::TableCellBottomBorder,
                               QTextFormat::TableCellLeftBorder, QTextFormat::TableCellRightBorder})
            none.setProperty(side, 0.0);
        t->cellAt(1, 2).setFormat(none);
        const auto job = print(doc);

        const double edges[] = {Margin, Margin + 1200, Margin + 3600, Margin + 4800};
        const double top = Margin + Line;  // below "Prima"
        for (int k = 0; k < 3; ++k) {
            const auto words = textsWith(job, texts[k].section(u' ', 0, 0));
            QVERIFY2(!words.isEmpty(), qPrintable(texts[k]));
            QCOMPARE(words.front().x1, edges[k] + Padding);
            QCOMPARE(words.front().y1, top + Padding);
        }
        // Wrapped inside the middle column, over several lines, no word lost.
        QString middle;
        double lowest = 0;
        for (const PrintedItem& i : testing::printedItems(job, PrintedItem::Text)) {
            if (i.x1 < edges[1] || i.x1 >= edges[2] || i.text == u"Cinque"_s)
                continue;
            QVERIFY2(right(i) <= edges[2] - Padding, qPrintable(i.text));
            if (i.y1 < top + 3 * Line)
                middle += i.text;
            lowest = std::max(lowest, i.y1);
        }
        QCOMPARE(middle.simplified(), texts[1]);
        QVERIFY(lowest >= top + Padding + 2 * Line);
        // The second row starts below the first one's highest cell.
        const double secondRow = firstWith(job, u"Quattro"_s).y1;
        QVERIFY(secondRow > lowest + Line);
        QCOMPARE(firstWith(job, u"Cinque"_s).y1, secondRow);
        // Borders: the columns' edges and the row's foot; the last cell's right edge has none below the first row.
        for (const double x : edges)
            QVERIFY2(hasLine(job, x, top, x, secondRow - Padding), qPrintable(QString::number(x)));
        QVERIFY(hasLine(job, edges[0], top, edges[1], top));
        QVERIFY(!hasLine(job, edges[3], secondRow - Padding, edges[3], secondRow + Line + Padding));
        QVERIFY(hasLine(job, edges[2], secondRow - Padding, edges[2], secondRow + Line + Padding));
    }

    // A border of a point or more prints as wide as it is, centred on the cell's edge.
    void thickBordersAsWideAsTheyAre()
    {
        QTextDocument doc;
        setUp(doc);
        QTextCursor c(&doc);
        c.insertText(u"Prima"_s);
        QTextTable* t = c.insertTable(1, 1, fixedColumns({100}));
        QTextTableCellFormat thick;
        thick.setTopBorder(4);  // 60 twips
        thick.setBottomBorder(0);
        thick.setLeftBorder(0);
        thick.setRightBorder(0);
        thick.setTopBorderBrush(QColor(200, 0, 0));
        t->cellAt(0, 0).setFormat(thick);
        t->cellAt(0, 0).firstCursorPosition().insertText(u"Cella"_s);
        const auto job = print(doc);
        QVERIFY(testing::printedItems(job, PrintedItem::Line).isEmpty());
        const auto fills = testing::printedItems(job, PrintedItem::FilledBox);
        QCOMPARE(fills.size(), 1);
        const double top = Margin + Line;
        QCOMPARE(QRectF(QPointF(fills[0].x1, fills[0].y1), QPointF(fills[0].x2, fills[0].y2)),
                 QRectF(QPointF(Margin - 30, top - 30), QPointF(Margin + 1500 + 30, top + 30)));
        QCOMPARE(fills[0].colour, qint64(200));
    }

    // A table wider than the page is made narrower in proportion; columns without a width share the room left.
    void tableColumnsFitThePage_data()
    {
        QTest::addColumn<QList<QTextLength>>("widths");
        QTest::addColumn<QList<double>>("lefts");
        const double room = 11906 - 2 * Margin;
        QTest::newRow("wider than the page") << QList<QTextLength>{QTextLength(QTextLength::FixedLength, 800),
                                                                   QTextLength(QTextLength::FixedLength, 800)}
                                             << QList<double>{Margin, Margin + room / 2};
        QTest::newRow("one without a width")
            << QList<QTextLength>{QTextLength(QTextLength::FixedLength, 100), QTextLength()}
            << QList<double>{Margin, Margin + 1500};
        QTest::newRow("percentages") << QList<QTextLength>{QTextLength(QTextLength::PercentageLength, 25),
                                                           QTextLength(QTextLength::PercentageLength, 75)}
                                     << QList<double>{Margin, Margin + room / 4};
    }
    void tableColumnsFitThePage()
    {
        QFETCH(QList<QTextLength>, widths);
        QFETCH(QList<double>, lefts);
        QTextDocument doc;
        setUp(doc);
        QTextTableFormat f;
        f.setColumnWidthConstraints(widths);
        QTextTable* t = QTextCursor(&doc).insertTable(1, 2, f);
        t->cellAt(0, 0).firstCursorPosition().insertText(u"A"_s);
        t->cellAt(0, 1).firstCursorPosition().insertText(u"B"_s);
        const auto job = print(doc);
        QCOMPARE(firstWith(job, u"A"_s).x1, lefts[0] + Padding);
        QVERIFY(qAbs(firstWith(job, u"B"_s).x1 - (lefts[1] + Padding)) < 1);
    }

    // A row that does not fit what is left of a page goes whole to the next one, its borders with it; a row
    // higher than a page goes on over pages with every line, none below a page's foot.
    void rowsKeptOnOnePage()
    {
        QTextDocument doc;
        setUp(doc);
        QTextCursor c(&doc);
        for (int k = 0; k < 57; ++k) {  // 57 of the 60 lines of a page
            c.insertText(u"riga %1"_s.arg(k));
            c.insertBlock();
        }
        QTextTable* t = c.insertTable(2, 2, fixedColumns({100, 100}));
        t->cellAt(0, 0).firstCursorPosition().insertText(u"Alto\nsu\nquattro\nrighe"_s.replace(u'\n', QChar::LineSeparator));
        t->cellAt(0, 1).firstCursorPosition().insertText(u"Accanto"_s);
        QString tall;
        for (int k = 0; k < 100; ++k)
            tall += u"lunga%1"_s.arg(k) + QChar::LineSeparator;
        t->cellAt(1, 0).firstCursorPosition().insertText(tall);
        t->cellAt(1, 1).firstCursorPosition().insertText(u"Breve"_s);
        const auto job = print(doc);

        const auto alto = firstWith(job, u"Alto"_s), accanto = firstWith(job, u"Accanto"_s);
        QCOMPARE(alto.page, 2);
        QCOMPARE(alto.y1, Margin + Padding);
        QCOMPARE(accanto.page, 2);
        QVERIFY(hasLine(job, Margin, Margin, Margin + 1500, Margin));
        int seen = 0;
        for (const PrintedItem& i : testing::printedItems(job, PrintedItem::Text)) {
            QVERIFY2(i.y1 + Line <= PageFoot + 0.5, qPrintable(i.text));
            if (i.text.startsWith(u"lunga"_s))
                QCOMPARE(i.text.trimmed(), u"lunga%1"_s.arg(seen++));
        }
        QCOMPARE(seen, 100);
        QVERIFY(job.pages >= 4);
        for (const PrintedItem& l : testing::printedItems(job, PrintedItem::Line))
            QVERIFY(std::max(l.y1, l.y2) <= PageFoot + Padding + 0.5);
    }

    // A part of the text printed from inside a table: its rows and no others, with their borders.
    void aPartOfATablePrintsItsRows()
    {
        QTextDocument doc;
        setUp(doc);
        QTextTable* t = QTextCursor(&doc).insertTable(3, 2, fixedColumns({100, 100}));
        for (int k = 0; k < 6; ++k)
            t->cellAt(k / 2, k % 2).firstCursorPosition().insertText(u"cella%1"_s.arg(k));
        const auto job = print(doc, t->cellAt(1, 0).firstPosition() + 2, t->cellAt(1, 1).lastPosition());
        QStringList texts;
        for (const PrintedItem& i : testing::printedItems(job, PrintedItem::Text))
            texts << i.text.trimmed();
        QCOMPARE(texts, (QStringList{u"lla2"_s, u"cella3"_s}));
        for (const PrintedItem& l : testing::printedItems(job, PrintedItem::Line))
            QVERIFY(l.y1 >= Margin && std::max(l.y1, l.y2) <= Margin + Line + 2 * Padding);
    }

    // A nested table prints inside its cell; its columns share the cell.
    void nestedTableInItsCell()
    {
        QTextDocument doc;
        setUp(doc);
        QTextTable* outer = QTextCursor(&doc).insertTable(1, 2, fixedColumns({100, 200}));
        outer->cellAt(0, 0).firstCursorPosition().insertText(u"Fuori"_s);
        QTextCursor in = outer->cellAt(0, 1).firstCursorPosition();
        QTextTable* inner = in.insertTable(1, 2, fixedColumns({80, 80}));
        inner->cellAt(0, 0).firstCursorPosition().insertText(u"Dentro"_s);
        inner->cellAt(0, 1).firstCursorPosition().insertText(u"Accanto"_s);
        const auto job = print(doc);
        const double cellLeft = Margin + 1500 + Padding;
        QCOMPARE(firstWith(job, u"Dentro"_s).x1, cellLeft + Padding);
        QCOMPARE(firstWith(job, u"Accanto"_s).x1, cellLeft + 1200 + Padding);
        // The document's own empty paragraphs before either table give no line.
        const double innerTop = Margin + Padding;
        QCOMPARE(firstWith(job, u"Dentro"_s).y1, innerTop + Padding);
        QVERIFY(hasLine(job, cellLeft + 1200, innerTop, cellLeft + 1200, innerTop + Padding + Line + Padding));
    }

    // A section break starts a page (but \sbknone, on a page of the same shape); a section whose page is wider
    // than high prints on a landscape sheet, its text as wide as that page, and the next section turns back.
    void sectionsStartPagesTurned_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QList<int>>("pages");  // of "Uno", "Due" and "Tre"
        QTest::addColumn<QList<platform::Orientation>>("sheets");
        using platform::Orientation;
        const QByteArray landscape = "\\sectd\\lndscpsxn\\pgwsxn16838\\pghsxn11906";
        QTest::newRow("landscape section") << "Uno\\sect" + landscape + "\\qr Due\\sect\\sectd Tre"
                                           << QList<int>{1, 2, 3}
                                           << QList<Orientation>{Orientation::Portrait, Orientation::Landscape,
                                                                 Orientation::Portrait};
        QTest::newRow("landscape without a break") << "Uno\\sect" + landscape + "\\sbknone\\qr Due\\par Tre"
                                                   << QList<int>{1, 2, 2}
                                                   << QList<Orientation>{Orientation::Portrait, Orientation::Landscape};
        QTest::newRow("section break") << QByteArray("Uno\\sect Due\\sect\\sectd\\sbkpage Tre") << QList<int>{1, 2, 3}
                                       << QList<Orientation>{Orientation::Portrait, Orientation::Portrait,
                                                             Orientation::Portrait};
        QTest::newRow("continuous") << QByteArray("Uno\\sect\\sectd\\sbknone Due\\par Tre") << QList<int>{1, 1, 1}
                                    << QList<Orientation>{Orientation::Portrait};
        QTest::newRow("landscape document") << "\\paperw16838\\paperh11906\\qr Uno\\par Due\\page Tre"_ba
                                            << QList<int>{1, 1, 2}
                                            << QList<Orientation>{Orientation::Landscape, Orientation::Landscape};
        QTest::newRow("landscape first section") << landscape + "\\qr Uno\\par Due\\sect\\sectd Tre"
                                                 << QList<int>{1, 1, 2}
                                                 << QList<Orientation>{Orientation::Landscape, Orientation::Portrait};
    }
    void sectionsStartPagesTurned()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QList<int>, pages);
        QFETCH(QList<platform::Orientation>, sheets);
        const auto job = printRtf(rtf + "\\par");
        QCOMPARE(job.orientation, sheets.front());
        QCOMPARE(job.sheets, sheets);
        const QStringList words{u"Uno"_s, u"Due"_s, u"Tre"_s};
        for (qsizetype k = 0; k < words.size(); ++k)
            QCOMPARE(firstWith(job, words[k]).page, pages[k]);
        // Right-aligned text ends at the right margin of its page as turned.
        for (const PrintedItem& i : testing::printedItems(job, PrintedItem::Text)) {
            const double width = sheets.value(i.page - 1) == platform::Orientation::Landscape ? 16838 : 11906;
            if (i.text.trimmed() == u"Due"_s && rtf.contains("\\qr Due"))
                QCOMPARE(right(i), width - Margin);
            if (i.text.trimmed() == u"Uno"_s && rtf.contains("\\qr Uno"))
                QCOMPARE(right(i), width - Margin);
        }
    }

    // A paragraph that asks for a new page starts one, also inside a run of text; at the top of a page (the
    // document's first paragraph) it adds no blank page. A table after a break starts the new page.
    void pageBreaksStartPages()
    {
        QTextDocument doc;
        setUp(doc);
        QTextCursor c(&doc);
        QTextBlockFormat breakBefore;
        breakBefore.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        c.setBlockFormat(breakBefore);
        c.insertText(u"Pagina uno"_s);
        c.insertBlock(breakBefore);
        c.insertText(u"Pagina due"_s);
        QTextBlockFormat breakAfter;
        breakAfter.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysAfter);
        c.insertBlock(breakAfter);
        c.insertText(u"Ancora due"_s);
        QTextTable* t = c.insertTable(1, 1, fixedColumns({100}));
        t->cellAt(0, 0).firstCursorPosition().insertText(u"Tabella"_s);
        const auto job = print(doc);
        QCOMPARE(job.pages, 3);
        const auto at = [&](const QString& w) {
            const PrintedItem i = firstWith(job, w);
            return QPair<int, double>(i.page, i.y1);
        };
        QCOMPARE(at(u"uno"_s), (QPair<int, double>(1, Margin)));
        QCOMPARE(at(u"Pagina due"_s), (QPair<int, double>(2, Margin)));
        QCOMPARE(at(u"Ancora"_s), (QPair<int, double>(2, Margin + Line)));
        QCOMPARE(at(u"Tabella"_s), (QPair<int, double>(3, Margin + Padding)));
    }

    // The header half an inch from the page's top edge and the text from the top margin below it, the footer
    // ending half an inch from the page's foot, on every page (as word processors print them); the first page takes the "f" forms when the document has a title page, and with
    // \facingp even pages the "l" forms.
    void headerAndFooterOnEveryPage_data()
    {
        QTest::addColumn<QByteArray>("furniture");
        QTest::addColumn<QStringList>("headers");  // of pages 1, 2, 3 ("" for none)
        QTest::addColumn<QStringList>("footers");
        QTest::newRow("plain") << QByteArray("{\\header Intestazione\\par}{\\footer Piede\\par}")
                               << QStringList{u"Intestazione"_s, u"Intestazione"_s, u"Intestazione"_s}
                               << QStringList{u"Piede"_s, u"Piede"_s, u"Piede"_s};
        QTest::newRow("title page") << QByteArray("\\titlepg{\\header Intestazione\\par}{\\headerf Prima\\par}")
                                    << QStringList{u"Prima"_s, u"Intestazione"_s, u"Intestazione"_s}
                                    << QStringList{QString(), QString(), QString()};
        QTest::newRow("title page without its header")
            << QByteArray("\\titlepg{\\header Intestazione\\par}{\\footer Piede\\par}")
            << QStringList{QString(), u"Intestazione"_s, u"Intestazione"_s}
            << QStringList{QString(), u"Piede"_s, u"Piede"_s};
        QTest::newRow("left and right") << QByteArray("\\facingp{\\headerl Pari\\par}{\\headerr Dispari\\par}")
                                        << QStringList{u"Dispari"_s, u"Pari"_s, u"Dispari"_s}
                                        << QStringList{QString(), QString(), QString()};
        // Without \facingp the right form is every page's, and the left one is not printed.
        QTest::newRow("left and right, not facing")
            << QByteArray("{\\headerl Pari\\par}{\\headerr Dispari\\par}")
            << QStringList{u"Dispari"_s, u"Dispari"_s, u"Dispari"_s} << QStringList{QString(), QString(), QString()};
        QTest::newRow("right footer alone") << QByteArray("{\\footerr Piede\\par}")
                                            << QStringList{QString(), QString(), QString()}
                                            << QStringList{u"Piede"_s, u"Piede"_s, u"Piede"_s};
        QTest::newRow("left header alone") << QByteArray("{\\headerl Pari\\par}")
                                           << QStringList{QString(), QString(), QString()}
                                           << QStringList{QString(), QString(), QString()};
        // With \facingp a left page takes the left form alone.
        QTest::newRow("facing, plain header") << QByteArray("\\facingp{\\header Intestazione\\par}")
                                              << QStringList{u"Intestazione"_s, QString(), u"Intestazione"_s}
                                              << QStringList{QString(), QString(), QString()};
    }
    void headerAndFooterOnEveryPage()
    {
        QFETCH(QByteArray, furniture);
        QFETCH(QStringList, headers);
        QFETCH(QStringList, footers);
        const auto job = printRtf(furniture + "Uno\\par\\page Due\\par\\page Tre\\par");
        QCOMPARE(job.pages, 3);
        const QStringList body = {u"Uno"_s, u"Due"_s, u"Tre"_s};
        for (int page = 1; page <= 3; ++page) {
            QStringList texts;
            for (const PrintedItem& i : testing::printedItems(job, PrintedItem::Text, page))
                texts << i.text.trimmed();
            const QString header = headers[page - 1], footer = footers[page - 1];
            QStringList expected;
            if (!header.isEmpty())
                expected << header;
            if (!footer.isEmpty())
                expected << footer;
            expected << body[page - 1];
            texts.sort();
            expected.sort();
            QCOMPARE(texts, expected);
            const double bodyY = firstWith(job, body[page - 1]).y1;
            QVERIFY(bodyY >= Margin);
            if (!header.isEmpty()) {
                const auto h = testing::printedItems(job, PrintedItem::Text, page).front();
                QCOMPARE(h.text.trimmed(), header);
                QCOMPARE(h.y1, 720.0);
            }
            QCOMPARE(bodyY, Margin);
            if (!footer.isEmpty()) {
                for (const PrintedItem& i : testing::printedItems(job, PrintedItem::Text, page))
                    if (i.text.trimmed() == footer)
                        QCOMPARE(i.y1 + i.font.size * 24, 16838 - 720.0);
            }
        }
    }

    // A footer showing the page's number and the number of pages shows them on each page.
    void pageNumbersInTheFooter()
    {
        const auto job = printRtf("{\\footer Pagina {\\field{\\*\\fldinst PAGE }{\\fldrslt 1}} di "
                                  "{\\field{\\*\\fldinst {\\loch NUMPAGES}}{\\fldrslt 1}}\\par}"
                                  "Uno\\par\\page Due\\par\\page Tre\\par");
        QCOMPARE(job.pages, 3);
        for (int page = 1; page <= 3; ++page) {
            QString footer;
            for (const PrintedItem& i : testing::printedItems(job, PrintedItem::Text, page))
                if (i.y1 > Margin + Line)
                    footer += i.text;
            QCOMPARE(footer.simplified(), u"Pagina %1 di 3"_s.arg(page));
        }
    }

    // The page's margins are the file's, as a word processor prints them: the text from its left and top margin,
    // or right below a header that reaches further, the header at its own place (half an inch from the edge
    // unsaid), the footer down to its own; a file that gives none, or one out of reason, prints within 2 cm.
    void marginsOfTheFile_data()
    {
        QTest::addColumn<QByteArray>("words");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("headerTop");
        QTest::addColumn<double>("footerBottom");  // from the paper's foot
        QTest::newRow("none") << QByteArray() << Margin << Margin << 720.0 << 720.0;
        QTest::newRow("the page's") << QByteArray("\\paperw11906\\paperh16838\\margl2268\\margr1134\\margt1701\\margb1417 ")
                                    << 2268.0 << 1701.0 << 720.0 << 720.0;
        QTest::newRow("a header that reaches below the top margin") << QByteArray("\\margt800\\headery700 ")
                                                                    << Margin << 800.0 << 700.0 << 720.0;
        QTest::newRow("the section's, header and footer at their places")
            << QByteArray("\\margl1134\\margt1134\\sectd\\marglsxn1701\\headery567\\footery850 ")
            << 1701.0 << 1134.0 << 567.0 << 850.0;
        QTest::newRow("out of reason") << QByteArray("\\margl99999\\margt-5\\headery-9 ") << Margin << Margin << 720.0 << 720.0;
    }
    void marginsOfTheFile()
    {
        QFETCH(QByteArray, words);
        QFETCH(double, left);
        QFETCH(double, top);
        QFETCH(double, headerTop);
        QFETCH(double, footerBottom);
        const auto job = printRtf(words + "{\\header Intestazione\\par}{\\footer Piede\\par}Testo\\par");
        QCOMPARE(job.pages, 1);
        const PrintedItem header = firstWith(job, u"Intestazione"_s);
        const PrintedItem text = firstWith(job, u"Testo"_s);
        const PrintedItem footer = firstWith(job, u"Piede"_s);
        QCOMPARE(header.x1, left);
        QCOMPARE(header.y1, headerTop);
        QCOMPARE(text.x1, left);
        // At the top margin, or right below the header where that reaches further.
        QCOMPARE(text.y1, std::max(top, header.y1 + header.font.size * 24));
        QCOMPARE(footer.y1 + footer.font.size * 24, 16838 - footerBottom);
    }

    // A text that fills pages leaves room for the header and the footer on each: nothing of it is drawn
    // over them, also where a table's row goes on over pages and where the first page has neither.
    void textKeepsClearOfHeaderAndFooter_data()
    {
        QTest::addColumn<bool>("titlePage");
        QTest::addColumn<bool>("inATable");
        QTest::newRow("paragraphs") << false << false;
        QTest::newRow("a row over pages") << false << true;
        QTest::newRow("a row over pages after a title page") << true << true;
    }
    void textKeepsClearOfHeaderAndFooter()
    {
        QFETCH(bool, titlePage);
        QFETCH(bool, inATable);
        QByteArray rtf;
        if (titlePage)
            rtf += "\\titlepg";
        rtf += "{\\header Intestazione\\par}{\\footer Piede\\par}";
        if (inATable)
            rtf += "\\trowd\\cellx5000 ";
        for (int k = 0; k < 150; ++k)
            rtf += "riga " + QByteArray::number(k) + (inATable ? "\\line " : "\\par ");
        if (inATable)
            rtf += "\\cell\\row";
        const auto job = printRtf(rtf);
        QVERIFY(job.pages >= 3);
        int seen = 0;
        for (int page = 1; page <= job.pages; ++page) {
            double headerFoot = 0, footerTop = 16838;  // none: the paper's foot
            const auto texts = testing::printedItems(job, PrintedItem::Text, page);
            for (const PrintedItem& i : texts) {
                if (i.text.trimmed() == u"Intestazione"_s)
                    headerFoot = i.y1 + Line;
                if (i.text.trimmed() == u"Piede"_s)
                    footerTop = i.y1;
            }
            if (titlePage && page == 1)
                QVERIFY(headerFoot == 0 && footerTop == 16838);
            else
                QVERIFY(headerFoot > 0 && footerTop < 16838);
            for (const PrintedItem& i : texts)
                if (i.text.startsWith(u"riga"_s)) {
                    QVERIFY2(i.y1 >= std::max(headerFoot, Margin) && i.y1 + Line <= std::min(footerTop, PageFoot),
                             qPrintable(i.text));
                    QCOMPARE(i.text.trimmed(), u"riga %1"_s.arg(seen++));
                }
            for (const PrintedItem& l : testing::printedItems(job, PrintedItem::Line, page))
                QVERIFY(std::min(l.y1, l.y2) >= std::max(headerFoot, Margin) && std::max(l.y1, l.y2) <= footerTop);
        }
        QCOMPARE(seen, 150);
    }

    // A picture higher than what a page leaves between its header and footer is made smaller to fit there.
    void aPictureFitsBetweenHeaderAndFooter()
    {
        QImage image(4, 8, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
        const auto job = printRtf("{\\header Intestazione\\par}{\\footer Piede\\par}"
                                  "{\\pict\\pngblip\\picwgoal8000\\pichgoal16000 " + png.toHex() + "}\\par");
        QCOMPARE(job.pages, 1);
        const auto pictures = testing::printedItems(job, PrintedItem::Picture);
        QCOMPARE(pictures.size(), 1);
        double headerFoot = 0, footerTop = 0;
        for (const PrintedItem& i : testing::printedItems(job, PrintedItem::Text)) {
            if (i.text.trimmed() == u"Intestazione"_s)
                headerFoot = i.y1 + Line;
            if (i.text.trimmed() == u"Piede"_s)
                footerTop = i.y1;
        }
        QVERIFY(pictures[0].y1 >= headerFoot && pictures[0].y2 <= footerTop);
        QVERIFY(qAbs((pictures[0].y2 - pictures[0].y1) - 2 * (pictures[0].x2 - pictures[0].x1)) < 1);
    }

    // A frame that the page places prints there, on the page of its anchor, and the text goes on as if it
    // were not there; a frame without a place prints at its anchor, as wide as it is.
    void framesAtTheirPlace()
    {
        QTextDocument doc;
        setUp(doc);
        QTextCursor c(&doc);
        c.insertText(u"Prima"_s);
        QTextFrameFormat placed;
        placed.setWidth(QTextLength(QTextLength::FixedLength, 200));
        placed.setProperty(richtext::FramePageX, 6236.0);
        placed.setProperty(richtext::FramePageY, 2268.0);
        QTextCursor in = c.insertFrame(placed)->firstCursorPosition();
        in.insertText(u"Mario Verdi"_s);
        in.insertBlock();
        in.insertText(u"Via Garibaldi 12"_s);
        c.movePosition(QTextCursor::End);
        c.insertText(u"Dopo"_s);
        QTextFrameFormat inFlow;
        inFlow.setWidth(QTextLength(QTextLength::FixedLength, 60));  // 900 twips: nine characters
        QTextCursor flow = c.insertFrame(inFlow)->firstCursorPosition();
        flow.insertText(u"Cornice stretta"_s);
        const auto job = print(doc);
        const auto at = [&](const QString& w) {
            const PrintedItem i = firstWith(job, w);
            return QPointF(i.x1, i.y1);
        };
        QCOMPARE(at(u"Mario"_s), QPointF(6236, 2268));
        QCOMPARE(at(u"Via"_s), QPointF(6236, 2268 + Line));
        QCOMPARE(at(u"Prima"_s), QPointF(Margin, Margin));
        QCOMPARE(at(u"Dopo"_s), QPointF(Margin, Margin + Line));
        QCOMPARE(at(u"Cornice"_s), QPointF(Margin, Margin + 2 * Line));
        QCOMPARE(at(u"stretta"_s), QPointF(Margin, Margin + 3 * Line));
    }

    // A text frame from a word processor's shape, after a paragraph: placed from the page's corner, from the
    // margins, or from its anchor paragraph (the word processor's default), as the shape says; its fill drawn
    // under its text, inside its edges (a tenth of an inch across and half that down unless it says), and its
    // outline around it.
    void shapeFramesFromTheirAnchor_data()
    {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QPointF>("corner");
        QTest::addColumn<QPointF>("inset");
        QTest::addColumn<qint64>("fill");     // -1 for none
        QTest::addColumn<qint64>("outline");  // -1 for none
        QTest::newRow("from the paragraph") << QByteArray("{\\sp{\\sn posrelh}{\\sv 3}}")
                                            << QPointF(Margin + 6236, Margin + Line + 2268) << QPointF(144, 72)
                                            << qint64(0xFFFFFF) << qint64(0);
        QTest::newRow("from the margins, coloured, no inset")
            << QByteArray("{\\sp{\\sn posrelv}{\\sv 0}}{\\sp{\\sn fillColor}{\\sv 13606770}}"
                          "{\\sp{\\sn lineColor}{\\sv 10773812}}{\\sp{\\sn dxTextLeft}{\\sv 0}}{\\sp{\\sn dyTextTop}{\\sv 0}}")
            << QPointF(Margin + 6236, Margin + 2268) << QPointF(0, 0) << qint64(13606770) << qint64(10773812);
        QTest::newRow("from the page, neither filled nor outlined")
            << QByteArray("{\\sp{\\sn posrelh}{\\sv 1}}{\\sp{\\sn posrelv}{\\sv 1}}{\\sp{\\sn fFilled}{\\sv 0}}"
                          "{\\sp{\\sn fLine}{\\sv 0}}")
            << QPointF(6236, 2268) << QPointF(144, 72) << qint64(-1) << qint64(-1);
    }

    // Paragraphs in a frame placed on the page across and from the paragraph that follows down.
    void paragraphFrameOnThePage()
    {
        const auto job = printRtf("Prima\\par\\pard\\phpg\\posx6000\\posy500\\absw3000 Mittente\\par\\pard Testo\\par");
        const PrintedItem sender = firstWith(job, u"Mittente"_s);
        QCOMPARE(QPointF(sender.x1, sender.y1), QPointF(6000, Margin + Line + 500));
        QCOMPARE(firstWith(job, u"Testo"_s).y1, Margin + Line);
    }

    void shapeFramesFromTheirAnchor()
    {
        QFETCH(QByteArray, properties);
        QFETCH(QPointF, corner);
        QFETCH(QPointF, inset);
        QFETCH(qint64, fill);
        QFETCH(qint64, outline);
        const auto job = printRtf("Prima\\par {\\shp{\\*\\shpinst\\shpleft6236\\shptop2268\\shpright10203"
                                  "\\shpbottom3684\\shpbxignore\\shpbyignore" + properties +
                                  "{\\shptxt Mario Verdi\\par Via Roma 1\\par}}}Seconda\\par");
        const PrintedItem mario = firstWith(job, u"Mario"_s);
        QCOMPARE(QPointF(mario.x1, mario.y1), corner + inset);
        QCOMPARE(firstWith(job, u"Via"_s).y1, corner.y() + inset.y() + mario.font.size * 24);
        QCOMPARE(firstWith(job, u"Prima"_s).y1, Margin);
        QCOMPARE(firstWith(job, u"Seconda"_s).y1, Margin + Line);
        const QRectF box(corner, QSizeF(10203 - 6236, 3684 - 2268));
        const auto fills = testing::printedItems(job, PrintedItem::FilledBox);
        QCOMPARE(fills.size(), fill < 0 ? 0 : 1);
        if (fill >= 0) {
            QCOMPARE(QRectF(QPointF(fills[0].x1, fills[0].y1), QPointF(fills[0].x2, fills[0].y2)), box);
            QCOMPARE(fills[0].colour, fill);
            // Under the text: drawn before it.
            const auto at = [&job](PrintedItem::Kind kind, const QString& text) {
                for (qsizetype k = 0; k < job.items.size(); ++k)
                    if (job.items[k].kind == kind && job.items[k].text.startsWith(text))
                        return k;
                return qsizetype(-1);
            };
            QVERIFY(at(PrintedItem::FilledBox, {}) < at(PrintedItem::Text, u"Mario"_s));
        }
        const auto lines = testing::printedItems(job, PrintedItem::Line);
        QCOMPARE(lines.size(), outline < 0 ? 0 : 4);
        for (const PrintedItem& l : lines) {
            QCOMPARE(l.colour, outline);
            QVERIFY(box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(QPointF(l.x1, l.y1)));
        }
    }
};

QTEST_MAIN(TestWordProcessorPrint)
#include "tst_wordprocessorprint.moc"
