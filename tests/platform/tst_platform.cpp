// The platform layer: code page, numbers, record channels, fixed fields, text files, paths, clock, message
// boxes, forms and the shared controls.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QBuffer>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QFileDialog>
#include <QHeaderView>
#include <QStyle>
#include <QTranslator>
#include <QLibraryInfo>
#include <QScopeGuard>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

#include "platform/Busy.h"
#include "support/PeerPrograms.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Cp1252.h"
#include "platform/Dialogs.h"
#include "platform/FixedRecord.h"
#include "platform/Form.h"
#include "platform/Messages.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/Pictures.h"
#include "platform/Printer.h"
#include "platform/Program.h"
#include "platform/RecordChannels.h"
#include "platform/Shell.h"
#include "platform/TextFile.h"
#include "platform/WindowRegistry.h"
#include "support/TestSupport.h"

using namespace platform;
using namespace Qt::StringLiterals;

namespace {

// A small record: 5 bytes of text, an Integer, a Long and a Double, 19 bytes on disk.
struct Probe {
    // The fields take 5 + 2 + 4 + 8 = 19 bytes with no gap between them. A plain 16-bit integer
    // would be moved to offset 6 by its alignment and the struct would be padded, so the Le types
    // must be able to start at any byte for the struct to match the file.
    FixedText<5> name;
    LeInt16 count;
    LeInt32 total;
    LeDouble amount;
};
// These two stop the build if a field changes its size or brings in padding. The helpers below
// copy the struct's memory byte for byte, so they depend on it.
static_assert(FixedRecord<Probe>);
static_assert(sizeof(Probe) == 19);

// Kept as a signed int: the tests subtract from it and multiply it with signed record numbers, and
// an unsigned sizeof would turn those sums unsigned.
constexpr int kProbeLength = int(sizeof(Probe));

// Builds a record through the same conversions the program's records use. The name is cut or
// padded to 5 bytes by set(): "abc" is stored as "abc" and two blanks, "lontano" as "lonta", so a
// test that compares names must expect the cut form.
Probe probe(const QString& name, std::int16_t count, std::int32_t total, double amount)
{
    Probe p;
    p.name.set(name);
    p.count = count;
    p.total = total;
    p.amount = amount;
    return p;
}

// Gives the memory of a value as bytes, to compare it with what lies in a file. It fits types
// without padding and without pointers; padding bytes would have no fixed value and make the
// comparison unreliable.
template <typename T>
QByteArray bytesOf(const T& value)
{
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof(T));
}

// The 19 bytes of probe("abc", 258, -2, 1.0) as they lie in the file.
QByteArray probeBytes()
{
    // 258 is 0x0102, stored low byte first as 02 01; -2 is FE FF FF FF; 1.0 has its sign and
    // exponent in the last two bytes, F0 3F. The lengths are passed because a zero byte would
    // otherwise end the literal.
    return QByteArray("abc  ", 5) + QByteArray("\x02\x01", 2) + QByteArray("\xFE\xFF\xFF\xFF", 4)
           + QByteArray("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8);
}

// `count` records told apart by their text, from `from` on.
QByteArray probes(int from, int count)
{
    // Record i gets the name "r" and i, the count i, the total -i and the amount i/4, which a
    // double holds exactly. The name has room for four digits and the count for 32767, so numbers
    // up to 9999 stay distinct.
    QByteArray bytes;
    for (int i = from; i < from + count; ++i)
        bytes += bytesOf(probe(QStringLiteral("r%1").arg(i), std::int16_t(i), -i, i / 4.0));
    return bytes;
}

// The file's bytes followed by zeros up to `records` whole records: what reading records 1 to `records` gives.
QByteArray asRead(QByteArray file, qint64 records)
{
    // The array is taken by value, so the caller's bytes stay as they are. resize() works both
    // ways: a shorter file is filled up with zeros, a longer one is cut. 26 bytes asked as 3
    // records become 57, the last 31 of them zero.
    file.resize(records * kProbeLength, '\0');
    return file;
}

// Records 1 to `records` read one at a time, as a scan does; a read that fails shows as "!".
QByteArray readEach(int channel, qint64 records)
{
    QByteArray all;
    // The buffer starts as 0xAA and is used again for each record. A read that returns true
    // without filling all 19 bytes would therefore show 0xAA or the record before, not zeros that
    // could pass for the end of the file.
    QByteArray buf(kProbeLength, '\xAA');
    for (qint64 n = 1; n <= records; ++n)
        all += RecordChannels::read(channel, n, buf.data(), kProbeLength) ? buf : QByteArray("!");
    return all;
}

// Records 1 to `records` read as one range.
QByteArray readAll(int channel, qint64 records)
{
    // The counterpart of readEach() for readRange(): both must give the same bytes, and the tests
    // compare both with asRead(). A failed read gives a single "!", which no expected range
    // equals.
    QByteArray all(records * kProbeLength, '\xAA');
    return RecordChannels::readRange(channel, 1, records, all.data(), kProbeLength) ? all : QByteArray("!");
}

// Types text the way a keyboard does, one key per character, whatever the character (one outside the BMP
// comes as one key with two UTF-16 units).
void type(QWidget* w, const QString& text)
{
    // The text is walked in UTF-16 units. For a high surrogate with a unit after it both go into
    // one key event, and i is moved on by one more so that the low half is not sent again: "a😀b"
    // has four units and gives three events. A high surrogate at the very end is sent alone, which
    // keeps text[i + 1] from being read out of range.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
        i += n - 1;
    }
}

// A form whose loads can be counted and whose closing can be refused. The registry tests build it
// through a factory, the waiting tests use it as the window that gives an answer.
class ProbeForm : public Form {
    Q_OBJECT
public:
    using Form::Form;
    // One counter for all instances, since the registry builds the windows itself and a test gets
    // each of them only after it was loaded. It keeps its value between tests, so a test that
    // reads it sets it to 0 first.
    static inline int loads = 0;
    bool refuseClose = false;
    void Form_Load() override { ++loads; }

protected:
    // False refuses the closing. close() asks this, unload() does not: closeBoxAsksTheForm sets
    // refuseClose, sees close() fail and then gets the window away with unload().
    bool Form_QueryUnload() override { return !refuseClose; }
};

}  // namespace

// Tests of the platform layer, run by Qt Test in the order of the slots after initTestCase(). A
// slot ending in _data fills a table, and the slot of the same name then runs once for each row.
// The layer keeps state for the whole process, such as open channels, queued answers, the day
// offset and the printer's backend, so a test that changes it either uses a TestDrive or puts it
// back itself.
class tst_platform : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    // Windows-1252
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

    // Numbers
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

    // Fixed fields
    void littleEndianIntegers_data();
    void littleEndianIntegers();
    void littleEndianDouble_data();
    void littleEndianDouble();
    void fixedTextSetCutsAndPads_data();
    void fixedTextSetCutsAndPads();
    void fixedTextReading_data();
    void fixedTextReading();

    // Record channels
    void openCreatesMissingFile();
    void openRefusesWhatIsNoFile();
    void readsPastTheEndAsZeros();
    void failedReadGivesZeros_data();
    void failedReadGivesZeros();
    void writeExtendsWithZeros();
    void refusedWriteWritesNothing_data();
    void refusedWriteWritesNothing();
    void closeAllClosesEveryChannel();
    void readsKeepStepWithWrites_data();
    void readsKeepStepWithWrites();
    void failedWriteLeavesReadsAsTheFile();
    void reopenedFileReadsAnew();
    void twoChannelsOnOneFile();
    void fileChangedByAnotherWriterWhileOpen_data();
    void fileChangedByAnotherWriterWhileOpen();
    void largeSparseFileReadsWhereAsked();
    void recordFilesAreNeverMapped();
    void scanSeesWhatAnotherWrote();
    void fileStateTellsReplacedAndDeleted();
    void lockKeepsOutAnotherOpenOfTheFile();

    // Text files
    void readsLines_data();
    void readsLines();
    void readsNothingFromWhatCannotBeRead();
    void writesCp1252WithCrLf();
    void failedWriteLeavesNothing_data();
    void failedWriteLeavesNothing();
    void fullDiskWriteFailsAndKeepsTheFile();
    void saveLinesTellsOfFailure();

    // Paths
    void resolvesCaseInsensitively_data();
    void resolvesCaseInsensitively();
    void storedPathsReadThroughTheDriveTable();
    void driveTable();
    void programFolders();
    void currentDriveWithoutRoot();
    void installKeepsExistingSpelling();

    // Clock
    void clockIsFixedAndMovesByDays();

    // Messages
    void scriptRecordsAndAnswers();
    void unansweredBoxGetsTheCautiousAnswer_data();
    void unansweredBoxGetsTheCautiousAnswer();

    // Forms and controls
    void twipsToPixels_data();
    void twipsToPixels();
    void placesInTwips();
    void registryShowsEachWindowOnce();
    void closeBoxAsksTheForm();
    void programCloseHappensWhileBusy();
    void waitUntilReturnsOnChange();
    void waitUntilReturnsOnEnd();
    void waitForAnswerEndsOnlyOnThatWindow_data();
    void waitForAnswerEndsOnlyOnThatWindow();
    void textBoxSwallowsEnter();
    void textBoxTakesOnlyCp1252_data();
    void textBoxTakesOnlyCp1252();
    void textBoxTurnsControlsIntoBlanks_data();
    void textBoxTurnsControlsIntoBlanks();
    void pictureButton();
    void captionNamesItsBox();
    void gridRowsEndAboveTheScrollBar();
    void gridCellsKeepTheirTextInside();
    void notesBoxKeepsLineBreaksOnly_data();
    void notesBoxKeepsLineBreaksOnly();
    void notesBoxCountsLineBreaksTwice();
    void busyBlocksInputButTheBoxOfTheWork();

    // Printer
    void picturesArePlacedInTheCurrentUnit();
    void picturesSendWhatTheSheetShows_data();
    void picturesSendWhatTheSheetShows();
    void pictureRunsBecomeBoxesByDefault();
    void printGroupMakesOnePdfFile();
    void printGroupKeepsPrinterJobsApart();
    void pdfPicturesAreLossless();
    void fontDialogKeepsTheStoredFamily_data();
    void fontDialogKeepsTheStoredFamily();
    void dialogTitles();
    void messageBoxIsAsWideAsItsTitle();
    void fileDialogShowsWholeHeadings();
    void pdfLinesShowOnPaper();
    void jobStartsInTheOrientationSetBeforeIt();
    void pdfCutShortIsRemovedAndReported_data();
    void pdfCutShortIsRemovedAndReported();
    void readPictureReadsOnlyPictureFiles_data();
    void readPictureReadsOnlyPictureFiles();
    void readPictureNeverWaitsOnAFifo();
    void readPictureDecodesAtTheAskedSize();
};

// Runs once, before the first test. The scripted answers stay on for the whole run;
// messageBoxIsAsWideAsItsTitle, which needs the real box, switches them off and on again.
void tst_platform::initTestCase()
{
    // No real message box may ever wait for a user here.
    MessageScript::enable();
}

// ---------------------------------------------------------------------------------------------------------------
// Windows-1252

void tst_platform::decodesControlRange_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("unicode");
    // Indexed by byte - 0x80, so 0x80 gives the euro sign. Five bytes have no character in the
    // code page (0x81, 0x8D, 0x8F, 0x90, 0x9D); they map to the control character of the same
    // number, which keeps decoding free of loss.
    const char16_t expected[32] = {
        u'€',    0x0081, u'‚', u'ƒ', u'„', u'…', u'†', u'‡', u'ˆ', u'‰', u'Š', u'‹', u'Œ', 0x008D, u'Ž', 0x008F,
        0x0090, u'‘',    u'’', u'“', u'”', u'•', u'–', u'—', u'˜', u'™', u'š', u'›', u'œ', 0x009D, u'ž', u'Ÿ',
    };
    for (int b = 0x80; b <= 0x9F; ++b)
        QTest::addRow("0x%02X", b) << b << int(expected[b - 0x80]);
}

void tst_platform::decodesControlRange()
{
    QFETCH(int, byte);
    QFETCH(int, unicode);
    // The single-character functions are checked in both directions and decode() against the same
    // table, so none of the three can drift from the others.
    QCOMPARE(int(cp1252::toUnicode(static_cast<unsigned char>(byte)).unicode()), unicode);
    QCOMPARE(cp1252::fromUnicode(QChar(char16_t(unicode))), byte);
    QCOMPARE(cp1252::decode(QByteArray(1, char(byte))), QString(QChar(char16_t(unicode))));
}

void tst_platform::everyByteRoundTrips()
{
    // Left uninitialised because the loop below writes all 256 places.
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    const QString text = cp1252::decode(all);
    QCOMPARE(text.size(), 256);
    // The bytes 0x80 to 0x9F are left out here because they differ from Latin-1;
    // decodesControlRange checks them one by one. The round trip further down does include them.
    for (int b = 0; b < 256; ++b)
        if (b < 0x80 || b >= 0xA0)
            QCOMPARE(int(text[b].unicode()), b);  // outside 0x80-0x9F the code page is Latin-1
    QVERIFY(cp1252::canEncode(text));
    QCOMPARE(cp1252::encode(text), all);
}

void tst_platform::encodesWhatItCanHold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("encodable");
    QTest::newRow("plain") << u"Roma 12"_s << QByteArray("Roma 12") << true;
    QTest::newRow("accents and euro") << u"città €"_s << QByteArray("citt\xE0 \x80") << true;
    // U+008D stands for a byte without a character of its own and is accepted. U+0080 two rows on
    // is refused: its byte, 0x80, already belongs to the euro sign, so taking it would read back
    // as something else.
    QTest::newRow("undefined byte") << QString(QChar(0x8D)) << QByteArray("\x8D") << true;
    QTest::newRow("greek") << u"Ωmega"_s << QByteArray("?mega") << false;
    QTest::newRow("U+0080 is not the euro") << QString(QChar(0x80)) << QByteArray("?") << false;
    // One '?' for each UTF-16 unit: the emoji is a surrogate pair and gives two. Lengths counted
    // in QChars therefore stay the same after encoding.
    QTest::newRow("outside the BMP") << u"a😀b"_s << QByteArray("a??b") << false;
    QTest::newRow("empty") << QString() << QByteArray() << true;
}

void tst_platform::encodesWhatItCanHold()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, encodable);
    QCOMPARE(cp1252::encode(text), bytes);
    QCOMPARE(cp1252::canEncode(text), encodable);
}

void tst_platform::encodeFixedCutsAndPads_data()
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

void tst_platform::encodeFixedCutsAndPads()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(char, pad);
    QFETCH(QByteArray, bytes);
    char buf[16];
    // The whole buffer is marked with '#' before the call. The widths in the table go up to 6, so
    // buf[width] lies inside the 16 bytes and must still hold its mark; for width 0 that is the
    // first byte, which shows that nothing at all was written.
    std::memset(buf, '#', sizeof buf);
    cp1252::encodeFixed(text, buf, width, pad);
    QCOMPARE(QByteArray(buf, width), bytes);
    QCOMPARE(buf[width], '#');  // nothing past the field
}

void tst_platform::upperCasesByTheTable()
{
    // Every byte that is not listed here stays as it is: ß (0xDF), µ (0xB5), ÷ (0xF7) and ª º among them.
    unsigned char expected[256];
    // The expected table starts as the identity and then gets its exceptions. Letters lie 0x20
    // above their capitals both in ASCII and from 0xE0 to 0xFE, so à (0xE0) gives À (0xC0). 0xF7
    // is skipped because it is the division sign, and 0xDF lies below the range.
    for (int b = 0; b < 256; ++b)
        expected[b] = static_cast<unsigned char>(b);
    for (int b = 'a'; b <= 'z'; ++b)
        expected[b] = static_cast<unsigned char>(b - 0x20);
    for (int b = 0xE0; b <= 0xFE; ++b)
        if (b != 0xF7)
            expected[b] = static_cast<unsigned char>(b - 0x20);
    expected[0x9A] = 0x8A;  // š → Š
    expected[0x9C] = 0x8C;  // œ → Œ
    expected[0x9E] = 0x8E;  // ž → Ž
    expected[0xFF] = 0x9F;  // ÿ → Ÿ

    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        // upperByte() works on bytes and upper() on characters. Both are checked for all 256 bytes
        // against one table, so text upper-cased before encoding and bytes upper-cased in a record
        // come out alike.
        QVERIFY2(cp1252::upperByte(byte) == expected[b], qPrintable(QStringLiteral("byte 0x%1").arg(b, 2, 16)));
        QVERIFY2(cp1252::upper(cp1252::toUnicode(byte)) == cp1252::toUnicode(expected[b]),
                 qPrintable(QStringLiteral("character of byte 0x%1").arg(b, 2, 16)));
    }
}

void tst_platform::upperCasesText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("upper");
    QTest::newRow("ascii") << u"via Roma, 12"_s << u"VIA ROMA, 12"_s;
    QTest::newRow("accents") << u"àèéìòùçñ"_s << u"ÀÈÉÌÒÙÇÑ"_s;
    QTest::newRow("ends of the range") << u"àþ"_s << u"ÀÞ"_s;
    QTest::newRow("division sign") << u"÷"_s << u"÷"_s;
    // Unicode upper-casing would make "STRASSE" of it, one character longer. Here a text keeps its
    // length, which matters for fields of fixed width.
    QTest::newRow("sharp s stays") << u"straße"_s << u"STRAßE"_s;
    QTest::newRow("micro stays") << u"5µm"_s << u"5µM"_s;
    QTest::newRow("y diaeresis") << u"ÿ"_s << u"Ÿ"_s;
    QTest::newRow("s z oe") << u"šžœ"_s << u"ŠŽŒ"_s;
    // Both characters have a capital in Unicode, but they are outside the code page and are left
    // alone. The dotless i in particular must not become a plain I.
    QTest::newRow("outside the code page stays") << u"ωı"_s << u"ωı"_s;
    QTest::newRow("already upper") << u"ÀŠ€"_s << u"ÀŠ€"_s;
}

void tst_platform::upperCasesText()
{
    QFETCH(QString, text);
    QFETCH(QString, upper);
    QCOMPARE(cp1252::upper(text), upper);
}

// ---------------------------------------------------------------------------------------------------------------
// Numbers

