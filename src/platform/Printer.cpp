#include "Printer.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

#include "Clock.h"
#include "Messages.h"
#include "Paths.h"
#include "Shell.h"

namespace platform {

QColor legacyColour(qint64 rgb)
{
    const auto v = static_cast<quint32>(rgb);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

void PrinterBackend::picture(double x, double y, double w, double h, const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return;
    const double pw = w / image.width();
    const double ph = h / image.height();
    for (int row = 0; row < image.height(); ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        for (int col = 0; col < image.width();) {
            const QRgb c = line[col];
            int end = col + 1;
            while (end < image.width() && line[end] == c)
                ++end;
            if (qAlpha(c) != 0)
                filledBox(x + col * pw, y + row * ph, x + end * pw, y + (row + 1) * ph,
                          qRed(c) + 256 * qGreen(c) + 65536 * qBlue(c));
            col = end;
        }
    }
}

namespace {

// A4, in whole twips.
constexpr double SheetWidth = 11906;  // 210 mm
constexpr double SheetHeight = 16838;  // 297 mm

QSizeF a4(Orientation o)
{
    return o == Orientation::Landscape ? QSizeF(SheetHeight, SheetWidth) : QSizeF(SheetWidth, SheetHeight);
}

QFont qtFont(const PrintFont& f)
{
    QFont font(f.name.trimmed().isEmpty() ? QStringLiteral("Arial") : f.name.trimmed());
    font.setPointSizeF(f.size > 0 ? f.size : 1);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

// Draws with a painter whose unit is the twip, on a PDF writer or the system printer.
class PainterBackend : public PrinterBackend {
public:
    QSizeF pageSize(Orientation o) const override { return a4(o); }

    void newSheet() override
    {
        if (m_painter.isActive())
            m_device->newPage();
    }
    void text(double x, double y, const QString& text, const PrintFont& font, qint64 colour) override
    {
        m_painter.setFont(qtFont(font));
        m_painter.setPen(legacyColour(colour));
        const QFontMetricsF fm(m_painter.font(), m_device);
        m_painter.drawText(QPointF(x, y + fm.ascent()), text);
    }
    void line(double x1, double y1, double x2, double y2, qint64 colour, int width, DrawStyle style) override
    {
        m_painter.setPen(pen(colour, width, style));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
    void box(double x1, double y1, double x2, double y2, qint64 colour, int width, DrawStyle style) override
    {
        m_painter.setPen(pen(colour, width, style));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized());
    }
    void filledBox(double x1, double y1, double x2, double y2, qint64 colour) override
    {
        m_painter.fillRect(QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized(), legacyColour(colour));
    }
    void picture(double x, double y, double w, double h, const QImage& picture) override
    {
        // One picture pixel is one sharp box, as on the screen.
        m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        m_painter.drawImage(QRectF(x, y, w, h), picture);
    }
    double textWidth(const QString& text, const PrintFont& font) override
    {
        return QFontMetricsF(qtFont(font), device()).horizontalAdvance(text) * twipsPerDot();
    }
    double textHeight(const PrintFont& font) override
    {
        return QFontMetricsF(qtFont(font), device()).height() * twipsPerDot();
    }
    bool end() override
    {
        if (m_painter.isActive())
            return m_painter.end();
        return true;
    }

protected:
    bool start(QPagedPaintDevice* device, int resolution)
    {
        m_device = device;
        m_resolution = resolution;
        if (!m_painter.begin(device))
            return false;
        m_painter.scale(resolution / 1440.0, resolution / 1440.0);
        return true;
    }
    double twipsPerDot() const { return m_device ? 1440.0 / m_resolution : 1.0; }
    // The device that measures text: the job's, or before the job a PDF device of 1440 dots per inch.
    QPaintDevice* device() const
    {
        if (m_device)
            return m_device;
        static QByteArray bytes;
        static QBuffer buffer(&bytes);
        static QPdfWriter measure(&buffer);
        static const bool ready = (measure.setResolution(1440), true);
        Q_UNUSED(ready);
        return &measure;
    }

private:
    static QPen pen(qint64 colour, int width, DrawStyle style)
    {
        QPen p(legacyColour(colour));
        p.setWidthF(qMax(1, width) * 15.0);  // the width counts screen pixels of 15 twips
        p.setStyle(style == DrawStyle::Dot ? Qt::DotLine : Qt::SolidLine);
        return p;
    }

    QPagedPaintDevice* m_device = nullptr;
    int m_resolution = 1440;
    QPainter m_painter;
};

class PdfBackend : public PainterBackend {
public:
    explicit PdfBackend(QString path) : m_path(std::move(path)) {}
    bool begin(const QString& title, Orientation o) override
    {
        m_writer = std::make_unique<QPdfWriter>(m_path);
        m_writer->setResolution(1440);
        m_writer->setTitle(title);
        m_writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                            o == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                            QMarginsF(0, 0, 0, 0)));
        return start(m_writer.get(), 1440);
    }
    bool end() override
    {
        const bool ok = PainterBackend::end();
        m_writer.reset();
        return ok && QFileInfo(m_path).size() > 0;
    }
    QString path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QPdfWriter> m_writer;
};

// A PDF file in the program's PDF folder, shown in the desktop's viewer once complete.
class PdfFileBackend : public PdfBackend {
public:
    using PdfBackend::PdfBackend;
    bool end() override
    {
        const bool ok = PdfBackend::end();
        if (ok)
            Shell::openDocument(path());
        return ok;
    }
};

class SystemPrinterBackend : public PainterBackend {
public:
    explicit SystemPrinterBackend(QString name) : m_name(std::move(name)) {}
    bool begin(const QString& title, Orientation o) override
    {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (!m_name.isEmpty())
            m_printer->setPrinterName(m_name);
        if (!m_printer->isValid())
            return false;
        m_printer->setDocName(title);
        m_printer->setFullPage(true);
        m_printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                             o == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                             QMarginsF(0, 0, 0, 0)));
        return start(m_printer.get(), m_printer->resolution());
    }
    bool end() override
    {
        const bool ok = PainterBackend::end();
        const bool printed = m_printer && m_printer->printerState() != QPrinter::Error;
        m_printer.reset();
        return ok && printed;
    }

private:
    QString m_name;
    std::unique_ptr<QPrinter> m_printer;
};

