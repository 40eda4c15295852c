/*
 * Keeps a written trail of an import, so that one cut short can be judged at a later start. While
 * the import runs, begin writes the plan and noteBatch adds a line for each batch. If the journal
 * is left behind, recoverImport reads plan and notes back, has batchStored compare the last batch
 * with the archive, and words the message for the user. Both halves share the words and field
 * order of the lines, so they must change together.
 */
#include "ImportJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <vector>

#include "platform/RecordChannels.h"
#include "store/ArchiveStore.h"

namespace exchange {
namespace {

using platform::journalFields;
using platform::journalLine;

// Channels on which the start reads an archive that is not open: its header (locked as its writers lock it)
// and its cards.
constexpr int HeaderRecoveryChannel = 250;
// The header stays open and locked while the cards are read, so the two need separate channels.
constexpr int CardRecoveryChannel = 251;

// A digest of the cards, taken eight bytes at a time (it runs once a batch, on the import's time).
QString digestOf(const store::CardRecord* cards, int count)
{
    // Digests are kept in journals and compared after a restart, so a change to this arithmetic
    // makes a batch noted before the change look not stored.
    quint64 h = 1469598103934665603ull;
    const auto* p = reinterpret_cast<const unsigned char*>(cards);
    const size_t n = size_t(count) * sizeof(store::CardRecord);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 1099511628211ull;
        // Multiplying carries a difference only towards the high bits; the shift brings it back
        // down to the low ones.
        h ^= h >> 29;
    }
    for (; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return QString::number(h, 16);
}

// Whether the batch's cards went in: the header counts them and they are where they were written. One that did
// not, and after which no card was added, has what it wrote past the cards cut off (the files' lengths before
// it in `sizes`: card, extra and index files).
bool batchStored(const QString& nnn, int first, int count, const QString& digest, const qint64 sizes[3], bool* known)
{
    using platform::RecordChannels;
    *known = false;
    bool stored = false;
    if (!RecordChannels::open(HeaderRecoveryChannel, store::ArchiveFileName(nnn, QStringLiteral(".tot")),
                              sizeof(store::ArchiveHeader)))
        return false;
    {
        // Held until the cut below is done, so a writer that takes the same lock cannot add cards
        // between the reading of the count and the shortening of the files.
        platform::RecordLock lock(HeaderRecoveryChannel);
        bool read = false;
        const auto header = platform::getRecord<store::ArchiveHeader>(HeaderRecoveryChannel, 1, &read);
        if (lock.held() && read &&
            RecordChannels::open(CardRecoveryChannel, store::ArchiveFileName(nnn, QStringLiteral(".dat")),
                                 sizeof(store::CardRecord))) {
            *known = true;
            // With first 101 and count 50 the header must count at least 150; more is fine, as
            // cards added later lie behind the batch.
            if (header.CardCount >= first + count - 1 && count > 0) {
                const auto cards = platform::getRecords<store::CardRecord>(CardRecoveryChannel, first, count, &read);
                stored = read && digestOf(cards.data(), count) == digest;
            }
            RecordChannels::close(CardRecoveryChannel);
            // In that example only a count still at 100 shows that no card was added since; at
            // another count the bytes past the noted lengths may be counted cards, so the files
            // are left alone.
            if (!stored && header.CardCount == first - 1) {
                const char* extensions[3] = {".dat", ".dte", ".srt"};
                for (int f = 0; f < 3; ++f) {
                    const QString path = store::ArchiveFileName(nnn, QLatin1String(extensions[f]));
                    // A length of -1 means none was noted, and resize could also lengthen a file,
                    // so only a longer file is touched.
                    if (sizes[f] >= 0 && QFileInfo(path).size() > sizes[f])
                        QFile::resize(path, sizes[f]);
                }
            }
        }
    }
    RecordChannels::close(HeaderRecoveryChannel);
    return stored;
}

platform::RecoveryResult recoverImport(platform::DeadJournal& j)
{
    QString nnn, source;
    for (const QString& line : j.plan()) {
        const QStringList f = journalFields(line);
        if (f.value(0) == QLatin1String("schedario"))
            nnn = f.value(1);
        else if (f.value(0) == QLatin1String("file"))
            source = f.value(1);
    }
    int stored = 0;
    bool complete = false;
    QStringList lastBatch;
    for (const QString& line : j.notes()) {
        const QStringList f = journalFields(line);
        // Each batch line replaces the one before it; the cards of earlier batches are already
        // counted in its field 4.
        if (f.value(0) == QLatin1String("lotto"))
            lastBatch = f;
        else if (f.value(0) == QLatin1String("completa"))
            complete = true;
    }
    if (!complete && !lastBatch.isEmpty()) {
        const int first = lastBatch.value(1).toInt(), count = lastBatch.value(2).toInt();
        const qint64 sizes[3] = {lastBatch.value(6, QStringLiteral("-1")).toLongLong(),
                                 lastBatch.value(7, QStringLiteral("-1")).toLongLong(),
                                 lastBatch.value(8, QStringLiteral("-1")).toLongLong()};
        bool known = false;
        const bool went = batchStored(nnn, first, count, lastBatch.value(3), sizes, &known);
        if (!known)
            return {};  // the archive cannot be read now: tried again at the next start
        // 200 cards stored before and a batch of 50 give 250 if the batch went in, 200 if not.
        stored = lastBatch.value(4).toInt() + (went ? count : 0);
        complete = went && lastBatch.value(5) == QLatin1String("ultimo");
    } else if (complete && !lastBatch.isEmpty()) {
        // The note of completion follows a stored last batch, so its cards are added without a
        // look at the archive.
        stored = lastBatch.value(4).toInt() + lastBatch.value(2).toInt();
    }
    platform::RecoveryResult r;
    r.settled = true;
    r.title = QStringLiteral("Importazione schede");
    // One arg call puts in both names, and the later arg calls work on their own literals before
    // the join, so a percent sign in the file name stays as it is.
    const QString what = QStringLiteral("L'importazione del file %1 nello schedario %2").arg(QDir::toNativeSeparators(source), nnn);
    if (complete)
        r.text = what + QStringLiteral(" si era interrotta alla fine: è stata completata, sono state importate %1 schede.")
                            .arg(stored);
    else if (stored == 0)
        r.text = what + QStringLiteral(" si era interrotta prima di importare una scheda: è stata annullata e il file non è "
                                       "stato importato.");
    else
        r.text = what + QStringLiteral(" si era interrotta: %1; le altre righe del file non sono state importate.")
                            .arg(stored == 1 ? QStringLiteral("è stata importata 1 scheda")
                                             : QStringLiteral("sono state importate %1 schede").arg(stored));
    return r;
}

}  // namespace

bool ImportJournal::begin(const QString& nnn, const QString& source, QString* why)
{
    m_journal = platform::Journal::begin(ImportJournalKind, QString(),
                                         {journalLine({QStringLiteral("schedario"), nnn}),
                                          journalLine({QStringLiteral("file"), source})},
                                         why);
    return m_journal != nullptr;
}

bool ImportJournal::noteBatch(int first, const store::CardRecord* cards, int count, int storedBefore, bool last,
                              const qint64 sizes[3])
{
    // recoverImport reads these by position: first record 1, count 2, digest 3, cards stored
    // before 4, last mark 5, file lengths 6 to 8.
    return m_journal &&
           m_journal->note(journalLine({QStringLiteral("lotto"), QString::number(first), QString::number(count),
                                        digestOf(cards, count), QString::number(storedBefore),
                                        last ? QStringLiteral("ultimo") : QString(), QString::number(sizes[0]),
                                        QString::number(sizes[1]), QString::number(sizes[2])}),
                            false);
}

bool ImportJournal::noteComplete() { return m_journal && m_journal->note(QStringLiteral("completa")); }

void ImportJournal::finish()
{
    if (m_journal)
        m_journal->finish();
    // From here active() is false, and a second finish does nothing.
    m_journal.reset();
}

void RegisterImportRecovery() { platform::JournalFolder::registerRecovery(ImportJournalKind, recoverImport); }

}  // namespace exchange
