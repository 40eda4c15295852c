/*
 * Finds the instruction in a field's RTF, tells what kind of field it is, and gives the link
 * target or the printed text that follows from it. The instruction taken from a text format is the
 * input for the kind, the target and a date's picture. Footnotes live in properties of the
 * document's character formats, so they are found by walking its text and changed by setting a
 * format again. Going the other way, a link's address becomes the opening RTF of a hyperlink
 * field, its braces and backslashes escaped the way the parsing here undoes.
 */
#include "RtfFields.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cctype>

#include "Rtf.h"
#include "RtfShared.h"
#include "platform/Clock.h"

namespace richtext {

using namespace detail;

namespace {

// An instruction is read from this many bytes at most: what follows is a field's own business.
constexpr qsizetype kMaxInstructionBytes = 2048;

// The text of a field's instruction in the bytes of its group (from its start, or from \fldinst on).
QString instructionText(const QByteArray& group)
{
    // The first match belongs to the outer field, as a field nested in its instruction comes
    // later; the 7 below is the length of the word.
    const qsizetype at = group.indexOf("fldinst");
    if (at < 0)
        return {};
    QByteArray bytes = group.mid(at + 7, kMaxInstructionBytes);
    // Up to the instruction group's end: the braces it opens are closed inside it.
    int depth = 0;
    QString out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            // Counting starts inside the instruction's group, so the brace that closes it is the
            // first to take the depth below zero: in "fldinst {PAGE}}" it runs 1, 0, -1.
            if (--depth < 0)
                break;
        } else if (c == '\\') {
            // Taken before control words: the RTF \\l must come out as the switch \l that
            // hyperlinkTarget looks for, not be dropped as a word.
            if (i + 1 < bytes.size() && (bytes[i + 1] == '\\' || bytes[i + 1] == '{' || bytes[i + 1] == '}')) {
                out += QLatin1Char(bytes[++i]);
                continue;
            }
            if (i + 3 < bytes.size() && bytes[i + 1] == '\'') {
                bool ok = false;
                const int v = bytes.mid(i + 2, 2).toInt(&ok, 16);
                if (ok)
                    out += QChar(v);
                // Lands on the second hex digit, which the loop's own step then passes.
                i += 3;
                continue;
            }
            // A control word and its number, and the blank that ends it.
            ++i;
            while (i < bytes.size() && std::isalpha(static_cast<unsigned char>(bytes[i])))
                ++i;
            if (i < bytes.size() && bytes[i] == '-')
                ++i;
            while (i < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[i])))
                ++i;
            // The blank goes with the word, but another character is left for the loop to see: the
            // brace after \b0} must still count in the depth.
            if (!(i < bytes.size() && bytes[i] == ' '))
                --i;
        } else if (c != '\r' && c != '\n') {
            out += QLatin1Char(c);
        }
    }
    return out;
}

}  // namespace

QString fieldInstruction(const QTextFormat& format)
{
    // The property holds the field only up to its result, which is enough, since the instruction
    // comes first.
    if (format.hasProperty(kFieldStart))
        return instructionText(format.property(kFieldStart).toByteArray());
    const QByteArray kept = keptRtfGroup(format);
    if (kept.startsWith("{\\field") || kept.startsWith("{\\*\\field"))
        return instructionText(kept);
    // The page number's character (\chpgn), as the field that shows it.
    if (kept == "{\\chpgn}")
        return QStringLiteral("PAGE");
    return {};
}

FieldKind fieldKind(const QString& instruction)
{
    // The leading letters are compared as a whole word, so " PAGE \* MERGEFORMAT " is a Page while
    // PAGEREF is Other.
    const QString t = instruction.trimmed();
    qsizetype end = 0;
    while (end < t.size() && t[end].isLetter())
        ++end;
    const QStringView word = QStringView(t).left(end);
    const auto is = [&](QStringView w) { return word.compare(w, Qt::CaseInsensitive) == 0; };
    if (is(u"PAGE"))
        return FieldKind::Page;
    if (is(u"NUMPAGES") || is(u"SECTIONPAGES"))
        return FieldKind::NumPages;
    // TIME ends as Other, so fieldValue gives no text for it.
    if (is(u"DATE") || is(u"TIME") || is(u"CREATEDATE") || is(u"SAVEDATE") || is(u"PRINTDATE"))
        return is(u"TIME") ? FieldKind::Other : FieldKind::Date;
    if (is(u"HYPERLINK"))
        return FieldKind::Hyperlink;
    return FieldKind::Other;
}

