#pragma once
// The swap that ends a restore: the files staged beside the data folder move in, the data folder's files of
// the same names (in any letter case), and those named to go, move aside into a folder of their own
// (".brivola-sostituiti-XXXXXX" in the program folder), which goes once the swap is done.
//
// The swap writes its journal (platform::Journal, kind "ripristino") before its first move: the staging folder,
// the folder set aside, the entries it sets aside and each staged file with its length and identity. A copy
// stopped midway leaves the journal, and the next start, or the next restore, finishes the swap when every
// staged file is still whole (in the staging folder or already in place), else undoes it (the files set aside
// put back where nothing took their names); it says which, and only then removes the two folders.
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/Journal.h"

namespace exchange {

inline const QString RestoreJournalKind = QStringLiteral("ripristino");

// Moves the staged files `names` (in the staging folder) into the data folder; the entries named in `removed`
// (any letter case) go without a replacement. A step that fails puts back what was moved; `failure` says why
// (and names the folder that keeps an old file that could not go back).
bool SwapIntoDataFolder(const QString& staging, const QStringList& names, const QStringList& removed,
                        QString* failure);

// Registers the recovery of a stopped swap.
void RegisterRestoreRecovery();

// The folders of files set aside by a swap that no journal stands for any more (an undo that could not put
// every file back, or an older version of the program stopped midway): one notice for each, naming it.
QList<platform::RecoveryNotice> LeftAsideNotices();

// Whether a journal of a swap names the folder (its staging folder or its folder set aside).
bool SwapJournalNames(const QString& folder);

}  // namespace exchange
