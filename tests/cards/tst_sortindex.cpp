// The sort index: key order and upper-casing, the Shell sort and the rebuild against a literal transcription
// of their passes, the name search, the free slot and failing reads and writes.
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "cards/SortIndex.h"
#include "platform/Cp1252.h"
#include "platform/RecordChannels.h"
#include "store/ArchiveStore.h"
#include "store/CurrentArchive.h"
#include "support/TestSupport.h"

using namespace store;

namespace {

const QString kArchive = QStringLiteral("001");
const QChar kMarker(0x00FF);  // ÿ, put before the name of a deleted card

struct Card {
    QString name;
    bool deleted = false;
    // As stored in the card file: a deleted card's name begins with the marker.
    QString stored() const { return deleted ? kMarker + name : name; }
    // Its key as the editing writes it: a live card's name upper-cased, a deleted card's stored name.
    QString key() const { return deleted ? stored() : cp1252::upper(name); }
};

template <typename R>
QByteArray bytesOf(const R& r)
{
    return QByteArray(reinterpret_cast<const char*>(&r), int(sizeof r));
}

QByteArray headerBytes(int cardCount, int needsSort)
{
    ArchiveHeader h = ArchiveHeader::zero();
    h.CardCount = std::int16_t(cardCount);
    h.NeedsSort = std::int16_t(needsSort);
    h.Reserved1 = 7;  // written back as read
    return bytesOf(h);
}

QByteArray indexEntry(const QString& key, int record)
{
    SortIndexRecord e;
    e.Key.set(key);
    e.RecordNumber = std::int16_t(record);
    return bytesOf(e);
}

// The index with the cards' keys in the given order of record numbers (from 1).
QByteArray indexBytes(const QList<Card>& cards, const QList<int>& order)
{
    QByteArray out;
    for (int r : order)
        out += indexEntry(cards[r - 1].key(), r);
    return out;
}

// Writes archive 001 with these cards, that index and that header, and opens its files. Files are written
// while their channels are closed, as nothing else writes behind the record layer's back.
void writeArchive(const testing::TestDrive& drive, const QList<Card>& cards, const QByteArray& index,
                  const QByteArray& header)
{
    CurrentArchive::instance().beginOpening(kArchive);  // closes the files
    QByteArray dat, dte;
    for (const Card& c : cards) {
        CardRecord r = CardRecord::blank();
        r.Field[0].set(c.stored());
        r.Deleted = c.deleted ? 1 : 0;
        dat += bytesOf(r);
        dte += bytesOf(CardExtraRecord::blank(CardExtraRecord::Written));
    }
    drive.write("brv001.dat", dat);
    drive.write("brv001.dte", dte);
    drive.write("brv001.srt", index);
    drive.write("brv001.tot", header);
    QCOMPARE(OpenArchiveFiles(kArchive), QStringList());
    CurrentArchive::instance().finishOpening(kArchive);
}

// The records of a file's bytes, as the record layer reads them one at a time.
template <typename R>
std::vector<R> recordsOf(const QByteArray& bytes)
{
    std::vector<R> out(std::size_t(bytes.size()) / sizeof(R));
    std::memcpy(out.data(), bytes.constData(), out.size() * sizeof(R));
    return out;
}

// The sort as its steps are worded, on the n entries of `index`, positions from 1, keys compared as text by
// code point; each key is read as text once, before the passes, since the passes only move entries. Returns
// the sorted index's bytes.
QByteArray transcribedSort(const QByteArray& index, int n)
{
    std::vector<SortIndexRecord> entries = recordsOf<SortIndexRecord>(index);
    std::vector<QString> keys;
    for (const SortIndexRecord& e : entries)
        keys.push_back(e.Key.text());
    std::vector<int> at(entries.size() + 1);  // at[position] = the entry there, positions from 1
    for (std::size_t p = 1; p < at.size(); ++p)
        at[p] = int(p - 1);
    const int passes = int(std::floor(std::log2(double(n))));
    int gap = n;
    for (int pass = 1; pass <= passes; ++pass) {
        gap = gap / 2;
        for (int j = 1; j <= n - gap; ++j) {
            int i = j;
            for (;;) {
                const int a = at[i];
                const int b = at[i + gap];
                if (!(keys[a] > keys[b]))
                    break;
                at[i] = b;
                at[i + gap] = a;
                if (i > gap)
                    i = i - gap;
                else
                    break;
            }
        }
    }
    QByteArray out;
    for (std::size_t p = 1; p < at.size(); ++p)
        out += bytesOf(entries[std::size_t(at[p])]);
    return out;
}

// The rebuild as worded: every entry written from its card record (the bytes of the card file), then the
// sort.
QByteArray transcribedRebuild(const QByteArray& cardFile, int n)
{
    const std::vector<CardRecord> records = recordsOf<CardRecord>(cardFile);
    QByteArray index;
    for (int r = 1; r <= n; ++r) {
        SortIndexRecord e;
        e.Key.set(cp1252::upper(records[std::size_t(r - 1)].Field[0].text()));
        e.RecordNumber = std::int16_t(r);
        index += bytesOf(e);
    }
    return transcribedSort(index, n);
}

// Names from a small pool, each in a different case, so that many keys are equal and their order comes
// from the sort's exchanges alone; some cards are deleted.
QList<Card> manyEqualNames(int n, std::mt19937& rng)
{
    static const QStringList pool = {
        "Rossi Mario", "Russo", "Bianchi", "Colombo s.r.l.", "Ferrari", "Nicolò", "Forlì Servizi", "Cantù",
        "D'Agostino", "Éva", "ÿvonne", "Œuvre", "Šimić", "€uro 2000", "Zanetti", "Rosa", "Rossini", "  Blu",
    };
    QList<Card> cards;
    for (int i = 0; i < n; ++i) {
        QString name = pool[int(rng() % pool.size())];
        switch (rng() % 3) {
        case 0: name = name.toLower(); break;
        case 1: name = cp1252::upper(name); break;
        default: break;
        }
        cards.append({name, rng() % 8 == 0});
    }
    return cards;
}

QList<int> shuffledOrder(int n, std::mt19937& rng)
{
    QList<int> order;
    for (int r = 1; r <= n; ++r)
        order.append(r);
    std::shuffle(order.begin(), order.end(), rng);
    return order;
}

QList<int> recordNumbers(const QByteArray& index)
{
    QList<int> out;
    for (qsizetype p = 0; p + 62 <= index.size(); p += 62) {
        SortIndexRecord e;
        std::memcpy(&e, index.constData() + p, sizeof e);
        out.append(e.RecordNumber);
    }
    return out;
}

// The first entry at which two indexes differ, -1 when they are equal.
int firstDifference(const QByteArray& a, const QByteArray& b)
{
    for (qsizetype p = 0; p < std::max(a.size(), b.size()); p += 62)
        if (a.mid(p, 62) != b.mid(p, 62))
            return int(p / 62) + 1;
    return -1;
}

cards::Key keyOf(const QString& text)
{
    cards::Key k;
    k.set(text);
    return k;
}

}  // namespace

