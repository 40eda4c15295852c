// One archive on a data folder that other programs reach too. Two copies of the program work on it at once: the
// card window of this process (copy A) and a second process (copy B, this program started again with
// "--copy-b", which runs the card editing commands on its own channels as it is told on its standard input),
// their commands interleaved, beside an import, the counters window and the deletion and creation of archives;
// the index and the card file are checked whole afterwards. Another program cuts,
// extends, replaces and deletes the card files while the card window browses, searches and edits: nothing
// crashes, nothing the window did not write changes, and nothing is written into a file that is no longer the
// archive's.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QThread>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include <unistd.h>

#include "../store/StoreFixtures.h"
#include "CardFixtures.h"
#include "cards/CardEditing.h"
#include "cards/CardsWindows.h"
#include "cards/SortIndex.h"
#include "cards/zefnom.h"
#include "exchange/CardImport.h"
#include "platform/Cp1252.h"
#include "platform/Paths.h"
#include "platform/RecordChannels.h"
#include "store/ArchiveCreation.h"
#include "store/ArchiveMaintenance.h"
#include "store/ArchiveStore.h"
#include "store/StoreWindows.h"
#include "support/CardAppend.h"
#include "support/SecondCopy.h"
#include "support/TestSupport.h"

using namespace store;
using cardtest::Dat;
using cardtest::Dte;
using cardtest::Srt;
using cardtest::stored;
using cardtest::Tot;
using platform::Answer;
using platform::MessageScript::take;

namespace {

// ---- Copy B: the card editing commands of a second copy of the program, on its own channels.

CardRecord cardNamed(const QString& name)
{
    CardRecord c = CardRecord::blank();
    c.Field[0].set(name);
    c.Field[1].set(QStringLiteral("Via ") + name);
    return c;
}

CardExtraRecord extraFor(const QString& name)
{
    CardExtraRecord e = CardExtraRecord::blank(CardExtraRecord::Written);
    e.Email.set(name.toLower().remove(QLatin1Char(' ')) + QStringLiteral("@posta.it"));
    e.SendByMail.set(u"0");
    return e;
}

// The name of a card as the window shows it: without the deleted marker and the blanks around it.
QString shownName(const CardRecord& card)
{
    platform::FixedText<60> name = card.Field[0];
    name.nulToBlank();
    QString text = name.text();
    if (text.startsWith(QChar(cards::DeletedMarker)))
        text.remove(0, 1);
    return text.trimmed();
}

// The index position and record of the card named so, as copy B finds it: 0 when none.
std::pair<int, int> findCard(const QString& name)
{
    const int n = platform::getRecord<ArchiveHeader>(HeaderChannel, 1).CardCount;
    for (int p = 1; p <= n; ++p) {
        const int r = platform::getRecord<SortIndexRecord>(SortIndexChannel, p).RecordNumber;
        if (r >= 1 && r <= n && shownName(platform::getRecord<CardRecord>(CardChannel, r)) == name)
            return {p, r};
    }
    return {0, 0};
}

// Runs the commands read from standard input, one a line, the words parted by "|"; answers each with "ok" or
// "fail" and what it found:
//   insert|NAME   sort   rebuild   delete|NAME   recover|NAME   modify|NAME|NEW NAME
//   insertuntil|PREFIX|FILE   inserts cards PREFIX 1, 2 ... until FILE exists; answers with how many
//   deletearchive|N   deletes archive N from the directory, as the main window does, and makes 001 current
//   createarchive|NAME   creates an archive in the first free slot and makes it current; answers its number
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
        const QString command = w.value(0);
        bool ok = false;
        QString said;
        if (command == QLatin1String("insert")) {
            CardRecord card = cardNamed(w.value(1));
            const auto out = cards::InsertCard(card, extraFor(w.value(1)));
            ok = out.ok;
            said = QString::number(out.position);
        } else if (command == QLatin1String("insertuntil")) {
            int count = 0;
            ok = true;
            while (ok && !QFile::exists(w.value(2))) {
                const QString name = w.value(1) + QStringLiteral(" %1").arg(count + 1, 4, 10, QLatin1Char('0'));
                CardRecord card = cardNamed(name);
                ok = cards::InsertCard(card, extraFor(name)).ok;
                count += ok ? 1 : 0;
                QThread::msleep(2);  // as fast as a copy driven by a user ever inserts
            }
            said = QString::number(count);
        } else if (command == QLatin1String("deletearchive")) {
            OpenDirectory();
            ok = DeleteArchive(w.value(1).toInt()).done && OpenArchiveList();
        } else if (command == QLatin1String("createarchive")) {
            const auto out = CreateArchive({w.value(1), {}, {}});
            ok = out.result == CreateResult::Created;
            said = out.number;
        } else if (command == QLatin1String("sort")) {
            ok = cards::SortIndexIfDirty().ok;
        } else if (command == QLatin1String("rebuild")) {
            ok = cards::RebuildIndex().ok;
        } else if (command == QLatin1String("delete") || command == QLatin1String("recover") ||
                   command == QLatin1String("modify")) {
            const auto [position, record] = findCard(w.value(1));
            if (record > 0) {
                CardRecord card = platform::getRecord<CardRecord>(CardChannel, record);
                if (command == QLatin1String("delete")) {
                    ok = cards::DeleteCard(record, position, card).ok;
                } else if (command == QLatin1String("recover")) {
                    ok = cards::RecoverCard(record, position, card).ok;
                } else {
                    card.Field[0].set(w.value(2));
                    const auto extra = platform::getRecord<CardExtraRecord>(CardExtraChannel, record);
                    ok = cards::ModifyCard(record, position, card, extra, true).ok;
                }
            }
        } else {
            said = QStringLiteral("unknown command");
        }
        std::cout << (ok ? "ok " : "fail ") << said.toStdString() << std::endl;
    }
    platform::RecordChannels::closeAll();
    return 0;
}

