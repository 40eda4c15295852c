/*
 * Exchanges staged files for entries of the data folder by renaming, with a plan written to a
 * journal first so that an interrupted swap can be completed or undone. SwapIntoDataFolder builds
 * a SwapPlan, planLines turns it into journal lines, and recoverSwap reads them back with
 * readPlan, then chooses between finishSwap and undoSwap. Those two look at what is on disk now,
 * not at a record of progress, so they can start from whatever step was reached. A staged file is
 * recognised by device and inode, which a rename keeps, so a new file is told from an old one of
 * the same name.
 */
#include "RestoreSwap.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

#include <cstdio>
#include <optional>
#include <vector>

#include <sys/stat.h>

#include "platform/Paths.h"

namespace exchange {
namespace {

using platform::journalFields;
using platform::journalLine;

// One kind string for writing the journal, registering its recovery and searching its plans; the
// three calls have to agree on it.
const QString& Kind = RestoreJournalKind;
// Start of the name of a set-aside folder, shared by the swap that makes it and by
// LeftAsideNotices, whose filter finds leftovers by it. The leading dot hides the folder on Unix,
// hence QDir::Hidden in that search.
const QString AsidePrefix = QStringLiteral(".brivola-sostituiti-");
const QString Title = QStringLiteral("Ripristino copie di backup");

// Tells which file it is, whatever its name: a rename within one file system keeps both numbers,
// while a copy gets a new inode. The journal stores them as decimal text and readPlan parses them
// with toLongLong, hence qint64.
struct Identity {
    qint64 device = 0;
    qint64 inode = 0;
    bool operator==(const Identity&) const = default;
};

// lstat judges a symbolic link as itself, so a link with a missing target still counts as present.
// On an error the result is empty and *size keeps the value the caller gave it.
std::optional<Identity> identityOf(const QString& path, qint64* size = nullptr)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    if (size)
        *size = st.st_size;
    return Identity{qint64(st.st_dev), qint64(st.st_ino)};
}

// On POSIX, rename replaces an existing file at `to` without asking, so callers must free the name
// or test it first. Both paths must lie on one file system: there is no fallback to copying, which
// would also give the file a new inode and break the identity check.
bool renamePath(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool existsOnDisk(const QString& path) { return identityOf(path).has_value(); }

// The data folder's entries by their name in lower case.
QHash<QString, QStringList> entriesByLowerName(const QString& data)
{
    QHash<QString, QStringList> present;
    const QStringList entries =
        QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // On a case-sensitive file system several entries can share a key: "Dati.dat" and "DATI.DAT"
    // both end up under "dati.dat", and setting that name aside moves both.
    for (const QString& e : entries)
        present[e.toLower()] << e;
    return present;
}

// A name in the folder set aside that nothing holds yet: the entry's own, else with "~2", "~3" ...
QString freeNameIn(const QString& folder, const QString& name)
{
    QString candidate = folder + QLatin1Char('/') + name;
    // With "a.dat" and "a.dat~2" taken, the result is "a.dat~3". A run that was stopped may have
    // left a file of this name in the folder, and renaming over it would lose it.
    for (int k = 2; existsOnDisk(candidate); ++k)
        candidate = folder + QLatin1Char('/') + name + QStringLiteral("~%1").arg(k);
    return candidate;
}

// What a swap's journal says.
struct SwapPlan {
    // Folder paths to which the code adds the slash itself. readPlan leaves them empty when the
    // journal lacks their line, and recoverSwap tests for that.
    QString staging, aside;
    QStringList removed;  // names that go without a replacement
    struct New {
        QString name;
        qint64 size = 0;
        Identity id;
    };
    std::vector<New> news;  // in the order they move in
};

// The keywords and the order of the fields must change together with readPlan. A file "a.dat" of
// 120 bytes on device 5 with inode 77 becomes the fields nuovo, a.dat, 120, 5, 77.
QStringList planLines(const SwapPlan& p)
{
    QStringList lines;
    lines << journalLine({QStringLiteral("preparati"), p.staging});
    lines << journalLine({QStringLiteral("sostituiti"), p.aside});
    for (const QString& r : p.removed)
        lines << journalLine({QStringLiteral("rimosso"), r});
    for (const auto& n : p.news)
        lines << journalLine({QStringLiteral("nuovo"), n.name, QString::number(n.size), QString::number(n.id.device),
                              QString::number(n.id.inode)});
    return lines;
}

SwapPlan readPlan(const QStringList& lines)
{
    SwapPlan p;
    // Lines are told apart by keyword, not position, and unknown keywords are ignored. value()
    // gives an empty string for a missing field instead of reading out of bounds.
    for (const QString& line : lines) {
        const QStringList f = journalFields(line);
        if (f.value(0) == QLatin1String("preparati"))
            p.staging = f.value(1);
        else if (f.value(0) == QLatin1String("sostituiti"))
            p.aside = f.value(1);
        else if (f.value(0) == QLatin1String("rimosso"))
            p.removed << f.value(1);
        else if (f.value(0) == QLatin1String("nuovo") && f.size() >= 5)
            p.news.push_back({f.value(1), f.value(2).toLongLong(), {f.value(3).toLongLong(), f.value(4).toLongLong()}});
    }
    return p;
}

// A staging folder and its marker beside it.
void removeStaging(const QString& staging)
{
    // The marker goes only after the whole folder has gone; if part of the folder cannot be
    // deleted, the marker stays beside it.
    if (QDir(staging).removeRecursively())
        QFile::remove(staging + QStringLiteral(".in-uso"));
}

QString startedText(const QDateTime& started)
{
    // The leading space is part of the returned text, so with an invalid date the sentence closes
    // up without a double space.
    if (!started.isValid())
        return QString();
    return QStringLiteral(" iniziato il %1 alle %2")
        .arg(started.toString(QStringLiteral("dd/MM/yyyy")), started.toString(QStringLiteral("HH:mm")));
}

// Finishes a swap whose staged files are all whole: the rest set aside, the rest moved in. False (and `why`)
// when a step fails.
bool finishSwap(const SwapPlan& p, QString* why)
{
    const QString data = platform::Paths::dataFolder();
    // mkpath also succeeds when the folder exists. Both cases occur: the stop may have come before
    // the folder was made or after.
    if (!QDir().mkpath(p.aside)) {
        *why = QStringLiteral("impossibile creare la cartella %1").arg(QDir::toNativeSeparators(p.aside));
        return false;
    }
    QHash<QString, QStringList> present = entriesByLowerName(data);
    // `keep` is the identity of the staged file that belongs under this name; it is empty for a
    // name that goes without a replacement, and then each matching entry is moved.
    auto setAside = [&](const QString& name, const std::optional<Identity>& keep) {
        for (const QString& e : present.value(name.toLower())) {
            const QString path = data + e;
            if (keep && identityOf(path) == keep)
                continue;  // the staged file, moved in already
            if (!renamePath(path, freeNameIn(p.aside, e))) {
                *why = QStringLiteral("impossibile sostituire il file %1").arg(e);
                return false;
            }
        }
        present.remove(name.toLower());
        return true;
    };
    for (const QString& r : p.removed)
        if (!setAside(r, std::nullopt))
            return false;
    for (const auto& n : p.news) {
        if (!setAside(n.name, n.id))
            return false;
        // Moved in before the stop: staging no longer holds it, so a rename from there would fail.
        if (identityOf(data + n.name) == n.id)
            continue;
        if (!renamePath(p.staging + QLatin1Char('/') + n.name, data + n.name)) {
            *why = QStringLiteral("impossibile sostituire il file %1").arg(n.name);
            return false;
        }
    }
    return true;
}

// Undoes a swap: the files moved in go, the files set aside come back where nothing holds their names now.
// The names of those that could not come back.
QStringList undoSwap(const SwapPlan& p, bool* failed)
{
    const QString data = platform::Paths::dataFolder();
    *failed = false;
    // New files go first, because an old file returns only to a free name. The identity test
    // spares a file of the same name that is not the staged one, such as an old file that was
    // never set aside.
    for (const auto& n : p.news) {
        const QString path = data + n.name;
        if (identityOf(path) == n.id && !QFile::remove(path))
            *failed = true;
    }
    QStringList kept;
    const QStringList aside = QDir(p.aside).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : aside) {
        // The existence test comes before the rename because the rename would overwrite. A file
        // that stays behind goes into `kept` and does not set `failed`.
        if (existsOnDisk(data + e) || !renamePath(p.aside + QLatin1Char('/') + e, data + e))
            kept << e;
    }
    return kept;
}

// The plan is whole when both folders are named and each new file is found by identity, in the
// data folder or in staging. If it is not whole, or a step of finishSwap fails, the same plan is
// undone.
platform::RecoveryResult recoverSwap(platform::DeadJournal& j)
{
    const SwapPlan p = readPlan(j.plan());
    const QString data = platform::Paths::dataFolder();
    bool whole = !p.staging.isEmpty() && !p.aside.isEmpty();
    for (const auto& n : p.news) {
        qint64 size = -1;
        const bool placed = identityOf(data + n.name) == n.id;
        // An empty optional compares unequal to an identity, so an absent file is not staged. The
        // length is compared too, since a file can keep its inode and still have been cut short.
        const bool staged = identityOf(p.staging + QLatin1Char('/') + n.name, &size) == n.id && size == n.size;
        whole = whole && (placed || staged);
    }
    platform::RecoveryResult r;
    r.title = Title;
    const QString started = startedText(j.started());
    // Stays empty unless finishSwap ran and failed; the message of the undo uses this to choose
    // its reason.
    QString why;
    if (whole && finishSwap(p, &why)) {
        // The old files are deleted only now that finishSwap has put the new ones in place; until
        // then they are what an undo needs.
        QDir(p.aside).removeRecursively();
        removeStaging(p.staging);
        r.settled = true;
        r.text = QStringLiteral("Il ripristino delle copie di backup%1 si era interrotto mentre sostituiva i file della "
                                "cartella dei dati: è stato completato ora (%2 file ripristinati).")
                     .arg(started)
                     .arg(p.news.size());
        return r;
    }
    bool failed = false;
    const QStringList kept = undoSwap(p, &failed);
    // With files kept, the folder has to stay, as the text below sends the user to it.
    if (kept.isEmpty())
        QDir().rmdir(p.aside);
    if (!p.staging.isEmpty())
        removeStaging(p.staging);
    // Files kept aside do not count against settling, since the text says where they are; a new
    // file that could not be deleted does.
    r.settled = !failed;
    // Both texts go in through one arg call, so a "%1" within `why`, say in a file name, is not
    // taken for a placeholder.
    r.text = QStringLiteral("Il ripristino delle copie di backup%1 si era interrotto mentre sostituiva i file della "
                            "cartella dei dati e non può essere completato (%2): è stato annullato e i file "
                            "precedenti sono di nuovo nella cartella dei dati.")
                 .arg(started, why.isEmpty() ? QStringLiteral("la copia preparata non è più completa") : why);
    if (!kept.isEmpty())
        r.text += QStringLiteral("\n\nAlcuni file precedenti non sono stati rimessi al loro posto perché nella "
                                 "cartella dei dati c'è ora un file con lo stesso nome: sono nella cartella %1.")
                      .arg(QDir::toNativeSeparators(p.aside));
    return r;
}

}  // namespace

