#pragma once
// Journals of changes of several files. A change that moves, replaces or rewrites several files (a restore's
// swap, a duplication, a deletion, a sort of an archive's index ...) first writes down what it is about to do in
// a journal in the data folder, and syncs it, before its first move; it removes the journal once it is done or
// undone. A copy of the program stopped in between (killed, its computer switched off) leaves the journal, and
// whoever comes next finishes or undoes the change from it: the program's start, and the next use of the files
// the change was about.
//
// A journal is the file ".brivola-giornale-<kind>-<name>" in the data folder (a hidden name that no backup or
// restore takes). Its writer holds an exclusive lock on it for as long as it works, so a journal whose lock can
// be taken belongs to a copy that no longer runs. Where the file system refuses locks, the computer and the
// process named in the journal tell: a process of this computer that no longer runs, or a journal older than a
// day.
//
// What a journal holds: its plan (lines of text the operation chooses), written whole before begin() returns;
// notes appended later, each synced before the step it announces; and the bytes of files as they were before
// they were changed in place (saveBefore, synced by sync() before the first write they guard), which
// DeadJournal::undoImages() puts back. A line or a saved run of bytes that did not reach the file whole (the
// copy stopped while it wrote it) counts as not written: its step had not begun.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

// Bytes of a file as they were before a change.
struct JournalImage {
    QString file;
    qint64 offset = 0;
    QByteArray bytes;
    qint64 sizeBefore = 0;  // -1: the file was not there
    qint64 device = 0;      // the file's identity (0: any file of that name)
    qint64 inode = 0;
};

// The fields of a journal line: the values, separated by tabs, with tab, line end and backslash escaped.
QString journalLine(const QStringList& fields);
QStringList journalFields(const QString& line);

class Journal {
public:
    static const QString Prefix;  // ".brivola-giornale-"

    // Writes a new journal of `kind` with its plan and syncs it (file and folder). `name` tells it apart from the
    // other journals of its kind (an archive's number); empty: a name of its own is made. Fails (nothing made,
    // `error` says why) when it cannot be written whole, or one of that name exists: the change must not begin.
    static std::unique_ptr<Journal> begin(const QString& kind, const QString& name, const QStringList& plan,
                                          QString* error = nullptr);
    // The journal's path for a kind and name.
    static QString pathFor(const QString& kind, const QString& name);

    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    QString path() const { return m_path; }
    // Appends a line and syncs it, before the step it announces. False when it could not be written whole: the
    // step must not be made. Without `sync`, the line outlasts a stopped process but not a power cut: for notes
    // that only tell what a step did, not what to undo.
    bool note(const QString& line, bool sync = true);
    // Keeps the bytes [offset, offset + length) of the file as they are now, and its length, so that a stopped
    // change can be undone (of a file that is not there, that it is not: the undo removes it). Not synced:
    // sync() before the first write.
    // With `sameFileOnly`, the undo puts the bytes back only into that same file (not one that replaced it whole
    // since: a restore's, a creation's); else into whatever file the name names.
    bool saveBefore(const QString& file, qint64 offset, qint64 length, bool sameFileOnly = true);
    bool sync();
    // Puts back what saveBefore kept, as DeadJournal::undoImages does: a change that failed midway undone.
    bool undoImages(QString* failedPath = nullptr);
    // The change is done, or undone: the journal goes. False when it could not be removed (it then stays, for
    // the recovery of the next start, which finds the change complete).
    bool finish();

private:
    Journal() = default;
    bool append(const QByteArray& bytes);

    QString m_path;
    int m_fd = -1;
    bool m_finished = false;
};

// A journal left by a copy of the program that no longer runs, held (locked) while it is recovered.
class DeadJournal {
public:
    ~DeadJournal();
    DeadJournal(const DeadJournal&) = delete;
    DeadJournal& operator=(const DeadJournal&) = delete;

    QString path() const { return m_path; }
    QString kind() const { return m_kind; }
    QString name() const { return m_name; }
    QDateTime started() const { return m_started; }  // local time
    // Whether the plan was written whole: a journal without it began nothing.
    bool complete() const { return m_complete; }
    const QStringList& plan() const { return m_plan; }
    const QStringList& notes() const { return m_notes; }
    bool hasImages() const { return !m_images.empty(); }

    // Puts back the bytes saved before the change, the last first, and cuts each file back to the length it
    // had (removes one that was not there); synced. False (and `failedPath`) when a file could not be written.
    bool undoImages(QString* failedPath = nullptr) const;
    // Removes the journal (the change is settled).
    bool remove();

private:
    friend class JournalFolder;
    DeadJournal() = default;

    QString m_path, m_kind, m_name;
    QDateTime m_started;
    bool m_complete = false;
    QStringList m_plan, m_notes;
    std::vector<JournalImage> m_images;
    int m_fd = -1;
};

// What recovery tells the user: one box a settled change.
struct RecoveryNotice {
    QString title;
    QString text;
};

// What a kind's recovery did with a dead journal: settled (the journal may go) and what to tell.
struct RecoveryResult {
    bool settled = false;
    QString title;
    QString text;  // empty: nothing to tell
};
using Recoverer = std::function<RecoveryResult(DeadJournal&)>;

class JournalFolder {
public:
    // The recovery of a kind of journal; each subsystem registers those of its changes. A kind `underTurn` is
    // recovered only where asked for by name, by whoever holds the lock its change was made under (the
    // archive list's turn): its writer held that lock for as long as the journal stood.
    static void registerRecovery(const QString& kind, Recoverer recoverer, bool underTurn = false);
    // The journal of that kind and name when no running copy holds it, locked; null when there is none, or its
    // copy still runs.
    static std::unique_ptr<DeadJournal> openIfDead(const QString& kind, const QString& name);
    // Every journal of the data folder of the kinds given (when empty: of every kind not recovered under a turn)
    // that no running copy holds, recovered by its kind's recovery (a journal that began nothing is removed).
    // What the recoveries tell.
    static QList<RecoveryNotice> recoverDead(const QStringList& kinds = {});
    // Whether a journal of that kind has `word` for a field of a line of its plan (alive or not): the folders a
    // change uses are left alone while its journal stands.
    static bool planMentions(const QString& kind, const QString& word);

    // Shows the notices, one box each, with the information icon.
    static void tell(const QList<RecoveryNotice>& notices);
    // Keeps the notices to show once the program is back in its event loop (recoveries found inside another
    // operation, under its locks).
    static void tellLater(const QList<RecoveryNotice>& notices);
};

}  // namespace platform
