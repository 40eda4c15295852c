// Damaged RTF read as far as it goes and said to be damaged; the page, the sections (columns) and the
// paragraph borders and shading of a word processor's letter kept, written back, read back the same, laid
// out as the word processor lays them out after a small edit, and the borders and shading printed.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "RtfDescribe.h"
#include "platform/Printer.h"
#include "platform/Shell.h"
#include "richtext/RichTextPrinting.h"
#include "richtext/Rtf.h"
#include "support/PeerPrograms.h"
#include "support/TestSupport.h"

using namespace Qt::StringLiterals;
using richtext::RtfIntegrity;

namespace {

const QString Corpus = QStringLiteral(BRIVOLA_RTF_FIXTURES "/rtfdamaged");

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A word of a PDF file as pdftotext -bbox reads it: its page and its box's top-left corner (points).
using PlacedWord = testing::PdfWord;
QList<PlacedWord> placedWords(const QString& pdf) { return testing::pdfWords(pdf); }

}  // namespace

class TestRtfDamaged : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void damagedFilesReadWhatTheyCan_data();
    void damagedFilesReadWhatTheyCan();
    void pageSectionsAndBordersAreWrittenBack();
    void handWrittenGroupsComeBackTheSame();
    void paragraphsAddedInASectionStayInIt();
    void editedLetterLaysOutAsTheOriginal();
    void bordersShadingAndColumnsArePrinted();
    void letterheadPrintedWhereTheWordProcessorPrints();

private:
    QString converted(const QString& name) const { return m_dir.filePath(u"rtf/"_s + name + u".rtf"_s); }
    testing::SofficeFolder m_dir;
};

// The corpus: LibreOffice letters made from the .fodt sources, in one run.
void TestRtfDamaged::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(u"soffice"_s).isEmpty(),
             "soffice is missing: scripts/setup installs libreoffice-writer-nogui");
    QVERIFY(m_dir.isValid());
    QStringList sources;
    for (const QString& f : QDir(Corpus).entryList({u"*.fodt"_s}, QDir::Files))
        sources << QDir(Corpus).filePath(f);
    QVERIFY(!sources.isEmpty());
    QVERIFY(m_dir.convert(sources, u"rtf"_s, m_dir.filePath(u"rtf"_s)));
}

void TestRtfDamaged::damagedFilesReadWhatTheyCan_data()
{
    // A letter of the word processor's with its header, whole, and damaged as files are found.
    const QByteArray letter = testing::wordProcessorLetter(u"carta-intestata"_s);
    QVERIFY(letter.size() > 20000);
    const qsizetype style = letter.indexOf("Normal;}") + 8;
    const qsizetype greeting = letter.indexOf("Gentile $$$002$$$,}") + 19;
    const qsizetype body = letter.indexOf("le scriviamo per");
    QVERIFY(style > 8 && greeting > 19 && body > 0);
    QByteArray strayEarly = letter, strayInText = letter;
    strayEarly.insert(style, '}');
    strayInText.insert(greeting, '}');

    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<int>("integrity");
    // The text read: "<whole>" the whole letter's, "...<whole>" something then the whole letter's, or its
    // start then "...".
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << letter << int(RtfIntegrity::Whole) << u"<whole>"_s;
    QTest::newRow("blanks, NULs and a brace after the end")
        << letter + "\r\n}\0\0"_ba << int(RtfIntegrity::Whole) << u"<whole>"_s;
    // The styles after the stray brace are read as text: the letter's text follows whole.
    QTest::newRow("stray brace in the style sheet") << strayEarly << int(RtfIntegrity::Damaged) << u"...<whole>"_s;
    QTest::newRow("stray brace in the text") << strayInText << int(RtfIntegrity::Damaged) << u"<whole>"_s;
    QTest::newRow("cut before the text") << letter.left(style) << int(RtfIntegrity::Incomplete) << QString();
    QTest::newRow("cut in the text") << letter.left(body + 12) << int(RtfIntegrity::Incomplete)
                                     << u"Gentile $$$002$$$,\r\nle scriviamo..."_s;
    QTest::newRow("a small one") << "{\\rtf1 a}}}}}b}"_ba << int(RtfIntegrity::Damaged) << u"ab"_s;
    // Groups nested deeper than the reader holds: their text is not read, and the file is said so.
    QTest::newRow("256 groups deep") << "{\\rtf1 a"_ba + QByteArray(256, '{') + "b" + QByteArray(256, '}') + "c}"
                                     << int(RtfIntegrity::Whole) << u"abc"_s;
    QTest::newRow("257 groups deep") << "{\\rtf1 a"_ba + QByteArray(257, '{') + "b" + QByteArray(257, '}') + "c}"
                                     << int(RtfIntegrity::TooDeep) << u"ac"_s;
    QTest::newRow("deep and cut") << "{\\rtf1 a"_ba + QByteArray(300, '{') + "b" << int(RtfIntegrity::TooDeep)
                                  << u"a"_s;
}

