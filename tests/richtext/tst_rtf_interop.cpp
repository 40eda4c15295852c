// The RTF reader and writer against a real word processor: LibreOffice, run headless from scripts/setup's
// packages. What we write it reads as we meant, and what it writes we read with its formatting.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>
#include <QXmlStreamReader>

#include "RtfDescribe.h"
#include "richtext/Rtf.h"
#include "support/PeerPrograms.h"

using namespace Qt::StringLiterals;

namespace {

QTextCharFormat bold()
{
    QTextCharFormat f;
    f.setFontWeight(QFont::Bold);
    return f;
}

// A letter with a bit of everything the writer writes.
void buildLetter(QTextDocument* doc)
{
    QTextCursor c(doc);
    QTextBlockFormat centre;
    centre.setAlignment(Qt::AlignHCenter);
    // A new QTextDocument already has one empty block, so the title formats that block in place.
    // An insertBlock here would leave an empty paragraph above the title.
    c.setBlockFormat(centre);
    c.insertText(u"Lettera di prova"_s, bold());
    // Both formats are passed explicitly because a bare insertBlock() carries on the formats at
    // the cursor: this paragraph would come out centred and bold like the title.
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    c.insertText(u"Testo "_s);
    c.insertText(u"grassetto"_s, bold());
    QTextCharFormat f;
    f.setFontItalic(true);
    c.insertText(u" corsivo"_s, f);
    // A fresh format drops the italic of the run before. Each insertText with a format uses
    // exactly that format, so whatever is left set here would show in the next run.
    f = QTextCharFormat();
    f.setFontUnderline(true);
    f.setFontStrikeOut(true);
    f.setForeground(QColor(Qt::red));
    f.setFontFamilies({u"Liberation Mono"_s});
    f.setFontPointSize(16);
    c.insertText(u" sottolineato"_s, f);
    // This run mixes what RTF has to escape: braces and backslashes, which are its own syntax,
    // characters beyond ASCII, and an emoji that takes two UTF-16 units. The doubled backslashes
    // are C++ escapes; the document holds single ones.
    c.insertText(u", perché è così: € 100, “ok” – Ω ✓ 😀 {graffe} \\barre\\ e\ttab."_s, QTextCharFormat());
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.insertBlock(right, QTextCharFormat());
    // The line separator stays inside the block, so this is one paragraph of two lines.
    // ourRtfConvertsToTheSameText splits at it to get the two lines of the text file.
    c.insertText(u"A destra"_s + QChar(QChar::LineSeparator) + u"su due righe"_s);
    QTextBlockFormat justify;
    justify.setAlignment(Qt::AlignJustify);
    justify.setLeftMargin(48);
    justify.setRightMargin(24);
    c.insertBlock(justify, QTextCharFormat());
    c.insertText(u"Giustificato e rientrato, abbastanza lungo da andare a capo almeno una volta sulla pagina."_s);
    // This block stays empty, since the loop below inserts its own block before each item. The
    // letter thus also carries an empty paragraph, which has to survive as an empty line.
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    QTextListFormat numbers;
    numbers.setStyle(QTextListFormat::ListDecimal);
    for (const QString& item : {u"uno"_s, u"due"_s}) {
        // The plain block format also takes the new block out of any list. A block that inherited
        // its format would already be an item of the list before it.
        c.insertBlock(QTextBlockFormat(), QTextCharFormat());
        c.insertText(item);
        // "uno" follows the empty paragraph, finds no list and creates one; "due" finds the list
        // of "uno" and joins it. Calling createList for both would give two lists of one item.
        if (QTextList* list = c.block().previous().textList())
            list->add(c.block());
        else
            c.createList(bullets);
    }
    for (const QString& item : {u"primo"_s, u"secondo"_s, u"terzo"_s}) {
        c.insertBlock(QTextBlockFormat(), QTextCharFormat());
        c.insertText(item);
        QTextList* list = c.block().previous().textList();
        // "primo" comes right after the bullet "due", so having a list before it is not enough:
        // without the style check the numbered items would join the bullets. "secondo" and "terzo"
        // then find the decimal list and join it.
        if (list && list->format().style() == QTextListFormat::ListDecimal)
            list->add(c.block());
        else
            c.createList(numbers);
    }
    // A second numbered list right after the first: it counts from 1 again.
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    c.insertText(u"altro primo"_s);
    // The list is created without looking at the block before, which belongs to a list of the same
    // format. The two lists differ only in being separate objects, so a writer or reader that
    // merged them would number "altro primo" 4 instead of 1.
    QTextList* other = c.createList(numbers);
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    c.insertText(u"altro secondo"_s);
    other->add(c.block());
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    c.insertText(u"Fine."_s);
}

// A logo of 40 x 30 pixels in three colours.
QImage logo()
{
    QImage image(40, 30, QImage::Format_RGB32);
    // A red strip 10 pixels wide runs down the left; the rest is blue in the top 15 rows and white
    // below. No mirroring or turning leaves the picture the same, so a comparison of pixels also
    // catches a flipped image.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, x < 10 ? qRgb(200, 0, 0) : y < 15 ? qRgb(0, 0, 160) : qRgb(255, 255, 255));
    return image;
}

// A letter with the logo centred above its text, as RTF with the logo shown 2 x 1.5 cm (1134 x 851 twips).
QByteArray letterWithLogo()
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo().save(&buffer, "PNG");
    // The space after \pichgoal851 ends the control word and must stay. The hex of a PNG starts
    // with the digits 89, which would otherwise be read as part of the height.
    return "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\qc{\\pict\\pngblip\\picw40\\pich30\\picwgoal1134"
           "\\pichgoal851 "_ba +
           png.toHex() + "}\\par\\pard Testo sotto il logo.\\par}";
}