void tst_platform::val_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("hex") << u"&h10"_s << 16.0;
    QTest::newRow("hex upper") << u"&H1f"_s << 31.0;
    QTest::newRow("hex 24 bits") << u"&hFFFFFF"_s << 16777215.0;
    QTest::newRow("octal") << u"&o17"_s << 15.0;
    QTest::newRow("hex without digits") << u"&h"_s << 0.0;
    // A character that is no digit right after "&h" ends the number before it began, so the value
    // is 0 although a digit follows.
    QTest::newRow("hex bad digit") << u"&hz1"_s << 0.0;
    QTest::newRow("trailing text") << u"  12.5abc"_s << 12.5;
    QTest::newRow("leading blank") << u" 7"_s << 7.0;
    QTest::newRow("leading tab") << u"\t7"_s << 7.0;
    // Blanks are skipped wherever they stand, so "1 000" reads as 1000; the comma then ends the
    // number and the 5 is not read.
    QTest::newRow("blanks inside") << u"1 000,5"_s << 1000.0;
    // Blanks and tabs after the sign and between digits are skipped too: what is left of the text
    // is "-32".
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
    // The "e" is taken as an exponent only when digits follow it. Without them the number ends
    // before it and 1 remains.
    QTest::newRow("exponent without digits") << u"1e"_s << 1.0;
    QTest::newRow("point at the end") << u"12."_s << 12.0;
    QTest::newRow("underflow") << u"1e-400"_s << 0.0;
    // A zero stays zero whatever its exponent. Multiplying by a power of ten would not do here,
    // since 10 to the 999th is beyond a double and 0 times infinity is not a number.
    QTest::newRow("zero, huge exponent") << u"0e999"_s << 0.0;
    // A decimal text gives the same double as the literal, to the last bit.
    QTest::newRow("0.3") << u"0.3"_s << 0.3;
    QTest::newRow("1.15") << u"1.15"_s << 1.15;
    QTest::newRow("-0.7") << u"-0.7"_s << -0.7;
    QTest::newRow("12.34e1") << u"12.34e1"_s << 123.4;
}

void tst_platform::val()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    const double got = Val(text);
    // Compared with == because QCOMPARE lets doubles differ slightly, and these rows ask for the
    // same bits. The message prints 17 significant digits, enough to tell any two doubles apart.
    QVERIFY2(got == value, qPrintable(QStringLiteral("Val gave %1, expected %2").arg(got, 0, 'g', 17).arg(value, 0, 'g', 17)));
}

// An amount typed either way reads as one number; signs, blanks, exponents, "&h" and text as Val reads them.
void tst_platform::amountValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    // The rows follow from one question: is a point a decimal sign or a thousands separator? A
    // comma settles it and is the decimal sign; without one, the number of digits on both sides of
    // the point decides.
    QTest::newRow("decimal comma") << u"4014,54"_s << 4014.54;
    QTest::newRow("decimal point, two places") << u"1500.50"_s << 1500.5;
    QTest::newRow("groups only") << u"1.234.567"_s << 1234567.0;
    // Three digits after the point and one to three before it make a group, so this is a thousand.
    // "1.5" and "1.2345" have another count after the point and are decimals.
    QTest::newRow("one group") << u"1.000"_s << 1000.0;
    QTest::newRow("decimal point, one place") << u"1234.5"_s << 1234.5;
    QTest::newRow("short decimal") << u"1.5"_s << 1.5;
    QTest::newRow("negative comma") << u"-2,5"_s << -2.5;
    QTest::newRow("groups and comma") << u"1.234.567,89"_s << 1234567.89;
    // The comma comes first, so it is the decimal sign, and a point after it carries no meaning:
    // "1,234.5" reads as 1,2345 and not as the English 1234.5.
    QTest::newRow("points after the comma dropped") << u"1,234.5"_s << 1.2345;
    QTest::newRow("second comma ends it") << u"1,2,3"_s << 1.2;
    // The first point has three digits after it and separates a group; the second has one and
    // starts the decimals, which gives 1234.5. In the next row the first point is already the
    // decimal sign, so the second one ends the number.
    QTest::newRow("group then decimal point") << u"1.234.5"_s << 1234.5;
    QTest::newRow("decimal point then a point") << u"1.5.234"_s << 1.5;
    QTest::newRow("two groups then decimals") << u"12.345.67"_s << 12345.67;
    QTest::newRow("four decimals") << u"1.2345"_s << 1.2345;
    // A number does not begin with a group of 0, so the point is a decimal sign although three
    // digits follow. "1234.567" is read the same way, because a first group has at most three
    // digits.
    QTest::newRow("no group after a zero") << u"0.500"_s << 0.5;
    QTest::newRow("no group after four digits") << u"1234.567"_s << 1234.567;
    QTest::newRow("leading point") << u".500"_s << 0.5;
    // A point with no digit after it is no group, and the second one ends the number: the 234 is
    // not read.
    QTest::newRow("two points together") << u"1..234"_s << 1.0;
    QTest::newRow("point at the end") << u"12."_s << 12.0;
    QTest::newRow("comma alone") << u","_s << 0.0;
    QTest::newRow("comma first") << u",5"_s << 0.5;
    QTest::newRow("blanks around and unit") << u" 12,50 EUR"_s << 12.5;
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

void tst_platform::amountValue()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    // As with Val, the comparison is exact, so that "0,3" must give the very double of the literal
    // 0.3 and not one reached by adding up digits.
    const double got = AmountValue(text);
    QVERIFY2(got == value, qPrintable(QStringLiteral("gave %1, expected %2").arg(got, 0, 'g', 17).arg(value, 0, 'g', 17)));
}

void tst_platform::roundsHalfToEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("rounded");
    // A half goes to the even neighbour: 0.5 to 0, 1.5 and 2.5 both to 2, 3.5 to 4. The negative
    // rows mirror this. The rows 2.49 and 2.51 show that the rule is for exact halves alone.
    QTest::newRow("0.5") << 0.5 << qint64(0);
    QTest::newRow("1.5") << 1.5 << qint64(2);
    QTest::newRow("2.5") << 2.5 << qint64(2);
    QTest::newRow("3.5") << 3.5 << qint64(4);
    QTest::newRow("-0.5") << -0.5 << qint64(0);
    QTest::newRow("-1.5") << -1.5 << qint64(-2);
    QTest::newRow("-2.5") << -2.5 << qint64(-2);
    QTest::newRow("below half") << 2.49 << qint64(2);
    QTest::newRow("above half") << 2.51 << qint64(3);
    QTest::newRow("negative above half") << -2.51 << qint64(-3);
    // Ten thousand million needs more than 32 bits, so the result may not pass through an int on
    // its way.
    QTest::newRow("beyond 32 bits") << 1e10 << qint64(10000000000);
}

void tst_platform::roundsHalfToEven()
{
    QFETCH(double, value);
    QFETCH(qint64, rounded);
    QCOMPARE(qint64(roundHalfEven(value)), rounded);
}

void tst_platform::toIntegerClampsToSixteenBits_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("integer");
    QTest::newRow("half to even") << 2.5 << 2;
    QTest::newRow("top") << 32767.0 << 32767;
    // 32767.5 lies between 32767 and the even 32768; it rounds up, out of range, and is then held
    // at the top. The order matters: the limit has to be applied to the rounded value.
    QTest::newRow("top, rounding up") << 32767.5 << 32767;
    QTest::newRow("over the top") << 40000.0 << 32767;
    QTest::newRow("bottom") << -32768.0 << -32768;
    // Here the even neighbour is -32768 itself, which is still in range, so no limiting is needed.
    QTest::newRow("bottom, half") << -32768.5 << -32768;
    QTest::newRow("under the bottom") << -1e6 << -32768;
    QTest::newRow("huge") << 1e300 << 32767;
    QTest::newRow("huge negative") << -1e300 << -32768;
}

void tst_platform::toIntegerClampsToSixteenBits()
{
    QFETCH(double, value);
    QFETCH(int, integer);
    QCOMPARE(int(toInteger(value)), integer);
    // The same number goes through its text form. With the format 'f' the value 1e300 is written
    // as some 300 digits and not with an exponent, so IntVal must also hold its limit for very
    // long texts.
    QCOMPARE(int(IntVal(QString::number(value, 'f', 1))), integer);
}

void tst_platform::formatsPatterns_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    // Patterns are written with ',' for groups and '.' for decimals, but the result has them the
    // Italian way round. The 0 in the second decimal place makes both places appear, even after a
    // '#': 999.5 gives "999,50".
    const QString two = u"###,###,###,##0.#0"_s;
    QTest::newRow("grouping") << 1234567.891 << two << u"1.234.567,89"_s;
    QTest::newRow("three digits, no group") << 999.5 << two << u"999,50"_s;
    // Formatting rounds a half away from zero, unlike roundHalfEven(), which would give 0,12. Keep
    // the two rules apart.
    QTest::newRow("half away from zero") << 0.125 << two << u"0,13"_s;
    QTest::newRow("negative half") << -2.5 << u"###,###,###,##0"_s << u"-3"_s;
    // The sign is decided after rounding: a value that shows as zero has none, so "-0,00" does not
    // appear.
    QTest::newRow("negative rounding to zero") << -0.001 << two << u"0,00"_s;
    // Without a 0 in the pattern there is no place that must be filled. 0.4 rounds to 0, and the
    // whole text is empty.
    QTest::newRow("nothing shown") << 0.4 << u"###,###,###,###"_s << QString();
    QTest::newRow("optional decimals dropped") << 500.5 << u"#########0.#####"_s << u"500,5"_s;
    QTest::newRow("whole, no comma") << 500.0 << u"#########0.#####"_s << u"500"_s;
    QTest::newRow("five decimals") << 1.0 / 3 << u"#########0.#####"_s << u"0,33333"_s;
    QTest::newRow("zeros padded") << 7.0 << u"000.00"_s << u"007,00"_s;
    QTest::newRow("huge") << 1e20 << u"###,###,###,##0"_s << u"100.000.000.000.000.000.000"_s;
    // Halves as typed, whose doubles lie just below them, round up all the same.
    QTest::newRow("typed half 0.145") << 0.145 << two << u"0,15"_s;
    QTest::newRow("typed half 1.015") << 1.015 << two << u"1,02"_s;
    QTest::newRow("typed half, negative") << -2.675 << two << u"-2,68"_s;
    QTest::newRow("typed half, three places") << 1.0005 << u"0.000"_s << u"1,001"_s;
    // The counterpart of the typed halves above: 0.14499999 is a different typed number and must
    // still round down, so the correction for halves cannot simply add a little to the value.
    QTest::newRow("just under a half") << 0.14499999 << two << u"0,14"_s;
    // Rounding the cents carries through all the nines, so the number gains a digit and with it a
    // group. Grouping therefore has to come after rounding.
    QTest::newRow("carry through the nines") << 999999.995 << two << u"1.000.000,00"_s;
    QTest::newRow("tiny") << 1e-300 << two << u"0,00"_s;
    // Finite values at the top of the range print their digits, never "inf".
    QTest::newRow("1e306, five places") << 1e306 << u"#########0.#####"_s << u"1"_s + QString(306, u'0');
    // 1e307 has 308 digits: "10" and 102 groups of three zeros, 2 + 306. Scaling such a value by
    // 100 for its two decimals would be near the end of the range of a double.
    QTest::newRow("1e307, grouped") << 1e307 << two << u"10"_s + u".000"_s.repeated(102) + u",00"_s;
    // The largest double has 309 digits: 17 significant ones and 292 zeros. The digits after the
    // seventeenth are given as zeros, not as the exact binary value would have them.
    QTest::newRow("largest double") << std::numeric_limits<double>::max() << u"0.00"_s
                                    << u"17976931348623157"_s + QString(292, u'0') + u",00"_s;
    QTest::newRow("largest negative") << -1.5e308 << u"0"_s << u"-15"_s + QString(307, u'0');
}

void tst_platform::formatsPatterns()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QCOMPARE(formatPattern(value, pattern), text);
}

// The number is a least width: 7 in three places gives "007", while 1234 in three places keeps its
// four digits, since cutting it would change the number.
void tst_platform::zeroPads()
{
    QCOMPARE(zeroPadded(7, 3), u"007"_s);
    QCOMPARE(zeroPadded(0, 2), u"00"_s);
    QCOMPARE(zeroPadded(1234, 3), u"1234"_s);
}

// ---------------------------------------------------------------------------------------------------------------
// Fixed fields

void tst_platform::littleEndianIntegers_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QByteArray>("bytes");
    // The byte strings contain zeros, so each is built with its length; without it "\x01\x00"
    // would be one byte long.
    QTest::newRow("16: 1") << 16 << qint64(1) << QByteArray("\x01\x00", 2);
    QTest::newRow("16: 0x1234") << 16 << qint64(0x1234) << QByteArray("\x34\x12", 2);
    QTest::newRow("16: -1") << 16 << qint64(-1) << QByteArray("\xFF\xFF", 2);
    QTest::newRow("16: -2") << 16 << qint64(-2) << QByteArray("\xFE\xFF", 2);
    QTest::newRow("16: max") << 16 << qint64(32767) << QByteArray("\xFF\x7F", 2);
    QTest::newRow("16: min") << 16 << qint64(-32768) << QByteArray("\x00\x80", 2);
    QTest::newRow("32: 0x12345678") << 32 << qint64(0x12345678) << QByteArray("\x78\x56\x34\x12", 4);
    QTest::newRow("32: -1") << 32 << qint64(-1) << QByteArray("\xFF\xFF\xFF\xFF", 4);
    // -300 is FFFFFED4 in two's complement, and low byte first that reads D4 FE FF FF.
    QTest::newRow("32: -300") << 32 << qint64(-300) << QByteArray("\xD4\xFE\xFF\xFF", 4);
    QTest::newRow("32: max") << 32 << qint64(2147483647) << QByteArray("\xFF\xFF\xFF\x7F", 4);
    // Written as a difference because 2147483648 by itself does not fit an int, so the minus sign
    // would be applied to a wider type.
    QTest::newRow("32: min") << 32 << qint64(-2147483647 - 1) << QByteArray("\x00\x00\x00\x80", 4);
}

void tst_platform::littleEndianIntegers()
{
    QFETCH(int, bits);
    QFETCH(qint64, value);
    QFETCH(QByteArray, bytes);
    // Writing and reading are checked apart from each other: assigning must give the listed bytes,
    // and the listed bytes copied into b must give the value. A round trip alone would also pass
    // if both swapped the order.
    if (bits == 16) {
        LeInt16 out;
        out = std::int16_t(value);
        QCOMPARE(bytesOf(out), bytes);
        LeInt16 in;
        std::memcpy(in.b, bytes.constData(), 2);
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

void tst_platform::littleEndianDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("1") << 1.0 << QByteArray("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8);
    QTest::newRow("-2.5") << -2.5 << QByteArray("\x00\x00\x00\x00\x00\x00\x04\xC0", 8);
    QTest::newRow("0.1") << 0.1 << QByteArray("\x9A\x99\x99\x99\x99\x99\xB9\x3F", 8);
    QTest::newRow("0") << 0.0 << QByteArray(8, '\0');
}

void tst_platform::littleEndianDouble()
{
    QFETCH(double, value);
    QFETCH(QByteArray, bytes);
    LeDouble out;
    out = value;
    // Bytes and value are again checked one way each. -2.5 is C004 followed by zeros, so its last
    // two bytes are 04 C0. 0.1 has no exact binary form, and its row shows that the bits pass
    // through unchanged.
    QCOMPARE(bytesOf(out), bytes);
    LeDouble in;
    std::memcpy(in.b, bytes.constData(), 8);
    QVERIFY(double(in) == value);
}

void tst_platform::fixedTextSetCutsAndPads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("short") << u"abc"_s << QByteArray("abc   ");
    QTest::newRow("long") << u"abcdefgh"_s << QByteArray("abcdef");
    QTest::newRow("empty") << QString() << QByteArray("      ");
    // Six characters that take six bytes: the field is full, with no blank after them and no
    // closing NUL. Accents and the euro sign need one byte each in the code page.
    QTest::newRow("code page") << u"città€"_s << QByteArray("citt\xE0\x80");
    QTest::newRow("unencodable") << u"αβ"_s << QByteArray("??    ");
}

void tst_platform::fixedTextSetCutsAndPads()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    FixedText<6> f;
    f.fill('Z');  // what was there before must not show through
    f.set(text);
    QCOMPARE(bytesOf(f), bytes);
    // text() gives the whole field with its closing blanks, six characters here; trimmed() is the
    // one that drops them.
    QCOMPARE(f.text(), cp1252::decode(bytes));
}

void tst_platform::fixedTextReading_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("trimmed");
    QTest::addColumn<bool>("blank");
    QTest::addColumn<bool>("nul");
    QTest::addColumn<QByteArray>("afterNulToBlank");
    QTest::newRow("blanks around") << QByteArray(" ab c ") << u"ab c"_s << false << false << QByteArray(" ab c ");
    QTest::newRow("all blank") << QByteArray("      ") << QString() << true << false << QByteArray("      ");
    // A field of NULs, as found in a record that was not written, is not blank: trimmed() removes
    // blanks alone and leaves six NUL characters. Code that looks for an empty field has to ask
    // isNul() or call nulToBlank() first.
    QTest::newRow("all NUL") << QByteArray(6, '\0') << QString(6, QChar(0)) << false << true << QByteArray("      ");
    // isNul() asks for all bytes to be NUL, so two letters and four NULs are neither blank nor
    // NUL. nulToBlank() still turns the tail into blanks.
    QTest::newRow("NUL tail") << QByteArray("ab\0\0\0\0", 6) << u"ab"_s + QString(4, QChar(0)) << false << false
                              << QByteArray("ab    ");
    QTest::newRow("code page") << QByteArray("\xC8 qui ") << u"È qui"_s << false << false << QByteArray("\xC8 qui ");
}

void tst_platform::fixedTextReading()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, trimmed);
    QFETCH(bool, blank);
    QFETCH(bool, nul);
    QFETCH(QByteArray, afterNulToBlank);
    FixedText<6> f;
    // The raw bytes are copied past set(), since set() could not leave NULs or foreign content in
    // the field. Each row gives exactly the 6 bytes that are copied.
    std::memcpy(f.b, raw.constData(), 6);
    QCOMPARE(f.trimmed(), trimmed);
    QCOMPARE(f.isBlank(), blank);
    QCOMPARE(f.isNul(), nul);
    f.nulToBlank();
    QCOMPARE(bytesOf(f), afterNulToBlank);
}

// ---------------------------------------------------------------------------------------------------------------
// Record channels

void tst_platform::openCreatesMissingFile()
{
    testing::TestDrive drive;
    const QString path = drive.data("nuovo.dat");
    QVERIFY(!QFileInfo::exists(path));
    // Opening makes the file at once, before any write: it is there with size 0 and no records,
    // and the channel knows its path and record length.
    QVERIFY(RecordChannels::open(5, path, kProbeLength));
    QVERIFY(RecordChannels::isOpen(5));
    QCOMPARE(RecordChannels::path(5), path);
    QCOMPARE(RecordChannels::recordLength(5), kProbeLength);
    QCOMPARE(RecordChannels::recordCount(5), qint64(0));
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(QFileInfo(path).size(), qint64(0));

    // Opening the channel again on another file closes the first one and leaves the first file as it was.
    QVERIFY(putRecord(5, 1, probe("abc", 258, -2, 1.0)));
    QVERIFY(RecordChannels::open(5, drive.data("altro.dat"), kProbeLength));
    QCOMPARE(RecordChannels::path(5), drive.data("altro.dat"));
    QCOMPARE(RecordChannels::recordCount(5), qint64(0));
    QCOMPARE(drive.bytes("nuovo.dat"), probeBytes());
}

