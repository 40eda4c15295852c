#include "BackupCopies.h"

#include <QFile>

#include <algorithm>
#include <cstring>

#include "BackupVolumes.h"
#include "ProductFiles.h"
#include "platform/Cp1252.h"

namespace exchange {

BackupOutcome BackupToFolder(const QStringList& names, const QString& source, const QString& destination,
                             const FileProgress& progress)
{
    BackupOutcome out;
    out.total = int(names.size());
    for (const QString& name : names) {
        if (progress)
            progress(name);
        QString error;
        if (!CopyThroughTemporary(FileIn(source, name), FileIn(destination, name), nullptr, &error))
            out.failed << name + QStringLiteral(": ") + error;
    }
    return out;
}

namespace {

// The reason a file cannot travel in the stream, or an empty text.
QString unfitForStream(const QString& name, const QByteArray& bytes)
{
    if (!cp1252::canEncode(name) || cp1252::encode(name).size() > MaxBlockName)
        return QStringLiteral("nome non registrabile sul dischetto");
    const qsizetype blocks = (bytes.size() + BlockSize - 1) / BlockSize;
    for (qsizetype j = 0; j < blocks; ++j) {
        const qsizetype at = j * BlockSize;
        const qsizetype n = std::min<qsizetype>(BlockSize, bytes.size() - at);
        char head[BlockSize];  // the block as it travels: a short last block padded with blanks
        const char* block = bytes.constData() + at;
        if (n < BlockSize) {
            std::memcpy(head, block, size_t(n));
            std::memset(head + n, ' ', size_t(BlockSize - n));
            block = head;
        }
        if (KindOf(block) != BlockKind::Data)
            return QStringLiteral("contiene un blocco di dati che inizia come un separatore della copia");
    }
    return {};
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
    char block[BlockSize];
    for (const QString& name : names) {
        if (progress)
            progress(name);
        QFile f(FileIn(source, name));
        QByteArray bytes;
        bool read = f.open(QIODevice::ReadOnly);
        if (read) {
            bytes = f.readAll();
            read = f.error() == QFileDevice::NoError && bytes.size() == f.size();
        }
        if (!read) {
            out.failed << name + QStringLiteral(": file non leggibile");
            continue;
        }
        f.close();
        const QString unfit = unfitForStream(name, bytes);
        if (!unfit.isEmpty()) {
            out.failed << name + QStringLiteral(": ") + unfit;
            continue;
        }
        MakeHeaderBlock(block, cp1252::encode(name));
        if (stopped(writer.write(block)))
            return out;
        const qsizetype whole = bytes.size() / BlockSize;
        if (whole > 0 && stopped(writer.write(bytes.constData(), int(whole))))
            return out;
        const qsizetype rest = bytes.size() - whole * BlockSize;
        if (rest > 0) {
            std::memcpy(block, bytes.constData() + whole * BlockSize, size_t(rest));
            std::memset(block + rest, ' ', size_t(BlockSize - rest));  // the pad bytes are blanks
            if (stopped(writer.write(block)))
                return out;
        }
        MakeEndOfFileBlock(block, bytes.size());
        if (stopped(writer.write(block)))
            return out;
    }
    MakeEndOfBackupBlock(block);
    if (stopped(writer.write(block)))
        return out;
    stopped(writer.finish());
    return out;
}

}  // namespace exchange
