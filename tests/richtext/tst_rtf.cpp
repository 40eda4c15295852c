// The RTF reader and writer: documents that survive writing and reading, RTF as word processors write it,
// malformed input, the files and the plain-text positions.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <functional>

#include "RtfDescribe.h"
#include "richtext/Rtf.h"
#include "support/TestSupport.h"

using namespace Qt::StringLiterals;

namespace {

using Build = std::function<void(QTextCursor&)>;

// The macro has to be a string literal, because the compiler joins it with the "/" beside it; the
// name is then added as given, subfolder included, as in "wordprocessor/foto.rtf".
QString fixture(const QString& name) { return QStringLiteral(BRIVOLA_RTF_FIXTURES "/") + name; }

// A fixture that cannot be opened stops the whole test program through qFatal, so a missing file
// is not taken for an empty document and then compared. The functions that fill data rows call it
// as well as the tests themselves.
QByteArray fixtureBytes(const QString& name)
{
    QFile f(fixture(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

// Sets the weight and nothing else. The format can therefore be merged with the ones below without
// overwriting their properties, and testing::describeFormat takes whatever is unset from the
// document's default font.
QTextCharFormat bold()
{
    QTextCharFormat f;
    f.setFontWeight(QFont::Bold);
    return f;
}

QTextCharFormat italic()
{
    QTextCharFormat f;
    f.setFontItalic(true);
    return f;
}

// Sets the underline style property, the one testing::describeFormat looks for before it falls
// back on the default font.
QTextCharFormat underline()
{
    QTextCharFormat f;
    f.setFontUnderline(true);
    return f;
}

QTextCharFormat strike()
{
    QTextCharFormat f;
    f.setFontStrikeOut(true);
    return f;
}

// An explicit colour, black included, differs from having none: the writer gives black an entry in
// the colour table, while text without a foreground brush gets \cf0.
QTextCharFormat colour(Qt::GlobalColor c)
{
    QTextCharFormat f;
    f.setForeground(QColor(c));
    return f;
}

// Stored as a list of one family, since testing::describeFormat reads the first entry of the
// family list.
QTextCharFormat family(const QString& name)
{
    QTextCharFormat f;
    f.setFontFamilies({name});
    return f;
}

// RTF counts sizes in half points, so a value such as 10.5 survives as \fs21; a finer fraction
// would have no exact form there.
QTextCharFormat points(double size)
{
    QTextCharFormat f;
    f.setFontPointSize(size);
    return f;
}

// Adds a paragraph with exactly this alignment and plain text. Both formats are passed explicitly,
// because otherwise a new block and its text would take over those at the cursor.
void paragraph(QTextCursor& c, const QString& text, Qt::Alignment align = Qt::AlignLeft)
{
    QTextBlockFormat bf;
    bf.setAlignment(align);
    // A document always holds one block. While it is empty, alone and the cursor is at its start,
    // it is reused, so that the first call does not leave an empty paragraph in front; in any
    // other case a new block is inserted.
    if (!c.atStart() || !c.block().text().isEmpty() || c.block().next().isValid())
        c.insertBlock(bf, QTextCharFormat());  // a new paragraph, in no list
    else
        c.setBlockFormat(bf);
    // The empty format keeps the style of the preceding text, bold for example, from running on
    // into this paragraph.
    c.insertText(text, QTextCharFormat());
}

// Paragraphs in a list of that style, as the editor's bullet key makes them.
void listItems(QTextCursor& c, QTextListFormat::Style style, const QStringList& items, int indent = 1)
{
    // Null until the first item has its paragraph, since createList makes a list out of the block
    // the cursor is in. A call starts a new list each time, so two calls in a row give two lists
    // that number separately.
    QTextList* list = nullptr;
    for (const QString& item : items) {
        paragraph(c, item);
        if (list) {
            // Joining the same list object is what makes the numbers run on; a second createList
            // would start at 1 again.
            list->add(c.block());
        } else {
            // The style and indent go in when the list is created, and the later items share them
            // through the list.
            QTextListFormat lf;
            lf.setStyle(style);
            lf.setIndent(indent);
            list = c.createList(lf);
        }
    }
}

// The first paragraph's text in plain characters, paragraph ends as CR LF.
QString plain(const QByteArray& rtf)
{
    QTextDocument doc;
    // A refusal gives a text no row expects, because an empty string is a valid result: "{\rtf1}"
    // reads as a document without text.
    if (!richtext::readRtf(rtf, &doc))
        return u"<not read>"_s;
    return richtext::plainText(&doc);
}

// A small picture of four colours, so that a picture read back can be told from another.
QImage logo()
{
    // Four by three, so that swapped width and height would show, and without an alpha channel, so
    // that a picture read back can be compared once converted to this same format.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(3, 0, qRgb(0, 0, 255));
    image.setPixel(1, 2, qRgb(0, 128, 0));
    return image;
}

// The picture as a file in memory. Quality 100 keeps the JPEG loss low, though JPEG pixels are
// still not compared with the original. The row of a PNG labelled as JPEG calls this twice and
// counts on equal bytes.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 100);
    return bytes;
}

// The bytes in hexadecimal as word processors write them: lines of 128 digits.
QByteArray hexLines(const QByteArray& bytes)
{
    // Two digits per byte, so a line of 128 digits holds 64 bytes of the picture.
    QByteArray hex = bytes.toHex();
    // The step is 128 digits plus the two characters just inserted. With 300 digits the breaks go
    // in at 128 and 258. Exactly 128 digits get no break, so the text never ends in one; the
    // picture test relies on that when it looks for the digits followed directly by a closing
    // brace.
    for (qsizetype at = 128; at < hex.size(); at += 130)
        hex.insert(at, "\r\n");
    return hex;
}

// The one character by which a text document stands for an inline object. In the plain text a
// picture and a group kept as read both appear as this mark, so rows with either expect it.
const QString ObjectMark(QChar(QChar::ObjectReplacementCharacter));

// A PNG file of its chunks, each with its CRC.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    // The CRC that PNG asks for: it starts with all bits set and is inverted at the end.
    quint32 crc = 0xFFFFFFFFu;
    // The checksum covers the chunk's type and data but not its length field.
    for (const char c : type + data) {
        // Without the cast a byte above 0x7F would be sign-extended where char is signed, and
        // would flip the upper bits of the checksum too.
        crc ^= quint8(c);
        // One bit at a time: 0 - (crc & 1) is all ones when the lowest bit is set and zero
        // otherwise, so the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    // PNG stores its numbers with the highest byte first, whatever the order of the machine: 4000
    // becomes 00 00 0f a0.
    const auto be = [](quint32 v) {
        const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    };
    // The length counts the data alone, so the empty IEND chunk has length 0 and still carries a
    // type and a CRC.
    return be(quint32(data.size())) + type + data + be(crc);
}

// A true PNG of 4000 x 4000 black and white pixels, all white: a few kilobytes that ask for 16 million pixels.
QByteArray hugePng()
{
    // The header chunk below repeats this size in hexadecimal, 0fa0 being 4000; the two have to
    // change together, or the picture data no longer fits the header.
    const int side = 4000;
    QByteArray ihdr = pngChunk("IHDR", QByteArray::fromHex("00000fa000000fa00100000000"));
    QByteArray raw;
    // A row is one filter byte, 0 for no filter, and then 4000 / 8 = 500 bytes of set bits, which
    // are white pixels. A side that is not a multiple of 8 would need one more byte.
    const QByteArray row = QByteArray(1, '\0') + QByteArray(side / 8, '\xff');
    for (int y = 0; y < side; ++y)
        raw += row;
    // qCompress puts four bytes with the uncompressed length in front of the zlib stream. A PNG
    // wants the bare stream, hence mid(4). The 4000 rows of 501 bytes are all alike, which is why
    // they shrink so far.
    return "\x89PNG\r\n\x1a\n"_ba + ihdr + pngChunk("IDAT", qCompress(raw, 9).mid(4)) + pngChunk("IEND", {});
}


// The pictures of a document (those in its tables and frames among them), in their order.
std::vector<QTextImageFormat> imagesOf(const QTextDocument& doc)
{
    std::vector<QTextImageFormat> out;
    // Neighbouring characters of equal format form one fragment, so two identical pictures side by
    // side are a single fragment of length 2. Counting its characters returns both.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                for (int i = 0; i < it.fragment().length(); ++i)
                    out.push_back(it.fragment().charFormat().toImageFormat());
    return out;
}

// The tables and text frames of a document: a table's size, column widths and cell borders (top, left,
// bottom, right) and spans; a frame's size, its place on the page and its text.
QString describeFrames(const QTextFrame* frame)
{
    QString s;
    // Goes depth first: a table's or frame's own line is finished before the frames inside it add
    // theirs. A document without tables or frames gives an empty string.
    for (const QTextFrame* child : frame->childFrames()) {
        if (const auto* t = qobject_cast<const QTextTable*>(child)) {
            s += u"table %1x%2 w="_s.arg(t->rows()).arg(t->columns());
            for (const QTextLength& l : t->format().columnWidthConstraints())
                s += u"%1 "_s.arg(l.rawValue(), 0, 'f', 2);
            for (int r = 0; r < t->rows(); ++r)
                for (int c = 0; c < t->columns(); ++c) {
                    // For a place covered by a span, cellAt returns the spanning cell, whose row
                    // and column are those of its top left corner.
                    const QTextTableCell cell = t->cellAt(r, c);
                    // Describes a merged cell once, at its own corner. With a cell spanning
                    // columns 0 and 1, the visit to column 1 finds column() == 0 and is skipped.
                    if (cell.row() != r || cell.column() != c)
                        continue;
                    // Border widths come out in logical pixels, so a line of 10 twips reads 0.67.
                    // Of the colours only the top border's is described; the other three can
                    // differ without changing this text.
                    const QTextTableCellFormat f = cell.format().toTableCellFormat();
                    s += u"(%1,%2 %3/%4/%5/%6 %7 span %8x%9)"_s.arg(r).arg(c)
                             .arg(f.topBorder(), 0, 'f', 2).arg(f.leftBorder(), 0, 'f', 2)
                             .arg(f.bottomBorder(), 0, 'f', 2).arg(f.rightBorder(), 0, 'f', 2)
                             .arg(f.topBorderBrush().color().name()).arg(cell.rowSpan()).arg(cell.columnSpan());
                }
        } else {
            // A child that is no table is a text frame. Its size prints in logical pixels and its
            // place in twips, as the file gives it: a frame 3000 twips wide at \posx6000 is
            // "200.00 ... at 6000".
            const QTextFrameFormat f = child->frameFormat();
            QTextCursor c(child->document());
            c.setPosition(child->firstPosition());
            c.setPosition(child->lastPosition(), QTextCursor::KeepAnchor);
            s += u"frame %1x%2"_s.arg(f.width().rawValue(), 0, 'f', 2).arg(f.height().rawValue(), 0, 'f', 2);
            // One of the two properties is enough for the place to be printed, and a missing one
            // then reads as 0. With neither, the "at" part is left out, which tells a frame placed
            // on the page from one that is not.
            if (f.hasProperty(richtext::FramePageX) || f.hasProperty(richtext::FramePageY))
                s += u" at %1,%2"_s.arg(f.doubleProperty(richtext::FramePageX)).arg(f.doubleProperty(richtext::FramePageY));
            // selectedText separates paragraphs with U+2029, so the expected strings hold that
            // character and not a line feed.
            s += u" \""_s + c.selectedText() + u"\""_s;
        }
        s += u"\n"_s + describeFrames(child);
    }
    return s;
}

// A header's or footer's text, read from its own document.
QString furnitureText(const QTextDocument& doc, const QString& kind)
{
    // Stops at the first entry of that kind. Each entry's rtf is a complete RTF document, which is
    // why the ordinary reader can take it.
    for (const richtext::PageFurniture& f : richtext::pageFurniture(&doc))
        if (f.kind == kind) {
            QTextDocument part;
            // Unreadable content gives a visible word, so it cannot be confused with the empty
            // result for a kind the document does not have.
            if (!richtext::readRtf(f.rtf, &part))
                return u"(illeggibile)"_s;
            return richtext::plainText(&part);
        }
    return {};
}

// Keeps the order in which pageFurniture returns the entries; the tests compare the order as well
// as the names.
QStringList furnitureKinds(const QTextDocument& doc)
{
    QStringList kinds;
    for (const richtext::PageFurniture& f : richtext::pageFurniture(&doc))
        kinds.append(f.kind);
    return kinds;
}

using Check = std::function<void(const QTextDocument&)>;

// The document holds one picture, of these pixels, as large on the page as the shape it came in.
void checkOnePicture(const QTextDocument& doc, QSize pixels, int widthTwips, int heightTwips)
{
    // QCOMPARE leaves only the function it stands in. After a failure here the caller carries on,
    // so a caller that must stop has to ask QTest::currentTestFailed().
    const auto pictures = imagesOf(doc);
    QCOMPARE(pictures.size(), size_t(1));
    // The size in pixels is that of the decoded image, and is independent of the size on the page
    // checked below.
    QCOMPARE(richtext::pictureImage(&doc, pictures.front()).size(), pixels);
    // Fifteen twips make one logical pixel, 1440 against 96 to the inch: 2266 twips are about
    // 151.07 pixels.
    QCOMPARE(pictures.front().width(), widthTwips / 15.0);
    QCOMPARE(pictures.front().height(), heightTwips / 15.0);
}

}  // namespace

// The data tables store function objects in their columns, and QTest can hold a type in a column
// only if the meta-type system knows it. The macro specialises a Qt template and so has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Build)
Q_DECLARE_METATYPE(Check)

class TestRtf : public QObject {
    Q_OBJECT

private slots:
    // QTest calls a slot whose name ends in _data first, then the slot without the suffix once for
    // each row it added. The two names have to stay in step, or the test runs without its rows.
    void survivesWriteAndRead_data();
    void survivesWriteAndRead();
    void readsTextAsWordProcessorsWriteIt_data();
    void readsTextAsWordProcessorsWriteIt();
    void readsFormats_data();
    void readsFormats();
    void readsFixturesOfWordProcessors_data();
    void readsFixturesOfWordProcessors();
    void loadsMalformedInputWithoutHarm_data();
    void loadsMalformedInputWithoutHarm();
    // This slot and the others without a _data partner run once and build their input themselves.
    void refusesWhatIsNotRtf();
    void filesLoadAndSave();
    void plainPositionsCountParagraphEndsAsTwo();
    void replacingThroughPlainPositionsKeepsFormats();
    void readsAndWritesPictures_data();
    void readsAndWritesPictures();
    void keepsPicturesItCannotShow_data();
    void keepsPicturesItCannotShow();
    void readsLettersOfAWordProcessor_data();
    void readsLettersOfAWordProcessor();
    void readsAndWritesTables_data();
    void readsAndWritesTables();
    void readsAndWritesPageBreaks_data();
    void readsAndWritesPageBreaks();
    void writesBackPageCharactersAndSectionWords_data();
    void writesBackPageCharactersAndSectionWords();
    void keepsPageHeaderAndFooter();
    void keepsTheFilesFontNumbers();
    void writesBackShapesAsRead();
    void readsAndWritesParagraphFrames();
};

void TestRtf::survivesWriteAndRead_data()
{
    // The column holds the function that builds the document, not a document, so each row works on
    // a fresh one owned by the test.
    QTest::addColumn<Build>("build");
    QTest::addColumn<QStringList>("written");  // what the RTF must hold

    // The first space after a control word ends the word and is not text. That is why \b0 is
    // followed by two spaces: one closes it and the other belongs to " fine".
    QTest::newRow("grassetto") << Build([](QTextCursor& c) {
        c.insertText(u"normale "_s);
        c.insertText(u"grassetto"_s, bold());
        c.insertText(u" fine"_s, QTextCharFormat());
    }) << QStringList{u"\\b grassetto\\b0  fine"_s};
    // Here the text after \i0 begins with a letter, so the single space is the delimiter alone and
    // reading must not add it to "dritto".
    QTest::newRow("corsivo") << Build([](QTextCursor& c) {
        c.insertText(u"corsivo"_s, italic());
        c.insertText(u"dritto"_s, QTextCharFormat());
    }) << QStringList{u"\\i corsivo\\i0 dritto"_s};
    QTest::newRow("sottolineato") << Build([](QTextCursor& c) {
        c.insertText(u"a "_s);
        c.insertText(u"sotto"_s, underline());
        c.insertText(u" b"_s, QTextCharFormat());
    }) << QStringList{u"\\ul sotto\\ulnone  b"_s};
    QTest::newRow("barrato") << Build([](QTextCursor& c) {
        c.insertText(u"barrato"_s, strike());
        c.insertText(u"."_s, QTextCharFormat());
    }) << QStringList{u"\\strike barrato\\strike0 ."_s};
    // The colour table opens with an empty entry, the automatic colour, so red, blue and black are
    // 1, 2 and 3 in order of use. Text without a colour goes back to \cf0, which keeps it apart
    // from text coloured black.
    QTest::newRow("colori") << Build([](QTextCursor& c) {
        c.insertText(u"rosso"_s, colour(Qt::red));
        c.insertText(u" blu"_s, colour(Qt::blue));
        c.insertText(u" nero"_s, colour(Qt::black));
        c.insertText(u" automatico"_s, QTextCharFormat());
    }) << QStringList{u"{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green0\\blue0;}"_s,
                      u"\\cf1 rosso\\cf2  blu\\cf3  nero\\cf0  automatico"_s};
    // Sizes are written doubled: 18 points as \fs36 and 10.5 as \fs21, so half points need no
    // fraction.
    QTest::newRow("carattere e dimensione") << Build([](QTextCursor& c) {
        c.insertText(u"Courier "_s, family(u"Courier New"_s));
        c.insertText(u"grande"_s, points(18));
        c.insertText(u" mezzo punto"_s, points(10.5));
    }) << QStringList{u"Courier New;}"_s, u"\\fs36 grande"_s, u"\\fs21  mezzo"_s};
    // The styles go into one format by merge, which works because each helper sets a single
    // property. The expected string also fixes the order: bold, italic, underline, strike, and the
    // colour right before the text.
    QTest::newRow("tutto insieme") << Build([](QTextCursor& c) {
        QTextCharFormat f = bold();
        f.merge(italic());
        f.merge(underline());
        f.merge(strike());
        f.merge(colour(Qt::darkGreen));
        f.merge(family(u"Times New Roman"_s));
        f.merge(points(14));
        c.insertText(u"tutto"_s, f);
        c.insertText(u" niente"_s, QTextCharFormat());
    }) << QStringList{u"\\b\\i\\ul\\strike\\cf1 tutto"_s};
    // Each changed paragraph opens with \pard, so the alignment of the paragraph before does not
    // carry over into it.
    QTest::newRow("allineamenti") << Build([](QTextCursor& c) {
        paragraph(c, u"sinistra"_s, Qt::AlignLeft);
        paragraph(c, u"centro"_s, Qt::AlignHCenter);
        paragraph(c, u"destra"_s, Qt::AlignRight);
        paragraph(c, u"giustificato su una riga abbastanza lunga"_s, Qt::AlignJustify);
    }) << QStringList{u"\\pard\\qc"_s, u"\\pard\\qr"_s, u"\\pard\\qj"_s};
    // In twips, 15 to the pixel: the margins 30 and 20 become 450 and 300, and the first line's
    // -10 becomes -150.
    QTest::newRow("rientri") << Build([](QTextCursor& c) {
        c.insertText(u"rientrato"_s);
        QTextBlockFormat bf;
        bf.setLeftMargin(30);
        bf.setRightMargin(20);
        bf.setTextIndent(-10);
        c.setBlockFormat(bf);
        paragraph(c, u"niente"_s);
    }) << QStringList{u"\\fi-150\\li450\\ri300"_s};
    // Spaces of 16 and 8 pixels are 240 and 120 twips. A fixed height is written negative (28 * 15
    // = 420, so -420) and a minimum one positive (24 gives 360). A proportional height uses 240ths
    // with \slmult1, so 200 percent is 480, and single spacing writes nothing.
    QTest::newRow("spazi e interlinea") << Build([](QTextCursor& c) {
        // Inserts the block with a whole new format each time, so a paragraph has just the spacing
        // given in its call and nothing from the one above.
        const auto spaced = [&c](const QString& text, double before, double after, double height, int type) {
            QTextBlockFormat bf;
            bf.setTopMargin(before);
            bf.setBottomMargin(after);
            bf.setLineHeight(height, type);
            c.insertBlock(bf);
            c.insertText(text);
        };
        c.insertText(u"prima"_s);
        spaced(u"esatta"_s, 16, 8, 28, QTextBlockFormat::FixedHeight);
        spaced(u"almeno"_s, 0, 0, 24, QTextBlockFormat::MinimumHeight);
        spaced(u"doppia"_s, 0, 0, 200, QTextBlockFormat::ProportionalHeight);
        spaced(u"semplice"_s, 0, 0, 0, QTextBlockFormat::SingleHeight);
    }) << QStringList{u"\\pard\\sb240\\sa120\\sl-420\\slmult0 esatta"_s, u"\\pard\\sl360\\slmult0 almeno"_s,
                      u"\\pard\\sl480\\slmult1 doppia"_s, u"\\pard semplice"_s};
    // The indent of one step is the document's default 40 pixels, hence \li600. The bullet is
    // given in three ways: as text in \pntext, as an old list in \pn, and through \ls1, which
    // leads by the override table to a list whose level has type 23, the bullet.
    QTest::newRow("puntato") << Build([](QTextCursor& c) {
        paragraph(c, u"prima"_s);
        listItems(c, QTextListFormat::ListDisc, {u"uno"_s, u"due"_s, u"tre"_s});
        paragraph(c, u"dopo"_s);
    }) << QStringList{u"\\fi-360\\li600{\\pntext\\f0\\'95\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'95}}\\ls1 uno"_s,
                      u"{\\*\\listtable\r\n{\\list\\listtemplateid1\\listsimple{\\listlevel\\levelnfc23"_s,
                      u"{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"_s};
    // The paragraph between belongs to no list. The item numbers in the description then check
    // that the first list counts to 3 and the second starts again at 1.
    QTest::newRow("numerato") << Build([](QTextCursor& c) {
        listItems(c, QTextListFormat::ListDecimal, {u"primo"_s, u"secondo"_s, u"terzo"_s});
        paragraph(c, u"in mezzo"_s);
        listItems(c, QTextListFormat::ListDecimal, {u"ancora uno"_s, u"ancora due"_s});
    }) << QStringList{u"{\\pntext\\f0 1.\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pndec{\\pntxta.}}"_s,
                      u"{\\pntext\\f0 3.\\tab}"_s};
    // With nothing between the two lists, their different \ls numbers are what keeps them apart.
    // Were b1 written with the number of the first list, it would read back as item 3.
    QTest::newRow("due numerati di seguito") << Build([](QTextCursor& c) {
        listItems(c, QTextListFormat::ListDecimal, {u"a1"_s, u"a2"_s});
        listItems(c, QTextListFormat::ListDecimal, {u"b1"_s, u"b2"_s});
    }) << QStringList{u"{\\pntext\\f0 1.\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pndec{\\pntxta.}}\\ls2 b1"_s};
    // The list is fetched before paragraph() moves the cursor into a block outside it. The third
    // item then joins the same list, so it is written with \ls1 again and the label 3.
    QTest::newRow("numerato interrotto") << Build([](QTextCursor& c) {
        listItems(c, QTextListFormat::ListDecimal, {u"uno"_s, u"due"_s});
        QTextList* list = c.currentList();
        paragraph(c, u"in mezzo"_s);
        paragraph(c, u"tre"_s);
        list->add(c.block());
    }) << QStringList{u"{\\pntext\\f0 3.\\tab}"_s, u"\\ls1 tre"_s};
    // Levels in the file count from 0 and indents here from 1, so the inner list's indent 2
    // becomes \ilvl1. The outer list goes on at 2 after it, since its item is added to the list
    // object kept from before.
    QTest::newRow("liste annidate") << Build([](QTextCursor& c) {
        listItems(c, QTextListFormat::ListDecimal, {u"uno"_s});
        QTextList* outer = c.currentList();
        listItems(c, QTextListFormat::ListDisc, {u"dentro"_s}, 2);
        paragraph(c, u"due"_s);
        outer->add(c.block());
    }) << QStringList{u"\\ls2\\ilvl1 dentro"_s, u"{\\pntext\\f0 2.\\tab}"_s};
    // A line separator stays inside its paragraph and is written \line, not \par. The last \tab
    // needs no space after it, because the backslash of \par already ends the word.
    QTest::newRow("tabulazioni e a capo") << Build([](QTextCursor& c) {
        c.insertText(u"a\tb"_s + QChar(QChar::LineSeparator) + u"c\t"_s);
    }) << QStringList{u"a\\tab b\\line c\\tab\\par"_s};
    // Characters that Windows-1252 has are written as a byte in hexadecimal, so the file stays
    // pure ASCII.
    QTest::newRow("accenti") << Build([](QTextCursor& c) {
        c.insertText(u"àèéìòù ÀÈÉÌÒÙ ç ñ ß ä ö ü"_s);
    }) << QStringList{u"\\'e0\\'e8\\'e9\\'ec\\'f2\\'f9 \\'c0"_s};
    // These signs lie in the range 0x80 to 0x9F, where Windows-1252 differs from Latin-1: the euro
    // is 80 and the double quotes are 93 and 94. A Latin-1 conversion would lose them.
    QTest::newRow("euro e tipografia") << Build([](QTextCursor& c) {
        c.insertText(u"€ 100, “citazione” ‘x’ – — … • ™"_s);
    }) << QStringList{u"\\'80 100, \\'93citazione\\'94"_s};
    QTest::newRow("oltre Windows-1252") << Build([](QTextCursor& c) {
        c.insertText(u"Ω ✓ 漢字 😀 fine"_s);
    }) << QStringList{u"\\u937? \\u10003? \\u28450?\\u23383? \\u-10179?\\u-8704? fine"_s};
    // Text that looks like RTF has to come back as text: braces and backslashes are escaped. The
    // text's last backslash becomes two, and the one after them belongs to \par.
    QTest::newRow("graffe e barre") << Build([](QTextCursor& c) {
        c.insertText(u"{a} \\b \\par {\\rtf1 x}\\"_s);
    }) << QStringList{u"\\{a\\} \\\\b \\\\par \\{\\\\rtf1 x\\}\\\\\\par"_s};
    // The space after \b0 matters here because digits follow: without it, \b034 would read as one
    // word with the number 34 and the digits would be lost.
    QTest::newRow("spazi e cifre dopo i codici") << Build([](QTextCursor& c) {
        c.insertText(u" x"_s);
        c.insertText(u" 12"_s, bold());
        c.insertText(u"34  "_s, QTextCharFormat());
    }) << QStringList{u"\\b  12\\b0 34  \\par"_s};
    // The no-break space and the soft hyphen exist in Windows-1252 and are written as bytes; the
    // no-break hyphen U+2011 does not, so it takes the Unicode form with a fallback.
    QTest::newRow("spazi che non si spezzano") << Build([](QTextCursor& c) {
        c.insertText(u"a"_s + QChar(0x00A0) + u"b"_s + QChar(0x00AD) + u"c"_s + QChar(0x2011) + u"d"_s);
    }) << QStringList{u"a\\'a0b\\'adc\\u8209?d"_s};
    // An empty paragraph has no run of text to carry a format, so its own character format is
    // written before its \par. Without that, the bold of the third paragraph would be lost.
    QTest::newRow("paragrafi vuoti") << Build([](QTextCursor& c) {
        c.insertText(u"testo"_s);
        c.insertBlock();
        c.insertBlock(QTextBlockFormat(), bold());
        c.insertBlock(QTextBlockFormat(), QTextCharFormat());
        c.insertText(u"altro"_s);
        c.insertBlock();
    }) << QStringList{u"testo\\par\r\n\\pard\\par\r\n\\pard\\b\\par"_s};
    // No builder step at all: the empty document still has to give a full header that the reader
    // accepts.
    QTest::newRow("documento vuoto") << Build([](QTextCursor&) {}) << QStringList{u"{\\rtf1\\ansi\\ansicpg1252\\deff0"_s};
}

void TestRtf::survivesWriteAndRead()
{
    QFETCH(Build, build);
    QFETCH(QStringList, written);
    QTextDocument original;
    QTextCursor c(&original);
    build(c);

    const QByteArray rtf = richtext::writeRtf(&original);
    // The parts are searched for anywhere in the output, and a failure prints the whole RTF.
    for (const QString& part : written)
        QVERIFY2(rtf.contains(part.toLatin1()), rtf.constData());
    // Accents and symbols have to be escaped, so the bytes do not depend on the code page under
    // which the file is opened. The cast is needed because char may be signed, which would make
    // any byte pass the comparison.
    for (char ch : rtf)
        QVERIFY2(static_cast<unsigned char>(ch) < 0x80, "the RTF holds only ASCII");

    QTextDocument read;
    QVERIFY(richtext::readRtf(rtf, &read));
    // Compares effective formats: a property left unset counts the same as one set to the
    // document's default value.
    QCOMPARE(testing::describe(&read), testing::describe(&original));
    QCOMPARE(richtext::plainText(&read), richtext::plainText(&original));
    // Written again, the document read gives the same bytes.
    QCOMPARE(richtext::writeRtf(&read), rtf);
}

void TestRtf::readsTextAsWordProcessorsWriteIt_data()
{
    // Each row gives an RTF text and the plain text it must yield, with paragraph ends as CR LF;
    // formats are checked in readsFormats.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");

    // The space after \par only ends the word, so the second paragraph starts with "m". The last
    // paragraph needs no \par of its own.
    QTest::newRow("paragrafi") << "{\\rtf1\\ansi Ciao\\par mondo}"_ba << u"Ciao\r\nmondo"_s;
    // The last \par closes its paragraph without opening another, so the text does not end in CR
    // LF.
    QTest::newRow("fine dell'ultimo paragrafo") << "{\\rtf1 a\\par\r\n}"_ba << u"a"_s;
    // Here the second \par does close an empty paragraph, which leaves one CR LF between the two.
    QTest::newRow("paragrafo vuoto in fondo") << "{\\rtf1 a\\par\\par}"_ba << u"a\r\n"_s;
    // Line ends in the file itself are layout, not text, and vanish without leaving a space.
    QTest::newRow("a capo nel file") << "{\\rtf1 a\r\nb\nc}"_ba << u"abc"_s;
    // A backslash directly before a line end counts as \par, unlike a bare line end.
    QTest::newRow("barra e a capo") << "{\\rtf1 a\\\nb}"_ba << u"a\r\nb"_s;
    // The hexadecimal digits may be in either case, as \'e9 and \'E0 show.
    QTest::newRow("esadecimali") << "{\\rtf1\\ansi\\ansicpg1252 perch\\'e9 \\'80 \\'93x\\'94\\'E0}"_ba
                                 << u"perché € “x”à"_s;
    // Raw bytes above 0x7F are decoded as Windows-1252 even where the header names \ansi but no
    // code page.
    QTest::newRow("byte a 8 bit") << "{\\rtf1\\ansi caf\xe9 \x80}"_ba << u"café €"_s;
    QTest::newRow("unicode con ripiego") << "{\\rtf1 \\u937?\\u8364\\'80 x}"_ba << u"Ω€ x"_s;
    QTest::newRow("unicode senza ripiego") << "{\\rtf1\\uc0\\u937 a}"_ba << u"Ωa"_s;
    QTest::newRow("ripiego di due") << "{\\rtf1\\uc2\\u937??b\\u937\\'3f\\'3fc}"_ba << u"ΩbΩc"_s;
    QTest::newRow("ripiego nel gruppo") << "{\\rtf1{\\uc2\\u937 xy}\\u937?z}"_ba << u"ΩΩz"_s;
    // Four characters should be skipped but the group holds one. The closing brace ends the
    // skipping, so y outside it is text.
    QTest::newRow("ripiego che il gruppo chiude") << "{\\rtf1{\\uc4\\u937 x}y}"_ba << u"Ωy"_s;
    QTest::newRow("coppia surrogata") << "{\\rtf1\\u-10179?\\u-8704?}"_ba << u"😀"_s;
    // These control symbols take no delimiting space, so the letter after each is read as text at
    // once.
    QTest::newRow("simboli") << "{\\rtf1 a\\~b\\-c\\_d}"_ba << u"a\u00A0b\u00ADc\u2011d"_s;
    // The space after each of these words is its delimiter and disappears; "y" is therefore
    // directly followed by the closing quotes.
    QTest::newRow("virgolette e trattini")
        << "{\\rtf1\\lquote x\\rquote \\ldblquote y\\rdblquote \\bullet \\endash \\emdash}"_ba
        << u"‘x’“y”•–—"_s;
    QTest::newRow("tab e riga") << "{\\rtf1 a\\tab b\\line c}"_ba << u"a\tb\r\nc"_s;  // a line break: CR LF in the plain text too
    // A page break and a section end both close the paragraph they stand in.
    QTest::newRow("pagina e sezione") << "{\\rtf1 a\\page b\\sect c}"_ba << u"a\r\nb\r\nc"_s;
    // A table: its cells are paragraphs, after the paragraph that a document holds before a table.
    QTest::newRow("tabella") << "{\\rtf1\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row c}"_ba
                             << u"\r\na\r\nb\r\nc"_s;
    // A table in a cell: its cells and its row end once, not again from the copy for readers that know no
    // nested tables.
    QTest::newRow("tabella annidata")
        << "{\\rtf1\\trowd\\cellx3000\\cellx6000\\pard\\intbl Esterna\\cell\\pard\\intbl\\itap2 Interna 1\\nestcell "
           "Interna 2\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}"
           "{\\nonesttables Interna 1\\tab Interna 2\\par}Dopo\\cell\\row Fine}"_ba
        << u"\r\nEsterna\r\n\r\nInterna 1\r\nInterna 2\r\nDopo\r\nFine"_s;
    // The fuzzer's seed: a shape's logo and its copy, two pictures kept as read, a nested table.
    QTest::newRow("immagini e tabelle") << fixtureBytes(u"immagini-e-tabelle.rtf"_s)
                                        << u"\uFFFC\r\nLogo e tabella\uFFFC\uFFFC\r\nA\r\n\r\nB1\r\nB2\r\n\r\nFine"_s;
    QTest::newRow("campi") << "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}} e "
                              "{\\field{\\fldinst PAGE}{\\fldrslt 3}}}"_ba
                           << u"link e 3"_s;  // the instructions kept with their results
    // The whole group of an unknown starred destination, its nested group too, turns into a single
    // mark, and none of its content reaches the text.
    QTest::newRow("destinazione con asterisco") << "{\\rtf1{\\*\\sconosciuta segreto{x}}visibile}"_ba
                                                << ObjectMark + u"visibile"_s;
    // The style sheet, the document information, the header and the footer leave no mark at all,
    // in contrast to the groups that do.
    QTest::newRow("destinazioni senza asterisco")
        << "{\\rtf1{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}a{\\footnote nota}{\\header h}"
           "{\\footerf f}{\\object{\\objdata 0102}{\\result r}}{\\pict\\wmetafile8 0a0b}b}"_ba
        << u"a"_s + ObjectMark + ObjectMark + ObjectMark + u"b"_s;  // footnote, object and picture kept at their places
    // The five bytes after \bin5 and its space are data, although they are braces. The sixth brace
    // closes the picture, and b is text again.
    QTest::newRow("bin") << "{\\rtf1 a{\\pict\\bin5 }}}}}}b}"_ba << u"a"_s + ObjectMark + u"b"_s;
    // The labels that writers add for readers without lists are dropped, in the old form and the
    // new; otherwise the item numbers would appear in the text.
    QTest::newRow("etichette degli elenchi") << "{\\rtf1{\\pntext 1.\\tab}uno\\par{\\listtext\\'95\\tab}due}"_ba
                                             << u"uno\r\ndue"_s;
    // Unknown words go together with their number, negative ones too. A minus with no digit after
    // it is not part of the word, hence the "-c" that remains.
    QTest::newRow("parole sconosciute") << "{\\rtf1\\foo\\bar12 a\\baz-3 b\\qux-c}"_ba << u"ab-c"_s;
    QTest::newRow("testo dopo la fine") << "{\\rtf1 a}b"_ba << u"ab"_s;  // a stray brace: what follows is read (the file is damaged)
    // Control characters are dropped whether they come escaped, raw or, like the paragraph
    // separator 8233, as Unicode; the last would otherwise split the paragraph in the document. A
    // raw tab is text.
    QTest::newRow("caratteri di controllo") << "{\\rtf1 a\\'01\x02\\u8233?b\tc}"_ba << u"ab\tc"_s;
    // Accepted as RTF with no text in it: plain() would return its "<not read>" text had the
    // reader refused it.
    QTest::newRow("vuoto") << "{\\rtf1}"_ba << QString();
}

void TestRtf::readsTextAsWordProcessorsWriteIt()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QCOMPARE(plain(rtf), text);
}

void TestRtf::readsFormats_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("described");

