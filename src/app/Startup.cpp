#include "Startup.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "agenda/AgendaWindows.h"
#include "cards/CardsWindows.h"
#include "exchange/ExchangeWindows.h"
#include "exchange/Restore.h"
#include "labels/LabelsWindows.h"
#include "mailing/MailingWindows.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/WindowRegistry.h"
#include "printforms/PrintFormsWindows.h"
#include "reports/zefelen.h"
#include "shell/BackgroundPictures.h"
#include "shell/ShellWindows.h"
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
    // What a restore killed midway left beside the data folder.
    exchange::RemoveStaleStagings();

    registerAllWindows();
    platform::WindowRegistry::show(QStringLiteral("kartix"));
    return true;
}

}  // namespace app
