#pragma once
// "Ripristino copie di backup": brings the program's files back into the data folder from diskettes, a drive
// or folder the user picks, or the internal backup folder.
#include "MediaWindow.h"
#include "platform/Messages.h"

namespace exchange {
struct RestoreOutcome;
}

class zefarip : public exchange::MediaWindow {
    Q_OBJECT
public:
    explicit zefarip(QWidget* parent = nullptr);

    void RestoreFromFolder();
    void RestoreFromInternalFolder();
    void RestoreFromDiskettes();

protected:
    void run() override;
    void reopenFiles() override;

private:
    // Shows how the restore went; `done` is the end message of a restore that went through.
    void finish(const exchange::RestoreOutcome& o, const QString& done, platform::Icon doneIcon);

    bool m_restored = false;  // the data folder has changed since the window opened
};
