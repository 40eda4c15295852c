// Numbers: Val and amounts as typed, rounding half to even, Integer clamping, number patterns.
#include <QTest>

#include <limits>

#include "platform/Numbers.h"

using namespace platform;
using namespace Qt::StringLiterals;

// Checks how numbers are read from text, rounded, clamped and written back, by comparing each
// function's result with a fixed table of expected values. Qt Test runs a slot ending in _data
// first to fill a table, then runs the slot of the same name once per row, and QFETCH pulls out
// the columns by name. Slots without a table run once and compare directly. The slots share no
// state, so each can run alone or in another order.
class tst_numbers : public QObject {
    Q_OBJECT

private slots:
    void val_data();
    void val();
    void amountValue_data();
    void amountValue();
    void roundsHalfToEven_data();
    void roundsHalfToEven();
    void toIntegerClampsToSixteenBits_data();
    void toIntegerClampsToSixteenBits();
    void zeroPads();
    void formatsPatterns_data();
    void formatsPatterns();
    void numberText_data();
    void numberText();
    void colourLine();
};

void tst_numbers::val_data()
{
    // Column names and types must match the QFETCH lines in val(); a mismatch shows only when the
    // test runs, not when it is built.
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("hex") << u"&h10"_s << 16.0;
    QTest::newRow("hex upper") << u"&H1f"_s << 31.0;
    QTest::newRow("hex 24 bits") << u"&hFFFFFF"_s << 16777215.0;
    QTest::newRow("octal") << u"&o17"_s << 15.0;
    QTest::newRow("hex without digits") << u"&h"_s << 0.0;
    // Digits are read up to the first one that is not hexadecimal. Here that is the very first, so
    // nothing is read and the result is 0, as for "&h" alone.
    QTest::newRow("hex bad digit") << u"&hz1"_s << 0.0;
    QTest::newRow("trailing text") << u"  12.5abc"_s << 12.5;
    QTest::newRow("leading blank") << u" 7"_s << 7.0;
    QTest::newRow("leading tab") << u"\t7"_s << 7.0;
    // Blanks are skipped even between digits, so "1 000" reads as 1000; the comma then ends the
    // number and ",5" is ignored.
    QTest::newRow("blanks inside") << u"1 000,5"_s << 1000.0;
    QTest::newRow("blank after sign") << u"- 3\t2"_s << -32.0;
    QTest::newRow("leading zeros") << u"007"_s << 7.0;
    QTest::newRow("no number") << u"abc"_s << 0.0;
    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("blanks only") << u"   "_s << 0.0;
    QTest::newRow("negative") << u"-3"_s << -3.0;
    QTest::newRow("plus") << u"+4"_s << 4.0;
    QTest::newRow("sign alone") << u"-"_s << 0.0;
    QTest::newRow("point alone") << u"."_s << 0.0;
    QTest::newRow("leading point") << u".5"_s << 0.5;
    QTest::newRow("comma is no decimal") << u"1,5"_s << 1.0;
    QTest::newRow("second point") << u"3.14.15"_s << 3.14;
    QTest::newRow("exponent") << u"1e3"_s << 1000.0;
    QTest::newRow("negative exponent") << u"2.5E-1"_s << 0.25;
    QTest::newRow("D exponent") << u"1d2"_s << 100.0;
    // An exponent letter with no digits after it counts for nothing: the 1 before it stands.
    QTest::newRow("exponent without digits") << u"1e"_s << 1.0;
    QTest::newRow("point at the end") << u"12."_s << 12.0;
    // Too small for a double, so the result is plain 0.
    QTest::newRow("underflow") << u"1e-400"_s << 0.0;
    // A zero mantissa must stay 0 however large the exponent; multiplying 0 by an overflowed power
    // of ten would give NaN.
    QTest::newRow("zero, huge exponent") << u"0e999"_s << 0.0;
    // A decimal text gives the same double as the literal, to the last bit.
    QTest::newRow("0.3") << u"0.3"_s << 0.3;
    QTest::newRow("1.15") << u"1.15"_s << 1.15;
    QTest::newRow("-0.7") << u"-0.7"_s << -0.7;
    // Converting 12.34 first and then multiplying by 10 could be off in the last bit; the expected
    // value is the double nearest to 123.4.
    QTest::newRow("12.34e1") << u"12.34e1"_s << 123.4;
}

