// What the RTF reader and writer share about tables: the digest that tells the writer a table is as it was read.
#include <QBrush>
#include <QColor>
#include <QHashFunctions>
#include <QDataStream>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

#include <string>

#include "RtfShared.h"

#ifndef BRIVOLA_RTF_PUBLIC_QT
#include <QtGui/private/qtextdocument_p.h>
#endif

namespace richtext::detail {

namespace {

void appendValue(QByteArray& out, const QVariant& value);

template <typename T>
void appendRaw(QByteArray& out, const T& v)
{
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// A value as bytes: the kinds formats hold written directly, any other through QDataStream.
void appendValue(QByteArray& out, const QVariant& value)
{
    const int type = value.typeId();
    appendRaw(out, qint32(type));
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        appendRaw(out, value.toLongLong());
        return;
    case QMetaType::Double:
        appendRaw(out, value.toDouble());
        return;
    case QMetaType::QString: {
        const QString text = value.toString();
        appendRaw(out, qint64(text.size()));
        out.append(reinterpret_cast<const char*>(text.constData()), text.size() * 2);
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        appendRaw(out, qint64(bytes.size()));
        out.append(bytes);
        return;
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        appendRaw(out, qint64(list.size()));
        for (const QVariant& item : list)
            appendValue(out, item);
        return;
    }
    case QMetaType::QColor:
        appendRaw(out, value.value<QColor>().rgba64());
        return;
    case QMetaType::QBrush: {
        const QBrush brush = value.value<QBrush>();
        if (brush.style() == Qt::SolidPattern || brush.style() == Qt::NoBrush) {
            appendRaw(out, qint32(brush.style()));
            appendRaw(out, brush.color().rgba64());
            return;
        }
        break;
    }
    default:
        if (type == qMetaTypeId<QTextLength>()) {
            const QTextLength l = value.value<QTextLength>();
            appendRaw(out, qint32(l.type()));
            appendRaw(out, l.rawValue());
            return;
        }
        if (type == qMetaTypeId<QList<QTextLength>>()) {
            const QList<QTextLength> lengths = value.value<QList<QTextLength>>();
            appendRaw(out, qint64(lengths.size()));
            for (const QTextLength& l : lengths) {
                appendRaw(out, qint32(l.type()));
                appendRaw(out, l.rawValue());
            }
            return;
        }
        break;
    }
    QByteArray other;
    {
        QDataStream stream(&other, QIODevice::WriteOnly);
        stream << value;
    }
    appendRaw(out, qint64(other.size()));
    out.append(other);
}

// 128 bits of the bytes, in two hashes of different seeds.
QByteArray digestOf(QByteArrayView bytes)
{
    const size_t hashes[2] = {qHashBits(bytes.data(), size_t(bytes.size()), 0x5bd1e995),
                              qHashBits(bytes.data(), size_t(bytes.size()), 0x27d4eb2f)};
    return QByteArray(reinterpret_cast<const char*>(hashes), sizeof hashes);
}

// A format's properties as bytes, without what differs between two copies of one document (the number of the
// object it belongs to) and what the table keeps for the writer.
QByteArray formatBytes(const QTextFormat& format)
{
    QByteArray out;
    appendRaw(out, qint32(format.type()));
    appendRaw(out, qint32(format.objectType()));
    const QMap<int, QVariant> properties = format.properties();
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
        if (it.key() == QTextFormat::ObjectIndex || it.key() == kTableRtf || it.key() == kTableDigest)
            continue;
        appendRaw(out, qint32(it.key()));
        appendValue(out, it.value());
    }
    return out;
}

}  // namespace