    // Shared by most rows. \deff0 makes Arial the font of text that names none, and with no \fs
    // the size is 12 points. The alternative name nested in the second font must not become part
    // of "Courier New". Colour 1 is red and 2 is black.
    const QByteArray tables = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern\\fcharset0 Courier "
                              "New{\\*\\falt Courier};}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue0;}"_ba;
    QTest::newRow("caratteri e loro spegnimento")
        << tables + "\\f0\\fs20 a\\b b\\b0\\i c\\i0\\ul d\\ulnone\\strike e\\strike0\\cf1 f\\cf0\\f1\\fs30 g\\plain h"
                    "\\b1\\i1\\ul1\\strike1 i\\b0\\i0\\ul0\\strike0 j\\uldb k\\ulw0 l}"_ba
        << u"{l li=0.00 ri=0.00 fi=0.00}[Arial 10]a[Arial 10 b]b[Arial 10 i]c[Arial 10 u]d[Arial 10 s]e"
           "[Arial 10 #ff0000]f[Courier New 15]g[Arial 12]h[Arial 12 b i u s]i[Arial 12]j[Arial 12 u]k[Arial 12]l\n"_s;
    // A closing brace restores the character format from before its opening one, step by step: d
    // loses the italic but keeps the bold. Black from the table is an explicit colour and is
    // described as such.
    QTest::newRow("gruppi") << tables + "a{\\b b{\\i c}d}e\\cf2 f}"_ba
                            << u"{l li=0.00 ri=0.00 fi=0.00}[Arial 12]a[Arial 12 b]b[Arial 12 b i]c[Arial 12 b]d"
                               "[Arial 12]e[Arial 12 #000000]f\n"_s;
    // Index 0, one beyond the table and a negative one all mean no colour, so c and d form one
    // run. Without a font table the family is the document's default, though the size is still
    // RTF's 12 points.
    QTest::newRow("colore automatico e fuori tabella")
        << "{\\rtf1{\\colortbl;\\red0\\green128\\blue0;}\\cf0 a\\cf1 b\\cf7 c\\cf-1 d}"_ba
        << u"{l li=0.00 ri=0.00 fi=0.00}[%1 12]a[%1 12 #008000]b[%1 12]cd\n"_s.arg(QTextDocument().defaultFont().family());
    // Paragraph properties last until \pard: the third paragraph changes its alignment but keeps
    // the indents of the second, 300 / 15 = 20 pixels and so on.
    QTest::newRow("allineamenti e rientri")
        << tables + "\\pard\\qc a\\par\\pard\\qr\\li300\\ri150\\fi-75 b\\par\\qj c\\par\\pard\\ql d}"_ba
        << u"{c li=0.00 ri=0.00 fi=0.00}[Arial 12]a\n{r li=20.00 ri=10.00 fi=-5.00}[Arial 12]b\n"
           "{j li=20.00 ri=10.00 fi=-5.00}[Arial 12]c\n{l li=0.00 ri=0.00 fi=0.00}[Arial 12]d\n"_s;
    // Paragraph properties also end with their group, so b is aligned left again without a \pard.
    QTest::newRow("proprietà di paragrafo nel gruppo")
        << tables + "{\\qc a\\par}b}"_ba
        << u"{c li=0.00 ri=0.00 fi=0.00}[Arial 12]a\n{l li=0.00 ri=0.00 fi=0.00}[Arial 12]b\n"_s;
    // The second item has no \pn group of its own and goes on with the list, as no \pard came
    // between. The \pard before "primo" ends it, and a new \pn starts the numbered one. The usual
    // \fi-360 of an item is the room for its label and reads as no first-line indent.
    QTest::newRow("elenchi vecchi: puntato e numerato")
        << tables + "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li720 uno\\par"
                    "{\\pntext\\f1\\'B7\\tab}due\\par\\pard{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pnindent0\\pnstart1\\pndec"
                    "{\\pntxta.}}\\fi-360\\li720 primo\\par{\\pntext 2.\\tab}secondo\\par\\pard fuori\\par}"_ba
        << u"{l li=48.00 ri=0.00 fi=0.00 bullet/1}[Arial 12]uno\n{l li=48.00 ri=0.00 fi=0.00 bullet/1}[Arial 12]due\n"
           "{l li=48.00 ri=0.00 fi=0.00 number/1 #1}[Arial 12]primo\n{l li=48.00 ri=0.00 fi=0.00 number/1 #2}"
           "[Arial 12]secondo\n{l li=0.00 ri=0.00 fi=0.00}[Arial 12]fuori\n"_s;
    // The path of an item is \ls to the override entry, from there by \listid to the list, and by
    // \ilvl to the level. So \ls1 is a bullet at level 0 and a number at level 1. The last item
    // names \ls2 again after an ordinary paragraph and therefore counts on to 2.
    QTest::newRow("elenchi nuovi: tabella delle liste")
        << tables + "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}"
                    "{\\levelnumbers;}}{\\listlevel\\levelnfc0{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}}"
                    "\\listid7}{\\list{\\listlevel\\levelnfc0\\levelnfcn0{\\leveltext\\'02\\'00.;}}\\listid8}}"
                    "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}"
                    "{\\listoverride\\listid8\\listoverridecount0\\ls2}}"
                    "\\pard{\\listtext\\'95\\tab}\\ls1\\ilvl0\\fi-360\\li720 a\\par"
                    "\\pard{\\listtext 1.\\tab}\\ls1\\ilvl1\\fi-360\\li1440 b\\par"
                    "\\pard{\\listtext 1.\\tab}\\ls2\\fi-360\\li720 c\\par\\pard x\\par"
                    "\\pard{\\listtext 2.\\tab}\\ls2\\fi-360\\li720 d\\par}"_ba
        << u"{l li=48.00 ri=0.00 fi=0.00 bullet/1}[Arial 12]a\n{l li=96.00 ri=0.00 fi=0.00 number/2 #1}[Arial 12]b\n"
           "{l li=48.00 ri=0.00 fi=0.00 number/1 #1}[Arial 12]c\n{l li=0.00 ri=0.00 fi=0.00}[Arial 12]x\n"
           "{l li=48.00 ri=0.00 fi=0.00 number/1 #2}[Arial 12]d\n"_s;
    // An entry of the override table may hold groups: a level given again whole, a restart.
    QTest::newRow("elenchi nuovi: sostituzioni con gruppi")
        << tables + "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}"
                    "{\\levelnumbers\\'01;}}\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7"
                    "\\listoverridecount1{\\lfolevel\\listoverrideformat{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}"
                    "{\\levelnumbers\\'01;}}}\\ls1}{\\listoverride\\listid7\\listoverridecount1"
                    "{\\lfolevel\\listoverridestartat\\levelstartat1}\\ls2}}"
                    "\\pard\\ls1\\fi-360\\li720 a\\par\\pard\\ls2\\fi-360\\li720 b\\par}"_ba
        << u"{l li=48.00 ri=0.00 fi=0.00 number/1 #1}[Arial 12]a\n{l li=48.00 ri=0.00 fi=0.00 number/1 #1}[Arial 12]b\n"_s;
    // Roman numbers and letters, and a first number other than 1: the list's own style and start.
    QTest::newRow("elenchi nuovi: romani, lettere, da 5")
        << tables + "{\\*\\listtable{\\list{\\listlevel\\levelnfc2\\levelstartat1}\\listid1}"
                    "{\\list{\\listlevel\\levelnfc3\\levelstartat5}\\listid2}}{\\*\\listoverridetable"
                    "{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}}"
                    "\\pard\\ls1\\fi-360\\li720 a\\par\\pard\\ls2\\fi-360\\li720 b\\par}"_ba
        << u"{l li=48.00 ri=0.00 fi=0.00 number/1 #1 style -7}[Arial 12]a\n"
           "{l li=48.00 ri=0.00 fi=0.00 number/1 #1 style -6 from 5}[Arial 12]b\n"_s;
    // The \b before the second \par formats an empty paragraph. The description shows it, since
    // for a block without text it uses the block's own character format.
    QTest::newRow("paragrafo vuoto in grassetto")
        << tables + "a\\par\\b\\par\\b0 c}"_ba
        << u"{l li=0.00 ri=0.00 fi=0.00}[Arial 12]a\n{l li=0.00 ri=0.00 fi=0.00}[Arial 12 b]\n"
           "{l li=0.00 ri=0.00 fi=0.00}[Arial 12]c\n"_s;
    // \sl negative exactly, positive at least, with \slmult1 in 240ths of single spacing (half of it at least);
    // \slmult alone and \sl0 leave single spacing; a negative space is none.
    QTest::newRow("spazi e interlinea")
        << tables + "\\pard\\sb240\\sa120 a\\par\\pard\\sl-420\\slmult0 b\\par\\pard\\sl360\\slmult0 c\\par"
                    "\\pard\\slmult1\\sl480 d\\par\\pard\\sl60\\slmult1 e\\par\\pard\\slmult1 f\\par"
                    "\\pard\\sl0\\sb-50 g\\par\\pard\\sb99999\\sl-99999 h\\par\\pard i}"_ba
        << u"{l li=0.00 ri=0.00 fi=0.00 sb=16.00 sa=8.00}[Arial 12]a\n{l li=0.00 ri=0.00 fi=0.00 sl==28.00}[Arial 12]b\n"
           "{l li=0.00 ri=0.00 fi=0.00 sl=>=24.00}[Arial 12]c\n{l li=0.00 ri=0.00 fi=0.00 sl=%200.00}[Arial 12]d\n"
           "{l li=0.00 ri=0.00 fi=0.00 sl=%50.00}[Arial 12]e\n{l li=0.00 ri=0.00 fi=0.00}[Arial 12]f\n"
           "{l li=0.00 ri=0.00 fi=0.00}[Arial 12]g\n{l li=0.00 ri=0.00 fi=0.00 sb=2112.00 sa=0.00 sl==2112.00}[Arial 12]h\n"
           "{l li=0.00 ri=0.00 fi=0.00}[Arial 12]i\n"_s;
    // Indents are held within 31680 twips, which is 2112 pixels, and sizes within 1638 points. A
    // size of 0 gives the default 12, and half a point is raised to 1.
    QTest::newRow("valori fuori misura")
        << tables + "\\fs99999\\li-99999\\ri99999 a\\fs0 b\\fs1 c}"_ba
        << u"{l li=-2112.00 ri=2112.00 fi=0.00}[Arial 1638]a[Arial 12]b[Arial 1]c\n"_s;
}

