// A restore from a folder, and a backup to one, stopped at each of their file calls in turn (the process ends
// there, as when killed or switched off), or with that call failing (EIO, a full disk): the next start finds the
// data folder (the backup's folder) as it was before or as the backup has it, says which when it had to finish
// or undo the swap, and leaves no staging folder, no folder of set-aside files and no journal behind.
#include <QApplication>
#include <QDir>
#include <QTest>

#include "ExchangeFixtures.h"
#include "app/Startup.h"
#include "exchange/BackupCopies.h"
#include "exchange/ProductFiles.h"
#include "exchange/Restore.h"
#include "exchange/RestoreSwap.h"
#include "platform/Journal.h"
#include "support/FaultRun.h"

using namespace extest;
using testing::Fault;

namespace {

// Archive 001 with three cards and a notes document, settings beside it; a backup folder taken earlier, when
// the archive held two other cards and no notes; the archive's files closed, as the restore window has them.
QString prepare(const testing::TestDrive& drive)
{
    openArchive(1);
    addCard({{"Bianchi Anna"}});
    addCard({{"Verdi Carlo"}});
    const QString backup = drive.root() + QStringLiteral("/copia");
    QDir().mkpath(backup);
    const QString data = platform::Paths::dataFolder();
    for (const QString& f : QDir(data).entryList(QDir::Files))
        QFile::copy(data + f, backup + QLatin1Char('/') + f);
    addCard({{"Rossi Mario"}});
    writeFile(data + QStringLiteral("brv003.001"), "{\\rtf1 note di Rossi}");
    writeFile(data + QStringLiteral("brivola.tbl"), "10\r\n20\r\n");
    store::CloseStoreChannels();
    return backup;
}

QString restore(const QString& backup)
{
    const exchange::RestoreOutcome o =
        exchange::RestoreFromFolder(backup, true, {}, [] { store::CloseStoreChannels(); });
    return o.result == exchange::RestoreOutcome::Result::Restored ? QStringLiteral("ok")
                                                                  : QStringLiteral("%1 %2").arg(int(o.result)).arg(o.failure);
}

// The next start: what it tells.
QStringList nextStart()
{
    QStringList told;
    for (const platform::RecoveryNotice& n : app::recoverInterruptedWork())
        told << n.text;
    return told;
}

bool journalsLeft()
{
    return !QDir(platform::Paths::dataFolder())
                .entryList({platform::Journal::Prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)
                .isEmpty();
}

}  // namespace

class TestStoppedRestore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { app::registerAllWindows(); }

    void stoppedOrFailedAtEveryCall_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("stop") << Fault::Stop;
        QTest::newRow("EIO") << Fault::Eio;
        QTest::newRow("ENOSPC") << Fault::Enospc;
    }
    void stoppedOrFailedAtEveryCall()
    {
        QFETCH(Fault, fault);
        testing::TestDrive drive;
        const QString backup = prepare(drive);
        testing::resetProgramState();
        testing::EveryStepCount count;
        const QString wrong = testing::checkEveryStep(fault, drive.root(), {{}, [&] { return restore(backup); }, nextStart, {}}, &count);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        if (fault == Fault::Stop)
            QVERIFY(count.finished > 0);
    }

    // A backup to a folder that already holds an older backup: the folder ends as it was or with the whole
    // new backup.
    void backupStoppedOrFailedAtEveryCall_data() { stoppedOrFailedAtEveryCall_data(); }
    void backupStoppedOrFailedAtEveryCall()
    {
        QFETCH(Fault, fault);
        testing::TestDrive drive;
        const QString backup = prepare(drive);
        testing::resetProgramState();
        testing::EveryStepCount count;
        auto copy = [&] {
            const QString data = platform::Paths::dataFolder();
            const exchange::BackupOutcome o =
                exchange::BackupToFolder(exchange::CollectBackupFiles(data, exchange::FileSelection::All), data, backup, {});
            return o.failure.isEmpty() && o.failed.isEmpty() ? QStringLiteral("ok")
                                                             : QStringLiteral("failed %1 %2").arg(o.failure, o.failed.join(u','));
        };
        const QString wrong = testing::checkEveryStep(fault, drive.root(), {{}, copy, nextStart, {}}, &count);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        if (fault == Fault::Stop)
            QVERIFY(count.finished > 0 && count.undone > 0);
    }

    // A swap stopped midway whose staged copy is no longer whole cannot be finished: the files set aside come
    // back, the restored ones go, and the user is told.
    void stoppedSwapWithoutItsStagedCopyIsUndone()
    {
        testing::TestDrive drive;
        const QString backup = prepare(drive);
        testing::resetProgramState();
        const testing::FolderState before = testing::folderState(drive.root());
        bool tried = false;
        for (long n = 1; n < 500 && !tried; ++n) {
            testing::restoreFolderState(drive.root(), before);
            const testing::FaultRun run = testing::runWithFault(n, Fault::Stop, {}, [&] { return restore(backup); });
            QVERIFY(!run.completed);
            // Stopped once some restored file is in place and others still wait in the staging folder.
            const QStringList stagings = QDir(platform::Paths::programFolder())
                                             .entryList({QStringLiteral(".brivola-ripristino-*")},
                                                        QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
            if (!journalsLeft() || stagings.size() != 1)
                continue;
            const QString staging = platform::Paths::programFolder() + stagings[0];
            const QStringList waiting = QDir(staging).entryList({QStringLiteral("brv*")}, QDir::Files);
            if (waiting.isEmpty() || waiting.size() == QDir(backup).entryList(QDir::Files).size())
                continue;
            tried = true;
            QVERIFY(QFile::remove(staging + QLatin1Char('/') + waiting[0]));
            const QStringList told = nextStart();
            QCOMPARE(told.size(), 1);
            QVERIFY2(told[0].contains(QLatin1String("annullato")), qPrintable(told[0]));
            const testing::FolderState now = testing::folderState(drive.root());
            QVERIFY2(now == before, qPrintable(testing::stateDifference(before, now)));
        }
        QVERIFY(tried);
    }

    // Files set aside by a swap that no journal stands for (an older program stopped midway) are named at
    // every start until the user has dealt with them; an empty such folder goes.
    void setAsideFilesWithoutAJournalAreNamed()
    {
        testing::TestDrive drive;
        const QString program = platform::Paths::programFolder();
        const QString left = program + QStringLiteral(".brivola-sostituiti-a1b2c3");
        writeFile(left + QStringLiteral("/brv001.dat"), "vecchie schede");
        QDir().mkpath(program + QStringLiteral(".brivola-sostituiti-d4e5f6"));
        for (int start = 0; start < 2; ++start) {
            const QList<platform::RecoveryNotice> notices = app::recoverInterruptedWork();
            QCOMPARE(notices.size(), 1);
            QVERIFY(notices[0].text.contains(QDir::toNativeSeparators(left)));
        }
        QCOMPARE(readFile(left + QStringLiteral("/brv001.dat")), QByteArray("vecchie schede"));
        QVERIFY(!QFile::exists(program + QStringLiteral(".brivola-sostituiti-d4e5f6")));
    }
};

int main(int argc, char** argv)
{
    return testing::faultRunMain(argc, argv, [](int c, char** v) {
        QApplication app(c, v);
        TestStoppedRestore test;
        QTEST_SET_MAIN_SOURCE_PATH
        return QTest::qExec(&test, c, v);
    });
}

#include "tst_stoppedrestore.moc"
