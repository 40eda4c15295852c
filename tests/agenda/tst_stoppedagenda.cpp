// The agenda's compaction stopped at each of its file calls in turn (the process ends there), or with that call
// failing (EIO, a full disk): the next start finds the agenda as before the compaction or as after it, and no
// temporary file beside it.
#include <QApplication>
#include <QTest>

#include "AgendaFixtures.h"
#include "agenda/AgendaFile.h"
#include "app/Startup.h"
#include "platform/Journal.h"
#include "platform/Paths.h"
#include "store/ArchiveStore.h"
#include "support/FaultRun.h"

using testing::Fault;

class TestStoppedAgenda : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { app::registerAllWindows(); }

    void compactionStoppedOrFailedAtEveryCall_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("stop") << Fault::Stop;
        QTest::newRow("EIO") << Fault::Eio;
        QTest::newRow("ENOSPC") << Fault::Enospc;
    }
    void compactionStoppedOrFailedAtEveryCall()
    {
        QFETCH(Fault, fault);
        testing::TestDrive drive;
        QList<testing::Appointment> list;
        for (int i = 0; i < 12; ++i) {
            testing::Appointment a;
            a.date = QByteArray("202406") + QByteArray::number(10 + i);
            a.description = "Appuntamento " + QByteArray::number(i);
            list << (i % 3 == 1 ? testing::deletedAppointment() : a);
        }
        drive.write(agenda::AgendaFileName, testing::agendaBytes(" 12", list));
        testing::EveryStep step;
        step.operation = [&drive] {
            agenda::AgendaFile file(store::AgendaChannel);
            if (!file.open(drive.data(agenda::AgendaFileName)))
                return QStringLiteral("failed to open");
            const agenda::CompactionOutcome out = agenda::Compact(file, true, QDate(2024, 6, 15));
            return out.done ? QStringLiteral("ok") : QStringLiteral("failed");
        };
        step.recover = [] {
            QStringList told;
            for (const platform::RecoveryNotice& n : app::recoverInterruptedWork())
                told << n.text;
            testing::resetProgramState();
            return told;
        };
        const QString wrong = testing::checkEveryStep(fault, drive.root(), step);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
};

int main(int argc, char** argv)
{
    return testing::faultRunMain(argc, argv, [](int c, char** v) {
        QApplication app(c, v);
        TestStoppedAgenda test;
        QTEST_SET_MAIN_SOURCE_PATH
        return QTest::qExec(&test, c, v);
    });
}

#include "tst_stoppedagenda.moc"
