#pragma once
// The names of the 99 card categories of an archive: line k of "brvNNN.cat" names category code k - 1.
#include <QString>
#include <QStringList>

namespace store {

constexpr int CategoryCount = 99;

// Lines 1 to 99 of archive NNN's category file as 99 names; a missing file or a missing line gives an
// empty name. A stray CR inside a line is dropped, so every name is one line of text.
QStringList LoadCategoryList(const QString& nnn);

// Rewrites archive NNN's category file with exactly 99 lines ended by CR LF (names past the 99th are left
// out, missing ones written empty), through a temporary file and a rename. On failure the user is told and
// the old file stays as it was; returns whether the file was written.
bool SaveCategoryList(const QString& nnn, const QStringList& names);

}  // namespace store
