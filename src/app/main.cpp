#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "cards/CardsWindows.h"
#include "labels/LabelsWindows.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/WindowRegistry.h"
#include "printforms/PrintFormsWindows.h"
#include "reports/zefelen.h"
#include "shell/ShellWindows.h"
#include "store/StoreWindows.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brivola"));
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));

    QTranslator qtItalian;
    if (qtItalian.load(QLocale(QLocale::Italian), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtItalian);

    if (!platform::Paths::install()) {
        platform::msgBox(QStringLiteral("Impossibile creare la cartella dei dati\n%1").arg(platform::Paths::dataFolder()),
                         platform::Buttons::Ok, platform::Icon::Critical, QStringLiteral("Attenzione"));
        return 1;
    }

    store::registerWindows();
    cards::registerWindows();
    printforms::registerWindows();
    reports::registerWindows();
    labels::registerWindows();
    shell::registerWindows();
    platform::WindowRegistry::show(QStringLiteral("kartix"));
    return QApplication::exec();
}