// What LibreOffice shows of a document it opened, from the flat ODT it saves: the number of pictures and of
// page breaks, and the text of the page header and footer, of the text frames and of the table cells.
struct Shown {
    int pictures = 0;
    // Counted from the paragraph styles that ask for a page break before them, not from the
    // paragraphs: a style shared by several paragraphs adds one.
    int pageBreaks = 0;
    QStringList header, footer, frames, cells;

    // Compares the lists item by item, so the order of the paragraphs and any empty ones count
    // too.
    bool operator==(const Shown&) const = default;
};

// QCOMPARE finds this overload through the argument's namespace and prints both values with it
// when they differ. QTest::toString allocates the text and the test framework frees it, so the
// result must not point to a local buffer.
char* toString(const Shown& s)
{
    // The four texts go into a single arg call, which fills their places in one pass. In chained
    // calls a "%1" inside a paragraph's text would be taken for a place to fill.
    return QTest::toString(u"%1 pictures, %2 page breaks, header %3, footer %4, frames %5, cells %6"_s.arg(s.pictures)
                               .arg(s.pageBreaks)
                               .arg(s.header.join(u'|'), s.footer.join(u'|'), s.frames.join(u'|'), s.cells.join(u'|')));
}

Shown shownIn(const QByteArray& fodt)
{
    Shown s;
    QXmlStreamReader xml(fodt);
    QStringList context;  // the element each paragraph is in: "header", "footer", "frame", "cell"
    QStringList paragraphs;  // the text of each paragraph open: a frame's paragraphs are in the one it is anchored to
    bool data = false;  // in a picture's data
    // The loop also stops at an XML error, and what was gathered so far is returned. Empty input,
    // such as a file bytes() could not open, gives a Shown with nothing in it.
    while (!xml.atEnd()) {
        xml.readNext();
        const QStringView name = xml.qualifiedName();
        if (xml.isStartElement()) {
            if (name == u"draw:image")
                ++s.pictures;
            else if (name == u"office:binary-data")
                data = true;
            else if (name == u"style:header")
                context.append(u"header"_s);
            else if (name == u"style:footer")
                context.append(u"footer"_s);
            else if (name == u"draw:text-box")
                context.append(u"frame"_s);
            else if (name == u"table:table-cell")
                context.append(u"cell"_s);
            else if (name == u"text:p" || name == u"text:h")
                paragraphs.append(QString());
            else if (name == u"style:paragraph-properties" &&
                     xml.attributes().value(u"fo:break-before"_s) == u"page")
                ++s.pageBreaks;
        } else if (xml.isCharacters() && !xml.isWhitespace() && !paragraphs.isEmpty() && !data) {
            // Text goes to the innermost open paragraph and is appended, as one paragraph can
            // arrive in several pieces, for example around a span. Without the data flag, the
            // encoded bytes of a picture anchored in a paragraph would end up in its text.
            paragraphs.last() += xml.text();
        } else if (xml.isEndElement()) {
            if (name == u"office:binary-data")
                data = false;
            else if (name == u"style:header" || name == u"style:footer" || name == u"draw:text-box" || name == u"table:table-cell")
                context.removeLast();
            else if ((name == u"text:p" || name == u"text:h") && !paragraphs.isEmpty()) {
                // Taken off the stack before the context is looked at, so that body paragraphs are
                // removed too. For a frame anchored in the body, the inner paragraph ends while
                // the context is "frame" and is kept; the outer one ends after the frame has
                // closed, with no context, and is dropped.
                const QString paragraph = paragraphs.takeLast();
                if (context.isEmpty())
                    continue;
                // The innermost context decides, so a table cell inside a page header counts as a
                // cell. Only four words are ever put in the context, which leaves the cells for
                // the last branch.
                QStringList& to = context.last() == u"header"_s ? s.header
                                  : context.last() == u"footer"_s ? s.footer
                                  : context.last() == u"frame"_s  ? s.frames
                                                                   : s.cells;
                to.append(paragraph);
            }
        }
    }
    return s;
}

}  // namespace

