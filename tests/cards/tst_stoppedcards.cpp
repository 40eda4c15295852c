// The changes of an archive's cards stopped at each of their file calls in turn (the process ends there), or
// with that call failing (EIO, a full disk): the sort of the index, "Riordina", an import in batches and the
// store of a card's notes. The next start finds the archive as before the change or as after it (an import:
// as after some of its batches, and says how many cards went in), and leaves nothing behind.
#include <QApplication>
#include <QTest>

#include <cstring>

#include "../store/StoreFixtures.h"
#include "app/Startup.h"
#include "cards/SortIndex.h"
#include "exchange/CardImport.h"
#include "platform/GuardedFile.h"
#include "platform/Journal.h"
#include "platform/Paths.h"
#include "support/CardAppend.h"
#include "support/FaultRun.h"

using testing::Fault;

namespace {

constexpr int CardsBefore = 5;
constexpr int ImportLines = 600;  // three batches: 256, 256 and 88 cards

void addCard(const QString& name)
{
    store::CardRecord card = store::CardRecord::blank();
    card.Field[0].set(name);
    QVERIFY(testing::AppendCard(card, store::CardExtraRecord::blank(store::CardExtraRecord::Written)));
}

QString notesPath() { return platform::Paths::dataFile(QStringLiteral("brv002.001")); }
QString importPath() { return platform::Paths::programFile(QStringLiteral("clienti.txt")); }

// Archive 001 with five cards in no order (the index to be sorted), notes on card 2, and a file to import.
void prepare()
{
    testing::makeDirectory({1, 2}, 3);
    testing::makeCurrent(1);
    for (const char* name : {"Zanetti Ugo", "Bianchi Anna", "Rossi Mario", "Azzurri Lia", "Neri Carlo"})
        addCard(QString::fromLatin1(name));
    QFile notes(notesPath());
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("{\\rtf1 note di Bianchi}");
    notes.close();
    QFile source(importPath());
    QVERIFY(source.open(QIODevice::WriteOnly));
    for (int i = 1; i <= ImportLines; ++i)
        source.write(QStringLiteral("Cliente %1\r\n").arg(i, 4, 10, QLatin1Char('0')).toLatin1());
    source.close();
    testing::resetProgramState();
}

void openArchive()
{
    store::OpenDirectory();
    testing::makeCurrent(1);
}

QString indexOutcome(const cards::IndexOutcome& o)
{
    return o.ok ? QStringLiteral("ok") : QStringLiteral("failed ") + o.failedPath;
}

QString runImport()
{
    exchange::ImportRequest r;
    r.path = importPath();
    r.lines = true;
    r.recordLength = 60;
    r.map[1].start = 1;
    r.map[1].length = 30;
    const exchange::ImportOutcome o = exchange::RunImport(r);
    return o.result == exchange::ImportOutcome::Result::Done && o.built == ImportLines
               ? QStringLiteral("ok")
               : QStringLiteral("failed %1 %2 %3").arg(int(o.result)).arg(o.failedPath, o.message);
}

QStringList nextStart()
{
    QStringList told;
    for (const platform::RecoveryNotice& n : app::recoverInterruptedWork())
        told << n.text;
    testing::resetProgramState();
    return told;
}

qint16 cardCountIn(const testing::FolderState& state)
{
    const QByteArray header = state.value(QStringLiteral("redazu/brvsch/brv001.tot"));
    qint16 count = 0;
    if (header.size() >= 2)
        std::memcpy(&count, header.constData(), 2);
    return count;
}

}  // namespace

class TestStoppedCards : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { app::registerAllWindows(); }

    void stoppedOrFailedAtEveryCall_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<Fault>("fault");
        for (const char* change : {"sort", "Riordina", "import", "notes"}) {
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
        const testing::FolderState before = testing::folderState(drive.root());
        testing::EveryStep step;
        step.recover = nextStart;
        step.prepare = openArchive;
        if (change == QLatin1String("sort")) {
            step.operation = [] { return indexOutcome(cards::SortIndexIfDirty()); };
        } else if (change == QLatin1String("Riordina")) {
            step.operation = [] { return indexOutcome(cards::RebuildIndex()); };
        } else if (change == QLatin1String("import")) {
            step.operation = runImport;
            // Stopped between two batches: the batches stored are whole, the first cards as they were, and the
            // next start says how many went in. Failed: the cards written whole are counted (the import said how
            // many).
            step.alsoRight = [&](const testing::FolderState& state, const QStringList& told) {
                const int imported = cardCountIn(state) - CardsBefore;
                const QString dat = QStringLiteral("redazu/brvsch/brv001.dat");
                const bool firstKept = state.value(dat).left(916 * CardsBefore) == before.value(dat).left(916 * CardsBefore);
                if (fault != Fault::Stop)
                    return imported > 0 && imported < ImportLines && firstKept;
                return imported > 0 && imported < ImportLines && imported % 256 == 0 && firstKept && told.size() == 1 &&
                       told[0].contains(QStringLiteral("sono state importate %1 schede").arg(imported));
            };
        } else {
            step.operation = [] {
                platform::GuardedFile notes(notesPath());
                notes.readNow();
                QString error;
                const auto stored = notes.store("{\\rtf1 nuove note di Bianchi}", QStringLiteral("Annotazioni"), &error);
                return stored == platform::GuardedFile::Stored::Written ? QStringLiteral("ok")
                                                                        : QStringLiteral("failed ") + error;
            };
        }
        testing::EveryStepCount count;
        const QString wrong = testing::checkEveryStep(fault, drive.root(), step, &count);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
};

int main(int argc, char** argv)
{
    return testing::faultRunMain(argc, argv, [](int c, char** v) {
        QApplication app(c, v);
        TestStoppedCards test;
        QTEST_SET_MAIN_SOURCE_PATH
        return QTest::qExec(&test, c, v);
    });
}

#include "tst_stoppedcards.moc"