void tst_numbers::val()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    const double got = Val(text);
    // Compared with == because QCOMPARE treats nearly equal doubles as equal. Seventeen
    // significant digits are enough to tell any two doubles apart in the failure message.
    QVERIFY2(got == value, qPrintable(QStringLiteral("Val gave %1, expected %2").arg(got, 0, 'g', 17).arg(value, 0, 'g', 17)));
}

// An amount typed either way reads as one number; signs, blanks, exponents, "&h" and text as Val reads them.
void tst_numbers::amountValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("decimal comma") << u"4014,54"_s << 4014.54;
    QTest::newRow("decimal point, two places") << u"1500.50"_s << 1500.5;
    // A point followed by exactly three digits, after a first group of one to three digits,
    // separates thousands, so "1.000" is 1000 while "1.5" keeps its decimal point.
    QTest::newRow("groups only") << u"1.234.567"_s << 1234567.0;
    QTest::newRow("one group") << u"1.000"_s << 1000.0;
    QTest::newRow("decimal point, one place") << u"1234.5"_s << 1234.5;
    QTest::newRow("short decimal") << u"1.5"_s << 1.5;
    QTest::newRow("negative comma") << u"-2,5"_s << -2.5;
    QTest::newRow("groups and comma") << u"1.234.567,89"_s << 1234567.89;
    // Once a comma has opened the decimals, later points are skipped and the digits run on:
    // 1,234.5 gives 1.2345.
    QTest::newRow("points after the comma dropped") << u"1,234.5"_s << 1.2345;
    QTest::newRow("second comma ends it") << u"1,2,3"_s << 1.2;
    // The first point has three digits after it and is a group; the second has only one and
    // becomes the decimal point, giving 1234.5.
    QTest::newRow("group then decimal point") << u"1.234.5"_s << 1234.5;
    // The first point is already the decimal one, so the second ends the number, even with three
    // digits after it.
    QTest::newRow("decimal point then a point") << u"1.5.234"_s << 1.5;
    QTest::newRow("two groups then decimals") << u"12.345.67"_s << 12345.67;
    QTest::newRow("four decimals") << u"1.2345"_s << 1.2345;
    // A lone zero cannot be a thousands group, so this is one half and not 500.
    QTest::newRow("no group after a zero") << u"0.500"_s << 0.5;
    QTest::newRow("no group after four digits") << u"1234.567"_s << 1234.567;
    QTest::newRow("leading point") << u".500"_s << 0.5;
    QTest::newRow("two points together") << u"1..234"_s << 1.0;
    QTest::newRow("point at the end") << u"12."_s << 12.0;
    QTest::newRow("comma alone") << u","_s << 0.0;
    QTest::newRow("comma first") << u",5"_s << 0.5;
    QTest::newRow("blanks around and unit") << u" 12,50 EUR"_s << 12.5;
    // Blanks go before the points are judged, so this reads as "1500.50".
    QTest::newRow("blanks inside") << u"1 500.50"_s << 1500.5;
    QTest::newRow("blank after sign") << u"- 3,5"_s << -3.5;
    QTest::newRow("plus") << u"+1.500"_s << 1500.0;
    QTest::newRow("exponent") << u"1,5e3"_s << 1500.0;
    QTest::newRow("hex") << u" &h10"_s << 16.0;
    QTest::newRow("text") << u"abc"_s << 0.0;
    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("sign alone") << u"-"_s << 0.0;
    QTest::newRow("0,3 as the literal") << u"0,3"_s << 0.3;
}

