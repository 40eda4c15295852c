// What the table printing costs on a listing of 32767 rows and 5 columns written to a PDF file: the whole
// protocol (cells filled, PRINT::stamparigatab per row, PRINT::endTable) through the program's printer with
// the PDF backend, against the floor of the same cell texts drawn straight onto a QPdfWriter with a QPainter,
// at the same rows per page. The floor draws only the cells: the engine also frames and heads every page.
// After the Google Benchmark runs, one line gives both rates in pages per second (the best pass of each) and
// the ratio of their times per page.
#include <benchmark/benchmark.h>

#include "BenchHarness.h"
#include "BenchPdfFloor.h"
#include "CountingBackend.h"

#include <QGuiApplication>
#include <QString>

#include <array>
#include <vector>

#include "store/PrintSettings.h"
#include "store/TablePrinting.h"

namespace {

using namespace store;

constexpr int kRows = 32767;
constexpr int kColumns = 5;

struct Column {
    const char* heading;
    int width;
    int format;
};
constexpr std::array<Column, kColumns> kLayout{{
    {"Codice", 12, 0},
    {"Nome", 34, 0},
    {"Città", 20, 0},
    {"Importo", 14, 2},
    {"Quantità", 10, 4},
}};

// The cells as the caller hands them to the table printer, and as they appear on the page (for the floor).
std::vector<std::array<QString, kColumns>> g_cells;
std::vector<std::array<QString, kColumns>> g_shown;
QString g_folder;

bench::PassOutcome g_engine;
bench::PassOutcome g_floor;

void makeCells()
{
    static const char* const cities[] = {"MILANO", "TORINO", "BOLOGNA", "FIRENZE", "NAPOLI", "BARI", "PADOVA"};
    static const char* const surnames[] = {"ROSSI", "BIANCHI", "FERRARI", "ESPOSITO", "ROMANO", "COLOMBO"};
    g_cells.resize(kRows);
    g_shown.resize(kRows);
    for (int n = 1; n <= kRows; ++n) {
        const QString number = QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'));
        std::array<QString, kColumns>& row = g_cells[size_t(n - 1)];
        row[0] = QStringLiteral("C") + number;
        row[1] = QStringLiteral("CLIENTE %1 %2").arg(number, QString::fromLatin1(surnames[n % 6]));
        row[2] = QString::fromLatin1(cities[n % 7]);
        row[3] = QStringLiteral("%1,%2").arg((n * 37) % 99000 + 1).arg((n * 13) % 100, 2, 10, QLatin1Char('0'));
        row[4] = QString::number(n % 97 + 1);
        for (int j = 0; j < kColumns; ++j)
            g_shown[size_t(n - 1)][size_t(j)] = PRINT::formatCell(row[size_t(j)], kLayout[size_t(j)].format);
    }
}

void setUpTable()
{
    PrintLayoutEntry& page = PrintLayoutTable[0];
    page.ColumnCount = kColumns;
    page.RowsPerEntry = 1;
    page.Reserved = 9;
    page.Heading = QStringLiteral("Elenco movimenti");
    for (int j = 1; j <= kColumns; ++j) {
        PrintLayoutEntry& e = PrintLayoutTable[j];
        e.Heading = QString::fromUtf8(kLayout[size_t(j - 1)].heading);
        e.ColumnWidth = kLayout[size_t(j - 1)].width;
        e.ColumnFormat = kLayout[size_t(j - 1)].format;
        e.CellText.clear();
    }
}

int g_engineSheets = 0;

// One full print through the table printer; the number of pages, or -1 (with the reason) when it failed.
int enginePass(QString* error)
{
    const QString path = g_folder + QStringLiteral("/engine.pdf");
    bench::beginCountedPass(&g_engineSheets, [path] { return platform::makePdfBackend(path); });
    setUpTable();
    ReportRow = 0;
    ReportPage = -1;
    for (const std::array<QString, kColumns>& row : g_cells) {
        for (int j = 1; j <= kColumns; ++j)
            PrintLayoutTable[j].CellText = row[size_t(j - 1)];
        ReportRow = PRINT::stamparigatab(ReportRow);
    }
    if (!bench::printerSucceeded(PRINT::endTable(), error))
        return -1;
    if (ReportPage != g_engineSheets) {
        *error = QStringLiteral("%1 sheets printed but the last page is numbered %2")
                     .arg(g_engineSheets)
                     .arg(ReportPage);
        return -1;
    }
    return bench::pdfWritten(path, g_engineSheets, error);
}

// One full print of the cell texts straight onto a PDF writer, with the engine's page area, columns, page
// break and row height; the number of pages, or -1 when the file could not be written.
int floorPass(QString* error)
{
    return bench::drawTableFloor(g_folder + QStringLiteral("/floor.pdf"), QStringLiteral("Elenco movimenti"),
                                 PrintLayoutTable[4].FontSize, PrintLayoutTable[0].RowHeight, kLayout, g_shown,
                                 error);
}

void BM_EngineTable(benchmark::State& state) { bench::runPasses(state, enginePass, g_engine, "pages/s"); }
void BM_FloorTable(benchmark::State& state) { bench::runPasses(state, floorPass, g_floor, "pages/s"); }

// A full print is several hundred pages and takes seconds: a fixed, small count of passes, the same for both
// (the best of each is compared), in turns (main registers them).

}  // namespace

int main(int argc, char** argv)
{
    bench::Session<QGuiApplication> session(argc, argv, {.offscreen = true, .scriptedMessages = true});
    if (!session.ready())
        return 1;
    g_folder = session.folder();
    PRINT::caricaparametri();
    setUpTable();
    makeCells();

    bench::registerInTurns(5, "BM_EngineTable", BM_EngineTable, "BM_FloorTable", BM_FloorTable);
    benchmark::RunSpecifiedBenchmarks();

    return bench::printRates("engine", "pages", 0.8, g_engine, g_floor, 0, true);
}
