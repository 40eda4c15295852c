// The character words of word processors' letters: read, printed on the recording printer (a character 100 twips
// wide and a line 240 twips high at 10 points) and written back after an edit, so that a letter stored again,
// merged or attached to an e-mail shows them as the file did.
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

#include "RichTextPrint.h"
#include "platform/Printer.h"
#include "richtext/RichTextPrinting.h"
#include "richtext/Rtf.h"
#include "support/PrintedItems.h"

using namespace Qt::StringLiterals;
using platform::PrintedItem;

namespace {

// The RTF text `content` as a document in Arial at 10 points.
QByteArray rtfOf(const QByteArray& content)
{
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset2 Symbol;}"
           "{\\f2\\fswiss\\fcharset238 Arial CE;}{\\f3\\fswiss\\fcharset204 Arial Cyr;}{\\f4\\fswiss\\fcharset161 Arial Greek;}}"
           "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green255\\blue0;}\\pard\\plain\\fs20 " +
           content + "\\par}";
}

bool read(const QByteArray& rtf, QTextDocument& doc)
{
    QFont f(u"Arial"_s);
    f.setPointSizeF(10);
    doc.setDefaultFont(f);
    return richtext::readRtf(rtf, &doc);
}

platform::PrintedJob print(const QTextDocument& doc) { return testing::printRichText(doc); }

QList<PrintedItem> texts(const platform::PrintedJob& job) { return testing::printedItems(job, PrintedItem::Text); }

QString allText(const platform::PrintedJob& job)
{
    QString out;
    for (const PrintedItem& i : texts(job))
        out += i.text;
    return out;
}

// The document after a word typed at its end, written and read again.
QByteArray storedAfterEdit(QTextDocument& doc)
{
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    c.insertText(u" Aggiunta"_s);
    return richtext::writeRtf(&doc);
}

PrintedItem textWith(const platform::PrintedJob& job, const QString& word) { return testing::printedTextWith(job, word); }

}  // namespace

class TestRtfCharacters : public QObject {
    Q_OBJECT
private slots:
    void printedAndStored_data();
    void printedAndStored();
    void hiddenTextStaysHiddenInCopies();
    void raisedAndLowered_data();
    void raisedAndLowered();
    void codePages_data();
    void codePages();
    void smallCapitalsAndHighlight();
    void trackedChangesShown();
};

