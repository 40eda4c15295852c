// Record channels: opening, reading (past the end and failed reads as zeros), writing, closing; a file
// that another program changes while it is open; the lock of a record file.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/FixedRecord.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/RecordChannels.h"
#include "support/TestSupport.h"

using namespace platform;
using namespace Qt::StringLiterals;

namespace {

// A small record: 5 bytes of text, an Integer, a Long and a Double, 19 bytes on disk.
struct Probe {
    FixedText<5> name;
    LeInt16 count;
    LeInt32 total;
    LeDouble amount;
};
static_assert(FixedRecord<Probe>);
static_assert(sizeof(Probe) == 19);

constexpr int kProbeLength = int(sizeof(Probe));

Probe probe(const QString& name, std::int16_t count, std::int32_t total, double amount)
{
    Probe p;
    p.name.set(name);
    p.count = count;
    p.total = total;
    p.amount = amount;
    return p;
}

template <typename T>
QByteArray bytesOf(const T& value)
{
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof(T));
}

// The 19 bytes of probe("abc", 258, -2, 1.0) as they lie in the file.
QByteArray probeBytes()
{
    return QByteArray("abc  ", 5) + QByteArray("\x02\x01", 2) + QByteArray("\xFE\xFF\xFF\xFF", 4)
           + QByteArray("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8);
}

// `count` records told apart by their text, from `from` on.
QByteArray probes(int from, int count)
{
    QByteArray bytes;
    for (int i = from; i < from + count; ++i)
        bytes += bytesOf(probe(QStringLiteral("r%1").arg(i), std::int16_t(i), -i, i / 4.0));
    return bytes;
}

// The file's bytes followed by zeros up to `records` whole records: what reading records 1 to `records` gives.
QByteArray asRead(QByteArray file, qint64 records)
{
    file.resize(records * kProbeLength, '\0');
    return file;
}

// Records 1 to `records` read one at a time, as a scan does; a read that fails shows as "!".
QByteArray readEach(int channel, qint64 records)
{
    QByteArray all;
    QByteArray buf(kProbeLength, '\xAA');
    for (qint64 n = 1; n <= records; ++n)
        all += RecordChannels::read(channel, n, buf.data(), kProbeLength) ? buf : QByteArray("!");
    return all;
}

// Records 1 to `records` read as one range.
QByteArray readAll(int channel, qint64 records)
{
    QByteArray all(records * kProbeLength, '\xAA');
    return RecordChannels::readRange(channel, 1, records, all.data(), kProbeLength) ? all : QByteArray("!");
}

}  // namespace

class tst_recordchannels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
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
};

void tst_recordchannels::initTestCase()
{
    // No real message box may ever wait for a user here.
    MessageScript::enable();
}

void tst_recordchannels::openCreatesMissingFile()
{
    testing::TestDrive drive;
    const QString path = drive.data("nuovo.dat");
    QVERIFY(!QFileInfo::exists(path));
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

void tst_recordchannels::openRefusesWhatIsNoFile()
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

void tst_recordchannels::readsPastTheEndAsZeros()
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
    QVERIFY(RecordChannels::read(2, std::numeric_limits<qint64>::max(), buf.data(), kProbeLength));
    QCOMPARE(buf, QByteArray(kProbeLength, '\0'));
    QCOMPARE(QFileInfo(drive.data("p.dat")).size(), qint64(kProbeLength + 7));
}

void tst_recordchannels::failedReadGivesZeros_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<qint64>("record");
    QTest::addColumn<int>("length");
    QTest::newRow("closed channel") << 2 << qint64(1) << kProbeLength;
    QTest::newRow("channel out of range") << RecordChannels::MaxChannel + 1 << qint64(1) << kProbeLength;
    QTest::newRow("negative channel") << -1 << qint64(1) << kProbeLength;
    QTest::newRow("record 0") << 1 << qint64(0) << kProbeLength;
    QTest::newRow("record -1") << 1 << qint64(-1) << kProbeLength;
    QTest::newRow("shorter length") << 1 << qint64(1) << kProbeLength - 1;
    QTest::newRow("longer length") << 1 << qint64(1) << kProbeLength + 1;
}

