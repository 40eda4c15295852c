/*
 * Builds blank and zeroed records and turns NUL text into blanks, so that the texts and field
 * definitions of a record read past the end of its file match those of an empty one. The blank
 * records have all their bytes set, which lets other code compare whole records byte by byte.
 */
#include "Records.h"

#include <cstring>

#include "platform/Numbers.h"

namespace store {

FieldDefinition FieldDefinition::blank()
{
    FieldDefinition f;
    f.Label.blank();
    f.Type = 0;
    f.Length = 60;
    f.Reserved.blank();
    return f;
}

void FieldDefinition::nulToBlank()
{
    // Tested before the texts are changed: afterwards the group would no longer read as NUL, and
    // its Length would stay 0 instead of 60.
    if (Label.isNul() && Type == 0 && Length == 0 && Reserved.isNul()) {
        *this = blank();
        return;
    }
    Label.nulToBlank();
    Reserved.nulToBlank();
}

void ArchiveDefinition::nulToBlank()
{
    Name.nulToBlank();
    for (FieldDefinition& f : Field)
        f.nulToBlank();
    Number.nulToBlank();
    Reserved1.nulToBlank();
    Reserved2.nulToBlank();
    Reserved3.nulToBlank();
}

void ArchiveDefinitionExt::nulToBlank()
{
    for (FieldDefinition& f : Field)
        f.nulToBlank();
    for (auto& l : NoteLines)
        l.nulToBlank();
    for (auto& l : ReservedLines)
        l.nulToBlank();
    Description.nulToBlank();
    Reserved.nulToBlank();
}

ArchiveDefinition ArchiveDefinition::blank()
{
    ArchiveDefinition d;
    d.Name.blank();
    d.Reserved0 = 0;
    for (FieldDefinition& f : d.Field)
        f = FieldDefinition::blank();
    d.Number.blank();
    d.Reserved1.blank();
    d.Reserved2.blank();
    d.Reserved3.blank();
    return d;
}

int ArchiveDefinition::numberValue() const
{
    // Blanks skipped, then the decimal digits up to the first other character.
    int i = 0;
    while (i < 3 && Number.b[i] == ' ')
        ++i;
    // " 12" gives 12, "1 2" gives 1 and three blanks give 0, which inUse() takes as a free slot.
    int v = 0;
    for (; i < 3 && Number.b[i] >= '0' && Number.b[i] <= '9'; ++i)
        v = v * 10 + (Number.b[i] - '0');
    return v;
}

ArchiveDefinitionExt ArchiveDefinitionExt::blank()
{
    ArchiveDefinitionExt e;
    for (FieldDefinition& f : e.Field)
        f = FieldDefinition::blank();
    for (auto& l : e.NoteLines)
        l.blank();
    for (auto& l : e.ReservedLines)
        l.blank();
    e.Description.blank();
    e.Reserved.blank();
    e.Marker = Initialised;
    return e;
}

ArchiveHeader ArchiveHeader::zero()
{
    ArchiveHeader h;
    std::memset(&h, 0, sizeof h);
    return h;
}

CardRecord CardRecord::blank()
{
    CardRecord c;
    for (auto& f : c.Field)
        f.blank();
    c.Reserved.blank();
    c.Category = 0;
    c.Deleted = 0;
    return c;
}

CardExtraRecord CardExtraRecord::blank(std::int16_t marker)
{
    CardExtraRecord r;
    // This fills Marker with blanks as well, so it has to be set afterwards. SendByMail ends up
    // blank, neither "1" nor "0".
    std::memset(&r, ' ', sizeof r);
    r.Marker = marker;
    return r;
}

}  // namespace store
