#pragma once
// Long work (sorts, imports, backups, printing): while a Busy lives, the whole program shows the hourglass
// and takes no user input (no click, key, wheel or close reaches any window), yet keeps painting. Only a
// modal box the work itself raises (a printer that cannot start) takes its answer. The work
// calls progress() now and then to let the screen repaint.
#include <QElapsedTimer>

class QObject;

namespace platform {

class Busy {
public:
    Busy();
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

    // Lets pending paint and timer events run, at most every 50 milliseconds; user input that arrived is
    // dropped.
    void progress();
    // Whether progress() would repaint now: work that shows a progress bar moves it only then, since the bar
    // repaints itself at every change of its value.
    bool progressDue() const;
    // The same at once, whatever time has passed.
    static void repaintNow();
    // True while some Busy lives.
    static bool active();

private:
    QElapsedTimer m_since;
};

}  // namespace platform
