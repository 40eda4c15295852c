#include "CardImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "ImportJournal.h"
#include "platform/Cp1252.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/RecordChannels.h"
#include "platform/Strings.h"
#include "store/ArchiveDoor.h"
#include "store/ArchiveStore.h"
#include "store/StoreJournals.h"

using platform::RecordChannels;

namespace exchange {
namespace {

constexpr int MaxTypedPosition = 99999;
// Cards written in one go, and in one turn of the archive's lock (a few milliseconds on a local disk).
constexpr int Batch = 256;

// The records of the source file, read through one buffer: lines ended by CR LF, LF or a CR alone (at most L
// bytes of each kept, the rest passed over) or runs of exactly L bytes.
class RecordReader {
public:
    RecordReader(bool lines, int length) : m_lines(lines), m_length(length), m_buffer(1 << 20, Qt::Uninitialized) {}

    bool open(const QString& path)
    {
        m_file.setFileName(path);
        if (!QFileInfo(path).isFile() || !m_file.open(QIODevice::ReadOnly))
            return false;
        refill(true);
        return !m_failed;
    }
    // The first bytes of the file.
    QByteArrayView head() const { return QByteArrayView(m_buffer.constData(), m_end); }

    bool next()
    {
        m_record.resize(0);
        return m_lines ? nextLine() : nextRun();
    }
    QByteArrayView record() const { return m_record; }
    bool failed() const { return m_failed; }

private:
    bool refill(bool first = false)
    {
        if (!first && m_eof)
            return false;
        m_pos = 0;
        m_end = 0;
        const qint64 n = m_file.read(m_buffer.data(), m_buffer.size());
        if (n < 0)
            m_failed = true;
        m_end = n > 0 ? n : 0;
        m_eof = n < m_buffer.size();
        return m_end > 0;
    }

    bool nextLine()
    {
        bool any = false;
        for (;;) {
            if (m_pos >= m_end && !refill())
                break;
            if (m_afterCr) {  // the LF of a CR LF that the buffer split
                m_afterCr = false;
                if (m_buffer[m_pos] == '\n') {
                    ++m_pos;
                    continue;
                }
            }
            any = true;
            const char* start = m_buffer.constData() + m_pos;
            const char* const end = m_buffer.constData() + m_end;
            const char* stop = start;
            while (stop < end && *stop != '\n' && *stop != '\r')
                ++stop;
            const qint64 piece = stop - start;
            const qint64 room = m_length - m_record.size();
            if (room > 0)
                m_record.append(start, qsizetype(std::min(piece, room)));
            if (stop < end) {
                // A line ends at CR LF, LF or a CR alone.
                m_pos += piece + 1;
                if (*stop == '\r') {
                    if (m_pos < m_end) {
                        if (m_buffer[m_pos] == '\n')
                            ++m_pos;
                    } else {
                        m_afterCr = true;
                    }
                }
                return true;
            }
            m_pos = m_end;
        }
        return any;
    }

    bool nextRun()
    {
        while (m_record.size() < m_length) {
            if (m_pos >= m_end && !refill())
                return false;  // a last record shorter than L is dropped
            const qint64 n = std::min<qint64>(m_length - m_record.size(), m_end - m_pos);
            m_record.append(m_buffer.constData() + m_pos, qsizetype(n));
            m_pos += n;
        }
        return true;
    }

