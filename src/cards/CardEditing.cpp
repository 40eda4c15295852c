#include "CardEditing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <optional>

#include "SortIndex.h"
#include "platform/RecordChannels.h"
#include "store/ArchiveDoor.h"
#include "store/ArchiveStore.h"
#include "store/CurrentArchive.h"

using platform::RecordChannels;

namespace cards {
namespace {

// The file open on the channel; the current archive's file of that kind when the channel is closed.
QString fileOf(int channel, const char* extension)
{
    const QString path = RecordChannels::path(channel);
    if (!path.isEmpty())
        return path;
    return store::ArchiveFileName(store::CurrentArchive::instance().number(), QLatin1String(extension));
}

const char* extensionOf(int channel)
{
    switch (channel) {
    case store::CardChannel:
        return ".dat";
    case store::CardExtraChannel:
        return ".dte";
    case store::SortIndexChannel:
        return ".srt";
    default:
        return ".tot";
    }
}

// Removes the notes document of record r of the archive open on the header channel; false (the outcome says
// which file) when one is left.
template <typename Outcome>
bool removeNotesDocument(Outcome& out, int r)
{
    const QString base = QFileInfo(RecordChannels::path(store::HeaderChannel)).completeBaseName();  // brvNNN
    if (base.size() < 4)
        return true;
    QString path;
    if (store::RemoveCardNotes(r, base.mid(3), &path))
        return true;
    out.ok = false;
    out.failedChannel = 0;
    out.failedPath = path;
    return false;
}

template <typename Outcome>
bool failed(Outcome& out, int channel, bool reading)
{
    out.ok = false;
    out.readFailed = reading;
    out.failedChannel = channel;
    out.failedPath = fileOf(channel, extensionOf(channel));
    return false;
}

template <typename Outcome, typename R>
bool put(Outcome& out, int channel, int n, const R& record)
{
    if (!platform::putRecord(channel, n, record))
        return failed(out, channel, false);
    out.changedPaths << fileOf(channel, extensionOf(channel));
    return true;
}

template <typename Outcome>
bool readHeader(Outcome& out)
{
    bool ok = false;
    out.header = platform::getRecord<store::ArchiveHeader>(store::HeaderChannel, 1, &ok);
    out.headerRead = ok;
    return ok || failed(out, store::HeaderChannel, true);
}

template <typename Outcome>
bool markUnsorted(Outcome& out)
{
    store::ArchiveHeader h = out.header;
    h.NeedsSort = 1;
    if (!put(out, store::HeaderChannel, 1, h))
        return false;
    out.header = h;
    return true;
}

// The start of every command: the archive's turn taken (held by `turn` until the command ends), which checks
// the archive's files and its directory slot and reads the header under the lock.
template <typename Outcome>
bool begin(Outcome& out, std::optional<store::ArchiveTurn>& turn)
{
    using Refusal = store::ArchiveTurn::Refusal;
    turn.emplace();
    switch (turn->refusal()) {
    case Refusal::None:
        out.header = turn->header();
        out.headerRead = true;
        return true;
    case Refusal::NotOpen:
    case Refusal::HeaderUnreadable:
        return failed(out, store::HeaderChannel, true);  // a header that cannot be read stops it all
    case Refusal::Locked:
        out.locked = true;
        break;
    case Refusal::NoLocks:
        out.locked = out.noLocks = true;
        break;
    case Refusal::FileGone:
        out.fileGone = true;
        break;
    case Refusal::ArchiveGone:
        out.archiveGone = true;
        break;
    }
    out.ok = false;
    out.failedChannel = turn->failedChannel();
    out.failedPath = turn->failedPath();
    return false;
}

// Whether the card's records on disk are still those the window showed; when not, the outcome says so and
// nothing is to be written.
template <typename Outcome>
bool unchanged(Outcome& out, const ShownCard* shown, const store::CardRecord& present, bool withExtra)
{
    if (!shown)
        return true;
    bool same = std::memcmp(&present, &shown->card, sizeof present) == 0;
    if (same && withExtra) {
        bool ok = false;
        const auto extra = platform::getRecord<store::CardExtraRecord>(store::CardExtraChannel, out.record, &ok);
        if (!ok)
            return failed(out, store::CardExtraChannel, true);
        same = std::memcmp(&extra, &shown->extra, sizeof extra) == 0;
    }
    if (same)
        return true;
    out.changedUnderneath = true;
    return failed(out, store::CardChannel, false);
}

// The index position 1 to n whose entry names the record: `hint` when it still does, else the first that
// does; 0 when none does, -1 when the index cannot be read.
int positionOf(int record, int hint, int n)
{
    if (hint >= 1 && hint <= n) {
        bool ok = false;
        const auto e = platform::getRecord<store::SortIndexRecord>(store::SortIndexChannel, hint, &ok);
        if (ok && e.RecordNumber == record)
            return hint;
    }
    bool ok = false;
    const auto entries = platform::getRecords<store::SortIndexRecord>(store::SortIndexChannel, 1, n, &ok);
    if (!ok)
        return -1;
    for (int p = 0; p < int(entries.size()); ++p)
        if (entries[size_t(p)].RecordNumber == record)
            return p + 1;
    return 0;
}

// The card's record and its index position as they stand under the lock; false (the outcome says why) when
// the record is not one of the archive's cards or no entry names it.
template <typename Outcome>
bool locate(Outcome& out, int record, int hint)
{
    const int n = std::clamp<int>(out.header.CardCount, 0, store::MaxCards);
    out.record = record;
    out.position = record >= 1 && record <= n ? positionOf(record, hint, n) : 0;
    if (out.position > 0)
        return true;
    if (out.position < 0) {
        out.position = 0;
        return failed(out, store::SortIndexChannel, true);
    }
    out.notInIndex = true;
    return failed(out, store::SortIndexChannel, false);
}

store::SortIndexRecord entry(const Key& key, int record)
{
    store::SortIndexRecord e;
    e.Key = key;
    e.RecordNumber = std::int16_t(record);
    return e;
}

}  // namespace

void MarkDeleted(platform::FixedText<60>& name)
{
    std::memmove(name.b + 1, name.b, sizeof name.b - 1);
    name.b[0] = static_cast<char>(DeletedMarker);
}

void UnmarkDeleted(platform::FixedText<60>& name)
{
    if (static_cast<unsigned char>(name.b[0]) != DeletedMarker)
        return;
    std::memmove(name.b, name.b + 1, sizeof name.b - 1);
    name.b[sizeof name.b - 1] = ' ';
}

InsertOutcome InsertCard(store::CardRecord& card, const store::CardExtraRecord& extra, ReusedSlot resume)
{
    InsertOutcome out;
    std::optional<store::ArchiveTurn> turn;
    if (!begin(out, turn))
        return out;
    const int n = std::clamp<int>(out.header.CardCount, 0, store::MaxCards);
    int p = 0;
    int r = 0;
    const int resumed = resume.record >= 1 && resume.record <= n ? positionOf(resume.record, resume.position, n) : 0;
    if (resumed > 0) {
        p = resumed;
        r = resume.record;
    } else if ((p = FindFreeSlot(n)) > 0) {
        bool ok = false;
        const auto reused = platform::getRecord<store::SortIndexRecord>(store::SortIndexChannel, p, &ok);
        if (!ok) {
            failed(out, store::SortIndexChannel, true);
            return out;
        }
        r = reused.RecordNumber;
        if (r < 1 || r > n) {
            p = 0;  // a damaged entry names no record of the archive: it is not reused
        } else {
            // Only a card that its own file says is deleted is written over: a key left marked by a write
            // that stopped part of the way may stand over a live card.
            const auto present = platform::getRecord<store::CardRecord>(store::CardChannel, r, &ok);
            if (!ok) {
                failed(out, store::CardChannel, true);
                return out;
            }
            if (!present.isDeleted())
                p = 0;
        }
    }
    const bool append = p == 0;
    if (append) {
        if (n >= store::MaxCards) {
            out.ok = false;
            out.full = true;
            return out;
        }
        p = r = n + 1;
    }
    out.position = p;
    out.record = r;
    card.Deleted = 0;
    // The card that held the record can no longer be recovered, and a record past the count holds no card:
    // a notes document of that record (the deleted card's, or one an older archive or a restore left) goes
    // before the new card is written, so that the new card never shows it, wherever the insert stops.
    if (!removeNotesDocument(out, r))
        return out;
    if (!put(out, store::CardChannel, r, card) || !put(out, store::CardExtraChannel, r, extra) ||
        !put(out, store::SortIndexChannel, p, entry(IndexKey(card.Field[0]), r))) {
        if (append)
            out.changedPaths.clear();  // past the card count: no card of the archive changed
        return out;
    }
    store::ArchiveHeader h = out.header;
    if (r > n)
        h.CardCount = std::int16_t(r);
    h.NeedsSort = 1;
    if (!put(out, store::HeaderChannel, 1, h)) {
        if (append)
            out.changedPaths.clear();
        return out;
    }
    out.header = h;
    return out;
}

EditOutcome ModifyCard(int record, int position, const store::CardRecord& card, const store::CardExtraRecord& extra,
                       bool nameChanged, const ShownCard* shown)
{
    EditOutcome out;
    out.writesKey = nameChanged;
    std::optional<store::ArchiveTurn> turn;
    // Everything is read before anything is written, so that a file that cannot be read stops it all.
    if (!begin(out, turn) || !locate(out, record, position))
        return out;
    bool ok = false;
    const auto present = platform::getRecord<store::CardRecord>(store::CardChannel, record, &ok);
    if (!ok) {
        failed(out, store::CardChannel, true);
        return out;
    }
    if (!unchanged(out, shown, present, true))
        return out;
    const auto presentExtra = platform::getRecord<store::CardExtraRecord>(store::CardExtraChannel, record, &ok);
    // The entry follows the card written: also when another copy renamed or deleted the card meanwhile.
    const Key key = IndexKey(card.Field[0]);
    const bool writeKey = nameChanged || present.isDeleted() || CompareKeys(IndexKey(present.Field[0]), key) != 0;
    out.writesKey = writeKey;
    if (!put(out, store::CardChannel, record, card) || !put(out, store::CardExtraChannel, record, extra))
        return out;
    // Whoever keeps the card as it read it follows this copy's own change (the card window's change is no other
    // copy's).
    emit CardWrites::instance().modified(record, ShownCard{present, ok ? presentExtra : store::CardExtraRecord{}},
                                         ShownCard{card, extra});
    if (writeKey && put(out, store::SortIndexChannel, out.position, entry(key, record)))
        markUnsorted(out);
    return out;
}

CardWrites& CardWrites::instance()
{
    static CardWrites writes;
    return writes;
}

namespace {

// The card as the card file holds it now, for a change of its deleted state; false when it cannot be read.
template <typename Outcome>
bool readPresent(Outcome& out, int record, store::CardRecord& card)
{
    bool ok = false;
    const auto present = platform::getRecord<store::CardRecord>(store::CardChannel, record, &ok);
    if (!ok)
        return failed(out, store::CardChannel, true);
    card = present;
    return true;
}

// Writes the key of a card whose record is already as it should be, when its entry does not hold it yet (for
// a deleted card, when its entry holds no deleted key: the upper-cased marker a rebuild leaves stays).
void settleKey(EditOutcome& out, const Key& key, bool deleted)
{
    bool ok = false;
    const auto e = platform::getRecord<store::SortIndexRecord>(store::SortIndexChannel, out.position, &ok);
    if (!ok) {
        failed(out, store::SortIndexChannel, true);
        return;
    }
    const auto head = static_cast<unsigned char>(e.Key.b[0]);
    if (std::memcmp(e.Key.b, key.b, sizeof key.b) == 0 || (deleted && (head == DeletedMarker || head == 0x9F)))
        return;
    if (put(out, store::SortIndexChannel, out.position, entry(key, out.record)))
        markUnsorted(out);
}

}  // namespace

EditOutcome DeleteCard(int record, int position, store::CardRecord& card, const ShownCard* shown)
{
    EditOutcome out;
    std::optional<store::ArchiveTurn> turn;
    store::CardRecord present;
    if (!begin(out, turn) || !locate(out, record, position) || !readPresent(out, record, present) ||
        !unchanged(out, shown, present, false))
        return out;
    if (present.isDeleted()) {
        // Deleted already by another copy: its key only is put right.
        card = present;
        if (static_cast<unsigned char>(card.Field[0].b[0]) == DeletedMarker)
            settleKey(out, card.Field[0], true);
        return out;
    }
    present.Deleted = 1;
    MarkDeleted(present.Field[0]);
    if (put(out, store::CardChannel, record, present)) {
        card = present;
        if (put(out, store::SortIndexChannel, out.position, entry(present.Field[0], record)))
            markUnsorted(out);
    }
    return out;
}

EditOutcome RecoverCard(int record, int position, store::CardRecord& card, const ShownCard* shown)
{
    EditOutcome out;
    std::optional<store::ArchiveTurn> turn;
    store::CardRecord present;
    if (!begin(out, turn) || !locate(out, record, position) || !readPresent(out, record, present) ||
        !unchanged(out, shown, present, false))
        return out;
    if (!present.isDeleted()) {
        // Recovered already by another copy: its key only is put right.
        card = present;
        settleKey(out, IndexKey(card.Field[0]), false);
        return out;
    }
    present.Deleted = 0;
    UnmarkDeleted(present.Field[0]);
    if (put(out, store::CardChannel, record, present)) {
        card = present;
        if (put(out, store::SortIndexChannel, out.position, entry(IndexKey(present.Field[0]), record)))
            markUnsorted(out);
    }
    return out;
}

}  // namespace cards
