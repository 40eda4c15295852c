// What the sort index costs on a full archive of 32767 cards whose index is out of order (Italian names as
// an office types them, many repeated in another case, a few cards deleted): the sort, "Riordina", a name
// search (the header check and the probes) and showing a card (its index entry, card and extra record).
// Beside them the peer a user might pick instead for a card store, the same names in SQLite (an index built
// on the upper-cased name, a prefix query through it; no sync to disk, as the record layer does not sync
// either), and the floor: one read of the card file. After the Google Benchmark runs, the best of a few
// timed runs of each gives the figures and the ratios printed at the end.
#include <benchmark/benchmark.h>

#include "BenchArchive.h"
#include "BenchFloorFile.h"
#include "BenchHarness.h"
#include "BenchSqlite.h"
#include "BenchTypedNames.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <cstdio>
#include <random>
#include <vector>

#include "cards/SortIndex.h"
#include "platform/Cp1252.h"
#include "platform/RecordChannels.h"
#include "store/ArchiveStore.h"
#include "store/Records.h"

namespace {

using namespace store;

const QString kArchive = QStringLiteral("001");
constexpr int kCards = MaxCards;

const char* const kSurnames[] = {
    "Rossi",     "Russo",     "Ferrari",   "Esposito",  "Bianchi",    "Romano",    "Colombo",   "Ricci",
    "Marino",    "Greco",     "Bruno",     "Gallo",     "Conti",      "De Luca",   "Mancini",   "Costa",
    "Giordano",  "Rizzo",     "Lombardi",  "Moretti",   "Barbieri",   "Fontana",   "Santoro",   "Mariani",
    "Rinaldi",   "Caruso",    "Ferrara",   "Galli",     "Martini",    "Leone",     "Longo",     "Gentile",
    "Martinelli", "Vitale",   "Lombardo",  "Serra",     "Coppola",    "De Santis", "D'Angelo",  "Marchetti",
    "Parisi",    "Villa",     "Conte",     "Ferraro",   "Ferri",      "Fabbri",    "Bianco",    "Marini",
    "Grasso",    "Valentini", "Messina",   "Sala",      "De Angelis", "Gatti",     "Pellegrini", "Palumbo",
    "Sanna",     "Farina",    "Rizzi",     "Monti",     "Cattaneo",   "Morelli",   "Amato",     "Silvestri",
    "Mazza",     "Testa",     "Grassi",    "Pellegrino", "Carbone",   "Giuliani",  "Benedetti", "Barone",
    "Rossetti",  "Caputo",    "Montanari", "Guerra",    "Palmieri",   "Bernardi",  "Martino",   "Fiore",
    "De Rosa",   "Ferretti",  "Bellini",   "Basile",    "Riva",       "Donati",    "Piras",     "Vitali",
    "Battaglia", "Sartori",   "Neri",      "Costantini", "Milani",    "Pagano",    "Ruggiero",  "Sorrentino",
    "D'Amico",   "Orlando",   "Negri",     "Rosa",      "Rossini",    "Zanetti",   "Öztürk",    "Nicolò",
};
const char* const kGiven[] = {
    "Mario",   "Giuseppe", "Giovanni", "Antonio", "Luca",     "Marco",   "Francesco", "Andrea",   "Paolo",
    "Alessandro", "Stefano", "Roberto", "Giorgio", "Niccolò", "Maria",   "Anna",      "Giulia",   "Francesca",
    "Laura",   "Chiara",   "Sara",     "Elena",   "Paola",    "Rosa",    "Lucia",     "Federica", "Silvia",
    "Valentina", "Martina", "Mattia",  "Lorenzo", "Gabriele", "Davide",  "Simone",    "Daniele",  "Matteo",
    "Emanuele", "Noemi",   "Agnese",   "Élodie",
};
const char* const kTrades[] = {"Ferramenta", "Studio", "Pasticceria", "Autofficina", "Farmacia", "Tabaccheria"};
const char* const kCities[] = {"MILANO", "TORINO", "BOLOGNA", "FIRENZE", "NAPOLI", "BARI", "PADOVA", "FORLÌ"};

// A card's name as typed: mostly "Surname Given", some businesses; a fifth typed in capitals, some in lower
// case. With about 4000 distinct names over 32767 cards most keys repeat.
QString typedName(std::mt19937& rng)
{
    QString name;
    if (rng() % 20 == 0)
        name = QString::fromUtf8(bench::pickName(kTrades, rng)) + ' ' +
               QString::fromUtf8(bench::pickName(kSurnames, rng, true));
    else
        name = QString::fromUtf8(bench::pickName(kSurnames, rng, true)) + ' ' +
               QString::fromUtf8(bench::pickName(kGiven, rng));
    return bench::asTyped(name, rng);
}

// The cards, their extra records and the index in record order: the cards as they were appended.
bench::CardFiles g_archive;

void makeArchive()
{
    std::mt19937 rng(20040307u);
    for (int r = 1; r <= kCards; ++r) {
        const QString name = typedName(rng);
        const bool deleted = rng() % 30 == 0;
        const int c = int(rng() % 8);
        const int category = int(r % 5);
        bench::addTypedCard(g_archive, r, name, deleted, c, kCities[c], category);
    }
}

ArchiveHeader dirtyHeader()
{
    ArchiveHeader h = ArchiveHeader::zero();
    h.CardCount = std::int16_t(kCards);
    h.NeedsSort = 1;
    return h;
}

bool writeArchiveFiles() { return bench::writeArchiveFiles(kArchive, g_archive, dirtyHeader()); }

// The index back out of order and the header marking it so, through the record layer.
bool redirty()
{
    return platform::putRecords(SortIndexChannel, 1, g_archive.index) &&
           platform::putRecord(HeaderChannel, 1, dirtyHeader());
}

// The order the index is in, checked after the sort: ascending keys, every record number once.
bool indexInOrder()
{
    bool ok = false;
    const auto entries = platform::getRecords<SortIndexRecord>(SortIndexChannel, 1, kCards, &ok);
    std::vector<bool> seen(size_t(kCards) + 1);
    for (size_t p = 0; ok && p < entries.size(); ++p) {
        const int r = entries[p].RecordNumber;
        ok = r >= 1 && r <= kCards && !seen[size_t(r)] &&
             (p == 0 || cards::CompareKeys(entries[p - 1].Key, entries[p].Key) <= 0);
        if (ok)
            seen[size_t(r)] = true;
    }
    return ok;
}

// What the user types in the search box.
const QStringList kTyped = {"ros", "bianchi m", "fer", "esposito", "d'a", "mar", "nicolò", "xyz", "rossi mario",
                            "z", "pellegrino", "caputo el"};

// The name search as the window runs it, without showing the card: the header, the sort when it says so, the
// probes. Returns the position found, 0 when none.
int searchName(const QString& typed)
{
    const auto header = platform::getRecord<ArchiveHeader>(HeaderChannel, 1);
    if (header.NeedsSort != 0 && header.CardCount >= 2)
        cards::SortIndexIfDirty();
    return cards::FindByName(typed, header.CardCount);
}

// Showing the card at a position: its index entry, then its card and extra records.
bool showCard(int position)
{
    bool okEntry = false, okCard = false, okExtra = false;
    const auto entry = platform::getRecord<SortIndexRecord>(SortIndexChannel, position, &okEntry);
    const auto card = platform::getRecord<CardRecord>(CardChannel, entry.RecordNumber, &okCard);
    const auto extra = platform::getRecord<CardExtraRecord>(CardExtraChannel, entry.RecordNumber, &okExtra);
    benchmark::DoNotOptimize(card);
    benchmark::DoNotOptimize(extra);
    return okEntry && okCard && okExtra;
}

int nextPosition(int p) { return int((qint64(p) * 7919 + 13) % kCards) + 1; }

// The peer: the names in an SQLite table, the key being the name upper-cased as the index holds it (UTF-8,
// whose byte order is the order of the code points).
bench::SqlitePeer g_peer;
sqlite3_stmt* g_query = nullptr;

QByteArray peerKey(const FixedText<60>& name) { return cp1252::upper(name.trimmed()).toUtf8(); }

bool openPeer()
{
    return g_peer.open("CREATE TABLE cards(id INTEGER PRIMARY KEY, name TEXT NOT NULL, key TEXT NOT NULL)") &&
           g_peer.fill("INSERT INTO cards(id, name, key) VALUES(?1, ?2, ?3)", kCards, [](sqlite3_stmt* insert, int r) {
               const FixedText<60>& name = g_archive.cards[size_t(r - 1)].Field[0];
               const QByteArray shown = name.trimmed().toUtf8(), key = peerKey(name);
               sqlite3_bind_int(insert, 1, r);
               bench::bindText(insert, 2, shown, SQLITE_TRANSIENT);
               bench::bindText(insert, 3, key, SQLITE_TRANSIENT);
               return true;
           });
}

bool peerBuildIndex() { return g_peer.exec("CREATE INDEX cards_key ON cards(key)"); }
bool peerDropIndex() { return g_peer.exec("DROP INDEX IF EXISTS cards_key"); }

// The first card whose key begins with the typed text, by the index; 0 when none.
int peerSearch(const QString& typed)
{
    const QByteArray low = cp1252::upper(typed.trimmed()).toUtf8();
    const QByteArray high = low + "\xF4\x8F\xBF\xBF";  // above every key that begins with `low`
    bench::bindText(g_query, 1, low);
    bench::bindText(g_query, 2, high);
    const int id = sqlite3_step(g_query) == SQLITE_ROW ? sqlite3_column_int(g_query, 0) : 0;
    sqlite3_reset(g_query);
    return id;
}

const char* const kPeerQuery = "SELECT id FROM cards WHERE key >= ?1 AND key < ?2 ORDER BY key LIMIT 1";

bool preparePeerQuery()
{
    if (!g_peer.prepare(kPeerQuery, &g_query))
        return false;
    // The plan must go through the index.
    sqlite3_stmt* plan = nullptr;
    const QByteArray explain = QByteArray("EXPLAIN QUERY PLAN ") + kPeerQuery;
    bool usesIndex = false;
    if (sqlite3_prepare_v2(g_peer.db(), explain.constData(), -1, &plan, nullptr) == SQLITE_OK) {
        while (sqlite3_step(plan) == SQLITE_ROW) {
            const auto* detail = reinterpret_cast<const char*>(sqlite3_column_text(plan, 3));
            usesIndex = usesIndex || (detail && QByteArray(detail).contains("INDEX cards_key"));
        }
        sqlite3_finalize(plan);
    }
    if (!usesIndex)
        std::fprintf(stderr, "sqlite: the prefix query does not use the index\n");
    return usesIndex;
}

// The floor: the card file read once, on a descriptor of its own, into a buffer kept across reads.
bench::FloorFile g_floor;

bool floorRead() { return g_floor.read(); }

// Google Benchmark cases. Work that prepares a run (putting the index out of order again, dropping the
// peer's index) is left out of the time.
void BM_Sort(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const bool ready = redirty();
        state.ResumeTiming();
        if (!ready || !cards::SortIndexIfDirty().ok) {
            state.SkipWithError("the index could not be read or written");
            break;
        }
    }
}

