#pragma once
// A document as one text that names everything the RTF reader keeps: per paragraph its alignment, indents
// and list, per run of text its effective font, size, styles and colour (the empty paragraph's own
// character format too), per picture its size and a digest of its bytes (a picture kept as read: of its
// group). Two documents that describe alike hold the same thing.
#include <QCryptographicHash>
#include <QFile>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include "richtext/Rtf.h"
#include "richtext/RtfShared.h"

namespace testing {

inline QString describeFormat(const QTextDocument* doc, const QTextCharFormat& f)
{
    const QFont def = doc->defaultFont();
    const QStringList families = f.fontFamilies().toStringList();
    const QString family = families.isEmpty() ? def.families().value(0, def.family()) : families.first();
    const double size = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : def.pointSizeF();
    const int weight = f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() : def.weight();
    const bool italic = f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : def.italic();
    const bool underline = f.hasProperty(QTextFormat::TextUnderlineStyle) ? f.fontUnderline() : def.underline();
    const bool strike = f.hasProperty(QTextFormat::FontStrikeOut) ? f.fontStrikeOut() : def.strikeOut();
    QString s = QStringLiteral("[%1 %2").arg(family).arg(size);
    if (weight >= QFont::DemiBold)
        s += QStringLiteral(" b");
    if (italic)
        s += QStringLiteral(" i");
    if (underline)
        s += QStringLiteral(" u");
    if (strike)
        s += QStringLiteral(" s");
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        s += QLatin1Char(' ') + f.foreground().color().name();
    const auto digest = [](const QByteArray& bytes) {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(12));
    };
    if (f.isImageFormat()) {
        const QTextImageFormat image = f.toImageFormat();
        const QImage picture = richtext::pictureImage(doc, f);
        s += QStringLiteral(" picture %1x%2 of %3x%4 %5")
                 .arg(image.width(), 0, 'f', 2)
                 .arg(image.height(), 0, 'f', 2)
                 .arg(picture.width())
                 .arg(picture.height())
                 .arg(digest(richtext::pictureFileBytes(f)));
    }
    const QByteArray kept = richtext::keptRtfGroup(f);
    if (!kept.isEmpty())
        s += QStringLiteral(" kept %1").arg(digest(kept));
    return s + QLatin1Char(']');
}

inline QString describeBlock(const QTextDocument* doc, const QTextBlock& b)
{
    const QTextBlockFormat bf = b.blockFormat();
    const Qt::Alignment a = bf.alignment();
    const char align = (a & Qt::AlignJustify) ? 'j' : (a & Qt::AlignHCenter) ? 'c' : (a & Qt::AlignRight) ? 'r' : 'l';
    // The left indent as laid out: the list's or the paragraph's own indent steps, plus the margin.
    const int steps = b.textList() ? b.textList()->format().indent() : bf.indent();
    QString s = QStringLiteral("{%1 li=%2 ri=%3 fi=%4")
                    .arg(QLatin1Char(align))
                    .arg(bf.leftMargin() + steps * doc->indentWidth(), 0, 'f', 2)
                    .arg(bf.rightMargin(), 0, 'f', 2)
                    .arg(bf.textIndent(), 0, 'f', 2);
    if (const QTextList* list = b.textList()) {
        const QTextListFormat::Style st = list->format().style();
        const bool bullet = st == QTextListFormat::ListDisc || st == QTextListFormat::ListCircle ||
                            st == QTextListFormat::ListSquare;
        s += QStringLiteral(" %1/%2").arg(bullet ? QStringLiteral("bullet") : QStringLiteral("number")).arg(list->format().indent());
        if (!bullet)
            s += QStringLiteral(" #%1").arg(list->itemNumber(b) + 1);
        // Numbers other than figures, and a first number of the file's.
        if (!bullet && st != QTextListFormat::ListDecimal)
            s += QStringLiteral(" style %1").arg(int(st));
        if (list->format().hasProperty(richtext::detail::kListStart))
            s += QStringLiteral(" from %1").arg(list->format().intProperty(richtext::detail::kListStart));
    }
    if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        s += QStringLiteral(" page");
    // The space above and below it, and its line spacing, where it has them.
    if (bf.topMargin() != 0 || bf.bottomMargin() != 0)
        s += QStringLiteral(" sb=%1 sa=%2").arg(bf.topMargin(), 0, 'f', 2).arg(bf.bottomMargin(), 0, 'f', 2);
    if (const int type = bf.lineHeightType(); type != QTextBlockFormat::SingleHeight)
        s += QStringLiteral(" sl=%1%2").arg(type == QTextBlockFormat::FixedHeight     ? QStringLiteral("=")
                                            : type == QTextBlockFormat::MinimumHeight ? QStringLiteral(">=")
                                                                                      : QStringLiteral("%"))
                 .arg(bf.lineHeight(), 0, 'f', 2);
    // Where the paragraph is: in a table's cell (row, column) or in a text frame.
    const QTextFrame* frame = doc->frameAt(b.position());
    if (const auto* table = qobject_cast<const QTextTable*>(frame)) {
        const QTextTableCell cell = table->cellAt(b.position());
        s += QStringLiteral(" cell %1,%2").arg(cell.row()).arg(cell.column());
    } else if (frame && frame != doc->rootFrame()) {
        s += QStringLiteral(" frame");
    }
    s += QLatin1Char('}');
    if (b.length() <= 1)
        return s + describeFormat(doc, b.charFormat());
    QString last;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment fr = it.fragment();
        const QString f = describeFormat(doc, fr.charFormat());
        if (f != last)
            s += f;
        last = f;
        s += fr.text();
    }
    return s;
}

