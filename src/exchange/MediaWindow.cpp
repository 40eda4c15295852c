/*
 * Lets the user choose a medium and a folder, then runs the copy that a derived window supplies in
 * run. A choice goes from the option buttons through chooseMedium to the picker, whose drive and
 * folder lists end in refreshFolder; the result stands as text in perif, from which pickedFolder
 * reads it back. Form_Load closes the store's channels and closeEvent has them opened again, once.
 * While a Running object lives, m_running turns button clicks away and puts off closing, which its
 * destructor then carries out.
 */
#include "MediaWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>

#include <algorithm>
#include <iterator>

#include "ProductFiles.h"
#include "platform/ComboChoice.h"
#include "platform/Controls.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "store/ArchiveMaintenance.h"
#include "store/ArchiveStore.h"
#include "store/FormParts.h"

using namespace platform;

namespace exchange {
namespace {

const QString Up = QStringLiteral("..");

// "c:\" for the root, "c:\a\b" below it.
QString joined(const QString& path, const QString& name)
{
    return path.endsWith(QLatin1Char('\\')) ? path + name : path + QLatin1Char('\\') + name;
}

QString parentOf(const QString& path)
{
    // "c:\a\b" gives "c:\a"; "c:\a" has its last backslash at position 2 and gives the root,
    // "c:\", which keeps its backslash.
    const qsizetype cut = path.lastIndexOf(QLatin1Char('\\'));
    if (cut <= 2)
        return path.left(2) + QLatin1Char('\\');
    return path.left(cut);
}

}  // namespace

FolderList::FolderList(QWidget* parent) : QListWidget(parent)
{
    // text() returns a copy, which openEntry needs: setPath clears the list and with it deletes
    // the activated item.
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { openEntry(item->text()); });
}

