#pragma once
// The writes of the card window's editing commands, in their fixed order: the card record, the extra
// record, the index entry, the header. Each command stops at the first read or write that fails and tells
// which file it was; the writes after it are not made, and the files of the archive that the writes before
// it had already changed are listed.
//
// Another copy of the program may work on the same archive (a data folder shared by several computers). Each
// command therefore runs in the archive's turn (store::ArchiveTurn: the lock of the archive's header file) for
// its whole run, reads under it the header and what it is about to change, writes the key at the index
// position that names the card's record now (which another copy's sort may have moved) and appends after the
// card count the header holds now. A file of the archive that was deleted or replaced since the archive was
// opened (another copy restored the archive), or a directory slot that no longer names the archive opened
// (another copy deleted it, or deleted it and created another in its slot), stops the command before it
// writes anything. Given the card as the window showed it, a change, deletion or recovery writes nothing when
// the card's record no longer holds it (another copy changed, deleted or reused the record).
#include <QObject>
#include <QString>
#include <QStringList>

#include "store/Records.h"

namespace cards {

struct EditOutcome {
    bool ok = true;
    bool readFailed = false;  // the file could not be read (else: written)
    bool fileGone = false;    // the file was deleted or replaced under the open archive: nothing was written
    bool locked = false;      // another held the archive's lock for too long: nothing was written
    bool noLocks = false;     // (with locked) the folder allows no lock at all: nothing was written
    bool archiveGone = false; // the directory slot no longer names the archive opened: nothing was written
    bool notInIndex = false;  // no index entry names the card's record: nothing was written
    // The card's record no longer holds the card shown (another copy changed, deleted or reused it): nothing
    // was written.
    bool changedUnderneath = false;
    QString failedPath;       // the file that failed
    int failedChannel = 0;    // and its channel
    // The files of the archive changed before the failure (in the order written): empty when the failure
    // left the archive as it was.
    QStringList changedPaths;
    bool writesKey = true;  // the command writes an index key: a stop part of the way leaves the index behind
    // The archive header as last read or written; valid when `headerRead`.
    store::ArchiveHeader header = store::ArchiveHeader::zero();
    bool headerRead = false;
    // The card's index position and record number: of a new card (also after a failure part of the way into a
    // reuse); of a changed card, the position as found under the lock.
    int position = 0;
    int record = 0;
};

struct InsertOutcome : EditOutcome {
    bool full = false;  // 32767 cards and none deleted to reuse: nothing was written
};

// A reused record that an insert wrote part of the way: the insert that finishes it goes there again.
struct ReusedSlot {
    int position = 0;
    int record = 0;
};

// A card's records as the window read and showed them.
struct ShownCard {
    store::CardRecord card;
    store::CardExtraRecord extra;
};

// This copy's own changes of a card (ModifyCard), told to the windows that keep the card as they read it (the
// notes editor), so that they follow the card rather than take the change for another copy's.
class CardWrites : public QObject {
    Q_OBJECT
public:
    static CardWrites& instance();
signals:
    // The card's records were `before` under the archive's lock and are `after` now.
    void modified(int record, const cards::ShownCard& before, const cards::ShownCard& after);
};

// Stores a new card as live: in the record and index position of the first index entry whose key begins
// with the deleted marker, when the card file holds a deleted card in that record (an entry left marked
// over a live card is not trusted), else appended as record and position CardCount + 1 with CardCount
// raised. With `resume` set (an earlier insert stopped part of the way into that reused record), the card
// goes into that record and position again. The key is the name upper-cased; the header gets NeedsSort 1.
// Sets card.Deleted to 0.
InsertOutcome InsertCard(store::CardRecord& card, const store::CardExtraRecord& extra, ReusedSlot resume = {});

// Writes the card's two records at `record`; when the name changed, also the index entry of the record (the
// new name upper-cased) and the header with NeedsSort 1. `position` is where the window found the entry; when
// it names another record now, the entry is looked for anew. The key is written also when the name on file
// was changed by another copy, or the card deleted there, so that the index follows the card written.
// With `shown`, nothing is written (changedUnderneath) when the card's record or its extra record no longer
// holds what was shown.
EditOutcome ModifyCard(int record, int position, const store::CardRecord& card, const store::CardExtraRecord& extra,
                       bool nameChanged, const ShownCard* shown = nullptr);

// Marks the card deleted: Deleted 1, the deleted marker before its name (cut to 60 characters), the key
// the marked name as it is; then the header with NeedsSort 1. The extra record is not written. The card is
// taken as the card file holds it now (the changes of another copy stay); one deleted there already is
// left as it is. `card` gets the card as stored.
// With `shown`, nothing is written (changedUnderneath) when the card's record no longer holds what was shown.
EditOutcome DeleteCard(int record, int position, store::CardRecord& card, const ShownCard* shown = nullptr);

// Makes a deleted card live again: Deleted 0, the deleted marker taken off the front of its name, the key
// the name upper-cased; then the header with NeedsSort 1. As DeleteCard, on the card as the file holds it.
EditOutcome RecoverCard(int record, int position, store::CardRecord& card, const ShownCard* shown = nullptr);

// The name behind the deleted marker, cut to 60 characters.
void MarkDeleted(platform::FixedText<60>& name);
// A name that begins with the deleted marker loses it (a blank fills the last place); any other stays whole.
void UnmarkDeleted(platform::FixedText<60>& name);

}  // namespace cards
