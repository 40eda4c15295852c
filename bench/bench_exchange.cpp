// What the data exchange costs on a full archive of 32767 cards: the export of nine values per card to a
// comma file and the import of the same cards from a fixed-layout file, against the floor (one sequential
// read and one write of the same bytes) and the peer a user might pick instead, the sqlite3 command line
// writing the same cards with ".output" and reading them with ".import"; the backup of the data folder to a
// folder and as the diskette stream (77 volumes), against `cp --reflink=never` of the same files. After the
// Google Benchmark runs, the best of a few timed runs of each gives the figures and the ratios printed at the
// end.
#include <benchmark/benchmark.h>

#include "BenchHarness.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "exchange/BackupCopies.h"
#include "exchange/CardExport.h"
#include "exchange/CardImport.h"
#include "exchange/ProductFiles.h"
#include "platform/Cp1252.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/RecordChannels.h"
#include "store/ArchiveStore.h"
#include "store/CategoryList.h"
#include "store/Records.h"

namespace {

using namespace store;

const QString kArchive = QStringLiteral("001");
constexpr int kCards = MaxCards;
// The values exported and imported: fields 1 to 6, field 16, the e-mail address, the category.
const int kEntries[] = {1, 2, 3, 4, 5, 6, 16, 21, 22};
// Widths in the order of kEntries. The first six also become the field lengths of the archive
// definition, and the first eight lay out the columns of the fixed file and of the import map, so
// a change here moves writer and reader together.
const int kWidths[] = {40, 40, 30, 9, 12, 20, 60, 60, 30};

// The accented letters are held as UTF-8, so these lists must be read with QString::fromUtf8;
// reading them as Latin-1 would turn each accented letter into two characters.
const char* const kSurnames[] = {"Rossi", "Russo", "Ferrari", "Esposito", "Bianchi", "Romano", "Colombo", "Ricci",
                                 "Marino", "Greco", "Bruno", "Gallo", "Conti", "De Luca", "Mancini", "Costa",
                                 "Giordano", "Rizzo", "Lombardi", "Moretti", "D'Angelo", "Öztürk", "Nicolò"};
const char* const kGiven[] = {"Mario", "Giuseppe", "Anna", "Giulia", "Luca", "Francesca", "Niccolò", "Élodie"};
const char* const kStreets[] = {"Via Roma", "Corso Italia", "Piazza Garibaldi", "Via Dante", "Viale Mazzini"};
const char* const kCities[] = {"MILANO", "TORINO", "BOLOGNA", "FIRENZE", "NAPOLI", "FORLÌ", "CEFALÙ"};
const char* const kNotes[] = {"Cliente dal 1998", "Pagamento a 60 giorni", "", "Preferisce la posta", "Sconto 5%"};

QString g_root;
QStringList g_names;      // the product files of the data folder
qint64 g_dataBytes = 0;   // their total length
QString g_fixedFile;      // the import source, fixed layout
QString g_csvFile;        // the same cards for sqlite3's .import
QString g_exportFile;
// Its size alone matters later: exportFloor writes that many bytes. It is filled in main after the
// first export.
QByteArray g_exportBytes;  // what the export writes
QString g_sqliteDb;
QString g_sqlite3, g_cp;

template <size_t N>
const char* pick(const char* const (&list)[N], std::mt19937& rng)
{
    return list[rng() % N];
}

// The archive: directory, header, cards, extras and index, written through the record layer.
bool writeArchive()
{
    // The fixed seed gives the same sequence of random numbers on every run, so timings from
    // separate runs are for the same cards.
    std::mt19937 rng(1998u);
    OpenDirectory();
    ArchiveDefinition def = ArchiveDefinition::blank();
    ArchiveDefinitionExt ext = ArchiveDefinitionExt::blank();
    def.Name.set(u"Clienti");
    def.Number.set(kArchive);
    const char* labels[] = {"Nominativo", "Indirizzo", "Città", "Importo", "Saldo", "Telefono"};
    for (int k = 0; k < 6; ++k) {
        def.Field[k].Label.set(QString::fromUtf8(labels[k]));
        def.Field[k].Length = std::int16_t(kWidths[k]);
        // Index 3 is field 4, the one filled below with amounts that have two decimals; the other
        // five are plain text.
        def.Field[k].Type = k == 3 ? FieldNumeric2 : FieldAlphanumeric;
    }
    // The first field of the extension is entry 16 in kEntries, and its length of 60 matches the
    // seventh width.
    ext.Field[0].Label.set(u"Note");
    ext.Field[0].Length = 60;
    ext.Marker = ArchiveDefinitionExt::Initialised;
    if (!platform::putRecord(DirectoryChannel, 1, def) || !platform::putRecord(DirectoryExtChannel, 1, ext))
        return false;
    WriteDirectoryMarker();
    QStringList categories;
    // Names count from 1 but the list from 0: a card whose Category is 0 belongs to "Categoria 1".
    for (int c = 1; c <= CategoryCount; ++c)
        categories << QStringLiteral("Categoria %1").arg(c);
    SaveCategoryList(kArchive, categories);
    // An empty result means the files opened. The card, extra, index and header channels written
    // at the end depend on this call.
    if (!OpenArchiveFiles(kArchive).isEmpty())
        return false;

    std::vector<CardRecord> cards(kCards, CardRecord::blank());
    std::vector<CardExtraRecord> extras(kCards, CardExtraRecord::blank(CardExtraRecord::Written));
    std::vector<SortIndexRecord> index(kCards);
    for (int i = 0; i < kCards; ++i) {
        CardRecord& c = cards[size_t(i)];
        c.Field[0].set(QStringLiteral("%1 %2").arg(QString::fromUtf8(pick(kSurnames, rng)), QString::fromUtf8(pick(kGiven, rng))));
        c.Field[1].set(QStringLiteral("%1, %2").arg(QString::fromUtf8(pick(kStreets, rng))).arg(rng() % 200 + 1));
        c.Field[2].set(QString::fromUtf8(pick(kCities, rng)));
        // A decimal comma with the cents padded to two digits: 1234 and 5 give "1234,05". The
        // longest, "99999,99", is 8 characters and fits the 9 of the column.
        c.Field[3].set(QStringLiteral("%1,%2").arg(rng() % 100000).arg(rng() % 100, 2, 10, QLatin1Char('0')));
        c.Field[4].set(QString::number(rng() % 1000000));
        c.Field[5].set(QStringLiteral("0%1 %2").arg(rng() % 900 + 100).arg(rng() % 9000000 + 1000000));
        // About one card in ten gets -1, no category. The remainder is unsigned, so the
        // conditional turns -1 into a huge unsigned value, and the cast to 16 bits brings it back
        // to -1.
        c.Category = std::int16_t(rng() % 100 < 10 ? -1 : rng() % CategoryCount);
        // About 3 cards in 100 are marked deleted, so roughly 31,800 of the 32767 stay live.
        c.Deleted = rng() % 100 < 3 ? 1 : 0;
        CardExtraRecord& e = extras[size_t(i)];
        e.SendByMail.set(u"0");
        e.Field[0].set(QString::fromUtf8(pick(kNotes, rng)));
        e.Email.set(QStringLiteral("cliente%1@esempio.it").arg(i + 1));
        // The index is filled in card order, not in key order; NeedsSort is set in the header
        // below to go with it. Record numbers start at 1, and the last, 32767, is the largest that
        // fits in 16 signed bits.
        index[size_t(i)].Key.set(cp1252::upper(c.Field[0].text()));
        index[size_t(i)].RecordNumber = std::int16_t(i + 1);
    }
    ArchiveHeader h = ArchiveHeader::zero();
    h.CardCount = kCards;
    h.NeedsSort = 1;
    // The first failed write stops the chain. The header comes last, so the card count is written
    // after the records it counts.
    return platform::putRecords(CardChannel, 1, cards) && platform::putRecords(CardExtraChannel, 1, extras) &&
           platform::putRecords(SortIndexChannel, 1, index) && platform::putRecord(HeaderChannel, 1, h);
}

exchange::ExportRequest exportRequest()
{
    exchange::ExportRequest r;
    r.path = g_exportFile;
    r.format = exchange::ExportFormat::Comma;
    const auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, 1);
    const auto ext = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, 1);
    r.table = exchange::BuildExportFieldTable(def, ext);
    // The entry number is itself the index into the table, with no shift by one.
    for (int e : kEntries)
        r.table[size_t(e)].selected = true;
    r.categories = LoadCategoryList(kArchive);
    return r;
}

