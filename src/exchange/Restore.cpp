#include "Restore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BackupVolumes.h"
#include "ProductFiles.h"
#include "RestoreSwap.h"
#include "platform/Cp1252.h"
#include "platform/GuardedFile.h"
#include "platform/Paths.h"
#include "platform/RecordChannels.h"
#include "store/ArchiveStore.h"
#include "store/CurrentArchive.h"

namespace exchange {
namespace {

using Result = RestoreOutcome::Result;

const QString StagingPrefix = QStringLiteral(".brivola-ripristino-");
// The marker of a staging folder, beside it (the folder's name and this): the restoring copy makes it before the
// folder and holds a lock on it for as long as it works there. An older version made it inside the folder.
const QString StagingMarkerSuffix = QStringLiteral(".in-uso");
const QString OlderStagingMarker = QStringLiteral("/.in-uso");
// A staging folder without its marker is left alone this long: the copy that made it may be making the marker.
constexpr qint64 UnmarkedStagingSeconds = 60;

// A staging folder where no lock can be had is taken for left behind only when it is this old: no restore
// lasts that long.
constexpr qint64 UnlockableStagingSeconds = 24 * 3600;

// The turn on the marker, without waiting: its lock file and its advisory lock (platform::FileTurn), which every
// other copy meets, in this process and in others, on this computer or another.
enum class MarkerLock { Taken, HeldByOther, NoLocks };
MarkerLock lockMarker(const QString& marker, std::unique_ptr<platform::FileTurn>& turn)
{
    turn = std::make_unique<platform::FileTurn>(marker, 0);
    if (turn->held())
        return MarkerLock::Taken;
    const bool noLocks = turn->noLocks();
    turn.reset();
    return noLocks ? MarkerLock::NoLocks : MarkerLock::HeldByOther;
}

// Whether the folder was last changed more than `seconds` ago.
bool olderThan(const QString& dir, qint64 seconds)
{
    const QDateTime changed = QFileInfo(dir).lastModified();
    return changed.isValid() && changed.secsTo(QDateTime::currentDateTime()) > seconds;
}

// A folder beside the data folder for the files on their way in, removed with everything in it at the end.
// A copy killed on the way leaves it: the marker beside it, whose turn is held while the folder is in use, tells
// the next restore or start (RemoveStaleStagings) that no copy works there any more.
class Staging {
public:
    // The marker first, its turn taken, then the folder: a folder whose marker's turn is not held belongs to no
    // running copy. Where no lock can be had at all, nothing is restored: another copy could not tell the folder
    // from one left behind.
    Staging()
    {
        const QString program = platform::Paths::programFolder();
        for (int attempt = 0; attempt < 100 && !m_marker; ++attempt) {
            const QString dir = program + StagingPrefix +
                                QString::number(QRandomGenerator::global()->generate64() & 0xffffffffffull, 36);
            const QByteArray marker = QFile::encodeName(dir + StagingMarkerSuffix);
            const int fd = ::open(marker.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                return;
            }
            ::close(fd);
            std::unique_ptr<platform::FileTurn> turn;
            const MarkerLock lock = lockMarker(dir + StagingMarkerSuffix, turn);
            if (lock != MarkerLock::Taken) {
                ::unlink(marker.constData());
                if (lock == MarkerLock::NoLocks) {
                    m_noLocks = true;
                    return;
                }
                continue;
            }
            if (::mkdir(QFile::encodeName(dir).constData(), 0777) != 0) {
                const bool taken = errno == EEXIST;
                turn.reset();
                ::unlink(marker.constData());
                if (taken)
                    continue;
                return;
            }
            m_marker = std::move(turn);
            m_dir = dir;
        }
    }
    ~Staging()
    {
        if (!m_marker)
            return;
        // The folder first, while its marker still says it is in use.
        if (QDir(m_dir).removeRecursively())
            ::unlink(QFile::encodeName(m_dir + StagingMarkerSuffix).constData());
        m_marker.reset();
    }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    bool valid() const { return m_marker != nullptr; }
    // Why it is not valid, as the restore's failure says it.
    QString failure() const
    {
        if (!m_noLocks)
            return QStringLiteral("impossibile creare una cartella temporanea accanto alla cartella dei dati");
        return QStringLiteral("nella cartella %1 non è possibile bloccare i file (il file system non consente i "
                              "blocchi e non vi si possono creare file di blocco)")
            .arg(QDir::toNativeSeparators(platform::Paths::programFolder()));
    }
    QString path(const QString& name) const { return m_dir + QLatin1Char('/') + name; }

