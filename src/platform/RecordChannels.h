#pragma once
// Record files on fixed channel numbers. A record file is opened on a channel with its record length and
// stays open until the channel is closed; record n (from 1) is read and written whole at byte (n-1) x length.
// A read takes from the file the bytes asked for, when they are asked for, through a read-only mapping of
// the file that every channel open on the same file shares (or with pread where the file cannot be mapped),
// never past the file's current end: the bytes past it read as zeros, also when another program has cut the
// file short meanwhile. A write goes to the file at once, and later reads see exactly the bytes the
// operating system accepted. A scan of every record, one getRecord at a time, costs about one read of the
// file.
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
