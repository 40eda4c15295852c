#pragma once
// Parts every editing window of the program shares.
#include <QString>

#include <functional>

class QWidget;

namespace platform {
class Form;
}

namespace store {

// A window's answer to the one waiting for it: ends that wait alone (platform::Program::waitForAnswer) and
// is also left in the shared DialogResult for code that reads it.
void giveAnswer(platform::Form* window, int result);

// "Conferma" and "Annulla": the captions copi(0) and copi(1) over the pictures bottone(0) and bottone(1),
// side by side from `left` at `top`; a click calls click(0) or click(1).
void addConfirmCancel(QWidget* form, int left, int top, std::function<void(int)> click);
// The version label xx_versione.
void addVersionLabel(QWidget* form, int left, int top);

}  // namespace store
