// The printer's characters: a run's font and colour, its text as words (each with the blanks after it), tabs and
// line breaks, the texts drawn and their underline and strike-through.
#include <QTextDocument>

#include "Rtf.h"
#include "RichTextLayout.h"

namespace richtext::print {

qint64 legacyColourOf(const QTextCharFormat& f)
{
    const QBrush b = f.foreground();
    if (b.style() == Qt::NoBrush)
        return 0;
    return platform::legacyColourNumber(b.color());
}

platform::PrintFont printFont(const QTextCharFormat& f, const QTextDocument* doc)
{
    const QFont font = f.font().resolve(doc->defaultFont());
    platform::PrintFont p;
    const QStringList families = f.fontFamilies().toStringList();
    p.name = families.isEmpty() ? font.family() : families.first();
    p.size = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
    p.bold = font.weight() >= QFont::Bold;
    p.italic = font.italic();
    if (f.hasProperty(QTextFormat::FontLetterSpacing) && f.fontLetterSpacingType() == QFont::AbsoluteSpacing)
        p.spacing = std::clamp(f.fontLetterSpacing() * detail::kTwipsPerPixel, double(-detail::kMaxSpacing),
                               double(detail::kMaxSpacing));
    if (f.hasProperty(QTextFormat::FontStretch) && f.fontStretch() > 0)
        p.stretch = std::clamp(f.fontStretch(), detail::kMinScale, detail::kMaxScale);
    // Embossed text prints as it is (so LibreOffice prints it); shadowed and engraved text with their effect.
    const int effects = f.intProperty(detail::kCharEffects);
    if (effects & detail::EffectShadow)
        p.effects |= platform::EffectShadow;
    if (effects & detail::EffectEngrave)
        p.effects |= platform::EffectEngrave;
    if (effects & detail::EffectOutline)
        p.effects |= platform::EffectOutline;
    if (f.hasProperty(QTextFormat::TextOutline) && f.textOutline().style() != Qt::NoPen)
        p.effects |= platform::EffectOutline;
    return p;
}

// The colour of a tracked change's author (the author's number in the file's revision table), as word
// processors give each author one of theirs.
static qint64 revisionColour(int author)
{
    static constexpr QRgb colours[] = {qRgb(198, 146, 0), qRgb(6, 70, 162),   qRgb(87, 157, 28),
                                       qRgb(105, 43, 157), qRgb(197, 0, 11),  qRgb(0, 128, 128),
                                       qRgb(140, 132, 0),  qRgb(53, 85, 107), qRgb(209, 118, 0)};
    return platform::legacyColourNumber(QColor(colours[size_t(std::max(author - 1, 0)) % std::size(colours)]));
}

// The fragment's text as words (each with the blanks after it), tabs and line breaks.
void Layout::split(const QString& text, const QTextCharFormat& format)
{
    if (format.boolProperty(detail::kHidden))
        return;  // hidden text takes no room and prints nothing
    if (format.hasProperty(QTextFormat::FontCapitalization) && !format.isImageFormat() &&
        format.objectType() == QTextFormat::NoObject) {
        const QFont::Capitalization caps = format.fontCapitalization();
        if (caps == QFont::AllUppercase || caps == QFont::SmallCaps) {
            QTextCharFormat plain = format;
            plain.clearProperty(QTextFormat::FontCapitalization);
            if (caps == QFont::AllUppercase) {
                split(text.toUpper(), plain);
                return;
            }
            // Small capitals: the small letters as capitals at four fifths of the size, as a word processor
            // prints them.
            QTextCharFormat small = plain;
            small.setFontPointSize(std::max(1.0, printFont(format, m_doc).size * 0.8));
            qsizetype from = 0;
            while (from < text.size()) {
                const bool lower = text[from].isLower();
                qsizetype to = from + 1;
                while (to < text.size() && text[to].isLower() == lower)
                    ++to;
                if (lower)
                    split(text.mid(from, to - from).toUpper(), small);
                else
                    split(text.mid(from, to - from), plain);
                from = to;
            }
            return;
        }
    }
    if (format.isImageFormat() || format.objectType() == detail::kKeptGroupObject) {
        if (!format.isImageFormat()) {
            keptObject(text, format);
            return;
        }
        const QImage image = pictureImage(m_doc, format);
        const QTextImageFormat f = format.toImageFormat();
        for (const QChar c : text) {
            if (c != QChar::ObjectReplacementCharacter || image.isNull())
                continue;
            Piece p;
            p.kind = Piece::Picture;
            p.picture = image;
            p.width = p.wordWidth = std::max(f.width(), 1.0) * PixelTwips;
            p.height = std::max(f.height(), 1.0) * PixelTwips;
            place(p);
        }
        return;
    }
    Piece base;
    base.font = printFont(format, m_doc);
    base.colour = legacyColourOf(format);
    base.underline = format.fontUnderline();
    base.strikeOut = format.fontStrikeOut();
    if (format.hasProperty(detail::kRevision)) {
        // A tracked change prints as a word processor shows it: inserted text underlined, deleted text struck
        // through, in its author's colour.
        const QList<QByteArray> words = format.property(detail::kRevision).toByteArray().split('\\');
        int author = 0;
        for (const QByteArray& w : words) {
            if (w == "revised")
                base.underline = true;
            else if (w == "deleted")
                base.strikeOut = true;
            else if (author == 0 && (w.startsWith("revauthdel") || w.startsWith("revauth")))
                author = w.mid(w.startsWith("revauthdel") ? 10 : 7).toInt();
        }
        base.colour = revisionColour(author);
        base.changed = true;
    }
    if (format.background().style() != Qt::NoBrush && !format.isTableCellFormat())
        base.background = platform::legacyColourNumber(format.background().color());
    base.height = measureHeight(base.font);
    // Raised and lowered text, as a word processor prints it: \super and \sub at 58 per cent of the size,
    // a third of the line's height up or a twelfth down; \up and \dn at the size, by their half points.
    const QTextCharFormat::VerticalAlignment va = format.verticalAlignment();
    if (va == QTextCharFormat::AlignSuperScript || va == QTextCharFormat::AlignSubScript) {
        const double full = base.height;
        base.font.size = std::max(1.0, base.font.size * 0.58);
        base.height = measureHeight(base.font);
        base.raise = va == QTextCharFormat::AlignSuperScript ? full * 0.33 : -full * 0.08;
    }
    base.raise += std::clamp(format.intProperty(detail::kRaise), -detail::kMaxRaise, detail::kMaxRaise) * 10.0;
    if (format.hasProperty(detail::kCharBorder))
        characterBorder(format.property(detail::kCharBorder).toByteArray(), base);
    // Where the run's first and last words start: a border's sides stand before the one and after the other.
    const auto isWordChar = [](QChar c) { return c != u' ' && c != u'\t' && c != QChar::LineSeparator && c != u'\n'; };
    qsizetype firstWord = 0, lastWord = text.size();
    if (base.borderPad > 0) {
        while (firstWord < text.size() && !isWordChar(text[firstWord]))
            ++firstWord;
        qsizetype end = text.size();
        while (end > 0 && !isWordChar(text[end - 1]))
            --end;
        lastWord = end;
        while (lastWord > 0 && isWordChar(text[lastWord - 1]))
            --lastWord;
    }
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'\t' || c == QChar::LineSeparator || c == u'\n') {
            Piece p = base;
            p.kind = c == u'\t' ? Piece::Tab : Piece::Break;
            place(p);
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < text.size() && text[j] != u' ' && text[j] != u'\t' && text[j] != QChar::LineSeparator &&
               text[j] != u'\n')
            ++j;
        qsizetype k = j;
        while (k < text.size() && text[k] == u' ')
            ++k;
        Piece p = base;
        p.text = text.mid(i, k - i);
        p.wordWidth = j > i ? measure(QStringView(text).mid(i, j - i), p.font) : 0;
        p.width = p.wordWidth + (k > j ? measure(QStringView(text).mid(j, k - j), p.font) : 0);
        if (p.borderPad > 0 && j > i) {
            const double pad = p.borderPad + p.borderWidth;
            p.borderStart = i == firstWord;
            p.borderEnd = i == lastWord;
            const double more = (p.borderStart ? pad : 0) + (p.borderEnd ? pad : 0);
            p.wordWidth += more;
            p.width += more;
        }
        place(p);
        i = k;
    }
}

