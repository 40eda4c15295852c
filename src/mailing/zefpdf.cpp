/*
 * Edits the folder, subject and body used for letters sent by e-mail. LoadMailLetterSettings fills
 * the boxes and SaveMailLetterSettings writes them back through m_file, which notices when another
 * copy stored the file in between. Choosing a folder is a mode of the same window: sfoglia_Click
 * lays the panel over the boxes, hides "Conferma" and turns "Annulla" into "Continua".
 * b_fine_Click tells the two modes apart by that caption and leaves the panel. A chosen folder
 * reaches the file only through "Conferma".
 */
#include "zefpdf.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "MailSettings.h"
#include "platform/AccessKeys.h"
#include "platform/Controls.h"
#include "platform/Cp1252.h"
#include "platform/FolderLists.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"
#include "store/FormParts.h"
#include "store/PrintSettings.h"

using namespace platform;

namespace {

// Shown on the panel before a folder is chosen, and taken when the folder list gives an empty
// path.
const QString Root = QStringLiteral("C:\\");
const QString Attention = QStringLiteral("Attenzione");
// Longest body the box takes, a line break counting two.
constexpr int BodyLength = 65535;

QGroupBox* frame(QWidget* parent, const QString& title, int left, int top, int width, int height)
{
    auto* g = new QGroupBox(title, parent);
    placeTwips(g, left, top, width, height);
    return g;
}

// A sunken label showing a folder, named `name`, with its caption above it; screen readers give the caption
// as its description.
DataLabel* folderLabel(QWidget* parent, const QString& name, const QString& text, const QString& caption, int left,
                       int top, int width)
{
    auto* label = new DataLabel(text, parent);
    label->setObjectName(name);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAccessibleDescription(caption);
    placeTwips(label, left, top, width, 315);
    auto* above = new QLabel(caption, parent);
    above->setTextFormat(Qt::PlainText);
    // The caption starts 270 twips above the label and is 240 high, so `top` must be at least 270:
    // the label at 600 has its caption from 330 to 570.
    placeTwips(above, left, top - 270, width, 240);
    return label;
}

// A caption over its picture `bottone`(index), placed in twips.
PictureButton* labelButton(QWidget* form, int index, const QString& name, const QString& caption, int left, int top)
{
    auto* picture = new QWidget(form);
    // The button lies inside this picture and fills it, so hiding the pair means hiding the
    // button's parent.
    picture->setObjectName(arrayName(QStringLiteral("bottone"), index));
    placeTwips(picture, left, top, 1560, 420);
    auto* button = new PictureButton(caption, picture);
    button->setObjectName(name);
    button->setGeometry(0, 0, picture->width(), picture->height());
    return button;
}

}  // namespace

zefpdf::zefpdf(QWidget* parent) : Form(QStringLiteral("zefpdf"), parent)
{
    setWindowTitle(QStringLiteral("Imposta parametri invio lettere tramite e-mail"));
    resizeTwips(9600, 6960);

    auto* folderFrame = frame(this, QStringLiteral("Cartella ove salvare i files in formato PDF"), 120, 60, 9360, 1140);
    perifer = folderLabel(folderFrame, QStringLiteral("perifer"), QString(),
                          QStringLiteral("Nome della cartella ove salvare i files in formato PDF"), 240, 600, 7200);
    sfoglia = new QPushButton(QStringLiteral("Sfoglia"), folderFrame);
    sfoglia->setObjectName(QStringLiteral("sfoglia"));
    sfoglia->setAccessibleName(QStringLiteral("Sfoglia: la cartella dei files PDF"));
    placeTwips(sfoglia, 7680, 585, 1440, 345);
    connect(sfoglia, &QPushButton::clicked, this, [this] { sfoglia_Click(); });

    auto* textFrame = frame(this, QStringLiteral("Cartella ove salvare le lettere"), 120, 1260, 9360, 3900);
    Text1_0 = new TextBox(textFrame);
    Text1_0->setObjectName(arrayName(QStringLiteral("Text1"), 0));
    placeTwips(Text1_0, 240, 600, 8880, 285);
    addCaption(textFrame, QStringLiteral("Testo dell'oggetto della mail"), Text1_0, 240, 330, 8880, 240);
    Text1_1 = new NotesBox(textFrame, BodyLength);
    Text1_1->setObjectName(arrayName(QStringLiteral("Text1"), 1));
    placeTwips(Text1_1, 240, 1260, 8880, 2460);
    addCaption(textFrame, QStringLiteral("Testo della mail che accompagna i documenti"), Text1_1, 240, 990, 8880, 240);
    connect(Text1_0, &TextBox::enterPressed, this, [this] { Text1_1->setFocus(); });

    auto* notice = frame(this, QStringLiteral("Attenzione"), 120, 5220, 9360, 900);
    auto* noticeText = new QLabel(QStringLiteral("NON DIMENTICATE DI DEFINIRE I PARAMETRI DI POSTA ELETTRONICA TRAMITE "
                                                 "L'APPOSITA FUNZIONE PROPOSTA DAL MENU \"INTERNET\" !"),
                                  notice);
    noticeText->setTextFormat(Qt::PlainText);
    noticeText->setWordWrap(true);
    QPalette red = noticeText->palette();
    red.setColor(QPalette::WindowText, QColor(192, 0, 0));
    noticeText->setPalette(red);
    placeTwips(noticeText, 240, 270, 8880, 540);

    // Covers exactly the two frames above the notice: they reach from 60 to 5160 twips, as the
    // panel does with 60 + 5100. The filled background keeps them from showing through.
    pan = frame(this, QStringLiteral("Selezione"), 120, 60, 9360, 5100);
    pan->setObjectName(QStringLiteral("pan"));
    pan->setAutoFillBackground(true);
    Drive1 = new DriveList(pan);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setAccessibleName(QStringLiteral("Unità"));
    placeTwips(Drive1, 240, 360, 3000, 315);
    Dir1 = new FolderList(pan);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setAccessibleName(QStringLiteral("Cartelle"));
    placeTwips(Dir1, 240, 780, 8880, 3300);
    Label4 = folderLabel(pan, QStringLiteral("Label4"), Root, QStringLiteral("Cartella selezionata"), 240, 4500, 8880);
    connect(Drive1, &DriveList::driveChanged, this, [this] { Drive1_Change(); });
    connect(Dir1, &FolderList::pathChanged, this, [this] { Dir1_Change(); });
    pan->hide();

    command3d3 = labelButton(this, 0, QStringLiteral("command3d3"), QStringLiteral("Conferma"), 5640, 6300);
    b_fine = labelButton(this, 1, QStringLiteral("b_fine"), QStringLiteral("Annulla"), 7440, 6300);
    connect(command3d3, &QAbstractButton::clicked, this, [this] { command3d3_Click(); });
    connect(b_fine, &QAbstractButton::clicked, this, [this] { b_fine_Click(); });
    store::addVersionLabel(this, 120, 6420);
}

