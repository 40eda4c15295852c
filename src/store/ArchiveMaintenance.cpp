#include "ArchiveMaintenance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include "ArchiveDoor.h"
#include "ArchiveStore.h"
#include "CurrentArchive.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/RecordChannels.h"

using platform::RecordChannels;

namespace store {

MaintenanceOutcome DeleteArchive(int n)
{
    MaintenanceOutcome out;
    bool read = false;
    const auto oldDef = platform::getRecord<ArchiveDefinition>(DirectoryChannel, n, &read);
    if (!read || n < 1 || n > MaxArchives) {
        out.failedPath = DirectoryPath(DirectoryFileName);
        return out;
    }
    if (!platform::putRecord(DirectoryChannel, n, ArchiveDefinition::blank())) {
        out.failedPath = DirectoryPath(DirectoryFileName);
        return out;
    }
    if (!platform::putRecord(DirectoryExtChannel, n, ArchiveDefinitionExt::blank())) {
        // The slot must not end up free with its extension record half kept: put the first record back.
        platform::putRecord(DirectoryChannel, n, oldDef);
        out.failedPath = DirectoryPath(DirectoryExtFileName);
        return out;
    }
    CloseStoreChannels();
    DeleteCardNotes(ArchiveNumber(n));
    out.done = true;
    return out;
}

int DeleteCardNotes(const QString& nnn)
{
    // One pass over the folder: a notes document is "brv", its record number as CardNotesName writes it, ".",
    // the archive number.
    const QString folder = platform::Paths::dataFolder();
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    int removed = 0;
    for (const QString& name : entries) {
        if (!IsCardNotesName(name, nnn))
            continue;
        if (QFile::remove(folder + name))
            ++removed;
    }
    return removed;
}

VerifyOutcome VerifyArchiveDirectory()
{
    VerifyOutcome out;
    for (int n = 1; n <= MaxArchives; ++n) {
        bool read = false;
        auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, n, &read);
        if (!read) {
            out.failedPath = DirectoryPath(DirectoryFileName);
            return out;
        }
        const int value = def.numberValue();
        if (value == 0 || value == n)
            continue;
        def.Number.set(ArchiveNumber(n));
        if (!platform::putRecord(DirectoryChannel, n, def)) {
            out.failedPath = DirectoryPath(DirectoryFileName);
            return out;
        }
        ++out.repaired;
    }
    return out;
}

const QStringList& DuplicatedExtensions()
{
    static const QStringList e = {QStringLiteral(".cat"), QStringLiteral(".lay"), QStringLiteral(".tot"),
                                  QStringLiteral(".dat"), QStringLiteral(".dte"), QStringLiteral(".srt"),
                                  QStringLiteral(".chx")};
    return e;
}

namespace {

bool existsOnDisk(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The target's files while a duplication runs: the copies made and the earlier files moved aside, so that
// a failure can put everything back.
class TargetFiles {
public:
    ~TargetFiles() { rollback(); }

    // Moves an earlier file of that name aside; false when it cannot be moved.
    bool clear(const QString& target)
    {
        if (!existsOnDisk(target))
            return true;
        const QString aside = target + QStringLiteral(".dup~");
        if (existsOnDisk(aside) && !QFile::remove(aside))
            return false;
        if (!QFile::rename(target, aside))
            return false;
        m_aside << target;
        return true;
    }
    bool copy(const QString& source, const QString& target)
    {
        if (!QFile::copy(source, target)) {
            if (existsOnDisk(target))
                QFile::remove(target);
            return false;
        }
        m_made << target;
        return true;
    }
    // The copy stands: the earlier files go.
    void commit()
    {
        for (const QString& t : std::as_const(m_aside))
            QFile::remove(t + QStringLiteral(".dup~"));
        m_aside.clear();
        m_made.clear();
    }
    void rollback()
    {
        for (const QString& t : std::as_const(m_made))
            QFile::remove(t);
        for (const QString& t : std::as_const(m_aside))
            QFile::rename(t + QStringLiteral(".dup~"), t);
        m_aside.clear();
        m_made.clear();
    }

private:
    QStringList m_made;
    QStringList m_aside;
};

}  // namespace

DuplicateOutcome DuplicateArchive(const DuplicateRequest& request)
{
    DuplicateOutcome out;
    CurrentArchive& cur = CurrentArchive::instance();
    const QString nnn = request.sourceNumber;
    if (ArchiveNumberValue(nnn) < 1 || nnn != cur.openNumber()) {
        out.failedPath = ArchiveFileName(nnn, QStringLiteral(".tot"));
        return out;
    }
    const std::optional<int> slot = FindFreeArchiveSlot();
    if (!slot) {
        out.result = DuplicateResult::NoFreeSlot;
        return out;
    }
    const int m = *slot;
    const QString mmm = ArchiveNumber(m);

    ArchiveDefinition def = request.definition;
    def.Name.set(request.name);
    def.Number.set(mmm);
    ArchiveDefinitionExt ext = request.extension;
    for (int j = 0; j < 4; ++j)
        ext.NoteLines[j].set(request.notes[j]);
    ext.Description.set(request.description);
    ext.Marker = ArchiveDefinitionExt::Initialised;

    bool read = false, readExt = false;
    const auto oldDef = platform::getRecord<ArchiveDefinition>(DirectoryChannel, m, &read);
    const auto oldExt = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, m, &readExt);
    if (!read || !readExt) {
        out.failedPath = DirectoryPath(read ? DirectoryExtFileName : DirectoryFileName);
        return out;
    }

