#include "ArchiveCreation.h"

#include "ArchiveStore.h"
#include "CurrentArchive.h"
#include "ListDoor.h"
#include "StoreJournals.h"
#include "platform/Clock.h"
#include "platform/RecordChannels.h"
#include "platform/TextFile.h"

#include <QFileInfo>

#include <cstring>
#include <limits>
#include <optional>

using platform::RecordChannels;

namespace store {

bool InitArchiveDirectory(const QString& description, QString* failedPath)
{
    const ArchiveDefinition def = ArchiveDefinition::blank();
    ArchiveDefinitionExt ext = ArchiveDefinitionExt::blank();
    ext.Description.set(description);
    for (int n = 1; n <= MaxArchives; ++n) {
        if (platform::getRecord<ArchiveDefinition>(DirectoryChannel, n).inUse())
            continue;
        if (!platform::putRecord(DirectoryChannel, n, def)) {
            if (failedPath)
                *failedPath = DirectoryPath(DirectoryFileName);
            return false;
        }
        if (!platform::putRecord(DirectoryExtChannel, n, ext)) {
            if (failedPath)
                *failedPath = DirectoryPath(DirectoryExtFileName);
            return false;
        }
    }
    if (!WriteDirectoryMarker()) {
        if (failedPath)
            *failedPath = DirectoryPath(DirectoryMarkerName);
        return false;
    }
    return true;
}

namespace {

// The transient channel on which creation writes the new archive's files while the current archive keeps
// channels 1, 2, 5 and 15.
constexpr int CreationChannel = 9;

// Writes the header of a new archive (no card) and makes sure that its four files open; the files are closed
// again. Returns the file that failed, or nothing.
QString PrepareArchiveFiles(const QString& nnn)
{
    const struct {
        const char* ext;
        int length;
    } files[] = {
        {".tot", int(sizeof(ArchiveHeader))},
        {".dat", int(sizeof(CardRecord))},
        {".srt", int(sizeof(SortIndexRecord))},
        {".dte", int(sizeof(CardExtraRecord))},
    };
    for (const auto& f : files) {
        const QString path = ArchiveFileName(nnn, QLatin1String(f.ext));
        // The header is written as a new file in place of any left by an archive deleted from this slot: a copy
        // of the program that still has that archive open finds its header replaced and writes no more into it.
        bool ok = f.length != int(sizeof(ArchiveHeader)) ||
                  platform::TextFile::writeBytes(path, QByteArray(sizeof(ArchiveHeader), '\0'));
        ok = ok && RecordChannels::open(CreationChannel, path, f.length);
        RecordChannels::close(CreationChannel);
        if (!ok)
            return path;
    }
    return {};
}

}  // namespace

CreateOutcome CreateArchive(const NewArchive& input)
{
    CreateOutcome out;
    if (!RecordChannels::isOpen(DirectoryChannel) || !RecordChannels::isOpen(DirectoryExtChannel)) {
        if (!OpenDirectory()) {
            out.failedPath = DirectoryPath(RecordChannels::isOpen(DirectoryChannel) ? DirectoryExtFileName
                                                                                     : DirectoryFileName);
            return out;
        }
    }

    // The slot is found and claimed in the list's turn, before anything is closed or written: another copy
    // creating or duplicating meanwhile finds it taken.
    std::optional<ArchiveListTurn> turn(std::in_place);
    if (!turn->open()) {
        out.result = CreateResult::Refused;
        out.failedPath = turn->failedPath();
        out.message = turn->message();
        return out;
    }
    const std::optional<int> slot = FindFreeArchiveSlot();
    if (!slot) {
        out.result = CreateResult::NoFreeSlot;
        return out;
    }
    if (!DirectoryMarkerExists() && !InitArchiveDirectory(input.description, &out.failedPath))
        return out;

    const int n = *slot;
    const QString nnn = ArchiveNumber(n);
    // A slot past the end of a short directory reads as zero bytes: it is written blank (and put back blank).
    ArchiveDefinition freeRecord = platform::getRecord<ArchiveDefinition>(DirectoryChannel, n);
    freeRecord.nulToBlank();
    ArchiveDefinition def = WithoutClaim(freeRecord);
    def.Name.set(input.name);
    def.Field[0].Label.set(QStringLiteral("Schedario non impostato"));
    def.Field[0].Type = FieldAlphanumeric;
    def.Field[0].Length = 1;
    def.Number.set(nnn);

    ArchiveDefinitionExt ext = ArchiveDefinitionExt::blank();
    for (int j = 0; j < 4; ++j)
        ext.NoteLines[j].set(input.notes[j]);
    ext.Description.set(input.description);

    // The journal, before the claim and before any file is touched: the slot's records before and after, the
    // claim, and the files the creation writes as they are now (one not there yet: that it is not). A copy
    // stopped midway is undone (or, its records written, kept) by the next turn of the list.
    const ArchiveDefinition claimRecord = ClaimedRecord(def);
    NewArchivePlan plan;
    plan.slot = n;
    plan.claim = claimRecord;
    plan.final = def;
    plan.before = freeRecord;
    plan.extBefore = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, n);
    QString why;
    const std::unique_ptr<platform::Journal> journal = BeginNewArchive(CreationKind, plan, &why);
    bool kept = journal != nullptr;
    for (const char* e : {".tot", ".cat", ".chx", ".dat", ".srt", ".dte"}) {
        const QString path = ArchiveFileName(nnn, QLatin1String(e));
        // The record files left by an archive deleted from the slot are opened as they are: only their absence
        // is kept, the others are rewritten whole.
        const bool whole = std::strcmp(e, ".tot") == 0 || std::strcmp(e, ".cat") == 0 || std::strcmp(e, ".chx") == 0;
        if (kept && (whole || !QFileInfo::exists(path)))
            kept = journal->saveBefore(path, 0, whole ? std::numeric_limits<qint64>::max() / 2 : 0, false);
    }
    if (!kept || !journal->sync()) {
        ForgetClaim(claimRecord);
        if (journal)
            journal->finish();
        out.result = CreateResult::Refused;
        out.failedPath = DirectoryPath(DirectoryFileName);
        out.message = JournalFailedMessage(why.isEmpty() ? QStringLiteral("scrittura non riuscita") : why);
        return out;
    }
    if (!platform::putRecord(DirectoryChannel, n, claimRecord)) {
        ForgetClaim(claimRecord);
        // A write that failed may have changed part of the record: it is put back whole.
        if (platform::putRecord(DirectoryChannel, n, freeRecord))
            journal->finish();
        out.failedPath = DirectoryPath(DirectoryFileName);
        return out;
    }
    const std::optional<ArchiveDefinition> claim = claimRecord;
    turn.reset();

