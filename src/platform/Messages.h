#pragma once
// The one entry point for message boxes. Tests switch on the script: every box shown is recorded (text,
// title, icon, buttons) and answered from a queue of answers instead of waiting for a user.
#include <QList>
#include <QString>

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

Answer msgBox(const QString& text, Buttons buttons, Icon icon, const QString& title);

namespace MessageScript {
void enable();
void disable();
bool enabled();
// Queues the answer to the next box shown; a box with no queued answer gets Ok, No or Cancel.
void answer(Answer a);
QList<ShownMessage> shown();
// The boxes shown since the last take, and forgets them.
QList<ShownMessage> take();
void clear();
}  // namespace MessageScript

}  // namespace platform
