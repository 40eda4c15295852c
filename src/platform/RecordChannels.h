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
// and RecordLock holds an advisory lock (fcntl, per open file) on a channel's file while a change of several
// files is made.
#include <QString>

#include "FixedRecord.h"

#include <vector>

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

// An exclusive advisory lock on the whole file open on a channel, held from construction to destruction: an
// open-file-description lock (F_OFD_SETLK), which locks out every other open of the file, in this process
// and in others, on this computer or, through the file system's lock service, on another one. Taking it waits
// while another holds it, up to `waitMs`. Locks taken again on the same channel while one is held nest: only
// the outermost takes and releases the file's lock. Taking it drops the buffers (dropBuffers()), so that what
// is read under it is what the files hold. Where the file system offers no locks, the lock counts as taken
// (`held()`), as nothing better can be done there; only a lock that another holds past `waitMs` is refused.
class RecordLock {
public:
    explicit RecordLock(int channel, int waitMs = 15000);
    ~RecordLock();
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;
    // False when another held the file's lock for longer than the wait (or the channel is closed).
    bool held() const { return m_held; }

private:
    int m_channel;
    bool m_held = false;
    bool m_outer = false;  // this one took the file's lock and releases it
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