// Copy B as seen from the test.
using CopyB = testing::SecondCopy;

// Ends copy B's "insertuntil" (the file "stop" made); the names of the cards it inserted, or nothing when it
// failed or inserted none.
std::optional<QStringList> stopInserting(CopyB& b, const testing::TestDrive& drive)
{
    drive.write(QStringLiteral("stop"), "");
    const QString answer = b.answer();
    const int count = answer.startsWith(QLatin1String("ok ")) ? answer.mid(3).toInt() : 0;
    if (count <= 0) {
        qWarning("copy B: %s", qPrintable(answer));
        return std::nullopt;
    }
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("Copia B %1").arg(i, 4, 10, QLatin1Char('0'));
    return names;
}

// ---- Copy A: the card window of this process.

void openArchive()
{
    cardtest::openArchive();
    auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, 1);
    def.Field[1].Label.set(u"Indirizzo");
    def.Field[1].Type = 1;
    def.Field[1].Length = 40;
    platform::putRecord(DirectoryChannel, 1, def);
}

QString client(int n) { return QStringLiteral("Cliente %1").arg(n, 5, 10, QLatin1Char('0')); }

QStringList clients(int from, int to)
{
    QStringList out;
    for (int n = from; n <= to; ++n)
        out << client(n);
    return out;
}

void addCards(const QStringList& names)
{
    for (const QString& n : names)
        QVERIFY(testing::AppendCard(cardNamed(n), extraFor(n)));
    QVERIFY(cards::SortIndexIfDirty().ok);
}

QLineEdit* box(QWidget* w, int k) { return w->findChild<QLineEdit*>(platform::arrayName(QStringLiteral("Text2"), k)); }
void click(QWidget* w, const char* name) { testing::clickButton(w, QLatin1String(name)); }
QString messages() { return cardtest::messageTexts(take()); }

// The window's name search; the card shown afterwards.
QString search(QWidget* w, const QString& name)
{
    w->findChild<QLineEdit*>(QStringLiteral("nome"))->setText(name);
    click(w, "b_cerca");
    return box(w, 0)->text();
}

void insert(QWidget* w, const QString& name)
{
    click(w, "b_ins");
    box(w, 0)->setText(name);
    box(w, 1)->setText(QStringLiteral("Via ") + name);
    click(w, "b_conferma");
}

void rename(QWidget* w, const QString& name)
{
    click(w, "b_mod");
    box(w, 0)->setText(name);
    click(w, "b_conferma");
}

void deleteShown(QWidget* w)
{
    platform::MessageScript::answer(Answer::Yes);
    click(w, "b_eli");
}

// The archive checked whole: the index positions 1 to CardCount name every record 1 to CardCount once, each
// key is the key of the card it names (a live card's name upper-cased; a deleted card's marked name, or that
// upper-cased after a rebuild), in order when the header says so; the live and the deleted cards are those
// expected; the extra file holds a record for every card.
void checkWhole(const testing::TestDrive& drive, QStringList live, QStringList deleted)
{
    const auto h = stored<ArchiveHeader>(drive, Tot, 1);
    const QByteArray index = drive.bytes(Srt), cardBytes = drive.bytes(Dat);
    const int n = h.CardCount;
    QCOMPARE(n, int(live.size() + deleted.size()));
    QVERIFY(drive.bytes(Dte).size() >= qint64(n) * qint64(sizeof(CardExtraRecord)));
    std::vector<int> seen(size_t(n) + 1, 0);
    QStringList liveFound, deletedFound;
    cards::Key previous;
    for (int p = 1; p <= n; ++p) {
        const auto e = cardtest::recordIn<SortIndexRecord>(index, p);
        const int r = e.RecordNumber;
        QVERIFY2(r >= 1 && r <= n, qPrintable(QStringLiteral("position %1 names record %2").arg(p).arg(r)));
        QVERIFY2(seen[size_t(r)]++ == 0, qPrintable(QStringLiteral("record %1 named twice").arg(r)));
        const auto card = cardtest::recordIn<CardRecord>(cardBytes, r);
        if (card.Deleted == 1) {
            QCOMPARE(static_cast<unsigned char>(card.Field[0].b[0]), cards::DeletedMarker);
            const bool marked = std::memcmp(e.Key.b, card.Field[0].b, 60) == 0;
            const cards::Key upper = cards::IndexKey(card.Field[0]);
            QVERIFY2(marked || std::memcmp(e.Key.b, upper.b, 60) == 0, qPrintable(shownName(card)));
            deletedFound << shownName(card);
        } else {
            const cards::Key key = cards::IndexKey(card.Field[0]);
            QVERIFY2(std::memcmp(e.Key.b, key.b, 60) == 0,
                     qPrintable(QStringLiteral("position %1: not the key of %2").arg(p).arg(shownName(card))));
            liveFound << shownName(card);
        }
        if (h.NeedsSort == 0 && p > 1)
            QVERIFY2(cards::CompareKeys(previous, e.Key) <= 0, qPrintable(QStringLiteral("out of order at %1").arg(p)));
        previous = e.Key;
    }
    live.sort();
    deleted.sort();
    liveFound.sort();
    deletedFound.sort();
    QCOMPARE(liveFound, live);
    QCOMPARE(deletedFound, deleted);
}

