/*
 * Draws one page on the program's single printer: PrintItemPage sets the base scale and font, has
 * PrintCustomForm draw the form when there is one, prints the placed items over it and ends the
 * document. For the form's pictures PrintCustomForm calls PrintBitmap, which takes its pixels from
 * FormPicture. They share the printer's scale, font and line width, so the order of calls matters:
 * pictures are plotted in twips, everything else in millimetres.
 */
#include "PageRenderer.h"

#include <QDir>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "platform/Messages.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/Pictures.h"
#include "platform/Printer.h"
#include "platform/Strings.h"

using platform::Printer;
using platform::ScaleMode;

namespace printforms {
namespace {

// Font sizes a printer can take, whatever a file says.
constexpr double MinFontSize = 1;
constexpr double MaxFontSize = 1638;
constexpr double MaxColour = 16777215;

double fontSize(double size)
{
    // NaN is caught first, because it compares false with both limits and clamp would hand it
    // back. Otherwise 0 becomes 1, 9 stays 9 and 5000 becomes 1638.
    if (std::isnan(size))
        return 9;
    return std::clamp(size, MinFontSize, MaxFontSize);
}

qint64 colourOf(double value)
{
    if (std::isnan(value))
        return 0;
    // Clamping before the rounding keeps the result a 24-bit colour: -5 gives 0 and 20000000 gives
    // 16777215.
    return qint64(platform::roundHalfEven(std::clamp(value, 0.0, MaxColour)));
}

void printText(Printer& p, double x, double y, const QString& text)
{
    p.CurrentX = x;
    p.CurrentY = y;
    p.Print(text);
}

}  // namespace

QImage FormPicture(const QString& storedPath, platform::PictureFault* fault)
{
    QImage image = platform::readPicture(platform::Paths::localPath(storedPath), fault);
    if (image.isNull())
        return {};
    // The loops below read each pixel as a 32-bit QRgb, so other formats are converted first.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const QRgb grey = qRgb(192, 192, 192);
    const bool opaque = image.format() == QImage::Format_RGB32;
    // First look: is there light grey to leave out, and anything else to print?
    bool anyGrey = false;
    bool visible = false;
    for (int y = 0; y < image.height() && !(anyGrey && visible); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // qRgb gives grey an alpha of 255, so an RGB32 pixel gets the same top byte before the
            // comparison.
            const QRgb c = opaque ? line[x] | 0xFF000000u : line[x];
            if (c == grey)
                anyGrey = true;
            else if (qAlpha(c) != 0)
                visible = true;
        }
    }
    if (!visible)
        return {};  // nothing of it would show
    if (anyGrey) {
        // A picture without light grey goes to the printer as it is, without a mask.
        image.convertTo(QImage::Format_ARGB32);
        // The conversion gave former RGB32 pixels alpha 255, so they compare equal to grey
        // directly; 0 is a fully transparent pixel.
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (line[x] == grey)
                    line[x] = 0;
        }
    }
    return image;
}

platform::PictureFault PrintBitmap(int x1, int y1, const QString& path, FormCopy copy, PictureView* view)
{
    // Leaving here keeps the scale and line width as they were, while a picture that fails to load
    // still passes through the settings at the end.
    if (x1 <= 0 || y1 <= 0 || platform::trimBlanks(path).isEmpty())
        return platform::PictureFault::None;
    Printer& p = Printer::instance();
    // The sizes below are in twips; for the layout window PrintCustomForm has already switched the
    // scale.
    if (copy == FormCopy::CardWindow)
        p.setScaleMode(ScaleMode::Twips);
    platform::PictureFault fault = platform::PictureFault::None;
    const QImage picture = FormPicture(path, &fault);
    if (!picture.isNull()) {
        if (view)
            view->showPicture(picture);
        // At x1 = 10 the left edge is at 566.868 twips, and a picture 200 pixels wide takes 3000
        // twips.
        p.PaintPicture(picture, x1 * FormTwipsPerMillimetre, y1 * FormTwipsPerMillimetre,
                       double(picture.width()) * PicturePixelTwips, double(picture.height()) * PicturePixelTwips);
        if (view)
            view->hidePicture();
    }
    if (copy == FormCopy::CardWindow) {
        p.DrawWidth = 2;
        p.setScaleMode(ScaleMode::Millimetres);
    } else {
        p.DrawWidth = 1;
        p.setScaleMode(ScaleMode::Twips);
    }
    return fault;
}

