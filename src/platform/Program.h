#pragma once
// The end of the program and the waits on a shared value.
#include <functional>

namespace platform {
class Form;
}

namespace platform::Program {

// Closes every record channel and ends the program at once, without any window's closing code.
void end(int code = 0);
bool ended();
// Replaces what end() does after closing the channels (tests record the end instead of leaving).
void setEndHandler(std::function<void(int)> handler);
// Forgets an earlier end (tests).
void reset();

// Runs the event loop until done() holds, or the program has ended. Every window stays usable meanwhile.
void waitUntil(const std::function<bool()>& done);
// Runs the event loop until `window` gives its answer (Form::giveAnswer), or closes or is destroyed without
// one, or the program ends, and returns that answer: 0 when the window left without answering or there is no
// window. The answers of other windows do not end it. Waits on one window may nest: its answer ends them all.
int waitForAnswer(Form* window);
// Whether a wait on the answer of a window other than `window` runs now (nested waits included).
bool waitRunningOnOtherThan(const Form* window);
// Lets the event loop run once.
void doEvents();

}  // namespace platform::Program