void BM_Riordina(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const bool ready = redirty();
        state.ResumeTiming();
        if (!ready || !cards::RebuildIndex().ok) {
            state.SkipWithError("the index could not be read or written");
            break;
        }
    }
}

void BM_NameSearch(benchmark::State& state)
{
    if (!redirty() || !cards::SortIndexIfDirty().ok) {
        state.SkipWithError("the index could not be sorted");
        return;
    }
    qsizetype i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(searchName(kTyped[i++ % kTyped.size()]));
}

void BM_ShowCard(benchmark::State& state)
{
    int p = 1;
    for (auto _ : state) {
        if (!showCard(p)) {
            state.SkipWithError("a record could not be read");
            break;
        }
        p = nextPosition(p);
    }
}

void BM_SqliteIndexBuild(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const bool ready = peerDropIndex();
        state.ResumeTiming();
        if (!ready || !peerBuildIndex()) {
            state.SkipWithError("sqlite failed");
            break;
        }
    }
}

void BM_SqlitePrefixQuery(benchmark::State& state)
{
    qsizetype i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(peerSearch(kTyped[i++ % kTyped.size()]));
}

void BM_FloorCardFile(benchmark::State& state)
{
    for (auto _ : state)
        if (!floorRead()) {
            state.SkipWithError("the card file could not be read");
            break;
        }
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(g_floor.size()));
}

