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
    return p;
}

// The fragment's text as words (each with the blanks after it), tabs and line breaks.
void Layout::split(const QString& text, const QTextCharFormat& format)
{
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
    base.height = measureHeight(base.font);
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
        place(p);
        i = k;
    }
}

// A text op for the piece; its index.
qsizetype Layout::text(const Piece& p, double x, double y)
{
    RichTextPrintOp op;
    op.kind = RichTextPrintOp::Text;
    op.x = x;
    op.y = y;
    op.x2 = x + p.wordWidth;
    op.y2 = y + p.height;
    op.text = p.text;
    op.font = p.font;
    op.colour = p.colour;
    m_ops.append(op);
    return m_ops.size() - 1;
}

// Underline and strike-through under and through the piece, joined to the same line of the piece before.
void Layout::lines(const Piece& p, double x, double y, double lineWidth)
{
    auto line = [&](double at) {
        const double ly = y + p.height * at;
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
    if (p.underline)
        line(0.9);
    if (p.strikeOut)
        line(0.55);
}

}  // namespace richtext::print
