// What a picture of a custom print form costs when printed to a PDF file: PrintBitmap of a 300 x 100 logo
// (a BMP on light grey, which prints transparent), of a 1000 x 1000 photograph and of a camera's 4000 x 3000
// photograph (JPGs) through the program's printer with the PDF backend, one picture per document, against
// the floor of the same picture file loaded, the part of it that lands on the sheet taken (one picture pixel
// a screen pixel, 15 twips, as PrintBitmap places it) and drawn once with QPainter::drawImage at the same
// place and size on a QPdfWriter set up as the backend sets it up. A second floor draws that part already in
// memory (no file read, no decoding). After the Google Benchmark runs, one line per picture gives the best
// time of each, the PDF sizes and the ratios to the floors; the goals are PrintBitmap within 3x the floor's
// time and its PDF within 1.2x the floor's size.
#include <benchmark/benchmark.h>

#include "BenchHarness.h"
#include "BenchPdfFloor.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/Messages.h"
#include "platform/Printer.h"
#include "printforms/PageRenderer.h"

namespace {

using printforms::FormTwipsPerMillimetre;
using printforms::PicturePixelTwips;

constexpr int kX1 = 10;  // the picture's corner on the sheet, millimetres
constexpr int kY1 = 20;

struct Picture {
    const char* name;
    QString path;    // local path of the file
    QString stored;  // as a form element stores it
    QImage decoded;  // for the in-memory floor
};
Picture g_logo{"logo 300x100", {}, {}, {}};
Picture g_photo{"photo 1000x1000", {}, {}, {}};
Picture g_camera{"photo 4000x3000", {}, {}, {}};
constexpr int kPictures = 3;
QString g_folder;

struct Outcome {
    double seconds = -1;
    qint64 bytes = 0;
};
Outcome g_result[kPictures][3];  // [picture][PrintBitmap, floor, floor in memory]

// A logo: shapes and a name on a light grey ground.
QImage makeLogo()
{
    QImage image(300, 100, QImage::Format_RGB32);
    image.fill(qRgb(192, 192, 192));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(10, 10, 80, 80, QColor(0, 70, 160));
    p.setBrush(QColor(200, 30, 30));
    p.setPen(Qt::NoPen);
    p.drawEllipse(30, 30, 40, 40);
    p.setPen(Qt::black);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(28);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(100, 20, 195, 60), Qt::AlignCenter, QStringLiteral("Studio Rossi"));
    return image;
}

// A photograph: smooth light with grain, as a camera gives it.
QImage makePhoto(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator grain(1234);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(grain.bounded(24)) - 12;
            const int r = qBound(0, 60 + x * 150 / width + n, 255);
            const int g = qBound(0, 90 + y * 120 / height + n, 255);
            const int b = qBound(0, 200 - int((qint64(x) * height + qint64(y) * width) * 90 / (2 * qint64(width) * height)) + n, 255);
            line[x] = qRgb(r, g, b);
        }
    }
    return image;
}

// The part of a picture that lands on the A4 sheet when its corner is at kX1, kY1 and each pixel takes
// PicturePixelTwips: all that the sheet shows, and so all that a PDF file need hold.
QImage onSheet(const QImage& image)
{
    const double x = kX1 * FormTwipsPerMillimetre;
    const double y = kY1 * FormTwipsPerMillimetre;
    const int columns = int(std::ceil((11906 - x) / PicturePixelTwips));
    const int rows = int(std::ceil((16838 - y) / PicturePixelTwips));
    if (image.width() <= columns && image.height() <= rows)
        return image;
    return image.copy(0, 0, std::min(columns, image.width()), std::min(rows, image.height()));
}

bool savePicture(Picture& picture, const QImage& image, const QString& file, const char* format)
{
    picture.path = g_folder + QLatin1Char('/') + file;
    picture.stored = picture.path;
    if (!image.save(picture.path, format)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(picture.path));
        return false;
    }
    picture.decoded = onSheet(QImageReader(picture.path).read());
    return !picture.decoded.isNull();
}

// PrintBitmap alone on a page of its own document.
qint64 printBitmapPass(const Picture& picture, QString* error)
{
    const QString path = g_folder + QStringLiteral("/printbitmap.pdf");
    platform::Printer::setBackendFactory([path] { return platform::makePdfBackend(path); });
    platform::MessageScript::clear();
    platform::Printer& p = platform::Printer::instance();
    p.setScaleMode(platform::ScaleMode::Millimetres);
    printforms::PrintBitmap(kX1, kY1, picture.stored, printforms::FormCopy::CardWindow);
    p.NewPage();
    if (!p.EndDoc() || !platform::MessageScript::shown().isEmpty()) {
        *error = QStringLiteral("the printer failed");
        return -1;
    }
    return QFileInfo(path).size();
}

