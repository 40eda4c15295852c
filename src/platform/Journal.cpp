/*
 * Writes, reads back and settles journals that let a change of several files be undone or
 * completed after its process stopped. A writer calls begin(), then note() or saveBefore() and
 * sync() ahead of the steps they guard, and ends with finish(). Recovery goes the other way:
 * recoverDead() lists the data folder, openIfDead() judges each candidate by lock, host, process
 * and age, and the recoverer registered for its kind decides whether the file may go. Both sides
 * share the hashed record format, the parser and the image undo. A set of this process's open
 * journals keeps it from recovering its own.
 */
#include "Journal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QSysInfo>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Messages.h"
#include "Paths.h"

namespace platform {

const QString Journal::Prefix = QStringLiteral(".brivola-giornale-");

namespace {

const QByteArray Magic = QByteArrayLiteral("BRIVOLA-GIORNALE 1\n");

// A journal that began nothing and whose writer may still be making it is left alone this long.
constexpr qint64 UnfinishedJournalSeconds = 60;
// Where the file system refuses locks, a journal of another computer counts as left behind only at this age.
constexpr qint64 UnlockableJournalSeconds = 24 * 3600;

// The constants and the order of the two steps are part of the file format: with another hash,
// parse() would stop at the first record of a journal already on disk.
quint64 fnv(const char* p, qsizetype n)
{
    quint64 h = 1469598103934665603ull;
    for (qsizetype i = 0; i < n; ++i) {
        h ^= static_cast<unsigned char>(p[i]);
        h *= 1099511628211ull;
    }
    return h;
}

QByteArray hashText(const QByteArray& bytes)
{
    // Padded to a fixed 16 digits because parse() cuts the hash out by position: 0x1a2b becomes
    // 0000000000001a2b.
    return QByteArray::number(fnv(bytes.constData(), bytes.size()), 16).rightJustified(16, '0');
}

// One record of the journal: its hash, a blank, its text, a line end.
QByteArray record(const QString& text)
{
    const QByteArray t = text.toUtf8();
    return hashText(t) + ' ' + t + '\n';
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

bool writeAll(int fd, const char* p, qsizetype n)
{
    while (n > 0) {
        const ssize_t put = ::write(fd, p, size_t(n));
        if (put < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as failure too, else the loop could spin without progress. It
        // may leave errno at 0, which begin() reports as EIO.
        if (put <= 0)
            return false;
        p += put;
        n -= put;
    }
    return true;
}

bool pwriteAll(int fd, const char* p, qsizetype n, off_t at)
{
    while (n > 0) {
        const ssize_t put = ::pwrite(fd, p, size_t(n), at);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        n -= put;
        at += put;
    }
    return true;
}

bool syncFolder(const QString& folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The result is taken before close(), which may change errno.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // a file system that cannot sync a folder
    ::close(fd);
    return ok;
}

enum class LockResult { Taken, HeldByOther, NoLocks };

LockResult lockWhole(int fd)
{
    // Zeroed start and length cover the file from its first byte to its end, however far it grows;
    // an open file description lock also requires l_pid to be 0. Such a lock belongs to this
    // opening of the file, so closing another descriptor of the same file does not drop it, and a
    // second opening conflicts even within one process.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0)
            return LockResult::Taken;
        if (errno == EINTR)
            continue;
        // These two errors mean a conflicting lock. Any other is read as a file system without
        // locks, which sends openIfDead() to the host, process and age instead.
        return errno == EAGAIN || errno == EACCES ? LockResult::HeldByOther : LockResult::NoLocks;
    }
}

QString thisHost()
{
    static const QString host = QSysInfo::machineHostName();
    return host;
}

bool processRuns(qint64 pid)
{
    // For kill(), 0 and negative numbers address process groups, so a missing or unreadable number
    // must not get that far.
    if (pid <= 0)
        return false;
    // Signal 0 delivers nothing and only checks that the process exists; EPERM means it exists but
    // belongs to another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// The journals this process has open, by path: its own, alive whatever their lock says.
QSet<QString>& ownJournals()
{
    static QSet<QString> own;
    return own;
}

struct Registered {
    Recoverer recoverer;
    bool underTurn = false;
};
QHash<QString, Registered>& recoverers()
{
    // Built at the first call, so a registration made during static initialization elsewhere finds
    // it ready.
    static QHash<QString, Registered> r;
    return r;
}

// Tabs separate fields and a line end closes a record, so neither may appear raw in a value. The
// backslash is doubled so that journalFields() can tell a real one from an escape.
QString escape(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// What a journal file holds, read as far as it is whole.
struct Parsed {
    QString kind, name, host;
    qint64 pid = 0;
    QDateTime started;
    bool complete = false;
    QStringList plan, notes;
    std::vector<JournalImage> images;
};

// Reads records in order and stops at the first that is cut short or fails its hash, keeping what
// came before. Nothing after a damaged place is used, as its position could not be relied on.
// Without the opening magic the result is empty and not complete.
Parsed parse(const QByteArray& bytes)
{
    Parsed p;
    if (!bytes.startsWith(Magic))
        return p;
    qsizetype at = Magic.size();
    while (at < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', at);
        // The least record is 16 hash digits, a blank and one character, 18 bytes before the line
        // end. For "pronto" the distance is 23, and the text is the 6 bytes from at + 17.
        if (end < 0 || end - at < 18 || bytes[at + 16] != ' ')
            break;
        const QByteArray text = bytes.mid(at + 17, end - at - 17);
        if (bytes.mid(at, 16) != hashText(text))
            break;
        // Moved past the line before the key is looked at, because an image's raw bytes start
        // exactly here.
        at = end + 1;
        const QStringList f = journalFields(QString::fromUtf8(text));
        const QString& key = f.value(0);
        if (key == QLatin1String("tipo")) {
            p.kind = f.value(1);
        } else if (key == QLatin1String("nome")) {
            p.name = f.value(1);
        } else if (key == QLatin1String("computer")) {
            p.host = f.value(1);
        } else if (key == QLatin1String("processo")) {
            p.pid = f.value(1).toLongLong();
        } else if (key == QLatin1String("inizio")) {
            p.started = QDateTime::fromString(f.value(1), Qt::ISODate);
        } else if (key == QLatin1String("piano")) {
            // begin() writes the plan ahead of "pronto", so a plan line after that mark is not
            // part of it.
            if (!p.complete)
                p.plan << f.value(1);
        } else if (key == QLatin1String("pronto")) {
            p.complete = true;
        } else if (key == QLatin1String("nota")) {
            p.notes << f.value(1);
        } else if (key == QLatin1String("immagine")) {
            // The bytes follow the line, then a line end; their hash is on the line.
            const qint64 length = f.value(3).toLongLong();
            // The break leaves the whole reading loop, so a torn image ends the parse. With 5
            // bytes due at position 200, the file must hold at least 206: the bytes and their line
            // end.
            if (length < 0 || at + length + 1 > bytes.size() || bytes[at + length] != '\n')
                break;
            const QByteArray saved = bytes.mid(at, length);
            if (hashText(saved) != f.value(5).toLatin1())
                break;
            at += length + 1;
            // The positions are those saveBefore() writes: file, offset, length, size before,
            // hash, device, inode. Changing one side means changing the other.
            p.images.push_back({f.value(1), f.value(2).toLongLong(), saved, f.value(4).toLongLong(),
                                f.value(6).toLongLong(), f.value(7).toLongLong()});
        }
    }
    return p;
}

QByteArray readAllFrom(int fd)
{
    // Reads by position from 0, so the descriptor's own offset, used by writeAll(), stays where it
    // was.
    QByteArray bytes;
    char buffer[65536];
    off_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, got);
        at += got;
    }
    return bytes;
}

// The kind and name in a journal's file name.
bool splitName(const QString& fileName, QString* kind, QString* name)
{
    if (!fileName.startsWith(Journal::Prefix))
        return false;
    const QString rest = fileName.mid(Journal::Prefix.size());
    // The first dash ends the kind, so a kind must not contain one while a name may: "sort-12-a"
    // gives "sort" and "12-a". No dash, or an empty kind, is refused.
    const qsizetype dash = rest.indexOf(QLatin1Char('-'));
    if (dash <= 0)
        return false;
    *kind = rest.left(dash);
    *name = rest.mid(dash + 1);
    return true;
}

// Works in two passes: the first writes the saved bytes back, the second sets lengths, removes
// files that did not exist before, and syncs. A failure is remembered but does not stop the rest;
// failedPath ends up with the last one.
bool undoImageList(const std::vector<JournalImage>& images, QString* failedPath)
{
    QHash<QString, qint64> sizes;  // each file's length before its first change
    QHash<QString, int> fds;       // -1: not there; -2: another file by now, left alone
    bool ok = true;
    auto failed = [&](const QString& file) {
        ok = false;
        if (failedPath)
            *failedPath = file;
    };
    // Last to first, so that where two images overlap the oldest bytes are written last and stay.
    // If "AA" was saved and then, after a change, "BB" at the same offset, BB goes in first and AA
    // over it.
    for (auto it = images.rbegin(); it != images.rend(); ++it) {
        // Each insert replaces the one before; going backwards, the value left is that of the
        // file's first image. Saved at 100 and later at 140, the file counts as 100 long.
        sizes.insert(it->file, it->sizeBefore);
        if (!fds.contains(it->file)) {
            // Opened without O_CREAT: a file that is gone stays gone and is not counted as a
            // failure.
            int fd = ::open(native(it->file).constData(), O_RDWR | O_CLOEXEC);
            if (fd < 0 && errno != ENOENT)
                failed(it->file);
            struct stat st {};
            // A file replaced whole since (a restore, a creation) holds nothing of the change: left alone.
            if (fd >= 0 && it->inode != 0 &&
                (::fstat(fd, &st) != 0 || qint64(st.st_dev) != it->device || qint64(st.st_ino) != it->inode)) {
                ::close(fd);
                // Kept apart from -1 so that the second pass does not unlink the file that took
                // this name.
                fd = -2;
            }
            fds.insert(it->file, fd);
        }
        const int fd = fds.value(it->file);
        if (it->sizeBefore < 0 || fd < 0)
            continue;
        if (!pwriteAll(fd, it->bytes.constData(), it->bytes.size(), off_t(it->offset)))
            failed(it->file);
    }
    for (auto it = fds.cbegin(); it != fds.cend(); ++it) {
        const qint64 before = sizes.value(it.key());
        const int fd = it.value();
        if (before < 0) {
            // The file was not there: what the change made goes.
            if (fd >= 0)
                ::close(fd);
            if (fd != -2 && ::unlink(native(it.key()).constData()) != 0 && errno != ENOENT)
                failed(it.key());
            continue;
        }
        if (fd < 0)
            continue;
        struct stat st {};
        // Only growth is cut off: a file of 100 bytes that the change took to 140 returns to 100.
        if (::fstat(fd, &st) == 0 && st.st_size > before && ::ftruncate(fd, before) != 0)
            failed(it.key());
        // The restored bytes must be on disk before the caller removes the journal, the only other
        // copy of them.
        if (::fdatasync(fd) != 0)
            failed(it.key());
        ::close(fd);
    }
    return ok;
}

}  // namespace

QString journalLine(const QStringList& fields)
{
    QStringList escaped;
    escaped.reserve(fields.size());
    for (const QString& f : fields)
        escaped << escape(f);
    return escaped.join(QLatin1Char('\t'));
}

QStringList journalFields(const QString& line)
{
    QStringList out;
    QString current;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'\t') {
            out << current;
            current.clear();
        } else if (c == u'\\' && i + 1 < line.size()) {
            // A character after a backslash other than t, n or r stands for itself, which covers
            // the doubled backslash. A lone backslash at the end of the line is kept as it is.
            const QChar n = line[++i];
            current += n == u't' ? QChar(u'\t') : n == u'n' ? QChar(u'\n') : n == u'r' ? QChar(u'\r') : n;
        } else {
            current += c;
        }
    }
    // The last field has no tab after it, so it is added here; an empty line therefore gives one
    // empty field.
    out << current;
    return out;
}

