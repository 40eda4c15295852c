/*
 * Sets up one process for many fuzz inputs and gives the targets their file, window and printer
 * helpers. The application and its drive are built once and stay until exit, so files, windows and
 * printer choice carry over from one input to the next unless a target resets them. Setup has to
 * run before any other helper here.
 */
#include "FuzzSupport.h"

#include <QApplication>
#include <QFile>

#include <memory>

#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/WindowRegistry.h"
#include "platform/Printer.h"
#include "store/StoreFixtures.h"
#include "support/TestSupport.h"

namespace fuzzing {

void start(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to the count, so it needs storage that lasts as long as the
    // application.
    static int count = *argc;
    static QApplication app(count, *argv);
    static testing::TestDrive drive;
    // Qt's warnings about the damaged input would bury the fuzzer's own report.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(text));
            std::abort();
        }
    });
}

void startOnArchive(int* argc, char*** argv, void (*registerWindows)())
{
    start(argc, argv);
    if (registerWindows)
        registerWindows();
    testing::makeDirectory({1}, 1);
    testing::makeCurrent(1);
}

QString dataFile(const QString& name) { return platform::Paths::dataFile(name); }
QString programFile(const QString& name) { return platform::Paths::programFile(name); }

void writeFile(const QString& path, QByteArrayView bytes)
{
    QFile f(path);
    // A short write also ends the run, since the target would otherwise test other bytes than its
    // input.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes.data(), bytes.size()) != bytes.size())
        fail("the fuzz target cannot write its input file");
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void forgetOutput()
{
    platform::MessageScript::take();
    platform::PrintRecording::take();
}

void openAndClose(const QString& window)
{
    if (!platform::WindowRegistry::show(window))
        fail("no such window");
    QCoreApplication::processEvents();
    platform::WindowRegistry::closeAll();
    // processEvents leaves deferred deletions pending outside an event loop, so closed windows
    // would pile up across inputs without this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void printToPdf(bool pdf)
{
    if (!pdf) {
        platform::PrintRecording::install();
        return;
    }
    // Being static, the path can be used by the captureless lambda after this function returns.
    static const QString path = platform::Paths::currentDrive() + QStringLiteral("/stampa.pdf");
    platform::Printer::setBackendFactory([] { return platform::makePdfBackend(path); });
}

}  // namespace fuzzing