    QFile m_file;
    bool m_lines;
    qint64 m_length;
    QByteArray m_buffer;
    qint64 m_pos = 0, m_end = 0;
    bool m_eof = false;
    bool m_failed = false;
    bool m_afterCr = false;  // the last line ended with a CR at the end of the buffer
    QByteArray m_record;
};

void copyValue(char* to, int width, QByteArrayView value)
{
    const qsizetype n = std::min<qsizetype>(value.size(), width);
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(value[i]);
        to[i] = (b < 32 || b == 127) ? ' ' : char(b);
    }
    std::memset(to + n, ' ', size_t(width - n));
}

int categoryOf(QByteArrayView value)
{
    QString text = cp1252::decode(value);
    for (QChar& c : text)
        if (c.unicode() < 32 || c.unicode() == 127)
            c = QLatin1Char(' ');
    const std::int64_t c = platform::roundHalfEven(platform::Val(text) - 1);
    return c >= 0 && c <= 98 ? int(c) : -1;
}

bool isUnicodeStart(QByteArrayView head)
{
    return head.startsWith("\xEF\xBB\xBF") || head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF");
}

// Whether the file reads as UTF-8 holding characters of more than one byte: a Windows-1252 text with
// accented letters breaks the UTF-8 rules at its first one, so the reading rarely goes far.
bool isUtf8Text(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    int need = 0;  // continuation bytes still expected
    unsigned char low = 0x80, high = 0xBF;  // the range of the next continuation byte
    bool multiByte = false;
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        for (qint64 i = 0; i < n; ++i) {
            if (need == 0) {  // plain ASCII passed over eight bytes at a time
                quint64 word;
                while (i + 8 <= n && (std::memcpy(&word, buffer.constData() + i, 8), (word & 0x8080808080808080ull) == 0))
                    i += 8;
                if (i >= n)
                    break;
            }
            const auto b = static_cast<unsigned char>(buffer[i]);
            if (need > 0) {
                if (b < low || b > high)
                    return false;
                low = 0x80;
                high = 0xBF;
                if (--need == 0)
                    multiByte = true;
                continue;
            }
            if (b < 0x80)
                continue;
            if (b >= 0xC2 && b <= 0xDF)
                need = 1;
            else if (b >= 0xE0 && b <= 0xEF) {
                need = 2;
                if (b == 0xE0)
                    low = 0xA0;  // no overlong form
                else if (b == 0xED)
                    high = 0x9F;  // no surrogate
            } else if (b >= 0xF0 && b <= 0xF4) {
                need = 3;
                if (b == 0xF0)
                    low = 0x90;
                else if (b == 0xF4)
                    high = 0x8F;  // nothing past U+10FFFF
            } else {
                return false;
            }
        }
    }
    return multiByte && need == 0;
}

}  // namespace

void SetImportLabels(ImportFieldMap& map, const store::ArchiveDefinition& def, const store::ArchiveDefinitionExt& ext)
{
    for (int k = 1; k <= 20; ++k) {
        const QString label = FieldDefinitionOf(def, ext, k).Label.text();
        map[k].label = IsDefinedLabel(label) ? platform::trimBlanks(label) : UndefinedFieldLabel;
    }
    map[21].label = QStringLiteral("E-mail");
    map[22].label = QStringLiteral("Categoria");
}

int TypedPosition(QStringView text)
{
    const double v = platform::Val(text);
    if (!(v > 0))
        return 0;
    if (v >= MaxTypedPosition)
        return MaxTypedPosition;
    return int(platform::roundHalfEven(v));
}

bool ParseImportRecord(QByteArrayView record, int recordLength, const ImportFieldMap& map, ImportValues& values)
{
    bool isShort = false;
    for (int k = 1; k <= CardValueCount; ++k) {
        values[k] = {};
        const qint64 s = map[k].start, w = map[k].length;
        if (s <= 0 || w <= 0 || s + w - 1 > recordLength)
            continue;
        if (s + w - 1 > record.size())
            isShort = true;
        if (s > record.size())
            continue;
        values[k] = record.sliced(qsizetype(s - 1), qsizetype(std::min<qint64>(w, record.size() - (s - 1))));
    }
    return isShort;
}

