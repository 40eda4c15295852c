#pragma once
// A file of the data folder that the program rewrites whole after a user edited what a window read from it
// (notes, templates, layouts, settings, the users table). Another copy of the program on another computer
// may have rewritten it since the window read it: the store takes the file's turn, reads it again and, when
// it is no longer what the window read, asks the user before writing over it.
//
// The turn is the file's lock file (".NAME.lck" beside it, see LockFiles.h) and an exclusive advisory lock
// (fcntl, per open file) on the file itself, each where it can be had, as RecordLock's. A file is replaced whole
// through a temporary file and a rename while its turn is held; a copy that waited for the advisory lock of the
// old file finds the name leading to another file, opens that one and waits for its lock in turn.
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "LockFiles.h"

namespace platform {

// The turn on one file, from the constructor to the destructor.
class FileTurn {
public:
    explicit FileTurn(const QString& path, int waitMs = 15000);
    ~FileTurn();
    FileTurn(const FileTurn&) = delete;
    FileTurn& operator=(const FileTurn&) = delete;

    // False when another copy held the file's turn for longer than the wait, or when neither lock can be had
    // (`noLocks()`); nothing may then be written.
    bool held() const { return m_held; }
    // Not held because the folder allows neither an advisory lock nor a lock file (see noLocksMessage()).
    bool noLocks() const { return m_noLocks; }
    // What the file holds now: nothing when it is absent (or empty) or cannot be read (`unreadable` set).
    std::optional<QByteArray> current(bool* unreadable = nullptr) const;
    // Replaces the whole file through a temporary file and a rename (every byte accepted, flushed, then
    // renamed). `error` gets the system's reason on failure; the old file then stays as it was.
    bool write(const QByteArray& bytes, QString* error = nullptr);

private:
    QString m_path;
    int m_fd = -1;
    bool m_held = false;
    bool m_noLocks = false;
    bool m_created = false;  // the file was made here, empty, to hold its lock
    bool m_written = false;
    LockFile m_lockFile;
};

// What a window read from a file, and the store that checks it under the file's turn.
class GuardedFile {
public:
    enum class Stored {
        Written,    // the bytes are in the file
        TakeOther,  // the user keeps the other copy's file: the window loads it again (seen() holds it)
        Cancelled,  // the user goes back to the window, which keeps its text; nothing written
        Busy,       // another copy held the file too long, or no lock can be had: said to the user, nothing written
        Failed,     // the write failed (`error`); the file stays as it was; the caller says so
        Refused,    // the gate refused the store (it knows why; the caller says so); nothing written
    };

    // A check made at the start of every round of a store, before the file's turn is taken: it takes what
    // must be held while the file is compared and written (another lock, say, always taken before the
    // file's own) and keeps it in `hold`, which is let go before any question is asked. False refuses the
    // store: nothing is written.
    using Gate = std::function<bool(std::shared_ptr<void>& hold)>;

    GuardedFile() = default;
    explicit GuardedFile(const QString& path) : m_path(path) {}
    void setPath(const QString& path) { m_path = path; }
    QString path() const { return m_path; }
    // How long a store waits for another copy's turn (15 s unless set).
    void setWait(int ms) { m_waitMs = ms; }

    // Reads the file now and keeps its bytes as what the window read (call it before the window's own read:
    // a change between the two is then taken for another copy's, never missed).
    void readNow();
    // Keeps the bytes as what the window read: nothing for an absent file.
    void remember(const std::optional<QByteArray>& bytes)
    {
        m_seen = bytes;
        m_seenUnreadable = false;
    }
    const std::optional<QByteArray>& seen() const { return m_seen; }

    // Stores the bytes: under the file's turn, written when the file is still what the window read; else the
    // user chooses (the box titled `title`). A write keeps the bytes as read, a choice of the other's file
    // keeps the file's.
    Stored store(const QByteArray& bytes, const QString& title, QString* error = nullptr, const Gate& gate = {});
    // The same with the window's own writer, which replaces the whole file (through a temporary file and a
    // rename) and gives false when it failed; it runs under the file's turn. What it wrote is read back as
    // what the window now shows.
    Stored storeBy(const std::function<bool()>& write, const QString& title);

    // The two bytes contents the same for the check: an absent file and an empty one alike.
    static bool same(const std::optional<QByteArray>& a, const std::optional<QByteArray>& b);
    // The words of the box asking what to do with a file another copy changed; Yes keeps the other's,
    // No writes over it, Cancel goes back to the window.
    static QString changedQuestion(const QString& path);
    // The refusal when another copy held the file too long.
    static QString busyMessage(const QString& path);
    // The refusal of a turn not had: another copy held it too long, or no lock can be had in the file's folder.
    static QString refusalMessage(const FileTurn& turn, const QString& path);

private:
    // write: writes under the turn and gives what the file now holds, or false.
    Stored storeWith(const std::function<bool(FileTurn&, std::optional<QByteArray>&)>& write, const QString& title,
                     const Gate& gate = {});

    QString m_path;
    std::optional<QByteArray> m_seen;
    bool m_seenUnreadable = false;  // the file was there but could not be read (a folder in its place...)
    int m_waitMs = 15000;
};

}  // namespace platform
