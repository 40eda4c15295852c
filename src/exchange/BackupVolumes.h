#pragma once
// A backup on diskettes: one stream of 512-byte blocks continued from diskette to diskette in the file
// "brivola.bak" of drive a:, at most 2801 blocks a diskette. Each file travels as a header block with its
// name, its data blocks (the last one padded with blanks) and an end-of-file block that carries its length;
// an end-of-backup block closes the stream.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace exchange {

constexpr int BlockSize = 512;
constexpr int VolumeBlocks = 2801;
constexpr int MaxBlockName = BlockSize - 5;
inline const QString BackupVolumeFileName = QStringLiteral("brivola.bak");

enum class BlockKind { Header, Data, EndOfFile, EndOfBackup };

// The kind of a block by its first five bytes: "*$$$$" header, "**$$$" end of file, "***$$" end of backup.
BlockKind KindOf(const char* block);
// "*$$$$" and the name (Windows-1252, at most 507 bytes), blanks after it.
void MakeHeaderBlock(char* block, const QByteArray& name);
// "**$$$", the length in decimal digits, blanks after them.
void MakeEndOfFileBlock(char* block, qint64 length);
void MakeEndOfBackupBlock(char* block);

// What an end-of-file block says of its file's length.
struct EndOfFileLength {
    bool valid = true;              // false: neither digits then blanks nor blanks only
    std::optional<qint64> length;   // nothing in the blank block of an older stream
};
EndOfFileLength ReadEndOfFileLength(const char* block);

// The local path of "brivola.bak" on drive a: as it stands now.
QString BackupVolumePath();

// The facts that tell one volume file from another: a diskette left in the drive shows the same ones.
struct VolumeIdentity {
    qint64 size = -1;
    qint64 modifiedSecs = 0;
    QByteArray first, last;  // its first and last block
    bool operator==(const VolumeIdentity&) const = default;
};
std::optional<VolumeIdentity> IdentifyVolume(const QString& path);

// How a run over the volumes went.
enum class VolumeStatus { Ok, Cancelled, Failed };

// Writes the stream volume by volume. Each volume is asked for with an OK/Cancel box; the diskette is accepted
// once it takes a test block at its record 2800 and is not the volume just written.
class VolumeWriter {
public:
    VolumeWriter();
    ~VolumeWriter();
    VolumeWriter(const VolumeWriter&) = delete;
    VolumeWriter& operator=(const VolumeWriter&) = delete;

    // Appends `count` blocks to the stream, asking for the next diskette whenever one is full.
    VolumeStatus WriteVolumeBlock(const char* blocks, int count = 1);
    // Writes out what is buffered and closes the last volume.
    VolumeStatus finish();
    int volumes() const { return m_number; }
    QString failure() const { return m_failure; }

private:
    // Asks for the next diskette until one is accepted or the user cancels, and empties its volume file.
    VolumeStatus NextBackupDiskette();
    bool flush();
    bool closeVolume();

    QFile m_file;
    int m_count = 9999;  // blocks on the current diskette; above 2800 asks for the next one
    int m_number = 0;
    QByteArray m_buffer;
    std::optional<VolumeIdentity> m_previous;
    QString m_failure;
};

// Reads the stream volume by volume, asking for each diskette with an OK/Cancel box. A volume that ends
// before its 2801st block without the stream's end, or a diskette that is the volume just read, stops the
// reading.
class VolumeReader {
public:
    VolumeReader();
    ~VolumeReader();
    VolumeReader(const VolumeReader&) = delete;
    VolumeReader& operator=(const VolumeReader&) = delete;

    // Points *block at the next block of the stream (valid until the next call), asking for the next diskette
    // once one has been read.
    VolumeStatus ReadVolumeBlock(const char** block);
    QString failure() const { return m_failure; }
    void close();

private:
    // Asks for the next diskette until one holding a volume file is accepted or the user cancels.
    VolumeStatus NextRestoreDiskette();
    bool fill();

    QFile m_file;
    int m_count = 9999;   // blocks read from the current diskette
    int m_blocks = 0;     // whole blocks the current diskette holds, at most 2801
    int m_number = 0;
    QByteArray m_buffer;
    int m_at = 0, m_in = 0;  // next block in the buffer, blocks in it
    std::optional<VolumeIdentity> m_previous;
    QString m_failure;
};

}  // namespace exchange
