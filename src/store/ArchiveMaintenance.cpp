#include "ArchiveMaintenance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ArchiveDoor.h"
#include "ArchiveStore.h"
#include "CurrentArchive.h"
#include "ListDoor.h"
#include "StoreJournals.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/RecordChannels.h"

using platform::RecordChannels;

namespace store {

MaintenanceOutcome DeleteArchive(int n)
{
    MaintenanceOutcome out;
    if (n < 1 || n > MaxArchives) {
        out.failedPath = DirectoryPath(DirectoryFileName);
        return out;
    }
    const QString nnn = ArchiveNumber(n);
    // In the list's turn, the slot is read again: it must still hold an archive, and when it is the archive this
    // copy has open, the archive it opened (not one another copy deleted and created again in the slot). The
    // archive's own turn is held too while its slot is freed, so that no other copy is midway through a write.
    ArchiveListTurn list;
    if (!list.open()) {
        out.failedPath = list.failedPath();
        out.message = list.message();
        return out;
    }
    bool read = false;
    const auto oldDef = platform::getRecord<ArchiveDefinition>(DirectoryChannel, n, &read);
    if (!read) {
        out.failedPath = DirectoryPath(DirectoryFileName);
        return out;
    }
    std::optional<ArchiveTurn> archive;
    if (const QString why = SlotRefusal(n, &archive); !why.isEmpty()) {
        out.failedPath = DirectoryPath(DirectoryFileName);
        out.message = why;
        return out;
    }
    // The journal first: a copy stopped once the slot is free leaves the rest (the extension record, the notes
    // documents) to the next turn of the list, before any creation can take the slot.
    const auto oldExt = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, n);
    QString why;
    const std::unique_ptr<platform::Journal> journal = BeginDeletion(n, oldDef, oldExt, &why);
    if (!journal) {
        out.failedPath = DirectoryPath(DirectoryFileName);
        out.message = JournalFailedMessage(why);
        return out;
    }
    if (!platform::putRecord(DirectoryChannel, n, ArchiveDefinition::blank())) {
        out.failedPath = DirectoryPath(DirectoryFileName);
        // A write that failed may have changed part of the record: it is put back whole.
        if (platform::putRecord(DirectoryChannel, n, oldDef))
            journal->finish();
        return out;
    }
    if (!platform::putRecord(DirectoryExtChannel, n, ArchiveDefinitionExt::blank())) {
        // The slot must not end up free with its extension record half kept: put the first record back.
        if (platform::putRecord(DirectoryChannel, n, oldDef))
            journal->finish();
        out.failedPath = DirectoryPath(DirectoryExtFileName);
        return out;
    }
    // The notes documents go while the slot is still in this turn: a creation in the freed slot comes after.
    // One that would not go leaves the journal, whose recovery removes it before the slot can be taken again.
    DeleteCardNotes(nnn);
    bool notesGone = true;
    for (const QString& name : QDir(platform::Paths::dataFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System))
        notesGone = notesGone && !IsCardNotesName(name, nnn);
    if (notesGone)
        journal->finish();
    archive.reset();
    list.release();
    CloseStoreChannels();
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
    ArchiveListTurn list;
    if (!list.open()) {
        out.failedPath = list.failedPath();
        out.message = list.message();
        return out;
    }
    for (int n = 1; n <= MaxArchives; ++n) {
        bool read = false;
        auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, n, &read);
        if (!read) {
            out.failedPath = DirectoryPath(DirectoryFileName);
            return out;
        }
        if (const auto claim = ClaimOf(def)) {
            // A creation or duplication that will never finish its slot: the slot is free again.
            if (!ClaimIsStale(*claim))
                continue;
            if (!platform::putRecord(DirectoryChannel, n, ArchiveDefinition::blank())) {
                out.failedPath = DirectoryPath(DirectoryFileName);
                return out;
            }
            ++out.claimsFreed;
            continue;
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

// Which file a name names: a file another copy made or put in its place under the same name is another one.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

// Removes the file the name names when it is the file given; false when it is another (or none).
bool removeIfSame(const QString& path, const FileIdentity& id)
{
    if (identityOf(path) != id)
        return false;
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}

// Copies `from` into a new file `to`, which must not exist yet. `made` gets the new file's identity as soon
// as it exists, so that a copy that fails midway can still be removed. False when the source cannot be read,
// the target exists or a byte was not accepted.
bool copyIntoNewFile(const QString& from, const QString& to, std::optional<FileIdentity>& made)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        ::close(in);
        return false;
    }
    struct stat st {};
    if (::fstat(out, &st) == 0)
        made = FileIdentity{st.st_dev, st.st_ino};
    std::vector<char> buffer(1 << 20);
    bool ok = made.has_value();
    while (ok) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(out, buffer.data() + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            ok = put > 0;
            done += put > 0 ? put : 0;
        }
    }
    if (::close(out) != 0)
        ok = false;
    ::close(in);
    return ok;
}

