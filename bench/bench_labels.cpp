// What label sheets cost: 32767 cards, one label each, five items (four card fields and a fixed text) and
// the cut lines of a 3 x 8 sheet, written to a PDF file by the label window's printing (labels::PrintCardLabels:
// every card read through the record layer, the labels placed across and down, the items printed through
// the program's printer in millimetres with the PDF backend, the cut lines of every sheet), against the
// floor of the same strings and lines drawn straight onto a QPdfWriter with a QPainter. After the Google
// Benchmark runs, one line gives both rates in labels per second (the best pass of each) and the ratio of
// the printing's rate to the floor's (the goal is at least 0.5).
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

#include "labels/LabelLayout.h"
#include "labels/LabelPrinting.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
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

struct Outcome {
    double seconds = -1;
    int labels = 0;
    int pages = 0;
};
Outcome g_engine;
Outcome g_floor;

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
    std::vector<CardRecord> cards;
    std::vector<CardExtraRecord> extras;
    std::vector<SortIndexRecord> index;
    for (int n = 1; n <= kCards; ++n) {
        const QString number = QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'));
        CardRecord card = CardRecord::blank();
        card.Field[0].set(QStringLiteral("CLIENTE %1 %2").arg(number, QString::fromLatin1(surnames[n % 6])));
        card.Field[1].set(QStringLiteral("VIA GARIBALDI %1").arg(n % 200 + 1));
        card.Field[2].set(QString::fromLatin1(cities[n % 7]));
        card.Field[3].set(QStringLiteral("C") + number);
        cards.push_back(card);
        extras.push_back(CardExtraRecord::blank(CardExtraRecord::Written));
        SortIndexRecord entry;
        entry.Key = card.Field[0];
        entry.RecordNumber = std::int16_t(n);
        index.push_back(entry);
        g_cards.push_back({n, QStringLiteral(" 1")});
        g_shown.push_back({card.Field[0].trimmed(), card.Field[1].trimmed(), card.Field[2].trimmed(),
                           card.Field[3].trimmed(), kFixedText});
    }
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

// One full job; the number of pages, or -1 (with the reason) when it failed.
int enginePass(QString* error)
{
    const QString path = g_folder + QStringLiteral("/labels.pdf");
    g_engineSheets = 0;
    platform::Printer::setBackendFactory(
        [path] { return std::make_unique<CountingBackend>(platform::makePdfBackend(path), &g_engineSheets); });
    platform::MessageScript::clear();
    if (!labels::PrintCardLabels(g_layout, g_cards, QStringLiteral("1"), true, platform::Orientation::Portrait) ||
        !platform::MessageScript::shown().isEmpty()) {
        *error = QStringLiteral("the printer failed");
        return -1;
    }
    if (QFileInfo(path).size() <= 0) {
        *error = QStringLiteral("no PDF file written");
        return -1;
    }
    return g_engineSheets;
}

// One full print of the same strings and cut lines straight onto a PDF writer, at the same places; the
// number of pages, or -1 when the file could not be written.
int floorPass(QString* error)
{
    const QString path = g_folder + QStringLiteral("/floor.pdf");
    constexpr double tw = platform::TwipsPerMillimetre;
    const double labelWidth = 210.0 / kColumns;
    const double labelHeight = 297.0 / kRows;
    int pages = 0;
    {
        QPdfWriter writer(path);
        writer.setResolution(1440);
        writer.setTitle(QStringLiteral("Etichette schede"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (!painter.begin(&writer)) {
            *error = QStringLiteral("the floor's PDF writer could not start");
            return -1;
        }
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
        pages = 1;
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
        printed += kCards;
        if (outcome.seconds < 0 || took.count() < outcome.seconds)
            outcome.seconds = took.count();
        outcome.labels = kCards;
        outcome.pages = pages;
    }
    state.counters["pages"] = pages;
    state.counters["labels/s"] = benchmark::Counter(double(printed), benchmark::Counter::kIsRate);
}

void BM_Labels(benchmark::State& state) { runPasses(state, enginePass, g_engine); }
void BM_FloorLabels(benchmark::State& state) { runPasses(state, floorPass, g_floor); }

// The same count of passes for both: the best of each is compared.
BENCHMARK(BM_Labels)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FloorLabels)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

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
        const double engineRate = g_engine.labels / g_engine.seconds;
        const double floorRate = g_floor.labels / g_floor.seconds;
        std::printf("labels: %.0f labels/s, floor: %.0f labels/s, labels/floor: %.2fx (goal 0.5x)\n", engineRate,
                    floorRate, engineRate / floorRate);
        if (g_engine.pages != g_floor.pages) {
            std::printf("page counts differ: labels %d, floor %d\n", g_engine.pages, g_floor.pages);
            rc = 1;
        }
    }
    benchmark::Shutdown();
    return rc;
}
