#pragma once
// The listing style "brivola.tbl": how every table printout looks. Five header lines (left margin, right
// edge, top margin, bottom edge in thousandths of the sheet, frame type), then seven sections of six values:
// section 0 the line-spacing choice (value 0), sections 1 to 4 the fonts and colours of the title, the
// company heading, the column headings and the rows, section 5 the grid colour, section 6 the shading colour
// of alternate rows. Value 1 is the font name, 2 its size, 3 bold, 4 italic, 5 the colour.
#include <QString>
#include <QStringList>

#include <array>

#include "platform/Numbers.h"

namespace reports {

constexpr int ListingSectionCount = 7;
constexpr int ListingSectionValues = 6;
constexpr int ListingStyleLineCount = 5 + ListingSectionCount * ListingSectionValues;  // 47

enum ListingValue { SectionSpacing = 0, SectionFontName = 1, SectionFontSize = 2, SectionBold = 3,
                    SectionItalic = 4, SectionColour = 5 };

// The style as the style editor holds it: the header as whole numbers, every section value as text.
struct ListingStyle {
    int MarginLeft = 30;
    int MarginRight = 950;
    int MarginTop = 30;
    int MarginBottom = 950;
    int FrameType = 1;  // 0 none, 1 to the length of the text, 2 to the length of the sheet
    std::array<std::array<QString, ListingSectionValues>, ListingSectionCount> Sections;

    QString& value(int section, int v) { return Sections[size_t(section)][size_t(v)]; }
    const QString& value(int section, int v) const { return Sections[size_t(section)][size_t(v)]; }
};

// The local path of "brivola.tbl" in the data folder.
QString ListingStylePath();

// The style editor's reading of the file, with its own defaults (margins 30, 950, 30, 950, frame type 1,
// spacing choice 5, "Arial" 9 black, the title at 14 points, no shading) for whatever is missing and its
// clamps (left and top 5 to 499, right 510 to 990, bottom 590 to 990, frame 0 to 2). Once a header value
// fails (the file ends, or the line holds no number), it and the header values after it take their
// defaults; a file that ends before line 41 gets the section defaults, one that ends before line 47 the
// shading defaults. Never fails.
ListingStyle LoadListingStyle();

// The 47 lines of the file: the header as number lines (" 30 "), section 0 value 0 as held (the choice
// line), then every section value as it is held.
QStringList ListingStyleLines(const ListingStyle& style);
// The choice line of the spacing list's position (0 .. 19 for the choices 1 .. 20; -1 for no choice, which
// is written as the choice 0).
QString SpacingChoiceLine(int listPosition);
// A colour as the colour chooser's decimal number with a blank before it: platform::ColourLine.
using platform::ColourLine;

// Writes the whole file through a temporary file; a failure is reported and leaves the old file whole.
bool SaveListingStyle(const ListingStyle& style);

}  // namespace reports