void TestRtf::readsFormats()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, described);
    QTextDocument doc;
    QVERIFY(richtext::readRtf(rtf, &doc));
    QCOMPARE(testing::describe(&doc), described);
}

void TestRtf::readsFixturesOfWordProcessors_data()
{
    // Names are relative to the fixture folder. The descriptions are compared as one string, so a
    // change in testing::describe has to be followed here.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("described");

    // Written by hand in the manner of each writer (its header, its tables, its way with lists, fields,
    // tables, notes, headers and pictures), and by LibreOffice itself from libreoffice/lettera.html.
    QTest::newRow("WordPad") << u"wordpad.rtf"_s
        << u""
           "{c li=0.00 ri=0.00 fi=0.00 sb=0.00 sa=13.33 sl=%115.00}[Arial 14 b]Annotazioni\n"
           "{l li=0.00 ri=0.00 fi=0.00 sb=0.00 sa=13.33 sl=%115.00}[Calibri 11]Cliente [Calibri 11 i]molto[Calibri 11] importante, [Calibri 11 u]sottolineato[Calibri 11], [Calibri 11 s]barrato[Calibri 11], [Calibri 11 #ff0000]rosso[Calibri 11], [Calibri 11 b #004dbb]blu[Calibri 11].\n"
           "{j li=0.00 ri=0.00 fi=0.00 sb=0.00 sa=13.33 sl=%115.00}[Calibri 11]Giustificato: perché la città costa € 100 – “ok”.\n"
           "{r li=0.00 ri=0.00 fi=0.00 sb=0.00 sa=13.33 sl=%115.00}[Calibri 11]a destra\n"
           "{l li=48.00 ri=0.00 fi=0.00 bullet/1 sb=0.00 sa=13.33 sl=%115.00}[Calibri 11]uno\n"
           "{l li=48.00 ri=0.00 fi=0.00 bullet/1 sb=0.00 sa=13.33 sl=%115.00}[Calibri 11]due\n"
           "{l li=48.00 ri=0.00 fi=0.00 number/1 #1 sb=0.00 sa=13.33 sl=%115.00}[Calibri 11]primo\n"
           "{l li=48.00 ri=0.00 fi=0.00 number/1 #2 sb=0.00 sa=13.33 sl=%115.00}[Calibri 11]secondo\n"
           "{l li=48.00 ri=96.00 fi=0.00 sb=0.00 sa=13.33 sl=%115.00}[Calibri 11]rientrato\tcon tab\u2028e a capo\n"
           "{l li=0.00 ri=0.00 fi=0.00 sb=0.00 sa=13.33 sl=%115.00}[Arial 10]€ Ω 😀 {graffe} \\barra\n"_s;
    // The spacing is 160 twips, or 10.67 pixels, after a paragraph, and 259 / 240 = 107.92 percent
    // between lines. A kept group is described by a digest of its bytes, so a single changed byte
    // of it in the fixture or the reader shows here.
    QTest::newRow("Word") << u"word.rtf"_s
        << u""
           "{c li=0.00 ri=0.00 fi=0.00 sb=0.00 sa=10.67 sl=%107.92}[Calibri 16 b]Spett.le Ditta\n"
           // A bookmark, a field's instruction and a footnote: kept as read, at their places.
           "{j li=0.00 ri=0.00 fi=0.00 sb=0.00 sa=10.67 sl=%107.92}[Calibri 11]Con la presente Le comunichiamo che la fornitura [Calibri 11 i]è pronta[Calibri 11]: il prezzo è di €\u00A01.200,00’IVA esclusa’.[Calibri 11 kept e29ed2c64ff6]\uFFFC[Calibri 11 kept 24bcad6eb9d1]\uFFFC[Calibri 11 u #0563c1 kept 029123ecb5f4]\uFFFC\n"
           "{l li=48.00 ri=0.00 fi=0.00 bullet/1 sb=0.00 sa=10.67 sl=%107.92}[Calibri 11]consegna entro marzo\n"
           "{l li=48.00 ri=0.00 fi=0.00 bullet/1 sb=0.00 sa=10.67 sl=%107.92}[Calibri 11 s]pagamento anticipato\n"
           "{l li=48.00 ri=0.00 fi=0.00 number/1 #1 sb=0.00 sa=10.67 sl=%107.92}[Calibri 11]primo punto\n"
           "{l li=48.00 ri=0.00 fi=0.00 number/1 #2 sb=0.00 sa=10.67 sl=%107.92}[Calibri 11 #ff0000]secondo punto\n"
           "{l li=0.00 ri=0.00 fi=0.00 sb=0.00 sa=10.67 sl=%107.92}[Calibri 11]Visitate [Calibri 11 u #0563c1]il sito[Calibri 11].\n"
           "{l li=0.00 ri=0.00 fi=0.00 cell 0,0}[Calibri 11]Articolo\n"
           "{l li=0.00 ri=0.00 fi=0.00 cell 0,1}[Calibri 11]Prezzo\n"
           // The logo: the shape's PNG, not its copy as a metafile; then a page break.
           "{l li=0.00 ri=0.00 fi=0.00 sb=0.00 sa=10.67 sl=%107.92}[Calibri 11 picture 10.00x10.00 of 1x1 c2d8058e553c]\uFFFC[Calibri 11]Distinti saluti,\n"
           "{r li=0.00 ri=37.80 fi=0.00 page sb=0.00 sa=10.67 sl=%107.92}[Calibri 10]Il Direttore – Ω\uF0B7\n"_s;
    // The runs carry an explicit black, so #000000 appears throughout and is not reduced to the
    // automatic colour. The empty third paragraph is described by its own character format.
    QTest::newRow("controllo di testo formattato") << u"controllo-legacy.rtf"_s
        << u""
           "{l li=0.00 ri=0.00 fi=0.00}[Arial 8 #000000]Nota del [Arial 8 b #000000]12/03/1999[Arial 8 #000000] - cliente [Arial 8 u #000000]puntuale\n"
           "{c li=0.00 ri=0.00 fi=0.00}[Arial 8 #0000ff]Centrato in blu\n"
           "{l li=0.00 ri=0.00 fi=0.00}[Arial 8 #000000]\n"
           "{l li=24.00 ri=0.00 fi=0.00 bullet/1}[Times New Roman 10 #000000]primo punto\n"
           "{l li=24.00 ri=0.00 fi=0.00 bullet/1}[Times New Roman 10 i #000000]secondo punto\n"
           "{l li=0.00 ri=0.00 fi=0.00}[Arial 8 #000000]Totale: L. 1.500.000\t(IVA inclusa)\n"_s;
    // The table's cells appear as ordinary lines in document order with their row and column, and
    // the paragraph after the table has no such mark.
    QTest::newRow("LibreOffice da HTML") << u"libreoffice/lettera.rtf"_s
        << u""
           "{c li=0.00 ri=0.00 fi=0.00 sb=0.00 sa=9.33 sl=%115.00}[Liberation Sans 18 b]Lettera di prova\n"
           "{l li=0.00 ri=0.00 fi=0.00 sb=0.00 sa=9.33 sl=%115.00}[Liberation Serif 12]Testo [Liberation Serif 12 b]grassetto[Liberation Serif 12], [Liberation Serif 12 i]corsivo[Liberation Serif 12], [Liberation Serif 12 u]sottolineato[Liberation Serif 12], [Liberation Serif 12 s]barrato[Liberation Serif 12], [Liberation Serif 12 #ff0000]rosso[Liberation Serif 12] e [Liberation Mono 12]monospazio[Liberation Serif 12].\n"
           "{r li=0.00 ri=0.00 fi=0.00 sb=0.00 sa=9.33 sl=%115.00}[Liberation Serif 12]A destra\n"
           "{j li=0.00 ri=0.00 fi=0.00 sb=0.00 sa=9.33 sl=%115.00}[Liberation Serif 12]Giustificato: perché è così, città, € 100, “virgolette” – trattino — lungo… Ω ✓\n"
           "{l li=75.60 ri=37.80 fi=0.00 sb=0.00 sa=9.33 sl=%115.00}[Liberation Serif 12]Rientrato\n"
           "{l li=47.27 ri=0.00 fi=5.13 bullet/1 sl=%115.00}[Liberation Serif 12]uno\n"
           "{l li=47.27 ri=0.00 fi=5.13 bullet/1 sb=0.00 sa=9.33 sl=%115.00}[Liberation Serif 12]due\n"
           "{l li=47.27 ri=0.00 fi=5.13 number/1 #1 sl=%115.00}[Liberation Serif 12]primo\n"
           "{l li=47.27 ri=0.00 fi=5.13 number/1 #2 sl=%115.00}[Liberation Serif 12]secondo\n"
           "{l li=47.27 ri=0.00 fi=5.13 number/1 #3 sb=0.00 sa=9.33 sl=%115.00}[Liberation Serif 12]terzo\n"
           "{l li=0.00 ri=0.00 fi=0.00 cell 0,0}[Liberation Serif 12]A1\n"
           "{l li=0.00 ri=0.00 fi=0.00 cell 0,1}[Liberation Serif 12]B1\n"
           "{l li=0.00 ri=0.00 fi=0.00 cell 1,0}[Liberation Serif 12]A2\n"
           "{l li=0.00 ri=0.00 fi=0.00 cell 1,1}[Liberation Serif 12]B2\n"
           "{l li=0.00 ri=0.00 fi=0.00 sb=0.00 sa=9.33 sl=%115.00}[Liberation Serif 12]Un [Liberation Serif 12 u #000080]collegamento[Liberation Serif 12] e {graffe} \\barre\\.\n"_s;
    // Our own document, opened and saved again by LibreOffice, reads back as our writing of it does.
    QTextDocument ours;
    // Read while the rows are being made, because the expected description is worked out from this
    // document and not written down. If the reading fails, the function returns and the row is not
    // added.
    QVERIFY(richtext::readRtf(fixtureBytes(u"libreoffice/riscritto-origine.rtf"_s), &ours));
    // The description is taken here as a string, so the row does not refer to the local document
    // after the function ends.
    QTest::newRow("LibreOffice dal nostro RTF") << u"libreoffice/riscritto.rtf"_s << testing::describe(&ours);
}

