#include "RecordChannels.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "LockFiles.h"
#include "Messages.h"

namespace platform {
namespace {

// n bytes at offset read with pread; those past the end of the file come back as zeros. The number of bytes
// the file held goes to *got when asked.
bool preadFully(int fd, quint64 offset, char* out, size_t n, size_t* got = nullptr)
{
    char* p = out;
    size_t left = n;
    off_t at = off_t(offset);
    while (left > 0) {
        const ssize_t put = ::pread(fd, p, left, at);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            std::memset(out, 0, n);
            if (got)
                *got = 0;
            return false;
        }
        if (put == 0)
            break;  // past the end: the rest is zeros
        p += put;
        at += put;
        left -= size_t(put);
    }
    std::memset(p, 0, left);
    if (got)
        *got = n - left;
    return true;
}

// A clock for the age of a block, in milliseconds; the coarse clock costs no system call.
qint64 nowMs()
{
    struct timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Dropping every buffer moves this on: a block read before it serves no more reads.
quint64 g_bufferEpoch = 1;

// The block buffer of one open file, which every channel open on the same file shares (channels on the same
// device and inode; it goes when the last of them closes). A read that follows the previous read of the file
// (a scan going through it) reads a whole block of the file from there on, and the reads that follow take
// their bytes from the block while it is young; any other read goes to the file for the bytes asked alone.
// A block holds only what the file held when it was read: a read past that goes to the file. The layer's own
// writes are copied into the block; what another program writes is seen once the block has aged out, at once
// after dropBuffers(), and by every read that is not part of a scan.
class FileBuffer {
public:
    static constexpr size_t BlockSize = 128 * 1024;
    static constexpr size_t Alignment = 4096;
    static constexpr qint64 MaxAgeMs = 20;

    // n bytes from offset into out; those past the end of the file come back as zeros. False (out zeroed)
    // when the file cannot be read.
    bool read(int fd, quint64 offset, char* out, size_t n)
    {
        const bool follows = offset == m_lastEnd;
        m_lastEnd = offset + n;
        // A range read whole costs one read; a read that does not follow the previous one is no scan.
        if (n > BlockSize / 4 || !follows)
            return preadFully(fd, offset, out, n);
        if (holds(offset, n)) {
            std::memcpy(out, m_block.get() + (offset - m_start), n);
            return true;
        }
        // A scan: the block from the start of the file block that holds the offset on.
        if (!m_block)
            m_block.reset(new char[BlockSize]);
        const quint64 start = offset / Alignment * Alignment;
        size_t got = 0;
        if (!preadFully(fd, start, m_block.get(), BlockSize, &got)) {
            m_held = 0;
            return preadFully(fd, offset, out, n);
        }
        m_start = start;
        m_held = got;
        m_readAt = nowMs();
        m_epoch = g_bufferEpoch;
        if (holds(offset, n)) {
            std::memcpy(out, m_block.get() + (offset - m_start), n);
            return true;
        }
        // The file ends inside the bytes asked: what it holds, then zeros.
        const size_t have = offset < m_start + m_held ? size_t(m_start + m_held - offset) : 0;
        if (have > 0)
            std::memcpy(out, m_block.get() + (offset - m_start), have);
        std::memset(out + have, 0, n - have);
        return true;
    }

    // The file took the n bytes of `from` at offset: the block shows them too.
    void wrote(quint64 offset, const char* from, size_t n)
    {
        if (m_held == 0)
            return;
        const quint64 end = offset + n, blockEnd = m_start + m_held;
        const quint64 a = std::max(offset, m_start), b = std::min(end, blockEnd);
        if (a < b)
            std::memcpy(m_block.get() + (a - m_start), from + (a - offset), size_t(b - a));
    }

    void drop()
    {
        m_held = 0;
        m_lastEnd = std::numeric_limits<quint64>::max();
    }

private:
    bool holds(quint64 offset, size_t n) const
    {
        return m_held > 0 && offset >= m_start && offset + n <= m_start + m_held && m_epoch == g_bufferEpoch &&
               nowMs() - m_readAt <= MaxAgeMs;
    }

    std::unique_ptr<char[]> m_block;
    quint64 m_start = 0;
    size_t m_held = 0;  // bytes of the file from m_start that the block holds
    qint64 m_readAt = 0;
    quint64 m_epoch = 0;
    quint64 m_lastEnd = std::numeric_limits<quint64>::max();  // where the previous read ended
};

struct Channel {
    int fd = -1;
    int recordLength = 0;
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
    int lockDepth = 0;   // RecordLocks held on the channel
    int shareDepth = 0;  // RecordSnapshots reading under the channel's lock
    enum class Held { None, Shared, Exclusive } held = Held::None;  // the turn the channel holds on its file
    bool advisory = false;              // the turn holds the file's advisory lock (of the kind `held` says)
    std::unique_ptr<LockFile> lockFile; // the file's lock file, held with the turn where one can be made
    qint64 releasedAt = -1;    // when this channel last let go of the file's exclusive lock
    qint64 noYieldUntil = -1;  // a waiter that did not come in: no yielding on this channel until then
    std::shared_ptr<FileBuffer> buffer;
};

std::array<Channel, RecordChannels::MaxChannel + 1>& table()
{
    static std::array<Channel, RecordChannels::MaxChannel + 1> t;
    return t;
}

Channel* channelAt(int channel)
{
    if (channel < 0 || channel > RecordChannels::MaxChannel)
        return nullptr;
    Channel& c = table()[channel];
    return c.fd >= 0 ? &c : nullptr;
}

// The buffer of the file that the channels open on it share, made when the first of them opens.
std::shared_ptr<FileBuffer> bufferFor(const struct stat& st)
{
    for (const Channel& c : table())
        if (c.fd >= 0 && c.device == st.st_dev && c.inode == st.st_ino)
            return c.buffer;
    return std::make_shared<FileBuffer>();
}

// Byte offset of record `first` (from 1) when `bytes` bytes from there on lie within reach of a file offset;
// -1 when they do not (a record number no file can hold).
qint64 recordOffset(qint64 first, int length, size_t bytes)
{
    constexpr qint64 limit = std::numeric_limits<off_t>::max();
    if (bytes > quint64(limit) || first - 1 > (limit - qint64(bytes)) / length)
        return -1;
    return (first - 1) * length;
}

}  // namespace

bool RecordChannels::open(int channel, const QString& path, int recordLength)
{
    if (channel < 0 || channel > MaxChannel || recordLength <= 0)
        return false;
    close(channel);
    const QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);  // a read-only file still reads
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    Channel& c = table()[channel];
    c.buffer = bufferFor(st);
    c.fd = fd;
    c.recordLength = recordLength;
    c.path = path;
    c.device = st.st_dev;
    c.inode = st.st_ino;
    return true;
}

