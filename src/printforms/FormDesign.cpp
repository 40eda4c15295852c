/*
 * Edits a custom form in memory and computes what the designer shows of it. The operations share
 * one rule: elements occupy slots 1 to the count without gaps, so appending, deleting and building
 * keep the slots and the count in step. Functions that walk or index an existing form take the
 * count through elementCount, which bounds it first. Nothing here reads or writes a file.
 */
#include "FormDesign.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CardLayout.h"
#include "PageRenderer.h"
#include "platform/Numbers.h"

namespace printforms {
namespace {

// The count is a plain public field, so it is bounded before it serves as an index: -3 counts as 0
// and 900 as 500.
int elementCount(const ElementTable& form) { return std::clamp<int>(form.count, 0, ElementTable::MaxElements); }

// -1 mm not below 0, +1 mm not above the edge; in 64 bits, so that no value overflows.
std::int32_t lower(std::int32_t v) { return std::int32_t(std::max<std::int64_t>(std::int64_t(v) - 1, 0)); }
std::int32_t raise(std::int32_t v, std::int32_t edge)
{
    return std::int32_t(std::min<std::int64_t>(std::int64_t(v) + 1, edge));
}

// " 10" for 10, "-5" for -5.
QString listed(std::int32_t v) { return v < 0 ? QString::number(v) : QLatin1Char(' ') + QString::number(v); }

QString corners(const LayoutElement& e)
{
    return QStringLiteral("(X1=") + listed(e.X1) + QStringLiteral("; Y1=") + listed(e.Y1) + QStringLiteral("; X2=") +
           listed(e.X2) + QStringLiteral("; Y2=") + listed(e.Y2) + QStringLiteral(");");
}

QString position(const LayoutElement& e)
{
    return QStringLiteral("(X1=") + listed(e.X1) + QStringLiteral("; Y1=") + listed(e.Y1) + QStringLiteral(");");
}

}  // namespace

std::int32_t TypedNumber(QStringView text)
{
    const double v = platform::Val(text);
    // NaN has to be caught before the clamp, which would let it through to an integer conversion
    // with no defined result. An infinite value needs no such test, since the clamp brings it to a
    // limit.
    if (std::isnan(v))
        return 0;
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    return std::int32_t(platform::roundHalfEven(std::clamp(v, low, high)));
}

LayoutElement* ElementAt(ElementTable& form, int n)
{
    // The pointer refers to a slot, not to a particular element: after DeleteElement on an earlier
    // one, the same slot holds the next element.
    if (n < 1 || n > elementCount(form))
        return nullptr;
    return &form.elements[size_t(n)];
}

LayoutElement* AppendElement(ElementTable& form, std::int32_t kind)
{
    const int n = elementCount(form);
    if (n >= ElementTable::MaxElements)
        return nullptr;
    form.count = n + 1;
    LayoutElement& e = form.elements[size_t(n + 1)];
    e.kind = kind;
    return &e;
}

bool DeleteElement(ElementTable& form, int n)
{
    const int count = elementCount(form);
    if (n < 1 || n > count)
        return false;
    // Moves every later slot, also those above the count, so what they hold stays in sequence.
    // With n = 500 the range is empty and only the blanking below takes effect.
    std::move(form.elements.begin() + n + 1, form.elements.end(), form.elements.begin() + n);
    form.elements[ElementTable::MaxElements] = LayoutElement{};
    form.count = count - 1;
    return true;
}

void ShiftForm(ElementTable& form, FormShift shift)
{
    const int count = elementCount(form);
    for (int i = 1; i <= count; ++i) {
        LayoutElement& e = form.elements[size_t(i)];
        // Kinds outside these three, pictures among them, are passed over and keep their
        // coordinates.
        if (e.kind != LayoutElement::Line && e.kind != LayoutElement::Rectangle && e.kind != LayoutElement::Text)
            continue;
        // Only lines and rectangles have a second corner to move; a text's X2 and Y2 stay as they
        // are.
        const bool ends = e.kind != LayoutElement::Text;
        switch (shift) {
        case FormShift::Left:
            e.X1 = lower(e.X1);
            if (ends)
                e.X2 = lower(e.X2);
            break;
        case FormShift::Up:
            e.Y1 = lower(e.Y1);
            if (ends)
                e.Y2 = lower(e.Y2);
            break;
        case FormShift::Down:
            e.Y1 = raise(e.Y1, SheetHeightMm);
            if (ends)
                e.Y2 = raise(e.Y2, SheetHeightMm);
            break;
        case FormShift::Right:
            e.X1 = raise(e.X1, SheetWidthMm);
            if (ends)
                e.X2 = raise(e.X2, SheetWidthMm);
            break;
        }
    }
}

void BuildFieldLabelForm(ElementTable& form, const QStringList& labels)
{
    form.clear();
    int k = 0;
    for (const QString& label : labels) {
        // Two slots are held back for the frame and the rule, so at most 498 labels are taken.
        // Skipped labels do not advance k and leave no blank row.
        if (label == UndefinedFieldLabel || k >= ElementTable::MaxElements - 2)
            continue;
        ++k;
        LayoutElement& e = form.elements[size_t(k)];
        e.kind = LayoutElement::Text;
        e.X1 = 10;
        e.Y1 = 10 + 5 * k;
        e.sizeOrFilled = 10;
        e.text = label;
        e.fontName = QStringLiteral("Arial");
    }
    LayoutElement& frame = form.elements[size_t(k + 1)];
    frame.kind = LayoutElement::Rectangle;
    frame.X1 = 5;
    frame.Y1 = 10;
    frame.X2 = 195;
    // Three labels stand at 15, 20 and 25 mm, so the frame and the rule end at 20 + 5 * 3 = 35 mm.
    // Without labels both run from 10 to 20 mm.
    frame.Y2 = 20 + 5 * k;
    LayoutElement& rule = form.elements[size_t(k + 2)];
    rule.kind = LayoutElement::Line;
    rule.X1 = 65;
    rule.Y1 = 10;
    rule.X2 = 65;
    rule.Y2 = 20 + 5 * k;
    form.count = k + 2;
}

QStringList ElementListLines(const ElementTable& form)
{
    QStringList lines;
    const int count = elementCount(form);
    for (int i = 1; i <= count; ++i) {
        const LayoutElement& e = form.elements[size_t(i)];
        QString what;
        switch (e.kind) {
        case LayoutElement::Line:
            what = QStringLiteral("Linea ") + corners(e);
            break;
        case LayoutElement::Rectangle:
            what = QStringLiteral("Rettangolo ") + corners(e);
            break;
        case LayoutElement::Text:
            what = QStringLiteral("Testo ") + position(e) + QLatin1Char(' ') + e.text;
            break;
        case LayoutElement::Picture:
            what = QStringLiteral("Bitmap ") + position(e) + QLatin1Char(' ') + e.text;
            break;
        default:
            continue;
        }
        // The number is the slot, not the position in the list: when slot 2 is of an unlisted
        // kind, 001 is followed by 003. A list row therefore cannot be used directly as an element
        // number.
        lines << platform::zeroPadded(i, 3) + QLatin1Char(' ') + what;
    }
    return lines;
}

LogoPlacement FitLogo(double width, double height)
{
    LogoPlacement at;
    at.width = width;
    at.height = height;
    if (width > LogoAreaWidth || height > LogoAreaHeight) {
        const double a = width / LogoAreaWidth;
        const double b = height / LogoAreaHeight;
        // Dividing by the larger ratio makes both sides fit. For 3030 x 1455 the ratios are 2 and
        // 1, giving 1515 x 727.5 at left 4740 and top 240 + floor(727.5) / 2 = 603.5.
        const double by = a > b ? a : b;
        at.width = width / by;
        at.height = height / by;
        at.stretched = true;
    }
    at.left = LogoAreaLeft + std::floor(LogoAreaWidth - at.width) / 2;
    at.top = LogoAreaTop + std::floor(LogoAreaHeight - at.height) / 2;
    return at;
}

}  // namespace printforms
