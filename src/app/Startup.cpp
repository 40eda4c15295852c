#include "Startup.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "agenda/AgendaWindows.h"
#include "cards/CardsWindows.h"
#include "exchange/ExchangeWindows.h"
#include "exchange/ProductFiles.h"
#include "exchange/Restore.h"
#include "exchange/RestoreSwap.h"
#include "labels/LabelsWindows.h"
#include "mailing/MailingWindows.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Journal.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/WholeFile.h"
#include "platform/WindowRegistry.h"
#include "printforms/PrintFormsWindows.h"
#include "reports/zefelen.h"
#include "shell/BackgroundPictures.h"
#include "shell/ShellWindows.h"
#include "store/StoreJournals.h"
#include "store/StoreWindows.h"

namespace app {

void registerAllWindows()
{
    store::registerWindows();
    cards::registerWindows();
    printforms::registerWindows();
    reports::registerWindows();
    mailing::registerWindows();
    labels::registerWindows();
    agenda::registerWindows();
    exchange::registerWindows();
    shell::registerWindows();
}

QList<platform::RecoveryNotice> recoverInterruptedWork()
{
    // The changes of several files that a copy stopped midway left, finished or undone from their journals;
    // then what a restore stopped midway left beside the data folder.
    QList<platform::RecoveryNotice> notices = store::RecoverStoreChanges();
    notices += platform::JournalFolder::recoverDead();
    notices += exchange::LeftAsideNotices();
    exchange::RemoveStaleStagings();
    // The temporary files of whole files written by copies that stopped before renaming them.
    for (const QString& folder : {platform::Paths::dataFolder(), platform::Paths::programFolder(),
                                  platform::Paths::dataFile(exchange::InternalBackupFolderName)})
        platform::WholeFile::removeLeftovers(folder);
    return notices;
}

bool start()
{
    QApplication::setApplicationName(QStringLiteral("Brivola"));
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    platform::useMetricCompatibleFonts();
    platform::useProgramFont();

    static QTranslator qtItalian;
    if (qtItalian.load(QLocale(QLocale::Italian), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtItalian);

    if (!platform::Paths::install()) {
        platform::msgBox(QStringLiteral("Impossibile creare la cartella dei dati\n%1").arg(platform::Paths::dataFolder()),
                         platform::Buttons::Ok, platform::Icon::Critical, QStringLiteral("Attenzione"));
        return false;
    }
    // The built-in files the first start installs; a picture that cannot be written is only missing from the
    // background choice, which then shows the colour, and a missing help document is said so when asked for.
    shell::installBuiltInFiles();
    registerAllWindows();
    platform::JournalFolder::tell(recoverInterruptedWork());
    platform::WindowRegistry::show(QStringLiteral("kartix"));
    return true;
}

}  // namespace app