void tst_platform::openRefusesWhatIsNoFile()
{
    testing::TestDrive drive;
    QVERIFY(RecordChannels::open(1, drive.data("a.dat"), kProbeLength));

    // A folder: the open fails and the channel, open before, is left closed.
    QVERIFY(!RecordChannels::open(1, Paths::dataFolder(), kProbeLength));
    QVERIFY(!RecordChannels::isOpen(1));
    QVERIFY(RecordChannels::path(1).isEmpty());

    // A file in a folder that does not exist is not created, nor is its folder.
    const QString missing = drive.root() + "/manca/a.dat";
    QVERIFY(!RecordChannels::open(2, missing, kProbeLength));
    QVERIFY(!RecordChannels::isOpen(2));
    QVERIFY(!QFileInfo::exists(drive.root() + "/manca"));

    // Channel numbers and lengths out of range.
    QVERIFY(!RecordChannels::open(-1, drive.data("b.dat"), kProbeLength));
    QVERIFY(!RecordChannels::open(RecordChannels::MaxChannel + 1, drive.data("b.dat"), kProbeLength));
    QVERIFY(!RecordChannels::open(3, drive.data("b.dat"), 0));
    QVERIFY(!RecordChannels::isOpen(3));
}

void tst_platform::readsPastTheEndAsZeros()
{
    testing::TestDrive drive;
    // One whole record and half of a second one.
    drive.write("p.dat", probeBytes() + probeBytes().left(7));
    QVERIFY(RecordChannels::open(2, drive.data("p.dat"), kProbeLength));
    QCOMPARE(RecordChannels::recordCount(2), qint64(1));

    bool ok = false;
    const Probe first = getRecord<Probe>(2, 1, &ok);
    QVERIFY(ok);
    QCOMPARE(first.name.trimmed(), u"abc"_s);
    QCOMPARE(int(first.count), 258);
    QCOMPARE(int(first.total), -2);
    QCOMPARE(double(first.amount), 1.0);

    // The half record: what the file holds, then zeros.
    QByteArray buf(kProbeLength, '\xAA');
    QVERIFY(RecordChannels::read(2, 2, buf.data(), kProbeLength));
    QCOMPARE(buf, probeBytes().left(7) + QByteArray(kProbeLength - 7, '\0'));

    // Far past the end: all zeros, no error, and the file does not grow.
    buf.fill('\xAA');
    QVERIFY(RecordChannels::read(2, 50, buf.data(), kProbeLength));
    QCOMPARE(buf, QByteArray(kProbeLength, '\0'));
    const Probe beyond = getRecord<Probe>(2, 3, &ok);
    QVERIFY(ok);
    QVERIFY(beyond.name.isNul());
    buf.fill('\xAA');
    // The place of this record, its number times 19, does not fit 64 bits. The read must notice
    // that and answer with zeros as for any record past the end; a wrapped product could point
    // into the file.
    QVERIFY(RecordChannels::read(2, std::numeric_limits<qint64>::max(), buf.data(), kProbeLength));
    QCOMPARE(buf, QByteArray(kProbeLength, '\0'));
    QCOMPARE(QFileInfo(drive.data("p.dat")).size(), qint64(kProbeLength + 7));
}

void tst_platform::failedReadGivesZeros_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<qint64>("record");
    QTest::addColumn<int>("length");
    QTest::newRow("closed channel") << 2 << qint64(1) << kProbeLength;
    QTest::newRow("channel out of range") << RecordChannels::MaxChannel + 1 << qint64(1) << kProbeLength;
    QTest::newRow("negative channel") << -1 << qint64(1) << kProbeLength;
    QTest::newRow("record 0") << 1 << qint64(0) << kProbeLength;
    QTest::newRow("record -1") << 1 << qint64(-1) << kProbeLength;
    // The length has to be the one the channel was opened with. Both a shorter and a longer one
    // are refused, which catches a record type used on the wrong channel.
    QTest::newRow("shorter length") << 1 << qint64(1) << kProbeLength - 1;
    QTest::newRow("longer length") << 1 << qint64(1) << kProbeLength + 1;
}

void tst_platform::failedReadGivesZeros()
{
    QFETCH(int, channel);
    QFETCH(qint64, record);
    QFETCH(int, length);
    testing::TestDrive drive;
    drive.write("p.dat", probeBytes());
    // Channel 1 is the one that is open; channel 2 stays closed for the first row. Each row breaks
    // a single condition, so a failure names the check that is missing.
    QVERIFY(RecordChannels::open(1, drive.data("p.dat"), kProbeLength));

    QByteArray buf(length, '\xAA');  // the content of an earlier read must not survive
    // The caller's buffer is cleared even when the read is refused, for the length the caller
    // gave. Code that ignores the result then sees an empty record and not the one it read before.
    QVERIFY(!RecordChannels::read(channel, record, buf.data(), length));
    QCOMPARE(buf, QByteArray(length, '\0'));
}

void tst_platform::writeExtendsWithZeros()
{
    testing::TestDrive drive;
    QVERIFY(RecordChannels::open(15, drive.data("p.dat"), kProbeLength));
    // Record 3 starts at byte 2 x 19 = 38. In an empty file the two records before it come into
    // being as zeros, and the file is 57 bytes long.
    QVERIFY(putRecord(15, 3, probe("abc", 258, -2, 1.0)));

    // The bytes are in the file while the channel is still open.
    QCOMPARE(drive.bytes("p.dat"), QByteArray(2 * kProbeLength, '\0') + probeBytes());
    QCOMPARE(RecordChannels::recordCount(15), qint64(3));

    // Rewriting a record in the middle changes that record only.
    QVERIFY(putRecord(15, 2, probe("xy", 1, 1, 0.0)));
    // The second write to record 2 must cover the first completely. Sizes and neighbours are
    // compared as raw bytes, since reading through the channel could hide a write at the wrong
    // place.
    QVERIFY(putRecord(15, 2, probe("de", 7, 0, -2.5)));
    const QByteArray all = drive.bytes("p.dat");
    QCOMPARE(all.size(), 3 * kProbeLength);
    QCOMPARE(all.left(kProbeLength), QByteArray(kProbeLength, '\0'));
    QCOMPARE(all.mid(kProbeLength, kProbeLength), bytesOf(probe("de", 7, 0, -2.5)));
    QCOMPARE(all.mid(2 * kProbeLength), probeBytes());

    bool ok = false;
    const Probe back = getRecord<Probe>(15, 2, &ok);
    QVERIFY(ok);
    QCOMPARE(back.name.trimmed(), u"de"_s);
    QCOMPARE(int(back.count), 7);
    QCOMPARE(double(back.amount), -2.5);
}

void tst_platform::refusedWriteWritesNothing_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<qint64>("record");
    QTest::addColumn<int>("length");
    QTest::newRow("closed channel") << 2 << qint64(1) << kProbeLength;
    QTest::newRow("channel out of range") << RecordChannels::MaxChannel + 1 << qint64(1) << kProbeLength;
    QTest::newRow("record 0") << 1 << qint64(0) << kProbeLength;
    QTest::newRow("record -3") << 1 << qint64(-3) << kProbeLength;
    QTest::newRow("wrong length") << 1 << qint64(2) << kProbeLength - 1;
    // Half the largest 64-bit number, times 19, overflows. The write has to be refused before the
    // product is used, or it could land on a record that exists.
    QTest::newRow("record no file can reach") << 1 << std::numeric_limits<qint64>::max() / 2 << kProbeLength;
}

void tst_platform::refusedWriteWritesNothing()
{
    QFETCH(int, channel);
    QFETCH(qint64, record);
    QFETCH(int, length);
    testing::TestDrive drive;
    drive.write("p.dat", probeBytes());
    QVERIFY(RecordChannels::open(1, drive.data("p.dat"), kProbeLength));

    // A letter that is not in the file, so that even a single byte written by mistake would show
    // in the comparison below.
    const QByteArray junk(length, 'Q');
    QVERIFY(!RecordChannels::write(channel, record, junk.constData(), length));
    QCOMPARE(drive.bytes("p.dat"), probeBytes());
}

void tst_platform::closeAllClosesEveryChannel()
{
    testing::TestDrive drive;
    // Both ends of the range, 0 and MaxChannel, are among them, so a loop that stops one short or
    // starts at 1 leaves a channel open and fails here.
    const int channels[] = {0, 1, 2, 21, RecordChannels::MaxChannel};
    for (int c : channels)
        QVERIFY(RecordChannels::open(c, drive.data(QStringLiteral("c%1.dat").arg(c)), kProbeLength));
    QVERIFY(putRecord(21, 1, probe("abc", 258, -2, 1.0)));

    RecordChannels::closeAll();
    for (int c : channels) {
        QVERIFY(!RecordChannels::isOpen(c));
        QCOMPARE(RecordChannels::recordCount(c), qint64(0));
    }
    // Starts as true, so that getRecord() has to set it to false. The record written before
    // closeAll() is still in the file at the end: closing loses nothing.
    bool ok = true;
    getRecord<Probe>(21, 1, &ok);
    QVERIFY(!ok);
    QVERIFY(!putRecord(21, 1, probe("x", 0, 0, 0)));
    QCOMPARE(drive.bytes("c21.dat"), probeBytes());
}

void tst_platform::readsKeepStepWithWrites_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("readFirst");  // the file is read (and mapped) before the write
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    // One whole record and 7 bytes of the next, 26 bytes, as a write that broke off would leave
    // it.
    const QByteArray partial = probes(1, 1) + probes(2, 1).left(7);
    QTest::newRow("one record in the middle") << probes(1, 3) << true << 2 << 1;
    QTest::newRow("a run in the middle") << probes(1, 4) << true << 2 << 2;
    // Records 2 to 4 are written into a file of two: the first replaces one, the others make the
    // file longer, all in one call.
    QTest::newRow("a run across the end") << probes(1, 2) << true << 2 << 3;
    QTest::newRow("past the end, zeros between") << probes(1, 2) << true << 6 << 1;
    QTest::newRow("over a partial last record") << partial << true << 2 << 1;
    // Record 2 has 7 bytes and the write starts at record 4. The missing 12 bytes of record 2 and
    // all of record 3 must read as zeros afterwards.
    QTest::newRow("past a partial last record") << partial << true << 4 << 2;
    QTest::newRow("into an empty file") << QByteArray() << true << 3 << 1;
    QTest::newRow("before any read") << probes(1, 2) << false << 4 << 1;
}

void tst_platform::readsKeepStepWithWrites()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, readFirst);
    QFETCH(int, first);
    QFETCH(int, count);
    testing::TestDrive drive;
    drive.write("p.dat", file);
    QVERIFY(RecordChannels::open(2, drive.data("p.dat"), kProbeLength));
    // Eight records reach past the end in each row, so whatever the channel remembers about the
    // file's content and its end is in place before the write makes it out of date.
    if (readFirst)
        QCOMPARE(readEach(2, 8), asRead(file, 8));

    const QByteArray written = probes(10, count);
    // A single record goes through write() and a run through writeRange(), so the table covers
    // both ways into the file.
    QVERIFY(count == 1 ? RecordChannels::write(2, first, written.constData(), kProbeLength)
                       : RecordChannels::writeRange(2, first, count, written.constData(), kProbeLength));
    QByteArray expected = file;
    const qint64 at = qint64(first - 1) * kProbeLength;
    // The expected file is first made long enough and then overwritten, so a gap before the
    // written place consists of zeros. With 26 bytes and two records written at record 4, at is 57
    // and the new size 95.
    if (expected.size() < at + written.size())
        expected.resize(at + written.size(), '\0');
    expected.replace(at, written.size(), written);
    QCOMPARE(drive.bytes("p.dat"), expected);

    // Two more than the whole records: one may hold a partial record, and at least one lies wholly
    // past the end. Reading one by one and reading as a range must agree on both.
    const qint64 records = expected.size() / kProbeLength + 2;
    QCOMPARE(RecordChannels::recordCount(2), expected.size() / kProbeLength);
    QCOMPARE(readEach(2, records), asRead(expected, records));
    QCOMPARE(readAll(2, records), asRead(expected, records));
}

void tst_platform::failedWriteLeavesReadsAsTheFile()
{
    testing::TestDrive drive;
    drive.write("p.dat", probes(1, 2));
    QVERIFY(RecordChannels::open(2, drive.data("p.dat"), kProbeLength));
    QCOMPARE(readEach(2, 2), probes(1, 2));

    const QByteArray run = probes(10, 3);
    {
        // The disk fills in the middle of record 4: the file keeps what it took, and so do the reads.
        testing::FileSizeLimit fullDisk(3 * kProbeLength + 5);
        // Records 2 to 4 would take bytes 19 to 75, but the limit is 62. The write fails, yet 43
        // of its 57 bytes are in the file, two records and 5 bytes.
        QVERIFY(!RecordChannels::writeRange(2, 2, 3, run.constData(), kProbeLength));
        // Nothing at all is taken further on.
        QVERIFY(!putRecord(2, 9, probe("no", 1, 1, 1.0)));
    }
    const QByteArray file = drive.bytes("p.dat");
    // Compared with the file itself and not with what was asked: after a failed write the channel
    // has to show neither the old records nor the ones it could not store. The count is 62 / 19 =
    // 3 whole records.
    QCOMPARE(file, probes(1, 1) + run.left(2 * kProbeLength + 5));
    QCOMPARE(RecordChannels::recordCount(2), qint64(3));
    QCOMPARE(readEach(2, 10), asRead(file, 10));
    QCOMPARE(readAll(2, 10), asRead(file, 10));
}

void tst_platform::reopenedFileReadsAnew()
{
    testing::TestDrive drive;
    drive.write("p.dat", probes(1, 2));
    QVERIFY(RecordChannels::open(5, drive.data("p.dat"), kProbeLength));
    // Reading to one past the end fills whatever the channel keeps of the old file. The records
    // written after the closing have other numbers and another count, so anything left over would
    // show.
    QCOMPARE(readEach(5, 3), asRead(probes(1, 2), 3));

    // Replaced in place while its channel is closed, as a restore does: the next opening reads the new file.
    RecordChannels::close(5);
    drive.write("p.dat", probes(20, 3));
    QVERIFY(RecordChannels::open(5, drive.data("p.dat"), kProbeLength));
    QCOMPARE(RecordChannels::recordCount(5), qint64(3));
    QCOMPARE(readEach(5, 3), probes(20, 3));

    // Opening the channel again closes it first.
    drive.write("p.dat", probes(30, 1));
    // No close() in between this time: the file has changed under an open channel, and opening the
    // channel again must be enough to forget what was read before.
    QVERIFY(RecordChannels::open(5, drive.data("p.dat"), kProbeLength));
    QCOMPARE(readEach(5, 2), asRead(probes(30, 1), 2));
}

void tst_platform::twoChannelsOnOneFile()
{
    testing::TestDrive drive;
    drive.write("p.dat", probes(1, 3));
    // On Unix this makes a symbolic link. The two paths differ as texts, so code that compares
    // path names would take them for two files and miss that one channel changes what the other
    // reads.
    QVERIFY(QFile::link(drive.data("p.dat"), drive.data("link.dat")));  // the same file by another name
    QVERIFY(RecordChannels::open(1, drive.data("p.dat"), kProbeLength));
    QVERIFY(RecordChannels::open(2, drive.data("link.dat"), kProbeLength));
    QCOMPARE(readEach(1, 3), probes(1, 3));
    QCOMPARE(readEach(2, 3), probes(1, 3));

    QVERIFY(putRecord(1, 2, probe("uno", 1, 1, 1.0)));
    const QByteArray run = probes(40, 2);
    QVERIFY(RecordChannels::writeRange(2, 3, 2, run.constData(), kProbeLength));
    // Channel 1 replaced record 2, and channel 2 wrote records 3 and 4, which makes the file one
    // record longer. Both channels must count 4 records, also the one that did not write.
    QByteArray file = probes(1, 1) + bytesOf(probe("uno", 1, 1, 1.0)) + run;
    QCOMPARE(drive.bytes("p.dat"), file);
    for (int c : {1, 2}) {
        QCOMPARE(RecordChannels::recordCount(c), qint64(4));
        QCOMPARE(readEach(c, 5), asRead(file, 5));
    }

    // A record written far past the end through one channel reads back through the other, the records
    // between as zeros.
    const qint64 far = 200000;  // some megabytes on
    QVERIFY(putRecord(2, far, probe("lontano", 7, 7, 7.0)));
    QByteArray buf(2 * kProbeLength, '\xAA');
    // Two records are asked so that the one before the far record is seen as well: it was not
    // written and must be zeros.
    QVERIFY(RecordChannels::readRange(1, far - 1, 2, buf.data(), kProbeLength));
    QCOMPARE(buf, QByteArray(kProbeLength, '\0') + bytesOf(probe("lontano", 7, 7, 7.0)));
    QCOMPARE(RecordChannels::recordCount(1), far);
    // Cut back to the four records directly on the disk, so that the comparisons below can go on
    // with the short file. The open channels have to follow this change too.
    QVERIFY(QFile::resize(drive.data("p.dat"), file.size()));

    // Closing one leaves the other reading and writing the file.
    RecordChannels::close(1);
    QVERIFY(putRecord(2, 1, probe("due", 2, 2, 2.0)));
    file.replace(0, kProbeLength, bytesOf(probe("due", 2, 2, 2.0)));
    QCOMPARE(readEach(2, 5), asRead(file, 5));
    QVERIFY(RecordChannels::open(1, drive.data("p.dat"), kProbeLength));
    QCOMPARE(readEach(1, 5), asRead(file, 5));
}

void tst_platform::fileChangedByAnotherWriterWhileOpen_data()
{
    // Records of 19 bytes: 1000 of them span several pages of memory, so that a cut leaves whole pages of
    // the mapping with no file under them.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    const QByteArray many = probes(1, 1000);
    QTest::newRow("cut to a record and a half") << many << many.left(kProbeLength + 9);
    QTest::newRow("cut to nothing") << many << QByteArray();
    QTest::newRow("cut, then a damaged length") << many << many.left(700 * kProbeLength + 3);
    QTest::newRow("extended") << probes(1, 3) << probes(1, 3) + probes(50, 1200);
    QTest::newRow("extended by a partial record") << probes(1, 3) << probes(1, 3) + probes(50, 1).left(4);
    // Three megabytes of zeros are no multiple of 19 (12 bytes are left over), so the two probes
    // at the end do not start on a record. The comparison goes by bytes and holds all the same.
    QTest::newRow("extended far past what was read")
        << probes(1, 3) << probes(1, 3) + QByteArray(3 << 20, '\0') + probes(60, 2);
    QTest::newRow("rewritten shorter in place") << many << probes(70, 400);
}

