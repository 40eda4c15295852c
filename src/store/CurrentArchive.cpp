#include "CurrentArchive.h"

#include "platform/Journal.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <vector>

#include "ArchiveDoor.h"
#include "ArchiveStore.h"
#include "ListDoor.h"
#include "platform/Cp1252.h"
#include "platform/Messages.h"
#include "platform/RecordChannels.h"
#include "platform/TextFile.h"

using platform::RecordChannels;

namespace store {
namespace {

bool allZero(const void* bytes, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

// The number of the last record of the open card file that holds a card, at most MaxCards: a record of zero
// bytes holds none (a write past the end leaves such records, and the part of a record that a file cut short
// lacks reads so). -1 when the card file cannot be read.
int LastStoredCard()
{
    constexpr qint64 length = sizeof(CardRecord);
    const qint64 size = QFileInfo(RecordChannels::path(CardChannel)).size();
    qint64 r = std::min<qint64>((size + length - 1) / length, MaxCards);
    // From the end backwards, a batch at a time: the cards stored lie before the zeros.
    constexpr qint64 Batch = 256;
    while (r > 0) {
        const qint64 first = std::max<qint64>(1, r - Batch + 1);
        bool ok = false;
        const auto cards = platform::getRecords<CardRecord>(CardChannel, first, r - first + 1, &ok);
        if (!ok)
            return -1;
        for (qint64 i = r; i >= first; --i)
            if (!allZero(&cards[size_t(i - first)], sizeof(CardRecord)))
                return int(i);
        r = first - 1;
    }
    return 0;
}

// A header file without its whole record (missing, emptied or cut short by a failure of the disk or of
// another program) reads as an empty archive: a new card would go over card 1. When the card file holds
// cards, their count is taken from it and written back, with NeedsSort 1 (the order is not known), and the
// user is told. A header that cannot be written back is closed: every command then refuses to work on the
// archive rather than take it for empty.
void RebuildLostHeader(const QString& nnn, OpenOutcome& out)
{
    if (!RecordChannels::isOpen(HeaderChannel) || !RecordChannels::isOpen(CardChannel) ||
        RecordChannels::recordCount(HeaderChannel) >= 1)
        return;
    // Looked at again in the archive's turn: another copy may be rebuilding it or writing cards.
    const ArchiveTurn turn;
    if (!turn.open() || RecordChannels::recordCount(HeaderChannel) >= 1)
        return;
    const int cards = LastStoredCard();
    if (cards <= 0)
        return;
    // What the file still holds of the record stays; the rest reads as zeros.
    ArchiveHeader header = platform::getRecord<ArchiveHeader>(HeaderChannel, 1);
    header.CardCount = std::int16_t(cards);
    header.NeedsSort = 1;
    out.headerRebuilt = true;
    out.rebuiltCount = cards;
    const QString headerPath = QDir::toNativeSeparators(RecordChannels::path(HeaderChannel));
    const QString cardPath = QDir::toNativeSeparators(RecordChannels::path(CardChannel));
    const QString held = cards == 1 ? QStringLiteral("una scheda") : QStringLiteral("%1 schede").arg(cards);
    QString text = QStringLiteral("Il file di intestazione %1 dello schedario %2 è vuoto o incompleto, mentre il file "
                                  "delle schede %3 contiene %4.\n\n")
                       .arg(headerPath, nnn, cardPath, held);
    if (platform::putRecord(HeaderChannel, 1, header)) {
        text += QStringLiteral("Il numero delle schede è stato ricavato dal file delle schede e salvato di nuovo; "
                               "nessuna scheda è stata modificata.");
    } else {
        RecordChannels::close(HeaderChannel);
        text += QStringLiteral("Non è stato possibile salvare il numero delle schede: finché il file non potrà essere "
                               "scritto, le schede di questo schedario non potranno essere inserite né modificate. "
                               "Verificare i permessi del file e lo spazio libero.");
    }
    platform::msgBox(text, platform::Buttons::Ok, platform::Icon::Critical, QStringLiteral("Attenzione"));
}

// A sort index without a record beside a header that counts cards (a backup restored without its ".srt", or
// an opening that could not fill it): one entry per card, its key the name upper-cased and its record number
// its position, as an import appends them, and NeedsSort 1, so that the index is sorted at its first use.
// Every command that adds cards writes their index entries before the header counts them, so an empty index
// beside a count is a lost one, never one that another copy of the program is filling.
void RebuildLostIndex(OpenOutcome& out)
{
    if (!RecordChannels::isOpen(HeaderChannel) || !RecordChannels::isOpen(CardChannel) ||
        !RecordChannels::isOpen(SortIndexChannel) || RecordChannels::recordCount(SortIndexChannel) > 0)
        return;
    // Looked at again in the archive's turn: another copy may be opening the archive and filling it too.
    const ArchiveTurn turn;
    if (!turn.open() || RecordChannels::recordCount(SortIndexChannel) > 0)
        return;
    bool ok = true;
    const ArchiveHeader& read = turn.header();
    const int count = std::clamp<int>(read.CardCount, 0, MaxCards);
    if (!ok || count == 0)
        return;
    out.indexRebuilt = true;
    constexpr int Slice = 2048;
    std::vector<SortIndexRecord> entries;
    for (int first = 1; first <= count; first += Slice) {
        const int n = std::min(Slice, count - first + 1);
        const auto cards = platform::getRecords<CardRecord>(CardChannel, first, n, &ok);
        if (!ok) {
            out.indexFailed = true;
            return;
        }
        entries.assign(size_t(n), SortIndexRecord{});
        for (int k = 0; k < n; ++k) {
            SortIndexRecord& e = entries[size_t(k)];
            const auto& name = cards[size_t(k)].Field[0];
            for (size_t i = 0; i < sizeof e.Key.b; ++i)
                e.Key.b[i] = char(cp1252::upperByte(static_cast<unsigned char>(name.b[i])));
            e.RecordNumber = std::int16_t(first + k);
        }
        if (!platform::putRecords(SortIndexChannel, first, entries)) {
            out.indexFailed = true;
            return;
        }
    }
    // The header read again: only its flag changes.
    ArchiveHeader header = platform::getRecord<ArchiveHeader>(HeaderChannel, 1, &ok);
    header.NeedsSort = 1;
    if (!ok || !platform::putRecord(HeaderChannel, 1, header))
        out.indexFailed = true;
}

}  // namespace

CurrentArchive& CurrentArchive::instance()
{
    static CurrentArchive c;
    return c;
}

CurrentArchive::CurrentArchive() { m_labels.stabili = NoArchiveCaption; m_labels.label2 = QStringLiteral("Archivio:"); }

int CurrentArchive::numberValue() const { return ArchiveNumberValue(m_labels.stabili); }

QString CurrentArchive::name() const { return m_labels.stabili.mid(4).trimmed(); }

void CurrentArchive::reset()
{
    if (!m_openNumber.isEmpty()) {
        emit archiveSwitching();
        ++m_epoch;
    }
    CloseArchiveFiles();
    m_openNumber.clear();
    m_labels = ArchiveLabels{};
    m_labels.stabili = NoArchiveCaption;
    m_labels.label2 = QStringLiteral("Archivio:");
    emit labelsChanged();
}

void CurrentArchive::SetArchiveLabels(const QString& nnn, const QString& storedName, const QString& storedDescription)
{
    // A text read as NUL bytes (past the end of a short directory) shows as blanks.
    QString name = storedName;
    name.replace(QChar(0), QLatin1Char(' '));
    QString description = storedDescription;
    description.replace(QChar(0), QLatin1Char(' '));
    m_labels.stabili = nnn + QLatin1Char(' ') + name;
    if (description.trimmed().isEmpty()) {
        m_labels.label2 = QStringLiteral("Schedario:");
        m_labels.label2Top = 30;
        m_labels.stabiliTop = 270;
    } else {
        m_labels.label2 = description;
        m_labels.label2Top = 270;
        m_labels.stabiliTop = 30;
    }
    emit labelsChanged();
}

void CurrentArchive::beginOpening(const QString& nnn)
{
    if (nnn != m_openNumber) {
        if (!m_openNumber.isEmpty())
            emit archiveSwitching();
        ++m_epoch;
    }
    CloseArchiveFiles();
    m_openNumber.clear();
}

void CurrentArchive::finishOpening(const QString& nnn) { m_openNumber = nnn; }

void CurrentArchive::replacingFiles()
{
    emit archiveSwitching();
    ++m_epoch;
    CloseArchiveFiles();
    m_openNumber.clear();
}

void bindToCurrentArchive(QObject* window, std::function<void()> cancel)
{
    QPointer<QObject> w = window;
    QObject::connect(&CurrentArchive::instance(), &CurrentArchive::archiveSwitching, window,
                     [w, cancel = std::move(cancel)] {
                         if (w)
                             cancel();
                     });
}

namespace {

struct Holder {
    QPointer<QObject> window;
    std::function<QString()> pending;
};
std::vector<Holder>& holders()
{
    static std::vector<Holder> h;
    return h;
}

}  // namespace

void holdArchiveWhile(QObject* window, std::function<QString()> pending)
{
    auto& h = holders();
    std::erase_if(h, [](const Holder& x) { return !x.window; });
    h.push_back({window, std::move(pending)});
}

QString UnconfirmedWork()
{
    auto& h = holders();
    std::erase_if(h, [](const Holder& x) { return !x.window; });
    for (const Holder& x : h)
        if (const QString what = x.pending(); !what.isEmpty())
            return what;
    return {};
}

bool NormaliseArchiveExt(ArchiveDefinitionExt& ext)
{
    if (ext.Marker == ArchiveDefinitionExt::Initialised)
        return false;
    for (FieldDefinition& f : ext.Field) {
        f.Label.nulToBlank();
        f.Type = 0;
        f.Length = 60;
        f.Reserved.blank();
    }
    for (auto& l : ext.NoteLines)
        l.blank();
    for (auto& l : ext.ReservedLines)
        l.blank();
    ext.Description.nulToBlank();
    ext.Reserved.blank();
    ext.Marker = ArchiveDefinitionExt::Initialised;
    return true;
}

void ReadArchiveDefinition(int n, ArchiveDefinition& def, ArchiveDefinitionExt& ext)
{
    bool ok = false;
    const auto readDef = platform::getRecord<ArchiveDefinition>(DirectoryChannel, n, &ok);
    if (ok)
        def = readDef;
    const auto readExt = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, n, &ok);
    if (ok)
        ext = readExt;
}

OpenOutcome OpenArchive()
{
    OpenOutcome out;
    // A restore that another copy stopped midway in its swap is settled before the files are opened: the
    // opening would otherwise make an empty card file under a header that counts cards.
    platform::JournalFolder::tellLater(platform::JournalFolder::recoverDead({QStringLiteral("ripristino")}));
    CurrentArchive& cur = CurrentArchive::instance();
    const QString nnn = cur.number();
    const int n = cur.numberValue();
    cur.beginOpening(nnn);
    if (n < 1)
        return out;

    if (platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, n).Marker != ArchiveDefinitionExt::Initialised) {
        // Read again and written in the list's turn, so that a heading another copy stores meanwhile stays.
        const ArchiveListTurn list;
        auto ext = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, n);
        const bool turn = list.open() || list.refusal() == ArchiveListTurn::Refusal::NotOpen;  // a closed one is told
        if (turn && NormaliseArchiveExt(ext))
            platform::saveRecord(DirectoryExtChannel, n, ext);  // a failure is told, naming the file
    }

    const QString extraPath = ArchiveFileName(nnn, QStringLiteral(".dte"));
    const bool extraExisted = QFileInfo::exists(extraPath);
    out.failedFiles = OpenArchiveFiles(nnn);
    RebuildLostHeader(nnn, out);
    RebuildLostIndex(out);

    if (!extraExisted && RecordChannels::isOpen(CardExtraChannel)) {
        // CreateCardExtraFile: one filler record per card, so that the extra file has as many records as
        // the card file before any card is shown.
        // In the archive's turn, and only past the records the file holds then: another copy that opened the
        // archive at the same moment may have created the file first and written cards' records into it.
        const ArchiveTurn turn;
        const int count = std::clamp<int>(turn.header().CardCount, 0, MaxCards);
        const CardExtraRecord filler = CardExtraRecord::blank(0);
        out.extraFileCreated = true;
        if (!turn.open() && turn.refusal() != ArchiveTurn::Refusal::NotOpen)
            out.extraFileFailed = true;
        const int from = int(std::min<qint64>(RecordChannels::recordCount(CardExtraChannel), MaxCards)) + 1;
        for (int r = from; turn.open() && r <= count; ++r)
            if (!platform::putRecord(CardExtraChannel, r, filler)) {
                out.extraFileFailed = true;
                break;
            }
    }
    cur.finishOpening(nnn);

    if (!out.failedFiles.isEmpty() || out.extraFileFailed || out.indexFailed) {
        QStringList paths = out.failedFiles;
        if (out.extraFileFailed && !paths.contains(extraPath))
            paths << extraPath;
        const QString indexPath = ArchiveFileName(nnn, QStringLiteral(".srt"));
        if (out.indexFailed && !paths.contains(indexPath))
            paths << indexPath;
        for (QString& p : paths)
            p = QDir::toNativeSeparators(p);
        platform::msgBox(QStringLiteral("Impossibile aprire o scrivere i file dello schedario %1:\n%2\n\n"
                                        "I file non sono stati modificati; verificarne i permessi.")
                             .arg(nnn, paths.join(QLatin1Char('\n'))),
                         platform::Buttons::Ok, platform::Icon::Critical, QStringLiteral("Attenzione"));
    }
    return out;
}

