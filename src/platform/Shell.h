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
}  // namespace Script

}  // namespace platform::Shell
