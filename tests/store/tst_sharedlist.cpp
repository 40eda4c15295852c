// The archive list on a data folder that two copies of the program share: this process (copy A) and a second
// process (copy B, this program started again with "--copy-b", which runs the commands it reads on its standard
// input). A duplication is held midway by a source file that is a pipe: it gives its bytes only when the test
// writes them, so that the other copy's work falls, every time, between the duplication's claim of its slot
// and the end of its copy.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "StoreFixtures.h"
#include "platform/Paths.h"
#include "platform/RecordChannels.h"
#include "store/ArchiveCreation.h"
#include "store/ArchiveHeading.h"
#include "store/ArchiveList.h"
#include "store/ArchiveMaintenance.h"
#include "store/ArchiveStore.h"
#include "store/ListDoor.h"
#include "support/CardAppend.h"
#include "support/SecondCopy.h"
#include "support/TestSupport.h"

using namespace store;

namespace {

CardRecord cardNamed(const QString& name)
{
    CardRecord c = CardRecord::blank();
    c.Field[0].set(name);
    return c;
}

bool appendCard(const QString& name)
{
    return testing::AppendCard(cardNamed(name), CardExtraRecord::blank(CardExtraRecord::Written)).has_value();
}

// ---- Copy B

// Opens the directory and makes archive 001 current.
void openFirst()
{
    OpenDirectory();
    testing::makeCurrent(1);
}

// Runs the commands read from standard input, one a line, the words parted by "|"; answers each with "ok" or
// "fail" and what it found:
//   duplicate|NAME   duplicates the current archive as NAME: its number, or the message / the file that failed
//   create|NAME      creates an archive and makes it current: its number
//   delete|N         deletes archive N from the directory; archive 001 is current again
//   insert|NAME      appends a card to the current archive
int runCopyB(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    platform::Paths::install();
    openFirst();
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList w = QString::fromStdString(line).split(QLatin1Char('|'));
        const QString command = w.value(0);
        bool ok = false;
        QString said;
        if (command == QLatin1String("duplicate")) {
            DuplicateRequest request;
            request.sourceNumber = CurrentArchive::instance().openNumber();
            const int n = ArchiveNumberValue(request.sourceNumber);
            request.definition = platform::getRecord<ArchiveDefinition>(DirectoryChannel, n);
            request.extension = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, n);
            request.name = w.value(1);
            const auto out = DuplicateArchive(request);
            ok = out.result == DuplicateResult::Duplicated;
            said = ok ? out.number : out.message + out.failedPath;
        } else if (command == QLatin1String("create")) {
            const auto out = CreateArchive({w.value(1), {}, {}});
            ok = out.result == CreateResult::Created;
            said = ok ? out.number : out.message + out.failedPath;
        } else if (command == QLatin1String("delete")) {
            const auto out = DeleteArchive(w.value(1).toInt());
            ok = out.done;
            said = out.message;
            openFirst();
        } else if (command == QLatin1String("insert")) {
            ok = appendCard(w.value(1));
        } else {
            said = QStringLiteral("unknown command");
        }
        std::cout << (ok ? "ok " : "fail ") << said.replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString()
                  << std::endl;
    }
    platform::RecordChannels::closeAll();
    return 0;
}

using CopyB = testing::SecondCopy;

// ---- Copy A

// A source file that gives its bytes only when the test says so.
class HeldFile {
public:
    explicit HeldFile(const QString& path) : m_path(path) { m_made = ::mkfifo(QFile::encodeName(path), 0644) == 0; }
    ~HeldFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool made() const { return m_made; }
    // Waits until the file is being read (its reader blocks until give()); false after 30 s.
    bool waitForReader()
    {
        for (int i = 0; i < 3000 && m_fd < 0; ++i) {
            m_fd = ::open(QFile::encodeName(m_path), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (m_fd < 0)
                QTest::qWait(10);
        }
        return m_fd >= 0;
    }
    // The bytes, then the end of the file.
    void give(const QByteArray& bytes)
    {
        if (m_fd < 0)
            return;
        ::fcntl(m_fd, F_SETFL, 0);
        QVERIFY(::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size());
        ::close(m_fd);
        m_fd = -1;
    }

private:
    QString m_path;
    bool m_made = false;
    int m_fd = -1;
};

// Archive 001 "Grande" with `cards` cards, its category list and creation stamp, and archive 002; slot 3 on is
// free. Archive 001 is current in this copy.
void makeGrande(const testing::TestDrive& drive, int cards)
{
    testing::makeDirectory({1, 2});
    auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, 1);
    def.Name.set(u"Grande");
    platform::putRecord(DirectoryChannel, 1, def);
    testing::writeHeader(QStringLiteral("001"), 0);
    testing::writeHeader(QStringLiteral("002"), 0);
    drive.write(QStringLiteral("brv001.cat"), "Clienti\r\nFornitori\r\n");
    drive.write(QStringLiteral("brv001.chx"), "New 01/02/2026\r\n");
    testing::makeCurrent(1);
    for (int i = 1; i <= cards; ++i)
        QVERIFY(appendCard(QStringLiteral("Grande %1").arg(i, 5, 10, QLatin1Char('0'))));
}