bool OpenArchiveList()
{
    // A marker that is there but cannot be read still tells that the directory is initialised.
    const QString markerPath = DirectoryPath(DirectoryMarkerName);
    const bool markerRead = DirectoryMarkerExists();
    const bool marker = markerRead || QFileInfo::exists(markerPath);
    OpenDirectory();
    QStringList failed;  // directory files that cannot be opened or read
    if (!markerRead && marker)
        failed << markerPath;
    if (!RecordChannels::isOpen(DirectoryChannel))
        failed << DirectoryPath(DirectoryFileName);
    if (!RecordChannels::isOpen(DirectoryExtChannel))
        failed << DirectoryPath(DirectoryExtFileName);
    bool firstRead = false;
    const auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, 1, &firstRead);
    if (!firstRead && RecordChannels::isOpen(DirectoryChannel))
        failed << DirectoryPath(DirectoryFileName);

    // A first run: no marker, and a directory that is absent, empty or has slot 1 free.
    if (!marker && failed.isEmpty() && !def.inUse())
        return false;

    // Anything else is no first run, whatever failed: the creation window, which cannot be left without
    // creating an archive, is never shown for it.
    if (!failed.isEmpty()) {
        for (QString& p : failed)
            p = QDir::toNativeSeparators(p);
        platform::msgBox(QStringLiteral("Impossibile aprire o leggere l'elenco degli schedari:\n%1\n\n"
                                        "Verificare i permessi dei file; l'elenco non è stato modificato.")
                             .arg(failed.join(QLatin1Char('\n'))),
                         platform::Buttons::Ok, platform::Icon::Critical, QStringLiteral("Attenzione"));
    }
    const bool firstInUse = firstRead && def.inUse();
    // The directory is initialised: only its marker was lost.
    if (!marker && firstInUse && !WriteDirectoryMarker())
        platform::TextFile::reportSaveFailure(markerPath);
    if (!firstRead || (!marker && !firstInUse))
        return true;  // no archive 001 to open; the user has been told why

    auto ext = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, 1);
    NormaliseArchiveExt(ext);  // a description read as NUL bytes shows as blank
    CurrentArchive::instance().SetArchiveLabels(QStringLiteral("001"), def.Name.text(), ext.Description.text());
    OpenArchive();
    return true;
}

}  // namespace store
