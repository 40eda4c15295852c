#include "SortIndex.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/Cp1252.h"
#include "platform/RecordChannels.h"
#include "platform/Strings.h"
#include "store/ArchiveDoor.h"
#include "store/ArchiveStore.h"
#include "store/CurrentArchive.h"
#include "store/StoreJournals.h"
#include "platform/Journal.h"

namespace cards {
namespace {

// The rank of each byte in the order of the code points of the characters: comparing ranks compares code
// points, and 256 distinct code points fit in a byte.
const std::array<unsigned char, 256>& ranks()
{
    static const std::array<unsigned char, 256> r = [] {
        std::array<unsigned char, 256> out{};
        for (int b = 0; b < 256; ++b) {
            const ushort cp = cp1252::toUnicode(static_cast<unsigned char>(b)).unicode();
            int below = 0;
            for (int o = 0; o < 256; ++o)
                below += cp1252::toUnicode(static_cast<unsigned char>(o)).unicode() < cp;
            out[b] = static_cast<unsigned char>(below);
        }
        return out;
    }();
    return r;
}

// Compares two runs of bytes by rank, the shorter one first when it is a prefix of the other.
int compareRanked(const char* a, int la, const char* b, int lb)
{
    const auto& r = ranks();
    const int n = std::min(la, lb);
    for (int i = 0; i < n; ++i) {
        const int d = int(r[static_cast<unsigned char>(a[i])]) - int(r[static_cast<unsigned char>(b[i])]);
        if (d != 0)
            return d;
    }
    return la - lb;
}

// The file on a channel, for a message: its path while open, else the current archive's file of that kind.
QString channelPath(int channel, const char* extension)
{
    const QString path = platform::RecordChannels::path(channel);
    if (!path.isEmpty())
        return path;
    return store::ArchiveFileName(store::CurrentArchive::instance().openNumber(), QLatin1String(extension));
}

IndexOutcome failure(int channel, const char* extension)
{
    IndexOutcome out;
    out.ok = false;
    out.failedPath = channelPath(channel, extension);
    return out;
}

bool sameEntry(const store::SortIndexRecord& a, const store::SortIndexRecord& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Writes the sorted entries over the entries as read (both for positions 1 to n), then the header with
// NeedsSort 0. Only the run of positions that changed is written, in one go. When that write fails part of
// the way, the entries as read go back over the run, so that the index on disk never holds an entry twice.
IndexOutcome storeSorted(const std::vector<store::SortIndexRecord>& asRead,
                         const std::vector<store::SortIndexRecord>& sorted, store::ArchiveHeader header)
{
    using platform::RecordChannels;
    size_t first = 0, end = sorted.size();
    while (first < end && sameEntry(asRead[first], sorted[first]))
        ++first;
    while (end > first && sameEntry(asRead[end - 1], sorted[end - 1]))
        --end;
    constexpr int length = int(sizeof(store::SortIndexRecord));
    const qint64 position = qint64(first) + 1, count = qint64(end - first);
    // The entries and the header as they are, kept in the archive's journal before they are written: a copy
    // stopped midway leaves an index that holds some entries twice, which the next turn of the archive puts
    // back (store::SettleArchiveChange). A failure here puts them back at once. The header alone is one write,
    // whole or not at all.
    std::unique_ptr<platform::Journal> journal;
    const QString nnn = store::CurrentArchive::instance().openNumber();
    if (!nnn.isEmpty() && first < end) {
        journal = store::BeginArchiveChange(nnn);
        // A journal that cannot be written (a full disk) refuses the sort before the index is touched.
        if (!journal || !journal->saveBefore(RecordChannels::path(store::SortIndexChannel), (position - 1) * length,
                                             count * length) ||
            !journal->saveBefore(RecordChannels::path(store::HeaderChannel), 0, sizeof header) || !journal->sync()) {
            if (journal)
                journal->finish();
            return failure(store::SortIndexChannel, ".srt");
        }
    }
    auto undone = [&](IndexOutcome out) {
        if (journal) {
            if (journal->undoImages())
                journal->finish();
            RecordChannels::dropBuffers();
        } else if (first < end) {
            RecordChannels::writeRange(store::SortIndexChannel, position, count, asRead.data() + first, length);
        }
        return out;
    };
    if (first < end &&
        !RecordChannels::writeRange(store::SortIndexChannel, position, count, sorted.data() + first, length))
        return undone(failure(store::SortIndexChannel, ".srt"));
    header.NeedsSort = 0;
    if (!platform::putRecord(store::HeaderChannel, 1, header))
        return undone(failure(store::HeaderChannel, ".tot"));
    if (journal) {
        // Whole on the disk before the journal goes.
        if (!RecordChannels::sync(store::SortIndexChannel))
            return undone(failure(store::SortIndexChannel, ".srt"));
        if (!RecordChannels::sync(store::HeaderChannel))
            return undone(failure(store::HeaderChannel, ".tot"));
        // A journal that stays would have the next turn put the index back: the sort is undone now and said.
        if (!journal->finish()) {
            IndexOutcome out;
            out.ok = false;
            out.failedPath = journal->path();
            return undone(out);
        }
    }
    return {};
}

void sortWithProgress(std::vector<store::SortIndexRecord>& entries, const Progress& progress)
{
    const int passes = SortPasses(int(entries.size()));
    ShellSortIndex(entries, [&](int pass) {
        if (progress)
            progress(pass, passes);
    });
}

int boundedCount(int cardCount) { return std::clamp(cardCount, 0, store::MaxCards); }

// The archive's turn taken for a sort (its lock, its files and its directory slot checked); an outcome that is
// not ok when it cannot go on.
IndexOutcome beginSort(std::optional<store::ArchiveTurn>& turn)
{
    using Refusal = store::ArchiveTurn::Refusal;
    turn.emplace();
    if (turn->open())
        return {};
    IndexOutcome out;
    out.ok = false;
    out.failedPath = turn->failedPath();
    out.noLocks = turn->refusal() == Refusal::NoLocks;
    out.locked = turn->refusal() == Refusal::Locked || turn->refusal() == Refusal::NotOpen || out.noLocks;
    out.fileGone = turn->refusal() == Refusal::FileGone;
    out.archiveGone = turn->refusal() == Refusal::ArchiveGone;
    return out;
}

}  // namespace

int CompareKeys(const Key& a, const Key& b) { return compareRanked(a.b, Key::width, b.b, Key::width); }

Key IndexKey(const platform::FixedText<60>& name)
{
    Key k;
    for (int i = 0; i < Key::width; ++i)
        k.b[i] = static_cast<char>(cp1252::upperByte(static_cast<unsigned char>(name.b[i])));
    return k;
}

int SortPasses(int n)
{
    int p = 0;
    while (n >= 2) {
        n /= 2;
        ++p;
    }
    return p;
}

void ShellSortIndex(std::vector<store::SortIndexRecord>& entries, const std::function<void(int)>& onPass)
{
    const int n = int(entries.size());
    const int passes = SortPasses(n);
    if (passes == 0)
        return;
    // The keys as ranks, so that a comparison is one memcmp; the sort moves positions of a permutation.
    const auto& r = ranks();
    std::vector<std::array<unsigned char, Key::width>> ranked(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < Key::width; ++c)
            ranked[size_t(i)][size_t(c)] = r[static_cast<unsigned char>(entries[size_t(i)].Key.b[c])];
    std::vector<int> at(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        at[size_t(i)] = i;
    auto greater = [&](int x, int y) {
        return std::memcmp(ranked[size_t(x)].data(), ranked[size_t(y)].data(), Key::width) > 0;
    };

    int gap = n;
    for (int pass = 1; pass <= passes; ++pass) {
        if (onPass)
            onPass(pass);
        gap /= 2;
        for (int j = 0; j + gap < n; ++j) {
            int i = j;  // positions from 0: the step at i compares i and i + gap
            while (greater(at[size_t(i)], at[size_t(i + gap)])) {
                std::swap(at[size_t(i)], at[size_t(i + gap)]);
                if (i + 1 > gap)
                    i -= gap;
                else
                    break;
            }
        }
    }
    std::vector<store::SortIndexRecord> sorted;
    sorted.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        sorted.push_back(entries[size_t(at[size_t(i)])]);
    entries.swap(sorted);
}

IndexOutcome SortIndexIfDirty(const Progress& progress)
{
    std::optional<store::ArchiveTurn> turn;
    if (IndexOutcome out = beginSort(turn); !out.ok)
        return out;
    bool ok = false;
    const auto header = platform::getRecord<store::ArchiveHeader>(store::HeaderChannel, 1, &ok);
    if (!ok)
        return failure(store::HeaderChannel, ".tot");
    const int n = boundedCount(header.CardCount);
    if (header.NeedsSort == 0 || n < 2)
        return {};
    const auto asRead = platform::getRecords<store::SortIndexRecord>(store::SortIndexChannel, 1, n, &ok);
    if (!ok)
        return failure(store::SortIndexChannel, ".srt");
    auto entries = asRead;
    sortWithProgress(entries, progress);
    return storeSorted(asRead, entries, header);
}

IndexOutcome RebuildIndex(const Progress& progress)
{
    std::optional<store::ArchiveTurn> turn;
    if (IndexOutcome out = beginSort(turn); !out.ok)
        return out;
    bool ok = false;
    const auto header = platform::getRecord<store::ArchiveHeader>(store::HeaderChannel, 1, &ok);
    if (!ok)
        return failure(store::HeaderChannel, ".tot");
    const int n = boundedCount(header.CardCount);
    if (n < 2)
        return {};
    // The index as it stands: written back over a rebuilt index that could not be written whole.
    const auto asRead = platform::getRecords<store::SortIndexRecord>(store::SortIndexChannel, 1, n, &ok);
    if (!ok)
        return failure(store::SortIndexChannel, ".srt");
    std::vector<store::SortIndexRecord> entries(static_cast<size_t>(n));
    // The card file in slices, so that the progress moves while it is read, each read into the same room (no
    // room made and cleared anew for each): of each card only its name is looked at.
    constexpr int Slice = 512;
    constexpr int CardBytes = int(sizeof(store::CardRecord));
    static_assert(offsetof(store::CardRecord, Field) == 0);
    const std::unique_ptr<char[]> slice(new char[size_t(Slice) * CardBytes]);
    for (int first = 1; first <= n; first += Slice) {
        const int count = std::min(Slice, n - first + 1);
        if (!platform::RecordChannels::readRange(store::CardChannel, first, count, slice.get(), CardBytes))
            return failure(store::CardChannel, ".dat");
        for (int k = 0; k < count; ++k) {
            platform::FixedText<60> name;
            std::memcpy(name.b, slice.get() + size_t(k) * CardBytes, sizeof name.b);
            store::SortIndexRecord& e = entries[size_t(first - 1 + k)];
            e.Key = IndexKey(name);
            e.RecordNumber = std::int16_t(first + k);
        }
        if (progress)
            progress(first + count - 1, n);
    }
    sortWithProgress(entries, progress);
    return storeSorted(asRead, entries, header);
}

int FindByName(QStringView typed, int cardCount)
{
    const int n = boundedCount(cardCount);
    if (n < 1)
        return 0;
    const QByteArray t = cp1252::encode(cp1252::upper(platform::trimBlanks(typed)));
    int lo = 1, hi = n + 1, previous = 0;
    for (;;) {
        const int mid = lo + (hi - lo) / 2;
        const bool last = mid == previous;
        const auto entry = platform::getRecord<store::SortIndexRecord>(store::SortIndexChannel, mid);
        previous = mid;
        const Key s = IndexKey(entry.Key);
        const int len = std::min<int>(int(t.size()), Key::width);
        const int d = compareRanked(s.b, len, t.constData(), int(t.size()));
        if (d == 0)
            return mid;
        if (d > 0)
            hi = mid;
        else
            lo = mid;
        if (last)
            return 0;
    }
}

int FindFreeSlot(int cardCount)
{
    const int n = boundedCount(cardCount);
    const auto entries = platform::getRecords<store::SortIndexRecord>(store::SortIndexChannel, 1, n);
    for (int p = 0; p < int(entries.size()); ++p)
        if (static_cast<unsigned char>(entries[size_t(p)].Key.b[0]) == DeletedMarker)
            return p + 1;
    return 0;
}

}  // namespace cards