class TestSortIndex : public QObject {
    Q_OBJECT
private slots:
    void keysOrderByCodePoint()
    {
        // Ascending: ASCII, the undefined byte 0x81, Latin-1 letters, then ÿ (the deleted marker) and the
        // characters above U+00FF; no case folding.
        const QStringList ascending = {
            "", "0", "A", "ROS", "ROSA", "ROSSI", "Z", "a", "z", QString(QChar(0x81)), "µ", "À", "Ê", "Þ", "ß", "à",
            "þ", "ÿ", "ÿZ", "Œ", "Š", "Ÿ", "Ž", "ƒ", "–", "‘", "€", "™",
        };
        for (int i = 0; i < ascending.size(); ++i)
            for (int j = 0; j < ascending.size(); ++j) {
                const int c = cards::CompareKeys(keyOf(ascending[i]), keyOf(ascending[j]));
                QVERIFY2((c < 0) == (i < j) && (c == 0) == (i == j),
                         qPrintable(ascending[i] + " / " + ascending[j]));
            }
    }

    void keyIsTheNameUpperCased_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("ascii") << "rossi mario & c." << QByteArray("ROSSI MARIO & C.");
        QTest::newRow("accents") << "àèéìòù çñ" << QByteArray("\xC0\xC8\xC9\xCC\xD2\xD9 \xC7\xD1");
        QTest::newRow("y diaeresis") << "ÿ" << QByteArray("\x9F");
        QTest::newRow("š œ ž") << "šœž" << QByteArray("\x8A\x8C\x8E");
        QTest::newRow("ß µ ÷ stay") << "ß µ ÷ 1/2" << QByteArray("\xDF \xB5 \xF7 1/2");
        QTest::newRow("deleted") << "\u00FFbianchi" << QByteArray("\x9F" "BIANCHI");
    }
    void keyIsTheNameUpperCased()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, key);
        platform::FixedText<60> stored;
        stored.set(name);
        const cards::Key k = cards::IndexKey(stored);
        QCOMPARE(QByteArray(k.b, 60), testing::field(key, 60));
    }

    // Sort and rebuild give, byte for byte, what the passes worded one entry at a time give.
    void sortsAsThePasses_data()
    {
        QTest::addColumn<int>("n");
        for (int n : {2, 3, 7, 8, 1000, MaxCards})
            QTest::addRow("%d", n) << n;
    }
    void sortsAsThePasses()
    {
        QFETCH(int, n);
        testing::TestDrive drive;
        std::mt19937 rng(20040307u + unsigned(n));
        const QList<Card> cards = manyEqualNames(n, rng);
        const QList<int> order = shuffledOrder(n, rng);
        const QByteArray index = indexBytes(cards, order);
        const QByteArray header = headerBytes(n, 1);

        const QByteArray sorted = transcribedSort(index, n);
        if (n >= 1000) {
            // The data has ties that the passes leave out of their first order: a stable sort differs.
            QList<int> stable = order;
            std::stable_sort(stable.begin(), stable.end(),
                             [&](int a, int b) { return cards[a - 1].key() < cards[b - 1].key(); });
            QVERIFY(recordNumbers(sorted) != stable);
        }

        writeArchive(drive, cards, index, header);
        QVERIFY(cards::SortIndexIfDirty().ok);
        QCOMPARE(firstDifference(drive.bytes("brv001.srt"), sorted), -1);
        QCOMPARE(drive.bytes("brv001.tot"), headerBytes(n, 0));

        // The rebuild, from an index whose keys are stale (deleted keys still begin with the marker).
        writeArchive(drive, cards, index, headerBytes(n, 0));
        const QByteArray rebuilt = transcribedRebuild(drive.bytes("brv001.dat"), n);
        writeArchive(drive, cards, index, headerBytes(n, 0));
        QVERIFY(cards::RebuildIndex().ok);
        QCOMPARE(firstDifference(drive.bytes("brv001.srt"), rebuilt), -1);
        QCOMPARE(drive.bytes("brv001.tot"), headerBytes(n, 0));
    }

    void nothingToSort_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("needsSort");
        QTest::newRow("flag clear") << 3 << 0;  // the flag is trusted, even over an index out of order
        QTest::newRow("one card") << 1 << 1;
        QTest::newRow("empty") << 0 << 1;
    }
    void nothingToSort()
    {
        QFETCH(int, n);
        QFETCH(int, needsSort);
        testing::TestDrive drive;
        const QList<Card> cards = {{"Zeta"}, {"Alfa"}, {"Beta"}};
        const QByteArray index = indexBytes(cards, {1, 2, 3});
        writeArchive(drive, cards, index, headerBytes(n, needsSort));
        QVERIFY(cards::SortIndexIfDirty().ok);
        if (n < 2)
            QVERIFY(cards::RebuildIndex().ok);
        QCOMPARE(drive.bytes("brv001.srt"), index);
        QCOMPARE(drive.bytes("brv001.tot"), headerBytes(n, needsSort));
    }

    void nameSearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("cardCount");
        QTest::addColumn<int>("hit");
        QTest::newRow("ros: the first probe that matches") << "ros" << 10 << 6;
        QTest::newRow("rosa") << "  rosa " << 10 << 4;
        QTest::newRow("first") << "bianchi" << 10 << 1;
        QTest::newRow("accented, lower case") << "érc" << 10 << 9;
        QTest::newRow("miss") << "Neri" << 10 << 0;
        QTest::newRow("empty text") << "" << 10 << 6;
        QTest::newRow("blanks only") << "   " << 9 << 5;
        QTest::newRow("longer than a key") << "rossini" + QString(60, 'x') << 10 << 0;
        QTest::newRow("greater than every key") << "€uro" << 10 << 0;
        QTest::newRow("entry 11 in the archive") << "€uro" << 11 << 11;
        QTest::newRow("empty archive") << "ros" << 0 << 0;
        QTest::newRow("empty archive, empty text") << "" << 0 << 0;
    }
    void nameSearch()
    {
        QFETCH(QString, typed);
        QFETCH(int, cardCount);
        QFETCH(int, hit);
        testing::TestDrive drive;
        // Position 11 lies beyond 10 cards: a search in them never reads it.
        const QList<Card> cards = {{"Bianchi"}, {"Colombo"}, {"Ferrari"}, {"Rosa"}, {"Rossi"}, {"Rossini"},
                                   {"Russo"},   {"Verdi"},   {"Ércoli"},  {"Neri", true}, {"€uro"}};
        writeArchive(drive, cards, indexBytes(cards, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}),
                     headerBytes(cardCount, 0));
        QCOMPARE(cards::FindByName(typed, cardCount), hit);
    }

    // Deleted keys sort after the live ones and before names above U+00FF; after a rebuild they begin with
    // Ÿ and are no longer free slots, until a card is deleted again.
    void freeSlotsAndTheRebuild()
    {
        testing::TestDrive drive;
        const QList<Card> cards = {{"€uro"}, {"Verdi"}, {"Bianchi", true}, {"Àlvaro"}, {"Rossi", true}};
        writeArchive(drive, cards, indexBytes(cards, {1, 2, 3, 4, 5}), headerBytes(5, 1));
        QCOMPARE(cards::FindFreeSlot(5), 3);
        QCOMPARE(cards::FindFreeSlot(2), 0);
        QCOMPARE(cards::FindFreeSlot(0), 0);

        QVERIFY(cards::SortIndexIfDirty().ok);
        QCOMPARE(recordNumbers(drive.bytes("brv001.srt")), QList<int>({2, 4, 3, 5, 1}));
        QCOMPARE(cards::FindFreeSlot(5), 3);

        QVERIFY(cards::RebuildIndex().ok);
        const QByteArray rebuilt = drive.bytes("brv001.srt");
        QCOMPARE(recordNumbers(rebuilt), QList<int>({2, 4, 3, 5, 1}));
        QCOMPARE(rebuilt.mid(2 * 62, 8), QByteArray("\x9F" "BIANCHI"));
        QCOMPARE(cards::FindFreeSlot(5), 0);
        QCOMPARE(drive.bytes("brv001.dat").mid(2 * 916, 8), QByteArray("\xFF" "Bianchi"));  // the card keeps ÿ

        SortIndexRecord again;
        again.Key.set(kMarker + QStringLiteral("Àlvaro"));
        again.RecordNumber = 4;
        platform::putRecord(SortIndexChannel, 2, again);
        QCOMPARE(cards::FindFreeSlot(5), 2);
    }

    void failuresLeaveTheIndexWhole_data()
    {
        QTest::addColumn<bool>("rebuild");
        QTest::addColumn<bool>("inOrder");
        QTest::addColumn<int>("closedChannel");
        QTest::addColumn<int>("sizeLimit");
        QTest::addColumn<QString>("failedFile");
        const int half = 31 * 62;  // the middle of 60 entries
        QTest::newRow("sort: index write stops midway") << false << false << 0 << half << "brv001.srt";
        QTest::newRow("sort: header write") << false << true << 0 << 0 << "brv001.tot";
        QTest::newRow("sort: index closed") << false << false << int(SortIndexChannel) << -1 << "brv001.srt";
        QTest::newRow("sort: header closed") << false << false << int(HeaderChannel) << -1 << "brv001.tot";
        QTest::newRow("rebuild: index write stops midway") << true << false << 0 << half << "brv001.srt";
        QTest::newRow("rebuild: card file closed") << true << false << int(CardChannel) << -1 << "brv001.dat";
    }
    void failuresLeaveTheIndexWhole()
    {
        QFETCH(bool, rebuild);
        QFETCH(bool, inOrder);
        QFETCH(int, closedChannel);
        QFETCH(int, sizeLimit);
        QFETCH(QString, failedFile);
        testing::TestDrive drive;
        std::mt19937 rng(7);
        QList<Card> cards = manyEqualNames(60, rng);
        QList<int> order = shuffledOrder(60, rng);
        if (inOrder)
            std::stable_sort(order.begin(), order.end(),
                             [&](int a, int b) { return cards[a - 1].key() < cards[b - 1].key(); });
        const QByteArray index = indexBytes(cards, order);
        writeArchive(drive, cards, index, headerBytes(60, 1));
        if (closedChannel)
            platform::RecordChannels::close(closedChannel);

        cards::IndexOutcome outcome;
        {
            std::optional<testing::FileSizeLimit> limit;
            if (sizeLimit >= 0)
                limit.emplace(rlim_t(sizeLimit));
            outcome = rebuild ? cards::RebuildIndex() : cards::SortIndexIfDirty();
        }
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.failedPath, drive.data(failedFile));
        QCOMPARE(drive.bytes("brv001.tot"), headerBytes(60, 1));
        QCOMPARE(firstDifference(drive.bytes("brv001.srt"), index), -1);
    }
};

QTEST_MAIN(TestSortIndex)
#include "tst_sortindex.moc"