// ---- Journal ----

QString Journal::pathFor(const QString& kind, const QString& name)
{
    return Paths::dataFolder() + Prefix + kind + QLatin1Char('-') + name;
}

std::unique_ptr<Journal> Journal::begin(const QString& kind, const QString& name, const QStringList& plan,
                                        QString* error)
{
    auto fail = [error](int code) {
        // A failed write that set no errno arrives as 0 and would read as success, hence EIO.
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(code ? code : EIO));
        return std::unique_ptr<Journal>();
    };
    auto nameFor = [&name] {
        // A made name is 40 random bits in base 36, at most 8 characters and free of dashes. A
        // given name comes back unchanged at each try, so the loops below repeat only for made
        // ones.
        return name.isEmpty() ? QString::number(QRandomGenerator::global()->generate64() & 0xffffffffffull, 36) : name;
    };
    // From here an early return closes the descriptor through the destructor.
    std::unique_ptr<Journal> j(new Journal);
    const QString folder = Paths::dataFolder();
    // Made without a name where the file system can, locked and written whole, and only then given its name:
    // no journal is ever seen half made or unlocked while its copy works. Elsewhere it is made under its name.
    j->m_fd = ::open(native(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    const bool unnamed = j->m_fd >= 0;
    QString n;
    if (!unnamed) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            n = nameFor();
            j->m_path = pathFor(kind, n);
            j->m_fd = ::open(native(j->m_path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            // Another try helps only when a made name was taken; a given name that exists fails at
            // once with EEXIST.
            if (j->m_fd >= 0 || errno != EEXIST || !name.isEmpty())
                break;
        }
        if (j->m_fd < 0)
            return fail(errno);
    }
    // Held for the journal's life: the sign that its copy still works.
    lockWhole(j->m_fd);
    // Builds the whole opening text for one name. It is built again for each try because the name
    // is inside it.
    auto bytesFor = [&](const QString& chosen) {
        QByteArray bytes = Magic;
        bytes += record(journalLine({QStringLiteral("tipo"), kind}));
        bytes += record(journalLine({QStringLiteral("nome"), chosen}));
        bytes += record(journalLine({QStringLiteral("computer"), thisHost()}));
        bytes += record(journalLine({QStringLiteral("processo"), QString::number(::getpid())}));
        bytes += record(journalLine({QStringLiteral("inizio"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}));
        for (const QString& line : plan)
            bytes += record(journalLine({QStringLiteral("piano"), line}));
        // Must stay the last record: finding it whole proves that the plan lines before it are
        // whole too.
        bytes += record(QStringLiteral("pronto"));
        return bytes;
    };
    int code = 0;
    if (unnamed) {
        // The name is chosen first, so that the journal names itself; a name taken is chosen again.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(j->m_fd);
        bool linked = false;
        for (int attempt = 0; attempt < 100; ++attempt) {
            n = nameFor();
            j->m_path = pathFor(kind, n);
            const QByteArray bytes = bytesFor(n);
            // Emptied first, as an earlier try may have left a longer text whose tail would
            // remain. Synced before the link, so the name cannot outlast a power cut without its
            // contents.
            if (::ftruncate(j->m_fd, 0) != 0 || !pwriteAll(j->m_fd, bytes.constData(), bytes.size(), 0) ||
                ::fdatasync(j->m_fd) != 0) {
                code = errno;
                break;
            }
            // A link does not replace an existing entry but fails with EEXIST, so another journal
            // of that name is left untouched.
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, native(j->m_path).constData(), AT_SYMLINK_FOLLOW) == 0) {
                linked = true;
                break;
            }
            code = errno;
            if (code != EEXIST || !name.isEmpty())
                break;
            code = 0;
        }
        // The new name is an entry of the folder, and syncing the file alone does not make it
        // durable.
        if (code == 0 && !syncFolder(folder))
            code = errno;
        if (code != 0) {
            ::close(j->m_fd);
            j->m_fd = -1;
            if (linked)
                ::unlink(native(j->m_path).constData());
            return fail(code);
        }
        ::lseek(j->m_fd, 0, SEEK_END);
    } else {
        const QByteArray bytes = bytesFor(n);
        if (!writeAll(j->m_fd, bytes.constData(), bytes.size()) || ::fdatasync(j->m_fd) != 0 || !syncFolder(folder)) {
            // Kept before the clean-up, whose calls may overwrite errno.
            code = errno;
            ::unlink(native(j->m_path).constData());
            ::close(j->m_fd);
            j->m_fd = -1;
            return fail(code);
        }
    }
    // Where locks are refused, openIfDead() takes a journal bearing this process's number for a
    // leftover; this entry is what keeps it off live ones.
    ownJournals().insert(j->m_path);
    return j;
}