// The request is built on the first call and kept. That call is made by main during the setup, so
// the reads of the definition and the category list stay out of the timings; g_exportFile must be
// set before it.
bool runExport()
{
    static const exchange::ExportRequest request = exportRequest();
    return exchange::RunExport(request).result == exchange::ExportOutcome::Result::Done;
}

// The import source: the values of every live card in fixed columns, and the same values as a CSV file.
bool writeImportSources()
{
    QByteArray fixed, csv = "f1,f2,f3,f4,f5,f6,f16,email,category\n";
    const QStringList categories = LoadCategoryList(kArchive);
    for (int r = 1; r <= kCards; ++r) {
        const auto c = platform::getRecord<CardRecord>(CardChannel, r);
        const auto e = platform::getRecord<CardExtraRecord>(CardExtraChannel, r);
        if (c.Deleted == 1)
            continue;
        const QByteArrayView values[] = {c.Field[0].b, c.Field[1].b, c.Field[2].b, c.Field[3].b, c.Field[4].b,
                                         c.Field[5].b, e.Field[0].b, e.Email.b};
        QByteArray line;
        for (int k = 0; k < 8; ++k) {
            // The trailing blanks stay, because each column must keep its full width for the next
            // one to start at the right place.
            line += QByteArray(values[k].data(), 60).left(kWidths[k]);
            const QByteArray v = QByteArray(values[k].data(), 60).trimmed();
            // The quotes are needed: a street such as "Via Roma, 12" and an amount such as
            // "1234,05" hold commas that would otherwise split the value in two.
            csv += '"' + v + "\",";
        }
        // The category goes out as its number counted from 1: index 0 becomes "1", and -1 becomes
        // an empty value.
        const QByteArray category = c.Category >= 0 ? QByteArray::number(c.Category + 1) : QByteArray();
        // Two characters, right-aligned: 7 gives " 7", and no category gives two blanks, so the
        // line keeps its length.
        line += category.rightJustified(2);
        fixed += line + "\r\n";
        csv += category + "\n";
    }
    QFile f(g_fixedFile), g(g_csvFile);
    return f.open(QIODevice::WriteOnly) && f.write(fixed) == fixed.size() && g.open(QIODevice::WriteOnly) &&
           g.write(csv) == csv.size();
}

