// The RTF files and the plain-text view of a document.
#include "Rtf.h"

#include "platform/TextFile.h"

#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QUrl>

#include "RtfShared.h"

#include <algorithm>

namespace richtext {
namespace {

// Files beyond this size are not read: no notes or letter comes near it.
constexpr qint64 kMaxFileBytes = qint64(256) * 1024 * 1024;

// The bytes of a file that may be read as a document.
bool readDocumentBytes(const QString& path, QByteArray* bytes, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    if (f.size() > kMaxFileBytes) {
        if (error)
            *error = QStringLiteral("Il documento è troppo grande per essere aperto.");
        return false;
    }
    *bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

QString notRtf() { return QStringLiteral("Il file non contiene un documento in formato RTF."); }

}  // namespace

QByteArray pictureFileBytes(const QTextFormat& format)
{
    const int kind = format.intProperty(detail::kPictureKind);
    if (kind != detail::PicturePng && kind != detail::PictureJpeg)
        return {};
    return format.property(detail::kPictureBytes).toByteArray();
}

QImage pictureImage(const QTextDocument* document, const QTextFormat& format)
{
    if (!format.isImageFormat())
        return {};
    const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
    QImage image = resource.value<QImage>();
    if (image.isNull()) {
        // A picture whose resource the document does not hold (a copy of a part of another document): its bytes.
        const QByteArray bytes = pictureFileBytes(format);
        if (!bytes.isEmpty())
            image.loadFromData(bytes, format.intProperty(detail::kPictureKind) == detail::PicturePng ? "PNG" : "JPEG");
    }
    return image;
}

QByteArray keptRtfGroup(const QTextFormat& format)
{
    if (format.objectType() != detail::kKeptGroupObject)
        return {};
    return format.property(detail::kKeptGroup).toByteArray();
}

std::vector<PageFurniture> pageFurniture(const QTextDocument* document)
{
    std::vector<PageFurniture> out;
    const QVariantList kept = document->rootFrame()->frameFormat().property(detail::kFurniture).toList();
    for (const QVariant& item : kept) {
        const QVariantList f = item.toList();
        if (f.size() == 4)
            out.push_back(PageFurniture{f[0].toString(), f[1].toByteArray()});
    }
    return out;
}

void setPageFurniture(QTextDocument* document, const std::vector<PageFurniture>& furniture)
{
    QTextFrameFormat rf = document->rootFrame()->frameFormat();
    const QVariantList old = rf.property(detail::kFurniture).toList();
    QVariantList kept;
    for (const PageFurniture& f : furniture) {
        // A header or footer read from the file keeps the group it was read from, written back while its rtf
        // is the same; a new one has none.
        QByteArray group, read;
        for (const QVariant& item : old) {
            const QVariantList o = item.toList();
            if (o.size() == 4 && o[0].toString() == f.kind) {
                group = o[2].toByteArray();
                read = o[3].toByteArray();
                break;
            }
        }
        kept.append(QVariant(QVariantList{f.kind, f.rtf, group, read}));
    }
    if (kept.isEmpty())
        rf.clearProperty(detail::kFurniture);
    else
        rf.setProperty(detail::kFurniture, kept);
    document->rootFrame()->setFrameFormat(rf);
}

bool hasTitlePage(const QTextDocument* document)
{
    return document->rootFrame()->frameFormat().boolProperty(detail::kTitlePage);
}

bool loadRtfFile(const QString& path, QTextDocument* document, QString* error)
{
    return loadRtfFile(path, document, error, nullptr);
}

bool loadRtfFile(const QString& path, QTextDocument* document, QString* error, RtfIntegrity* integrity)
{
    if (integrity)
        *integrity = RtfIntegrity::Whole;
    document->clear();
    QByteArray bytes;
    if (!readDocumentBytes(path, &bytes, error))
        return false;
    if (!readRtf(bytes, document, integrity)) {
        if (error)
            *error = notRtf();
        return false;
    }
    return true;
}

bool loadRtfFileKeeping(const QString& path, QTextDocument* document, QString* error)
{
    return loadRtfFileKeeping(path, document, error, nullptr);
}

bool loadRtfFileKeeping(const QString& path, QTextDocument* document, QString* error, RtfIntegrity* integrity)
{
    if (integrity)
        *integrity = RtfIntegrity::Whole;
    QByteArray bytes;
    if (!readDocumentBytes(path, &bytes, error))
        return false;
    QTextDocument trial;
    if (!readRtf(bytes, &trial)) {
        if (error)
            *error = notRtf();
        return false;
    }
    return readRtf(bytes, document, integrity);
}

QString integrityNotice(RtfIntegrity integrity)
{
    switch (integrity) {
    case RtfIntegrity::Damaged:
        return QStringLiteral("Il file è danneggiato (le parentesi del formato RTF non si corrispondono): è stato "
                              "letto il testo che è stato possibile leggere, e parte della formattazione può mancare.");
    case RtfIntegrity::Incomplete:
        return QStringLiteral("Il file è incompleto (termina prima della fine del documento): è stato letto solo il "
                              "testo che precede l'interruzione.");
    case RtfIntegrity::TooDeep:
        return QStringLiteral("Il file è danneggiato (contiene gruppi annidati oltre il limite di 256 livelli): il "
                              "testo e la formattazione dei gruppi più interni non sono stati letti.");
    case RtfIntegrity::Whole:
        break;
    }
    return {};
}

bool saveRtfFile(const QString& path, const QTextDocument* document, QString* error)
{
    return platform::TextFile::writeBytes(path, writeRtf(document), error);
}

QString plainText(const QTextDocument* document)
{
    QString out;
    out.reserve(document->characterCount() + document->blockCount());
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        if (b != document->begin())
            out += QStringLiteral("\r\n");
        const QString text = b.text();
        qsizetype from = 0;
        for (qsizetype at = text.indexOf(QChar::LineSeparator); at >= 0; at = text.indexOf(QChar::LineSeparator, from)) {
            out += QStringView(text).mid(from, at - from);
            out += QStringLiteral("\r\n");
            from = at + 1;
        }
        out += QStringView(text).mid(from);
    }
    return out;
}

PlainPositions::PlainPositions(const QTextDocument* document)
    : m_last(std::max(document->characterCount() - 1, 0))
{
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        for (qsizetype at = text.indexOf(QChar::LineSeparator); at >= 0; at = text.indexOf(QChar::LineSeparator, at + 1))
            m_breaks.push_back(b.position() + int(at));
        if (b.next().isValid())  // the end of the last paragraph is the end of the text
            m_breaks.push_back(b.position() + b.length() - 1);
    }
}

// The plain position of a document position is that position plus the breaks before it.
int PlainPositions::toPlain(int documentPosition) const
{
    const int position = std::clamp(documentPosition, 0, m_last);
    return position + int(std::lower_bound(m_breaks.begin(), m_breaks.end(), position) - m_breaks.begin());
}

// The inverse: break k starts at plain position breaks[k] + k, so the breaks wholly before a plain position
// are found by halving. A position between CR and LF, or beyond the end, falls on the break or the end.
int PlainPositions::toDocument(int plainPosition) const
{
    if (plainPosition <= 0)
        return 0;
    size_t lo = 0, hi = m_breaks.size();  // the first break that does not end before the position
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (m_breaks[mid] + int(mid) + 2 <= plainPosition)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < m_breaks.size() && m_breaks[lo] + int(lo) <= plainPosition)
        return m_breaks[lo];
    return std::min(plainPosition - int(lo), m_last);
}

}  // namespace richtext
