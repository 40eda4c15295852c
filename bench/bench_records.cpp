// What the record layer costs on a full archive of 32767 cards: every card, extra and index record read and
// written back one at a time through the channels, against the floor of one read and one write per file for
// the same bytes; and a scan, every record only read one at a time through the channels, against the floor of
// one read per file. After the Google Benchmark runs, timed passes of each (the best of a few) give the ratios.
#include <benchmark/benchmark.h>

#include "BenchArchive.h"
#include "BenchFloorFile.h"
#include "BenchHarness.h"

#include <QString>

#include <array>
#include <cstdio>

#include <fcntl.h>

#include "platform/RecordChannels.h"
#include "store/ArchiveStore.h"
#include "store/Records.h"

namespace {

using namespace store;

const QString kArchive = QStringLiteral("001");
constexpr int kCards = MaxCards;
// Bytes of one card across its three files; a pass reads them and writes them back.
constexpr qint64 kCardBytes = qint64(sizeof(CardRecord) + sizeof(CardExtraRecord) + sizeof(SortIndexRecord));

QString number5(int n) { return QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')); }

CardRecord makeCard(int n)
{
    static const char* const cities[] = {"MILANO", "TORINO", "BOLOGNA", "FIRENZE", "NAPOLI", "BARI", "PADOVA"};
    static const char* const provinces[] = {"MI", "TO", "BO", "FI", "NA", "BA", "PD"};
    const int c = n % 7;
    CardRecord r = CardRecord::blank();
    r.Field[0].set(QStringLiteral("CLIENTE ") + number5(n));
    r.Field[1].set(QStringLiteral("VIA GARIBALDI %1").arg(n % 200 + 1));
    r.Field[2].set(QStringLiteral("%1").arg(10100 + c * 10000));
    r.Field[3].set(QString::fromLatin1(cities[c]));
    r.Field[4].set(QString::fromLatin1(provinces[c]));
    r.Field[5].set(QStringLiteral("0%1 %2").arg(c + 2).arg(1000000 + n));
    r.Field[6].set(QStringLiteral("Sig. Rossi ") + number5(n));
    r.Category = std::int16_t(n % 5);
    r.Deleted = 0;
    return r;
}

CardExtraRecord makeExtra(int n)
{
    CardExtraRecord r = CardExtraRecord::blank(CardExtraRecord::Written);
    r.Field[0].set(QStringLiteral("P.IVA 0%1").arg(1000000000 + n));
    r.Email.set(QStringLiteral("cliente") + number5(n) + QStringLiteral("@posta.example"));
    r.SendByMail.set(n % 3 == 0 ? QStringLiteral("1") : QStringLiteral("0"));
    r.Notes.set(QStringLiteral("Scheda %1: ordine ricevuto, consegna entro fine mese. Richiamare il lunedi.")
                    .arg(number5(n)));
    return r;
}

SortIndexRecord makeIndex(int n)
{
    SortIndexRecord r;
    r.Key.set(QStringLiteral("CLIENTE ") + number5(n));
    r.RecordNumber = std::int16_t(n);
    return r;
}

bool createArchive()
{
    bench::CardFiles files;
    for (int n = 1; n <= kCards; ++n) {
        files.cards.push_back(makeCard(n));
        files.extras.push_back(makeExtra(n));
        files.index.push_back(makeIndex(n));
    }
    return bench::writeArchiveFiles(kArchive, files);
}

// One pass through the record layer: the header, then every card's three records read one at a time and,
// with `writeBack`, written back at the same number. Returns the number of cards, or -1 when a read or a
// write fails.
int recordsPass(bool writeBack)
{
    bool ok = false;
    ArchiveHeader header = platform::getRecord<ArchiveHeader>(HeaderChannel, 1, &ok);
    benchmark::DoNotOptimize(header);
    if (!ok)
        return -1;
    const int count = header.CardCount;
    for (int n = 1; n <= count; ++n) {
        bool okCard = false, okExtra = false, okIndex = false;
        CardRecord card = platform::getRecord<CardRecord>(CardChannel, n, &okCard);
        CardExtraRecord extra = platform::getRecord<CardExtraRecord>(CardExtraChannel, n, &okExtra);
        SortIndexRecord entry = platform::getRecord<SortIndexRecord>(SortIndexChannel, n, &okIndex);
        benchmark::DoNotOptimize(card);
        benchmark::DoNotOptimize(extra);
        benchmark::DoNotOptimize(entry);
        if (!okCard || !okExtra || !okIndex)
            return -1;
        if (writeBack &&
            (!platform::putRecord(CardChannel, n, card) || !platform::putRecord(CardExtraChannel, n, extra) ||
             !platform::putRecord(SortIndexChannel, n, entry)))
            return -1;
    }
    return count;
}

// Every record read and written back, as a pass over the whole archive makes it.
int recordLayerPass() { return recordsPass(true); }

// A scan as the search, the sort and the lists make it: every record only read.
int scanPass() { return recordsPass(false); }

// The first scan after the archive's files are opened: nothing of them is buffered yet.
int firstScanPass()
{
    CloseArchiveFiles();
    if (!OpenArchiveFiles(kArchive).isEmpty())
        return -1;
    return scanPass();
}

// The floor: the archive's files on descriptors of their own, read whole into buffers kept across passes.
struct FloorFile {
    const char* extension;
    qint64 recordLength;
    bench::FloorFile file;
};

std::array<FloorFile, 3> floorFiles{{
    {".dat", qint64(sizeof(CardRecord)), {}},
    {".dte", qint64(sizeof(CardExtraRecord)), {}},
    {".srt", qint64(sizeof(SortIndexRecord)), {}},
}};
bench::FloorFile floorHeader;  // read straight into a header record, with no buffer of its own

bool openFloorFiles()
{
    bool ok = floorHeader.open(ArchiveFileName(kArchive, QStringLiteral(".tot")), 0, O_RDWR);
    for (FloorFile& f : floorFiles)
        ok = f.file.open(ArchiveFileName(kArchive, QLatin1String(f.extension)), size_t(kCards * f.recordLength),
                         O_RDWR) &&
             ok;
    return ok;
}

// One pass at the floor: the header, then each file read with one read and, with `writeBack`, written back
// with one write. Returns the number of cards, or -1 when a read or a write fails.
int floorFilesPass(bool writeBack)
{
    ArchiveHeader header;
    if (!floorHeader.readInto(&header, sizeof header))
        return -1;
    benchmark::DoNotOptimize(header);
    const int count = header.CardCount;
    if (count < 0 || count > kCards)
        return -1;
    for (FloorFile& f : floorFiles) {
        const size_t size = size_t(count * f.recordLength);
        if (!f.file.read(size) || (writeBack && !f.file.writeBack(size)))
            return -1;
    }
    return count;
}

// The floor of a scan: the header, then each file read with one read.
int scanFloorPass() { return floorFilesPass(false); }

// The floor of a whole pass: each file read with one read and written back with one write.
int floorPass() { return floorFilesPass(true); }

// `rounds` is 2 for a pass that reads and writes back every record, 1 for one that only reads.
void runPasses(benchmark::State& state, int (*pass)(), int rounds)
{
    qint64 bytes = 0;
    for (auto _ : state) {
        const int count = pass();
        if (count < 0) {
            state.SkipWithError("an archive file could not be read or written");
            break;
        }
        bytes += rounds * count * kCardBytes;
    }
    state.SetBytesProcessed(bytes);
}

void BM_RecordLayer(benchmark::State& state) { runPasses(state, recordLayerPass, 2); }
void BM_Floor(benchmark::State& state) { runPasses(state, floorPass, 2); }
void BM_Scan(benchmark::State& state) { runPasses(state, scanPass, 1); }
void BM_FirstScan(benchmark::State& state) { runPasses(state, firstScanPass, 1); }
void BM_ScanFloor(benchmark::State& state) { runPasses(state, scanFloorPass, 1); }

// A pass through the record layer takes about half a second: the longer minimum gives it several iterations.
BENCHMARK(BM_RecordLayer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstScan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The best of a few passes, in milliseconds; negative when a pass fails.
double bestPassMs(int (*pass)(), int tries = 3)
{
    return bench::bestMs(tries, [pass] { return pass() >= 0; });
}

}  // namespace

int main(int argc, char** argv)
{
    bench::Session<bench::NoApplication> session(argc, argv);
    if (!session.ready())
        return 1;
    if (!createArchive())
        return bench::failedInDataFolder("cannot create the archive");
    if (!OpenArchiveFiles(kArchive).isEmpty() || !openFloorFiles())
        return bench::failedInDataFolder("cannot open the archive files");

    benchmark::RunSpecifiedBenchmarks();

    const double layerMs = bestPassMs(recordLayerPass);
    const double floorMs = bestPassMs(floorPass);
    const double scanMs = bestPassMs(scanPass, 10);
    const double firstScanMs = bestPassMs(firstScanPass, 10);
    const double scanFloorMs = bestPassMs(scanFloorPass, 10);
    const auto ratio = [](double ms, double floor) { return floor > 0 ? ms / floor : 0.0; };
    int rc = 0;
    if (layerMs < 0 || floorMs < 0 || scanMs < 0 || firstScanMs < 0 || scanFloorMs < 0) {
        std::fprintf(stderr, "an archive file could not be read or written\n");
        rc = 1;
    } else {
        std::printf("record layer: %.2f ms per pass\n", layerMs);
        std::printf("floor: %.2f ms per pass\n", floorMs);
        std::printf("record layer / floor: %.1fx\n", ratio(layerMs, floorMs));
        std::printf("scan through the record layer: %.2f ms per pass, %.2f ms for the first after opening\n", scanMs,
                    firstScanMs);
        std::printf("scan floor (one read per file): %.2f ms per pass\n", scanFloorMs);
        const double scanRatio = ratio(scanMs, scanFloorMs), firstScanRatio = ratio(firstScanMs, scanFloorMs);
        std::printf("scan / floor: %.2fx (goal 2x: %s)\n", scanRatio, bench::verdict(scanRatio, 2));
        std::printf("first scan after opening / floor: %.2fx (goal 2x: %s)\n", firstScanRatio,
                    bench::verdict(firstScanRatio, 2));
    }

    CloseArchiveFiles();
    return rc;
}
