#pragma once
// Date boxes that take typed digits however they got the focus.
class QDateTimeEdit;

namespace platform {

// A date box (dd/MM/yyyy) selects the part of the date under the cursor whenever it gets the focus or is clicked
// (the day when nothing else is at the cursor), so that typed digits replace that part and move on to the next one:
// "25122026" or "25/12/2026" gives 25/12/2026. Left as Qt makes it, a click puts the cursor inside a part and every
// digit typed there is refused.
// platform::Form does it for every date box of a window when the window is first shown.
void typeableDateBox(QDateTimeEdit* box);

}  // namespace platform