Journal::~Journal()
{
    // Closing drops the lock but leaves the file. A journal destroyed without finish() thus stays
    // behind for recovery.
    if (m_fd >= 0)
        ::close(m_fd);
    ownJournals().remove(m_path);
}

bool Journal::append(const QByteArray& bytes)
{
    if (m_fd < 0 || m_finished)
        return false;
    // The end is kept as the place to cut back to if the write stops partway.
    const off_t end = ::lseek(m_fd, 0, SEEK_END);
    if (end < 0)
        return false;
    if (!writeAll(m_fd, bytes.constData(), bytes.size())) {
        // What was written of it is cut off again, so that a later line follows a whole one.
        if (::ftruncate(m_fd, end) != 0)
            m_finished = true;  // nothing more can be trusted to follow
        return false;
    }
    return true;
}

bool Journal::note(const QString& line, bool sync)
{
    // The parameter hides the method of the same name, hence this->sync(). When the append fails
    // nothing is synced.
    return append(record(journalLine({QStringLiteral("nota"), line}))) && (!sync || this->sync());
}

bool Journal::saveBefore(const QString& file, qint64 offset, qint64 length, bool sameFileOnly)
{
    auto line = [&](const QByteArray& bytes, qint64 size, qint64 device, qint64 inode) {
        QByteArray out = record(journalLine({QStringLiteral("immagine"), file, QString::number(offset),
                                             QString::number(bytes.size()), QString::number(size),
                                             QString::fromLatin1(hashText(bytes)), QString::number(device),
                                             QString::number(inode)}));
        // The bytes go in raw and may hold line ends of their own; parse() steps over them by the
        // length on the line, not by searching.
        out += bytes;
        out += '\n';
        return out;
    };
    const int fd = ::open(native(file).constData(), O_RDONLY | O_CLOEXEC);
    // Size -1 marks the missing file, and inode 0 switches off the identity check, since there was
    // no file to identify.
    if (fd < 0 && errno == ENOENT)
        return append(line(QByteArray(), -1, 0, 0));  // not there yet: the undo removes what the change makes
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return true;  // no file's bytes to keep: the change will find it no file either
    }
    const qint64 size = st.st_size;
    // Only bytes that exist are kept. In a file of 100, offset 90 with length 50 keeps 10; offset
    // 120 keeps none, yet the record still holds the size, which is enough to cut off what the
    // change appends.
    const qint64 take = std::clamp<qint64>(size - offset, 0, std::max<qint64>(length, 0));
    QByteArray bytes(take, Qt::Uninitialized);
    qint64 got = 0;
    while (got < take) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size_t(take - got), off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    // The file shrank or could not be read meanwhile. A partial image would undo only part of the
    // change, so none is written.
    if (got != take)
        return false;
    return append(line(bytes, size, sameFileOnly ? qint64(st.st_dev) : 0, sameFileOnly ? qint64(st.st_ino) : 0));
}

