#pragma once
// The peer programs that tests run: pdftotext (poppler-utils) reads back the PDF files the program writes,
// LibreOffice (Writer and Calc) converts documents the way another word processor or spreadsheet would, and
// python3 reads and writes text files the way another program would. scripts/setup installs them; a test that
// needs one fails, never skips, when it is missing.
#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace testing {

// The text pdftotext reads from the file with the given options ("-layout", "-bbox"); nothing when the
// program is missing or fails (a warning says which).
std::optional<QString> pdfText(const QString& pdf, const QStringList& options = {QStringLiteral("-layout")});

// A word of a PDF file as pdftotext -bbox reads it: its page (from 1), its box's left and top edges, its right
// edge and its bottom one, in points; "&amp;" read as "&".
struct PdfWord {
    QString text;
    int page = 0;
    double x = 0, y = 0, right = 0, bottom = 0;
};
// The words of the file in reading order; nothing when pdftotext is missing or fails.
QList<PdfWord> pdfWords(const QString& pdf);

// A picture stored in a PDF file, as pdfimages lists and extracts it.
struct PdfImage {
    QString encoding;  // "image" (stored losslessly), "jpeg", "jbig2" ...
    QImage image;      // the picture as stored, without its mask
};
// The pictures of the file in page order; nothing when pdfimages is missing or fails.
std::optional<QList<PdfImage>> pdfImages(const QString& pdf);
// A page (from 1) drawn by pdftoppm at `dpi` dots per inch in shades of grey (in colour when `grey` is false);
// nothing when it fails.
std::optional<QImage> pdfPage(const QString& pdf, int page, int dpi, bool grey = true);
// The width and height in points of every page, as pdfinfo reads them; nothing when it fails.
std::optional<QList<QSizeF>> pdfPageSizes(const QString& pdf);

// While it lives every print job goes, as on a system without a printer, into a PDF file of its own folder:
// path() is the last job's. The recording printer is installed again when it ends.
class PdfJobs {
public:
    PdfJobs();
    ~PdfJobs();
    PdfJobs(const PdfJobs&) = delete;
    PdfJobs& operator=(const PdfJobs&) = delete;
    QString path() const { return m_dir.filePath(QStringLiteral("stampa.pdf")); }
    // Page `page` of the last job at `dpi` in shades of grey (pdfPage).
    std::optional<QImage> page(int page, int dpi) const { return pdfPage(path(), page, dpi); }

private:
    QTemporaryDir m_dir;
};

// What a line leaves on a drawn page across it: the darkest grey, and how many pixels are dark (below 128).
struct Ink {
    int darkest = 255;
    int dark = 0;
};
// Across a horizontal line: column x from row y0 to row y1. Across a vertical line: row y from x0 to x1.
Ink inkInColumn(const QImage& page, int x, int y0, int y1);
Ink inkInRow(const QImage& page, int y, int x0, int x1);
// Along a horizontal line at row y from x0 to x1, a pixel counting as inked when the rows y - 3 .. y + 3
// hold a dark one there: the number of separate runs of ink (dots) and the share of the length inked.
struct Dots {
    int runs = 0;
    double share = 0;
};
Dots dotsAlong(const QImage& page, int y, int x0, int x1);
// Millimetres on a page drawn at `dpi`, in pixels.
inline int pixels(double millimetres, int dpi) { return int(millimetres / 25.4 * dpi + 0.5); }

// Converts the files with LibreOffice, headless and with its own profile in `profileDir`, into `outdir`;
// false (with a warning saying why) when soffice is missing or the conversion failed.
bool sofficeConvert(const QString& profileDir, const QStringList& files, const QString& to, const QString& outdir,
                    const QStringList& extra = {});

// A test's folder for the documents it hands to LibreOffice, the profile LibreOffice runs under inside it.
class SofficeFolder {
public:
    bool isValid() const { return m_dir.isValid(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // sofficeConvert with the profile in this folder.
    bool convert(const QStringList& files, const QString& to, const QString& outdir,
                 const QStringList& extra = {}) const
    {
        return sofficeConvert(m_dir.filePath(QStringLiteral("profilo")), files, to, outdir, extra);
    }

private:
    QTemporaryDir m_dir;
};

// Runs python3 on the script with the arguments: its standard output, or nothing (a warning says why) when
// python3 is missing or the script fails.
std::optional<QByteArray> python3(const QString& script, const QStringList& args = {});

// The rows of a comma-separated file as python3's csv module reads them, the file decoded as `encoding`
// ("cp1252", "utf-8").
std::optional<QList<QStringList>> csvRows(const QString& file, const QString& encoding);

}  // namespace testing