// The target's files while a duplication runs: the copies made and the earlier files moved aside, each known
// by its identity, so that a failure puts back everything this copy of the program did and nothing else: a
// file another copy made or put under one of these names stays.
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
        const auto id = identityOf(target);
        if (!id || ::rename(QFile::encodeName(target).constData(), QFile::encodeName(aside).constData()) != 0)
            return false;
        m_aside.append({target, *id});
        return true;
    }
    bool copy(const QString& source, const QString& target)
    {
        std::optional<FileIdentity> made;
        const bool ok = copyIntoNewFile(source, target, made);
        if (made)
            m_made.append({target, *made});
        return ok;
    }
    // The copy stands: the earlier files go. False when one of them stays.
    bool commit()
    {
        bool all = true;
        for (const auto& [target, id] : std::as_const(m_aside))
            all = removeIfSame(target + QStringLiteral(".dup~"), id) && all;
        m_aside.clear();
        m_made.clear();
        return all;
    }
    // False when something of the copy could not be undone.
    bool rollback()
    {
        bool all = true;
        for (const auto& [target, id] : std::as_const(m_made))
            all = (removeIfSame(target, id) || identityOf(target) != id) && all;
        // An earlier file comes back only to a name that nothing holds now.
        for (const auto& [target, id] : std::as_const(m_aside)) {
            const QString aside = target + QStringLiteral(".dup~");
            if (!existsOnDisk(target) && identityOf(aside) == id)
                all = ::rename(QFile::encodeName(aside).constData(), QFile::encodeName(target).constData()) == 0 && all;
        }
        m_aside.clear();
        m_made.clear();
        return all;
    }