void TestRtf::readsFixturesOfWordProcessors()
{
    QFETCH(QString, file);
    QFETCH(QString, described);
    QTextDocument doc;
    QVERIFY(richtext::readRtf(fixtureBytes(file), &doc));
    QCOMPARE(testing::describe(&doc), described);
}

void TestRtf::loadsMalformedInputWithoutHarm_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");  // what is read, or null when only the survival matters

    // Groups still open at the end of the input are treated as closed there, and their text is
    // kept.
    QTest::newRow("graffe non chiuse") << "{\\rtf1 abc{\\b def{\\i ghi"_ba << u"abcdefghi"_s;
    // Surplus closing braces are passed over and do not end the reading.
    QTest::newRow("graffe chiuse in più") << "{\\rtf1 a}}}}}b}"_ba << u"ab"_s;
    // The x at the bottom is too deep and is dropped, yet the braces are still counted, so the b
    // after them is read at its right level.
    QTest::newRow("10000 gruppi annidati")
        << "{\\rtf1 a"_ba + QByteArray(10000, '{') + "x" + QByteArray(10000, '}') + "b}" << u"ab"_s;
    // With the same depth but no closing braces, the x is dropped as before and nothing after it
    // comes back to a level that is read.
    QTest::newRow("10000 gruppi mai chiusi") << "{\\rtf1 a"_ba + QByteArray(10000, '{') + "x" << u"a"_s;
    // The length is far beyond the data, so the rest of the input counts as binary and is
    // consumed, without reading past its end.
    QTest::newRow("bin enorme") << "{\\rtf1 a\\bin2147483647 xyz}"_ba << u"a"_s;
    // A number too large for an integer must not wrap round to a small or negative length; the row
    // expects the same result as the largest valid one.
    QTest::newRow("bin oltre i limiti") << "{\\rtf1 a\\bin99999999999999999999 xyz}"_ba << u"a"_s;
    // A negative length takes no bytes, and the text goes on after the delimiter.
    QTest::newRow("bin negativo") << "{\\rtf1 a\\bin-5 b}"_ba << u"ab"_s;
    QTest::newRow("barra in fondo") << "{\\rtf1 a\\"_ba << u"a"_s;
    // A byte escape with one digit missing at the end of the input yields no character.
    QTest::newRow("esadecimale tronco") << "{\\rtf1 a\\'4"_ba << u"a"_s;
    // When the two characters are not hexadecimal digits, only the escape itself is dropped and
    // they remain as text.
    QTest::newRow("esadecimale non valido") << "{\\rtf1 a\\'zzb}"_ba << u"azzb"_s;
    // The word is skipped whole, however long, so none of its letters appear as text.
    QTest::newRow("parola lunghissima") << "{\\rtf1 a\\"_ba + QByteArray(100000, 'x') + " b}" << u"ab"_s;
    // Checks that the digits are consumed as one number and that b still follows; the size that
    // results is not part of the comparison.
    QTest::newRow("numero lunghissimo") << "{\\rtf1 a\\fs"_ba + QByteArray(100000, '9') + " b}" << u"ab"_s;
    QTest::newRow("unicode fuori misura") << "{\\rtf1\\u99999999?\\u-99999?\\uc255\\u65 a}"_ba << u"A"_s;
    // Font numbers that are negative or too large, colour values out of range, more list levels
    // than the nine RTF has, and a level of 99 for the paragraph: none may index outside a table,
    // and the text must remain.
    QTest::newRow("tabelle rovinate")
        << "{\\rtf1{\\fonttbl{\\f-5 ;}{\\f99999999999 X;}\\f3}{\\colortbl\\red-9\\green999;;;}"
           "{\\listtable{\\list\\listlevel\\listlevel\\listlevel\\listlevel\\listlevel\\listlevel\\listlevel"
           "\\listlevel\\listlevel\\listlevel\\listlevel\\levelnfc23\\listid1}}\\f-5\\cf3\\ls1\\ilvl99 a}"_ba
        << u"a"_s;
    // List numbers without a list table, one of them negative, leave the paragraphs readable.
    QTest::newRow("elenco senza tabella") << "{\\rtf1\\ls5 a\\par\\ls-3 b}"_ba << u"a\r\nb"_s;
    // The valid opening makes the reader go on into the random bytes; without it the input would
    // be refused at its first characters.
    QByteArray junk = "{\\rtf1 "_ba;
    // A fixed seed gives the same bytes in every run, so a failure can be repeated. The word mix
    // further down goes on drawing from the same generator, and so changes too if this loop draws
    // more or fewer numbers.
    QRandomGenerator random(20240611);
    for (int i = 0; i < 200000; ++i)
        junk += char(random.bounded(256));
    // The null text tells the test to compare no text, just the surviving and the second reading.
    QTest::newRow("byte a caso") << junk << QString();
    QByteArray words = "{\\rtf1 "_ba;
    const char* const pieces[] = {"{", "}", "\\b", "\\par", "\\pard", "\\u-10179", "\\uc9", "\\'", "\\*", "\\bin3",
                                  "\\pn", "\\ls2", "\\fonttbl", "\\colortbl;", "\\listtable", "\\cell", "x", " "};
    // Pieces are joined without separators, so "\b" followed by "x" also makes words the reader
    // does not know.
    for (int i = 0; i < 100000; ++i)
        words += pieces[random.bounded(int(std::size(pieces)))];
    QTest::newRow("parole a caso") << words << QString();

    const QDir malformed(fixture(u"malformed"_s));
    // A file put in this folder becomes a row of its own without a change here. Sorting by name
    // keeps the order of the rows the same on different file systems.
    for (const QFileInfo& f : malformed.entryInfoList({u"*.rtf"_s}, QDir::Files, QDir::Name)) {
        QFile file(f.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QTest::newRow(qPrintable(u"file "_s + f.fileName())) << file.readAll() << QString();
    }
}

