#pragma once
// The agenda file "brvsch.age" on its own channel: its opening, its appointment count, the reads and writes of
// the agenda window, the month index with the recurrence rules, and the compaction.
#include <QDate>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "AgendaRecords.h"

namespace platform {
class RecordLock;
}

namespace agenda {

inline const QString AgendaFileName = QStringLiteral("brvsch.age");
constexpr int RecordLength = int(sizeof(AppointmentRecord));

// The count as every write after the first stores it: a sign position (a blank) before the digits, " 12".
QString CountText(qint64 count);
// The count a header holds: the number its Date text starts with (blanks skipped; no number, or a negative
// one, is 0), its whole part.
qint64 HeaderCount(const AppointmentRecord& header);

// One appointment as it falls in the shown month.
struct MonthIndexEntry {
    char Date[8];   // the effective date "yyyymmdd": the day on which it falls in the shown month
    char Start[4];  // its Start; Date and Start together are the sort key
    char End[4];
    int Number;     // the appointment number k (record k + 1)
    char Description[50];  // its description and place as read with its dates
    char Place[50];

    QString date() const;
    QString start() const;
    QString end() const;
};
static_assert(offsetof(MonthIndexEntry, Start) == offsetof(MonthIndexEntry, Date) + 8);

// The shown month's appointments in date and start order; as many as match.
using MonthIndex = std::vector<MonthIndexEntry>;

// The date on which an appointment falls in month `month` of `year` (as "yyyy" and "mm" bytes): its own date
// when it happens once, its own day in that month with the month rule, its own month and day in that year
// with the year rule; a recurrence code other than those counts as once.
void EffectiveDate(const AppointmentRecord& r, const char* yyyy, const char* mm, char* out);
// Shell sort with halving gaps on the key Date + Start, compared byte by byte; equal keys end up in the order
// the passes leave them.
void SortMonthIndex(MonthIndex& index);

class AgendaFile {
public:
    explicit AgendaFile(int channel);
    ~AgendaFile();
    AgendaFile(const AgendaFile&) = delete;
    AgendaFile& operator=(const AgendaFile&) = delete;

    // Opens the file at `path` on the channel, closing what the channel held; a missing file is created
    // with the count "0" in its header. False when it cannot be opened (the agenda then reads as empty).
    bool open(const QString& path);
    // Opens the same file again (after it was replaced), without touching it.
    bool reopen();
    // Closes the channel when it holds this file.
    void close();
    bool isOpen() const;
    int channel() const { return m_channel; }
    QString path() const { return m_path; }

    AppointmentRecord header() const;
    // The appointment count: the header's count, but never more than the records the file holds after the
    // header (a record cut short by the end of the file counts).
    qint64 count() const;
    // Appointment k, record k + 1.
    AppointmentRecord appointment(qint64 k) const;

    // Every write takes the agenda's turn: the exclusive lock on the agenda file, held while it writes. The
    // channel first follows a file that another copy put in place of the open one (a compaction, a
    // restore), and the lock is taken on the file the path names when it is granted: a compaction holds it
    // until its new file has been renamed over the old one. Nothing when no turn could be had (the file
    // cannot be opened, another copy held the lock for too long).
    std::unique_ptr<platform::RecordLock> takeTurn();
    // Whether the last turn asked for was refused because another copy held the agenda past the wait (or kept
    // replacing its file meanwhile): the agenda is in use elsewhere, the file itself is sound.
    bool lockedOut() const { return m_lockedOut; }
    // Whether it was refused (lockedOut() true) because the agenda's folder allows no lock at all.
    bool noLocks() const { return m_noLocks; }
    // Reopens the channel on the file the path names when another copy replaced the open one.
    void followReplacement() const;

    // Writes appointment k; false when the write failed.
    bool write(qint64 k, const AppointmentRecord& r);
    // Writes `r` as appointment k in place of `shown`, the record as the window showed it. When record k no
    // longer holds `shown` or is past the count (another copy changed, deleted or compacted it), nothing is
    // written.
    // Locked: another copy held the agenda's turn past the wait; nothing was written.
    enum class Change { Written, Failed, Changed, Locked };
    Change change(qint64 k, const AppointmentRecord& shown, const AppointmentRecord& r);
    // Adds an appointment after the last one: the record first, then the header with the count raised, both
    // read and written in one turn. The new appointment's number, or nothing when a write failed (the count
    // then stays as it was).
    std::optional<qint64> append(const AppointmentRecord& r);
    // "Elimina": the record blanked and marked deleted; its number stays in use until the next compaction.
    bool remove(qint64 k);

    // The appointments that fall in month `month` of `year`, sorted: the file read in large blocks under the
    // agenda's shared lock, so that the index holds one state of the file.
    MonthIndex buildMonthIndex(int year, int month) const;

private:
    qint64 recordsInFile() const;

    int m_channel;
    QString m_path;
    mutable bool m_opened = false;  // the channel holds this file: only then does close() close it
    bool m_lockedOut = false;
    bool m_noLocks = false;
};

struct CompactionOutcome {
    bool done = false;
    qint64 count = 0;    // appointments left
    qint64 removed = 0;  // appointments dropped
    bool locked = false;  // not done: another copy held the agenda's turn past the wait
    bool noLocks = false; // (with locked) the agenda's folder allows no lock at all
};

// Drops the deleted appointments, and those dated before `today` when dropExpired, moving the others down
// in their order; the header then holds the new count. The file keeps its length: the records after the
// new last appointment keep what they held. The compacted file is written beside the old one and renamed
// over it, so a failure leaves the old file whole; `file` is then open on the new file. The agenda's turn is
// held from the first read to the rename.
CompactionOutcome Compact(AgendaFile& file, bool dropExpired, const QDate& today);

}  // namespace agenda