void tst_recordchannels::failedReadGivesZeros()
{
    QFETCH(int, channel);
    QFETCH(qint64, record);
    QFETCH(int, length);
    testing::TestDrive drive;
    drive.write("p.dat", probeBytes());
    QVERIFY(RecordChannels::open(1, drive.data("p.dat"), kProbeLength));

    QByteArray buf(length, '\xAA');  // the content of an earlier read must not survive
    QVERIFY(!RecordChannels::read(channel, record, buf.data(), length));
    QCOMPARE(buf, QByteArray(length, '\0'));
}

void tst_recordchannels::writeExtendsWithZeros()
{
    testing::TestDrive drive;
    QVERIFY(RecordChannels::open(15, drive.data("p.dat"), kProbeLength));
    QVERIFY(putRecord(15, 3, probe("abc", 258, -2, 1.0)));

    // The bytes are in the file while the channel is still open.
    QCOMPARE(drive.bytes("p.dat"), QByteArray(2 * kProbeLength, '\0') + probeBytes());
    QCOMPARE(RecordChannels::recordCount(15), qint64(3));

    // Rewriting a record in the middle changes that record only.
    QVERIFY(putRecord(15, 2, probe("xy", 1, 1, 0.0)));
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

void tst_recordchannels::refusedWriteWritesNothing_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<qint64>("record");
    QTest::addColumn<int>("length");
    QTest::newRow("closed channel") << 2 << qint64(1) << kProbeLength;
    QTest::newRow("channel out of range") << RecordChannels::MaxChannel + 1 << qint64(1) << kProbeLength;
    QTest::newRow("record 0") << 1 << qint64(0) << kProbeLength;
    QTest::newRow("record -3") << 1 << qint64(-3) << kProbeLength;
    QTest::newRow("wrong length") << 1 << qint64(2) << kProbeLength - 1;
    QTest::newRow("record no file can reach") << 1 << std::numeric_limits<qint64>::max() / 2 << kProbeLength;
}

void tst_recordchannels::refusedWriteWritesNothing()
{
    QFETCH(int, channel);
    QFETCH(qint64, record);
    QFETCH(int, length);
    testing::TestDrive drive;
    drive.write("p.dat", probeBytes());
    QVERIFY(RecordChannels::open(1, drive.data("p.dat"), kProbeLength));

    const QByteArray junk(length, 'Q');
    QVERIFY(!RecordChannels::write(channel, record, junk.constData(), length));
    QCOMPARE(drive.bytes("p.dat"), probeBytes());
}

void tst_recordchannels::closeAllClosesEveryChannel()
{
    testing::TestDrive drive;
    const int channels[] = {0, 1, 2, 21, RecordChannels::MaxChannel};
    for (int c : channels)
        QVERIFY(RecordChannels::open(c, drive.data(QStringLiteral("c%1.dat").arg(c)), kProbeLength));
    QVERIFY(putRecord(21, 1, probe("abc", 258, -2, 1.0)));

    RecordChannels::closeAll();
    for (int c : channels) {
        QVERIFY(!RecordChannels::isOpen(c));
        QCOMPARE(RecordChannels::recordCount(c), qint64(0));
    }
    bool ok = true;
    getRecord<Probe>(21, 1, &ok);
    QVERIFY(!ok);
    QVERIFY(!putRecord(21, 1, probe("x", 0, 0, 0)));
    QCOMPARE(drive.bytes("c21.dat"), probeBytes());
}

void tst_recordchannels::readsKeepStepWithWrites_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("readFirst");  // the file is read (and mapped) before the write
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    const QByteArray partial = probes(1, 1) + probes(2, 1).left(7);
    QTest::newRow("one record in the middle") << probes(1, 3) << true << 2 << 1;
    QTest::newRow("a run in the middle") << probes(1, 4) << true << 2 << 2;
    QTest::newRow("a run across the end") << probes(1, 2) << true << 2 << 3;
    QTest::newRow("past the end, zeros between") << probes(1, 2) << true << 6 << 1;
    QTest::newRow("over a partial last record") << partial << true << 2 << 1;
    QTest::newRow("past a partial last record") << partial << true << 4 << 2;
    QTest::newRow("into an empty file") << QByteArray() << true << 3 << 1;
    QTest::newRow("before any read") << probes(1, 2) << false << 4 << 1;
}