void TestRtfDamaged::damagedFilesReadWhatTheyCan()
{
    QFETCH(QByteArray, rtf);
    QFETCH(int, integrity);
    QFETCH(QString, text);
    QTextDocument whole;
    QVERIFY(richtext::readRtf(testing::wordProcessorLetter(u"carta-intestata"_s), &whole));
    const bool after = text.startsWith(u"...");
    if (text.endsWith(u"<whole>"))
        text = richtext::plainText(&whole);
    QTextDocument doc;
    RtfIntegrity read = RtfIntegrity::Whole;
    QVERIFY(richtext::readRtf(rtf, &doc, &read));
    QCOMPARE(int(read), integrity);
    if (after)
        QVERIFY2(richtext::plainText(&doc).endsWith(text), qPrintable(richtext::plainText(&doc)));
    else if (text.endsWith(u"..."))
        QVERIFY2(richtext::plainText(&doc).startsWith(text.chopped(3)), qPrintable(richtext::plainText(&doc)));
    else
        QCOMPARE(richtext::plainText(&doc), text);
    // The file versions say the same.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"lettera.rtf"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(rtf) == rtf.size());
    f.close();
    read = RtfIntegrity::Whole;
    QVERIFY(richtext::loadRtfFile(path, &doc, nullptr, &read));
    QCOMPARE(int(read), integrity);
    read = RtfIntegrity::Whole;
    QVERIFY(richtext::loadRtfFileKeeping(path, &doc, nullptr, &read));
    QCOMPARE(int(read), integrity);
    QCOMPARE(richtext::integrityNotice(read).isEmpty(), integrity == int(RtfIntegrity::Whole));
}

// What LibreOffice wrote of the page (A4, its margins), the letterhead's rule (a bottom border), the shaded
// paragraph and the two-column section is written back as it was, and a second round gives the same bytes.
void TestRtfDamaged::pageSectionsAndBordersAreWrittenBack()
{
    const QByteArray original = fileBytes(converted(u"intestazione-colonne"_s));
    QVERIFY(original.contains("\\cols2"));
    QTextDocument doc;
    QVERIFY(richtext::readRtf(original, &doc));
    const QByteArray written = richtext::writeRtf(&doc);
    for (const char* words : {"\\paperh16838\\paperw11906\\margl1417\\margr1134\\margt850\\margb850",
                              "\\brdrb\\brdrhair\\brdrw1\\brsp57\\brdrcf", "\\cbpat",
                              "\\sect\\sectd\\pgwsxn11906\\pghsxn16838\\marglsxn1417\\margrsxn1134\\margtsxn850"
                              "\\margbsxn850\\cols2\\colsx708\\ltrsect\\sbknone\\pard"})
        QVERIFY2(written.contains(words), words);
    QCOMPARE(written.count("\\sect\\sectd"), 2);
    QTextDocument back;
    QVERIFY(richtext::readRtf(written, &back));
    QCOMPARE(testing::describe(&back), testing::describe(&doc));
    QCOMPARE(richtext::writeRtf(&back), written);
    QCOMPARE(richtext::plainText(&back), richtext::plainText(&doc));
}

// The groups as another writer puts them (\box, a line style of each kind, shading, columns with a line between
// them, a stray brace): written back, and the second round gives the same bytes.
void TestRtfDamaged::handWrittenGroupsComeBackTheSame()
{
    for (const char* name : {"bordi-sezioni-pagina", "graffa-in-piu"}) {
        const QByteArray original = fileBytes(Corpus + u'/' + QLatin1String(name) + u".rtf"_s);
        QVERIFY(!original.isEmpty());
        QTextDocument doc;
        QVERIFY(richtext::readRtf(original, &doc));
        const QByteArray written = richtext::writeRtf(&doc);
        QTextDocument back;
        QVERIFY(richtext::readRtf(written, &back));
        QCOMPARE(testing::describe(&back), testing::describe(&doc));
        QCOMPARE(richtext::writeRtf(&back), written);
        if (qstrcmp(name, "bordi-sezioni-pagina") == 0) {
            for (const char* words : {"\\paperh16838\\paperw11906\\margl1417\\margr1134\\margt850\\margb850\\gutter0",
                                      "\\brdrt\\brdrdb\\brdrw10\\brsp40\\brdrl\\brdrdb\\brdrw10\\brsp40",
                                      "\\cbpat2\\shading1000", "\\brdrl\\brdrdot\\brdrw5",
                                      "\\sect\\sectd\\sbknone\\cols2\\colsx708\\linebetcol\\pard"})
                QVERIFY2(written.contains(words), words);
            QVERIFY(!written.contains("\\brdrt\\brdrnone"));
        } else {
            QCOMPARE(richtext::plainText(&doc), u"Titolo;Prima riga\r\nDopo la graffa"_s);
        }
    }
}

