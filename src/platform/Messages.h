#pragma once
// The one entry point for message boxes. Tests switch on the script: every box shown is recorded (text,
// title, icon, buttons) and answered from a queue of answers instead of waiting for a user.
#include <QList>
#include <QString>

#include <functional>

namespace platform {

enum class Icon { None, Critical, Question, Exclamation, Information };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

struct ShownMessage {
    QString text;
    QString title;
    Icon icon;
    Buttons buttons;
    Answer answer;
};

// A box is at least titleBarWidth(title) wide, so that its title shows whole in the window manager's bar.
Answer msgBox(const QString& text, Buttons buttons, Icon icon, const QString& title);
// The width, in pixels, that a window's title needs in the title bar a window manager draws, estimated
// generously.
int titleBarWidth(const QString& title);

namespace MessageScript {
void enable();
void disable();
bool enabled();
// Queues the answer to the next box shown; a box with no queued answer gets Ok, No or Cancel.
void answer(Answer a);
// Runs for every box shown from now on, once its answer is known and before msgBox returns it (a test
// changes the world the way the user would before pressing the button: another diskette in the drive).
void onShown(std::function<void(const ShownMessage&)> act);
QList<ShownMessage> shown();
// The boxes shown since the last take, and forgets them.
QList<ShownMessage> take();
// Forgets the queued answers, the boxes shown and the onShown action.
void clear();
}  // namespace MessageScript

}  // namespace platform
