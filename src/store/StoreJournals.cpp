/*
 * Records what a creation, duplication, deletion or index sort is about to change, and settles the
 * journals of copies that stopped midway. The Begin functions write the plan as lines of text; the
 * recovery functions read it back and compare the directory slot with the records in it to choose
 * between finishing and undoing. List changes are settled under the list's turn with the directory
 * open, an archive's own change under the lock of its header. A recovery that cannot finish leaves
 * its result unsettled, so its steps must bear being run again.
 */
#include "StoreJournals.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include "ArchiveMaintenance.h"
#include "ArchiveStore.h"
#include "ListDoor.h"
#include "platform/Paths.h"
#include "platform/RecordChannels.h"

using platform::journalFields;
using platform::journalLine;
using platform::RecordChannels;

namespace store {
namespace {

// The channel on which the start takes the turn of an archive that is not open, to put back its change.
constexpr int RecoveryChannel = 250;

// Takes the raw bytes of the record, two digits each, so that recordOf gives back exactly what
// sameRecord needs: the 1125 bytes of an ArchiveDefinition become 2250 digits.
template <typename R>
QString hexOf(const R& r)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(&r), sizeof r).toHex());
}

template <typename R>
std::optional<R> recordOf(const QString& hex)
{
    // A plan line that is missing arrives here as an empty text and gives 0 bytes. The size check
    // turns it away together with a line cut short, before memcpy would read past the end.
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    if (bytes.size() != qsizetype(sizeof(R)))
        return std::nullopt;
    R r;
    std::memcpy(&r, bytes.constData(), sizeof r);
    return r;
}