// A paragraph added after a section's first one (Enter, which copies the paragraph's format) is in that section,
// not the start of another; it keeps the paragraph's borders, as in a word processor.
void TestRtfDamaged::paragraphsAddedInASectionStayInIt()
{
    QTextDocument doc;
    QVERIFY(richtext::readRtf(fileBytes(Corpus + u"/bordi-sezioni-pagina.rtf"_s), &doc));
    for (const QString& after : {u"Prima colonna"_s, u"Studio Rossi"_s}) {
        QTextCursor c = doc.find(after);
        QVERIFY(!c.isNull());
        c.clearSelection();
        c.insertBlock();
        c.insertText(u"Aggiunto"_s);
    }
    const QByteArray written = richtext::writeRtf(&doc);
    QCOMPARE(written.count("\\sect\\sectd"), 2);
    QCOMPARE(written.count("\\cols2"), 1);
    QCOMPARE(written.count("\\brdrb\\brdrs\\brdrw15\\brsp57"), 2);
}

// After a small edit, LibreOffice lays out the stored file as it lays out the original: every word on its
// page at its place (the second section in two columns), the edited word aside.
void TestRtfDamaged::editedLetterLaysOutAsTheOriginal()
{
    QTextDocument doc;
    QVERIFY(richtext::loadRtfFile(converted(u"intestazione-colonne"_s), &doc));
    QTextCursor c = doc.find(u"Cordiali"_s);
    QVERIFY(!c.isNull());
    c.insertText(u"Distinti"_s);
    QDir().mkpath(m_dir.filePath(u"nostri"_s));
    const QString ours = m_dir.filePath(u"nostri/modificata.rtf"_s);
    QVERIFY(richtext::saveRtfFile(ours, &doc));
    QVERIFY(m_dir.convert({converted(u"intestazione-colonne"_s), ours}, u"pdf"_s, m_dir.filePath(u"pdf"_s)));
    const QList<PlacedWord> theirs = placedWords(m_dir.filePath(u"pdf/intestazione-colonne.pdf"_s));
    const QList<PlacedWord> edited = placedWords(m_dir.filePath(u"pdf/modificata.pdf"_s));
    QVERIFY(theirs.size() > 40);
    QCOMPARE(edited.size(), theirs.size());
    // The columns: a word of the second paragraph of the section stands right of the page's middle.
    const auto destra = std::find_if(theirs.begin(), theirs.end(), [](const PlacedWord& w) { return w.text == u"Destra"; });
    QVERIFY(destra != theirs.end() && destra->x > 595 / 2.0);
    double editedLine = -1;
    for (qsizetype i = 0; i < theirs.size(); ++i) {
        const PlacedWord& a = theirs[i];
        const PlacedWord& b = edited[i];
        if (a.text == u"Cordiali") {
            QCOMPARE(b.text, u"Distinti"_s);
            editedLine = a.y;
            continue;
        }
        if (a.y == editedLine)  // the words after the edit on its line move with it
            continue;
        QVERIFY2(a.text == b.text && a.page == b.page && qAbs(a.x - b.x) < 1 && qAbs(a.y - b.y) < 1,
                 qPrintable(u"%1 (%2, %3) / %4 (%5, %6)"_s.arg(a.text).arg(a.x).arg(a.y).arg(b.text).arg(b.x).arg(b.y)));
    }
}

