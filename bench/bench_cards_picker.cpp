// What the card picker and the notes editor's numbering cost. The picker's list of a full archive of 32767
// cards (Italian names as an office types them, a few cards deleted), with an empty filter and with a rare
// substring, against the floor (one read of the files it needs, the index and the cards, each on a descriptor of
// its own into a buffer kept across reads) and against the peer a user might pick instead, the same names in SQLite searched with LIKE '%...%'. The
// notes editor's "numerato" on a document of 5000 lines against loading the same plain text into a
// QTextDocument. After the Google Benchmark runs, the best of a few timed runs of each gives the figures and
// the ratios printed at the end.
#include <benchmark/benchmark.h>

#include "BenchArchive.h"
#include "BenchFloorFile.h"
#include "BenchHarness.h"
#include "BenchSqlite.h"
#include "BenchTypedNames.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QStringList>
#include <QTextDocument>

#include <sqlite3.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "cards/CardPicker.h"
#include "richtext/RichTextEditing.h"
#include "cards/SortIndex.h"
#include "platform/Cp1252.h"
#include "platform/RecordChannels.h"
#include "richtext/Rtf.h"
#include "store/ArchiveStore.h"
#include "store/Records.h"

namespace {

using namespace store;

// Names the one archive this program works on: the same number serves to write the files, to open
// the record channels and to open the floor's descriptors, so all of them meet the same data.
const QString kArchive = QStringLiteral("001");
constexpr int kCards = MaxCards;
// Lower case here, while the names hold "Zanzibar Viaggi": on the SQLite side the match depends on
// peerFill upper-casing the filter as openPeer upper-cases the key.
const QString kRare = QStringLiteral("zanzi");  // in about one name in a thousand
constexpr int kLines = 5000;

const char* const kSurnames[] = {
    "Rossi",    "Russo",     "Ferrari",  "Esposito", "Bianchi",   "Romano",   "Colombo",  "Ricci",     "Marino",
    "Greco",    "Bruno",     "Gallo",    "Conti",    "De Luca",   "Mancini",  "Costa",    "Giordano",  "Rizzo",
    "Lombardi", "Moretti",   "Barbieri", "Fontana",  "Santoro",   "Mariani",  "Rinaldi",  "Caruso",    "Ferrara",
    "Galli",    "Martini",   "Leone",    "Longo",    "Gentile",   "Vitale",   "Serra",    "Coppola",   "D'Angelo",
    "Parisi",   "Villa",     "Conte",    "Fabbri",   "Bianco",    "Marini",   "Grasso",   "Valentini", "Messina",
    "Sala",     "Gatti",     "Palumbo",  "Sanna",    "Farina",    "Monti",    "Amato",    "Testa",     "Öztürk",
};
const char* const kGiven[] = {"Mario", "Giuseppe", "Giovanni", "Antonio", "Luca",     "Marco", "Francesco",
                              "Andrea", "Paolo",   "Niccolò",  "Maria",   "Anna",     "Giulia", "Francesca",
                              "Laura",  "Chiara",  "Sara",     "Elena",   "Federica", "Noemi", "Élodie"};
const char* const kTrades[] = {"Ferramenta", "Studio", "Pasticceria", "Autofficina", "Farmacia", "Tabaccheria"};

// Draws one name. The 1 in 1000 test comes first, so a full archive gets about 33 names that hold
// kRare; of the others 1 in 20 is a trade with a surname, and the rest are surname and given name.
// The draws share the caller's generator, so an added or removed draw changes every card after it.
QString typedName(std::mt19937& rng)
{
    QString name;
    if (rng() % 1000 == 0)
        name = QStringLiteral("Zanzibar Viaggi");
    else if (rng() % 20 == 0)
        name = QString::fromUtf8(bench::pickName(kTrades, rng)) + ' ' +
               QString::fromUtf8(bench::pickName(kSurnames, rng, true));
    else
        name = QString::fromUtf8(bench::pickName(kSurnames, rng, true)) + ' ' +
               QString::fromUtf8(bench::pickName(kGiven, rng));
    return bench::asTyped(name, rng);
}

// Filled by writeArchive and read again by openPeer, which is why the archive has to be written
// before the peer is set up. Record r sits at position r - 1.
std::vector<CardRecord> g_cards;

// A full archive, its index sorted by name, written whole into its files.
bool writeArchive()
{
    // A fixed seed gives the same sequence at each start, so figures from two runs are about the
    // same cards.
    std::mt19937 rng(20040307u);
    std::vector<SortIndexRecord> index;
    for (int r = 1; r <= kCards; ++r) {
        const QString name = typedName(rng);
        // One card in thirty, about 1090 of the 32767, is marked deleted. It still takes a record
        // and an index entry, so both files keep kCards records, the size the floor is opened
        // with.
        const bool deleted = rng() % 30 == 0;
        CardRecord card = bench::typedCard(name, deleted);
        // House numbers run from 1 to 200: r = 199 gives 200 and r = 200 gives 1.
        card.Field[1].set(QStringLiteral("Via Garibaldi %1").arg(r % 200 + 1));
        card.Category = std::int16_t(r % 7);
        g_cards.push_back(card);
        // The entry carries the record number r, counted from 1, since sorting the index parts an
        // entry's position from its card's.
        index.push_back(bench::indexEntry(card, r));
    }
    // Only the index is put in order; the cards are written in the order they were made. Following
    // the index therefore jumps about in the card file, which is what perRecordPass pays for.
    cards::ShellSortIndex(index);
    return bench::writeRecordFile(kArchive, QStringLiteral(".dat"), g_cards) &&
           bench::writeRecordFile(kArchive, QStringLiteral(".srt"), index) &&
           bench::writeRecordFile(kArchive, QStringLiteral(".tot"), std::vector{bench::cardCountHeader(kCards)});
}

// The picker's fill, as its window runs it at each activation.
size_t pickerFill(const QString& filter)
{
    // The header is read inside the timed fill, so its cost counts as the picker's. The archive's
    // channels must already be open.
    const auto header = platform::getRecord<ArchiveHeader>(HeaderChannel, 1);
    const auto rows = cards::FillCardPicker(filter, header.CardCount);
    benchmark::DoNotOptimize(rows.data());
    // The count is returned so that summary can hold it against the number of rows SQLite finds.
    return rows.size();
}

// The floor: the files the picker needs, the index and the cards, each read once on a descriptor of its own.
bench::FloorFile g_indexFile, g_cardFile;

// Gives each file its full expected size, kCards records, so that one pass covers the same cards
// the picker lists from. Stops at the first file that fails to open.
bool openFloor()
{
    return g_indexFile.open(ArchiveFileName(kArchive, QStringLiteral(".srt")), size_t(kCards) * sizeof(SortIndexRecord)) &&
           g_cardFile.open(ArchiveFileName(kArchive, QStringLiteral(".dat")), size_t(kCards) * sizeof(CardRecord));
}

bool floorPass() { return g_indexFile.read() && g_cardFile.read(); }

// For comparison: one pass of the record layer's per-record path, each card read where its index entry names it.
size_t perRecordPass()
{
    bool ok = false;
    // The index comes in one call and only the cards are read singly. `ok` is then overwritten by
    // each card's read, so an index that came back short shows up as a count below kCards, which
    // summary takes as a failed run.
    const auto index = platform::getRecords<SortIndexRecord>(SortIndexChannel, 1, kCards, &ok);
    size_t read = 0;
    for (const SortIndexRecord& e : index) {
        const auto card = platform::getRecord<CardRecord>(CardChannel, e.RecordNumber, &ok);
        benchmark::DoNotOptimize(card);
        read += ok ? 1 : 0;
    }
    return read;
}

// The peer: the live names in SQLite with their upper-cased key, searched with LIKE.
bench::SqlitePeer g_peer;
// Prepared once by openPeer and used again by each peerFill, so the peer's times hold no SQL
// parsing.
sqlite3_stmt* g_like = nullptr;

bool openPeer()
{
    return g_peer.open("CREATE TABLE cards(id INTEGER PRIMARY KEY, name TEXT NOT NULL, key TEXT NOT NULL, "
                       "category INTEGER NOT NULL, deleted INTEGER NOT NULL)") &&
           g_peer.fill("INSERT INTO cards VALUES(?1, ?2, ?3, ?4, ?5)", kCards, [](sqlite3_stmt* insert, int r) {
               const CardRecord& c = g_cards[size_t(r - 1)];
               // The key goes through cp1252::upper, the same function peerFill applies to the
               // filter. SQLite's own LIKE ignores case for ASCII letters only, so without this an
               // accented letter such as the "ò" of "Niccolò" would match in one case only.
               const QByteArray name = c.Field[0].text().toUtf8(), key = cp1252::upper(c.Field[0].trimmed()).toUtf8();
               sqlite3_bind_int(insert, 1, r);
               // SQLITE_TRANSIENT has SQLite take its own copy: `name` and `key` are gone once
               // this lambda returns.
               bench::bindText(insert, 2, name, SQLITE_TRANSIENT);
               bench::bindText(insert, 3, key, SQLITE_TRANSIENT);
               sqlite3_bind_int(insert, 4, c.Category);
               sqlite3_bind_int(insert, 5, c.Deleted);
               return true;
           }) &&
           g_peer.prepare("SELECT id, name, category FROM cards WHERE deleted = 0 AND key LIKE ?1", &g_like);
}

// A row as the peer collects it. The name is a copy, because the text SQLite hands out for a
// column lasts only until the next step or reset.
struct PeerRow {
    int id;
    std::string name;
    int category;
};

size_t peerFill(const QString& filter)
{
    // An empty filter becomes "%%", which matches every key; "zanzi" becomes "%ZANZI%".
    const QByteArray pattern = "%" + cp1252::upper(filter.trimmed()).toUtf8() + "%";
    bench::bindText(g_like, 1, pattern);
    std::vector<PeerRow> rows;
    while (sqlite3_step(g_like) == SQLITE_ROW)
        rows.push_back({sqlite3_column_int(g_like, 0), reinterpret_cast<const char*>(sqlite3_column_text(g_like, 1)),
                        sqlite3_column_int(g_like, 2)});
    // A statement that has been stepped must be reset before it takes a new binding, so without
    // this the next call could not set its pattern.
    sqlite3_reset(g_like);
    benchmark::DoNotOptimize(rows.data());
    return rows.size();
}

// A notes document of 5000 short lines.
QString g_notes;

void makeNotes()
{
    QStringList lines;
    for (int i = 1; i <= kLines; ++i)
        lines << QStringLiteral("Telefonata del %1/03: il cliente chiede il preventivo, richiamare.").arg(i % 28 + 1);
    // Joined with no newline after the last line: a closing one would add an empty block, and
    // loadPlain would return 5001 where summary expects kLines.
    g_notes = lines.join(QLatin1Char('\n'));
}

// The time of a load takes in making and destroying the document, not just setting its text.
double loadPlain()
{
    QTextDocument doc;
    doc.setPlainText(g_notes);
    return doc.blockCount();
}

// Google Benchmark cases.
void BM_PickerEmptyFilter(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(pickerFill(QString()));
}
void BM_PickerRareFilter(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(pickerFill(kRare));
}
void BM_Floor(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(floorPass());
}
void BM_SqliteLikeEmpty(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(peerFill(QString()));
}
void BM_SqliteLikeRare(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(peerFill(kRare));
}
void BM_NotesLoadPlain(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(loadPlain());
}
void BM_NotesNumerato(benchmark::State& state)
{
    for (auto _ : state) {
        // Numbering changes the text, so each iteration needs a fresh document, loaded with the
        // clock stopped. The document is destroyed at the end of the body, after the clock has
        // resumed, so that part is counted.
        state.PauseTiming();
        QTextDocument doc;
        doc.setPlainText(g_notes);
        state.ResumeTiming();
        richtext::NumberDocument(&doc);
        benchmark::DoNotOptimize(doc.blockCount());
    }
}

// These cases go by wall-clock time, since CPU time would leave out what a fill spends waiting on
// its files.
BENCHMARK(BM_PickerEmptyFilter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PickerRareFilter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SqliteLikeEmpty)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SqliteLikeRare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NotesLoadPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NotesNumerato)->Unit(benchmark::kMillisecond)->UseRealTime();

