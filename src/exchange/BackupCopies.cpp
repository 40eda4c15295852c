#include "BackupCopies.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <vector>

#include "BackupJournal.h"
#include "BackupVolumes.h"
#include "ProductFiles.h"
#include "platform/Cp1252.h"

namespace exchange {

BackupOutcome BackupToFolder(const QStringList& names, const QString& source, const QString& destination,
                             const FileProgress& progress)
{
    BackupOutcome out;
    out.total = int(names.size());
    // The destination is listed once: each name replaces its namesake there in any letter case.
    QString to = destination;
    while (to.size() > 1 && to.endsWith(QLatin1Char('/')))
        to.chop(1);
    QHash<QString, QString> present;
    for (const QString& e : QDir(to).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        present.insert(e.toLower(), e);
    // The files go first into a folder of their own in the destination, and are moved to their names only once
    // all are there, under the backup's journal: a copy stopped midway leaves the destination as it was, or the
    // next start finishes the moves (BackupJournal.h).
    BackupJournal journal;
    QString why;
    int code = 0;
    if (!journal.begin(to, &why, &code)) {
        out.unchanged = true;
        if (code == 0) {
            out.failure = why;
            return out;
        }
        // The destination takes no folder (missing, read-only): no file can be copied there.
        for (const QString& name : names)
            out.failed << name + QStringLiteral(": ") + FileErrorText(code);
        return out;
    }
    QStringList copied;
    for (const QString& name : names) {
        if (progress)
            progress(name);
        QString error;
        if (!CopyThroughTemporary(FileIn(source, name), journal.staged(name), nullptr, &error))
            out.failed << name + QStringLiteral(": ") + error;
        else
            copied << name;
    }
    if (!out.failed.isEmpty()) {
        journal.abandon();
        out.unchanged = true;
        return out;
    }
    QList<std::pair<QString, QString>> moves;  // each copy and the name it takes in the destination
    for (const QString& name : copied) {
        const QString there = present.value(name.toLower(), name);
        moves.append({name, there});
        present.insert(name.toLower(), there);
    }
    if (!journal.noteMoves(moves, &why)) {
        journal.abandon();
        out.failure = why;
        return out;
    }
    // A move that fails leaves the journal to the next start, which tries the moves again.
    bool moved = true;
    for (const auto& [name, there] : moves) {
        if (!journal.move(name, there, &why)) {
            out.failed << name + QStringLiteral(": ") + why;
            moved = false;
        }
    }
    if (moved)
        journal.finish();
    return out;
}

namespace {

constexpr qint64 Chunk = qint64(2048) * BlockSize;  // 1 MB read at a time

// Whether a run of whole blocks holds one that begins like a marker.
bool holdsMarker(const char* blocks, qint64 count)
{
    for (qint64 j = 0; j < count; ++j)
        if (KindOf(blocks + j * BlockSize) != BlockKind::Data)
            return true;
    return false;
}

// The last, short block of a file as it travels: padded with blanks.
void padded(char* block, const char* bytes, qint64 n)
{
    std::memcpy(block, bytes, size_t(n));
    std::memset(block + n, ' ', size_t(BlockSize - n));
}

// Reads the next chunk: false on a read error.
bool readChunk(QFile& f, std::vector<char>& buffer, qint64* got)
{
    *got = 0;
    while (*got < Chunk) {
        const qint64 n = f.read(buffer.data() + *got, Chunk - *got);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        *got += n;
    }
    return true;
}

// The reason a file cannot travel in the stream, or an empty text: its name, or a block that begins like a
// marker (the whole file is read once to know before its header is written).
QString unfitForStream(const QString& name, QFile& f, std::vector<char>& buffer, qint64* length)
{
    if (!cp1252::canEncode(name) || cp1252::encode(name).size() > MaxBlockName)
        return QStringLiteral("nome non registrabile sul dischetto");
    *length = 0;
    for (;;) {
        qint64 got = 0;
        if (!readChunk(f, buffer, &got))
            return QStringLiteral("file non leggibile");
        *length += got;
        const qint64 whole = got / BlockSize;
        char last[BlockSize];
        if (holdsMarker(buffer.data(), whole))
            return QStringLiteral("contiene un blocco di dati che inizia come un separatore della copia");
        if (got > whole * BlockSize) {
            padded(last, buffer.data() + whole * BlockSize, got - whole * BlockSize);
            if (holdsMarker(last, 1))
                return QStringLiteral("contiene un blocco di dati che inizia come un separatore della copia");
        }
        if (got < Chunk)
            return {};
    }
}

}  // namespace

BackupOutcome BackupToDiskettes(const QStringList& names, const QString& source, const FileProgress& progress)
{
    BackupOutcome out;
    out.total = int(names.size());
    VolumeWriter writer;
    auto stopped = [&](VolumeStatus s) {
        if (s == VolumeStatus::Ok)
            return false;
        out.cancelled = s == VolumeStatus::Cancelled;
        out.failure = writer.failure();
        return true;
    };
    std::vector<char> buffer(size_t(Chunk), 0);
    char block[BlockSize];
    for (const QString& name : names) {
        if (progress)
            progress(name);
        QFile f(FileIn(source, name));
        if (!QFileInfo(f.fileName()).isFile() || !f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            out.failed << name + QStringLiteral(": file non leggibile");
            continue;
        }
        qint64 length = 0;
        const QString unfit = unfitForStream(name, f, buffer, &length);
        if (!unfit.isEmpty()) {
            out.failed << name + QStringLiteral(": ") + unfit;
            continue;
        }
        MakeHeaderBlock(block, cp1252::encode(name));
        if (stopped(writer.WriteVolumeBlock(block)))
            return out;
        if (!f.seek(0)) {
            // The stream is left without its end, so it is never restored.
            out.failure = QStringLiteral("il file %1 non è leggibile").arg(name);
            writer.finish();
            return out;
        }
        // The file read again as it goes into the stream; one that changed meanwhile ends the backup, whose
        // stream then has no end and is never restored.
        qint64 sent = 0;
        for (;;) {
            qint64 got = 0;
            bool changed = !readChunk(f, buffer, &got);
            const qint64 whole = got / BlockSize;
            changed = changed || holdsMarker(buffer.data(), whole) || sent + got > length;
            if (!changed && whole > 0 && stopped(writer.WriteVolumeBlock(buffer.data(), int(whole))))
                return out;
            if (!changed && got > whole * BlockSize) {
                padded(block, buffer.data() + whole * BlockSize, got - whole * BlockSize);  // pad bytes are blanks
                changed = holdsMarker(block, 1);
                if (!changed && stopped(writer.WriteVolumeBlock(block)))
                    return out;
            }
            sent += got;
            changed = changed || (got < Chunk && sent != length);
            if (changed) {
                out.failure = QStringLiteral("il file %1 è cambiato durante la copia").arg(name);
                writer.finish();
                return out;
            }
            if (got < Chunk)
                break;
        }
        MakeEndOfFileBlock(block, length);
        if (stopped(writer.WriteVolumeBlock(block)))
            return out;
    }
    MakeEndOfBackupBlock(block);
    if (stopped(writer.WriteVolumeBlock(block)))
        return out;
    stopped(writer.finish());
    return out;
}

}  // namespace exchange
