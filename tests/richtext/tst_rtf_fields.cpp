// Fields, tab stops with their leaders and footnotes: read, written back as they came, and printed on the
// recording printer (a character 100 twips wide and a line 240 twips high at 10 points; A4, the body 2 cm
// inside the edges).
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "RichTextPrint.h"
#include "platform/Clock.h"
#include "platform/Printer.h"
#include "richtext/RichTextPrinting.h"
#include "richtext/Rtf.h"
#include "richtext/RtfFields.h"
#include "support/PrintedItems.h"

using namespace Qt::StringLiterals;
using platform::PrintedItem;

namespace {

constexpr double Margin = 1134;
constexpr double PageFoot = 16838 - Margin;

// The RTF text `content` as a document in Arial at 10 points.
QByteArray rtfOf(const QByteArray& content)
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue255;}\\fs20 " + content + "}";
}

bool read(const QByteArray& rtf, QTextDocument& doc)
{
    QFont f(u"Arial"_s);
    f.setPointSizeF(10);
    doc.setDefaultFont(f);
    return richtext::readRtf(rtf, &doc);
}

QByteArray rewritten(const QByteArray& rtf)
{
    QTextDocument doc;
    return read(rtf, doc) ? richtext::writeRtf(&doc) : QByteArray();
}

platform::PrintedJob print(const QTextDocument& doc) { return testing::printRichText(doc); }

platform::PrintedJob printRtf(const QByteArray& content)
{
    QTextDocument doc;
    if (!read(rtfOf(content), doc))
        return {};
    return print(doc);
}

QList<PrintedItem> texts(const platform::PrintedJob& job) { return testing::printedItems(job, PrintedItem::Text); }

PrintedItem textWith(const platform::PrintedJob& job, const QString& word) { return testing::printedTextWith(job, word); }

double charWidth(const PrintedItem& i) { return i.font.size * 10; }
double rightOf(const PrintedItem& i) { return i.x1 + i.text.trimmed().size() * charWidth(i); }

QString allText(const platform::PrintedJob& job)
{
    QString out;
    for (const PrintedItem& i : texts(job))
        out += i.text;
    return out.simplified();
}

}  // namespace

class TestRtfFields : public QObject {
    Q_OBJECT
private slots:
    void fieldsWrittenBackAsFields_data();
    void fieldsWrittenBackAsFields();
    void damagedFieldsReadTheSameWritten();
    void hyperlinkStaysALink();
    void tabStopsKeepKindAndLeader();
    void footnotesKeptAndEdited();
    void tabStopsPrinted();
    void pageFieldsPrintTheirValues();
    void footnotePrintedAtTheFootOfItsPage();
};

void TestRtfFields::fieldsWrittenBackAsFields_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("written");  // what the written file holds
    QTest::addColumn<QString>("text");
    QTest::newRow("page numbers") << "Pagina {\\field{\\*\\fldinst  PAGE }{\\fldrslt 1}} di {\\field\\flddirty{\\*\\fldinst NUMPAGES}{\\fldrslt 3}}\\par"_ba
                                  << "Pagina {\\field{\\*\\fldinst  PAGE }{\\fldrslt 1}} di {\\field\\flddirty{\\*\\fldinst NUMPAGES}{\\fldrslt 3}}"_ba
                                  << u"Pagina 1 di 3"_s;
    QTest::newRow("formats inside the result end with it")
        << "{\\field{\\*\\fldinst HYPERLINK \"https://www.esempio.it/\" }{\\fldrslt {\\ul\\cf1 sito}}} fine\\par"_ba
        << "{\\field{\\*\\fldinst HYPERLINK \"https://www.esempio.it/\" }{\\fldrslt sito}}"_ba << u"sito fine"_s;
    QTest::newRow("no result: kept as read") << "Data: {\\field{\\*\\fldinst DATE \\\\@ \"dd/MM/yyyy\"}{\\fldrslt }}\\par"_ba
                                             << "{\\field{\\*\\fldinst DATE \\\\@ \"dd/MM/yyyy\"}{\\fldrslt }}"_ba
                                             << u"Data: \uFFFC"_s;
    QTest::newRow("two fields side by side stay two")
        << "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}{\\field{\\*\\fldinst PAGE}{\\fldrslt 2}}\\par"_ba
        << "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}{\\field{\\*\\fldinst PAGE}{\\fldrslt 2}}"_ba << u"12"_s;
    QTest::newRow("a field over two paragraphs")
        << "{\\field{\\*\\fldinst TOC}{\\fldrslt Uno\\par Due}}\\par"_ba
        << "{\\field{\\*\\fldinst TOC}{\\fldrslt Uno}}\\par"_ba << u"Uno\r\nDue"_s;
}