// Checks RTF by sending files through LibreOffice and comparing what comes back. The tests share
// one folder but each uses its own file and subfolder names, so they do not depend on their order.
// A converted file keeps its base name, so it goes to a subfolder where it cannot replace its
// source.
class TestRtfInterop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void ourRtfConvertsToTheSameText();
    void ourRtfComesBackFromLibreOfficeAsItWas();
    void libreOfficeRtfReadsWithItsFormatting();
    void pictureGoesBothWays();
    void wordProcessorLettersSurviveOurSave();

private:
    QByteArray bytes(const QString& path);

    testing::SofficeFolder m_dir;  // what the tests hand to LibreOffice
};

void TestRtfInterop::initTestCase()
{
    // Qt Test runs initTestCase first and skips the other tests if it fails, so a missing
    // LibreOffice is reported once, with its remedy, and not as a failed conversion in each test.
    QVERIFY2(!QStandardPaths::findExecutable(u"soffice"_s).isEmpty(),
             "soffice is missing: scripts/setup installs libreoffice-writer-nogui");
    QVERIFY(m_dir.isValid());
}

QByteArray TestRtfInterop::bytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, just as an empty file does, so callers
    // have to check the content themselves.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestRtfInterop::ourRtfConvertsToTheSameText()
{
    QTextDocument doc;
    buildLetter(&doc);
    const QString source = m_dir.filePath(u"nostro.rtf"_s);
    QVERIFY(richtext::saveRtfFile(source, &doc));
    const QString out = m_dir.filePath(u"testo"_s);
    QVERIFY(m_dir.convert({source}, u"txt:Text (encoded):UTF8"_s, out));
    QString text = QString::fromUtf8(bytes(out + u"/nostro.txt"_s));
    QVERIFY(!text.isEmpty());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(u"\r\n"_s, u"\n"_s);
    // One line end is removed, the one that closes the last paragraph; split would otherwise add
    // an empty line at the end. Removing more would hide empty paragraphs there.
    if (text.endsWith(u'\n'))
        text.chop(1);
    const QStringList theirs = text.split(u'\n');

    // Our lines: each paragraph, a line break inside one starts a line too; the first line of a list item
    // carries the label LibreOffice puts in front: a bullet, or the item's number and a dot.
    QStringList ours;
    QStringList labels;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QStringList lines = b.text().split(QChar(QChar::LineSeparator));
        for (int i = 0; i < lines.size(); ++i) {
            ours << lines[i];
            QString label;
            // Only the first line of an item has a label. itemNumber counts from 0, so "terzo" is
            // 2 and gets "3.", while "altro primo" is 0 in its own list and gets "1.".
            if (const QTextList* list = b.textList(); list && i == 0)
                label = list->format().style() == QTextListFormat::ListDisc ? u"•"_s
                                                                            : u"%1."_s.arg(list->itemNumber(b) + 1);
            labels << label;
        }
    }
    // Must come before the loop, which reads theirs with the indexes of ours.
    QCOMPARE(theirs.size(), ours.size());
    static const QRegularExpression labelled(u"^\\s*(•|[0-9]+\\.)\\s*"_s);
    for (qsizetype i = 0; i < ours.size(); ++i) {
        QString line = theirs[i];
        if (!labels[i].isEmpty()) {
            const QRegularExpressionMatch m = labelled.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line));
            QCOMPARE(m.captured(1), labels[i]);
            // The whole match is removed, label and the spaces around it, so " 2. secondo" leaves
            // "secondo". Lines with no expected label are compared untouched, so a stray label
            // there makes the test fail.
            line.remove(0, m.capturedLength());
        }
        QCOMPARE(line, ours[i]);
    }
}

