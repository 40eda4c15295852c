#include "Printer.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHashFunctions>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

qint64 legacyColourNumber(const QColor& colour)
{
    return colour.red() + 256 * colour.green() + 65536 * colour.blue();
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

// The shortest dot of a dotted line, in twips (0.3 mm).
constexpr double DotLength = TwipsPerMillimetre * 0.3;

// A4, in whole twips.
constexpr double SheetWidth = 11906;  // 210 mm
constexpr double SheetHeight = 16838;  // 297 mm

QSizeF a4(Orientation o)
{
    return o == Orientation::Landscape ? QSizeF(SheetHeight, SheetWidth) : QSizeF(SheetWidth, SheetHeight);
}

QFont qtFont(const PrintFont& f)
{
    useMetricCompatibleFonts();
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
        // Blanks at the end of a text leave no ink: they are not drawn (a padded field would make them most
        // of what a page holds).
        qsizetype end = text.size();
        while (end > 0 && text[end - 1] == u' ')
            --end;
        if (end <= 0)
            return;
        const QString drawn = end == text.size() ? text : text.left(end);
        // Spaced letters are drawn one by one where the widths they were measured with put them.
        std::vector<double> places;
        if (font.spacing != 0) {
            places.resize(size_t(drawn.size()));
            charWidths(drawn, font, places.data());
            double from = 0;
            for (double& place : places)
                from += std::exchange(place, from);
        }
        const Metrics& m = metrics(font);
        if (!m_painterFont || !(*m_painterFont == font)) {
            m_painter.setFont(m.font);
            m_painterFont = font;
        }
        usePen(PenKey{colour, 0, DrawStyle::Solid, true});
        const QPointF at(x, y + m.ascent);
        if (font.effects == 0)
            drawLetters(at, drawn, places);
        else
            drawWithEffects(at, drawn, places, m, font, colour);
    }
    void line(double x1, double y1, double x2, double y2, qint64 colour, int width, DrawStyle style) override
    {
        usePen(PenKey{colour, width, style, false});
        m_painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
    void box(double x1, double y1, double x2, double y2, qint64 colour, int width, DrawStyle style) override
    {
        usePen(PenKey{colour, width, style, false});
        // A box of no height or width is a line (the dotted separators): drawn as a closed outline it would
        // go there and back, and the dots of the two ways would run into each other.
        if (x1 == x2 || y1 == y2)
            m_painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
        else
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
        if (!plainWidths(font))
            return std::max(textWidth(text, plainOf(font)) * font.stretch / 100 + font.spacing * double(text.size()), 0.0);
        Metrics& m = metrics(font);
        if (m.lastWidth < 0 || m.lastText != text) {
            m.lastText = text;
            m.lastWidth = m.fm.horizontalAdvance(text) * twipsPerDot();
        }
        return m.lastWidth;
    }
    double textHeight(const PrintFont& font) override { return metrics(plainOf(font)).height; }
    // Letter spacing and width are added to the widths of the plain letters: the same whatever the device makes
    // of a stretched font alone.
    static bool plainWidths(const PrintFont& font) { return font.spacing == 0 && font.stretch == 100; }
    static PrintFont plainOf(const PrintFont& font)
    {
        PrintFont plain = font;
        plain.spacing = 0;
        plain.stretch = 100;
        plain.effects = 0;
        return plain;
    }
    void charWidths(QStringView text, const PrintFont& font, double* out) override
    {
        if (!plainWidths(font)) {
            charWidths(text, plainOf(font), out);
            for (qsizetype i = 0; i < text.size(); ++i)
                out[i] = std::max(out[i] * font.stretch / 100 + font.spacing, 0.0);
            return;
        }
        Metrics& m = metrics(font);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            double* known = c < m.latin.size() ? &m.latin[c] : nullptr;
            if (!known) {
                const auto it = m.other.constFind(c);
                if (it != m.other.cend()) {
                    out[i] = *it;
                    continue;
                }
            } else if (*known >= 0) {
                out[i] = *known;
                continue;
            }
            const double w = m.fm.horizontalAdvance(QChar(c)) * twipsPerDot();
            if (known)
                *known = w;
            else
                m.other.insert(c, w);
            out[i] = w;
        }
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
        m_metrics.clear();
        m_painterFont.reset();
        m_pen.reset();
        if (!m_painter.begin(device))
            return false;
        m_painter.setBrush(Qt::NoBrush);  // boxes are outlines; fillRect does not use the brush
        // Pictures keep every pixel as it is (a logo compressed as a photograph would get fringes).
        m_painter.setRenderHint(QPainter::LosslessImageRendering, true);
        m_painter.scale(resolution / 1440.0, resolution / 1440.0);
        return true;
    }
    double twipsPerDot() const { return m_device ? 1440.0 / m_resolution : 1.0; }
    // The width of the thinnest line in twips (0: one dot of the device).
    void setThinnestLine(double twips) { m_thinnestLine = twips; }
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
    // A font as the device knows it, with what has been measured of it: looking a font up and shaping its
    // text are what printing costs most, and a printout uses a handful of fonts over and over.
    struct Metrics {
        Metrics(const PrintFont& k, const QFont& f, QPaintDevice* device, double twipsPerDot)
            : key(k), font(f), fm(f, device)
        {
            ascent = fm.ascent() * twipsPerDot;
            height = fm.height() * twipsPerDot;
            latin.fill(-1);
        }
        PrintFont key;
        QFont font;
        QFontMetricsF fm;
        double ascent = 0;  // twips
        double height = 0;  // twips
        std::array<double, 256> latin{};  // widths of the characters below 256, -1 until measured
        QHash<char16_t, double> other;
        QString lastText;  // the last text measured whole, and its width
        double lastWidth = -1;
    };

    // The text from `at`; where `places` are given, each character (but blanks) at its own.
    void drawLetters(QPointF at, const QString& text, const std::vector<double>& places, QPainterPath* path = nullptr)
    {
        const auto one = [&](QPointF where, const QString& t) {
            if (path)
                path->addText(where, m_painter.font(), t);
            else
                m_painter.drawText(where, t);
        };
        if (places.empty()) {
            one(at, text);
            return;
        }
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            if (text[i] != u' ')
                one(at + QPointF(places[size_t(i)], 0), text.mid(i, n));
            i += n - 1;
        }
    }

    // A text with effects, as word processors draw it: a shadow a little below and right of the letters in grey;
    // engraved letters in white over a copy of them a little above and left in their colour; outlined letters
    // as their outline alone. The letters themselves are text in every case, drawn last (an outline's in no
    // ink), so that the words are found in the file.
    void drawWithEffects(QPointF at, const QString& text, const std::vector<double>& places, const Metrics& m,
                         const PrintFont& font, qint64 colour)
    {
        const double off = std::max(m.height / 24, 0.5 * twipsPerDot());
        QColor ink = legacyColour(colour);
        const auto draw = [&](QPointF where, const QColor& c) {
            m_painter.setPen(c);
            drawLetters(where, text, places);
        };
        if (font.effects & EffectShadow)
            draw(at + QPointF(off, off), QColor(128, 128, 128));
        if (font.effects & EffectEngrave) {
            draw(at + QPointF(-off, -off), ink);
            ink = Qt::white;
        }
        if (font.effects & EffectOutline) {
            QPainterPath path;
            drawLetters(at, text, places, &path);
            draw(at, Qt::transparent);
            m_painter.strokePath(path, QPen(legacyColour(colour), std::max(m.height / 60, twipsPerDot())));
        } else {
            draw(at, ink);
        }
        m_pen.reset();  // the painter's pen is no longer the one noted
    }

    Metrics& metrics(const PrintFont& font)
    {
        if (m_last < m_metrics.size() && m_metrics[m_last]->key == font)
            return *m_metrics[m_last];
        for (size_t i = 0; i < m_metrics.size(); ++i)
            if (m_metrics[i]->key == font) {
                m_last = i;
                return *m_metrics[i];
            }
        if (m_metrics.size() >= 64)
            m_metrics.clear();
        QFont f = qtFont(font);
        if (font.stretch != 100)
            f.setStretch(std::clamp(font.stretch, 1, 4000));
        m_metrics.push_back(std::make_unique<Metrics>(font, f, device(), twipsPerDot()));
        m_last = m_metrics.size() - 1;
        return *m_metrics.back();
    }

    // The line width counts printer dots, one at the least, and no line is thinner than the device's
    // thinnest (a tenth of a millimetre in a PDF file, whose dots are far finer than a printer's). A dotted
    // line is dotted on paper whatever its width: its dots are at least DotLength long, twice that apart.
    QPen pen(qint64 colour, int width, DrawStyle style) const
    {
        QPen p(legacyColour(colour));
        const double w = qMax(qMax(1, width) * twipsPerDot(), m_thinnestLine);
        p.setWidthF(w);
        if (style == DrawStyle::Dot) {
            const double dot = qMax(w, DotLength) / w;  // the dash pattern counts pen widths
            p.setCapStyle(Qt::FlatCap);
            p.setDashPattern({dot, 2 * dot});
        }
        return p;
    }

    QPagedPaintDevice* m_device = nullptr;
    int m_resolution = 1440;
    double m_thinnestLine = 0;
    QPainter m_painter;
    std::vector<std::unique_ptr<Metrics>> m_metrics;
    size_t m_last = 0;
    std::optional<PrintFont> m_painterFont;  // the font and text colour the painter holds
    // The pen the painter holds: a text colour, or a line's colour, width and style.
    struct PenKey {
        qint64 colour;
        int width;
        DrawStyle style;
        bool text;
        bool operator==(const PenKey&) const = default;
    };
    void usePen(const PenKey& key)
    {
        if (m_pen && *m_pen == key)
            return;
        m_painter.setPen(key.text ? QPen(legacyColour(key.colour)) : pen(key.colour, key.width, key.style));
        m_pen = key;
    }
    std::optional<PenKey> m_pen;
};

