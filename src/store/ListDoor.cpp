/*
 * Guards changes to the archive directory. A turn locks the directory channel and settles
 * interrupted changes before its holder reads anything; SlotRefusal then tells whether a slot may
 * still be worked on. A slot in preparation carries a claim, a mark and a host name in the
 * record's two reserved texts. The marks this process made are also kept in memory, which lets it
 * tell its own live claims from leftovers.
 */
#include "ListDoor.h"

#include <QDir>
#include <QSet>
#include <QSysInfo>

#include <cerrno>
#include <cstring>

#include <signal.h>
#include <unistd.h>

#include "ArchiveDoor.h"
#include "ArchiveStore.h"
#include "CurrentArchive.h"
#include "platform/LockFiles.h"
#include "StoreJournals.h"

using platform::RecordChannels;

namespace store {

ArchiveListTurn::ArchiveListTurn(int waitMs)
{
    // The directory file is the one to name unless it is open and its extension is not.
    m_failedPath = DirectoryPath(DirectoryFileName);
    if (!RecordChannels::isOpen(DirectoryChannel) || !RecordChannels::isOpen(DirectoryExtChannel)) {
        if (RecordChannels::isOpen(DirectoryChannel))
            m_failedPath = DirectoryPath(DirectoryExtFileName);
        m_refusal = Refusal::NotOpen;
        return;
    }
    m_lock.emplace(DirectoryChannel, waitMs);
    if (!m_lock->held()) {
        // The reason is read from the lock, so this must come before the reset.
        m_refusal = m_lock->noLocks() ? Refusal::NoLocks : Refusal::Locked;
        m_lock.reset();
        return;
    }
    // A creation, duplication or deletion that a stopped copy left is settled before anything else is read.
    platform::JournalFolder::tellLater(SettleListChanges());
}

QString ArchiveListTurn::message() const
{
    const QString file = QDir::toNativeSeparators(failedPath());
    switch (m_refusal) {
    case Refusal::None:
        return {};
    case Refusal::Locked:
        return ArchiveListLockedMessage(file);
    case Refusal::NoLocks:
        return platform::noLocksMessage(failedPath());
    case Refusal::NotOpen:
        break;
    }
    return QStringLiteral("Impossibile aprire il file %1.\nL'operazione non è stata eseguita: verificare i "
                          "permessi del file.")
        .arg(file);
}

QString ArchiveListLockedMessage(const QString& path)
{
    return QStringLiteral("L'elenco degli schedari è in uso da un altro programma (file %1).\nL'operazione non è "
                          "stata eseguita: riprovare tra qualche istante.")
        .arg(path);
}

QString ClaimLostMessage(const QString& nnn)
{
    return QStringLiteral("Lo schedario %1 in preparazione è stato liberato da un'altra postazione prima del "
                          "termine (Verifica lista archivi).\nLo schedario non è stato creato: riprovare.")
        .arg(nnn);
}

QString SlotChangedMessage(const QString& nnn)
{
    return QStringLiteral("Lo schedario %1 è stato eliminato o sostituito da un'altra postazione dopo la sua "
                          "apertura.\nL'operazione non è stata eseguita e nulla è stato scritto: selezionare di "
                          "nuovo lo schedario.")
        .arg(nnn);
}

// An empty result means the work may go on. With `archive` given, the turn taken on the open
// archive stays with the caller after the return; without it, that turn ends here and only the
// check remains.
QString SlotRefusal(int n, std::optional<ArchiveTurn>* archive, bool freeRefused)
{
    const QString nnn = ArchiveNumber(n);
    bool read = false;
    const auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, n, &read);
    if (!read)
        return QStringLiteral("Impossibile leggere il file %1.\nL'operazione non è stata eseguita: verificare i "
                              "permessi del file.")
            .arg(QDir::toNativeSeparators(DirectoryPath(DirectoryFileName)));
    // A claimed slot is refused even when a free one is accepted.
    if ((freeRefused && !def.inUse()) || ClaimOf(def))
        return SlotChangedMessage(nnn);
    if (n != ArchiveNumberValue(CurrentArchive::instance().openNumber()) || !RecordChannels::isOpen(HeaderChannel))
        return {};
    std::optional<ArchiveTurn> local;
    std::optional<ArchiveTurn>& turn = archive ? *archive : local;
    turn.emplace();
    if (turn->open())
        return {};
    // A turn refused for a reason other than locking is told as a changed slot.
    const QString why = turn->refusal() == ArchiveTurn::Refusal::Locked || turn->refusal() == ArchiveTurn::Refusal::NoLocks
                            ? turn->message()
                            : SlotChangedMessage(nnn);
    turn.reset();
    return why;
}

