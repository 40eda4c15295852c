/*
 * Gathers a name, four note lines and a description in six boxes, passes them to
 * store::CreateArchive and turns the outcome into a closed window or a message. Both buttons
 * arrive in copi_Click, where index 1 cancels and another index creates. The cancel button and the
 * close box share cancel(), which lets the window go when an archive is already current and
 * otherwise insists on creating one.
 */
#include "zefcrea.h"

#include <QDir>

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

    store::addHeadingBoxes(this, Text1);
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

    // Declared outside the block so that the hourglass is gone before a message box opens, while
    // the result is still at hand for the switch.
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
    // This failure and the two below leave the window open with the typed text in place, so the
    // user can confirm again.
    case store::CreateResult::NoFreeSlot:
        msgBox(QStringLiteral("Impossibile creare un nuovo schedario: tutti i 999 schedari disponibili sono "
                              "già in uso.\nEliminare uno schedario non più utilizzato e riprovare."),
               Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
        return;
    case store::CreateResult::Refused:
        msgBox(outcome.message, Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
        return;
    case store::CreateResult::WriteFailed:
        msgBox(QStringLiteral("Errore durante la creazione dello schedario: impossibile scrivere il file\n%1\n\n"
                              "Lo schedario non è stato creato.")
                   .arg(QDir::toNativeSeparators(outcome.failedPath)),
               Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
        return;
    }
}

// A current number below 1 counts as no archive: focus then goes back to the name box and false
// stops the closing.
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
