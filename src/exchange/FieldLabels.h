#pragma once
// The labels of the 20 card fields as the import and the export show them.
#include <QString>

#include "store/Records.h"

namespace exchange {

constexpr int CardValueCount = 22;  // fields 1 to 20, the e-mail address, the category
inline const QString UndefinedFieldLabel = QStringLiteral("Campo non definito");

// The label without the characters whose Windows-1252 byte is below 32 or 255.
QString CleanFieldLabel(const QString& label);
// Whether a field is defined: its label holds more than blanks once cleaned.
bool IsDefinedLabel(const QString& label);
// The definition of card field k (1 to 20) in the archive's two directory records.
const store::FieldDefinition& FieldDefinitionOf(const store::ArchiveDefinition& def,
                                                const store::ArchiveDefinitionExt& ext, int k);

}  // namespace exchange
