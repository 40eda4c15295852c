// The diskette stream: its blocks byte for byte, the volume limits, the prompts (Cancel, a diskette that is
// not ready, the previous one left in the drive), files that cannot travel, and its restore: byte for byte,
// an older stream, names that are skipped, and every failure leaving the data folder as it was.
#include <QPointer>
#include <QRadioButton>
#include <QTest>

#include "ExchangeFixtures.h"
#include "exchange/BackupCopies.h"
#include "exchange/ExchangeWindows.h"
#include "exchange/Restore.h"
#include "exchange/zefabak.h"
#include "exchange/zefarip.h"
#include "platform/RecordChannels.h"

using platform::Answer;
using platform::Icon;
using platform::MessageScript::answer;
using namespace extest;

namespace {

const QString Prompt1 = QStringLiteral("Inserire il dischetto numero 1 nell'unità floppy A:");
const QString Prompt2 = QStringLiteral("Inserire il dischetto numero 2 nell'unità floppy A:");
constexpr qsizetype Volume = qsizetype(2801) * 512;

// Runs "Copia" or "Ripristina" with the diskettes, OK at each of `oks` prompts.
void run(QWidget* w, int oks)
{
    answer(Answer::Yes);
    for (int i = 0; i < oks; ++i)
        answer(Answer::Ok);
    testing::clickCopi(w, 1);
}

// The restore window run on the diskettes: its boxes after the question.
QList<platform::ShownMessage> restoreDiskettes(const QList<Answer>& answers)
{
    auto* w = openWindow<zefarip>("zefarip");
    if (!w)
        return {};
    answer(Answer::Yes);
    for (Answer a : answers)
        answer(a);
    testing::clickCopi(w, 1);
    auto shown = platform::MessageScript::take();
    testing::clickCopi(w, 0);
    shown.removeFirst();
    return shown;
}

}  // namespace