void tst_platform::fileChangedByAnotherWriterWhileOpen()
{
    // Another program (here a file handle of the test's own) changes the file while a channel has it open
    // and has read it whole: every read then gives what the file holds now, zeros past its new end, and a
    // read into what was cut off gives zeros too, with no crash.
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    testing::TestDrive drive;
    drive.write("p.dat", before);
    QVERIFY(RecordChannels::open(2, drive.data("p.dat"), kProbeLength));
    // Taken from the longer of the two contents, so the reads cover both the part that was cut off
    // and the part that was added, and two records beyond.
    const qint64 records = std::max(before.size(), after.size()) / kProbeLength + 2;
    QCOMPARE(readEach(2, records), asRead(before, records));

    {
        QFile other(drive.data("p.dat"));
        QVERIFY(other.open(QIODevice::ReadWrite));  // the same file, not a new one under its name
        // Opening for reading and writing leaves the content, so the file is emptied by hand and
        // written from the start. The handle goes with the block, which also brings QFile's
        // buffered bytes to the disk before the channel reads.
        QVERIFY(other.resize(0));
        QCOMPARE(other.write(after), after.size());
    }
    // The far records first, which lie in the pages a cut took away.
    QByteArray far(kProbeLength, '\xAA');
    // records - 2 is the last whole record of the longer content. It starts at (records - 3) x 19,
    // as record 1 starts at 0, and that is the part compared on the next line.
    QVERIFY(RecordChannels::read(2, records - 2, far.data(), kProbeLength));
    QCOMPARE(far, asRead(after, records).mid((records - 3) * kProbeLength, kProbeLength));
    QCOMPARE(RecordChannels::recordCount(2), after.size() / kProbeLength);
    QCOMPARE(readEach(2, records), asRead(after, records));
    QCOMPARE(readAll(2, records), asRead(after, records));

    // A write through the channel afterwards lands where asked and reads back.
    QVERIFY(putRecord(2, 5, probe("dopo", 5, 5, 5.0)));
    QByteArray expected = after;
    // Record 5 ends at byte 95. A file cut to nothing or to a record and a half grows to that
    // length with zeros in between; a longer one keeps its size and changes in those 19 bytes
    // alone.
    expected.resize(std::max<qsizetype>(expected.size(), 5 * kProbeLength), '\0');
    expected.replace(4 * kProbeLength, kProbeLength, bytesOf(probe("dopo", 5, 5, 5.0)));
    QCOMPARE(drive.bytes("p.dat"), expected);
    QCOMPARE(readEach(2, records), asRead(expected, records));
    RecordChannels::close(2);
}

void tst_platform::largeSparseFileReadsWhereAsked()
{
    // A file of 3 GB with a record at each end reads record by record; nothing holds it in memory.
    testing::TestDrive drive;
    // 3 GB and 7 bytes is more than a signed 32-bit number holds, so any place computed in an int
    // would go wrong. Divided by 19 it gives 169538183 whole records, with 2 bytes left over.
    constexpr qint64 size = (qint64(3) << 30) + 7;
    {
        QFile big(drive.data("big.dat"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(size));  // sparse: takes no room on the disk
    }
    QVERIFY(RecordChannels::open(3, drive.data("big.dat"), kProbeLength));
    const qint64 last = size / kProbeLength;
    QCOMPARE(RecordChannels::recordCount(3), last);
    QVERIFY(putRecord(3, last, probe("abc", 258, -2, 1.0)));
    QVERIFY(putRecord(3, 1, probe("abc", 258, -2, 1.0)));
    QByteArray buf(2 * kProbeLength, '\xAA');
    // The range starts with the last whole record and runs over the end: the second record has 2
    // bytes of zeros in the file, and the rest is filled in.
    QVERIFY(RecordChannels::readRange(3, last, 2, buf.data(), kProbeLength));
    QCOMPARE(buf, probeBytes() + QByteArray(kProbeLength, '\0'));
    QVERIFY(RecordChannels::readRange(3, 1, 2, buf.data(), kProbeLength));
    QCOMPARE(buf, probeBytes() + QByteArray(kProbeLength, '\0'));
    RecordChannels::close(3);
}

void tst_platform::recordFilesAreNeverMapped()
{
    // Reads go through plain reads: no mapping of the file is left in the address space, whatever was read.
    testing::TestDrive drive;
    drive.write("mapped.dat", probes(1, 3000));
    QVERIFY(RecordChannels::open(2, drive.data("mapped.dat"), kProbeLength));
    QCOMPARE(readEach(2, 3001), asRead(probes(1, 3000), 3001));
    QCOMPARE(readAll(2, 3000), probes(1, 3000));
    // Linux lists the memory mappings of the running program here, each with the path of its file.
    // The file's name is used nowhere else, so finding it in the list can mean one thing.
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY2(!mapped.contains("mapped.dat"), "the record file is mapped into memory");
    RecordChannels::close(2);
}

void tst_platform::scanSeesWhatAnotherWrote()
{
    // A scan reads through a buffer; what another program writes meanwhile is read once the buffers are
    // dropped, and by any read that does not continue the scan. The layer's own writes are read at once.
    testing::TestDrive drive;
    drive.write("p.dat", probes(1, 1000));
    QVERIFY(RecordChannels::open(2, drive.data("p.dat"), kProbeLength));
    // The scan stops after record 500, so the next record in line is 501. A buffer that reads
    // ahead may by now hold 501 and the following ones as they were before the other writer comes.
    QCOMPARE(readEach(2, 500), probes(1, 500));
    {
        QFile other(drive.data("p.dat"));
        QVERIFY(other.open(QIODevice::ReadWrite));
        // Seeking goes by bytes from 0: 500 x 19 is the start of record 501, and 900 x 19 that of
        // record 901.
        QVERIFY(other.seek(500 * kProbeLength));
        QCOMPARE(other.write(probes(2000, 2)), 2 * kProbeLength);
        QVERIFY(other.seek(900 * kProbeLength));
        QCOMPARE(other.write(probes(3000, 1)), kProbeLength);
    }
    // The scan goes on after the buffers are dropped: it reads what the file holds now.
    RecordChannels::dropBuffers();
    QByteArray buf(kProbeLength, '\xAA');
    QVERIFY(RecordChannels::read(2, 501, buf.data(), kProbeLength));
    QCOMPARE(buf, probes(2000, 1));
    QVERIFY(RecordChannels::read(2, 502, buf.data(), kProbeLength));
    QCOMPARE(buf, probes(2001, 1));
    // A read elsewhere, as a window makes it, goes to the file.
    QVERIFY(RecordChannels::read(2, 901, buf.data(), kProbeLength));
    QCOMPARE(buf, probes(3000, 1));

    // The layer's own write, in the middle of what a scan has buffered.
    QCOMPARE(readEach(2, 10), probes(1, 10));
    QVERIFY(putRecord(2, 12, probe("mio", 12, 12, 12.0)));
    // Record 11 continues the scan of ten and comes from what was read ahead; record 12, in the
    // same stretch, was changed by putRecord() and must not come out as it was buffered.
    QVERIFY(RecordChannels::read(2, 11, buf.data(), kProbeLength));
    QCOMPARE(buf, probes(11, 1));
    QVERIFY(RecordChannels::read(2, 12, buf.data(), kProbeLength));
    QCOMPARE(buf, bytesOf(probe("mio", 12, 12, 12.0)));

    // Cut short by another program: after the buffers are dropped the records past its end read as zeros.
    QCOMPARE(readEach(2, 40).size(), 40 * kProbeLength);
    // 385 bytes are left: 20 records and the first 5 bytes of record 21, which are its name field.
    // The scan of 40 just before had read well beyond that.
    QVERIFY(QFile::resize(drive.data("p.dat"), 20 * kProbeLength + 5));
    RecordChannels::dropBuffers();
    QVERIFY(RecordChannels::read(2, 21, buf.data(), kProbeLength));
    QCOMPARE(buf, QByteArray(kProbeLength, '\0').replace(0, 5, probes(21, 1).left(5)));
    QVERIFY(RecordChannels::read(2, 22, buf.data(), kProbeLength));
    QCOMPARE(buf, QByteArray(kProbeLength, '\0'));
    RecordChannels::close(2);
}

void tst_platform::fileStateTellsReplacedAndDeleted()
{
    testing::TestDrive drive;
    drive.write("p.dat", probes(1, 2));
    QCOMPARE(RecordChannels::fileState(4), RecordChannels::FileState::Closed);
    QVERIFY(RecordChannels::open(4, drive.data("p.dat"), kProbeLength));
    QCOMPARE(RecordChannels::fileState(4), RecordChannels::FileState::Same);
    // The name still leads to the file that is open; its size and content do not count for the
    // state.
    QVERIFY(QFile::resize(drive.data("p.dat"), 0));  // changed in place: still the same file
    QCOMPARE(RecordChannels::fileState(4), RecordChannels::FileState::Same);

    // Another file renamed over it, as a restore does.
    drive.write("q.dat", probes(5, 1));
    // std::rename because QFile::rename refuses when the target exists. The name p.dat then leads
    // to another file, while the channel keeps the one it opened.
    QCOMPARE(std::rename(QFile::encodeName(drive.data("q.dat")), QFile::encodeName(drive.data("p.dat"))), 0);
    QCOMPARE(RecordChannels::fileState(4), RecordChannels::FileState::Replaced);
    // The channel still reads the file it has open.
    QCOMPARE(readEach(4, 1), QByteArray(kProbeLength, '\0'));

    QVERIFY(RecordChannels::open(4, drive.data("p.dat"), kProbeLength));
    QCOMPARE(RecordChannels::fileState(4), RecordChannels::FileState::Same);
    QVERIFY(QFile::remove(drive.data("p.dat")));
    QCOMPARE(RecordChannels::fileState(4), RecordChannels::FileState::Missing);
    drive.write("p.dat", probes(1, 1));  // made anew under the same name
    // A new file under the old name counts as Replaced, not as Same. The channel still holds the
    // deleted file open, so the system cannot give that file's identity to the new one.
    QCOMPARE(RecordChannels::fileState(4), RecordChannels::FileState::Replaced);
    RecordChannels::close(4);
}

void tst_platform::lockKeepsOutAnotherOpenOfTheFile()
{
    // Two channels on one file stand for two copies of the program: the lock of one keeps the other out
    // until it is released; a lock taken again on the same channel nests.
    testing::TestDrive drive;
    drive.write("h.tot", QByteArray(16, '\0'));
    QVERIFY(RecordChannels::open(3, drive.data("h.tot"), 16));
    QVERIFY(RecordChannels::open(4, drive.data("h.tot"), 16));
    {
        platform::RecordLock first(3);
        QVERIFY(first.held());
        {
            // Waits no time at all, so it is held only because channel 3 has the lock already.
            // When it goes at the end of its block, the outer lock must remain: the attempt on
            // channel 4 below depends on it.
            platform::RecordLock again(3, 0);
            QVERIFY(again.held());
        }
        QElapsedTimer waited;
        waited.start();
        // The second number is how long to try, in milliseconds. The attempt must fail, but after
        // waiting; the check asks for 50 of the 60 to leave room for the clock.
        platform::RecordLock other(4, 60);
        QVERIFY(!other.held());
        QVERIFY(waited.elapsed() >= 50);
    }
    // The lock on channel 3 ended with its block, so this one succeeds at the first try, with no
    // waiting time.
    platform::RecordLock other(4, 0);
    QVERIFY(other.held());
    RecordChannels::close(3);
    RecordChannels::close(4);
}

// ---------------------------------------------------------------------------------------------------------------
// Text files

void tst_platform::readsLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF") << QByteArray("uno\r\ndue\r\n") << QStringList{"uno", "due"};
    QTest::newRow("bare LF") << QByteArray("uno\ndue\n") << QStringList{"uno", "due"};
    QTest::newRow("mixed") << QByteArray("uno\r\ndue\ntre\r\n") << QStringList{"uno", "due", "tre"};
    QTest::newRow("bare CR") << QByteArray("uno\rdue\rtre") << QStringList{"uno", "due", "tre"};
    // CR, CR LF and LF may change within one file. The closing CR ends "quattro" and starts no
    // further line, so there are four lines and not five.
    QTest::newRow("bare CR, CR LF and LF mixed") << QByteArray("uno\rdue\r\ntre\nquattro\r")
                                                 << QStringList{"uno", "due", "tre", "quattro"};
    // The first CR ends "uno", and CR LF together ends an empty line. Pairs are matched from the
    // left, so a CR directly before an LF belongs to it.
    QTest::newRow("CR CR LF: an empty line") << QByteArray("uno\r\r\ndue") << QStringList{"uno", "", "due"};
    QTest::newRow("LF CR: two line ends") << QByteArray("uno\n\rdue") << QStringList{"uno", "", "due"};
    QTest::newRow("last line without end") << QByteArray("uno\r\ndue") << QStringList{"uno", "due"};
    QTest::newRow("single line without end") << QByteArray("uno") << QStringList{"uno"};
    QTest::newRow("empty lines kept") << QByteArray("uno\r\n\r\n\ndue\r\n")
                                      << QStringList{"uno", "", "", "due"};
    // One line end makes one line, although empty, while the file without any bytes in the next
    // row has no line at all.
    QTest::newRow("one empty line") << QByteArray("\r\n") << QStringList{""};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("code page") << QByteArray("citt\xE0\r\n\x80 5\r\n") << QStringList{u"città"_s, u"€ 5"_s};
    QTest::newRow("blanks kept") << QByteArray("  a  \r\n") << QStringList{"  a  "};
}

void tst_platform::readsLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    testing::TestDrive drive;
    drive.write("t.txt", bytes);
    QVERIFY(TextFile::canRead(drive.data("t.txt")));
    const auto got = TextFile::readLines(drive.data("t.txt"));
    // An empty file gives a list without lines, which is a result; a missing value means that the
    // file could not be read. The two must stay distinct, so this is checked before the list is
    // used.
    QVERIFY(got.has_value());
    QCOMPARE(*got, lines);
}

void tst_platform::readsNothingFromWhatCannotBeRead()
{
    testing::TestDrive drive;
    QVERIFY(!TextFile::canRead(drive.data("manca.txt")));
    QVERIFY(!TextFile::readLines(drive.data("manca.txt")).has_value());
    // A folder can be opened by some calls of the system, so it is tried apart from the missing
    // file: both functions must refuse it.
    QVERIFY(!TextFile::canRead(Paths::dataFolder()));
    QVERIFY(!TextFile::readLines(Paths::dataFolder()).has_value());
}

void tst_platform::writesCp1252WithCrLf()
{
    testing::TestDrive drive;
    const QString path = drive.data("t.txt");
    // The empty string becomes a line of its own, and the character the code page lacks is written
    // as '?', without making the write fail.
    QVERIFY(TextFile::writeLines(path, {u"città"_s, u"€ 5"_s, QString(), u"Ω"_s}));
    QCOMPARE(drive.bytes("t.txt"), QByteArray("citt\xE0\r\n\x80 5\r\n\r\n?\r\n"));

    // A CR or LF inside a value cannot split it into two lines.
    QVERIFY(TextFile::writeLines(path, {u"a\r\nb"_s, u"c\nd"_s, u"e\rf"_s}));
    QCOMPARE(drive.bytes("t.txt"), QByteArray("ab\r\ncd\r\nef\r\n"));
    // Three values went in and three lines come back. The breaks inside them are taken out, not
    // replaced by a blank: "a" and "b" stand together.
    QCOMPARE(*TextFile::readLines(path), (QStringList{"ab", "cd", "ef"}));
    QCOMPARE(TextFile::singleLine(u"x\r\ny\n"_s), u"xy"_s);

    // A shorter content replaces the whole file; nothing of the temporary file stays.
    QVERIFY(TextFile::writeLines(path, {u"z"_s}));
    QCOMPARE(drive.bytes("t.txt"), QByteArray("z\r\n"));
    QVERIFY(TextFile::writeLines(path, {}));
    QCOMPARE(drive.bytes("t.txt"), QByteArray());
    // Hidden files are listed too, since a temporary file may well have a name that begins with a
    // dot.
    QCOMPARE(QDir(Paths::dataFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"t.txt"});
}

void tst_platform::failedWriteLeavesNothing_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("folder does not exist") << u"redazu/manca/t.txt"_s;
    QTest::newRow("target is a folder") << u"redazu/brvsch"_s;
}