exchange::ImportRequest importRequest()
{
    exchange::ImportRequest r;
    r.path = g_fixedFile;
    r.lines = true;
    r.recordLength = 303;
    // Columns count from 1. With these widths the values start at 1, 41, 81, 111, 120, 132, 152
    // and 212.
    int start = 1;
    for (int k = 0; k < 8; ++k) {
        r.map[size_t(kEntries[k])].start = start;
        r.map[size_t(kEntries[k])].length = kWidths[k];
        start += kWidths[k];
    }
    // After the eight values start is 272, so the category takes columns 272 and 273, the two
    // characters added by writeImportSources.
    r.map[22].start = start;
    r.map[22].length = 2;
    return r;
}

// The export reads archive 001; the import goes into archive 002, emptied before each run (not timed).
bool useArchive(const QString& nnn) { return OpenArchiveFiles(nnn).isEmpty(); }
// Needed before an export that may follow an import, which leaves archive 002 open.
bool useExported() { return useArchive(kArchive); }

// Opening comes first so that the zero header, with its card count of 0, goes to archive 002 and
// not to the exported one. It also leaves 002 as the open archive.
bool emptyArchive()
{
    ArchiveHeader h = ArchiveHeader::zero();
    return useArchive(QStringLiteral("002")) && platform::putRecord(HeaderChannel, 1, h);
}

