#pragma once
// The designer's work on a custom form, without widgets: the typed numbers, adding and deleting elements,
// moving the whole form, the default frame of field labels, the lines of the element list and the fitting of
// a picture into the designer's picture area.
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>

#include "CustomForm.h"

namespace printforms {

// A number typed into a box as it is stored: the number at the start of the text ("." as the decimal point, 0
// when there is none), halves rounded to the even neighbour (12.5 gives 12, 13.5 gives 14), kept within the
// 32-bit range.
std::int32_t TypedNumber(QStringView text);

// The slot of element n, or nullptr when n is not an element (outside 1 to the count).
LayoutElement* ElementAt(ElementTable& form, int n);
// One more element of that kind at the end: the new last slot gets the kind and keeps every other field it
// held. nullptr, and nothing changed, when the form holds 500 elements already.
LayoutElement* AppendElement(ElementTable& form, std::int32_t kind);
// Deletes element n: the later slots move down by one, slot 500 becomes blank, the count drops by 1. False,
// and nothing changed, when n is not an element.
bool DeleteElement(ElementTable& form, int n);

// Moves every line, rectangle and text of the form 1 mm; a text moves its position only, a picture stays.
// Each coordinate stops by itself at 0, or at 210 across and 297 down.
enum class FormShift { Left, Up, Down, Right };
void ShiftForm(ElementTable& form, FormShift shift);

// The labels the default form is built from: column 0 of rows 22 to 41 of the item layout grid, the card
// fields 1 to 20; a field without a label reads UndefinedFieldLabel.
constexpr int FirstFieldRow = 22;
constexpr int LastFieldRow = 41;
// The designer's default form: for each label that is not "Non definito", in order, a text in Arial 10 at
// 10 mm across and 5 mm below the previous one (the first at 15 mm); a frame from (5, 10) around them to
// 10 mm below the last and a rule at 65 mm of the same height. Every other slot blank.
void BuildFieldLabelForm(ElementTable& form, const QStringList& labels);

// The element list: one line per element of kind 1 to 4, its number in three digits first:
// "007 Linea (X1= 10; Y1= 20; X2= 200; Y2= 20);".
QStringList ElementListLines(const ElementTable& form);

// Where the designer shows a picture of w x h twips: its area is 1515 x 1455 twips with its top-left corner
// at (4740, 240) of the picture frame. A larger picture is shrunk to fill the area in its larger direction,
// keeping its proportions; the picture is centred in the area.
constexpr double LogoAreaLeft = 4740;
constexpr double LogoAreaTop = 240;
constexpr double LogoAreaWidth = 1515;
constexpr double LogoAreaHeight = 1455;
struct LogoPlacement {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool stretched = false;
};
LogoPlacement FitLogo(double width, double height);

}  // namespace printforms
