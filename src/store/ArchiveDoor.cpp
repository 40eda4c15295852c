/*
 * Each ArchiveTurn runs its checks in a fixed order in the constructor, and the first that fails
 * ends in refuse(), which records the reason and the file and lets the lock go. The lock is taken
 * before the files, the slot and the header are looked at, so that what they show still holds when
 * the caller writes. A turn that passes keeps the lock until it is destroyed. message() words the
 * recorded reason, sharing three of its texts with writers that hold no turn.
 */
#include "ArchiveDoor.h"

#include <QDir>

#include <cstring>

#include "ArchiveStore.h"
#include "platform/LockFiles.h"
#include "StoreJournals.h"

using platform::RecordChannels;

namespace store {
namespace {

// The default stands for the header channel. The directory channel must not come here, as it would
// get ".tot" too; refuse() handles it before calling.
const char* extensionOf(int channel)
{
    switch (channel) {
    case CardChannel:
        return ".dat";
    case CardExtraChannel:
        return ".dte";
    case SortIndexChannel:
        return ".srt";
    default:
        return ".tot";
    }
}

}  // namespace

ArchiveTurn::ArchiveTurn(int waitMs)
{
    // The lock is taken on the header's channel, so nothing can be locked until that channel is
    // open.
    if (!RecordChannels::isOpen(HeaderChannel)) {
        refuse(Refusal::NotOpen, HeaderChannel);
        return;
    }
    m_lock.emplace(HeaderChannel, waitMs);
    if (!m_lock->held()) {
        // Both cases leave the lock not held, but only Locked is worth another try by the user.
        refuse(m_lock->noLocks() ? Refusal::NoLocks : Refusal::Locked, HeaderChannel);
        return;
    }
    // Only Replaced and Missing refuse the turn; any other state passes. The first channel that
    // fails is the one reported.
    for (int channel : {HeaderChannel, CardChannel, CardExtraChannel, SortIndexChannel}) {
        const auto state = RecordChannels::fileState(channel);
        if (state == RecordChannels::FileState::Replaced || state == RecordChannels::FileState::Missing) {
            refuse(Refusal::FileGone, channel);
            return;
        }
    }
    // A change in place that a stopped copy left half made (a sort of the index) is put back first.
    const QString nnn = CurrentArchive::instance().openNumber();
    // This comes after the file check, so the change is put back in the archive's present files,
    // and before the header is read, so m_header holds what stands afterwards.
    if (SettleArchiveChange(nnn))
        platform::JournalFolder::tellLater({ArchiveChangeUndoneNotice(nnn)});
    // The slot is checked only for an archive opened as the current one, from the directory. A deletion leaves
    // the blank record there; a number damaged by hand (which the directory check mends) is no deletion.
    const int n = ArchiveNumberValue(CurrentArchive::instance().openNumber());
    // With no open number of 1 or more, or with the directory closed, this check is skipped and
    // the turn can still open.
    if (n >= 1 && RecordChannels::isOpen(DirectoryChannel)) {
        bool read = false;
        auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, n, &read);
        def.nulToBlank();
        const ArchiveDefinition blank = ArchiveDefinition::blank();
        // The whole record is compared, after its NUL bytes became blanks, so a slot of NUL bytes
        // counts as deleted while one with a damaged number but a name left does not. A slot that
        // cannot be read is refused in the same way.
        if (!read || std::memcmp(&def, &blank, sizeof def) == 0) {
            refuse(Refusal::ArchiveGone, DirectoryChannel);
            return;
        }
    }
    bool read = false;
    m_header = platform::getRecord<ArchiveHeader>(HeaderChannel, 1, &read);
    if (!read) {
        // A failed read may have left something in m_header, and header() promises zero for a turn
        // that is not open.
        m_header = ArchiveHeader::zero();
        refuse(Refusal::HeaderUnreadable, HeaderChannel);
    }
}

bool ArchiveTurn::refuse(Refusal why, int channel)
{
    m_refusal = why;
    m_failedChannel = channel;
    m_failedPath = RecordChannels::path(channel);
    // A channel with no path of its own, such as a header that was not open, gets its path built
    // from the archive number: the open number first, otherwise the current one.
    if (m_failedPath.isEmpty()) {
        const CurrentArchive& current = CurrentArchive::instance();
        const QString nnn = current.openNumber().isEmpty() ? current.number() : current.openNumber();
        m_failedPath = channel == DirectoryChannel ? DirectoryPath(DirectoryFileName)
                                                   : ArchiveFileName(nnn, QLatin1String(extensionOf(channel)));
    }
    m_lock.reset();  // nothing is written: the others need not wait
    return false;
}

QString ArchiveTurn::message() const
{
    const QString file = QDir::toNativeSeparators(m_failedPath);
    switch (m_refusal) {
    case Refusal::None:
        return {};
    case Refusal::Locked:
        return ArchiveLockedMessage(file);
    case Refusal::NoLocks:
        return platform::noLocksMessage(m_failedPath);
    case Refusal::FileGone:
        return FileGoneMessage(file);
    case Refusal::ArchiveGone:
        return ArchiveGoneMessage(CurrentArchive::instance().openNumber());
    case Refusal::NotOpen:
    case Refusal::HeaderUnreadable:
        break;
    }
    return QStringLiteral("Impossibile leggere il file %1.\nL'operazione non è stata eseguita: verificare i "
                          "permessi del file.")
        .arg(file);
}

QString FileGoneMessage(const QString& path)
{
    return QStringLiteral("Il file %1 è stato eliminato o sostituito da un altro programma dopo l'apertura dello "
                          "schedario.\nL'operazione non è stata eseguita e nulla è stato scritto: selezionare di "
                          "nuovo lo schedario per lavorare sui suoi file attuali.")
        .arg(path);
}

QString ArchiveLockedMessage(const QString& path)
{
    return QStringLiteral("Lo schedario è in uso da un altro programma (file %1).\nL'operazione non è stata "
                          "eseguita: riprovare tra qualche istante.")
        .arg(path);
}

QString ArchiveGoneMessage(const QString& nnn)
{
    return QStringLiteral("Lo schedario %1 è stato eliminato da un'altra postazione dopo la sua apertura.\nL'operazione non è stata eseguita e nulla è stato scritto: selezionare di nuovo "
                          "lo schedario.")
        .arg(nnn);
}

}  // namespace store