bool FolderList::setPath(const QString& drivePath)
{
    if (drivePath.size() < 2 || !drivePath[0].isLetter() || drivePath[1] != QLatin1Char(':'))
        return false;
    const QChar letter = drivePath[0].toLower();
    if (!Paths::driveReady(letter))
        return false;
    const QString local = Paths::localPath(drivePath);
    QDir dir(local);
    if (!dir.exists() || !dir.isReadable())
        return false;
    // "C:\copie\" becomes "c:\copie" and "C:" becomes "c:\", the two shapes that joined and
    // parentOf count on.
    QString path = drivePath;
    path[0] = letter;
    while (path.size() > 3 && path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    if (path.size() == 2)
        path += QLatin1Char('\\');
    QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    clear();
    if (path.size() > 3)
        addItem(Up);
    addItems(folders);
    // Set before the signal, because the slot that answers it reads path().
    m_path = path;
    emit pathChanged();
    return true;
}

bool FolderList::openEntry(const QString& name)
{
    if (name == Up)
        return setPath(parentOf(m_path));
    return setPath(joined(m_path, name));
}

MediaWindow::MediaWindow(const Texts& texts, int height, QWidget* parent) : Form(texts.name, parent), m_texts(texts)
{
    setWindowTitle(texts.title);
    // The lower part is placed from the bottom: a height of 7320 gives 3000 here, and a taller
    // window gains its room between the option frame and this line.
    const int top = height - 4320;  // below the option frames
    resizeTwips(9600, height);

    auto* media = new QGroupBox(texts.mediaFrame, this);
    placeTwips(media, 120, 120, 9360, 2220);
    for (int i = 0; i < 6; ++i) {
        copia[i] = new QRadioButton(texts.options[i], media);
        copia[i]->setObjectName(arrayName(QStringLiteral("copia"), i));
        placeTwips(copia[i], 240, 300 + 300 * i, 9000, 270);
        // clicked is not sent by setChecked, so Form_Load and the arrow keys can move the mark
        // without opening the picker.
        connect(copia[i], &QRadioButton::clicked, this, [this, i] { copia_Click(i); });
        copia[i]->installEventFilter(this);
    }

    perif = new DataLabel(QStringLiteral("A:"), this);
    perif->setObjectName(QStringLiteral("perif"));
    placeTwips(perif, 2160, top, 7320, 255);
    Label5 = addCaption(this, texts.sourceCaption, perif, 120, top, 1920, 255);
    Label5->setObjectName(QStringLiteral("Label5"));
    perif->setAccessibleDescription(texts.sourceCaption);

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setAccessibleName(QStringLiteral("Avanzamento"));
    placeTwips(List1, 120, top + 360, 9360, 3000);

    pan = new QGroupBox(QStringLiteral("Selezione"), this);
    pan->setObjectName(QStringLiteral("pan"));
    // pan covers List1 at the same place; the filled background keeps the list from showing
    // through.
    pan->setAutoFillBackground(true);
    placeTwips(pan, 120, top + 360, 9360, 3000);
    Drive1 = new QComboBox(pan);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setAccessibleName(QStringLiteral("Unità"));
    placeTwips(Drive1, 240, 300, 4320, 315);
    onChoice(Drive1, this, [this] { Drive1_Change(); });
    Dir1 = new FolderList(pan);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setAccessibleName(QStringLiteral("Cartelle"));
    placeTwips(Dir1, 240, 720, 4320, 2160);
    connect(Dir1, &FolderList::pathChanged, this, [this] { Dir1_Change(); });
    Label4 = new DataLabel(QStringLiteral("C:\\"), pan);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setWordWrap(true);
    placeTwips(Label4, 4800, 600, 4440, 900);
    QLabel* Label3 = addCaption(pan, QStringLiteral("Cartella selezionata"), Label4, 4800, 300, 4440, 255);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label4->setAccessibleDescription(Label3->text());
    pan->hide();

    // "Esci" and "Continua" share a picture, never shown together; the action has its own.
    const int buttonTop = top + 3480;
    auto* bottone0 = new QWidget(this);
    bottone0->setObjectName(arrayName(QStringLiteral("bottone"), 0));
    placeTwips(bottone0, 7920, buttonTop, 1560, 420);
    bottone6 = new QWidget(this);
    bottone6->setObjectName(arrayName(QStringLiteral("bottone"), 6));
    placeTwips(bottone6, 6240, buttonTop, 1560, 420);
    // Index 2 is not in the table, so copi[2] stays null.
    const struct {
        int index;
        QString caption;
        QWidget* picture;
    } buttons[] = {{0, QStringLiteral("Esci"), bottone0}, {1, texts.action, bottone6}, {3, QStringLiteral("Continua"), bottone0}};
    for (const auto& b : buttons) {
        copi[b.index] = new PictureButton(b.caption, b.picture);
        copi[b.index]->setObjectName(arrayName(QStringLiteral("copi"), b.index));
        copi[b.index]->setGeometry(0, 0, b.picture->width(), b.picture->height());
        const int index = b.index;
        connect(copi[index], &QAbstractButton::clicked, this, [this, index] { copi_Click(index); });
    }
    store::addVersionLabel(this, 120, buttonTop + 120);
}

void MediaWindow::Form_Load()
{
    centreOnScreen();
    // Nothing of the store may be open while files are copied from or into the data folder.
    store::CloseStoreChannels();
    copi[3]->hide();
    copia[0]->setChecked(true);
    perif->setText(QStringLiteral("A:"));
    pan->hide();
    show();
    closeOnDeactivate();
}

int MediaWindow::chosenMedium() const
{
    for (int i = 0; i < 6; ++i)
        if (copia[i]->isChecked())
            return i;
    return 0;
}

// The text in perif is the choice itself, so whatever writes it also sets the folder returned
// here; for option 2 it is a caption and not a path.
QString MediaWindow::pickedFolder() const { return Paths::localPath(trimBlanks(perif->text())); }

void MediaWindow::fillDrives()
{
    Drive1->clear();
    // The letter is kept as the item's data, so selectDrive and Drive1_Change need not take the
    // caption apart.
    for (const Paths::Drive& d : Paths::drives())
        Drive1->addItem(QStringLiteral("%1:  [%2]").arg(QString(d.letter), QDir::toNativeSeparators(d.folder)), QVariant(d.letter));
}

void MediaWindow::selectDrive(QChar letter)
{
    // findData gives -1 for a letter that is not listed, which leaves no drive chosen.
    const int i = Drive1->findData(QVariant(letter));
    Drive1->setCurrentIndex(i);
}

void MediaWindow::refreshFolder()
{
    const QString shown = trimBlanks(Dir1->path());
    Label4->setText(shown);
    perif->setText(shown);
}

void MediaWindow::copia_Click(int index)
{
    Q_UNUSED(index);
    chooseMedium(true);
}

void MediaWindow::chooseMedium(bool openPicker)
{
    // The picker belongs to the option that opened it: another option chosen closes it.
    closePicker();
    if (copia[0]->isChecked()) {
        perif->setText(QStringLiteral("a:"));
        return;
    }
    if (copia[2]->isChecked()) {
        perif->setText(QStringLiteral("Cartella di backup di Brivola"));
        return;
    }
    pan->setTitle(m_texts.pickerCaptions[chosenMedium()]);
    fillDrives();
    selectDrive(QLatin1Char('c'));
    Dir1->setPath(QStringLiteral("c:\\"));
    // setPath signals only when it succeeds; after a failure this call shows the path the list
    // still has.
    refreshFolder();
    // An option reached with the arrow keys keeps the folder just shown until its picker is opened
    // and another is picked.
    if (!openPicker)
        return;
    pan->show();
    pan->raise();
    copi[0]->hide();
    // The action is out of reach while a folder is being picked; closePicker brings it back.
    bottone6->hide();
    copi[3]->show();
}

void MediaWindow::closePicker()
{
    if (pan->isHidden())
        return;
    pan->hide();
    copi[3]->hide();
    copi[0]->show();
    bottone6->show();
}

bool MediaWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The arrows move among the options and choose the one they reach, without opening its picker: Space or a
    // click on the option opens it.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int step = key->key() == Qt::Key_Down || key->key() == Qt::Key_Right ? 1
                         : key->key() == Qt::Key_Up || key->key() == Qt::Key_Left  ? -1
                                                                                    : 0;
        // at is 6 when the watched object is not one of the options; its keys go on to Form.
        const int at = int(std::find(std::begin(copia), std::end(copia), watched) - std::begin(copia));
        // Arrow keys may carry the keypad flag, so it is left out of the test; with Shift, Ctrl or
        // Alt held the key is passed on.
        if (step != 0 && at < 6 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            int next = at + step;
            // From option 1, Down goes to 3 if 2 is hidden or disabled.
            while (next >= 0 && next < 6 && !(copia[next]->isVisibleTo(this) && copia[next]->isEnabled()))
                next += step;
            if (next >= 0 && next < 6) {
                copia[next]->setChecked(true);
                copia[next]->setFocus(Qt::TabFocusReason);
                chooseMedium(false);
            }
            // Taken even at either end, or the radio button's own arrow handling would follow and
            // could click an option, opening its picker.
            return true;
        }
    }
    return Form::eventFilter(watched, event);
}

