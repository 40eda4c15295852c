// What the card list report costs on 32767 cards with five columns, one of them summed, written to a PDF
// file: the whole report (cards read through the record layer, cells filled and summed, reports::xstampago
// per card, the totals row, the page frames) through the program's printer with the PDF backend, against the
// floor of the same printed strings drawn straight onto a QPdfWriter with a QPainter, at the same rows per
// page. The floor draws only the cells: the report also reads the cards, frames and heads every page.
// After the Google Benchmark runs, one line gives both rates in pages per second (the best pass of each)
// and the ratio of the report's rate to the floor's (the goal is at least 0.8).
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
#include "reports/ListReport.h"
#include "reports/ReportLayout.h"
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

struct Outcome {
    double seconds = -1;
    int pages = 0;
};
Outcome g_engine;
Outcome g_floor;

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
    std::vector<CardRecord> cards;
    std::vector<CardExtraRecord> extras;
    std::vector<SortIndexRecord> index;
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
        cards.push_back(card);
        extras.push_back(CardExtraRecord::blank(CardExtraRecord::Written));
        SortIndexRecord entry;
        entry.Key = card.Field[0];
        entry.RecordNumber = std::int16_t(n);
        index.push_back(entry);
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

    ArchiveHeader header = ArchiveHeader::zero();
    header.CardCount = std::int16_t(kCards);
    auto write = [](const QString& extension, const void* data, qint64 size) {
        QFile f(ArchiveFileName(kArchive, extension));
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(static_cast<const char*>(data), size) == size;
    };
    return write(QStringLiteral(".dat"), cards.data(), qint64(cards.size() * sizeof(CardRecord))) &&
           write(QStringLiteral(".dte"), extras.data(), qint64(extras.size() * sizeof(CardExtraRecord))) &&
           write(QStringLiteral(".srt"), index.data(), qint64(index.size() * sizeof(SortIndexRecord))) &&
           write(QStringLiteral(".tot"), &header, qint64(sizeof header)) && OpenArchiveFiles(kArchive).isEmpty();
}

int g_engineSheets = 0;

// One full report; the number of pages, or -1 (with the reason) when it failed.
int enginePass(QString* error)
{
    const QString path = g_folder + QStringLiteral("/report.pdf");
    g_engineSheets = 0;
    platform::Printer::setBackendFactory(
        [path] { return std::make_unique<CountingBackend>(platform::makePdfBackend(path), &g_engineSheets); });
    platform::MessageScript::clear();
    platform::Printer::instance().setDocumentTitle(QStringLiteral("Elenco clienti"));
    if (!reports::PrintReport(g_layout, g_records, g_categories) || !platform::MessageScript::shown().isEmpty()) {
        *error = QStringLiteral("the printer failed");
        return -1;
    }
    if (ReportPage != g_engineSheets) {
        *error = QStringLiteral("%1 sheets printed but the last page is numbered %2").arg(g_engineSheets).arg(ReportPage);
        return -1;
    }
    if (PrintLayoutTable[4].CellText != g_shown.back()[3]) {
        *error = QStringLiteral("the total printed is %1, not %2").arg(PrintLayoutTable[4].CellText, g_shown.back()[3]);
        return -1;
    }
    if (QFileInfo(path).size() <= 0) {
        *error = QStringLiteral("no PDF file written");
        return -1;
    }
    return g_engineSheets;
}

// One full print of the printed strings straight onto a PDF writer, with the report's page area, columns and
// page break (a page is full when the text of its last row reaches the row height plus 100 twips above the
// bottom margin); the number of pages, or -1 when the file could not be written.
int floorPass(QString* error)
{
    const QString path = g_folder + QStringLiteral("/floor.pdf");
    const PrintLayoutEntry& page = PrintLayoutTable[0];
    const platform::Printer& printer = platform::Printer::instance();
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
    const int h = 240;

    int pages = 0;
    {
        QPdfWriter writer(path);
        writer.setResolution(1440);
        writer.setTitle(QStringLiteral("Elenco clienti"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (!painter.begin(&writer)) {
            *error = QStringLiteral("the floor's PDF writer could not start");
            return -1;
        }
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(9);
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

void BM_Report(benchmark::State& state) { runPasses(state, enginePass, g_engine); }
void BM_FloorReport(benchmark::State& state) { runPasses(state, floorPass, g_floor); }

// The same count of passes for both: the best of each is compared.
BENCHMARK(BM_Report)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FloorReport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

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
    makeLayout();
    if (!makeArchive()) {
        std::fprintf(stderr, "cannot create the archive in %s\n", qPrintable(platform::Paths::dataFolder()));
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();

    int rc = 0;
    if (g_engine.seconds > 0 && g_floor.seconds > 0) {
        const double engineRate = g_engine.pages / g_engine.seconds;
        const double floorRate = g_floor.pages / g_floor.seconds;
        std::printf("report: %.0f pages/s, floor: %.0f pages/s, report/floor: %.2fx (goal 0.8x)\n", engineRate,
                    floorRate, engineRate / floorRate);
        if (g_engine.pages != g_floor.pages) {
            std::printf("page counts differ: report %d, floor %d\n", g_engine.pages, g_floor.pages);
            rc = 1;
        }
    }
    benchmark::Shutdown();
    return rc;
}
