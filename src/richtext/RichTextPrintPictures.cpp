// The printer's text frames: a shape's or a paragraph frame's text at its place on the page, with the shape's fill
// and outline, or in the flow of the text. (A picture is a piece of its line: RichTextPrintCharacters.cpp.)
#include <QHash>
#include <QRegularExpression>

#include "Rtf.h"
#include "RichTextLayout.h"

namespace richtext::print {

// A frame that is not a table: its text in the flow, as wide as the frame where it says.
void Layout::textFrame(const QTextFrame* f, int from, int to)
{
    if (besideFrame(f, from, to))
        return;
    const QTextFrameFormat ff = f->frameFormat();
    const Shape shape = shapeOf(ff);
    std::optional<double> x, y;
    if (ff.hasProperty(FramePageX))
        x = ff.doubleProperty(FramePageX);
    else if (shape.placed)
        x = m_area.left + shape.left;
    if (ff.hasProperty(FramePageY))
        y = ff.doubleProperty(FramePageY);
    else if (shape.placed)
        y = (shape.fromMargin ? m_area.top : m_y) + shape.top;
    // Paragraphs in a frame placed on the page one way only: the other way from the column or the
    // paragraph that follows.
    const QVariantList para = ff.property(detail::kParaFrame).toList();
    if (para.size() == 6 && (x || y)) {
        const auto twips = [](const QVariant& v) {
            return std::clamp(v.toDouble(), -double(detail::kMaxTwips), double(detail::kMaxTwips));
        };
        if (!x)
            x = m_area.left + twips(para[2]);
        if (!y)
            y = m_y + twips(para[3]);
    }
    if (paged() && x && y) {
        // At its place, on the page of its anchor, taking no room from the text: the shape's fill, its
        // text inside its edges, its outline.
        const double left = std::clamp(*x, 0.0, m_pageWidth - 360);
        const double top = std::clamp(*y, 0.0, m_pageBottom);
        double right = m_pageWidth;
        if (ff.width().type() == QTextLength::FixedLength && ff.width().rawValue() > 0)
            right = std::min(right, left + ff.width().rawValue() * PixelTwips);
        Area at;
        at.left = std::min(left + shape.insetLeft, right - 1);
        at.right = std::max(at.left + 1, right - shape.insetRight);
        at.top = top + shape.insetTop;
        Layout inner(m_doc, at, m_pageHeight);
        inner.shareNotes(*this);
        inner.frame(f, from, to);
        double bottom = inner.y() + shape.insetBottom;
        if (ff.height().type() == QTextLength::FixedLength && ff.height().rawValue() > 0)
            bottom = std::max(bottom, top + std::min(ff.height().rawValue() * PixelTwips, m_pageHeight));
        if (shape.fill)
            m_ops.append({RichTextPrintOp::Fill, left, top, right, bottom, {}, {}, *shape.fill, {}});
        m_ops.append(inner.take());
        if (shape.outline) {
            const qint64 c = *shape.outline;
            m_ops.append({RichTextPrintOp::Line, left, top, right, top, {}, {}, c, {}});
            m_ops.append({RichTextPrintOp::Line, right, top, right, bottom, {}, {}, c, {}});
            m_ops.append({RichTextPrintOp::Line, right, bottom, left, bottom, {}, {}, c, {}});
            m_ops.append({RichTextPrintOp::Line, left, bottom, left, top, {}, {}, c, {}});
        }
        return;
    }
    const Area outer = m_area;
    if (ff.width().type() == QTextLength::FixedLength && ff.width().rawValue() > 0)
        m_area.right = std::max(m_area.left + 1, std::min(m_area.right, m_area.left + ff.width().rawValue() * PixelTwips));
    frame(f, from, to);
    m_area.left = outer.left;
    m_area.right = outer.right;
}

Layout::Shape Layout::shapeOf(const QTextFrameFormat& ff)
{
    const QByteArray group = ff.property(detail::kShapeGroup).toByteArray();
    Shape out;
    if (group.isEmpty())
        return out;
    // Only the shape's own words, before its text.
    const qsizetype textAt = group.indexOf("\\shptxt");
    const QString head = QString::fromLatin1(textAt < 0 ? group : group.left(textAt));
    static const QRegularExpression place(QStringLiteral(R"(\\shp(left|top)(-?\d{1,10}))"));
    static const QRegularExpression numbers(QStringLiteral(R"(\{\\sn\s*(\w{1,40})\s*\}\s*\{\\sv\s*(-?\d{1,10}))"));
    std::optional<double> left, top;
    for (auto it = place.globalMatch(head); it.hasNext();) {
        const auto m = it.next();
        std::optional<double>& v = m.captured(1) == QLatin1String("left") ? left : top;
        if (!v)
            v = m.captured(2).toDouble();
    }
    QHash<QString, double> properties;
    for (auto it = numbers.globalMatch(head); it.hasNext();) {
        const auto m = it.next();
        properties.insert(m.captured(1), m.captured(2).toDouble());
    }
    const auto property = [&properties](const char* name, double otherwise) {
        return properties.value(QLatin1String(name), otherwise);
    };
    const auto twips = [](double v) { return std::clamp(v, -double(detail::kMaxTwips), double(detail::kMaxTwips)); };
    if (left && top) {
        out.placed = true;
        out.left = twips(*left);
        out.top = twips(*top);
        const double posrelv = property("posrelv", -1);
        out.fromMargin = posrelv >= 0 ? posrelv == 0 : head.contains(QLatin1String("\\shpbymargin"));
    }
    // Colours are R + 256 G + 65536 B, as the legacy numbers; lengths in EMU, 635 to a twip.
    if (property("fFilled", 1) != 0)
        out.fill = qint64(property("fillColor", 0xFFFFFF)) & 0xFFFFFF;
    if (property("fLine", 1) != 0)
        out.outline = qint64(property("lineColor", 0)) & 0xFFFFFF;
    constexpr double EmuPerTwip = 635;
    out.insetLeft = twips(std::max(0.0, property("dxTextLeft", 91440) / EmuPerTwip));
    out.insetRight = twips(std::max(0.0, property("dxTextRight", 91440) / EmuPerTwip));
    out.insetTop = twips(std::max(0.0, property("dyTextTop", 45720) / EmuPerTwip));
    out.insetBottom = twips(std::max(0.0, property("dyTextBottom", 45720) / EmuPerTwip));
    return out;
}

}  // namespace richtext::print
