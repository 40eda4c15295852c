#include "Dialogs.h"

#include <QApplication>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QQueue>
#include <QStringList>

namespace platform {
namespace {

Orientation g_orientation = Orientation::Portrait;
bool g_script = false;
QQueue<std::optional<Orientation>> g_printerAnswers;
QStringList g_shown;

}  // namespace

Orientation printerOrientation() { return g_orientation; }
void setPrinterOrientation(Orientation o) { g_orientation = o; }

std::optional<Orientation> printerSetupDialog(Orientation current)
{
    if (g_script) {
        g_shown << QStringLiteral("printer setup");
        return g_printerAnswers.isEmpty() ? std::nullopt : g_printerAnswers.dequeue();
    }
    QPrinter printer;
    const QString named = qEnvironmentVariable("BRIVOLA_PRINTER");
    if (!named.isEmpty())
        printer.setPrinterName(named);
    printer.setPageOrientation(current == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPageSetupDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Imposta stampante"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return printer.pageLayout().orientation() == QPageLayout::Landscape ? Orientation::Landscape
                                                                         : Orientation::Portrait;
}

namespace DialogScript {
void enable() { g_script = true; }
void disable()
{
    g_script = false;
    g_printerAnswers.clear();
    g_shown.clear();
}
bool enabled() { return g_script; }
void answerPrinterSetup(std::optional<Orientation> answer) { g_printerAnswers.enqueue(answer); }
QStringList take()
{
    QStringList s;
    s.swap(g_shown);
    return s;
}
}  // namespace DialogScript

}  // namespace platform
