#pragma once
// The sort index of the current archive: the order of its keys, the name search, the Shell sort that puts
// it back in order and the rebuild of every key from the card file. The index is read into memory once,
// sorted there with exactly the passes and exchanges of the sort in its file, and the positions that moved
// are written back in one go; a write that fails part of the way is undone, so that the index on disk never
// holds an entry twice.
#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

#include "store/Records.h"

namespace cards {

using Key = platform::FixedText<60>;

constexpr unsigned char DeletedMarker = 0xFF;

// Compares two keys whole, character by character, by the code point of each Windows-1252 character:
// negative, 0 or positive.
int CompareKeys(const Key& a, const Key& b);
// The key of a live card: its name upper-cased by the Windows-1252 rules, blanks kept.
Key IndexKey(const platform::FixedText<60>& name);

// Number of passes of the Shell sort for n entries: the integer part of log2(n), 0 below 2.
int SortPasses(int n);
// Sorts the entries with the passes and steps of the index sort: gap halved each pass, each step moving an
// entry down by exchanges while the key before it is greater. Equal keys are never exchanged.
// onPass(pass) runs before each pass, 1 to SortPasses(n).
void ShellSortIndex(std::vector<store::SortIndexRecord>& entries, const std::function<void(int)>& onPass = {});

// Progress of a long index operation: value out of maximum.
using Progress = std::function<void(int value, int maximum)>;

struct IndexOutcome {
    bool ok = true;
    QString failedPath;     // the file that could not be read or written
    bool fileGone = false;  // it was deleted or replaced under the open archive: nothing was written
    bool locked = false;    // another held the archive's lock for too long: nothing was written
    bool noLocks = false;   // (with locked) the folder allows no lock at all: nothing was written
    bool archiveGone = false;  // the directory slot no longer names the archive opened: nothing was written
};

// Both sorts run in the archive's turn (store::ArchiveTurn) from their first read to their last write (another
// copy of the program on the same archive waits meanwhile), and write nothing into a file of the archive that
// was deleted or replaced since it was opened, nor into an archive deleted or created anew in its slot.
//
// Sorts the index of the current archive (channels 2 and 15) when its header says NeedsSort and it holds two
// or more cards; then NeedsSort becomes 0. A failed read or write leaves NeedsSort at 1 and is returned.
IndexOutcome SortIndexIfDirty(const Progress& progress = {});
// Writes every key again from the card file (key = name upper-cased, record number = position), sorts the
// index and clears NeedsSort, whatever NeedsSort said; nothing happens with fewer than two cards. A failed
// read or write is returned and leaves NeedsSort as it was.
IndexOutcome RebuildIndex(const Progress& progress = {});

// The binary search of a name over index positions 1 to n: the first probe whose key begins with the typed
// text (blanks around it removed, upper-cased) is the hit; 0 when none matches. An empty text matches the
// first probe.
int FindByName(QStringView typed, int cardCount);

// The first index position 1 to n whose key begins with the deleted marker; 0 when there is none.
int FindFreeSlot(int cardCount);

}  // namespace cards
