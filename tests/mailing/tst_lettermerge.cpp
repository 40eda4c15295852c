// The merge of a card into a letter: the value of each marker by its field's type, the markers found and
// left, the formats kept, and the merged letter written as RTF.
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cstring>
#include <memory>

#include "mailing/LetterMerge.h"
#include "richtext/Rtf.h"
#include "store/CategoryList.h"
#include "store/Records.h"

using namespace mailing;
using store::CardExtraRecord;
using store::CardRecord;

namespace {

// Takes (field number, type) pairs, the fields counted from 1, and leaves the unnamed ones
// alphanumeric. A marker's code is the field number plus one, so {5, 3} sets FieldTypes[4], the
// type behind $$$006$$$.
MergeFields fieldsOf(std::initializer_list<std::pair<int, int>> types)
{
    MergeFields f;
    f.FieldTypes.fill(store::FieldAlphanumeric);
    for (const auto& [field, type] : types)
        f.FieldTypes[size_t(field - 1)] = type;
    // An empty entry comes first, so category k has its name at index k + 1: category 2 finds
    // "Categoria 2" at index 3. Without that entry each name expected below would be off by one.
    f.CategoryNames = QStringList{QString()};
    for (int k = 0; k < store::CategoryCount; ++k)
        f.CategoryNames << QStringLiteral("Categoria %1").arg(k);
    return f;
}

// The document of a template given as plain text, paragraphs split at "\n".
QString merged(const QString& text, const CardRecord& card, const CardExtraRecord& extra, const MergeFields& fields)
{
    QTextDocument doc;
    doc.setPlainText(text);
    MergeLetter(&doc, card, extra, fields);
    // The paragraphs come back joined by "\r\n" although the template was split at "\n"; the
    // expected texts are written that way.
    return richtext::plainText(&doc);
}

// The card every case of mergesTheDocument uses.
CardRecord sampleCard()
{
    // Field[i] answers to code i + 2: Field[0] to $$$002$$$, Field[7] to $$$009$$$. The blanks
    // around some values show whether the merge trims them.
    CardRecord card = CardRecord::blank();
    card.Field[0].set(u"  Rossi Mario  ");
    card.Field[1].set(u"A $$$002$$$ e $$$004$$$");  // a lower and a higher marker
    card.Field[2].set(u"$$$002$$$ Bianchi");
    card.Field[3].set(u"  non definito  ");
    card.Field[5].set(u"Città \\ {perché} € 5");
    card.Field[7].set(u"x $$$009$$$ y");  // its own marker
    card.Category = 2;
    return card;
}

// The extra record carries on the numbering: its Field[0] is field 16, code 017, and Field[1],
// left blank here, is code 018. The address has code 022.
CardExtraRecord sampleExtra()
{
    CardExtraRecord extra = CardExtraRecord::blank(CardExtraRecord::Written);
    extra.Field[0].set(u"Sedicesimo");
    extra.Email.set(u"  mario@example.it  ");
    return extra;
}

}  // namespace

