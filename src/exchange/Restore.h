#pragma once
// The restore of a backup into the data folder. The files are first copied into a staging folder beside the
// data folder and checked there; only a complete, sound backup is swapped in (an archive's record files
// ".tot" and ".dat" both or none; without its ".srt" or its ".dte", as older copies may be, the archive's old
// one leaves the data folder in the same swap, and the opening of the archive builds it again), each
// restored file replacing its namesakes in any letter case, and a swap that fails part of the way puts the
// old files back. Cancel or any failure leaves the data folder as it was.
#include <QString>
#include <QStringList>

#include <functional>

#include "BackupCopies.h"

namespace exchange {

struct RestoreOutcome {
    enum class Result { Restored, NothingFound, Cancelled, Failed };
    Result result = Result::Failed;
    int total = 0;         // files restored (or that would have been)
    QStringList failed;    // "name: reason" of every file that could not be taken
    QStringList skipped;   // names in the stream that are no file of the program's data folder
    // Product names in the backup folder that are no plain file there (symbolic links, devices, pipes): not
    // read, not restored.
    QStringList passedOver;
    QString failure;       // what stopped the restore
};

// Runs once everything is staged and checked, right before the data folder changes (closes the windows that
// use its files).
using BeforeSwap = std::function<void()>;

// The product files of `source`. With clearReadOnly, a file that arrives read-only is made writable.
RestoreOutcome RestoreFromFolder(const QString& source, bool clearReadOnly, const FileProgress& progress,
                                 const BeforeSwap& beforeSwap);

// The diskette stream, volume by volume from drive a:. The stream must be complete: every file framed by
// its header and end-of-file blocks, of the length its end-of-file block gives where it gives one, and the
// end-of-backup block reached. Names with "/", "\" or ":", or of no file of the program, are skipped.
RestoreOutcome RestoreFromDiskettes(const FileProgress& progress, const BeforeSwap& beforeSwap);

// The notes documents of the data folder (`dataEntries`, its names) that a restore of `restored` takes out:
// of every archive whose record files (".tot" or ".dat") the restore brings, those the backup does not hold
// (names compared in any letter case). The restored archive keeps its notes as the backup has them: none of
// its cards finds the notes another card had in its record after the backup was made.
QStringList NotesDocumentsToTakeOut(const QStringList& restored, const QStringList& dataEntries);

// Removes the staging folders beside the data folder that a restore stopped midway left (a copy killed or
// cut off while it copied): those no running copy holds and no swap's journal names. Each restore does it
// first, and so does the start. The number of folders removed.
int RemoveStaleStagings();

// Finishes or undoes the swaps that a copy stopped midway (RestoreSwap.h) and tells the user which. Each
// restore does it first; the start recovers every journal.
void RecoverStoppedRestores();

// Opens the store again once a restore window closes after a restore: when the restored directory still
// holds the current archive, its labels are read again and it opens as at start, with its repairs; when its
// slot is free, archive 001 becomes current as after a deletion. False when no archive is left at all.
bool ReopenAfterRestore();

}  // namespace exchange
