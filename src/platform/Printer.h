#pragma once
// The program's printer: a drawing surface with the legacy model (current position, font, colour, line style,
// text, lines and boxes, new page, end of document) in twips or millimetres. The document starts with the
// first thing drawn: a job that draws nothing produces no output, and a new page that nothing is drawn on
// produces no sheet. Where the output goes is the backend's business: the system printer, a PDF file when
// the system has no printer, or a recording for tests.
#include <QColor>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "Dialogs.h"

namespace platform {

enum class ScaleMode { Twips, Millimetres };
enum class DrawStyle { Solid, Dot };

constexpr double TwipsPerMillimetre = 1440.0 / 25.4;
// The finest a printed picture is sent: more pixels than this to the inch show nothing more on paper.
constexpr int PictureDotsPerInch = 300;

// How a text's letters are drawn besides their fill, as word processors draw them (bits of PrintFont::effects).
enum TextEffect : unsigned char { EffectOutline = 1, EffectShadow = 2, EffectEngrave = 8 };

struct PrintFont {
    QString name = QStringLiteral("Arial");
    double size = 10;
    bool bold = false;
    bool italic = false;
    double spacing = 0;  // twips added after each character (below 0: taken away)
    int stretch = 100;   // the characters' width, per cent of their own
    unsigned char effects = 0;  // TextEffect bits

    bool operator==(const PrintFont&) const = default;
};

// A colour as the legacy number R + 256 G + 65536 B.
QColor legacyColour(qint64 rgb);
// The legacy number R + 256 G + 65536 B of a colour.
qint64 legacyColourNumber(const QColor& colour);

// Where the drawing goes. Coordinates are twips from the sheet's top-left corner.
class PrinterBackend {
public:
    virtual ~PrinterBackend() = default;
    // Starts the document; false when it cannot be started.
    virtual bool begin(const QString& title, Orientation orientation) = 0;
    // The sheet's width and height in twips for that orientation.
    virtual QSizeF pageSize(Orientation orientation) const = 0;
    virtual void newSheet() = 0;
    // Text with its top-left corner at (x, y).
    virtual void text(double x, double y, const QString& text, const PrintFont& font, qint64 colour) = 0;
    virtual void line(double x1, double y1, double x2, double y2, qint64 colour, int width, DrawStyle style) = 0;
    virtual void box(double x1, double y1, double x2, double y2, qint64 colour, int width, DrawStyle style) = 0;
    virtual void filledBox(double x1, double y1, double x2, double y2, qint64 colour) = 0;
    // A picture stretched over the rectangle from (x, y), w wide and h high; its fully transparent pixels
    // leave the page as it was. By default each run of equal pixels in a row becomes one filled box.
    virtual void picture(double x, double y, double w, double h, const QImage& picture);
    virtual double textWidth(const QString& text, const PrintFont& font) = 0;
    virtual double textHeight(const PrintFont& font) = 0;
    // The width of each character of the text on its own, into out[0 .. size - 1]; their sum leaves out what
    // the characters do to each other (kerning), so it is close to textWidth but need not equal it.
    virtual void charWidths(QStringView text, const PrintFont& font, double* out)
    {
        for (qsizetype i = 0; i < text.size(); ++i)
            out[i] = textWidth(QString(text[i]), font);
    }
    // Ends the document; false when the output could not be completed.
    virtual bool end() = 0;
    // Why begin() or end() failed, for the user; empty for the general message.
    virtual QString failureMessage() const { return {}; }
    // Whether the jobs of a print group go on in this document (a file) rather than each being a document of
    // its own (a printer's jobs, a recording).
    virtual bool continuesGroup() const { return false; }
    // The next job of a group starts on a new sheet of the same document, in its own orientation.
    virtual void nextJob(const QString& /*title*/, Orientation /*orientation*/) { newSheet(); }
    // The sheets from the next one on are in that orientation (a document whose pages turn).
    virtual void sheetOrientation(Orientation /*orientation*/) {}
};

class Printer {
public:
    static Printer& instance();

    // The backend of the next job (tests install the recording one); nothing restores the normal choice.
    static void setBackendFactory(std::function<std::unique_ptr<PrinterBackend>()> factory);
    // The folder of the PDF files made when the system has no printer.
    static void setPdfFolder(const QString& folder);
    static QString pdfFolder();

    void setDocumentTitle(const QString& title) { m_title = title; }
    // The orientation of the current job: the one set for it, else the program-wide one as it stands when
    // the job starts (the printer set-up changes it between jobs). The end of the document returns to it.
    Orientation orientation() const { return m_orientation.value_or(printerOrientation()); }
    void setOrientation(Orientation o);

    ScaleMode scaleMode() const { return m_scale; }
    void setScaleMode(ScaleMode mode) { m_scale = mode; }
    // Page width and height in the current unit: the current sheet's.
    double ScaleWidth() const;
    double ScaleHeight() const;

    double CurrentX = 0;
    double CurrentY = 0;
    PrintFont Font;
    qint64 ForeColor = 0;
    int DrawWidth = 1;
    DrawStyle Style = DrawStyle::Solid;