// checkWhole, and the test ends at its first failure.
#define CHECK_WHOLE(...)                  \
    do {                                  \
        checkWhole(__VA_ARGS__);          \
        if (QTest::currentTestFailed())   \
            return;                       \
    } while (false)

// ---- Another program changing the files.

enum class Change { CutToNothing, CutToHalf, Extended, Replaced, Deleted };

}  // namespace
Q_DECLARE_METATYPE(Change)
namespace {

// A second name of the file (a hard link, "….old"), by which its bytes are read once it is gone.
bool keep(const QString& path)
{
    const QByteArray from = QFile::encodeName(path), to = QFile::encodeName(path + QStringLiteral(".old"));
    return ::link(from.constData(), to.constData()) == 0;
}

// The file changed as another program does it, through its own descriptor or names; its bytes as left.
QByteArray changeFile(const testing::TestDrive& drive, const QString& file, Change how)
{
    const QString path = drive.data(file);
    const QByteArray before = drive.bytes(file);
    switch (how) {
    case Change::CutToNothing:
    case Change::CutToHalf:
    case Change::Extended: {
        QFile other(path);
        if (!other.open(QIODevice::ReadWrite))
            return {};
        if (how == Change::Extended) {
            other.seek(other.size());
            other.write(QByteArray(3 * 4096 + 17, 'x'));
        } else {
            other.resize(how == Change::CutToNothing ? 0 : before.size() / 2 + 3);
        }
        other.close();
        return drive.bytes(file);
    }
    case Change::Replaced: {
        QByteArray copy = before;
        for (qsizetype i = 0; i < copy.size(); i += 97)
            copy[i] = 'R';
        drive.write(file + QStringLiteral(".new"), copy);
        if (!keep(path) || std::rename(QFile::encodeName(path + ".new"), QFile::encodeName(path)) != 0)
            return {};
        return copy;
    }
    case Change::Deleted:
        if (!keep(path) || !QFile::remove(path))
            return {};
        return {};
    }
    return {};
}

// Records of `length` at which two files' bytes differ (the shorter read on with zeros), from 1.
QList<int> changedRecords(QByteArray a, QByteArray b, int length)
{
    const qsizetype size = std::max(a.size(), b.size());
    a.resize(size, '\0');
    b.resize(size, '\0');
    QList<int> out;
    for (qsizetype at = 0; at < size; at += length)
        if (a.mid(at, length) != b.mid(at, length))
            out << int(at / length) + 1;
    return out;
}

}  // namespace