void tst_platform::failedWriteLeavesNothing()
{
    QFETCH(QString, relative);
    testing::TestDrive drive;
    drive.write("dentro.txt", "resta\r\n");
    // Lists three levels of folders with their hidden entries. Taken before and after the failed
    // write, it shows a stray temporary file as well as a folder made along the way.
    const auto tree = [&] {
        QStringList all;
        QDir root(drive.root());
        for (const QString& d : {u"."_s, u"redazu"_s, u"redazu/brvsch"_s})
            for (const QString& e : QDir(root.filePath(d)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                all << d + '/' + e;
        return all;
    };
    const QStringList before = tree();

    QVERIFY(!TextFile::writeLines(drive.root() + '/' + relative, {u"nuovo"_s}));
    QCOMPARE(tree(), before);
    QCOMPARE(drive.bytes("dentro.txt"), QByteArray("resta\r\n"));
    QVERIFY(MessageScript::shown().isEmpty());  // writeLines itself asks nothing
}

void tst_platform::fullDiskWriteFailsAndKeepsTheFile()
{
    testing::TestDrive drive;
    drive.write("t.txt", "resta\r\n");
    bool written = true;
    {
        // A limit of 0 lets no file take a single byte. The old text survives because the new one
        // goes to a temporary file first and would replace the old one only once it is complete.
        testing::FileSizeLimit fullDisk(0);
        written = TextFile::writeLines(drive.data("t.txt"), {u"nuovo"_s});
    }
    // Checked after the block, when the limit is gone. The variable started as true, so it has to
    // be the call that made it false.
    QVERIFY(!written);
    QCOMPARE(drive.bytes("t.txt"), QByteArray("resta\r\n"));
    QCOMPARE(QDir(Paths::dataFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"t.txt"});
}

void tst_platform::saveLinesTellsOfFailure()
{
    testing::TestDrive drive;
    // saveLines() stands above writeLines(): when all goes well it is silent, and when the write
    // fails it shows one box and still returns false, so that the caller can stop.
    QVERIFY(TextFile::saveLines(drive.data("ok.txt"), {u"uno"_s}));
    QVERIFY(MessageScript::shown().isEmpty());
    QCOMPARE(drive.bytes("ok.txt"), QByteArray("uno\r\n"));

    const QString bad = drive.root() + "/manca/t.txt";
    QVERIFY(!TextFile::saveLines(bad, {u"uno"_s}));
    const auto shown = MessageScript::shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, u"Attenzione"_s);
    QCOMPARE(shown[0].icon, Icon::Critical);
    QCOMPARE(shown[0].buttons, Buttons::Ok);
    // The box has to name the path, as the user could not tell otherwise which file is missing.
    // The full path is looked for and not the exact sentence.
    QVERIFY2(shown[0].text.contains(bad), qPrintable(shown[0].text));
    QVERIFY(!QFileInfo::exists(drive.root() + "/manca"));
}

// ---------------------------------------------------------------------------------------------------------------
// Paths

void tst_platform::resolvesCaseInsensitively_data()
{
    QTest::addColumn<QString>("drivePath");
    QTest::addColumn<QString>("relative");
    QTest::newRow("existing folders, other case") << u"\\REDAZU\\BRVSCH\\x.txt"_s << u"redazu/brvsch/x.txt"_s;
    // The name of the file itself is matched without regard to case as well: BRVSCH.tot finds
    // Brvsch.TOT, and the spelling on the disk is returned, which a file system that tells the
    // cases apart needs.
    QTest::newRow("existing file, other case") << u"\\redazu\\brvsch\\BRVSCH.tot"_s << u"redazu/brvsch/Brvsch.TOT"_s;
    QTest::newRow("existing folder, trailing") << u"\\Redazu\\pdf\\"_s << u"redazu/PDF/"_s;
    QTest::newRow("new names keep their spelling") << u"\\REDAZU\\Nuova\\Doc.RTF"_s << u"redazu/Nuova/Doc.RTF"_s;
    QTest::newRow("drive letter") << u"C:\\redazu\\"_s << u"redazu/"_s;
    QTest::newRow("forward slashes") << u"/redazu/BRVSCH"_s << u"redazu/brvsch"_s;
    // Two backslashes at the start are no network path here; repeated separators count as one, and
    // the closing one is kept.
    QTest::newRow("doubled separators") << u"\\\\redazu\\\\brvsch\\"_s << u"redazu/brvsch/"_s;
    // ".." never climbs above the current drive; inside it, it goes one folder up.
    QTest::newRow("up inside the drive") << u"\\REDAZU\\PDF\\..\\brvsch"_s << u"redazu/brvsch"_s;
    // Both ".." stand at the root already and are dropped, so the rest is looked up under the
    // current drive and the system's own /etc is out of reach.
    QTest::newRow("up past the drive") << u"\\..\\..\\etc\\passwd"_s << u"etc/passwd"_s;
    QTest::newRow("up past the drive, drive letter") << u"C:\\redazu\\..\\..\\..\\tmp\\"_s << u"tmp/"_s;
    QTest::newRow("up past the drive, relative") << u"..\\fuori"_s << u"fuori"_s;
    QTest::newRow("up past the drive, slashes") << u"/redazu/../../fuori/x.pdf"_s << u"fuori/x.pdf"_s;
    QTest::newRow("only ups") << u"\\..\\..\\"_s << QString();
    // A "." adds no step, and the folder after it is still matched to its spelling on the disk.
    QTest::newRow("current folder") << u"\\redazu\\.\\pdf"_s << u"redazu/PDF"_s;
}

void tst_platform::resolvesCaseInsensitively()
{
    QFETCH(QString, drivePath);
    QFETCH(QString, relative);
    testing::TestDrive drive;
    // PDF is made in capitals so that the rows asking for pdf have something to correct; the data
    // folder redazu/brvsch comes with the TestDrive.
    QVERIFY(QDir(drive.root()).mkpath("redazu/PDF"));
    drive.write("Brvsch.TOT", "x");
    QCOMPARE(Paths::resolve(drivePath), drive.root() + '/' + relative);
}

void tst_platform::storedPathsReadThroughTheDriveTable()
{
    testing::TestDrive drive;
    QTemporaryDir usb;
    QVERIFY(QDir(usb.path()).mkpath("Foto"));
    qputenv("BRIVOLA_DRIVES", ("A=/media/floppy;e=" + usb.path()).toLocal8Bit());
    QVERIFY(QDir(drive.root()).mkpath("Immagini"));
    // The letter picks the folder from the table, and the rest is matched as on the current drive:
    // FOTO finds Foto, while mare.jpg does not exist and keeps its spelling.
    QCOMPARE(Paths::localPath(u"E:\\FOTO\\mare.jpg"_s), usb.path() + "/Foto/mare.jpg");
    // The folder of the table is the top for its letter: both ".." are dropped and the path stays
    // on that drive.
    QCOMPARE(Paths::localPath(u"e:\\..\\..\\mare.jpg"_s), usb.path() + "/mare.jpg");
    QCOMPARE(Paths::localPath(u"C:\\immagini\\a.bmp"_s), drive.root() + "/Immagini/a.bmp");  // not in the table
    QCOMPARE(Paths::localPath(u"\\immagini\\a.bmp"_s), drive.root() + "/Immagini/a.bmp");
    QCOMPARE(Paths::localPath(u"/home/anna/a.jpg  "_s), u"/home/anna/a.jpg"_s);
    QCOMPARE(Paths::localPath(u"   "_s), QString());
    QCOMPARE(Paths::driveFolder('a'), u"/media/floppy"_s);
    // A letter that is neither in the table nor a or c has no folder. The empty string is the
    // answer to test for before a path is put together.
    QCOMPARE(Paths::driveFolder('B'), QString());
    qunsetenv("BRIVOLA_DRIVES");
}

// c: the current drive, a: the folder "floppy" on it, unless the table names them; the first entry of a
// letter counts; a drive whose folder is missing is not ready.
void tst_platform::driveTable()
{
    testing::TestDrive drive;
    // Flattens the table to "letter=folder" texts, so that one comparison covers letters, folders,
    // their number and their order.
    auto table = [] {
        QStringList out;
        for (const Paths::Drive& d : Paths::drives())
            out << QString(d.letter) + '=' + d.folder;
        return out;
    };
    QCOMPARE(table(), QStringList({"a=" + drive.root() + "/floppy", "c=" + drive.root()}));
    QVERIFY(!Paths::driveReady('a'));
    // The entry for a: was in the list before this folder existed. Being listed and being ready
    // are two things: driveReady() looks at the disk at the moment it is asked.
    QVERIFY(QDir(drive.root()).mkdir("floppy"));
    QVERIFY(Paths::driveReady('A'));
    QVERIFY(Paths::driveReady('c'));
    QVERIFY(!Paths::driveReady('q'));

    qputenv("BRIVOLA_DRIVES", "e=/media/penna/;A=/media/floppy;E=/altro;B=;C=" + drive.root().toLocal8Bit() + "/c");
    // Three entries are left of five: the second e and the b without a folder are gone, the
    // letters are in lower case and sorted, and the '/' after penna is removed so that paths can
    // be joined to it.
    QCOMPARE(table(), QStringList({"a=/media/floppy", "c=" + drive.root() + "/c", "e=/media/penna"}));
    QCOMPARE(Paths::localPath(u"A:\\BRIVOLA.BAK"_s), u"/media/floppy/BRIVOLA.BAK"_s);
    qunsetenv("BRIVOLA_DRIVES");
}

void tst_platform::programFolders()
{
    testing::TestDrive drive;
    QCOMPARE(Paths::currentDrive(), drive.root());
    QCOMPARE(Paths::dataFolder(), drive.root() + "/redazu/brvsch/");
    QCOMPARE(Paths::programFolder(), drive.root() + "/redazu/");
    QCOMPARE(Paths::dataFile("brvsch.tot"), drive.root() + "/redazu/brvsch/brvsch.tot");
    QCOMPARE(Paths::programFile("avvio.txt"), drive.root() + "/redazu/avvio.txt");
    QVERIFY(QFileInfo(Paths::dataFolder()).isDir());

    // A trailing '/' on the drive's folder does not double the separator.
    qputenv("BRIVOLA_ROOT", (drive.root() + "//").toLocal8Bit());
    // BRIVOLA_ROOT is read again at each of these calls, not once at the start, or the new value
    // would not show here.
    QCOMPARE(Paths::currentDrive(), drive.root());
    QCOMPARE(Paths::dataFolder(), drive.root() + "/redazu/brvsch/");
}

void tst_platform::currentDriveWithoutRoot()
{
    testing::TestDrive drive;
    const QByteArray oldXdg = qgetenv("XDG_DATA_HOME");
    const bool hadXdg = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qunsetenv("BRIVOLA_ROOT");
    // Without BRIVOLA_ROOT the drive is looked for under the user's data folder, so that folder is
    // moved to the temporary one; the test must not touch the real one.
    qputenv("XDG_DATA_HOME", drive.root().toLocal8Bit());
    const QString drivePath = Paths::currentDrive();
    const QString data = Paths::dataFolder();
    // The variables are put back before anything is compared, since a failing comparison ends the
    // function on the spot. An unset variable has to be unset again, not set to an empty text.
    if (hadXdg)
        qputenv("XDG_DATA_HOME", oldXdg);
    else
        qunsetenv("XDG_DATA_HOME");
    qputenv("BRIVOLA_ROOT", drive.root().toLocal8Bit());

    QCOMPARE(drivePath, drive.root() + "/brivola");
    QCOMPARE(data, drive.root() + "/brivola/redazu/brvsch/");
}

void tst_platform::installKeepsExistingSpelling()
{
    testing::TestDrive drive;
    QTemporaryDir other;
    // Folders in a spelling of their own, as an earlier installation may have left them. The root
    // of the test is then turned to them for the time of install().
    QVERIFY(QDir(other.path()).mkpath("REDAZU/BrvSch"));
    qputenv("BRIVOLA_ROOT", other.path().toLocal8Bit());
    const bool installed = Paths::install();
    const QString data = Paths::dataFolder();
    qputenv("BRIVOLA_ROOT", drive.root().toLocal8Bit());

    QVERIFY(installed);
    QCOMPARE(data, other.path() + "/REDAZU/BrvSch/");
    // Listing both levels shows that neither a second top folder nor a second data folder in lower
    // case was added beside the existing ones.
    QCOMPARE(QDir(other.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"REDAZU"});
    QCOMPARE(QDir(other.path() + "/REDAZU").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"BrvSch"});
}

// ---------------------------------------------------------------------------------------------------------------
// Clock

void tst_platform::clockIsFixedAndMovesByDays()
{
    testing::TestDrive drive;  // fixes the clock at 07/03/2004 09:30
    QCOMPARE(Clock::now(), QDateTime(QDate(2004, 3, 7), QTime(9, 30)));
    QCOMPARE(Clock::today(), QDate(2004, 3, 7));
    QCOMPARE(Clock::dateText(Clock::today()), u"07/03/2004"_s);

    // The offset is added to whatever the clock gives: the date moves by whole days while the time
    // of day, 09:30, stays.
    Clock::setDayOffset(3);
    QCOMPARE(Clock::dayOffset(), qint64(3));
    QCOMPARE(Clock::today(), QDate(2004, 3, 10));
    QCOMPARE(Clock::now().time(), QTime(9, 30));

    Clock::setDayOffset(-7);
    QCOMPARE(Clock::today(), QDate(2004, 2, 29));  // a leap year
    Clock::setFixed(QDateTime(QDate(2004, 1, 3), QTime(23, 59)));
    // The offset of -7 still holds after setFixed(), so 3 January becomes 27 December of the year
    // before. Setting the clock does not reset the offset.
    QCOMPARE(Clock::today(), QDate(2003, 12, 27));
    QCOMPARE(Clock::dateText(Clock::today()), u"27/12/2003"_s);
    // The offset belongs to the whole process; left at -7 it would move the dates of the tests
    // that follow.
    Clock::setDayOffset(0);
}

// ---------------------------------------------------------------------------------------------------------------
// Messages

void tst_platform::scriptRecordsAndAnswers()
{
    testing::TestDrive drive;
    // Answers are queued and used up in the order they were given, one for each box. The third box
    // below finds the queue empty.
    MessageScript::answer(Answer::Yes);
    MessageScript::answer(Answer::Cancel);
    QCOMPARE(msgBox(u"Uno?"_s, Buttons::YesNo, Icon::Question, u"Primo"_s), Answer::Yes);
    QCOMPARE(msgBox(u"Due!"_s, Buttons::YesNoCancel, Icon::Exclamation, u"Secondo"_s), Answer::Cancel);
    QCOMPARE(msgBox(u"Tre?"_s, Buttons::YesNo, Icon::Question, u"Terzo"_s), Answer::No);  // queue used up

    const auto shown = MessageScript::shown();
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[0].text, u"Uno?"_s);
    QCOMPARE(shown[0].title, u"Primo"_s);
    QCOMPARE(shown[0].icon, Icon::Question);
    QCOMPARE(shown[0].buttons, Buttons::YesNo);
    QCOMPARE(shown[0].answer, Answer::Yes);
    QCOMPARE(shown[1].text, u"Due!"_s);
    QCOMPARE(shown[1].title, u"Secondo"_s);
    QCOMPARE(shown[1].icon, Icon::Exclamation);
    QCOMPARE(shown[1].buttons, Buttons::YesNoCancel);
    QCOMPARE(shown[1].answer, Answer::Cancel);
    QCOMPARE(shown[2].answer, Answer::No);

    // take() returns the list and empties it, while shown() above looks at it and leaves it. A
    // test that calls shown() twice sees the same boxes again.
    QCOMPARE(MessageScript::take().size(), 3);
    QVERIFY(MessageScript::shown().isEmpty());

    // clear() forgets queued answers too.
    MessageScript::answer(Answer::Yes);
    MessageScript::clear();
    QCOMPARE(msgBox(u"Quattro?"_s, Buttons::YesNo, Icon::Question, u"Quarto"_s), Answer::No);
}

void tst_platform::unansweredBoxGetsTheCautiousAnswer_data()
{
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<Answer>("answer");
    // When nobody has answered, the answer is the one that does the least: Cancel where there is
    // one, else No. A box with OK alone leaves no choice.
    QTest::newRow("Ok") << Buttons::Ok << Answer::Ok;
    QTest::newRow("Ok/Cancel") << Buttons::OkCancel << Answer::Cancel;
    QTest::newRow("Yes/No") << Buttons::YesNo << Answer::No;
    QTest::newRow("Yes/No/Cancel") << Buttons::YesNoCancel << Answer::Cancel;
}

void tst_platform::unansweredBoxGetsTheCautiousAnswer()
{
    QFETCH(Buttons, buttons);
    QFETCH(Answer, answer);
    testing::TestDrive drive;
    QCOMPARE(msgBox(u"?"_s, buttons, Icon::Question, u"Domanda"_s), answer);
    QCOMPARE(MessageScript::shown().size(), 1);
    QCOMPARE(MessageScript::shown()[0].answer, answer);
}

// ---------------------------------------------------------------------------------------------------------------
// Forms and controls

void tst_platform::twipsToPixels_data()
{
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("pixels");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("15") << 15 << 1;
    // A pixel is 15 twips. 7 / 15 is just under a half and goes to 0, 8 / 15 just over it and goes
    // to 1; 22 and 23 do the same around one and a half.
    QTest::newRow("7 rounds down") << 7 << 0;
    QTest::newRow("8 rounds up") << 8 << 1;
    QTest::newRow("22") << 22 << 1;
    QTest::newRow("23") << 23 << 2;
    QTest::newRow("1200") << 1200 << 80;
    QTest::newRow("-15") << -15 << -1;
    QTest::newRow("-7") << -7 << 0;
    // Negative places round like positive ones. Adding 7 and dividing would not do: (-8 + 7) / 15
    // is 0 in C++, which cuts towards zero.
    QTest::newRow("-8") << -8 << -1;
}

void tst_platform::twipsToPixels()
{
    QFETCH(int, twips);
    QFETCH(int, pixels);
    QCOMPARE(px(twips), pixels);
    // The way back is exact for multiples of 15 alone: 8 twips become 1 pixel, and that is 15
    // twips. The function is named with its namespace because the local variable twips hides it.
    if (twips % TwipsPerPixel == 0)
        QCOMPARE(platform::twips(pixels), twips);
}

void tst_platform::placesInTwips()
{
    QWidget parent;
    QWidget child(&parent);
    // Left, top, width and height in this order: 150, 300, 1200 and 375 twips are 10, 20, 80 and
    // 25 pixels. All four are multiples of 15, so they read back unchanged.
    placeTwips(&child, 150, 300, 1200, 375);
    QCOMPARE(child.geometry(), QRect(10, 20, 80, 25));
    QCOMPARE(leftTwips(&child), 150);
    QCOMPARE(topTwips(&child), 300);
    QCOMPARE(widthTwips(&child), 1200);
    QCOMPARE(heightTwips(&child), 375);
    // A place may be negative, as for a control moved out of sight: -30 is 2 pixels to the left of
    // the parent. The size is not touched.
    moveTwips(&child, -30, 45);
    QCOMPARE(child.pos(), QPoint(-2, 3));
    QCOMPARE(arrayName(u"copi"_s, 0), u"copi(0)"_s);
}

void tst_platform::registryShowsEachWindowOnce()
{
    testing::TestDrive drive;
    ProbeForm::loads = 0;
    // The registry gets a function that builds the window, not the window: nothing is built or
    // loaded until show() asks for the name.
    WindowRegistry::registerWindow(u"prova"_s, [] { return new ProbeForm(u"prova"_s); });
    QVERIFY(WindowRegistry::isRegistered(u"prova"_s));

    QPointer<Form> first = WindowRegistry::show(u"prova"_s);
    QVERIFY(first);
    QCOMPARE(first->objectName(), u"prova"_s);
    QVERIFY(first->isVisible());
    QCOMPARE(ProbeForm::loads, 1);

    // The second show() brings back the window that is already there. Were it loaded again,
    // Form_Load() would run twice and what the user had entered could be lost.
    QCOMPARE(WindowRegistry::show(u"prova"_s), first.data());
    QCOMPARE(ProbeForm::loads, 1);
    QCOMPARE(WindowRegistry::find(u"prova"_s), first.data());

    QVERIFY(!WindowRegistry::isRegistered(u"nessuna"_s));
    // An unknown name gives a null pointer from both show() and find(), which callers have to
    // expect.
    QCOMPARE(WindowRegistry::show(u"nessuna"_s), nullptr);
    QCOMPARE(WindowRegistry::find(u"nessuna"_s), nullptr);

    // Once closed, the window is gone and the next show builds and loads a new one.
    first->unload();
    QCOMPARE(WindowRegistry::find(u"prova"_s), nullptr);
    // unload() takes the window out of the registry at once, but the object is deleted later by a
    // posted event. No event loop runs here, so that event is delivered by hand; until then the
    // pointer would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    Form* second = WindowRegistry::show(u"prova"_s);
    QVERIFY(second);
    QVERIFY(second->isVisible());
    QCOMPARE(ProbeForm::loads, 2);

    WindowRegistry::closeAll();
    QCOMPARE(WindowRegistry::find(u"prova"_s), nullptr);
}

