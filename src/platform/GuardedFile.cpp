#include "GuardedFile.h"

#include "WholeFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Messages.h"
#include "RecordChannels.h"

namespace platform {

namespace {

int tryLock(int fd) { return rangeLock(fd, F_WRLCK, 0, 0); }  // the whole file

// Whether the name still leads to the file open on fd.
bool sameFile(int fd, const QByteArray& name)
{
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && ::stat(name.constData(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

}  // namespace

FileTurn::FileTurn(const QString& path, int waitMs) : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    QDeadlineTimer deadline(std::max(0, waitMs));
    // The lock file first, then the advisory lock.
    const LockFile::Result file = m_lockFile.take(path, std::max(0, waitMs));
    if (file == LockFile::Result::Busy)
        return;  // another copy holds on
    // A folder that is not there (or not a folder): nothing can be written in it, and the write will say why.
    const bool noFolder = file == LockFile::Result::CannotMake && m_lockFile.folderMissing();
    int pause = 1;
    for (;;) {
        m_created = false;
        m_fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        if (m_fd < 0 && errno == ENOENT) {
            // An absent file is made, empty, so that it has a lock to take; it goes again unless written.
            m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno == EEXIST)
                continue;  // another copy made it meanwhile
            m_created = m_fd >= 0;
        }
        struct stat st {};
        if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(m_fd);  // not a file (a FIFO...): nothing is read from it
            m_fd = -1;
        }
        if (m_fd < 0) {
            // A file or folder this user may not write, or no file at all: no advisory lock to take, and the write
            // will say why. Without a lock file either, nothing may be written.
            m_held = m_lockFile.held() || noFolder;
            m_noLocks = !m_held;
            return;
        }
        int error = tryLock(m_fd);
        while (error == EAGAIN || error == EACCES) {
            if (deadline.hasExpired())
                break;
            ::usleep(useconds_t(pause) * 1000);
            pause = std::min(pause * 2, 20);
            error = tryLock(m_fd);
        }
        if (error == EAGAIN || error == EACCES || (error != 0 && !m_lockFile.held())) {
            // Another copy holds it on, or neither lock can be had here. A file made here goes with this turn.
            m_noLocks = error != EAGAIN && error != EACCES;
            if (m_created && sameFile(m_fd, name))
                ::unlink(name.constData());
            ::close(m_fd);
            m_fd = -1;
            m_lockFile.release();
            return;
        }
        if (error != 0 || sameFile(m_fd, name)) {
            m_held = true;  // locked (by the advisory lock, the lock file, or both)
            return;
        }
        // Replaced or removed by another copy while the lock was awaited: the file the name leads to now.
        ::close(m_fd);
        m_fd = -1;
        if (deadline.hasExpired()) {
            m_lockFile.release();
            return;
        }
    }
}

FileTurn::~FileTurn()
{
    if (m_fd >= 0) {
        if (m_created && !m_written) {
            struct stat st {};
            const QByteArray name = QFile::encodeName(m_path);
            if (::fstat(m_fd, &st) == 0 && st.st_size == 0 && sameFile(m_fd, name))
                ::unlink(name.constData());
        }
        ::close(m_fd);  // the advisory lock goes with it
    }
    m_lockFile.release();
}

std::optional<QByteArray> FileTurn::current(bool* unreadable) const
{
    if (unreadable)
        *unreadable = false;
    QFile f;
    // Only a file is opened by its name: a FIFO would keep the reader waiting.
    const bool opened = m_fd >= 0 ? f.open(m_fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)
                                  : (f.setFileName(m_path), QFileInfo(m_path).isFile() && f.open(QIODevice::ReadOnly));
    if (!opened) {
        if (unreadable)
            *unreadable = QFile::exists(m_path);
        return std::nullopt;
    }
    if (m_fd >= 0 && !f.seek(0)) {
        if (unreadable)
            *unreadable = true;
        return std::nullopt;
    }
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (unreadable)
            *unreadable = true;
        return std::nullopt;
    }
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

bool FileTurn::write(const QByteArray& bytes, QString* error)
{
    WholeFile f(m_path);
    // Synced before the rename: a write that fails only when the bytes reach the disk (a full disk) must not
    // let the rename go on.
    if (!f.open() || !f.write(bytes) || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    m_written = true;
    return true;
}

void GuardedFile::readNow()
{
    QFile f(m_path);
    m_seenUnreadable = false;
    // Only a file is opened: a FIFO would keep the reader waiting.
    if (!f.exists() || !QFileInfo(m_path).isFile() || !f.open(QIODevice::ReadOnly)) {
        m_seenUnreadable = f.exists();
        m_seen.reset();
        return;
    }
    const QByteArray bytes = f.readAll();
    if (bytes.isEmpty())
        m_seen.reset();
    else
        m_seen = bytes;
}

bool GuardedFile::same(const std::optional<QByteArray>& a, const std::optional<QByteArray>& b)
{
    const QByteArray none;
    return (a ? *a : none) == (b ? *b : none);
}

QString GuardedFile::changedQuestion(const QString& path)
{
    return QStringLiteral("Il file %1 è stato modificato da un'altra postazione dopo che questa finestra lo ha "
                          "letto.\n\nSì: tenere le modifiche dell'altra postazione (la finestra le mostra al posto "
                          "delle proprie).\nNo: scrivere sopra le modifiche dell'altra postazione.\nAnnulla: tornare "
                          "alla finestra senza memorizzare.")
        .arg(QDir::toNativeSeparators(path));
}

QString GuardedFile::busyMessage(const QString& path)
{
    return QStringLiteral("Il file %1 è in uso da un altro programma.\nL'operazione non è stata eseguita: riprovare "
                          "tra qualche istante.")
        .arg(QDir::toNativeSeparators(path));
}

QString GuardedFile::refusalMessage(const FileTurn& turn, const QString& path)
{
    return turn.noLocks() ? noLocksMessage(path) : busyMessage(path);
}

GuardedFile::Stored GuardedFile::store(const QByteArray& bytes, const QString& title, QString* error, const Gate& gate)
{
    return storeWith(
        [&](FileTurn& turn, std::optional<QByteArray>& written) {
            if (!turn.write(bytes, error))
                return false;
            written = bytes.isEmpty() ? std::nullopt : std::optional<QByteArray>(bytes);
            return true;
        },
        title, gate);
}

GuardedFile::Stored GuardedFile::storeBy(const std::function<bool()>& write, const QString& title)
{
    return storeWith(
        [&](FileTurn&, std::optional<QByteArray>& written) {
            if (!write())
                return false;
            // Read back before the turn is let go: a copy that waited for it finds the file as written.
            FileTurn now(m_path, 0);
            written = now.current();
            return true;
        },
        title);
}

GuardedFile::Stored GuardedFile::storeWith(const std::function<bool(FileTurn&, std::optional<QByteArray>&)>& write,
                                           const QString& title, const Gate& gate)
{
    // The file the user agreed to write over: at first what the window read.
    std::optional<QByteArray> expected = m_seen;
    bool expectedUnreadable = m_seenUnreadable;
    for (;;) {
        std::optional<QByteArray> now;
        bool unreadable = false;
        std::shared_ptr<void> held;  // what the gate holds for this round
        if (gate && !gate(held))
            return Stored::Refused;
        {
            FileTurn turn(m_path, m_waitMs);
            if (!turn.held()) {
                held.reset();
                msgBox(refusalMessage(turn, m_path), Buttons::Ok, Icon::Exclamation, title);
                return Stored::Busy;
            }
            now = turn.current(&unreadable);
            // A file that cannot be read now (a folder in its place...) has nothing of another copy's to show
            // or keep: the write says whether it can be replaced. One that could not be read then is taken for
            // another copy's work once it holds something.
            const bool unchanged = unreadable || (expectedUnreadable ? !now : same(now, expected));
            if (unchanged) {
                std::optional<QByteArray> written;
                if (!write(turn, written))
                    return Stored::Failed;
                m_seen = written;
                m_seenUnreadable = false;
                return Stored::Written;
            }
        }
        // The question is asked with the turn let go (the gate's hold too): other copies are not kept waiting
        // for the answer. A file changed once more meanwhile is asked about again.
        held.reset();
        switch (msgBox(changedQuestion(m_path), Buttons::YesNoCancel, Icon::Exclamation, title)) {
        case Answer::Yes:
            m_seen = now;
            m_seenUnreadable = unreadable;
            return Stored::TakeOther;
        case Answer::No:
            expected = now;
            expectedUnreadable = unreadable;
            break;
        default: return Stored::Cancelled;
        }
    }
}

}  // namespace platform