// Times everything again outside Google Benchmark, checks that the results agree and only then
// prints. Its return value becomes the program's exit code.
int summary()
{
    using bench::bestMs;
    using bench::verdict;
    size_t listedAll = 0, listedRare = 0, peerAll = 0, peerRare = 0;
    const double emptyMs = bestMs(9, {}, [&] { return (listedAll = pickerFill(QString())) > 0; });
    // Always reports success, unlike the empty filter's run: a rare count of zero is caught by the
    // check on results further down.
    const double rareMs = bestMs(9, {}, [&] { listedRare = pickerFill(kRare); return true; });
    const double floorMs = bestMs(9, {}, [] { return floorPass(); });
    const double perRecordMs = bestMs(9, {}, [] { return perRecordPass() == kCards; });
    const double peerEmptyMs = bestMs(9, {}, [&] { return (peerAll = peerFill(QString())) > 0; });
    const double peerRareMs = bestMs(9, {}, [&] { peerRare = peerFill(kRare); return true; });

    QTextDocument numbered;
    const double loadMs = bestMs(9, {}, [] { return loadPlain() == kLines; });
    // The refill is handed over as the separate preparation step, so each run numbers plain text
    // and not lines already numbered. The last run's result stays in `numbered` for the check
    // below.
    const double numeratoMs = bestMs(9, [&] { numbered.setPlainText(g_notes); return true; },
                                     [&] { richtext::NumberDocument(&numbered); return true; });
    const QString numberedText = richtext::plainText(&numbered);

    if (emptyMs < 0 || rareMs < 0 || floorMs < 0 || perRecordMs < 0 || peerEmptyMs < 0 || peerRareMs < 0 || loadMs < 0 ||
        numeratoMs < 0) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    // Fast but wrong does not pass: picker and SQLite must list equally many cards for both
    // filters, and the first and last lines must carry 1 and 5000. The "\r\n" in front proves that
    // 5000 starts a line.
    if (listedAll != peerAll || listedRare != peerRare || listedRare == 0 ||
        !numberedText.startsWith(QStringLiteral("1. Telefonata")) ||
        !numberedText.contains(QStringLiteral("\r\n5000. Telefonata"))) {
        std::fprintf(stderr, "wrong result: listed %zu and %zu, peer %zu and %zu; numbering %s\n", listedAll,
                     listedRare, peerAll, peerRare, numberedText.contains(QStringLiteral("5000. ")) ? "ok" : "wrong");
        return 1;
    }

    std::printf("\n%d cards (%zu live, %zu holding \"%s\"), best of a few runs:\n", kCards, listedAll, listedRare,
                qPrintable(kRare));
    std::printf("  picker, empty filter                     %8.2f ms\n", emptyMs);
    std::printf("  picker, rare substring                   %8.2f ms\n", rareMs);
    std::printf("  floor: one read of the index and cards   %8.2f ms\n", floorMs);
    std::printf("  (the record layer, a read per card       %8.2f ms)\n", perRecordMs);
    // Four percent signs print as two, the pattern an empty filter really gives.
    std::printf("  SQLite LIKE '%%%%', rows collected         %8.2f ms\n", peerEmptyMs);
    std::printf("  SQLite LIKE '%%%s%%', rows collected    %8.2f ms\n", qPrintable(cp1252::upper(kRare)), peerRareMs);
    std::printf("%d lines of notes:\n", kLines);
    std::printf("  plain text into a QTextDocument          %8.2f ms\n", loadMs);
    std::printf("  \"numerato\"                               %8.2f ms\n", numeratoMs);
    // Lower is better: 30 ms over a floor of 20 ms gives 1.50x, and against SQLite a figure under
    // 1 means the picker is the faster.
    const double emptyRatio = emptyMs / floorMs, rareRatio = rareMs / floorMs;
    const double numeratoRatio = numeratoMs / loadMs;
    std::printf("picker empty filter / floor:   %5.2fx (goal 2x: %s)\n", emptyRatio, verdict(emptyRatio, 2));
    std::printf("picker rare substring / floor: %5.2fx (goal 2x: %s)\n", rareRatio, verdict(rareRatio, 2));
    const double emptyPeerRatio = emptyMs / peerEmptyMs, rarePeerRatio = rareMs / peerRareMs;
    std::printf("picker empty filter / SQLite:  %5.2fx (goal 2x: %s)\n", emptyPeerRatio, verdict(emptyPeerRatio, 2));
    std::printf("picker rare substring / SQLite:%5.2fx (goal 2x: %s)\n", rarePeerRatio, verdict(rarePeerRatio, 2));
    std::printf("numerato / plain text load:    %5.2fx (goal 5x: %s)\n", numeratoRatio, verdict(numeratoRatio, 5));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // The text documents need the font database.
    bench::Session<QGuiApplication> session(argc, argv, {.offscreen = true});
    if (!session.ready())
        return 1;
    // The order matters: the files are written first, then opened on the record channels, then on
    // the floor's own descriptors. An empty string from OpenArchiveFiles means success.
    if (!writeArchive() || !OpenArchiveFiles(kArchive).isEmpty() || !openFloor())
        return bench::failedInDataFolder("cannot create the archive");
    if (!openPeer()) {
        std::fprintf(stderr, "cannot set up the SQLite database\n");
        return 1;
    }
    makeNotes();

    benchmark::RunSpecifiedBenchmarks();
    // Runs before the closing calls, because it fills the picker and queries SQLite again.
    const int rc = summary();

    g_peer.close();
    CloseArchiveFiles();
    return rc;
}
