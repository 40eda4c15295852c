#pragma once
// The heading of an archive (name, four note lines, description) as the heading and duplication windows
// show and store it.
#include <QString>

#include <optional>

#include "Records.h"

namespace store {

struct ArchiveHeading {
    QString name;
    QString notes[4];
    QString description;
};

// The heading held by two directory records, trimmed of blanks (NUL bytes count as blanks); the note lines
// and the description are empty unless the extension record's Marker is 99.
ArchiveHeading HeadingOf(const ArchiveDefinition& def, const ArchiveDefinitionExt& ext);

// Stores the heading as that of archive n, in the archive list's turn: both directory records are read afresh
// and only the name, the note lines and the description change (and the Marker becomes 99), so whatever
// another window or copy wrote meanwhile stays. A slot that no longer holds an archive, or (for the archive
// open) no longer the archive opened, is refused: nothing is written and `message` says why, as it does when
// the list's turn is refused. When a record cannot be read or written nothing changes and `failedPath` names
// the file.
bool SaveArchiveHeading(int n, const ArchiveHeading& heading, QString* failedPath = nullptr,
                        QString* message = nullptr);

// The value of a box of the counters window: the number at the start of its text, valid from 0 to 30000,
// rounded to a whole number with halves to the even one. Nothing when it is not valid.
std::optional<std::int16_t> CounterValue(QStringView text);

}  // namespace store
