// What a refill of the selection grid costs on a full archive of 32767 cards (Italian names as an office
// types them, a few cards deleted, the index in name order): the cards read through the record channels and
// the rows put into the grid model, with the default filters and with a name range covering half the
// archive, a category and a prefix of the city field. Beside it the peer a user might pick instead, the same
// cards in SQLite running the same filters as a scan (no index on the filtered columns) and collecting the
// same rows; and the floor, one sequential read of the index, card and extra files. After the Google
// Benchmark runs, the best of a few timed runs of each gives the figures and the ratios printed at the end.
#include <benchmark/benchmark.h>

#include "BenchArchive.h"
#include "BenchFloorFile.h"
#include "BenchHarness.h"
#include "BenchSqlite.h"
#include "BenchTypedNames.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "cards/SortIndex.h"
#include "platform/Cp1252.h"
#include "selection/SelectionFill.h"
#include "selection/SelectionModel.h"
#include "store/ArchiveStore.h"
#include "store/CategoryList.h"
#include "store/Records.h"

namespace {

using namespace store;
using selection::SelectionFilter;
using selection::SelectionGridRow;

const QString kArchive = QStringLiteral("001");
constexpr int kCards = MaxCards;

constexpr const auto& kSurnames = bench::OfficeSurnames;
constexpr const auto& kGiven = bench::OfficeGivenNames;
constexpr const auto& kCities = bench::OfficeCities;

template <size_t N>
const char* pick(const char* const (&list)[N], std::mt19937& rng)
{
    return list[rng() % N];
}

QString typedName(std::mt19937& rng)
{
    const QString name = QString::fromUtf8(pick(kSurnames, rng)) + ' ' + QString::fromUtf8(pick(kGiven, rng));
    return bench::asTyped(name, rng);
}

// The cards, their extra records and the index in key order.
bench::CardFiles g_archive;

void makeArchive()
{
    std::mt19937 rng(19990512u);
    for (int r = 1; r <= kCards; ++r) {
        const QString name = typedName(rng);
        const bool deleted = rng() % 30 == 0;
        const int c = int(rng() % 8);
        const int category = int(rng() % 5);
        bench::addTypedCard(g_archive, r, name, deleted, c, kCities[c], category);
    }
    std::stable_sort(g_archive.index.begin(), g_archive.index.end(),
                     [](const SortIndexRecord& a, const SortIndexRecord& b) { return cards::CompareKeys(a.Key, b.Key) < 0; });
}

bool writeArchiveFiles()
{
    QStringList categories;
    for (int k = 0; k < CategoryCount; ++k)
        categories << (k < 5 ? QStringLiteral("Categoria %1").arg(k) : QString());
    return bench::writeArchiveFiles(kArchive, g_archive) && SaveCategoryList(kArchive, categories);
}

QStringList g_categories;

// The two filters: the window's defaults, and a name range covering half the listed cards, category 1 and
// the beginning of the city (card field 4).
struct Case {
    const char* name;
    SelectionFilter filter;
};
std::vector<Case> g_cases;

void makeCases()
{
    g_cases.push_back({"default filters", {}});
    std::vector<QString> live;
    for (const SortIndexRecord& e : g_archive.index)
        if (g_archive.cards[size_t(e.RecordNumber - 1)].Deleted == 0)
            live.push_back(e.Key.trimmed());
    SelectionFilter f;
    f.to = live[live.size() / 2];
    f.categoryIndex = 2;                    // category 1
    f.prefixes[3] = QStringLiteral("mo");  // MODENA
    g_cases.push_back({"half the names, a category, a city", f});
}

// Ours: the refill as the window runs it, the records into the grid model.
selection::SelectionModel* g_model = nullptr;

int refill(const SelectionFilter& f)
{
    g_model->setRows(selection::FillSelection(kCards, f, {}, g_categories));
    return g_model->listed();
}

std::vector<int> listedRecords()
{
    std::vector<int> out;
    for (int i = 0; i < g_model->listed(); ++i)
        out.push_back(g_model->row(i).record);
    return out;
}

// The peer: every card in an SQLite table in index order, with the upper-cased trimmed name beside the name
// as typed (the key the index holds); the filters as a scan.
bench::SqlitePeer g_peer;
sqlite3_stmt* g_query = nullptr;

const char* const kPeerQuery =
    "SELECT rec, name, category FROM cards WHERE key >= ?1 AND key <= ?2 AND deleted = 0 "
    "AND (?3 = 0 OR category + 1 = ?3) AND (?4 = '' OR substr(upper(ltrim(f4)), 1, length(?4)) = ?4) "
    "ORDER BY pos";

bool openPeer()
{
    QByteArray create = "CREATE TABLE cards(pos INTEGER PRIMARY KEY, rec INTEGER, name TEXT, key TEXT";
    for (int k = 2; k <= 20; ++k)
        create += ", f" + QByteArray::number(k) + " TEXT";
    create += ", category INTEGER, deleted INTEGER, email TEXT, flag TEXT)";
    QByteArray insertSql = "INSERT INTO cards VALUES(?1, ?2, ?3, ?4";
    for (int i = 5; i <= 27; ++i)
        insertSql += ", ?" + QByteArray::number(i);
    insertSql += ")";
    return g_peer.open(create.constData()) &&
           g_peer.fill(insertSql.constData(), kCards, [](sqlite3_stmt* insert, int p) {
               auto bind = [insert](int i, const QString& text) {
                   bench::bindText(insert, i, text.toUtf8(), SQLITE_TRANSIENT);
               };
               const int r = g_archive.index[size_t(p - 1)].RecordNumber;
               const CardRecord& c = g_archive.cards[size_t(r - 1)];
               const CardExtraRecord& e = g_archive.extras[size_t(r - 1)];
               sqlite3_bind_int(insert, 1, p);
               sqlite3_bind_int(insert, 2, r);
               bind(3, c.Field[0].text());
               bind(4, cp1252::upper(c.Field[0].trimmed()));
               for (int k = 2; k <= 15; ++k)
                   bind(k + 3, c.Field[k - 1].text());
               for (int k = 16; k <= 20; ++k)
                   bind(k + 3, e.Field[k - 16].text());
               sqlite3_bind_int(insert, 24, c.Category);
               sqlite3_bind_int(insert, 25, c.Deleted);
               bind(26, e.Email.text());
               bind(27, e.SendByMail.text());
               return true;
           }) &&
           g_peer.prepare(kPeerQuery, &g_query);
}

std::vector<SelectionGridRow> g_peerRows;

// The same rows out of SQLite: name, category name, mark and record number of every card that passes.
int peerQuery(const SelectionFilter& f)
{
    QString from = cp1252::upper(f.from.trimmed());
    if (from.isEmpty())
        from = QString(QChar(0));
    QString to = cp1252::upper(f.to.trimmed());
    if (to.isEmpty())
        to = QString(QChar(0x00DE));
    const QByteArray low = from.toUtf8(), high = to.toUtf8(), city = cp1252::upper(f.prefixes[3].trimmed()).toUtf8();
    bench::bindText(g_query, 1, low);
    bench::bindText(g_query, 2, high);
    sqlite3_bind_int(g_query, 3, f.categoryIndex);
    bench::bindText(g_query, 4, city);
    g_peerRows.clear();
    while (sqlite3_step(g_query) == SQLITE_ROW) {
        SelectionGridRow row;
        row.record = sqlite3_column_int(g_query, 0);
        row.name = bench::columnText(g_query, 1);
        const int category = sqlite3_column_int(g_query, 2);
        if (category >= 0 && category < g_categories.size())
            row.column1 = g_categories[category];
        row.mark = QStringLiteral("SI");
        g_peerRows.push_back(std::move(row));
    }
    sqlite3_reset(g_query);
    return int(g_peerRows.size());
}

std::vector<int> peerRecords()
{
    std::vector<int> out;
    for (const SelectionGridRow& r : g_peerRows)
        out.push_back(r.record);
    return out;
}

// The floor: the index, card and extra files read once in sequence, each on a descriptor of its own, into
// buffers kept across reads.
bench::FloorFile g_floor[3];

bool openFloor()
{
    const char* const extensions[3] = {".srt", ".dat", ".dte"};
    const size_t sizes[3] = {sizeof(SortIndexRecord), sizeof(CardRecord), sizeof(CardExtraRecord)};
    for (int i = 0; i < 3; ++i)
        if (!g_floor[i].open(ArchiveFileName(kArchive, QString::fromLatin1(extensions[i])), size_t(kCards) * sizes[i]))
            return false;
    return true;
}

bool floorRead()
{
    for (bench::FloorFile& f : g_floor)
        if (!f.read())
            return false;
    return true;
}

void BM_Refill(benchmark::State& state)
{
    const Case& c = g_cases[size_t(state.range(0))];
    state.SetLabel(c.name);
    for (auto _ : state)
        benchmark::DoNotOptimize(refill(c.filter));
}

void BM_SqliteScan(benchmark::State& state)
{
    const Case& c = g_cases[size_t(state.range(0))];
    state.SetLabel(c.name);
    for (auto _ : state)
        benchmark::DoNotOptimize(peerQuery(c.filter));
}

void BM_FloorThreeFiles(benchmark::State& state)
{
    for (auto _ : state)
        if (!floorRead()) {
            state.SkipWithError("the archive files could not be read");
            break;
        }
}

BENCHMARK(BM_Refill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SqliteScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorThreeFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

int summary()
{
    using bench::bestMs;
    using bench::verdict;
    const double floorMs = bestMs(7, floorRead);
    // The first refill after the archive's files are opened also reads the index and card files into the
    // record layer's memory; it is shown, not judged.
    CloseArchiveFiles();
    if (!OpenArchiveFiles(kArchive).isEmpty()) {
        std::fprintf(stderr, "cannot open the archive files again\n");
        return 1;
    }
    const auto coldStart = std::chrono::steady_clock::now();
    const int coldListed = refill({});
    const std::chrono::duration<double, std::milli> coldMs = std::chrono::steady_clock::now() - coldStart;
    if (floorMs < 0 || coldListed <= 0) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }

    std::printf("\n%d cards, best of a few runs:\n", kCards);
    std::printf("  floor: .srt, .dat and .dte read once      %8.2f ms\n", floorMs);
    std::printf("  first refill after opening the archive    %8.2f ms (%d cards listed)\n", coldMs.count(), coldListed);
    bool allMet = true;
    for (const Case& c : g_cases) {
        int listed = 0, peerListed = 0;
        const double oursMs = bestMs(9, [&] { return (listed = refill(c.filter)) >= 0; });
        const double peerMs = bestMs(9, [&] { return (peerListed = peerQuery(c.filter)) >= 0; });
        if (listedRecords() != peerRecords()) {
            std::fprintf(stderr, "%s: the refill lists %d cards, SQLite %d, or in another order\n", c.name, listed,
                         peerListed);
            return 1;
        }
        const double peerRatio = oursMs / peerMs, floorRatio = oursMs / floorMs;
        std::printf("  %s (%d cards listed):\n", c.name, listed);
        std::printf("    refill into the grid model              %8.2f ms\n", oursMs);
        std::printf("    SQLite scan with the same filters       %8.2f ms\n", peerMs);
        std::printf("    refill / SQLite: %5.2fx (goal 2x: %s)\n", peerRatio, verdict(peerRatio, 2));
        std::printf("    refill / floor:  %5.2fx (goal 3x: %s)\n", floorRatio, verdict(floorRatio, 3));
        allMet = allMet && peerRatio <= 2 && floorRatio <= 3;
    }
    std::printf("%s\n", allMet ? "all goals met" : "some goals NOT met");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::Session<QCoreApplication> session(argc, argv);
    if (!session.ready())
        return 1;
    makeArchive();
    if (!writeArchiveFiles())
        return bench::failedInDataFolder("cannot create the archive");
    if (!OpenArchiveFiles(kArchive).isEmpty() || !openFloor())
        return bench::failedInDataFolder("cannot open the archive files");
    g_categories = LoadCategoryList(kArchive);
    makeCases();
    selection::SelectionModel model;
    g_model = &model;
    if (!openPeer()) {
        std::fprintf(stderr, "cannot set up the SQLite database\n");
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    const int rc = summary();

    g_peer.close();
    for (bench::FloorFile& f : g_floor)
        f.close();
    CloseArchiveFiles();
    return rc;
}