void tst_platform::programCloseHappensWhileBusy()
{
    // Long work blocks the user's closes, never the closes the program asks for itself.
    ProbeForm form(u"occupata"_s);
    // The form lives on the stack of the test. Deleting itself on closing would free memory that
    // is not its own, so that is switched off.
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    {
        Busy busy;
        // Called while Busy holds back the user's input. The form must be hidden once the block is
        // over, which shows that unload() does not go the way of a user's click.
        form.unload();
        Busy::repaintNow();
    }
    QVERIFY(!form.isVisible());
}

void tst_platform::closeBoxAsksTheForm()
{
    testing::TestDrive drive;
    WindowRegistry::registerWindow(u"chiede"_s, [] { return new ProbeForm(u"chiede"_s); });
    // The cast is valid because the factory just registered for this name builds a ProbeForm. The
    // pointer of that type is needed to set refuseClose.
    auto* form = static_cast<ProbeForm*>(WindowRegistry::show(u"chiede"_s));
    QVERIFY(form);
    QPointer<Form> guard = form;

    form->refuseClose = true;
    QVERIFY(!form->close());
    QVERIFY(form->isVisible());
    // A refused closing leaves everything as it was: the window is visible and the registry still
    // finds it under its name.
    QCOMPARE(WindowRegistry::find(u"chiede"_s), static_cast<Form*>(form));

    form->unload();  // the window's own buttons close it without asking
    QVERIFY(!form->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
}

void tst_platform::waitUntilReturnsOnChange()
{
    testing::TestDrive drive;
    int value = 0;
    bool gaveUp = false;
    // The change comes from a timer, so waitUntil() has to keep events running while it waits; a
    // plain loop over the condition would not come to an end.
    QTimer::singleShot(30, [&] { value = 1; });
    QObject giveUp;  // the time limit ends with the test: its locals are gone afterwards
    QTimer::singleShot(10000, &giveUp, [&] { gaveUp = true; });
    // gaveUp is part of the condition, so if the change went unnoticed the test would end after
    // ten seconds and fail on the next line instead of hanging.
    Program::waitUntil([&] { return value != 0 || gaveUp; });
    QVERIFY(!gaveUp);
    QCOMPARE(value, 1);
}

void tst_platform::waitUntilReturnsOnEnd()
{
    testing::TestDrive drive;
    QVERIFY(RecordChannels::open(1, drive.data("a.dat"), kProbeLength));
    bool gaveUp = false;
    // The condition below does not become true by itself within the time, so it is the end of the
    // program that must break the wait.
    QTimer::singleShot(30, [] { Program::end(4); });
    QObject giveUp;  // the time limit ends with the test: its locals are gone afterwards
    QTimer::singleShot(10000, &giveUp, [&] { gaveUp = true; });
    Program::waitUntil([&] { return gaveUp; });
    QVERIFY(!gaveUp);
    QVERIFY(Program::ended());
    // The code given to Program::end() is read back from the TestDrive, so the test process itself
    // goes on after the program has "ended".
    QCOMPARE(drive.endCode(), 4);
    QVERIFY(!RecordChannels::isOpen(1));  // the end closes every channel
}

void tst_platform::waitForAnswerEndsOnlyOnThatWindow_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("expected");
    QTest::newRow("answer") << u"answer"_s << 7;
    QTest::newRow("answer 0") << u"zero"_s << 0;
    QTest::newRow("closed without answering") << u"close"_s << 0;
    QTest::newRow("destroyed without answering") << u"delete"_s << 0;
    QTest::newRow("answer, then close") << u"answer close"_s << 7;
}

void tst_platform::waitForAnswerEndsOnlyOnThatWindow()
{
    QFETCH(QString, how);
    QFETCH(int, expected);
    testing::TestDrive drive;
    // Guarded pointers, because a form may be deleted on closing or by the row that destroys it;
    // they turn null then and can be tested safely.
    QPointer<ProbeForm> awaited = new ProbeForm(u"attesa"_s);
    QPointer<ProbeForm> other = new ProbeForm(u"altra"_s);
    awaited->show();
    other->show();
    QVERIFY(!awaited->awaited());

    bool otherAnswered = false, stillWaiting = false, gaveUp = false;
    // The other window acts after 10 milliseconds and the awaited one after 60. In between the
    // wait would have ended if it listened to the wrong window, and stillWaiting records that it
    // did not.
    QTimer::singleShot(10, [&] {
        // Another window's answer, and its closing, do not end the wait.
        other->giveAnswer(3);
        other->unload();
        otherAnswered = true;
    });
    QTimer::singleShot(60, [&] {
        stillWaiting = awaited && awaited->awaited();
        // The steps stand in the order in which they must happen: for "answer close" the answer
        // comes first and the closing after it, and the closing may not replace the 7 with 0.
        if (how == u"answer"_s || how == u"answer close"_s)
            awaited->giveAnswer(7);
        if (how == u"zero"_s)
            awaited->giveAnswer(0);
        if (how.endsWith(u"close"_s))
            awaited->close();
        if (how == u"delete"_s)
            delete awaited.data();
        // In the row that destroys the window the pointer is null by now. In the others 9 comes
        // too late, both after an answer and after a closing without one, which already counts as
        // 0.
        if (awaited)
            awaited->giveAnswer(9);  // a second answer is not taken
    });
    QObject giveUp;  // the time limit ends with the test: its locals are gone afterwards
    // Setting a flag is not enough here, since the wait takes no condition; ending the program is
    // the other way out of it.
    QTimer::singleShot(10000, &giveUp, [&] { gaveUp = true; Program::end(1); });
    const int answer = Program::waitForAnswer(awaited);
    QVERIFY(!gaveUp);
    QVERIFY(otherAnswered);
    QVERIFY(stillWaiting);
    QCOMPARE(answer, expected);
    // Whether the window still exists depends on the row and on when its deletion is carried out,
    // so these checks are made only if it does.
    if (awaited) {
        QVERIFY(!awaited->awaited());
        QCOMPARE(awaited->answer(), expected);
        // A window that has answered answers a later wait at once.
        QCOMPARE(Program::waitForAnswer(awaited), expected);
        delete awaited.data();
    }
    // With no window to wait for the answer is 0 at once, the same as for a window that was closed
    // without answering.
    QCOMPARE(Program::waitForAnswer(nullptr), 0);
    // Deletions still waiting in the queue are carried out first. The pointer is null afterwards
    // if the other window went that way, and deleting null does nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete other.data();
}

// While work is busy no click reaches a window, but a box the work raises (a printer that cannot start) can
// be answered: else the program would wait for an answer it cannot get.
void tst_platform::busyBlocksInputButTheBoxOfTheWork()
{
    QWidget window;
    auto* button = new QPushButton(u"Chiudi"_s, &window);
    int clicks = 0;
    connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Held in an optional so that the blocking can be ended in the middle of the test, or by the
    // emergency timer, and not only at the end of the function.
    std::optional<Busy> busy(std::in_place);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 0);

    QDialog box(&window);
    auto* ok = new QPushButton(u"OK"_s, &box);
    connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    // exec() does not return until the box is closed, so the clicks are set up before it and
    // happen inside its event loop. Both timers belong to the box and go with it.
    QTimer::singleShot(0, &box, [&] {
        QTest::mouseClick(button, Qt::LeftButton);  // the window behind stays closed to input
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    // Only so that a fault cannot hang the run: the work ends, and with it the blocking, before the box goes.
    QTimer::singleShot(30000, &box, [&] {
        busy.reset();
        box.reject();
    });
    // Accepted means that the click on OK arrived. The emergency timer ends with reject(), so it
    // cannot pass for a success.
    QCOMPARE(box.exec(), int(QDialog::Accepted));
    QCOMPARE(clicks, 0);
    // The box is gone but the work goes on: letting its own box through must not have lifted the
    // blocking of the window.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 0);
    busy.reset();
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
}

void tst_platform::textBoxSwallowsEnter()
{
    TextBox box(nullptr);
    // Two signals are watched: the box's own enterPressed, which must come for both Enter keys,
    // and QLineEdit's returnPressed, which must not, since code connected to it would react a
    // second time.
    QSignalSpy enter(&box, &TextBox::enterPressed);
    QSignalSpy returned(&box, &QLineEdit::returnPressed);
    type(&box, u"Roma"_s);
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClick(&box, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(enter.count(), 2);
    QCOMPARE(returned.count(), 0);
    QCOMPARE(box.text(), u"Roma"_s);
}

void tst_platform::textBoxTakesOnlyCp1252_data()
{
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::newRow("code page") << 32767 << u"Città € ÿ"_s << u"Città € ÿ"_s;
    QTest::newRow("greek refused") << 32767 << u"aΩb"_s << u"ab"_s;
    QTest::newRow("outside the BMP refused") << 32767 << u"a😀b"_s << u"ab"_s;
    QTest::newRow("max length") << 3 << u"abcdef"_s << u"abc"_s;
    // A refused character takes no room: a, b and c fill the three places although two others were
    // typed between them. The code page has to be checked before the length.
    QTest::newRow("max length, refused not counted") << 3 << u"aΩbΩcd"_s << u"abc"_s;
}

void tst_platform::textBoxTakesOnlyCp1252()
{
    QFETCH(int, maxLength);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    TextBox box(nullptr, maxLength);
    QCOMPARE(box.maxLength(), maxLength);
    type(&box, typed);
    QCOMPARE(box.text(), text);
}

void tst_platform::textBoxTurnsControlsIntoBlanks_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    QTest::newRow("line feed") << u"Tel\nFax"_s << u"Tel Fax"_s;
    // Each control character becomes one blank, so CR LF gives two. The notes box, which does have
    // lines, treats the pair as one break.
    QTest::newRow("CR LF") << u"Tel\r\nFax"_s << u"Tel  Fax"_s;
    QTest::newRow("bare CR") << u"Tel\rFax"_s << u"Tel Fax"_s;
    QTest::newRow("tab") << u"a\tb"_s << u"a b"_s;
    QTest::newRow("NUL and escape") << u"a"_s + QChar(0) + u"b\x1B"_s << u"a b "_s;
    QTest::newRow("DEL") << u"a\x7F"_s << u"a "_s;
    QTest::newRow("C1 next line") << u"a\u0085b"_s << u"a b"_s;
    // These two would pass the code page, which keeps them for its undefined bytes, but they are
    // control characters and become blanks as well.
    QTest::newRow("C1 of an undefined code page byte") << u"a\u0081b\u009Dc"_s << u"a b c"_s;
    QTest::newRow("last C1") << u"\u009Fz"_s << u" z"_s;
    QTest::newRow("printable kept") << u"Ÿ€ ~"_s << u"Ÿ€ ~"_s;
    // Characters the code page lacks are left out, the rest of the text kept.
    QTest::newRow("beyond the code page") << u"Città Ωmega 😀 fine"_s << u"Città mega  fine"_s;
    QTest::newRow("beyond the code page and a tab") << u"中a	b"_s << u"a b"_s;
}

void tst_platform::textBoxTurnsControlsIntoBlanks()
{
    QFETCH(QString, input);
    QFETCH(QString, text);
    QWidget window;
    TextBox box(&window, 30);

    // Text reaches the box in four ways: insert(), the clipboard, an input method and setText().
    // Each is tried with the same input, because QLineEdit handles them on different paths and a
    // filter on one of them would miss the others.
    box.insert(input);  // what a paste does
    QCOMPARE(box.text(), text);

    box.clear();
    QGuiApplication::clipboard()->setText(input);
    box.paste();
    QCOMPARE(box.text(), text);

    box.setText(u"[]"_s);  // pasted between two characters: the cursor after what was kept
    box.setCursorPosition(1);
    box.paste();
    QCOMPARE(box.text(), u"["_s + text + u"]"_s);
    // Counted by what was kept, not by what was on the clipboard. Otherwise the cursor would stand
    // too far right whenever characters were left out.
    QCOMPARE(box.cursorPosition(), 1 + text.size());

    box.clear();
    // An input method delivers finished text in one event without key presses, so a filter for
    // keys does not see it.
    QInputMethodEvent typed;  // typed through an input method
    typed.setCommitString(input);
    QCoreApplication::sendEvent(&box, &typed);
    QCOMPARE(box.text(), text);

    box.setText(u"x"_s + input);  // set by the program
    QCOMPARE(box.text(), u"x"_s + text);
}

void tst_platform::pictureButton()
{
    QWidget window;
    window.resize(300, 200);
    // Two widgets come out of one call: a picture at the given place, and a button that fills it.
    // Their names are the two names given, each with the index in brackets, so windows can find
    // them as members of an array.
    PictureButton* button = addPictureButton(&window, u"bottone"_s, u"copi"_s, 2, u"Conferma"_s, 150, 300, 1200, 375);
    QVERIFY(button);
    QCOMPARE(button->objectName(), u"copi(2)"_s);
    auto* picture = window.findChild<QWidget*>(u"bottone(2)"_s);
    QVERIFY(picture);
    QCOMPARE(button->parentWidget(), picture);
    QCOMPARE(picture->geometry(), QRect(10, 20, 80, 25));
    // The button's place is relative to the picture it lies in, hence 0, 0 with the full size of
    // 80 x 25.
    QCOMPARE(button->geometry(), QRect(0, 0, 80, 25));

    QVERIFY(qobject_cast<QAbstractButton*>(button));
    QCOMPARE(button->text(), u"Conferma"_s);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(button);
    QVERIFY(access);
    QCOMPARE(access->role(), QAccessible::Button);
    QCOMPARE(access->text(QAccessible::Name), u"Conferma"_s);
    // A caption the window changes later is read as it is shown now.
    button->setText(u"Continua"_s);
    // The same interface object is asked again after the change, so the name has to be looked up
    // at each question and not stored when the interface was made.
    QCOMPARE(access->text(QAccessible::Name), u"Continua"_s);
    QVERIFY(access->actionInterface());
    QVERIFY(access->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);

    // The press action of a screen reader clicks it as well.
    access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Waited for, since the press action may deliver its click through the event loop. The count
    // goes from 1 to 2: one click for the mouse and one for the action.
    QTRY_COMPARE(clicked.count(), 2);
}

void tst_platform::notesBoxKeepsLineBreaksOnly_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    // CR LF is one break, not two, and a CR alone counts as a break as well. Inside the box a
    // break is "\n"; the other control characters become blanks, one for one.
    QTest::newRow("CR LF") << u"Tel\r\nFax"_s << u"Tel\nFax"_s;
    QTest::newRow("bare CR") << u"Tel\rFax"_s << u"Tel\nFax"_s;
    QTest::newRow("bare LF") << u"Tel\n\nFax"_s << u"Tel\n\nFax"_s;
    QTest::newRow("tab") << u"a\tb"_s << u"a b"_s;
    QTest::newRow("NUL, DEL and C1") << u"a"_s + QChar(0) + u"b\x7F\u0085"_s << u"a b  "_s;
    QTest::newRow("outside the code page") << u"aΩb😀"_s << u"ab"_s;
    QTest::newRow("printable kept") << u"Ÿ€ ~ à"_s << u"Ÿ€ ~ à"_s;
}

void tst_platform::notesBoxKeepsLineBreaksOnly()
{
    QFETCH(QString, input);
    QFETCH(QString, text);
    QWidget window;
    NotesBox box(&window, 1000);
    QString stored = text;
    // storedText() gives breaks as CR LF, the form kept in files, so the expected text is
    // converted for that one comparison.
    stored.replace(u"\n"_s, u"\r\n"_s);

    QGuiApplication::clipboard()->setText(input);
    box.paste();
    QCOMPARE(box.toPlainText(), text);
    QCOMPARE(box.storedText(), stored);

    box.clear();
    QInputMethodEvent typed;
    typed.setCommitString(input);
    QCoreApplication::sendEvent(&box, &typed);
    QCOMPARE(box.toPlainText(), text);

    box.clear();
    box.insertPlainText(input);
    QCOMPARE(box.toPlainText(), text);

    // The program's own text takes the same cleaning as a paste, so a stored text with bare CRs or
    // control characters comes out in one form when it is saved again.
    box.setStoredText(input);  // set by the program
    QCOMPARE(box.toPlainText(), text);
}

void tst_platform::notesBoxCountsLineBreaksTwice()
{
    QWidget window;
    NotesBox box(&window, 10);
    QGuiApplication::clipboard()->setText(u"12345\r\n67890"_s);
    box.paste();
    // The limit is 10 and a break counts as the two characters it is stored as: 5 + 2 + 3 = 10.
    // The paste is cut after the 8 and not refused as a whole.
    QCOMPARE(box.storedText(), u"12345\r\n678"_s);
    QTest::keyClick(&box, Qt::Key_Backspace);
    // After the Backspace 9 of 10 are used. A break needs two and is refused, though a single
    // character still fits: the x is taken and the y is not.
    QTest::keyClick(&box, Qt::Key_Return);  // no room for a line break
    QTest::keyClicks(&box, u"xy"_s);
    QCOMPARE(box.storedText(), u"12345\r\n67x"_s);
    // The limit holds for what the user enters. A stored text of 20 characters is shown in full,
    // as cutting it here would lose data at the next saving.
    box.setStoredText(u"a longer stored text"_s);  // the program's text is shown whole
    QCOMPARE(box.toPlainText(), u"a longer stored text"_s);
}

