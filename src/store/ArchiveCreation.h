#pragma once
// Creation of a new archive in the first free slot of the directory.
#include <QString>

namespace store {

struct NewArchive {
    QString name;
    QString notes[4];
    QString description;
};

enum class CreateResult {
    Created,
    NoFreeSlot,
    WriteFailed,
    Refused,  // the archive list was in use by another copy, or another copy freed the claimed slot: `message`
};

struct CreateOutcome {
    CreateResult result = CreateResult::WriteFailed;
    QString number;      // the new archive's number when created
    QString failedPath;  // the file that could not be written
    QString message;     // why the creation was refused
};

// Creates the archive and makes it current. In the archive list's turn (ArchiveListTurn) the first free slot
// is found and claimed (on the first run, with no directory marker, the directory is initialised first);
// then the new archive's files are made and, in the list's turn again, the slot's records are written. Only
// then are the windows bound to the previous archive closed and the new files opened. When no slot is free
// nothing is written; when a write fails the claim is let go, nothing names the new slot, and the current
// archive, its open files and its windows stay as they were.
CreateOutcome CreateArchive(const NewArchive& input);

// Writes blank records into every slot of the directory that is not in use (the extension records with the
// given description), then the marker. Slots in use are never overwritten. False when a write fails.
bool InitArchiveDirectory(const QString& description, QString* failedPath = nullptr);

}  // namespace store
