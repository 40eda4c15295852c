#pragma once
// The base of every window: geometry in twips (15 twips = 1 logical pixel), centring on the screen, the load
// that runs once when the window registry first shows it, and the question asked when it is closed.
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class QCloseEvent;
class QKeyEvent;

namespace platform {

constexpr int TwipsPerPixel = 15;
inline int px(int twips) { return (twips + (twips >= 0 ? TwipsPerPixel / 2 : -TwipsPerPixel / 2)) / TwipsPerPixel; }
inline int twips(int pixels) { return pixels * TwipsPerPixel; }

// Places a control by twips inside its parent.
void placeTwips(QWidget* w, int left, int top, int width, int height);
void moveTwips(QWidget* w, int left, int top);
int leftTwips(const QWidget* w);
int topTwips(const QWidget* w);
int widthTwips(const QWidget* w);
int heightTwips(const QWidget* w);
int screenWidthTwips();
int screenHeightTwips();

class Form;
namespace Program {
int waitForAnswer(Form* window);
}

class Form : public QWidget {
    Q_OBJECT
public:
    explicit Form(const QString& name, QWidget* parent = nullptr);

    // Runs once, when the window registry shows the window for the first time.
    virtual void Form_Load() {}

    void resizeTwips(int width, int height);
    void centreOnScreen();
    // Closes the window without asking Form_QueryUnload (the window's own buttons use it).
    void unload();
    bool unloading() const { return m_unloading; }

    // From now on the window runs Form_Deactivate when, after it has itself become active, another window of
    // this program becomes active: the activation that a closing menu, the window manager or the start-up
    // hands back to another window before this one was ever active does not count. Its own message boxes and
    // common dialogs are not windows of the program in this sense.
    void closeOnDeactivate();

    // The answer of this window to the one that waits for it (Program::waitForAnswer). Only this window's
    // answer ends a wait on it; a window that closes or is destroyed without answering answers 0 ("left
    // without choosing"). The first answer counts; later ones are ignored.
    void giveAnswer(int result);
    bool answered() const { return m_answered; }
    int answer() const { return m_answer; }
    // Whether a wait on this window's answer is running now.
    bool awaited() const { return m_waits > 0; }

    // Tab and Shift+Tab (Ctrl+Tab and Ctrl+Shift+Tab too, which also leave a box of several lines) go through
    // the window's controls in reading order, top to bottom and left to right, and round again: every enabled
    // control that takes the focus by Tab and that the user sees (controlShows), a grid as one stop. A panel (a
    // frame, a group) is read whole where it stands in that order: panels side by side one after the other,
    // each from top to bottom. A control that stands beside several rows of others (the scroll bar of a grid
    // of boxes, a list beside a column of buttons) is read as a column: after the rows at its left, before
    // those at its right. A control given here comes first, before the reading order.
    void setTabFirst(QWidget* control) { m_tabFirst = control; }
    // The controls Tab goes through, in that order.
    QList<QWidget*> tabStops() const;

    // When the control that has the focus is one the user cannot see (covered by a panel, out of the window),
    // moves the focus on to the next stop of Tab (the previous one, backwards) and returns true. The window does
    // so by itself when a panel comes up over the focus, and a key typed there is not taken.
    bool keepFocusInSight(bool forward = true);

    // Escape does what the window's closing control does: the control named here while it is shown and
    // enabled, else the shown, enabled command button of the window captioned "Fine", "Fine lavoro", "Esci",
    // "Esci senza memorizzare", "Annulla" or "Continua" (the first caption of this list that one carries),
    // the first such in the window's order of creation; a window with none of
    // them closes as by its close box (Form_QueryUnload asked). Form_Escape may do otherwise.
    void setEscapeControl(QAbstractButton* control) { m_escape = control; }
    QAbstractButton* escapeControl() const;

signals:
    void answerGiven(int result);

protected:
    // Runs when another window of the program becomes active (see closeOnDeactivate); closes the window.
    virtual void Form_Deactivate() { unload(); }
    // Asked when the user closes the window with its close box; false keeps it open.
    virtual bool Form_QueryUnload() { return true; }
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Enter presses the command button that has the focus (Space does, as every button); Escape runs
    // Form_Escape. A control that takes the key for itself (a text box's Enter) keeps it.
    void keyPressEvent(QKeyEvent* event) override;
    // Presses escapeControl(), or closes the window as its close box does.
    virtual void Form_Escape();

private:
    friend int Program::waitForAnswer(Form* window);
    bool m_unloading = false;
    bool m_watching = false;
    bool m_beenActive = false;
    bool m_answered = false;
    int m_answer = 0;
    int m_waits = 0;
    QPointer<QWidget> m_tabFirst;
    QPointer<QAbstractButton> m_escape;
};

// Whether the user sees `control` where it stands: it and its panels are shown, its centre lies inside its
// window, and no other control covers it there (a panel shown over it): a click at its centre reaches it or a
// part of it. A window shows.
bool controlShows(const QWidget* control);

// Whether `button` is a command button (pressed, not checked): a push button or a caption button.
bool isCommandButton(const QWidget* button);

// Whether a close that the program itself asked for (Form::unload) is being delivered now: such a close
// always happens, also while long work blocks the user's input.
bool programCloseRunning();

// The hourglass pointer while it lives.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Name of an element of a control array: "copi(0)".
QString arrayName(const QString& name, int index);

}  // namespace platform
