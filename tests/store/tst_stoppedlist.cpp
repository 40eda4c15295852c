// The changes of the archive list stopped at each of their file calls in turn (the process ends there), or with
// that call failing (EIO, a full disk): creation, duplication and deletion of an archive. The next start finds
// the data folder as before the change or as after it, says which when it had to settle the change, and
// leaves no claimed slot, no ".dup~" file and no journal behind.
#include <QApplication>
#include <QTest>

#include "StoreFixtures.h"
#include "app/Startup.h"
#include "platform/Journal.h"
#include "platform/Paths.h"
#include "store/ArchiveCreation.h"
#include "store/ArchiveMaintenance.h"
#include "support/CardAppend.h"
#include "support/FaultRun.h"

using testing::Fault;

namespace {

void addCard(const QString& name)
{
    store::CardRecord card = store::CardRecord::blank();
    card.Field[0].set(name);
    QVERIFY(testing::AppendCard(card, store::CardExtraRecord::blank(store::CardExtraRecord::Written)));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Archives 001, 003 and 005 in a directory of six slots, 001 and 003 with cards and notes; slot 2, free, still
// holds files of an archive deleted from it.
void prepare()
{
    testing::makeDirectory({1, 3, 5}, 6);
    testing::makeCurrent(3);
    addCard(QStringLiteral("Bianchi Anna"));
    addCard(QStringLiteral("Verdi Carlo"));
    testing::makeCurrent(1);
    addCard(QStringLiteral("Rossi Mario"));
    addCard(QStringLiteral("Neri Luca"));
    const QString data = platform::Paths::dataFolder();
    writeFile(data + QStringLiteral("brv001.003"), "{\\rtf1 note di Bianchi}");
    writeFile(data + QStringLiteral("brv002.003"), "{\\rtf1 note di Verdi}");
    writeFile(data + QStringLiteral("brv001.001"), "{\\rtf1 note di Rossi}");
    writeFile(data + QStringLiteral("brv002.tot"), QByteArray("\x07\x00\x00\x00", 4) + QByteArray(12, '\0'));
    writeFile(data + QStringLiteral("brv002.dat"), QByteArray(916 * 7, 'x'));
    writeFile(data + QStringLiteral("brv002.cat"), "vecchia categoria\r\n");
    testing::resetProgramState();
}

QStringList nextStart()
{
    QStringList told;
    for (const platform::RecoveryNotice& n : app::recoverInterruptedWork())
        told << n.text;
    testing::resetProgramState();
    return told;
}

}  // namespace

class TestStoppedList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { app::registerAllWindows(); }

    void stoppedOrFailedAtEveryCall_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<Fault>("fault");
        for (const char* change : {"creation", "duplication", "deletion"}) {
            QTest::addRow("%s stop", change) << QString::fromLatin1(change) << Fault::Stop;
            QTest::addRow("%s EIO", change) << QString::fromLatin1(change) << Fault::Eio;
            QTest::addRow("%s ENOSPC", change) << QString::fromLatin1(change) << Fault::Enospc;
        }
    }
    void stoppedOrFailedAtEveryCall()
    {
        QFETCH(QString, change);
        QFETCH(Fault, fault);
        testing::TestDrive drive;
        prepare();
        testing::EveryStep step;
        step.recover = nextStart;
        if (change == QLatin1String("creation")) {
            step.prepare = [] {
                store::OpenDirectory();
                testing::makeCurrent(1);
            };
            step.operation = [] {
                store::NewArchive input;
                input.name = QStringLiteral("Fornitori");
                input.description = QStringLiteral("Gestione fornitori");
                const store::CreateOutcome o = store::CreateArchive(input);
                return o.result == store::CreateResult::Created && o.number == QLatin1String("002")
                           ? QStringLiteral("ok")
                           : QStringLiteral("failed %1 %2").arg(o.failedPath, o.message);
            };
        } else if (change == QLatin1String("duplication")) {
            step.prepare = [] {
                store::OpenDirectory();
                testing::makeCurrent(1);
            };
            step.operation = [] {
                store::DuplicateRequest r;
                r.sourceNumber = QStringLiteral("001");
                r.definition = platform::getRecord<store::ArchiveDefinition>(store::DirectoryChannel, 1);
                r.extension = platform::getRecord<store::ArchiveDefinitionExt>(store::DirectoryExtChannel, 1);
                r.name = QStringLiteral("Copia di 001");
                r.description = QStringLiteral("Copia");
                const store::DuplicateOutcome o = store::DuplicateArchive(r);
                return o.result == store::DuplicateResult::Duplicated && o.number == QLatin1String("002")
                           ? QStringLiteral("ok")
                           : QStringLiteral("failed %1 %2").arg(o.failedPath, o.message);
            };
        } else {
            step.prepare = [] {
                store::OpenDirectory();
                testing::makeCurrent(3);
            };
            step.operation = [] {
                const store::MaintenanceOutcome o = store::DeleteArchive(3);
                return o.done ? QStringLiteral("ok") : QStringLiteral("failed %1 %2").arg(o.failedPath, o.message);
            };
        }
        testing::EveryStepCount count;
        const QString wrong = testing::checkEveryStep(fault, drive.root(), step, &count);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        if (fault == Fault::Stop)
            QVERIFY(count.finished + count.undone > 0);
    }

    // A duplication of an older program stopped midway left the earlier files of its slot set aside: the start
    // removes them.
    void leftoversOfAnOlderDuplicationGo()
    {
        testing::TestDrive drive;
        prepare();
        const QString data = platform::Paths::dataFolder();
        writeFile(data + QStringLiteral("brv004.dat.dup~"), "vecchio");
        writeFile(data + QStringLiteral("brv004.tot.dup~"), "vecchio");
        QVERIFY(nextStart().isEmpty());
        QVERIFY(!QFile::exists(data + QStringLiteral("brv004.dat.dup~")));
        QVERIFY(!QFile::exists(data + QStringLiteral("brv004.tot.dup~")));
    }
};

int main(int argc, char** argv)
{
    return testing::faultRunMain(argc, argv, [](int c, char** v) {
        QApplication app(c, v);
        TestStoppedList test;
        QTEST_SET_MAIN_SOURCE_PATH
        return QTest::qExec(&test, c, v);
    });
}

#include "tst_stoppedlist.moc"