// Works in three stages: checks that change nothing, then the journal and the set-aside folder,
// then the moves. Once moves have begun, a failing step goes through `undo`.
bool SwapIntoDataFolder(const QString& staging, const QStringList& names, const QStringList& removed,
                        QString* failure)
{
    // Names are appended to this path, and to the program folder below, without a separator, so
    // both have to end in a slash.
    const QString data = platform::Paths::dataFolder();
    QHash<QString, QStringList> present = entriesByLowerName(data);

    // Names that differ only in letter case are one file here, as on the system that wrote the copy: the last
    // one counts.
    QHash<QString, qsizetype> last;
    // insert overwrites, so the highest index wins: for "A.dat", "b.dat", "a.DAT" the map holds
    // a.dat = 2 and b.dat = 1, and the next loop skips index 0.
    for (qsizetype i = 0; i < names.size(); ++i)
        last.insert(names[i].toLower(), i);
    SwapPlan plan;
    plan.staging = staging;
    plan.removed = removed;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (last.value(names[i].toLower()) != i)
            continue;
        qint64 size = 0;
        // Read while the file is still in staging, because the journal must hold identity and
        // length before the first rename.
        const auto id = identityOf(staging + QLatin1Char('/') + names[i], &size);
        if (!id) {
            *failure = QStringLiteral("impossibile sostituire il file %1").arg(names[i]);
            return false;
        }
        plan.news.push_back({names[i], size, *id});
    }
    QStringList touched = removed;
    for (const auto& n : plan.news)
        touched << n.name;
    // A real folder under one of these names stops the swap while there is still nothing to undo.
    // A link to a folder passes, since a rename moves just the link.
    for (const QString& name : touched) {
        for (const QString& e : present.value(name.toLower())) {
            const QFileInfo info(data + e);
            if (info.isDir() && !info.isSymLink()) {
                *failure = QStringLiteral("nella cartella dei dati c'è una cartella di nome %1").arg(e);
                return false;
            }
        }
    }
    // The folder for the files set aside is named in the journal and made after it.
    const QString program = platform::Paths::programFolder();
    do {
        plan.aside = program + AsidePrefix + QString::number(QRandomGenerator::global()->generate64() & 0xffffffffffull, 36);
    } while (existsOnDisk(plan.aside));

    QString why;
    // Were the folder made before the journal, LeftAsideNotices could find it empty and unnamed,
    // and remove it.
    std::unique_ptr<platform::Journal> journal = platform::Journal::begin(Kind, QString(), planLines(plan), &why);
    if (!journal) {
        *failure = QStringLiteral("impossibile scrivere il giornale del ripristino nella cartella dei dati (%1)").arg(why);
        return false;
    }
    if (!QDir().mkdir(plan.aside)) {
        *failure = QStringLiteral("impossibile creare una cartella temporanea accanto alla cartella dei dati");
        // No file has moved yet, so nothing is left for a recovery to do.
        journal->finish();
        return false;
    }

    struct Move {
        QString from, to;
    };
    // Together with `placed`, records the renames that succeeded, so `undo` reverses those and not
    // the whole plan.
    std::vector<Move> movedAside;
    QStringList placed;
    // Puts the old files back. One that cannot go back keeps the folder it was set aside in, and the journal
    // stays for the recovery of the next start, which tries again and says where it is.
    auto undo = [&] {
        // Deleting the new files first frees the names the old ones return to.
        for (qsizetype i = placed.size() - 1; i >= 0; --i)
            QFile::remove(placed[i]);
        bool back = true;
        for (auto it = movedAside.rbegin(); it != movedAside.rend(); ++it)
            back = renamePath(it->to, it->from) && back;
        // If the old files are all back but the folder cannot be removed, the journal stays as
        // well, and `failure` gets no addition.
        if (back && QDir().rmdir(plan.aside)) {
            journal->finish();
        } else if (!back) {
            *failure += QStringLiteral("; i file precedenti non ripristinati sono nella cartella %1")
                            .arg(QDir::toNativeSeparators(plan.aside));
        }
    };
    auto setAside = [&](const QString& name) {
        for (const QString& e : present.value(name.toLower())) {
            // No search for a free name is needed: this call has just made the folder, and entries
            // of one directory have distinct names.
            const QString to = plan.aside + QLatin1Char('/') + e;
            if (!renamePath(data + e, to)) {
                *failure = QStringLiteral("impossibile sostituire il file %1").arg(e);
                return false;
            }
            movedAside.push_back({data + e, to});
        }
        // `present` was read before the moves. A name listed both in `removed` and among the new
        // files would otherwise be renamed a second time, after it had gone.
        present.remove(name.toLower());
        return true;
    };
    for (const QString& name : removed) {
        if (!setAside(name)) {
            undo();
            return false;
        }
    }
    for (const auto& n : plan.news) {
        if (!setAside(n.name)) {
            undo();
            return false;
        }
        if (!renamePath(staging + QLatin1Char('/') + n.name, data + n.name)) {
            *failure = QStringLiteral("impossibile sostituire il file %1").arg(n.name);
            undo();
            return false;
        }
        placed << data + n.name;
    }
    // The files replaced go; the journal last, so that a stop before leaves them to the recovery.
    if (QDir(plan.aside).removeRecursively())
        journal->finish();
    // True even if some old files could not be deleted: the new ones are in place, and a journal
    // left behind lets the recovery find them there and clean up. The staging folder is not
    // removed here.
    return true;
}

