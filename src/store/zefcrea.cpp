#include "zefcrea.h"

#include <QDir>
#include <QGroupBox>

#include "ArchiveCreation.h"
#include "CurrentArchive.h"
#include "Globals.h"
#include "FormParts.h"
#include "platform/Controls.h"
#include "platform/Messages.h"

using namespace platform;

zefcrea::zefcrea(QWidget* parent) : Form(QStringLiteral("zefcrea"), parent)
{
    setWindowTitle(QStringLiteral("Creazione nuovo schedario"));
    resizeTwips(7200, 4800);

    auto* frame = new QGroupBox(QStringLiteral("Intestazione schedario"), this);
    placeTwips(frame, 120, 60, 6960, 3720);

    static const int widths[6] = {40, 40, 40, 16, 60, 30};
    static const int boxWidths[6] = {4200, 4200, 4200, 1800, 6000, 3300};
    static const int tops[6] = {600, 1260, 1560, 1860, 2160, 2820};
    for (int i = 0; i < 6; ++i) {
        Text1[i] = new TextBox(frame, widths[i]);
        Text1[i]->setObjectName(arrayName(QStringLiteral("Text1"), i));
        placeTwips(Text1[i], 480, tops[i], boxWidths[i], 285);
        connect(Text1[i], &TextBox::enterPressed, this, [this, i] { Text1_KeyPress(i); });
    }
    addCaption(frame, QStringLiteral("Denominazione schedario"), Text1[0], 480, 360, 4200, 240);
    addCaption(frame, QStringLiteral("Note"), Text1[1], 480, 1020, 4200, 240);
    for (int i = 2; i <= 4; ++i)
        Text1[i]->setAccessibleName(QStringLiteral("Note %1").arg(i));
    addCaption(frame, QStringLiteral("Descrizione gestione"), Text1[5], 480, 2580, 4200, 240);

    store::addConfirmCancel(this, 3600, 3960, [this](int i) { copi_Click(i); });
    store::addVersionLabel(this, 120, 4080);
}

void zefcrea::Form_Load()
{
    centreOnScreen();
    for (TextBox* t : Text1)
        t->clear();
    show();
    Text1[0]->setFocus();
}

void zefcrea::Text1_KeyPress(int index)
{
    if (index < 5)
        Text1[index + 1]->setFocus();
}

void zefcrea::copi_Click(int index)
{
    if (index == 1) {
        if (cancel())
            unload();
        return;
    }
    store::NewArchive input;
    input.name = Text1[0]->text();
    for (int j = 0; j < 4; ++j)
        input.notes[j] = Text1[j + 1]->text();
    input.description = Text1[5]->text();

    store::CreateOutcome outcome;
    {
        WaitCursor hourglass;
        outcome = store::CreateArchive(input);
    }
    switch (outcome.result) {
    case store::CreateResult::Created:
        store::giveAnswer(this, 1);
        unload();
        return;
    case store::CreateResult::NoFreeSlot:
        msgBox(QStringLiteral("Impossibile creare un nuovo schedario: tutti i 999 schedari disponibili sono "
                              "già in uso.\nEliminare uno schedario non più utilizzato e riprovare."),
               Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
        return;
    case store::CreateResult::WriteFailed:
        msgBox(QStringLiteral("Errore durante la creazione dello schedario: impossibile scrivere il file\n%1\n\n"
                              "Lo schedario non è stato creato.")
                   .arg(QDir::toNativeSeparators(outcome.failedPath)),
               Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
        return;
    }
}

bool zefcrea::cancel()
{
    if (store::CurrentArchive::instance().numberValue() >= 1) {
        store::giveAnswer(this, 1);
        return true;
    }
    msgBox(QStringLiteral("E' obbligatorio creare almeno uno schedario"), Buttons::Ok, Icon::Critical,
           QStringLiteral("Attenzione"));
    Text1[0]->setFocus();
    return false;
}

bool zefcrea::Form_QueryUnload() { return cancel(); }
