/*
 * Edits the name, note lines and description of one archive's directory entry. Form_Load fixes the
 * archive number, so loading and saving address the same records even if the current archive
 * changes, in which case the binding closes the window as a cancel. Confirming saves through
 * store::SaveArchiveHeading, then refreshes the labels of the current archive, and closes the
 * window only on success.
 */
#include "zefmodi.h"

#include <QDir>

#include "ArchiveHeading.h"
#include "ArchiveStore.h"
#include "CurrentArchive.h"
#include "FormParts.h"
#include "platform/Controls.h"
#include "platform/Messages.h"
#include "platform/RecordChannels.h"

using namespace platform;

zefmodi::zefmodi(QWidget* parent) : Form(QStringLiteral("zefmodi"), parent)
{
    setWindowTitle(QStringLiteral("Modifica intestazione schedario"));
    resizeTwips(7200, 4800);
    store::addHeadingBoxes(this, Text1);
    store::addConfirmCancel(this, 3600, 3960, [this](int i) { copi_Click(i); });
    store::addVersionLabel(this, 120, 4080);
}

void zefmodi::Form_Load()
{
    const store::CurrentArchive& current = store::CurrentArchive::instance();
    // The number is kept in two forms: m_archive selects the directory records, m_number goes into
    // the messages and labels.
    m_archive = current.numberValue();
    m_number = current.number();
    store::bindToCurrentArchive(this, [this] { copi_Click(1); });

    centreOnScreen();
    LoadArchiveHeading();
    show();
    Text1[0]->setFocus();
}

void zefmodi::LoadArchiveHeading()
{
    const auto def = getRecord<store::ArchiveDefinition>(store::DirectoryChannel, m_archive);
    const auto ext = getRecord<store::ArchiveDefinitionExt>(store::DirectoryExtChannel, m_archive);
    const store::ArchiveHeading h = store::HeadingOf(def, ext);
    Text1[0]->setText(h.name);
    for (int j = 0; j < 4; ++j)
        Text1[j + 1]->setText(h.notes[j]);
    Text1[5]->setText(h.description);
}

bool zefmodi::SaveArchiveHeading()
{
    WaitCursor hourglass;
    store::ArchiveHeading h;
    h.name = Text1[0]->text();
    for (int j = 0; j < 4; ++j)
        h.notes[j] = Text1[j + 1]->text();
    h.description = Text1[5]->text();
    QString failed, refusal;
    // There are two kinds of failure: a refusal brings its own text, while an empty refusal means
    // a write error in the file named by failed. Either way false keeps the window and its input.
    if (!store::SaveArchiveHeading(m_archive, h, &failed, &refusal)) {
        if (!refusal.isEmpty()) {
            msgBox(refusal, Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
            return false;
        }
        msgBox(QStringLiteral("Impossibile salvare l'intestazione dello schedario %1: errore di scrittura del "
                              "file\n%2")
                   .arg(m_number, QDir::toNativeSeparators(failed)),
               Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
        return false;
    }
    // The records are read again after the save, so the labels show the name and description as
    // stored rather than as typed.
    const auto def = getRecord<store::ArchiveDefinition>(store::DirectoryChannel, m_archive);
    const auto ext = getRecord<store::ArchiveDefinitionExt>(store::DirectoryExtChannel, m_archive);
    store::CurrentArchive::instance().SetArchiveLabels(m_number, def.Name.text(), ext.Description.text());
    return true;
}

// Index 0 saves first and stays open on failure; another index closes without saving, which is
// also the path taken when a different archive becomes current.
void zefmodi::copi_Click(int index)
{
    if (index == 0 && !SaveArchiveHeading())
        return;
    unload();
}