void TestRtf::loadsMalformedInputWithoutHarm()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    // A guard against hanging, far above what any of these takes; speed is measured in bench/.
    QElapsedTimer clock;
    clock.start();
    QTextDocument doc;
    // The result is not checked, as a file in the folder may be refused altogether; the document
    // has to be usable in either case.
    richtext::readRtf(rtf, &doc);
    const QByteArray again = richtext::writeRtf(&doc);
    QTextDocument reread;
    // Whatever was read, the writer has to make valid RTF of it, so this reading must succeed.
    QVERIFY(richtext::readRtf(again, &reread));
    QVERIFY2(clock.elapsed() < 10000, qPrintable(u"%1 ms"_s.arg(clock.elapsed())));
    // Null and empty differ here: a row with an empty but not null text would be compared.
    if (!text.isNull())
        QCOMPARE(richtext::plainText(&doc), text);
    // Damage may cost content on the first reading, but writing and reading the result must lose
    // nothing more.
    QCOMPARE(testing::describe(&reread), testing::describe(&doc));
}

void TestRtf::refusesWhatIsNotRtf()
{
    // No bytes at all, plain text, an opening cut short, one without its brace and one with
    // another word: the reader wants "{\rtf" to be complete.
    for (const QByteArray& bytes : {QByteArray(), "Ciao"_ba, "{\\rt"_ba, "\\rtf1 a}"_ba, "{\\urtf1 a}"_ba}) {
        QTextDocument doc;
        // The text set beforehand shows that a refusal also empties the document, and does not
        // leave the old content standing as if it had been loaded.
        doc.setPlainText(u"prima"_s);
        QVERIFY(!richtext::readRtf(bytes, &doc));
        QVERIFY(doc.isEmpty());
    }
    QTextDocument doc;
    // Blanks and line ends in front of the opening brace are accepted.
    QVERIFY(richtext::readRtf("\r\n {\\rtf1 a}"_ba, &doc));
    QCOMPARE(doc.toPlainText(), u"a"_s);
}

void TestRtf::filesLoadAndSave()
{
    QTemporaryDir dir;
    // The name has no .rtf ending: neither saving nor loading goes by the extension.
    const QString path = dir.filePath(u"brv005.001"_s);
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(u"Annotazioni "_s);
    c.insertText(u"importanti"_s, bold());
    QString error;
    QVERIFY2(richtext::saveRtfFile(path, &doc, &error), qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file holds exactly the writer's bytes, with nothing added and no line ends converted.
    QCOMPARE(f.readAll(), richtext::writeRtf(&doc));

    QTextDocument loaded;
    QVERIFY(richtext::loadRtfFile(path, &loaded, &error));
    QCOMPARE(testing::describe(&loaded), testing::describe(&doc));

    // A missing file, and one that holds no RTF, load as nothing and say why.
    loaded.setPlainText(u"x"_s);
    // Cleared so that the check further down sees a message from this call and not one left by an
    // earlier one.
    error.clear();
    QVERIFY(!richtext::loadRtfFile(dir.filePath(u"manca.rtf"_s), &loaded, &error));
    QVERIFY(loaded.isEmpty());
    QVERIFY(!error.isEmpty());
    QFile text(dir.filePath(u"testo.rtf"_s));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("solo testo");
    // Closed before loading, because until then the text may still be in the file object's buffer.
    text.close();
    loaded.setPlainText(u"x"_s);
    error.clear();
    QVERIFY(!richtext::loadRtfFile(text.fileName(), &loaded, &error));
    QVERIFY(loaded.isEmpty());
    QVERIFY(!error.isEmpty());

    // A save that cannot be made says so, and leaves the file there as it was.
    QVERIFY(!richtext::saveRtfFile(dir.filePath(u"manca/brv001.001"_s), &doc, &error));
    QVERIFY(!error.isEmpty());
    // What the file at path has held since the first save, the document being unchanged; it is
    // compared with the file after the failed save.
    const QByteArray before = richtext::writeRtf(&doc);
    QTextDocument longer;
    // At least 5000 bytes once written, well above the limit of 1000 set below, so the write
    // cannot complete.
    longer.setPlainText(QString(5000, u'x'));
    error.clear();
    {
        // The inner block ends this object's life before the file is read again, so the limit
        // covers the one save that has to fail.
        testing::FileSizeLimit fullDisk(1000);
        QVERIFY(!richtext::saveRtfFile(path, &longer, &error));
    }
    QVERIFY(!error.isEmpty());
    QFile again(path);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), before);
}

void TestRtf::plainPositionsCountParagraphEndsAsTwo()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(u"ab"_s);
    c.insertBlock();
    c.insertBlock();
    c.insertText(u"cde"_s + QChar(QChar::LineSeparator) + u"f"_s);
    // The document holds a b, two paragraph ends, c d e, a line break, f and the final paragraph
    // end at positions 0 to 9. The plain text has 12 characters, as the three breaks between take
    // two each: c is at 4 in the document and at 6 here.
    const QString plain = richtext::plainText(&doc);
    QCOMPARE(plain, u"ab\r\n\r\ncde\r\nf"_s);  // the line break as well

    // Every document position maps to the plain position of the same character, and back.
    for (int pos = 0; pos < doc.characterCount(); ++pos) {
        const int p = richtext::PlainPositions(&doc).toPlain(pos);
        // Going back must be exact for each position, since callers find text in the plain string
        // and then select it in the document.
        QCOMPARE(richtext::PlainPositions(&doc).toDocument(p), pos);
        const QChar inDoc = doc.characterAt(pos);
        // characterCount includes the last paragraph's end, which the plain text leaves out. That
        // position therefore has no character to compare and maps to the length of the string.
        if (pos == doc.characterCount() - 1)
            QCOMPARE(p, int(plain.size()));  // the end of the last paragraph: the end of the text
        else if (inDoc == QChar::ParagraphSeparator || inDoc == QChar::LineSeparator)
            QCOMPARE(plain.mid(p, 2), u"\r\n"_s);
        else
            QCOMPARE(plain.at(p), inDoc);
    }
    // Between CR and LF, before the start and beyond the end.
    QCOMPARE(richtext::PlainPositions(&doc).toDocument(3), 2);
    // Plain position 5 is the LF of the second paragraph end, and it maps to the paragraph end
    // itself at 3, not to the c after it.
    QCOMPARE(richtext::PlainPositions(&doc).toDocument(5), 3);
    QCOMPARE(richtext::PlainPositions(&doc).toDocument(10), 7);  // between the CR and LF of the line break
    // The first position after the line break's LF is the f, so the rounding back does not reach
    // beyond the pair.
    QCOMPARE(richtext::PlainPositions(&doc).toDocument(11), 8);
    // Positions outside the text are held at its two ends in both directions, so a cursor set from
    // the result is always valid.
    QCOMPARE(richtext::PlainPositions(&doc).toDocument(-4), 0);
    QCOMPARE(richtext::PlainPositions(&doc).toDocument(1000), doc.characterCount() - 1);
    QCOMPARE(richtext::PlainPositions(&doc).toPlain(1000), int(plain.size()));
    QCOMPARE(richtext::PlainPositions(&doc).toPlain(-1), 0);

    // Even an empty document has one position, 0, and any plain position has to lead there.
    QTextDocument empty;
    QCOMPARE(richtext::plainText(&empty), QString());
    QCOMPARE(richtext::PlainPositions(&empty).toPlain(0), 0);
    QCOMPARE(richtext::PlainPositions(&empty).toDocument(5), 0);
}