namespace {

const QString MarkPrefix = QStringLiteral("*IN CORSO ");
const QString TimeFormat = QStringLiteral("yyyyMMddHHmmss");

// The claims this process has made and not yet finished or let go.
QSet<QString>& ownClaims()
{
    static QSet<QString> claims;
    return claims;
}

// Cut to 40 characters like the stored host text, so that a long name still compares equal in
// ClaimIsStale.
QString thisHost() { return QSysInfo::machineHostName().left(40); }

bool processRuns(qint64 pid)
{
    // kill() takes 0 and negative numbers as process groups, and a larger number would not fit
    // pid_t.
    if (pid <= 0 || pid > 0x7fffffff)
        return false;
    // Signal 0 only tests for existence; EPERM means that the process runs under another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

// After the prefix come the time, the process id and a serial: with "4711 3" after the time, pid
// becomes 4711 and the 3 stays only in `mark`. An unreadable time leaves `since` invalid, which
// ClaimIsStale takes as stale.
std::optional<SlotClaim> ClaimOf(const ArchiveDefinition& def)
{
    platform::FixedText<40> markText = def.Reserved1, hostText = def.Reserved2;
    markText.nulToBlank();
    hostText.nulToBlank();
    const QString mark = markText.trimmed();
    if (!mark.startsWith(MarkPrefix))
        return std::nullopt;
    SlotClaim c;
    c.mark = mark;
    c.host = hostText.trimmed();
    const QStringList words = mark.mid(MarkPrefix.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QDateTime local = QDateTime::fromString(words.value(0), TimeFormat);
    // The text names no zone and is parsed as local time; its digits were written in UTC, so they
    // are relabelled, not converted.
    if (local.isValid())
        c.since = QDateTime(local.date(), local.time(), Qt::UTC);
    c.pid = words.value(1).toLongLong();
    return c;
}

ArchiveDefinition ClaimedRecord(const ArchiveDefinition& def)
{
    // Tells apart claims made within the same second by this process.
    static int serial = 0;
    ArchiveDefinition r = def;
    // The mark must fit the 40 characters of the text, or the one read back would not match
    // ownClaims: 10 for the prefix, 14 for the time, 7 for a long pid and 2 blanks leave 7 for the
    // serial.
    const QString mark = MarkPrefix + QDateTime::currentDateTimeUtc().toString(TimeFormat) + QLatin1Char(' ') +
                         QString::number(qint64(::getpid())) + QLatin1Char(' ') + QString::number(++serial);
    r.Reserved1.set(mark);
    r.Reserved2.set(thisHost());
    ownClaims().insert(mark);
    return r;
}

ArchiveDefinition WithoutClaim(const ArchiveDefinition& def)
{
    ArchiveDefinition r = def;
    if (ClaimOf(r)) {
        r.Reserved1.blank();
        r.Reserved2.blank();
    }
    return r;
}

bool ClaimIsStale(const SlotClaim& claim, const QDateTime& nowUtc)
{
    // The limit of 86400 seconds holds both ways, so a claim dated 25 hours ahead by a wrong clock
    // is stale too.
    if (!claim.since.isValid() || claim.since.secsTo(nowUtc) > 24 * 3600 || claim.since.secsTo(nowUtc) < -24 * 3600)
        return true;
    if (claim.host != thisHost())
        return false;  // another computer's: only its age tells
    // This process plainly runs, so its pid proves nothing: a mark it does not remember was let go
    // or comes from an earlier process with the same pid.
    if (claim.pid == qint64(::getpid()))
        return !ownClaims().contains(claim.mark);
    return !processRuns(claim.pid);
}

std::optional<ArchiveDefinition> WriteClaim(int n, const ArchiveDefinition& def)
{
    const ArchiveDefinition claim = ClaimedRecord(def);
    if (!platform::putRecord(DirectoryChannel, n, claim)) {
        ownClaims().remove(ClaimOf(claim)->mark);
        return std::nullopt;
    }
    // The caller keeps this exact record, because HoldsClaim and DropClaim compare against it.
    return claim;
}

bool HoldsClaim(int n, const ArchiveDefinition& claim)
{
    bool read = false;
    const auto now = platform::getRecord<ArchiveDefinition>(DirectoryChannel, n, &read);
    // The whole record is compared, so a change outside the mark also counts as a lost claim.
    return read && std::memcmp(&now, &claim, sizeof claim) == 0;
}

bool DropClaim(int n, const ArchiveDefinition& claim, const ArchiveDefinition& freeRecord)
{
    // A slot that now holds something else is not written, which keeps another station's record
    // intact.
    const bool dropped = !HoldsClaim(n, claim) || platform::putRecord(DirectoryChannel, n, freeRecord);
    // Forgotten even when the write failed: a mark left in the file then counts as stale here and
    // does not block the slot.
    if (const auto c = ClaimOf(claim))
        ownClaims().remove(c->mark);
    return dropped;
}

// Changes only this process's memory; the directory record is not touched.
void ForgetClaim(const ArchiveDefinition& claim)
{
    if (const auto c = ClaimOf(claim))
        ownClaims().remove(c->mark);
}

}  // namespace store
