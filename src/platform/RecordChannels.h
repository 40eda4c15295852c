#pragma once
// Record files on fixed channel numbers. A record file is opened on a channel with its record length and
// stays open until the channel is closed; record n (from 1) is read and written whole at byte (n-1) x length.
// Reads are plain reads of the file (pread), made when they are asked for, never past the file's current end:
// the bytes past it read as zeros, also when another program has cut the file short meanwhile. A run of reads
// that follow one another through a file (a scan) is served from a buffer of whole blocks, which every channel
// open on the same file shares; a block serves only for a moment after it was read, the layer's own writes go
// into it, and dropBuffers() makes the next reads go to the files. Nothing is mapped into memory and no
// signal is handled. A write goes to the file at once, and later reads see exactly the bytes the operating
// system accepted. A scan of every record, one getRecord at a time, costs about one read of the file.
//
// Data folders may be shared by several computers: a file may be cut short, extended or replaced by another
// program at any moment. fileState() tells whether the path of a channel still names the file it has open,
// and RecordLock holds the turn on a channel's file (its lock file and an advisory lock) while a change of
// several files is made.
#include <QString>

#include "FixedRecord.h"

#include <algorithm>
#include <vector>

#include <sys/types.h>

namespace platform {

class RecordChannels {
public:
    static constexpr int MaxChannel = 255;

    // Opens (shared) the file on the channel, creating it empty when missing; a channel that is open is
    // closed first. False when the file cannot be opened: the channel then stays closed.
    static bool open(int channel, const QString& path, int recordLength);
    static void close(int channel);
    static void closeAll();
    static bool isOpen(int channel);
    static QString path(int channel);
    static int recordLength(int channel);
    // Number of whole records the file holds.
    static qint64 recordCount(int channel);

    // Reads record n into buf. A record past the end of the file comes back as zero bytes and is no error;
    // a failed read (closed channel, n below 1, wrong length, I/O error) fills buf with zeros and gives false.
    static bool read(int channel, qint64 n, void* buf, int length);
    // Writes record n, extending the file with zeros when needed; the bytes reach the operating system at
    // once. False (and nothing written) when the channel is closed, n is below 1 or the write fails.
    static bool write(int channel, qint64 n, const void* buf, int length);

    // Reads `count` records from record `first` on into buf (count x length bytes), as read() does record by
    // record: records past the end come back as zero bytes; a failed read zeroes buf and gives false.
    static bool readRange(int channel, qint64 first, qint64 count, void* buf, int length);
    // Writes `count` records from record `first` on in one go, as write() does record by record.
    static bool writeRange(int channel, qint64 first, qint64 count, const void* buf, int length);

    // Makes what was written on the channel durable (fdatasync): before a change's journal goes.
    static bool sync(int channel);
    // The file's length in bytes (-1 when the channel is closed), and the file cut back to `bytes` when it is
    // longer (the records a failed change wrote past the end it had).
    static qint64 size(int channel);
    static bool cutBack(int channel, qint64 bytes);

    // Drops what the buffers hold: the next read of every channel goes to its file.
    static void dropBuffers();

