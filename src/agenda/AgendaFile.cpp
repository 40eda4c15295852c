#include "AgendaFile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/Cp1252.h"
#include "platform/Numbers.h"
#include "platform/RecordChannels.h"
#include "platform/WholeFile.h"

namespace agenda {

AppointmentRecord AppointmentRecord::blank()
{
    AppointmentRecord r;
    std::memset(&r, ' ', sizeof r);
    r.Recurrence = 0;
    r.ReservedCode = 0;
    r.Deleted = 0;
    return r;
}

AppointmentRecord AppointmentRecord::deleted()
{
    AppointmentRecord r = blank();
    r.Deleted = 1;
    return r;
}

QString CountText(qint64 count) { return QLatin1Char(' ') + QString::number(count); }

qint64 HeaderCount(const AppointmentRecord& header)
{
    const double v = platform::Val(header.Date.text());
    if (!(v >= 1))
        return 0;  // no number, a negative one, or one that is no number at all
    return v >= 9e15 ? qint64(9e15) : qint64(std::floor(v));
}

QString MonthIndexEntry::date() const { return cp1252::decode(QByteArrayView(Date, 8)); }
QString MonthIndexEntry::start() const { return cp1252::decode(QByteArrayView(Start, 4)); }
QString MonthIndexEntry::end() const { return cp1252::decode(QByteArrayView(End, 4)); }

void EffectiveDate(const AppointmentRecord& r, const char* yyyy, const char* mm, char* out)
{
    switch (std::int16_t(r.Recurrence)) {
    case EveryMonth:
        std::memcpy(out, yyyy, 4);
        std::memcpy(out + 4, mm, 2);
        std::memcpy(out + 6, r.Date.b + 6, 2);
        break;
    case EveryYear:
        std::memcpy(out, yyyy, 4);
        std::memcpy(out + 4, r.Date.b + 4, 4);
        break;
    default:
        std::memcpy(out, r.Date.b, 8);
        break;
    }
}

void SortMonthIndex(MonthIndex& index)
{
    // The passes move small keys, each naming its entry; the entries are put in their places once at the end.
    // A date and a start read as big-endian numbers compare as their bytes do.
    struct Key {
        quint64 date;
        quint32 start;
        quint32 entry;
    };
    const auto n = qint64(index.size());
    std::vector<Key> keys(index.size());
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = {qFromBigEndian<quint64>(index[i].Date), qFromBigEndian<quint32>(index[i].Start), quint32(i)};
    auto greater = [&keys](qint64 a, qint64 b) {
        const Key& x = keys[size_t(a)];
        const Key& y = keys[size_t(b)];
        return x.date != y.date ? x.date > y.date : x.start > y.start;
    };
    // floor(log2 n) passes, the gap halved before each: n / 2, n / 4, ... 1.
    for (qint64 gap = n / 2; gap >= 1; gap /= 2) {
        for (qint64 i = 0; i < n - gap; ++i) {
            qint64 j = i;
            while (greater(j, j + gap)) {
                std::swap(keys[size_t(j)], keys[size_t(j + gap)]);
                if (j < gap)
                    break;
                j -= gap;
            }
        }
    }
    MonthIndex sorted;
    sorted.reserve(index.size());
    for (const Key& k : keys)
        sorted.push_back(index[k.entry]);
    index = std::move(sorted);
}

AgendaFile::AgendaFile(int channel) : m_channel(channel) {}

AgendaFile::~AgendaFile() { close(); }

bool AgendaFile::open(const QString& path)
{
    close();
    m_path = path;
    const bool existed = QFile::exists(path);
    m_opened = platform::RecordChannels::open(m_channel, path, RecordLength);
    if (!m_opened)
        return false;
    if (!existed) {
        // A new file: the count "0" and nothing else in its header.
        AppointmentRecord header;
        std::memset(&header, 0, sizeof header);
        header.Date.set(QStringLiteral("0"));
        platform::putRecord(m_channel, 1, header);
    }
    return true;
}

bool AgendaFile::reopen()
{
    close();
    if (m_path.isEmpty())
        return false;
    m_opened = platform::RecordChannels::open(m_channel, m_path, RecordLength);
    return m_opened;
}

void AgendaFile::close()
{
    if (m_opened)
        platform::RecordChannels::close(m_channel);
    m_opened = false;
}

bool AgendaFile::isOpen() const { return m_opened && platform::RecordChannels::isOpen(m_channel); }

AppointmentRecord AgendaFile::header() const { return appointment(0); }

qint64 AgendaFile::recordsInFile() const
{
    if (!isOpen())
        return 0;
    const qint64 size = QFileInfo(m_path).size();
    return (size + RecordLength - 1) / RecordLength;
}

qint64 AgendaFile::count() const
{
    return std::clamp(HeaderCount(header()), qint64(0), std::max(recordsInFile() - 1, qint64(0)));
}

AppointmentRecord AgendaFile::appointment(qint64 k) const
{
    AppointmentRecord r;
    if (isOpen())
        return platform::getRecord<AppointmentRecord>(m_channel, k + 1);
    std::memset(&r, 0, sizeof r);  // as a file that cannot be read
    return r;
}

void AgendaFile::followReplacement() const
{
    if (isOpen() && platform::RecordChannels::path(m_channel) == m_path &&
        platform::RecordChannels::fileState(m_channel) == platform::RecordChannels::FileState::Replaced)
        m_opened = platform::RecordChannels::open(m_channel, m_path, RecordLength);
}

std::unique_ptr<platform::RecordLock> AgendaFile::takeTurn()
{
    using State = platform::RecordChannels::FileState;
    // A file replaced again while the lock was awaited is followed once more, for as long as a lock is waited
    // for.
    QDeadlineTimer deadline(15000);
    m_lockedOut = false;
    m_noLocks = false;
    do {
        if (!isOpen() || platform::RecordChannels::path(m_channel) != m_path)
            return nullptr;  // closed, or the channel no longer holds this file
        const State state = platform::RecordChannels::fileState(m_channel);
        if (state == State::Missing)
            open(m_path);  // deleted by another: made again, as at the first start
        else if (state == State::Replaced)
            reopen();
        if (!isOpen())
            return nullptr;
        auto lock = std::make_unique<platform::RecordLock>(m_channel);
        if (!lock->held()) {
            m_lockedOut = true;
            m_noLocks = lock->noLocks();
            return nullptr;
        }
        if (platform::RecordChannels::fileState(m_channel) == State::Same)
            return lock;
    } while (!deadline.hasExpired());
    m_lockedOut = true;
    return nullptr;
}

bool AgendaFile::write(qint64 k, const AppointmentRecord& r)
{
    if (k < 1)
        return false;
    const auto turn = takeTurn();
    return turn && platform::putRecord(m_channel, k + 1, r);
}

AgendaFile::Change AgendaFile::change(qint64 k, const AppointmentRecord& shown, const AppointmentRecord& r)
{
    if (k < 1)
        return Change::Failed;
    const auto turn = takeTurn();
    if (!turn)
        return m_lockedOut ? Change::Locked : Change::Failed;
    const AppointmentRecord present = appointment(k);
    if (k > count() || std::memcmp(&present, &shown, sizeof present) != 0)
        return Change::Changed;
    return platform::putRecord(m_channel, k + 1, r) ? Change::Written : Change::Failed;
}

std::optional<qint64> AgendaFile::append(const AppointmentRecord& r)
{
    const auto turn = takeTurn();
    if (!turn)
        return std::nullopt;
    AppointmentRecord h = header();
    const qint64 k = count() + 1;
    const QString text = CountText(k);
    if (text.size() > h.Date.width)
        return std::nullopt;  // the count would no longer fit its field
    // The record before the count that makes it an appointment: a write that fails half-way leaves the
    // agenda as it was.
    if (!platform::putRecord(m_channel, k + 1, r))
        return std::nullopt;
    h.Date.set(text);
    if (!platform::putRecord(m_channel, 1, h))
        return std::nullopt;
    return k;
}

bool AgendaFile::remove(qint64 k) { return write(k, AppointmentRecord::deleted()); }

MonthIndex AgendaFile::buildMonthIndex(int year, int month) const
{
    MonthIndex index;
    followReplacement();
    const qint64 n = count();
    if (n <= 0 || year < 0 || year > 9999 || month < 1 || month > 12)
        return index;
    const QByteArray ym = QByteArray::number(year).rightJustified(4, '0') + QByteArray::number(month).rightJustified(2, '0');
    char first[8], last[8];
    std::memcpy(first, ym.constData(), 6);
    std::memcpy(first + 6, "01", 2);
    std::memcpy(last, ym.constData(), 6);
    std::memcpy(last + 6, "31", 2);

    // The dates compared as big-endian numbers, which order as their bytes do.
    const quint64 from = qFromBigEndian<quint64>(first), to = qFromBigEndian<quint64>(last);

    // One pass over the records, a block at a time through one buffer.
    platform::RecordSnapshot snapshot(m_channel);
    snapshot.scan<AppointmentRecord>(m_channel, 2, n, [&](qint64 record, const AppointmentRecord& r) {
        if (r.Deleted == 1)
            return;
        MonthIndexEntry e;
        EffectiveDate(r, ym.constData(), ym.constData() + 4, e.Date);
        const quint64 date = qFromBigEndian<quint64>(e.Date);
        if (date < from || date > to)
            return;
        std::memcpy(e.Start, r.Start.b, 4);
        std::memcpy(e.End, r.End.b, 4);
        std::memcpy(e.Description, r.Description.b, sizeof e.Description);
        std::memcpy(e.Place, r.Place.b, sizeof e.Place);
        e.Number = int(record - 1);
        index.push_back(e);
    });
    SortMonthIndex(index);
    return index;
}

CompactionOutcome Compact(AgendaFile& file, bool dropExpired, const QDate& today)
{
    CompactionOutcome out;
    const QString path = file.path();
    auto turn = file.takeTurn();
    if (!turn) {
        out.locked = file.lockedOut();
        out.noLocks = file.noLocks();
        return out;
    }
    const int channel = file.channel();
    // The new file keeps the old one's length (the header at least); whole records of it are read through
    // the channel, what lies past the end of the old file as zeros.
    const qint64 length = std::max<qint64>(QFileInfo(path).size(), RecordLength);
    const qint64 held = (length + RecordLength - 1) / RecordLength;
    AppointmentRecord header = file.header();
    const qint64 count = std::clamp(HeaderCount(header), qint64(0), held - 1);

    platform::WholeFile compacted(path);
    if (!compacted.open())
        return out;
    // The old file streams through one buffer of a few hundred records into the new one: the header's place
    // first (its count is known at the end), the kept appointments in their order, then the old bytes from
    // the record after the new last appointment to the end.
    constexpr qint64 Block = 1024;
    std::vector<AppointmentRecord> in(size_t(std::min(Block, held)));
    std::vector<AppointmentRecord> kept;
    kept.reserve(in.size());
    bool writing = compacted.write(reinterpret_cast<const char*>(&header), RecordLength);
    auto put = [&](const void* bytes, qint64 size) {
        writing = writing && compacted.write(static_cast<const char*>(bytes), size);
    };

    const QByteArray todayText = today.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    qint64 removed = 0;
    for (qint64 from = 1; writing && from <= count; from += Block) {
        const qint64 take = std::min(Block, count - from + 1);
        if (!platform::RecordChannels::readRange(channel, from + 1, take, in.data(), RecordLength)) {
            compacted.cancel();
            return out;
        }
        kept.clear();
        for (qint64 i = 0; i < take; ++i) {
            const AppointmentRecord& r = in[size_t(i)];
            if (r.Deleted == 1 || (dropExpired && std::memcmp(r.Date.b, todayText.constData(), 8) < 0))
                ++removed;
            else
                kept.push_back(r);
        }
        put(kept.data(), qint64(kept.size()) * RecordLength);
    }
    // The rest keeps what the old file holds at the same places.
    for (qint64 record = count - removed + 2; writing && record <= held; record += Block) {
        const qint64 take = std::min(Block, held - record + 1);
        if (!platform::RecordChannels::readRange(channel, record, take, in.data(), RecordLength)) {
            compacted.cancel();
            return out;
        }
        put(in.data(), std::min(take * RecordLength, length - (record - 1) * RecordLength));
    }
    header.Date.set(CountText(count - removed));
    writing = writing && compacted.seek(0);
    put(&header, RecordLength);
    // Synced before the rename: a write that fails only when the bytes reach the disk (a full disk) must not
    // let the rename go on.
    if (!writing || !compacted.commit())
        return out;
    // The channel still holds the replaced file: from now on it reads and writes the new one. A copy that
    // waited for the turn on the old file finds it replaced and follows.
    turn.reset();
    file.reopen();
    out.done = true;
    out.count = count - removed;
    out.removed = removed;
    return out;
}

}  // namespace agenda