// A list grid wider than its columns' room shows its horizontal scroll bar: the row the bar would cut is
// covered, the whole rows above stay in sight, also when the grid is emptied and filled again; without the
// bar the row that the grid's foot would cut is covered too.
void tst_platform::gridRowsEndAboveTheScrollBar()
{
    QWidget window;
    window.resize(400, 300);
    auto* grid = new QTableWidget(0, 3, &window);
    setupListGrid(grid, 255);
    grid->setGeometry(0, 0, 300, 200);
    // Three columns of 150 pixels need 450 in a grid of 300, so the horizontal bar must appear.
    for (int c = 0; c < 3; ++c)
        grid->setColumnWidth(c, 150);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Asks which child of the grid lies at the middle of a row. If that is the viewport, the row
    // can be seen; a widget laid over the row would be returned instead.
    auto visible = [grid](int row) {
        const QPoint middle(10, grid->rowViewportPosition(row) + grid->rowHeight(row) / 2);
        return grid->childAt(grid->viewport()->mapTo(grid, middle)) == grid->viewport();
    };
    // The second round empties and fills the grid again. The cover has to be placed anew each time
    // the bar goes and comes back, and events are run after each step to let the layout settle.
    for (int round = 0; round < 2; ++round) {
        grid->setRowCount(0);
        QCoreApplication::processEvents();
        grid->setRowCount(30);
        QCoreApplication::processEvents();
        QVERIFY(grid->horizontalScrollBar()->isVisible());
        const int cut = grid->rowAt(grid->viewport()->height() - 1);
        QVERIFY(cut > 0);
        // Makes sure that the last row is cut at all. If the rows happened to fit exactly, the
        // check that it is covered would mean nothing.
        QVERIFY(grid->rowViewportPosition(cut) + grid->rowHeight(cut) > grid->viewport()->height());
        for (int r = 0; r < cut; ++r)
            QVERIFY2(visible(r), qPrintable(QString::number(r)));
        QVERIFY(!visible(cut));
    }
    // Without the bar the rows end whole at the grid's foot, scrolled or not.
    for (int c = 0; c < 3; ++c)
        grid->setColumnWidth(c, 50);
    // The bar goes when the layout is done, some events after the columns were narrowed to 150
    // pixels in all, so the test waits for it.
    QTRY_VERIFY(!grid->horizontalScrollBar()->isVisible());
    grid->resize(300, 200 + grid->rowHeight(0) / 2);  // the foot half way down a row
    QCoreApplication::processEvents();
    for (int value : {0, 1}) {
        grid->verticalScrollBar()->setValue(value);
        QCoreApplication::processEvents();
        const int cut = grid->rowAt(grid->viewport()->height() - 1);
        QVERIFY(grid->rowViewportPosition(cut) + grid->rowHeight(cut) > grid->viewport()->height());
        // One pixel below the top of the cut row, not its middle: with the foot half way down the
        // row, the middle may lie outside the grid, where no child would be found and the test
        // would pass for the wrong reason.
        const QPoint inCut(10, grid->rowViewportPosition(cut) + 1);
        QVERIFY(visible(cut - 1));
        QCOMPARE_NE(grid->childAt(grid->viewport()->mapTo(grid, inCut)), grid->viewport());
    }
}

// A list grid's cell: a stored text's closing blanks move nothing (a centred "SI   " stands where "SI" does),
// and a text wider than its column is cut inside its cell, the cell beside it left blank.
void tst_platform::gridCellsKeepTheirTextInside()
{
    QWidget window;
    window.resize(400, 200);
    auto* grid = new QTableWidget(3, 2, &window);
    setupListGrid(grid, 255);
    grid->setGeometry(0, 0, 300, 150);
    grid->setColumnWidth(0, 60);
    grid->setColumnWidth(1, 120);
    auto put = [grid](int row, const QString& text, Qt::Alignment alignment) {
        auto* item = new QTableWidgetItem(text);
        item->setTextAlignment(alignment);
        grid->setItem(row, 0, item);
    };
    put(0, u"SI          "_s, Qt::AlignCenter);
    put(1, u"SI"_s, Qt::AlignCenter);
    put(2, QString(100, u'W'), Qt::AlignLeft | Qt::AlignVCenter);
    grid->setCurrentIndex({});  // no cell with the focus frame
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto cell = [grid](int row, int column) {
        // Renders a single cell as it appears, so that two cells can be compared by their pixels.
        return grid->viewport()->grab(grid->visualRect(grid->model()->index(row, column))).toImage();
    };
    // The two cells hold the same word, one with closing blanks. Equal images mean that the blanks
    // neither moved the centred text nor changed anything else.
    QCOMPARE(cell(0, 0), cell(1, 0));
    const QImage cut = cell(2, 0), beside = cell(2, 1);
    const QColor blank = grid->palette().color(QPalette::Base);
    bool drawn = false;
    // Two pixels are left out at the edges, where grid lines may be drawn. The first search is for
    // ink in the long text's own cell: without any, the blank neighbour would prove nothing.
    for (int y = 2; y < cut.height() - 2; ++y)
        for (int x = 2; x < cut.width() - 2; ++x)
            drawn = drawn || cut.pixelColor(x, y) != blank;
    QVERIFY(drawn);
    for (int y = 2; y < beside.height() - 2; ++y)
        for (int x = 0; x < beside.width() - 2; ++x)
            QVERIFY2(beside.pixelColor(x, y) == blank, qPrintable(u"%1,%2"_s.arg(x).arg(y)));
}

void tst_platform::captionNamesItsBox()
{
    QWidget window;
    auto* box = new TextBox(&window, 30);
    // The caption is tied to its box twice: as buddy, and as the box's accessible name, which a
    // screen reader speaks when the box gets the focus.
    QLabel* caption = addCaption(&window, u"Cognome"_s, box, 0, 0, 1200, 300);
    QCOMPARE(caption->buddy(), box);
    QCOMPARE(box->accessibleName(), u"Cognome"_s);
    QCOMPARE(caption->textFormat(), Qt::PlainText);

    // Stored data may contain '<' or '&'. As plain text it is shown letter for letter, not taken
    // as markup.
    DataLabel data(u"<b>Rossi</b>"_s, &window);
    QCOMPARE(data.textFormat(), Qt::PlainText);
    QCOMPARE(data.text(), u"<b>Rossi</b>"_s);

    // A screen reader reads a data label by the value it shows now, however it was set, exactly as shown;
    // what the value is can be its description.
    data.setAccessibleDescription(u"Cliente"_s);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&data);
    QVERIFY(access);
    QCOMPARE(access->role(), QAccessible::StaticText);
    QCOMPARE(access->text(QAccessible::Name), u"<b>Rossi</b>"_s);
    QCOMPARE(access->text(QAccessible::Description), u"Cliente"_s);
    // Set through a QLabel pointer on purpose: setText() is not virtual there, so a DataLabel
    // cannot catch the change, and the accessible name has to be taken from the text at the time
    // of asking.
    QLabel* label = &data;
    label->setText(u"Rossi & Figli"_s);
    QCOMPARE(access->text(QAccessible::Name), u"Rossi & Figli"_s);
    label->setText(QString());
    QCOMPARE(access->text(QAccessible::Name), QString());
}

// ---------------------------------------------------------------------------------------------------------------
// Printer

void tst_platform::picturesArePlacedInTheCurrentUnit()
{
    testing::TestDrive drive;
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.fill(Qt::red);
    Printer& p = Printer::instance();
    p.setScaleMode(ScaleMode::Millimetres);
    // The picture is given by its corner and its size in the current unit, the record by two
    // corners in twips. From 10 mm with a width of 2 mm the right edge is at 12 mm.
    p.PaintPicture(picture, 10, 20, 2, 1);
    p.PaintPicture(QImage(), 10, 20, 2, 1);  // nothing to draw
    p.EndDoc();
    const auto jobs = PrintRecording::jobs();
    QCOMPARE(jobs.size(), 1);
    // One item after two calls: the null image was passed over and left no empty picture in the
    // job.
    QCOMPARE(jobs[0].items.size(), 1);
    const PrintedItem& item = jobs[0].items[0];
    QCOMPARE(item.kind, PrintedItem::Picture);
    QCOMPARE(QList<double>({item.x1, item.y1, item.x2, item.y2}),
             QList<double>({10 * TwipsPerMillimetre, 20 * TwipsPerMillimetre, 12 * TwipsPerMillimetre,
                            21 * TwipsPerMillimetre}));
    QCOMPARE(item.picture, picture);
}

// Only the whole pixels that land on the sheet go to the printer, where they stood; a picture holding more
// pixels than its printed size needs at 300 dots per inch goes scaled down smoothly to that. In twips: the
// upright sheet is 11906 x 16838.
void tst_platform::picturesSendWhatTheSheetShows_data()
{
    QTest::addColumn<QSize>("size");       // of the picture, in pixels
    QTest::addColumn<QRectF>("at");        // where it is stretched, twips
    QTest::addColumn<QRect>("kept");       // its pixels sent; empty: none
    QTest::addColumn<QRectF>("printed");   // where they go
    QTest::addColumn<QSize>("sent");       // the size of the picture sent
    QTest::newRow("within the sheet") << QSize(100, 10) << QRectF(1000, 1000, 1500, 150) << QRect(0, 0, 100, 10)
                                      << QRectF(1000, 1000, 1500, 150) << QSize(100, 10);
    // 1500 twips for 100 pixels are 15 for each. 750 twips of the sheet are left, so 50 columns
    // are sent, and the printed width shrinks with them to keep the scale.
    QTest::newRow("over the right edge") << QSize(100, 10) << QRectF(11906 - 750, 1000, 1500, 150)
                                         << QRect(0, 0, 50, 10) << QRectF(11906 - 750, 1000, 750, 150) << QSize(50, 10);
    QTest::newRow("over the bottom edge, a pixel's end on it")
        << QSize(10, 100) << QRectF(1000, 16838 - 450, 150, 1500) << QRect(0, 0, 10, 30)
        << QRectF(1000, 16838 - 450, 150, 450) << QSize(10, 30);
    // A pixel is kept if any of it is on the sheet. Column 49 starts at -745 + 49 x 15 = -10 and
    // reaches to 5, so it is the first; row 0 ends at -5 and is dropped, row 1 is kept. What is
    // printed therefore starts a little outside, at -10 and -5.
    QTest::newRow("over the left and top edges") << QSize(100, 10) << QRectF(-745, -20, 1500, 150)
                                                 << QRect(49, 1, 51, 9) << QRectF(-10, -5, 765, 135) << QSize(51, 9);
    // The left edge lies exactly on the sheet's right edge, so no part of any pixel is on the
    // paper and nothing is sent.
    QTest::newRow("off the sheet") << QSize(100, 10) << QRectF(11906, 1000, 1500, 150) << QRect() << QRectF()
                                   << QSize();
    // 4000 x 3000 over 5670 x 4252.5 twips (3.94 x 2.95 inches): 1182 x 886 pixels at 300 dots per inch.
    QTest::newRow("more pixels than the paper shows")
        << QSize(4000, 3000) << QRectF(500, 500, 5670, 4252.5) << QRect(0, 0, 4000, 3000)
        << QRectF(500, 500, 5670, 4252.5) << QSize(1182, 886);
    // Cut to the sheet first: 5900 of its columns, 2 twips each, show over the 11800 twips left; still more
    // than the 2459 that 300 dots per inch need.
    QTest::newRow("cut, then scaled down") << QSize(40000, 10) << QRectF(106, 1000, 80000, 150)
                                           << QRect(0, 0, 5900, 10) << QRectF(106, 1000, 11800, 150) << QSize(2459, 10);
}

void tst_platform::picturesSendWhatTheSheetShows()
{
    QFETCH(QSize, size);
    QFETCH(QRectF, at);
    QFETCH(QRect, kept);
    QFETCH(QRectF, printed);
    QFETCH(QSize, sent);
    testing::TestDrive drive;
    // Columns of black and white, rows of their own shade: what is sent shows which pixels it came from.
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        // Written by whole lines, since the largest picture has 12 million pixels. Red and green
        // alternate between 0 and 255 by column and blue holds the row, so a picture shifted by
        // one pixel would differ.
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = x % 2 ? qRgb(255, 255, y % 256) : qRgb(0, 0, y % 256);
    }
    Printer& p = Printer::instance();
    p.setScaleMode(ScaleMode::Twips);
    // Set here because the rows of the table count on the upright sheet; on a sheet lying on its
    // side other columns would fall outside.
    p.setOrientation(Orientation::Portrait);
    p.PaintPicture(picture, at.x(), at.y(), at.width(), at.height());
    p.EndDoc();
    const auto jobs = PrintRecording::jobs();
    if (kept.isEmpty()) {
        QVERIFY(jobs.isEmpty());  // nothing of it on the sheet: no sheet
        return;
    }
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs[0].items.size(), 1);
    const PrintedItem& item = jobs[0].items[0];
    const QRectF drawn(QPointF(item.x1, item.y1), QPointF(item.x2, item.y2));
    // The corners are computed from pixel counts in doubles, so they may miss the expected value
    // by a rounding error. A millionth of a twip is far below anything visible.
    QVERIFY2(std::abs(drawn.x() - printed.x()) < 1e-6 && std::abs(drawn.y() - printed.y()) < 1e-6 &&
                 std::abs(drawn.width() - printed.width()) < 1e-6 && std::abs(drawn.height() - printed.height()) < 1e-6,
             qPrintable(u"%1,%2 %3x%4"_s.arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())));
    QCOMPARE(item.picture.size(), sent);
    if (sent == kept.size()) {
        // Both are brought to one format first, as images of different formats do not compare
        // equal. With no scaling the pixels must be those of the kept part exactly.
        QCOMPARE(item.picture.convertToFormat(QImage::Format_RGB32), picture.copy(kept));  // pixel for pixel
    } else {
        // Smoothly: the black and white columns blend into grey.
        const QRgb middle = item.picture.pixel(sent.width() / 2, 0);
        QVERIFY2(qRed(middle) > 60 && qRed(middle) < 200, qPrintable(QString::number(qRed(middle))));
    }
}

void tst_platform::pictureRunsBecomeBoxesByDefault()
{
    // A backend that draws only boxes: a picture becomes one box per run of one colour in a row, its
    // transparent pixels none.
    struct Boxes : PrinterBackend {
        // Only filledBox() writes here. The other functions do nothing, and picture() is not
        // overridden, so what is drawn comes from the default version in PrinterBackend.
        QStringList drawn;
        bool begin(const QString&, Orientation) override { return true; }
        QSizeF pageSize(Orientation) const override { return {11906, 16838}; }
        void newSheet() override {}
        void text(double, double, const QString&, const PrintFont&, qint64) override {}
        void line(double, double, double, double, qint64, int, DrawStyle) override {}
        void box(double, double, double, double, qint64, int, DrawStyle) override {}
        void filledBox(double x1, double y1, double x2, double y2, qint64 colour) override
        {
            // The corners and the colour are kept as one text, so that a failed comparison shows
            // the whole list of boxes.
            drawn << u"%1,%2-%3,%4:%5"_s.arg(x1).arg(y1).arg(x2).arg(y2).arg(colour);
        }
        double textWidth(const QString&, const PrintFont&) override { return 0; }
        double textHeight(const PrintFont&) override { return 0; }
        bool end() override { return true; }
    } backend;
    QImage picture(4, 2, QImage::Format_ARGB32);
    const QRgb row0[4] = {qRgb(255, 0, 0), qRgb(255, 0, 0), 0, qRgb(0, 0, 255)};
    for (int x = 0; x < 4; ++x) {
        picture.setPixel(x, 0, row0[x]);
        picture.setPixel(x, 1, qRgb(255, 255, 255));
    }
    // 60 x 30 for 4 x 2 pixels makes each pixel 15 x 15.
    backend.picture(100, 200, 60, 30, picture);
    // The two red pixels form one box from 100 to 130, the transparent one leaves 130 to 145 free,
    // and the blue one follows. The white row is a single box. Colours have red in the lowest
    // byte, so red is 255 and blue 16711680.
    QCOMPARE(backend.drawn, QStringList({u"100,200-130,215:255"_s, u"145,200-160,215:16711680"_s,
                                         u"100,215-160,230:16777215"_s}));
}