// A field keeps its instruction and its result; written, read and written again it gives the same bytes.
void TestRtfFields::fieldsWrittenBackAsFields()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, written);
    QFETCH(QString, text);
    QTextDocument doc;
    QVERIFY(read(rtfOf(content), doc));
    QCOMPARE(richtext::plainText(&doc), text);
    const QByteArray once = richtext::writeRtf(&doc);
    QVERIFY2(once.contains(written), once.constData());
    QVERIFY(!once.contains("{\\*\\fldinst") || once.contains("{\\field"));
    QCOMPARE(rewritten(once), once);
    // The text after a field has the formats from before it.
    QTextDocument back;
    QVERIFY(read(once, back));
    QTextCursor c(&back);
    c.movePosition(QTextCursor::End);
    QVERIFY(!c.charFormat().fontUnderline());
    QVERIFY(!c.charFormat().hasProperty(QTextFormat::ForegroundBrush));
}

// A field whose own group holds text or a paragraph end (a damaged file) reads the same once written:
// nothing of it is written twice.
void TestRtfFields::damagedFieldsReadTheSameWritten()
{
    for (const QByteArray& content : {"a{\\field{\\*\\fldinst PAGE}\\par}b\\par"_ba,
                                      "a{\\field{\\*\\fldinst PAGE}\\par{\\fldrslt 1}}b\\par"_ba,
                                      "a{\\field x{\\*\\fldinst PAGE}{\\fldrslt 1}}b\\par"_ba,
                                      "a{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}{\\fldrslt 2}}b\\par"_ba}) {
        QTextDocument doc;
        QVERIFY(read(rtfOf(content), doc));
        const QByteArray once = richtext::writeRtf(&doc);
        QTextDocument back;
        QVERIFY(read(once, back));
        QCOMPARE(richtext::plainText(&back), richtext::plainText(&doc));
        QCOMPARE(richtext::writeRtf(&back), once);
    }
}

// A hyperlink's text is a link of the document, read or made here, and written as a HYPERLINK field.
void TestRtfFields::hyperlinkStaysALink()
{
    QTextDocument doc;
    QVERIFY(read(rtfOf("Vedi {\\field{\\*\\fldinst HYPERLINK \"https://www.esempio.it/listino\" }{\\fldrslt listino}} e "
                       "{\\field{\\*\\fldinst HYPERLINK \\\\l \"capitolo\"}{\\fldrslt sotto}}.\\par"),
                 doc));
    QTextCursor c(&doc);
    c.setPosition(7);
    QVERIFY(c.charFormat().isAnchor());
    QCOMPARE(c.charFormat().anchorHref(), u"https://www.esempio.it/listino"_s);
    c.setPosition(17);
    QCOMPARE(c.charFormat().anchorHref(), u"#capitolo"_s);

    QTextDocument made;
    QTextCursor m(&made);
    m.insertText(u"Sito: "_s);
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(u"https://www.esempio.it/a{b}"_s);
    m.insertText(u"qui"_s, link);
    m.insertText(u" fine"_s, QTextCharFormat());
    QTextDocument back;
    QVERIFY(read(richtext::writeRtf(&made), back));
    QTextCursor b(&back);
    b.setPosition(7);
    QCOMPARE(b.charFormat().anchorHref(), u"https://www.esempio.it/a{b}"_s);
    b.setPosition(11);
    QVERIFY(!b.charFormat().isAnchor());
    QCOMPARE(richtext::plainText(&back), u"Sito: qui fine"_s);
}

// Each stop keeps its kind and leader, in the file's order; a bar tab too.
void TestRtfFields::tabStopsKeepKindAndLeader()
{
    const QByteArray stops = "\\tqr\\tldot\\tx8504\\tqc\\tx2835\\tqdec\\tlhyph\\tx6803\\tb1000\\tlmdot\\tx400";
    QTextDocument doc;
    QVERIFY(read(rtfOf("\\pard" + stops + " Uno\\tab Due\\par\\pard Tre\\par"), doc));
    const QList<QTextOption::Tab> tabs = doc.begin().blockFormat().tabPositions();
    QCOMPARE(tabs.size(), 4);
    QCOMPARE(tabs[0].type, QTextOption::RightTab);
    QCOMPARE(tabs[1].type, QTextOption::CenterTab);
    QCOMPARE(tabs[2].type, QTextOption::DelimiterTab);
    QVERIFY(doc.begin().next().blockFormat().tabPositions().isEmpty());
    const QByteArray once = richtext::writeRtf(&doc);
    QVERIFY2(once.contains(stops), once.constData());
    QCOMPARE(once.count("\\tx"), 4);  // the second paragraph has none
    QCOMPARE(rewritten(once), once);
}