template <typename R>
bool sameRecord(const R& a, const R& b)
{
    // Compares the reserved texts too, where a claim keeps its mark, so two claims of the same
    // slot count as different. This works because the records have no padding between their
    // fields.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Tells a file by device and inode rather than by name. A rename keeps both, so a file set aside
// as ".dup~" can still be recognised as the one that stood at the target path.
struct Identity {
    qint64 device = 0, inode = 0;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identityOf(const QString& path)
{
    struct stat st {};
    // lstat looks at a symbolic link itself, not at what it points to. Nothing is returned when
    // the call fails, as it does for a path that does not exist.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return Identity{qint64(st.st_dev), qint64(st.st_ino)};
}

QString startedText(const QDateTime& started)
{
    if (!started.isValid())
        return QString();
    // Starts with a blank because the callers append it straight after the archive number; with no
    // valid time the sentence simply goes on without it.
    return QStringLiteral(" iniziata il %1 alle %2")
        .arg(started.toString(QStringLiteral("dd/MM/yyyy")), started.toString(QStringLiteral("HH:mm")));
}

// The fields of the plan's lines by their first word.
QHash<QString, QStringList> planFields(const QStringList& plan)
{
    // The first word stays in the list, so value(1) is the first real value. Of lines with the
    // same first word only the last is kept, which is why recoverNewArchive goes through the
    // "file" lines by itself.
    QHash<QString, QStringList> out;
    for (const QString& line : plan) {
        const QStringList f = journalFields(line);
        out.insert(f.value(0), f);
    }
    return out;
}

// Lets the recoveries run inside the list's turn (a turn taken by a recovery recovers nothing itself).
bool g_settlingList = false;

// ---- A new archive: creation and duplication

platform::RecoveryResult recoverNewArchive(platform::DeadJournal& j)
{
    // The bytes now in the slot decide the outcome. If they equal the final record the archive
    // stands, if they equal the claim or the earlier record the work is undone, and with anything
    // else the slot and files are left alone.
    const bool duplication = j.kind() == DuplicationKind;
    const auto f = planFields(j.plan());
    // A plan without this line gives 0, which the range check below rejects.
    const int n = f.value(QStringLiteral("posto")).value(1).toInt();
    const auto claim = recordOf<ArchiveDefinition>(f.value(QStringLiteral("prenotazione")).value(1));
    const auto final = recordOf<ArchiveDefinition>(f.value(QStringLiteral("definizione")).value(1));
    const auto before = recordOf<ArchiveDefinition>(f.value(QStringLiteral("precedente")).value(1));
    const auto extBefore = recordOf<ArchiveDefinitionExt>(f.value(QStringLiteral("precedente-est")).value(1));
    const QString nnn = ArchiveNumber(n);
    const QString source = f.value(QStringLiteral("sorgente")).value(1);
    platform::RecoveryResult r;
    r.title = duplication ? QStringLiteral("Duplicazione schedario") : QStringLiteral("Creazione nuovo schedario");
    if (n < 1 || n > MaxArchives || !claim || !final || !before || !extBefore) {
        r.settled = true;  // a plan that does not read: nothing can be told apart
        return r;
    }
    // An inode of 0 means that the plan knows no earlier file at that path, so whatever is found
    // there on undoing is removed.
    QList<NewArchivePlan::Target> targets;
    for (const QString& line : j.plan()) {
        const QStringList t = journalFields(line);
        if (t.value(0) == QLatin1String("file"))
            targets.append({t.value(1), t.value(2).toLongLong(), t.value(3).toLongLong()});
    }
    bool read = false;
    const auto slot = platform::getRecord<ArchiveDefinition>(DirectoryChannel, n, &read);
    if (!read)
        return r;  // tried again at the next turn
    const QString what = duplication ? QStringLiteral("La duplicazione dello schedario %1 nello schedario %2%3")
                                           .arg(source, nnn, startedText(j.started()))
                                     : QStringLiteral("La creazione dello schedario %1%2").arg(nnn, startedText(j.started()));
    if (sameRecord(slot, *final)) {
        // Its records were written: the archive stands; the earlier files it set aside go.
        for (const auto& t : targets) {
            const QString aside = t.path + QStringLiteral(".dup~");
            // Removed only when it is the very file recorded in the plan, not another that happens
            // to have the same name.
            if (t.inode != 0 && identityOf(aside) == Identity{t.device, t.inode})
                QFile::remove(aside);
        }
        r.settled = true;
        r.text = what + QStringLiteral(" si era interrotta dopo aver registrato il nuovo schedario: è stata completata.");
        return r;
    }
    if (!sameRecord(slot, *claim) && !sameRecord(slot, *before)) {
        // The slot holds neither its claim nor its archive (a restore replaced the list): nothing of it to undo.
        r.settled = true;
        return r;
    }
    // Undone: the files it made go and the earlier ones come back, then the slot's records.
    bool ok = true;
    // Files go first and records last. If a file cannot be put back, the slot still holds what it
    // held, so the next attempt comes through here again.
    if (duplication) {
        for (const auto& t : targets) {
            const Identity earlier{t.device, t.inode};
            const auto now = identityOf(t.path);
            // Say the plan recorded inode 500. If 500 is still at the path it was not moved and
            // stays; if 612 is there, it is removed. The call stands before "&& ok" so that one
            // failure does not keep the other files from being tried.
            if (now && (t.inode == 0 || *now != earlier))
                ok = QFile::remove(t.path) && ok;
            const QString aside = t.path + QStringLiteral(".dup~");
            // The path is looked up again, so a file that could not be removed is not overwritten.
            // Files that an earlier attempt already put back fail this test and are left as they
            // are.
            if (t.inode != 0 && !identityOf(t.path) && identityOf(aside) == earlier)
                ok = std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(t.path).constData()) == 0 && ok;
        }
    } else {
        ok = j.undoImages();
    }
    if (!ok)
        return r;  // tried again at the next turn
    // The extension goes back before the slot: while the slot still holds the claim, a failed
    // write here leads to the same undo next time.
    const auto ext = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, n, &read);
    if (read && !sameRecord(ext, *extBefore) && !platform::putRecord(DirectoryExtChannel, n, *extBefore))
        return r;
    if (!sameRecord(slot, *before) && !platform::putRecord(DirectoryChannel, n, *before))
        return r;
    r.settled = true;
    r.text = what + QStringLiteral(" si era interrotta prima del termine: è stata annullata e lo schedario %1 non "
                                   "è stato creato.")
                        .arg(nnn);
    return r;
}

// ---- A deletion