void TestRtfInterop::ourRtfComesBackFromLibreOfficeAsItWas()
{
    QTextDocument doc;
    buildLetter(&doc);
    const QString source = m_dir.filePath(u"andata.rtf"_s);
    QVERIFY(richtext::saveRtfFile(source, &doc));
    const QString out = m_dir.filePath(u"ritorno"_s);
    QVERIFY(m_dir.convert({source}, u"rtf"_s, out));
    QTextDocument back;
    QString error;
    QVERIFY2(richtext::loadRtfFile(out + u"/andata.rtf"_s, &back, &error), qPrintable(error));
    // Fonts, sizes, styles, colours, alignment, indents and both lists, as they were.
    QCOMPARE(testing::describe(&back), testing::describe(&doc));
}

void TestRtfInterop::libreOfficeRtfReadsWithItsFormatting()
{
    const QString html = m_dir.filePath(u"fonte.html"_s);
    QFile f(html);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"(<html><head><meta charset="utf-8"></head><body>
<p align="center"><b>Intestazione</b></p>
<p>Parole <b>forti</b>, <i>inclinate</i>, <u>sottolineate</u>, <s>cancellate</s> e <font color="#0000ff">blu</font>.</p>
<p align="right">A destra</p>
<p align="justify">Giustificato: città, € 5, “sì” – Ω</p>
<ul><li>mela</li><li>pera</li></ul>
<ol><li>primo</li><li>secondo</li></ol>
<p>Chiusura</p>
</body></html>)");
    // Closing writes out what is still buffered; LibreOffice is another process and reads the file
    // from disk.
    f.close();
    const QString out = m_dir.filePath(u"da-html"_s);
    // The input filter makes LibreOffice open the page as an ordinary text document, not as a web
    // page.
    QVERIFY(m_dir.convert({html}, u"rtf"_s, out, {u"--infilter=HTML (StarWriter)"_s}));
    QTextDocument doc;
    QString error;
    QVERIFY2(richtext::loadRtfFile(out + u"/fonte.rtf"_s, &doc, &error), qPrintable(error));

    // The bullets and numbers must not show up here: labels belong to the list format, not to the
    // paragraph's text.
    QCOMPARE(richtext::plainText(&doc),
             u"Intestazione\r\nParole forti, inclinate, sottolineate, cancellate e blu.\r\nA destra\r\n"
             "Giustificato: città, € 5, “sì” – Ω\r\nmela\r\npera\r\nprimo\r\nsecondo\r\nChiusura"_s);
    const auto at = [&doc](const QString& word) { return testing::insideWord(doc, word); };
    QVERIFY(at(u"Intestazione"_s).charFormat().fontWeight() >= QFont::Bold);
    QVERIFY(at(u"Intestazione"_s).blockFormat().alignment() & Qt::AlignHCenter);
    QVERIFY(at(u"forti"_s).charFormat().fontWeight() >= QFont::Bold);
    // "Parole" is in the same paragraph as "forti", so this shows that the bold does not spread to
    // its neighbours. A run with no weight of its own reports Normal, which is below DemiBold.
    QVERIFY(at(u"Parole"_s).charFormat().fontWeight() < QFont::DemiBold);
    QVERIFY(at(u"inclinate"_s).charFormat().fontItalic());
    QVERIFY(at(u"sottolineate"_s).charFormat().fontUnderline());
    QVERIFY(at(u"cancellate"_s).charFormat().fontStrikeOut());
    QCOMPARE(at(u"blu"_s).charFormat().foreground().color(), QColor(Qt::blue));
    QVERIFY(at(u"A destra"_s).blockFormat().alignment() & Qt::AlignRight);
    QVERIFY(at(u"Giustificato"_s).blockFormat().alignment() & Qt::AlignJustify);
    for (const QString& item : {u"mela"_s, u"pera"_s}) {
        const QTextList* list = at(item).block().textList();
        QVERIFY(list);
        QCOMPARE(list->format().style(), QTextListFormat::ListDisc);
    }
    const QTextList* numbered = at(u"secondo"_s).block().textList();
    QVERIFY(numbered);
    QCOMPARE(numbered->format().style(), QTextListFormat::ListDecimal);
    QCOMPARE(numbered->itemNumber(at(u"secondo"_s).block()), 1);
    // The same object, not just an equal format: both items belong to one list. If each had its
    // own list, "secondo" would also be number 0 above.
    QCOMPARE(numbered, at(u"primo"_s).block().textList());
    QVERIFY(!at(u"Chiusura"_s).block().textList());
}

