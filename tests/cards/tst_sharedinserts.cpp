// Two copies of the program inserting cards into one archive at the same moment (copy B: this program started
// again with "--copy-b"), 200 each: all 400 are kept, each once, counted and indexed. The program runs this
// test three times: as it is, and on a file system refusing locks (ENOLCK, EINVAL), where the lock files hold
// the turns. Where no lock file can be made either, an insert writes nothing and says so, naming the folder.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <cstring>
#include <iostream>
#include <set>
#include <string>

#include "../store/StoreFixtures.h"
#include "CardFixtures.h"
#include "cards/CardEditing.h"
#include "platform/LockFiles.h"
#include "platform/Paths.h"
#include "platform/RecordChannels.h"
#include "store/ArchiveStore.h"
#include "support/SecondCopy.h"
#include "support/TestSupport.h"
#include "support/WithoutLocks.h"

using namespace store;
using cardtest::stored;
using cardtest::Tot;

namespace {

constexpr int Each = 200;

CardRecord cardNamed(const QString& name)
{
    CardRecord c = CardRecord::blank();
    c.Field[0].set(name);
    return c;
}

CardExtraRecord extra()
{
    CardExtraRecord e = CardExtraRecord::blank(CardExtraRecord::Written);
    e.SendByMail.set(u"0");
    return e;
}

// Inserts cards PREFIX 001 ... PREFIX n as the card window does; how many went in, and the first refusal's
// message (with noLocksMessage's words when no lock could be had).
std::pair<int, QString> insertCards(const QString& prefix, int n)
{
    int done = 0;
    for (int i = 1; i <= n; ++i) {
        CardRecord card = cardNamed(QStringLiteral("%1 %2").arg(prefix).arg(i, 3, 10, QLatin1Char('0')));
        const auto out = cards::InsertCard(card, extra());
        if (!out.ok)
            return {done, out.noLocks ? platform::noLocksMessage(out.failedPath) : QStringLiteral("refused")};
        ++done;
    }
    return {done, QString()};
}

// ---- Copy B: "insert|PREFIX|N|START" inserts N cards as soon as the file START is there; answers "ok N", or
// "fail", how many and why.
int runCopyB(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    platform::Paths::install();
    if (!OpenArchiveFiles(QStringLiteral("001")).isEmpty()) {
        std::cout << "fail cannot open" << std::endl;
        return 2;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList w = QString::fromStdString(line).split(QLatin1Char('|'));
        QDeadlineTimer deadline(30000);
        while (!w.value(3).isEmpty() && !QFileInfo::exists(w.value(3)) && !deadline.hasExpired())
            QThread::usleep(200);
        const auto [done, why] = insertCards(w.value(1), w.value(2).toInt());
        std::cout << (why.isEmpty() ? "ok " : "fail ") << done << ' '
                  << QString(why).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString() << std::endl;
    }
    platform::RecordChannels::closeAll();
    return 0;
}

}  // namespace

class TestSharedInserts : public QObject {
    Q_OBJECT

private slots:
    void insertsOfTwoCopiesAreAllKept()
    {
        testing::TestDrive drive;
        cardtest::openArchive();
        testing::SecondCopy b;
        QVERIFY(b.started());
        // Both begin at one moment: B as soon as the start file is there.
        const QString start = drive.data(QStringLiteral("via"));
        b.send(QStringLiteral("insert|Copia B|%1|%2").arg(Each).arg(start));
        QCoreApplication::processEvents();
        QThread::msleep(300);  // B has read its command and watches for the start file
        drive.write(QStringLiteral("via"), QByteArray());
        const auto [done, why] = insertCards(QStringLiteral("Copia A"), Each);
        QCOMPARE(why, QString());
        QCOMPARE(done, Each);
        QCOMPARE(b.answer(), QStringLiteral("ok %1").arg(Each));

        const int count = stored<ArchiveHeader>(drive, Tot, 1).CardCount;
        QCOMPARE(count, 2 * Each);
        const QByteArray dat = drive.bytes(cardtest::Dat), srt = drive.bytes(cardtest::Srt);
        std::set<QString> names;
        std::set<int> records;
        for (int p = 1; p <= count; ++p) {
            const int r = cardtest::recordIn<SortIndexRecord>(srt, p).RecordNumber;
            QVERIFY2(r >= 1 && r <= count && records.insert(r).second,
                     qPrintable(QStringLiteral("index position %1 names record %2").arg(p).arg(r)));
            const QString name = cardtest::recordIn<CardRecord>(dat, r).Field[0].text().trimmed();
            QVERIFY2(names.insert(name).second, qPrintable(name + QStringLiteral(" twice")));
        }
        for (const char* prefix : {"Copia A", "Copia B"})
            for (int i = 1; i <= Each; ++i)
                QVERIFY(names.count(QStringLiteral("%1 %2").arg(QLatin1String(prefix)).arg(i, 3, 10, QLatin1Char('0'))));
        QCOMPARE(QDir(drive.data(QString())).entryList({QStringLiteral("*.lck")}, QDir::Hidden | QDir::Files),
                 QStringList());
    }

    // A data folder whose file system refuses locks and where no lock file can be made: the insert writes
    // nothing and says why, naming the folder.
    void noLockAnywhereInsertsNothing()
    {
        testing::TestDrive drive;
        cardtest::openArchive();
        cardtest::addNames({QStringLiteral("Rossi Mario")});
        const QByteArray dat = drive.bytes(cardtest::Dat), tot = drive.bytes(Tot), srt = drive.bytes(cardtest::Srt);
        platform::RecordChannels::closeAll();
        const QString folder = QFileInfo(drive.data(Tot)).absolutePath();
        testing::SecondCopy b(testing::withoutLocks(QStringLiteral("ENOLCK"), folder));
        QVERIFY(b.started());
        const QString said = b.run(QStringLiteral("insert|Bianchi|1|"));
        QCOMPARE(said, QStringLiteral("fail 0 ") + platform::noLocksMessage(drive.data(Tot)).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        QVERIFY2(said.contains(QDir::toNativeSeparators(folder)), qPrintable(said));
        QCOMPARE(drive.bytes(cardtest::Dat), dat);
        QCOMPARE(drive.bytes(Tot), tot);
        QCOMPARE(drive.bytes(cardtest::Srt), srt);
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--copy-b") == 0)
        return runCopyB(argc, argv);
    QApplication app(argc, argv);
    TestSharedInserts test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharedinserts.moc"
