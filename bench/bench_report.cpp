// What the card list report costs on 32767 cards with five columns, one of them summed, written to a PDF
// file: the whole report (cards read through the record layer, cells filled and summed, reports::xstampago
// per card, the totals row, the page frames) through the program's printer with the PDF backend, against the
// floor of the same printed page drawn straight onto a QPdfWriter with a QPainter, at the same rows per page:
// the cells, and the frame, title, headings and footer of every page. The report also reads the cards and
// formats and fits every cell.
// After the Google Benchmark runs, one line gives both rates in pages per second (the best pass of each)
// and the ratio of the report's rate to the floor's (the goal is at least 0.8).
#include <benchmark/benchmark.h>

#include "BenchArchive.h"
#include "BenchHarness.h"
#include "BenchPdfFloor.h"
#include "CountingBackend.h"

#include <QGuiApplication>
#include <QString>

#include <array>
#include <vector>

#include "reports/ListReport.h"
#include "reports/ReportLayout.h"
#include "platform/Clock.h"
#include "store/ArchiveStore.h"
#include "store/PrintSettings.h"
#include "store/TablePrinting.h"

namespace {

using namespace store;

constexpr int kCards = 32767;
constexpr int kColumns = 5;
const QString kArchive = QStringLiteral("001");

struct Column {
    const char* heading;
    int width;
    int content;  // card field + 1
    int format;
    bool summed;
};
constexpr std::array<Column, kColumns> kLayout{{
    {"Codice", 12, 3, 0, false},
    {"Nome", 34, 2, 0, false},
    {"Città", 20, 4, 0, false},
    {"Importo", 14, 5, 2, true},
    {"Quantità", 10, 6, 1, false},
}};

reports::ReportLayout g_layout;
std::vector<int> g_records;
QStringList g_categories = QStringList(99);
// The strings as the report prints them, row by row (the cards, then the totals row), for the floor.
std::vector<std::array<QString, kColumns>> g_shown;
QString g_folder;

bench::PassOutcome g_engine;
bench::PassOutcome g_floor;

void makeLayout()
{
    g_layout.Header = {QStringLiteral("Clienti"), QStringLiteral("Elenco clienti"), QStringLiteral("Tutte le province"),
                       QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("4")};
    for (int c = 1; c <= kColumns; ++c) {
        const Column& col = kLayout[size_t(c - 1)];
        const QString values[10] = {QString::number(col.content), QString::number(col.width),
                                    QString::fromUtf8(col.heading), QStringLiteral("Arial"), QStringLiteral("9"),
                                    QStringLiteral("0"), QStringLiteral("0"), col.summed ? "1" : "0",
                                    QStringLiteral("0"), QString::number(col.format)};
        for (int a = 0; a < 10; ++a)
            g_layout.slot(c, a) = values[a];
    }
}

// The card file, its extra file, sort index and header of archive 001; the printed strings for the floor.
bool makeArchive()
{
    static const char* const cities[] = {"MILANO", "TORINO", "BOLOGNA", "FIRENZE", "NAPOLI", "BARI", "PADOVA"};
    static const char* const surnames[] = {"ROSSI", "BIANCHI", "FERRARI", "ESPOSITO", "ROMANO", "COLOMBO"};
    bench::CardFiles files;
    double total = 0;
    for (int n = 1; n <= kCards; ++n) {
        const QString number = QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'));
        CardRecord card = CardRecord::blank();
        card.Field[0].set(QStringLiteral("CLIENTE %1 %2").arg(number, QString::fromLatin1(surnames[n % 6])));
        card.Field[1].set(QStringLiteral("C") + number);
        card.Field[2].set(QString::fromLatin1(cities[n % 7]));
        const QString amount =
            QStringLiteral("%1,%2").arg((n * 37) % 99000 + 1).arg((n * 13) % 100, 2, 10, QLatin1Char('0'));
        card.Field[3].set(amount);
        card.Field[4].set(QString::number(n % 97 + 1));
        files.add(card);
        g_records.push_back(n);

        std::array<QString, kColumns> shown;
        for (size_t j = 0; j < kColumns; ++j) {
            const QString value = card.Field[kLayout[j].content - 2].text();
            const QString printed = reports::FormatReportCell(value, kLayout[j].format);
            shown[j] = kLayout[j].format == 0 ? printed.trimmed() : printed;
        }
        g_shown.push_back(shown);
        total += PRINT::valnum(amount);
    }
    std::array<QString, kColumns> totals;
    totals[0] = QStringLiteral("Totali");
    totals[3] = reports::FormatReportCell(QString::number(total, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')),
                                          kLayout[3].format);
    g_shown.push_back(totals);

    return bench::writeArchiveFiles(kArchive, files) && OpenArchiveFiles(kArchive).isEmpty();
}

int g_engineSheets = 0;

// One full report; the number of pages, or -1 (with the reason) when it failed.
int enginePass(QString* error)
{
    const QString path = g_folder + QStringLiteral("/report.pdf");
    bench::beginCountedPass(&g_engineSheets, [path] { return platform::makePdfBackend(path); });
    platform::Printer::instance().setDocumentTitle(QStringLiteral("Elenco clienti"));
    if (!bench::printerSucceeded(reports::PrintReport(g_layout, g_records, g_categories), error))
        return -1;
    if (ReportPage != g_engineSheets) {
        *error = QStringLiteral("%1 sheets printed but the last page is numbered %2").arg(g_engineSheets).arg(ReportPage);
        return -1;
    }
    if (PrintLayoutTable[4].CellText != g_shown.back()[3]) {
        *error = QStringLiteral("the total printed is %1, not %2").arg(PrintLayoutTable[4].CellText, g_shown.back()[3]);
        return -1;
    }
    return bench::pdfWritten(path, g_engineSheets, error);
}

// One full print of the printed strings straight onto a PDF writer, with the report's page area, columns,
// page break and row height, every page framed and headed as the report frames it; the number of pages, or
// -1 when the file could not be written.
int floorPass(QString* error)
{
    const bench::TablePageFrame frame{g_layout.Header[1],
                                      g_layout.Header[2],
                                      {UserHeaderLines.value(1), UserHeaderLines.value(2), UserHeaderLines.value(3)},
                                      QStringLiteral("Brivola per Windows - ") + MakerWebAddress,
                                      platform::Clock::dateText(platform::Clock::today())};
    return bench::drawTableFloor(g_folder + QStringLiteral("/floor.pdf"), QStringLiteral("Elenco clienti"), 9, 240,
                                 kLayout, g_shown, error, &frame);
}

void BM_Report(benchmark::State& state) { bench::runPasses(state, enginePass, g_engine, "pages/s"); }
void BM_FloorReport(benchmark::State& state) { bench::runPasses(state, floorPass, g_floor, "pages/s"); }

// The same count of passes for both: the best of each is compared.
BENCHMARK(BM_Report)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FloorReport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    bench::Session<QGuiApplication> session(argc, argv, {.offscreen = true, .scriptedMessages = true});
    if (!session.ready())
        return 1;
    g_folder = session.folder();
    PRINT::caricaparametri();
    makeLayout();
    if (!makeArchive())
        return bench::failedInDataFolder("cannot create the archive");

    benchmark::RunSpecifiedBenchmarks();

    return bench::printRates("report", "pages", 0.8, g_engine, g_floor);
}
