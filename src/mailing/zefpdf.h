#pragma once
// "Imposta parametri invio lettere tramite e-mail": the folder the merged letters are saved in before they
// are sent, the subject and the body of the e-mails, kept in "brvsch.pdf". The folder is chosen on the panel
// "Selezione" that "Sfoglia" opens, with a drive list and a folder list.
#include "platform/Form.h"
#include "platform/GuardedFile.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace platform {
class DataLabel;
class DriveList;
class FolderList;
class NotesBox;
class PictureButton;
class TextBox;
}  // namespace platform

class zefpdf : public platform::Form {
    Q_OBJECT
public:
    explicit zefpdf(QWidget* parent = nullptr);

    void Form_Load() override;

    // Fills `perifer`, `Text1`(0) and `Text1`(1) from the file.
    void LoadMailLetterSettings();
    // Writes the file from them; false (after telling the user) when it could not be written.
    bool SaveMailLetterSettings();
    // `Label4` shows the folder list's current folder.
    void ShowChosenFolder();

    void sfoglia_Click();
    void Drive1_Change();
    void Dir1_Change();
    // "Annulla" closes without writing; "Continua" takes the chosen folder and closes the panel.
    void b_fine_Click();
    // "Conferma": writes the file and closes; a write that fails keeps the window open.
    void command3d3_Click();

private:
    platform::DataLabel* perifer = nullptr;
    QPushButton* sfoglia = nullptr;
    platform::TextBox* Text1_0 = nullptr;   // `Text1`(0): the subject
    platform::NotesBox* Text1_1 = nullptr;  // `Text1`(1): the body
    QGroupBox* pan = nullptr;
    platform::DriveList* Drive1 = nullptr;
    platform::FolderList* Dir1 = nullptr;
    platform::DataLabel* Label4 = nullptr;
    platform::PictureButton* command3d3 = nullptr;
    platform::PictureButton* b_fine = nullptr;
    platform::GuardedFile m_file;  // the mail parameters file as read
};
