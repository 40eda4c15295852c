#pragma once
// The one way into an archive's four record files (header, cards, index, extra records) for a write.
//
// A data folder may be shared by several computers, each running a copy of the program on the same archive.
// Every write of the archive's files therefore goes through an ArchiveTurn, held for the whole change and
// only for it:
//   - it takes the turn of the archive's header file (RecordLock on channel 15: its lock file and its advisory
//     lock), waiting for another copy's turn to end; where neither lock can be had it writes nothing;
//   - it checks that each of the four files open on the archive's channels is still the file of that name
//     (not deleted, not replaced by a restore);
//   - it checks that the directory slot still holds the archive that was opened, not the blank record a
//     deletion leaves: an archive deleted by another copy is noticed. One deleted and created again in the
//     same slot is noticed by its header, which a creation writes as a new file (the old one is "replaced");
//   - it reads the header under the lock.
// Only then does the caller read what it will change and write. Nothing may be written when the turn is not
// open(); message() tells the user why, in the program's words.
#include <QString>

#include <optional>

#include "CurrentArchive.h"
#include "Records.h"
#include "platform/RecordChannels.h"

namespace store {

class ArchiveTurn {
public:
    enum class Refusal {
        None,
        NotOpen,         // the archive's header is not open (no archive current, or its file could not be opened)
        Locked,          // another copy held the lock for longer than the wait
        NoLocks,         // the folder allows no lock at all (neither advisory locks nor lock files)
        FileGone,        // a file of the archive was deleted or replaced since the opening
        ArchiveGone,     // the directory slot no longer holds the archive opened (deleted by another copy)
        HeaderUnreadable,
    };

    // Takes the turn; `waitMs` bounds the wait for another copy's turn.
    explicit ArchiveTurn(int waitMs = 15000);
    ArchiveTurn(const ArchiveTurn&) = delete;
    ArchiveTurn& operator=(const ArchiveTurn&) = delete;

    bool open() const { return m_refusal == Refusal::None; }
    Refusal refusal() const { return m_refusal; }
    // The channel and file that refused (the header's for Locked, NoLocks, NotOpen and HeaderUnreadable; the directory's
    // for ArchiveGone).
    int failedChannel() const { return m_failedChannel; }
    QString failedPath() const { return m_failedPath; }
    // The header as read under the lock; zero when the turn is not open.
    const ArchiveHeader& header() const { return m_header; }
    // The user's message for a turn that is not open (empty when it is).
    QString message() const;

private:
    bool refuse(Refusal why, int channel);

    std::optional<platform::RecordLock> m_lock;
    Refusal m_refusal = Refusal::None;
    int m_failedChannel = 0;
    QString m_failedPath;
    ArchiveHeader m_header = ArchiveHeader::zero();
};

// The messages of a refused turn, for writers that tell the user themselves.
QString FileGoneMessage(const QString& path);
QString ArchiveLockedMessage(const QString& path);
QString ArchiveGoneMessage(const QString& nnn);


}  // namespace store
