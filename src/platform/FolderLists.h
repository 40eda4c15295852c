#pragma once
// The drive list and the folder list with which a window lets the user choose a folder. Folders are named
// the way the data files store them: "C:\" for a drive's root, "C:\lettere\2004" below it; the drives are
// those of the drive table (Paths::drives), and a drive whose folder is missing is a drive that is not ready.
#include <QComboBox>
#include <QListWidget>
#include <QString>

namespace platform {

// The drives as "c:", "e:" ..., in the order of the drive table.
class DriveList : public QComboBox {
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent);

    // The chosen drive, "c:".
    QString drive() const;
    // Chooses the drive by the first letter of `drive` (nothing changes for a letter the list does not hold).
    // No driveChanged() follows: only the user's choice sends it.
    void setDrive(const QString& drive);

signals:
    // The user chose another drive.
    void driveChanged();
};

// The folders of one drive: the root, the folders down to the current one and the folders inside it. An
// entry opened (double click, Enter) becomes the current folder.
class FolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent);

    // The current folder: "C:\" or "C:\lettere\2004", the names spelled as they are on disk.
    QString path() const { return m_path; }
    // Makes `path` ("e:", "e:\", "C:\lettere") the current folder and lists it. False, and nothing changes,
    // when its drive is not in the drive table or the folder does not exist.
    bool setPath(const QString& path);

signals:
    // The user opened another folder.
    void pathChanged();

private:
    void open(QListWidgetItem* item);
    QString m_path;
};

}  // namespace platform
