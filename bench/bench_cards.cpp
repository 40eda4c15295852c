// What the sort index costs on a full archive of 32767 cards whose index is out of order (Italian names as
// an office types them, many repeated in another case, a few cards deleted): the sort, "Riordina", a name
// search (the header check and the probes) and showing a card (its index entry, card and extra record).
// Beside them the peer a user might pick instead for a card store, the same names in SQLite (an index built
// on the upper-cased name, a prefix query through it; no sync to disk, as the record layer does not sync
// either), and the floor: one read of the card file. After the Google Benchmark runs, the best of a few
// timed runs of each gives the figures and the ratios printed at the end.
#include <benchmark/benchmark.h>

#include "BenchDrive.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "cards/SortIndex.h"
#include "platform/Cp1252.h"
#include "platform/Paths.h"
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

template <size_t N>
const char* pick(const char* const (&list)[N], std::mt19937& rng, bool skewed = false)
{
    // Skewed: the first names of the list are the most frequent, as common surnames are.
    const double u = double(rng()) / double(std::mt19937::max());
    const size_t i = skewed ? size_t(double(N) * u * u) : size_t(rng() % N);
    return list[std::min(i, N - 1)];
}

// A card's name as typed: mostly "Surname Given", some businesses; a fifth typed in capitals, some in lower
// case. With about 4000 distinct names over 32767 cards most keys repeat.
QString typedName(std::mt19937& rng)
{
    QString name;
    if (rng() % 20 == 0)
        name = QString::fromUtf8(pick(kTrades, rng)) + ' ' + QString::fromUtf8(pick(kSurnames, rng, true));
    else
        name = QString::fromUtf8(pick(kSurnames, rng, true)) + ' ' + QString::fromUtf8(pick(kGiven, rng));
    switch (rng() % 10) {
    case 0: case 1: return cp1252::upper(name);
    case 2: return name.toLower();
    default: return name;
    }
}

struct Archive {
    std::vector<CardRecord> cards;
    std::vector<CardExtraRecord> extras;
    std::vector<SortIndexRecord> unsortedIndex;  // in record order: the cards as they were appended
};
Archive g_archive;

void makeArchive()
{
    std::mt19937 rng(20040307u);
    for (int r = 1; r <= kCards; ++r) {
        const QString name = typedName(rng);
        const bool deleted = rng() % 30 == 0;
        const int c = int(rng() % 8);
        CardRecord card = CardRecord::blank();
        card.Field[0].set(deleted ? QChar(0x00FF) + name : name);
        card.Field[1].set(QStringLiteral("Via Garibaldi %1").arg(r % 200 + 1));
        card.Field[2].set(QStringLiteral("%1").arg(10100 + c * 10000));
        card.Field[3].set(QString::fromUtf8(kCities[c]));
        card.Field[5].set(QStringLiteral("0%1 %2").arg(c + 2).arg(1000000 + r));
        card.Category = std::int16_t(r % 5);
        card.Deleted = deleted ? 1 : 0;
        CardExtraRecord extra = CardExtraRecord::blank(CardExtraRecord::Written);
        extra.Email.set(QStringLiteral("cliente%1@posta.example").arg(r));
        extra.SendByMail.set(QStringLiteral("0"));
        extra.Notes.set(QStringLiteral("Ordine ricevuto, consegna entro fine mese."));
        SortIndexRecord entry;
        entry.Key = deleted ? card.Field[0] : cards::IndexKey(card.Field[0]);
        entry.RecordNumber = std::int16_t(r);
        g_archive.cards.push_back(card);
        g_archive.extras.push_back(extra);
        g_archive.unsortedIndex.push_back(entry);
    }
}

template <typename R>
bool writeFile(const QString& extension, const std::vector<R>& records)
{
    QFile f(ArchiveFileName(kArchive, extension));
    const qint64 size = qint64(records.size() * sizeof(R));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(reinterpret_cast<const char*>(records.data()), size) == size;
}

ArchiveHeader dirtyHeader()
{
    ArchiveHeader h = ArchiveHeader::zero();
    h.CardCount = std::int16_t(kCards);
    h.NeedsSort = 1;
    return h;
}

bool writeArchiveFiles()
{
    return writeFile(QStringLiteral(".dat"), g_archive.cards) && writeFile(QStringLiteral(".dte"), g_archive.extras) &&
           writeFile(QStringLiteral(".srt"), g_archive.unsortedIndex) &&
           writeFile(QStringLiteral(".tot"), std::vector<ArchiveHeader>{dirtyHeader()});
}

