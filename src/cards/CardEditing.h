#pragma once
// The writes of the card window's editing commands, in their fixed order: the card record, the extra
// record, the index entry, the header. Each command stops at the first read or write that fails and tells
// which file it was; the writes after it are not made, and the files of the archive that the writes before
// it had already changed are listed.
#include <QString>
#include <QStringList>

#include "store/Records.h"

namespace cards {

struct EditOutcome {
    bool ok = true;
    bool readFailed = false;  // the file could not be read (else: written)
    QString failedPath;       // the file that failed
    int failedChannel = 0;    // and its channel
    // The files of the archive changed before the failure (in the order written): empty when the failure
    // left the archive as it was.
    QStringList changedPaths;
    bool writesKey = true;  // the command writes an index key: a stop part of the way leaves the index behind
    // The archive header as last read or written; valid when `headerRead`.
    store::ArchiveHeader header = store::ArchiveHeader::zero();
    bool headerRead = false;
};

struct InsertOutcome : EditOutcome {
    bool full = false;  // 32767 cards and none deleted to reuse: nothing was written
    int position = 0;   // index position of the new card (also after a failure part of the way into a reuse)
    int record = 0;     // its record number (idem)
};

// A reused record that an insert wrote part of the way: the insert that finishes it goes there again.
struct ReusedSlot {
    int position = 0;
    int record = 0;
};

// Stores a new card as live: in the record and index position of the first index entry whose key begins
// with the deleted marker, when the card file holds a deleted card in that record (an entry left marked
// over a live card is not trusted), else appended as record and position CardCount + 1 with CardCount
// raised. With `resume` set (an earlier insert stopped part of the way into that reused record), the card
// goes into that record and position again. The key is the name upper-cased; the header gets NeedsSort 1.
// Sets card.Deleted to 0.
InsertOutcome InsertCard(store::CardRecord& card, const store::CardExtraRecord& extra, ReusedSlot resume = {});

// Writes the card's two records at `record`; when the name changed, also the index entry at `position`
// (the new name upper-cased) and the header with NeedsSort 1.
EditOutcome ModifyCard(int record, int position, const store::CardRecord& card, const store::CardExtraRecord& extra,
                       bool nameChanged);

// Marks the card deleted: Deleted 1, the deleted marker before its name (cut to 60 characters), the key
// the marked name as it is; then the header with NeedsSort 1. The extra record is not written.
EditOutcome DeleteCard(int record, int position, store::CardRecord& card);

// Makes a deleted card live again: Deleted 0, the deleted marker taken off the front of its name, the key
// the name upper-cased; then the header with NeedsSort 1.
EditOutcome RecoverCard(int record, int position, store::CardRecord& card);

// The name behind the deleted marker, cut to 60 characters.
void MarkDeleted(platform::FixedText<60>& name);
// A name that begins with the deleted marker loses it (a blank fills the last place); any other stays whole.
void UnmarkDeleted(platform::FixedText<60>& name);

}  // namespace cards
