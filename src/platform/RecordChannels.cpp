#include "RecordChannels.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Messages.h"

namespace platform {
namespace {

// A read from a mapping of a file that another program has cut short meanwhile touches pages the file no
// longer has, and the system answers with SIGBUS. Such a read runs under a guard: the signal then ends the
// copy, which the caller makes again with pread. A SIGBUS outside a guarded copy goes to whoever handled it
// before, or ends the program as it would have.
thread_local sigjmp_buf* t_guard = nullptr;
struct sigaction g_previousBusHandler {};

void onBusError(int signal, siginfo_t* info, void* context)
{
    if (sigjmp_buf* guard = t_guard) {
        t_guard = nullptr;
        siglongjmp(*guard, 1);
    }
    const struct sigaction& previous = g_previousBusHandler;
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    // The default action: returning repeats the faulting access, which now ends the program.
    ::signal(SIGBUS, SIG_DFL);
}

// Puts the guard's handler in place before a file is mapped, again when something installed another since
// (which then gets the signals that are not the guard's).
void guardMappedReads()
{
    struct sigaction current {};
    if (::sigaction(SIGBUS, nullptr, &current) != 0)
        return;
    if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == onBusError)
        return;
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    // SA_NODEFER: the guard leaves the handler by a jump that restores no signal mask, so SIGBUS must not be
    // blocked while the handler runs.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &g_previousBusHandler);
}

// Copies n bytes from a mapping; false when the file no longer holds them (out is then partly written).
bool guardedCopy(char* out, const char* from, size_t n)
{
    sigjmp_buf guard;
    if (sigsetjmp(guard, 0) != 0)
        return false;
    t_guard = &guard;
    std::memcpy(out, from, n);
    t_guard = nullptr;
    return true;
}

// n bytes at offset read with pread; those past the end of the file come back as zeros.
bool preadFully(int fd, quint64 offset, char* out, size_t n)
{
    std::memset(out, 0, n);
    char* p = out;
    size_t left = n;
    off_t at = off_t(offset);
    while (left > 0) {
        const ssize_t got = ::pread(fd, p, left, at);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            std::memset(out, 0, n);
            return false;
        }
        if (got == 0)
            break;  // past the end: the rest stays zero
        p += got;
        at += got;
        left -= size_t(got);
    }
    return true;
}

size_t pageSize()
{
    static const size_t size = [] {
        const long s = ::sysconf(_SC_PAGESIZE);
        return s > 0 ? size_t(s) : size_t(4096);
    }();
    return size;
}

// The bytes of one open file as every channel open on it reads them (channels on the same device and inode
// share one view, which goes when the last of them closes): a read-only shared mapping of the file, which
// shows what the file holds now, the writes of every channel included, and copies nothing in advance. The
// view knows the file's size as last seen (by fstat, or grown by the writes made here); a read that ends
// past it looks again, so a file that another program made longer reads whole. The mapping reaches somewhat
// past the end, so that records added at the end seldom make it anew; it is only read within the size.
class FileView {
public:
    FileView() = default;
    ~FileView() { unmap(); }
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;

    // n bytes from offset into out; those past the end of the file come back as zeros. False (out zeroed)
    // when the file cannot be read.
    bool read(int fd, quint64 offset, char* out, size_t n)
    {
        if ((!m_sized || offset + n > m_size) && !learnSize(fd))
            return preadFully(fd, offset, out, n);
        const size_t have = offset < m_size ? size_t(std::min<quint64>(n, m_size - offset)) : 0;
        if (have > 0) {
            if (offset + have > m_mapLength && !mapAtLeast(fd, offset + have))
                return preadFully(fd, offset, out, n);
            if (!guardedCopy(out, m_map + offset, have)) {
                m_sized = false;  // cut short by another program: learn its size again
                return preadFully(fd, offset, out, n);
            }
        }
        std::memset(out + have, 0, n - have);
        return true;
    }

    // The file took n bytes at offset.
    void wrote(quint64 offset, size_t n)
    {
        if (m_sized)
            m_size = std::max(m_size, offset + n);
    }

    // The file's size now; -1 when it cannot be told.
    qint64 size(int fd) { return learnSize(fd) ? qint64(m_size) : -1; }

private:
    bool learnSize(int fd)
    {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_size < 0)
            return false;
        m_size = quint64(st.st_size);
        m_sized = true;
        return true;
    }

    // A mapping that covers bytes 0 to end, with room to grow; false when the file cannot be mapped (it is
    // then read with pread).
    bool mapAtLeast(int fd, quint64 end)
    {
        if (m_unmappable)
            return false;
        const size_t page = pageSize();
        const quint64 room = std::max<quint64>(end / 4, quint64(1) << 20);
        const quint64 wanted = (end + room + page - 1) / page * page;
        if (wanted > quint64(std::numeric_limits<off_t>::max()) || wanted > std::numeric_limits<size_t>::max()) {
            m_unmappable = true;
            return false;
        }
        guardMappedReads();
        void* map = ::mmap(nullptr, size_t(wanted), PROT_READ, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED) {
            m_unmappable = true;  // a file system that cannot map files, or no address space left
            return false;
        }
        unmap();
        m_map = static_cast<const char*>(map);
        m_mapLength = size_t(wanted);
        return true;
    }

    void unmap()
    {
        if (m_map)
            ::munmap(const_cast<char*>(m_map), m_mapLength);
        m_map = nullptr;
        m_mapLength = 0;
    }

    const char* m_map = nullptr;
    size_t m_mapLength = 0;
    quint64 m_size = 0;
    bool m_sized = false;
    bool m_unmappable = false;
};

struct Channel {
    int fd = -1;
    int recordLength = 0;
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
    std::shared_ptr<FileView> view;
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

// The view of the file that the channels open on it share, made when the first of them opens.
std::shared_ptr<FileView> viewFor(const struct stat& st)
{
    for (const Channel& c : table())
        if (c.fd >= 0 && c.device == st.st_dev && c.inode == st.st_ino)
            return c.view;
    return std::make_shared<FileView>();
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
    c.view = viewFor(st);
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
    const qint64 size = c->view->size(c->fd);
    return size > 0 ? size / c->recordLength : 0;
}

bool RecordChannels::read(int channel, qint64 n, void* buf, int length)
{
    return readRange(channel, n, 1, buf, length);
}

bool RecordChannels::write(int channel, qint64 n, const void* buf, int length)
{
    return writeRange(channel, n, 1, buf, length);
}

bool RecordChannels::readRange(int channel, qint64 first, qint64 count, void* buf, int length)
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
    return c->view->read(c->fd, quint64(start), static_cast<char*>(buf), total);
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
        c->view->wrote(quint64(offset), size_t(put));  // what the file now holds, and no more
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
