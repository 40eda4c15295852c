/*
 * Spreads a stream of 512-byte blocks over a chain of volume files and reads it back as one
 * stream. VolumeWriter and VolumeReader ask for the next diskette from inside the ordinary write
 * or read call, so their callers never deal with volume limits; the starting count of 9999 makes
 * the very first call ask for diskette 1. Both keep the identity of the volume just done, to
 * notice a diskette left in the drive. The block helpers stamp and recognise the markers that
 * divide the stream into files. A writing run has to end with finish, which puts out the blocks
 * still in memory.
 */
#include "BackupVolumes.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Messages.h"
#include "platform/Paths.h"

using platform::Answer;
using platform::Buttons;
using platform::Icon;
using platform::msgBox;

namespace exchange {
namespace {

// The three markers differ in how many asterisks come before the first dollar sign, and are
// compared over five bytes, without the closing NUL.
const char HeaderMarker[] = "*$$$$";
const char EndOfFileMarker[] = "**$$$";
const char EndOfBackupMarker[] = "***$$";
constexpr int BufferBlocks = 512;  // 256 KB written or read at a time

// Blanks the whole block first: ReadEndOfFileLength accepts nothing but blanks after the digits.
void marked(char* block, const char* marker)
{
    std::memset(block, ' ', BlockSize);
    std::memcpy(block, marker, 5);
}

QString insertPrompt(int number) { return QStringLiteral("Inserire il dischetto numero %1 nell'unità floppy A:").arg(number); }

void sameDiskette(int previous, int wanted)
{
    msgBox(QStringLiteral("Nell'unità floppy A: c'è ancora il dischetto numero %1. Inserire il dischetto numero %2.")
               .arg(previous)
               .arg(wanted),
           Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
}

}  // namespace

// Looks at content alone, so a data block that happens to begin with a marker would be taken for
// one; such files have to be kept out of the stream beforehand.
BlockKind KindOf(const char* block)
{
    if (std::memcmp(block, HeaderMarker, 5) == 0)
        return BlockKind::Header;
    if (std::memcmp(block, EndOfFileMarker, 5) == 0)
        return BlockKind::EndOfFile;
    if (std::memcmp(block, EndOfBackupMarker, 5) == 0)
        return BlockKind::EndOfBackup;
    return BlockKind::Data;
}

void MakeHeaderBlock(char* block, const QByteArray& name)
{
    marked(block, HeaderMarker);
    // A name over 507 bytes is cut here without a report, so its length must be checked by the
    // caller.
    std::memcpy(block + 5, name.constData(), size_t(std::min<qsizetype>(name.size(), MaxBlockName)));
}

void MakeEndOfFileBlock(char* block, qint64 length)
{
    marked(block, EndOfFileMarker);
    // A negative length is written as 0. The longest qint64 has 19 digits, far below the 507 bytes
    // after the marker.
    const QByteArray digits = QByteArray::number(std::max<qint64>(length, 0));
    std::memcpy(block + 5, digits.constData(), size_t(digits.size()));
}

void MakeEndOfBackupBlock(char* block) { marked(block, EndOfBackupMarker); }

// After the marker, 1300 and blanks give length 1300; blanks alone are valid but give no length;
// 12x is invalid.
EndOfFileLength ReadEndOfFileLength(const char* block)
{
    EndOfFileLength out;
    int i = 5;
    qint64 value = 0;
    while (i < BlockSize && block[i] >= '0' && block[i] <= '9') {
        // Tested before the multiplication: a value up to 2^50 times ten plus nine still fits a
        // qint64, so the sum cannot overflow.
        if (value > (qint64(1) << 50)) {
            out.valid = false;  // no file of ours is that long
            return out;
        }
        value = value * 10 + (block[i] - '0');
        ++i;
    }
    const bool digits = i > 5;
    for (; i < BlockSize; ++i)
        if (block[i] != ' ') {
            out.valid = false;
            return out;
        }
    if (digits)
        out.length = value;
    return out;
}

QString BackupVolumePath() { return platform::Paths::localPath(QStringLiteral("a:\\") + BackupVolumeFileName); }

std::optional<VolumeIdentity> IdentifyVolume(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    VolumeIdentity id;
    id.size = f.size();
    id.modifiedSecs = info.lastModified().toSecsSinceEpoch();
    id.first = f.read(BlockSize);
    // Whole blocks only: 1300 bytes make 2 blocks, and the last one is read from offset 512. With
    // fewer than two blocks `last` stays empty, as `first` already covers the content.
    const qint64 blocks = id.size / BlockSize;
    if (blocks > 1 && f.seek((blocks - 1) * BlockSize))
        id.last = f.read(BlockSize);
    return id;
}

// The writer.

VolumeWriter::VolumeWriter() { m_buffer.reserve(BufferBlocks * BlockSize); }

// Closes the file without writing m_buffer: blocks not yet flushed are dropped when finish was not
// called.
VolumeWriter::~VolumeWriter()
{
    if (m_file.isOpen())
        m_file.close();
}

bool VolumeWriter::flush()
{
    if (m_buffer.isEmpty())
        return true;
    const bool ok = m_file.write(m_buffer) == m_buffer.size();
    // Emptied after a failure too, so that a later close does not write the same blocks again.
    m_buffer.clear();
    if (!ok)
        m_failure = QStringLiteral("Errore di scrittura sul dischetto numero %1").arg(m_number);
    return ok;
}

// Closes the file whatever happened before; the second message is set only when flush succeeded,
// so the first failure is kept.
bool VolumeWriter::closeVolume()
{
    bool ok = flush();
    if (ok && !m_file.flush()) {
        m_failure = QStringLiteral("Errore di scrittura sul dischetto numero %1").arg(m_number);
        ok = false;
    }
    m_file.close();
    return ok;
}

VolumeStatus VolumeWriter::NextBackupDiskette()
{
    if (m_file.isOpen()) {
        const QString written = m_file.fileName();
        if (!closeVolume())
            return VolumeStatus::Failed;
        // Taken once the volume is complete and closed, because its size and last block are part
        // of the identity.
        m_previous = IdentifyVolume(written);
    }
    // Outside the loop, so that a refused diskette is asked for again under the same number.
    ++m_number;
    for (;;) {
        if (msgBox(insertPrompt(m_number), Buttons::OkCancel, Icon::Question, QStringLiteral("Copie di backup")) !=
            Answer::Ok)
            return VolumeStatus::Cancelled;
        const QString path = BackupVolumePath();
        // A diskette without the volume file yields no identity, which never equals the one kept,
        // so it goes on to the test.
        if (m_previous && IdentifyVolume(path) == m_previous) {
            sameDiskette(m_number - 1, m_number);
            continue;
        }
        // The diskette must take a block at its record 2800 beside what it holds.
        bool ready = false;
        {
            QFile test(path);
            if (test.open(QIODevice::ReadWrite)) {
                const QByteArray blanks(BlockSize, ' ');
                // The offset is (2801 - 2) * 512 = 1433088, the 2800th block counted from one.
                ready = test.seek(qint64(VolumeBlocks - 2) * BlockSize) && test.write(blanks) == BlockSize &&
                        test.flush();
                test.close();
                // Looked at again after the close, since a failed write may be reported only then.
                ready = ready && test.error() == QFileDevice::NoError;
            }
        }
        if (ready) {
            // The test block goes with its file, and the volume starts empty. It is opened
            // unbuffered because m_buffer already gathers the blocks.
            QFile::remove(path);
            m_file.setFileName(path);
            ready = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
        }
        if (!ready) {
            msgBox(QStringLiteral("Il dischetto non è formattato oppure non è vuoto"), Buttons::Ok, Icon::Critical,
                   QStringLiteral("Attenzione"));
            continue;
        }
        m_count = 0;
        return VolumeStatus::Ok;
    }
}

VolumeStatus VolumeWriter::WriteVolumeBlock(const char* blocks, int count)
{
    while (count > 0) {
        // The next diskette is requested only when another block is waiting, so a stream that
        // exactly fills 2801 blocks ends without one more prompt.
        if (m_count > VolumeBlocks - 1) {
            const VolumeStatus s = NextBackupDiskette();
            if (s != VolumeStatus::Ok)
                return s;
        }
        const int room = VolumeBlocks - m_count;
        // Only with an empty buffer, or these blocks would overtake the buffered ones. For 3000
        // blocks on a fresh diskette, 2801 go straight to the file and the other 199 are buffered
        // for the next diskette.
        if (m_buffer.isEmpty() && std::min(room, count) >= BufferBlocks) {
            // A long run goes to the file as it stands.
            const int now = std::min(room, count);
            const qint64 bytes = qint64(now) * BlockSize;
            if (m_file.write(blocks, bytes) != bytes) {
                m_failure = QStringLiteral("Errore di scrittura sul dischetto numero %1").arg(m_number);
                return VolumeStatus::Failed;
            }
            m_count += now;
            blocks += bytes;
            count -= now;
            continue;
        }
        // Takes no more than the volume, the caller's run and the buffer allow: with 500 blocks
        // buffered and 100 given, 12 go in, the buffer is flushed, and 88 follow. Buffered blocks
        // already count in m_count, so the buffer holds blocks of one diskette only.
        const int now = std::min({room, count, BufferBlocks - int(m_buffer.size() / BlockSize)});
        m_buffer.append(blocks, qsizetype(now) * BlockSize);
        m_count += now;
        blocks += qsizetype(now) * BlockSize;
        count -= now;
        if (m_buffer.size() >= qsizetype(BufferBlocks) * BlockSize && !flush())
            return VolumeStatus::Failed;
    }
    return VolumeStatus::Ok;
}

VolumeStatus VolumeWriter::finish()
{
    // No open file means that no diskette was accepted or that the last one was already closed, so
    // nothing is left to write.
    if (!m_file.isOpen())
        return VolumeStatus::Ok;
    return closeVolume() ? VolumeStatus::Ok : VolumeStatus::Failed;
}

// The reader.

VolumeReader::VolumeReader() = default;

VolumeReader::~VolumeReader() { close(); }

void VolumeReader::close()
{
    if (m_file.isOpen())
        m_file.close();
}

VolumeStatus VolumeReader::NextRestoreDiskette()
{
    if (m_file.isOpen()) {
        // Identified before the prompt, while the diskette just read is still expected in the
        // drive.
        m_previous = IdentifyVolume(BackupVolumePath());
        m_file.close();
    }
    ++m_number;
    for (;;) {
        if (msgBox(insertPrompt(m_number), Buttons::OkCancel, Icon::Question,
                   QStringLiteral("Ripristino copie di backup")) != Answer::Ok)
            return VolumeStatus::Cancelled;
        const QString path = BackupVolumePath();
        if (m_previous && IdentifyVolume(path) == m_previous) {
            sameDiskette(m_number - 1, m_number);
            continue;
        }
        // The volume is read only as the plain file it is: a link is not followed (it could lead to any file
        // of this computer), a device or a pipe is not read.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        struct stat st {};
        const bool plain = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        if (!plain) {
            // ELOOP is what O_NOFOLLOW reports for a link. errno is still that of open here, as
            // fstat is not run on a failed descriptor.
            const bool other = fd >= 0 || errno == ELOOP;
            if (fd >= 0)
                ::close(fd);
            msgBox(other ? QStringLiteral("Sul dischetto il file %1 non è un file ordinario (è un collegamento, una "
                                          "cartella o un dispositivo) e non viene letto.")
                               .arg(BackupVolumeFileName)
                         : QStringLiteral("Il dischetto non contiene la copia di backup degli archivi di Brivola"),
                   Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
            continue;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // On success m_file owns the descriptor and closes it; on failure it has to be closed
        // here.
        if (!m_file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            msgBox(QStringLiteral("Il dischetto non contiene la copia di backup degli archivi di Brivola"), Buttons::Ok,
                   Icon::Critical, QStringLiteral("Attenzione"));
            continue;
        }
        // A partial block at the end and whatever lies beyond block 2801 are ignored.
        m_blocks = int(std::min<qint64>(m_file.size() / BlockSize, VolumeBlocks));
        m_count = 0;
        return VolumeStatus::Ok;
    }
}

// Loads the next run of blocks; a full volume takes five fills of 512 and one of 241. m_count
// therefore counts blocks loaded, not blocks handed out.
bool VolumeReader::fill()
{
    const int want = std::min(BufferBlocks, m_blocks - m_count);
    m_buffer.resize(qsizetype(want) * BlockSize);
    qint64 got = 0;
    while (got < m_buffer.size()) {
        const qint64 n = m_file.read(m_buffer.data() + got, m_buffer.size() - got);
        if (n <= 0)
            break;
        got += n;
    }
    if (got != m_buffer.size()) {
        m_failure = QStringLiteral("Errore di lettura del dischetto numero %1").arg(m_number);
        return false;
    }
    m_count += want;
    m_in = want;
    m_at = 0;
    return true;
}

VolumeStatus VolumeReader::ReadVolumeBlock(const char** block)
{
    if (m_at >= m_in) {
        if (m_count >= m_blocks) {
            // Only the last volume may be shorter than 2801 blocks, and a caller stops at the
            // end-of-backup block, so wanting more from a short volume means that the stream was
            // cut off. m_number is 0 before the first diskette, when there is nothing to judge
            // yet.
            if (m_number > 0 && m_blocks < VolumeBlocks) {
                m_failure = QStringLiteral("Il dischetto numero %1 è incompleto: la copia di backup termina prima "
                                           "della fine")
                                .arg(m_number);
                return VolumeStatus::Failed;
            }
            const VolumeStatus s = NextRestoreDiskette();
            if (s != VolumeStatus::Ok)
                return s;
            // Without this, fill would succeed with zero blocks and the pointer below would lead
            // to no block.
            if (m_blocks == 0) {
                m_failure = QStringLiteral("Il dischetto numero %1 è incompleto: la copia di backup termina prima "
                                           "della fine")
                                .arg(m_number);
                return VolumeStatus::Failed;
            }
        }
        if (!fill())
            return VolumeStatus::Failed;
    }
    *block = m_buffer.constData() + qsizetype(m_at) * BlockSize;
    ++m_at;
    return VolumeStatus::Ok;
}

}  // namespace exchange
