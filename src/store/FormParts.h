#pragma once
// Parts every editing window of the program shares.
#include <QString>

#include <functional>

class QWidget;

namespace platform {
class TextBox;
class Form;
}

namespace store {

// A window's answer to the one waiting for it: ends that wait alone (platform::Program::waitForAnswer) and
// is also left in the shared DialogResult for code that reads it.
void giveAnswer(platform::Form* window, int result);

// "Conferma" and "Annulla": the captions copi(0) and copi(1) over the pictures bottone(0) and bottone(1),
// side by side from `left` at `top`; a click calls click(0) or click(1).
void addConfirmCancel(QWidget* form, int left, int top, std::function<void(int)> click);
// The frame "Intestazione schedario" of the creation, heading and duplication windows with its six boxes
// Text1(0) to Text1(5): name, four note lines, description. Enter moves from a box to the next one.
void addHeadingBoxes(QWidget* form, platform::TextBox* (&boxes)[6]);
// The version label xx_versione.
void addVersionLabel(QWidget* form, int left, int top);
// Tells the user that the function named by `caption` comes with a later version of the program.
void NotAvailableYet(const QString& caption);

}  // namespace store