void RegisterRestoreRecovery() { platform::JournalFolder::registerRecovery(Kind, recoverSwap); }

bool SwapJournalNames(const QString& folder)
{
    return platform::JournalFolder::planMentions(Kind, folder);
}

QList<platform::RecoveryNotice> LeftAsideNotices()
{
    QList<platform::RecoveryNotice> notices;
    const QString program = platform::Paths::programFolder();
    // Links are left out, so the listing holds real folders and rmdir is not tried on a link.
    const QStringList found = QDir(program).entryList({AsidePrefix + QLatin1Char('*')},
                                                      QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : found) {
        const QString folder = program + name;
        // The recovery of that journal still needs the folder, even when it is empty.
        if (SwapJournalNames(folder))
            continue;
        // Hidden and system entries count as content, so a folder holding just a dot file gets a
        // notice.
        if (QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            QDir().rmdir(folder);  // it holds nothing of the user's
            continue;
        }
        notices.append({Title, QStringLiteral("La cartella %1 contiene file della cartella dei dati messi da parte da "
                                              "un ripristino delle copie di backup che non è terminato.\nControllarne "
                                              "il contenuto: i file che servono vanno rimessi nella cartella dei "
                                              "dati; poi la cartella si può eliminare.")
                                   .arg(QDir::toNativeSeparators(folder))});
    }
    return notices;
}

}  // namespace exchange
