#pragma once
// What every test needs: its own temporary drive, scripted message boxes, a fixed clock, the program's end
// recorded instead of taken, and the store's state cleared between tests.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

class QTableView;

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <sys/resource.h>

#include "platform/Messages.h"

namespace testing {

class TestDrive {
public:
    // A fresh drive with the program's folders, as the installation leaves them.
    TestDrive();
    ~TestDrive();
    TestDrive(const TestDrive&) = delete;
    TestDrive& operator=(const TestDrive&) = delete;

    QString root() const { return m_dir.path(); }
    QString data(const QString& name) const;
    QByteArray bytes(const QString& name) const;
    void write(const QString& name, const QByteArray& bytes) const;
    int endCode() const { return m_endCode; }
    bool ended() const;

private:
    QTemporaryDir m_dir;
    int m_endCode = -1;
};

// Acts on a window as soon as it is open, from inside the wait of whoever opened it: the window registry is
// polled while the event loop runs.
class WhenShown {
public:
    WhenShown(const QString& window, std::function<void(QWidget*)> act);
    bool seen() const { return m_seen; }

private:
    QString m_window;
    std::function<void(QWidget*)> m_act;
    QTimer m_poll;
    bool m_seen = false;
};

// Files may not grow past `bytes` while it lives: a write beyond fails as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_handler)(int) = nullptr;
};

// A FIFO at `path` that nothing writes to: whoever opens it to read waits for a writer for ever. While this
// lives, a watcher frees such a reader (it opens the other end and closes it again) and remembers that it had to.
class UnwrittenFifo {
public:
    explicit UnwrittenFifo(const QString& path);
    ~UnwrittenFifo();
    UnwrittenFifo(const UnwrittenFifo&) = delete;
    UnwrittenFifo& operator=(const UnwrittenFifo&) = delete;
    // Whether someone has waited on it to read.
    bool heldAReader() const { return m_held; }

private:
    QByteArray m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_held{false};
    std::thread m_watch;
};

// A PNG file that says it holds 30000 x 30000 pixels of colour, more than a picture may take, and holds few.
QByteArray hugePicture();

// Clears everything a run leaves behind: open channels, open windows, the current archive.
void resetProgramState();

// The control of a window by its object name; fails the test when missing.
template <typename T>
T* control(QWidget* window, const QString& name)
{
    return window->findChild<T*>(name);
}

// Clicks the button of that name with the mouse; the test fails when the window has none.
void clickButton(QWidget* window, const QString& name);
// Clicks "Conferma" (0) or "Annulla" (1): the captions copi(0) and copi(1) of an editing window.
void clickCopi(QWidget* window, int index);
// Clicks a row of a grid where the grid shows it.
void clickRow(QTableView* grid, int row);

// A blank field of `width` bytes holding `text`.
QByteArray field(const QByteArray& text, int width, char pad = ' ');

// Gives the offscreen platform one screen of width x height pixels at 96 dpi, with windows without frames.
// Call before the application is created (BRIVOLA_TEST_MAIN_ON_SCREEN does).
void useOffscreenScreen(int width, int height);

}  // namespace testing

// QTEST_MAIN on a screen of a fixed size.
#define BRIVOLA_TEST_MAIN_ON_SCREEN(TestObject, width, height)                                                   \
    int main(int argc, char** argv)                                                                              \
    {                                                                                                            \
        testing::useOffscreenScreen(width, height);                                                             \
        QApplication app(argc, argv);                                                                            \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                 \
        TestObject tc;                                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                               \
        return QTest::qExec(&tc, argc, argv);                                                                    \
    }