void tst_recordchannels::readsKeepStepWithWrites()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, readFirst);
    QFETCH(int, first);
    QFETCH(int, count);
    testing::TestDrive drive;
    drive.write("p.dat", file);
    QVERIFY(RecordChannels::open(2, drive.data("p.dat"), kProbeLength));
    if (readFirst)
        QCOMPARE(readEach(2, 8), asRead(file, 8));

    const QByteArray written = probes(10, count);
    QVERIFY(count == 1 ? RecordChannels::write(2, first, written.constData(), kProbeLength)
                       : RecordChannels::writeRange(2, first, count, written.constData(), kProbeLength));
    QByteArray expected = file;
    const qint64 at = qint64(first - 1) * kProbeLength;
    if (expected.size() < at + written.size())
        expected.resize(at + written.size(), '\0');
    expected.replace(at, written.size(), written);
    QCOMPARE(drive.bytes("p.dat"), expected);

    const qint64 records = expected.size() / kProbeLength + 2;
    QCOMPARE(RecordChannels::recordCount(2), expected.size() / kProbeLength);
    QCOMPARE(readEach(2, records), asRead(expected, records));
    QCOMPARE(readAll(2, records), asRead(expected, records));
}

void tst_recordchannels::failedWriteLeavesReadsAsTheFile()
{
    testing::TestDrive drive;
    drive.write("p.dat", probes(1, 2));
    QVERIFY(RecordChannels::open(2, drive.data("p.dat"), kProbeLength));
    QCOMPARE(readEach(2, 2), probes(1, 2));

    const QByteArray run = probes(10, 3);
    {
        // The disk fills in the middle of record 4: the file keeps what it took, and so do the reads.
        testing::FileSizeLimit fullDisk(3 * kProbeLength + 5);
        QVERIFY(!RecordChannels::writeRange(2, 2, 3, run.constData(), kProbeLength));
        // Nothing at all is taken further on.
        QVERIFY(!putRecord(2, 9, probe("no", 1, 1, 1.0)));
    }
    const QByteArray file = drive.bytes("p.dat");
    QCOMPARE(file, probes(1, 1) + run.left(2 * kProbeLength + 5));
    QCOMPARE(RecordChannels::recordCount(2), qint64(3));
    QCOMPARE(readEach(2, 10), asRead(file, 10));
    QCOMPARE(readAll(2, 10), asRead(file, 10));
}

void tst_recordchannels::reopenedFileReadsAnew()
{
    testing::TestDrive drive;
    drive.write("p.dat", probes(1, 2));
    QVERIFY(RecordChannels::open(5, drive.data("p.dat"), kProbeLength));
    QCOMPARE(readEach(5, 3), asRead(probes(1, 2), 3));

    // Replaced in place while its channel is closed, as a restore does: the next opening reads the new file.
    RecordChannels::close(5);
    drive.write("p.dat", probes(20, 3));
    QVERIFY(RecordChannels::open(5, drive.data("p.dat"), kProbeLength));
    QCOMPARE(RecordChannels::recordCount(5), qint64(3));
    QCOMPARE(readEach(5, 3), probes(20, 3));

    // Opening the channel again closes it first.
    drive.write("p.dat", probes(30, 1));
    QVERIFY(RecordChannels::open(5, drive.data("p.dat"), kProbeLength));
    QCOMPARE(readEach(5, 2), asRead(probes(30, 1), 2));
}

