/*
 * Lets the user choose the main window's background and keeps that choice in a file. The
 * constructor lays out eighteen exclusive options, a colour swatch and a picture path;
 * LoadBackgroundChoice fills them from the file before the window is shown. The two dialogs change
 * only what this window displays. On confirmation ApplyBackgroundChoice stores the code, path and
 * colour, then drives the running main window, and copi_Click unloads this one unless that call
 * returns false.
 */
#include "zefbgr.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <cmath>

#include "BackgroundChoice.h"
#include "BackgroundPictures.h"
#include "kartix.h"
#include "platform/Controls.h"
#include "platform/Cp1252.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"
#include "platform/WindowRegistry.h"
#include "store/FormParts.h"

using namespace platform;

namespace {

constexpr int RowHeight = 300;
constexpr int FrameTop = 60;
constexpr int FirstRow = 300;  // inside the frame
constexpr int SwatchColour = 16709611;  // the swatch's own colour, when the file names none it can show

// The options from top to bottom: the colour, the bar alone, the built-in pictures, the user's own picture.
constexpr int Order[18] = {0, 17, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 1};

// Built-in pictures have codes 2 to 16 but are numbered from 1 in the caption and from 0 in the
// title list: code 2 reads "immagine 1" with title 0, code 16 "immagine 15" with title 14. The
// list must therefore hold at least fifteen titles.
QString optionCaption(int n)
{
    if (n == shell::ColourCode)
        return QStringLiteral("Non utilizzare alcuna immagine: utilizza come sfondo il colore");
    if (n == shell::BarOnlyCode)
        return QStringLiteral("Utilizza uno sfondo trasparente");
    if (n == shell::OwnPictureCode)
        return QStringLiteral("Utilizza una immagine personalizzata:");
    return QStringLiteral("Utilizza immagine %1: %2").arg(n - 1).arg(shell::builtInPictureTitles().at(n - 2));
}

QFrame* line(QWidget* parent, int left, int top, int width)
{
    auto* l = new QFrame(parent);
    l->setFrameShape(QFrame::HLine);
    l->setFrameShadow(QFrame::Sunken);
    placeTwips(l, left, top, width, 30);
    return l;
}

// True for tab (0x09), line feed (0x0A) and the other codes below the space, and for 0x7F; false
// for an empty string.
bool holdsControl(const QString& s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

}  // namespace

zefbgr::zefbgr(QWidget* parent) : Form(QStringLiteral("zefbgr"), parent)
{
    setWindowTitle(QStringLiteral("Selezione sfondo"));
    const int rows = 19;  // eighteen options and the path box
    const int frameHeight = FirstRow + rows * RowHeight + 120;

    auto* frame = new QGroupBox(QStringLiteral("Selezione sfondo"), this);
    frame->setObjectName(QStringLiteral("Frame1"));

    m_options = new QButtonGroup(this);
    m_options->setExclusive(true);  // a click on the ticked box leaves it ticked
    int captionsEnd = 0;            // the swatch and the buttons stand right of the widest caption
    for (int row = 0; row < 18; ++row) {
        // The row sets only the position. The object name, the button id and the index in `imm`
        // all use the code, so the second row is imm[17] and checkedId() gives the value to store.
        const int n = Order[row];
        auto* box = new QCheckBox(optionCaption(n), frame);
        box->setObjectName(arrayName(QStringLiteral("imm"), n));
        // The caption's own width wins when the font makes it wider than the minimum, so the text
        // is not cut.
        const int width = qMax(n == shell::OwnPictureCode ? 4200 : 5700, twips(box->sizeHint().width()));
        placeTwips(box, 240, FirstRow + row * RowHeight, width, 255);
        if (n == shell::ColourCode)
            captionsEnd = 240 + width;
        m_options->addButton(box, n);
        imm[n] = box;
    }

    // With the minimum caption width of 5700 the captions end at 5940, the swatch stands at 6060,
    // the buttons at 7020 and the frame is 8340 wide. A wider colour caption moves them all to the
    // right.
    const int swatchLeft = captionsEnd + 120;
    const int buttonLeft = swatchLeft + 960;
    const int frameWidth = buttonLeft + 1140 + 180;
    placeTwips(frame, 120, FrameTop, frameWidth, frameHeight);
    resizeTwips(frameWidth + 240, FrameTop + frameHeight + 960);

    carattere = new QLabel(frame);
    carattere->setObjectName(QStringLiteral("carattere"));
    carattere->setFrameShape(QFrame::Box);
    carattere->setAutoFillBackground(true);
    placeTwips(carattere, swatchLeft, FirstRow, 840, 255);
    // Gives the swatch a valid colour before the file is read; LoadBackgroundChoice replaces it
    // only when the stored text yields one.
    setSwatch(SwatchColour);
    selcar = new QPushButton(QStringLiteral("Sfoglia"), frame);
    selcar->setObjectName(QStringLiteral("selcar"));
    selcar->setAccessibleName(QStringLiteral("Sfoglia: i colori"));
    placeTwips(selcar, buttonLeft, FirstRow - 15, 1140, 285);
    connect(selcar, &QPushButton::clicked, this, &zefbgr::selcar_Click);

    const int pathTop = FirstRow + 18 * RowHeight;
    Text1 = new TextBox(frame);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setFocusPolicy(Qt::ClickFocus);  // Tab goes on to "Sfoglia": a click hands the focus on (eventFilter)
    Text1->setAccessibleName(QStringLiteral("Immagine personalizzata"));
    placeTwips(Text1, 540, pathTop - 30, buttonLeft - 120 - 540, 285);
    Text1->installEventFilter(this);
    Command1 = new QPushButton(QStringLiteral("Sfoglia"), frame);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setAccessibleName(QStringLiteral("Sfoglia: le immagini"));
    placeTwips(Command1, buttonLeft, pathTop - 30, 1140, 285);
    connect(Command1, &QPushButton::clicked, this, &zefbgr::Command1_Click);

    const int below = FrameTop + frameHeight;
    line(this, 120, below + 60, frameWidth);
    line(this, 120, below + 105, frameWidth);
    line(this, 120, below + 870, frameWidth);
    store::addConfirmCancel(this, frameWidth + 120 - 3360, below + 300, [this](int i) { copi_Click(i); });
    store::addVersionLabel(this, 120, below + 420);
}

void zefbgr::Form_Load()
{
    centreOnScreen();
    LoadBackgroundChoice();
    show();
    closeOnDeactivate();
}

// Keeps the stored value, the painted colour and the spoken description in step, so a change of
// colour has to go through here and not set m_swatch alone. ApplyBackgroundChoice writes and shows
// m_swatch, not the palette.
void zefbgr::setSwatch(int colour)
{
    m_swatch = colour;
    QPalette pal = carattere->palette();
    pal.setColor(QPalette::Window, shell::toQColor(colour));
    carattere->setPalette(pal);
    const QColor c = shell::toQColor(colour);
    carattere->setAccessibleName(
        QStringLiteral("Colore dello sfondo: rosso %1, verde %2, blu %3").arg(c.red()).arg(c.green()).arg(c.blue()));
}

// Runs at start-up and again when the user takes another copy's choice during a save. The guarded
// snapshot is read before the choice itself: a write falling between the two reads then still
// counts as a later change, instead of being overwritten unasked.
void zefbgr::LoadBackgroundChoice()
{
    m_file.setPath(Paths::dataFile(shell::BackgroundChoiceFile));
    m_file.readNow();
    const shell::BackgroundChoice choice = shell::readBackgroundChoice();
    m_codeText = choice.codeText;
    m_pathText = choice.path;
    const double code = Val(m_codeText);
    // Only a whole number from 0 to BarOnlyCode may index `imm`; a stored 2.5 or 40 ticks no box.
    if (code >= 0 && code <= shell::BarOnlyCode && code == std::floor(code))
        imm[int(code)]->setChecked(true);
    // Whether the main window shows the bar alone now: it moves its boxes back when another choice is made.
    if (auto* main = WindowRegistry::find<kartix>(QStringLiteral("kartix")))
        m_barOnlyAtLoad = main->isBarOnly();
    else
        m_barOnlyAtLoad = shell::backgroundKind(code) == shell::BackgroundKind::BarOnly;
    Text1->setText(m_pathText);
    Text1->setCursorPosition(0);
    if (const auto colour = shell::colourValue(choice.colourText))
        setSwatch(*colour);
}

void zefbgr::selcar_Click()
{
    // A cancelled dialog leaves the swatch as it was.
    if (const auto chosen = colourDialog(shell::toQColor(m_swatch)))
        setSwatch(shell::fromQColor(*chosen));
}

void zefbgr::Command1_Click()
{
    const QString now = trimBlanks(Text1->text());
    // The dialog opens in the folder of the present picture: /foto/mare.jpg gives /foto. An empty
    // box passes an empty start folder.
    const QString start = now.isEmpty() ? QString() : QFileInfo(Paths::localPath(now)).absolutePath();
    const auto chosen = fileOpenDialog(QStringLiteral("Seleziona immagine"), start,
                                       QStringLiteral("Immagini (*.bmp *.jpg *.BMP *.JPG)"));
    if (!chosen)
        return;
    const QString name = trimBlanks(*chosen);
    const QString upper = cp1252::upper(name);
    // The comparison is made in capitals, so mare.jpg and MARE.JPG both pass. A path containing
    // neither JPG nor BMP, or one with an asterisk, is dropped without a message.
    if (!(upper.contains(QLatin1String("JPG")) || upper.contains(QLatin1String("BMP"))) ||
        name.contains(QLatin1Char('*')))
        return;
    // The path must be expressible in code page 1252: an "è" passes, a Greek or Japanese letter
    // brings up the message.
    if (!cp1252::canEncode(name) || holdsControl(name)) {
        msgBox(QStringLiteral("Il percorso dell'immagine scelta contiene caratteri che non possono essere "
                              "memorizzati:\n%1\nRinominare il file o la cartella e sceglierla di nuovo.")
                   .arg(QDir::toNativeSeparators(name)),
               Buttons::Ok, Icon::Exclamation, QStringLiteral("Attenzione"));
        return;  // the path box keeps its text
    }
    // Only the path changes here; the ticked option still decides which background is applied.
    Text1->setText(name);
    Text1->setCursorPosition(0);
}

void zefbgr::copi_Click(int index)
{
    // Index 0 confirms; any other index goes straight to unload and stores nothing.
    if (index == 0 && !ApplyBackgroundChoice())
        return;  // the window stays, with its choice or with the other copy's
    unload();
}

bool zefbgr::ApplyBackgroundChoice()
{
    // With no box ticked checkedId() is -1, and the code text read from the file is kept as it
    // was.
    if (const int ticked = m_options->checkedId(); ticked >= 0)
        m_codeText = QString::number(ticked);
    m_pathText = trimBlanks(Text1->text());
    const QString file = Paths::dataFile(shell::BackgroundChoiceFile);
    // Under the file's lock: another copy's choice stored since this one was read is asked about. A file
    // that cannot be written is reported; the choice still applies to the running window.
    const auto stored = m_file.storeBy(
        [this] { return shell::writeBackgroundChoice(m_codeText, m_pathText, m_swatch); }, windowTitle());
    if (stored == GuardedFile::Stored::TakeOther)
        LoadBackgroundChoice();
    // Only Written and Failed go on to the main window; after TakeOther the window stays open with
    // the reloaded choice.
    if (stored != GuardedFile::Stored::Written && stored != GuardedFile::Stored::Failed)
        return false;
    if (stored == GuardedFile::Stored::Failed)
        TextFile::reportSaveFailure(file);

    auto* main = WindowRegistry::find<kartix>(QStringLiteral("kartix"));
    if (!main)
        return true;
    main->maximise();
    double code = Val(m_codeText);
    // A picture that cannot be loaded falls back to the swatch's colour for this run only. The
    // file already holds the picture's code: with code 1 and its picture gone, the colour is shown
    // while 1 stays stored.
    if (shell::backgroundKind(code) == shell::BackgroundKind::Picture &&
        !main->loadBackgroundPicture(shell::backgroundPicturePath(code, m_pathText)))
        code = shell::ColourCode;
    bool barOnly = false;
    switch (shell::backgroundKind(code)) {
    case shell::BackgroundKind::Colour:
        main->showBackgroundColour(shell::toQColor(m_swatch));
        break;
    case shell::BackgroundKind::BarOnly:
        main->showBarOnly();
        barOnly = true;
        break;
    case shell::BackgroundKind::Picture:
    case shell::BackgroundKind::None:
        main->showBackgroundPicture();
        main->PlaceBackgroundPicture(main->barHeightTwips() + 180);
        break;
    }
    // The shift is relative, so it is made only when the bar-alone state changes: -120 twips on
    // entering it, +120 on leaving, nothing from one picture to another. m_barOnlyAtLoad is not
    // updated here; a second call without a reload would move the boxes again, which copi_Click
    // avoids by unloading after success.
    if (barOnly && !m_barOnlyAtLoad)
        main->shiftBoxes(-120);
    else if (!barOnly && m_barOnlyAtLoad)
        main->shiftBoxes(120);
    return true;
}

bool zefbgr::eventFilter(QObject* watched, QEvent* event)
{
    // The path is not typed: the focus goes on to its "Sfoglia" button.
    if (watched == Text1 && event->type() == QEvent::FocusIn)
        Command1->setFocus();
    return Form::eventFilter(watched, event);
}