void TestRtf::replacingThroughPlainPositionsKeepsFormats()
{
    // As the letter merge does: find the marker in the plain text, select it through the positions, and
    // replace it; the value takes the marker's format and the text around keeps its own.
    QTextDocument doc;
    QVERIFY(richtext::readRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\qc Gentile\\par\\pard "
                              "Sig. {\\b $$$002$$$} di {\\i $$$006$$$}\\par saluti}"_ba,
                              &doc));
    // In document order, with values longer and shorter than their markers of nine characters, so
    // the positions after each replacement shift.
    const QList<std::pair<QString, QString>> values = {{u"$$$002$$$"_s, u"ROSSI MARIO"_s}, {u"$$$006$$$"_s, u"MILANO"_s}};
    for (const auto& [marker, value] : values) {
        // Searched again in each round. After "ROSSI MARIO" has replaced the first marker, the
        // rest has moved by two characters, and an index from the old text would miss.
        const int at = int(richtext::plainText(&doc).indexOf(marker));
        // Neither marker opens the text, so 0 would be as wrong as the -1 of a marker not found.
        QVERIFY(at > 0);
        QTextCursor c(&doc);
        // The first marker is at 14 in the plain text, after "Gentile", CR LF and "Sig. ", but at
        // 13 in the document, where the paragraph end is one character.
        c.setPosition(richtext::PlainPositions(&doc).toDocument(at));
        c.setPosition(richtext::PlainPositions(&doc).toDocument(at + int(marker.size())), QTextCursor::KeepAnchor);
        c.insertText(value);
    }
    // The bold and the italic stay on the values alone, and the centred paragraph above is
    // untouched.
    QCOMPARE(testing::describe(&doc),
             u"{c li=0.00 ri=0.00 fi=0.00}[Arial 12]Gentile\n"
             "{l li=0.00 ri=0.00 fi=0.00}[Arial 12]Sig. [Arial 12 b]ROSSI MARIO[Arial 12] di [Arial 12 i]MILANO\n"
             "{l li=0.00 ri=0.00 fi=0.00}[Arial 12]saluti\n"_s);
}


// PNG and JPEG pictures, as word processors write them: an image of the document at the size the file asks
// for, written back as {\pict} with the bytes it came with, and read again as it was.
void TestRtf::readsAndWritesPictures_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QByteArray>("bytes");  // the picture's file
    QTest::addColumn<QSizeF>("size");       // in the document, logical pixels (15 twips)
    QTest::addColumn<QByteArray>("written");

    // The rows compare bytes with these, so the reader has to hand back the file as it came and
    // not a new encoding of the pixels.
    const QByteArray png = encoded(logo(), "PNG");
    const QByteArray jpeg = encoded(logo(), "JPEG");
    const QByteArray pngHex = hexLines(png);
    // The goal size is in twips: 600 by 450 are 40 by 30 pixels, whatever the picture's own 4 by
    // 3. The digits are broken into lines here, and the reader must pass over the breaks.
    QTest::newRow("png alla sua misura")
        << "{\\rtf1 a{\\pict\\pngblip\\picw4\\pich3\\picwgoal600\\pichgoal450\r\n"_ba + pngHex + "}b}" << png
        << QSizeF(40, 30) << "{\\pict\\pngblip\\picw4\\pich3\\picwgoal600\\pichgoal450\r\n"_ba;
    // The scale is worked into the size: half of 600 is 300 twips, or 20 pixels, and twice 450 is
    // 900, or 60. It is written back as the goal alone, with no scale.
    QTest::newRow("png in scala")
        << "{\\rtf1 a{\\pict\\picscalex50\\picscaley200\\picwgoal600\\pichgoal450\\pngblip "_ba + png.toHex() + "}b}"
        << png << QSizeF(20, 60) << "{\\pict\\pngblip\\picw4\\pich3\\picwgoal300\\pichgoal900\r\n"_ba;
    // Given as bytes after \bin: written back in hexadecimal, as the writer writes every picture.
    QTest::newRow("png in byte")
        << "{\\rtf1 a{\\pict\\pngblip\\picw4\\pich3\\picwgoal600\\pichgoal450\\bin"_ba + QByteArray::number(png.size()) +
               " " + png + "}b}"
        << png << QSizeF(40, 30) << "{\\pict\\pngblip\\picw4\\pich3\\picwgoal600\\pichgoal450\r\n"_ba;
    // Without a goal each pixel of the picture takes one logical pixel, so 4 by 3 is written as 60
    // by 45 twips. Blanks between the digits are allowed.
    QTest::newRow("png senza misura") << "{\\rtf1 a{\\pict\\pngblip "_ba + png.toHex(' ') + "}b}" << png
                                      << QSizeF(4, 3) << "\\picwgoal60\\pichgoal45\r\n"_ba;
    // Encoding a JPEG again would lose quality at each save, so its own bytes and its \jpegblip
    // mark have to come back.
    QTest::newRow("jpeg resta jpeg")
        << "{\\rtf1 a{\\pict\\jpegblip\\picw4\\pich3\\picwgoal1500\\pichgoal1125 "_ba + hexLines(jpeg) + "}b}" << jpeg
        << QSizeF(100, 75) << "{\\pict\\jpegblip\\picw4\\pich3\\picwgoal1500\\pichgoal1125\r\n"_ba;
    // A shape's picture, with the copy for readers that know no shapes: one picture.
    QTest::newRow("immagine di una forma")
        << "{\\rtf1 a{\\*\\shppict{\\pict{\\*\\picprop\\shplid1025{\\sp{\\sn shapeType}{\\sv 75}}}\\picwgoal600"
           "\\pichgoal450\\pngblip\\bliptag-1{\\*\\blipuid 0123456789abcdef}"_ba + pngHex +
               "}}{\\nonshppict{\\pict\\wmetafile8\\picwgoal600\\pichgoal450 010009000003}}b}"
        << png << QSizeF(40, 30) << "{\\pict\\pngblip\\picw4\\pich3\\picwgoal600\\pichgoal450\r\n"_ba;
    // A width beyond 31680 twips is held there. The negative height and the scale of 0 give no
    // usable size, so the height falls back on the picture's own 3 pixels, written as 45 twips.
    QTest::newRow("misure fuori scala")
        << "{\\rtf1 a{\\pict\\pngblip\\picwgoal99999999\\pichgoal-40\\picscalex99999\\picscaley0 "_ba + png.toHex() + "}b}"
        << png << QSizeF(31680 / 15.0, 3) << "\\picwgoal31680\\pichgoal45\r\n"_ba;
}

void TestRtf::readsAndWritesPictures()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QByteArray, bytes);
    QFETCH(QSizeF, size);
    QFETCH(QByteArray, written);
    QTextDocument doc;
    QVERIFY(richtext::readRtf(rtf, &doc));
    QCOMPARE(richtext::plainText(&doc), u"a"_s + ObjectMark + u"b"_s);
    // The cursor stands after the mark and before the b, where charFormat gives the format of the
    // character on its left, the picture.
    const QTextCharFormat f = testing::insideWord(doc, ObjectMark + u"b"_s).charFormat();
    QVERIFY(f.isImageFormat());
    QCOMPARE(QSizeF(f.toImageFormat().width(), f.toImageFormat().height()), size);
    // Byte for byte the file that was embedded, whether it came as digits or after \bin.
    QCOMPARE(richtext::pictureFileBytes(f), bytes);
    const QImage shown = richtext::pictureImage(&doc, f);
    QCOMPARE(shown.size(), QSize(4, 3));
    // JPEG does not keep pixels exactly, so its row checks just the size. The conversion is needed
    // because the decoder may choose another pixel format, and images of different formats do not
    // compare equal.
    if (!written.contains("jpegblip"))
        QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), logo());
    // The editor shows the picture from the document's resources.
    QCOMPARE(doc.resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name())).value<QImage>(), shown);

    const QByteArray out = richtext::writeRtf(&doc);
    QVERIFY2(out.contains(written), out.constData());
    // The closing brace after the digits shows that the data is complete and that nothing follows
    // it within the group.
    QVERIFY2(out.contains(hexLines(bytes) + "}"), out.constData());
    // The metafile copy for other readers must not come back next to the picture, or it would read
    // as a second one.
    QVERIFY(!out.contains("wmetafile"));
    QTextDocument again;
    QVERIFY(richtext::readRtf(out, &again));
    QCOMPARE(testing::describe(&again), testing::describe(&doc));
    // Writing is stable: once written by the program, the bytes do not change at the next reading
    // and saving.
    QCOMPARE(richtext::writeRtf(&again), out);
    // A copy of the document, as a letter is merged in one, keeps it.
    std::unique_ptr<QTextDocument> copy(doc.clone());
    QCOMPARE(richtext::writeRtf(copy.get()), out);
}

// Pictures of kinds the document cannot show, and pictures whose data is damaged: kept as the group the file
// holds, written back byte for byte at their place.
void TestRtf::keepsPicturesItCannotShow_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QByteArray>("group");  // kept and written back
    QTest::addColumn<QString>("text");

    const QString ab = u"a"_s + ObjectMark + u"b"_s;
    // The line breaks among the digits are part of the group and have to come back in the same
    // places.
    const QByteArray wmf = "{\\pict\\wmetafile8\\picw2117\\pich1058\\picwgoal1200\\pichgoal600 "
                           "010009000003d200000004001c00000000000400\r\n0000030108000500000009020000\r\n}"_ba;
    QTest::newRow("metafile") << "{\\rtf1 a"_ba + wmf + "b}" << wmf << ab;
    // Nested property groups inside the picture belong to what is kept.
    const QByteArray emf = "{\\pict{\\*\\picprop{\\sp{\\sn x}{\\sv 1}}}\\emfblip\\picwgoal99 0100000084}"_ba;
    QTest::newRow("emf con proprietà") << "{\\rtf1 a"_ba + emf + "b}" << emf << ab;
    QTest::newRow("pict del mac") << "{\\rtf1 a{\\pict\\macpict 00ff}b}"_ba << "{\\pict\\macpict 00ff}"_ba << ab;
    // The binary bytes include braces and a backslash, which must not be taken for structure, and
    // a zero. The literal's own length is used through the _ba suffix, so the zero does not cut it
    // short.
    const QByteArray bin = "{\\pict\\pngblip\\bin6 {}\\\0\xffx}"_ba;  // six bytes: braces, a backslash, a zero
    QTest::newRow("dati binari") << "{\\rtf1 a"_ba + bin + "b}" << bin << ab;
    // One bad pair of digits makes the whole picture unshowable. The text is kept as it was, not
    // the bytes that could be decoded.
    QTest::newRow("esadecimale rovinato") << "{\\rtf1 a{\\pict\\pngblip 89504e47zz0d0a}b}"_ba
                                          << "{\\pict\\pngblip 89504e47zz0d0a}"_ba << ab;
    // Nine digits do not make whole bytes, so the group is kept as text and no digit is dropped or
    // added.
    QTest::newRow("cifre dispari") << "{\\rtf1 a{\\pict\\pngblip 89504e470}b}"_ba << "{\\pict\\pngblip 89504e470}"_ba << ab;
    // Valid digits but no PNG behind them: the data is decoded first and found unreadable only
    // then.
    QTest::newRow("png che non si legge") << "{\\rtf1 a{\\pict\\pngblip 0102030405}b}"_ba
                                          << "{\\pict\\pngblip 0102030405}"_ba << ab;
    // The picture itself is fine but does not match its label. Written back as read, it keeps the
    // label and the data it came with.
    QTest::newRow("jpeg che è un png") << "{\\rtf1 a{\\pict\\jpegblip "_ba + encoded(logo(), "PNG").toHex() + "}b}"
                                       << "{\\pict\\jpegblip "_ba + encoded(logo(), "PNG").toHex() + "}" << ab;
    // A small input that would need a large bitmap once decoded. The reader keeps the group in
    // place of showing it.
    const QByteArray huge = "{\\pict\\pngblip "_ba + hugePng().toHex() + "}";
    QTest::newRow("png che chiede troppi punti") << "{\\rtf1 a"_ba + huge + "b}" << huge << ab;
    // Groups that are not pictures, kept the same way.
    QTest::newRow("segnalibro") << "{\\rtf1 a{\\*\\bkmkstart x}b}"_ba << "{\\*\\bkmkstart x}"_ba << ab;
    // The escaped brace inside does not close the group, so the end has to be found by counting
    // the real ones.
    QTest::newRow("destinazione sconosciuta") << "{\\rtf1 a{\\*\\ignota {x}\\'e8\\}}b}"_ba
                                              << "{\\*\\ignota {x}\\'e8\\}}"_ba << ab;
    // The field's result is empty, so there is nothing to show in its place and the whole field is
    // kept, not just its instruction.
    QTest::newRow("istruzioni di un campo") << "{\\rtf1 a{\\field{\\*\\fldinst PAGE}{\\fldrslt }}b}"_ba
                                            << "{\\field{\\*\\fldinst PAGE}{\\fldrslt }}"_ba << ab;
    const QByteArray wmfShape = "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1500\\shpbottom750"
                                "{\\sp{\\sn pib}{\\sv {\\pict\\wmetafile8 0102}}}}}"_ba;
    // The shape's picture is of a kind that cannot be shown, so the group kept is the outer one
    // with its place and size, not the metafile alone.
    QTest::newRow("forma con un metafile") << "{\\rtf1 a"_ba + wmfShape + "b}" << wmfShape << ab;
    // The input ends inside two groups. Both are closed with a brace so that the kept group is
    // complete, and the lone backslash at the end is dropped, since it would escape the first of
    // those braces.
    QTest::newRow("troncato dalla fine del file") << "{\\rtf1 a{\\pict\\wmetafile8 0102{\\*\\blipuid 12\\"_ba
                                                  << "{\\pict\\wmetafile8 0102{\\*\\blipuid 12}}"_ba
                                                  << u"a"_s + ObjectMark;
}

void TestRtf::keepsPicturesItCannotShow()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QByteArray, group);
    QFETCH(QString, text);
    QTextDocument doc;
    QVERIFY(richtext::readRtf(rtf, &doc));
    QCOMPARE(richtext::plainText(&doc), text);
    const QTextCharFormat f = testing::insideWord(doc, ObjectMark).charFormat();
    // A kept group shares the mark character with pictures but has no image format; its bytes are
    // a property of the character's format.
    QVERIFY(!f.isImageFormat());
    QCOMPARE(richtext::keptRtfGroup(f), group);

    // What follows the group in the output depends on the row: the b of the text, or the
    // paragraph's end where the input was cut off.
    const QByteArray out = richtext::writeRtf(&doc);
    // At its place: right after the text before it.
    QVERIFY2(out.contains("a" + group + (text.endsWith(u'b') ? "b" : "\\par")), out.constData());
    QTextDocument again;
    QVERIFY(richtext::readRtf(out, &again));
    QCOMPARE(testing::describe(&again), testing::describe(&doc));
    QCOMPARE(richtext::writeRtf(&again), out);
}