class PdfBackend : public PainterBackend {
public:
    explicit PdfBackend(QString path) : m_path(std::move(path)) {}
    bool begin(const QString& title, Orientation o) override
    {
        // The document is written beside its name and takes it only once every byte is on the disk: a
        // document cut short (a full disk) leaves no file behind.
        m_file = std::make_unique<QSaveFile>(m_path);
        if (!m_file->open(QIODevice::WriteOnly)) {
            m_file.reset();
            return false;
        }
        m_writer = std::make_unique<QPdfWriter>(m_file.get());
        m_writer->setResolution(1440);
        m_writer->setTitle(title);
        setThinnestLine(TwipsPerMillimetre / 10);  // a line a viewer and a printer show
        m_writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                            o == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                            QMarginsF(0, 0, 0, 0)));
        return start(m_writer.get(), 1440);
    }
    bool end() override
    {
        const bool ok = PainterBackend::end();
        m_writer.reset();
        if (!m_file)
            return ok;
        // The buffer is flushed here, where its failure shows: the commit alone would not see it.
        const bool written = ok && m_file->flush() && m_file->error() == QFileDevice::NoError && m_file->commit();
        m_file.reset();  // removes what an uncommitted document wrote
        return written;
    }
    void nextJob(const QString&, Orientation o) override
    {
        sheetOrientation(o);
        newSheet();
    }
    void sheetOrientation(Orientation o) override
    {
        if (m_writer)
            m_writer->setPageOrientation(o == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    QString path() const { return m_path; }

protected:
    void setPath(const QString& path) { m_path = path; }

private:
    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<QPdfWriter> m_writer;
};

QString safeFileName(const QString& title)
{
    QString t = title.trimmed();
    t.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    return t.isEmpty() ? QStringLiteral("Stampa") : t.left(80);
}

// A PDF file in the program's PDF folder, named by date, time and title, shown in the desktop's viewer once
// complete; when no viewer opens it the user is told where it is.
class PdfFileBackend : public PdfBackend {
public:
    explicit PdfFileBackend(QString folder) : PdfBackend(QString()), m_folder(std::move(folder)) {}
    bool begin(const QString& title, Orientation o) override
    {
        const QString folder = QDir::toNativeSeparators(m_folder);
        if (!QDir().mkpath(m_folder)) {
            m_failure = QStringLiteral("Impossibile creare la cartella dei documenti PDF:\n%1\n"
                                       "Verificare i permessi della cartella e riprovare.")
                            .arg(folder);
            return false;
        }
        const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        const QDir dir(m_folder);
        // The name is claimed by making the file, empty, where no file is: another copy printing the same
        // title in the same second (the folder may be shared) takes the next name, never this one. The
        // document then replaces the empty file once complete.
        QString path = dir.filePath(stamp + QLatin1Char(' ') + safeFileName(title) + QStringLiteral(".pdf"));
        for (int i = 2; !m_claim.take(path); ++i) {
            if (errno != EEXIST || i > 9999) {  // not made for another reason: the write says why
                path.clear();
                break;
            }
            path = dir.filePath(stamp + QStringLiteral(" %1 ").arg(i) + safeFileName(title) + QStringLiteral(".pdf"));
        }
        setPath(path);
        if (path.isEmpty() || !PdfBackend::begin(title, o)) {
            m_claim.giveUp();
            m_failure = QStringLiteral("Impossibile scrivere il documento PDF nella cartella:\n%1\n"
                                       "Verificare lo spazio libero e i permessi della cartella.")
                            .arg(folder);
            return false;
        }
        return true;
    }
    bool end() override
    {
        const bool ok = PdfBackend::end();
        // A document written replaced the empty file; one not written (or nothing printed) leaves it empty.
        m_claim.giveUp();
        if (!ok)
            m_failure = QStringLiteral("Impossibile salvare il documento PDF nella cartella:\n%1\n"
                                       "Il documento non è stato creato: verificare lo spazio libero e i permessi "
                                       "della cartella e ripetere la stampa.")
                            .arg(QDir::toNativeSeparators(m_folder));
        if (ok && !Shell::openDocument(path()))
            msgBox(QStringLiteral("La stampa è stata salvata nel documento PDF:\n%1\n"
                                  "ma non è stato possibile aprirlo: aprirlo con un programma di lettura PDF.")
                       .arg(QDir::toNativeSeparators(path())),
                   Buttons::Ok, Icon::Information, QStringLiteral("Stampa"));
        return ok;
    }
    QString failureMessage() const override { return m_failure; }
    bool continuesGroup() const override { return true; }

private:
    // A name claimed by an empty file made here; giving it up removes the file while it is still that empty
    // file: never a document written over it, never another's.
    class Claim {
    public:
        ~Claim() { giveUp(); }
        bool take(const QString& path)
        {
            giveUp();
            const QByteArray name = QFile::encodeName(path);
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0)
                return false;
            struct stat st {};
            const bool known = ::fstat(fd, &st) == 0;
            ::close(fd);
            m_name = name;
            m_dev = known ? st.st_dev : 0;
            m_ino = known ? st.st_ino : 0;
            return true;
        }
        void giveUp()
        {
            struct stat st {};
            if (!m_name.isEmpty() && ::stat(m_name.constData(), &st) == 0 && st.st_dev == m_dev &&
                st.st_ino == m_ino && st.st_size == 0)
                ::unlink(m_name.constData());
            m_name.clear();
        }

    private:
        QByteArray m_name;
        dev_t m_dev = 0;
        ino_t m_ino = 0;
    };

    QString m_folder;
    QString m_failure;
    Claim m_claim;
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
    void sheetOrientation(Orientation o) override
    {
        if (m_printer)
            m_printer->setPageOrientation(o == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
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

std::unique_ptr<PrinterBackend> defaultBackend()
{
    const QString named = qEnvironmentVariable("BRIVOLA_PRINTER");
    if (!named.isEmpty() || !QPrinterInfo::availablePrinters().isEmpty())
        return std::make_unique<SystemPrinterBackend>(named);
    return std::make_unique<PdfFileBackend>(Printer::pdfFolder());
}

std::function<std::unique_ptr<PrinterBackend>()> g_factory;
QString g_pdfFolder;

}  // namespace

std::unique_ptr<PrinterBackend> makePdfBackend(const QString& path) { return std::make_unique<PdfBackend>(path); }

std::unique_ptr<PrinterBackend> makePdfFileBackend(const QString& folder)
{
    return std::make_unique<PdfFileBackend>(folder);
}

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

Printer::Printer() = default;

void Printer::setOrientation(Orientation o) { m_orientation = o; }

double Printer::ScaleWidth() const { return fromTwips(a4(m_sheet.value_or(orientation())).width()); }
double Printer::ScaleHeight() const { return fromTwips(a4(m_sheet.value_or(orientation())).height()); }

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
        m_orientation = orientation();  // the job keeps the orientation it starts in
        m_drawnSheet = m_sheet.value_or(*m_orientation);
        if (m_groupBackend) {  // the group's document goes on with this job
            m_backend = std::move(m_groupBackend);
            m_backend->nextJob(m_title, m_drawnSheet);
            m_sheetPending = false;
            return true;
        }
        if (m_groupDepth > 0 && m_groupFailed) {
            m_failed = true;
            return false;
        }
        m_backend = g_factory ? g_factory() : defaultBackend();
        if (!m_backend->begin(m_title, m_drawnSheet)) {
            m_failed = true;
            if (m_groupDepth > 0)
                m_groupFailed = true;
            QString why = m_backend->failureMessage();
            m_backend.reset();
            if (why.isEmpty())
                why = QStringLiteral("Impossibile avviare la stampa: la stampante non è disponibile.\n"
                                     "Verificare la stampante e riprovare.");
            msgBox(why, Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
            return false;
        }
        m_sheetPending = false;
        return true;
    }
    if (m_sheetPending) {
        if (const Orientation o = m_sheet.value_or(*m_orientation); o != m_drawnSheet) {
            m_backend->sheetOrientation(o);
            m_drawnSheet = o;
        }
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

void Printer::CharWidths(QStringView text, double* out)
{
    measuring().charWidths(text, Font, out);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = fromTwips(out[i]);
}

bool Printer::TextFits(QStringView text, double w)
{
    // What characters do to each other (kerning) changes a text's width by far less than a fifth, so a
    // text whose characters take at most 80 % of the width fits whatever the exact measure says.
    constexpr qsizetype Chunk = 256;
    double widths[Chunk];
    double sum = 0;
    for (qsizetype at = 0; at < text.size() && sum <= 0.8 * w; at += Chunk) {
        const QStringView part = text.mid(at, Chunk);
        CharWidths(part, widths);
        for (qsizetype i = 0; i < part.size(); ++i)
            sum += widths[i];
    }
    if (sum <= 0.8 * w)
        return true;
    return TextWidth(text.toString()) <= w;
}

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

namespace {

// A digest of a picture's pixels (its size and format with them): two pictures with the same digest are the
// same picture. The padding at the end of a scan line is left out.
struct PictureDigest {
    quint64 a = 0, b = 0;
    bool operator==(const PictureDigest&) const = default;
};
PictureDigest digestOf(const QImage& picture)
{
    PictureDigest d{qHashMulti(0, picture.width(), picture.height(), int(picture.format())),
                    qHashMulti(1, picture.width(), picture.height(), int(picture.format()))};
    const qsizetype lineBytes = (qsizetype(picture.width()) * picture.depth() + 7) / 8;
    for (int y = 0; y < picture.height(); ++y) {
        const QByteArrayView line(reinterpret_cast<const char*>(picture.constScanLine(y)), lineBytes);
        d.a = qHash(line, d.a);
        d.b = qHash(line, d.b ^ 0x9E3779B97F4A7C15ULL);
    }
    return d;
}

// The pictures as they went to the backends, one image for one picture shown at one size: a PDF file stores
// an image once for each image it is handed (by its cache key), so a logo or a photograph printed on every
// page of a run of letters is stored once when every page hands it the same image. Keyed by the picture's
// digest, the part of it shown and the pixels it is sent at; bounded by the bytes it holds.
class PictureCache {
public:
    template <typename Make>
    QImage shown(const QImage& picture, const QRect& kept, const QSize& size, Make make)
    {
        const Key key{digest(picture), kept, size};
        ++m_clock;
        for (Entry& e : m_entries)
            if (e.key == key) {
                e.used = m_clock;
                return e.image;
            }
        Entry e{key, make(), m_clock};
        const qsizetype bytes = e.image.sizeInBytes();
        if (bytes > MaxBytes)
            return e.image;
        while (!m_entries.empty() && (m_bytes + bytes > MaxBytes || m_entries.size() >= MaxEntries)) {
            const auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                                 [](const Entry& x, const Entry& y) { return x.used < y.used; });
            m_bytes -= oldest->image.sizeInBytes();
            m_entries.erase(oldest);
        }
        m_bytes += bytes;
        m_entries.push_back(e);
        return e.image;
    }

private:
    static constexpr qsizetype MaxBytes = 64 * 1024 * 1024;
    static constexpr size_t MaxEntries = 64;

    struct Key {
        PictureDigest digest;
        QRect kept;
        QSize size;
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;
        QImage image;
        quint64 used = 0;
    };

    // The digest of a picture, computed once for each image (by its cache key, which no other image takes).
    PictureDigest digest(const QImage& picture)
    {
        const qint64 cacheKey = picture.cacheKey();
        for (const auto& [k, d] : m_digests)
            if (k == cacheKey)
                return d;
        if (m_digests.size() >= MaxEntries)
            m_digests.erase(m_digests.begin());
        m_digests.emplace_back(cacheKey, digestOf(picture));
        return m_digests.back().second;
    }

    std::vector<Entry> m_entries;
    std::vector<std::pair<qint64, PictureDigest>> m_digests;
    qsizetype m_bytes = 0;
    quint64 m_clock = 0;
};

PictureCache& pictureCache()
{
    static PictureCache cache;
    return cache;
}

// What of a picture stretched over `at` (twips) shows on a sheet of `sheet` twips, at no more pixels than
// PictureDotsPerInch asks for: its pixels beyond the sheet's edges left out (whole pixels, so that what is
// left stands exactly where it stood), then, when it holds more pixels than its printed size needs, scaled
// down smoothly to that. A picture that needs neither keeps its pixels as they are. The same picture shown
// the same way comes back as the same image (see PictureCache). Null when none of it shows.
struct PictureOnSheet {
    QImage image;
    QRectF at;
};
PictureOnSheet pictureOnSheet(const QImage& picture, const QRectF& at, const QSizeF& sheet)
{
    const double pw = at.width() / picture.width();
    const double ph = at.height() / picture.height();
    // A pixel that ends where the sheet begins, or begins where it ends, shows nothing.
    constexpr double Edge = 1e-9;
    auto first = [](double from, double step) { return from < 0 ? std::floor(-from / step + Edge) : 0.0; };
    auto past = [](double from, double step, double room, int count) {
        return std::min(double(count), std::ceil((room - from) / step - Edge));
    };
    const double c0 = first(at.x(), pw), c1 = past(at.x(), pw, sheet.width(), picture.width());
    const double r0 = first(at.y(), ph), r1 = past(at.y(), ph, sheet.height(), picture.height());
    if (!(c0 < c1 && r0 < r1))
        return {};
    const QRect kept(int(c0), int(r0), int(c1 - c0), int(r1 - r0));
    const QRectF shownAt(at.x() + c0 * pw, at.y() + r0 * ph, kept.width() * pw, kept.height() * ph);
    const int needW = std::max(1, int(std::ceil(shownAt.width() / 1440 * PictureDotsPerInch - Edge)));
    const int needH = std::max(1, int(std::ceil(shownAt.height() / 1440 * PictureDotsPerInch - Edge)));
    const QSize size = kept.width() > needW || kept.height() > needH
                           ? QSize(std::min(kept.width(), needW), std::min(kept.height(), needH))
                           : kept.size();
    const QImage image = pictureCache().shown(picture, kept, size, [&] {
        QImage out = kept.size() == picture.size() ? picture : picture.copy(kept);
        if (size == kept.size())
            return out;
        // Scaled with its transparency premultiplied, so that no colour of a transparent pixel bleeds in.
        if (out.hasAlphaChannel())
            out = out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return out.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    });
    return {image, shownAt};
}

}  // namespace

void Printer::PaintPicture(const QImage& picture, double x, double y, double w, double h)
{
    if (!picture.isNull() && w > 0 && h > 0) {
        const PictureOnSheet shown = pictureOnSheet(picture, QRectF(toTwips(x), toTwips(y), toTwips(w), toTwips(h)),
                                                    measuring().pageSize(orientation()));
        if (!shown.image.isNull() && ensureSheet())
            m_backend->picture(shown.at.x(), shown.at.y(), shown.at.width(), shown.at.height(), shown.image);
    }
    CurrentX = x + w;
    CurrentY = y + h;
}

void Printer::NewPage(std::optional<Orientation> sheet)
{
    if (sheet)
        m_sheet = sheet;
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
    m_orientation.reset();
    m_sheet.reset();
    m_scale = ScaleMode::Twips;
    CurrentX = CurrentY = 0;
    DrawWidth = 1;
    Style = DrawStyle::Solid;
}

namespace {
void reportIncomplete(const PrinterBackend& backend)
{
    QString why = backend.failureMessage();
    if (why.isEmpty())
        why = QStringLiteral("Errore durante la stampa: il documento non è stato completato.");
    msgBox(why, Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
}
}  // namespace

bool Printer::EndDoc()
{
    bool ok = !m_failed;
    if (m_backend && m_groupDepth > 0 && m_backend->continuesGroup())
        m_groupBackend = std::move(m_backend);  // completed when the group ends
    else if (m_backend && !m_backend->end()) {
        ok = false;
        reportIncomplete(*m_backend);
    }
    reset();
    return ok;
}

void Printer::beginGroup() { ++m_groupDepth; }

bool Printer::endGroup()
{
    if (m_groupDepth == 0 || --m_groupDepth > 0)
        return true;
    bool ok = true;
    if (m_groupBackend && !m_groupBackend->end()) {
        ok = false;
        reportIncomplete(*m_groupBackend);
    }
    m_groupBackend.reset();
    m_groupFailed = false;
    return ok;
}

PrintGroup::PrintGroup() { Printer::instance().beginGroup(); }

PrintGroup::~PrintGroup() { end(); }

bool PrintGroup::end()
{
    if (!m_open)
        return true;
    m_open = false;
    return Printer::instance().endGroup();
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
        g_jobs.append(PrintedJob{title, o, 1, {}, false, {o}});
        m_job = int(g_jobs.size()) - 1;
        m_sheet = o;
        return true;
    }
    QSizeF pageSize(Orientation o) const override { return a4(o); }
    void newSheet() override
    {
        ++job().pages;
        job().sheets.append(m_sheet);
    }
    void sheetOrientation(Orientation o) override { m_sheet = o; }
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
    double textWidth(const QString& text, const PrintFont& font) override
    {
        return text.size() * (font.size * 10 * font.stretch / 100 + font.spacing);
    }
    void charWidths(QStringView text, const PrintFont& font, double* out) override
    {
        for (qsizetype i = 0; i < text.size(); ++i)
            out[i] = font.size * 10 * font.stretch / 100 + font.spacing;
    }
    double textHeight(const PrintFont& font) override { return font.size * 24; }
    bool end() override
    {
        if (m_job >= 0 && m_job < g_jobs.size())  // the recording may have been cleared meanwhile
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
    Orientation m_sheet = Orientation::Portrait;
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
