// What the agenda costs on a file of 32767 appointments (most once, spread over ten years, some every month,
// some every year, some deleted): the month's index and list rows (BuildMonthIndex and the list's texts), a
// navigation in the window (index and grid refilled), and the compaction. Beside them the floors, one
// sequential read of the file (and for the compaction a read and a write of it, as a safe replace makes it:
// a new file synced to disk and renamed over the old one), and the peer a user might pick instead: the same
// appointments in SQLite with an index on the date, one query for the month with both recurrence rules,
// ordered by date and start. After the Google Benchmark runs, the best of a few timed runs of each gives the
// figures and the ratios printed at the end.
#include <benchmark/benchmark.h>

#include "BenchFloorFile.h"
#include "BenchHarness.h"
#include "BenchSqlite.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QPushButton>
#include <QString>

#include <sqlite3.h>

#include <cstring>
#include <cstdio>
#include <random>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "agenda/AgendaFile.h"
#include "agenda/AgendaWindows.h"
#include "agenda/MonthViews.h"
#include "agenda/zefage.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/WindowRegistry.h"
#include "store/ArchiveStore.h"

namespace {

using namespace agenda;

constexpr int kAppointments = 32767;
constexpr int kYear = 2024;
constexpr int kMonth = 3;
const QString kShownDate = QStringLiteral("07/03/2024");

// The database's "hhmm" and "hhmm" as the month's list shows them, "hh:mm - hh:mm".
QString TimesText(QStringView start, QStringView end)
{
    QString s;
    s.reserve(13);
    s.append(start.mid(0, 2)).append(QLatin1Char(':')).append(start.mid(2, 2)).append(QLatin1String(" - "));
    return s.append(end.mid(0, 2)).append(QLatin1Char(':')).append(end.mid(2, 2));
}

const char* const kWhat[] = {"Riunione di bilancio", "Visita medica", "Appuntamento con il commercialista",
                             "Consegna ordine", "Pagamento affitto", "Compleanno", "Corso di aggiornamento",
                             "Telefonare al fornitore"};
const char* const kWhere[] = {"Sala riunioni", "Studio", "Milano", "Bologna", "Banca", "Ufficio", "", "Da definire"};

QByteArray g_file;  // the agenda file as written at the start
QString g_path;

void makeAgenda()
{
    std::mt19937 rng(20040307u);
    std::vector<AppointmentRecord> records(size_t(kAppointments) + 1);
    std::memset(&records[0], 0, sizeof(AppointmentRecord));
    records[0].Date.set(CountText(kAppointments));
    const QDate first(2016, 1, 1);
    for (int k = 1; k <= kAppointments; ++k) {
        AppointmentRecord& r = records[size_t(k)];
        const unsigned kind = rng() % 100;
        if (kind < 15) {
            r = AppointmentRecord::deleted();
            continue;
        }
        r = AppointmentRecord::blank();
        const QDate d = first.addDays(qint64(rng() % 3650));
        r.Date.set(d.toString(QStringLiteral("yyyyMMdd")));
        const int start = int(rng() % 40) + 12;  // 06:00 to 19:30
        r.Start.set(QStringLiteral("%1%2").arg(start / 2, 2, 10, QLatin1Char('0')).arg(start % 2 * 30, 2, 10, QLatin1Char('0')));
        r.End.set(QStringLiteral("%1%2").arg(start / 2 + 1, 2, 10, QLatin1Char('0')).arg(start % 2 * 30, 2, 10, QLatin1Char('0')));
        r.Description.set(QString::fromUtf8(kWhat[rng() % 8]));
        r.Place.set(QString::fromUtf8(kWhere[rng() % 8]));
        r.Notes.set(QStringLiteral("Portare la documentazione, confermare il giorno prima."));
        r.Recurrence = std::int16_t(kind < 20 ? EveryMonth : kind < 30 ? EveryYear : Once);
    }
    g_file = QByteArray(reinterpret_cast<const char*>(records.data()), qsizetype(records.size() * sizeof(AppointmentRecord)));
}

bool writeAgendaFile()
{
    QFile f(g_path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(g_file) == g_file.size();
}

// The month as the window gets it: its index, then the list's texts with each appointment's description and
// place. The number of rows.
size_t monthList(const AgendaFile& file, int year, int month, const QString& shownDate)
{
    const MonthIndex index = file.buildMonthIndex(year, month);
    const std::vector<ListRow> rows = ListRows(index, shownDate);
    benchmark::DoNotOptimize(rows.data());
    return rows.size();
}

// The floor: the file read once, on a descriptor of its own, into a buffer kept across reads.
std::vector<char> g_buffer;
bool readWhole(const QString& path)
{
    const int fd = bench::openFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    g_buffer.resize(size_t(g_file.size()));
    const bool ok = bench::readFully(fd, g_buffer.data(), g_buffer.size());
    ::close(fd);
    benchmark::DoNotOptimize(g_buffer.data());
    benchmark::ClobberMemory();
    return ok;
}

// The compaction's floor: the file read, and written whole as a new file beside it, synced (when `sync`) and
// renamed over it.
bool readAndReplace(bool sync)
{
    if (!readWhole(g_path))
        return false;
    const QByteArray temporary = QFile::encodeName(g_path + QStringLiteral(".new"));
    const int fd = bench::openFile(g_path + QStringLiteral(".new"), O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0)
        return false;
    const bool ok = bench::writeFully(fd, g_buffer.data(), g_buffer.size()) && (!sync || ::fsync(fd) == 0);
    ::close(fd);
    return ok && ::rename(temporary.constData(), QFile::encodeName(g_path).constData()) == 0;
}

// The peer.
bench::SqlitePeer g_peer;
sqlite3_stmt* g_month = nullptr;

// Once on its date, every month on its day, every year on its month and day; ?1 and ?2 the month's first and
// last day, ?3 "yyyymm", ?4 "yyyy", ?5 "mm".
const char* const kMonthQuery =
    "SELECT date AS day, start, finish, description, place, id FROM appointments "
    "  WHERE recurrence NOT IN (1, 2) AND date BETWEEN ?1 AND ?2 "
    "UNION ALL SELECT ?3 || substr(date, 7, 2), start, finish, description, place, id FROM appointments "
    "  WHERE recurrence = 1 "
    "UNION ALL SELECT ?4 || substr(date, 5, 4), start, finish, description, place, id FROM appointments "
    "  WHERE recurrence = 2 AND substr(date, 5, 2) = ?5 "
    "ORDER BY 1, 2";

bool openPeer()
{
    const auto* records = reinterpret_cast<const AppointmentRecord*>(g_file.constData());
    return g_peer.open("CREATE TABLE appointments(id INTEGER PRIMARY KEY, date TEXT NOT NULL, start TEXT NOT NULL, "
                       "finish TEXT NOT NULL, description TEXT NOT NULL, place TEXT NOT NULL, reference TEXT NOT NULL, "
                       "notes TEXT NOT NULL, recurrence INTEGER NOT NULL)") &&
           g_peer.fill("INSERT INTO appointments VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)", kAppointments,
                       [records](sqlite3_stmt* insert, int k) {
                           const AppointmentRecord& r = records[k];
                           if (r.Deleted == 1)
                               return false;  // a database deletes the row
                           const QByteArray texts[7] = {r.Date.text().toUtf8(),        r.Start.text().toUtf8(),
                                                        r.End.text().toUtf8(),         r.Description.text().toUtf8(),
                                                        r.Place.text().toUtf8(),       r.Reference.text().toUtf8(),
                                                        r.Notes.text().toUtf8()};
                           sqlite3_bind_int(insert, 1, k);
                           for (int i = 0; i < 7; ++i)
                               bench::bindText(insert, i + 2, texts[i], SQLITE_TRANSIENT);
                           sqlite3_bind_int(insert, 9, r.Recurrence);
                           return true;
                       }) &&
           g_peer.exec("CREATE INDEX appointments_date ON appointments(date)") &&
           g_peer.exec("CREATE INDEX appointments_recurrence ON appointments(recurrence, date)") &&
           g_peer.exec("ANALYZE") && g_peer.prepare(kMonthQuery, &g_month);
}

// The month from the peer, with the same texts the list shows; the number of rows.
size_t peerMonth(int year, int month)
{
    const QByteArray yyyy = QByteArray::number(year).rightJustified(4, '0');
    const QByteArray mm = QByteArray::number(month).rightJustified(2, '0');
    const QByteArray first = yyyy + mm + "01", last = yyyy + mm + "31", ym = yyyy + mm;
    bench::bindText(g_month, 1, first);
    bench::bindText(g_month, 2, last);
    bench::bindText(g_month, 3, ym);
    bench::bindText(g_month, 4, yyyy);
    bench::bindText(g_month, 5, mm);
    std::vector<ListRow> rows;
    while (sqlite3_step(g_month) == SQLITE_ROW) {
        ListRow row;
        auto text = [](int column) { return bench::columnText(g_month, column); };
        const QString date = DateText(text(0));
        row.date = date + QLatin1Char(' ') + DayNameOf(date);
        row.times = TimesText(text(1), text(2));
        row.description = text(3);
        row.place = text(4);
        row.number = sqlite3_column_int(g_month, 5);
        rows.push_back(std::move(row));
    }
    sqlite3_reset(g_month);
    benchmark::DoNotOptimize(rows.data());
    return rows.size();
}

AgendaFile* g_agenda = nullptr;

bool restoreAgenda()
{
    g_agenda->close();
    return writeAgendaFile() && g_agenda->open(g_path);
}

// Google Benchmark cases; putting the file back before a compaction is left out of the time.
void BM_MonthBuildAndList(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(monthList(*g_agenda, kYear, kMonth, kShownDate));
}

void BM_MonthIndexOnly(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_agenda->buildMonthIndex(kYear, kMonth).size());
}

void BM_ListOnly(benchmark::State& state)
{
    const MonthIndex index = g_agenda->buildMonthIndex(kYear, kMonth);
    for (auto _ : state)
        benchmark::DoNotOptimize(ListRows(index, kShownDate).size());
}

void BM_FloorRead(benchmark::State& state)
{
    for (auto _ : state)
        if (!readWhole(g_path)) {
            state.SkipWithError("the file could not be read");
            break;
        }
}

void BM_SqliteMonth(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(peerMonth(kYear, kMonth));
}

void BM_Compaction(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const bool ready = restoreAgenda();
        state.ResumeTiming();
        if (!ready || !Compact(*g_agenda, false, QDate(kYear, kMonth, 7)).done) {
            state.SkipWithError("the compaction failed");
            break;
        }
    }
}

