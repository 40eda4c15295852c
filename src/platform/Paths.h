#pragma once
// The program's folders. "The current drive" is the folder named by BRIVOLA_ROOT, else
// $XDG_DATA_HOME/brivola (~/.local/share/brivola). A path written with backslashes from the drive's root
// ("\redazu\brvsch\brvsch.tot") maps below it; each name is matched case-insensitively against what exists,
// and a name that does not exist yet keeps the spelling it was given. No path leads out of the current drive:
// ".." above its folder stays at its folder.
#include <QString>

namespace platform::Paths {

QString currentDrive();
// The local path for a path from the root of the current drive.
QString resolve(const QString& drivePath);
// "\redazu\brvsch\", with a trailing '/'.
QString dataFolder();
// "\redazu\", with a trailing '/'.
QString programFolder();
// A file of the data folder.
QString dataFile(const QString& name);
// A file of the program folder.
QString programFile(const QString& name);

// Creates the program folder and the data folder on the current drive, as the installation does; true when
// they exist afterwards.
bool install();

}  // namespace platform::Paths