    // Moves the staged files into the data folder. Each replaces the entries of its name in any letter case;
    // the entries named in `removed` (any letter case) go without a replacement (RestoreSwap.h).
    bool swapIn(const QStringList& names, const QStringList& removed, QString* failure) const
    {
        return SwapIntoDataFolder(m_dir, names, removed, failure);
    }

private:
    QString m_dir;
    std::unique_ptr<platform::FileTurn> m_marker;  // the turn on the marker, held for the folder's life
    bool m_noLocks = false;
};

// The record files of the archives "brvNNN" of which the copy holds ".tot", ".dat", ".srt" or ".dte", by
// number: the extensions held.
QMap<QString, QSet<QString>> heldArchiveFiles(const QStringList& names)
{
    static const QRegularExpression recordFile(QStringLiteral("^brv(\\d{3})(\\.(?:tot|dat|srt|dte))$"),
                                               QRegularExpression::CaseInsensitiveOption);
    QMap<QString, QSet<QString>> held;
    for (const QString& name : names) {
        const QRegularExpressionMatch m = recordFile.match(name);
        if (m.hasMatch())
            held[m.captured(1)].insert(m.captured(2).toLower());
    }
    return held;
}

// The record files of an archive only work together: of every such archive, the ".tot" and ".dat" that the
// copy lacks; empty when every one is whole. The ".srt" and the ".dte" may be missing: the opening of the
// archive builds them again from the cards (the ".dte" was not kept by older copies).
QStringList missingArchiveFiles(const QMap<QString, QSet<QString>>& held)
{
    static const QStringList kinds = {QStringLiteral(".tot"), QStringLiteral(".dat")};
    QStringList missing;
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        for (const QString& kind : kinds)
            if (!it->contains(kind))
                missing << QStringLiteral("brv") + it.key() + kind;
    return missing;
}

// The ".srt" and ".dte" of the archives restored without them: the old ones in the data folder belong to
// other cards and go, so that the opening builds them again for the restored ones.
QStringList staleRebuiltFiles(const QMap<QString, QSet<QString>>& held)
{
    static const QStringList kinds = {QStringLiteral(".srt"), QStringLiteral(".dte")};
    QStringList stale;
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        for (const QString& kind : kinds)
            if (!it->contains(kind))
                stale << QStringLiteral("brv") + it.key() + kind;
    return stale;
}

RestoreOutcome swapped(RestoreOutcome out, const Staging& staging, const QStringList& names,
                       const BeforeSwap& beforeSwap)
{
    // An archive restored in part would be neither the old one nor the copy's: nothing is restored.
    const QMap<QString, QSet<QString>> held = heldArchiveFiles(names);
    const QStringList missing = missingArchiveFiles(held);
    if (!missing.isEmpty()) {
        out.result = Result::Failed;
        out.failure = QStringLiteral("la copia di backup non è completa, mancano i file %1")
                          .arg(missing.join(QStringLiteral(", ")));
        return out;
    }
    if (beforeSwap)
        beforeSwap();
    const QStringList dataEntries = QDir(platform::Paths::dataFolder())
                                        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (!staging.swapIn(names, staleRebuiltFiles(held) + NotesDocumentsToTakeOut(names, dataEntries), &out.failure)) {
        out.result = Result::Failed;
        return out;
    }
    out.result = Result::Restored;
    return out;
}

// A name the stream may restore: a bare name of a file of the program.
bool restorableName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || !IsProductName(name))
        return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 32)
            return false;
    return true;
}

}  // namespace

