// The record layer's snapshot: what it loads and scans is the file's bytes as they stood when read, records
// past the end as zeros; its reader's turn keeps a writer out while it reads (and the readers of another copy,
// which take turns), and nests with this process's own RecordLock on the same channel.
#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/RecordChannels.h"
#include "support/TestSupport.h"

using platform::RecordChannels;
using platform::RecordLock;
using platform::RecordSnapshot;

namespace {

// A record of 100 000 bytes: a scan's block holds two of them.
struct Big {
    char b[100000];
};
static_assert(RecordSnapshot::BlockBytes / sizeof(Big) == 2);

struct Small {
    char b[8];
};

// n records of 8 bytes "rec00001", "rec00002" ...
QByteArray smallRecords(int n)
{
    QByteArray bytes;
    for (int i = 1; i <= n; ++i)
        bytes += QByteArray("rec") + QByteArray::number(i).rightJustified(5, '0');
    return bytes;
}

QByteArray text(const Small& r) { return QByteArray(r.b, 8); }

// Whether another open of the file (channel `other`) can take the file's exclusive lock at once.
bool writerGetsIn(int other) { return RecordLock(other, 0).held(); }

}  // namespace

class TestRecordSnapshot : public QObject {
    Q_OBJECT

private slots:
    // Loaded records, in spans near and far, and records past the end; then the file changes and the snapshot
    // still serves what it read, while a record it did not load is read from the file as it now stands.
    void loadedRecordsServeTheOperation()
    {
        testing::TestDrive drive;
        drive.write(QStringLiteral("a.dat"), smallRecords(20000));
        QVERIFY(RecordChannels::open(1, drive.data(QStringLiteral("a.dat")), 8));
        RecordSnapshot snapshot;
        QVERIFY(snapshot.loadRecords(1, {19999, 3, 5, 3, 4, 0, -2, 25000}));
        QVERIFY(snapshot.loadRange(1, 19990, 20));  // the last records and past the end
        QVERIFY(RecordChannels::write(1, 4, "changed!", 8));
        QVERIFY(RecordChannels::write(1, 19999, "changed!", 8));
        QVERIFY(RecordChannels::write(1, 10000, "changed!", 8));

        bool ok = false;
        QCOMPARE(text(snapshot.get<Small>(1, 4, &ok)), QByteArray("rec00004"));
        QVERIFY(ok);
        QCOMPARE(text(snapshot.get<Small>(1, 3)), QByteArray("rec00003"));
        QCOMPARE(text(snapshot.get<Small>(1, 19999)), QByteArray("rec19999"));
        QCOMPARE(text(snapshot.get<Small>(1, 20005, &ok)), QByteArray(8, '\0'));
        QVERIFY(ok);
        QCOMPARE(text(snapshot.get<Small>(1, 10000)), QByteArray("changed!"));  // not loaded: read now
        QCOMPARE(text(snapshot.get<Small>(1, 25000)), QByteArray(8, '\0'));
        QVERIFY(!snapshot.get<Small>(1, 0, &ok).b[0] && !ok);
        QVERIFY(!snapshot.loadRange(2, 1, 1));  // a closed channel
        RecordChannels::closeAll();
    }

    // A scan visits every record in order across its blocks, one cut short by the end of the file with zeros
    // for its missing bytes, and none past the end.
    void scanVisitsWhatTheFileHolds()
    {
        testing::TestDrive drive;
        QByteArray bytes(5 * int(sizeof(Big)) - 10, '\0');
        for (int i = 0; i < 5; ++i)
            bytes[i * int(sizeof(Big))] = char('1' + i);
        bytes[bytes.size() - 1] = 'z';
        drive.write(QStringLiteral("b.dat"), bytes);
        QVERIFY(RecordChannels::open(1, drive.data(QStringLiteral("b.dat")), int(sizeof(Big))));
        RecordSnapshot snapshot(1);
        QByteArray firsts;
        std::vector<qint64> numbers;
        char lastOfFifth[11] = {};
        QVERIFY(snapshot.scan<Big>(1, 2, 10, [&](qint64 n, const Big& r) {
            numbers.push_back(n);
            firsts += r.b[0];
            if (n == 5)
                std::memcpy(lastOfFifth, r.b + sizeof(Big) - 11, 11);
        }));
        QCOMPARE(numbers, (std::vector<qint64>{2, 3, 4, 5}));
        QCOMPARE(firsts, QByteArray("2345"));
        QCOMPARE(QByteArray(lastOfFifth, 11), QByteArray("z") + QByteArray(10, '\0'));
        RecordChannels::closeAll();
    }

    // The reader's turn: a writer waits while a snapshot reads, another copy's reader too (readers take the lock
    // file, which is exclusive), and it nests with this process's RecordLock on the same channel whichever of
    // the two ends first.
    void sharedLockKeepsWritersOut()
    {
        testing::TestDrive drive;
        drive.write(QStringLiteral("c.tot"), QByteArray(16, '\0'));
        const QString path = drive.data(QStringLiteral("c.tot"));
        QVERIFY(RecordChannels::open(15, path, 16));
        QVERIFY(RecordChannels::open(16, path, 16));  // another copy's open of the same file
        {
            RecordSnapshot snapshot(15);
            QVERIFY(snapshot.locked());
            QVERIFY(!writerGetsIn(16));
            QVERIFY(!RecordSnapshot(16, 0).locked());
            snapshot.release();
            QVERIFY(RecordSnapshot(16, 0).locked());
            QVERIFY(writerGetsIn(16));
        }
        {
            // The RecordLock ends first: the snapshot keeps the file shared.
            auto lock = std::make_unique<RecordLock>(15);
            RecordSnapshot snapshot(15);
            QVERIFY(snapshot.locked());
            QVERIFY(!RecordSnapshot(16, 0).locked());
            lock.reset();
            QVERIFY(!writerGetsIn(16));
            QVERIFY(!RecordSnapshot(16, 0).locked());
        }
        QVERIFY(writerGetsIn(16));
        {
            // The snapshot ends first: the RecordLock stays exclusive.
            RecordSnapshot snapshot(15);
            RecordLock lock(15);
            QVERIFY(lock.held());
            QVERIFY(!RecordSnapshot(16, 0).locked());
            snapshot.release();
            QVERIFY(!RecordSnapshot(16, 0).locked());
        }
        QVERIFY(writerGetsIn(16));
        // A writer holding on: the snapshot waits for it, then reads without the lock.
        {
            RecordLock writer(16);
            RecordSnapshot snapshot(15, 30);
            QVERIFY(!snapshot.locked());
        }
        RecordChannels::closeAll();
    }
};

QTEST_GUILESS_MAIN(TestRecordSnapshot)
#include "tst_recordsnapshot.moc"