class TestDiskettes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { exchange::registerWindows(); }

    // Files of 0, 512, 513 and 1025 bytes: 0, 1, 2 and 3 data blocks, the last one padded with blanks, each
    // file closed by its length; they come back with their own lengths.
    void streamLayout()
    {
        testing::TestDrive drive;
        Diskettes disks;
        const QList<QPair<QString, QByteArray>> files = {{"brv001.a", {}},
                                                         {"brv001.b", content(512, 1)},
                                                         {"brv001.c", content(513, 2)},
                                                         {"brv001.d", content(1025, 3)}};
        QStringList names;
        QByteArray expected;
        for (const auto& [name, bytes] : files) {
            drive.write(name, bytes);
            names << name;
            expected += framed(name.toLatin1(), bytes);
        }
        expected += endOfBackup();
        answer(Answer::Ok);
        const auto outcome = exchange::BackupToDiskettes(names, platform::Paths::dataFolder(), {});
        QVERIFY(outcome.failed.isEmpty() && !outcome.cancelled && outcome.failure.isEmpty());
        QCOMPARE(disks.prompts(), QList<int>({1}));
        QCOMPARE(disks.bytes(1), expected);
        QCOMPARE(disks.bytes(1).mid(512 * 7 + 1, 511), testing::field("", 511));  // the pad of 513 bytes
        QCOMPARE(disks.bytes(1).mid(512 * 8, 512), endOfFile(513));

        for (const QString& n : names)
            drive.write(n, "changed since the backup");
        answer(Answer::Ok);
        const auto restored = exchange::RestoreFromDiskettes({}, {});
        QCOMPARE(int(restored.result), int(exchange::RestoreOutcome::Result::Restored));
        for (const auto& [name, bytes] : files)
            QCOMPARE(drive.bytes(name), bytes);
    }

    // 2801 blocks fit one diskette; the 2802nd goes to record 1 of the second.
    void volumeLimits_data()
    {
        QTest::addColumn<int>("dataBlocks");
        QTest::addColumn<QList<int>>("volumeBlocks");
        QTest::newRow("2801 blocks") << 2798 << QList<int>{2801};
        QTest::newRow("2802 blocks") << 2799 << QList<int>{2801, 1};
    }
    void volumeLimits()
    {
        QFETCH(int, dataBlocks);
        QFETCH(QList<int>, volumeBlocks);
        testing::TestDrive drive;
        Diskettes disks;
        const QByteArray bytes = content(qsizetype(dataBlocks) * 512, 5);
        drive.write("brivola1.pdf", bytes);
        for (int i = 0; i < volumeBlocks.size(); ++i)
            answer(Answer::Ok);
        const auto outcome = exchange::BackupToDiskettes({"brivola1.pdf"}, platform::Paths::dataFolder(), {});
        QVERIFY(outcome.failure.isEmpty() && !outcome.cancelled);
        QList<int> written;
        for (int n = 1; n <= volumeBlocks.size(); ++n)
            written << int(disks.bytes(n).size() / 512);
        QCOMPARE(written, volumeBlocks);
        QCOMPARE(disks.stream(int(volumeBlocks.size())), framed("brivola1.pdf", bytes) + endOfBackup());

        drive.write("brivola1.pdf", "x");
        for (int i = 0; i < volumeBlocks.size(); ++i)
            answer(Answer::Ok);
        QCOMPARE(int(exchange::RestoreFromDiskettes({}, {}).result), int(exchange::RestoreOutcome::Result::Restored));
        QCOMPARE(drive.bytes("brivola1.pdf"), bytes);
    }

    void cancelAtTheFirstDiskette()
    {
        testing::TestDrive drive;
        openArchive(1);
        Diskettes disks;
        writeFile(disks.volume(1), "an older backup");
        DriveTable::set("A=" + disks.folder(1));
        auto* w = openWindow<zefabak>("zefabak");
        answer(Answer::Yes);
        answer(Answer::Cancel);
        testing::clickCopi(w, 1);
        const auto shown = platform::MessageScript::take();
        QCOMPARE(texts(shown), QStringList({"Sei proprio sicuro?", Prompt1, "Copia interrotta"}));
        QCOMPARE(shown[1].buttons, platform::Buttons::OkCancel);
        QCOMPARE(shown[1].icon, Icon::Question);
        QCOMPARE(shown[1].title, QStringLiteral("Copie di backup"));
        QCOMPARE(shown[2].icon, Icon::Exclamation);
        QCOMPARE(disks.bytes(1), QByteArray("an older backup"));
    }

    // Another window of the program becoming active while the copy runs (here at the prompt for the first
    // diskette) closes the window only once the copy has ended: the stream is whole, the end is said, and the
    // archive's files are open again.
    void deactivatedWhileTheCopyRuns()
    {
        testing::TestDrive drive;
        openArchive(1);
        Diskettes disks;
        QPointer<zefabak> w = openWindow<zefabak>("zefabak");
        QVERIFY(w);
        platform::Form other(QStringLiteral("altra"));
        other.setAttribute(Qt::WA_DeleteOnClose, false);
        bool otherActive = false, stillThere = false;
        disks.atPrompt = [&](int) {
            other.show();
            other.activateWindow();
            otherActive = QTest::qWaitForWindowActive(&other);
            stillThere = w && w->isVisible();
        };
        run(w, 1);
        QVERIFY(otherActive && stillThere);
        QCOMPARE(texts(platform::MessageScript::take()), QStringList({"Sei proprio sicuro?", Prompt1, "Copia terminata"}));
        QVERIFY(disks.bytes(1).endsWith(endOfBackup()));
        QTRY_VERIFY(!w || !w->isVisible());
        QVERIFY(platform::RecordChannels::isOpen(CardChannel));
    }

    // An empty drive is refused and asked for again; so is the first diskette left in the drive when the
    // second is asked for.
    void refusedDiskettes()
    {
        testing::TestDrive drive;
        openArchive(1);
        drive.write("brivola1.pdf", content(Volume, 9));
        Diskettes disks;
        disks.keepAt(1);
        disks.keepAt(2);
        auto* w = openWindow<zefabak>("zefabak");
        run(w, 6);  // the two refusals take an OK each
        const auto shown = platform::MessageScript::take();
        QCOMPARE(texts(shown),
                 QStringList({"Sei proprio sicuro?", Prompt1, "Il dischetto non è formattato oppure non è vuoto",
                              Prompt1, Prompt2,
                              "Nell'unità floppy A: c'è ancora il dischetto numero 1. Inserire il dischetto numero 2.",
                              Prompt2, "Copia terminata"}));
        QCOMPARE(shown[2].icon, Icon::Critical);
        QCOMPARE(shown[5].icon, Icon::Critical);
        QCOMPARE(disks.bytes(1).size(), Volume);
        QVERIFY(disks.stream(2).startsWith(header("brivola1.pdf")));
        QVERIFY(disks.stream(2).endsWith(endOfBackup()));
    }

    // A file with a block that begins like a marker, and a name the stream cannot carry, stay out of it and
    // are reported with the count; the others travel.
    void filesThatCannotTravel()
    {
        testing::TestDrive drive;
        Diskettes disks;
        drive.write("brv001.mrk", content(512, 1) + "**$$$ nel mezzo" + content(100, 2));
        drive.write("brv001.ok", "fine");
        drive.write(QStringLiteral("brv001.€x"), "euro");  // Windows-1252 holds it
        const QString unfit = QStringLiteral("brv001.ł");   // it does not
        drive.write(unfit, "l");
        answer(Answer::Ok);
        const auto outcome = exchange::BackupToDiskettes({"brv001.mrk", "brv001.ok", QStringLiteral("brv001.€x"), unfit},
                                                         platform::Paths::dataFolder(), {});
        QCOMPARE(outcome.failed.size(), 2);
        QVERIFY(outcome.failed[0].startsWith("brv001.mrk: contiene un blocco"));
        QVERIFY(outcome.failed[1].startsWith(unfit + ": nome non registrabile"));
        QCOMPARE(disks.bytes(1), framed("brv001.ok", "fine") + framed("brv001.\x80x", "euro") + endOfBackup());

        // The window says so in a critical box, never with the success text.
        openArchive(1);
        auto* w = openWindow<zefabak>("zefabak");
        run(w, 1);
        const auto shown = platform::MessageScript::take();
        QVERIFY2(shown.last().text.startsWith("Copia non riuscita: 2 file su 12 non sono stati copiati."),
                 qPrintable(shown.last().text));
        QCOMPARE(shown.last().icon, Icon::Critical);
    }

    // The data folder through both windows on three diskettes, then changed, then restored: every file of
    // the backup comes back byte for byte, a longer file is cut to its copy, other files stay.
    void restoreByteForByte()
    {
        testing::TestDrive drive;
        openArchive(5);
        addCard({{"Rossi Mario", "Milano"}});
        addCard({{"Bianchi Anna", "Torino"}});
        drive.write("brivola1.pdf", content(Volume + 4000, 7));
        drive.write("brv001.005", "notes");
        Diskettes disks;
        auto* backup = openWindow<zefabak>("zefabak");
        run(backup, 2);
        QCOMPARE(platform::MessageScript::take().last().text, QStringLiteral("Copia terminata"));
        QCOMPARE(disks.prompts(), QList<int>({1, 2}));
        testing::clickCopi(backup, 0);
        const auto before = snapshot(platform::Paths::dataFolder());

        drive.write("brivola1.pdf", content(Volume + 9000, 8));
        drive.write("BRV005.DAT", "a namesake in capitals");
        QFile::remove(drive.data("brv005.dat"));
        QFile::remove(drive.data("brv001.005"));
        drive.write("brv005.new", "made after the backup");
        DriveTable::set("A=" + disks.folder(9));
        const auto shown = restoreDiskettes({Answer::Ok, Answer::Ok});
        QCOMPARE(texts(shown), QStringList({Prompt1, Prompt2, "Ripristino terminato"}));
        QCOMPARE(shown[0].title, QStringLiteral("Ripristino copie di backup"));
        QCOMPARE(shown[2].icon, Icon::Information);
        QCOMPARE(shown[2].title, QStringLiteral("Ripristino copie di backup"));
        auto after = snapshot(platform::Paths::dataFolder());
        QCOMPARE(after.take("brv005.new"), QByteArray("made after the backup"));
        QCOMPARE(after, before);
    }

    // A stream of an earlier version: its end-of-file blocks are blank, the file keeps its padded blocks.
    void olderStream()
    {
        testing::TestDrive drive;
        openArchive(1);
        Diskettes disks;
        disks.writeStream(framed("brv001.cat", "abc", false) + endOfBackup());
        const auto shown = restoreDiskettes({Answer::Ok});
        QCOMPARE(shown.last().text, QStringLiteral("Ripristino terminato"));
        QCOMPARE(drive.bytes("brv001.cat"), testing::field("abc", 512));
    }

    // The volume on the diskette is read only as the plain file it is: a link to a stream elsewhere on the
    // computer is said and not followed, and the prompt comes again.
    void volumeThatIsALink()
    {
        testing::TestDrive drive;
        openArchive(1);
        Diskettes disks;
        const QString elsewhere = drive.root() + QStringLiteral("/flusso.bak");
        writeFile(elsewhere, framed("brv001.cat", "from a link") + endOfBackup());
        QVERIFY(QFile::link(elsewhere, disks.volume(1)));
        const auto before = snapshot(platform::Paths::dataFolder());
        const auto shown = restoreDiskettes({Answer::Ok, Answer::Cancel});
        QCOMPARE(texts(shown), QStringList({Prompt1,
                                            "Sul dischetto il file brivola.bak non è un file ordinario (è un "
                                            "collegamento, una cartella o un dispositivo) e non viene letto.",
                                            Prompt1, "Ripristino interrotto"}));
        QCOMPARE(shown[1].icon, Icon::Critical);
        QCOMPARE(snapshot(platform::Paths::dataFolder()), before);
    }

    // Names with a folder or a drive in them, and names of no file of the program, are skipped and said.
    void namesThatAreSkipped()
    {
        testing::TestDrive drive;
        openArchive(1);
        Diskettes disks;
        disks.writeStream(framed("..\\brvfuori", "1") + framed("brv/sotto", "2") + framed("c:brvc", "3") +
                          framed("appunti.txt", "4") + framed("brv001.cat", "5") + framed("..", "6") +
                          endOfBackup());
        auto before = snapshot(drive.root());
        const auto shown = restoreDiskettes({Answer::Ok});
        QCOMPARE(shown.last().icon, Icon::Exclamation);
        QCOMPARE(shown.last().text, QStringLiteral("Ripristino terminato\n\nNon sono stati ripristinati 5 file dai "
                                                   "nomi non validi:\n..\\brvfuori\nbrv/sotto\nc:brvc\nappunti.txt\n.."));
        auto after = snapshot(drive.root());
        QCOMPARE(after.take("redazu/brvsch/brv001.cat"), QByteArray("5"));
        before.remove("redazu/brvsch/brv001.cat");
        QCOMPARE(after, before);
    }

    // Every failure of a diskette restore leaves the data folder as it was.
    void failuresLeaveTheDataFolder_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<int>("keep");  // the diskette left in the drive at its prompt, 0 none
        QTest::addColumn<QString>("message");
        const QByteArray big = framed("brivola1.pdf", content(Volume, 4));
        const QByteArray two = big + framed("brvsch.tot", "new directory") + endOfBackup();
        QTest::newRow("cancel at diskette 2") << two << QList<Answer>{Answer::Ok, Answer::Cancel} << 0
                                              << "Ripristino interrotto";
        QTest::newRow("a short diskette") << big.left(2000 * 512) << QList<Answer>{Answer::Ok} << 0
                                          << "Ripristino non eseguito: Il dischetto numero 1 è incompleto";
        QTest::newRow("no end of backup") << framed("brvsch.tot", "new") << QList<Answer>{Answer::Ok} << 0
                                          << "Ripristino non eseguito: Il dischetto numero 1 è incompleto";
        QTest::newRow("a file shorter than its length")
            << header("brvsch.tot") + block("x") + endOfFile(600) + endOfBackup() << QList<Answer>{Answer::Ok} << 0
            << "Ripristino non eseguito: la copia di backup è danneggiata: il file brvsch.tot non è completo";
        QTest::newRow("a file without its end") << header("brvsch.tot") + block("x") + header("brvsch.tt2") +
                                                       endOfFile(0) + endOfBackup()
                                                << QList<Answer>{Answer::Ok} << 0
                                                << "Ripristino non eseguito: la copia di backup è danneggiata";
        QTest::newRow("data outside a file") << block("x") + endOfBackup() << QList<Answer>{Answer::Ok} << 0
                                             << "Ripristino non eseguito: la copia di backup è danneggiata: dati";
        QTest::newRow("a damaged end of file") << header("brvsch.tot") + block("**$$$12a") + endOfBackup()
                                               << QList<Answer>{Answer::Ok} << 0
                                               << "Ripristino non eseguito: la copia di backup è danneggiata";
        QTest::newRow("the first diskette left in") << two << QList<Answer>{Answer::Ok, Answer::Ok, Answer::Cancel} << 2
                                                    << "Ripristino interrotto";
    }
    void failuresLeaveTheDataFolder()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QList<Answer>, answers);
        QFETCH(int, keep);
        QFETCH(QString, message);
        testing::TestDrive drive;
        openArchive(1);
        addCard({{"Rossi"}});
        drive.write("brivola1.pdf", "the help as it is");
        Diskettes disks;
        disks.writeStream(stream);
        if (keep)
            disks.keepAt(keep);
        const auto before = snapshot(platform::Paths::dataFolder());
        const auto shown = restoreDiskettes(answers);
        QVERIFY2(shown.last().text.startsWith(message), qPrintable(shown.last().text));
        QCOMPARE(shown.last().icon, message == "Ripristino interrotto" ? Icon::Information : Icon::Critical);
        if (keep)
            QVERIFY(texts(shown).contains(
                "Nell'unità floppy A: c'è ancora il dischetto numero 1. Inserire il dischetto numero 2."));
        QCOMPARE(snapshot(platform::Paths::dataFolder()), before);
        QVERIFY(QDir(platform::Paths::programFolder()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot) ==
                QStringList({"brvsch"}));  // no staging folder left behind
    }
};

QTEST_MAIN(TestDiskettes)
#include "tst_diskettes.moc"
