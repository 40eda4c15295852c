#include "LockFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int RenewEveryMs = 1000;      // a holder renews its lock files' time this often
std::atomic<int> g_staleAfterMs{10000};  // a lock file unchanged this long while waited for is left behind
constexpr qint64 StaleAgeSeconds = 24 * 3600;
constexpr int JudgeEveryMs = 100;  // a waiter looks at the holder's file this often
constexpr int MaxPauseMs = 10;     // the longest pause between two tries of a waiter

qint64 nowMs()
{
    struct timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

const QString& thisHost()
{
    static const QString host = [] {
        QString h = QSysInfo::machineHostName().trimmed();
        h.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        return h.isEmpty() ? QStringLiteral("?") : h;
    }();
    return host;
}

// Whether process `pid` of this computer runs (a process that ended but was not yet collected does not).
bool processRuns(qint64 pid)
{
    if (pid <= 0 || pid > 0x7fffffff)
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.read(512);
    const qsizetype close = line.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 'R';
    return state != 'Z' && state != 'X';
}

// The lock files this process holds, each renewed by one thread while held.
class Holdings {
public:
    static Holdings& instance()
    {
        static Holdings* h = [] {
            auto* made = new Holdings;  // never destroyed: lock files may be let go during the end of the program
            // A child forked from this process without exec (the tests that stop a copy at every file call do)
            // has no renewing thread and holds none of the parent's lock files; the thread may have held the
            // mutex at the fork. The child makes the mutex and the condition anew and starts a thread of its
            // own when it takes a lock file.
            ::pthread_atfork(nullptr, nullptr, [] { instance().afterFork(); });
            return made;
        }();
        return *h;
    }

    void add(int fd, dev_t device, ino_t inode)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_held.push_back({fd, device, inode});
        if (!m_started) {
            m_started = true;
            std::thread([this] { renew(); }).detach();
        }
        m_wake.notify_one();
    }

    void remove(int fd)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        std::erase_if(m_held, [fd](const Held& h) { return h.fd == fd; });
    }

    bool holds(dev_t device, ino_t inode)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return std::any_of(m_held.begin(), m_held.end(),
                           [&](const Held& h) { return h.device == device && h.inode == inode; });
    }

private:
    void afterFork()
    {
        new (&m_mutex) std::mutex;
        new (&m_wake) std::condition_variable;
        m_held.clear();
        m_started = false;
    }

    struct Held {
        int fd;
        dev_t device;
        ino_t inode;
    };

    // Renews the time of every lock file held, every second, for as long as the process runs.
    void renew()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (m_held.empty())
                m_wake.wait(lock, [this] { return !m_held.empty(); });
            m_wake.wait_for(lock, std::chrono::milliseconds(RenewEveryMs));
            for (const Held& h : m_held)
                ::futimens(h.fd, nullptr);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Held> m_held;
    bool m_started = false;
};

// What a waiter saw of a holder's lock file.
struct Seen {
    bool valid = false;
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec modified {}, changed {};
    off_t size = 0;
    QByteArray contents;

    bool operator==(const Seen& o) const
    {
        return valid && o.valid && device == o.device && inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec && size == o.size && contents == o.contents;
    }
};

enum class Holder {
    Gone,        // no lock file any more: try again at once
    Live,        // held, as far as can be told
    Stale,       // left behind: to be taken over
    NotALockFile // a folder or another kind of entry in its place
};

QString field(const QByteArray& contents, QLatin1StringView key)
{
    for (const QByteArray& line : contents.split('\n'))
        if (line.startsWith(key.data()) && line.size() > key.size() && line.at(key.size()) == '=')
            return QString::fromUtf8(line.mid(key.size() + 1)).trimmed();
    return {};
}