// A footnote unchanged is written back as read; its mark stays where it was; an edited one is written from
// its text, and the text around it keeps its formats.
void TestRtfFields::footnotesKeptAndEdited()
{
    const QByteArray note = "{\\*\\footnote \\chftn\\pard\\plain \\fs18 Nota di $$$003$$$.}";
    const QByteArray rtf = rtfOf("Testo{\\super \\chftn" + note + "} {\\b dopo}\\par");
    QTextDocument doc;
    QVERIFY(read(rtf, doc));
    QCOMPARE(richtext::plainText(&doc).remove(QChar::ObjectReplacementCharacter), u"Testo dopo"_s);
    const QByteArray once = richtext::writeRtf(&doc);
    QVERIFY2(once.contains("{\\super\\chftn}" + note), once.constData());
    QCOMPARE(rewritten(once), once);

    const std::vector<richtext::Footnote> notes = richtext::footnotes(&doc);
    QCOMPARE(notes.size(), size_t(1));
    QTextDocument part;
    QVERIFY(richtext::readRtf(notes[0].rtf, &part));
    QCOMPARE(richtext::plainText(&part).remove(QChar::ObjectReplacementCharacter), u"Nota di $$$003$$$."_s);
    QTextCursor c(&part);
    c.movePosition(QTextCursor::End);
    c.insertText(u" Fine"_s);
    richtext::setFootnoteRtf(&doc, notes[0].position, richtext::writeRtf(&part));
    const QByteArray edited = richtext::writeRtf(&doc);
    QVERIFY2(edited.contains("{\\footnote") && edited.contains("Nota di $$$003$$$. Fine"), edited.constData());
    QVERIFY(!edited.contains(note));
    QTextDocument back;
    QVERIFY(read(edited, back));
    QCOMPARE(richtext::plainText(&back).remove(QChar::ObjectReplacementCharacter), u"Testo dopo"_s);
    QTextCursor b(&back);
    b.setPosition(9);
    QCOMPARE(b.charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(rewritten(edited), edited);
}

// Right, centre and decimal tabs put the text's end, middle or comma at the stop, left tabs its start;
// a leader fills the tab's room with its character; a bar tab is a line.
void TestRtfFields::tabStopsPrinted()
{
    const auto job = printRtf("\\pard\\tldot\\tqr\\tx8504 Capitolo primo\\tab 12\\par"
                              "\\pard\\tqc\\tx2835\\tqdec\\tx6803\\tx7500 Voce\\tab Tre\\tab 1.234,50\\tab X\\par"
                              "\\pard\\tqdec\\tx6803\\tb500 Y\\tab 14\\par"
                              "\\pard\\tqr\\tldot\\tx9000 Totale\\tab \\u8364\\'80 9.876,50\\par");
    const PrintedItem twelve = textWith(job, u"12"_s);
    QCOMPARE(rightOf(twelve), Margin + 8504);
    const PrintedItem dots = textWith(job, u"....."_s);
    QVERIFY2(dots.text.trimmed().count(u'.') == dots.text.trimmed().size(), qPrintable(dots.text));
    QVERIFY(dots.x1 >= rightOf(textWith(job, u"primo"_s)));
    QVERIFY(rightOf(dots) <= twelve.x1);
    QVERIFY(rightOf(dots) >= twelve.x1 - 2 * charWidth(dots));

    QCOMPARE(textWith(job, u"Tre"_s).x1, Margin + 2835 - 150);
    QCOMPARE(textWith(job, u"1.234,50"_s).x1, Margin + 6803 - 500);
    QCOMPARE(textWith(job, u"X"_s).x1, Margin + 7500);
    // No comma: the text ends at the stop.
    QCOMPARE(rightOf(textWith(job, u"14"_s)), Margin + 6803);
    // The whole text up to the next stop ends at a right stop, though its last word would not fit after the stop.
    const PrintedItem total = textWith(job, u"9.876,50"_s);
    QCOMPARE(total.y1, textWith(job, u"Totale"_s).y1);
    QCOMPARE(rightOf(total), Margin + 9000);
    const auto lines = testing::printedItems(job, PrintedItem::Line);
    QVERIFY(std::any_of(lines.begin(), lines.end(), [](const PrintedItem& l) {
        return l.x1 == Margin + 500 && l.x2 == Margin + 500 && l.y2 > l.y1;
    }));
}

// PAGE, NUMPAGES and DATE show their values, in the text and in the page footer, on every page.
void TestRtfFields::pageFieldsPrintTheirValues()
{
    platform::Clock::setFixed(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
    const auto job = printRtf("{\\footer\\pard Pagina {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}} di "
                              "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 7}}\\par}"
                              "Oggi {\\field{\\*\\fldinst DATE \\\\@ \"d MMMM yyyy\"}{\\fldrslt 1 gennaio 2000}}, "
                              "pagina {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}} di {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 7}}, "
                              "il {\\field{\\*\\fldinst DATE}{\\fldrslt }}\\page Seconda\\par");
    platform::Clock::setFixed(QDateTime());
    QCOMPARE(job.pages, 2);
    const QString text = allText(job);
    QVERIFY2(text.contains(u"Oggi 9 marzo 2026, pagina 1 di 2, il 09/03/2026"_s), qPrintable(text));
    QVERIFY2(text.contains(u"Pagina 1 di 2"_s) && text.contains(u"Pagina 2 di 2"_s), qPrintable(text));
    QVERIFY(!text.contains(u'7'));
}

// The mark prints raised after its word; the footnote's text with its number at the foot of the page,
// under a short line; the text around it loses nothing. A footnote on a full page takes its line along to
// the next one.
void TestRtfFields::footnotePrintedAtTheFootOfItsPage()
{
    const auto job = printRtf("Testo{\\super \\chftn{\\*\\footnote \\chftn\\pard\\plain\\fs20  Nota a pie.}} dopo\\par"
                              "Altro{\\super \\chftn{\\*\\footnote \\chftn\\pard\\plain\\fs20  Seconda nota.}}\\par");
    QCOMPARE(job.pages, 1);
    const PrintedItem testo = textWith(job, u"Testo"_s);
    const PrintedItem nota = textWith(job, u"Nota"_s);
    const PrintedItem seconda = textWith(job, u"Seconda"_s);
    QVERIFY2(nota.y1 > PageFoot - 3 * 240 && nota.y2 <= PageFoot + 1, qPrintable(QString::number(nota.y1)));
    QVERIFY(seconda.y1 > nota.y1);
    QVERIFY(seconda.y2 <= PageFoot + 1);
    // The marks: "1" after "Testo", raised and smaller; "1" and "2" before the notes' texts.
    const auto all = texts(job);
    const auto mark = std::find_if(all.begin(), all.end(), [&](const PrintedItem& i) {
        return i.text.trimmed() == u"1"_s && i.y1 < testo.y1 + 240 && i.x1 >= rightOf(testo) - 1;
    });
    QVERIFY(mark != all.end());
    QVERIFY(mark->font.size < testo.font.size);
    // Raised: its foot (a line is 24 twips a point high) above the word's.
    QVERIFY(mark->y1 + mark->font.size * 24 < testo.y1 + testo.font.size * 24 - 40);
    QVERIFY(std::any_of(all.begin(), all.end(), [&](const PrintedItem& i) {
        return i.text.trimmed() == u"2"_s && qAbs(i.y2 - seconda.y2) < 240 && i.x1 < seconda.x1;
    }));
    QVERIFY(allText(job).contains(u"dopo"_s));
    const auto lines = testing::printedItems(job, PrintedItem::Line);
    QVERIFY(std::any_of(lines.begin(), lines.end(), [&](const PrintedItem& l) {
        return l.y1 == l.y2 && l.y1 < nota.y1 && l.y1 > nota.y1 - 400 && l.x1 == Margin;
    }));

    // Lines to the page's foot and a footnote on the last: that line and its note go to page 2 together.
    QByteArray many;
    for (int k = 0; k < 59; ++k)
        many += "Riga " + QByteArray::number(k) + "\\par ";
    const auto full = printRtf(many + "Ultima{\\super \\chftn{\\*\\footnote \\chftn\\pard\\plain\\fs20  In fondo.}}\\par");
    const PrintedItem last = textWith(full, u"Ultima"_s), bottom = textWith(full, u"In fondo"_s);
    QCOMPARE(last.page, 2);
    QCOMPARE(bottom.page, 2);
    QVERIFY(bottom.y1 > last.y2);
}

QTEST_MAIN(TestRtfFields)
#include "tst_rtf_fields.moc"
