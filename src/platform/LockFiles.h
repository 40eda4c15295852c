#pragma once
// Lock files: the lock that works on every file system where a file can be made, beside the advisory locks
// (fcntl) that some network shares refuse.
//
// The lock file of a file is ".NAME.lck" in the same folder. It is made with an exclusive creation (O_CREAT |
// O_EXCL), which succeeds for one copy of the program alone, on any computer; it says which computer, process and
// time made it ("computer=", "process=", "time=" lines) and is removed when the turn ends. Every turn of the
// program takes it first and then the advisory lock (see RecordLock and FileTurn): copies of the program on one
// folder therefore always meet on the lock file, whatever each one's file system thinks of advisory locks, and
// on the advisory lock where the folder lets no lock file be made.
//
// A live holder shows that it is alive: while it holds a lock file, a thread of its process renews the file's
// time every second. A lock file is taken for left behind (stale) and taken over when
//   - it names this computer and a process that no longer runs (or this process, which does not hold it);
//   - or it stays unchanged (time, contents) for 10 s while another copy waits for it;
//   - or its time lies more than a day before this computer's clock.
// A waiter says that it waits (".NAME.wait", made while it waits), so that a copy coming back for the turn at
// once lets it have it first (RecordLock).
#include <QByteArray>
#include <QString>

#include <functional>

#include <sys/types.h>

namespace platform {

// The lock file of the file at `lockedPath`, and the mark of its waiters.
QString lockFilePath(const QString& lockedPath);
QString waitFilePath(const QString& lockedPath);

// The refusal when neither an advisory lock nor a lock file can be had for the file (the message names its folder).
QString noLocksMessage(const QString& lockedPath);

class LockFile {
public:
    enum class Result {
        Taken,       // this object holds the lock file
        Busy,        // another holds it past the wait
        CannotMake,  // no file can be made there (error())
    };

    LockFile() = default;
    ~LockFile() { release(); }
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Takes the lock file of `lockedPath`, waiting up to `waitMs` while a live holder keeps it; a stale one is
    // taken over. `waiting` (when given) is told true when the wait begins and false when it ends.
    Result take(const QString& lockedPath, int waitMs, const std::function<void(bool)>& waiting = {});
    // Removes the lock file (only while its name still names the file made here) and lets it go.
    void release();
    bool held() const { return m_fd >= 0; }
    // The system's error when no lock file could be made.
    int error() const { return m_error; }
    // Whether the error says that the folder itself is missing (no file can be written there at all).
    bool folderMissing() const;

    // Test support: the time a waiter watches an unchanged lock file before it takes it for left behind.
    static void setStaleAfterMs(int ms);

private:
    int makeNamed();

    QByteArray m_name;  // the lock file's path, as the system spells it
    bool m_written = false;  // the lock file was made with its text in it
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    int m_error = 0;
};

// Says (true) or takes back (false) that this copy waits for the turn on the file at `lockedPath`.
void markWaiting(const QString& lockedPath, bool waiting);
// Whether another copy says it waits for the turn on the file, or holds its lock file, as the names show now.
bool waitMarked(const QString& lockedPath);
bool lockFilePresent(const QString& lockedPath);
// Removes a waiting mark that nobody answers to (a waiter that stopped).
void clearWaitMark(const QString& lockedPath);

}  // namespace platform