class TestSharedArchive : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        store::registerWindows();
        cards::registerWindows();
    }

    // Copy B inserts a card and sorts; copy A then deletes the card it shows, whose entry the sort moved.
    void deleteAfterTheOtherCopySorted()
    {
        testing::TestDrive drive;
        openArchive();
        addCards(clients(1, 20));
        zefnom* w = cardtest::openCardWindow();
        QVERIFY(w);
        QCOMPARE(search(w, client(10)), client(10));
        CopyB b;
        QVERIFY(b.started());
        QCOMPARE(b.run(QStringLiteral("insert|Aaa Nuovo")), QStringLiteral("ok 21"));
        QCOMPARE(b.run(QStringLiteral("sort")), QStringLiteral("ok"));

        deleteShown(w);
        QCOMPARE(take().size(), 1);  // the question alone
        QCOMPARE(box(w, 0)->text(), client(10));
        QVERIFY(!w->findChild<QWidget*>(QStringLiteral("Label2"))->isHidden());
        QStringList live = clients(1, 20);
        live.removeOne(client(10));
        CHECK_WHOLE(drive, live << QStringLiteral("Aaa Nuovo"), {client(10)});
        // The card that stood at the position read before the sort is still found.
        QCOMPARE(search(w, client(9)), client(9));
        QCOMPARE(messages(), QString());
    }

    // The commands of both copies interleaved: inserts, sorts, a rebuild, deletions (one of a card the other
    // copy had deleted), a recovery and changes of name, each on positions the other copy may have moved.
    void interleavedCommandsOfTwoCopies()
    {
        testing::TestDrive drive;
        openArchive();
        addCards(clients(1, 12));
        zefnom* w = cardtest::openCardWindow();
        QVERIFY(w);
        CopyB b;
        QVERIFY(b.started());
        QStringList live = clients(1, 12), deleted;

        QCOMPARE(search(w, client(5)), client(5));
        QCOMPARE(b.run(QStringLiteral("insert|Aaa Primo")), QStringLiteral("ok 13"));
        QCOMPARE(b.run(QStringLiteral("sort")), QStringLiteral("ok"));
        live << QStringLiteral("Aaa Primo");
        rename(w, QStringLiteral("Cliente 00005 bis"));  // its entry moved from 5 to 6
        QCOMPARE(messages(), QString());
        live.replace(live.indexOf(client(5)), QStringLiteral("Cliente 00005 bis"));
        CHECK_WHOLE(drive, live, deleted);

        QCOMPARE(b.run(QStringLiteral("delete|") + client(7)), QStringLiteral("ok"));
        insert(w, QStringLiteral("Zeta"));  // takes the record B's deletion left
        QCOMPARE(messages(), QString());
        live.removeOne(client(7));
        live << QStringLiteral("Zeta");
        CHECK_WHOLE(drive, live, deleted);

        QCOMPARE(b.run(QStringLiteral("modify|") + client(8) + QStringLiteral("|Alfa Otto")), QStringLiteral("ok"));
        insert(w, QStringLiteral("Beta"));  // appended after the count on disk
        QCOMPARE(messages(), QString());
        live.replace(live.indexOf(client(8)), QStringLiteral("Alfa Otto"));
        live << QStringLiteral("Beta");
        CHECK_WHOLE(drive, live, deleted);

        QCOMPARE(b.run(QStringLiteral("rebuild")), QStringLiteral("ok"));
        QCOMPARE(search(w, client(3)), client(3));
        QCOMPARE(b.run(QStringLiteral("delete|") + client(3)), QStringLiteral("ok"));
        deleteShown(w);  // deleted already by B: nothing written, the card shown as it stands
        const auto said = take();
        QCOMPARE(said.size(), 2);
        QVERIFY(said.last().text.contains(QLatin1String("modificata da un'altra postazione")));
        QVERIFY(!w->findChild<QWidget*>(QStringLiteral("Label2"))->isHidden());
        live.removeOne(client(3));
        deleted << client(3);
        CHECK_WHOLE(drive, live, deleted);

        QCOMPARE(search(w, client(11)), client(11));
        // The record of the card deleted after the rebuild is taken again.
        QVERIFY(b.run(QStringLiteral("insert|Aab Secondo")).startsWith(QLatin1String("ok")));
        QCOMPARE(b.run(QStringLiteral("sort")), QStringLiteral("ok"));
        live << QStringLiteral("Aab Secondo");
        deleted.removeOne(client(3));
        deleteShown(w);
        QCOMPARE(take().size(), 1);
        live.removeOne(client(11));
        deleted << client(11);
        QCOMPARE(b.run(QStringLiteral("sort")), QStringLiteral("ok"));
        click(w, "b_eli");  // "Recupera", on the position B's sort moved
        QCOMPARE(messages(), QString());
        deleted.removeOne(client(11));
        live << client(11);
        QCOMPARE(b.run(QStringLiteral("sort")), QStringLiteral("ok"));
        CHECK_WHOLE(drive, live, deleted);
        for (const QString& name : live)
            QCOMPARE(search(w, name), name);
        QCOMPARE(messages(), QString());
    }

    // Both copies insert at once: the lock of the header file keeps every card, each appended after the count
    // the other left.
    void insertsOfTwoCopiesAtOnce()
    {
        testing::TestDrive drive;
        openArchive();
        addCards(clients(1, 5));
        zefnom* w = cardtest::openCardWindow();
        QVERIFY(w);
        CopyB b;
        QVERIFY(b.started());
        const QString stop = drive.data(QStringLiteral("stop"));
        b.send(QStringLiteral("insertuntil|Copia B|") + stop);
        // Once B is inserting, A inserts too.
        QTRY_VERIFY_WITH_TIMEOUT(stored<ArchiveHeader>(drive, Tot, 1).CardCount > 5, 20000);
        QStringList live = clients(1, 5);
        for (int i = 1; i <= 60; ++i) {
            const QString name = QStringLiteral("Copia A %1").arg(i, 4, 10, QLatin1Char('0'));
            insert(w, name);
            live << name;
        }
        QCOMPARE(messages(), QString());
        const auto fromB = stopInserting(b, drive);
        QVERIFY(fromB);
        CHECK_WHOLE(drive, live << *fromB, {});
    }

    // A file of the archive deleted or replaced by another program (another copy restored or deleted the
    // archive) while the window is open: the next edit says so, naming the file, and writes nothing, neither
    // into the file that is gone nor into the others.
    void fileGoneUnderTheWindow_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Change>("how");
        QTest::addColumn<QString>("command");
        QTest::newRow("card file replaced, Modifica") << Dat << Change::Replaced << "modify";
        QTest::newRow("card file deleted, Elimina") << Dat << Change::Deleted << "delete";
        QTest::newRow("index replaced, Inserimento") << Srt << Change::Replaced << "insert";
        QTest::newRow("header deleted, Modifica") << Tot << Change::Deleted << "modify";
        QTest::newRow("extra file replaced, Inserimento") << Dte << Change::Replaced << "insert";
        QTest::newRow("index deleted, Riordina") << Srt << Change::Deleted << "riordina";
        QTest::newRow("header replaced, Riordina") << Tot << Change::Replaced << "riordina";
    }
    void fileGoneUnderTheWindow()
    {
        QFETCH(QString, file);
        QFETCH(Change, how);
        QFETCH(QString, command);
        testing::TestDrive drive;
        openArchive();
        addCards(clients(1, 6));
        zefnom* w = cardtest::openCardWindow();
        QVERIFY(w);
        QCOMPARE(search(w, client(4)), client(4));
        const QByteArray others[] = {drive.bytes(Dat), drive.bytes(Dte), drive.bytes(Srt), drive.bytes(Tot)};
        const QByteArray original = drive.bytes(file);
        const QByteArray now = changeFile(drive, file, how);
        QCOMPARE(QFile::exists(drive.data(file)), how == Change::Replaced);

        if (command == QLatin1String("modify")) {
            rename(w, QStringLiteral("Cambiato"));
        } else if (command == QLatin1String("delete")) {
            deleteShown(w);
        } else if (command == QLatin1String("insert")) {
            insert(w, QStringLiteral("Nuovo"));
        } else {
            click(w, "b_srt");
        }
        const QString said = messages();
        QVERIFY2(said.contains(QDir::toNativeSeparators(drive.data(file))) &&
                     said.contains(QLatin1String("eliminato o sostituito")),
                 qPrintable(said));
        QVERIFY(!said.contains(QLatin1String("Riordino eseguito")));
        // Nothing written: the file that is gone, the one in its place and the others are as they were.
        QCOMPARE(drive.bytes(file + QStringLiteral(".old")), original);
        if (how == Change::Replaced)
            QCOMPARE(drive.bytes(file), now);
        const QString names[] = {Dat, Dte, Srt, Tot};
        for (int i = 0; i < 4; ++i)
            if (names[i] != file)
                QCOMPARE(drive.bytes(names[i]), others[i]);
    }

    // Another program cuts a file short or extends it while the window browses, searches and edits: no crash,
    // the window shows what the files hold now, and the files change only where the window wrote: the card it
    // changed and the card it added, with the header.
    void filesChangedWhileTheWindowWorks_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Change>("how");
        QTest::newRow("card file cut to nothing") << Dat << Change::CutToNothing;
        QTest::newRow("card file cut to half") << Dat << Change::CutToHalf;
        QTest::newRow("card file extended") << Dat << Change::Extended;
        QTest::newRow("extra file cut to nothing") << Dte << Change::CutToNothing;
        QTest::newRow("index cut to nothing") << Srt << Change::CutToNothing;
        QTest::newRow("index cut to half") << Srt << Change::CutToHalf;
        QTest::newRow("index extended") << Srt << Change::Extended;
        QTest::newRow("header cut to nothing") << Tot << Change::CutToNothing;
        QTest::newRow("header extended") << Tot << Change::Extended;
    }
    void filesChangedWhileTheWindowWorks()
    {
        QFETCH(QString, file);
        QFETCH(Change, how);
        testing::TestDrive drive;
        openArchive();
        // Enough cards that the files span many pages.
        addCards(clients(1, 400));
        zefnom* w = cardtest::openCardWindow();
        QVERIFY(w);
        auto* bar = w->findChild<QScrollBar*>(QStringLiteral("HScroll1"));
        for (int p = 290; p <= 300; ++p)
            bar->setValue(p);
        QCOMPARE(box(w, 0)->text(), client(300));
        QCOMPARE(search(w, client(350)), client(350));

        const QByteArray left = changeFile(drive, file, how);
        QCOMPARE(drive.bytes(file), left);
        const QByteArray before[] = {drive.bytes(Dat), drive.bytes(Dte), drive.bytes(Srt), drive.bytes(Tot)};

        // Browsing and searching show what the files hold now.
        bar->setValue(351);
        const bool cardsGone = file == Dat && how != Change::Extended;
        const bool indexGone = file == Srt && how != Change::Extended;
        const bool countGone = file == Tot && how == Change::CutToNothing;
        if (!cardsGone && !indexGone && !countGone)
            QCOMPARE(box(w, 0)->text(), client(351));
        if (cardsGone)
            QCOMPARE(box(w, 0)->text(), QString());  // record 351 lies past the card file's end now
        search(w, client(20));
        take();

        // A change of the card shown, and a new card.
        const int modifiedAt = bar->value();
        const int shownRecord = stored<SortIndexRecord>(drive, Srt, modifiedAt).RecordNumber;
        click(w, "b_mod");
        const bool modifying = !w->findChild<QWidget*>(QStringLiteral("siono"))->isHidden();
        box(w, 1)->setText(QStringLiteral("Via Cambiata"));
        click(w, "b_conferma");
        const QString afterModify = messages();
        insert(w, QStringLiteral("Nuovo"));
        QCOMPARE(messages(), QString());

        // What changed: the card the window changed (when it could find its entry) and the one it added.
        const auto h = stored<ArchiveHeader>(drive, Tot, 1);
        const int added = h.CardCount;
        QVERIFY(added >= 1);
        const auto newCard = stored<CardRecord>(drive, Dat, added);
        QCOMPARE(shownName(newCard), QStringLiteral("Nuovo"));
        QCOMPARE(stored<SortIndexRecord>(drive, Srt, added).RecordNumber, std::int16_t(added));
        QList<int> cardsWritten{added};
        if (modifying && afterModify.isEmpty() && shownRecord >= 1) {
            cardsWritten.prepend(shownRecord);
            QCOMPARE(stored<CardRecord>(drive, Dat, shownRecord).Field[1].trimmed(), QStringLiteral("Via Cambiata"));
        }
        // Every record that changed is one the window wrote; the new card's records are among them.
        auto within = [](const QList<int>& changed, const QList<int>& allowed, int needed) {
            for (int r : changed)
                if (!allowed.contains(r))
                    return false;
            return changed.contains(needed);
        };
        const QList<int> positionsWritten = {added, modifying && afterModify.isEmpty() ? modifiedAt : -1};
        QVERIFY(within(changedRecords(before[0], drive.bytes(Dat), int(sizeof(CardRecord))), cardsWritten, added));
        QVERIFY(within(changedRecords(before[1], drive.bytes(Dte), int(sizeof(CardExtraRecord))), cardsWritten, added));
        QVERIFY(within(changedRecords(before[2], drive.bytes(Srt), int(sizeof(SortIndexRecord))), positionsWritten,
                       added));
        QCOMPARE(changedRecords(before[3], drive.bytes(Tot), int(sizeof(ArchiveHeader))), QList<int>{1});
    }

    // An import of many lines while copy B inserts a card every few milliseconds: each batch goes in after the
    // count B left, so every card is there once, the count covers them all and the index names each once.
    void importBesideACopyInserting()
    {
        testing::TestDrive drive;
        openArchive();
        addCards(clients(1, 5));
        constexpr int Lines = 3000;
        QByteArray text;
        QStringList live = clients(1, 5);
        for (int i = 1; i <= Lines; ++i) {
            const QString name = QStringLiteral("Importata %1").arg(i, 5, 10, QLatin1Char('0'));
            text += name.toLatin1() + "\r\n";
            live << name;
        }
        drive.write(QStringLiteral("elenco.txt"), text);
        CopyB b;
        QVERIFY(b.started());
        const QString stop = drive.data(QStringLiteral("stop"));
        b.send(QStringLiteral("insertuntil|Copia B|") + stop);
        QTRY_VERIFY_WITH_TIMEOUT(stored<ArchiveHeader>(drive, Tot, 1).CardCount > 5, 20000);

        exchange::ImportRequest request;
        request.path = drive.data(QStringLiteral("elenco.txt"));
        request.lines = true;
        request.recordLength = 60;
        request.map[1] = {QString(), 1, 20};
        // Now and then the import waits, between its batches, until B has inserted again.
        int read = 0;
        const auto out = exchange::RunImport(request, [&](QByteArrayView) {
            if (++read % 400 != 0)
                return;
            const int count = stored<ArchiveHeader>(drive, Tot, 1).CardCount;
            QDeadlineTimer deadline(10000);
            while (stored<ArchiveHeader>(drive, Tot, 1).CardCount == count && !deadline.hasExpired())
                QThread::msleep(1);
        });
        const auto fromB = stopInserting(b, drive);
        QVERIFY(fromB);
        QCOMPARE(out.result, exchange::ImportOutcome::Result::Done);
        QCOMPARE(out.built, Lines);
        CHECK_WHOLE(drive, live << *fromB, {});
    }

    // Copy B deletes the archive the card window works on, then creates another archive in its slot: every
    // write of the window is refused, says why, and changes no file of either archive.
    void archiveDeletedThenCreatedAgainUnderTheWindow()
    {
        testing::TestDrive drive;
        testing::makeDirectory({1, 2}, 3);
        QVERIFY(OpenArchiveList());
        auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, 2);
        def.Field[0].Label.set(u"Nome");  // a card is typed into a field
        platform::putRecord(DirectoryChannel, 2, def);
        testing::makeCurrent(2);
        addCards(clients(1, 8));
        zefnom* w = cardtest::openCardWindow();
        QVERIFY(w);
        QCOMPARE(search(w, client(4)), client(4));
        const QStringList files = {QStringLiteral("brv002.dat"), QStringLiteral("brv002.dte"),
                                   QStringLiteral("brv002.srt"), QStringLiteral("brv002.tot")};
        auto bytesOf = [&] {
            QList<QByteArray> b;
            for (const QString& f : files)
                b << drive.bytes(f);
            return b;
        };
        CopyB b;
        QVERIFY(b.started());
        QCOMPARE(b.run(QStringLiteral("deletearchive|2")), QStringLiteral("ok"));
        const auto afterDeletion = bytesOf();
        insert(w, QStringLiteral("Dopo eliminazione"));
        QString said = messages();
        QVERIFY2(said.contains(QStringLiteral("Lo schedario 002 è stato eliminato da un'altra postazione")),
                 qPrintable(said));
        QCOMPARE(bytesOf(), afterDeletion);
        click(w, "b_annulla");
        // An import too.
        drive.write(QStringLiteral("elenco.txt"), "Importata 1\r\nImportata 2\r\n");
        exchange::ImportRequest request;
        request.path = drive.data(QStringLiteral("elenco.txt"));
        request.lines = true;
        request.recordLength = 60;
        request.map[1] = {QString(), 1, 20};
        const auto imported = exchange::RunImport(request);
        QCOMPARE(imported.result, exchange::ImportOutcome::Result::Refused);
        QCOMPARE(imported.built, 0);
        QVERIFY(imported.message.contains(QStringLiteral("Lo schedario 002 è stato eliminato")));
        QCOMPARE(bytesOf(), afterDeletion);

        QCOMPARE(b.run(QStringLiteral("createarchive|Magazzino")), QStringLiteral("ok 002"));
        QCOMPARE(b.run(QStringLiteral("insert|Primo Magazzino")), QStringLiteral("ok 1"));
        const auto afterCreation = bytesOf();
        const QString header = QDir::toNativeSeparators(drive.data(QStringLiteral("brv002.tot")));
        insert(w, QStringLiteral("Dopo creazione"));
        said = messages();
        QVERIFY2(said.contains(header) && said.contains(QLatin1String("eliminato o sostituito")), qPrintable(said));
        click(w, "b_annulla");
        rename(w, QStringLiteral("Cambiato"));
        said = messages();
        QVERIFY2(said.contains(header) && said.contains(QLatin1String("eliminato o sostituito")), qPrintable(said));
        QCOMPARE(bytesOf(), afterCreation);
        QCOMPARE(shownName(stored<CardRecord>(drive, QStringLiteral("brv002.dat"), 1)), QStringLiteral("Primo Magazzino"));
        QCOMPARE(int(stored<ArchiveHeader>(drive, QStringLiteral("brv002.tot"), 1).CardCount), 1);
    }

    // Copy B frees the record of the card the window shows and reuses it for a new card, or changes the card:
    // the window's change or deletion writes nothing, says so and shows the card as it stands; a change whose
    // typed values the user keeps is written by the next "Conferma".
    void recordChangedUnderAShownCard()
    {
        testing::TestDrive drive;
        openArchive();
        addCards(clients(1, 20));
        zefnom* w = cardtest::openCardWindow();
        QVERIFY(w);
        CopyB b;
        QVERIFY(b.started());
        QStringList live = clients(1, 20);

        // Reused under a change: "No" shows the card that is there now.
        QCOMPARE(search(w, client(10)), client(10));
        QCOMPARE(b.run(QStringLiteral("delete|") + client(10)), QStringLiteral("ok"));
        QVERIFY(b.run(QStringLiteral("insert|Nuovo Arrivo")).startsWith(QLatin1String("ok")));
        rename(w, QStringLiteral("Cliente 00010 bis"));
        QString said = messages();
        QVERIFY2(said.contains(QLatin1String("modificata da un'altra postazione")) &&
                     said.contains(QLatin1String("Nuovo Arrivo")),
                 qPrintable(said));
        QCOMPARE(shownName(stored<CardRecord>(drive, Dat, 10)), QStringLiteral("Nuovo Arrivo"));
        QCOMPARE(box(w, 0)->text(), QStringLiteral("Nuovo Arrivo"));
        QVERIFY(w->findChild<QWidget*>(QStringLiteral("siono"))->isHidden());
        live.replace(live.indexOf(client(10)), QStringLiteral("Nuovo Arrivo"));

        // Changed under a change: "Sì" keeps the typed values, and "Conferma" then writes them knowingly.
        QCOMPARE(search(w, client(11)), client(11));
        QCOMPARE(b.run(QStringLiteral("modify|") + client(11) + QStringLiteral("|Undici da B")), QStringLiteral("ok"));
        click(w, "b_mod");
        box(w, 1)->setText(QStringLiteral("Via di A"));
        platform::MessageScript::answer(Answer::Yes);
        click(w, "b_conferma");
        said = messages();
        QVERIFY2(said.contains(QLatin1String("Undici da B")), qPrintable(said));
        QCOMPARE(shownName(stored<CardRecord>(drive, Dat, 11)), QStringLiteral("Undici da B"));
        QCOMPARE(box(w, 1)->text(), QStringLiteral("Via di A"));
        click(w, "b_conferma");
        QCOMPARE(messages(), QString());
        const auto written = stored<CardRecord>(drive, Dat, 11);
        QCOMPARE(shownName(written), client(11));
        QCOMPARE(written.Field[1].trimmed(), QStringLiteral("Via di A"));

        // Reused under a deletion: B's new card stays.
        QCOMPARE(search(w, client(12)), client(12));
        QCOMPARE(b.run(QStringLiteral("delete|") + client(12)), QStringLiteral("ok"));
        QVERIFY(b.run(QStringLiteral("insert|Altro Arrivo")).startsWith(QLatin1String("ok")));
        deleteShown(w);
        said = messages();
        QVERIFY2(said.contains(QLatin1String("modificata da un'altra postazione")), qPrintable(said));
        QCOMPARE(stored<CardRecord>(drive, Dat, 12).Deleted, std::int16_t(0));
        QCOMPARE(shownName(stored<CardRecord>(drive, Dat, 12)), QStringLiteral("Altro Arrivo"));
        QCOMPARE(box(w, 0)->text(), QStringLiteral("Altro Arrivo"));
        live.replace(live.indexOf(client(12)), QStringLiteral("Altro Arrivo"));
        QCOMPARE(b.run(QStringLiteral("sort")), QStringLiteral("ok"));
        CHECK_WHOLE(drive, live, {});
    }

    // Another program empties the card file under the window: a card asked for is not shown as a blank card
    // but said to be gone, and a change confirmed afterwards writes nothing into the emptied file.
    void cardFileCutToNothingUnderTheWindow()
    {
        testing::TestDrive drive;
        openArchive();
        addCards(clients(1, 30));
        zefnom* w = cardtest::openCardWindow();
        QVERIFY(w);
        QCOMPARE(search(w, client(5)), client(5));
        click(w, "b_mod");
        box(w, 1)->setText(QStringLiteral("Via Cambiata"));
        QVERIFY(changeFile(drive, Dat, Change::CutToNothing).isEmpty());
        click(w, "b_conferma");
        QVERIFY2(messages().contains(QLatin1String("accorciato o svuotato")), "change confirmed");
        QCOMPARE(drive.bytes(Dat), QByteArray());
        click(w, "b_annulla");
        QVERIFY2(messages().contains(QLatin1String("accorciato o svuotato")), "card shown again");

        cardtest::scrollTo(w, 6);
        QVERIFY2(messages().contains(QLatin1String("accorciato o svuotato")), "next card");
        QCOMPARE(box(w, 0)->text(), QString());
        search(w, client(20));
        QVERIFY2(messages().contains(QLatin1String("accorciato o svuotato")), "name search");
        click(w, "b_mod");  // no card shown: nothing to change
        QVERIFY(w->findChild<QWidget*>(QStringLiteral("siono"))->isHidden());
        QCOMPARE(drive.bytes(Dat), QByteArray());
    }

    // The counters window beside copy B's inserts: a count left as shown keeps B's cards; a count typed over one
    // that changed meanwhile is written only at the second "Memorizza", knowingly.
    void countersBesideAnInsert()
    {
        testing::TestDrive drive;
        openArchive();
        addCards(clients(1, 20));
        CopyB b;
        QVERIFY(b.started());
        auto counters = [] {
            auto* w = platform::WindowRegistry::show(QStringLiteral("zefaind"));
            return w;
        };
        auto countBox = [](QWidget* w, int i) {
            return w->findChild<QLineEdit*>(platform::arrayName(QStringLiteral("Text1"), i));
        };
        QWidget* w = counters();
        QVERIFY(w);
        QCOMPARE(countBox(w, 0)->text(), QStringLiteral("20"));
        QVERIFY(b.run(QStringLiteral("insert|Nuovo B")).startsWith(QLatin1String("ok")));
        countBox(w, 1)->setText(QStringLiteral("7"));
        testing::clickButton(w, QStringLiteral("command3d4(1)"));
        QTRY_VERIFY(!platform::WindowRegistry::find(QStringLiteral("zefaind")));
        QCOMPARE(messages(), QString());
        QCOMPARE(int(stored<ArchiveHeader>(drive, Tot, 1).CardCount), 21);
        QCOMPARE(int(stored<ArchiveHeader>(drive, Tot, 1).Reserved1), 7);

        w = counters();
        QVERIFY(w);
        countBox(w, 0)->setText(QStringLiteral("25"));
        QVERIFY(b.run(QStringLiteral("insert|Altro B")).startsWith(QLatin1String("ok")));
        testing::clickButton(w, QStringLiteral("command3d4(1)"));
        const QString said = messages();
        QVERIFY2(said.contains(QLatin1String("ora le schede sono 22")), qPrintable(said));
        QCOMPARE(int(stored<ArchiveHeader>(drive, Tot, 1).CardCount), 22);
        QVERIFY(platform::WindowRegistry::find(QStringLiteral("zefaind")));
        QCOMPARE(countBox(w, 0)->text(), QStringLiteral("25"));
        testing::clickButton(w, QStringLiteral("command3d4(1)"));
        QTRY_VERIFY(!platform::WindowRegistry::find(QStringLiteral("zefaind")));
        QCOMPARE(int(stored<ArchiveHeader>(drive, Tot, 1).CardCount), 25);
        QCOMPARE(int(stored<ArchiveHeader>(drive, Tot, 1).Reserved1), 7);
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--copy-b") == 0)
        return runCopyB(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestSharedArchive test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharedarchive.moc"
