#pragma once
// The desktop: documents and addresses opened with the program the desktop associates with them.
#include <QString>
#include <QStringList>

namespace platform::Shell {

// Opens a file or an address in the desktop's viewer; false when that failed.
bool openDocument(const QString& pathOrUrl);

namespace Script {
// Records the documents instead of opening them (tests).
void enable();
void disable();
QStringList take();
// Makes every later opening fail, as on a desktop with no viewer for the document (until disable()).
void failOpening();
}  // namespace Script

}  // namespace platform::Shell