inline QString describe(const QTextDocument* doc)
{
    QString s;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        s += describeBlock(doc, b) + QLatin1Char('\n');
    return s;
}

// The groups of an RTF file that start with `start` ("{\\shp{" ...), each up to its closing brace.
inline QList<QByteArray> groupsOf(const QByteArray& rtf, const QByteArray& start)
{
    QList<QByteArray> out;
    for (qsizetype at = rtf.indexOf(start); at >= 0; at = rtf.indexOf(start, at + 1)) {
        int depth = 0;
        for (qsizetype i = at; i < rtf.size(); ++i) {
            if (rtf[i] == '\\') {
                ++i;
                continue;
            }
            depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
            if (depth == 0) {
                out.append(rtf.mid(at, i + 1 - at));
                break;
            }
        }
    }
    return out;
}

// The groups of `original` that a save with no edit keeps as read (shapes, page headers and footers, the style
// sheet) and `written` lacks.
inline QList<QByteArray> groupsLost(const QByteArray& original, const QByteArray& written)
{
    QList<QByteArray> lost;
    for (const char* start : {"{\\shp{", "{\\header", "{\\footer", "{\\stylesheet"})
        for (const QByteArray& group : groupsOf(original, start))
            if (!written.contains(group))
                lost.append(group.left(120));
    return lost;
}

// What a save with no edit of `original` lost in `stored`: the groups it keeps as read, or the document as read
// (empty when nothing).
inline QString lostOnSave(const QByteArray& original, const QByteArray& stored)
{
    const QList<QByteArray> lost = groupsLost(original, stored);
    if (!lost.isEmpty())
        return QString::fromLatin1(lost.front());
    QTextDocument read, back;
    if (!richtext::readRtf(original, &read) || !richtext::readRtf(stored, &back))
        return QStringLiteral("not RTF");
    const QString before = describe(&read), after = describe(&back);
    return before == after ? QString() : before + QStringLiteral("\n---\n") + after;
}

#ifdef BRIVOLA_RTF_FIXTURES
// A letter of the word processor's in tests/fixtures/rtf/wordprocessor, by its name without ".rtf".
inline QByteArray wordProcessorLetter(const QString& name)
{
    QFile f(QStringLiteral(BRIVOLA_RTF_FIXTURES "/wordprocessor/") + name + QStringLiteral(".rtf"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
#endif

// A cursor just inside the first occurrence of `word`: its character and block formats are the word's.
inline QTextCursor insideWord(QTextDocument& doc, const QString& word)
{
    const QTextCursor found = doc.find(word);
    QTextCursor c(&doc);
    c.setPosition(found.selectionStart() + 1);
    return c;
}

}  // namespace testing
