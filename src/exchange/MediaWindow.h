#pragma once
// What the backup window and the restore window share: the choice of the medium, the drive and folder
// picker, the progress list and the buttons. While such a window is open the store's files are closed; they
// are opened again whenever it closes, however it closes, once a running copy has ended.
#include <QListWidget>
#include <QString>

#include "platform/Form.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;

namespace platform {
class Busy;
class PictureButton;
}

namespace exchange {

// The folder list `Dir1`: the sub-folders of its path, with ".." to go up; activating one opens it. The path
// is written with its drive letter, "c:\" or "e:\copie\marzo".
class FolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent);
    QString path() const { return m_path; }
    // Shows the folders of the path; false, and nothing changed, when its folder cannot be listed.
    bool setPath(const QString& drivePath);
    // The entry of that name opened as a double click opens it.
    bool openEntry(const QString& name);

signals:
    void pathChanged();

private:
    QString m_path;
};

class MediaWindow : public platform::Form {
    Q_OBJECT
public:
    // The captions that tell the two windows apart.
    struct Texts {
        QString name, title, mediaFrame;
        QString options[6];
        QString sourceCaption;  // Label5
        QString action;         // copi(1)
        QString pickerCaptions[6];
        QString questionTitle;
    };
    void Form_Load() override;

    // A click on a medium option (or Space on it): the medium chosen, and the picker opened for a drive or folder.
    void copia_Click(int index);
    // The drive list's drive changed.
    void Drive1_Change();
    // The folder list's path changed.
    void Dir1_Change();
    // "Esci" (0), the action (1), "Continua" (3).
    void copi_Click(int index);
    bool running() const { return m_running; }

protected:
    MediaWindow(const Texts& texts, int height, QWidget* parent);

    // The action, after "Sei proprio sicuro?".
    virtual void run() = 0;
    // Opens the store's files again as the window goes.
    virtual void reopenFiles();

    int chosenMedium() const;
    // The local folder that `perif` names.
    QString pickedFolder() const;
    void addLine(const QString& text, bool select = true);
    // Marks the run: the window does not close under it; a close asked for meanwhile happens at its end.
    class Running {
    public:
        explicit Running(MediaWindow* w);
        ~Running();

    private:
        MediaWindow* m_window;
    };

    void closeEvent(QCloseEvent* event) override;
    void Form_Deactivate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QRadioButton* copia[6] = {};
    QLabel* Label5 = nullptr;
    QLabel* perif = nullptr;
    QGroupBox* pan = nullptr;
    QComboBox* Drive1 = nullptr;
    FolderList* Dir1 = nullptr;
    QLabel* Label4 = nullptr;
    QListWidget* List1 = nullptr;
    platform::PictureButton* copi[4] = {};
    QWidget* bottone6 = nullptr;

private:
    // The medium of the chosen option: its destination shown; the picker of a drive or folder opened when asked.
    void chooseMedium(bool openPicker);
    // Hides the picker, with "Continua", and shows "Esci" and the action again.
    void closePicker();
    void fillDrives();
    void selectDrive(QChar letter);
    void refreshFolder();

    Texts m_texts;
    bool m_running = false;
    bool m_closePending = false;
    bool m_reopened = false;
};

// The end of a copy: how many files of the set could not be taken, and which, in the window's critical box.
QString FailedFilesText(const QString& lead, int failed, int total, const QStringList& names);

}  // namespace exchange
