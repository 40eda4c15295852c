/*
 * Brings backed-up files into the data folder and then sees that the right archive is opened
 * again. run() picks a route by medium; the route calls an exchange function, giving it
 * closeWindowsOfTheData as a callback, and finish() turns the outcome into a message. A completed
 * restore sets m_restored, which reopenFiles() reads later to choose between the usual reopening
 * and one that works out the current archive anew.
 */
#include "zefarip.h"

#include <QDir>
#include <QRadioButton>

#include "Restore.h"
#include "agenda/AgendaWindows.h"
#include "ProductFiles.h"
#include "platform/Busy.h"
#include "platform/Paths.h"
#include "platform/WindowRegistry.h"
#include "store/CurrentArchive.h"

using namespace platform;

namespace {

const QString Title = QStringLiteral("Ripristino copie di backup");

exchange::MediaWindow::Texts texts()
{
    exchange::MediaWindow::Texts t;
    t.name = QStringLiteral("zefarip");
    t.title = Title;
    t.mediaFrame = QStringLiteral("Selezione supporto dal quale ripristinare gli archivi");
    t.options[0] = QStringLiteral("Ripristina da unità floppy A:");
    t.options[1] = QStringLiteral("Ripristina da PenDrive USB");
    t.options[2] = QStringLiteral("Ripristina da hard disk dalla cartella di backup interna del programma Brivola");
    t.options[3] = QStringLiteral("Ripristina da hard disk da una cartella personalizzata");
    t.options[4] = QStringLiteral("Ripristina da CD-ROM");
    t.options[5] = QStringLiteral("Ripristina da altra unità");
    t.sourceCaption = QStringLiteral("Ripristina da");
    t.action = QStringLiteral("Ripristina");
    // Options 0 and 2 have no picker caption, as their routes do not use a picked folder.
    t.pickerCaptions[1] = QStringLiteral("Selezione unità PenDrive USB");
    t.pickerCaptions[3] = QStringLiteral("Selezione cartella hard disk");
    t.pickerCaptions[4] = QStringLiteral("Selezione unità CD-ROM");
    t.pickerCaptions[5] = QStringLiteral("Selezione altra unità a disco");
    t.questionTitle = Title;
    return t;
}

// Right before the data folder changes: the agenda and every window of the archive close without writing.
void closeWindowsOfTheData()
{
    // Given to the restore functions as a callback instead of being called up front, so that a
    // restore which finds nothing need not close the user's windows.
    agenda::CloseAgenda();
    store::CurrentArchive::instance().replacingFiles();
}

}  // namespace

zefarip::zefarip(QWidget* parent) : MediaWindow(texts(), 6720, parent) {}

void zefarip::run()
{
    if (copia[0]->isChecked())
        RestoreFromDiskettes();
    else if (copia[2]->isChecked())
        RestoreFromInternalFolder();
    else
        RestoreFromFolder();
}