    // Prints the text with its top-left corner at the current position; the position then moves to the start
    // of the next line, one line height of the font lower.
    void Print(const QString& text);
    double TextWidth(const QString& text);
    double TextHeight();
    // The widths of the characters of the text one by one in the current font (see charWidths).
    void CharWidths(QStringView text, double* out);
    // Whether TextWidth(text) <= w: the same answer, with the text measured only when the widths of its
    // characters leave it open.
    bool TextFits(QStringView text, double w);
    void Line(double x1, double y1, double x2, double y2, qint64 colour);
    void Box(double x1, double y1, double x2, double y2, qint64 colour);
    void FilledBox(double x1, double y1, double x2, double y2, qint64 colour);
    // The picture with its top-left corner at (x, y), stretched to w by h in the current unit, so that each
    // pixel takes w / width by h / height; fully transparent pixels print nothing. Only what lands on the
    // sheet goes to the printer, pixel for pixel, unless it holds more pixels than its printed size needs at
    // PictureDotsPerInch: then it goes scaled down smoothly to that (a camera's photograph would otherwise
    // make a document of tens of megabytes).
    void PaintPicture(const QImage& picture, double x, double y, double w, double h);
    // A new sheet, in the orientation given (before anything is drawn: the job's first sheet), else in the
    // current sheet's.
    void NewPage(std::optional<Orientation> sheet = std::nullopt);
    // Ends the document. True when the output is complete (or there was none); a failure has been reported.
    bool EndDoc();

    // True once the current job could not be started or completed (reported to the user once).
    bool failed() const { return m_failed; }

    // Print groups (see PrintGroup); groups may nest, the outermost one counts.
    void beginGroup();
    bool endGroup();

private:
    Printer();
    bool ensureSheet();
    double toTwips(double v) const { return m_scale == ScaleMode::Millimetres ? v * TwipsPerMillimetre : v; }
    double fromTwips(double v) const { return m_scale == ScaleMode::Millimetres ? v / TwipsPerMillimetre : v; }
    PrinterBackend& measuring();
    void reset();

    std::unique_ptr<PrinterBackend> m_backend;  // the job's backend, once something is drawn
    std::unique_ptr<PrinterBackend> m_measure;  // measures text before the job starts
    QString m_title;
    std::optional<Orientation> m_orientation;  // set for the job, or fixed when it starts
    std::optional<Orientation> m_sheet;        // the sheet's, where it is not the job's
    Orientation m_drawnSheet = Orientation::Portrait;  // the backend's sheets' since the job started
    ScaleMode m_scale = ScaleMode::Twips;
    bool m_started = false;
    bool m_sheetPending = false;
    bool m_failed = false;
    int m_groupDepth = 0;
    std::unique_ptr<PrinterBackend> m_groupBackend;  // the group's document between its jobs
    bool m_groupFailed = false;  // a job of the group could not start (reported): the others do not try
};

// Jobs printed while a PrintGroup lives go, where the output is a file (the PDF file made when the system
// has no printer), into one document: each job starts on a new sheet, and the document is completed and
// shown in the viewer once, when the group ends. On a printer each job stays a print job of its own. Once a
// job of the group could not start (reported), the later jobs of the group fail without a further message.
class PrintGroup {
public:
    PrintGroup();
    ~PrintGroup();
    PrintGroup(const PrintGroup&) = delete;
    PrintGroup& operator=(const PrintGroup&) = delete;
    // Ends the group at once; false when its document could not be completed (reported).
    bool end();

private:
    bool m_open = true;
};

// A backend writing a PDF file at 1440 dots per inch on A4 sheets, one unit a twip.
std::unique_ptr<PrinterBackend> makePdfBackend(const QString& path);
// The backend used when the system has no printer: a PDF file in `folder` named by date, time and title,
// shown in the desktop's viewer once complete; the jobs of a print group go into one file.
std::unique_ptr<PrinterBackend> makePdfFileBackend(const QString& folder);

// The recording backend: every drawing operation with its page and the state in force, and fixed metrics
// (a character is size x 10 twips wide, a line size x 24 twips high), A4 sheets.
struct PrintedItem {
    enum Kind { Text, Line, Box, FilledBox, Picture } kind;
    int page;
    double x1, y1, x2, y2;
    QString text;
    PrintFont font;
    qint64 colour;
    int width;
    DrawStyle style;
    QImage picture;  // a Picture, as drawn from (x1, y1) to (x2, y2)
};

struct PrintedJob {
    QString title;
    Orientation orientation;
    int pages = 0;
    QList<PrintedItem> items;
    bool ended = false;
    QList<Orientation> sheets;  // each page's
};

namespace PrintRecording {
// Installs the recording backend for every later job and forgets the jobs recorded so far.
void install();
// Makes the next job fail to start (a printer that cannot start a document).
void failNextStart();
QList<PrintedJob> jobs();
QList<PrintedJob> take();
}  // namespace PrintRecording

}  // namespace platform
