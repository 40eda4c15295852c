#pragma once
// The records of the archive store, byte for byte. These structs are the only place that knows the layouts:
// each is read and written whole through its channel.
#include <cstddef>

#include "platform/FixedRecord.h"

namespace store {

using platform::FixedText;
using platform::LeInt16;

// Type codes of a card field.
enum FieldType : std::int16_t {
    FieldUndefined = 0,
    FieldAlphanumeric = 1,
    FieldNumeric = 2,
    FieldNumeric1 = 3,
    FieldNumeric2 = 4,
    FieldNumeric3 = 5,
};

// Definition of one card field inside the directory records (64 bytes).
struct FieldDefinition {
    FixedText<40> Label;  // blank = field not defined
    LeInt16 Type;         // a FieldType
    LeInt16 Length;       // width of the value, 1 to 60
    FixedText<20> Reserved;

    static FieldDefinition blank();
    // NUL bytes in the texts become blanks; a group that is all zero bytes (read past the end of its file)
    // becomes the blank group.
    void nulToBlank();
};

// Record of the directory file "brvsch.tot" (1125 bytes).
struct ArchiveDefinition {
    FixedText<40> Name;
    LeInt16 Reserved0;
    FieldDefinition Field[15];  // card fields 1 to 15
    FixedText<3> Number;        // the slot's archive number when in use, blank when free
    FixedText<40> Reserved1;
    FixedText<40> Reserved2;
    FixedText<40> Reserved3;

    static ArchiveDefinition blank();
    // Every text of the record with its NUL bytes as blanks, groups of zero bytes as blank groups: a record
    // read past the end of a short directory becomes the blank record. Writers never store NUL text.
    void nulToBlank();
    // The numeric value of Number: above 0 when the slot is in use.
    int numberValue() const;
    bool inUse() const { return numberValue() > 0; }
};

// Record of the directory extension file "brvsch.tt2" (2862 bytes).
struct ArchiveDefinitionExt {
    FieldDefinition Field[5];  // card fields 16 to 20
    FixedText<60> NoteLines[4];
    FixedText<60> ReservedLines[5];
    FixedText<30> Description;
    FixedText<1970> Reserved;
    LeInt16 Marker;  // 99 = initialised

    static constexpr std::int16_t Initialised = 99;
    static ArchiveDefinitionExt blank();
    // As ArchiveDefinition::nulToBlank; the Marker stays as it is.
    void nulToBlank();
};

// The single record of an archive's header file ".tot" (16 bytes).
struct ArchiveHeader {
    LeInt16 CardCount;
    LeInt16 NeedsSort;
    LeInt16 Reserved0;
    LeInt16 Reserved1;  // shown and edited by the counters window as "Non utilizzato"
    unsigned char Reserved2[8];

    static ArchiveHeader zero();
};

// One card in the card file ".dat" (916 bytes).
struct CardRecord {
    FixedText<60> Field[15];  // card fields 1 to 15; field 1 is the name and sort key
    FixedText<12> Reserved;
    LeInt16 Category;  // index from 0 into the category list
    LeInt16 Deleted;   // 1 deleted, 0 live

    // Whether the card is deleted. The word is 1 for a deleted card and 0 for a live one; any other value (a
    // damaged file) counts as deleted, everywhere the word is read: such a card is shown with "Recupera",
    // left out of every list and printout, and never edited until it is recovered.
    bool isDeleted() const { return Deleted != 0; }

    static CardRecord blank();
};

// The second record of a card in the extra file ".dte" (2387 bytes).
struct CardExtraRecord {
    FixedText<60> Field[5];  // card fields 16 to 20
    FixedText<60> Email;
    FixedText<1> SendByMail;  // "1" or "0"
    FixedText<1024> Notes;
    FixedText<60> Photo[5];
    FixedText<700> Reserved;
    LeInt16 Marker;  // 99 = written by the card window or an import

    static constexpr std::int16_t Written = 99;
    // The record with every text blank and the given marker (0 for the filler of a missing extra file).
    static CardExtraRecord blank(std::int16_t marker);
};

// An entry of the sort index ".srt" (62 bytes).
struct SortIndexRecord {
    FixedText<60> Key;  // field 1 upper-cased
    LeInt16 RecordNumber;
};

static_assert(sizeof(FieldDefinition) == 64);
static_assert(sizeof(ArchiveDefinition) == 1125);
static_assert(offsetof(ArchiveDefinition, Field) == 42);
static_assert(offsetof(ArchiveDefinition, Number) == 1002);
static_assert(sizeof(ArchiveDefinitionExt) == 2862);
static_assert(offsetof(ArchiveDefinitionExt, NoteLines) == 320);
static_assert(offsetof(ArchiveDefinitionExt, ReservedLines) == 560);
static_assert(offsetof(ArchiveDefinitionExt, Description) == 860);
static_assert(offsetof(ArchiveDefinitionExt, Marker) == 2860);
static_assert(sizeof(ArchiveHeader) == 16);
static_assert(sizeof(CardRecord) == 916);
static_assert(offsetof(CardRecord, Category) == 912);
static_assert(sizeof(CardExtraRecord) == 2387);
static_assert(offsetof(CardExtraRecord, Email) == 300);
static_assert(offsetof(CardExtraRecord, Notes) == 361);
static_assert(offsetof(CardExtraRecord, Photo) == 1385);
static_assert(offsetof(CardExtraRecord, Marker) == 2385);
static_assert(sizeof(SortIndexRecord) == 62);
static_assert(platform::FixedRecord<ArchiveDefinition> && platform::FixedRecord<ArchiveDefinitionExt> &&
              platform::FixedRecord<ArchiveHeader> && platform::FixedRecord<CardRecord> &&
              platform::FixedRecord<CardExtraRecord> && platform::FixedRecord<SortIndexRecord>);

}  // namespace store