// `done` and `doneIcon` serve only a completed restore; the other results have their own texts and
// leave the switch by return, so the lines after it run for Restored.
void zefarip::finish(const exchange::RestoreOutcome& o, const QString& done, Icon doneIcon)
{
    using Result = exchange::RestoreOutcome::Result;
    const QString unchanged = QStringLiteral("\n\nI file della cartella dei dati non sono stati modificati.");
    // What the backup folder holds under a name of the program without being a plain file: never read.
    const QString passedOver =
        o.passedOver.isEmpty()
            ? QString()
            : QStringLiteral("\n\nNon sono stati letti %1 elementi della cartella di backup che non sono file "
                             "ordinari (collegamenti, dispositivi):\n%2")
                  .arg(o.passedOver.size())
                  .arg(exchange::NameList(o.passedOver));
    switch (o.result) {
    case Result::NothingFound:
        // The entries passed over are listed here too, since they may be the very reason why
        // nothing was found.
        msgBox(QStringLiteral("Nessun file da ripristinare") + passedOver, Buttons::Ok, Icon::Critical,
               QStringLiteral("Attenzione"));
        return;
    case Result::Cancelled:
        msgBox(QStringLiteral("Ripristino interrotto"), Buttons::Ok, Icon::Information, Title);
        return;
    case Result::Failed:
        // A failure comes either as a list of unread files or, with that list empty, as a single
        // reason in `failure`. The names are filled in after both numbers, so a file name
        // containing "%1" is not altered by a later arg.
        if (!o.failed.isEmpty())
            msgBox(QStringLiteral("Ripristino non eseguito: %1 file su %2 non sono stati letti.\n\n%3")
                           .arg(o.failed.size())
                           .arg(o.total)
                           .arg(exchange::NameList(o.failed)) +
                       passedOver + unchanged,
                   Buttons::Ok, Icon::Critical, Title);
        else
            msgBox(QStringLiteral("Ripristino non eseguito: %1.").arg(o.failure) + passedOver + unchanged, Buttons::Ok,
                   Icon::Critical, Title);
        return;
    case Result::Restored:
        break;
    }
    // Not cleared anywhere in this class: if a second restore from the same window fails, the data
    // folder has still changed since the window opened.
    m_restored = true;
    QString notes = passedOver;
    if (!o.skipped.isEmpty())
        notes += QStringLiteral("\n\nNon sono stati ripristinati %1 file dai nomi non validi:\n%2")
                     .arg(o.skipped.size())
                     .arg(exchange::NameList(o.skipped));
    // A note of either kind forces the Exclamation icon, so a restore that left something out does
    // not look like a plain success.
    msgBox(done + notes, Buttons::Ok, notes.isEmpty() ? doneIcon : Icon::Exclamation, Title);
}

void zefarip::RestoreFromFolder()
{
    const QString source = pickedFolder();
    // The files to be replaced would be their own source.
    if (exchange::SameFolder(source, Paths::dataFolder())) {
        msgBox(QStringLiteral("Non si può ripristinare dalla cartella dei dati del programma: scegliere la cartella "
                              "che contiene le copie di backup."),
               Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
        return;
    }
    // Lives to the end of the method and so covers the message in finish() too, unlike Busy, which
    // ends with the inner block.
    Running running(this);
    exchange::RestoreOutcome outcome;
    {
        Busy busy;
        List1->clear();
        addLine(QStringLiteral("Verifica files da copiare"));
        // `outcome` outlives this block, while the progress callback uses `busy` by reference and
        // must not run after it.
        outcome = exchange::RestoreFromFolder(
            source, true,
            [&](const QString& name) {
                addLine(QStringLiteral("Copio il file ") + name);
                busy.progress();
            },
            closeWindowsOfTheData);
    }
    finish(outcome, QStringLiteral("Copia terminata"), Icon::Exclamation);
}

void zefarip::RestoreFromInternalFolder()
{
    Running running(this);
    exchange::RestoreOutcome outcome;
    {
        Busy busy;
        const QString folder = Paths::dataFile(exchange::InternalBackupFolderName);
        // Creates the folder when no internal backup has been made yet; existing copies are
        // untouched.
        QDir().mkpath(folder);
        List1->clear();
        addLine(QStringLiteral("Verifica files da ripristinare"));
        outcome = exchange::RestoreFromFolder(
            folder, false,
            [&](const QString& name) {
                addLine(QStringLiteral("Copio il file ") + name);
                busy.progress();
            },
            closeWindowsOfTheData);
    }
    finish(outcome, QStringLiteral("Ripristino terminato"), Icon::Information);
}

void zefarip::RestoreFromDiskettes()
{
    Running running(this);
    exchange::RestoreOutcome outcome;
    {
        Busy busy;
        List1->clear();
        outcome = exchange::RestoreFromDiskettes(
            [&](const QString& name) {
                addLine(QStringLiteral("Copio il file ") + name);
                busy.progress();
            },
            closeWindowsOfTheData);
    }
    finish(outcome, QStringLiteral("Ripristino terminato"), Icon::Information);
}

void zefarip::reopenFiles()
{
    // Without a completed restore the files are those the window started from, and the base class
    // can reopen them. After one, the work goes to ReopenAfterRestore, and if that returns false
    // the zefcrea window is shown.
    if (!m_restored) {
        MediaWindow::reopenFiles();
        return;
    }
    // The directory may have changed with the restore: it decides which archive is current now.
    if (!exchange::ReopenAfterRestore())
        WindowRegistry::show(QStringLiteral("zefcrea"));
}