BENCHMARK(BM_MonthBuildAndList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthIndexOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compaction)->Unit(benchmark::kMillisecond);

int summary()
{
    using bench::bestMs;
    using bench::verdict;
    if (!restoreAgenda())
        return 1;
    size_t rows = 0;
    const double monthMs = bestMs(5, 20, {}, [&](int) {
        rows = monthList(*g_agenda, kYear, kMonth, kShownDate);
        return true;
    });
    size_t peerRows = 0;
    const double peerMs = bestMs(5, 20, {}, [&](int) {
        peerRows = peerMonth(kYear, kMonth);
        return true;
    });
    const double floorMs = bestMs(5, 20, {}, [](int) { return readWhole(g_path); });

    // A navigation in the window: ">>" then "<<", each rebuilding the index and refilling the grid.
    platform::Clock::setFixed(QDateTime(QDate(kYear, kMonth, 7), QTime(9, 0)));
    g_agenda->close();
    auto* w = qobject_cast<zefage*>(platform::WindowRegistry::show(QStringLiteral("zefage")));
    auto* next = w ? w->findChild<QPushButton*>(QStringLiteral("Command1(1)")) : nullptr;
    auto* previous = w ? w->findChild<QPushButton*>(QStringLiteral("Command1(0)")) : nullptr;
    if (!next || !previous)
        return 1;
    const double navigationMs = bestMs(3, 10, {}, [&](int k) {
        (k % 2 ? previous : next)->click();
        return true;
    });
    const int windowRows = w->listRowCount() - 1;
    w->closeWithoutWriting();
    if (!g_agenda->open(g_path))
        return 1;

    const double compactionMs =
        bestMs(5, 1, restoreAgenda, [](int) { return Compact(*g_agenda, false, QDate(kYear, kMonth, 7)).done; });
    const qint64 left = g_agenda->count();
    const double compactionFloorMs = bestMs(5, 1, writeAgendaFile, [](int) { return readAndReplace(true); });
    const double readWriteMs = bestMs(5, 1, writeAgendaFile, [](int) { return readAndReplace(false); });

    if (monthMs < 0 || peerMs < 0 || floorMs < 0 || navigationMs < 0 || compactionMs < 0 || compactionFloorMs < 0 ||
        readWriteMs < 0) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    if (rows != peerRows || rows == 0 || int(rows) != windowRows) {
        std::fprintf(stderr, "wrong result: %zu rows, the peer %zu, the window %d\n", rows, peerRows, windowRows);
        return 1;
    }

    std::printf("\n%d appointments (%lld bytes), %zu in the month, %lld left after the compaction; best of a few "
                "runs:\n",
                kAppointments, qlonglong(g_file.size()), rows, qlonglong(left));
    std::printf("  month: index and list rows            %8.2f ms\n", monthMs);
    std::printf("  SQLite month query                    %8.2f ms\n", peerMs);
    std::printf("  floor: one read of the file           %8.2f ms\n", floorMs);
    std::printf("  navigation in the window (grid filled) %7.2f ms\n", navigationMs);
    std::printf("  compaction                            %8.2f ms\n", compactionMs);
    std::printf("  floor: read, write, sync and rename   %8.2f ms\n", compactionFloorMs);
    std::printf("  (read and write without the sync      %8.2f ms)\n", readWriteMs);
    const double floorRatio = monthMs / floorMs, peerRatio = monthMs / peerMs;
    const double compactionRatio = compactionMs / compactionFloorMs;
    std::printf("month / floor:            %5.2fx (goal 2x: %s)\n", floorRatio, verdict(floorRatio, 2));
    std::printf("month / SQLite:           %5.2fx (goal 2x: %s)\n", peerRatio, verdict(peerRatio, 2));
    std::printf("compaction / its floor:   %5.2fx (goal 2x: %s)\n", compactionRatio, verdict(compactionRatio, 2));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::Session<QApplication> session(argc, argv, {.scriptedMessages = true});
    if (!session.ready())
        return 1;
    agenda::registerWindows();
    g_path = platform::Paths::dataFile(AgendaFileName);
    makeAgenda();
    AgendaFile agendaFile(store::AgendaChannel);
    g_agenda = &agendaFile;
    if (!writeAgendaFile() || !agendaFile.open(g_path))
        return bench::failedInDataFolder("cannot create the agenda");
    if (!openPeer()) {
        std::fprintf(stderr, "cannot set up the SQLite database\n");
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    const int rc = summary();

    g_peer.close();
    agendaFile.close();
    return rc;
}