    // Everything of the new archive is written while the current archive stays current, its files open and
    // its windows with them: a failure leaves all as it was. The archive's own files first, its directory
    // records last, in the list's turn again: until they are written the slot is only claimed.
    auto fail = [&](const QString& path) {
        // The files written are put back as they were; the journal stays when something could not be undone,
        // for the next turn of the list.
        const bool undone = journal->undoImages();
        if (ArchiveListTurn again; again.open()) {
            const bool extBack = !HoldsClaim(n, *claim) ||
                                 platform::putRecord(DirectoryExtChannel, n, plan.extBefore);
            if (DropClaim(n, *claim, freeRecord) && undone && extBack)
                journal->finish();
        }
        out.result = CreateResult::WriteFailed;
        out.failedPath = path;
        return out;
    };
    if (const QString failed = PrepareArchiveFiles(nnn); !failed.isEmpty())
        return fail(failed);
    const QString cat = ArchiveFileName(nnn, QStringLiteral(".cat"));
    if (!platform::TextFile::writeLines(cat, QStringList(1000)))
        return fail(cat);
    const QString chx = ArchiveFileName(nnn, QStringLiteral(".chx"));
    if (!platform::TextFile::writeLines(chx, {QStringLiteral("New ") +
                                              platform::Clock::dateText(platform::Clock::today())}))
        return fail(chx);

    turn.emplace();
    if (!turn->open()) {
        // The claim stays until the directory check finds it stale; the files made serve no archive.
        ForgetClaim(*claim);
        out.result = CreateResult::Refused;
        out.failedPath = turn->failedPath();
        out.message = turn->message();
        return out;
    }
    if (!HoldsClaim(n, *claim)) {
        ForgetClaim(*claim);
        out.result = CreateResult::Refused;
        out.failedPath = DirectoryPath(DirectoryFileName);
        out.message = ClaimLostMessage(nnn);
        return out;
    }
    if (!platform::putRecord(DirectoryExtChannel, n, ext))
        return fail(DirectoryPath(DirectoryExtFileName));
    if (!platform::putRecord(DirectoryChannel, n, def))
        return fail(DirectoryPath(DirectoryFileName));
    ForgetClaim(*claim);
    journal->finish();
    turn.reset();

    // Now the new archive becomes current. The windows bound to the previous one close (always: it is
    // another archive even under a number that was open) while its files are still open; then channels 1 to
    // 8 are closed and the new archive's files are opened on their channels.
    CurrentArchive& cur = CurrentArchive::instance();
    cur.beginOpening(QString());
    for (int ch = 1; ch <= 8; ++ch)
        RecordChannels::close(ch);
    cur.SetArchiveLabels(nnn, def.Name.text(), ext.Description.text());
    OpenArchive();  // reports any file that does not open
    out.result = CreateResult::Created;
    out.number = nnn;
    return out;
}

}  // namespace store
