#pragma once
// The custom print form of an archive: up to 500 drawing elements (lines, rectangles, texts, pictures) placed
// in millimetres on an A4 sheet, kept in "brvNNN.lka" as one value per line: the count, then slots 1 to 500
// of eleven lines each (5501 lines whatever the count).
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace printforms {

// One drawing element. Fields a kind does not use keep what the slot held; every reader ignores them.
struct LayoutElement {
    enum Kind : std::int32_t { Line = 1, Rectangle = 2, Text = 3, Picture = 4 };

    QString text;      // the text printed, or the path of the picture
    QString fontName;  // of a text
    std::int32_t kind = 0;  // below 1: empty; above 4: kept, never drawn
    std::int32_t X1 = 0;    // millimetres from the sheet's left edge
    std::int32_t Y1 = 0;    // millimetres from its top edge
    std::int32_t X2 = 0;
    std::int32_t Y2 = 0;
    std::int32_t colour = 0;        // R + 256 G + 65536 B
    std::int32_t sizeOrFilled = 0;  // a text's size in points; a rectangle: 1 filled, 0 outline
    std::int32_t bold = 0;          // a text: bold unless 0
    std::int32_t italic = 0;        // a text: italic unless 0

    static constexpr int FieldCount = 11;
};

// The in-memory form: slots 1 to count are its elements; the slots above are kept and stored but never
// listed or drawn. Slot 0 is not an element.
struct ElementTable {
    static constexpr int MaxElements = 500;

    std::int32_t count = 0;
    std::array<LayoutElement, MaxElements + 1> elements{};

    // Count 0, every slot blank.
    void clear();
};

// Lines of a form file.
constexpr int FormFileLines = 1 + ElementTable::MaxElements * LayoutElement::FieldCount;

// How a form file read.
enum class FormFileStatus {
    Ok,          // every line read
    Missing,     // no such file
    Unopenable,  // the file is there but cannot be opened
    Malformed,   // empty or short, a value that is no number, or a count outside 0 to 500
};

// "brvNNN.lka" in the data folder.
QString FormFileName(const QString& nnn);

// Reads the form file into the table. What reads stays in the table; a value that cannot be read, or a line
// past the end, leaves its field as it was. An unreadable count (or one outside 0 to 500) leaves the count as
// it was and no slot is read. The table is not touched when the file is missing or cannot be opened.
FormFileStatus ReadCustomForm(const QString& path, ElementTable& table);
// The same from the file's lines (Ok or Malformed).
FormFileStatus ReadCustomFormLines(const QStringList& lines, ElementTable& table);
// Rewrites the whole file from the table through a temporary file and a rename; false (and the old file
// untouched) when that fails. Nothing is reported here.
bool WriteCustomForm(const QString& path, const ElementTable& table);
// The lines of the file for the table.
QStringList CustomFormLines(const ElementTable& table);

// The built-in form: a payment notice of 20 elements in the top half of the sheet; slots 21 to 500 blank.
void BuildDefaultCustomForm(ElementTable& table);

}  // namespace printforms