void tst_recordchannels::twoChannelsOnOneFile()
{
    testing::TestDrive drive;
    drive.write("p.dat", probes(1, 3));
    QVERIFY(QFile::link(drive.data("p.dat"), drive.data("link.dat")));  // the same file by another name
    QVERIFY(RecordChannels::open(1, drive.data("p.dat"), kProbeLength));
    QVERIFY(RecordChannels::open(2, drive.data("link.dat"), kProbeLength));
    QCOMPARE(readEach(1, 3), probes(1, 3));
    QCOMPARE(readEach(2, 3), probes(1, 3));

    QVERIFY(putRecord(1, 2, probe("uno", 1, 1, 1.0)));
    const QByteArray run = probes(40, 2);
    QVERIFY(RecordChannels::writeRange(2, 3, 2, run.constData(), kProbeLength));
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
    QVERIFY(RecordChannels::readRange(1, far - 1, 2, buf.data(), kProbeLength));
    QCOMPARE(buf, QByteArray(kProbeLength, '\0') + bytesOf(probe("lontano", 7, 7, 7.0)));
    QCOMPARE(RecordChannels::recordCount(1), far);
    QVERIFY(QFile::resize(drive.data("p.dat"), file.size()));

    // Closing one leaves the other reading and writing the file.
    RecordChannels::close(1);
    QVERIFY(putRecord(2, 1, probe("due", 2, 2, 2.0)));
    file.replace(0, kProbeLength, bytesOf(probe("due", 2, 2, 2.0)));
    QCOMPARE(readEach(2, 5), asRead(file, 5));
    QVERIFY(RecordChannels::open(1, drive.data("p.dat"), kProbeLength));
    QCOMPARE(readEach(1, 5), asRead(file, 5));
}

void tst_recordchannels::fileChangedByAnotherWriterWhileOpen_data()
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
    QTest::newRow("extended far past what was read")
        << probes(1, 3) << probes(1, 3) + QByteArray(3 << 20, '\0') + probes(60, 2);
    QTest::newRow("rewritten shorter in place") << many << probes(70, 400);
}

void tst_recordchannels::fileChangedByAnotherWriterWhileOpen()
{
    // Another program (here a file handle of the test's own) changes the file while a channel has it open
    // and has read it whole: every read then gives what the file holds now, zeros past its new end, and a
    // read into what was cut off gives zeros too, with no crash.
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    testing::TestDrive drive;
    drive.write("p.dat", before);
    QVERIFY(RecordChannels::open(2, drive.data("p.dat"), kProbeLength));
    const qint64 records = std::max(before.size(), after.size()) / kProbeLength + 2;
    QCOMPARE(readEach(2, records), asRead(before, records));

    {
        QFile other(drive.data("p.dat"));
        QVERIFY(other.open(QIODevice::ReadWrite));  // the same file, not a new one under its name
        QVERIFY(other.resize(0));
        QCOMPARE(other.write(after), after.size());
    }
    // The far records first, which lie in the pages a cut took away.
    QByteArray far(kProbeLength, '\xAA');
    QVERIFY(RecordChannels::read(2, records - 2, far.data(), kProbeLength));
    QCOMPARE(far, asRead(after, records).mid((records - 3) * kProbeLength, kProbeLength));
    QCOMPARE(RecordChannels::recordCount(2), after.size() / kProbeLength);
    QCOMPARE(readEach(2, records), asRead(after, records));
    QCOMPARE(readAll(2, records), asRead(after, records));

    // A write through the channel afterwards lands where asked and reads back.
    QVERIFY(putRecord(2, 5, probe("dopo", 5, 5, 5.0)));
    QByteArray expected = after;
    expected.resize(std::max<qsizetype>(expected.size(), 5 * kProbeLength), '\0');
    expected.replace(4 * kProbeLength, kProbeLength, bytesOf(probe("dopo", 5, 5, 5.0)));
    QCOMPARE(drive.bytes("p.dat"), expected);
    QCOMPARE(readEach(2, records), asRead(expected, records));
    RecordChannels::close(2);
}

void tst_recordchannels::largeSparseFileReadsWhereAsked()
{
    // A file of 3 GB with a record at each end reads record by record; nothing holds it in memory.
    testing::TestDrive drive;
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
    QVERIFY(RecordChannels::readRange(3, last, 2, buf.data(), kProbeLength));
    QCOMPARE(buf, probeBytes() + QByteArray(kProbeLength, '\0'));
    QVERIFY(RecordChannels::readRange(3, 1, 2, buf.data(), kProbeLength));
    QCOMPARE(buf, probeBytes() + QByteArray(kProbeLength, '\0'));
    RecordChannels::close(3);
}

void tst_recordchannels::recordFilesAreNeverMapped()
{
    // Reads go through plain reads: no mapping of the file is left in the address space, whatever was read.
    testing::TestDrive drive;
    drive.write("mapped.dat", probes(1, 3000));
    QVERIFY(RecordChannels::open(2, drive.data("mapped.dat"), kProbeLength));
    QCOMPARE(readEach(2, 3001), asRead(probes(1, 3000), 3001));
    QCOMPARE(readAll(2, 3000), probes(1, 3000));
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY2(!mapped.contains("mapped.dat"), "the record file is mapped into memory");
    RecordChannels::close(2);
}

