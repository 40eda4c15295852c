// The turn on a file where the file system refuses advisory locks: the lock file beside it excludes (two opens
// of one file stand for two copies), a lock file left behind is taken over (a process of this computer that no
// longer runs; another computer's, not renewed or a day old), a live one is waited for and then refused as held,
// and where no lock file can be made either nothing is written and the message names the folder.
// The program runs this test three times: as it is, and on a file system refusing locks (ENOLCK, EINVAL).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QSysInfo>
#include <QTest>

#include <cstring>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/GuardedFile.h"
#include "platform/LockFiles.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/RecordChannels.h"
#include "support/SecondCopy.h"
#include "support/TestSupport.h"
#include "support/WithoutLocks.h"

using platform::FileTurn;
using platform::GuardedFile;
using platform::LockFile;
using platform::RecordChannels;
using platform::RecordLock;
using platform::RecordSnapshot;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// A lock file as another holder left it: naming `computer` and `pid`, its time `age` seconds ago.
void leaveLockFile(const QString& locked, const QString& computer, qint64 pid, qint64 age)
{
    QFile f(platform::lockFilePath(locked));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("computer=" + computer.toUtf8() + "\nprocess=" + QByteArray::number(pid) + "\ntime=2004-03-07T09:00:00Z\n");
    f.close();
    const struct timespec times[2] = {{std::time(nullptr) - age, 0}, {std::time(nullptr) - age, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(f.fileName()).constData(), times, 0), 0);
}

// A process id of this computer that no longer runs.
qint64 endedProcess()
{
    QProcess p;
    p.start(QStringLiteral("/bin/true"));
    p.waitForFinished();
    return p.processId() > 0 ? p.processId() : 999999;
}

// ---- The second copy: commands read from standard input, one a line, the words parted by "|":
//   hold|FILE|MS       holds the lock file of FILE for MS milliseconds, then lets it go; answers "held" at once
//   write|FILE|TEXT    stores TEXT in FILE through its turn; answers "ok", or "fail" and the message shown
//   lock|FILE          takes the record turn on FILE (opened as records of 8 bytes); answers how it went
int runCopyB(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    platform::Paths::install();
    platform::MessageScript::enable();
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList w = QString::fromStdString(line).split(QLatin1Char('|'));
        if (w.value(0) == QLatin1String("hold")) {
            LockFile lock;
            const bool held = lock.take(w.value(1), 0) == LockFile::Result::Taken;
            std::cout << (held ? "held" : "fail") << std::endl;
            QThread::msleep(w.value(2).toULong());
        } else if (w.value(0) == QLatin1String("write")) {
            GuardedFile file(w.value(1));
            file.readNow();
            const auto stored = file.store(w.value(2).toUtf8(), QStringLiteral("Prova"));
            const auto shown = platform::MessageScript::take();
            QString said = shown.isEmpty() ? QString() : shown.first().text;
            std::cout << (stored == GuardedFile::Stored::Written ? "ok " : "fail ")
                      << said.replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString() << std::endl;
        } else if (w.value(0) == QLatin1String("lock")) {
            const bool opened = RecordChannels::open(3, w.value(1), 8);
            const RecordLock lock(3, 100);
            RecordSnapshot snapshot(3, 100);
            std::cout << (opened ? "opened" : "unopened") << (lock.held() ? " held" : " refused")
                      << (lock.noLocks() ? " nolocks" : "") << (snapshot.locked() ? " read-locked" : " read-unlocked")
                      << std::endl;
            RecordChannels::close(3);
        } else {
            std::cout << "fail unknown command" << std::endl;
        }
    }
    return 0;
}

}  // namespace

