// What label sheets cost: 32767 cards, one label each, five items (four card fields and a fixed text) and
// the cut lines of a 3 x 8 sheet, written to a PDF file by the label window's printing (labels::PrintCardLabels:
// every card read through the record layer, the labels placed across and down, the items printed through
// the program's printer in millimetres with the PDF backend, the cut lines of every sheet), against the
// floor of the same strings and lines drawn straight onto a QPdfWriter with a QPainter. After the Google
// Benchmark runs, one line gives both rates in labels per second (the best pass of each) and the ratio of
// the printing's rate to the floor's (the goal is at least 0.5).
#include <benchmark/benchmark.h>

#include "BenchArchive.h"
#include "BenchHarness.h"
#include "BenchPdfFloor.h"
#include "CountingBackend.h"

#include <QGuiApplication>
#include <QPen>
#include <QString>

#include <array>
#include <cmath>
#include <vector>

#include "labels/LabelLayout.h"
#include "labels/LabelPrinting.h"
#include "platform/Printer.h"
#include "store/ArchiveStore.h"
#include "store/PrintSettings.h"

namespace {

using namespace store;

constexpr int kCards = 32767;
constexpr int kColumns = 3;
constexpr int kRows = 8;
constexpr int kItems = 5;
const QString kArchive = QStringLiteral("001");
const QString kFixedText = QStringLiteral("Spett.le");

// The five items: the item number, and its place on the label in millimetres.
struct Item {
    int item;
    double x, y;
};
constexpr std::array<Item, kItems> kPlaced{{{1, 5, 6}, {2, 5, 12}, {3, 5, 18}, {4, 5, 24}, {22, 45, 24}}};

labels::LabelLayout g_layout;
std::vector<labels::CardLabels> g_cards;
// The strings as every label prints them (without the blanks a stored field ends with), for the floor.
std::vector<std::array<QString, kItems>> g_shown;
QString g_folder;

bench::PassOutcome g_engine;
bench::PassOutcome g_floor;

void makeLayout()
{
    g_layout = labels::ReadLabelLayout(QString(), labels::CardItemCount);  // the built-in format: 3 x 8 on A4
    for (int k = 1; k <= labels::ItemCount; ++k) {
        g_layout.cell(k, labels::ItemX).clear();
        g_layout.cell(k, labels::ItemY).clear();
    }
    for (const Item& i : kPlaced) {
        g_layout.cell(i.item, labels::ItemX) = QString::number(i.x);
        g_layout.cell(i.item, labels::ItemY) = QString::number(i.y);
    }
    g_layout.cell(labels::FixedTextRow, 1) = kFixedText;
}

// The card file, its extra file, sort index and header of archive 001; the printed strings for the floor.
bool makeArchive()
{
    static const char* const cities[] = {"20100 MILANO", "10100 TORINO", "40100 BOLOGNA", "50100 FIRENZE",
                                         "80100 NAPOLI", "70100 BARI", "35100 PADOVA"};
    static const char* const surnames[] = {"ROSSI", "BIANCHI", "FERRARI", "ESPOSITO", "ROMANO", "COLOMBO"};
    bench::CardFiles files;
    for (int n = 1; n <= kCards; ++n) {
        const QString number = QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'));
        CardRecord card = CardRecord::blank();
        card.Field[0].set(QStringLiteral("CLIENTE %1 %2").arg(number, QString::fromLatin1(surnames[n % 6])));
        card.Field[1].set(QStringLiteral("VIA GARIBALDI %1").arg(n % 200 + 1));
        card.Field[2].set(QString::fromLatin1(cities[n % 7]));
        card.Field[3].set(QStringLiteral("C") + number);
        files.add(card);
        g_cards.push_back({n, QStringLiteral(" 1")});
        g_shown.push_back({card.Field[0].trimmed(), card.Field[1].trimmed(), card.Field[2].trimmed(),
                           card.Field[3].trimmed(), kFixedText});
    }
    return bench::writeArchiveFiles(kArchive, files) && OpenArchiveFiles(kArchive).isEmpty();
}

int g_engineSheets = 0;

// One full job; the number of pages, or -1 (with the reason) when it failed.
int enginePass(QString* error)
{
    const QString path = g_folder + QStringLiteral("/labels.pdf");
    bench::beginCountedPass(&g_engineSheets, [path] { return platform::makePdfBackend(path); });
    if (!bench::printerSucceeded(
            labels::PrintCardLabels(g_layout, g_cards, QStringLiteral("1"), true, platform::Orientation::Portrait),
            error))
        return -1;
    return bench::pdfWritten(path, g_engineSheets, error);
}

// One full print of the same strings and cut lines straight onto a PDF writer, at the same places; the
// number of pages, or -1 when the file could not be written.
int floorPass(QString* error)
{
    constexpr double tw = platform::TwipsPerMillimetre;
    const double labelWidth = 210.0 / kColumns;
    const double labelHeight = 297.0 / kRows;
    const auto draw = [&](QPdfWriter& writer, QPainter& painter) {
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(9);
        painter.setFont(font);
        const QFontMetricsF fm(font, &writer);
        const double ascent = fm.ascent();
        QPen pen(Qt::black);
        pen.setWidthF(1);
        painter.setPen(pen);
        auto cutLines = [&] {
            for (int k = 0; k <= kColumns; ++k)
                painter.drawLine(QPointF(k * labelWidth * tw, 0), QPointF(k * labelWidth * tw, 297 * tw));
            for (int k = 0; k <= kRows; ++k)
                painter.drawLine(QPointF(0, k * labelHeight * tw), QPointF(210 * tw, k * labelHeight * tw));
        };
        int pages = 1;
        for (size_t n = 0; n < g_shown.size(); ++n) {
            const int p = int(n % (kColumns * kRows));
            if (n > 0 && p == 0) {
                cutLines();
                writer.newPage();
                ++pages;
            }
            const double left = std::floor(labelWidth * (p % kColumns));
            const double top = std::floor(labelHeight * (p / kColumns));
            for (size_t j = 0; j < kItems; ++j)
                painter.drawText(QPointF((left + kPlaced[j].x) * tw, (top + kPlaced[j].y) * tw + ascent), g_shown[n][j]);
        }
        cutLines();
        return pages;
    };
    return bench::drawFloorPdf(g_folder + QStringLiteral("/floor.pdf"), QStringLiteral("Etichette schede"), draw, error);
}

void BM_Labels(benchmark::State& state) { bench::runPasses(state, enginePass, g_engine, "labels/s", kCards); }
void BM_FloorLabels(benchmark::State& state) { bench::runPasses(state, floorPass, g_floor, "labels/s", kCards); }

// The same count of passes for both: the best of each is compared.
BENCHMARK(BM_Labels)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FloorLabels)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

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

    return bench::printRates("labels", "labels", 0.5, g_engine, g_floor, kCards);
}