bool Journal::undoImages(QString* failedPath)
{
    if (m_fd < 0)
        return false;
    // The images are read back from the journal file itself, so this undo and the one after a stop
    // work from the same records.
    return undoImageList(parse(readAllFrom(m_fd)).images, failedPath);
}

bool Journal::sync() { return m_fd >= 0 && !m_finished && ::fdatasync(m_fd) == 0; }

bool Journal::finish()
{
    if (m_fd < 0)
        return false;
    // Removed while still locked, so no other copy can take the lock and recover a finished
    // change. On failure the descriptor and lock are kept, and finish() can be called again.
    if (::unlink(native(m_path).constData()) != 0 && errno != ENOENT)
        return false;
    // The removal is not synced: a journal that comes back after a power cut finds its change complete, and
    // its recovery settles it again as such.
    m_finished = true;
    ::close(m_fd);
    m_fd = -1;
    ownJournals().remove(m_path);
    return true;
}

// ---- DeadJournal ----

DeadJournal::~DeadJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool DeadJournal::undoImages(QString* failedPath) const { return undoImageList(m_images, failedPath); }

bool DeadJournal::remove()
{
    if (m_fd < 0)
        return false;
    // Unlinked before the descriptor is closed, so that the lock holds until the name is gone. The
    // descriptor is closed even on failure, so a second call returns false.
    const bool ok = ::unlink(native(m_path).constData()) == 0 || errno == ENOENT;
    if (ok)
        syncFolder(Paths::dataFolder());
    ::close(m_fd);
    m_fd = -1;
    return ok;
}