class TestLockFiles : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { LockFile::setStaleAfterMs(10000); }

    // Two opens of one file are two copies: each kind of turn keeps the other out while held, and leaves no lock
    // file behind.
    void turnsKeepEachOtherOut()
    {
        testing::TestDrive drive;
        drive.write(QStringLiteral("c.tot"), QByteArray(16, '\0'));
        const QString path = drive.data(QStringLiteral("c.tot"));
        QVERIFY(RecordChannels::open(15, path, 16));
        QVERIFY(RecordChannels::open(16, path, 16));
        {
            const RecordLock lock(15);
            QVERIFY(lock.held());
            QVERIFY(QFileInfo::exists(platform::lockFilePath(path)));
            QVERIFY(!RecordLock(16, 50).held());
            QVERIFY(!RecordSnapshot(16, 50).locked());
            QVERIFY(!FileTurn(path, 50).held());
        }
        {
            RecordSnapshot snapshot(15);
            QVERIFY(snapshot.locked());
            QVERIFY(!RecordLock(16, 50).held());
        }
        {
            const FileTurn turn(path);
            QVERIFY(turn.held());
            QVERIFY(!RecordLock(16, 50).held());
        }
        QVERIFY(RecordLock(16, 0).held());
        QVERIFY(!QFileInfo::exists(platform::lockFilePath(path)));
        RecordChannels::closeAll();
    }

    // A lock file left behind is taken over at once: by a process of this computer that no longer runs, by this
    // very process (a number reused), or another computer's of a day ago; another computer's recent one once it
    // has stayed unchanged while watched.
    void leftBehindIsTakenOver_data()
    {
        QTest::addColumn<QString>("computer");
        QTest::addColumn<qint64>("pid");
        QTest::addColumn<qint64>("age");
        QTest::addColumn<int>("watchMs");
        const QString here = QSysInfo::machineHostName().trimmed();
        QTest::newRow("ended process here") << here << endedProcess() << qint64(0) << 10000;
        QTest::newRow("this process, not holding it") << here << qint64(::getpid()) << qint64(0) << 10000;
        QTest::newRow("another computer, a day ago") << QStringLiteral("ufficio-2") << qint64(1) << qint64(90000) << 10000;
        QTest::newRow("another computer, not renewed") << QStringLiteral("ufficio-2") << qint64(1) << qint64(0) << 300;
    }
    void leftBehindIsTakenOver()
    {
        QFETCH(QString, computer);
        QFETCH(qint64, pid);
        QFETCH(qint64, age);
        QFETCH(int, watchMs);
        testing::TestDrive drive;
        drive.write(QStringLiteral("brivola.pxd"), "table");
        const QString path = drive.data(QStringLiteral("brivola.pxd"));
        LockFile::setStaleAfterMs(watchMs);
        leaveLockFile(path, computer, pid, age);
        {
            const FileTurn turn(path, 5000);
            QVERIFY(turn.held());
            QVERIFY(bytesOf(platform::lockFilePath(path)).contains("process=" + QByteArray::number(qint64(::getpid()))));
        }
        QVERIFY(!QFileInfo::exists(platform::lockFilePath(path)));
        QCOMPARE(QDir(drive.data(QString())).entryList({QStringLiteral(".brivola.pxd*")}, QDir::Hidden | QDir::Files),
                 QStringList());
    }

    // Another process holds the lock file and renews it: waited for past the watch time, then refused as held
    // ("in uso"), nothing written; once it lets go, the store goes through.
    void liveHolderIsWaitedForThenRefused()
    {
        testing::TestDrive drive;
        drive.write(QStringLiteral("brivola.pxd"), "table");
        const QString path = drive.data(QStringLiteral("brivola.pxd"));
        LockFile::setStaleAfterMs(2000);
        testing::SecondCopy b;
        QVERIFY(b.started());
        QCOMPARE(b.run(QStringLiteral("hold|%1|5000").arg(path)), QStringLiteral("held"));
        GuardedFile g(path);
        g.readNow();
        g.setWait(3000);
        QCOMPARE(g.store("mine", QStringLiteral("T")), GuardedFile::Stored::Busy);
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, GuardedFile::busyMessage(path));
        QCOMPARE(bytesOf(path), QByteArray("table"));
        g.setWait(15000);
        QCOMPARE(g.store("mine", QStringLiteral("T")), GuardedFile::Stored::Written);
        QCOMPARE(bytesOf(path), QByteArray("mine"));
    }

    // A folder where the file system refuses advisory locks (with the error of this run, ENOLCK where locks are
    // not refused) and no lock file can be made: no turn, nothing written, and the message names the folder; a
    // read goes on without the lock.
    void noLockAnywhereWritesNothing()
    {
        testing::TestDrive drive;
        const QString folder = drive.data(QString());
        drive.write(QStringLiteral("brivola.pxd"), "table");
        drive.write(QStringLiteral("c.tot"), QByteArray(16, '\0'));
        const QString path = drive.data(QStringLiteral("brivola.pxd"));
        const QString code = qEnvironmentVariable("BRIVOLA_TEST_LOCKS_ERRNO", QStringLiteral("ENOLCK"));
        testing::SecondCopy b(testing::withoutLocks(code, folder));
        QVERIFY(b.started());
        const QString said = b.run(QStringLiteral("write|%1|mine").arg(path));
        QCOMPARE(said, QStringLiteral("fail ") + platform::noLocksMessage(path).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        QVERIFY2(said.contains(QDir::toNativeSeparators(QFileInfo(path).absolutePath())), qPrintable(said));
        QCOMPARE(bytesOf(path), QByteArray("table"));
        QCOMPARE(b.run(QStringLiteral("lock|%1").arg(drive.data(QStringLiteral("c.tot")))),
                 QStringLiteral("opened refused nolocks read-unlocked"));
        QCOMPARE(QDir(folder).entryList({QStringLiteral(".*.lck")}, QDir::Hidden | QDir::Files), QStringList());
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--copy-b") == 0)
        return runCopyB(argc, argv);
    QCoreApplication app(argc, argv);
    TestLockFiles test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lockfiles.moc"