    // The source is copied in its turn, so that no other copy of the program writes into it meanwhile: its
    // header stays open and locked until the copy is made; its other record files are closed while they are
    // copied.
    std::optional<ArchiveTurn> turn(std::in_place);
    if (!turn->open()) {
        out.failedPath = turn->failedPath();
        out.message = turn->message();
        return out;
    }
    for (int channel : {CardChannel, SortIndexChannel, CardExtraChannel})
        RecordChannels::close(channel);
    auto fail = [&](const QString& path) {
        turn.reset();
        out.result = DuplicateResult::Failed;
        out.failedPath = path;
        const QStringList unopened = OpenArchiveFiles(nnn);
        if (!unopened.isEmpty())
            ReportArchiveFiles(nnn, unopened);
        return out;
    };

    TargetFiles target;
    for (const QString& e : DuplicatedExtensions()) {
        const QString from = ArchiveFileName(nnn, e);
        const QString to = ArchiveFileName(mmm, e);
        if (!target.clear(to))
            return fail(to);
        if (existsOnDisk(from) && !target.copy(from, to))
            return fail(from);
    }
    // The directory records last: until they are written nothing names the new slot.
    if (!platform::putRecord(DirectoryExtChannel, m, ext))
        return fail(DirectoryPath(DirectoryExtFileName));
    if (!platform::putRecord(DirectoryChannel, m, def)) {
        platform::putRecord(DirectoryExtChannel, m, oldExt);
        platform::putRecord(DirectoryChannel, m, oldDef);
        return fail(DirectoryPath(DirectoryFileName));
    }
    target.commit();
    turn.reset();

    cur.SetArchiveLabels(mmm, request.name.trimmed(), ext.Description.text());
    ReopenArchive();
    out.result = DuplicateResult::Duplicated;
    out.number = mmm;
    return out;
}

QStringList ReopenArchive()
{
    CurrentArchive& cur = CurrentArchive::instance();
    const QString nnn = cur.number();
    cur.beginOpening(nnn);
    CloseStoreChannels();
    QStringList failed;
    if (!RecordChannels::open(DirectoryChannel, DirectoryPath(DirectoryFileName), sizeof(ArchiveDefinition)))
        failed << DirectoryPath(DirectoryFileName);
    if (!RecordChannels::open(DirectoryExtChannel, DirectoryPath(DirectoryExtFileName), sizeof(ArchiveDefinitionExt)))
        failed << DirectoryPath(DirectoryExtFileName);
    if (cur.numberValue() > 0) {
        failed << OpenArchiveFiles(nnn);
        cur.finishOpening(nnn);
    }
    if (!failed.isEmpty())
        ReportArchiveFiles(nnn, failed);
    return failed;
}

void ReportArchiveFiles(const QString& nnn, const QStringList& paths)
{
    QStringList shown;
    for (const QString& p : paths)
        shown << QDir::toNativeSeparators(p);
    platform::msgBox(QStringLiteral("Impossibile aprire o scrivere i file dello schedario %1:\n%2\n\n"
                                    "I file non sono stati modificati; verificarne i permessi.")
                         .arg(nnn, shown.join(QLatin1Char('\n'))),
                     platform::Buttons::Ok, platform::Icon::Critical, QStringLiteral("Attenzione"));
}

}  // namespace store
