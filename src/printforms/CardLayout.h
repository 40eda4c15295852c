#pragma once
// The card print layout of an archive: the 42 printable items of a card with their labels, the item layout
// of "brvNNN.lay" (100 entries of six lines: position, size, font, bold, italic, colour; the first line of
// entry 99 is the plain-paper flag) and the e-mail text of "brvNNN.lxa" (a subject line and a body).
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace store {
struct ArchiveDefinition;
struct ArchiveDefinitionExt;
}  // namespace store

namespace printforms {

constexpr int PrintItemCount = 42;
constexpr int LayoutEntryCount = 100;
constexpr int LinesPerEntry = 6;
constexpr int LayoutFileLines = LayoutEntryCount * LinesPerEntry;
constexpr int PlainPaperEntry = 99;

// The lines of one entry.
enum EntryLine { Position = 0, Size = 1, FontName = 2, Bold = 3, Italic = 4, Colour = 5 };

using LayoutEntry = std::array<QString, LinesPerEntry>;

// Entries 1 to 100 (element 0 unused), each the six lines of the file as they stand.
struct ItemLayoutTable {
    std::array<LayoutEntry, LayoutEntryCount + 1> entries{};

    LayoutEntry& operator[](int n) { return entries[size_t(n)]; }
    const LayoutEntry& operator[](int n) const { return entries[size_t(n)]; }

    // Every entry set to the given six lines.
    void fill(const LayoutEntry& entry);
    // The plain-paper flag as stored: "1" prints the custom form under the items.
    QString& plainPaperFlag() { return entries[PlainPaperEntry][Position]; }
    const QString& plainPaperFlag() const { return entries[PlainPaperEntry][Position]; }
    // True when the flag reads as the number 1 ("1", "01").
    bool plainPaper() const;
};

// The lines of an entry that is not placed, as the layout window writes them.
const LayoutEntry& UnplacedEntry();

// Where an item prints, in whole millimetres: the numbers read from the first three and the last three
// characters of the position line, cut to whole numbers. The item prints only when both are above 0.
struct ItemPosition {
    int x = 0;
    int y = 0;
    bool placed() const { return x > 0 && y > 0; }
};
ItemPosition positionOf(const QString& positionLine);
// The horizontal and vertical halves of a position line as the grid shows them: its first and last three
// characters.
QString horizontalHalf(const QString& positionLine);
QString verticalHalf(const QString& positionLine);
// A coordinate as a half of a position line: the number's text after "000", its last three characters (7
// gives 007, 1234 gives 234, -5 gives 0-5, -12 gives -12).
QString positionHalf(double value);
// The number as the legacy string conversion writes it, without blanks: 7, 7.5, .5, -.5, -12.
QString numberText(double value);

// The labels of items 1 to 42 (element 0 unused) for the archive's directory records: the user's heading,
// the archive's heading, the 20 card fields ("Non definito" where a field has no label; fields 16 to 20 only
// when the extension record is initialised) and the e-mail address.
std::array<QString, PrintItemCount + 1> PrintItemLabels(const store::ArchiveDefinition& def,
                                                        const store::ArchiveDefinitionExt& ext);
inline const QString UndefinedFieldLabel = QStringLiteral("Non definito");

// "brvNNN.lay" and "brvNNN.lxa" in the data folder.
QString LayoutFileName(const QString& nnn);
QString MailTextFileName(const QString& nnn);

// The 100 entries of a layout file; nothing when the file is missing, cannot be read or holds fewer than 600
// lines. Lines after the 600th are not read.
std::optional<ItemLayoutTable> ReadCardPrintLayout(const QString& path);
// Rewrites the file with the 600 lines of the table (temporary file, then rename); false when that fails.
bool WriteCardPrintLayout(const QString& path, const ItemLayoutTable& table);

// The e-mail text kept with an archive's layout: the subject and the body, whose lines are joined by CR LF.
struct MailText {
    QString subject;
    QString body;
};
// Line 1 is the subject, the lines after it the body (no line break after its last line); nothing when the
// file is missing, cannot be read or is empty.
std::optional<MailText> ReadMailText(const QString& path);
// Writes the subject, then the body, each followed by CR LF; a body loaded and saved unchanged stays as it
// was. False when the file cannot be written (the old one is then untouched).
bool WriteMailText(const QString& path, const MailText& text);

}  // namespace printforms
