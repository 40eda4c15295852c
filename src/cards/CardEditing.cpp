#include "CardEditing.h"

#include <algorithm>
#include <cstring>

#include "SortIndex.h"
#include "platform/RecordChannels.h"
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
    if (!readHeader(out))
        return out;
    const int n = std::clamp<int>(out.header.CardCount, 0, store::MaxCards);
    int p = 0;
    int r = 0;
    if (resume.position >= 1 && resume.position <= n && resume.record >= 1 && resume.record <= n) {
        p = resume.position;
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
            if (present.Deleted != 1)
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
                       bool nameChanged)
{
    EditOutcome out;
    out.writesKey = nameChanged;
    // The header is read before anything is written, so that a header that cannot be read stops it all.
    if (nameChanged && !readHeader(out))
        return out;
    if (!put(out, store::CardChannel, record, card) || !put(out, store::CardExtraChannel, record, extra))
        return out;
    if (nameChanged && put(out, store::SortIndexChannel, position, entry(IndexKey(card.Field[0]), record)))
        markUnsorted(out);
    return out;
}

EditOutcome DeleteCard(int record, int position, store::CardRecord& card)
{
    EditOutcome out;
    if (!readHeader(out))
        return out;
    card.Deleted = 1;
    MarkDeleted(card.Field[0]);
    if (put(out, store::CardChannel, record, card) &&
        put(out, store::SortIndexChannel, position, entry(card.Field[0], record)))
        markUnsorted(out);
    return out;
}

EditOutcome RecoverCard(int record, int position, store::CardRecord& card)
{
    EditOutcome out;
    if (!readHeader(out))
        return out;
    card.Deleted = 0;
    UnmarkDeleted(card.Field[0]);
    if (put(out, store::CardChannel, record, card) &&
        put(out, store::SortIndexChannel, position, entry(IndexKey(card.Field[0]), record)))
        markUnsorted(out);
    return out;
}

}  // namespace cards
