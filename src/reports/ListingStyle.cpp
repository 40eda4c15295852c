/*
 * Loads the listing style from its text file into a ListingStyle and writes it back in the same
 * line order. The reader is strictly sequential, so the header numbers, sections 0 to 5 and
 * section 6 must be read in that order. Its failure state decides which defaults apply: it is
 * cleared once, after the header, and then carries through to the end.
 */
#include "ListingStyle.h"

#include <algorithm>

#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "store/SettingsLineReader.h"

namespace reports {
namespace {

// A number line: a blank (or the minus sign) before the digits, a blank after them.
QString numberLine(int v) { return (v < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + QString::number(std::abs(v)) + QLatin1Char(' '); }

// The next header number; `fallback` once any header read has failed; then brought between lo and hi.
int headerNumber(store::SettingsLineReader& in, int fallback, int lo, int hi)
{
    // A number out of range is clamped, not replaced by the fallback: a right margin of 1200
    // becomes 990.
    const auto v = in.number();
    const int read = in.failed() || !v ? fallback : platform::toInteger(*v);
    return std::clamp(read, lo, hi);
}

// Leaves SectionSpacing alone; the caller sets it where it matters, in section 0.
void setSectionDefaults(ListingStyle& style, int section, const char* colour)
{
    style.value(section, SectionFontName) = QStringLiteral("Arial");
    style.value(section, SectionFontSize) = QStringLiteral("9");
    style.value(section, SectionBold) = QStringLiteral("0");
    style.value(section, SectionItalic) = QStringLiteral("0");
    style.value(section, SectionColour) = QString::fromLatin1(colour);
}

}  // namespace

QString ListingStylePath() { return platform::Paths::dataFile(QStringLiteral("brivola.tbl")); }

ListingStyle LoadListingStyle()
{
    store::SettingsLineReader in(platform::TextFile::readLines(ListingStylePath()));
    ListingStyle style;
    style.MarginLeft = headerNumber(in, 30, 5, 499);
    style.MarginRight = headerNumber(in, 950, 510, 990);
    style.MarginTop = headerNumber(in, 30, 5, 499);
    style.MarginBottom = headerNumber(in, 950, 590, 990);
    style.FrameType = headerNumber(in, 1, 0, 2);

    // A line that cannot be read leaves the text of the last line read.
    in.clearError();
    // Declared outside both loops, so the last text read also carries over into section 6.
    QString last;
    for (int s = 0; s <= 5; ++s)
        for (int v = 0; v < ListingSectionValues; ++v) {
            if (const auto l = in.line())
                last = *l;
            style.value(s, v) = last;
        }
    // One failure among these 36 lines resets the fonts and colours of sections 1 to 5 as a whole,
    // including values that were read.
    if (in.failed()) {
        for (int s = 1; s <= 5; ++s)
            setSectionDefaults(style, s, "&h000000");
        style.value(1, SectionFontSize) = QStringLiteral("14");
        style.value(0, SectionSpacing) = QStringLiteral("5");
    }
    for (int v = 0; v < ListingSectionValues; ++v) {
        if (const auto l = in.line())
            last = *l;
        style.value(6, v) = last;
    }
    // The failure state is not cleared after the first loop, so a failure there brings in the
    // shading defaults too.
    if (in.failed())
        setSectionDefaults(style, 6, "&hFFFFFF");
    return style;
}

QStringList ListingStyleLines(const ListingStyle& style)
{
    QStringList lines = {numberLine(style.MarginLeft), numberLine(style.MarginRight), numberLine(style.MarginTop),
                         numberLine(style.MarginBottom), numberLine(style.FrameType)};
    // Section by section, value by value, as the loader reads them; the texts go out without added
    // blanks.
    for (const auto& section : style.Sections)
        for (const QString& v : section)
            lines << v;
    return lines;
}

// Position 4 gives " 5"; anything below -1 counts as -1 and gives " 0".
QString SpacingChoiceLine(int listPosition) { return QLatin1Char(' ') + QString::number(std::max(listPosition, -1) + 1); }


bool SaveListingStyle(const ListingStyle& style)
{
    return platform::TextFile::saveLines(ListingStylePath(), ListingStyleLines(style));
}

}  // namespace reports
