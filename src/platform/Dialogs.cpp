#include "Dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QQueue>
#include <QStringList>

namespace platform {
namespace {

Orientation g_orientation = Orientation::Portrait;
bool g_script = false;
QQueue<std::optional<Orientation>> g_printerAnswers;
QQueue<std::optional<QString>> g_fileOpenAnswers;
QQueue<std::optional<QString>> g_fileSaveAnswers;
QQueue<std::optional<QString>> g_folderAnswers;
QQueue<std::optional<QColor>> g_colourAnswers;
QQueue<std::optional<FontChoice>> g_fontAnswers;
QStringList g_shown;

template <typename T>
std::optional<T> scripted(const char* name, QQueue<std::optional<T>>& answers)
{
    g_shown << QLatin1String(name);
    return answers.isEmpty() ? std::nullopt : answers.dequeue();
}

std::optional<QString> chosen(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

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

std::optional<QString> fileOpenDialog(const QString& title, const QString& initial, const QString& filter)
{
    if (g_script)
        return scripted("file open", g_fileOpenAnswers);
    return chosen(QFileDialog::getOpenFileName(QApplication::activeWindow(), title, initial, filter));
}

std::optional<QString> fileSaveDialog(const QString& title, const QString& initial, const QString& filter)
{
    if (g_script)
        return scripted("file save", g_fileSaveAnswers);
    return chosen(QFileDialog::getSaveFileName(QApplication::activeWindow(), title, initial, filter));
}

std::optional<QString> folderDialog(const QString& title, const QString& initial)
{
    if (g_script)
        return scripted("folder", g_folderAnswers);
    return chosen(QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, initial));
}

std::optional<QColor> colourDialog(const QColor& initial, const QString& title)
{
    if (g_script)
        return scripted("colour", g_colourAnswers);
    const QColor c = QColorDialog::getColor(initial, QApplication::activeWindow(), title);
    if (!c.isValid())
        return std::nullopt;
    return c;
}

std::optional<FontChoice> fontDialog(const FontChoice& initial, const QString& title)
{
    if (g_script)
        return scripted("font", g_fontAnswers);
    QFont f(initial.name);
    f.setPointSizeF(initial.size > 0 ? initial.size : 10);
    f.setBold(initial.bold);
    f.setItalic(initial.italic);
    f.setUnderline(initial.underline);
    f.setStrikeOut(initial.strikeOut);
    bool ok = false;
    const QFont picked = QFontDialog::getFont(&ok, f, QApplication::activeWindow(), title);
    if (!ok)
        return std::nullopt;
    FontChoice out = initial;
    out.name = picked.family();
    out.size = picked.pointSizeF();
    out.bold = picked.bold();
    out.italic = picked.italic();
    out.underline = picked.underline();
    out.strikeOut = picked.strikeOut();
    return out;
}

namespace DialogScript {
void enable() { g_script = true; }
void disable()
{
    g_script = false;
    g_printerAnswers.clear();
    g_fileOpenAnswers.clear();
    g_fileSaveAnswers.clear();
    g_folderAnswers.clear();
    g_colourAnswers.clear();
    g_fontAnswers.clear();
    g_shown.clear();
}
bool enabled() { return g_script; }
void answerPrinterSetup(std::optional<Orientation> answer) { g_printerAnswers.enqueue(answer); }
void answerFileOpen(std::optional<QString> answer) { g_fileOpenAnswers.enqueue(answer); }
void answerFileSave(std::optional<QString> answer) { g_fileSaveAnswers.enqueue(answer); }
void answerFolder(std::optional<QString> answer) { g_folderAnswers.enqueue(answer); }
void answerColour(std::optional<QColor> answer) { g_colourAnswers.enqueue(answer); }
void answerFont(std::optional<FontChoice> answer) { g_fontAnswers.enqueue(answer); }
QStringList take()
{
    QStringList s;
    s.swap(g_shown);
    return s;
}
}  // namespace DialogScript

}  // namespace platform
