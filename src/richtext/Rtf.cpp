// The RTF files and the plain-text view of a document.
#include "Rtf.h"

#include "platform/TextFile.h"

#include <QFile>
#include <QTextBlock>
#include <QTextDocument>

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

bool loadRtfFile(const QString& path, QTextDocument* document, QString* error)
{
    document->clear();
    QByteArray bytes;
    if (!readDocumentBytes(path, &bytes, error))
        return false;
    if (!readRtf(bytes, document)) {
        if (error)
            *error = notRtf();
        return false;
    }
    return true;
}

bool loadRtfFileKeeping(const QString& path, QTextDocument* document, QString* error)
{
    QByteArray bytes;
    if (!readDocumentBytes(path, &bytes, error))
        return false;
    QTextDocument trial;
    if (!readRtf(bytes, &trial)) {
        if (error)
            *error = notRtf();
        return false;
    }
    return readRtf(bytes, document);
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
        out += b.text();
    }
    return out;
}

// A paragraph end is one position in the document and two (CR LF) in the plain text, so the plain
// position of a document position is that position plus the number of the paragraph it lies in.
int toPlainPosition(const QTextDocument* document, int documentPosition)
{
    const int last = std::max(document->characterCount() - 1, 0);
    const int position = std::clamp(documentPosition, 0, last);
    const QTextBlock b = document->findBlock(position);
    return position + (b.isValid() ? b.blockNumber() : 0);
}

// The inverse: the paragraph is found by halving, since a paragraph's plain start grows with its number. A
// position between CR and LF, or beyond the end, falls on the end of the paragraph before it.
int toDocumentPosition(const QTextDocument* document, int plainPosition)
{
    if (plainPosition <= 0)
        return 0;
    int lo = 0;
    int hi = document->blockCount() - 1;
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        const QTextBlock b = document->findBlockByNumber(mid);
        if (b.position() + mid <= plainPosition)
            lo = mid;
        else
            hi = mid - 1;
    }
    const QTextBlock b = document->findBlockByNumber(lo);
    const int offset = plainPosition - (b.position() + lo);
    return b.position() + std::min(offset, b.length() - 1);
}

}  // namespace richtext