QString safeFileName(const QString& title)
{
    QString t = title.trimmed();
    t.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    return t.isEmpty() ? QStringLiteral("Stampa") : t.left(80);
}

std::unique_ptr<PrinterBackend> defaultBackend(const QString& title)
{
    const QString named = qEnvironmentVariable("BRIVOLA_PRINTER");
    if (!named.isEmpty() || !QPrinterInfo::availablePrinters().isEmpty())
        return std::make_unique<SystemPrinterBackend>(named);
    const QString folder = Printer::pdfFolder();
    QDir().mkpath(folder);
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = QDir(folder).filePath(stamp + QLatin1Char(' ') + safeFileName(title) + QStringLiteral(".pdf"));
    for (int i = 2; QFileInfo::exists(path); ++i)
        path = QDir(folder).filePath(stamp + QStringLiteral(" %1 ").arg(i) + safeFileName(title) + QStringLiteral(".pdf"));
    return std::make_unique<PdfFileBackend>(path);
}

std::function<std::unique_ptr<PrinterBackend>()> g_factory;
QString g_pdfFolder;

}  // namespace

std::unique_ptr<PrinterBackend> makePdfBackend(const QString& path) { return std::make_unique<PdfBackend>(path); }

void Printer::setBackendFactory(std::function<std::unique_ptr<PrinterBackend>()> factory)
{
    g_factory = std::move(factory);
    instance().m_measure.reset();
}

void Printer::setPdfFolder(const QString& folder) { g_pdfFolder = folder; }

QString Printer::pdfFolder()
{
    return g_pdfFolder.isEmpty() ? Paths::resolve(QStringLiteral("\\REDAZU\\PDF")) : g_pdfFolder;
}

Printer& Printer::instance()
{
    static Printer p;
    return p;
}

Printer::Printer() : m_orientation(printerOrientation()) {}

void Printer::setOrientation(Orientation o) { m_orientation = o; }

double Printer::ScaleWidth() const { return fromTwips(a4(m_orientation).width()); }
double Printer::ScaleHeight() const { return fromTwips(a4(m_orientation).height()); }

PrinterBackend& Printer::measuring()
{
    if (m_backend)
        return *m_backend;
    if (!m_measure)
        m_measure = g_factory ? g_factory() : makePdfBackend(QString());  // measures before the job starts
    return *m_measure;
}

