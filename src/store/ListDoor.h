#pragma once
// The one way into the archive list (the directory files "brvsch.tot" and "brvsch.tt2") for a write.
//
// Several copies of the program may share the data folder. Creation, duplication, deletion, the heading's
// change and the directory check each take the list's turn (ArchiveListTurn): the lock of the directory file
// (RecordLock on channel 20, which covers the extension file on channel 21 too), waiting for another copy's
// turn to end. Under it they read again the slot they will change and only then write.
//
// A creation or a duplication claims its slot in the list before it makes the slot's files, and finishes the
// slot's records once the files are made: a claimed slot has its Number (so every free-slot search, even an
// older program's, passes it over) and a claim mark in its reserved texts, naming the claiming copy and when
// it claimed. The archive list shows no claimed slot. A claim left by a copy that stopped midway is freed by
// the directory check once it is stale (see ClaimIsStale).
#include <QDateTime>
#include <QString>

#include <optional>

#include "Records.h"
#include "platform/RecordChannels.h"

namespace store {

class ArchiveListTurn {
public:
    enum class Refusal {
        None,
        NotOpen,  // the directory is not open
        Locked,   // another copy held the list's lock for longer than the wait
        NoLocks,  // the folder allows no lock at all (neither advisory locks nor lock files)
    };

    // Takes the turn; `waitMs` bounds the wait for another copy's turn.
    explicit ArchiveListTurn(int waitMs = 15000);
    ArchiveListTurn(const ArchiveListTurn&) = delete;
    ArchiveListTurn& operator=(const ArchiveListTurn&) = delete;

    bool open() const { return m_refusal == Refusal::None; }
    Refusal refusal() const { return m_refusal; }
    // The directory file's path, for the message (the extension file's when only that one is not open).
    QString failedPath() const { return m_failedPath; }
    // The user's message for a turn that is not open (empty when it is).
    QString message() const;
    // Lets the turn go before the end of its scope.
    void release() { m_lock.reset(); }

private:
    std::optional<platform::RecordLock> m_lock;
    Refusal m_refusal = Refusal::None;
    QString m_failedPath;
};

QString ArchiveListLockedMessage(const QString& path);
// The claim of slot nnn was freed by another copy before the new archive was finished.
QString ClaimLostMessage(const QString& nnn);
// Slot nnn no longer holds the archive opened (deleted, or deleted and created again, by another copy).
QString SlotChangedMessage(const QString& nnn);

// Read under the caller's list turn: why slot n must not be written as the archive this copy knows there (the
// slot is free or claimed; or, when n is the archive open, the archive's turn is refused: its files are no
// longer those opened, or another copy holds it); empty when it may. `archive`, when given, receives the
// archive's turn held open, so that the caller writes while no other copy is midway through a write into it.
// With `freeRefused` false a free slot that is not the archive open may be written (only a claim refuses).
QString SlotRefusal(int n, std::optional<class ArchiveTurn>* archive = nullptr, bool freeRefused = true);

// ---- Claims

struct SlotClaim {
    QString mark;   // the claim mark as stored: "*IN CORSO yyyyMMddHHmmss pid serial"
    QString host;   // the claiming computer
    qint64 pid = 0;
    QDateTime since;  // UTC; invalid when the mark's time does not read
};

// The claim a directory record carries; nothing for a record that is no claim.
std::optional<SlotClaim> ClaimOf(const ArchiveDefinition& def);
// The record `def` marked as claimed by this copy of the program, now. Each call gives a new mark.
ArchiveDefinition ClaimedRecord(const ArchiveDefinition& def);
// The record without a claim mark (its reserved texts blank when they held one).
ArchiveDefinition WithoutClaim(const ArchiveDefinition& def);
// Whether a claim can no longer be finished: made on this computer by a process that no longer runs or by
// this process in a claim it no longer works on; or made more than a day ago (or at a time that does not
// read), wherever.
bool ClaimIsStale(const SlotClaim& claim, const QDateTime& nowUtc = QDateTime::currentDateTimeUtc());

// Writes the claim of slot n, under the list's turn, as a copy of `def` marked as claimed (the caller has read
// slot n under the same turn and found it free). Returns the record written, or nothing when the write failed.
std::optional<ArchiveDefinition> WriteClaim(int n, const ArchiveDefinition& def);
// Whether slot n holds exactly the claim written (read under the caller's turn).
bool HoldsClaim(int n, const ArchiveDefinition& claim);
// Lets a claim go: under the caller's turn, slot n, when it still holds the claim, gets `freeRecord` back.
// False when the slot still holds the claim (the write failed).
bool DropClaim(int n, const ArchiveDefinition& claim, const ArchiveDefinition& freeRecord);
// The claim is finished (its slot's records written): this process no longer works on it.
void ForgetClaim(const ArchiveDefinition& claim);

}  // namespace store
