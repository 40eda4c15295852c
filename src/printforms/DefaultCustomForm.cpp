// The built-in custom form: a payment notice in the top half of an A4 sheet.
#include "CustomForm.h"

namespace printforms {
namespace {

struct Shape {
    std::int32_t kind, x1, y1, x2, y2;
};

struct Caption {
    std::int32_t x, y;
    const char* text;
    std::int32_t size;
};

// The frame, the rules that split it into strips and boxes, and the short line just under the frame.
constexpr Shape Shapes[] = {
    {LayoutElement::Rectangle, 2, 2, 195, 131}, {LayoutElement::Line, 81, 2, 81, 46},
    {LayoutElement::Line, 81, 16, 195, 16},     {LayoutElement::Line, 2, 46, 195, 46},
    {LayoutElement::Line, 2, 56, 195, 56},      {LayoutElement::Line, 2, 66, 195, 66},
    {LayoutElement::Line, 151, 66, 151, 121},   {LayoutElement::Line, 151, 111, 195, 111},
    {LayoutElement::Line, 2, 121, 195, 121},
};
constexpr Caption Captions[] = {
    {84, 6, "Avviso di pagamento", 16}, {161, 7, "Data", 10},        {84, 17, "Egr.Sig./Spett.", 6},
    {5, 47, "Condominio", 6},           {5, 57, "Beneficiario", 6}, {5, 67, "Riferimenti", 6},
    {154, 67, "Importi", 6},            {5, 122, "Scadenza", 6},     {6, 104, "Commissioni/spese", 10},
    {6, 114, "Importo complessivo", 10},
};
// Slot 20: the cutting line under the frame's bottom-left corner.
constexpr Shape CutLine = {LayoutElement::Line, 2, 133, 40, 133};

}  // namespace

void BuildDefaultCustomForm(ElementTable& table)
{
    table.clear();
    int slot = 0;
    auto shape = [&](const Shape& s) {
        LayoutElement& e = table.elements[size_t(++slot)];
        e.kind = s.kind;
        e.X1 = s.x1;
        e.Y1 = s.y1;
        e.X2 = s.x2;
        e.Y2 = s.y2;
    };
    for (const Shape& s : Shapes)
        shape(s);
    for (const Caption& c : Captions) {
        LayoutElement& e = table.elements[size_t(++slot)];
        e.kind = LayoutElement::Text;
        e.X1 = c.x;
        e.Y1 = c.y;
        e.text = QString::fromUtf8(c.text);
        e.fontName = QStringLiteral("Arial");
        e.sizeOrFilled = c.size;
    }
    shape(CutLine);
    table.count = slot;
}

}  // namespace printforms