// The slots the archive list shows, with their names.
QStringList listed()
{
    QStringList out;
    for (const ArchiveRow& r : ReadArchiveList())
        out << r.code + QLatin1Char(' ') + r.name.trimmed();
    return out;
}

QString cardName(const testing::TestDrive& drive, const QString& nnn, int r)
{
    const QByteArray dat = drive.bytes(QStringLiteral("brv") + nnn + QStringLiteral(".dat"));
    return QString::fromLatin1(dat.mid((r - 1) * int(sizeof(CardRecord)), 60)).trimmed();
}

int cardCount(const testing::TestDrive& drive, const QString& nnn)
{
    const QByteArray tot = drive.bytes(QStringLiteral("brv") + nnn + QStringLiteral(".tot"));
    ArchiveHeader h = ArchiveHeader::zero();
    std::memcpy(&h, tot.constData(), std::min<size_t>(sizeof h, size_t(tot.size())));
    return h.CardCount;
}

// Puts a file of its own under the name, as a new file (never the one that was there, even for a moment).
void replaceWithOwnFile(const testing::TestDrive& drive, const QString& name, const QByteArray& bytes)
{
    drive.write(name + QStringLiteral(".new"), bytes);
    QVERIFY(::rename(QFile::encodeName(drive.data(name + QStringLiteral(".new"))),
                     QFile::encodeName(drive.data(name))) == 0);
}

}  // namespace

class TestSharedList : public QObject {
    Q_OBJECT

private slots:
    // B duplicates "Grande" into the free slot 003; while its copy runs, A creates "Magazzino" and inserts 16
    // cards. Each archive keeps its own slot, files and cards.
    void creationDuringDuplication()
    {
        testing::TestDrive drive;
        makeGrande(drive, 300);
        HeldFile layout(drive.data(QStringLiteral("brv001.lay")));
        QVERIFY(layout.made());

        CopyB b;
        QVERIFY(b.started());
        b.send(QStringLiteral("duplicate|Copia di Grande"));
        QVERIFY(layout.waitForReader());

        // The claimed slot is neither listed nor free.
        QCOMPARE(listed(), QStringList({QStringLiteral("001 Grande"), QStringLiteral("002 Archivio 002")}));
        const CreateOutcome created = CreateArchive({QStringLiteral("Magazzino"), {}, {}});
        QCOMPARE(created.result, CreateResult::Created);
        for (int i = 1; i <= 16; ++i)
            QVERIFY(appendCard(QStringLiteral("Magazzino %1").arg(i, 2, 10, QLatin1Char('0'))));

        layout.give("disposizione\r\n");
        const QString answer = b.answer();
        OpenDirectory();
        QCOMPARE(listed(), QStringList({QStringLiteral("001 Grande"), QStringLiteral("002 Archivio 002"),
                                        QStringLiteral("003 Copia di Grande"), QStringLiteral("004 Magazzino")}));
        QCOMPARE(answer, QStringLiteral("ok 003"));
        const QString copy = QStringLiteral("003"), magazzino = created.number;
        QCOMPARE(magazzino, QStringLiteral("004"));
        for (const char* e : {".tot", ".dat", ".dte", ".srt", ".cat", ".chx"})
            QCOMPARE(drive.bytes(QStringLiteral("brv") + copy + QLatin1String(e)),
                     drive.bytes(QStringLiteral("brv001") + QLatin1String(e)));
        QCOMPARE(drive.bytes(QStringLiteral("brv") + copy + QStringLiteral(".lay")), QByteArray("disposizione\r\n"));
        QCOMPARE(cardCount(drive, copy), 300);
        QCOMPARE(cardCount(drive, magazzino), 16);
        for (int r = 1; r <= 16; ++r)
            QCOMPARE(cardName(drive, magazzino, r), QStringLiteral("Magazzino %1").arg(r, 2, 10, QLatin1Char('0')));
    }

