#pragma once
// "Copie di backup": copies the program's files from the data folder to diskettes, a drive or folder the user
// picks, or the internal backup folder; all archives or only the current one.
#include "MediaWindow.h"

namespace exchange {
struct BackupOutcome;
}

class zefabak : public exchange::MediaWindow {
    Q_OBJECT
public:
    explicit zefabak(QWidget* parent = nullptr);
    void Form_Load() override;

    void BackupToFolder();
    void BackupToInternalFolder();
    void BackupToDiskettes();

protected:
    void run() override;

private:
    QStringList CollectBackupFiles(bool allFiles, bool select);
    void finish(const exchange::BackupOutcome& o);

    QRadioButton* selcop[2] = {};
};