QByteArray tableDigest(const QTextTable* table, FormatDigests* formats, const QTextFormat* tableFormat)
{
    const QTextDocument* doc = table->document();
    // Each format of the document as bytes once: many cells and runs share a few formats.
    const auto format = [&](int index, auto get) -> const QByteArray& {
        auto known = formats->byIndex.constFind(index);
        if (known != formats->byIndex.constEnd())
            return *known;
        // One its maker knows to differ from another in the number of its object alone.
        if (const auto same = formats->sameAs.constFind(index); same != formats->sameAs.constEnd()) {
            known = formats->byIndex.constFind(*same);
            if (known != formats->byIndex.constEnd())
                return *formats->byIndex.insert(index, QByteArray(*known));
        }
        QTextFormat f = get();
        f.clearProperty(QTextFormat::ObjectIndex);
        QByteArray digest;
        // The latest first: the cells of a table are most often those of the table before it.
        for (auto it = formats->recent.crbegin(); it != formats->recent.crend(); ++it)
            if (it->first == f) {
                digest = it->second;
                break;
            }
        if (digest.isEmpty()) {
            digest = digestOf(formatBytes(f));
            if (formats->recent.size() >= 16)
                formats->recent.removeFirst();
            formats->recent.append({f, digest});
        }
        return *formats->byIndex.insert(index, digest);
    };
    // What the digest is made of, gathered and hashed at once.
    std::string all;
    all.reserve(4096);
    const auto append = [&](const QByteArray& bytes) { all.append(bytes.constData(), size_t(bytes.size())); };
    const auto number = [&](qint64 n) { all.append(reinterpret_cast<const char*>(&n), sizeof n); };
    if (tableFormat) {
        // The tables of a document most often have one format.
        QTextFormat f = *tableFormat;
        f.clearProperty(QTextFormat::ObjectIndex);
        if (!(formats->lastTable.first == f))
            formats->lastTable = {f, digestOf(formatBytes(f))};
        append(formats->lastTable.second);
    } else {
        append(format(table->formatIndex(), [&] { return QTextFormat(table->format()); }));
    }
    number(table->rows());
    number(table->columns());
    // Each cell once, where it starts (cells are met row by row, a merged one first at its top left: where the
    // cell above or to the left in the grid is not the same one).
    for (int r = 0; r < table->rows(); ++r)
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (!cell.isValid() || (r > 0 && table->cellAt(r - 1, c) == cell) || (c > 0 && table->cellAt(r, c - 1) == cell))
                continue;
            number(r);
            number(c);
            append(format(cell.tableCellFormatIndex(), [&] { return QTextFormat(cell.format()); }));
        }
    const int first = table->firstPosition(), last = table->lastPosition();
#ifndef BRIVOLA_RTF_PUBLIC_QT
    // Each block's fragments straight from the document, as QTextBlock::text and QTextBlock::iterator give them
    // (the fragments from the block's start to the one of its end mark), without a copy of its text.
    const QTextDocumentPrivate* const priv = QTextDocumentPrivate::get(doc);
    const QString buffer = priv->buffer();
    for (QTextBlock b = doc->findBlock(first); b.isValid(); b = b.next()) {
        const int position = b.position();
        if (position > last)
            break;
        number(position - first);
        append(format(b.blockFormatIndex(), [&] { return QTextFormat(b.blockFormat()); }));
        const int end = position + b.length() - 1;
        const auto from = priv->find(position);
        // (Each fragment's position found by adding up their sizes: the document finds one in its tree.)
        const int fromPosition = from.atEnd() ? 0 : int(from.position());
        int at = fromPosition;
        for (auto it = from; !it.atEnd() && at < end; at += int(it->size_array[0]), ++it)
            all.append(reinterpret_cast<const char*>(buffer.constData() + it->stringPosition),
                       size_t(it->size_array[0]) * 2);
        at = fromPosition;
        for (auto it = from; !it.atEnd() && at < end; at += int(it->size_array[0]), ++it) {
            const int index = it->format;
            number(qint64(it->size_array[0]));
            append(format(index, [&] { return QTextFormat(priv->formatCollection()->charFormat(index)); }));
        }
    }
#else
    for (QTextBlock b = doc->findBlock(first); b.isValid() && b.position() <= last; b = b.next()) {
        number(b.position() - first);
        append(format(b.blockFormatIndex(), [&] { return QTextFormat(b.blockFormat()); }));
        const QString text = b.text();
        all.append(reinterpret_cast<const char*>(text.constData()), size_t(text.size()) * 2);
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            number(fragment.length());
            append(format(fragment.charFormatIndex(), [&] { return QTextFormat(fragment.charFormat()); }));
        }
    }
#endif
    return digestOf(QByteArrayView(all.data(), qsizetype(all.size())));
}

}  // namespace richtext::detail