    // Whether the channel's path still names the file the channel has open.
    enum class FileState {
        Same,      // the path names the open file
        Replaced,  // the path names another file now (one renamed over it, a restored copy)
        Missing,   // the file was deleted, or its folder cannot be reached
        Closed,    // the channel is not open
    };
    static FileState fileState(int channel);
};

// Takes (F_WRLCK, F_RDLCK) or releases (F_UNLCK) an advisory lock of this open file on the bytes
// [start, start + length) (length 0: to the file's end and beyond), without waiting: 0, or the error. An
// open-file-description lock where the system has them, else the process's own.
int rangeLock(int fd, short type, off_t start, off_t length);

// The turn on the file open on a channel, exclusive, held from construction to destruction. It is made of two
// locks, taken in this order:
//   - the file's lock file (LockFile: ".NAME.lck" beside it, made with an exclusive creation), which every copy
//     of the program on any computer meets, also where the file system refuses advisory locks;
//   - an exclusive advisory lock on the file (an open-file-description lock, F_OFD_SETLK), which locks out every
//     other open of the file, in this process and in others, on this computer or, through the file system's lock
//     service, on another one.
// Each is taken where it can be had: a folder where no file can be made holds the advisory lock alone, a file
// system that refuses advisory locks (ENOLCK, EINVAL ... on a share without a lock service) the lock file alone.
// Where neither can be had there is no turn (`noLocks()`): nothing may be written. Taking it waits while another
// holds either, up to `waitMs`; a lock still held after that refuses the turn. Locks taken again on the same
// channel while one is held nest: only the outermost takes and releases the file's locks. Taking it drops the
// buffers (dropBuffers()), so that what is read under it is what the files hold.
//
// Waiting is fair: the advisory lock covers the bytes of the file up to 2^62 (not the whole file), and a copy
// that waits for the turn (a RecordLock or a RecordSnapshot) holds meanwhile a shared lock on the byte just past
// them, and makes the waiting mark beside the file (".NAME.wait"). A writer that comes back for the lock soon
// after it let go of it (the next batch of an import) first lets the copies that wait have their turn: an
// insert beside a long import waits about one batch, not the import.
class RecordLock {
public:
    explicit RecordLock(int channel, int waitMs = 15000);
    ~RecordLock();
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;
    // False when another held the turn for longer than the wait, when neither lock can be had (`noLocks()`),
    // or when the channel is closed.
    bool held() const { return m_held; }
    // Not held because the folder allows neither an advisory lock nor a lock file (see noLocksMessage()).
    bool noLocks() const { return m_noLocks; }

private:
    int m_channel;
    bool m_held = false;
    bool m_noLocks = false;
};

// A read of many records for one operation (a list, a report, the labels, an export, the agenda's month):
// the records it needs read in large blocks, never one system call per record, all under the turn of one file
// (the archive's header file, the agenda file), so that it sees one consistent state while another copy
// writes: a writer's RecordLock waits until the reads are done. What was read serves this object alone and
// goes with it; nothing is kept for a later operation.
//
// The turn is a reader's: the file's lock file (as RecordLock's: readers of two copies take turns, as a
// copy whose file system refuses advisory locks has no shared lock to offer) and a shared advisory lock. It is
// taken (waiting up to `waitMs` while another holds the turn) at construction and released by release() or the
// destructor; a channel that already holds this process's RecordLock is read under that lock. Where no lock
// can be had, or another holds on past the wait, the reads go on without it (`locked()` false).
class RecordSnapshot {
public:
    static constexpr size_t BlockBytes = 256 * 1024;  // the size of one read of a scan

    // lockChannel: the channel whose file's shared lock is held; -1 for none.
    explicit RecordSnapshot(int lockChannel = -1, int waitMs = 15000);
    ~RecordSnapshot();
    RecordSnapshot(const RecordSnapshot&) = delete;
    RecordSnapshot& operator=(const RecordSnapshot&) = delete;

    // Releases the lock; what was loaded stays readable.
    void release();
    // Whether the shared lock is held (or another lock of this process covers the file).
    bool locked() const { return m_locked; }

    // Loads records first to first + count - 1 of the channel's file in one read; records past the end of
    // the file read as zeros. False when the channel is closed or the read failed.
    bool loadRange(int channel, qint64 first, qint64 count);
    // Loads the records named (in any order, repeats allowed): the spans of the file that hold them, records
    // close to one another read together. Numbers below 1 are passed over.
    bool loadRecords(int channel, std::vector<qint64> records);
    template <typename Numbers>
    bool loadRecords(int channel, const Numbers& numbers)
    {
        return loadRecords(channel, std::vector<qint64>(std::begin(numbers), std::end(numbers)));
    }

