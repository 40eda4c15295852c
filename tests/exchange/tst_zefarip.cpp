// The restore window from a folder and from the internal backup folder: what is taken, namesakes in another
// letter case, read-only arrivals, the refusals, a source that vanishes and a swap that fails (the data
// folder unchanged), and the archive opened again as the restored directory says.
#include <QGroupBox>
#include <QPointer>
#include <QTest>

#include <sys/stat.h>

#include "ExchangeFixtures.h"
#include "agenda/AgendaWindows.h"
#include "exchange/ExchangeWindows.h"
#include "exchange/Restore.h"
#include "exchange/zefarip.h"
#include "platform/RecordChannels.h"
#include "store/CurrentArchive.h"

using platform::Answer;
using platform::Icon;
using platform::MessageScript::answer;
using namespace extest;

namespace {

const QString Title = QStringLiteral("Ripristino copie di backup");

// A backup of the data folder as it is now, in a folder below the drive.
QString backupFolder(const testing::TestDrive& drive, const QString& name)
{
    const QString folder = drive.root() + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    const QString data = platform::Paths::dataFolder();
    for (const QString& f : QDir(data).entryList(QDir::Files))
        QFile::copy(data + f, folder + QLatin1Char('/') + f);
    return folder;
}

// Restores from a folder of drive c: through the window and closes it; the boxes after the question.
QList<platform::ShownMessage> restoreFrom(const QString& folder)
{
    auto* w = openWindow<zefarip>("zefarip");
    if (!w)
        return {};
    pickFolder(w, {folder});
    runCopy(w);
    auto shown = platform::MessageScript::take();
    testing::clickCopi(w, 0);
    if (!shown.isEmpty())
        shown.removeFirst();
    return shown;
}

}  // namespace

