// What the record layer costs on a full archive of 32767 cards: every card, extra and index record read and
// written back one at a time through the channels, against the floor of one read and one write per file for
// the same bytes; and a scan, every record only read one at a time through the channels, against the floor of
// one read per file. After the Google Benchmark runs, timed passes of each (the best of a few) give the ratios.
#include <benchmark/benchmark.h>

#include "BenchDrive.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/Paths.h"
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

template <typename R, typename Make>
bool writeRecordFile(const QString& path, int count, Make make)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(count) * qsizetype(sizeof(R)));
    for (int n = 1; n <= count; ++n) {
        const R r = make(n);
        bytes.append(reinterpret_cast<const char*>(&r), qsizetype(sizeof r));
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool createArchive()
{
    ArchiveHeader header = ArchiveHeader::zero();
    header.CardCount = std::int16_t(kCards);
    return writeRecordFile<CardRecord>(ArchiveFileName(kArchive, QStringLiteral(".dat")), kCards, makeCard) &&
           writeRecordFile<CardExtraRecord>(ArchiveFileName(kArchive, QStringLiteral(".dte")), kCards, makeExtra) &&
           writeRecordFile<SortIndexRecord>(ArchiveFileName(kArchive, QStringLiteral(".srt")), kCards, makeIndex) &&
           writeRecordFile<ArchiveHeader>(ArchiveFileName(kArchive, QStringLiteral(".tot")), 1,
                                          [&](int) { return header; });
}

// One pass through the record layer: the header, then every card's three records read and written back at
// the same number. Returns the number of cards, or -1 when a read or a write fails.
int recordLayerPass()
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
        if (!platform::putRecord(CardChannel, n, card) || !platform::putRecord(CardExtraChannel, n, extra) ||
            !platform::putRecord(SortIndexChannel, n, entry))
            return -1;
    }
    return count;
}

// A scan as the search, the sort and the lists make it: the header, then every card's three records read one
// at a time through the record layer. Returns the number of cards, or -1 when a read fails.
int scanPass()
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
    }
    return count;
}

// The first scan after the archive's files are opened: it pays for reading each file into memory.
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
    int fd = -1;
    std::vector<char> buffer;
};

std::array<FloorFile, 3> floorFiles{{
    {".dat", qint64(sizeof(CardRecord)), -1, {}},
    {".dte", qint64(sizeof(CardExtraRecord)), -1, {}},
    {".srt", qint64(sizeof(SortIndexRecord)), -1, {}},
}};
int floorHeaderFd = -1;

int openNative(const QString& path) { return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC); }

bool openFloorFiles()
{
    floorHeaderFd = openNative(ArchiveFileName(kArchive, QStringLiteral(".tot")));
    bool ok = floorHeaderFd >= 0;
    for (FloorFile& f : floorFiles) {
        f.fd = openNative(ArchiveFileName(kArchive, QLatin1String(f.extension)));
        f.buffer.resize(size_t(kCards * f.recordLength));
        ok = ok && f.fd >= 0;
    }
    return ok;
}

void closeFloorFiles()
{
    for (FloorFile& f : floorFiles)
        if (f.fd >= 0)
            ::close(f.fd);
    if (floorHeaderFd >= 0)
        ::close(floorHeaderFd);
}

// One read of size bytes from the start of the file; the loop only picks up after a short read or a signal.
bool readWhole(int fd, char* p, qint64 size)
{
    off_t offset = 0;
    while (size > 0) {
        const ssize_t got = ::pread(fd, p, size_t(size), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        offset += got;
        size -= got;
    }
    return true;
}

bool writeWhole(int fd, const char* p, qint64 size)
{
    off_t offset = 0;
    while (size > 0) {
        const ssize_t put = ::pwrite(fd, p, size_t(size), offset);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        offset += put;
        size -= put;
    }
    return true;
}

// The floor of a scan: the header, then each file read with one read.
int scanFloorPass()
{
    ArchiveHeader header;
    if (!readWhole(floorHeaderFd, reinterpret_cast<char*>(&header), qint64(sizeof header)))
        return -1;
    benchmark::DoNotOptimize(header);
    const int count = header.CardCount;
    if (count < 0 || count > kCards)
        return -1;
    for (FloorFile& f : floorFiles) {
        if (!readWhole(f.fd, f.buffer.data(), count * f.recordLength))
            return -1;
        benchmark::DoNotOptimize(f.buffer.data());
        benchmark::ClobberMemory();
    }
    return count;
}

// One pass at the floor: the header, then each file read with one read and written back with one write.
// Returns the number of cards, or -1 when a read or a write fails.
int floorPass()
{
    ArchiveHeader header;
    if (!readWhole(floorHeaderFd, reinterpret_cast<char*>(&header), qint64(sizeof header)))
        return -1;
    benchmark::DoNotOptimize(header);
    const int count = header.CardCount;
    if (count < 0 || count > kCards)
        return -1;
    for (FloorFile& f : floorFiles) {
        const qint64 size = count * f.recordLength;
        if (!readWhole(f.fd, f.buffer.data(), size))
            return -1;
        benchmark::DoNotOptimize(f.buffer.data());
        benchmark::ClobberMemory();
        if (!writeWhole(f.fd, f.buffer.data(), size))
            return -1;
    }
    return count;
}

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
    double best = -1;
    for (int i = 0; i < tries; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (pass() < 0)
            return -1;
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (best < 0 || took.count() < best)
            best = took.count();
    }
    return best;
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
    if (!createArchive()) {
        std::fprintf(stderr, "cannot create the archive in %s\n", qPrintable(platform::Paths::dataFolder()));
        return 1;
    }
    const QStringList failed = OpenArchiveFiles(kArchive);
    if (!failed.isEmpty() || !openFloorFiles()) {
        std::fprintf(stderr, "cannot open the archive files in %s\n", qPrintable(platform::Paths::dataFolder()));
        return 1;
    }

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
        std::printf("scan / floor: %.2fx (goal: within 2x)\n", ratio(scanMs, scanFloorMs));
        std::printf("first scan after opening / floor: %.2fx (it reads each file into memory)\n",
                    ratio(firstScanMs, scanFloorMs));
    }

    closeFloorFiles();
    CloseArchiveFiles();
    benchmark::Shutdown();
    return rc;
}