platform::RecoveryResult recoverDeletion(platform::DeadJournal& j)
{
    // Unlike a new archive, a deletion that has begun is carried through. Only a slot that still
    // equals the earlier record byte for byte drops it.
    const auto f = planFields(j.plan());
    const int n = f.value(QStringLiteral("posto")).value(1).toInt();
    const auto before = recordOf<ArchiveDefinition>(f.value(QStringLiteral("precedente")).value(1));
    platform::RecoveryResult r;
    r.title = QStringLiteral("Eliminazione schedario");
    if (n < 1 || n > MaxArchives || !before) {
        r.settled = true;
        return r;
    }
    const QString nnn = ArchiveNumber(n);
    bool read = false;
    auto slot = platform::getRecord<ArchiveDefinition>(DirectoryChannel, n, &read);
    if (!read)
        return r;
    const QString what = QStringLiteral("L'eliminazione dello schedario %1%2").arg(nnn, startedText(j.started()));
    // This relies on a deletion changing the slot before anything else. One that removed files
    // first would be reported here as having changed nothing.
    if (sameRecord(slot, *before)) {
        r.settled = true;
        r.text = what + QStringLiteral(" si era interrotta prima di cambiare qualcosa: è stata annullata e lo "
                                       "schedario non è stato eliminato.");
        return r;
    }
    // The slot was freed, or written in part (no other copy writes it before this journal is settled): the rest
    // of the deletion is made.
    if (!sameRecord(slot, ArchiveDefinition::blank()) && !platform::putRecord(DirectoryChannel, n, ArchiveDefinition::blank()))
        return r;
    const auto ext = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, n, &read);
    if (read && !sameRecord(ext, ArchiveDefinitionExt::blank()) &&
        !platform::putRecord(DirectoryExtChannel, n, ArchiveDefinitionExt::blank()))
        return r;
    // The folder is listed afterwards to see whether the notes are really gone. If one remains,
    // the next attempt finds the slot already blank, skips the writes that are done and comes back
    // to this step.
    DeleteCardNotes(nnn);
    for (const QString& name : QDir(platform::Paths::dataFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (IsCardNotesName(name, nnn))
            return r;  // a document that would not go: tried again at the next turn
    r.settled = true;
    r.text = what + QStringLiteral(" si era interrotta: è stata completata.");
    return r;
}

}  // namespace

std::unique_ptr<platform::Journal> BeginArchiveChange(const QString& nnn, QString* error)
{
    // The archive's number is part of the journal's name, which is how SettleArchiveChange finds
    // it again. The caller owns the journal returned.
    return platform::Journal::begin(ArchiveChangeKind, nnn, {journalLine({QStringLiteral("schedario"), nnn})}, error);
}

// The caller must hold the archive's turn, as RecoverStoreChanges does by locking the header. True
// means that a dead journal was settled and removed; false covers no journal, one that could not
// be opened as dead, and an undo that failed.
bool SettleArchiveChange(const QString& nnn)
{
    if (nnn.isEmpty() || !QFile::exists(platform::Journal::pathFor(ArchiveChangeKind, nnn)))
        return false;
    std::unique_ptr<platform::DeadJournal> j = platform::JournalFolder::openIfDead(ArchiveChangeKind, nnn);
    if (!j)
        return false;
    // An incomplete journal is removed with nothing undone, so the index must not be touched
    // before its journal is complete.
    if (j->complete() && !j->undoImages())
        return false;  // tried again at the next turn
    // Removed only after the undo, so that a stop in between leaves the journal for another
    // attempt.
    j->remove();
    // Records buffered before the undo may no longer match the restored files.
    RecordChannels::dropBuffers();
    return true;
}

platform::RecoveryNotice ArchiveChangeUndoneNotice(const QString& nnn)
{
    return {QStringLiteral("Attenzione"),
            QStringLiteral("Il riordino dell'indice dello schedario %1 si era interrotto: è stato annullato, l'indice "
                           "è com'era prima e sarà riordinato di nuovo.")
                .arg(nnn)};
}

std::unique_ptr<platform::Journal> BeginNewArchive(const QString& kind, const NewArchivePlan& plan, QString* error)
{
    // The first words must stay the same as those recoverNewArchive looks up. It needs the slot
    // and all four records: with one of them absent it gives the plan up as unreadable.
    QStringList lines;
    lines << journalLine({QStringLiteral("posto"), QString::number(plan.slot)});
    if (!plan.source.isEmpty())
        lines << journalLine({QStringLiteral("sorgente"), plan.source});
    lines << journalLine({QStringLiteral("prenotazione"), hexOf(plan.claim)});
    lines << journalLine({QStringLiteral("definizione"), hexOf(plan.final)});
    lines << journalLine({QStringLiteral("precedente"), hexOf(plan.before)});
    lines << journalLine({QStringLiteral("precedente-est"), hexOf(plan.extBefore)});
    for (const auto& t : plan.targets)
        lines << journalLine({QStringLiteral("file"), t.path, QString::number(t.device), QString::number(t.inode)});
    return platform::Journal::begin(kind, QString(), lines, error);
}

std::unique_ptr<platform::Journal> BeginDeletion(int n, const ArchiveDefinition& def, const ArchiveDefinitionExt& ext,
                                                 QString* error)
{
    return platform::Journal::begin(DeletionKind, QString(),
                                    {journalLine({QStringLiteral("posto"), QString::number(n)}),
                                     journalLine({QStringLiteral("precedente"), hexOf(def)}),
                                     journalLine({QStringLiteral("precedente-est"), hexOf(ext)})},
                                    error);
}