void tst_numbers::amountValue()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    const double got = AmountValue(text);
    QVERIFY2(got == value, qPrintable(QStringLiteral("gave %1, expected %2").arg(got, 0, 'g', 17).arg(value, 0, 'g', 17)));
}

void tst_numbers::roundsHalfToEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("rounded");
    QTest::newRow("0.5") << 0.5 << qint64(0);
    QTest::newRow("1.5") << 1.5 << qint64(2);
    QTest::newRow("2.5") << 2.5 << qint64(2);
    QTest::newRow("3.5") << 3.5 << qint64(4);
    // The cast to qint64 in the test turns a possible negative zero into plain 0.
    QTest::newRow("-0.5") << -0.5 << qint64(0);
    QTest::newRow("-1.5") << -1.5 << qint64(-2);
    QTest::newRow("-2.5") << -2.5 << qint64(-2);
    QTest::newRow("below half") << 2.49 << qint64(2);
    QTest::newRow("above half") << 2.51 << qint64(3);
    QTest::newRow("negative above half") << -2.51 << qint64(-3);
    // Shows that the result is not narrowed to 32 bits.
    QTest::newRow("beyond 32 bits") << 1e10 << qint64(10000000000);
}

void tst_numbers::roundsHalfToEven()
{
    QFETCH(double, value);
    QFETCH(qint64, rounded);
    QCOMPARE(qint64(roundHalfEven(value)), rounded);
}

void tst_numbers::toIntegerClampsToSixteenBits_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("integer");
    QTest::newRow("half to even") << 2.5 << 2;
    QTest::newRow("top") << 32767.0 << 32767;
    // Rounding comes before clamping: 32767.5 goes to the even 32768, which is then cut to 32767.
    QTest::newRow("top, rounding up") << 32767.5 << 32767;
    QTest::newRow("over the top") << 40000.0 << 32767;
    QTest::newRow("bottom") << -32768.0 << -32768;
    // Here the tie goes to the even -32768, which is still in range.
    QTest::newRow("bottom, half") << -32768.5 << -32768;
    QTest::newRow("under the bottom") << -1e6 << -32768;
    // Clamping must happen before conversion to an integer type, as converting a double outside
    // that type's range is undefined in C++.
    QTest::newRow("huge") << 1e300 << 32767;
    QTest::newRow("huge negative") << -1e300 << -32768;
}

void tst_numbers::toIntegerClampsToSixteenBits()
{
    QFETCH(double, value);
    QFETCH(int, integer);
    QCOMPARE(int(toInteger(value)), integer);
    // The same value goes through its text form and must give the same result. One decimal is
    // enough, since each row is whole or ends in .5; format 'f' writes 1e300 as plain digits,
    // without an exponent.
    QCOMPARE(int(IntVal(QString::number(value, 'f', 1))), integer);
}