    // A duplication that fails removes the files it made and puts back the earlier files of its slot, but
    // leaves a file another program put under one of the names meanwhile; its slot is free again.
    void failedDuplicationRemovesOnlyItsOwnFiles()
    {
        testing::TestDrive drive;
        makeGrande(drive, 20);
        HeldFile layout(drive.data(QStringLiteral("brv001.lay")));
        QVERIFY(layout.made());
        // The last file of the copy cannot be copied.
        QVERIFY(QFile::remove(drive.data(QStringLiteral("brv001.chx"))));
        QVERIFY(QDir(drive.data(QString())).mkdir(QStringLiteral("brv001.chx")));
        drive.write(QStringLiteral("brv003.srt"), "indice di un archivio eliminato");
        const QByteArray freeSlot = testing::slotRecord(drive, DirectoryFileName, 3);

        CopyB b;
        QVERIFY(b.started());
        b.send(QStringLiteral("duplicate|Copia di Grande"));
        QVERIFY(layout.waitForReader());
        QVERIFY(QFile::exists(drive.data(QStringLiteral("brv003.cat"))));  // its copy, made before the pipe
        replaceWithOwnFile(drive, QStringLiteral("brv003.cat"), "Categorie di un altro programma\r\n");
        layout.give("disposizione\r\n");
        const QString answer = b.answer();
        QCOMPARE(drive.bytes(QStringLiteral("brv003.cat")), QByteArray("Categorie di un altro programma\r\n"));
        QVERIFY2(answer.startsWith(QLatin1String("fail ")) && answer.contains(QLatin1String("brv001.chx")),
                 qPrintable(answer));
        for (const char* e : {".lay", ".tot", ".dat", ".dte", ".chx"})
            QVERIFY2(!QFile::exists(drive.data(QStringLiteral("brv003") + QLatin1String(e))), e);
        QCOMPARE(drive.bytes(QStringLiteral("brv003.srt")), QByteArray("indice di un archivio eliminato"));
        QCOMPARE(testing::slotRecord(drive, DirectoryFileName, 3), freeSlot);
        OpenDirectory();
        QCOMPARE(FindFreeArchiveSlot(), std::optional<int>(3));
    }

    // A has archive 002 open; B deletes it, then creates "Magazzino", which takes slot 002 again. A's heading
    // change and A's deletion of "its" archive are refused, say so, and write nothing: Magazzino stays whole.
    void headingAndDeletionAfterAnotherCopyDeleted()
    {
        testing::TestDrive drive;
        testing::makeDirectory({1, 2});
        testing::writeHeader(QStringLiteral("001"), 0);
        testing::writeHeader(QStringLiteral("002"), 0);
        testing::makeCurrent(2);
        ArchiveHeading heading;
        heading.name = QStringLiteral("Cambiato da A");

        CopyB b;
        QVERIFY(b.started());
        QCOMPARE(b.run(QStringLiteral("delete|2")), QStringLiteral("ok"));
        const QByteArray freed = drive.bytes(DirectoryFileName);
        QString failed, message;
        QVERIFY(!SaveArchiveHeading(2, heading, &failed, &message));
        QVERIFY2(message.contains(QLatin1String("002")) && message.contains(QLatin1String("eliminato")),
                 qPrintable(message));
        QCOMPARE(drive.bytes(DirectoryFileName), freed);

        QCOMPARE(b.run(QStringLiteral("create|Magazzino")), QStringLiteral("ok 002"));
        QCOMPARE(b.run(QStringLiteral("insert|Primo Magazzino")), QStringLiteral("ok"));
        const QByteArray list = drive.bytes(DirectoryFileName), listExt = drive.bytes(DirectoryExtFileName);
        const QByteArray tot = drive.bytes(QStringLiteral("brv002.tot"));
        message.clear();
        QVERIFY(!SaveArchiveHeading(2, heading, &failed, &message));
        QVERIFY2(message.contains(QLatin1String("eliminato o sostituito")), qPrintable(message));
        const MaintenanceOutcome deleted = DeleteArchive(2);
        QVERIFY(!deleted.done);
        QVERIFY2(deleted.message.contains(QLatin1String("eliminato o sostituito")), qPrintable(deleted.message));
        QCOMPARE(drive.bytes(DirectoryFileName), list);
        QCOMPARE(drive.bytes(DirectoryExtFileName), listExt);
        QCOMPARE(drive.bytes(QStringLiteral("brv002.tot")), tot);
        QCOMPARE(cardName(drive, QStringLiteral("002"), 1), QStringLiteral("Primo Magazzino"));
    }

