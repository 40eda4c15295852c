// An import beside a second copy of the program on the same data folder (copy B: this program started again
// with "--copy-b", which imports, inserts and deletes archives on its own channels as it is told on its
// standard input). An insert of one copy gets its turn between two batches of the other's import, not after
// the import; an import that another copy's deletion stops says once why and how many cards went in.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QTest>

#include <cstring>
#include <iostream>
#include <string>

#include "../store/StoreFixtures.h"
#include "CardFixtures.h"
#include "cards/CardEditing.h"
#include "exchange/CardImport.h"
#include "platform/Paths.h"
#include "platform/RecordChannels.h"
#include "store/ArchiveMaintenance.h"
#include "store/ArchiveStore.h"
#include "support/SecondCopy.h"
#include "support/TestSupport.h"

using namespace store;
using cardtest::stored;
using cardtest::Tot;

namespace {

CardRecord cardNamed(const QString& name)
{
    CardRecord c = CardRecord::blank();
    c.Field[0].set(name);
    return c;
}

CardExtraRecord extraFor()
{
    CardExtraRecord e = CardExtraRecord::blank(CardExtraRecord::Written);
    e.SendByMail.set(u"0");
    return e;
}

exchange::ImportRequest importOf(const QString& path)
{
    exchange::ImportRequest request;
    request.path = path;
    request.lines = true;
    request.recordLength = 60;
    request.map[1] = {QString(), 1, 20};
    return request;
}

// A file of `lines` lines "Importata 00001" ...
QByteArray importLines(int lines)
{
    QByteArray text;
    for (int i = 1; i <= lines; ++i)
        text += QStringLiteral("Importata %1\r\n").arg(i, 5, 10, QLatin1Char('0')).toLatin1();
    return text;
}

// ---- Copy B: commands read from standard input, one a line, the words parted by "|"; each answered with
// "ok" or "fail" and what it found:
//   import|FILE        imports the lines of FILE into archive 001; answers with the cards stored
//   deletearchive|N    deletes archive N from the directory, as the main window does
//   testimport|FILE    runs the import's "Test" of FILE; answers with the cards listed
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
        bool ok = false;
        QString said;
        if (w.value(0) == QLatin1String("import")) {
            const auto out = exchange::RunImport(importOf(w.value(1)));
            ok = out.result == exchange::ImportOutcome::Result::Done;
            said = QString::number(out.built);
        } else if (w.value(0) == QLatin1String("testimport")) {
            exchange::ImportRequest request = importOf(w.value(1));
            request.test = true;
            const auto out = exchange::RunImport(request);
            platform::RecordChannels::close(ImportTestChannel);
            ok = out.result == exchange::ImportOutcome::Result::Done;
            said = QString::number(out.built);
        } else if (w.value(0) == QLatin1String("deletearchive")) {
            OpenDirectory();
            ok = DeleteArchive(w.value(1).toInt()).done;
        } else {
            said = QStringLiteral("unknown command");
        }
        std::cout << (ok ? "ok " : "fail ") << said.toStdString() << std::endl;
    }
    platform::RecordChannels::closeAll();
    return 0;
}

using CopyB = testing::SecondCopy;

}  // namespace

class TestSharedImport : public QObject {
    Q_OBJECT

private slots:
    // B imports many lines; once its first batch is in, A inserts a few cards, a moment apart. Each goes
    // in between two of B's batches, a few batches after the count it found when it began (the batch under way,
    // and one or two more where the waiting copy does not run at once on a busy computer: a batch takes a few
    // milliseconds): its record lies among the imported ones, never after the last of them.
    void insertBesideAnImportGetsItsTurn()
    {
        testing::TestDrive drive;
        cardtest::openArchive();
        constexpr int Lines = 30000, Inserts = 4, Batch = 256;
        drive.write(QStringLiteral("elenco.txt"), importLines(Lines));
        CopyB b;
        QVERIFY(b.started());
        b.send(QStringLiteral("import|") + drive.data(QStringLiteral("elenco.txt")));
        // Its first batch in: the header counts cards (looked at closely, as the import runs for a short while).
        QDeadlineTimer deadline(60000);
        while (stored<ArchiveHeader>(drive, Tot, 1).CardCount == 0 && !deadline.hasExpired()) {
            QCoreApplication::processEvents();  // the command goes out to B
            QThread::usleep(200);
        }
        QVERIFY(stored<ArchiveHeader>(drive, Tot, 1).CardCount > 0);

        int found[Inserts];  // the count each insert found as it began
        for (int i = 0; i < Inserts; ++i) {
            found[i] = stored<ArchiveHeader>(drive, Tot, 1).CardCount;
            CardRecord card = cardNamed(QStringLiteral("Inserita da A %1").arg(i));
            QVERIFY(cards::InsertCard(card, extraFor()).ok);
            QThread::msleep(10);  // as a user types the next card: the import goes on meanwhile
        }
        QCOMPARE(b.answer(), QStringLiteral("ok %1").arg(Lines));

        const QByteArray dat = drive.bytes(cardtest::Dat);
        QCOMPARE(int(stored<ArchiveHeader>(drive, Tot, 1).CardCount), Lines + Inserts);
        for (int r = 1; r <= Lines + Inserts; ++r) {
            const QString name = cardtest::recordIn<CardRecord>(dat, r).Field[0].text().trimmed();
            if (!name.startsWith(QLatin1String("Inserita da A ")))
                continue;
            const int i = name.mid(14).toInt();
            QVERIFY2(r <= found[i] + 6 * Batch + 1,
                     qPrintable(QStringLiteral("%1 is record %2: it found %3 cards and waited for more than six "
                                               "batches of the import")
                                    .arg(name)
                                    .arg(r)
                                    .arg(found[i])));
        }
    }