// The index back out of order and the header marking it so, through the record layer.
bool redirty()
{
    return platform::putRecords(SortIndexChannel, 1, g_archive.unsortedIndex) &&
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
sqlite3* g_db = nullptr;
sqlite3_stmt* g_query = nullptr;

bool sqlExec(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(g_db, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "sqlite: %s: %s\n", sql, error ? error : "?");
    sqlite3_free(error);
    return false;
}

QByteArray peerKey(const FixedText<60>& name) { return cp1252::upper(name.trimmed()).toUtf8(); }

bool openPeer()
{
    const QByteArray path = QFile::encodeName(platform::Paths::dataFile(QStringLiteral("peer.sqlite")));
    if (sqlite3_open(path.constData(), &g_db) != SQLITE_OK)
        return false;
    if (!sqlExec("PRAGMA synchronous=OFF") ||
        !sqlExec("CREATE TABLE cards(id INTEGER PRIMARY KEY, name TEXT NOT NULL, key TEXT NOT NULL)") ||
        !sqlExec("BEGIN"))
        return false;
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(g_db, "INSERT INTO cards(id, name, key) VALUES(?1, ?2, ?3)", -1, &insert, nullptr) !=
        SQLITE_OK)
        return false;
    bool ok = true;
    for (int r = 1; ok && r <= kCards; ++r) {
        const FixedText<60>& name = g_archive.cards[size_t(r - 1)].Field[0];
        const QByteArray shown = name.trimmed().toUtf8(), key = peerKey(name);
        sqlite3_bind_int(insert, 1, r);
        sqlite3_bind_text(insert, 2, shown.constData(), int(shown.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    sqlite3_finalize(insert);
    return ok && sqlExec("COMMIT");
}

bool peerBuildIndex() { return sqlExec("CREATE INDEX cards_key ON cards(key)"); }
bool peerDropIndex() { return sqlExec("DROP INDEX IF EXISTS cards_key"); }

// The first card whose key begins with the typed text, by the index; 0 when none.
int peerSearch(const QString& typed)
{
    const QByteArray low = cp1252::upper(typed.trimmed()).toUtf8();
    const QByteArray high = low + "\xF4\x8F\xBF\xBF";  // above every key that begins with `low`
    sqlite3_bind_text(g_query, 1, low.constData(), int(low.size()), SQLITE_STATIC);
    sqlite3_bind_text(g_query, 2, high.constData(), int(high.size()), SQLITE_STATIC);
    const int id = sqlite3_step(g_query) == SQLITE_ROW ? sqlite3_column_int(g_query, 0) : 0;
    sqlite3_reset(g_query);
    return id;
}

const char* const kPeerQuery = "SELECT id FROM cards WHERE key >= ?1 AND key < ?2 ORDER BY key LIMIT 1";

bool preparePeerQuery()
{
    if (sqlite3_prepare_v2(g_db, kPeerQuery, -1, &g_query, nullptr) != SQLITE_OK)
        return false;
    // The plan must go through the index.
    sqlite3_stmt* plan = nullptr;
    const QByteArray explain = QByteArray("EXPLAIN QUERY PLAN ") + kPeerQuery;
    bool usesIndex = false;
    if (sqlite3_prepare_v2(g_db, explain.constData(), -1, &plan, nullptr) == SQLITE_OK) {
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
int g_floorFd = -1;
std::vector<char> g_floorBuffer(size_t(kCards) * sizeof(CardRecord));

bool floorRead()
{
    char* p = g_floorBuffer.data();
    size_t left = g_floorBuffer.size();
    off_t offset = 0;
    while (left > 0) {
        const ssize_t got = ::pread(g_floorFd, p, left, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        offset += got;
        left -= size_t(got);
    }
    benchmark::DoNotOptimize(g_floorBuffer.data());
    benchmark::ClobberMemory();
    return true;
}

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
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(g_floorBuffer.size()));
}

BENCHMARK(BM_Sort)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Riordina)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NameSearch)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ShowCard)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SqliteIndexBuild)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SqlitePrefixQuery)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FloorCardFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The best of `runs` timed runs of `work` (each after an untimed `prepare`), in milliseconds for one of
// `repeat` calls; negative when something fails.
double bestMs(int runs, int repeat, const std::function<bool()>& prepare, const std::function<bool(int)>& work)
{
    double best = -1;
    for (int run = 0; run < runs; ++run) {
        if (prepare && !prepare())
            return -1;
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < repeat; ++k)
            if (!work(k))
                return -1;
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        const double each = took.count() / repeat;
        if (best < 0 || each < best)
            best = each;
    }
    return best;
}

const char* verdict(double ratio, double goal) { return ratio <= goal ? "goal met" : "goal NOT met"; }

int summary()
{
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    QTemporaryDir root;
    if (!setUpBenchDrive(root))
        return 1;
    makeArchive();
    if (!writeArchiveFiles()) {
        std::fprintf(stderr, "cannot create the archive in %s\n", qPrintable(platform::Paths::dataFolder()));
        return 1;
    }
    g_floorFd = ::open(QFile::encodeName(ArchiveFileName(kArchive, QStringLiteral(".dat"))).constData(),
                       O_RDONLY | O_CLOEXEC);
    if (!OpenArchiveFiles(kArchive).isEmpty() || g_floorFd < 0) {
        std::fprintf(stderr, "cannot open the archive files in %s\n", qPrintable(platform::Paths::dataFolder()));
        return 1;
    }
    if (!openPeer() || !peerBuildIndex() || !preparePeerQuery()) {
        std::fprintf(stderr, "cannot set up the SQLite database\n");
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    const int rc = summary();

    sqlite3_finalize(g_query);
    sqlite3_close(g_db);
    ::close(g_floorFd);
    CloseArchiveFiles();
    benchmark::Shutdown();
    return rc;
}