// The jobs of a group go into one PDF file, each on a sheet of its own, shown once when the group ends; a
// job that draws nothing adds no sheet.
void tst_platform::printGroupMakesOnePdfFile()
{
    testing::TestDrive drive;
    const QString folder = drive.root() + u"/pdf"_s;
    // The factory replaces the recording backend for this test; PrintRecording::install() at the
    // end brings it back. The folder is captured by value because the factory is kept after this
    // line.
    Printer::setBackendFactory([folder] { return makePdfFileBackend(folder); });
    Printer& p = Printer::instance();
    {
        PrintGroup group;
        // The second job has no text. Its EndDoc() still succeeds, but it must not leave an empty
        // sheet, so four jobs make three pages.
        for (const QString& text : {u"Prima lettera"_s, QString(), u"Seconda lettera"_s, u"Terza lettera"_s}) {
            p.setDocumentTitle(u"Lettere"_s);
            if (!text.isEmpty()) {
                p.CurrentX = 1000;
                p.CurrentY = 1000;
                p.Print(text);
            }
            QVERIFY(p.EndDoc());
            QVERIFY(Shell::Script::take().isEmpty());  // nothing shown before the group ends
        }
        // Ended by hand to get the result; a group that merely goes out of scope could not tell
        // whether the file was made.
        QVERIFY(group.end());
    }
    const QStringList files = QDir(folder).entryList({u"*.pdf"_s}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QCOMPARE(Shell::Script::take(), QStringList{QDir(folder).filePath(files[0])});
    QFile pdf(QDir(folder).filePath(files[0]));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // Pages are counted in the raw file. The line break in the search text matters: without it
    // "/Type /Pages", the list of pages, would be counted too.
    QCOMPARE(pdf.readAll().count("/Type /Page\n"), 3);

    // A group that printed nothing makes no file; a job after it is a file of its own again.
    { PrintGroup empty; }
    QCOMPARE(QDir(folder).entryList({u"*.pdf"_s}, QDir::Files).size(), 1);
    QVERIFY(Shell::Script::take().isEmpty());
    PrintRecording::install();
}

// On a printer (here the recording) every job of a group stays a job of its own; a group whose first job
// cannot start reports that once and prints nothing of the others.
void tst_platform::printGroupKeepsPrinterJobsApart()
{
    testing::TestDrive drive;
    Printer& p = Printer::instance();
    {
        // No end() here: leaving the block closes the group. The recorded jobs are looked at only
        // after that, when both must be marked as ended.
        PrintGroup group;
        for (int i = 0; i < 2; ++i) {
            p.Print(u"Lettera"_s);
            QVERIFY(p.EndDoc());
        }
    }
    const auto jobs = PrintRecording::take();
    QCOMPARE(jobs.size(), 2);
    QVERIFY(jobs[0].ended && jobs[1].ended);

    PrintRecording::failNextStart();
    {
        PrintGroup group;
        for (int i = 0; i < 3; ++i) {
            p.Print(u"Lettera"_s);
            // A single start is set to fail, yet all three jobs report failure. After the first
            // one the group gives up, or the user would get one message for each letter.
            QVERIFY(!p.EndDoc());
        }
    }
    QCOMPARE(MessageScript::take().size(), 1);
    QVERIFY(PrintRecording::take().isEmpty());
    // After the group the printer is tried again.
    p.Print(u"Lettera"_s);
    QVERIFY(p.EndDoc());
    QCOMPARE(PrintRecording::take().size(), 1);
}


// A logo with hard edges comes out of the PDF file pixel for pixel: it is stored losslessly, not as a JPEG.
void tst_platform::pdfPicturesAreLossless()
{
    testing::TestDrive drive;
    QImage logo(48, 24, QImage::Format_RGB32);
    logo.fill(Qt::white);
    // Tiles of 8 pixels in two colours with a white margin. A lossy format would blur such edges,
    // so comparing all pixels shows it at once.
    for (int y = 4; y < 20; ++y)
        for (int x = 4; x < 44; ++x)
            logo.setPixel(x, y, (x / 8 + y / 8) % 2 ? qRgb(200, 0, 0) : qRgb(0, 0, 120));
    testing::PdfJobs pdf;
    Printer& p = Printer::instance();
    p.setScaleMode(ScaleMode::Millimetres);
    // 48 pixels on 48 mm is far less than 300 dots per inch, so the picture is not scaled down on
    // its way and can come out unchanged.
    p.PaintPicture(logo, 20, 20, 48, 24);
    QVERIFY(p.EndDoc());
    const auto images = testing::pdfImages(pdf.path());
    QVERIFY(images);
    QCOMPARE(images->size(), 1);
    QCOMPARE(images->at(0).encoding, u"image"_s);
    QCOMPARE(images->at(0).image.convertToFormat(QImage::Format_RGB32), logo);
}

// The thinnest line (a label sheet's cut line, one dot wide) is a black line of at least a tenth of a
// millimetre, and a dotted separator (a box of no height, two dots wide) is dotted on the page.
void tst_platform::pdfLinesShowOnPaper()
{
    testing::TestDrive drive;
    testing::PdfJobs pdf;
    Printer& p = Printer::instance();
    p.setScaleMode(ScaleMode::Millimetres);
    p.DrawWidth = 1;
    // One line across at 100 mm from the top and one down at 100 mm from the left. They do not
    // cross, so each can be measured without the other.
    p.Line(20, 100, 190, 100, 0);
    p.Line(100, 120, 100, 140, 0);
    p.setScaleMode(ScaleMode::Twips);
    p.DrawWidth = 2;
    p.Style = DrawStyle::Dot;
    // The unit has just been changed to twips, so the places in millimetres are converted by hand.
    // Top and bottom of the box are the same, which makes it a line.
    const double y = 150 * TwipsPerMillimetre;
    p.Box(20 * TwipsPerMillimetre, y, 190 * TwipsPerMillimetre, y, 0);
    QVERIFY(p.EndDoc());
    // At 600 dots per inch a tenth of a millimetre is 2.36 pixels. That is where the "at least 2
    // dark pixels" below comes from.
    constexpr int Dpi = 600;
    const auto page = pdf.page(1, Dpi);
    QVERIFY(page);
    const auto at = [](double mm) { return testing::pixels(mm, Dpi); };

    // Across the horizontal cut line at 100 mm and the vertical one at 100 mm.
    for (const testing::Ink ink : {testing::inkInColumn(*page, at(60), at(99), at(101)),
                                   testing::inkInRow(*page, at(130), at(99), at(101))})
        QVERIFY2(ink.darkest < 64 && ink.dark >= 2, qPrintable(u"darkest %1, %2 dark"_s.arg(ink.darkest).arg(ink.dark)));

    // Along the dotted line: dots and gaps in runs a viewer shows.
    const testing::Dots dots = testing::dotsAlong(*page, at(150), at(30), at(180));
    QVERIFY2(dots.runs >= 100 && dots.share > 0.2 && dots.share < 0.6,
             qPrintable(u"%1 dots, %2 of the line inked"_s.arg(dots.runs).arg(dots.share)));
}

// The printer set-up changes the orientation between jobs: the next job starts in it, and a job that sets
// its own orientation keeps it to its end only.
void tst_platform::jobStartsInTheOrientationSetBeforeIt()
{
    testing::TestDrive drive;
    testing::PdfJobs pdf;
    // Prints one job, with an orientation of its own if one is given, and returns the path of its
    // PDF file, or an empty text if the job failed.
    const auto job = [&pdf](std::optional<Orientation> own) {
        Printer& p = Printer::instance();
        if (own)
            p.setOrientation(*own);
        p.Print(u"Prova"_s);
        return p.EndDoc() ? pdf.path() : QString();
    };
    const auto landscape = [](const QString& path) {
        const auto sizes = testing::pdfPageSizes(path);
        // The answer counts for a file of one page; a job that spilled over to a second sheet does
        // not pass as landscape.
        return sizes && sizes->size() == 1 && sizes->at(0).width() > sizes->at(0).height();
    };
    setPrinterOrientation(Orientation::Portrait);
    QVERIFY(!landscape(job(std::nullopt)));
    setPrinterOrientation(Orientation::Landscape);
    QVERIFY(landscape(job(std::nullopt)));
    QVERIFY(!landscape(job(Orientation::Portrait)));
    // The job before this one was upright by its own wish. Landscape again here shows that its
    // choice ended with it and that the printer's setting was not overwritten.
    QVERIFY(landscape(job(std::nullopt)));
    // Leaves the printer upright, as the setting lasts beyond the test.
    setPrinterOrientation(Orientation::Portrait);
    QVERIFY(!landscape(job(std::nullopt)));
}

namespace {

// Runs `act` on the modal dialog as soon as it shows (the real dialog, not a scripted answer).
void onModalDialog(std::function<void(QDialog*)> act)
{
    // The dialogs run their own event loop and do not return until closed, so this is called
    // before the dialog opens and returns at once. The timer then fires inside the dialog's loop.
    // It holds its own copy of act, since the parameter is gone by then.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        // Stopped before act runs, so that one call serves one dialog: act may run events, and a
        // second tick would act twice or catch a dialog opened later.
        poll->stop();
        poll->deleteLater();
        act(d);
    });
    poll->start();
}

}  // namespace

void tst_platform::pdfCutShortIsRemovedAndReported_data()
{
    QTest::addColumn<int>("room");
    // The room is in bytes for a single file. With 0 nothing can be written; with 3000 the file
    // begins well and breaks off, which is the harder case to notice.
    QTest::addColumn<bool>("grouped");
    QTest::newRow("no room") << 0 << false;
    QTest::newRow("cut short") << 3000 << false;
    QTest::newRow("cut short in a group") << 3000 << true;
}

// A PDF document that the disk cannot hold whole is not kept, not shown and not called saved: the user is told
// it was not made.
void tst_platform::pdfCutShortIsRemovedAndReported()
{
    QFETCH(int, room);
    QFETCH(bool, grouped);
    testing::TestDrive drive;
    const QString folder = drive.root() + u"/pdf"_s;
    QVERIFY(QDir().mkpath(folder));
    Printer::setBackendFactory([folder] { return makePdfFileBackend(folder); });
    Printer& p = Printer::instance();
    bool ok = true;
    {
        testing::FileSizeLimit fullDisk{rlim_t(room)};
        // Made after the limit, so it goes before it: the group is finished while the disk is
        // still "full", also in the case where the group is not ended by hand.
        std::optional<PrintGroup> group;
        if (grouped)
            group.emplace();
        p.setDocumentTitle(u"Elenco"_s);
        for (int i = 0; i < 100; ++i) {
            p.CurrentX = 1000;
            p.CurrentY = 1000 + (i % 50) * 300;
            if (i == 50)
                p.NewPage();
            p.Print(u"Riga %1 dell'elenco, con abbastanza testo da riempire il documento"_s.arg(i));
        }
        ok = p.EndDoc();
        if (group)
            ok = group->end() && ok;
    }
    QVERIFY(!ok);
    // With hidden files included, the folder must be empty: neither the broken document nor a
    // temporary file may stay.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(Shell::Script::take().isEmpty());
    const auto shown = MessageScript::take();
    // One box, although both the job and the group can see the failure. The user is to be told
    // once.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, Icon::Critical);
    QCOMPARE(shown[0].title, u"Attenzione"_s);
    QVERIFY2(shown[0].text.contains(u"non è stato creato"_s) && shown[0].text.contains(folder),
             qPrintable(shown[0].text));
    PrintRecording::install();
}

// ---------------------------------------------------------------------------------------------------------------
// Pictures

namespace {

// Builds a PNG file in memory. All pixels have one colour, so the bytes are few, and the size in
// the header is what the tests compare. The buffer has to be opened for writing before save() can
// use it.
QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

void tst_platform::fontDialogKeepsTheStoredFamily_data()
{
    QTest::addColumn<QString>("family");  // typed into the family box, or nothing
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("points");
    QTest::newRow("size only") << QString() << u"12"_s << u"Arial"_s << 12.0;
    // Point and comma both have to give 10.5. The test sets an Italian locale, where a number read
    // by the locale's rules would take the comma and not the point.
    QTest::newRow("decimal point") << QString() << u"10.5"_s << u"Arial"_s << 10.5;
    QTest::newRow("decimal comma") << QString() << u"10,5"_s << u"Arial"_s << 10.5;
    QTest::newRow("other family") << u"Liberation Serif"_s << u"9"_s << u"Liberation Serif"_s << 9.0;
}

// The real font dialog shows the family as stored ("Arial", drawn with a metric-compatible font here) and a
// change of the size alone gives back that family; sizes keep their decimals whatever the locale.
void tst_platform::fontDialogKeepsTheStoredFamily()
{
    QFETCH(QString, family);
    QFETCH(QString, size);
    QFETCH(QString, name);
    QFETCH(double, points);
    DialogScript::disable();  // the real dialog
    // Built without arguments, it is a copy of the default in force, kept to put that back after
    // the dialog.
    const QLocale locale;
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    QString shownFamily, shownSize, title;
    onModalDialog([&](QDialog* d) {
        title = d->windowTitle();
        auto* f = d->findChild<QComboBox*>(u"family"_s);
        auto* s = d->findChild<QComboBox*>(u"size"_s);
        // If the boxes are not found, the dialog is still accepted below. The comparisons then
        // fail with empty texts, and the test does not hang in an open dialog.
        if (f && s) {
            shownFamily = f->currentText();
            shownSize = s->currentText();
            if (!family.isEmpty())
                f->setEditText(family);
            s->setEditText(size);
            // Bold was not asked for in the initial choice, so finding it in the result shows that
            // the dialog's state is read and not just the initial value returned.
            d->findChild<QCheckBox*>(u"bold"_s)->setChecked(true);
        }
        d->accept();
    });
    FontChoice initial;
    initial.name = u"Arial"_s;
    initial.size = 10.5;
    const auto chosen = fontDialog(initial);
    // Put back before the first comparison, because a failing one leaves the function and later
    // tests would run with the Italian rules.
    QLocale::setDefault(locale);
    QCOMPARE(title, u"Seleziona il tipo di carattere"_s);
    QCOMPARE(shownFamily, u"Arial"_s);
    // Shown with a point although the locale has a comma, so the text in the box does not depend
    // on where the program runs.
    QCOMPARE(shownSize, u"10.5"_s);
    QVERIFY(chosen);
    QCOMPARE(chosen->name, name);
    QCOMPARE(chosen->size, points);
    QVERIFY(chosen->bold);
}

// The colour and font dialogs are titled as the windows ask, and by default "Seleziona il colore" and
// "Seleziona il tipo di carattere"; cancelling gives nothing.
void tst_platform::dialogTitles()
{
    DialogScript::disable();  // the real dialogs
    QStringList titles;
    // Notes the title and gives up the dialog. It is handed to onModalDialog() once for each
    // dialog, since each call serves a single one.
    const auto cancel = [&titles](QDialog* d) {
        titles << d->windowTitle();
        d->reject();
    };
    onModalDialog(cancel);
    QVERIFY(!colourDialog(Qt::red));
    onModalDialog(cancel);
    QVERIFY(!fontDialog(FontChoice{}, u"Carattere delle colonne"_s));
    QCOMPARE(titles, (QStringList{u"Seleziona il colore"_s, u"Carattere delle colonne"_s}));

    // Scripted, the titles are read back as well.
    DialogScript::enable();
    colourDialog(Qt::red);
    fontDialog(FontChoice{});
    // The script records which dialogs were asked for and their titles in two lists, both in the
    // order of the calls. No dialog opens, so nothing has to cancel them.
    QCOMPARE(DialogScript::take(), (QStringList{u"colour"_s, u"font"_s}));
    QCOMPARE(DialogScript::takeTitles(), (QStringList{u"Seleziona il colore"_s, u"Seleziona il tipo di carattere"_s}));
    DialogScript::disable();
}

// A box with a short text and a longer title is wide enough for the title as a window manager draws it, in
// a bold face larger than the program's, beside the bar's buttons.
void tst_platform::messageBoxIsAsWideAsItsTitle()
{
    MessageScript::disable();  // the real box
    const QString title = u"Verifica terminata"_s;
    int width = 0;
    // The width is taken while the box is on the screen, since it is gone after reject() and
    // msgBox() gives back an answer only.
    onModalDialog([&](QDialog* d) {
        width = d->width();
        d->reject();
    });
    msgBox(u"Fatto."_s, Buttons::Ok, Icon::Information, title);
    MessageScript::enable();
    QFont titleFace;
    titleFace.setPointSizeF(10);
    titleFace.setBold(true);
    // The title's width in a bold face of 10 points plus 72 pixels for three buttons of 24. The
    // box's own text is short, so without regard to the title it would be narrower.
    QVERIFY2(width >= QFontMetrics(titleFace).horizontalAdvance(title) + 3 * 24,
             qPrintable(QString::number(width)));
}

// The file dialog's detailed list shows every column heading whole, in Italian as the program shows it
// ("Dimensione", not "Dimensio").
void tst_platform::fileDialogShowsWholeHeadings()
{
    QTranslator italian;
    QVERIFY(italian.load(QLocale(QLocale::Italian), u"qtbase"_s, u"_"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QApplication::installTranslator(&italian);
    // Takes the translation out on every way from the function, also when a check fails and
    // returns early; the tests after this one expect the texts as they were.
    auto removeItalian = qScopeGuard([&italian] { QApplication::removeTranslator(&italian); });
    testing::TestDrive drive;
    drive.write(u"lettera.txt"_s, "testo");
    DialogScript::disable();  // the real dialog
    QStringList cut, headings;
    bool seen = false;
    onModalDialog([&](QDialog* d) {
        auto* files = qobject_cast<QFileDialog*>(d);
        if (files)
            files->setViewMode(QFileDialog::Detail);
        // The list needs a moment to fill and set its columns, so the headings are measured 100
        // milliseconds later. The parameter d is captured by value, because the outer function has
        // returned by then; the rest are locals of the test, which is still inside
        // fileOpenDialog().
        QTimer::singleShot(100, d, [&, d] {
            for (QHeaderView* h : d->findChildren<QHeaderView*>()) {
                // A dialog has other headers, such as vertical or hidden ones, whose widths say
                // nothing about what the user sees.
                if (h->orientation() != Qt::Horizontal || !h->isVisible() || !h->model())
                    continue;
                seen = true;
                for (int c = 0; c < h->count(); ++c) {
                    const QString heading = h->model()->headerData(c, Qt::Horizontal).toString();
                    headings << heading;
                    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
                    // A heading needs its text and the margin on both sides. Too narrow ones are
                    // collected with their width, so the failure message names all of them at
                    // once.
                    if (!h->isSectionHidden(c) && h->sectionSize(c) < h->fontMetrics().horizontalAdvance(heading) + 2 * margin)
                        cut << u"%1 (%2)"_s.arg(heading).arg(h->sectionSize(c));
                }
            }
            d->reject();
        });
    });
    QVERIFY(!fileOpenDialog(u"Selezione file da importare"_s, drive.data(QString()), u"*.txt"_s));
    DialogScript::enable();
    // Without a visible header the list of cut headings would be empty too and the test would pass
    // without having measured anything.
    QVERIFY(seen);
    // The Italian heading shows that the translation was in use; the shorter English word might
    // fit where this one does not.
    QVERIFY2(headings.contains(u"Dimensione"_s), qPrintable(headings.join(u", "_s)));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u", "_s)));
}

void tst_platform::readPictureReadsOnlyPictureFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QSize>("size");
    QTest::newRow("picture") << u"foto.png"_s << pngBytes(4, 3) << int(PictureFault::None) << QSize(4, 3);
    // The same bytes with a suffix that does not match them: the format is found from the content.
    QTest::newRow("picture under another suffix") << u"foto.bmp"_s << pngBytes(4, 3) << int(PictureFault::None)
                                                  << QSize(4, 3);
    QTest::newRow("missing") << u"manca.png"_s << QByteArray() << int(PictureFault::Missing) << QSize(0, 0);
    QTest::newRow("folder") << u"cartella"_s << QByteArray() << int(PictureFault::NotAFile) << QSize(0, 0);
    // A path from the root, a device that would deliver zeros without end. It has to be refused by
    // its kind, before any attempt to read it whole.
    QTest::newRow("device") << u"/dev/zero"_s << QByteArray() << int(PictureFault::NotAFile) << QSize(0, 0);
    QTest::newRow("no picture") << u"testo.bmp"_s << QByteArray("non sono una figura\r\n")
                                << int(PictureFault::Unreadable) << QSize(0, 0);
    // This one is a fault of its own and not Unreadable, so that the program can tell the user
    // that the picture is too large.
    QTest::newRow("too large") << u"enorme.png"_s << testing::hugePicture() << int(PictureFault::TooLarge) << QSize(0, 0);
}

void tst_platform::readPictureReadsOnlyPictureFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, fault);
    QFETCH(QSize, size);
    testing::TestDrive drive;
    // Names that begin with '/' are used as they are; the rest are placed in the data folder of
    // the TestDrive.
    QString path = name.startsWith(u'/') ? name : drive.data(name);
    if (!bytes.isEmpty())
        drive.write(name, bytes);
    if (name == u"cartella"_s)
        QVERIFY(QDir().mkpath(path));
    // Set to a fault beforehand: the rows with a good picture pass only if the call itself writes
    // None. The test below starts from None for the opposite reason.
    PictureFault why = PictureFault::Unreadable;
    const QImage image = readPicture(path, &why);
    QCOMPARE(int(why), fault);
    QCOMPARE(image.size(), size);
}

// A FIFO named as a picture is never waited on.
void tst_platform::readPictureNeverWaitsOnAFifo()
{
    testing::TestDrive drive;
    // A FIFO that nobody writes to. Opening one for reading in the ordinary way blocks until a
    // writer comes, so the file's kind has to be known before it is opened for its content.
    testing::UnwrittenFifo fifo(drive.data("foto.jpg"));
    PictureFault why = PictureFault::None;
    QVERIFY(readPicture(drive.data("foto.jpg"), &why).isNull());
    // The null image alone would not be enough: this asks whether the FIFO was held open for
    // reading at any time.
    QVERIFY(!fifo.heldAReader());
    QCOMPARE(why, PictureFault::NotAFile);
}

void tst_platform::readPictureDecodesAtTheAskedSize()
{
    testing::TestDrive drive;
    drive.write("grande.png", pngBytes(40, 20));
    QSize told;
    // The function gets the natural size and returns the size wanted, here a quarter each way, 10
    // x 5 for 40 x 20. The fault is not asked for, so a null pointer must be accepted in its
    // place.
    const QImage image = readPicture(drive.data("grande.png"), nullptr, [&told](QSize natural) {
        told = natural;
        return natural / 4;
    });
    QCOMPARE(told, QSize(40, 20));
    QCOMPARE(image.size(), QSize(10, 5));
}

QTEST_MAIN(tst_platform)
#include "tst_platform.moc"
