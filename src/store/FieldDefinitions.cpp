#include "FieldDefinitions.h"

#include "ListDoor.h"

#include "ArchiveStore.h"
#include "Records.h"
#include "platform/RecordChannels.h"

namespace store {
namespace {

constexpr int DirectoryFields = 15;  // fields 1 to 15 live in the directory record, the rest in the extension

FieldDefinitionRow shownRow(FieldDefinition f)
{
    FieldDefinitionRow row;
    f.Label.nulToBlank();
    row.label = f.Label.trimmed();
    if (row.label.isEmpty())
        return row;
    if (f.Type >= 1 && f.Type <= FieldTypeCount)
        row.type = f.Type;
    if (f.Length >= 1 && f.Length <= MaxFieldLength)
        row.length = f.Length;
    return row;
}

void storeRow(FieldDefinition& f, const FieldDefinitionRow& row)
{
    const bool defined = !row.label.trimmed().isEmpty();
    f.Label.set(row.label);
    f.Type = std::int16_t(defined ? row.type : 0);
    f.Length = std::int16_t(defined ? row.length : 0);
}

}  // namespace

FieldDefinitionRows LoadFieldDefinitions(int n)
{
    const auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, n);
    const auto ext = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, n);
    FieldDefinitionRows rows;
    for (int k = 0; k < DirectoryFields; ++k)
        rows[k] = shownRow(def.Field[k]);
    if (ext.Marker == ArchiveDefinitionExt::Initialised)
        for (int k = DirectoryFields; k < CardFieldCount; ++k)
            rows[k] = shownRow(ext.Field[k - DirectoryFields]);
    return rows;
}

bool SaveFieldDefinitions(int n, const FieldDefinitionRows& rows, QString* message)
{
    // In the list's turn the slot is read again: it must still hold the archive this window was opened on.
    // (A closed directory is no refusal: the reads below fail.)
    const ArchiveListTurn list;
    const QString why = list.open() ? SlotRefusal(n, nullptr, false)
                        : list.refusal() != ArchiveListTurn::Refusal::NotOpen ? list.message()
                                                                              : QString();
    if (!why.isEmpty()) {
        if (message)
            *message = why;
        return false;
    }
    // A record that could not be read is not written back: its other parts would be lost.
    bool defRead = false, extRead = false;
    const auto oldDef = platform::getRecord<ArchiveDefinition>(DirectoryChannel, n, &defRead);
    auto ext = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, n, &extRead);
    if (!defRead || !extRead)
        return false;

    // A record read past the end of a short file is written back as blank text, never as NUL bytes.
    ArchiveDefinition def = oldDef;
    def.nulToBlank();
    ext.nulToBlank();
    for (int k = 0; k < DirectoryFields; ++k)
        storeRow(def.Field[k], rows[k]);
    for (int k = DirectoryFields; k < CardFieldCount; ++k)
        storeRow(ext.Field[k - DirectoryFields], rows[k]);
    ext.Marker = ArchiveDefinitionExt::Initialised;

    if (!platform::putRecord(DirectoryChannel, n, def))
        return false;
    if (!platform::putRecord(DirectoryExtChannel, n, ext)) {
        // Half a save would leave fields 1-15 new and 16-20 old: put the first record back as it was.
        platform::putRecord(DirectoryChannel, n, oldDef);
        return false;
    }
    return true;
}

}  // namespace store