void tst_numbers::formatsPatterns_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    // Commas in the pattern ask for grouping and its point marks the decimals; the output uses
    // points and a comma instead. The final 0 forces both decimals to show, so 999.5 gives
    // "999,50".
    const QString two = u"###,###,###,##0.#0"_s;
    QTest::newRow("grouping") << 1234567.891 << two << u"1.234.567,89"_s;
    QTest::newRow("three digits, no group") << 999.5 << two << u"999,50"_s;
    // 0.125 is exact in binary, so this is a true tie. Patterns round it away from zero to 0,13,
    // where roundHalfEven's rule would give 0,12.
    QTest::newRow("half away from zero") << 0.125 << two << u"0,13"_s;
    QTest::newRow("negative half") << -2.5 << u"###,###,###,##0"_s << u"-3"_s;
    // The sign is dropped when no digit other than zero is left.
    QTest::newRow("negative rounding to zero") << -0.001 << two << u"0,00"_s;
    // With no 0 in the pattern, a value that rounds to zero gives empty text.
    QTest::newRow("nothing shown") << 0.4 << u"###,###,###,###"_s << QString();
    QTest::newRow("optional decimals dropped") << 500.5 << u"#########0.#####"_s << u"500,5"_s;
    // When the optional decimals all drop out, the comma goes with them.
    QTest::newRow("whole, no comma") << 500.0 << u"#########0.#####"_s << u"500"_s;
    QTest::newRow("five decimals") << 1.0 / 3 << u"#########0.#####"_s << u"0,33333"_s;
    QTest::newRow("zeros padded") << 7.0 << u"000.00"_s << u"007,00"_s;
    QTest::newRow("huge") << 1e20 << u"###,###,###,##0"_s << u"100.000.000.000.000.000.000"_s;
    // Halves as typed, whose doubles lie just below them, round up all the same.
    QTest::newRow("typed half 0.145") << 0.145 << two << u"0,15"_s;
    QTest::newRow("typed half 1.015") << 1.015 << two << u"1,02"_s;
    QTest::newRow("typed half, negative") << -2.675 << two << u"-2,68"_s;
    QTest::newRow("typed half, three places") << 1.0005 << u"0.000"_s << u"1,001"_s;
    // The allowance for typed halves must stay small enough not to lift this value to 0,15.
    QTest::newRow("just under a half") << 0.14499999 << two << u"0,14"_s;
    // Rounding up adds a digit, so grouping has to be applied after the carry.
    QTest::newRow("carry through the nines") << 999999.995 << two << u"1.000.000,00"_s;
    QTest::newRow("tiny") << 1e-300 << two << u"0,00"_s;
    // Finite values at the top of the range print their digits, never "inf".
    QTest::newRow("1e306, five places") << 1e306 << u"#########0.#####"_s << u"1"_s + QString(306, u'0');
    // 1e307 has 308 digits: "10" followed by 102 groups of three zeros.
    QTest::newRow("1e307, grouped") << 1e307 << two << u"10"_s + u".000"_s.repeated(102) + u",00"_s;
    // Seventeen significant digits are printed and the remaining 292 places are filled with zeros,
    // 309 digits in all.
    QTest::newRow("largest double") << std::numeric_limits<double>::max() << u"0.00"_s
                                    << u"17976931348623157"_s + QString(292, u'0') + u",00"_s;
    QTest::newRow("largest negative") << -1.5e308 << u"0"_s << u"-15"_s + QString(307, u'0');
}

void tst_numbers::formatsPatterns()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QCOMPARE(formatPattern(value, pattern), text);
}

void tst_numbers::zeroPads()
{
    QCOMPARE(zeroPadded(7, 3), u"007"_s);
    QCOMPARE(zeroPadded(0, 2), u"00"_s);
    // The width is a minimum: a longer number is kept whole, not cut.
    QCOMPARE(zeroPadded(1234, 3), u"1234"_s);
}

// A number as the files of labels, print forms and listings keep it: whole numbers without a point, others to
// fifteen figures, and no number at all (NaN, infinite) as 0.
void tst_numbers::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << u"0"_s;
    QTest::newRow("whole") << 9.0 << u"9"_s;
    QTest::newRow("negative") << -12.0 << u"-12"_s;
    QTest::newRow("half") << 9.5 << u"9.5"_s;
    QTest::newRow("fifteen figures") << 1234567.891234 << u"1234567.891234"_s;
    // Twelve digits must come out in full, without an exponent.
    QTest::newRow("large whole") << 123456789012.0 << u"123456789012"_s;
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << u"0"_s;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << u"0"_s;
}

void tst_numbers::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(NumberText(value), text);
}

void tst_numbers::colourLine()
{
    // One blank comes before the digits, and the expected text includes it.
    QCOMPARE(ColourLine(0), u" 0"_s);
    QCOMPARE(ColourLine(16777215), u" 16777215"_s);
}

// Supplies main(). The moc include after it is needed because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_MAIN(tst_numbers)
#include "tst_numbers.moc"