QString JournalFailedMessage(const QString& why)
{
    return QStringLiteral("Impossibile scrivere nella cartella dei dati il giornale dell'operazione (%1).\n"
                          "L'operazione non è stata eseguita: verificare lo spazio libero e i permessi della cartella.")
        .arg(why);
}

void RegisterStoreRecovery()
{
    // Creation and duplication share one function, which tells them apart by the journal's kind.
    // The index sort is not registered here because it is settled under its archive's lock, not in
    // the list's turn.
    platform::JournalFolder::registerRecovery(CreationKind, recoverNewArchive, true);
    platform::JournalFolder::registerRecovery(DuplicationKind, recoverNewArchive, true);
    platform::JournalFolder::registerRecovery(DeletionKind, recoverDeletion, true);
}

QList<platform::RecoveryNotice> SettleListChanges()
{
    // Called with the list's turn held, since the recoveries read and write directory slots. A
    // call made from within a recovery returns at once, so settling never nests.
    if (g_settlingList)
        return {};
    g_settlingList = true;
    QList<platform::RecoveryNotice> notices =
        platform::JournalFolder::recoverDead({CreationKind, DuplicationKind, DeletionKind});
    g_settlingList = false;
    return notices;
}

int RemoveDuplicationLeftovers()
{
    const QString data = platform::Paths::dataFolder();
    int removed = 0;
    for (const QString& name : QDir(data).entryList({QStringLiteral("brv*.dup~")}, QDir::Files | QDir::Hidden | QDir::System)) {
        // Cuts off the five characters of ".dup~": "brvx.dat.dup~" belongs to "brvx.dat". The
        // names are joined with no separator, so the data folder's path has to end with one.
        const QString target = data + name.chopped(5);
        // One that a running duplication set aside is its own until it ends.
        if (platform::JournalFolder::planMentions(DuplicationKind, target))
            continue;
        if (QFile::remove(data + name))
            ++removed;
    }
    return removed;
}

QList<platform::RecoveryNotice> RecoverStoreChanges()
{
    QList<platform::RecoveryNotice> notices;
    const QString data = platform::Paths::dataFolder();
    const QDir folder(data);
    // Lists the folder anew at each call, so the archive journals are looked up after the list
    // changes have been settled.
    auto journals = [&](const QString& kind) {
        return folder.entryList({platform::Journal::Prefix + kind + QStringLiteral("-*")},
                                QDir::Files | QDir::Hidden | QDir::System);
    };
    if (!journals(CreationKind).isEmpty() || !journals(DuplicationKind).isEmpty() || !journals(DeletionKind).isEmpty()) {
        // The list's turn settles them (ArchiveListTurn); the directory is opened for it when it is not open.
        const bool wasOpen = RecordChannels::isOpen(DirectoryChannel) && RecordChannels::isOpen(DirectoryExtChannel);
        if (wasOpen || OpenDirectory()) {
            // With the flag up, a SettleListChanges call made while the turn is being taken
            // returns nothing. It is lowered before the call below, so the notices are collected
            // here.
            g_settlingList = true;
            {
                ArchiveListTurn turn;
                g_settlingList = false;
                if (turn.open())
                    notices += SettleListChanges();
            }
            // The inner scope has ended, so the turn's lock is released before its channels are
            // closed. A directory that was already open stays open.
            if (!wasOpen) {
                RecordChannels::close(DirectoryChannel);
                RecordChannels::close(DirectoryExtChannel);
            }
        }
        g_settlingList = false;
    }
    for (const QString& name : journals(ArchiveChangeKind)) {
        // The 1 is the dash between kind and number. Names whose rest is not a three-character
        // archive number are passed over next.
        const QString nnn = name.mid(platform::Journal::Prefix.size() + ArchiveChangeKind.size() + 1);
        if (ArchiveNumberValue(nnn) < 1 || nnn.size() != 3)
            continue;
        // In the archive's turn: its header locked as every writer of the archive locks it.
        if (!RecordChannels::open(RecoveryChannel, ArchiveFileName(nnn, QStringLiteral(".tot")), sizeof(ArchiveHeader)))
            continue;
        {
            platform::RecordLock lock(RecoveryChannel);
            // When another copy holds the header, the journal stays where it is and no notice is
            // given.
            if (lock.held() && SettleArchiveChange(nnn))
                notices.append(ArchiveChangeUndoneNotice(nnn));
        }
        RecordChannels::close(RecoveryChannel);
    }
    // Comes last because undoing a duplication renames the ".dup~" files back; removed earlier,
    // they would be lost to it.
    RemoveDuplicationLeftovers();
    return notices;
}

}  // namespace store
