/*
 * Turns lists of values into Windows-1252 bytes and back, and puts such bytes in place of a file
 * through WholeFile. Reading runs from the file through decodeLines; writing runs through
 * singleLine and encodeLines into writeBytes, and saveLines adds a message to the user on failure.
 * No state is kept between calls.
 */
#include "TextFile.h"

#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Cp1252.h"
#include "Messages.h"

namespace platform::TextFile {

bool canRead(const QString& path)
{
    QFile f(path);
    // A folder or a missing path gives false before an open is tried.
    return QFileInfo(path).isFile() && f.open(QIODevice::ReadOnly);
}

std::optional<QStringList> readLines(const QString& path)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decodeLines(f.readAll());
}

QStringList decodeLines(const QByteArray& all)
{
    QStringList lines;
    // CR LF, a bare LF and a bare CR each end a line.
    const qsizetype size = all.size();
    qsizetype start = 0;
    // One line per pass. An end that closes the bytes starts no further line: "a\r\nb" and
    // "a\r\nb\r\n" both give two lines, "a\n\nb" gives three, the middle one empty.
    while (start < size) {
        qsizetype end = start;
        while (end < size && all[end] != '\r' && all[end] != '\n')
            ++end;
        lines.append(cp1252::decode(QByteArrayView(all.constData() + start, end - start)));
        if (end + 1 < size && all[end] == '\r' && all[end + 1] == '\n')
            ++end;
        // After a last line without an end this is size + 1, which stops the loop too.
        start = end + 1;
    }
    return lines;
}

QString singleLine(const QString& value)
{
    QString v = value;
    v.remove(QLatin1Char('\r'));
    v.remove(QLatin1Char('\n'));
    return v;
}

QByteArray encodeLines(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += cp1252::encode(singleLine(line));
        // The last line gets its end as well, so an empty last value survives a round trip: "a"
        // and "" become "a\r\n\r\n", read back as two lines.
        bytes += "\r\n";
    }
    return bytes;
}

bool writeLines(const QString& path, const QStringList& lines) { return writeBytes(path, encodeLines(lines)); }

bool writeBytes(const QString& path, const QByteArray& bytes, QString* error)
{
    WholeFile f(path);
    // Synced before the rename: a write that fails only when the bytes reach the disk (a full disk) must not
    // let the rename go on.
    const bool done = f.open() && f.write(bytes) && f.commit();
    // The reason is still there after a failed commit, since cancel() leaves the error text alone.
    // On success the caller's string is not touched.
    if (!done && error)
        *error = f.errorString();
    return done;
}

bool saveLines(const QString& path, const QStringList& lines)
{
    if (writeLines(path, lines))
        return true;
    reportSaveFailure(path);
    return false;
}

void reportSaveFailure(const QString& path)
{
    msgBox(QStringLiteral("Impossibile salvare il file %1.\nVerificare lo spazio libero e i permessi della cartella.")
               .arg(QDir::toNativeSeparators(path)),
           Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
}

}  // namespace platform::TextFile
