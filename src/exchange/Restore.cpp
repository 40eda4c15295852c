#include "Restore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "BackupVolumes.h"
#include "ProductFiles.h"
#include "platform/Cp1252.h"
#include "platform/GuardedFile.h"
#include "platform/Paths.h"
#include "platform/RecordChannels.h"
#include "store/ArchiveStore.h"
#include "store/CurrentArchive.h"

namespace exchange {
namespace {

using Result = RestoreOutcome::Result;

bool renamePath(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

const QString StagingPrefix = QStringLiteral(".brivola-ripristino-");
// The marker in a staging folder: the restoring copy holds a lock on it for as long as it works there.
const QString StagingMarker = QStringLiteral(".in-uso");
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
// A copy killed on the way leaves it: the marker inside, locked while the folder is in use, tells the next
// restore or start (RemoveStaleStagings) that no copy works there any more.
class Staging {
public:
    Staging() : m_dir(platform::Paths::programFolder() + StagingPrefix + QStringLiteral("XXXXXX"))
    {
        if (!m_dir.isValid())
            return;
        const int made = ::open(QFile::encodeName(path(StagingMarker)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (made >= 0)
            ::close(made);
        // Where no lock can be had at all, nothing is restored: another copy could not tell it from a folder
        // left behind.
        const MarkerLock lock = made >= 0 ? lockMarker(path(StagingMarker), m_marker) : MarkerLock::HeldByOther;
        if (lock != MarkerLock::Taken) {
            m_noLocks = lock == MarkerLock::NoLocks;
            m_dir.remove();
            m_failed = true;
        }
    }
    ~Staging()
    {
        m_dir.remove();  // the folder first, while its marker still says it is in use
        m_marker.reset();
    }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    bool valid() const { return m_dir.isValid() && !m_failed; }
    // Why it is not valid, as the restore's failure says it.
    QString failure() const
    {
        if (!m_noLocks)
            return QStringLiteral("impossibile creare una cartella temporanea accanto alla cartella dei dati");
        return QStringLiteral("nella cartella %1 non è possibile bloccare i file (il file system non consente i "
                              "blocchi e non vi si possono creare file di blocco)")
            .arg(QDir::toNativeSeparators(platform::Paths::programFolder()));
    }
    QString path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    // Moves the staged files into the data folder. Each replaces the entries of its name in any letter case;
    // the entries named in `removed` (any letter case) go without a replacement. Both are moved aside first
    // and put back, and the files moved in taken out again, when a step fails.
    bool swapIn(const QStringList& names, const QStringList& removed, QString* failure) const
    {
        const QString data = platform::Paths::dataFolder();
        QTemporaryDir aside(platform::Paths::programFolder() + QStringLiteral(".brivola-sostituiti-XXXXXX"));
        if (!aside.isValid()) {
            *failure = QStringLiteral("impossibile creare una cartella temporanea accanto alla cartella dei dati");
            return false;
        }
        QHash<QString, QStringList> present;  // the data folder's entries by their name in lower case
        const QStringList entries =
            QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& e : entries)
            present[e.toLower()] << e;

        struct Move {
            QString from, to;
        };
        std::vector<Move> movedAside;
        QStringList placed;
        // Puts the old files back; one that cannot go back keeps the folder it was set aside in, named in
        // the failure, so nothing is lost.
        auto undo = [&] {
            for (qsizetype i = placed.size() - 1; i >= 0; --i)
                QFile::remove(placed[i]);
            bool back = true;
            for (auto it = movedAside.rbegin(); it != movedAside.rend(); ++it)
                back = renamePath(it->to, it->from) && back;
            if (!back) {
                aside.setAutoRemove(false);
                *failure += QStringLiteral("; i file precedenti non ripristinati sono nella cartella %1").arg(aside.path());
            }
        };
        // Sets aside the data folder's entries of a name in any letter case.
        auto setAside = [&](const QString& name) {
            for (const QString& e : present.value(name.toLower())) {
                const QFileInfo info(data + e);
                if (info.isDir() && !info.isSymLink()) {
                    *failure = QStringLiteral("nella cartella dei dati c'è una cartella di nome %1").arg(e);
                    return false;
                }
                if (!renamePath(data + e, aside.path() + QLatin1Char('/') + e)) {
                    *failure = QStringLiteral("impossibile sostituire il file %1").arg(e);
                    return false;
                }
                movedAside.push_back({data + e, aside.path() + QLatin1Char('/') + e});
            }
            return true;
        };
        for (const QString& name : removed) {
            if (!setAside(name)) {
                undo();
                return false;
            }
        }
        // Names that differ only in letter case are one file here, as on the system that wrote the copy: the
        // last one counts.
        QHash<QString, qsizetype> last;
        for (qsizetype i = 0; i < names.size(); ++i)
            last.insert(names[i].toLower(), i);
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString& name = names[i];
            if (last.value(name.toLower()) != i)
                continue;
            if (!setAside(name)) {
                undo();
                return false;
            }
            if (!renamePath(path(name), data + name)) {
                *failure = QStringLiteral("impossibile sostituire il file %1").arg(name);
                undo();
                return false;
            }
            placed << data + name;
        }
        return true;
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<platform::FileTurn> m_marker;  // the turn on the marker, held for the folder's life
    bool m_noLocks = false;
    bool m_failed = false;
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

int RemoveStaleStagings()
{
    const QString folder = platform::Paths::programFolder();
    const QStringList found = QDir(folder).entryList({StagingPrefix + QLatin1Char('*')},
                                                     QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    int removed = 0;
    for (const QString& name : found) {
        if (name.size() <= StagingPrefix.size())
            continue;
        const QString dir = folder + name;
        const QString marker = dir + QLatin1Char('/') + StagingMarker;
        std::unique_ptr<platform::FileTurn> turn;
        bool stale = false;
        if (QFileInfo(marker).isFile()) {
            switch (lockMarker(marker, turn)) {
            case MarkerLock::Taken:
                stale = true;  // no copy holds it: none works there
                break;
            case MarkerLock::HeldByOther:
                break;
            case MarkerLock::NoLocks:
                stale = olderThan(dir, UnlockableStagingSeconds);
                break;
            }
        } else if (!QFileInfo::exists(marker)) {
            stale = olderThan(dir, UnmarkedStagingSeconds);
        }
        // Removed while the lock is held, so that no other copy takes it for its own meanwhile.
        if (stale && QDir(dir).removeRecursively())
            ++removed;
    }
    return removed;
}

RestoreOutcome RestoreFromFolder(const QString& source, bool clearReadOnly, const FileProgress& progress,
                                 const BeforeSwap& beforeSwap)
{
    RestoreOutcome out;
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