void PrintCustomForm(ElementTable& form, FormCopy copy, PictureView* view)
{
    Printer& p = Printer::instance();
    if (copy == FormCopy::CardWindow)
        p.DrawWidth = 2;
    else
        p.setScaleMode(ScaleMode::Twips);
    // The count is held to the table's limit before it serves as an index; a negative one draws
    // nothing.
    const int count = std::clamp<int>(form.count, 0, ElementTable::MaxElements);
    auto slot = [&form](int i) -> LayoutElement& { return form.elements[size_t(i)]; };

    // A picture used in several slots is named once in the message.
    QStringList tooLarge;
    for (int i = 1; i <= count; ++i)
        if (slot(i).kind == LayoutElement::Picture
            && PrintBitmap(slot(i).X1, slot(i).Y1, slot(i).text, copy, view) == platform::PictureFault::TooLarge) {
            const QString name = QDir::toNativeSeparators(platform::trimBlanks(slot(i).text));
            if (!tooLarge.contains(name))
                tooLarge.append(name);
        }
    // Said once for the page, whatever the number of its pictures; the rest of the page prints.
    if (!tooLarge.isEmpty())
        platform::msgBox(QStringLiteral("Impossibile caricare %1:\n%2\n%3 troppo grande per essere stampata: "
                                        "la stampa prosegue senza.")
                             .arg(tooLarge.size() == 1 ? QStringLiteral("l'immagine") : QStringLiteral("le immagini"),
                                  tooLarge.join(u'\n'),
                                  tooLarge.size() == 1 ? QStringLiteral("L'immagine è") : QStringLiteral("Ogni immagine è")),
                         platform::Buttons::Ok, platform::Icon::Exclamation, QStringLiteral("Attenzione"));
    // The remaining layers give their coordinates in millimetres; the card window's copy is back
    // in that scale already.
    if (copy == FormCopy::LayoutWindow)
        p.setScaleMode(ScaleMode::Millimetres);

    for (int i = 1; i <= count; ++i) {
        LayoutElement& e = slot(i);
        e.X1 = std::max(e.X1, 0);
        e.Y1 = std::max(e.Y1, 0);
        e.X2 = std::min(e.X2, SheetWidthMm);
        e.Y2 = std::min(e.Y2, SheetHeightMm);
    }

    // Filled boxes go down first, so that a text in slot 2 stays readable over a filled box in
    // slot 5.
    for (int i = 1; i <= count; ++i) {
        const LayoutElement& e = slot(i);
        if (e.kind == LayoutElement::Rectangle && e.sizeOrFilled == 1)
            p.FilledBox(e.X1, e.Y1, e.X2, e.Y2, e.colour);
    }

    for (int i = 1; i <= count; ++i) {
        const LayoutElement& e = slot(i);
        switch (e.kind) {
        case LayoutElement::Rectangle:
            // For rectangles sizeOrFilled is a flag, with 1 already drawn above; for texts it is
            // the font size.
            if (e.sizeOrFilled == 0)
                p.Box(e.X1, e.Y1, e.X2, e.Y2, e.colour);
            break;
        case LayoutElement::Line:
            p.Line(e.X1, e.Y1, e.X2, e.Y2, e.colour);
            break;
        case LayoutElement::Text:
            p.Font.size = fontSize(std::max(e.sizeOrFilled, 2));
            p.Font.name = e.fontName;
            p.ForeColor = e.colour;
            p.Font.bold = e.bold != 0;
            p.Font.italic = e.italic != 0;
            printText(p, e.X1, e.Y1, e.text);
            break;
        default:
            break;
        }
    }
}

void PrintItemPage(const ItemPage& page, PictureView* view)
{
    Printer& p = Printer::instance();
    p.setScaleMode(ScaleMode::Millimetres);
    p.Font.name = QStringLiteral("arial");
    p.Font.bold = false;
    if (page.form)
        PrintCustomForm(*page.form, page.copy, view);

    // The layout must be set, while the form may be null.
    const ItemLayoutTable& layout = *page.layout;
    for (int i = 1; i <= PrintItemCount; ++i) {
        const LayoutEntry& entry = layout[i];
        const ItemPosition at = positionOf(entry[Position]);
        if (!at.placed())
            continue;
        // Every property is set for each item, so nothing of the form's last text carries over.
        p.Font.size = fontSize(platform::Val(entry[Size]));
        p.Font.name = entry[FontName];
        // Any value but "0" turns the style on.
        p.Font.bold = entry[Bold] != QLatin1String("0");
        p.Font.italic = entry[Italic] != QLatin1String("0");
        p.ForeColor = colourOf(platform::Val(entry[Colour]));
        printText(p, at.x, at.y, page.texts[size_t(i)]);
    }

    // A document ended right after a new page has no blank sheet for it: one sheet.
    p.NewPage();
    p.setScaleMode(ScaleMode::Twips);
    p.EndDoc();
}

}  // namespace printforms
