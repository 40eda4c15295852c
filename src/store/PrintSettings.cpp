/*
 * Fills the settings shared by the printing windows from four files in the data folder, and writes
 * the general settings record back. PRINT::caricaparametri runs the four loaders in turn and then
 * hands the PDF folder to the printer. Three loaders read text through a SettingsLineReader, and
 * in two of them its failure mark decides whether built-in defaults replace what was read. The
 * fourth reads one binary record, or stores a default one when the file is missing or too short.
 */
#include "PrintSettings.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <optional>

#include "Globals.h"
#include "SettingsLineReader.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/Printer.h"
#include "platform/RecordChannels.h"
#include "platform/TextFile.h"

using platform::Val;

namespace store {

int FontSizeInRange(double size, int fallback)
{
    // Written as !(size > 0) so that NaN takes the fallback too, and capped before the conversion
    // so that a huge value never reaches int. With fallback 9, -3 gives 9, 500 gives 144 and 10.5
    // rounds to the even 10.
    if (!(size > 0))
        return fallback;
    return int(platform::roundHalfEven(std::min(size, double(MaxFontSize))));
}

QString GeneralSettingsRecord::pdfFolder() const
{
    QString s = PdfFolder.text();
    // trimmed() does not strip NUL characters, so a folder field padded with them would not count
    // as empty without this step.
    s.replace(QChar(0), QLatin1Char(' '));
    return s.trimmed();
}

}  // namespace store