// The same picture drawn once with drawImage on a PDF writer set up as the backend sets it up.
qint64 floorPass(const Picture& picture, bool fromFile, QString* error)
{
    const QString path = g_folder + QStringLiteral("/floor.pdf");
    const auto draw = [&](QPdfWriter&, QPainter& painter) {
        const QImage image = fromFile ? onSheet(QImageReader(picture.path).read()) : picture.decoded;
        painter.drawImage(QRectF(kX1 * FormTwipsPerMillimetre, kY1 * FormTwipsPerMillimetre,
                                 double(image.width()) * PicturePixelTwips, double(image.height()) * PicturePixelTwips),
                          image);
        return 1;
    };
    if (bench::drawFloorPdf(path, QString(), draw, error) < 0)
        return -1;
    return QFileInfo(path).size();
}

template <typename Pass>
void runPasses(benchmark::State& state, Pass pass, Outcome& outcome)
{
    for (auto _ : state) {
        QString error;
        const auto start = std::chrono::steady_clock::now();
        const qint64 bytes = pass(&error);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (bytes <= 0) {
            state.SkipWithError(qPrintable(error.isEmpty() ? QStringLiteral("no PDF file written") : error));
            return;
        }
        if (outcome.seconds < 0 || took.count() < outcome.seconds)
            outcome.seconds = took.count();
        outcome.bytes = bytes;
    }
    state.counters["PDF bytes"] = double(outcome.bytes);
}

Picture& pictureOf(int i) { return i == 0 ? g_logo : i == 1 ? g_photo : g_camera; }

void BM_PrintBitmap(benchmark::State& state)
{
    const int i = int(state.range(0));
    state.SetLabel(pictureOf(i).name);
    runPasses(state, [i](QString* e) { return printBitmapPass(pictureOf(i), e); }, g_result[i][0]);
}
void BM_FloorDrawImage(benchmark::State& state)
{
    const int i = int(state.range(0));
    state.SetLabel(pictureOf(i).name);
    runPasses(state, [i](QString* e) { return floorPass(pictureOf(i), true, e); }, g_result[i][1]);
}
void BM_FloorDrawImageInMemory(benchmark::State& state)
{
    const int i = int(state.range(0));
    state.SetLabel(pictureOf(i).name);
    runPasses(state, [i](QString* e) { return floorPass(pictureOf(i), false, e); }, g_result[i][2]);
}

BENCHMARK(BM_PrintBitmap)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorDrawImage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorDrawImageInMemory)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    bench::Session<QGuiApplication> session(argc, argv, {.offscreen = true, .scriptedMessages = true});
    if (!session.ready())
        return 1;
    g_folder = session.folder();
    if (!savePicture(g_logo, makeLogo(), QStringLiteral("logo.bmp"), "BMP") ||
        !savePicture(g_photo, makePhoto(1000, 1000), QStringLiteral("foto.jpg"), "JPG") ||
        !savePicture(g_camera, makePhoto(4000, 3000), QStringLiteral("fotocamera.jpg"), "JPG"))
        return 1;

    benchmark::RunSpecifiedBenchmarks();

    int rc = 0;
    for (int i = 0; i < kPictures; ++i) {
        const Outcome* r = g_result[i];
        if (r[0].seconds <= 0 || r[1].seconds <= 0 || r[2].seconds <= 0)
            continue;
        const double ratio = r[0].seconds / r[1].seconds;
        const double sizeRatio = double(r[0].bytes) / double(r[1].bytes);
        std::printf("%s: PrintBitmap %.1f ms, %lld bytes; floor (file + drawImage) %.1f ms, %lld bytes; "
                    "floor (drawImage only) %.1f ms, %lld bytes; time ratio %.2fx (%.2fx to drawImage only), "
                    "size ratio %.2fx: %s, %s\n",
                    pictureOf(i).name, r[0].seconds * 1000, static_cast<long long>(r[0].bytes), r[1].seconds * 1000,
                    static_cast<long long>(r[1].bytes), r[2].seconds * 1000, static_cast<long long>(r[2].bytes), ratio,
                    r[0].seconds / r[2].seconds, sizeRatio, ratio <= 3 ? "time within 3x" : "time NOT within 3x",
                    sizeRatio <= 1.2 ? "size within 1.2x" : "size NOT within 1.2x");
        if (ratio > 3 || sizeRatio > 1.2)
            rc = 1;
    }
    return rc;
}
