#pragma once
// Work on the archive directory as a whole: deleting an archive with its card notes documents, repairing the
// slot numbers, duplicating the current archive into a free slot, and reopening the store's files.
#include <QString>
#include <QStringList>

#include "Records.h"

namespace store {

struct MaintenanceOutcome {
    bool done = false;
    QString failedPath;  // the file that could not be read, written, copied or removed
    QString message;     // the list's or the archive's turn refused, or the slot changed under it: why
};

// Frees slot n of the directory (blank records in both files), in the archive list's turn. The slot is read
// again under it: one already free or claimed, or (when n is the archive open) one whose archive is no longer
// the one opened, is refused with a message and nothing is written. When a record cannot be written the slot
// is left as it was and nothing else happens. Then removes the notes documents of every card of the archive,
// records 1 to 32767, and closes the store's channels. The caller opens the directory again.
MaintenanceOutcome DeleteArchive(int n);

// Removes the notes documents of archive nnn, records 1 to 32767; returns how many were removed.
int DeleteCardNotes(const QString& nnn);

struct VerifyOutcome {
    int repaired = 0;
    int claimsFreed = 0;
    QString failedPath;  // set when a record could not be read or written
    QString message;     // the list's turn refused: why
};

// In the archive list's turn, gives every slot in use whose Number differs from its slot the slot's own
// number, and frees every slot claimed by a creation or duplication that can no longer finish (ClaimIsStale).
// Free slots (value 0), live claims and slots that match are not written; the extension file is not touched.
VerifyOutcome VerifyArchiveDirectory();

// What the duplication window hands over: the source's two directory records as read when it loaded, and
// the new heading as typed.
struct DuplicateRequest {
    QString sourceNumber;  // "003"
    ArchiveDefinition definition;
    ArchiveDefinitionExt extension;
    QString name;
    QString notes[4];
    QString description;
};

enum class DuplicateResult { Duplicated, NoFreeSlot, Failed };

struct DuplicateOutcome {
    DuplicateResult result = DuplicateResult::Failed;
    QString number;      // the copy's number
    QString failedPath;  // what could not be copied, removed or written
    QString message;     // the source archive refused its turn (deleted, replaced or busy): why
};

// The files a duplication copies, in order.
const QStringList& DuplicatedExtensions();

// Copies the source archive into the first free slot and makes the copy current. The slot is found and
// claimed in the archive list's turn before anything is closed or copied; the source's files are copied in
// the source's turn; the slot's records are written in the list's turn again, when the slot still holds the
// claim. A file of the source that cannot be copied, an earlier file of the target that cannot be moved
// aside, a directory record that cannot be written or a claim another copy freed undoes the copy: the files
// this duplication made are removed (only those: a file another copy put under one of the names stays), the
// target's earlier files and its slot are as they were, and the source stays current with its files open.
// A file the source lacks is missing from the copy too. No file of the source is ever written or removed.
DuplicateOutcome DuplicateArchive(const DuplicateRequest& request);

// Closes the store's channels and opens again the directory and the files of the archive named by
// `stabili`, without the repairs of the first opening. Files that cannot be opened are reported; returns
// their paths.
QStringList ReopenArchive();

// Tells the user that files of archive nnn could not be opened or written.
void ReportArchiveFiles(const QString& nnn, const QStringList& paths);

}  // namespace store
