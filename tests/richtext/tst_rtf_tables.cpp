// Tables of word-processor letters: each row's cells in the table's columns (merged across and down), their
// shading and borders, written back as read while unchanged and with each row's own cells after an edit,
// printed in their columns, and merged with a card.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include "mailing/LetterMerge.h"
#include "platform/Printer.h"
#include "richtext/RichTextPrinting.h"
#include "richtext/Rtf.h"
#include "support/PrintedItems.h"
#include "RtfDescribe.h"

using namespace Qt::StringLiterals;

namespace {

QByteArray fixture(const QString& name)
{
    QFile f(QStringLiteral(BRIVOLA_RTF_FIXTURES "/rtftables/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QTextTable* firstTable(QTextDocument& doc)
{
    for (QTextFrame* f : doc.rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f))
            return t;
    return nullptr;
}

// The cell whose text starts with `text`.
QTextTableCell cellWith(QTextTable* t, const QString& text)
{
    for (int r = 0; r < t->rows(); ++r)
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            if (cell.row() != r || cell.column() != c)
                continue;
            QTextCursor cur(t->document());
            cur.setPosition(cell.firstPosition());
            cur.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
            if (cur.selectedText().startsWith(text))
                return cell;
        }
    return {};
}

// The rows of the file's tables: each row's \cellx values, merge words before them ("vmgf 2272").
QStringList rowsOf(const QByteArray& rtf)
{
    QStringList rows;
    static const QRegularExpression row(u"\\\\trowd(.*?)\\\\row(?![a-z])"_s,
                                        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cell(u"\\\\(clvmgf|clvmrg|clmgf|clmrg|cellx)(-?\\d*)"_s);
    for (auto m = row.globalMatch(QString::fromLatin1(rtf)); m.hasNext();) {
        const QString def = m.next().captured(1).section(u"\\pard"_s, 0, 0);
        QStringList words;
        for (auto w = cell.globalMatch(def); w.hasNext();) {
            const auto x = w.next();
            words << (x.captured(1) == u"cellx"_s ? x.captured(2) : x.captured(1).mid(2));
        }
        rows << words.join(u' ');
    }
    return rows;
}

void replaceText(QTextDocument& doc, const QString& from, const QString& to)
{
    QTextCursor c = doc.find(from);
    QVERIFY2(!c.isNull(), qPrintable(from));
    c.insertText(to);
}

// The whole table as read: (text, row, column, rows spanned, columns spanned).
struct Placed {
    QString text;
    int row, column, rowSpan, columnSpan;
};
const QList<Placed>& riepilogoCells()
{
    static const QList<Placed> cells{
        {u"Riepilogo"_s, 0, 0, 1, 3},   {u"Data"_s, 1, 0, 1, 1},   {u"Descrizione"_s, 1, 1, 1, 1},
        {u"Importo €"_s, 1, 2, 1, 1},   {u"12/03/2026"_s, 2, 0, 2, 1}, {u"Canone annuo"_s, 2, 1, 1, 1},
        {u"1.234,50"_s, 2, 2, 1, 1},    {u"Assistenza"_s, 3, 1, 1, 1}, {u"2.780,04"_s, 3, 2, 1, 1},
        {u"Totale"_s, 4, 0, 1, 2},      {u"4.014,54"_s, 4, 2, 1, 1}};
    return cells;
}

void verifyRiepilogo(QTextDocument& doc)
{
    QTextTable* t = firstTable(doc);
    QVERIFY(t);
    QCOMPARE(t->rows(), 5);
    QCOMPARE(t->columns(), 3);
    for (const Placed& p : riepilogoCells()) {
        const QTextTableCell cell = cellWith(t, p.text);
        QVERIFY2(cell.isValid(), qPrintable(p.text));
        QCOMPARE(QList<int>({cell.row(), cell.column(), cell.rowSpan(), cell.columnSpan()}),
                 QList<int>({p.row, p.column, p.rowSpan, p.columnSpan}));
    }
    // Columns 4, 7 and 4 cm wide (15 twips a pixel).
    const auto widths = t->format().columnWidthConstraints();
    QCOMPARE(widths.size(), 3);
    QCOMPARE(qRound(widths[0].rawValue() * 15), 2272);
    QCOMPARE(qRound(widths[1].rawValue() * 15), 6231 - 2272);
    QCOMPARE(qRound(widths[2].rawValue() * 15), 8504 - 6231);
    // The heading rows shaded grey; the total's bottom border 1.5 points, dark red.
    for (const QString& text : {u"Riepilogo"_s, u"Data"_s, u"Importo"_s})
        QCOMPARE(cellWith(t, text).format().background().color(), QColor(192, 192, 192));
    QCOMPARE(cellWith(t, u"Canone"_s).format().background().style(), Qt::NoBrush);
    const QTextTableCellFormat total = cellWith(t, u"Totale"_s).format().toTableCellFormat();
    QCOMPARE(qRound(total.bottomBorder() * 15), 30);
    QCOMPARE(total.bottomBorderBrush().color(), QColor(128, 0, 0));
    QCOMPARE(total.topBorder(), 0.0);
}

const QStringList kRiepilogoRows{u"8504"_s, u"2272 6231 8504"_s, u"vmgf 2272 6231 8504"_s,
                                 u"vmrg 2272 6231 8504"_s, u"6231 8504"_s};

}  // namespace

class TestRtfTables : public QObject {
    Q_OBJECT
private slots:
    // LibreOffice writes a merged row as fewer, wider cells: each cell goes in the columns between its edges.
    void rowsInTheirColumns()
    {
        const QByteArray rtf = fixture(u"riepilogo.rtf"_s);
        QCOMPARE(rowsOf(rtf), kRiepilogoRows);
        QTextDocument doc;
        QVERIFY(richtext::readRtf(rtf, &doc));
        verifyRiepilogo(doc);
    }

    // Unchanged, the table's rows are written as they were read, byte for byte; the second writing of what
    // the first wrote is the same.
    void unchangedTableWrittenAsRead()
    {
        const QByteArray rtf = fixture(u"riepilogo.rtf"_s);
        QTextDocument doc;
        QVERIFY(richtext::readRtf(rtf, &doc));
        const QByteArray once = richtext::writeRtf(&doc);
        const qsizetype from = rtf.indexOf("\\trowd"), to = rtf.lastIndexOf("\\row") + 4;
        QVERIFY(once.contains(rtf.mid(from, to - from)));
        QTextDocument again;
        QVERIFY(richtext::readRtf(once, &again));
        verifyRiepilogo(again);
        QCOMPARE(richtext::writeRtf(&again), once);
        // A copy of the document (as the merge and the e-mail make) is the same table.
        std::unique_ptr<QTextDocument> copy(doc.clone());
        QVERIFY(richtext::writeRtf(copy.get()).contains(rtf.mid(from, to - from)));
    }

    // An unchanged table written back as read, after text edited around it, reads as it did: its cells keep the
    // formats they took from before the table (bold, centred), and the text after it keeps its own.
    void unchangedTableAfterEditedText()
    {
        const QByteArray rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\qc\\b Titolo\\par"
                               "\\trowd\\cellx2000\\cellx4000\\intbl x\\cell\\i y\\cell\\row\\pard dopo\\par}";
        QTextDocument doc;
        QVERIFY(richtext::readRtf(rtf, &doc));
        QTextCursor title(&doc);
        title.select(QTextCursor::BlockUnderCursor);
        QTextCharFormat plain;
        plain.setFontWeight(QFont::Normal);
        title.mergeCharFormat(plain);
        QTextBlockFormat left;
        left.setAlignment(Qt::AlignLeft);
        title.mergeBlockFormat(left);
        const QByteArray out = richtext::writeRtf(&doc);
        QVERIFY(out.contains("\\trowd\\cellx2000\\cellx4000\\intbl x\\cell\\i y\\cell\\row"));
        QTextDocument again;
        QVERIFY(richtext::readRtf(out, &again));
        const QTextTableCell x = cellWith(firstTable(again), u"x"_s), y = cellWith(firstTable(again), u"y"_s);
        QVERIFY(x.isValid() && y.isValid());
        QCOMPARE(x.firstCursorPosition().block().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(x.firstCursorPosition().block().begin().fragment().charFormat().fontWeight(), int(QFont::Bold));
        QVERIFY(y.firstCursorPosition().block().begin().fragment().charFormat().fontItalic());
        QCOMPARE(again.begin().begin().fragment().charFormat().fontWeight(), int(QFont::Normal));
        // The text after the table as it was read (the file's rows left it bold and italic).
        const QTextCharFormat after = again.lastBlock().begin().fragment().charFormat();
        const QTextCharFormat was = doc.lastBlock().begin().fragment().charFormat();
        QCOMPARE(again.lastBlock().text(), u"dopo"_s);
        QCOMPARE(after.fontItalic(), was.fontItalic());
        QCOMPARE(after.fontWeight(), was.fontWeight());
        QCOMPARE(richtext::writeRtf(&again), out);
    }

    // A table nested in a cell, as word processors write one (its paragraphs marked \\itap2, each cell ended by
    // \\nestcell, each row's definition after its cells in {\\*\\nesttableprops ... \\nestrow}), is a table in
    // the cell with the columns and borders its rows define, and the cell goes on after it; written back nested,
    // it reads again the same. One nested deeper is read as its cells' text, each cell's end a tab.
    void nestedTableInItsCell()
    {
        const QByteArray rtf =
            "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\trowd\\cellx4500\\cellx9000\\pard\\intbl Esterna\\cell"
            "\\pard\\intbl\\itap2 A1\\nestcell A2\\nestcell{\\*\\nesttableprops\\trowd\\clbrdrb\\brdrs\\brdrw30"
            "\\cellx1500\\cellx4000\\nestrow}{\\nonesttables\\par}"
            "\\pard\\intbl\\itap2 B1\\nestcell\\b B2\\nestcell{\\*\\nesttableprops\\trowd\\cellx1500\\cellx4000\\nestrow}"
            "{\\nonesttables\\par}\\pard\\intbl Dopo\\cell\\row\\pard Sotto\\par}"_ba;
        QTextDocument doc;
        QVERIFY(richtext::readRtf(rtf, &doc));
        QTextTable* outer = firstTable(doc);
        QVERIFY(outer);
        QCOMPARE(outer->rows(), 1);
        QCOMPARE(outer->columns(), 2);
        QCOMPARE(outer->childFrames().size(), 1);
        auto* inner = qobject_cast<QTextTable*>(outer->childFrames().front());
        QVERIFY(inner);
        QCOMPARE(inner->rows(), 2);
        QCOMPARE(inner->columns(), 2);
        QCOMPARE(outer->cellAt(inner->firstPosition()).column(), 1);
        const QTextTableCell a1 = cellWith(inner, u"A1"_s), b2 = cellWith(inner, u"B2"_s);
        QVERIFY(a1.isValid() && b2.isValid());
        QCOMPARE(b2.row(), 1);
        QCOMPARE(b2.column(), 1);
        QCOMPARE(a1.format().toTableCellFormat().bottomBorder(), 2.0);
        const QList<QTextLength> widths = inner->format().columnWidthConstraints();
        QCOMPARE(widths.size(), 2);
        QCOMPARE(widths[0].rawValue(), 100.0);
        QCOMPARE(widths[1].rawValue(), 2500 / 15.0);
        QCOMPARE(doc.findBlock(outer->cellAt(0, 1).lastPosition()).text(), u"Dopo"_s);
        QVERIFY(!richtext::plainText(&doc).contains(u'\t'));

        const QByteArray out = richtext::writeRtf(&doc);
        for (const char* word : {"\\itap2", "\\nestcell", "{\\*\\nesttableprops\\trowd", "\\nestrow}"})
            QVERIFY2(out.contains(word), out.constData());
        QTextDocument again;
        QVERIFY(richtext::readRtf(out, &again));
        QCOMPARE(testing::describe(&again), testing::describe(&doc));
        QVERIFY(firstTable(again) && firstTable(again)->childFrames().size() == 1);
        QCOMPARE(richtext::writeRtf(&again), out);

        // Nested deeper: the text of its cells as before.
        const QByteArray deeper =
            "{\\rtf1\\trowd\\cellx4500\\pard\\intbl\\itap2 A\\nestcell\\pard\\intbl\\itap3 X\\nestcell"
            "{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}\\pard\\intbl\\itap2\\nestcell"
            "{\\*\\nesttableprops\\trowd\\cellx3000\\nestrow}\\pard\\intbl\\cell\\row}"_ba;
        QTextDocument flat;
        QVERIFY(richtext::readRtf(deeper, &flat));
        QVERIFY(firstTable(flat) && firstTable(flat)->childFrames().isEmpty());
        QVERIFY2(richtext::plainText(&flat).contains(u"A\tX\t"_s), qPrintable(richtext::plainText(&flat)));
    }

    // After an edit in a cell each row keeps its own cells, merges, shading and borders.
    void editedTableKeepsEachRow()
    {
        QTextDocument doc;
        QVERIFY(richtext::readRtf(fixture(u"riepilogo.rtf"_s), &doc));
        replaceText(doc, u"$$$003$$$"_s, u"Forlì"_s);
        const QByteArray once = richtext::writeRtf(&doc);
        QCOMPARE(rowsOf(once), kRiepilogoRows);
        QVERIFY(once.contains("\\clcbpat"));
        QTextDocument again;
        QVERIFY(richtext::readRtf(once, &again));
        verifyRiepilogo(again);
        QVERIFY(cellWith(firstTable(again), u"Assistenza per Forlì"_s).isValid());
        QCOMPARE(richtext::writeRtf(&again), once);
    }

    // Cells merged with \clmgf and \clmrg are one cell across their columns, written back with those words;
    // shading mixes the pattern's colour into the background in the share given.
    void mergeWordsAndShading()
    {
        const QByteArray rtf =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;\\red255\\green255\\blue255;"
            "\\red0\\green0\\blue255;}"
            "\\trowd\\clmgf\\clcfpat1\\clcbpat2\\clshdng2500\\cellx2000\\clmrg\\cellx4000\\cellx6000"
            "\\pard\\intbl Largo\\cell\\pard\\intbl\\cell\\pard\\intbl Terzo\\cell\\row"
            "\\trowd\\cellx2000\\clcbpat3\\cellx4000\\cellx6000"
            "\\pard\\intbl A\\cell\\pard\\intbl B\\cell\\pard\\intbl C\\cell\\row"
            "\\pard Fine\\par}";
        QTextDocument doc;
        QVERIFY(richtext::readRtf(rtf, &doc));
        QTextTable* t = firstTable(doc);
        QVERIFY(t);
        QCOMPARE(t->columns(), 3);
        const QTextTableCell wide = cellWith(t, u"Largo"_s);
        QCOMPARE(wide.columnSpan(), 2);
        QCOMPARE(wide.format().background().color(), QColor(191, 191, 191));  // a quarter black over white
        QCOMPARE(cellWith(t, u"Terzo"_s).column(), 2);
        QCOMPARE(cellWith(t, u"B"_s).format().background().color(), QColor(0, 0, 255));
        QCOMPARE(doc.toPlainText().count(QChar::ParagraphSeparator), 0);  // the merged cell's empty one adds none
        replaceText(doc, u"Terzo"_s, u"Ultimo"_s);
        const QByteArray edited = richtext::writeRtf(&doc);
        QCOMPARE(rowsOf(edited), (QStringList{u"mgf 2000 mrg 4000 6000"_s, u"2000 4000 6000"_s}));
        QVERIFY(edited.contains("\\clcfpat1\\clcbpat2\\clshdng2500"));
        QTextDocument again;
        QVERIFY(richtext::readRtf(edited, &again));
        QCOMPARE(cellWith(firstTable(again), u"Largo"_s).columnSpan(), 2);
        QCOMPARE(cellWith(firstTable(again), u"Ultimo"_s).column(), 2);
    }

    // Each border keeps its kind of line after an edit of the table; a double line prints as two lines, in a
    // cell and under a paragraph alike.
    void borderKindsKept()
    {
        const QByteArray rtf =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
            "\\trowd\\clbrdrt\\brdrdot\\brdrw10\\clbrdrl\\brdrth\\brdrw30\\clbrdrb\\brdrdb\\brdrw15"
            "\\clbrdrr\\brdrdashsm\\brdrw10\\cellx3000\\clbrdrb\\brdrs\\brdrw10\\cellx6000"
            "\\pard\\intbl Primo\\cell\\pard\\intbl Secondo\\cell\\row"
            "\\pard\\brdrb\\brdrdb\\brdrw15 Sopra la riga\\par\\pard Fine\\par}";
        QTextDocument doc;
        QVERIFY(richtext::readRtf(rtf, &doc));
        const QTextTableCellFormat first = cellWith(firstTable(doc), u"Primo"_s).format().toTableCellFormat();
        QCOMPARE(first.topBorderStyle(), QTextFrameFormat::BorderStyle_Dotted);
        QCOMPARE(first.bottomBorderStyle(), QTextFrameFormat::BorderStyle_Double);
        QCOMPARE(first.rightBorderStyle(), QTextFrameFormat::BorderStyle_Dashed);
        replaceText(doc, u"Secondo"_s, u"Altro"_s);
        const QByteArray edited = richtext::writeRtf(&doc);
        const QString definitions = QString::fromLatin1(edited).remove(QRegularExpression(u"\\\\brdrcf\\d+"_s));
        QVERIFY2(definitions.contains(u"\\clbrdrt\\brdrdot\\brdrw10\\clbrdrl\\brdrth\\brdrw30\\clbrdrb\\brdrdb"
                                      "\\brdrw15\\clbrdrr\\brdrdashsm\\brdrw10\\cellx3000\\clbrdrb\\brdrs\\brdrw10"_s),
                 edited.constData());
        QTextDocument again;
        QVERIFY(richtext::readRtf(edited, &again));
        QCOMPARE(testing::describe(&again), testing::describe(&doc));
        QCOMPARE(richtext::writeRtf(&again), edited);

        // A side whose line is changed to another kind is written with that kind's word.
        QTextTableCell cell = cellWith(firstTable(doc), u"Primo"_s);
        QTextTableCellFormat changed = cell.format().toTableCellFormat();
        changed.setLeftBorderStyle(QTextFrameFormat::BorderStyle_Double);
        cell.setFormat(changed);
        QVERIFY(richtext::writeRtf(&doc).contains("\\clbrdrl\\brdrdb\\brdrw30"));

        platform::PrintRecording::install();
        const auto ops = richtext::LayoutRichText(&doc);
        platform::Printer::instance().EndDoc();
        platform::PrintRecording::take();
        // Across the first cell's foot and under the paragraph: two lines each, apart; one under the second cell.
        QList<double> cellLines, paragraphLines;
        double fine = -1;
        for (const auto& op : ops)
            if (op.kind == richtext::RichTextPrintOp::Text && op.text == u"Fine"_s)
                fine = op.y;
        for (const auto& op : ops) {
            if (op.kind != richtext::RichTextPrintOp::Line || op.y != op.y2)
                continue;
            if (op.x2 > 1134 + 6000)
                paragraphLines << op.y;
            else if (op.x2 <= 1134 + 3000)
                cellLines << op.y;
        }
        // The first cell's dotted top and double foot.
        QCOMPARE(cellLines.size(), 3);
        QVERIFY(cellLines[2] - cellLines[1] >= 15);
        // Under the paragraph, both above the next one.
        QCOMPARE(paragraphLines.size(), 2);
        QVERIFY(paragraphLines[1] - paragraphLines[0] >= 15);
        QVERIFY(paragraphLines[1] <= fine);
    }

    // A row's place between the margins, height, heading and keeping words and its cells' vertical alignment are
    // written back after an edit of the table.
    void rowWordsKeptAfterAnEdit()
    {
        const QByteArray rtf =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
            "\\trowd\\trgaph108\\trqc\\trhdr\\trrh-600\\trkeep\\trkeepfollow\\clvertalc\\cellx3000\\clvertalb\\cellx6000"
            "\\pard\\intbl Voce\\cell\\pard\\intbl Importo\\cell\\row"
            "\\trowd\\trgaph108\\trqc\\trrh400\\cellx3000\\cellx6000"
            "\\pard\\intbl Uno\\cell\\pard\\intbl Due\\cell\\row\\pard Fine\\par}";
        QTextDocument doc;
        QVERIFY(richtext::readRtf(rtf, &doc));
        QTextTable* t = firstTable(doc);
        QVERIFY(t);
        QCOMPARE(t->format().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(t->format().headerRowCount(), 1);
        QCOMPARE(cellWith(t, u"Voce"_s).format().verticalAlignment(), QTextCharFormat::AlignMiddle);
        QCOMPARE(cellWith(t, u"Importo"_s).format().verticalAlignment(), QTextCharFormat::AlignBottom);
        replaceText(doc, u"Due"_s, u"Tre"_s);
        const QByteArray edited = richtext::writeRtf(&doc);
        QVERIFY2(edited.contains("\\trowd\\trgaph108\\trqc\\trhdr\\trrh-600\\trkeep\\trkeepfollow\\clvertalc"), edited.constData());
        QVERIFY2(edited.contains("\\clvertalb\\cellx6000"), edited.constData());
        QVERIFY2(edited.contains("\\trowd\\trgaph108\\trqc\\trrh400\\cellx3000"), edited.constData());
        QTextDocument again;
        QVERIFY(richtext::readRtf(edited, &again));
        QCOMPARE(testing::describe(&again), testing::describe(&doc));
        QCOMPARE(richtext::writeRtf(&again), edited);
    }

    // Damaged tables (rows that go on after their end, merges without their first cell, more cells than the row
    // defines, lists and frames in them) read, write and read again as they were read.
    void damagedTablesWriteBackAsRead_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        const QDir folder(QStringLiteral(BRIVOLA_RTF_FIXTURES "/rtftables/danneggiati"));
        for (const QFileInfo& f : folder.entryInfoList({u"*.rtf"_s}, QDir::Files, QDir::Name)) {
            QFile file(f.filePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QTest::newRow(qPrintable(f.fileName())) << file.readAll();
        }
    }
    void damagedTablesWriteBackAsRead()
    {
        QFETCH(QByteArray, rtf);
        QTextDocument doc;
        richtext::readRtf(rtf, &doc);
        const QByteArray once = richtext::writeRtf(&doc);
        QTextDocument again;
        QVERIFY(richtext::readRtf(once, &again));
        QCOMPARE(testing::describe(&again), testing::describe(&doc));
        QCOMPARE(richtext::writeRtf(&again), once);
    }

    // Printed: every cell in its columns, the merged ones across theirs, the shading under the text.
    void printedInTheirColumns()
    {
        QTextDocument doc;
        QVERIFY(richtext::readRtf(fixture(u"riepilogo.rtf"_s), &doc));
        platform::PrintRecording::install();
        const auto ops = richtext::LayoutRichText(&doc);
        const auto textAt = [&](const QString& word) {
            for (const auto& op : ops)
                if (op.kind == richtext::RichTextPrintOp::Text && op.text.startsWith(word))
                    return op;
            richtext::RichTextPrintOp missing;
            missing.x = missing.y = -1e6;
            return missing;
        };
        constexpr double Left = 1134, Padding = 57;
        const double columns[] = {Left, Left + 2272, Left + 6231};
        for (const Placed& p : riepilogoCells())
            QCOMPARE(textAt(p.text.section(u' ', 0, 0)).x, columns[p.column] + Padding);
        // Each row below the one before; "Assistenza" beside the date that reaches down over its row.
        QVERIFY(textAt(u"Data"_s).y > textAt(u"Riepilogo"_s).y);
        QVERIFY(textAt(u"Assistenza"_s).y > textAt(u"12/03/2026"_s).y);
        QVERIFY(textAt(u"Totale"_s).y > textAt(u"Assistenza"_s).y);
        // The grey of the first row across the three columns, under its text.
        const qint64 grey = platform::legacyColourNumber(QColor(192, 192, 192));
        int fills = 0;
        for (const auto& op : ops) {
            if (op.kind != richtext::RichTextPrintOp::Fill || op.colour != grey)
                continue;
            ++fills;
            if (op.y <= textAt(u"Riepilogo"_s).y && op.y2 > textAt(u"Riepilogo"_s).y) {
                QCOMPARE(op.x, columns[0]);
                QCOMPARE(op.x2, Left + 8504);
            }
        }
        QCOMPARE(fills, 4);
        platform::Printer::instance().EndDoc();
        platform::PrintRecording::take();
    }

    // The merge replaces markers in the cells; the merged table is written with each row's cells.
    void markersInCellsMerged()
    {
        QTextDocument doc;
        QVERIFY(richtext::readRtf(fixture(u"riepilogo.rtf"_s), &doc));
        store::CardRecord card = store::CardRecord::blank();
        card.Field[0].set(u"Rossi Mario");
        card.Field[1].set(u"Forlì");
        mailing::MergeFields fields;
        fields.FieldTypes.fill(store::FieldAlphanumeric);
        fields.CategoryNames = QStringList{QString()};
        mailing::MergeLetter(&doc, card, store::CardExtraRecord::blank(store::CardExtraRecord::Written), fields);
        QVERIFY(cellWith(firstTable(doc), u"Assistenza per Forlì"_s).isValid());
        const QByteArray out = richtext::writeRtf(&doc);
        QVERIFY(!out.contains("$$$003$$$"));
        QCOMPARE(rowsOf(out), kRiepilogoRows);
    }
};

QTEST_MAIN(TestRtfTables)
#include "tst_rtf_tables.moc"