BENCHMARK(BM_Sort)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Riordina)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NameSearch)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ShowCard)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SqliteIndexBuild)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SqlitePrefixQuery)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FloorCardFile)->Unit(benchmark::kMillisecond)->UseRealTime();

int summary()
{
    using bench::bestMs;
    using bench::verdict;
    const double sortMs = bestMs(5, 1, redirty, [](int) { return cards::SortIndexIfDirty().ok; });
    const bool sortedRight = indexInOrder();
    const double riordinaMs = bestMs(5, 1, redirty, [](int) { return cards::RebuildIndex().ok; });
    const bool rebuiltRight = indexInOrder();
    constexpr int kSearches = 4000;
    int found = 0;
    const double searchMs = bestMs(3, kSearches, {}, [&](int k) {
        found += searchName(kTyped[k % kTyped.size()]) > 0;
        return true;
    });
    int p = 1;
    const double showMs = bestMs(3, kSearches, {}, [&](int) {
        p = nextPosition(p);
        return showCard(p);
    });
    const double peerIndexMs = bestMs(5, 1, peerDropIndex, [](int) { return peerBuildIndex(); });
    int peerFound = 0;
    const double peerQueryMs = bestMs(3, kSearches, {}, [&](int k) {
        peerFound += peerSearch(kTyped[k % kTyped.size()]) > 0;
        return true;
    });
    const double floorMs = bestMs(5, 1, {}, [](int) { return floorRead(); });
    if (sortMs < 0 || riordinaMs < 0 || searchMs < 0 || showMs < 0 || peerIndexMs < 0 || peerQueryMs < 0 ||
        floorMs < 0) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    if (!sortedRight || !rebuiltRight || found != peerFound) {
        std::fprintf(stderr, "wrong result: sorted %d, rebuilt %d, found %d, peer found %d\n", sortedRight,
                     rebuiltRight, found, peerFound);
        return 1;
    }

    std::printf("\n%d cards, best of a few runs:\n", kCards);
    std::printf("  sort (SortIndexIfDirty)          %9.2f ms\n", sortMs);
    std::printf("  Riordina (RebuildIndex)          %9.2f ms\n", riordinaMs);
    std::printf("  name search                      %9.2f us\n", searchMs * 1000);
    std::printf("  show a card                      %9.2f us\n", showMs * 1000);
    std::printf("  SQLite index build               %9.2f ms\n", peerIndexMs);
    std::printf("  SQLite prefix query              %9.2f us\n", peerQueryMs * 1000);
    std::printf("  floor: one read of the card file %9.2f ms\n", floorMs);
    const double sortRatio = sortMs / peerIndexMs, searchRatio = searchMs / peerQueryMs;
    const double riordinaRatio = riordinaMs / (floorMs + sortMs);
    std::printf("sort / SQLite index build:    %5.2fx (goal 2x: %s)\n", sortRatio, verdict(sortRatio, 2));
    std::printf("search / SQLite prefix query: %5.2fx (goal 2x: %s)\n", searchRatio, verdict(searchRatio, 2));
    std::printf("Riordina / (floor + sort):    %5.2fx (goal 3x: %s)\n", riordinaRatio, verdict(riordinaRatio, 3));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::Session<bench::NoApplication> session(argc, argv);
    if (!session.ready())
        return 1;
    makeArchive();
    if (!writeArchiveFiles())
        return bench::failedInDataFolder("cannot create the archive");
    if (!OpenArchiveFiles(kArchive).isEmpty() ||
        !g_floor.open(ArchiveFileName(kArchive, QStringLiteral(".dat")), size_t(kCards) * sizeof(CardRecord)))
        return bench::failedInDataFolder("cannot open the archive files");
    if (!openPeer() || !peerBuildIndex() || !preparePeerQuery()) {
        std::fprintf(stderr, "cannot set up the SQLite database\n");
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    const int rc = summary();

    g_peer.close();
    g_floor.close();
    CloseArchiveFiles();
    return rc;
}