// Our RTF with a logo: LibreOffice shows the logo (its PDF holds it) and writes an RTF of its own with it, which
// we read back with the logo as it was, at its size.
void TestRtfInterop::pictureGoesBothWays()
{
    QTextDocument doc;
    QVERIFY(richtext::readRtf(letterWithLogo(), &doc));
    const QString source = m_dir.filePath(u"logo.rtf"_s);
    QVERIFY(richtext::saveRtfFile(source, &doc));

    const QString pdfFolder = m_dir.filePath(u"logo-pdf"_s);
    QVERIFY(m_dir.convert({source}, u"pdf"_s, pdfFolder));
    const auto images = testing::pdfImages(pdfFolder + u"/logo.pdf"_s);
    // No result means the tool could not run, which is different from a PDF without pictures. It
    // has to be ruled out before images is dereferenced.
    QVERIFY2(images, "pdfimages (poppler-utils) is missing or failed: run scripts/setup");
    QCOMPARE(images->size(), 1);
    // Both sides are brought to RGB32 because images in different pixel formats can differ even
    // when they look the same.
    QCOMPARE(images->at(0).image.convertToFormat(QImage::Format_RGB32), logo());

    const QString rtfFolder = m_dir.filePath(u"logo-rtf"_s);
    QVERIFY(m_dir.convert({source}, u"rtf"_s, rtfFolder));
    QTextDocument back;
    QString error;
    QVERIFY2(richtext::loadRtfFile(rtfFolder + u"/logo.rtf"_s, &back, &error), qPrintable(error));
    // A picture in the text is one character, U+FFFC, so the logo's paragraph is just that
    // character. The same character serves below to find the picture's format.
    QCOMPARE(richtext::plainText(&back), u"\uFFFC\r\nTesto sotto il logo."_s);
    const QTextCursor at = testing::insideWord(back, u"\uFFFC"_s);
    QVERIFY(at.charFormat().isImageFormat());
    QVERIFY(at.blockFormat().alignment() & Qt::AlignHCenter);
    // The sizes are in pixels of 15 twips (1440 to the inch, 96 pixels to the inch): 1134 twips
    // are 75.6 pixels and 851 are about 56.7.
    const QTextImageFormat f = at.charFormat().toImageFormat();
    // LibreOffice keeps lengths in hundredths of a millimetre: within a pixel.
    QVERIFY2(qAbs(f.width() - 1134 / 15.0) < 1 && qAbs(f.height() - 851 / 15.0) < 1,
             qPrintable(u"%1 x %2"_s.arg(f.width()).arg(f.height())));
    // The stored picture is still 40 x 30 pixels, whatever size it is shown at, so it can be
    // compared with the logo pixel by pixel.
    QCOMPARE(richtext::pictureImage(&back, f).convertToFormat(QImage::Format_RGB32), logo());
}

