#pragma once
// A backup to a folder, under its journal (platform/Journal.h, kind "copia"). The files are copied into a
// folder of the backup's own in the destination (".brivola-copia-XXXXXX"); once every file is there, the journal
// notes the moves and the copies are renamed over their namesakes. A copy of the program stopped midway leaves
// the journal: the next start removes the unfinished folder when the moves had not begun (the destination is as
// it was), else finishes them (the destination holds the whole backup), and says which.
#include <QList>
#include <QString>

#include <memory>
#include <utility>

#include "platform/Journal.h"

namespace exchange {

inline const QString BackupJournalKind = QStringLiteral("copia");

class BackupJournal {
public:
    ~BackupJournal();
    // Writes the journal and makes the backup's folder in `destination`. False (`why`) when either fails; the
    // system's error in `code` when the folder could not be made.
    bool begin(const QString& destination, QString* why, int* code);
    // Where a file is copied first.
    QString staged(const QString& name) const;
    // Before the first move: each copy and the name it takes in the destination.
    bool noteMoves(const QList<std::pair<QString, QString>>& moves, QString* why);
    bool move(const QString& name, const QString& there, QString* why);
    // The backup's folder goes, then the journal (left for the next start when the folder does not go). Without
    // it the journal is left for the next start.
    void finish();
    // Nothing was moved: the backup's folder goes with what it holds, then the journal.
    void abandon();

private:
    std::unique_ptr<platform::Journal> m_journal;
    QString m_destination, m_folder;
};

void RegisterBackupRecovery();

}  // namespace exchange