namespace {

using namespace store;

std::optional<QStringList> readDataFile(const QString& name)
{
    return platform::TextFile::readLines(platform::Paths::dataFile(name));
}

void loadUserHeading()
{
    SettingsLineReader in(readDataFile(QStringLiteral("brvsch.int")));
    // A line the file lacks leaves its heading line as it was before the load.
    for (int k = 1; k <= 16; ++k)
        if (const auto l = in.line())
            UserHeaderLines[k] = *l;
}

void loadCurrencySettings()
{
    SettingsLineReader in(readDataFile(QStringLiteral("brivola.eur")));
    for (int k = 1; k <= 10; ++k)
        if (const auto l = in.line())
            ProgramParameters[k] = *l;
    ProgramParameters[1] = QStringLiteral("1");
    // One missing line drops all ten values, also those that were read.
    if (in.failed()) {
        for (int k = 1; k <= 10; ++k)
            ProgramParameters[k].clear();
        ProgramParameters[1] = QStringLiteral("1");
        ProgramParameters[2] = QStringLiteral("1936.27");
    }
}

int whole(double v) { return platform::toInteger(v); }

void loadListingStyle()
{
    SettingsLineReader in(readDataFile(QStringLiteral("brivola.tbl")));
    PrintLayoutEntry& page = PrintLayoutTable[0];

    // In the order of the file. The fifth number must end its line: after a comma, the first
    // line() below would take the rest of that row as the spacing.
    int* const marginFields[5] = {&page.MarginLeft, &page.MarginRight, &page.MarginTop, &page.MarginBottom,
                                  &page.FrameType};
    for (int* target : marginFields)
        if (const auto v = in.number())
            *target = whole(*v);
    if (in.failed()) {
        page.MarginLeft = 30;
        page.MarginRight = 950;
        page.MarginTop = 30;
        page.MarginBottom = 950;
        page.FrameType = 2;
    }
    // A hand-edited or damaged file: the edges stay on the sheet and in their order.
    for (int* edge : {&page.MarginLeft, &page.MarginRight, &page.MarginTop, &page.MarginBottom})
        *edge = std::clamp(*edge, 0, 1000);
    // Only the pair that is out of order goes back to its defaults: left 600 and right 400 become
    // 30 and 950, while top and bottom stay.
    if (page.MarginLeft >= page.MarginRight) {
        page.MarginLeft = 30;
        page.MarginRight = 950;
    }
    if (page.MarginTop >= page.MarginBottom) {
        page.MarginTop = 30;
        page.MarginBottom = 950;
    }

    // Bad margins must not count against the sections: the mark is cleared, while the reading
    // position stays.
    in.clearError();
    double spacing = 0;
    for (int s = 0; s <= 5; ++s) {
        PrintLayoutEntry& e = PrintLayoutTable[s];
        // The first line of a section is read for all six to keep the position right, but only
        // section 0's is used.
        if (const auto l = in.line(); l && s == 0)
            spacing = Val(*l);
        if (const auto l = in.line())
            e.FontName = l->left(30).leftJustified(30, QLatin1Char(' '));
        if (const auto l = in.line())
            e.FontSize = FontSizeInRange(Val(*l), s == 1 ? 14 : 9);
        if (const auto l = in.line())
            e.FontBold = whole(Val(*l));
        if (const auto l = in.line())
            e.FontItalic = whole(Val(*l));
        if (const auto l = in.line())
            e.FontColour = std::isfinite(Val(*l)) ? Val(*l) : 0;
    }
    // The file ended early: sections 1 to 5 all take the defaults, even those read whole, while
    // element 0 keeps the font values it got.
    if (in.failed()) {
        for (int s = 1; s <= 5; ++s) {
            PrintLayoutEntry& e = PrintLayoutTable[s];
            e.FontName = QStringLiteral("Arial").leftJustified(30, QLatin1Char(' '));
            e.FontSize = 9;
            e.FontBold = 0;
            e.FontItalic = 0;
            e.FontColour = 0;
        }
        spacing = 4;
        PrintLayoutTable[1].FontSize = 14;
    }

    // Five page numbers and six sections of six lines make 41 values, so the count goes on at 42;
    // only the 47th is kept as the colour.
    std::optional<QString> shading;
    for (int k = 42; k <= 47; ++k)
        shading = in.line();
    page.ShadingColour = in.failed() || !shading || !std::isfinite(Val(*shading)) ? NoShading : Val(*shading);
    // The spacing choices run from 1 to 20 (rows of 165 to 640 twips); the style editor writes 0 when none
    // is chosen (rows of 140 twips).
    spacing = std::isfinite(spacing) ? std::clamp(spacing, 0.0, 20.0) : 4.0;
    // Spacing 4 gives 240 twips; 2.5 gives 202.5, rounded to the even 202.
    page.RowHeight = int(platform::roundHalfEven(140 + 25 * spacing));
}

void makePdfFolder() { QDir().mkpath(platform::Paths::resolve(DefaultPdfFolder)); }

// The general settings stored: a failure is said once in a run (every window's opening loads the settings).
void storeGeneralSettings()
{
    static bool said = false;
    // The save comes first in the test, so it is tried on each call even after a failure was
    // reported.
    if (PRINT::salvagenerali() || said)
        return;
    said = true;
    platform::TextFile::reportSaveFailure(platform::Paths::dataFile(QStringLiteral("brivola.gnr")));
}

void loadGeneralSettings()
{
    const QString path = platform::Paths::dataFile(QStringLiteral("brivola.gnr"));
    // A file without its whole record (cut short by a full disk or another program) holds no settings: the
    // defaults are written in its place, as when it is missing.
    if (QFileInfo(path).isFile() && QFileInfo(path).size() >= qint64(sizeof(GeneralSettingsRecord))) {
        constexpr int channel = 99;
        if (platform::RecordChannels::open(channel, path, int(sizeof(GeneralSettingsRecord)))) {
            GeneralSettings = platform::getRecord<GeneralSettingsRecord>(channel, 1);
            platform::RecordChannels::close(channel);
        }
        if (GeneralSettings.pdfFolder().isEmpty()) {
            makePdfFolder();
            GeneralSettings.PdfFolder.set(DefaultPdfFolder);
            storeGeneralSettings();
        }
        return;
    }
    static const double colours[14] = {0,     8454143, 16777215, 0,   65535,    0,       65535,
                                       0, 16711680, 255,      16711680, 255, 8421376, 16711680};
    makePdfFolder();
    GeneralSettings.PdfFolder.set(DefaultPdfFolder);
    for (auto& o : GeneralSettings.Options)
        o = 0;
    for (int i = 0; i < 14; ++i)
        GeneralSettings.Colours[i] = colours[i];
    storeGeneralSettings();
}

}  // namespace

namespace PRINT {

void caricaparametri()
{
    loadUserHeading();
    loadCurrencySettings();
    loadListingStyle();
    loadGeneralSettings();
    platform::Printer::setPdfFolder(platform::Paths::resolve(GeneralSettings.pdfFolder()));
}

bool salvagenerali()
{
    // Written whole under a temporary name and renamed: a full disk leaves the file as it was, never cut short.
    const QByteArray bytes(reinterpret_cast<const char*>(&GeneralSettings), sizeof GeneralSettings);
    return platform::TextFile::writeBytes(platform::Paths::dataFile(QStringLiteral("brivola.gnr")), bytes);
}

}  // namespace PRINT