// The letters of a word processor, read and saved by us with no edit, open in it as its own files do: the
// same pictures, page header and footer, frames, table cells and page breaks.
void TestRtfInterop::wordProcessorLettersSurviveOurSave()
{
    const QStringList letters{u"carta-intestata"_s, u"logo-paragrafo"_s, u"mittente-cornice"_s,
                              u"tabella-importi"_s, u"due-pagine"_s,      u"foto"_s};
    const QString fixtures = QStringLiteral(BRIVOLA_RTF_FIXTURES "/wordprocessor/");
    QStringList originals, ours;
    for (const QString& name : letters) {
        QTextDocument doc;
        QString error;
        QVERIFY2(richtext::loadRtfFile(fixtures + name + u".rtf"_s, &doc, &error), qPrintable(error));
        ours << m_dir.filePath(u"nostri/"_s + name + u".rtf"_s);
        QVERIFY(QDir().mkpath(m_dir.filePath(u"nostri"_s)));
        QVERIFY(richtext::saveRtfFile(ours.last(), &doc, &error));
        originals << fixtures + name + u".rtf"_s;
    }
    // Originals and our copies have the same base names, so each set needs its own output folder,
    // or the second conversion would replace the first. Both go through the same conversion, so
    // what LibreOffice itself changes is the same on both sides.
    QVERIFY(m_dir.convert(originals, u"fodt"_s, m_dir.filePath(u"loro"_s)));
    QVERIFY(m_dir.convert(ours, u"fodt"_s, m_dir.filePath(u"dai-nostri"_s)));
    for (const QString& name : letters) {
        const Shown theirs = shownIn(bytes(m_dir.filePath(u"loro/"_s + name + u".fodt"_s)));
        const Shown back = shownIn(bytes(m_dir.filePath(u"dai-nostri/"_s + name + u".fodt"_s)));
        QCOMPARE(back, theirs);
    }
    // What each holds, so that the comparison is not between two empty letters.
    const auto shown = [&](const QString& name) { return shownIn(bytes(m_dir.filePath(u"dai-nostri/"_s + name + u".fodt"_s))); };
    // These values are read from our copies; the loop above has already shown that the originals
    // give the same. They also catch a conversion that left no files, where both sides would be
    // empty and therefore equal.
    QCOMPARE(shown(u"carta-intestata"_s).pictures, 1);
    QCOMPARE(shown(u"carta-intestata"_s).header, (QStringList{u"Studio Rossi e Associati"_s, u"Consulenza del lavoro"_s}));
    QCOMPARE(shown(u"carta-intestata"_s).footer, QStringList{u"Via Roma 1, 00100 Roma – P. IVA 01234567890"_s});
    QCOMPARE(shown(u"logo-paragrafo"_s).pictures, 1);
    QCOMPARE(shown(u"mittente-cornice"_s).frames, (QStringList{u"Mario Verdi"_s, u"Via Garibaldi 12"_s, u"20100 Milano"_s}));
    QCOMPARE(shown(u"tabella-importi"_s).cells, (QStringList{u"Voce"_s, u"Importo"_s, u"Canone annuo"_s, u"1.200,00"_s,
                                                             u"Assistenza"_s, u"350,50"_s, u"Cliente"_s, u"$$$003$$$"_s}));
    QCOMPARE(shown(u"due-pagine"_s).pageBreaks, 1);
    QCOMPARE(shown(u"foto"_s).pictures, 1);
}

QTEST_MAIN(TestRtfInterop)
#include "tst_rtf_interop.moc"
