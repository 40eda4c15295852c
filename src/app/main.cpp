/*
 * Runs the start-up, then Qt's event loop.
 */
#include <QApplication>

#include "Startup.h"

int main(int argc, char* argv[])
{
    // Must exist before any widget, even start()'s failure box.
    QApplication app(argc, argv);
    if (!app::start())
        return 1;
    return QApplication::exec();
}
