/*
 * Turns an archive's two directory records into the plain texts the windows edit, and writes
 * edited texts back. Saving reads, changes and writes both records within one turn of the list, so
 * no other copy's change falls in between. The definition is written first and is put back if the
 * extension record then fails. CounterValue stands apart and touches no record.
 */
#include "ArchiveHeading.h"

#include "ArchiveStore.h"
#include "ListDoor.h"
#include "platform/Numbers.h"
#include "platform/RecordChannels.h"

namespace store {
namespace {

// The field is taken by value, so turning its NUL bytes into blanks leaves the caller's record as
// it was.
template <int N>
QString shown(platform::FixedText<N> t)
{
    t.nulToBlank();
    return t.trimmed();
}

}  // namespace

ArchiveHeading HeadingOf(const ArchiveDefinition& def, const ArchiveDefinitionExt& ext)
{
    ArchiveHeading h;
    h.name = shown(def.Name);
    if (ext.Marker == ArchiveDefinitionExt::Initialised) {
        for (int j = 0; j < 4; ++j)
            h.notes[j] = shown(ext.NoteLines[j]);
        h.description = shown(ext.Description);
    }
    return h;
}

bool SaveArchiveHeading(int n, const ArchiveHeading& heading, QString* failedPath, QString* message)
{
    auto failed = [failedPath](const QString& name) {
        if (failedPath)
            *failedPath = DirectoryPath(name);
        return false;
    };
    // A refusal also fills failedPath, with the directory file, so a caller that passes no message
    // still gets a file to name.
    auto refused = [&](const QString& why) {
        if (message)
            *message = why;
        return failed(DirectoryFileName);
    };
    // In the list's turn the slot is read again: it must still hold an archive, and when it is the archive
    // open, the one opened (not one another copy deleted and created again in its slot).
    const ArchiveListTurn list;
    // These two refusals carry a message for the user; the other ones are reported below by file
    // alone.
    if (list.refusal() == ArchiveListTurn::Refusal::Locked || list.refusal() == ArchiveListTurn::Refusal::NoLocks)
        return refused(list.message());
    if (!list.open())
        return failed(list.failedPath() == DirectoryPath(DirectoryFileName) ? DirectoryFileName : DirectoryExtFileName);
    bool defRead = false, extRead = false;
    const auto oldDef = platform::getRecord<ArchiveDefinition>(DirectoryChannel, n, &defRead);
    auto ext = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, n, &extRead);
    if (!defRead)
        return failed(DirectoryFileName);
    if (!extRead)
        return failed(DirectoryExtFileName);
    if (const QString why = SlotRefusal(n); !why.isEmpty())
        return refused(why);

    // oldDef stays untouched, because it is what goes back if the second write fails.
    ArchiveDefinition def = oldDef;
    def.Name.set(heading.name);
    for (int j = 0; j < 4; ++j)
        ext.NoteLines[j].set(heading.notes[j]);
    ext.Description.set(heading.description);
    ext.Marker = ArchiveDefinitionExt::Initialised;

    if (!platform::putRecord(DirectoryChannel, n, def))
        return failed(DirectoryFileName);
    if (!platform::putRecord(DirectoryExtChannel, n, ext)) {
        platform::putRecord(DirectoryChannel, n, oldDef);
        return failed(DirectoryExtFileName);
    }
    return true;
}

std::optional<std::int16_t> CounterValue(QStringView text)
{
    const double v = platform::Val(text);
    // Written as a negated range so that a NaN is refused as well. The range is tested before
    // rounding: 30000.4 is refused although it would round to 30000, while 2.5 passes and gives 2.
    if (!(v >= 0 && v <= 30000))
        return std::nullopt;
    return std::int16_t(platform::roundHalfEven(v));
}

}  // namespace store
