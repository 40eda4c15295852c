#include "RecordChannels.h"

#include <QDir>
#include <QFile>

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Messages.h"

namespace platform {
namespace {

struct Channel {
    int fd = -1;
    int recordLength = 0;
    QString path;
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
    c.fd = fd;
    c.recordLength = recordLength;
    c.path = path;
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
    struct stat st {};
    if (!c || ::fstat(c->fd, &st) != 0)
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

bool RecordChannels::readRange(int channel, qint64 first, qint64 count, void* buf, int length)
{
    if (count <= 0)
        return count == 0;
    const size_t total = size_t(count) * size_t(length);
    std::memset(buf, 0, total);
    const Channel* c = channelAt(channel);
    if (!c || first < 1 || length != c->recordLength)
        return false;
    char* p = static_cast<char*>(buf);
    off_t offset = off_t(first - 1) * length;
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
    const char* p = static_cast<const char*>(buf);
    off_t offset = off_t(first - 1) * length;
    size_t left = size_t(count) * size_t(length);
    while (left > 0) {
        const ssize_t put = ::pwrite(c->fd, p, left, offset);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (put == 0)
            return false;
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