bool Printer::ensureSheet()
{
    if (m_failed)
        return false;
    if (!m_started) {
        m_started = true;
        m_backend = g_factory ? g_factory() : defaultBackend(m_title);
        if (!m_backend->begin(m_title, m_orientation)) {
            m_failed = true;
            m_backend.reset();
            msgBox(QStringLiteral("Impossibile avviare la stampa: la stampante non è disponibile.\n"
                                  "Verificare la stampante e riprovare."),
                   Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
            return false;
        }
        m_sheetPending = false;
        return true;
    }
    if (m_sheetPending) {
        m_backend->newSheet();
        m_sheetPending = false;
    }
    return true;
}

void Printer::Print(const QString& text)
{
    const double x = toTwips(CurrentX);
    const double y = toTwips(CurrentY);
    if (!text.isEmpty() && ensureSheet())  // an empty text draws nothing and starts no sheet
        m_backend->text(x, y, text, Font, ForeColor);
    CurrentX = 0;
    CurrentY = fromTwips(y + measuring().textHeight(Font));
}

double Printer::TextWidth(const QString& text) { return fromTwips(measuring().textWidth(text, Font)); }
double Printer::TextHeight() { return fromTwips(measuring().textHeight(Font)); }

void Printer::Line(double x1, double y1, double x2, double y2, qint64 colour)
{
    if (ensureSheet())
        m_backend->line(toTwips(x1), toTwips(y1), toTwips(x2), toTwips(y2), colour, DrawWidth, Style);
    CurrentX = x2;
    CurrentY = y2;
}

void Printer::Box(double x1, double y1, double x2, double y2, qint64 colour)
{
    if (ensureSheet())
        m_backend->box(toTwips(x1), toTwips(y1), toTwips(x2), toTwips(y2), colour, DrawWidth, Style);
    CurrentX = x2;
    CurrentY = y2;
}

void Printer::FilledBox(double x1, double y1, double x2, double y2, qint64 colour)
{
    if (ensureSheet())
        m_backend->filledBox(toTwips(x1), toTwips(y1), toTwips(x2), toTwips(y2), colour);
    CurrentX = x2;
    CurrentY = y2;
}

void Printer::PaintPicture(const QImage& picture, double x, double y, double w, double h)
{
    if (!picture.isNull() && w > 0 && h > 0 && ensureSheet())
        m_backend->picture(toTwips(x), toTwips(y), toTwips(w), toTwips(h), picture);
    CurrentX = x + w;
    CurrentY = y + h;
}

void Printer::NewPage()
{
    if (m_started)
        m_sheetPending = true;
    CurrentX = 0;
    CurrentY = 0;
}

void Printer::reset()
{
    m_backend.reset();
    m_started = false;
    m_sheetPending = false;
    m_failed = false;
    m_title.clear();
    m_orientation = printerOrientation();
    m_scale = ScaleMode::Twips;
    CurrentX = CurrentY = 0;
    DrawWidth = 1;
    Style = DrawStyle::Solid;
}

bool Printer::EndDoc()
{
    bool ok = !m_failed;
    if (m_backend && !m_backend->end()) {
        ok = false;
        msgBox(QStringLiteral("Errore durante la stampa: il documento non è stato completato."), Buttons::Ok,
               Icon::Critical, QStringLiteral("Attenzione"));
    }
    reset();
    return ok;
}

void Printer::KillDoc()
{
    if (m_backend)
        m_backend->end();
    reset();
}

// ---- recording backend ----

namespace {

QList<PrintedJob> g_jobs;
bool g_failNext = false;

class RecordingBackend : public PrinterBackend {
public:
    bool begin(const QString& title, Orientation o) override
    {
        if (g_failNext) {
            g_failNext = false;
            return false;
        }
        g_jobs.append(PrintedJob{title, o, 1, {}, false});
        m_job = int(g_jobs.size()) - 1;
        return true;
    }
    QSizeF pageSize(Orientation o) const override { return a4(o); }
    void newSheet() override { ++job().pages; }
    void text(double x, double y, const QString& text, const PrintFont& font, qint64 colour) override
    {
        add({PrintedItem::Text, 0, x, y, x, y, text, font, colour, 0, DrawStyle::Solid, {}});
    }
    void line(double x1, double y1, double x2, double y2, qint64 colour, int width, DrawStyle style) override
    {
        add({PrintedItem::Line, 0, x1, y1, x2, y2, {}, {}, colour, width, style, {}});
    }
    void box(double x1, double y1, double x2, double y2, qint64 colour, int width, DrawStyle style) override
    {
        add({PrintedItem::Box, 0, x1, y1, x2, y2, {}, {}, colour, width, style, {}});
    }
    void filledBox(double x1, double y1, double x2, double y2, qint64 colour) override
    {
        add({PrintedItem::FilledBox, 0, x1, y1, x2, y2, {}, {}, colour, 0, DrawStyle::Solid, {}});
    }
    void picture(double x, double y, double w, double h, const QImage& picture) override
    {
        add({PrintedItem::Picture, 0, x, y, x + w, y + h, {}, {}, 0, 0, DrawStyle::Solid, picture});
    }
    double textWidth(const QString& text, const PrintFont& font) override { return text.size() * font.size * 10; }
    double textHeight(const PrintFont& font) override { return font.size * 24; }
    bool end() override
    {
        if (m_job >= 0)
            job().ended = true;
        return true;
    }

private:
    PrintedJob& job() { return g_jobs[m_job]; }
    void add(PrintedItem item)
    {
        item.page = job().pages;
        job().items.append(item);
    }
    int m_job = -1;
};

}  // namespace

namespace PrintRecording {
void install()
{
    g_jobs.clear();
    g_failNext = false;
    Printer::setBackendFactory([] { return std::make_unique<RecordingBackend>(); });
}
void failNextStart() { g_failNext = true; }
QList<PrintedJob> jobs() { return g_jobs; }
QList<PrintedJob> take()
{
    QList<PrintedJob> j;
    j.swap(g_jobs);
    return j;
}
}  // namespace PrintRecording

}  // namespace platform