void zefpdf::Form_Load()
{
    centreOnScreen();
    show();
    PRINT::caricaparametri();
    LoadMailLetterSettings();
    Text1_0->setFocus();
}

void zefpdf::LoadMailLetterSettings()
{
    m_file.setPath(Paths::dataFile(mailing::MailLetterSettingsFile));
    // Read before the values are: if another copy stores the file between the two reads, m_file
    // holds the older state and the save can still notice the change. The other way round, that
    // change would pass as already seen.
    m_file.readNow();
    // In a file that is not complete the subject and the body are left empty, but the folder is
    // shown all the same.
    const mailing::MailLetterFile f = mailing::ReadMailLetterFile();
    // The body is shown as stored, so that confirming it unchanged writes the same bytes back.
    Text1_0->setText(f.complete ? trimBlanks(f.subject) : QString());
    Text1_1->setStoredText(f.complete ? f.body : QString());
    perifer->setText(f.folder);
}

bool zefpdf::SaveMailLetterSettings()
{
    // Under the file's lock: another copy's parameters stored since these were read are asked about.
    const auto stored = m_file.storeBy(
        [this] {
            // The hourglass lasts only while the file is written, not for the rest of what storeBy
            // does.
            WaitCursor hourglass;
            return mailing::WriteMailLetterFile(perifer->text(), Text1_0->text(), Text1_1->storedText());
        },
        windowTitle());
    if (stored == GuardedFile::Stored::Written)
        return true;
    // The other copy's parameters replace what was typed here. The result is still false, as
    // nothing was written, and so the window stays open with the values just loaded.
    if (stored == GuardedFile::Stored::TakeOther)
        LoadMailLetterSettings();
    else if (stored == GuardedFile::Stored::Failed)
        TextFile::reportSaveFailure(Paths::dataFile(mailing::MailLetterSettingsFile));
    return false;
}

// Blanks are trimmed for display only; b_fine_Click takes the path from the folder list itself.
void zefpdf::ShowChosenFolder() { Label4->setText(trimBlanks(Dir1->path())); }

void zefpdf::sfoglia_Click()
{
    Drive1->setDrive(QStringLiteral("c:"));
    Dir1->setPath(QStringLiteral("c:\\"));
    ShowChosenFolder();
    pan->show();
    pan->raise();
    // "Conferma" is out of reach while the panel is open, so the file cannot be written in the
    // middle of a choice.
    command3d3->parentWidget()->hide();
    b_fine->setText(QStringLiteral("Continua"));
    Dir1->setFocus();
}

void zefpdf::Drive1_Change()
{
    // Only the first two characters of the drive entry count: "d: [dati]" gives "d:\". When the
    // folder list refuses that path, both lists go back to c: so that they agree again.
    if (!Dir1->setPath(Drive1->drive().left(2) + QLatin1Char('\\'))) {
        msgBox(QStringLiteral("Periferica non pronta"), Buttons::Ok, Icon::Critical, Attention);
        Drive1->setDrive(QStringLiteral("c:"));
        Dir1->setPath(QStringLiteral("c:\\"));
    }
    ShowChosenFolder();
}

void zefpdf::Dir1_Change() { ShowChosenFolder(); }

void zefpdf::b_fine_Click()
{
    // The caption may carry an access key mark: "&Continua" compares equal only after plainCaption
    // has removed the "&". A direct comparison would fail, and the click would close the window
    // and lose the chosen folder.
    if (plainCaption(b_fine->text()) != QLatin1String("Continua")) {
        unload();
        return;
    }
    QString chosen = Dir1->path();
    if (chosen.isEmpty())
        chosen = Root;
    // The settings file holds Windows-1252 text: a folder it cannot name is not taken.
    if (!cp1252::canEncode(chosen)) {
        msgBox(QStringLiteral("Il nome della cartella \"%1\" contiene caratteri non ammessi: sceglietene un'altra.")
                   .arg(chosen),
               Buttons::Ok, Icon::Critical, Attention);
        // Returns before the panel is hidden, so another folder can be picked at once; `perifer`
        // keeps its earlier value.
        return;
    }
    pan->hide();
    perifer->setText(chosen);
    command3d3->parentWidget()->show();
    // Ends the folder mode: with this caption back, the next click on the button closes the
    // window.
    b_fine->setText(QStringLiteral("Annulla"));
}

void zefpdf::command3d3_Click()
{
    // False also covers the case where the other copy's parameters were taken; the user then sees
    // them and can confirm again.
    if (SaveMailLetterSettings())
        unload();
}
