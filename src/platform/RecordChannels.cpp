#include "RecordChannels.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Messages.h"

namespace platform {
namespace {

// The bytes of one open file, read whole on the first read through any channel open on it and from then on
// kept in step by every write the channels make to it: a write is taken only for the bytes the operating
// system accepted, so the copy is always what the file holds. Every channel open on the same file (same
// device and inode) shares one copy, which goes when the last of them closes. A change made to the file by
// another program while a channel has it open is not seen: the program's own writes all pass through here.
class FileImage {
public:
    static constexpr size_t MaxBytes = size_t(RecordChannels::MaxCopyBytes);

    bool loaded() const { return m_loaded; }
    size_t size() const { return m_size; }

    // Reads the whole file; false (and nothing kept) when it cannot be read or is too large.
    bool load(int fd)
    {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_size < 0 || size_t(st.st_size) > MaxBytes)
            return false;
        m_size = 0;
        if (!reserve(size_t(st.st_size) + 1))  // the extra byte tells a file that grew since fstat
            return false;
        for (;;) {
            if (m_size == m_capacity && (m_size >= MaxBytes || !reserve(m_size + 1))) {
                drop();
                return false;
            }
            const ssize_t got = ::pread(fd, m_bytes.get() + m_size, m_capacity - m_size, off_t(m_size));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                drop();
                return false;
            }
            if (got == 0)
                break;
            m_size += size_t(got);
        }
        m_loaded = true;
        return true;
    }

    // n bytes from offset on; those past the end of the file come back as zeros.
    void copyOut(quint64 offset, char* out, size_t n) const
    {
        const size_t have = offset < m_size ? std::min(n, size_t(m_size - offset)) : 0;
        if (have > 0)
            std::memcpy(out, m_bytes.get() + offset, have);
        std::memset(out + have, 0, n - have);
    }

    // Takes n bytes that the file accepted at offset; what lies between the old end and offset is zeros, as
    // in the file. A copy that cannot grow is dropped, to be read again from the file.
    void take(quint64 offset, const char* p, size_t n)
    {
        if (!m_loaded || n == 0)
            return;
        if (offset > MaxBytes || n > MaxBytes - offset || (offset + n > m_capacity && !reserve(offset + n))) {
            drop();
            return;
        }
        if (offset > m_size)
            std::memset(m_bytes.get() + m_size, 0, offset - m_size);
        std::memcpy(m_bytes.get() + offset, p, n);
        m_size = std::max(m_size, size_t(offset + n));
    }

private:
    // Room for at least `needed` bytes, with spare room after them so that records added at the end seldom
    // move the whole copy (the spare pages are not touched until used).
    bool reserve(size_t needed)
    {
        if (needed <= m_capacity)
            return true;
        const size_t capacity = needed + std::max(needed / 8, size_t(64) << 10);
        std::unique_ptr<char[]> bytes(new (std::nothrow) char[capacity]);
        if (!bytes)
            return false;
        if (m_size > 0)
            std::memcpy(bytes.get(), m_bytes.get(), m_size);
        m_bytes = std::move(bytes);
        m_capacity = capacity;
        return true;
    }

    void drop()
    {
        m_bytes.reset();
        m_size = m_capacity = 0;
        m_loaded = false;
    }

    std::unique_ptr<char[]> m_bytes;
    size_t m_size = 0;
    size_t m_capacity = 0;
    bool m_loaded = false;
};

struct Channel {
    int fd = -1;
    int recordLength = 0;
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
    std::shared_ptr<FileImage> image;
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

// The copy of the file that the channels open on it share, made when the first of them opens.
std::shared_ptr<FileImage> imageFor(const struct stat& st)
{
    for (const Channel& c : table())
        if (c.fd >= 0 && c.device == st.st_dev && c.inode == st.st_ino)
            return c.image;
    return std::make_shared<FileImage>();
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
    c.image = imageFor(st);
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
    if (c->image->loaded())
        return qint64(c->image->size() / size_t(c->recordLength));
    struct stat st {};
    if (::fstat(c->fd, &st) != 0)
        return 0;
    return st.st_size / c->recordLength;
}

bool RecordChannels::read(int channel, qint64 n, void* buf, int length)
{
    return readRange(channel, n, 1, buf, length);
}

bool RecordChannels::write(int channel, qint64 n, const void* buf, int length)
{
    return writeRange(channel, n, 1, buf, length);
}

bool RecordChannels::readRange(int channel, qint64 first, qint64 count, void* buf, int length, bool keepCopy)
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
    FileImage& image = *c->image;
    if (image.loaded() || (keepCopy && image.load(c->fd))) {
        image.copyOut(quint64(start), static_cast<char*>(buf), total);
        return true;
    }
    // No copy (none wanted, a file too large for one, or it could not be read whole): straight from the file.
    std::memset(buf, 0, total);
    char* p = static_cast<char*>(buf);
    off_t offset = off_t(start);
    size_t left = total;
    while (left > 0) {
        const ssize_t got = ::pread(c->fd, p, left, offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            std::memset(buf, 0, total);
            return false;
        }
        if (got == 0)
            break;  // past the end: the rest stays zero
        p += got;
        offset += got;
        left -= size_t(got);
    }
    return true;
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
        c->image->take(quint64(offset), p, size_t(put));  // what the file now holds, and no more
        p += put;
        offset += put;
        left -= size_t(put);
    }
    return true;
}

void reportRecordWriteFailure(const QString& path)
{
    msgBox(QStringLiteral("Impossibile scrivere nel file %1.\nLa modifica non è stata salvata: verificare lo spazio "
                          "libero e i permessi del file.")
               .arg(QDir::toNativeSeparators(path)),
           Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
}

}  // namespace platform
