#pragma once
// Text files of one value per line: Windows-1252, lines ended by CR LF (a bare LF or a bare CR also ends a
// line on reading).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform::TextFile {

// True when the file can be opened for reading.
bool canRead(const QString& path);
// The lines of the file, or nothing when it cannot be opened for reading. A last line without an end is
// still a line; an empty file has no lines.
std::optional<QStringList> readLines(const QString& path);
// Rewrites the whole file through a temporary file and a rename: either the new content is in place or the
// old file is untouched. CR and LF inside a value are dropped so that they cannot shift the lines.
bool writeLines(const QString& path, const QStringList& lines);
// Replaces the whole file with the bytes through a temporary file and a rename: either they are all in place
// or the old file is untouched (a write cut short when the buffer reaches the disk counts as failed).
// `error` gets the system's reason on failure.
bool writeBytes(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// The bytes writeLines writes for the lines, and the lines readLines reads from bytes.
QByteArray encodeLines(const QStringList& lines);
QStringList decodeLines(const QByteArray& bytes);
// As writeLines, and on failure tells the user that the file could not be saved.
bool saveLines(const QString& path, const QStringList& lines);
// Tells the user that the file could not be saved.
void reportSaveFailure(const QString& path);
// A value as it may stand on one line.
QString singleLine(const QString& value);

}  // namespace platform::TextFile