void RecordChannels::close(int channel)
{
    if (Channel* c = channelAt(channel)) {
        ::close(c->fd);
        *c = Channel{};
    }
}

void RecordChannels::closeAll()
{
    for (int i = 0; i <= MaxChannel; ++i)
        close(i);
}

bool RecordChannels::isOpen(int channel) { return channelAt(channel) != nullptr; }

QString RecordChannels::path(int channel)
{
    const Channel* c = channelAt(channel);
    return c ? c->path : QString();
}

int RecordChannels::recordLength(int channel)
{
    const Channel* c = channelAt(channel);
    return c ? c->recordLength : 0;
}

qint64 RecordChannels::recordCount(int channel)
{
    const Channel* c = channelAt(channel);
    if (!c)
        return 0;
    struct stat st {};
    if (::fstat(c->fd, &st) != 0 || st.st_size <= 0)
        return 0;
    return qint64(st.st_size) / c->recordLength;
}

bool RecordChannels::read(int channel, qint64 n, void* buf, int length)
{
    return readRange(channel, n, 1, buf, length);
}

bool RecordChannels::write(int channel, qint64 n, const void* buf, int length)
{
    return writeRange(channel, n, 1, buf, length);
}

namespace {

// Records first to first + count - 1 of the channel's file into buf: through the file's block buffer, or
// straight from the file in one read.
bool readRecords(int channel, qint64 first, qint64 count, void* buf, int length, bool throughBuffer)
{
    if (count <= 0)
        return count == 0;
    const size_t total = size_t(count) * size_t(length);
    const Channel* c = channelAt(channel);
    if (!c || first < 1 || length != c->recordLength) {
        std::memset(buf, 0, total);
        return false;
    }
    const qint64 start = recordOffset(first, length, total);
    if (start < 0) {
        std::memset(buf, 0, total);  // beyond any end a file can have
        return true;
    }
    char* out = static_cast<char*>(buf);
    return throughBuffer ? c->buffer->read(c->fd, quint64(start), out, total)
                         : preadFully(c->fd, quint64(start), out, total);
}

}  // namespace