// Letters written by a word processor (LibreOffice, from the flat ODT beside each): what each holds is read
// into the document, and a save with no edit writes back every shape, header and footer byte for byte.
void TestRtf::readsLettersOfAWordProcessor_data()
{
    QTest::addColumn<QString>("file");
    // The check runs twice, on the document as read and on the one read back after writing, so it
    // may rely only on what a save keeps.
    QTest::addColumn<Check>("check");

    QTest::newRow("carta intestata") << u"carta-intestata.rtf"_s << Check([](const QTextDocument& doc) {
        QCOMPARE(furnitureKinds(doc), (QStringList{u"header"_s, u"footer"_s}));
        QCOMPARE(furnitureText(doc, u"header"_s), ObjectMark + u"Studio Rossi e Associati\r\nConsulenza del lavoro"_s);
        QCOMPARE(furnitureText(doc, u"footer"_s), u"Via Roma 1, 00100 Roma – P. IVA 01234567890"_s);
        // The header is a document of its own, so its logo has to be looked for there; the body's
        // pictures would not include it.
        QTextDocument header;
        QVERIFY(richtext::readRtf(richtext::pageFurniture(&doc).front().rtf, &header));
        checkOnePicture(header, QSize(160, 64), 2266, 906);
        QVERIFY(doc.toPlainText().startsWith(u"Gentile $$$002$$$,"_s));
    });
    QTest::newRow("logo nel paragrafo") << u"logo-paragrafo.rtf"_s << Check([](const QTextDocument& doc) {
        // The sizes keep the proportions of the picture: 906 / 2266 and 64 / 160 are both 0.4.
        checkOnePicture(doc, QSize(160, 64), 2266, 906);
        QCOMPARE(doc.begin().text(), ObjectMark + u"Ferramenta Bianchi"_s);  // the logo, the result of its field
    });
    QTest::newRow("mittente in una cornice") << u"mittente-cornice.rtf"_s << Check([](const QTextDocument& doc) {
        // Placed by the paragraph it is anchored to, not on the page.
        QCOMPARE(describeFrames(doc.rootFrame()),
                 u"frame %1x%2 \"Mario Verdi\u2029Via Garibaldi 12\u202920100 Milano\"\n"_s
                     .arg((10203 - 6236) / 15.0, 0, 'f', 2).arg((3684 - 2268) / 15.0, 0, 'f', 2));
        QVERIFY(doc.toPlainText().contains(u"Milano, 3 marzo 2026"_s));
    });
    QTest::newRow("tabella di importi") << u"tabella-importi.rtf"_s << Check([](const QTextDocument& doc) {
        // Built in the order in which describeFrames visits the cells, row by row. The lines of
        // 0.67 pixels are 10 twips wide.
        QString expected = u"table 4x2 w=264.27 189.27 "_s;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 2; ++c)
                expected += u"(%1,%2 0.67/0.67/0.67/0.67 #000000 span 1x1)"_s.arg(r).arg(c);
        QCOMPARE(describeFrames(doc.rootFrame()), expected + u"\n"_s);
        // value(0) gives null where there is no frame and the cast then gives null too, so the
        // check below fails in place of a crash.
        const auto* table = qobject_cast<QTextTable*>(doc.rootFrame()->childFrames().value(0));
        QVERIFY(table);
        // From the first to the last cursor position of the cell, which selects its whole content
        // even if it has several paragraphs.
        QTextCursor c = table->cellAt(3, 1).firstCursorPosition();
        c.setPosition(table->cellAt(3, 1).lastCursorPosition().position(), QTextCursor::KeepAnchor);
        QCOMPARE(c.selectedText(), u"$$$003$$$"_s);
        QCOMPARE(table->cellAt(1, 1).firstCursorPosition().block().text(), u"1.200,00"_s);
    });
    QTest::newRow("due pagine") << u"due-pagine.rtf"_s << Check([](const QTextDocument& doc) {
        QStringList starts;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                starts.append(b.text());
        // One entry, so the break belongs to this paragraph and the ones after it do not repeat
        // it.
        QCOMPARE(starts, QStringList{u"Seconda pagina: condizioni generali."_s});
    });
    QTest::newRow("foto") << u"foto.rtf"_s << Check([](const QTextDocument& doc) {
        // The picture's own resolution is much finer than its size on the page: 1200 pixels over
        // 6802 / 15, about 453 logical ones.
        checkOnePicture(doc, QSize(1200, 900), 6802, 5101);
    });
}

void TestRtf::readsLettersOfAWordProcessor()
{
    QFETCH(QString, file);
    QFETCH(Check, check);
    const QByteArray bytes = fixtureBytes(u"wordprocessor/"_s + file);
    QTextDocument doc;
    QVERIFY(richtext::readRtf(bytes, &doc));
    check(doc);
    // A failed comparison inside the check leaves only the check itself. Without this test the
    // function would go on and add failures that follow from the first.
    if (QTest::currentTestFailed())
        return;

    const QByteArray out = richtext::writeRtf(&doc);
    // Compares the groups with the file's own bytes. It finds losses that the descriptions below
    // cannot, as those compare two readings by the same reader.
    QCOMPARE(testing::groupsLost(bytes, out), QList<QByteArray>());
    QTextDocument again;
    QVERIFY(richtext::readRtf(out, &again));
    check(again);
    QCOMPARE(testing::describe(&again), testing::describe(&doc));
    // Needed beside testing::describe, which names a paragraph's cell or frame but not the widths,
    // borders, spans or places.
    QCOMPARE(describeFrames(again.rootFrame()), describeFrames(doc.rootFrame()));
    QCOMPARE(richtext::writeRtf(&again), out);
    // A copy, as a letter is merged in one, keeps it all.
    std::unique_ptr<QTextDocument> copy(doc.clone());
    QCOMPARE(richtext::writeRtf(copy.get()), out);
}

void TestRtf::readsAndWritesTables_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");    // described
    // In the form of describeFrames. In the row with different cell edges, the edges 1000, 1500,
    // 2000 and 3000 give four columns of 66.67, 33.33, 33.33 and 66.67 pixels, and the middle cell
    // of the second row spans two of them.
    QTest::addColumn<QString>("tables");  // described

    const QByteArray colours = "{\\colortbl;\\red255\\green0\\blue0;}"_ba;
    // Widths are the distances between edges: 1800 - 300 = 1500 twips, or 100 pixels, and 4800 -
    // 1800 gives 200. A border style without a width counts as 10 twips, 0.67 pixels. The
    // paragraph before the table has no format from the file and so shows the document's default
    // font.
    QTest::newRow("bordi e larghezze")
        << "{\\rtf1"_ba + colours +
               "\\trowd\\trleft300\\clbrdrt\\brdrs\\brdrw30\\brdrcf1\\clbrdrl\\brdrdb\\clbrdrb\\brdrnone\\cellx1800"
               "\\clbrdrr\\brdrs\\brdrw15\\cellx4800\\pard\\intbl a\\cell b\\cell\\row\\pard dopo\\par}"
        << u"{l li=0.00 ri=0.00 fi=0.00}[Sans Serif 9]\n{l li=0.00 ri=0.00 fi=0.00 cell 0,0}[Sans Serif 12]a\n"
           "{l li=0.00 ri=0.00 fi=0.00 cell 0,1}[Sans Serif 12]b\n{l li=0.00 ri=0.00 fi=0.00}[Sans Serif 12]dopo\n"_s
        << u"table 1x2 w=100.00 200.00 (0,0 2.00/0.67/0.00/0.00 #ff0000 span 1x1)(0,1 0.00/0.00/0.00/1.00 #000000 span 1x1)\n"_s;
    // Rows of other cell edges: the table's columns are those of all the edges, each cell spanning the columns
    // between its own.
    QTest::newRow("paragrafi in una cella, righe diverse")
        << "{\\rtf1 prima\\par\\trowd\\cellx1500\\cellx3000\\pard\\intbl uno\\par due\\cell tre\\cell\\row"
           "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl x\\cell y\\cell z\\cell\\row}"_ba
        << u"{l li=0.00 ri=0.00 fi=0.00}[Sans Serif 12]prima\n"
           "{l li=0.00 ri=0.00 fi=0.00 cell 0,0}[Sans Serif 12]uno\n{l li=0.00 ri=0.00 fi=0.00 cell 0,0}[Sans Serif 12]due\n"
           "{l li=0.00 ri=0.00 fi=0.00 cell 0,2}[Sans Serif 12]tre\n"
           "{l li=0.00 ri=0.00 fi=0.00 cell 1,0}[Sans Serif 12]x\n{l li=0.00 ri=0.00 fi=0.00 cell 1,1}[Sans Serif 12]y\n"
           "{l li=0.00 ri=0.00 fi=0.00 cell 1,3}[Sans Serif 12]z\n{l li=0.00 ri=0.00 fi=0.00}[Sans Serif 9]\n"_s
        << u"table 2x4 w=66.67 33.33 33.33 66.67 (0,0 0.00/0.00/0.00/0.00 #000000 span 1x2)(0,2 0.00/0.00/0.00/0.00 #000000 span 1x2)"
           "(1,0 0.00/0.00/0.00/0.00 #000000 span 1x1)(1,1 0.00/0.00/0.00/0.00 #000000 span 1x2)"
           "(1,3 0.00/0.00/0.00/0.00 #000000 span 1x1)\n"_s;
    // As one word processor writes rows: the row's definition again before its end.
    QTest::newRow("celle unite in verticale")
        << "{\\rtf1\\trowd\\clvmgf\\cellx1500\\cellx3000\\pard\\intbl alto\\cell a\\cell\\trowd\\clvmgf\\cellx1500\\cellx3000\\row"
           "\\trowd\\clvmrg\\cellx1500\\cellx3000\\pard\\intbl\\cell b\\cell\\row\\pard fine}"_ba
        << u"{l li=0.00 ri=0.00 fi=0.00}[Sans Serif 9]\n{l li=0.00 ri=0.00 fi=0.00 cell 0,0}[Sans Serif 12]alto\n"
           "{l li=0.00 ri=0.00 fi=0.00 cell 0,1}[Sans Serif 12]a\n{l li=0.00 ri=0.00 fi=0.00 cell 1,1}[Sans Serif 12]b\n"
           "{l li=0.00 ri=0.00 fi=0.00}[Sans Serif 12]fine\n"_s
        << u"table 2x2 w=100.00 100.00 (0,0 0.00/0.00/0.00/0.00 #000000 span 2x1)(0,1 0.00/0.00/0.00/0.00 #000000 span 1x1)"
           "(1,1 0.00/0.00/0.00/0.00 #000000 span 1x1)\n"_s;
}

void TestRtf::readsAndWritesTables()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QFETCH(QString, tables);
    QTextDocument doc;
    QVERIFY(richtext::readRtf(rtf, &doc));
    QCOMPARE(testing::describe(&doc), text);
    QCOMPARE(describeFrames(doc.rootFrame()), tables);

    const QByteArray out = richtext::writeRtf(&doc);
    // The words alone show that a real table was written; its structure is checked by reading it
    // again.
    QVERIFY2(out.contains("\\trowd") && out.contains("\\intbl") && out.contains("\\row"), out.constData());
    QTextDocument again;
    QVERIFY(richtext::readRtf(out, &again));
    QCOMPARE(testing::describe(&again), text);
    // The bytes are not compared with the input, since the same table can be defined in other
    // words; the description has to match in full.
    QCOMPARE(describeFrames(again.rootFrame()), tables);
}

void TestRtf::readsAndWritesPageBreaks_data()
{
    QTest::addColumn<QByteArray>("rtf");
    // The row gives the texts of the paragraphs, so they have to differ within a row for the
    // result to be clear.
    QTest::addColumn<QStringList>("pages");  // the paragraphs that start a page
    QTest::addColumn<QString>("text");

    // In the middle of a paragraph \page splits it: the part after it becomes a paragraph that
    // starts a page.
    QTest::newRow("page") << "{\\rtf1 a\\page b\\par c}"_ba << QStringList{u"b"_s} << u"a\r\nb\r\nc"_s;
    // After \par there is no text to split off, so no empty paragraph appears between a and b.
    QTest::newRow("page dopo la fine del paragrafo") << "{\\rtf1 a\\par\\page b}"_ba << QStringList{u"b"_s}
                                                     << u"a\r\nb"_s;
    // \pagebb is a paragraph property: \pard clears it for c, while d sets it without a \pard of
    // its own.
    QTest::newRow("pagebb") << "{\\rtf1 a\\par\\pard\\pagebb b\\par\\pard c\\par\\pagebb d}"_ba
                            << QStringList{u"b"_s, u"d"_s} << u"a\r\nb\r\nc\r\nd"_s;
    // A section end by itself splits the paragraph but starts no page.
    QTest::newRow("sezione senza interruzione") << "{\\rtf1 a\\sect b}"_ba << QStringList{} << u"a\r\nb"_s;
}

void TestRtf::readsAndWritesPageBreaks()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, pages);
    QFETCH(QString, text);
    QTextDocument doc;
    QVERIFY(richtext::readRtf(rtf, &doc));
    const auto startsOfPages = [](const QTextDocument& d) {
        QStringList out;
        for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
            if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                out.append(b.text());
        return out;
    };
    QCOMPARE(startsOfPages(doc), pages);
    QCOMPARE(richtext::plainText(&doc), text);
    const QByteArray out = richtext::writeRtf(&doc);
    // Each break is written as \pagebb whatever word the file used, so the count equals the number
    // of paragraphs that start a page.
    QCOMPARE(out.count("\\pagebb"), pages.size());
    QTextDocument again;
    QVERIFY(richtext::readRtf(out, &again));
    QCOMPARE(startsOfPages(again), pages);
}

void TestRtf::writesBackPageCharactersAndSectionWords_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QByteArrayList>("words");  // each written back once after an edit
    QTest::addColumn<QString>("text");

    // The words stand for values filled in when printing, so each is kept as a mark at its place
    // and none is replaced by text. One of them sits in a bold group, which must not hide it.
    QTest::newRow("caratteri di pagina e data")
        << "{\\rtf1 a\\chdate b{\\b\\chdpl} c\\chdpa d\\chtime e\\sectnum f\\chpgn g\\par}"_ba
        << QByteArrayList{"\\chdate", "\\chdpl", "\\chdpa", "\\chtime", "\\sectnum", "\\chpgn"}
        << u"a\uFFFCb\uFFFC c\uFFFCd\uFFFCe\uFFFCf\uFFFCg"_s;
    // Words about the section have no place in the text, so they leave no mark and still have to
    // be written back.
    QTest::newRow("parole della sezione") << "{\\rtf1\\sectd\\margmirsxn\\pgnlcrm a\\par}"_ba
                                           << QByteArrayList{"\\margmirsxn", "\\pgnlcrm"} << u"a"_s;
    // A column break ends its paragraph in the document, and the word itself must still return and
    // not become a mere \par.
    QTest::newRow("interruzione di colonna") << "{\\rtf1\\sectd\\cols2 a\\column b\\par c}"_ba
                                              << QByteArrayList{"\\column"} << u"a\r\nb\r\nc"_s;
}