// The border around a run's characters from its words as kept ("\chbrdr\brdrs\brdrw10\brsp20\brdrcf2"): a
// line of its width and colour (one line, whatever its kind) with the space inside it.
void Layout::characterBorder(const QByteArray& words, Piece& p)
{
    double width = 0, space = 0;
    bool none = false;
    int colour = 0;
    for (const QByteArray& w : words.split('\\')) {
        if (w.startsWith("brdrw"))
            width = std::clamp(w.mid(5).toInt(), 0, 1440);
        else if (w.startsWith("brsp"))
            space = std::clamp(w.mid(4).toInt(), 0, 1440);
        else if (w.startsWith("brdrcf"))
            colour = std::clamp(w.mid(6).toInt(), 0, 32767);
        else if (w == "brdrnone" || w == "brdrnil")
            none = true;
        else if (w.startsWith("brdr"))
            none = false;
    }
    if (none || !words.contains("\\brdr"))
        return;
    width = std::max(width, 1.0);
    const QVariantList colours = m_doc->rootFrame()->frameFormat().property(detail::kColourTable).toList();
    const QVariant rgb = colours.value(colour);
    p.borderColour = rgb.isValid() ? platform::legacyColourNumber(QColor::fromRgb(QRgb(rgb.toUInt()))) : p.colour;
    p.borderWidth = width;
    p.borderPad = std::max(space, 0.01);
    p.height += 2 * (p.borderPad + width);
}

