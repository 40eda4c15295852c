#pragma once
// The copies of a backup: the files of a set copied from the data folder to a folder, or written into the
// diskette stream.
#include <QString>
#include <QStringList>

#include <functional>

namespace exchange {

// Runs before each file of a copy, with its name.
using FileProgress = std::function<void(const QString& name)>;

struct BackupOutcome {
    int total = 0;           // files in the set
    QStringList failed;      // "name: reason" of every file not copied
    bool cancelled = false;  // the user cancelled at a diskette prompt
    bool unchanged = false;  // a copy to a folder that moved nothing in: the folder is as it was
    QString failure;         // what stopped the run before its end
};

// Copies each file of the set from `source` to `destination` under its own name: all of them first into a
// folder of the copy's own there, then, when every one was copied, each renamed over its namesake under the
// backup's journal (BackupJournal.h). A file that cannot be copied leaves the destination as it was
// (`unchanged`): a backup is whole or not made.
BackupOutcome BackupToFolder(const QStringList& names, const QString& source, const QString& destination,
                             const FileProgress& progress);

// Writes the set into the diskette stream: header, data blocks, end-of-file block with the length, and the
// end-of-backup block after the last file. A file that cannot be read, whose name the stream cannot carry,
// or that holds a block beginning like a marker is left out of the stream and reported.
BackupOutcome BackupToDiskettes(const QStringList& names, const QString& source, const FileProgress& progress);

}  // namespace exchange
