/*
 * Writes new content to a temporary file in the target's folder and renames it over the target,
 * and clears away temporary files left by writers that stopped. The calls run open(), then write()
 * and seek() as often as needed, then commit() or cancel(); m_fd is -1 outside that span. A failed
 * write sets m_failed, after which write(), seek() and commit() refuse until the next open(). The
 * lock taken in open() is the one removeLeftovers() tests.
 */
#include "WholeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

const QString Marker = QStringLiteral(".nuovo-");

// Where the file system refuses locks, a temporary file counts as left behind only at this age: no whole file
// takes that long to write.
constexpr qint64 UnlockableSeconds = 3600;

enum class Lock { Taken, HeldByOther, NoLocks };

// The lock belongs to this opening of the file, not to the process: a second open of the same file
// is refused the lock even inside one program, so removeLeftovers() also respects a writer of its
// own process.
Lock lockWhole(int fd)
{
    // The zeros count: start 0 with length 0 covers the file however far it grows, and this kind
    // of lock demands an l_pid of 0.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0)
            return Lock::Taken;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EACCES ? Lock::HeldByOther : Lock::NoLocks;
    }
}

// A rename is a change to the folder, so the folder needs its own sync to keep the new name after
// a power cut.
bool syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // EINVAL means that the file system cannot sync a folder; that is no failure.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

}  // namespace

WholeFile::WholeFile(const QString& path) : m_path(path) {}

WholeFile::~WholeFile() { cancel(); }

// Returns false so that callers can write "return fail(errno)". A code of 0 becomes EIO, so a
// failure has a reason to show.
bool WholeFile::fail(int code)
{
    m_failed = true;
    m_code = code ? code : EIO;
    m_error = QString::fromLocal8Bit(std::strerror(code ? code : EIO));
    return false;
}

bool WholeFile::open()
{
    cancel();
    m_failed = false;
    m_code = 0;
    m_error.clear();
    const QFileInfo target(m_path);
    // The temporary file must be in the target's own folder: neither linkat nor rename works
    // across file systems.
    const QString folder = target.absolutePath();
    // Unnamed first, where the file system can: it takes a name only once locked and written, so that no
    // start takes it for left behind while it is made.
    m_fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    m_unnamed = m_fd >= 0;
    if (m_fd < 0) {
        QByteArray pattern =
            QFile::encodeName(folder + QStringLiteral("/.") + target.fileName() + Marker + QStringLiteral("XXXXXX"));
        // mkostemp replaces the six X in the buffer with the name it chose, which is why the name
        // is read back from the pattern.
        m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (m_fd < 0)
            return fail(errno);
        m_temporary = QFile::decodeName(pattern);
    }
    // Held while it is written: the sign for the next start that its writer still works.
    lockWhole(m_fd);
    struct stat st {};
    mode_t mode;
    if (::stat(QFile::encodeName(m_path).constData(), &st) == 0) {
        // Drops the file type and keeps the permission bits, set-id and sticky included.
        mode = st.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives
        // a new file 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(m_fd, mode);
    m_position = 0;
    return true;
}

bool WholeFile::write(const char* bytes, qint64 size)
{
    if (m_fd < 0 || m_failed)
        return false;
    while (size > 0) {
        // pwrite may take only part of the bytes; the loop goes on with the rest at the place
        // moved forward by as much.
        const ssize_t put = ::pwrite(m_fd, bytes, size_t(size), off_t(m_position));
        if (put < 0 && errno == EINTR)
            continue;
        // Zero bytes taken counts as a full disk; going on would repeat the same call without end.
        if (put <= 0)
            return fail(put < 0 ? errno : ENOSPC);
        bytes += put;
        size -= put;
        m_position += put;
    }
    return true;
}

bool WholeFile::seek(qint64 position)
{
    if (m_fd < 0 || m_failed || position < 0)
        return false;
    m_position = position;
    return true;
}

void WholeFile::setPermissions(unsigned mode)
{
    if (m_fd >= 0)
        ::fchmod(m_fd, mode_t(mode));
}

bool WholeFile::commit(bool sync)
{
    if (m_fd < 0 || m_failed) {
        cancel();
        return false;
    }
    int code = 0;
    if (sync && ::fdatasync(m_fd) != 0)
        code = errno;
    if (code == 0 && m_unnamed) {
        // The unnamed file takes its temporary name beside the file, then the file's.
        const QFileInfo target(m_path);
        // linkat follows this link to the open file and so gives the unnamed file a name.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        // linkat does not replace an existing file, hence a temporary name first and the rename
        // after it. A name already in use leads to another random one, up to 100 tries; another
        // error ends the search.
        for (int attempt = 0; attempt < 100; ++attempt) {
            QByteArray name = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                                                Marker + QStringLiteral("XXXXXX"));
            static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
            for (qsizetype i = name.size() - 6; i < name.size(); ++i)
                name[i] = letters[QRandomGenerator::global()->bounded(62)];
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
                m_temporary = QFile::decodeName(name);
                break;
            }
            if (errno != EEXIST) {
                code = errno;
                break;
            }
        }
        if (code == 0 && m_temporary.isEmpty())
            code = EEXIST;
    }
    if (code == 0 && ::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_path).constData()) != 0)
        code = errno;
    // fail() runs with the saved code, since the calls in cancel() may change errno.
    if (code != 0) {
        fail(code);
        cancel();
        return false;
    }
    ::close(m_fd);
    // With no descriptor left, the cancel() in the destructor does nothing to the file just put in
    // place.
    m_fd = -1;
    m_temporary.clear();
    if (sync)
        syncFolder(QFileInfo(m_path).absolutePath());
    return true;
}

void WholeFile::cancel()
{
    if (m_fd < 0)
        return;
    // An unnamed file has no name to remove: closing it frees it.
    if (!m_temporary.isEmpty())
        ::unlink(QFile::encodeName(m_temporary).constData());
    ::close(m_fd);
    m_fd = -1;
    m_temporary.clear();
}

int WholeFile::removeLeftovers(const QString& folder)
{
    const QDir dir(folder);
    int removed = 0;
    // Matches names such as ".brv001.lay.nuovo-aB3xZ9"; names that start with a dot are listed
    // only with the Hidden filter.
    const QStringList found =
        dir.entryList({QStringLiteral(".*") + Marker + QStringLiteral("??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : found) {
        const QString path = dir.filePath(name);
        // A write lock needs a descriptor open for writing. O_NOFOLLOW refuses a symbolic link,
        // and a file that cannot be opened is passed over.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        bool stale = false;
        switch (lockWhole(fd)) {
        case Lock::Taken:
            stale = true;
            break;
        case Lock::HeldByOther:
            break;
        case Lock::NoLocks: {
            const QDateTime changed = QFileInfo(path).lastModified();
            // A time in the future gives a negative age, so such a file stays.
            stale = changed.isValid() && changed.secsTo(QDateTime::currentDateTime()) > UnlockableSeconds;
            break;
        }
        }
        // Removed while the lock is held, so that no writer takes it for its own meanwhile.
        if (stale && ::unlink(QFile::encodeName(path).constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

}  // namespace platform