// A text op for the piece; its index.
qsizetype Layout::text(const Piece& p, double x, double y)
{
    const double pad = p.borderPad > 0 ? p.borderPad + p.borderWidth : 0;
    RichTextPrintOp op;
    op.kind = RichTextPrintOp::Text;
    op.x = x + (p.borderStart ? pad : 0);
    op.y = y + pad;
    op.x2 = x + p.wordWidth - (p.borderEnd ? pad : 0);
    op.y2 = y + p.height - pad;
    op.text = p.text;
    op.font = p.font;
    op.colour = p.colour;
    m_ops.append(op);
    return m_ops.size() - 1;
}

// Underline and strike-through under and through the piece, joined to the same line of the piece before.
void Layout::lines(const Piece& p, double x, double y, double lineWidth)
{
    const double pad = p.borderPad > 0 ? p.borderPad + p.borderWidth : 0;
    auto line = [&](double at) {
        const double ly = y + pad + (p.height - 2 * pad) * at;
        for (qsizetype k = m_ops.size() - 1; k >= 0 && k >= m_ops.size() - 2; --k) {
            RichTextPrintOp& before = m_ops[k];
            if (before.kind == RichTextPrintOp::Line && before.y == ly && before.colour == p.colour &&
                std::abs(before.x2 - x) < 0.5) {
                before.x2 = x + lineWidth;
                return;
            }
        }
        m_ops.append({RichTextPrintOp::Line, x, ly, x + lineWidth, ly, {}, {}, p.colour, {}});
    };
    if (p.borderPad > 0) {
        // The border: along the words above and below, down before the run's first and after its last.
        const double half = p.borderWidth / 2;
        const auto edge = [&](double x1, double y1, double x2, double y2) {
            for (qsizetype k = m_ops.size() - 1; k >= 0 && k >= m_ops.size() - 6; --k) {
                RichTextPrintOp& before = m_ops[k];
                if (y1 == y2 && before.kind == RichTextPrintOp::Line && before.y == y1 && before.y2 == y1 &&
                    before.colour == p.borderColour && std::abs(before.x2 - x1) < 0.5) {
                    before.x2 = x2;
                    return;
                }
            }
            m_ops.append({RichTextPrintOp::Line, x1, y1, x2, y2, {}, {}, p.borderColour, {}});
        };
        edge(x, y + half, x + lineWidth, y + half);
        edge(x, y + p.height - half, x + lineWidth, y + p.height - half);
        if (p.borderStart)
            edge(x + half, y, x + half, y + p.height);
        if (p.borderEnd)
            edge(x + lineWidth - half, y, x + lineWidth - half, y + p.height);
    }
    if (p.underline)
        line(0.9);
    if (p.strikeOut)
        line(0.55);
}

}  // namespace richtext::print