bool RecordChannels::readRange(int channel, qint64 first, qint64 count, void* buf, int length)
{
    return readRecords(channel, first, count, buf, length, true);
}

bool RecordChannels::writeRange(int channel, qint64 first, qint64 count, const void* buf, int length)
{
    if (count <= 0)
        return count == 0;
    const Channel* c = channelAt(channel);
    if (!c || first < 1 || length != c->recordLength)
        return false;
    size_t left = size_t(count) * size_t(length);
    const qint64 start = recordOffset(first, length, left);
    if (start < 0)
        return false;
    const char* p = static_cast<const char*>(buf);
    off_t offset = off_t(start);
    while (left > 0) {
        const ssize_t put = ::pwrite(c->fd, p, left, offset);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (put == 0)
            return false;
        c->buffer->wrote(quint64(offset), p, size_t(put));  // what the file now holds, and no more
        p += put;
        offset += put;
        left -= size_t(put);
    }
    return true;
}

qint64 RecordChannels::size(int channel)
{
    const Channel* c = channelAt(channel);
    struct stat st {};
    if (!c || ::fstat(c->fd, &st) != 0)
        return -1;
    return qint64(st.st_size);
}

bool RecordChannels::cutBack(int channel, qint64 bytes)
{
    Channel* c = channelAt(channel);
    struct stat st {};
    if (!c || bytes < 0 || ::fstat(c->fd, &st) != 0)
        return false;
    if (qint64(st.st_size) <= bytes)
        return true;
    c->buffer->drop();
    return ::ftruncate(c->fd, off_t(bytes)) == 0;
}

bool RecordChannels::sync(int channel)
{
    const Channel* c = channelAt(channel);
    return c && ::fdatasync(c->fd) == 0;
}

void RecordChannels::dropBuffers()
{
    ++g_bufferEpoch;
    for (Channel& c : table())
        if (c.fd >= 0)
            c.buffer->drop();
}

RecordChannels::FileState RecordChannels::fileState(int channel)
{
    const Channel* c = channelAt(channel);
    if (!c)
        return FileState::Closed;
    struct stat open {};
    if (::fstat(c->fd, &open) == 0 && open.st_nlink == 0) {
        // Deleted, perhaps with another file made under its name since.
        struct stat named {};
        return ::stat(QFile::encodeName(c->path).constData(), &named) == 0 ? FileState::Replaced
                                                                             : FileState::Missing;
    }
    struct stat named {};
    if (::stat(QFile::encodeName(c->path).constData(), &named) != 0)
        return FileState::Missing;
    return named.st_dev == c->device && named.st_ino == c->inode ? FileState::Same : FileState::Replaced;
}

namespace {

// The byte ranges of a file's locks. The turn (a writer's exclusive lock, the readers' shared one) covers the
// bytes [0, TurnBytes), far past any end a record file reaches; the byte at WaitByte is the waiting room: a copy
// that waits for the turn holds a shared lock on it, which a writer that comes back for another turn sees and
// yields to (see RecordLock). Every copy of the program that shares a data folder locks these same ranges.
constexpr off_t TurnBytes = off_t(1) << 62;
constexpr off_t WaitByte = TurnBytes;

}  // namespace

