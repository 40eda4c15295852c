#pragma once
// The fifteen built-in background pictures "sfondo1.bmp" to "sfondo15.bmp": drawn by the program and
// written into the data folder at the first start, as the installation of the other built-in files.
#include <QImage>
#include <QSize>
#include <QStringList>

namespace shell {

// The size the pictures are installed in, in pixels.
inline constexpr QSize BuiltInPictureSize(1024, 768);

// The titles of pictures 1 to 15, as the background choice lists them ("Panorama cittadino" ...).
const QStringList& builtInPictureTitles();
// Picture n (1 to 15) drawn at the given size.
QImage drawBuiltInPicture(int n, QSize size = BuiltInPictureSize);
// Writes the built-in files that the data folder lacks, the pictures and the help documents (a file already
// there, even one the user replaced, stays as it is); true when all of them exist afterwards.
bool installBuiltInFiles();

}  // namespace shell
