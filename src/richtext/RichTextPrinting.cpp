#include "RichTextPrinting.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <cmath>
#include <vector>

#include "RichTextEditing.h"
#include "Rtf.h"
#include "RtfShared.h"

namespace richtext {

namespace {

constexpr double Margin = 1134;  // 2 cm
constexpr double TabStep = 720;  // a tab stop every half inch
constexpr double PixelTwips = 15;
constexpr double BulletGap = 360;

struct Piece {
    enum Kind { Word, Tab, Break, Picture } kind = Word;
    QString text;  // the word and the blanks after it
    platform::PrintFont font;
    qint64 colour = 0;
    bool underline = false;
    bool strikeOut = false;
    double width = 0;      // with the blanks after the word
    double wordWidth = 0;  // without them
    double height = 0;
    QImage picture;
};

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

class Layout {
public:
    explicit Layout(const QTextDocument* doc) : m_doc(doc), m_printer(platform::Printer::instance())
    {
        m_printer.setScaleMode(platform::ScaleMode::Twips);
        m_right = m_printer.ScaleWidth() - Margin;
        m_bottom = m_printer.ScaleHeight() - Margin;
        m_y = Margin;
    }

    void block(const QTextBlock& b, int from, int to)
    {
        const QTextBlockFormat bf = b.blockFormat();
        const QTextList* list = b.textList();
        const double indentWidth = m_doc->indentWidth() * PixelTwips;
        const double indent = (list ? list->format().indent() : bf.indent()) * indentWidth;
        m_lineStart = std::min(m_right - 720, Margin + bf.leftMargin() * PixelTwips + indent);
        m_firstLineStart = std::clamp(m_lineStart + bf.textIndent() * PixelTwips, Margin, m_right - 720);
        m_alignment = AlignmentCode(bf.alignment());
        m_emptyHeight = measureHeight(printFont(b.charFormat(), m_doc));
        m_first = true;
        m_x = m_firstLineStart;
        m_label.clear();
        if (list) {
            Piece label;
            label.text = HasBullet(b) ? QStringLiteral("\u2022") : list->itemText(b);
            const QTextCharFormat f = b.begin().atEnd() ? b.charFormat() : b.begin().fragment().charFormat();
            label.font = printFont(f, m_doc);
            label.colour = legacyColourOf(f);
            label.width = label.wordWidth = measure(label.text, label.font);
            label.height = measureHeight(label.font);
            m_label = {label};
        }

        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const int s = std::max(from, f.position()), e = std::min(to, f.position() + f.length());
            if (s >= e)
                continue;
            split(f.text().mid(s - f.position(), e - s), f.charFormat());
        }
        flush();
    }

    QList<RichTextPrintOp> take() { return std::move(m_ops); }

private:
    // A text's width as the sum of its characters' widths (the printer keeps those of a font once measured):
    // shaping every word of a letter again costs more than all the rest of its layout.
    double measure(QStringView text, const platform::PrintFont& font)
    {
        if (!(m_printer.Font == font))
            m_printer.Font = font;
        constexpr qsizetype Chunk = 128;
        double widths[Chunk];
        double sum = 0;
        for (qsizetype at = 0; at < text.size(); at += Chunk) {
            const QStringView part = text.mid(at, Chunk);
            m_printer.CharWidths(part, widths);
            for (qsizetype i = 0; i < part.size(); ++i)
                sum += widths[i];
        }
        return sum;
    }
    double measureHeight(const platform::PrintFont& font)
    {
        m_printer.Font = font;
        return m_printer.TextHeight();
    }