// Looks at the lock file `name` as it is now (`now`). `seen` and `since` keep, across the calls of one wait,
// what was seen last and since when it has not changed.
Holder judge(const QByteArray& name, Seen& now, Seen& seen, qint64& since)
{
    now = Seen{};
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? Holder::Gone : Holder::NotALockFile;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Holder::NotALockFile;
    }
    char buffer[512];
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
    ::close(fd);
    now.valid = true;
    now.device = st.st_dev;
    now.inode = st.st_ino;
    now.modified = st.st_mtim;
    now.changed = st.st_ctim;
    now.size = st.st_size;
    now.contents = QByteArray(buffer, got > 0 ? int(got) : 0);

    const qint64 pid = field(now.contents, QLatin1StringView("process")).toLongLong();
    if (!now.contents.isEmpty() && field(now.contents, QLatin1StringView("computer")) == thisHost()) {
        if (pid == qint64(::getpid()))
            return Holdings::instance().holds(now.device, now.inode) ? Holder::Live : Holder::Stale;
        if (!processRuns(pid))
            return Holder::Stale;
    }
    if (std::time(nullptr) - st.st_mtim.tv_sec > StaleAgeSeconds)
        return Holder::Stale;
    const qint64 t = nowMs();
    if (!(now == seen)) {
        seen = now;
        since = t;
        return Holder::Live;
    }
    return t - since >= g_staleAfterMs.load() ? Holder::Stale : Holder::Live;
}

// Takes a stale lock file away: it is renamed aside, and removed when it is still the file judged stale; a live
// one made meanwhile under the name goes back to it.
void takeOver(const QByteArray& name, const Seen& stale)
{
    static std::atomic<int> serial{0};
    const QByteArray aside = name + '.' + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(++serial);
    if (std::rename(name.constData(), aside.constData()) != 0)
        return;
    struct stat st {};
    if (::stat(aside.constData(), &st) == 0 && (st.st_dev != stale.device || st.st_ino != stale.inode))
        ::link(aside.constData(), name.constData());  // not the one judged: it goes back, unless another is there
    ::unlink(aside.constData());
}

QByteArray beside(const QString& lockedPath, const char* suffix)
{
    const QFileInfo info(lockedPath);
    return QFile::encodeName(info.path() + QStringLiteral("/.") + info.fileName() + QLatin1String(suffix));
}

}  // namespace

QString lockFilePath(const QString& lockedPath) { return QFile::decodeName(beside(lockedPath, ".lck")); }

QString waitFilePath(const QString& lockedPath) { return QFile::decodeName(beside(lockedPath, ".wait")); }

