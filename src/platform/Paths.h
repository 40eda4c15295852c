#pragma once
// The program's folders. "The current drive" is the folder named by BRIVOLA_ROOT, else
// $XDG_DATA_HOME/brivola (~/.local/share/brivola). A path written with backslashes from the drive's root
// ("\redazu\brvsch\brvsch.tot") maps below it; each name is matched case-insensitively against what exists,
// and a name that does not exist yet keeps the spelling it was given. No path leads out of the current drive:
// ".." above its folder stays at its folder.
#include <QString>

#include <vector>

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

// The folder a drive letter maps to by the drive table (BRIVOLA_DRIVES, "A=/media/floppy;E=/media/usb");
// empty when the table does not name it.
QString driveFolder(QChar letter);
// A drive the drive lists offer: its letter (upper case) and the folder it maps to.
struct Drive {
    QChar letter;
    QString folder;
};
// "C", the drive that paths with "C:" read as (the current drive unless the table maps C elsewhere), then
// every other letter of the drive table in the order the table names them, each once.
std::vector<Drive> drives();

// The local path of a path stored in a data file: one this program stored ("/...") stays as it is; one the
// earlier program stored reads its drive letter through the drive table (a letter the table does not name,
// and a path without a letter, mean the current drive) and its "\" as "/", names matched case-insensitively.
QString localPath(const QString& stored);

// Creates the program folder and the data folder on the current drive, as the installation does; true when
// they exist afterwards.
bool install();

}  // namespace platform::Paths