    // The fragment's text as words (each with the blanks after it), tabs and line breaks.
    void split(const QString& text, const QTextCharFormat& format)
    {
        if (format.isImageFormat() || format.objectType() == detail::kKeptGroupObject) {
            if (!format.isImageFormat())
                return;  // a picture the document cannot show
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

    double start() const { return m_first ? m_firstLineStart : m_lineStart; }

    void place(Piece p)
    {
        if (p.kind == Piece::Break) {
            flush();
            return;
        }
        if (p.kind == Piece::Picture) {
            if (m_x + p.width > m_right && !m_line.empty())
                flush();
            // Within the line and the page, its sides in proportion.
            const double scale = std::min({1.0, std::max(m_right - start(), 1.0) / p.width,
                                           std::max(m_bottom - Margin, 1.0) / p.height});
            p.width = p.wordWidth = p.width * scale;
            p.height *= scale;
            m_line.push_back(p);
            m_x += p.width;
            return;
        }
        if (p.kind == Piece::Tab) {
            const double at = m_x - start();
            p.width = (std::floor(at / TabStep) + 1) * TabStep - at;
            if (m_x + p.width > m_right && !m_line.empty())
                flush();
            m_line.push_back(p);
            m_x += p.width;
            return;
        }
        if (m_x + p.wordWidth > m_right && !m_line.empty())
            flush();
        if (m_x + p.wordWidth > m_right) {
            // A word wider than a whole line: cut where the line ends, measuring each character once.
            const QString word = p.text;
            qsizetype from = 0;
            double width = 0;
            for (qsizetype i = 0; i < word.size(); ++i) {
                const double w = measure(QStringView(word).mid(i, 1), p.font);
                if (m_x + width + w > m_right && i > from) {
                    Piece part = p;
                    part.text = word.mid(from, i - from);
                    part.width = part.wordWidth = width;
                    m_line.push_back(part);
                    m_x += width;
                    flush();
                    from = i;
                    width = 0;
                }
                width += w;
            }
            p.text = word.mid(from);
            p.width = p.wordWidth = width;
        }
        m_line.push_back(p);
        m_x += p.width;
    }

    void flush()
    {
        double height = m_line.empty() ? m_emptyHeight : 0;
        for (const Piece& p : m_line)
            height = std::max(height, p.height);
        if (m_y + height > m_bottom && m_y > Margin) {
            m_ops.append({RichTextPrintOp::NewPage, 0, 0, 0, 0, {}, {}, 0, {}});
            m_y = Margin;
        }
        const double lineStart = start();
        double used = 0;
        for (const Piece& p : m_line)
            used += p.width;
        if (!m_line.empty())
            used -= m_line.back().width - m_line.back().wordWidth;
        const double room = std::max(0.0, m_right - lineStart - used);
        double x = lineStart + (m_alignment == 2 ? room / 2 : m_alignment == 1 ? room : 0);
        if (m_first && !m_label.empty()) {
            const Piece& l = m_label.front();
            const double lx = std::max(Margin, lineStart - BulletGap);
            text(l, lx, m_y + height - l.height);
            lines(l, lx, m_y + height - l.height, l.wordWidth);
        }
        // Words of one font and colour side by side are drawn as one text: the number of texts drawn is what
        // a printer or a PDF file costs most.
        qsizetype run = -1;  // the text being drawn, continued while the words go on in its font and colour
        for (qsizetype i = 0; i < qsizetype(m_line.size()); ++i) {
            const Piece& p = m_line[size_t(i)];
            const double y = m_y + height - p.height;
            if (p.kind == Piece::Picture) {
                run = -1;
                RichTextPrintOp op;
                op.kind = RichTextPrintOp::Picture;
                op.x = x;
                op.y = y;
                op.x2 = x + p.width;
                op.y2 = y + p.height;
                op.picture = p.picture;
                m_ops.append(op);
            } else if (p.kind != Piece::Word) {
                run = -1;
            } else {
                RichTextPrintOp* open = run >= 0 ? &m_ops[run] : nullptr;
                if (open && open->y == y && open->colour == p.colour && open->font == p.font)
                    open->text += p.text;
                else
                    run = isBlank(p.text) ? -1 : text(p, x, y);
                if (!isBlank(p.text))
                    lines(p, x, y, i + 1 == qsizetype(m_line.size()) ? p.wordWidth : p.width);
            }
            x += p.width;
        }
        m_y += height;
        m_line.clear();
        m_first = false;
        m_x = start();
    }

    static bool isBlank(const QString& text)
    {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' '; });
    }

    // A text op for the piece; its index.
    qsizetype text(const Piece& p, double x, double y)
    {
        RichTextPrintOp op;
        op.kind = RichTextPrintOp::Text;
        op.x = x;
        op.y = y;
        op.text = p.text;
        op.font = p.font;
        op.colour = p.colour;
        m_ops.append(op);
        return m_ops.size() - 1;
    }

    // Underline and strike-through under and through the piece, joined to the same line of the piece before.
    void lines(const Piece& p, double x, double y, double lineWidth)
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

    const QTextDocument* m_doc;
    platform::Printer& m_printer;
    QList<RichTextPrintOp> m_ops;
    std::vector<Piece> m_line;
    std::vector<Piece> m_label;
    double m_right = 0, m_bottom = 0, m_y = 0, m_x = 0;
    double m_lineStart = Margin, m_firstLineStart = Margin, m_emptyHeight = 0;
    int m_alignment = 0;
    bool m_first = true;
};

}  // namespace

QList<RichTextPrintOp> LayoutRichText(const QTextDocument* document, int from, int to)
{
    const int last = std::max(0, document->characterCount() - 1);
    if (to < 0 || to > last)
        to = last;
    from = std::clamp(from, 0, to);
    Layout layout(document);
    for (QTextBlock b = document->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
        const int blockEnd = b.position() + b.length() - 1;
        // A paragraph of which nothing is in the range gives no line; an empty one inside it gives an empty one.
        if (b.length() > 1 && std::max(from, b.position()) >= std::min(to, blockEnd))
            continue;
        layout.block(b, from, to);
    }
    return layout.take();
}

void DrawRichText(const QList<RichTextPrintOp>& ops)
{
    platform::Printer& p = platform::Printer::instance();
    p.setScaleMode(platform::ScaleMode::Twips);
    for (const RichTextPrintOp& op : ops) {
        switch (op.kind) {
        case RichTextPrintOp::Text:
            p.Font = op.font;
            p.ForeColor = op.colour;
            p.CurrentX = op.x;
            p.CurrentY = op.y;
            p.Print(op.text);
            break;
        case RichTextPrintOp::Line:
            p.Line(op.x, op.y, op.x2, op.y2, op.colour);
            break;
        case RichTextPrintOp::NewPage:
            p.NewPage();
            break;
        case RichTextPrintOp::Picture:
            p.PaintPicture(op.picture, op.x, op.y, op.x2 - op.x, op.y2 - op.y);
            break;
        }
    }
}

}  // namespace richtext
