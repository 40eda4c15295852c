// What the table printing costs on a listing of 32767 rows and 5 columns written to a PDF file: the whole
// protocol (cells filled, PRINT::stamparigatab per row, PRINT::endTable) through the program's printer with
// the PDF backend, against the floor of the same cell texts drawn straight onto a QPdfWriter with a QPainter,
// at the same rows per page. The floor draws only the cells: the engine also frames and heads every page.
// After the Google Benchmark runs, one line gives both rates in pages per second (the best pass of each) and
// the ratio of their times per page.
#include <benchmark/benchmark.h>

#include "BenchDrive.h"
#include "CountingBackend.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QTemporaryDir>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Printer.h"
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

// The best seconds of one full print and its page count, for the summary line.
struct Outcome {
    double seconds = -1;
    int pages = 0;
};
Outcome g_engine;
Outcome g_floor;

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
    g_engineSheets = 0;
    platform::Printer::setBackendFactory(
        [path] { return std::make_unique<CountingBackend>(platform::makePdfBackend(path), &g_engineSheets); });
    platform::MessageScript::clear();
    setUpTable();
    ReportRow = 0;
    ReportPage = -1;
    for (const std::array<QString, kColumns>& row : g_cells) {
        for (int j = 1; j <= kColumns; ++j)
            PrintLayoutTable[j].CellText = row[size_t(j - 1)];
        ReportRow = PRINT::stamparigatab(ReportRow);
    }
    if (!PRINT::endTable() || !platform::MessageScript::shown().isEmpty()) {
        *error = QStringLiteral("the printer failed");
        return -1;
    }
    if (ReportPage != g_engineSheets) {
        *error = QStringLiteral("%1 sheets printed but the last page is numbered %2")
                     .arg(g_engineSheets)
                     .arg(ReportPage);
        return -1;
    }
    if (QFileInfo(path).size() <= 0) {
        *error = QStringLiteral("no PDF file written");
        return -1;
    }
    return g_engineSheets;
}

// One full print of the cell texts straight onto a PDF writer, with the engine's page area, columns and
// page break (a page is full when the text of its last row reaches the row height plus 100 twips above the
// bottom margin); the number of pages, or -1 when the file could not be written.
int floorPass(QString* error)
{
    const QString path = g_folder + QStringLiteral("/floor.pdf");
    const PrintLayoutEntry& page = PrintLayoutTable[0];
    const platform::Printer& printer = platform::Printer::instance();  // its sheet size, in twips
    const auto width = std::int32_t(std::lround(printer.ScaleWidth()));
    const auto height = std::int32_t(std::lround(printer.ScaleHeight()));
    const double left = std::floor(double(width * page.MarginLeft) / 1000);
    const double right = std::floor(double(width * page.MarginRight) / 1000);
    const double top = std::floor(double(height * page.MarginTop) / 1000);
    const double bottom = std::floor(double(height * page.MarginBottom) / 1000);
    int widthSum = 0;
    for (const Column& c : kLayout)
        widthSum += c.width;
    const double scale = (right - left) / widthSum;
    std::array<double, kColumns> x{};
    std::array<double, kColumns> w{};
    double at = left;
    for (size_t j = 0; j < kColumns; ++j) {
        x[j] = at;
        w[j] = scale * kLayout[j].width;
        at += w[j];
    }
    const int h = page.RowHeight;

    int pages = 0;
    {
        QPdfWriter writer(path);
        writer.setResolution(1440);
        writer.setTitle(QStringLiteral("Elenco movimenti"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (!painter.begin(&writer)) {
            *error = QStringLiteral("the floor's PDF writer could not start");
            return -1;
        }
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(PrintLayoutTable[4].FontSize);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QFontMetricsF fm(font, &writer);
        const double ascent = fm.ascent();
        const double lineHeight = fm.height();
        pages = 1;
        int r = 0;
        for (size_t n = 0; n < g_shown.size(); ++n) {
            if (r < 0) {
                writer.newPage();
                ++pages;
                r = 0;
            }
            const double y = top + 1300 + double(r) * h;
            for (size_t j = 0; j < kColumns; ++j) {
                const QString& text = g_shown[n][j];
                if (text.isEmpty())
                    continue;
                const double px = kLayout[j].format == 0 ? x[j] + 50 : x[j] + w[j] - fm.horizontalAdvance(text) - 50;
                painter.drawText(QPointF(px, y + ascent), text);
            }
            ++r;
            if (y + lineHeight > bottom - (h + 100))
                r = -1;  // the next row starts a new page
        }
        if (!painter.end()) {
            *error = QStringLiteral("the floor's PDF could not be completed");
            return -1;
        }
    }
    if (QFileInfo(path).size() <= 0) {
        *error = QStringLiteral("no PDF file written by the floor");
        return -1;
    }
    return pages;
}

void runPasses(benchmark::State& state, int (*pass)(QString*), Outcome& outcome)
{
    int pages = 0;
    qint64 printed = 0;
    for (auto _ : state) {
        QString error;
        const auto start = std::chrono::steady_clock::now();
        pages = pass(&error);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (pages < 0) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        printed += pages;
        if (outcome.seconds < 0 || took.count() < outcome.seconds)
            outcome.seconds = took.count();
        outcome.pages = pages;
    }
    state.counters["pages"] = pages;
    state.counters["pages/s"] = benchmark::Counter(double(printed), benchmark::Counter::kIsRate);
}

void BM_EngineTable(benchmark::State& state) { runPasses(state, enginePass, g_engine); }
void BM_FloorTable(benchmark::State& state) { runPasses(state, floorPass, g_floor); }

// A full print is several hundred pages and takes seconds: a fixed, small count of passes, the same for both
// (the best of each is compared).
BENCHMARK(BM_EngineTable)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FloorTable)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    QTemporaryDir root;
    if (!setUpBenchDrive(root))
        return 1;
    g_folder = root.path();
    platform::MessageScript::enable();
    PRINT::caricaparametri();
    setUpTable();
    makeCells();

    benchmark::RunSpecifiedBenchmarks();

    int rc = 0;
    if (g_engine.seconds > 0 && g_floor.seconds > 0) {
        const double engineRate = g_engine.pages / g_engine.seconds;
        const double floorRate = g_floor.pages / g_floor.seconds;
        std::printf("engine: %.0f pages/s, floor: %.0f pages/s, engine/floor: %.2fx (goal 0.8x), engine/floor time "
                    "ratio: %.2fx\n",
                    engineRate, floorRate, engineRate / floorRate, floorRate / engineRate);
        if (g_engine.pages != g_floor.pages) {
            std::printf("page counts differ: engine %d, floor %d\n", g_engine.pages, g_floor.pages);
            rc = 1;
        }
    }
    benchmark::Shutdown();
    return rc;
}