class TestZefarip : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        exchange::registerWindows();
        agenda::registerWindows();
    }

    void restoresFromAFolder()
    {
        testing::TestDrive drive;
        openArchive(1);
        addCard({{"Rossi Mario"}});
        const QString source = backupFolder(drive, "Penna");
        writeFile(source + "/BRIVOLA.BAK", "taken too");
        writeFile(source + "/appunti.txt", "not a file of the program");
        QVERIFY(QDir(source).mkpath("brvcartella"));
        writeFile(source + "/brivola.ro", "read-only");
        QVERIFY(QFile::setPermissions(source + "/brivola.ro", QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        const QByteArray card = drive.bytes("brv001.dat");

        // Since the backup: a card more, the category file under a name in capitals.
        addCard({{"Bianchi Anna"}});
        QVERIFY(QFile::rename(drive.data("brv001.cat"), platform::Paths::dataFolder() + "BRV001.CAT"));
        auto* w = openWindow<zefarip>("zefarip");
        QCOMPARE(w->windowTitle(), Title);
        QCOMPARE(option(w, "copia", 4)->text(), QStringLiteral("Ripristina da CD-ROM"));
        choose(option(w, "copia", 4));
        QCOMPARE(w->findChild<QGroupBox*>("pan")->title(), QStringLiteral("Selezione unità CD-ROM"));
        openFolder(w, "Penna");
        testing::clickCopi(w, 3);
        runCopy(w);
        const auto shown = platform::MessageScript::take();
        QCOMPARE(texts(shown), QStringList({"Sei proprio sicuro?", "Copia terminata"}));
        QCOMPARE(shown[0].title, Title);
        QCOMPARE(shown[1].title, Title);
        QCOMPARE(shown[1].icon, Icon::Exclamation);
        const QStringList lines = listLines(w);
        QCOMPARE(lines.first(), QStringLiteral("Verifica files da copiare"));
        QVERIFY(lines.contains("Copio il file BRIVOLA.BAK"));
        QVERIFY(!lines.contains("Copio il file appunti.txt"));

        const QString data = platform::Paths::dataFolder();
        QCOMPARE(readFile(data + "BRIVOLA.BAK"), QByteArray("taken too"));
        QVERIFY(!QFile::exists(data + "appunti.txt") && !QFile::exists(data + "brvcartella"));
        QVERIFY(QFileInfo(data + "brivola.ro").permissions() & QFileDevice::WriteOwner);
        QVERIFY(!QFile::exists(data + "BRV001.CAT"));  // its namesake replaced it
        QCOMPARE(readFile(data + "brv001.cat"), readFile(source + "/brv001.cat"));
        QCOMPARE(drive.bytes("brv001.dat"), card);

        // Leaving the window: the restored cards are the current archive's.
        testing::clickCopi(w, 0);
        QVERIFY(platform::RecordChannels::isOpen(CardChannel));
        QCOMPARE(platform::getRecord<ArchiveHeader>(HeaderChannel, 1).CardCount, std::int16_t(1));
    }

    void internalFolderAndRefusals()
    {
        testing::TestDrive drive;
        openArchive(1);
        const auto before = snapshot(platform::Paths::dataFolder());
        auto* w = openWindow<zefarip>("zefarip");

        // The internal backup folder missing: it is made, empty.
        choose(option(w, "copia", 2));
        runCopy(w);
        auto shown = platform::MessageScript::take();
        QCOMPARE(texts(shown), QStringList({"Sei proprio sicuro?", "Nessun file da ripristinare"}));
        QCOMPARE(shown[1].title, QStringLiteral("Attenzione"));
        QCOMPARE(shown[1].icon, Icon::Critical);
        QCOMPARE(listLines(w), QStringList({"Verifica files da ripristinare"}));
        QVERIFY(QFileInfo(drive.data("brvaz0.bak")).isDir());

        // The data folder itself is no source.
        pickFolder(w, {"redazu", "brvsch"});
        runCopy(w);
        shown = platform::MessageScript::take();
        QVERIFY(shown.last().text.startsWith("Non si può ripristinare dalla cartella dei dati"));
        QCOMPARE(snapshot(platform::Paths::dataFolder()), before);

        // From the internal backup folder, once it holds a backup.
        writeFile(drive.data("brvaz0.bak") + "/brv001.cat", "from the internal folder");
        choose(option(w, "copia", 2));
        runCopy(w);
        shown = platform::MessageScript::take();
        QCOMPARE(texts(shown), QStringList({"Sei proprio sicuro?", "Ripristino terminato"}));
        QCOMPARE(shown[1].icon, Icon::Information);
        QCOMPARE(drive.bytes("brv001.cat"), QByteArray("from the internal folder"));
    }

    // A file that goes while the restore reads the source: nothing of the data folder changes.
    void vanishingSource()
    {
        testing::TestDrive drive;
        openArchive(1);
        const QString source = backupFolder(drive, "copia");
        writeFile(source + "/brv001.cat", "newer");
        const auto before = snapshot(platform::Paths::dataFolder());
        bool swapped = false;
        const auto outcome = exchange::RestoreFromFolder(
            source, true,
            [&](const QString& name) {
                if (name == "brv001.cat")
                    QFile::remove(source + "/brvsch.tot");
            },
            [&] { swapped = true; });
        QCOMPARE(int(outcome.result), int(exchange::RestoreOutcome::Result::Failed));
        QCOMPARE(outcome.failed, QStringList({"brvsch.tot: file o cartella inesistente"}));
        QVERIFY(!swapped);
        QCOMPARE(snapshot(platform::Paths::dataFolder()), before);
    }

    // A copy that lacks some of an archive's record files is refused whole, naming them.
    void archiveWithoutAllItsRecordFiles_data()
    {
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("named");
        QTest::newRow("header and sort index") << QStringList{"brv001.tot", "brv001.srt"} << "brv001.tot";
        QTest::newRow("header and extra file") << QStringList{"brv001.tot", "brv001.dte"} << "brv001.tot";
    }
    void archiveWithoutAllItsRecordFiles()
    {
        QFETCH(QStringList, removed);
        QFETCH(QString, named);
        testing::TestDrive drive;
        openArchive(1);
        addCard({{"Rossi Mario"}});
        const QString source = backupFolder(drive, "copia");
        for (const QString& f : removed)
            QVERIFY(QFile::remove(source + "/" + f));
        QVERIFY(QFile::rename(source + "/brv001.dat", source + "/BRV001.DAT"));  // any letter case counts
        addCard({{"Bianchi Anna"}});
        const auto before = snapshot(platform::Paths::dataFolder());
        const auto shown = restoreFrom("copia");
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Ripristino non eseguito: la copia di backup non è completa, mancano i "
                                               "file %1.\n\nI file della cartella dei dati non sono stati modificati.")
                                    .arg(named));
        QCOMPARE(shown[0].icon, Icon::Critical);
        QCOMPARE(shown[0].title, Title);
        QCOMPARE(snapshot(platform::Paths::dataFolder()), before);
    }

    // A copy without an archive's ".dte" (made before it existed) or ".srt": the archive's ".tot" and ".dat"
    // are restored, the old ".dte" or ".srt" (any letter case) leaves in the same swap, and the opening builds
    // it again for the restored cards, the index in record order to be sorted at its first use. A swap that
    // fails puts the old files back with everything else.
    void archiveWithoutFilesTheOpeningBuilds_data()
    {
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<bool>("swapFails");
        QTest::newRow("extra file") << QStringList{"dte"} << false;
        QTest::newRow("sort index") << QStringList{"srt"} << false;
        QTest::newRow("both") << QStringList{"srt", "dte"} << false;
        QTest::newRow("swap fails") << QStringList{"srt", "dte"} << true;
    }
    void archiveWithoutFilesTheOpeningBuilds()
    {
        QFETCH(QStringList, removed);
        QFETCH(bool, swapFails);
        testing::TestDrive drive;
        openArchive(1);
        addCard({{"Rossi Mario"}});
        addCard({{"Bianchi Anna"}});
        auto header = platform::getRecord<ArchiveHeader>(HeaderChannel, 1);
        header.NeedsSort = 0;
        QVERIFY(platform::putRecord(HeaderChannel, 1, header));
        const QString source = backupFolder(drive, "copia");
        const QString data = platform::Paths::dataFolder();
        for (const QString& ext : removed)
            QVERIFY(QFile::remove(source + "/brv001." + ext));
        addCard({{"Verdi Luca"}});
        for (const QString& ext : removed)
            QVERIFY(QFile::rename(drive.data("brv001." + ext), data + "BRV001." + ext.toUpper()));
        if (swapFails)
            QVERIFY(QDir(data).mkdir("BRVSCH.TT2"));
        const auto before = snapshot(data);
        const auto shown = restoreFrom("copia");
        if (swapFails) {
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown[0].text.startsWith(QStringLiteral("Ripristino non eseguito")), qPrintable(shown[0].text));
            QCOMPARE(snapshot(data), before);
            return;
        }
        QCOMPARE(texts(shown), QStringList({"Copia terminata"}));
        for (const char* ext : {"tot", "dat", "srt", "dte"}) {
            if (removed.contains(QLatin1String(ext)))
                QVERIFY(!QFile::exists(data + "BRV001." + QString::fromLatin1(ext).toUpper()));
            else if (QLatin1String(ext) != QLatin1String("tot"))  // the opening may mark the header
                QCOMPARE(drive.bytes(QStringLiteral("brv001.") + ext), readFile(source + "/brv001." + ext));
        }
        QCOMPARE(platform::getRecord<ArchiveHeader>(HeaderChannel, 1).CardCount, std::int16_t(2));
        if (removed.contains("dte"))  // two cards restored: two filler records, every text blank and the marker 0
            QCOMPARE(drive.bytes("brv001.dte"), (testing::field("", 2385) + QByteArray(2, '\0')).repeated(2));
        if (removed.contains("srt")) {
            QCOMPARE(drive.bytes("brv001.srt"), testing::field("ROSSI MARIO", 60) + QByteArray("\1\0", 2) +
                                                    testing::field("BIANCHI ANNA", 60) + QByteArray("\2\0", 2));
            QCOMPARE(platform::getRecord<ArchiveHeader>(HeaderChannel, 1).NeedsSort, std::int16_t(1));
        } else {
            QCOMPARE(platform::getRecord<ArchiveHeader>(HeaderChannel, 1).NeedsSort, std::int16_t(0));
        }
        QVERIFY(platform::MessageScript::take().isEmpty());  // nothing said at the opening
    }

    // A swap that fails on its last file puts back every file it had already replaced.
    void failingSwap()
    {
        testing::TestDrive drive;
        openArchive(1);
        const QString source = backupFolder(drive, "copia");
        for (const QString& f : QDir(source).entryList(QDir::Files))
            writeFile(source + "/" + f, "restored " + f.toLatin1());
        QVERIFY(QDir(platform::Paths::dataFolder()).mkdir("BRVSCH.TT2"));
        const auto before = snapshot(platform::Paths::dataFolder());
        const auto shown = restoreFrom("copia");
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Ripristino non eseguito: nella cartella dei dati c'è una cartella di "
                                               "nome BRVSCH.TT2.\n\nI file della cartella dei dati non sono stati "
                                               "modificati."));
        QCOMPARE(shown[0].icon, Icon::Critical);
        QCOMPARE(snapshot(platform::Paths::dataFolder()), before);
        QVERIFY(platform::RecordChannels::isOpen(CardChannel));
    }

    // What the backup folder holds under a program's name without being a plain file there is never read: a
    // link to a file outside the folder (given as relative and absolute), a link to a file inside it, a pipe.
    // The rest is restored, and the box lists what was passed over; the data folder's own files of those names
    // stay as they were.
    void linksAndPipesInTheBackupAreNotRead()
    {
        testing::TestDrive drive;
        openArchive(1);
        addCard({{"Rossi Mario"}});
        const QString source = backupFolder(drive, "copia");
        writeFile(drive.root() + "/segreto.txt", "a file outside the backup");
        writeFile(source + "/brivola.txt", "restored");
        for (const auto& [link, target] : {std::pair{"brv001.chx", QString("../segreto.txt")},
                                           std::pair{"brivola.abs", drive.root() + "/segreto.txt"},
                                           std::pair{"brivola.rel", QString("brivola.txt")}}) {
            QFile::remove(source + "/" + link);
            QVERIFY(QFile::link(target, source + "/" + link));
        }
        QCOMPARE(::mkfifo(QFile::encodeName(source + "/brivola.fifo").constData(), 0600), 0);
        const QString data = platform::Paths::dataFolder();
        const QByteArray chx = readFile(data + "brv001.chx");
        addCard({{"Bianchi Anna"}});  // since the backup

        const auto shown = restoreFrom("copia");
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Copia terminata\n\nNon sono stati letti 4 elementi della cartella di "
                                               "backup che non sono file ordinari (collegamenti, dispositivi):\n"
                                               "brivola.abs\nbrivola.fifo\nbrivola.rel\nbrv001.chx"));
        QCOMPARE(shown[0].icon, Icon::Exclamation);
        QCOMPARE(readFile(data + "brivola.txt"), QByteArray("restored"));
        QCOMPARE(readFile(data + "brv001.chx"), chx);
        for (const char* name : {"brivola.abs", "brivola.rel", "brivola.fifo"})
            QVERIFY2(!QFileInfo::exists(data + name) && !QFileInfo(data + name).isSymLink(), name);
        QCOMPARE(readFile(data + "brv001.dat"), readFile(source + "/brv001.dat"));  // the rest restored
    }

    // The restored archive's notes documents are as the backup has them: one written since the backup for a
    // card the backup does not hold goes (any letter case), one the backup holds comes back as it was; the
    // notes of an archive the backup does not bring stay.
    void restoredArchiveHasTheNotesOfTheBackup()
    {
        testing::TestDrive drive;
        openArchive(1);
        addCard({{"Rossi Mario"}});
        writeFile(platform::Paths::dataFolder() + "brv001.001", "notes of Rossi");
        const QString source = backupFolder(drive, "copia");
        addCard({{"Bianchi Anna"}});
        addCard({{"Verdi Carlo"}});
        const QString data = platform::Paths::dataFolder();
        writeFile(data + "brv001.001", "notes of Rossi, changed");
        writeFile(data + "brv002.001", "notes of Bianchi");
        writeFile(data + "BRV003.001", "notes of Verdi");
        writeFile(data + "brv002.003", "notes of archive 003");

        QCOMPARE(texts(restoreFrom("copia")), QStringList({"Copia terminata"}));
        QCOMPARE(QDir(data).entryList({"brv00?.00?"}, QDir::Files), QStringList({"brv001.001", "brv002.003"}));
        QCOMPARE(readFile(data + "brv001.001"), QByteArray("notes of Rossi"));
        QCOMPARE(exchange::NotesDocumentsToTakeOut({"BRV001.TOT", "brv001.dat", "brv001.001", "brv005.cat"},
                                                   {"brv001.001", "Brv001.002", "brv009.001", "brv010.005", "brv001.tot"}),
                 QStringList({"brv009.001"}));
    }

    // A copy holding one name twice in another letter case (written where case counts): one file arrives,
    // the last in the copy's order, and nothing else of the data folder is lost.
    void namesakesInTheCopy()
    {
        testing::TestDrive drive;
        openArchive(1);
        const QString source = backupFolder(drive, "copia");
        writeFile(source + "/BRIVOLA.BAK", "first");
        writeFile(source + "/brivola.bak", "last");
        const auto shown = restoreFrom("copia");
        QCOMPARE(texts(shown), QStringList({"Copia terminata"}));
        const QString data = platform::Paths::dataFolder();
        QStringList arrived = QDir(data).entryList({"brivola.bak"}, QDir::Files);  // matched in any case
        QCOMPARE(arrived, QStringList({"brivola.bak"}));
        QCOMPARE(readFile(data + "brivola.bak"), QByteArray("last"));
        QCOMPARE(readFile(data + "brv001.cat"), readFile(source + "/brv001.cat"));
    }

    // The restored directory decides: the current archive under its restored name, or archive 001 when its
    // slot is free; the agenda and the archive's windows close before the files change.
    void archiveOpenedAsTheDirectorySays_data()
    {
        QTest::addColumn<bool>("slotFree");
        QTest::addColumn<QString>("stabili");
        QTest::newRow("renamed") << false << "005 Rinominato";
        QTest::newRow("slot free") << true << "001 Archivio 001";
    }
    void archiveOpenedAsTheDirectorySays()
    {
        QFETCH(bool, slotFree);
        QFETCH(QString, stabili);
        testing::TestDrive drive;
        openArchive(5);
        const ArchiveDefinition kept = platform::getRecord<ArchiveDefinition>(DirectoryChannel, 5);
        ArchiveDefinition changed = slotFree ? ArchiveDefinition::blank() : kept;
        if (!slotFree)
            changed.Name.set(u"Rinominato");
        platform::putRecord(DirectoryChannel, 5, changed);
        backupFolder(drive, "copia");
        platform::putRecord(DirectoryChannel, 5, kept);

        // The restore runs under the input block, which must not swallow the closes the program asks for.
        const QPointer<QWidget> agenda = openWindow<QWidget>("zefage");
        const QPointer<QWidget> exporter = openWindow<QWidget>("zefexp");
        QVERIFY(agenda && agenda->isVisible());
        QVERIFY(exporter && exporter->isVisible());
        auto* w = openWindow<zefarip>("zefarip");
        QVERIFY(w);
        pickFolder(w, {"copia"});
        runCopy(w);
        QCOMPARE(platform::MessageScript::take().last().text, QStringLiteral("Copia terminata"));
        QVERIFY(!agenda || !agenda->isVisible());
        QVERIFY(!exporter || !exporter->isVisible());
        QCOMPARE(store::CurrentArchive::instance().stabili().trimmed(), QStringLiteral("005 Archivio 005"));  // until it goes

        testing::clickCopi(w, 0);
        QCOMPARE(store::CurrentArchive::instance().stabili().trimmed(), stabili);
        QCOMPARE(platform::RecordChannels::path(HeaderChannel), drive.data("brv" + stabili.left(3) + ".tot"));
        QVERIFY(platform::RecordChannels::isOpen(DirectoryChannel));
    }
};

QTEST_MAIN(TestZefarip)
#include "tst_zefarip.moc"