// The table-driven cases build a template from plain text, merge one card into it and compare the
// whole resulting text, so a change outside the marker fails too. The later cases build the
// document themselves, because they check what plain text cannot show: formats, RTF escapes and
// page headers.
class TestLetterMerge : public QObject {
    Q_OBJECT
private slots:
    // A value of card field 5 (code 006) by its type.
    void formatsByType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("printed");
        QTest::newRow("text, blanks around") << 1 << "  Via Roma 1  " << "Via Roma 1";
        QTest::newRow("text, blank") << 1 << "" << "";
        QTest::newRow("undefined field") << 0 << "  resto  " << "resto";
        QTest::newRow("unknown type") << 9 << " 12 " << "12";
        QTest::newRow("whole, blank") << 2 << "" << "";
        // A whole number that comes to zero prints as nothing, whether stored as zero or rounded
        // down to it like 0.4. The types with decimals print their zero in full, even for a blank
        // field.
        QTest::newRow("whole, zero") << 2 << "0" << "";
        QTest::newRow("whole, below a half") << 2 << "0.4" << "";
        QTest::newRow("whole") << 2 << "1234567" << "1.234.567";
        QTest::newRow("whole, decimal comma") << 2 << "1234,49" << "1.234";
        // With both separators present the point groups and the comma starts the decimals:
        // 1.234,50 is 1234.5, and the half rounds away from zero to 1.235.
        QTest::newRow("whole, grouped, decimal comma") << 2 << "1.234,50" << "1.235";
        QTest::newRow("whole, half away from zero") << 2 << "-1234.5" << "-1.235";
        // The value passes through a double, which at this size holds just even whole numbers, so
        // the final 7 comes out as 8.
        QTest::newRow("whole, large") << 2 << "12345678901234567" << "12.345.678.901.234.568";
        QTest::newRow("whole, blanks inside") << 2 << " 1 000 " << "1.000";
        // 1e999 is too large for a double; the field prints blank instead of an infinity.
        QTest::newRow("whole, beyond a number") << 2 << "1e999" << "";
        QTest::newRow("one decimal, blank") << 3 << "" << "0,0";
        QTest::newRow("one decimal, comma") << 3 << "1234,56" << "1.234,6";
        QTest::newRow("one decimal, half") << 3 << "0.05" << "0,1";
        // -0.04 rounds to zero and must lose its sign, so "-0,0" would be a failure.
        QTest::newRow("one decimal, small negative") << 3 << "-0.04" << "0,0";
        QTest::newRow("two decimals") << 4 << "1234.5" << "1.234,50";
        QTest::newRow("two decimals, comma") << 4 << "1234,5" << "1.234,50";
        // A lone point is ambiguous: before exactly three digits it groups thousands, so 7.125 is
        // seven thousand, while in 1234.5 above it is the decimal point. The comma in -7,125 below
        // leaves no doubt, and that value rounds at its third decimal.
        QTest::newRow("two decimals, a point before three digits groups") << 4 << "7.125" << "7.125,00";
        QTest::newRow("two decimals, blank") << 4 << "" << "0,00";
        QTest::newRow("two decimals, half away from zero") << 4 << "-7,125" << "-7,13";
        QTest::newRow("two decimals, large") << 4 << "9876543210.1" << "9.876.543.210,10";
        QTest::newRow("three decimals, negative") << 5 << "-2.5" << "-2,500";
        QTest::newRow("three decimals, blank") << 5 << "" << "0,000";
        QTest::newRow("three decimals, exponent") << 5 << "1e3" << "1.000,000";
        QTest::newRow("three decimals, text") << 5 << "abc" << "0,000";
    }
    void formatsByType()
    {
        QFETCH(int, type);
        QFETCH(QString, stored);
        QFETCH(QString, printed);
        CardRecord card = CardRecord::blank();
        card.Field[4].set(stored);
        const CardExtraRecord extra = CardExtraRecord::blank(CardExtraRecord::Written);
        // The brackets make an empty value, or a blank left at either end, visible in the
        // comparison.
        QCOMPARE(merged(QStringLiteral("[$$$006$$$]"), card, extra, fieldsOf({{5, type}})),
                 QStringLiteral("[%1]").arg(printed));
    }

    void mergesTheDocument_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("letter");
        // Code 001 stands for no card field; its marker is taken out and nothing put in its place.
        QTest::newRow("code 001") << "a$$$001$$$b" << "ab";
        QTest::newRow("text without its blanks") << "Caro $$$002$$$," << "Caro Rossi Mario,";
        QTest::newRow("three times") << "$$$002$$$/$$$002$$$/$$$002$$$" << "Rossi Mario/Rossi Mario/Rossi Mario";
        // The codes are merged in rising order. When 003 brings in "A $$$002$$$ e $$$004$$$", 002
        // is already done and stays as text, while 004 is still to come and turns into "$$$002$$$
        // Bianchi", whose own 002 stays as well.
        QTest::newRow("a lower marker in a value stays, a higher one is merged")
            << "$$$003$$$" << "A $$$002$$$ e $$$002$$$ Bianchi";
        // The search goes on after the inserted value. Starting again from its beginning would
        // find the same marker without end.
        QTest::newRow("a value holding its own marker") << "$$$009$$$|$$$009$$$" << "x $$$009$$$ y|x $$$009$$$ y";
        QTest::newRow("field without a type") << "[$$$005$$$]" << "[non definito]";
        QTest::newRow("field 16") << "$$$017$$$ $$$018$$$." << "Sedicesimo .";
        QTest::newRow("e-mail address") << "<$$$022$$$>" << "<mario@example.it>";
        QTest::newRow("category") << "$$$023$$$" << "Categoria 2";
        QTest::newRow("two digits, 024 and other dollars stay")
            << "$$$02$$$ $$$024$$$ $$$0002$$$ $$ $$$002$$" << "$$$02$$$ $$$024$$$ $$$0002$$$ $$ $$$002$$";
        // Of four dollars the last three open the marker, and the first stays as text.
        QTest::newRow("a dollar before a marker") << "$$$$002$$$" << "$Rossi Mario";
        QTest::newRow("third paragraph")
            << "uno\ndue\nCaro $$$002$$$ ($$$022$$$)\nquattro $$$002$$$"
            << "uno\r\ndue\r\nCaro Rossi Mario (mario@example.it)\r\nquattro Rossi Mario";
        QTest::newRow("backslash, braces, accents and euro") << "«$$$007$$$»" << "«Città \\ {perché} € 5»";
        QTest::newRow("no marker") << "Nessun campo." << "Nessun campo.";
    }
    void mergesTheDocument()
    {
        QFETCH(QString, text);
        QFETCH(QString, letter);
        // Field 4 gets type 0 for the "field without a type" row; its text is still printed,
        // trimmed.
        QCOMPARE(merged(text, sampleCard(), sampleExtra(), fieldsOf({{4, 0}})), letter);
    }

    // Category names outside the list, and values read from zero bytes or holding control characters.
    void valuesOutOfRange_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("name");
        QTest::newRow("first") << 0 << "Categoria 0";
        QTest::newRow("last") << 98 << "Categoria 98";
        QTest::newRow("past the list") << 99 << "";
        QTest::newRow("negative") << -1 << "";
        QTest::newRow("far off") << -32768 << "";
    }
    void valuesOutOfRange()
    {
        QFETCH(int, category);
        QFETCH(QString, name);
        CardRecord card = CardRecord::blank();
        card.Category = std::int16_t(category);
        // Each control character turns into one blank, so "\r\n" gives two and the tab one: "a  b
        // c". A line break let through would split the letter's paragraph.
        card.Field[0].set(QStringLiteral("a\r\nb\tc"));
        CardExtraRecord zeros;
        // Zero bytes differ from what blank() writes. Codes 017 and 022 must still print as
        // nothing, with no null characters in the letter.
        std::memset(static_cast<void*>(&zeros), 0, sizeof zeros);
        QCOMPARE(merged(QStringLiteral("[$$$023$$$][$$$017$$$][$$$022$$$][$$$002$$$]"), card, zeros, fieldsOf({})),
                 QStringLiteral("[%1][][][a  b c]").arg(name));
    }

    // The value takes the format of the marker's first character; the text around it keeps its own, the
    // paragraphs theirs.
    void keepsTheFormats()
    {
        QTextDocument doc;
        QTextCursor c(&doc);
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        c.setBlockFormat(centred);
        QTextCharFormat plain;
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        QTextCharFormat red;
        red.setForeground(QColor(Qt::red));
        red.setFontPointSize(18);
        c.insertText(QStringLiteral("Gentile "), plain);
        c.insertText(QStringLiteral("$$$002$$$"), bold);
        c.insertText(QStringLiteral(", saluti "), plain);
        // This marker is split over two formats, a red dollar and a bold rest. It must still be
        // found as one, and its value comes out red at 18 points and not bold, after its first
        // character.
        c.insertText(QStringLiteral("$"), red);
        c.insertText(QStringLiteral("$$022$$$"), bold);
        c.insertText(QStringLiteral(" fine"), plain);

        MergeLetter(&doc, sampleCard(), sampleExtra(), fieldsOf({}));
        QCOMPARE(richtext::plainText(&doc), QStringLiteral("Gentile Rossi Mario, saluti mario@example.it fine"));
        const auto formatAt = [&doc](int position) {
            QTextCursor at(&doc);
            // A cursor's charFormat() describes the character before it, hence the step past the
            // one asked about.
            at.setPosition(position + 1);
            return at.charFormat();
        };
        QVERIFY(formatAt(7).fontWeight() < QFont::Bold);  // the blank before
        // "Gentile " fills positions 0 to 7, so the 11 letters of "Rossi Mario" are 8 to 18 and
        // the comma is 19. The address, 16 characters long, runs from 28 to 43.
        for (int p = 8; p < 19; ++p)
            QVERIFY(formatAt(p).fontWeight() >= QFont::Bold);
        QVERIFY(formatAt(19).fontWeight() < QFont::Bold);  // the comma after
        for (int p = 28; p < 44; ++p) {
            QCOMPARE(formatAt(p).foreground().color(), QColor(Qt::red));
            QCOMPARE(formatAt(p).fontPointSize(), 18.0);
            QVERIFY(formatAt(p).fontWeight() < QFont::Bold);
        }
        QVERIFY(formatAt(45).foreground().style() == Qt::NoBrush);
        QCOMPARE(doc.firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }

    // A merged letter written as RTF and read again holds the same text: backslashes, braces, accents and
    // the euro sign are escaped as RTF wants.
    void mergedLetterSurvivesRtf()
    {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("Caro $$$002$$$,\n$$$007$$$ e $$$003$$$"));
        MergeLetter(&doc, sampleCard(), sampleExtra(), fieldsOf({}));
        const QByteArray rtf = richtext::writeRtf(&doc);
        // Checked on the raw bytes, since a writer and a reader that both skipped the escapes
        // could still agree with each other.
        QVERIFY(rtf.contains("\\\\") && rtf.contains("\\{") && rtf.contains("\\}"));
        QTextDocument back;
        QVERIFY(richtext::readRtf(rtf, &back));
        QCOMPARE(richtext::plainText(&back), richtext::plainText(&doc));
        QCOMPARE(richtext::plainText(&back),
                 QStringLiteral("Caro Rossi Mario,\r\nCittà \\ {perché} € 5 e A $$$002$$$ e $$$002$$$ Bianchi"));
    }

    // A template from a word processor: the markers in a table's cell and in the page header merge; a
    // footer with none stays as read, and the template the letter was copied from keeps its markers.
    void mergesTablesAndPageHeader()
    {
        const QByteArray footer = "{\\footer\\pard Via Roma 1\\par}";
        const QByteArray rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\header\\pard\\b Spett. $$$002$$$\\par}" + footer +
                               "\\trowd\\cellx2000\\cellx4000\\pard\\intbl Cliente\\cell $$$002$$$\\cell\\row"
                               "\\pard Fine\\par}";
        QTextDocument letterTemplate;
        QVERIFY(richtext::readRtf(rtf, &letterTemplate));
        // Merging changes the document it is given, so the letter is a clone and the template can
        // serve the next card.
        std::unique_ptr<QTextDocument> letter(letterTemplate.clone());
        MergeLetter(letter.get(), sampleCard(), sampleExtra(), fieldsOf({}));

        // The text opens with an empty paragraph because a QTextDocument keeps a block ahead of a
        // table. Each cell counts as a paragraph; the page header and footer are not part of this
        // text.
        QCOMPARE(richtext::plainText(letter.get()), QStringLiteral("\r\nCliente\r\nRossi Mario\r\nFine"));
        // Header and footer are kept beside the body as RTF of their own, so the header is read
        // into a separate document to get its text. An empty string means there is no header.
        const auto headerText = [](const QTextDocument* doc) {
            for (const richtext::PageFurniture& f : richtext::pageFurniture(doc))
                if (f.kind == QStringLiteral("header")) {
                    QTextDocument part;
                    richtext::readRtf(f.rtf, &part);
                    return richtext::plainText(&part);
                }
            return QString();
        };
        QCOMPARE(headerText(letter.get()), QStringLiteral("Spett. Rossi Mario"));
        QCOMPARE(headerText(&letterTemplate), QStringLiteral("Spett. $$$002$$$"));

        const QByteArray written = richtext::writeRtf(letter.get());
        // The footer holds no marker and must be written back byte for byte, not rebuilt from a
        // parsed document.
        QVERIFY2(written.contains(footer), written.constData());
        QTextDocument back;
        QVERIFY(richtext::readRtf(written, &back));
        QCOMPARE(headerText(&back), QStringLiteral("Spett. Rossi Mario"));
        QCOMPARE(richtext::plainText(&back), richtext::plainText(letter.get()));
    }
};

QTEST_MAIN(TestLetterMerge)
#include "tst_lettermerge.moc"
