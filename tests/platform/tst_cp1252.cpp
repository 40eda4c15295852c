// Windows-1252: decoding and encoding every byte, fixed-width fields, upper-casing by the table.
#include <QTest>

#include <cstring>

#include "platform/Cp1252.h"

using namespace Qt::StringLiterals;

// Checks the code page functions in both directions, one character or byte at a time and over
// whole strings. Most checks are table driven: a _data slot fills the rows and the slot of the
// same name runs once for each. The two byte loops instead cover all 256 values, so that a wrong
// entry anywhere in the tables shows up.
class tst_cp1252 : public QObject {
    Q_OBJECT

private slots:
    void decodesControlRange_data();
    void decodesControlRange();
    void everyByteRoundTrips();
    void encodesWhatItCanHold_data();
    void encodesWhatItCanHold();
    void encodeFixedCutsAndPads_data();
    void encodeFixedCutsAndPads();
    void upperCasesByTheTable();
    void upperCasesText_data();
    void upperCasesText();
};

// Five bytes of this range have no character in the code page: 0x81, 0x8D, 0x8F, 0x90 and 0x9D.
// They are expected to decode to the control character of the same number, which lets them survive
// a round trip.
void tst_cp1252::decodesControlRange_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("unicode");
    const char16_t expected[32] = {
        u'€',    0x0081, u'‚', u'ƒ', u'„', u'…', u'†', u'‡', u'ˆ', u'‰', u'Š', u'‹', u'Œ', 0x008D, u'Ž', 0x008F,
        0x0090, u'‘',    u'’', u'“', u'”', u'•', u'–', u'—', u'˜', u'™', u'š', u'›', u'œ', 0x009D, u'ž', u'Ÿ',
    };
    // The table starts at 0x80, so byte 0x85 is looked up at index 5, the ellipsis.
    for (int b = 0x80; b <= 0x9F; ++b)
        QTest::addRow("0x%02X", b) << b << int(expected[b - 0x80]);
}

void tst_cp1252::decodesControlRange()
{
    QFETCH(int, byte);
    QFETCH(int, unicode);
    QCOMPARE(int(cp1252::toUnicode(static_cast<unsigned char>(byte)).unicode()), unicode);
    QCOMPARE(cp1252::fromUnicode(QChar(char16_t(unicode))), byte);
    QCOMPARE(cp1252::decode(QByteArray(1, char(byte))), QString(QChar(char16_t(unicode))));
}

// Each byte sits at the index of its own value, so after decoding text[b] is the character of byte
// b.
void tst_cp1252::everyByteRoundTrips()
{
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    const QString text = cp1252::decode(all);
    QCOMPARE(text.size(), 256);
    for (int b = 0; b < 256; ++b)
        if (b < 0x80 || b >= 0xA0)
            QCOMPARE(int(text[b].unicode()), b);  // outside 0x80-0x9F the code page is Latin-1
    // This also holds for the five undefined bytes, since their control characters count as
    // encodable.
    QVERIFY(cp1252::canEncode(text));
    QCOMPARE(cp1252::encode(text), all);
}

// What cannot be encoded becomes a question mark for each UTF-16 unit, so the text keeps its
// length; canEncode tells such a loss from a question mark really typed.
void tst_cp1252::encodesWhatItCanHold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("encodable");
    QTest::newRow("plain") << u"Roma 12"_s << QByteArray("Roma 12") << true;
    QTest::newRow("accents and euro") << u"città €"_s << QByteArray("citt\xE0 \x80") << true;
    QTest::newRow("undefined byte") << QString(QChar(0x8D)) << QByteArray("\x8D") << true;
    QTest::newRow("greek") << u"Ωmega"_s << QByteArray("?mega") << false;
    // Byte 0x80 decodes to U+20AC, so no byte stands for U+0080 and it is refused, unlike U+008D
    // above.
    QTest::newRow("U+0080 is not the euro") << QString(QChar(0x80)) << QByteArray("?") << false;
    // The emoji is a surrogate pair, two units, hence two question marks.
    QTest::newRow("outside the BMP") << u"a😀b"_s << QByteArray("a??b") << false;
    QTest::newRow("empty") << QString() << QByteArray() << true;
}

void tst_cp1252::encodesWhatItCanHold()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, encodable);
    QCOMPARE(cp1252::encode(text), bytes);
    QCOMPARE(cp1252::canEncode(text), encodable);
}

