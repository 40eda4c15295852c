/*
 * Copies the program's files to the medium chosen in the window and tells the user how it went.
 * run() picks one of three routes; each collects the file names, passes them to an exchange
 * function that copies them, and gives the outcome to finish(). The medium buttons, the list and
 * the picked folder come from the base window, to which this class adds the choice between all
 * archives and the current one. Each route holds Running to its end but Busy only around the copy,
 * so the closing message appears after Busy has ended.
 */
#include "zefabak.h"

#include <QDir>
#include <QGroupBox>
#include <QRadioButton>

#include "BackupCopies.h"
#include "ProductFiles.h"
#include "platform/Busy.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "store/CurrentArchive.h"

using namespace platform;

namespace {

const QString Title = QStringLiteral("Copie di backup");

// A free function because the constructor needs its result for the base class, before the window
// itself exists. The indexes of `options` have to follow those of copia[], which run() tests.
exchange::MediaWindow::Texts texts()
{
    exchange::MediaWindow::Texts t;
    t.name = QStringLiteral("zefabak");
    t.title = Title;
    t.mediaFrame = QStringLiteral("Selezione supporto sul quale copiare gli archivi");
    t.options[0] = QStringLiteral("Copia su unità floppy A:");
    t.options[1] = QStringLiteral("Copia su PenDrive USB");
    t.options[2] = QStringLiteral("Copia su hard disk nella cartella di backup interna del programma Brivola");
    t.options[3] = QStringLiteral("Copia su hard disk in una cartella personalizzata");
    t.options[4] = QStringLiteral("Copia su masterizzatore (utilizzabile solo se sono stati installati gli appositi drivers)");
    t.options[5] = QStringLiteral("Copia su altra unità");
    t.sourceCaption = QStringLiteral("Destinazione copia");
    t.action = QStringLiteral("Copia");
    // Captions 0 and 2 are left unset: the routes run() takes for those options do not use a
    // picked folder.
    t.pickerCaptions[1] = QStringLiteral("Selezione unità PenDrive USB");
    t.pickerCaptions[3] = QStringLiteral("Selezione cartella hard disk");
    t.pickerCaptions[4] = QStringLiteral("Selezione unità masterizzatore");
    t.pickerCaptions[5] = QStringLiteral("Selezione altra unità a disco");
    t.questionTitle = Title;
    return t;
}

}  // namespace

zefabak::zefabak(QWidget* parent) : MediaWindow(texts(), 7740, parent)
{
    auto* frame = new QGroupBox(QStringLiteral("Selezione archivi da copiare"), this);
    placeTwips(frame, 120, 2400, 9360, 900);
    static const char* const captions[2] = {"Tutti gli schedari memorizzati", "Solo lo schedario selezionato"};
    for (int i = 0; i < 2; ++i) {
        // Radio buttons with the same parent exclude one another, so sharing `frame` makes these
        // two a group of their own, apart from buttons under another parent.
        selcop[i] = new QRadioButton(QString::fromUtf8(captions[i]), frame);
        selcop[i]->setObjectName(arrayName(QStringLiteral("selcop"), i));
        placeTwips(selcop[i], 240, 300 + 300 * i, 9000, 270);
    }
}

void zefabak::Form_Load()
{
    selcop[0]->setChecked(true);
    MediaWindow::Form_Load();
}

void zefabak::run()
{
    // Options 1, 3, 4 and 5 share the last route: for the copy they are all just a picked folder.
    if (copia[0]->isChecked())
        BackupToDiskettes();
    else if (copia[2]->isChecked())
        BackupToInternalFolder();
    else
        BackupToFolder();
}

QStringList zefabak::CollectBackupFiles(bool allFiles, bool select)
{
    addLine(QStringLiteral("Verifica files da copiare"), select);
    // `allFiles` overrules the radio buttons. The internal backup passes true and so takes all
    // archives even when "Solo lo schedario selezionato" is checked; the other two routes pass
    // false.
    const bool all = allFiles || selcop[0]->isChecked();
    return exchange::CollectBackupFiles(Paths::dataFolder(), all ? exchange::FileSelection::All : exchange::FileSelection::OneArchive,
                                        store::CurrentArchive::instance().number());
}

void zefabak::finish(const exchange::BackupOutcome& o)
{
    // The first condition that holds decides the message: cancelled, then a failure of the whole
    // copy, then single files that failed. A cancelled copy with failed files therefore reports
    // just the interruption.
    if (o.cancelled) {
        msgBox(QStringLiteral("Copia interrotta"), Buttons::Ok, Icon::Exclamation, Title);
        return;
    }
    if (!o.failure.isEmpty()) {
        msgBox(QStringLiteral("Copia interrotta: %1.").arg(o.failure), Buttons::Ok, Icon::Critical, Title);
        return;
    }
    if (!o.failed.isEmpty()) {
        msgBox(exchange::FailedFilesText(QStringLiteral("Copia non riuscita"), int(o.failed.size()), o.total, o.failed) +
                   (o.unchanged ? QStringLiteral("\n\nLa copia non è stata fatta: i file della cartella di destinazione "
                                                 "non sono stati modificati.")
                                : QString()),
               Buttons::Ok, Icon::Critical, Title);
        return;
    }
    msgBox(QStringLiteral("Copia terminata"), Buttons::Ok, Icon::Exclamation, Title);
}

void zefabak::BackupToFolder()
{
    const QString destination = pickedFolder();
    // Tested before Running and Busy start, since with this folder each file would be its own
    // source and target.
    if (exchange::SameFolder(destination, Paths::dataFolder())) {
        msgBox(QStringLiteral("La cartella dei dati del programma non può ricevere le copie di backup: scegliere "
                              "un'altra cartella."),
               Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
        return;
    }
    Running running(this);
    // Declared outside the inner block because finish() needs it after Busy has been destroyed.
    exchange::BackupOutcome end;
    {
        Busy busy;
        const QStringList names = CollectBackupFiles(false, false);
        // Drops the line CollectBackupFiles has added, so the list then shows just the files
        // copied.
        List1->clear();
        // The callback holds `busy` by reference, so it is valid only while this call runs.
        end = exchange::BackupToFolder(names, Paths::dataFolder(), destination, [&](const QString& name) {
            addLine(QStringLiteral("Copio il file ") + name);
            busy.progress();
        });
    }
    finish(end);
}

void zefabak::BackupToInternalFolder()
{
    Running running(this);
    exchange::BackupOutcome end;
    {
        Busy busy;
        const QString folder = Paths::dataFile(exchange::InternalBackupFolderName);
        // Makes the folder for a first backup; one that exists keeps its contents.
        QDir().mkpath(folder);
        const QStringList names = CollectBackupFiles(true, true);
        List1->clear();
        end = exchange::BackupToFolder(names, Paths::dataFolder(), folder, [&](const QString& name) {
            addLine(QStringLiteral("Copio il file ") + name);
            busy.progress();
        });
    }
    finish(end);
}

void zefabak::BackupToDiskettes()
{
    Running running(this);
    exchange::BackupOutcome end;
    {
        Busy busy;
        const QStringList names = CollectBackupFiles(false, true);
        List1->clear();
        end = exchange::BackupToDiskettes(names, Paths::dataFolder(), [&](const QString& name) {
            addLine(QStringLiteral("Copio il file ") + name);
            busy.progress();
        });
    }
    finish(end);
}
