// Fixed fields of a record: little-endian integers and doubles, text cut and padded to its width.
#include <QTest>

#include <cstring>

#include "platform/Cp1252.h"
#include "platform/FixedRecord.h"

using namespace platform;
using namespace Qt::StringLiterals;

namespace {

// Copies the object's storage exactly as it lies in memory, sizeof(T) bytes long. Comparing the
// result with an expected array therefore checks the size of the type too: an extra member or
// padding would fail the test.
template <typename T>
QByteArray bytesOf(const T& value)
{
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof(T));
}

}  // namespace

class tst_fixedrecord : public QObject {
    Q_OBJECT

private slots:
    void littleEndianIntegers_data();
    void littleEndianIntegers();
    void littleEndianDouble_data();
    void littleEndianDouble();
    void fixedTextSetCutsAndPads_data();
    void fixedTextSetCutsAndPads();
    void fixedTextReading_data();
    void fixedTextReading();
};

// Every expected array is given its length, because a literal such as "\x01\x00" would otherwise
// end at its first NUL. The lowest byte comes first: -300 is 0xFFFFFED4 in 32 bits, hence D4 FE FF
// FF.
void tst_fixedrecord::littleEndianIntegers_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("16: 1") << 16 << qint64(1) << QByteArray("\x01\x00", 2);
    QTest::newRow("16: 0x1234") << 16 << qint64(0x1234) << QByteArray("\x34\x12", 2);
    QTest::newRow("16: -1") << 16 << qint64(-1) << QByteArray("\xFF\xFF", 2);
    QTest::newRow("16: -2") << 16 << qint64(-2) << QByteArray("\xFE\xFF", 2);
    QTest::newRow("16: max") << 16 << qint64(32767) << QByteArray("\xFF\x7F", 2);
    QTest::newRow("16: min") << 16 << qint64(-32768) << QByteArray("\x00\x80", 2);
    QTest::newRow("32: 0x12345678") << 32 << qint64(0x12345678) << QByteArray("\x78\x56\x34\x12", 4);
    QTest::newRow("32: -1") << 32 << qint64(-1) << QByteArray("\xFF\xFF\xFF\xFF", 4);
    QTest::newRow("32: -300") << 32 << qint64(-300) << QByteArray("\xD4\xFE\xFF\xFF", 4);
    QTest::newRow("32: max") << 32 << qint64(2147483647) << QByteArray("\xFF\xFF\xFF\x7F", 4);
    // Written as a subtraction so that the whole expression stays within int; 2147483648 alone
    // does not fit.
    QTest::newRow("32: min") << 32 << qint64(-2147483647 - 1) << QByteArray("\x00\x00\x00\x80", 4);
}

// Writing and reading are each checked against the same listed bytes, not against each other, so a
// byte order wrong in both directions cannot cancel out. A row whose bits are not 16 is taken as
// 32.
void tst_fixedrecord::littleEndianIntegers()
{
    QFETCH(int, bits);
    QFETCH(qint64, value);
    QFETCH(QByteArray, bytes);
    if (bits == 16) {
        LeInt16 out;
        out = std::int16_t(value);
        QCOMPARE(bytesOf(out), bytes);
        LeInt16 in;
        std::memcpy(in.b, bytes.constData(), 2);
        // The value passes through the signed 16-bit type before it is widened, so FE FF has to
        // come back as -2 and not as 65534.
        QCOMPARE(qint64(std::int16_t(in)), value);
    } else {
        LeInt32 out;
        out = std::int32_t(value);
        QCOMPARE(bytesOf(out), bytes);
        LeInt32 in;
        std::memcpy(in.b, bytes.constData(), 4);
        QCOMPARE(qint64(std::int32_t(in)), value);
    }
}

