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

// A format without what differs between two copies of one document (the number of the object it belongs to).
template <typename F>
F comparable(F format)
{
    format.clearProperty(QTextFormat::ObjectIndex);
    return format;
}

}  // namespace

QByteArray tableDigest(const QTextTable* table)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        QTextTableFormat tf = table->format();
        tf.clearProperty(kTableRtf);
        tf.clearProperty(kTableDigest);
        out << comparable(QTextFormat(tf)) << qint32(table->rows()) << qint32(table->columns());
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() == r && cell.column() == c)
                    out << qint32(r) << qint32(c) << comparable(QTextFormat(cell.format()));
            }
        const int last = table->lastPosition();
        for (QTextBlock b = table->document()->findBlock(table->firstPosition()); b.isValid() && b.position() <= last;
             b = b.next()) {
            out << qint32(b.position() - table->firstPosition()) << comparable(QTextFormat(b.blockFormat())) << b.text();
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.isValid())
                    out << qint32(fragment.length()) << comparable(QTextFormat(fragment.charFormat()));
            }
        }
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

}  // namespace richtext::detail