// Each letter prints its text as a word processor prints it (each text drawn without the blanks after it), and
// stored after an edit prints the same (with the typed word) and writes the words that make it so.
void TestRtfCharacters::printedAndStored_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("v") << "Testo {\\v NASCOSTO }visibile."_ba << u"Testo visibile."_s << "\\v NASCOSTO "_ba;
    QTest::newRow("v0") << "{\\v Nascosto \\v0 visibile}"_ba << u"visibile"_s << "\\v Nascosto \\v0 visibile"_ba;
    QTest::newRow("super") << "m{\\super 2}"_ba << u"m2"_s << "m\\super 2"_ba;
    QTest::newRow("sub") << "H{\\sub 2}O"_ba << u"H2O"_s << "H\\sub 2\\nosupersub O"_ba;
    QTest::newRow("caps") << "{\\caps maiuscolo} e"_ba << u"MAIUSCOLO e"_s << "\\caps maiuscolo\\caps0  e"_ba;
    QTest::newRow("scaps") << "{\\scaps Maiuscoletto} fine"_ba << u"MAIUSCOLETTOfine"_s << "\\scaps Maiuscoletto"_ba;
    QTest::newRow("highlight") << "{\\highlight2 evidenziato} fine"_ba << u"evidenziato fine"_s
                               << "\\highlight2 evidenziato\\highlight0  fine"_ba;
    QTest::newRow("chcbpat") << "{\\chcbpat2 sfondo}"_ba << u"sfondo"_s << "\\highlight2 sfondo"_ba;
    QTest::newRow("deleted-revised") << "{\\deleted\\revauthdel1\\revdttmdel-1 tolto }{\\revised\\revauth2 messo} fine"_ba
                                     << u"tolto messofine"_s
                                     << "{\\deleted\\revauthdel1\\revdttmdel-1 tolto }{\\revised\\revauth2 messo} fine"_ba;
    // A change inside a field's result: its group inside the result's.
    QTest::newRow("revised-in-field") << "{\\field{\\*\\fldinst HYPERLINK \"http://a.it\"}{\\fldrslt {\\revised\\revauth1 sito}}} fine"_ba
                                      << u"sitofine"_s << "{\\fldrslt{\\revised\\revauth1 sito}}}"_ba;
    // Each font's bytes as its character set says (Symbol by its own table), written back as the same bytes.
    QTest::newRow("fcharset2") << "{\\f1 \\'a5\\'b3\\'b9 ab}"_ba << u"\u221E\u2265\u2260 \u03B1\u03B2"_s
                               << "\\f1\\fs20\\'a5\\'b3\\'b9 ab"_ba;
    QTest::newRow("fcharset238") << "{\\f2 \\'e8\\'9a}"_ba << u"\u010D\u0161"_s << "\\f2\\fs20\\'e8\\'9a"_ba;
    QTest::newRow("fcharset204") << "{\\f3 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}"_ba << u"\u041F\u0440\u0438\u0432\u0435\u0442"_s
                                 << "\\f3\\fs20\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2"_ba;
    QTest::newRow("fcharset161") << "{\\f4 \\'e1\\'e2}"_ba << u"\u03B1\u03B2"_s << "\\f4\\fs20\\'e1\\'e2"_ba;
    // A raise is written with the size it counts from, though the size did not change.
    QTest::newRow("up-dn") << "a{\\up6 su} b{\\dn4 giu}"_ba << u"asubgiu"_s << "a\\fs20\\up6 su\\up0  b\\fs20\\dn4 giu"_ba;
    // Letter spacing, width, kerning, effects and a border around the characters; values out of range (a
    // damaged or hand-edited file) brought into it.
    QTest::newRow("expndtw") << "{\\expndtw60 largo} {\\expnd-4 stretto} fine"_ba << u"largostrettofine"_s
                             << "\\expnd12\\expndtw60 largo\\expnd0\\expndtw0  \\expnd-4\\expndtw-20 stretto\\expnd0\\expndtw0  fine"_ba;
    QTest::newRow("expnd out of range") << "{\\expnd99999 a}{\\expndtw-99999 b}"_ba << u"ab"_s
                                        << "\\expnd288\\expndtw1440 a\\expnd-288\\expndtw-1440 b"_ba;
    QTest::newRow("charscalex") << "{\\charscalex200 a}{\\charscalex0 b}{\\charscalex9999 c}"_ba << u"abc"_s
                                << "\\charscalex200 a\\charscalex100 b\\charscalex600 c"_ba;
    QTest::newRow("kerning") << "{\\kerning1 a} {\\kerning0 b} c"_ba << u"a b c"_s
                             << "\\kerning1 a\\kerning0  b c"_ba;
    QTest::newRow("effects") << "{\\outl\\shad a}{\\embo\\impr b} c"_ba << u"abc"_s
                             << "\\outl\\shad a\\outl0\\shad0\\embo\\impr b\\embo0\\impr0  c"_ba;
    QTest::newRow("chbrdr") << "{\\chbrdr\\brdrs\\brdrw99999\\brsp20\\brdrcf2 a} b"_ba << u"ab"_s
                            << "\\chbrdr\\brdrs\\brdrw1440\\brsp20\\brdrcf2 a\\chbrdr\\brdrnone  b"_ba;
}

void TestRtfCharacters::printedAndStored()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, printed);
    QFETCH(QByteArray, written);
    QTextDocument doc;
    QVERIFY(read(rtfOf(body), doc));
    QCOMPARE(allText(print(doc)), printed);
    const QByteArray stored = storedAfterEdit(doc);
    QVERIFY2(stored.contains(written), stored.constData());
    QTextDocument again;
    QVERIFY(read(stored, again));
    QCOMPARE(allText(print(again)), printed + u" Aggiunta"_s);
    QCOMPARE(richtext::writeRtf(&again), stored);
}

// The letters merged from a template and the e-mail's attached letter are copies of the document, written.
void TestRtfCharacters::hiddenTextStaysHiddenInCopies()
{
    QTextDocument doc;
    QVERIFY(read(rtfOf("Caro $$$001$$$ {\\v NASCOSTO }visibile."), doc));
    const std::unique_ptr<QTextDocument> copy(doc.clone());
    QTextCursor c = copy->find(u"$$$001$$$"_s);
    QVERIFY(!c.isNull());
    c.insertText(u"Rossi"_s);
    QTextDocument attached;
    QVERIFY(read(richtext::writeRtf(copy.get()), attached));
    QCOMPARE(allText(print(attached)), u"Caro Rossi visibile."_s);
    QVERIFY(richtext::plainText(&attached).contains(u"NASCOSTO"_s));
}

