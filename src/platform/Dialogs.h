#pragma once
// The common dialogs, one entry point each. Tests script their answers: a scripted dialog records that it
// was shown and hands back the queued answer (or is cancelled when none is queued).
#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

enum class Orientation { Portrait, Landscape };

// The orientation every later printout uses.
Orientation printerOrientation();
void setPrinterOrientation(Orientation o);

// The printer set-up dialog, opened on the given orientation. Confirmed: the orientation chosen.
// Cancelled: nothing.
std::optional<Orientation> printerSetupDialog(Orientation current);

// The file open dialog: starts on the initial file (or folder), shows the files the filter names
// ("Immagini (*.bmp *.jpg)"). Confirmed: the chosen file's local path. Cancelled: nothing.
std::optional<QString> fileOpenDialog(const QString& title, const QString& initial, const QString& filter);
// The colour dialog, opened on the given colour, with its title. Confirmed: the colour chosen. Cancelled:
// nothing.
std::optional<QColor> colourDialog(const QColor& initial,
                                   const QString& title = QStringLiteral("Seleziona il colore"));

// What the font dialog shows and gives back (screen and printer fonts, with effects).
struct FontChoice {
    QString name = QStringLiteral("Arial");
    double size = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor colour = Qt::black;
};
// The font dialog, opened on the given font, with its title; underline and strike-through are offered with
// `effects`. Sizes may have decimals ("10.5", "10,5"). A family the user leaves as it was comes back spelled
// as it came in, even when the system shows it under another name (a metric-compatible font for "Arial").
// Confirmed: the font chosen. Cancelled: nothing.
std::optional<FontChoice> fontDialog(const FontChoice& initial,
                                     const QString& title = QStringLiteral("Seleziona il tipo di carattere"),
                                     bool effects = false);

// Has the families that the program's files name ("Arial", "Times New Roman", "Courier New") drawn with the
// metric-compatible fonts installed with the program, where the system lacks them. Called once at start;
// the dialogs and the printer call it as well.
void useMetricCompatibleFonts();

namespace DialogScript {
void enable();
void disable();
bool enabled();
// The answer of the next printer set-up dialog (nothing = cancelled).
void answerPrinterSetup(std::optional<Orientation> answer);
// The answers of the next file, colour and font dialogs (nothing = cancelled).
void answerFileOpen(std::optional<QString> answer);
void answerColour(std::optional<QColor> answer);
void answerFont(std::optional<FontChoice> answer);
// The dialogs shown since the last take ("colour", "font", "printer setup" ...), and forgets them.
QStringList take();
// The titles of the file, colour and font dialogs shown since the last takeTitles, and forgets them.
QStringList takeTitles();
}  // namespace DialogScript

}  // namespace platform