int BuildImportCard(const ImportValues& values, ImportCard& out)
{
    int cut = 0;
    auto put = [&cut](auto& field, QByteArrayView value) {
        copyValue(field.b, field.width, value);
        if (value.size() > field.width)
            ++cut;
    };
    store::CardRecord& card = out.card;
    for (int k = 1; k <= 15; ++k)
        put(card.Field[k - 1], values[k]);
    card.Reserved.fill(0);
    card.Category = std::int16_t(categoryOf(values[22]));
    card.Deleted = 0;

    store::CardExtraRecord& extra = out.extra;
    std::memset(&extra, ' ', sizeof extra);
    for (int k = 16; k <= 20; ++k)
        put(extra.Field[k - 16], values[k]);
    put(extra.Email, values[21]);
    extra.SendByMail.b[0] = '0';
    extra.Marker = store::CardExtraRecord::Written;

    for (int i = 0; i < 60; ++i)
        out.entry.Key.b[i] = char(cp1252::upperByte(static_cast<unsigned char>(card.Field[0].b[i])));
    return cut;
}

QString ImportStoppedMessage(const store::ArchiveTurn& turn, int stored)
{
    using Refusal = store::ArchiveTurn::Refusal;
    const QString file = QDir::toNativeSeparators(turn.failedPath());
    QString cause;
    switch (turn.refusal()) {
    case Refusal::ArchiveGone:
        cause = QStringLiteral("Lo schedario %1 è stato eliminato da un'altra postazione durante l'importazione.")
                    .arg(store::CurrentArchive::instance().openNumber());
        break;
    case Refusal::FileGone:
        cause = QStringLiteral("Il file %1 è stato eliminato o sostituito da un altro programma durante "
                               "l'importazione.")
                    .arg(file);
        break;
    case Refusal::Locked:
        cause = QStringLiteral("Lo schedario è in uso da un altro programma (file %1).").arg(file);
        break;
    case Refusal::NoLocks:
        cause = turn.message().section(QLatin1Char('\n'), 0, 0);
        break;
    default:
        cause = QStringLiteral("Impossibile leggere il file %1.").arg(file);
        break;
    }
    const QString count = stored == 1 ? QStringLiteral("è stata importata 1 scheda")
                                      : QStringLiteral("sono state importate %1 schede").arg(stored);
    return cause + QStringLiteral("\nL'importazione è stata interrotta: %1; le altre righe del file non sono state "
                                  "importate.")
                       .arg(count);
}