private:
    QList<std::pair<QString, FileIdentity>> m_made;
    QList<std::pair<QString, FileIdentity>> m_aside;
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

    // The slot is found and claimed in the list's turn, before anything is copied: another copy creating or
    // duplicating meanwhile finds it taken and makes no file of that number.
    std::optional<ArchiveListTurn> list(std::in_place);
    if (!list->open()) {
        out.failedPath = list->failedPath();
        out.message = list->message();
        return out;
    }
    const std::optional<int> slot = FindFreeArchiveSlot();
    if (!slot) {
        out.result = DuplicateResult::NoFreeSlot;
        return out;
    }
    const int m = *slot;
    const QString mmm = ArchiveNumber(m);

    ArchiveDefinition def = WithoutClaim(request.definition);
    def.Name.set(request.name);
    def.Number.set(mmm);
    ArchiveDefinitionExt ext = request.extension;
    for (int j = 0; j < 4; ++j)
        ext.NoteLines[j].set(request.notes[j]);
    ext.Description.set(request.description);
    ext.Marker = ArchiveDefinitionExt::Initialised;

    bool read = false, readExt = false;
    auto oldDef = platform::getRecord<ArchiveDefinition>(DirectoryChannel, m, &read);
    auto oldExt = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, m, &readExt);
    if (!read || !readExt) {
        out.failedPath = DirectoryPath(read ? DirectoryExtFileName : DirectoryFileName);
        return out;
    }
    oldDef.nulToBlank();  // what a failure puts back: never NUL text
    oldExt.nulToBlank();
    // The journal, before the claim and before any file is touched: the slot's records before and after, the
    // claim, and the files the copy makes with the earlier file under each name. A copy stopped midway is
    // undone (or, its records written, finished) by the next turn of the list.
    const ArchiveDefinition claimRecord = ClaimedRecord(def);
    NewArchivePlan plan;
    plan.slot = m;
    plan.source = nnn;
    plan.claim = claimRecord;
    plan.final = def;
    plan.before = oldDef;
    plan.extBefore = oldExt;
    for (const QString& e : DuplicatedExtensions()) {
        const QString to = ArchiveFileName(mmm, e);
        const auto earlier = identityOf(to);
        plan.targets.append({to, earlier ? qint64(earlier->device) : 0, earlier ? qint64(earlier->inode) : 0});
    }
    QString why;
    const std::unique_ptr<platform::Journal> journal = BeginNewArchive(DuplicationKind, plan, &why);
    if (!journal) {
        ForgetClaim(claimRecord);
        out.failedPath = DirectoryPath(DirectoryFileName);
        out.message = JournalFailedMessage(why);
        return out;
    }
    if (!platform::putRecord(DirectoryChannel, m, claimRecord)) {
        ForgetClaim(claimRecord);
        if (platform::putRecord(DirectoryChannel, m, oldDef))
            journal->finish();
        out.failedPath = DirectoryPath(DirectoryFileName);
        return out;
    }
    const std::optional<ArchiveDefinition> claim = claimRecord;
    list.reset();
    auto dropClaim = [&] {
        if (ArchiveListTurn again; again.open())
            return DropClaim(m, *claim, oldDef);
        ForgetClaim(*claim);  // left for the journal's recovery
        return false;
    };

    // The source is copied in its turn, so that no other copy of the program writes into it meanwhile: its
    // header stays open and locked until the copy is made; its other record files are closed while they are
    // copied.
    std::optional<ArchiveTurn> turn(std::in_place);
    if (!turn->open()) {
        if (dropClaim())
            journal->finish();
        out.failedPath = turn->failedPath();
        out.message = turn->message();
        return out;
    }
    for (int channel : {CardChannel, SortIndexChannel, CardExtraChannel})
        RecordChannels::close(channel);
    TargetFiles target;
    auto reopenSource = [&] {
        const QStringList unopened = OpenArchiveFiles(nnn);
        if (!unopened.isEmpty())
            ReportArchiveFiles(nnn, unopened);
    };
    // The files made go while the slot is still claimed, before the claim is let go. The journal stays when
    // something could not be undone: the next turn of the list tries again.
    auto fail = [&](const QString& path) {
        turn.reset();
        const bool undone = target.rollback();
        if (dropClaim() && undone)
            journal->finish();
        out.result = DuplicateResult::Failed;
        out.failedPath = path;
        reopenSource();
        return out;
    };

    // The copy's cards have no notes (the source's stay with the source): a notes document an earlier archive of
    // the slot left goes with the copy's other earlier files, so that none of the copy's cards shows it.
    for (const QStringList& names : CardNotesDocuments(mmm))
        for (const QString& name : names)
            if (!target.clear(platform::Paths::dataFolder() + name))
                return fail(platform::Paths::dataFolder() + name);
    for (const QString& e : DuplicatedExtensions()) {
        const QString from = ArchiveFileName(nnn, e);
        const QString to = ArchiveFileName(mmm, e);
        if (!target.clear(to))
            return fail(to);
        if (existsOnDisk(from) && !target.copy(from, to))
            return fail(from);
    }
    turn.reset();

    // The directory records last, in the list's turn again: until they are written the slot is only claimed.
    list.emplace();
    if (!list->open() || !HoldsClaim(m, *claim)) {
        if (target.rollback() && list->open())
            journal->finish();
        ForgetClaim(*claim);
        out.result = DuplicateResult::Failed;
        out.failedPath = DirectoryPath(DirectoryFileName);
        out.message = list->open() ? ClaimLostMessage(mmm) : list->message();
        list.reset();
        reopenSource();
        return out;
    }
    if (!platform::putRecord(DirectoryExtChannel, m, ext))
        return fail(DirectoryPath(DirectoryExtFileName));
    if (!platform::putRecord(DirectoryChannel, m, def)) {
        platform::putRecord(DirectoryExtChannel, m, oldExt);
        return fail(DirectoryPath(DirectoryFileName));
    }
    ForgetClaim(*claim);
    if (target.commit())
        journal->finish();
    list.reset();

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