void MediaWindow::Drive1_Change()
{
    const QChar letter = Drive1->currentData().toChar();
    // With no drive chosen the letter is a null character, which setPath refuses just as it does a
    // drive that is not ready.
    if (Dir1->setPath(QString(letter) + QStringLiteral(":\\"))) {
        refreshFolder();
        return;
    }
    msgBox(QStringLiteral("Periferica non pronta"), Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
    // Drive and folder go back to c: together, so that both lists and perif agree again.
    selectDrive(QLatin1Char('c'));
    Dir1->setPath(QStringLiteral("c:\\"));
    refreshFolder();
}

void MediaWindow::Dir1_Change() { refreshFolder(); }

void MediaWindow::copi_Click(int index)
{
    // During a run a click can neither start a second run nor unload the window from under the
    // first.
    if (m_running)
        return;
    switch (index) {
    case 0:
        unload();
        return;
    case 1:
        if (msgBox(QStringLiteral("Sei proprio sicuro?"), Buttons::YesNo, Icon::Question, m_texts.questionTitle) ==
            Answer::Yes)
            run();
        return;
    case 3:
        closePicker();
        return;
    default:
        return;
    }
}

void MediaWindow::addLine(const QString& text, bool select)
{
    List1->addItem(text);
    if (select) {
        List1->setCurrentRow(List1->count() - 1);
        List1->scrollToItem(List1->currentItem());
    }
}

MediaWindow::Running::Running(MediaWindow* w) : m_window(w) { w->m_running = true; }

MediaWindow::Running::~Running()
{
    // Cleared first, because closeEvent turns a close away while it is set.
    m_window->m_running = false;
    if (m_window->m_closePending)
        m_window->unload();
}

void MediaWindow::reopenFiles() { store::ReopenArchive(); }

void MediaWindow::closeEvent(QCloseEvent* event)
{
    if (m_running) {
        // The running copy needs its files and its list: the window goes once it ends.
        m_closePending = true;
        event->ignore();
        return;
    }
    // A window can get more than one close event; the files are opened again at the first one let
    // through.
    if (!m_reopened) {
        m_reopened = true;
        reopenFiles();
    }
    Form::closeEvent(event);
}

void MediaWindow::Form_Deactivate()
{
    if (m_running)
        m_closePending = true;
    else
        unload();
}

QString FailedFilesText(const QString& lead, int failed, int total, const QStringList& names)
{
    // The names go in last, so a percent sign and digit in a file name are not taken for a place
    // to fill.
    return QStringLiteral("%1: %2 file su %3 non sono stati copiati.\n\n%4").arg(lead).arg(failed).arg(total).arg(NameList(names));
}

}  // namespace exchange