ImportOutcome RunImport(const ImportRequest& request, const RecordProgress& progress)
{
    using Result = ImportOutcome::Result;
    ImportOutcome out;
    const int length = std::clamp(request.recordLength, 1, MaxImportRecordLength);
    RecordReader reader(request.lines, length);
    if (!reader.open(request.path)) {
        out.result = Result::OpenFailed;
        out.failedPath = request.path;
        return out;
    }
    if (isUnicodeStart(reader.head()) || isUtf8Text(request.path)) {
        out.result = Result::UnicodeFile;
        return out;
    }

    if (request.test) {
        // The test's list is this copy's own: a new file of the computer's temporary folder, never the shared
        // data folder, whose name goes as soon as the channel holds it (nothing is left behind, whatever stops
        // the program).
        QByteArray name = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + ImportTestFileName +
                                            QStringLiteral(".XXXXXX"));
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        const QString testPath = QFile::decodeName(name);
        const bool opened = fd >= 0 && RecordChannels::open(store::ImportTestChannel, testPath,
                                                            int(sizeof(store::CardRecord)));
        if (fd >= 0) {
            ::close(fd);
            ::unlink(name.constData());
        }
        if (!opened) {
            out.result = Result::OpenFailed;
            out.failedPath = testPath;
            return out;
        }
    }

    // The notes documents of the archive that the data folder holds: those of records past the card count
    // belong to no card (an older archive of the slot, a restore of an older backup left them) and go before a
    // card is written there.
    const QString nnn = QFileInfo(RecordChannels::path(store::HeaderChannel)).completeBaseName().mid(3);
    const QMap<int, QStringList> notes = request.test || nnn.isEmpty() ? QMap<int, QStringList>()
                                                                        : store::CardNotesDocuments(nnn);
    auto removeNotes = [&](int first, int last) {
        for (auto it = notes.lowerBound(first); it != notes.cend() && it.key() <= last; ++it)
            for (const QString& name : it.value()) {
                const QString path = platform::Paths::dataFolder() + name;
                if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
                    out.failedPath = path;
                    return false;
                }
            }
        return true;
    };

    std::vector<store::CardRecord> cards;
    std::vector<store::CardExtraRecord> extras;
    std::vector<store::SortIndexRecord> entries;
    std::vector<int> shortAndCut;  // of each card of the batch: 1 when its record was short, + 2 x values cut
    cards.reserve(Batch);
    extras.reserve(Batch);
    entries.reserve(Batch);
    shortAndCut.reserve(Batch);
    int stored = 0;     // cards written whole
    bool full = false;  // the archive reached 32767 cards
    bool stop = false;

    // Writes the first `count` cards of the batch from record `at` on in one go; on a failure, card by card, to
    // know how many went in whole. Returns how many did.
    auto writeCards = [&](int at, int count) -> int {
        const int channels[] = {request.test ? int(store::ImportTestChannel) : int(store::CardChannel),
                                store::CardExtraChannel, store::SortIndexChannel};
        const void* data[] = {cards.data(), extras.data(), entries.data()};
        const int lengths[] = {int(sizeof(store::CardRecord)), int(sizeof(store::CardExtraRecord)),
                               int(sizeof(store::SortIndexRecord))};
        const int files = request.test ? 1 : 3;
        bool ok = true;
        for (int f = 0; ok && f < files; ++f)
            ok = RecordChannels::writeRange(channels[f], at, count, data[f], lengths[f]);
        if (ok)
            return count;
        for (int i = 0; i < count; ++i) {
            for (int f = 0; f < files; ++f) {
                const char* record = static_cast<const char*>(data[f]) + qsizetype(i) * lengths[f];
                if (!RecordChannels::write(channels[f], at + i, record, lengths[f])) {
                    out.failedPath = RecordChannels::path(channels[f]);
                    return i;
                }
            }
        }
        return count;
    };

    // The import's journal, begun with its first batch: a copy stopped midway leaves it, and the next start
    // says how many cards went in (ImportJournal.h).
    ImportJournal journal;

    // Stores the batch. Into the archive it goes in the archive's turn, after the card count the header holds
    // under the lock, which is then raised past the cards written: another copy's edits wait one batch at most.
    // `last`: no record of the file follows it.
    auto storeBatch = [&](bool last) {
        const int size = int(cards.size());
        if (size == 0)
            return;
        int taken = size;
        int written = 0;
        if (request.test) {
            written = writeCards(1 + stored, size);
        } else {
            const store::ArchiveTurn turn;
            if (!turn.open()) {
                out.result = Result::Refused;
                out.failedPath = turn.failedPath();
                out.message = stored == 0 ? turn.message() : ImportStoppedMessage(turn, stored);
                stop = true;
                taken = 0;
            } else {
                store::ArchiveHeader header = turn.header();
                const int count = std::clamp<int>(header.CardCount, 0, store::MaxCards);
                taken = std::min(size, store::MaxCards - count);
                for (int i = 0; i < taken; ++i)
                    entries[size_t(i)].RecordNumber = std::int16_t(count + 1 + i);
                QString why;
                // The files' lengths before the batch: what a batch that fails part of the way is cut back to.
                const qint64 sizes[3] = {RecordChannels::size(store::CardChannel),
                                         RecordChannels::size(store::CardExtraChannel),
                                         RecordChannels::size(store::SortIndexChannel)};
                if (taken > 0 && ((!journal.active() && !journal.begin(nnn, request.path, &why)) ||
                                  !journal.noteBatch(count + 1, cards.data(), taken, stored, last && taken == size,
                                                     sizes))) {
                    out.result = Result::Refused;
                    out.failedPath = platform::Journal::pathFor(ImportJournalKind, QString());
                    out.message = store::JournalFailedMessage(why.isEmpty() ? QStringLiteral("scrittura non riuscita") : why);
                    if (stored > 0)
                        out.message += QStringLiteral("\nL'importazione è stata interrotta: %1; le altre righe del "
                                                      "file non sono state importate.")
                                           .arg(stored == 1 ? QStringLiteral("è stata importata 1 scheda")
                                                            : QStringLiteral("sono state importate %1 schede").arg(stored));
                    stop = true;
                    taken = 0;
                }
                written = taken > 0 && removeNotes(count + 1, count + taken) ? writeCards(count + 1, taken) : 0;
                if (written > 0) {
                    header.CardCount = std::int16_t(count + written);
                    header.NeedsSort = 1;
                    if (!platform::putRecord(store::HeaderChannel, 1, header)) {
                        written = 0;  // past the count the file holds: no card of the archive
                        out.failedPath = RecordChannels::path(store::HeaderChannel);
                    }
                }
                if (written < taken) {
                    // What was written past the cards counted goes: the files end as before the batch, or
                    // after the cards that went in whole.
                    const int channels[3] = {store::CardChannel, store::CardExtraChannel, store::SortIndexChannel};
                    const qint64 lengths[3] = {qint64(sizeof(store::CardRecord)), qint64(sizeof(store::CardExtraRecord)),
                                               qint64(sizeof(store::SortIndexRecord))};
                    for (int f = 0; f < 3; ++f)
                        if (sizes[f] >= 0)
                            RecordChannels::cutBack(channels[f], std::max(sizes[f], qint64(count + written) * lengths[f]));
                }
                if (taken < size) {
                    full = true;
                    out.left += size - taken;
                }
            }
        }
        if (!out.failedPath.isEmpty() && out.result != Result::Refused) {
            out.result = Result::WriteFailed;
            stop = true;
        }
        for (int i = 0; i < taken; ++i) {
            out.shortRecords += shortAndCut[size_t(i)] & 1;
            out.cutValues += shortAndCut[size_t(i)] >> 1;
        }
        stored += written;
        cards.clear();
        extras.clear();
        entries.clear();
        shortAndCut.clear();
    };

    ImportValues values;
    QByteArray replacement = request.category > 0 ? QByteArray::number(request.category) : QByteArray();
    ImportCard built;
    bool skipped = false;
    int n = 0;
    while (!stop && !full && reader.next()) {
        const QByteArrayView record = reader.record();
        const bool isShort = ParseImportRecord(record, length, request.map, values);
        if (progress)
            progress(values[1]);
        if (!replacement.isEmpty())
            values[22] = replacement;
        if (request.skipFirst && !skipped) {
            skipped = true;
            continue;
        }
        if (request.test && n >= store::MaxCards) {
            full = true;
            out.left = 1;
            break;
        }
        // A full batch is stored once a record follows it, so that the file's last batch is known as such.
        if (int(cards.size()) == Batch) {
            storeBatch(false);
            if (full)
                ++out.left;  // this record stays in the file too
            if (stop || full)
                break;
        }
        const int cut = BuildImportCard(values, built);
        ++n;
        cards.push_back(built.card);
        extras.push_back(built.extra);
        entries.push_back(built.entry);
        shortAndCut.push_back((isShort ? 1 : 0) + 2 * cut);
        if (request.test && request.shortTest && n > ShortTestCards)
            break;
    }
    if (!stop)
        storeBatch(true);
    journal.finish();
    if (full) {
        // The archive is full: count what stays in the file.
        while (reader.next())
            ++out.left;
    }
    out.built = stored;
    if (out.result == Result::Done && reader.failed()) {
        out.result = Result::ReadFailed;
        out.failedPath = request.path;
    }
    return out;
}

}  // namespace exchange
