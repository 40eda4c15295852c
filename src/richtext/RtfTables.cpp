// What the RTF reader and writer share about tables: the digest that tells the writer a table is as it was read.
#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

#include "RtfShared.h"

namespace richtext::detail {

namespace {

// A format's properties as bytes, without what differs between two copies of one document (the number of the
// object it belongs to).
QByteArray formatBytes(QTextFormat format)
{
    format.clearProperty(QTextFormat::ObjectIndex);
    format.clearProperty(kTableRtf);
    format.clearProperty(kTableDigest);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out << format;
    return bytes;
}

}  // namespace

QByteArray tableDigest(const QTextTable* table, QHash<int, QByteArray>* formats)
{
    const QTextDocument* doc = table->document();
    QList<QTextFormat> all;
    // Each format of the document as bytes once: many cells and runs share a few formats.
    const auto format = [&](int index) -> const QByteArray& {
        auto it = formats->constFind(index);
        if (it == formats->constEnd()) {
            if (all.isEmpty())
                all = doc->allFormats();
            it = formats->insert(index, QCryptographicHash::hash(formatBytes(all.value(index)), QCryptographicHash::Sha1));
        }
        return *it;
    };
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const auto number = [&](qint64 n) { hash.addData(QByteArrayView(reinterpret_cast<const char*>(&n), sizeof n)); };
    hash.addData(formatBytes(table->format()));
    number(table->rows());
    number(table->columns());
    for (int r = 0; r < table->rows(); ++r)
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.row() != r || cell.column() != c)
                continue;
            number(r);
            number(c);
            hash.addData(format(cell.tableCellFormatIndex()));
        }
    const int first = table->firstPosition(), last = table->lastPosition();
    for (QTextBlock b = doc->findBlock(first); b.isValid() && b.position() <= last; b = b.next()) {
        number(b.position() - first);
        hash.addData(format(b.blockFormatIndex()));
        const QString text = b.text();
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(text.constData()), text.size() * 2));
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            number(fragment.length());
            hash.addData(format(fragment.charFormatIndex()));
        }
    }
    return hash.result();
}

}  // namespace richtext::detail