bool runImport()
{
    static const exchange::ImportRequest request = importRequest();
    const auto outcome = exchange::RunImport(request);
    // A result of Done is not enough: the count also guards against a run that skips most lines.
    // About 31,800 live cards are in the source, so 30000 leaves room for the random share of
    // deleted ones.
    return outcome.result == exchange::ImportOutcome::Result::Done && outcome.built > 30000;
}

// The floor: one sequential read of `from` and one write of `bytes` over an existing file of that size.
std::vector<char> g_buffer;

// Needs g_buffer sized beforehand: with an empty buffer read() returns 0, which is taken as the
// end of the file, and nothing would be measured.
bool readWhole(const QStringList& files)
{
    for (const QString& name : files) {
        const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        for (;;) {
            const ssize_t got = ::read(fd, g_buffer.data(), g_buffer.size());
            // A signal can interrupt the call before any byte arrives; the read is simply tried
            // again.
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                ::close(fd);
                return false;
            }
            if (got == 0)
                break;
            // Nothing uses the bytes, so this tells the compiler to treat them as used.
            benchmark::DoNotOptimize(g_buffer.data());
        }
        ::close(fd);
    }
    return true;
}

// The file is opened without O_TRUNC, so passes after the first overwrite the existing bytes
// instead of growing a new file. The content is whatever the last read left in g_buffer; just the
// amount counts.
bool writeBytes(const QString& path, qint64 bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    qint64 left = bytes;
    while (left > 0) {
        // Full buffers, then the rest: 2.5 MiB goes out as 1, 1 and 0.5 MiB. A short write is
        // handled too, since left drops by what was really written.
        const ssize_t done = ::write(fd, g_buffer.data(), size_t(std::min<qint64>(left, qint64(g_buffer.size()))));
        if (done <= 0) {
            ::close(fd);
            return false;
        }
        left -= done;
    }
    // Cuts off the tail if the file was longer than bytes before.
    return ::ftruncate(fd, bytes) == 0 && ::close(fd) == 0;
}

// Tied to archive 001 by name, so the export floor does not depend on which archive is open.
QString archiveFile(const char* extension) { return ArchiveFileName(kArchive, QLatin1String(extension)); }

bool exportFloor()
{
    return readWhole({archiveFile(".dat"), archiveFile(".dte")}) &&
           writeBytes(g_root + QStringLiteral("/floor-export"), g_exportBytes.size());
}

bool importFloor()
{
    // One card, one extra and one index record for each of the 32767 cards.
    const qint64 written = qint64(kCards) * (sizeof(CardRecord) + sizeof(CardExtraRecord) + sizeof(SortIndexRecord));
    return readWhole({g_fixedFile}) && writeBytes(g_root + QStringLiteral("/floor-import"), written);
}