// Raised and lowered text prints above or below the foot of the text before it (twips; the line is 240 high),
// \\super and \\sub smaller.
void TestRtfCharacters::raisedAndLowered_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<double>("least");
    QTest::addColumn<double>("most");
    QTest::addColumn<bool>("smaller");
    QTest::newRow("super") << "Metri m{\\super 2}"_ba << 40.0 << 120.0 << true;
    QTest::newRow("sub") << "Metri H{\\sub 2}O"_ba << -40.0 << -5.0 << true;
    QTest::newRow("up") << "Metri m{\\up6 2}"_ba << 59.0 << 61.0 << false;
    QTest::newRow("dn") << "Metri m{\\dn10 2}"_ba << -101.0 << -99.0 << false;
    QTest::newRow("super-up") << "Metri m{\\super\\up6 2}"_ba << 100.0 << 180.0 << true;
}

void TestRtfCharacters::raisedAndLowered()
{
    QFETCH(QByteArray, body);
    QFETCH(double, least);
    QFETCH(double, most);
    QFETCH(bool, smaller);
    QTextDocument doc;
    QVERIFY(read(rtfOf(body), doc));
    const platform::PrintedJob job = print(doc);
    const PrintedItem before = textWith(job, u"Metri"_s), digit = textWith(job, u"2"_s);
    QVERIFY2(digit.text == u"2"_s, qPrintable(allText(job)));
    QCOMPARE(digit.font.size < before.font.size, smaller);
    // The foot of each text: its top and its height (240 twips at 10 points).
    const double up = before.y1 + before.font.size * 24 - (digit.y1 + digit.font.size * 24);
    QVERIFY2(up >= least && up <= most, qPrintable(QString::number(up)));
}

// The file's code page (\\ansicpg), a font's (\\cpg) and the double-byte character sets: the text read, and written
// back as the same bytes; a character the font cannot hold by its number.
void TestRtfCharacters::codePages_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("ansicpg1250") << "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 \\'e8}"_ba
                                 << u"\u010D"_s << "\\u269?"_ba;
    QTest::newRow("cpg1251") << "{\\rtf1\\ansi{\\fonttbl{\\f0\\cpg1251 Arial;}}\\f0 \\'e4\\'e0}"_ba
                             << u"\u0434\u0430"_s << "\\cpg1251 Arial;}}"_ba;
    QTest::newRow("cpg in the text") << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\cpg1250 \\'e8\\f0 \\'e8}"_ba
                                     << u"\u010D\u00E8"_s << "\\u269?\\'e8"_ba;
    QTest::newRow("shift-jis") << "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 Mincho;}}\\f0 \\'82\\'a0\\'82\\'a2a}"_ba
                               << u"\u3042\u3044a"_s << "\\'82\\'a0\\'82\\'a2a"_ba;
    QTest::newRow("gb2312") << "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\f0 \\'c4\\'e3\\'ba\\'c3}"_ba
                            << u"\u4F60\u597D"_s << "\\'c4\\'e3\\'ba\\'c3"_ba;
    // The second byte of a pair may be a letter of the text.
    QTest::newRow("big5") << "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset136 MingLiU;}}\\f0 \\'a7A\\'a6n}"_ba
                          << u"\u4F60\u597D"_s << "\\'a7A\\'a6n"_ba;
    QTest::newRow("hangul") << "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset129 Batang;}}\\f0 \\'be\\'c8\\'b3\\'e7}"_ba
                            << u"\uC548\uB155"_s << "\\'be\\'c8\\'b3\\'e7"_ba;
    // A Unicode character's fallback is the font's bytes, and not read twice.
    QTest::newRow("fallback") << "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 Mincho;}}\\f0\\uc2\\u12354\\'82\\'a0 b}"_ba
                              << u"\u3042 b"_s << "\\'82\\'a0 b"_ba;
    // A first byte without its second is dropped, never joined to what follows a control word.
    QTest::newRow("lone first byte") << "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 Mincho;}}\\f0 \\'82\\par a}"_ba
                                     << u"\na"_s << "a"_ba;
    // A character Symbol does not hold, typed in its font.
    QTest::newRow("symbol, other") << "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset2 Symbol;}}\\f0 \\u8364?\\u1488?}"_ba
                                   << u"\u20AC\u05D0"_s << "\\'a0\\u1488?"_ba;
}

