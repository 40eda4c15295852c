/*
 * Runs command-line programs on files and turns what they print into values that tests can
 * compare, and measures the ink on drawn pages. The functions that start a program go through
 * peer, which finds it, and run, which waits for it and checks its exit code. A missing or failed
 * program gives a warning and an empty result, or false, rather than an exception. PdfJobs
 * supplies the PDF files by redirecting the printer for as long as it lives. The ink functions
 * work on the pages that pdfPage draws: dotsAlong builds on inkInColumn.
 */
#include "PeerPrograms.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

#include "platform/Printer.h"

namespace testing {
namespace {

// Searches the PATH. An empty result means missing, and callers must test for it before starting
// anything.
QString peer(const QString& name, const char* package)
{
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        qWarning("%s is missing: scripts/setup installs %s", qPrintable(name), package);
    return path;
}

// Runs the program to its end; false when it could not start, did not finish in time or failed.
bool run(QProcess& p, const QString& program, const QStringList& args, int msecs)
{
    p.start(program, args);
    if (!p.waitForFinished(msecs)) {
        // The second wait lets the killed process end before p is used again or destroyed.
        p.kill();
        p.waitForFinished();
        qWarning("%s did not finish", qPrintable(program));
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

}  // namespace

std::optional<QString> pdfText(const QString& pdf, const QStringList& options)
{
    const QString pdftotext = peer(QStringLiteral("pdftotext"), "poppler-utils");
    if (pdftotext.isEmpty())
        return std::nullopt;
    QProcess p;
    // The options go before the file name, and the final "-" sends the text to standard output
    // instead of a file.
    if (!run(p, pdftotext, options + QStringList{pdf, QStringLiteral("-")}, 60000))
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

QList<PdfWord> pdfWords(const QString& pdf)
{
    QList<PdfWord> out;
    const auto html = pdfText(pdf, {QStringLiteral("-bbox")});
    if (!html)
        return out;
    // One pattern matches both page starts and words, so a single pass meets them in document
    // order. The word's groups stay empty on a page start, which is how the loop tells them apart.
    static const QRegularExpression item(
        QStringLiteral(R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)"[^>]*>([^<]*)</word>)re"));
    int page = 0;
    for (auto it = item.globalMatch(*html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(1).isEmpty()) {
            ++page;
            continue;
        }
        QString text = m.captured(5);
        // Only this entity is turned back; others stay as pdftotext wrote them.
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        out.append({text, page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                    m.captured(4).toDouble()});
    }
    return out;
}

// Calls pdfimages twice, once for the list with the encodings and once for the pictures, and joins
// the two by position.
std::optional<QList<PdfImage>> pdfImages(const QString& pdf)
{
    const QString pdfimages = peer(QStringLiteral("pdfimages"), "poppler-utils");
    if (pdfimages.isEmpty())
        return std::nullopt;
    QProcess list;
    if (!run(list, pdfimages, {QStringLiteral("-list"), pdf}, 60000))
        return std::nullopt;
    // "page num type width height color comp bpc enc interp object ID ...", two heading lines.
    QList<PdfImage> images;
    const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList cols = lines[i].simplified().split(u' ');
        // In the row "1 0 image 640 480 rgb 3 8 jpeg no 12 0" column 2 is the type and column 8
        // the encoding. Rows of another type, such as masks, are passed over.
        if (cols.size() > 8 && cols[2] == QLatin1String("image"))
            images.append(PdfImage{cols[8], {}});
    }
    QTemporaryDir dir;
    QProcess extract;
    if (!dir.isValid() || !run(extract, pdfimages, {QStringLiteral("-png"), pdf, dir.filePath(QStringLiteral("i"))}, 60000))
        return std::nullopt;
    // The extracted files are numbered in the order of the list, masks included.
    qsizetype at = 0;
    // n counts each row and `at` only the pictures: for the rows image, smask, image the files are
    // i-000, i-001 and i-002, and the second picture comes from i-002. A file that cannot be read
    // leaves a null image in its place.
    for (qsizetype i = 2, n = 0; i < lines.size(); ++i) {
        const QStringList cols = lines[i].simplified().split(u' ');
        const QString file = dir.filePath(QStringLiteral("i-%1.png").arg(n++, 3, 10, QLatin1Char('0')));
        if (cols.size() > 8 && cols[2] == QLatin1String("image") && at < images.size())
            images[at++].image = QImage(file);
    }
    return images;
}

std::optional<QImage> pdfPage(const QString& pdf, int page, int dpi, bool grey)
{
    const QString pdftoppm = peer(QStringLiteral("pdftoppm"), "poppler-utils");
    if (pdftoppm.isEmpty())
        return std::nullopt;
    QProcess p;
    const QString n = QString::number(page);
    // First and last page are the same, so one page is drawn; with no output name given, pdftoppm
    // writes it to standard output.
    QStringList args{QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), n, QStringLiteral("-l"), n, pdf};
    if (grey)
        args.prepend(QStringLiteral("-gray"));
    if (!run(p, pdftoppm, args, 60000))
        return std::nullopt;
    QImage image;
    // This setting belongs to the whole process, in megabytes, and stays raised after the call.
    QImageReader::setAllocationLimit(512);  // a sheet at printer resolution is larger than Qt's default limit
    if (!image.loadFromData(p.readAllStandardOutput(), grey ? "PGM" : "PPM"))
        return std::nullopt;
    return image.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
}

std::optional<QList<QSizeF>> pdfPageSizes(const QString& pdf)
{
    const QString pdfinfo = peer(QStringLiteral("pdfinfo"), "poppler-utils");
    if (pdfinfo.isEmpty())
        return std::nullopt;
    QProcess p;
    // pdfinfo prints a size line per page only when given a range; 9999 stands for the last page,
    // so pages beyond it would not be listed.
    if (!run(p, pdfinfo, {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("9999"), pdf},
             60000))
        return std::nullopt;
    // "Page    1 size: 595.276 x 841.89 pts (A4)"
    QList<QSizeF> sizes;
    static const QRegularExpression size(QStringLiteral("^Page +\\d+ size: +([0-9.]+) x ([0-9.]+) pts"),
                                         QRegularExpression::MultilineOption);
    for (auto it = size.globalMatch(QString::fromUtf8(p.readAllStandardOutput())); it.hasNext();) {
        const auto m = it.next();
        sizes.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    return sizes;
}

PdfJobs::PdfJobs()
{
    const QString file = path();
    // The path is captured by value, so the factory does not depend on this object. Removing the
    // old file first means that a job which writes nothing cannot pass for the one before it.
    platform::Printer::setBackendFactory([file] {
        QFile::remove(file);
        return platform::makePdfBackend(file);
    });
}

// Runs before m_dir is destroyed, so the printer is switched back while the folder still exists.
PdfJobs::~PdfJobs() { platform::PrintRecording::install(); }

// Rows outside the page are left out: from -2 to 3 it reads rows 0 to 3. The column is not
// clipped, so x must lie on the page. With no row to read the result stays at 255 and 0.
Ink inkInColumn(const QImage& page, int x, int y0, int y1)
{
    Ink ink;
    for (int y = std::max(y0, 0); y <= y1 && y < page.height(); ++y) {
        const int v = qGray(page.pixel(x, y));
        ink.darkest = std::min(ink.darkest, v);
        ink.dark += v < 128;
    }
    return ink;
}

// The same with the axes swapped: here the columns are clipped and y must lie on the page.
Ink inkInRow(const QImage& page, int y, int x0, int x1)
{
    Ink ink;
    for (int x = std::max(x0, 0); x <= x1 && x < page.width(); ++x) {
        const int v = qGray(page.pixel(x, y));
        ink.darkest = std::min(ink.darkest, v);
        ink.dark += v < 128;
    }
    return ink;
}

Dots dotsAlong(const QImage& page, int y, int x0, int x1)
{
    Dots dots;
    int inked = 0;
    bool inDot = false;
    for (int x = x0; x <= x1; ++x) {
        // Seven rows are looked at, so a line drawn up to three pixels off the expected row still
        // counts.
        const bool d = inkInColumn(page, x, y - 3, y + 3).dark > 0;
        inked += d;
        if (d && !inDot)
            ++dots.runs;
        inDot = d;
    }
    // Columns inked, inked, blank, inked give 2 runs and a share of 0.75; an empty range gives 0
    // instead of dividing by zero.
    dots.share = x1 >= x0 ? double(inked) / (x1 - x0 + 1) : 0;
    return dots;
}

bool sofficeConvert(const QString& profileDir, const QStringList& files, const QString& to, const QString& outdir,
                    const QStringList& extra)
{
    const QString soffice = peer(QStringLiteral("soffice"), "libreoffice-writer-nogui and libreoffice-calc-nogui");
    if (soffice.isEmpty())
        return false;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Its own profile: nothing of the user's is read or written.
    QStringList args{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profileDir).toString(),
                     QStringLiteral("--headless")};
    // The files come last, after the output folder. The limit below is five minutes for the whole
    // batch, not for each file.
    args << extra << QStringLiteral("--convert-to") << to << QStringLiteral("--outdir") << outdir << files;
    return run(p, soffice, args, 300000);
}

std::optional<QByteArray> python3(const QString& script, const QStringList& args)
{
    const QString python = peer(QStringLiteral("python3"), "python3");
    if (python.isEmpty())
        return std::nullopt;
    QProcess p;
    // With -c the arguments start at sys.argv[1].
    if (!run(p, python, QStringList{QStringLiteral("-c"), script} + args, 60000))
        return std::nullopt;
    return p.readAllStandardOutput();
}

std::optional<QList<QStringList>> csvRows(const QString& file, const QString& encoding)
{
    // newline='' leaves line breaks inside quoted cells to the csv module. The rows come back as
    // JSON, which python writes in plain ASCII by default, so the encoding of its standard output
    // does not matter.
    const auto out = python3(QStringLiteral("import csv, json, sys\n"
                                            "with open(sys.argv[1], encoding=sys.argv[2], newline='') as f:\n"
                                            "    json.dump(list(csv.reader(f)), sys.stdout)\n"),
                             {file, encoding});
    if (!out)
        return std::nullopt;
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(*out).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

}  // namespace testing