// Starts the program directly, without a shell, so an argument with blanks or quotes arrives
// whole. Starting the process is part of the time measured for each peer.
bool runProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // The limit is ten minutes. The exit status is tested before the code because the code means
    // nothing after a crash.
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// The peer's database: the same values in a table, filled through the library (not timed).
bool makePeerDatabase()
{
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(g_sqliteDb).constData(), &db) != SQLITE_OK)
        return false;
    char* error = nullptr;
    // BEGIN puts all the inserts into one transaction; without it SQLite would commit each row by
    // itself, which is far slower.
    bool ok = sqlite3_exec(db,
                           "CREATE TABLE cards(f1 TEXT, f2 TEXT, f3 TEXT, f4 TEXT, f5 TEXT, f6 TEXT, f16 TEXT, "
                           "email TEXT, category TEXT, deleted INTEGER); BEGIN",
                           nullptr, nullptr, &error) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO cards VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)", -1, &insert, nullptr) ==
                   SQLITE_OK;
    const QStringList categories = LoadCategoryList(kArchive);
    for (int r = 1; ok && r <= kCards; ++r) {
        const auto c = platform::getRecord<CardRecord>(CardChannel, r);
        const auto e = platform::getRecord<CardExtraRecord>(CardExtraChannel, r);
        // Trimmed values, and the category by name rather than by number as in the import sources.
        // Deleted cards are inserted as well, with their flag, and peerExport filters them out.
        const QString values[] = {c.Field[0].trimmed(), c.Field[1].trimmed(), c.Field[2].trimmed(),
                                  c.Field[3].trimmed(), c.Field[4].trimmed(), c.Field[5].trimmed(),
                                  e.Field[0].trimmed(), e.Email.trimmed(),
                                  c.Category >= 0 && c.Category < CategoryCount ? categories[c.Category] : QString()};
        for (int k = 0; k < 9; ++k) {
            const QByteArray v = values[k].toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy, which it needs because v is gone at
            // the end of this pass, before the step runs.
            sqlite3_bind_text(insert, k + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
        sqlite3_bind_int(insert, 10, c.Deleted);
        // The reset makes the statement ready for the next card; the ten values are then bound
        // anew.
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    sqlite3_finalize(insert);
    // Skipped after a failure; closing the connection then rolls the open transaction back.
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, &error) == SQLITE_OK;
    if (error)
        std::fprintf(stderr, "sqlite: %s\n", error);
    sqlite3_free(error);
    sqlite3_close(db);
    return ok;
}

bool peerExport()
{
    // The shell runs the arguments after the database in order, so the mode and the output file
    // are set before the query. Rows were inserted in card order, which rowid restores.
    return runProgram(g_sqlite3, {QStringLiteral("-batch"), g_sqliteDb, QStringLiteral(".mode csv"),
                                  QStringLiteral(".output ") + g_root + QStringLiteral("/peer-export.csv"),
                                  QStringLiteral("SELECT f1, f2, f3, f4, f5, f6, f16, email, category FROM cards "
                                                 "WHERE deleted = 0 ORDER BY rowid;")});
}

const QString kPeerImportDb = QStringLiteral("/peer-import.sqlite");

// The database must go before each import: .import creates the table from the header line of the
// CSV file if it is missing, but adds to an existing one and takes the header as a row of data.
bool peerImportReset() { return !QFile::exists(g_root + kPeerImportDb) || QFile::remove(g_root + kPeerImportDb); }

bool peerImport()
{
    return runProgram(g_sqlite3, {QStringLiteral("-batch"), g_root + kPeerImportDb,
                                  QStringLiteral(".import --csv ") + g_csvFile + QStringLiteral(" cards")});
}

// The backups: a fresh destination each time (made and removed outside the timing).
const QString kCopies = QStringLiteral("/copie");

bool freshCopies()
{
    // The result is not tested; success is decided by mkpath, which also accepts a folder that
    // already exists.
    QDir(g_root + kCopies).removeRecursively();
    return QDir().mkpath(g_root + kCopies);
}

bool runBackup()
{
    const auto outcome = exchange::BackupToFolder(g_names, platform::Paths::dataFolder(), g_root + kCopies, {});
    return outcome.failed.isEmpty();
}

bool peerCopy()
{
    // Forces cp to copy the bytes; on file systems that can share blocks it could otherwise finish
    // without moving data.
    QStringList args{QStringLiteral("--reflink=never")};
    for (const QString& n : g_names)
        args << platform::Paths::dataFolder() + n;
    // The final slash makes cp take the destination as a folder. One process copies all the files.
    args << g_root + kCopies + QLatin1Char('/');
    return runProgram(g_cp, args);
}

// The diskettes: one folder a volume, made beforehand; each OK at a prompt puts the next one in drive a:.
int g_volumes = 0;

bool freshDiskettes()
{
    QDir(g_root + QStringLiteral("/dischetti")).removeRecursively();
    // More folders than the stream needs, 120 against 77 volumes, so the archive can grow somewhat
    // before the diskettes run out.
    for (int n = 1; n <= 120; ++n)
        if (!QDir().mkpath(g_root + QStringLiteral("/dischetti/%1").arg(n)))
            return false;
    return true;
}

// Answers must be queued before their prompt: one is given ahead for the first, and the callback
// adds one for the next each time a volume is asked for. Afterwards the script is cleared so that
// the next run starts without leftover answers.
bool runDiskettes()
{
    platform::MessageScript::onShown([](const platform::ShownMessage& m) {
        // The volume number is the word after "numero ", which is 7 characters long: "numero 12 "
        // gives 12. Messages without it change neither the drive nor the answers.
        const qsizetype at = m.text.indexOf(QLatin1String("numero "));
        if (at < 0)
            return;
        const int n = QStringView(m.text).mid(at + 7).split(u' ').first().toInt();
        platform::MessageScript::answer(platform::Answer::Ok);  // for the next prompt
        // Points drive A at the folder of the volume just asked for, for example
        // A=<root>/dischetti/12.
        qputenv("BRIVOLA_DRIVES", QFile::encodeName(QStringLiteral("A=") + g_root + QStringLiteral("/dischetti/%1").arg(n)));
    });
    platform::MessageScript::answer(platform::Answer::Ok);
    const auto outcome = exchange::BackupToDiskettes(g_names, platform::Paths::dataFolder(), {});
    platform::MessageScript::clear();
    g_volumes = 0;
    // Counts the volumes written without a gap from 1, for the figure printed by summary.
    for (int n = 1; n <= 120 && QFile::exists(g_root + QStringLiteral("/dischetti/%1/brivola.bak").arg(n)); ++n)
        g_volumes = n;
    return outcome.failed.isEmpty() && !outcome.cancelled && outcome.failure.isEmpty();
}

// The archive is opened once, before the loop, so later passes find its files already read. The
// opening is also needed because an earlier benchmark may have left archive 002 open.
void BM_Export(benchmark::State& state)
{
    if (!useExported()) {
        state.SkipWithError("the archive does not open");
        return;
    }
    for (auto _ : state)
        if (!runExport()) {
            state.SkipWithError("the export failed");
            break;
        }
}

void BM_Import(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const bool ready = emptyArchive();
        state.ResumeTiming();
        if (!ready || !runImport()) {
            // Reporting the error does not leave the loop, hence the break.
            state.SkipWithError("the import failed");
            break;
        }
    }
}

