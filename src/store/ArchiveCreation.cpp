#include "ArchiveCreation.h"

#include "ArchiveStore.h"
#include "CurrentArchive.h"
#include "platform/Clock.h"
#include "platform/RecordChannels.h"
#include "platform/TextFile.h"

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

    // The slot is found before anything is closed or written.
    const std::optional<int> slot = FindFreeArchiveSlot();
    if (!slot) {
        out.result = CreateResult::NoFreeSlot;
        return out;
    }
    if (!DirectoryMarkerExists() && !InitArchiveDirectory(input.description, &out.failedPath))
        return out;

    const int n = *slot;
    const QString nnn = ArchiveNumber(n);
    ArchiveDefinition def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, n);
    def.Name.set(input.name);
    def.Field[0].Label.set(QStringLiteral("Schedario non impostato"));
    def.Field[0].Type = FieldAlphanumeric;
    def.Field[0].Length = 1;
    def.Number.set(nnn);

    ArchiveDefinitionExt ext = ArchiveDefinitionExt::blank();
    for (int j = 0; j < 4; ++j)
        ext.NoteLines[j].set(input.notes[j]);
    ext.Description.set(input.description);

    CurrentArchive& cur = CurrentArchive::instance();
    const QString previous = cur.openNumber();
    cur.beginOpening(nnn);
    for (int ch = 1; ch <= 8; ++ch)
        RecordChannels::close(ch);

    // The archive's own files first, its directory record last: until that record is written nothing
    // names the new slot, so a failure leaves the directory as it was.
    auto fail = [&](const QString& path) {
        out.result = CreateResult::WriteFailed;
        out.failedPath = path;
        cur.beginOpening(previous);
        if (!previous.isEmpty() && OpenArchiveFiles(previous).isEmpty())
            cur.finishOpening(previous);
        return out;
    };
    const QStringList failed = OpenArchiveFiles(nnn);
    if (!failed.isEmpty())
        return fail(failed.first());
    if (!platform::putRecord(HeaderChannel, 1, ArchiveHeader::zero()))
        return fail(ArchiveFileName(nnn, QStringLiteral(".tot")));
    const QString cat = ArchiveFileName(nnn, QStringLiteral(".cat"));
    if (!platform::TextFile::writeLines(cat, QStringList(1000)))
        return fail(cat);
    const QString chx = ArchiveFileName(nnn, QStringLiteral(".chx"));
    if (!platform::TextFile::writeLines(chx, {QStringLiteral("New ") +
                                              platform::Clock::dateText(platform::Clock::today())}))
        return fail(chx);
    if (!platform::putRecord(DirectoryExtChannel, n, ext))
        return fail(DirectoryPath(DirectoryExtFileName));
    if (!platform::putRecord(DirectoryChannel, n, def))
        return fail(DirectoryPath(DirectoryFileName));

    cur.finishOpening(nnn);
    cur.SetArchiveLabels(nnn, def.Name.text(), ext.Description.text());
    out.result = CreateResult::Created;
    out.number = nnn;
    return out;
}

}  // namespace store