void tst_cp1252::encodeFixedCutsAndPads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<char>("pad");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("padded") << u"abc"_s << 5 << ' ' << QByteArray("abc  ");
    QTest::newRow("cut") << u"abcdef"_s << 4 << ' ' << QByteArray("abcd");
    QTest::newRow("exact") << u"abcd"_s << 4 << ' ' << QByteArray("abcd");
    QTest::newRow("empty, NUL pad") << QString() << 3 << '\0' << QByteArray(3, '\0');
    QTest::newRow("code page") << u"città"_s << 6 << '_' << QByteArray("citt\xE0_");
    QTest::newRow("unencodable") << u"aΩ"_s << 3 << ' ' << QByteArray("a? ");
    QTest::newRow("zero width") << u"abc"_s << 0 << ' ' << QByteArray();
}

// The buffer holds 16 bytes and the byte after the field is read as well, so a row's width may be
// 15 at most.
void tst_cp1252::encodeFixedCutsAndPads()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(char, pad);
    QFETCH(QByteArray, bytes);
    char buf[16];
    // The filler differs from every pad in the rows, so a terminator or a pad written too far
    // would show.
    std::memset(buf, '#', sizeof buf);
    cp1252::encodeFixed(text, buf, width, pad);
    QCOMPARE(QByteArray(buf, width), bytes);
    QCOMPARE(buf[width], '#');  // nothing past the field
}

void tst_cp1252::upperCasesByTheTable()
{
    // Every byte that is not listed here stays as it is: ß (0xDF), µ (0xB5), ÷ (0xF7) and ª º among them.
    unsigned char expected[256];
    for (int b = 0; b < 256; ++b)
        expected[b] = static_cast<unsigned char>(b);
    for (int b = 'a'; b <= 'z'; ++b)
        expected[b] = static_cast<unsigned char>(b - 0x20);
    // Small accented letters stand 0x20 above their capitals. 0xF7 is left out because the same
    // step would turn the division sign into the multiplication sign, 0xD7.
    for (int b = 0xE0; b <= 0xFE; ++b)
        if (b != 0xF7)
            expected[b] = static_cast<unsigned char>(b - 0x20);
    expected[0x9A] = 0x8A;  // š → Š
    expected[0x9C] = 0x8C;  // œ → Œ
    expected[0x9E] = 0x8E;  // ž → Ž
    // The step of 0x20 would give 0xDF, the sharp s, so this letter needs its own entry.
    expected[0xFF] = 0x9F;  // ÿ → Ÿ

    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        QVERIFY2(cp1252::upperByte(byte) == expected[b], qPrintable(QStringLiteral("byte 0x%1").arg(b, 2, 16)));
        QVERIFY2(cp1252::upper(cp1252::toUnicode(byte)) == cp1252::toUnicode(expected[b]),
                 qPrintable(QStringLiteral("character of byte 0x%1").arg(b, 2, 16)));
    }
}

// The result keeps the length of the text: the sharp s does not grow into SS. Letters the code
// page lacks stay small even where Unicode has a capital for them, as it has for omega.
void tst_cp1252::upperCasesText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("upper");
    QTest::newRow("ascii") << u"via Roma, 12"_s << u"VIA ROMA, 12"_s;
    QTest::newRow("accents") << u"àèéìòùçñ"_s << u"ÀÈÉÌÒÙÇÑ"_s;
    QTest::newRow("ends of the range") << u"àþ"_s << u"ÀÞ"_s;
    QTest::newRow("division sign") << u"÷"_s << u"÷"_s;
    QTest::newRow("sharp s stays") << u"straße"_s << u"STRAßE"_s;
    QTest::newRow("micro stays") << u"5µm"_s << u"5µM"_s;
    QTest::newRow("y diaeresis") << u"ÿ"_s << u"Ÿ"_s;
    QTest::newRow("s z oe") << u"šžœ"_s << u"ŠŽŒ"_s;
    QTest::newRow("outside the code page stays") << u"ωı"_s << u"ωı"_s;
    QTest::newRow("already upper") << u"ÀŠ€"_s << u"ÀŠ€"_s;
}

void tst_cp1252::upperCasesText()
{
    QFETCH(QString, text);
    QFETCH(QString, upper);
    QCOMPARE(cp1252::upper(text), upper);
}

QTEST_MAIN(tst_cp1252)
#include "tst_cp1252.moc"
