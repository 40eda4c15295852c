#pragma once
// The program's own files in a folder, and the copy of one file that never leaves a half-written target.
#include <QString>
#include <QStringList>
#include <QStringView>

namespace exchange {

// The internal backup folder inside the data folder.
inline const QString InternalBackupFolderName = QStringLiteral("brvaz0.bak");

// Whether a file is one of the program's: its name begins with "brv" or "brivola", in any letter case.
bool IsProductName(QStringView name);

enum class FileSelection {
    All,         // every product file
    OneArchive,  // the files of one archive and the notes documents of its cards
};

// The product files of a folder that a backup takes, sorted by name; sub-folders and other entries that are
// not plain files are left out, and so is "BRIVOLA.BAK" in any letter case. One archive nnn: "brv" + nnn +
// "." + any extension, except the notes documents of card nnn of other archives ("brv" + nnn + "." + another
// archive's number), and the notes documents of every card of archive nnn.
QStringList CollectBackupFiles(const QString& folder, FileSelection selection, const QString& nnn = QString());
// The product files of a folder that a restore takes, sorted by name; "BRIVOLA.BAK" included. Only what is a
// plain file in the folder itself is taken, looked at without following links: a symbolic link (to a file
// anywhere), a device, a pipe or a socket is passed over, and its name goes to `passedOver`; sub-folders are
// left out.
QStringList CollectRestoreFiles(const QString& folder, QStringList* passedOver = nullptr);

// Whether two paths name the same existing folder.
bool SameFolder(const QString& a, const QString& b);
// The local path of a file in a folder: `name` matched in any letter case against what the folder holds.
QString FileIn(const QString& folder, const QString& name);

// Copies a plain file to `to` through a temporary file beside it, renamed over the target once the whole
// file is written: the target is either the complete copy or as it was. The copy keeps the source's
// permission bits (as far as the umask allows). Fails when the source is no plain file or changes its length
// while it is read; with `followLinks` false, also when the source's name is a symbolic link. *length receives
// the bytes copied; *error a text for the user.
bool CopyThroughTemporary(const QString& from, const QString& to, qint64* length = nullptr, QString* error = nullptr,
                          bool followLinks = true);

// The reason of a failed file call, in the words of the copies' messages ("file o cartella inesistente" ...).
QString FileErrorText(int code);

// Names for a message: the first few, one a line, and how many more there are.
QString NameList(const QStringList& names, int shown = 10);

}  // namespace exchange
