/*
 * Stores the chosen window background as three text lines (code, picture path, colour) and turns
 * them into what gets drawn. The reader hands the texts back unparsed; colourValue parses the
 * colour, while backgroundKind and backgroundPicturePath take the code as a number. Colours travel
 * as one integer with red in the lowest byte, and the two QColor functions convert in each
 * direction.
 */
#include "BackgroundChoice.h"

#include <algorithm>
#include <cmath>

#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"

namespace shell {

BackgroundChoice readBackgroundChoice()
{
    BackgroundChoice choice;
    const auto lines = platform::TextFile::readLines(platform::Paths::dataFile(BackgroundChoiceFile));
    // Code and path are both required, otherwise the defaults stand; a file without the third line
    // keeps the default colour text.
    if (!lines || lines->size() < 2)
        return choice;
    choice.codeText = lines->at(0);
    choice.path = lines->at(1);
    if (lines->size() >= 3)
        choice.colourText = lines->at(2);
    return choice;
}

bool writeBackgroundChoice(const QString& codeText, const QString& path, int colour)
{
    return platform::TextFile::writeLines(platform::Paths::dataFile(BackgroundChoiceFile),
                                          {codeText, path, printedNumber(colour)});
}

// Accepts decimal digits with an optional plus, or hexadecimal after &H with an optional closing
// &: "&HFF00&" gives 65280. Empty, malformed, negative or above 0xFFFFFF gives nullopt, so a
// caller can tell a bad text from black, which is 0.
std::optional<int> colourValue(QStringView text)
{
    const QString t = platform::trimBlanks(text);
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    qlonglong v = 0;
    if (t.size() > 2 && t[0] == u'&' && (t[1] == u'h' || t[1] == u'H')) {
        QStringView digits = QStringView(t).mid(2);
        if (digits.endsWith(u'&'))
            digits.chop(1);
        v = digits.toLongLong(&ok, 16);
    } else {
        const QStringView digits = t.startsWith(u'+') ? QStringView(t).mid(1) : QStringView(t);
        ok = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); });
        if (ok)
            v = digits.toLongLong(&ok);
    }
    if (!ok || v < 0 || v > 0xFFFFFF)
        return std::nullopt;
    return int(v);
}

// The blank stands where a minus sign would, so 255 becomes " 255"; colourValue trims it again on
// reading.
QString printedNumber(qint64 value)
{
    return value < 0 ? QString::number(value) : QLatin1Char(' ') + QString::number(value);
}

// 255 is pure red and 0xFF0000 pure blue, the reverse of the usual RRGGBB order.
QColor toQColor(int colour) { return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

int fromQColor(const QColor& colour)
{
    const QColor c = colour.toRgb();
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

BackgroundKind backgroundKind(double code)
{
    // NaN needs its own test: it fails every comparison below and would end as BarOnly.
    if (std::isnan(code) || code < 0)
        return BackgroundKind::None;
    if (code == 0)
        return BackgroundKind::Colour;
    if (code < BarOnlyCode)
        return BackgroundKind::Picture;
    return BackgroundKind::BarOnly;
}

QString builtInPicturePath(int n) { return platform::Paths::dataFile(QStringLiteral("sfondo%1.bmp").arg(n)); }

QString backgroundPicturePath(double code, const QString& storedPath)
{
    // Whole codes 2 to 16 select sfondo1.bmp to sfondo15.bmp; any other code, fractions included,
    // uses the stored path.
    if (code >= 2 && code <= 16 && code == std::floor(code))
        return builtInPicturePath(int(code) - 1);
    return platform::Paths::localPath(storedPath);
}

PicturePlace placeBackgroundPicture(int width, int height, int screenWidth, int screenHeight, int margin, int barTop)
{
    constexpr int KeptFree = 400;  // at the screen's bottom, below the picture
    PicturePlace p;
    // Stretches only when both dimensions are too large. A picture too wide alone is centred at
    // its own size, with a negative left: 16000 on a 15360 screen gives -320.
    if (width > screenWidth && height > screenHeight - margin) {
        p.stretched = true;
        p.left = 0;
        p.top = barTop;
        p.width = screenWidth;
        p.height = screenHeight - KeptFree;
        return p;
    }
    p.left = int(std::lround((screenWidth - width) / 2.0));
    // With barTop 600, screen height 11520 and picture height 6000, this is 300 + 2560 = 2860.
    p.top = int(std::lround(barTop / 2.0 + (screenHeight - KeptFree - height) / 2.0));
    p.width = width;
    p.height = height;
    return p;
}

}  // namespace shell