    // Record n of the channel from what was loaded; one that was not loaded is read from the file. As
    // RecordChannels::read: past the end zeros, a failed read zeros and false.
    bool read(int channel, qint64 n, void* buf, int length) const;
    template <FixedRecord R>
    R get(int channel, qint64 n, bool* ok = nullptr) const
    {
        R r;
        const bool done = read(channel, n, &r, int(sizeof(R)));
        if (ok)
            *ok = done;
        return r;
    }
    // Records first to first + count - 1 read in one go into a vector (past the end: zeros); not kept.
    template <FixedRecord R>
    std::vector<R> range(int channel, qint64 first, qint64 count, bool* ok = nullptr) const
    {
        std::vector<R> out(size_t(count > 0 ? count : 0));
        const bool done = readBlock(channel, first, qint64(out.size()), out.data(), int(sizeof(R)));
        if (ok)
            *ok = done;
        return out;
    }

    // Records first to first + count - 1 read in one go into `out` (past the end: zeros); not kept.
    template <FixedRecord R>
    bool readInto(int channel, qint64 first, qint64 count, R* out) const
    {
        return readBlock(channel, first, count, out, int(sizeof(R)));
    }

    // Reads records first to first + count - 1 in blocks of about BlockBytes through one buffer and hands
    // each to visit(n, record) in record order; the record is valid during the call only. Records past the
    // end of the file are not visited (one cut short by it is, with zeros for its missing bytes). False when a read failed (the records of that block are not visited).
    template <FixedRecord R, typename Visit>
    bool scan(int channel, qint64 first, qint64 count, Visit&& visit) const
    {
        if (count <= 0)
            return true;
        const qint64 last = std::min(first + count - 1, recordsHeld(channel));
        const qint64 per = std::max<qint64>(1, qint64(BlockBytes / sizeof(R)));
        std::vector<R> block(size_t(std::min(per, std::max<qint64>(last - first + 1, 0))));
        bool all = true;
        for (qint64 from = std::max<qint64>(first, 1); from <= last; from += per) {
            const qint64 take = std::min(per, last - from + 1);
            if (!readBlock(channel, from, take, block.data(), int(sizeof(R)))) {
                all = false;
                continue;
            }
            for (qint64 i = 0; i < take; ++i)
                visit(from + i, block[size_t(i)]);
        }
        return all;
    }

    // The records the channel's file holds, a last one cut short by its end included.
    static qint64 recordsHeld(int channel);

private:
    // One read of `count` records from `first` on, straight from the file.
    static bool readBlock(int channel, qint64 first, qint64 count, void* buf, int length);

    struct Span {
        int channel;
        qint64 first;
        qint64 count;
        int length;
        std::vector<char> bytes;
    };
    std::vector<Span> m_spans;  // in the order of (channel, first)
    int m_lockChannel = -1;
    bool m_locked = false;
};

template <FixedRecord R>
R getRecord(int channel, qint64 n, bool* ok = nullptr)
{
    R r;
    const bool done = RecordChannels::read(channel, n, &r, int(sizeof(R)));
    if (ok)
        *ok = done;
    return r;
}

template <FixedRecord R>
bool putRecord(int channel, qint64 n, const R& r)
{
    return RecordChannels::write(channel, n, &r, int(sizeof(R)));
}

template <FixedRecord R>
std::vector<R> getRecords(int channel, qint64 first, qint64 count, bool* ok = nullptr)
{
    std::vector<R> out(size_t(count > 0 ? count : 0));
    const bool done = RecordChannels::readRange(channel, first, qint64(out.size()), out.data(), int(sizeof(R)));
    if (ok)
        *ok = done;
    return out;
}

template <FixedRecord R>
bool putRecords(int channel, qint64 first, const std::vector<R>& records)
{
    return RecordChannels::writeRange(channel, first, qint64(records.size()), records.data(), int(sizeof(R)));
}

// Tells the user that a record could not be written into the file (one that could only be opened for
// reading, a full disk ...).
void reportRecordWriteFailure(const QString& path);

// As putRecord; when the write fails on an open channel, tells the user, naming the file. A closed channel
// is not told of again: the file could not be opened, and that was reported where it was opened.
template <FixedRecord R>
bool saveRecord(int channel, qint64 n, const R& r)
{
    if (putRecord(channel, n, r))
        return true;
    if (RecordChannels::isOpen(channel))
        reportRecordWriteFailure(RecordChannels::path(channel));
    return false;
}

}  // namespace platform
