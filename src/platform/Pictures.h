#pragma once
// The one way the program reads a picture file (photos, backgrounds, toolbar pictures, form pictures, logos).
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

namespace platform {

enum class PictureFault {
    None,
    Missing,     // no file at the path
    NotAFile,    // a folder, a FIFO, a device: never read (reading one could wait for ever)
    TooLarge,    // a picture whose pixels need more memory than a picture may take
    Unreadable,  // no picture, or a damaged one
};

// Reads the picture in the file at a local path; a null image, and the fault, when it cannot. Only a regular
// file is read. `decodeSize`, when given, receives the picture's own size as its header tells it (invalid when
// it does not) and answers the size to decode it at (invalid for its own size): a large picture shown small is
// decoded small.
QImage readPicture(const QString& localPath, PictureFault* fault = nullptr,
                   const std::function<QSize(QSize)>& decodeSize = {});

}  // namespace platform
