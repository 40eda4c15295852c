#pragma once
// The definitions of the twenty card fields of an archive, as the card field window shows and stores them:
// fields 1 to 15 in the archive's record of the directory file, 16 to 20 in its extension record.
#include <QString>

#include <array>

namespace store {

constexpr int CardFieldCount = 20;
constexpr int FieldTypeCount = 5;   // type codes 1 to 5
constexpr int MaxFieldLength = 60;  // lengths 1 to 60

// One card field. A type or length of 0 means "none chosen".
struct FieldDefinitionRow {
    QString label;
    int type = 0;
    int length = 0;
};

using FieldDefinitionRows = std::array<FieldDefinitionRow, CardFieldCount>;

// Reads the definitions of archive n from the directory channels, ready to show: labels trimmed of blanks
// (NUL bytes, as a record read past the end of its file holds, count as blanks); type and length 0 when the
// label is empty or they are outside 1-5 and 1-60. Fields 16 to 20 are empty unless the extension record's
// Marker is 99. A record that cannot be read gives empty fields.
FieldDefinitionRows LoadFieldDefinitions(int n);

// Stores the rows as the definitions of archive n, in the archive list's turn: a slot that no longer holds the
// archive (SlotRefusal), or a turn refused, writes nothing and `message` says why. Both directory records are
// read afresh, each label is
// stored as given (cut or padded to 40 characters), with type and length 0 when it is blank, the extension
// record's Marker becomes 99, and everything else in both records is written back as read (NUL bytes in a
// text as blanks, a group of zero bytes as the blank group). Returns false
// when a record could not be read or written; then neither record has changed, as far as the files allow.
bool SaveFieldDefinitions(int n, const FieldDefinitionRows& rows, QString* message = nullptr);

}  // namespace store