    // B deletes the archive A imports into, after three batches: the import stops, and its one message says
    // why and that 768 cards were stored, the rest of the file not; never that nothing was written.
    void importIntoAnArchiveAnotherCopyDeleted()
    {
        testing::TestDrive drive;
        testing::makeDirectory({1, 2}, 3);
        QVERIFY(OpenArchiveList());
        testing::makeCurrent(2);
        drive.write(QStringLiteral("elenco.txt"), importLines(2000));
        CopyB b;
        QVERIFY(b.started());
        int read = 0;
        QString deleted;
        const auto out = exchange::RunImport(importOf(drive.data(QStringLiteral("elenco.txt"))), [&](QByteArrayView) {
            if (++read == 800)  // three batches of 256 stored
                deleted = b.run(QStringLiteral("deletearchive|2"));
        });
        QCOMPARE(deleted, QStringLiteral("ok"));
        QCOMPARE(out.result, exchange::ImportOutcome::Result::Refused);
        QCOMPARE(out.built, 768);
        QVERIFY2(out.message.contains(QStringLiteral("durante l'importazione")) &&
                     out.message.contains(QStringLiteral("sono state importate 768 schede; le altre righe del file "
                                                         "non sono state importate")),
                 qPrintable(out.message));
        QVERIFY2(!out.message.contains(QStringLiteral("nulla è stato scritto")) &&
                     !out.message.contains(QStringLiteral("non è stata eseguita")),
                 qPrintable(out.message));
    }

    // A's "Test" lists from its test file while B runs a "Test" of its own: each copy's list holds its own
    // cards, and neither test writes into the shared data folder.
    void testsOfTwoCopiesKeepTheirOwnLists()
    {
        testing::TestDrive drive;
        testing::makeDirectory({1}, 2);
        QVERIFY(OpenArchiveList());
        testing::makeCurrent(1);
        drive.write(QStringLiteral("a.txt"), QByteArray("Alfa uno\r\nAlfa due\r\n"));
        drive.write(QStringLiteral("b.txt"), QByteArray("Beta uno\r\nBeta due\r\nBeta tre\r\n"));
        const QStringList before = QDir(platform::Paths::dataFolder()).entryList(QDir::Files | QDir::Hidden);
        exchange::ImportRequest request = importOf(drive.data(QStringLiteral("a.txt")));
        request.test = true;
        const auto out = exchange::RunImport(request);
        QCOMPARE(out.result, exchange::ImportOutcome::Result::Done);
        QCOMPARE(out.built, 2);
        {
            CopyB b;
            QVERIFY(b.started());
            QCOMPARE(b.run(QStringLiteral("testimport|") + drive.data(QStringLiteral("b.txt"))), QStringLiteral("ok 3"));
        }
        // What A's list reads now, as the list window does.
        platform::RecordChannels::dropBuffers();
        const auto listed = platform::getRecords<CardRecord>(ImportTestChannel, 1, 2);
        QCOMPARE(listed.size(), size_t(2));
        QVERIFY(listed[0].Field[0].text().startsWith(QStringLiteral("Alfa uno")));
        QVERIFY(listed[1].Field[0].text().startsWith(QStringLiteral("Alfa due")));
        platform::RecordChannels::close(ImportTestChannel);
        QCOMPARE(QDir(platform::Paths::dataFolder()).entryList(QDir::Files | QDir::Hidden), before);
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--copy-b") == 0)
        return runCopyB(argc, argv);
    QApplication app(argc, argv);
    TestSharedImport test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharedimport.moc"
