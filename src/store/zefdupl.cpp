/*
 * Copies the current archive under a heading the user can change first. Form_Load fixes the source
 * number and fills the boxes from its two directory records, and DuplicateArchive sends those
 * records together with the box contents to store::DuplicateArchive. The window is bound to the
 * current archive, so a change of archive closes it through copi_Click(1).
 */
#include "zefdupl.h"

#include <QDir>

#include "ArchiveHeading.h"
#include "ArchiveMaintenance.h"
#include "ArchiveStore.h"
#include "CurrentArchive.h"
#include "FormParts.h"
#include "platform/Controls.h"
#include "platform/Messages.h"
#include "platform/RecordChannels.h"

using namespace platform;

zefdupl::zefdupl(QWidget* parent) : Form(QStringLiteral("zefdupl"), parent)
{
    setWindowTitle(QStringLiteral("Duplicazione schedario"));
    resizeTwips(7200, 4800);
    store::addHeadingBoxes(this, Text1);
    store::addConfirmCancel(this, 3600, 3960, [this](int i) { copi_Click(i); });
    store::addVersionLabel(this, 120, 4080);
}

void zefdupl::Form_Load()
{
    m_number = store::CurrentArchive::instance().number();
    store::bindToCurrentArchive(this, [this] { copi_Click(1); });
    centreOnScreen();
    LoadArchiveHeading();
    show();
    Text1[0]->setFocus();
}

// Both records stay in members because the request later carries them along unchanged, while name,
// notes and description are taken from the boxes.
void zefdupl::LoadArchiveHeading()
{
    const int n = store::ArchiveNumberValue(m_number);
    m_definition = getRecord<store::ArchiveDefinition>(store::DirectoryChannel, n);
    m_extension = getRecord<store::ArchiveDefinitionExt>(store::DirectoryExtChannel, n);
    const store::ArchiveHeading h = store::HeadingOf(m_definition, m_extension);
    Text1[0]->clear();  // the copy's name is always typed anew
    for (int j = 0; j < 4; ++j)
        Text1[j + 1]->setText(h.notes[j]);
    Text1[5]->setText(h.description);
}

void zefdupl::DuplicateArchive()
{
    store::DuplicateRequest request;
    request.sourceNumber = m_number;
    request.definition = m_definition;
    request.extension = m_extension;
    request.name = Text1[0]->text();
    for (int j = 0; j < 4; ++j)
        request.notes[j] = Text1[j + 1]->text();
    request.description = Text1[5]->text();

    // The block ends the hourglass before the switch may open a message box.
    store::DuplicateOutcome outcome;
    {
        WaitCursor hourglass;
        outcome = store::DuplicateArchive(request);
    }
    switch (outcome.result) {
    case store::DuplicateResult::Duplicated:
        return;
    case store::DuplicateResult::NoFreeSlot:
        msgBox(QStringLiteral("Impossibile duplicare lo schedario: tutti i 999 schedari disponibili sono già in "
                              "uso.\nEliminare uno schedario non più utilizzato e riprovare."),
               Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
        return;
    case store::DuplicateResult::Failed:
        // A message supplied with the outcome takes precedence; the text below, which names the
        // file, is for a failure without one.
        if (!outcome.message.isEmpty()) {
            msgBox(outcome.message, Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
            return;
        }
        // The two-argument arg() puts the number in both places of %1 and does not search the
        // inserted text again, so a percent sign in the path does no harm.
        msgBox(QStringLiteral("Errore durante la duplicazione dello schedario %1: impossibile copiare o scrivere "
                              "il file\n%2\n\nLa copia non è stata creata; lo schedario %1 resta in uso.")
                   .arg(m_number, QDir::toNativeSeparators(outcome.failedPath)),
               Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
        return;
    }
}

// The window closes after a failed duplication too, once its message has been dismissed. The
// unloading() test prevents a second unload when the binding set in Form_Load has already called
// this method with 1 during the duplication.
void zefdupl::copi_Click(int index)
{
    if (index == 0)
        DuplicateArchive();
    if (!unloading())  // a duplication that made the copy current has closed the window already
        unload();
}