void TestRtf::writesBackPageCharactersAndSectionWords()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QByteArrayList, words);
    QFETCH(QString, text);
    QTextDocument doc;
    QVERIFY(richtext::readRtf(rtf, &doc));
    QCOMPARE(richtext::plainText(&doc), text);
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    // The edit makes sure that the words come from the writer and not from an unchanged file given
    // back whole.
    c.insertText(u" fine"_s);
    const QByteArray out = richtext::writeRtf(&doc);
    for (const QByteArray& w : words) {
        // The lookahead keeps a word from matching the start of a longer one, which would make the
        // count too high.
        const QRegularExpression once(QRegularExpression::escape(QString::fromLatin1(w)) + u"(?![a-z])"_s);
        // Exactly once: zero means the word was lost, two that it was kept both at its place and
        // in the section's words.
        QVERIFY2(QString::fromLatin1(out).count(once) == 1, w + " in " + out);
    }
    // Read again, the same document and the same bytes.
    QTextDocument again;
    QVERIFY(richtext::readRtf(out, &again));
    QCOMPARE(richtext::plainText(&again), text + u" fine"_s);
    QCOMPARE(richtext::writeRtf(&again), out);
}

void TestRtf::keepsPageHeaderAndFooter()
{
    const QByteArray headerF = "{\\headerf\\pard\\f1 Prima\\par}"_ba;
    const QByteArray header = "{\\header\\pard Intestazione $$$002$$$\\par}"_ba;
    const QByteArray footer = "{\\footer\\pard Pi\\'e8 di pagina\\par}"_ba;
    // The groups stand before the body with an order of their own, which pageFurniture has to
    // keep. Only the first uses \f1, so it shows whether the fonts of the file reach the separate
    // documents.
    const QByteArray rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\titlepg"_ba + headerF + header + footer +
                           "\\pard testo\\par}";
    QTextDocument doc;
    QVERIFY(richtext::readRtf(rtf, &doc));
    // None of the header or footer text may flow into the body.
    QCOMPARE(doc.toPlainText(), u"testo"_s);
    QVERIFY(richtext::hasTitlePage(&doc));
    QCOMPARE(furnitureKinds(doc), (QStringList{u"headerf"_s, u"header"_s, u"footer"_s}));
    QCOMPARE(furnitureText(doc, u"header"_s), u"Intestazione $$$002$$$"_s);
    QCOMPARE(furnitureText(doc, u"footer"_s), u"Piè di pagina"_s);
    {
        // Each one's own document has the file's fonts.
        QTextDocument first;
        // The group itself names a font number and no family, so its own document needs the font
        // table of the file in front of it.
        QVERIFY(richtext::readRtf(richtext::pageFurniture(&doc).front().rtf, &first));
        QCOMPARE(first.begin().begin().fragment().charFormat().fontFamilies().toStringList(), QStringList{u"Courier New"_s});
    }
    // A copy keeps them, and a save writes them back as read.
    std::unique_ptr<QTextDocument> copy(doc.clone());
    QCOMPARE(furnitureKinds(*copy), furnitureKinds(doc));
    QVERIFY(richtext::hasTitlePage(copy.get()));
    const QByteArray out = richtext::writeRtf(copy.get());
    for (const QByteArray& group : {headerF, header, footer})
        QVERIFY2(out.contains(group), out.constData());
    QVERIFY(out.contains("\\titlepg"));
    // Headers and footers have to precede the text they apply to.
    QVERIFY(out.indexOf(footer) < out.indexOf("testo"));

    // A header put in its place (as a merge does) is written from its own document; the others stay as read.
    std::vector<richtext::PageFurniture> furniture = richtext::pageFurniture(&doc);
    // Index 1 is the header, after headerf, as the order was checked above. The new document
    // brings its own font table, so its \f1 has to be matched with the written file's numbers.
    furniture[1].rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\pard\\b Intestazione \\f1 Rossi\\par}"_ba;
    richtext::setPageFurniture(&doc, furniture);
    const QByteArray merged = richtext::writeRtf(&doc);
    // The bytes of the old header must be gone and not written along with the new one, while its
    // two neighbours are still the original groups.
    QVERIFY2(!merged.contains(header) && merged.contains(headerF) && merged.contains(footer), merged.constData());
    QTextDocument again;
    QVERIFY(richtext::readRtf(merged, &again));
    QCOMPARE(furnitureKinds(again), furnitureKinds(doc));
    QCOMPARE(furnitureText(again, u"header"_s), u"Intestazione Rossi"_s);
    QTextDocument part;
    QVERIFY(richtext::readRtf(richtext::pageFurniture(&again)[1].rtf, &part));
    // Both runs are bold and the second is in Courier New, which shows that the font number still
    // leads to the right family after the header was written into the file.
    QCOMPARE(testing::describe(&part), u"{l li=0.00 ri=0.00 fi=0.00}[Arial 12 b]Intestazione [Courier New 12 b]Rossi\n"_s);

    // A document with none has none; a header given to it is written.
    QTextDocument plain;
    QVERIFY(richtext::readRtf("{\\rtf1 testo}"_ba, &plain));
    QVERIFY(richtext::pageFurniture(&plain).empty());
    QVERIFY(!richtext::hasTitlePage(&plain));
    // The entry starts from a document that had no such groups, so the writer has to create the
    // footer and cannot reuse one.
    richtext::setPageFurniture(&plain, {{u"footer"_s, "{\\rtf1 Nuovo\\par}"_ba}});
    QTextDocument withFooter;
    QVERIFY(richtext::readRtf(richtext::writeRtf(&plain), &withFooter));
    QCOMPARE(furnitureText(withFooter, u"footer"_s), u"Nuovo"_s);
    QCOMPARE(withFooter.toPlainText(), u"testo"_s);
}

// The groups kept as read name fonts and colours by their numbers in the file's tables: the written file
// keeps those numbers.
void TestRtf::keepsTheFilesFontNumbers()
{
    // The group is kept as bytes and cannot be renumbered, so \f5 and \cf2 have to mean the same
    // font and colour in the written file.
    const QByteArray kept = "{\\*\\ignota\\f5\\cf2 x}"_ba;
    const QByteArray rtf = "{\\rtf1\\deff2{\\fonttbl{\\f2\\fswiss Arial;}{\\f5\\fmodern Courier New;}}"
                           "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"_ba + kept +
                           "\\f5\\cf2 testo\\par}";
    QTextDocument doc;
    QVERIFY(richtext::readRtf(rtf, &doc));
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    // A family the file's table lacks, to show that a new entry goes after the highest existing
    // number and not into a gap such as 0 or 1.
    c.insertText(u" nuovo"_s, family(u"Liberation Mono"_s));
    const QByteArray out = richtext::writeRtf(&doc);
    // The numbers 2 and 5 stay with their families and the new one gets 6.
    QVERIFY2(out.contains("{\\f2\\fnil\\fcharset0 Arial;}{\\f5\\fnil\\fcharset0 Courier New;}{\\f6\\fnil\\fcharset0 Liberation Mono;}"),
             out.constData());
    QVERIFY2(out.contains("{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"), out.constData());
    QVERIFY(out.contains(kept));
    QTextDocument again;
    QVERIFY(richtext::readRtf(out, &again));
    QCOMPARE(testing::describe(&again), testing::describe(&doc));

    // A family the table names more than once (word processors do) is written with its lowest number, the
    // same in every run of the program.
    const QByteArray twice = "{\\rtf1\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f3 Arial;}{\\f4 Courier New;}"
                             "{\\f6 Arial;}{\\f7 Arial;}{\\f8 Arial;}{\\f9 Arial;}}\\f8 doppio\\par}"_ba;
    QTextDocument named;
    QVERIFY(richtext::readRtf(twice, &named));
    // The document is edited before writing, so the text has to be written from its formats, where
    // the family is known by name and not by its number.
    QTextCursor end(&named);
    end.movePosition(QTextCursor::End);
    end.insertText(u" nuovo"_s);
    const QByteArray written = richtext::writeRtf(&named);
    // The text came with \f8, but Arial is also 3, 6, 7 and 9; of these the lowest is used.
    QVERIFY2(written.contains("\\f3 doppio"), written.constData());
}

void TestRtf::writesBackShapesAsRead()
{
    const QByteArray png = encoded(logo(), "PNG");
    // The shape's edges give the picture's size on the page: 1500 by 750 twips, or 100 by 50
    // pixels.
    const QByteArray shape = "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1500\\shpbottom750{\\sp{\\sn shapeType}{\\sv 75}}"
                             "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip "_ba + png.toHex() + "}}}}}";
    // A text box: 9000 - 6000 = 3000 twips wide and 3500 - 2000 = 1500 high, or 200 by 100 pixels.
    // Its place counts from the page in both directions, so the frame gets a place that can be
    // described.
    const QByteArray frame = "{\\shp{\\*\\shpinst\\shpleft6000\\shptop2000\\shpright9000\\shpbottom3500\\shpbxpage\\shpbypage"
                             "{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt \\pard Mario\\par\\pard Roma\\par}}}"_ba;
    const QByteArray rtf = "{\\rtf1 prima\\par "_ba + frame + "a" + shape + "b\\par}";
    QTextDocument doc;
    QVERIFY(richtext::readRtf(rtf, &doc));
    QCOMPARE(describeFrames(doc.rootFrame()), u"frame 200.00x100.00 at 6000,2000 \"Mario\u2029Roma\"\n"_s);
    const auto pictures = imagesOf(doc);
    QCOMPARE(pictures.size(), size_t(1));
    QCOMPARE(pictures.front().width(), 100.0);
    QCOMPARE(pictures.front().height(), 50.0);
    // Converted to the format of the decoded picture, since equal pixels in different formats
    // would not compare as equal.
    QCOMPARE(richtext::pictureImage(&doc, pictures.front()), logo().convertToFormat(richtext::pictureImage(&doc, pictures.front()).format()));
    const QByteArray out = richtext::writeRtf(&doc);
    // With no edit, both shapes come back byte for byte, with the properties the document does not
    // model.
    QVERIFY2(out.contains(shape) && out.contains(frame), out.constData());
    QVERIFY(out.indexOf(frame) < out.indexOf("a"_ba + shape + "b"));

    // Edited: a resized picture is written as a picture, an edited frame as its paragraphs; a deleted
    // picture is gone.
    QTextCursor c = doc.find(u"Roma"_s);
    // The cursor from find has the word selected, so the insertion replaces it.
    c.insertText(u"Milano"_s);
    c = doc.find(ObjectMark);
    QTextImageFormat smaller = pictures.front();
    // Just the width changes. The picture then no longer has the size of its shape, so the shape's
    // bytes cannot stand for it any more.
    smaller.setWidth(50);
    c.setCharFormat(smaller);
    QByteArray edited = richtext::writeRtf(&doc);
    // Both shapes are gone from the output. The frame's place and size move into paragraph words,
    // where \absh-1500 gives an exact height as a negative number.
    QVERIFY2(!edited.contains("\\shp") && edited.contains("{\\pict\\pngblip") && edited.contains("Mario\\par") &&
                 edited.contains("\\absw3000\\absh-1500\\phpg\\posx6000\\pvpg\\posy2000 Milano\\par"),
             edited.constData());
    QTextDocument reread;
    QVERIFY(richtext::readRtf(edited, &reread));
    // The frame has the same place and size after this change of form, with the new text in it.
    QCOMPARE(describeFrames(reread.rootFrame()), u"frame 200.00x100.00 at 6000,2000 \"Mario\u2029Milano\"\n"_s);
    c = doc.find(ObjectMark);
    // The kept shape goes with its mark: no picture is written, and the letters on its two sides
    // now touch.
    c.removeSelectedText();
    edited = richtext::writeRtf(&doc);
    QVERIFY2(!edited.contains("\\pict") && edited.contains("ab\\par"), edited.constData());
}

// Paragraphs with a frame's place are one text frame while the place is the same, written back with it.
void TestRtf::readsAndWritesParagraphFrames()
{
    // Repeated in full for each of two paragraphs, because \pard clears it; equal places are what
    // joins them into one frame.
    const QByteArray place = "\\pard\\phpg\\posx6000\\pvpg\\posy2000\\absw3000 "_ba;
    // The third paragraph has another width and a vertical place without a word that ties it to
    // the page, so it begins a second frame.
    const QByteArray rtf = "{\\rtf1 prima\\par"_ba + place + "Mario\\par" + place + "Roma\\par"
                           "\\pard\\posy300\\absw1500 Altra\\par\\pard dopo\\par}";
    QTextDocument doc;
    QVERIFY(richtext::readRtf(rtf, &doc));
    // The height is 0 because no \absh is given. The second frame has no "at", its place not being
    // one on the page.
    const QString frames = u"frame 200.00x0.00 at 6000,2000 \"Mario\u2029Roma\"\nframe 100.00x0.00 \"Altra\"\n"_s;
    QCOMPARE(describeFrames(doc.rootFrame()), frames);
    // Between two frames, the empty paragraph a document holds there.
    QCOMPARE(richtext::plainText(&doc), u"prima\r\nMario\r\nRoma\r\n\r\nAltra\r\ndopo"_s);
    const QByteArray out = richtext::writeRtf(&doc);
    // The paragraphs of a frame repeat its words when written, and \posy300 returns without a
    // reference to the page, as it came.
    QVERIFY2(out.contains("\\absw3000\\phpg\\posx6000\\pvpg\\posy2000 Roma\\par") &&
                 out.contains("\\absw1500\\posy300 Altra\\par"),
             out.constData());
    QTextDocument again;
    QVERIFY(richtext::readRtf(out, &again));
    QCOMPARE(describeFrames(again.rootFrame()), frames);
    QCOMPARE(testing::describe(&again), testing::describe(&doc));
}

// Makes the application object that fonts and images need, then runs the slots. The class is
// declared in this source file and not in a header, so the output of moc has to be included after
// it.
QTEST_MAIN(TestRtf)
#include "tst_rtf.moc"