// Takes (F_WRLCK, F_RDLCK) or releases (F_UNLCK) the lock on the bytes [start, start + length); without
// waiting. 0, or the error.
int rangeLock(int fd, short type, off_t start, off_t length)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno != EINVAL)
            return errno;
        // A system without locks per open file: the process's own lock.
        fl.l_pid = 0;
        if (::fcntl(fd, F_SETLK, &fl) == 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

namespace {

// Whether another open of the file (another copy, another channel) holds a lock that a write lock on the
// bytes [start, start + length) would meet.
bool lockedByOther(int fd, off_t start, off_t length)
{
    for (const int command : {F_OFD_GETLK, F_GETLK}) {  // the process's own lock where OFD locks are missing
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = start;
        fl.l_len = length;
        if (::fcntl(fd, command, &fl) == 0)
            return fl.l_type != F_UNLCK;
        if (errno != EINVAL)
            return false;
    }
    return false;
}

// The turn's advisory lock on the file, taken (F_WRLCK, F_RDLCK) or released (F_UNLCK); without waiting. 0, or
// the error.
int fileLock(int fd, short type) { return rangeLock(fd, type, 0, TurnBytes); }

// Whether an advisory lock call failed because another holds the lock (and not because the file system refuses
// advisory locks: ENOLCK, EINVAL, EOPNOTSUPP, ENOSYS, EBADF ... on a share without a lock service).
bool heldByAnother(int error) { return error == EAGAIN || error == EACCES; }

// A copy waiting for the turn says so (true) while it waits, and takes it back (false): a shared lock on the
// waiting room's byte, and the waiting mark beside the file for copies whose file system refuses advisory locks.
void announceWaiting(Channel& c, bool waiting)
{
    rangeLock(c.fd, waiting ? F_RDLCK : F_UNLCK, WaitByte, 1);
    markWaiting(c.path, waiting);
}

bool othersWaiting(const Channel& c) { return lockedByOther(c.fd, WaitByte, 1) || waitMarked(c.path); }

// Whether another copy has the turn now.
bool turnTakenByOther(const Channel& c) { return lockedByOther(c.fd, 0, TurnBytes) || lockFilePresent(c.path); }

qint64 remainingMs(qint64 until) { return std::max<qint64>(0, until - nowMs()); }

// A writer back for another turn soon after its last (the next batch of an import) lets the copies that wait
// for the turn have it first: it waits while another copy says it waits, until those have had their turn.
// When a waiter does not take the free turn for a while (a copy stopped while it waited), the writer goes on
// and yields no more on this channel for some time. Bounded by `until` in any case.
constexpr qint64 ComingBackMs = 2000;   // a lock taken this soon after the last is a writer coming back
// A waiter that leaves the turn free this long is not coming. Long beside a waiter's pause between two tries (at
// most 10 ms): a live waiter on a busy computer (a slow share, a dozen programs at once) is not taken for stopped.
constexpr qint64 StalledWaiterMs = 1000;
constexpr qint64 NoYieldMs = 2000;
constexpr int MaxPauseMs = 10;  // the longest pause between two tries of a waiter

void yieldToWaiters(Channel& c, qint64 until)
{
    qint64 freeSince = -1;
    while (othersWaiting(c)) {
        const qint64 now = nowMs();
        if (now >= until)
            return;
        if (turnTakenByOther(c)) {
            freeSince = -1;  // a waiter has its turn now: the queue moves
        } else if (freeSince < 0) {
            freeSince = now;
        } else if (now - freeSince > StalledWaiterMs) {
            c.noYieldUntil = now + NoYieldMs;
            clearWaitMark(c.path);  // a live waiter marks it again
            return;
        }
        ::usleep(1000);
    }
}

// Takes the lock file of the channel's file for a turn, unless the channel holds it already: false when another
// copy held it past `until`. `made` tells whether this call took it.
bool takeLockFile(Channel& c, qint64 until, bool* made)
{
    *made = false;
    if (!c.lockFile)
        c.lockFile = std::make_unique<LockFile>();
    if (c.lockFile->held())
        return true;
    Channel* channel = &c;
    const auto got = c.lockFile->take(c.path, int(std::min<qint64>(remainingMs(until), 1 << 30)),
                                      [channel](bool waiting) { announceWaiting(*channel, waiting); });
    *made = got == LockFile::Result::Taken;
    return got != LockFile::Result::Busy;
}

// The channel lets go of its turn: the advisory lock, then the lock file.
void endTurn(Channel& c)
{
    if (c.advisory)
        fileLock(c.fd, F_UNLCK);
    c.advisory = false;
    if (c.lockFile)
        c.lockFile->release();
    c.held = Channel::Held::None;
}

}  // namespace

RecordLock::RecordLock(int channel, int waitMs) : m_channel(channel)
{
    Channel* c = channelAt(channel);
    if (!c)
        return;
    RecordChannels::dropBuffers();
    if (c->lockDepth > 0) {
        ++c->lockDepth;
        m_held = true;
        return;
    }
    const qint64 until = nowMs() + std::max(0, waitMs);
    if (c->held == Channel::Held::None && c->releasedAt >= 0 && nowMs() - c->releasedAt <= ComingBackMs &&
        nowMs() >= c->noYieldUntil)
        yieldToWaiters(*c, until);
    // The lock file first (a snapshot of this channel may hold it already), then the advisory lock.
    bool madeFile = false;
    if (!takeLockFile(*c, until, &madeFile))
        return;  // another holds on
    int pause = 1;
    bool waiting = false;  // this copy says it waits
    bool advisory = false;
    for (;;) {
        const int error = fileLock(c->fd, F_WRLCK);
        if (error == 0) {
            advisory = true;
            break;
        }
        if (!heldByAnother(error))
            break;  // the file system refuses advisory locks (or the file is open for reading only)
        if (!waiting) {
            announceWaiting(*c, true);
            waiting = true;
        }
        if (nowMs() >= until) {
            announceWaiting(*c, false);
            if (madeFile)
                c->lockFile->release();
            return;  // another holds on
        }
        ::usleep(useconds_t(pause) * 1000);
        pause = std::min(pause * 2, MaxPauseMs);
    }
    if (waiting)
        announceWaiting(*c, false);
    if (!advisory && !c->lockFile->held()) {
        // Neither lock can be had here: no turn, and nothing may be written.
        m_noLocks = true;
        return;
    }
    c->advisory = c->advisory || advisory;
    c->held = Channel::Held::Exclusive;
    ++c->lockDepth;
    m_held = true;
    // What another wrote before the lock was taken is read anew.
    RecordChannels::dropBuffers();
}

RecordLock::~RecordLock()
{
    if (!m_held)
        return;
    Channel* c = channelAt(m_channel);
    if (!c || c->lockDepth == 0)
        return;  // the channel was closed meanwhile, and its lock went with it
    if (--c->lockDepth > 0)
        return;
    if (c->shareDepth > 0) {
        // A snapshot reading under it keeps the turn, shared.
        if (c->advisory && fileLock(c->fd, F_RDLCK) != 0) {
            fileLock(c->fd, F_UNLCK);
            c->advisory = false;
        }
        c->held = Channel::Held::Shared;
    } else {
        endTurn(*c);
    }
    c->releasedAt = nowMs();
}

RecordSnapshot::RecordSnapshot(int lockChannel, int waitMs)
{
    Channel* c = channelAt(lockChannel);
    if (!c)
        return;
    if (c->held == Channel::Held::None && c->lockDepth == 0) {
        // The lock file first, then the advisory shared lock; a writer holding on past the wait, or a folder where
        // neither can be had, leaves the reads without the lock.
        const qint64 until = nowMs() + std::max(0, waitMs);
        bool madeFile = false;
        if (!takeLockFile(*c, until, &madeFile))
            return;
        int pause = 1;
        bool waiting = false;  // this copy says it waits: a writer between two batches lets it read first
        bool advisory = false, timedOut = false;
        for (;;) {
            const int error = fileLock(c->fd, F_RDLCK);
            if (error == 0) {
                advisory = true;
                break;
            }
            if (!heldByAnother(error))
                break;
            if (!waiting) {
                announceWaiting(*c, true);
                waiting = true;
            }
            if (nowMs() >= until) {
                timedOut = true;
                break;
            }
            ::usleep(useconds_t(pause) * 1000);
            pause = std::min(pause * 2, MaxPauseMs);
        }
        if (waiting)
            announceWaiting(*c, false);
        if (timedOut || (!advisory && !c->lockFile->held())) {
            if (madeFile)
                c->lockFile->release();
            return;
        }
        c->advisory = advisory;
        c->held = Channel::Held::Shared;
    }
    ++c->shareDepth;
    m_lockChannel = lockChannel;
    m_locked = true;
}

RecordSnapshot::~RecordSnapshot() { release(); }

void RecordSnapshot::release()
{
    if (!m_locked)
        return;
    m_locked = false;
    Channel* c = channelAt(m_lockChannel);
    if (!c || c->shareDepth == 0)
        return;  // the channel was closed meanwhile, and its lock went with it
    if (--c->shareDepth == 0 && c->lockDepth == 0 && c->held == Channel::Held::Shared)
        endTurn(*c);
}

bool RecordSnapshot::readBlock(int channel, qint64 first, qint64 count, void* buf, int length)
{
    return readRecords(channel, first, count, buf, length, false);
}

qint64 RecordSnapshot::recordsHeld(int channel)
{
    const Channel* c = channelAt(channel);
    struct stat st {};
    if (!c || ::fstat(c->fd, &st) != 0 || st.st_size <= 0)
        return 0;
    return (qint64(st.st_size) + c->recordLength - 1) / c->recordLength;
}

bool RecordSnapshot::loadRange(int channel, qint64 first, qint64 count)
{
    const int length = RecordChannels::recordLength(channel);
    if (length <= 0 || first < 1)
        return false;
    if (count <= 0)
        return true;
    Span span{channel, first, count, length, std::vector<char>(size_t(count) * size_t(length))};
    if (!readBlock(channel, first, count, span.bytes.data(), length))
        return false;
    const auto at = std::lower_bound(m_spans.begin(), m_spans.end(), span, [](const Span& a, const Span& b) {
        return a.channel != b.channel ? a.channel < b.channel : a.first < b.first;
    });
    m_spans.insert(at, std::move(span));
    return true;
}

bool RecordSnapshot::loadRecords(int channel, std::vector<qint64> records)
{
    const int length = RecordChannels::recordLength(channel);
    if (length <= 0)
        return false;
    // Records past the end read as zeros without being loaded; the spans never outgrow the file.
    const qint64 inFile = recordsHeld(channel);
    std::erase_if(records, [inFile](qint64 n) { return n < 1 || n > inFile; });
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    // Records apart by less than a gap of this many bytes are read in one span.
    const qint64 joinGap = std::max<qint64>(1, qint64(64 * 1024) / length);
    bool all = true;
    for (size_t i = 0; i < records.size();) {
        size_t j = i + 1;
        while (j < records.size() && records[j] - records[j - 1] <= joinGap)
            ++j;
        all = loadRange(channel, records[i], records[j - 1] - records[i] + 1) && all;
        i = j;
    }
    return all;
}

bool RecordSnapshot::read(int channel, qint64 n, void* buf, int length) const
{
    // The span of the channel that starts last at or before n.
    const auto after = std::upper_bound(m_spans.begin(), m_spans.end(), std::pair(channel, n),
                                        [](const std::pair<int, qint64>& key, const Span& s) {
                                            return key.first != s.channel ? key.first < s.channel : key.second < s.first;
                                        });
    if (after != m_spans.begin()) {
        const Span& s = *std::prev(after);
        if (s.channel == channel && s.length == length && n >= s.first && n < s.first + s.count) {
            std::memcpy(buf, s.bytes.data() + size_t(n - s.first) * size_t(length), size_t(length));
            return true;
        }
    }
    return readBlock(channel, n, 1, buf, length);
}

void reportRecordWriteFailure(const QString& path)
{
    msgBox(QStringLiteral("Impossibile scrivere nel file %1.\nLa modifica non è stata salvata: verificare lo spazio "
                          "libero e i permessi del file.")
               .arg(QDir::toNativeSeparators(path)),
           Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
}

}  // namespace platform
