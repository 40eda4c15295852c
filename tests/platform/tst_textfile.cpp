// Text files: lines read with any line end, written in Windows-1252 with CR LF, whole or not at all.
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "support/TestSupport.h"

using namespace platform;
using namespace Qt::StringLiterals;

// Checks how text files are split into lines on reading and put back together on writing, against
// real files on a TestDrive that a test body makes for itself. Where a test has a _data function,
// Qt Test runs the body once for each row and QFETCH picks up the columns by name. Message
// recording is switched on once before the tests, so the failure message of saveLines can be
// examined as data. A read without a value means failure, while an empty list means an empty file.
class tst_textfile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readsLines_data();
    void readsLines();
    void readsNothingFromWhatCannotBeRead();
    void writesCp1252WithCrLf();
    void failedWriteLeavesNothing_data();
    void failedWriteLeavesNothing();
    void fullDiskWriteFailsAndKeepsTheFile();
    void saveLinesTellsOfFailure();
};

void tst_textfile::initTestCase()
{
    // No real message box may ever wait for a user here.
    MessageScript::enable();
}

void tst_textfile::readsLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF") << QByteArray("uno\r\ndue\r\n") << QStringList{"uno", "due"};
    QTest::newRow("bare LF") << QByteArray("uno\ndue\n") << QStringList{"uno", "due"};
    QTest::newRow("mixed") << QByteArray("uno\r\ndue\ntre\r\n") << QStringList{"uno", "due", "tre"};
    // A CR with no LF after it is a line end too, and the text after the last one still counts as
    // a line.
    QTest::newRow("bare CR") << QByteArray("uno\rdue\rtre") << QStringList{"uno", "due", "tre"};
    QTest::newRow("bare CR, CR LF and LF mixed") << QByteArray("uno\rdue\r\ntre\nquattro\r")
                                                 << QStringList{"uno", "due", "tre", "quattro"};
    // The first CR ends "uno"; the second one pairs with the LF, so together they end just one
    // more line, the empty one.
    QTest::newRow("CR CR LF: an empty line") << QByteArray("uno\r\r\ndue") << QStringList{"uno", "", "due"};
    // LF CR is no pair: the LF ends "uno" and the CR ends an empty line before "due".
    QTest::newRow("LF CR: two line ends") << QByteArray("uno\n\rdue") << QStringList{"uno", "", "due"};
    QTest::newRow("last line without end") << QByteArray("uno\r\ndue") << QStringList{"uno", "due"};
    QTest::newRow("single line without end") << QByteArray("uno") << QStringList{"uno"};
    QTest::newRow("empty lines kept") << QByteArray("uno\r\n\r\n\ndue\r\n")
                                      << QStringList{"uno", "", "", "due"};
    // A single line end gives one empty line, whereas the next row's file of no bytes gives no
    // line at all.
    QTest::newRow("one empty line") << QByteArray("\r\n") << QStringList{""};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    // In Windows-1252 0xE0 is "à" and 0x80 is "€". The blank after \x80 also ends the hex escape,
    // which would otherwise take in the digit 5.
    QTest::newRow("code page") << QByteArray("citt\xE0\r\n\x80 5\r\n") << QStringList{u"città"_s, u"€ 5"_s};
    QTest::newRow("blanks kept") << QByteArray("  a  \r\n") << QStringList{"  a  "};
}

void tst_textfile::readsLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    testing::TestDrive drive;
    drive.write("t.txt", bytes);
    QVERIFY(TextFile::canRead(drive.data("t.txt")));
    const auto got = TextFile::readLines(drive.data("t.txt"));
    // Must come before the dereference below, and tells a failed read from a file without lines.
    QVERIFY(got.has_value());
    QCOMPARE(*got, lines);
}

void tst_textfile::readsNothingFromWhatCannotBeRead()
{
    testing::TestDrive drive;
    QVERIFY(!TextFile::canRead(drive.data("manca.txt")));
    QVERIFY(!TextFile::readLines(drive.data("manca.txt")).has_value());
    // A folder exists but is not a readable file, so both calls refuse it just as they refuse a
    // missing name.
    QVERIFY(!TextFile::canRead(Paths::dataFolder()));
    QVERIFY(!TextFile::readLines(Paths::dataFolder()).has_value());
}

