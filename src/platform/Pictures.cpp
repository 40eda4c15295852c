#include "Pictures.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QImage readPicture(const QString& localPath, PictureFault* fault, const std::function<QSize(QSize)>& decodeSize)
{
    auto failed = [fault](PictureFault why) {
        if (fault)
            *fault = why;
        return QImage();
    };
    if (fault)
        *fault = PictureFault::None;
    if (localPath.isEmpty())
        return failed(PictureFault::Missing);
    // Opened without waiting and looked at before anything is read: opening a FIFO to read would otherwise
    // wait for a writer, and a device may never end.
    const int fd = ::open(QFile::encodeName(localPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failed(errno == ENOENT || errno == ENOTDIR ? PictureFault::Missing : PictureFault::Unreadable);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return failed(PictureFault::NotAFile);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failed(PictureFault::Unreadable);
    }
    // The picture's kind from its content, else from the name's suffix (for kinds without a signature).
    QImageReader reader(&file);
    if (!reader.canRead()) {
        file.seek(0);
        reader.setFormat(QFileInfo(localPath).suffix().toLower().toLatin1());
    }
    reader.setAutoTransform(false);
    const QSize natural = reader.size();
    if (decodeSize) {
        const QSize at = decodeSize(natural);
        if (at.isValid())
            reader.setScaledSize(at);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
        const bool tooLarge = natural.isValid() && limit > 0 && qint64(natural.width()) * natural.height() * 4 > limit;
        return failed(tooLarge ? PictureFault::TooLarge : PictureFault::Unreadable);
    }
    return image;
}

}  // namespace platform