QString hyperlinkTarget(const QString& instruction)
{
    if (fieldKind(instruction) != FieldKind::Hyperlink)
        return {};
    // The check above ensures that the nine letters of HYPERLINK, in either case, are what is cut
    // off.
    QString rest = instruction.trimmed().mid(9).trimmed();
    bool local = false;
    QString target;
    // Its switches (\l for a place in the document, \o, \t with their texts) and its target.
    while (!rest.isEmpty()) {
        if (rest.startsWith(u'\\') && rest.size() > 1) {
            const QChar sw = rest[1].toLower();
            rest = rest.mid(2).trimmed();
            if (sw == u'l')
                local = true;
            else if (sw == u'o' || sw == u't' || sw == u'm' || sw == u'n') {
                // The texts of \o and \t are skipped, else a tip written before the address would
                // be taken for the target; \m and \n have none to skip.
                if (sw == u'o' || sw == u't') {
                    // its argument
                    if (rest.startsWith(u'"')) {
                        const qsizetype close = rest.indexOf(u'"', 1);
                        rest = close < 0 ? QString() : rest.mid(close + 1).trimmed();
                    } else {
                        const qsizetype blank = rest.indexOf(u' ');
                        rest = blank < 0 ? QString() : rest.mid(blank + 1).trimmed();
                    }
                }
            }
            continue;
        }
        QString word;
        if (rest.startsWith(u'"')) {
            const qsizetype close = rest.indexOf(u'"', 1);
            // With no closing quote, all that remains is the word, and the emptied rest ends the
            // loop.
            word = close < 0 ? rest.mid(1) : rest.mid(1, close - 1);
            rest = close < 0 ? QString() : rest.mid(close + 1).trimmed();
        } else {
            const qsizetype blank = rest.indexOf(u' ');
            word = blank < 0 ? rest : rest.left(blank);
            rest = blank < 0 ? QString() : rest.mid(blank + 1).trimmed();
        }
        if (target.isEmpty())
            target = word;
        else if (local)
            break;
    }
    if (target.isEmpty())
        return {};
    return local ? u'#' + target : target;
}

QString fieldValue(FieldKind kind, const QString& instruction, int page, int pages, const QDate& date)
{
    switch (kind) {
    case FieldKind::Page:
        return QString::number(page);
    case FieldKind::NumPages:
        return QString::number(pages);
    case FieldKind::Date: {
        // The picture \@ "dd/MM/yyyy": days, months and years as Qt writes them, in Italian.
        static const QRegularExpression picture(QStringLiteral(R"(\\@\s*"([^"]*)\")"));
        const auto m = picture.match(instruction);
        if (m.hasMatch()) {
            QString p = m.captured(1);
            // Case matters: M is months to Qt, m is minutes. A picture with none of these letters
            // falls through to the program's own form.
            if (p.contains(u'd') || p.contains(u'M') || p.contains(u'y'))
                return QLocale(QLocale::Italian, QLocale::Italy).toString(date, p.replace(u'\'', u'"'));
        }
        return platform::Clock::dateText(date);
    }
    default:
        return {};
    }
}

std::vector<Footnote> footnotes(const QTextDocument* document)
{
    std::vector<Footnote> out;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().hasProperty(kFootnoteRtf))
                continue;
            const QByteArray rtf = f.charFormat().property(kFootnoteRtf).toByteArray();
            // Neighbouring characters of equal format share a fragment, so one of length 2 at
            // position 40 gives footnotes at 40 and 41.
            for (int i = 0; i < f.length(); ++i)
                out.push_back({f.position() + i, rtf});
        }
    return out;
}

QByteArray footnoteRtf(const QTextFormat& format) { return format.property(kFootnoteRtf).toByteArray(); }

bool isFootnoteMark(const QTextFormat& format) { return format.boolProperty(kFootnoteMark); }

void setFootnoteRtf(QTextDocument* document, int position, const QByteArray& rtf)
{
    QTextCursor c(document);
    c.setPosition(position);
    c.setPosition(position + 1, QTextCursor::KeepAnchor);
    // With the cursor at position + 1, this is the format of the character before it, the
    // footnote's object.
    QTextCharFormat f = c.charFormat();
    if (!f.hasProperty(kFootnoteRtf))
        return;
    // kFootnoteRead keeps the content as the reader set it, so a change shows as a difference
    // between the two.
    f.setProperty(kFootnoteRtf, rtf);
    c.setCharFormat(f);
}

namespace detail {

QByteArray hyperlinkFieldStart(const QString& href)
{
    QByteArray out = "{\\field{\\*\\fldinst HYPERLINK \"";
    QString target = href;
    if (target.startsWith(u'#')) {
        // Written as \\l in the RTF, which reads back as \l; the # is dropped here and put back by
        // hyperlinkTarget.
        out = "{\\field{\\*\\fldinst HYPERLINK \\\\l \"";
        target = target.mid(1);
    }
    for (const QChar c : target) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'"' || u < 0x20) {
            out += "%22";
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(u > 0x7FFF ? int(u) - 0x10000 : int(u)) + '?';
        }
    }
    // Closes the instruction's group only; the caller must add the result and close the field's
    // own brace.
    out += "\"}";
    return out;
}

}  // namespace detail

}  // namespace richtext