void tst_textfile::writesCp1252WithCrLf()
{
    testing::TestDrive drive;
    const QString path = drive.data("t.txt");
    // The null string becomes an empty line, and the omega, which Windows-1252 lacks, becomes "?".
    QVERIFY(TextFile::writeLines(path, {u"città"_s, u"€ 5"_s, QString(), u"Ω"_s}));
    QCOMPARE(drive.bytes("t.txt"), QByteArray("citt\xE0\r\n\x80 5\r\n\r\n?\r\n"));

    // A CR or LF inside a value cannot split it into two lines.
    QVERIFY(TextFile::writeLines(path, {u"a\r\nb"_s, u"c\nd"_s, u"e\rf"_s}));
    // The line end characters are dropped, with no blank in their place: "a", CR, LF, "b" is
    // written as "ab".
    QCOMPARE(drive.bytes("t.txt"), QByteArray("ab\r\ncd\r\nef\r\n"));
    QCOMPARE(*TextFile::readLines(path), (QStringList{"ab", "cd", "ef"}));
    QCOMPARE(TextFile::singleLine(u"x\r\ny\n"_s), u"xy"_s);

    // A shorter content replaces the whole file; nothing of the temporary file stays.
    QVERIFY(TextFile::writeLines(path, {u"z"_s}));
    QCOMPARE(drive.bytes("t.txt"), QByteArray("z\r\n"));
    // An empty list leaves a file of no bytes; a list holding one empty string would write a CR
    // LF.
    QVERIFY(TextFile::writeLines(path, {}));
    QCOMPARE(drive.bytes("t.txt"), QByteArray());
    // Hidden files are listed as well, so that a leftover temporary file with a hidden name would
    // show.
    QCOMPARE(QDir(Paths::dataFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"t.txt"});
}

void tst_textfile::failedWriteLeavesNothing_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("folder does not exist") << u"redazu/manca/t.txt"_s;
    QTest::newRow("target is a folder") << u"redazu/brvsch"_s;
}

void tst_textfile::failedWriteLeavesNothing()
{
    QFETCH(QString, relative);
    testing::TestDrive drive;
    drive.write("dentro.txt", "resta\r\n");
    // entryList does not descend, so the three levels are listed one by one. The folder prefix
    // keeps equal names apart, and a "manca" folder made by the write would appear under "redazu".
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

void tst_textfile::fullDiskWriteFailsAndKeepsTheFile()
{
    testing::TestDrive drive;
    drive.write("t.txt", "resta\r\n");
    bool written = true;
    {
        // The limit object lives only in this block; the result is carried out in `written` and
        // the file is checked once the limit is gone.
        testing::FileSizeLimit fullDisk(0);
        written = TextFile::writeLines(drive.data("t.txt"), {u"nuovo"_s});
    }
    QVERIFY(!written);
    QCOMPARE(drive.bytes("t.txt"), QByteArray("resta\r\n"));
    QCOMPARE(QDir(Paths::dataFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"t.txt"});
}

void tst_textfile::saveLinesTellsOfFailure()
{
    testing::TestDrive drive;
    QVERIFY(TextFile::saveLines(drive.data("ok.txt"), {u"uno"_s}));
    QVERIFY(MessageScript::shown().isEmpty());
    QCOMPARE(drive.bytes("ok.txt"), QByteArray("uno\r\n"));

    const QString bad = drive.root() + "/manca/t.txt";
    QVERIFY(!TextFile::saveLines(bad, {u"uno"_s}));
    const auto shown = MessageScript::shown();
    // The count comes first because a failed QCOMPARE leaves the function, so shown[0] is not
    // reached on an empty list.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, u"Attenzione"_s);
    QCOMPARE(shown[0].icon, Icon::Critical);
    QCOMPARE(shown[0].buttons, Buttons::Ok);
    QVERIFY2(shown[0].text.contains(bad), qPrintable(shown[0].text));
    // The failed save must not have created the missing folder on its way.
    QVERIFY(!QFileInfo::exists(drive.root() + "/manca"));
}

QTEST_MAIN(tst_textfile)
#include "tst_textfile.moc"