void TestRtfCharacters::codePages()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QFETCH(QByteArray, written);
    QTextDocument doc;
    QVERIFY(read(rtf, doc));
    QCOMPARE(doc.toPlainText(), text);
    const QByteArray stored = richtext::writeRtf(&doc);
    QVERIFY2(stored.contains(written), stored.constData());
    QTextDocument again;
    QVERIFY(read(stored, again));
    QCOMPARE(again.toPlainText(), text);
    QCOMPARE(richtext::writeRtf(&again), stored);
}

// Small capitals print the small letters as capitals four fifths as large; highlighted text prints on its colour,
// one fill under the words of one colour, drawn before them.
void TestRtfCharacters::smallCapitalsAndHighlight()
{
    QTextDocument doc;
    QVERIFY(read(rtfOf("{\\scaps Maiuscoletto} {\\highlight2 tutto evidenziato} fine"), doc));
    const platform::PrintedJob job = print(doc);
    QCOMPARE(textWith(job, u"M"_s).font.size, 10.0);
    QCOMPARE(textWith(job, u"AIUSCOLETTO"_s).font.size, 8.0);
    const QList<PrintedItem> fills = testing::printedItems(job, PrintedItem::FilledBox);
    QCOMPARE(fills.size(), 1);
    const PrintedItem words = textWith(job, u"tutto"_s);
    QVERIFY2(words.text.startsWith(u"tutto evidenziato"_s), qPrintable(words.text));
    QCOMPARE(fills[0].colour, qint64(255 + 256 * 255));
    QCOMPARE(fills[0].x1, words.x1);
    QCOMPARE(fills[0].x2, words.x1 + 17 * 100);  // under "tutto evidenziato", 17 characters
    qsizetype fillAt = -1, wordsAt = -1;
    for (qsizetype k = 0; k < job.items.size(); ++k) {
        if (job.items[k].kind == PrintedItem::FilledBox)
            fillAt = k;
        else if (job.items[k].kind == PrintedItem::Text && job.items[k].text.startsWith(u"tutto"_s))
            wordsAt = k;
    }
    QVERIFY(fillAt >= 0 && fillAt < wordsAt);
}

// Tracked changes print as shown: deleted text struck through, inserted text underlined, each in its author's
// colour.
void TestRtfCharacters::trackedChangesShown()
{
    QTextDocument doc;
    QVERIFY(read(rtfOf("{\\*\\revtbl{Unknown;}{Anna;}}Testo {\\deleted\\revauthdel1 tolto}"
                       " {\\revised\\revauth1 messo} fine"),
                 doc));
    const platform::PrintedJob job = print(doc);
    QCOMPARE(allText(job), u"Testo toltomessofine"_s);  // (each text drawn without the blanks after it)
    const PrintedItem deleted = textWith(job, u"tolto"_s), inserted = textWith(job, u"messo"_s);
    QCOMPARE(deleted.text, u"tolto"_s);
    QVERIFY(deleted.colour != 0);
    QCOMPARE(inserted.colour, deleted.colour);
    bool struck = false, underlined = false;
    for (const PrintedItem& line : testing::printedItems(job, PrintedItem::Line)) {
        const double height = deleted.font.size * 24;
        if (line.x1 == deleted.x1 && line.x2 == deleted.x1 + 500 && line.colour == deleted.colour)
            struck = std::abs(line.y1 - (deleted.y1 + height * 0.55)) < 1;
        if (line.x1 == inserted.x1 && line.x2 == inserted.x1 + 500 && line.colour == inserted.colour)
            underlined = std::abs(line.y1 - (inserted.y1 + height * 0.9)) < 1;
    }
    QVERIFY(struck);
    QVERIFY(underlined);
    // The line's bar in the margin.
    bool bar = false;
    for (const PrintedItem& line : testing::printedItems(job, PrintedItem::Line))
        bar = bar || (line.x1 == line.x2 && line.x1 < deleted.x1 && line.x1 < 1134 && line.y1 <= deleted.y1 &&
                      line.y2 >= deleted.y2);
    QVERIFY(bar);
}

QTEST_MAIN(TestRtfCharacters)
#include "tst_rtf_characters.moc"