QStringList NotesDocumentsToTakeOut(const QStringList& restored, const QStringList& dataEntries)
{
    const QMap<QString, QSet<QString>> held = heldArchiveFiles(restored);
    QSet<QString> brought;
    for (const QString& name : restored)
        brought.insert(name.toLower());
    QStringList out;
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (!it->contains(QStringLiteral(".tot")) && !it->contains(QStringLiteral(".dat")))
            continue;
        for (const QString& name : dataEntries)
            if (store::IsCardNotesName(name, it.key()) && !brought.contains(name.toLower()))
                out << name;
    }
    return out;
}

void RecoverStoppedRestores()
{
    platform::JournalFolder::tell(platform::JournalFolder::recoverDead({RestoreJournalKind}));
}

int RemoveStaleStagings()
{
    const QString folder = platform::Paths::programFolder();
    const QStringList found = QDir(folder).entryList({StagingPrefix + QLatin1Char('*')},
                                                     QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    // Whether a marker's turn says that no copy works with it any more: its turn could be taken (and is held
    // in `turn`), or no lock can be had there and it is older than any restore lasts.
    auto left = [](const QString& marker, std::unique_ptr<platform::FileTurn>& turn) {
        switch (lockMarker(marker, turn)) {
        case MarkerLock::Taken:
            return true;  // no copy holds it: none works there
        case MarkerLock::HeldByOther:
            return false;
        case MarkerLock::NoLocks:
            return olderThan(marker, UnlockableStagingSeconds);
        }
        return false;
    };
    int removed = 0;
    for (const QString& name : found) {
        if (name.size() <= StagingPrefix.size())
            continue;
        const QString dir = folder + name;
        // One that a swap's journal names holds the files the swap moves in: the swap's recovery removes it.
        if (SwapJournalNames(dir))
            continue;
        QString marker = dir + StagingMarkerSuffix;
        if (!QFileInfo::exists(marker))
            marker = dir + OlderStagingMarker;
        std::unique_ptr<platform::FileTurn> turn;
        bool stale = false;
        if (QFileInfo(marker).isFile())
            stale = left(marker, turn);
        else if (!QFileInfo::exists(marker))
            stale = olderThan(dir, UnmarkedStagingSeconds);
        // Removed while the turn is held, so that no other copy takes it for its own meanwhile.
        if (stale && QDir(dir).removeRecursively()) {
            ::unlink(QFile::encodeName(dir + StagingMarkerSuffix).constData());
            ++removed;
        }
    }
    // Markers whose folder is gone (a copy stopped before making it, or after removing it).
    const QStringList markers = QDir(folder).entryList({StagingPrefix + QLatin1Char('*') + StagingMarkerSuffix},
                                                       QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : markers) {
        const QString marker = folder + name;
        if (QFileInfo(marker.chopped(StagingMarkerSuffix.size())).isDir())
            continue;
        std::unique_ptr<platform::FileTurn> turn;
        if (left(marker, turn))
            ::unlink(QFile::encodeName(marker).constData());
    }
    return removed;
}

RestoreOutcome RestoreFromFolder(const QString& source, bool clearReadOnly, const FileProgress& progress,
                                 const BeforeSwap& beforeSwap)
{
    RestoreOutcome out;
    RecoverStoppedRestores();
    RemoveStaleStagings();
    const QStringList names = CollectRestoreFiles(source, &out.passedOver);
    out.total = int(names.size());
    if (names.isEmpty()) {
        out.result = Result::NothingFound;
        return out;
    }
    Staging staging;
    if (!staging.valid()) {
        out.failure = staging.failure();
        return out;
    }
    for (const QString& name : names) {
        if (progress)
            progress(name);
        QString error;
        if (!CopyThroughTemporary(source + QLatin1Char('/') + name, staging.path(name), nullptr, &error, false)) {
            out.failed << name + QStringLiteral(": ") + error;
            continue;
        }
        if (clearReadOnly) {
            QFile staged(staging.path(name));
            staged.setPermissions(staged.permissions() | QFileDevice::WriteOwner);
        }
    }
    if (!out.failed.isEmpty())
        return out;
    return swapped(out, staging, names, beforeSwap);
}

RestoreOutcome RestoreFromDiskettes(const FileProgress& progress, const BeforeSwap& beforeSwap)
{
    RestoreOutcome out;
    RecoverStoppedRestores();
    RemoveStaleStagings();
    Staging staging;
    if (!staging.valid()) {
        out.failure = staging.failure();
        return out;
    }
    VolumeReader reader;
    QFile file;             // the file being restored
    bool inFile = false;    // between a header and its end-of-file block
    bool skipping = false;  // ... of a file that is not restored
    qint64 blocks = 0;
    QString name;
    QStringList names;                   // in the order they were restored
    QHash<QString, QString> byLower;     // a name in lower case and its spelling in the stream
    auto damaged = [&](const QString& what) {
        out.failure = QStringLiteral("la copia di backup è danneggiata: %1").arg(what);
        out.result = Result::Failed;
        return out;
    };
    for (;;) {
        const char* block = nullptr;
        const VolumeStatus s = reader.ReadVolumeBlock(&block);
        if (s != VolumeStatus::Ok) {
            out.result = s == VolumeStatus::Cancelled ? Result::Cancelled : Result::Failed;
            out.failure = reader.failure();
            return out;
        }
        switch (KindOf(block)) {
        case BlockKind::Header: {
            if (inFile)
                return damaged(QStringLiteral("il file %1 non è completo").arg(name));
            name = cp1252::decode(QByteArrayView(block + 5, MaxBlockName)).trimmed();
            inFile = true;
            blocks = 0;
            skipping = !restorableName(name);
            if (progress)
                progress(name);
            if (skipping) {
                out.skipped << name;
                break;
            }
            // A later copy of a name replaces the earlier one.
            const QString earlier = byLower.value(name.toLower());
            if (!earlier.isEmpty()) {
                QFile::remove(staging.path(earlier));
                names.removeAll(earlier);
            }
            byLower.insert(name.toLower(), name);
            file.setFileName(staging.path(name));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                out.failure = QStringLiteral("impossibile scrivere il file %1 nella cartella temporanea").arg(name);
                return out;
            }
            break;
        }
        case BlockKind::Data:
            if (!inFile)
                return damaged(QStringLiteral("dati fuori da un file"));
            ++blocks;
            if (!skipping && file.write(block, BlockSize) != BlockSize) {
                out.failure = QStringLiteral("impossibile scrivere il file %1 nella cartella temporanea").arg(name);
                return out;
            }
            break;
        case BlockKind::EndOfFile: {
            if (!inFile)
                return damaged(QStringLiteral("fine di un file senza il suo inizio"));
            const EndOfFileLength end = ReadEndOfFileLength(block);
            if (!end.valid)
                return damaged(QStringLiteral("la fine del file %1 non è leggibile").arg(name));
            if (end.length && (*end.length + BlockSize - 1) / BlockSize != blocks)
                return damaged(QStringLiteral("il file %1 non è completo").arg(name));
            inFile = false;
            if (skipping)
                break;
            bool ok = file.flush();
            if (ok && end.length)
                ok = file.resize(*end.length);
            file.close();
            if (!ok || file.error() != QFileDevice::NoError) {
                out.failure = QStringLiteral("impossibile scrivere il file %1 nella cartella temporanea").arg(name);
                return out;
            }
            names << name;
            break;
        }
        case BlockKind::EndOfBackup:
            if (inFile)
                return damaged(QStringLiteral("il file %1 non è completo").arg(name));
            reader.close();
            out.total = int(names.size());
            return swapped(out, staging, names, beforeSwap);
        }
    }
}

bool ReopenAfterRestore()
{
    store::CurrentArchive& current = store::CurrentArchive::instance();
    store::CloseStoreChannels();
    store::OpenDirectory();
    const int n = current.numberValue();
    bool read = false;
    auto def = n >= 1 ? platform::getRecord<store::ArchiveDefinition>(store::DirectoryChannel, n, &read)
                      : store::ArchiveDefinition::blank();
    if (read && def.inUse()) {
        auto ext = platform::getRecord<store::ArchiveDefinitionExt>(store::DirectoryExtChannel, n);
        store::NormaliseArchiveExt(ext);  // a description read as NUL bytes shows as blank
        def.nulToBlank();
        current.SetArchiveLabels(current.number(), def.Name.text(), ext.Description.text());
        store::OpenArchive();
        return true;
    }
    current.reset();
    return store::OpenArchiveList();
}

}  // namespace exchange
