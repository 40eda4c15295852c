#pragma once
// A combo box that acts on the value the user chooses (inserts it, opens it, loads by it) acts as a desktop's
// combo box does: on a choice, not while the user browses.
#include <functional>

class QComboBox;
class QObject;

namespace platform {

// Runs `act` when the user chooses a value in `combo`: a click or Enter in its open list, or Enter while it is
// closed (its current value, typed or shown). Browsing the closed box (the arrows, PageUp/PageDown, Home/End, a
// typed letter, the mouse wheel) only shows another value. `act` runs while `context` lives.
void onChoice(QComboBox* combo, QObject* context, std::function<void()> act);

}  // namespace platform