    // Claims are hidden from the list and passed over by the free-slot search; the directory check frees those
    // that can no longer finish and keeps the others.
    void staleClaimsFreedByTheCheck()
    {
        testing::TestDrive drive;
        testing::makeDirectory({1});
        const QString host = QSysInfo::machineHostName().left(40);
        auto claimBy = [](int n, const QString& mark, const QString& by) {
            ArchiveDefinition def = ArchiveDefinition::blank();
            def.Name.set(u"In preparazione");
            def.Number.set(ArchiveNumber(n));
            def.Reserved1.set(mark);
            def.Reserved2.set(by);
            platform::putRecord(DirectoryChannel, n, def);
        };
        const QDateTime now = QDateTime::currentDateTimeUtc();
        auto mark = [](const QDateTime& at, qint64 pid) {
            return QStringLiteral("*IN CORSO %1 %2 1").arg(at.toString(QStringLiteral("yyyyMMddHHmmss"))).arg(pid);
        };
        const struct {
            int slot;
            QString mark;
            QString host;
            bool stale;
        } claims[] = {
            {2, mark(now, 99999999), host, true},                          // a process of this computer, gone
            {3, QString(), QString(), false},                              // this process's own, working on it
            {4, mark(now, qint64(::getpid())), host, true},                // this process's, no longer worked on
            {5, mark(now.addSecs(-2 * 3600), 1234), QStringLiteral("altro-pc"), false},  // another computer's
            {6, mark(now.addDays(-2), 1234), QStringLiteral("altro-pc"), true},          // ... two days old
            {7, QStringLiteral("*IN CORSO ieri"), QStringLiteral("altro-pc"), true},     // a time that does not read
        };
        std::optional<ArchiveDefinition> own;
        for (const auto& c : claims) {
            if (c.mark.isEmpty()) {
                ArchiveDefinition def = ArchiveDefinition::blank();
                def.Number.set(ArchiveNumber(c.slot));
                own = WriteClaim(c.slot, def);
                QVERIFY(own);
            } else {
                claimBy(c.slot, c.mark, c.host);
            }
        }
        QCOMPARE(listed(), QStringList({QStringLiteral("001 Archivio 001")}));
        QCOMPARE(FindFreeArchiveSlot(), std::optional<int>(8));
        const VerifyOutcome checked = VerifyArchiveDirectory();
        QCOMPARE(checked.claimsFreed, 4);
        QCOMPARE(checked.repaired, 0);
        for (const auto& c : claims) {
            const auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, c.slot);
            QVERIFY2(def.inUse() != c.stale, qPrintable(QString::number(c.slot)));
        }
        QVERIFY(HoldsClaim(3, *own));
        DropClaim(3, *own, ArchiveDefinition::blank());
        QVERIFY(!platform::getRecord<ArchiveDefinition>(DirectoryChannel, 3).inUse());

        // The list's lock held by another for longer than the wait: refused, with the list's file named.
        const int other = 30;
        QVERIFY(platform::RecordChannels::open(other, drive.data(DirectoryFileName), sizeof(ArchiveDefinition)));
        {
            const platform::RecordLock held(other);
            QVERIFY(held.held());
            const ArchiveListTurn turn(200);
            QVERIFY(!turn.open());
            QVERIFY2(turn.message().contains(QLatin1String("in uso da un altro programma")) &&
                         turn.message().contains(QLatin1String("brvsch.tot")),
                     qPrintable(turn.message()));
        }
        platform::RecordChannels::close(other);
        QVERIFY(ArchiveListTurn(200).open());
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--copy-b") == 0)
        return runCopyB(argc, argv);
    QApplication app(argc, argv);
    ::signal(SIGPIPE, SIG_IGN);  // a held file whose reader went gives a failed write, not the end of the test
    TestSharedList test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharedlist.moc"