// The letterhead's rule is a line under its paragraph and over the next one, across the text's width; the
// shaded paragraph's colour lies under its text; the two-column section's second paragraph stands beside its
// first, both under the shaded paragraph and over the closing line.
void TestRtfDamaged::bordersShadingAndColumnsArePrinted()
{
    QTextDocument doc;
    QVERIFY(richtext::loadRtfFile(converted(u"intestazione-colonne"_s), &doc));
    const QList<richtext::RichTextPrintOp> ops = richtext::LayoutRichText(&doc);
    const auto textOp = [&](const QString& word) -> const richtext::RichTextPrintOp* {
        for (const auto& op : ops)
            if (op.kind == richtext::RichTextPrintOp::Text && op.text.contains(word))
                return &op;
        return nullptr;
    };
    const auto* studio = textOp(u"Studio"_s);
    const auto* gentile = textOp(u"Gentile"_s);
    const auto* scadenze = textOp(u"scadenze"_s);
    QVERIFY(studio && gentile && scadenze);
    int rules = 0, fills = 0;
    for (qsizetype i = 0; i < ops.size(); ++i) {
        const auto& op = ops[i];
        if (op.kind == richtext::RichTextPrintOp::Line && op.y == op.y2 && op.y >= studio->y2 && op.y2 <= gentile->y &&
            op.x2 - op.x > 8000)
            ++rules;
        if (op.kind == richtext::RichTextPrintOp::Fill && op.colour != 0 && op.x <= scadenze->x &&
            op.x2 >= scadenze->x2 && op.y <= scadenze->y && op.y2 >= scadenze->y2) {
            ++fills;
            QVERIFY(i < scadenze - ops.constData());  // under the text
        }
    }
    QCOMPARE(rules, 1);
    QCOMPARE(fills, 1);

    const auto* sinistra = textOp(u"Sinistra"_s);
    const auto* destra = textOp(u"Destra"_s);
    const auto* cordiali = textOp(u"Cordiali"_s);
    QVERIFY(sinistra && destra && cordiali);
    QVERIFY(sinistra->y >= scadenze->y2);
    QCOMPARE(destra->y, sinistra->y);
    QVERIFY2(destra->x > sinistra->x + 4000, qPrintable(u"%1 %2"_s.arg(sinistra->x).arg(destra->x)));
    double lowest = 0;
    QString printed;
    for (const auto& op : ops)
        if (op.kind == richtext::RichTextPrintOp::Text) {
            printed += op.text;
            if (op.text.contains(u"dodici"))
                lowest = std::max(lowest, op.y2);
        }
    QVERIFY(cordiali->y >= lowest);
    // Nothing of the section is lost.
    QCOMPARE(printed.count(u"sinistra"_s) + printed.count(u"destra"_s), 22);
}

// The program prints the letterhead, its rule and the lines under it where LibreOffice prints them (within
// 3 mm): the page's margins are the file's, the rule's room is kept between the letterhead and the greeting.
void TestRtfDamaged::letterheadPrintedWhereTheWordProcessorPrints()
{
    QTextDocument doc;
    QVERIFY(richtext::loadRtfFile(converted(u"intestazione-colonne"_s), &doc));
    testing::TestDrive drive;  // the program's shell opens the PDF file it prints
    const QString folder = m_dir.filePath(u"stampa-nostra"_s);
    platform::Printer::setBackendFactory([folder] { return platform::makePdfFileBackend(folder); });
    richtext::DrawRichText(richtext::LayoutRichText(&doc));
    platform::Printer::instance().EndDoc();
    platform::PrintRecording::install();
    platform::Shell::Script::take();
    const QStringList files = QDir(folder).entryList({u"*.pdf"_s}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY(m_dir.convert({converted(u"intestazione-colonne"_s)}, u"pdf"_s, m_dir.filePath(u"stampa-loro"_s)));
    const QList<PlacedWord> ours = placedWords(QDir(folder).filePath(files[0]));
    const QList<PlacedWord> theirs = placedWords(m_dir.filePath(u"stampa-loro/intestazione-colonne.pdf"_s));
    QVERIFY(theirs.size() > 40);
    constexpr double Tolerance = 3 / 25.4 * 72;  // 3 mm in points
    int compared = 0;
    for (const PlacedWord& w : theirs) {
        if (w.text == u"Sinistra")
            break;  // the section in two columns, balanced as each lays it out
        const bool found = std::any_of(ours.begin(), ours.end(), [&](const PlacedWord& o) {
            return o.text == w.text && o.page == w.page && qAbs(o.x - w.x) <= Tolerance && qAbs(o.y - w.y) <= Tolerance;
        });
        QVERIFY2(found, qPrintable(u"%1 at %2, %3"_s.arg(w.text).arg(w.x).arg(w.y)));
        ++compared;
    }
    QVERIFY(compared >= 8);
}

QTEST_MAIN(TestRtfDamaged)
#include "tst_rtf_damaged.moc"
