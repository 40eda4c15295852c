#include "LetterMerge.h"

#include <QTextCursor>
#include <QTextDocument>

#include <cmath>
#include <vector>

#include "platform/Numbers.h"
#include "platform/Strings.h"
#include "richtext/Rtf.h"
#include "richtext/RtfFields.h"

namespace mailing {
namespace {

// A stored value as the merge uses it: NUL bytes and control characters as blanks.
QString storedValue(QString text)
{
    for (QChar& c : text)
        if (c.unicode() < 32 || c.unicode() == 127)
            c = QLatin1Char(' ');
    return text;
}

template <int N>
QString fieldText(const platform::FixedText<N>& field)
{
    return storedValue(field.text());
}

}  // namespace

MergeFields MergeFields::from(const store::ArchiveDefinition& definition, const store::ArchiveDefinitionExt& ext,
                              const QStringList& categoryNames)
{
    MergeFields f;
    for (int k = 0; k < 15; ++k)
        f.FieldTypes[size_t(k)] = definition.Field[k].Type;
    for (int k = 0; k < 5; ++k)
        f.FieldTypes[size_t(15 + k)] = ext.Field[k].Type;
    f.CategoryNames = categoryNames;
    return f;
}

QString MergeMarker(int code) { return QStringLiteral("$$$") + platform::zeroPadded(code, 3) + QStringLiteral("$$$"); }

MergeValue MergeFieldValue(int code, const store::CardRecord& card, const store::CardExtraRecord& extra,
                           const MergeFields& fields)
{
    MergeValue v;
    if (code >= 2 && code <= 16) {
        v.text = fieldText(card.Field[code - 2]);
        v.type = fields.FieldTypes[size_t(code - 2)];
    } else if (code >= 17 && code <= 21) {
        v.text = fieldText(extra.Field[code - 17]);
        v.type = fields.FieldTypes[size_t(code - 2)];
    } else if (code == 22) {
        v.text = fieldText(extra.Email);
    } else if (code == 23) {
        const int entry = int(card.Category) + 1;
        if (entry >= 0 && entry <= 99)
            v.text = storedValue(fields.CategoryNames.value(entry));
    }
    return v;
}

QString InsertedText(const MergeValue& value)
{
    const char16_t* pattern = nullptr;
    switch (value.type) {
    case store::FieldNumeric: pattern = u"###,###,###,###"; break;
    case store::FieldNumeric1: pattern = u"###,###,##0.0"; break;
    case store::FieldNumeric2: pattern = u"###,###,##0.#0"; break;
    case store::FieldNumeric3: pattern = u"###,###,##0.##0"; break;
    default: return platform::trimBlanks(storedValue(value.text));
    }
    // An amount is read as the list report reads it: "4014,54" and "1500.50" keep their cents.
    double v = platform::AmountValue(value.text);
    if (!std::isfinite(v))  // a damaged value beyond the range of a number
        v = 0;
    return platform::formatPattern(v, pattern);
}

namespace {

void mergeText(QTextDocument* document, const store::CardRecord& card, const store::CardExtraRecord& extra,
               const MergeFields& fields);

}  // namespace

void MergeLetter(QTextDocument* document, const store::CardRecord& card, const store::CardExtraRecord& extra,
                 const MergeFields& fields)
{
    mergeText(document, card, extra, fields);
    // The page header and footer merge as the text does; one with no marker stays as it was read.
    std::vector<richtext::PageFurniture> furniture = richtext::pageFurniture(document);
    bool merged = false;
    for (richtext::PageFurniture& f : furniture) {
        if (!f.rtf.contains("$$$"))
            continue;
        QTextDocument part;
        if (!richtext::readRtf(f.rtf, &part))
            continue;
        const QString before = richtext::plainText(&part);
        mergeText(&part, card, extra, fields);
        if (richtext::plainText(&part) == before)
            continue;
        f.rtf = richtext::writeRtf(&part);
        merged = true;
    }
    if (merged)
        richtext::setPageFurniture(document, furniture);
    // So do the footnotes, each a document of its own.
    for (const richtext::Footnote& note : richtext::footnotes(document)) {
        if (!note.rtf.contains("$$$"))
            continue;
        QTextDocument part;
        if (!richtext::readRtf(note.rtf, &part))
            continue;
        const QString before = richtext::plainText(&part);
        mergeText(&part, card, extra, fields);
        if (richtext::plainText(&part) != before)
            richtext::setFootnoteRtf(document, note.position, richtext::writeRtf(&part));
    }
}

namespace {

void mergeText(QTextDocument* document, const store::CardRecord& card, const store::CardExtraRecord& extra,
               const MergeFields& fields)
{
    // The plain text is kept in step with the document, one code at a time: a value holds no line break, so
    // a marker and the text put in its place are as long in both.
    QString plain = richtext::plainText(document);
    if (!plain.contains(u"$$$"))
        return;
    QTextCursor cursor(document);
    std::vector<qsizetype> found;
    for (int code = FirstMergeCode; code <= LastMergeCode; ++code) {
        const QString marker = MergeMarker(code);
        // Every occurrence from the start of the text, each search going on after the marker found: the text
        // put in its place is not searched again.
        found.clear();
        for (qsizetype at = plain.indexOf(marker); at >= 0; at = plain.indexOf(marker, at + marker.size()))
            found.push_back(at);
        if (found.empty())
            continue;
        const QString inserted = InsertedText(MergeFieldValue(code, card, extra, fields));
        // From the last to the first, so that the places before each stay where they were.
        const richtext::PlainPositions positions(document);
        for (auto it = found.rbegin(); it != found.rend(); ++it) {
            const int start = positions.toDocument(int(*it));
            const int end = positions.toDocument(int(*it + marker.size()));
            cursor.setPosition(start + 1);
            const QTextCharFormat format = cursor.charFormat();  // of the marker's first character
            cursor.setPosition(start);
            cursor.setPosition(end, QTextCursor::KeepAnchor);
            cursor.insertText(inserted, format);
        }
        QString next;
        next.reserve(plain.size() + qsizetype(found.size()) * (inserted.size() - marker.size()));
        qsizetype from = 0;
        for (const qsizetype at : found) {
            next += QStringView(plain).mid(from, at - from);
            next += inserted;
            from = at + marker.size();
        }
        next += QStringView(plain).mid(from);
        plain = std::move(next);
    }
}

}  // namespace

}  // namespace mailing