// The bytes are the IEEE 754 form, lowest first: 1.0 is 0x3FF0000000000000, and -2.5 is
// 0xC004000000000000 with the sign in the last byte. 0.1 has no exact binary form, so its last
// digit is rounded up to 9A.
void tst_fixedrecord::littleEndianDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("1") << 1.0 << QByteArray("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8);
    QTest::newRow("-2.5") << -2.5 << QByteArray("\x00\x00\x00\x00\x00\x00\x04\xC0", 8);
    QTest::newRow("0.1") << 0.1 << QByteArray("\x9A\x99\x99\x99\x99\x99\xB9\x3F", 8);
    QTest::newRow("0") << 0.0 << QByteArray(8, '\0');
}

void tst_fixedrecord::littleEndianDouble()
{
    QFETCH(double, value);
    QFETCH(QByteArray, bytes);
    LeDouble out;
    out = value;
    QCOMPARE(bytesOf(out), bytes);
    LeDouble in;
    std::memcpy(in.b, bytes.constData(), 8);
    // Compared with == because QCOMPARE accepts doubles that are merely close, and here every bit
    // has to survive.
    QVERIFY(double(in) == value);
}

// All rows are for a field six bytes wide. In the code page row à and € take one byte each, so six
// characters fill it exactly; αβ becomes two question marks and four blanks.
void tst_fixedrecord::fixedTextSetCutsAndPads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("short") << u"abc"_s << QByteArray("abc   ");
    QTest::newRow("long") << u"abcdefgh"_s << QByteArray("abcdef");
    QTest::newRow("empty") << QString() << QByteArray("      ");
    QTest::newRow("code page") << u"città€"_s << QByteArray("citt\xE0\x80");
    QTest::newRow("unencodable") << u"αβ"_s << QByteArray("??    ");
}

void tst_fixedrecord::fixedTextSetCutsAndPads()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    FixedText<6> f;
    f.fill('Z');  // what was there before must not show through
    f.set(text);
    QCOMPARE(bytesOf(f), bytes);
    // text() gives the whole field with its padding: "abc" reads back with three blanks after it.
    QCOMPARE(f.text(), cp1252::decode(bytes));
}

void tst_fixedrecord::fixedTextReading_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("trimmed");
    QTest::addColumn<bool>("blank");
    QTest::addColumn<bool>("nul");
    QTest::addColumn<QByteArray>("afterNulToBlank");
    QTest::newRow("blanks around") << QByteArray(" ab c ") << u"ab c"_s << false << false << QByteArray(" ab c ");
    QTest::newRow("all blank") << QByteArray("      ") << QString() << true << false << QByteArray("      ");
    // NUL is not a blank: trimmed() keeps all six NUL characters and isBlank() is false, while
    // isNul() is true. With a NUL tail after "ab" both are false.
    QTest::newRow("all NUL") << QByteArray(6, '\0') << QString(6, QChar(0)) << false << true << QByteArray("      ");
    QTest::newRow("NUL tail") << QByteArray("ab\0\0\0\0", 6) << u"ab"_s + QString(4, QChar(0)) << false << false
                              << QByteArray("ab    ");
    QTest::newRow("code page") << QByteArray("\xC8 qui ") << u"È qui"_s << false << false << QByteArray("\xC8 qui ");
}

void tst_fixedrecord::fixedTextReading()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, trimmed);
    QFETCH(bool, blank);
    QFETCH(bool, nul);
    QFETCH(QByteArray, afterNulToBlank);
    FixedText<6> f;
    // Copies six bytes whatever the row holds, so each raw value must be at least that long.
    std::memcpy(f.b, raw.constData(), 6);
    QCOMPARE(f.trimmed(), trimmed);
    QCOMPARE(f.isBlank(), blank);
    QCOMPARE(f.isNul(), nul);
    // Changes the field in place, so it has to come after the three readings of the raw bytes.
    f.nulToBlank();
    QCOMPARE(bytesOf(f), afterNulToBlank);
}

QTEST_MAIN(tst_fixedrecord)
#include "tst_fixedrecord.moc"
