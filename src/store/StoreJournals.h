#pragma once
// The journals of the store's changes of several files (platform/Journal.h), and their recovery.
//
// - An archive's record files ("schedario-NNN"): a change of many records in place (the sort of the index,
//   "Riordina") keeps the bytes it changes before it writes them, in the archive's turn. A copy stopped midway
//   leaves the journal; the next turn of that archive (of any copy), the opening and the start put the bytes
//   back, so that the index is as it was before the sort (whose NeedsSort makes it run again).
// - The archive list ("creazione", "duplicazione", "eliminazione"): a creation or duplication writes its journal
//   once it has claimed its slot, a deletion before it frees the slot. The next turn of the list (of any copy)
//   and the start settle a journal left behind: a new archive whose records were written is kept and its
//   leftovers removed, else its files and its slot go back to what they were; a deletion whose slot was freed
//   is finished (the extension record and the notes documents), else it never happened.
#include <QList>
#include <QString>

#include <memory>

#include "Records.h"
#include "platform/Journal.h"

namespace store {

inline const QString ArchiveChangeKind = QStringLiteral("schedario");
inline const QString CreationKind = QStringLiteral("creazione");
inline const QString DuplicationKind = QStringLiteral("duplicazione");
inline const QString DeletionKind = QStringLiteral("eliminazione");

// The journal of a change in place of archive nnn's record files, begun in its turn. Null (and `error`) when it
// cannot be written: the change must not be made.
std::unique_ptr<platform::Journal> BeginArchiveChange(const QString& nnn, QString* error = nullptr);
// In the archive's turn (its lock held): puts back a change of archive nnn that a stopped copy left. Whether
// there was one.
bool SettleArchiveChange(const QString& nnn);
// What to tell of such a change put back.
platform::RecoveryNotice ArchiveChangeUndoneNotice(const QString& nnn);

// What a new archive's journal records: the slot, its two records before, the claim and the final record.
struct NewArchivePlan {
    int slot = 0;
    QString source;  // the archive copied (duplication)
    ArchiveDefinition claim, final, before;
    ArchiveDefinitionExt extBefore;
    // Duplication: each file the copy makes, with the identity of an earlier file of that name (0 0: none).
    struct Target {
        QString path;
        qint64 device = 0, inode = 0;
    };
    QList<Target> targets;
};
std::unique_ptr<platform::Journal> BeginNewArchive(const QString& kind, const NewArchivePlan& plan,
                                                   QString* error = nullptr);
// The journal of a deletion of slot n, whose records are as given.
std::unique_ptr<platform::Journal> BeginDeletion(int n, const ArchiveDefinition& def, const ArchiveDefinitionExt& ext,
                                                 QString* error = nullptr);
// The message of a change refused because its journal could not be written.
QString JournalFailedMessage(const QString& why);

// Registers the recovery of the list's journals (recovered in the list's turn: ArchiveListTurn).
void RegisterStoreRecovery();
// In the list's turn: the list's journals that stopped copies left, settled. What to tell.
QList<platform::RecoveryNotice> SettleListChanges();

// At the start: the list's journals settled (in the list's turn), the archives' changes put back (each in
// its archive's turn), and the ".dup~" files that stopped duplications of older versions left, removed.
QList<platform::RecoveryNotice> RecoverStoreChanges();

// Removes the earlier files that a duplication set aside (".dup~") and that no running duplication holds.
int RemoveDuplicationLeftovers();

}  // namespace store
