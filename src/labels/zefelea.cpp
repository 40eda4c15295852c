/*
 * Builds the window that prints the user's own labels and hands the work to PrintUserLabelSheets.
 * Form_Load reads the settings, the layout table and the heading lines; "Stampa" then passes that
 * table on with the texts as they stand at that moment. The heading is kept outside the window, in
 * the shared store::UserHeaderLines. The set-up dialog only changes the orientation that the next
 * printing uses.
 */
#include "zefelea.h"

#include <QCheckBox>
#include <QGroupBox>

#include "LabelPrinting.h"
#include "platform/Busy.h"
#include "platform/Controls.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "store/FormParts.h"
#include "store/PrintSettings.h"

using namespace platform;
using namespace labels;

namespace {

constexpr int WindowWidth = 6600;
constexpr int WindowHeight = 3360;

// A caption over a picture at the foot of the window, named as the single control `name`.
PictureButton* footButton(QWidget* parent, const QString& name, const QString& caption, int image, int left)
{
    // The picture is placed before the button is sized, because the button takes its width and
    // height from it. The button is the picture's child and is destroyed with it.
    auto* picture = new QWidget(parent);
    picture->setObjectName(arrayName(QStringLiteral("Image4"), image));
    placeTwips(picture, left, 2520, 1155, 390);
    auto* button = new PictureButton(caption, picture);
    button->setObjectName(name);
    button->setGeometry(0, 0, picture->width(), picture->height());
    return button;
}

}  // namespace

zefelea::zefelea(QWidget* parent) : Form(QStringLiteral("zefelea"), parent)
{
    setWindowTitle(QStringLiteral("Etichette utilizzatore"));
    resizeTwips(WindowWidth, WindowHeight);

    auto* frame = new QGroupBox(QStringLiteral("Etichette dell'utilizzatore del programma"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    placeTwips(frame, 240, 240, 6135, 2055);
    const char* const captions[2] = {"Numero copie  ", "Inizia a stampare dall'etichetta n."};
    for (int i = 0; i < 2; ++i) {
        Text1[i] = new TextBox(frame);
        Text1[i]->setObjectName(arrayName(QStringLiteral("Text1"), i));
        Text1[i]->setText(QStringLiteral("1"));
        placeTwips(Text1[i], 3600, 390 + 360 * i, 855, 285);
        addCaption(frame, QString::fromUtf8(captions[i]), Text1[i], 240, 420 + 360 * i, 3255, 255);
    }
    connect(Text1[0], &TextBox::enterPressed, this, [this] { Text1[1]->setFocus(); });
    traccia = new QCheckBox(QStringLiteral("Traccia linee di taglio"), frame);
    traccia->setObjectName(QStringLiteral("traccia"));
    placeTwips(traccia, 240, 1260, 3255, 255);

    connect(footButton(this, QStringLiteral("stampante"), QStringLiteral("Stampa"), 2, 2520),
            &QAbstractButton::clicked, this, [this] { PrintUserLabels(); });
    connect(footButton(this, QStringLiteral("command3d1"), QStringLiteral("Imposta"), 0, 3780),
            &QAbstractButton::clicked, this, [this] { command3d1_Click(); });
    connect(footButton(this, QStringLiteral("indice"), QStringLiteral("Fine"), 3, 5040), &QAbstractButton::clicked,
            this, [this] { indice_Click(); });
    store::addVersionLabel(this, 240, 2640);
}

void zefelea::Form_Load()
{
    centreOnScreen();
    // The settings loader runs before the layout is loaded, so that the lines of the heading file
    // replace the loader's and not the other way round.
    PRINT::caricaparametri();
    LoadUserLabelLayout();
    show();
    Text1[0]->setFocus();
}

void zefelea::LoadUserLabelLayout()
{
    m_table = ReadLabelLayout(UserLabelLayoutPath(), UserItemCount);
    // Without the heading file the lines stay as the settings loader left them.
    if (const auto lines = TextFile::readLines(Paths::dataFile(QStringLiteral("brvsch.int"))))
        for (int k = 1; k <= 16 && k <= lines->size(); ++k)
            store::UserHeaderLines[k] = lines->at(k - 1);
}

void zefelea::PrintUserLabels()
{
    if (msgBox(QStringLiteral("Iniziare la stampa?"), Buttons::YesNo, Icon::Question,
               QStringLiteral("Stampa etichette")) != Answer::Yes)
        return;
    // Created only after the user has said yes, and kept until the printing call returns.
    Busy busy;
    // An orientation chosen in this window comes first; without one the printer's present
    // orientation is used.
    PrintUserLabelSheets(m_table, Text1[0]->text(), Text1[1]->text(), traccia->isChecked(),
                         m_setupOrientation.value_or(printerOrientation()), &busy);
}

void zefelea::command3d1_Click()
{
    // Cancelling keeps the orientation the printer has.
    if (const auto chosen = printerSetupDialog(m_setupOrientation.value_or(printerOrientation()))) {
        // Kept for this window's printing and for the dialog's next opening.
        m_setupOrientation = *chosen;
        setPrinterOrientation(*chosen);
    }
}

void zefelea::indice_Click() { unload(); }