void tst_recordchannels::scanSeesWhatAnotherWrote()
{
    // A scan reads through a buffer; what another program writes meanwhile is read once the buffers are
    // dropped, and by any read that does not continue the scan. The layer's own writes are read at once.
    testing::TestDrive drive;
    drive.write("p.dat", probes(1, 1000));
    QVERIFY(RecordChannels::open(2, drive.data("p.dat"), kProbeLength));
    QCOMPARE(readEach(2, 500), probes(1, 500));
    {
        QFile other(drive.data("p.dat"));
        QVERIFY(other.open(QIODevice::ReadWrite));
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
    QVERIFY(RecordChannels::read(2, 11, buf.data(), kProbeLength));
    QCOMPARE(buf, probes(11, 1));
    QVERIFY(RecordChannels::read(2, 12, buf.data(), kProbeLength));
    QCOMPARE(buf, bytesOf(probe("mio", 12, 12, 12.0)));

    // Cut short by another program: after the buffers are dropped the records past its end read as zeros.
    QCOMPARE(readEach(2, 40).size(), 40 * kProbeLength);
    QVERIFY(QFile::resize(drive.data("p.dat"), 20 * kProbeLength + 5));
    RecordChannels::dropBuffers();
    QVERIFY(RecordChannels::read(2, 21, buf.data(), kProbeLength));
    QCOMPARE(buf, QByteArray(kProbeLength, '\0').replace(0, 5, probes(21, 1).left(5)));
    QVERIFY(RecordChannels::read(2, 22, buf.data(), kProbeLength));
    QCOMPARE(buf, QByteArray(kProbeLength, '\0'));
    RecordChannels::close(2);
}

void tst_recordchannels::fileStateTellsReplacedAndDeleted()
{
    testing::TestDrive drive;
    drive.write("p.dat", probes(1, 2));
    QCOMPARE(RecordChannels::fileState(4), RecordChannels::FileState::Closed);
    QVERIFY(RecordChannels::open(4, drive.data("p.dat"), kProbeLength));
    QCOMPARE(RecordChannels::fileState(4), RecordChannels::FileState::Same);
    QVERIFY(QFile::resize(drive.data("p.dat"), 0));  // changed in place: still the same file
    QCOMPARE(RecordChannels::fileState(4), RecordChannels::FileState::Same);

    // Another file renamed over it, as a restore does.
    drive.write("q.dat", probes(5, 1));
    QCOMPARE(std::rename(QFile::encodeName(drive.data("q.dat")), QFile::encodeName(drive.data("p.dat"))), 0);
    QCOMPARE(RecordChannels::fileState(4), RecordChannels::FileState::Replaced);
    // The channel still reads the file it has open.
    QCOMPARE(readEach(4, 1), QByteArray(kProbeLength, '\0'));

    QVERIFY(RecordChannels::open(4, drive.data("p.dat"), kProbeLength));
    QCOMPARE(RecordChannels::fileState(4), RecordChannels::FileState::Same);
    QVERIFY(QFile::remove(drive.data("p.dat")));
    QCOMPARE(RecordChannels::fileState(4), RecordChannels::FileState::Missing);
    drive.write("p.dat", probes(1, 1));  // made anew under the same name
    QCOMPARE(RecordChannels::fileState(4), RecordChannels::FileState::Replaced);
    RecordChannels::close(4);
}

void tst_recordchannels::lockKeepsOutAnotherOpenOfTheFile()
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
            platform::RecordLock again(3, 0);
            QVERIFY(again.held());
        }
        QElapsedTimer waited;
        waited.start();
        platform::RecordLock other(4, 60);
        QVERIFY(!other.held());
        QVERIFY(waited.elapsed() >= 50);
    }
    platform::RecordLock other(4, 0);
    QVERIFY(other.held());
    RecordChannels::close(3);
    RecordChannels::close(4);
}

QTEST_MAIN(tst_recordchannels)
#include "tst_recordchannels.moc"