QString noLocksMessage(const QString& lockedPath)
{
    return QStringLiteral("Nella cartella %1 non è possibile bloccare i file: il file system non consente i blocchi "
                          "e nella cartella non si possono creare file di blocco.\nL'operazione non è stata eseguita "
                          "e nulla è stato scritto: verificare i permessi della cartella.")
        .arg(QDir::toNativeSeparators(QFileInfo(lockedPath).absolutePath()));
}
// The lock file made with its text already in it, where the file system can link: a copy stopped while making
// it leaves no empty lock file, which no other copy could judge but by its age. The text is written into a file
// of this process's own name and linked under the lock file's name, which fails when the name is taken. Where
// links cannot be made, the lock file is made by an exclusive creation and written after.
int LockFile::makeNamed()
{
    static std::atomic<int> serial{0};
    const QByteArray text = "computer=" + thisHost().toUtf8() + "\nprocess=" + QByteArray::number(qint64(::getpid())) +
                            "\ntime=" + QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1() + '\n';
    const QByteArray own = m_name.chopped(4) + '.' + QByteArray::number(qint64(::getpid())) + '-' +
                           QByteArray::number(++serial) + ".lck";
    int fd = ::open(own.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        bool whole = true;
        for (qsizetype done = 0; whole && done < text.size();) {
            const ssize_t put = ::pwrite(fd, text.constData() + done, size_t(text.size() - done), off_t(done));
            if (put < 0 && errno == EINTR)
                continue;
            whole = put > 0;
            done += std::max<ssize_t>(put, 0);
        }
        if (whole && ::link(own.constData(), m_name.constData()) == 0) {
            ::unlink(own.constData());
            m_written = true;
            return fd;
        }
        const int linkError = errno;
        ::unlink(own.constData());
        ::close(fd);
        if (whole && linkError == EEXIST) {
            errno = EEXIST;
            return -1;
        }
    }
    m_written = false;
    return ::open(m_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}


void LockFile::setStaleAfterMs(int ms) { g_staleAfterMs = std::max(0, ms); }

LockFile::Result LockFile::take(const QString& lockedPath, int waitMs, const std::function<void(bool)>& waiting)
{
    release();
    m_error = 0;
    m_name = beside(lockedPath, ".lck");
    const qint64 until = nowMs() + std::max(0, waitMs);
    bool waited = false;
    Seen seen, current;
    qint64 since = 0, judgedAt = -1, markedAt = -1;
    int pause = 1;
    auto endWait = [&] {
        if (waited && waiting)
            waiting(false);
    };
    for (;;) {
        const int fd = makeNamed();
        if (fd >= 0) {
            // Counted as this process's before it names the process: a waiter here never takes it for left behind.
            struct stat st {};
            ::fstat(fd, &st);
            m_fd = fd;
            m_device = st.st_dev;
            m_inode = st.st_ino;
            Holdings::instance().add(fd, m_device, m_inode);
            const QByteArray text = "computer=" + thisHost().toUtf8() + "\nprocess=" +
                                    QByteArray::number(qint64(::getpid())) + "\ntime=" +
                                    QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1() + '\n';
            // A lock file that could not be written whole still excludes: it is judged by its time alone.
            for (qsizetype done = m_written ? text.size() : 0; done < text.size();) {
                const ssize_t put = ::pwrite(fd, text.constData() + done, size_t(text.size() - done), off_t(done));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0)
                    break;
                done += put;
            }
            endWait();
            return Result::Taken;
        }
        if (errno == EINTR)
            continue;
        if (errno != EEXIST) {
            m_error = errno;
            endWait();
            return Result::CannotMake;
        }
        const qint64 now = nowMs();
        // A copy that will wait says so at once, before it looks at the holder: a writer between two batches
        // that does not see it yet takes another turn first. The mark is made again now and then, as a waiter
        // that had its turn took it away.
        if (waiting && now < until && (markedAt < 0 || now - markedAt >= 50)) {
            markedAt = now;
            waiting(true);
            waited = true;
        }
        if (judgedAt < 0 || now - judgedAt >= JudgeEveryMs) {
            judgedAt = now;
            switch (judge(m_name, current, seen, since)) {
            case Holder::Gone:
                continue;
            case Holder::Stale:
                takeOver(m_name, current);
                judgedAt = -1;
                seen = Seen{};
                continue;
            case Holder::NotALockFile:
                m_error = EEXIST;
                endWait();
                return Result::CannotMake;
            case Holder::Live:
                break;
            }
        }
        if (now >= until) {
            endWait();
            return Result::Busy;
        }
        waited = true;
        ::usleep(useconds_t(pause) * 1000);
        pause = std::min(pause * 2, MaxPauseMs);
    }
}

void LockFile::release()
{
    if (m_fd < 0)
        return;
    Holdings::instance().remove(m_fd);
    struct stat st {};
    if (::stat(m_name.constData(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode)
        ::unlink(m_name.constData());
    ::close(m_fd);
    m_fd = -1;
}

bool LockFile::folderMissing() const { return m_error == ENOENT || m_error == ENOTDIR; }

void markWaiting(const QString& lockedPath, bool waiting)
{
    const QByteArray name = beside(lockedPath, ".wait");
    if (!waiting) {
        ::unlink(name.constData());
        return;
    }
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd >= 0)
        ::close(fd);
}

bool waitMarked(const QString& lockedPath) { return ::access(beside(lockedPath, ".wait").constData(), F_OK) == 0; }

bool lockFilePresent(const QString& lockedPath) { return ::access(beside(lockedPath, ".lck").constData(), F_OK) == 0; }

void clearWaitMark(const QString& lockedPath) { ::unlink(beside(lockedPath, ".wait").constData()); }

}  // namespace platform