// ---- JournalFolder ----

void JournalFolder::registerRecovery(const QString& kind, Recoverer recoverer, bool underTurn)
{
    // A second registration of the same kind replaces the first.
    recoverers().insert(kind, {std::move(recoverer), underTurn});
}

std::unique_ptr<DeadJournal> JournalFolder::openIfDead(const QString& kind, const QString& name)
{
    const QString path = Journal::pathFor(kind, name);
    if (ownJournals().contains(path))
        return nullptr;
    // A write lock needs a descriptor open for writing. O_NOFOLLOW refuses a symbolic link in the
    // journal's place.
    const int fd = ::open(native(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    const LockResult lock = lockWhole(fd);
    if (lock == LockResult::HeldByOther) {
        ::close(fd);
        return nullptr;
    }
    // Read only after the lock attempt, so that with the lock taken no writer is still adding to
    // it.
    const Parsed p = parse(readAllFrom(fd));
    const QDateTime changed = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec);
    const qint64 age = changed.secsTo(QDateTime::currentDateTime());
    // A journal cut off before its host record counts as this computer's.
    const bool sameHost = p.host.isEmpty() || p.host == thisHost();
    // A taken lock is proof enough. Without locks, a journal of this computer is dead when its
    // process is gone or its number is our own: our open journals were turned away above, so the
    // number has been reused. One from another computer has only its age to go by.
    bool dead = lock == LockResult::Taken;
    if (lock == LockResult::NoLocks)
        dead = sameHost ? !processRuns(p.pid) || p.pid == qint64(::getpid()) : age > UnlockableJournalSeconds;
    // One that does not say whole what it is about may be one its writer is making at this moment (between
    // making the file and locking it): left alone while that writer may run.
    if (dead && !p.complete && age < UnfinishedJournalSeconds && !(sameHost && p.pid > 0 && !processRuns(p.pid)))
        dead = false;
    if (!dead) {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<DeadJournal> j(new DeadJournal);
    j->m_path = path;
    j->m_kind = kind;
    j->m_name = name;
    j->m_started = p.started.toLocalTime();
    j->m_complete = p.complete;
    j->m_plan = p.plan;
    j->m_notes = p.notes;
    for (const auto& image : p.images)
        j->m_images.push_back(image);
    // The descriptor passes to the DeadJournal with its lock, which shuts out other copies until
    // remove() or destruction.
    j->m_fd = fd;
    return j;
}

QList<RecoveryNotice> JournalFolder::recoverDead(const QStringList& kinds)
{
    QList<RecoveryNotice> notices;
    // The names begin with a dot, so without QDir::Hidden the listing would miss them. Sorting by
    // name fixes the order of recovery.
    const QStringList found =
        QDir(Paths::dataFolder()).entryList({Journal::Prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System,
                                            QDir::Name);
    for (const QString& fileName : found) {
        QString kind, name;
        if (!splitName(fileName, &kind, &name) || (!kinds.isEmpty() && !kinds.contains(kind)))
            continue;
        const auto it = recoverers().constFind(kind);
        if (it == recoverers().cend() || (kinds.isEmpty() && it->underTurn))
            continue;  // a kind this program does not know, left for the program that does; or one for its turn
        // Null also covers a journal that another copy settled after the folder was listed.
        std::unique_ptr<DeadJournal> j = openIfDead(kind, name);
        if (!j)
            continue;
        if (!j->complete()) {
            j->remove();  // it began nothing
            continue;
        }
        const RecoveryResult r = it->recoverer(*j);
        // An unsettled journal stays on disk, and its lock goes with j, so a later call can try
        // again. Its text is still passed on below.
        if (r.settled)
            j->remove();
        if (!r.text.isEmpty())
            notices.append({r.title, r.text});
    }
    return notices;
}

bool JournalFolder::planMentions(const QString& kind, const QString& word)
{
    // The dash after the kind keeps "sort" from matching journals of a kind such as "sorted".
    const QStringList found =
        QDir(Paths::dataFolder()).entryList({Journal::Prefix + kind + QLatin1Char('-') + QLatin1Char('*')},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& fileName : found) {
        // Read without trying the lock, which is advisory and does not stop readers, so a journal
        // in use is searched too.
        QFile f(Paths::dataFolder() + fileName);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const Parsed p = parse(f.readAll());
        // A plan line sits as one escaped field in its record, so it is split a second time here.
        // The word must equal a whole field: "12" does not match "120".
        for (const QString& line : p.plan)
            if (journalFields(line).contains(word))
                return true;
    }
    return false;
}

void JournalFolder::tell(const QList<RecoveryNotice>& notices)
{
    for (const RecoveryNotice& n : notices)
        msgBox(n.text, Buttons::Ok, Icon::Information, n.title);
}

void JournalFolder::tellLater(const QList<RecoveryNotice>& notices)
{
    // Without an application object there is no event loop to show them from, and the notices are
    // dropped.
    if (notices.isEmpty() || !QCoreApplication::instance())
        return;
    // The list is captured by value, as the caller's may be gone when the timer fires. With the
    // application as context, the call is dropped if that object is destroyed first.
    QTimer::singleShot(0, QCoreApplication::instance(), [notices] { tell(notices); });
}

}  // namespace platform