void BM_BackupToFolder(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const bool ready = freshCopies();
        state.ResumeTiming();
        if (!ready || !runBackup()) {
            state.SkipWithError("the backup failed");
            break;
        }
    }
    // The rate is based on the length of the source files, not on what reaches the destination.
    state.SetBytesProcessed(state.iterations() * g_dataBytes);
}

void BM_BackupToDiskettes(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const bool ready = freshDiskettes();
        state.ResumeTiming();
        if (!ready || !runDiskettes()) {
            state.SkipWithError("the diskette backup failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * g_dataBytes);
}

// Wall-clock time, because waiting for the disk is part of the cost and does not show as CPU time.
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BackupToFolder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BackupToDiskettes)->Unit(benchmark::kMillisecond)->UseRealTime();

using bench::bestMs;

const char* verdict(double ratio) { return bench::verdict(ratio, 2); }

// A first argument after the count that is not empty is run before each timed pass. The order
// matters: the warm export relies on the archive left open by the export before it, and imports
// leave archive 002 open.
int summary()
{
    // Right after the archive's files are opened (the record layer reads them on the first read), and again
    // once they have been read.
    const double exportMs = bestMs(5, useExported, runExport);
    const double warmExportMs = bestMs(5, {}, runExport);
    const double exportFloorMs = bestMs(5, {}, exportFloor);
    const double exportPeerMs = bestMs(5, {}, peerExport);
    const double importMs = bestMs(5, emptyArchive, runImport);
    const double importFloorMs = bestMs(5, {}, importFloor);
    const double importPeerMs = bestMs(5, peerImportReset, peerImport);
    const double backupMs = bestMs(5, freshCopies, runBackup);
    const double copyMs = bestMs(5, freshCopies, peerCopy);
    const double disketteMs = bestMs(5, freshDiskettes, runDiskettes);
    // A negative time marks a failed measurement. One is enough to give up, since the ratios would
    // mean nothing.
    if (exportMs < 0 || exportFloorMs < 0 || exportPeerMs < 0 || importMs < 0 || importFloorMs < 0 ||
        importPeerMs < 0 || backupMs < 0 || copyMs < 0 || disketteMs < 0) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    // The copies must be what they copy.
    for (const QString& n : g_names) {
        QFile a(platform::Paths::dataFolder() + n), b(g_root + kCopies + QLatin1Char('/') + n);
        if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll()) {
            std::fprintf(stderr, "the copy of %s differs\n", qPrintable(n));
            return 1;
        }
    }

    std::printf("\n%d cards, %lld bytes in %lld product files, best of five runs:\n", kCards,
                static_cast<long long>(g_dataBytes), static_cast<long long>(g_names.size()));
    std::printf("  export, comma file (%lld bytes)        %9.2f ms\n", static_cast<long long>(g_exportBytes.size()), exportMs);
    std::printf("    the same, the files already read      %9.2f ms\n", warmExportMs);
    std::printf("    floor: read the cards, write the file %9.2f ms\n", exportFloorMs);
    std::printf("    sqlite3 .output                       %9.2f ms\n", exportPeerMs);
    std::printf("  import, fixed-layout file              %9.2f ms\n", importMs);
    std::printf("    floor: read the file, write the cards %9.2f ms\n", importFloorMs);
    std::printf("    sqlite3 .import                       %9.2f ms\n", importPeerMs);
    std::printf("  backup to a folder                     %9.2f ms\n", backupMs);
    std::printf("  diskette stream (%d volumes)           %9.2f ms\n", g_volumes, disketteMs);
    std::printf("    cp --reflink=never                    %9.2f ms\n", copyMs);
    // Above 1 is slower than the peer: 300 ms against 200 ms prints 1.50x and meets the goal of
    // 2x. Both backups are set against the same cp run.
    const double r1 = exportMs / exportPeerMs, r2 = importMs / importPeerMs, r3 = backupMs / copyMs,
                 r4 = disketteMs / copyMs;
    std::printf("export / sqlite3 .output:        %5.2fx (goal 2x: %s); / floor %5.2fx; read before: %5.2fx\n", r1,
                verdict(r1), exportMs / exportFloorMs, warmExportMs / exportPeerMs);
    std::printf("import / sqlite3 .import:        %5.2fx (goal 2x: %s); / floor %5.2fx\n", r2, verdict(r2),
                importMs / importFloorMs);
    std::printf("backup to a folder / cp:         %5.2fx (goal 2x: %s)\n", r3, verdict(r3));
    std::printf("diskette stream / cp:            %5.2fx (goal 2x: %s)\n", r4, verdict(r4));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::Session<bench::NoApplication> session(argc, argv, {.scriptedMessages = true});
    if (!session.ready())
        return 1;
    g_sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    g_cp = QStandardPaths::findExecutable(QStringLiteral("cp"));
    // Checked before the setup, so a missing program is reported at once and not after the archive
    // has been built.
    if (g_sqlite3.isEmpty() || g_cp.isEmpty()) {
        std::fprintf(stderr, "sqlite3 or cp is missing: scripts/setup installs sqlite3\n");
        return 1;
    }

    g_root = session.folder();
    // 1 MiB, the size of each read and write in the two floors.
    g_buffer.resize(size_t(1) << 20);
    g_fixedFile = g_root + QStringLiteral("/clienti.txt");
    g_csvFile = g_root + QStringLiteral("/clienti.csv");
    g_exportFile = g_root + QStringLiteral("/export.csv");
    g_sqliteDb = g_root + QStringLiteral("/peer.sqlite");
    // The order is fixed: the import sources and the peer database read the cards that
    // writeArchive stores, and the first export leaves the file whose size the floor needs.
    if (!writeArchive() || !writeImportSources() || !makePeerDatabase() || !runExport())
        return bench::failedInDataFolder("cannot set up the archive");
    {
        QFile f(g_exportFile);
        if (f.open(QIODevice::ReadOnly))
            g_exportBytes = f.readAll();
    }
    // Taken once, before any import has opened archive 002, so the backups and cp handle the same
    // list on each pass and g_dataBytes stays true to it.
    g_names = exchange::CollectBackupFiles(platform::Paths::dataFolder(), exchange::FileSelection::All);
    for (const QString& n : g_names)
        g_dataBytes += QFileInfo(platform::Paths::dataFolder() + n).size();

    benchmark::RunSpecifiedBenchmarks();
    const int rc = summary();
    // The record files are closed while the session still exists.
    platform::RecordChannels::closeAll();
    return rc;
}
