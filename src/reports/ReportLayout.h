#pragma once
// The report layouts of an archive: the index "brvNNNp.tot" of 135-byte records (record n describes layout
// n, 1 to 99), the marker "brvNNNp.chk" whose presence says that the index exists, and one line file
// "brvNNNp.RRR" of 411 values per layout (11 header lines, then 40 column slots of 10 attributes each; slots
// 1 to 20 are the first printed row, slot c + 20 stands under slot c).
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/FixedRecord.h"
#include "store/Records.h"

namespace platform {
class FileTurn;
class RecordLock;
}  // namespace platform

namespace reports {

using platform::FixedText;

// A record of the report index (the letter template index has the same record).
struct ReportIndexRecord {
    FixedText<40> Name;  // the layout's reference name, blank-padded
    FixedText<40> Reserved0;
    FixedText<40> Reserved1;
    FixedText<12> Reserved2;
    FixedText<3> Number;  // the record's own number, "001" to "099"; blank or 0 when the record is free

    // The numeric value of Number: above 0 when the record is in use.
    double numberValue() const;
    bool inUse() const { return numberValue() > 0; }
    // The list entry: Number, a blank and the 40-character Name as stored (NUL bytes shown as blanks).
    QString entry() const;
};
static_assert(sizeof(ReportIndexRecord) == 135);
static_assert(offsetof(ReportIndexRecord, Number) == 132);
static_assert(platform::FixedRecord<ReportIndexRecord>);

// The turn of an index of ReportIndexRecords (report layouts, letter templates) open on `channel` from
// `path`: the index's exclusive lock, on the file the path leads to now (an index another copy replaced or
// removed is opened again first). Nothing when another copy held it for longer than the wait or the index
// cannot be opened; the user has then been told.
std::unique_ptr<platform::RecordLock> TakeIndexTurn(int channel, const QString& path);

// Under an index's turn: the number a new layout or template takes, the lowest record not in use whose file
// (`fileOf(n)`) no other copy holds at this moment. The file's turn is kept in `fileTurn`, to be held until
// the file is written. 0 when no record is left; `heldFile` then gets the first number passed over because
// another copy held its file (0 when none was).
int ClaimFreeNumber(const std::vector<ReportIndexRecord>& records, const std::function<QString(int)>& fileOf,
                    std::unique_ptr<platform::FileTurn>& fileTurn, int* heldFile);

constexpr int ReportIndexChannel = 22;
constexpr int MaxReportLayouts = 99;
constexpr int ReportHeaderCount = 11;
constexpr int ReportSlotCount = 40;
constexpr int ReportFirstRowSlots = 20;
constexpr int ReportSlotAttributes = 10;
constexpr int ReportLayoutLineCount = ReportHeaderCount + ReportSlotCount * ReportSlotAttributes;  // 411

// The entry of the layout list when the archive has no layout index.
inline const QString NoReportLayoutEntry = QStringLiteral("000 Nessun prospetto creato");

// Header lines of a layout (0-based).
enum ReportHeaderLine {
    ReferenceName = 0,
    ReportTitle = 1,
    ReportSubtitle = 2,
    RowsPerCard = 3,    // "2": two printed rows per card
    RowSeparator = 4,   // "1": a dotted line under each card
    TotalsRow = 5,      // "1": a totals row after the last card
    LineSpacing = 6,    // 0 to 19: rows of 140 + 25 x the value twips
};

// Attributes of a column slot.
enum ReportSlotAttribute {
    ColumnContent = 0,   // the card value printed: 1 none, 2 to 16 card fields 1 to 15, 17 to 21 fields 16 to
                         // 20, 22 the e-mail address, 23 the category name
    ColumnWidth = 1,     // share of the printable width; the slot is used when above 0
    ColumnHeading = 2,
    ColumnFont = 3,      // empty: "Arial"
    ColumnFontSize = 4,  // empty: "9"
    ColumnBold = 5,
    ColumnRounding = 6,  // kept for the editor, not printed
    ColumnSummed = 7,    // "1": added up into the totals row
    ColumnSpare = 8,
    ColumnNumberFormat = 9,  // 0 text, 1 whole numbers, 2 to 4 numbers with 1 to 3 decimals (FormatReportCell)
};

// A layout as its file holds it, every value as text.
struct ReportLayout {
    QString Number = QStringLiteral("0");  // the layout's number; "0" until a new layout is first saved
    std::array<QString, ReportHeaderCount> Header;
    std::array<std::array<QString, ReportSlotAttributes>, ReportSlotCount> Slots;

    // Attribute a of slot c (1 to 40).
    QString& slot(int c, int a) { return Slots[size_t(c - 1)][size_t(a)]; }
    const QString& slot(int c, int a) const { return Slots[size_t(c - 1)][size_t(a)]; }

    // The values of a new layout: header "Nuovo", "Nome prospetto", "Sottotitolo", "1", "0", "0", "2", the
    // single column of slot 1 ("Prospetto non definito", the whole width, "Arial" 9) and every other slot
    // blank. The spare header lines 8 to 11 keep what they hold.
    void setNewLayoutValues();
    // The 411 lines of the file.
    QStringList lines() const;
};

// The number of a layout from a text (a list entry's first three characters, an index Number, the
// editor's number): 1 to 99; 0 when the text reads as 0 (no layout); -1 for anything else, which names no
// layout file.
int ReportNumberValue(QStringView text);

// The local paths of archive nnn's report index, its marker and layout `number` (1 to 99) ("brv001p.007").
QString ReportIndexPath(const QString& nnn);
QString ReportMarkerPath(const QString& nnn);
QString ReportLayoutPath(const QString& nnn, int number);

// Layout `number` of archive nnn as its file holds it; nothing when the number names no layout or the file
// is missing, unreadable or shorter than 411 lines.
std::optional<ReportLayout> ReadReportLayout(const QString& nnn, int number);

// The editor's load: layout `number` (as the editor holds it) of archive nnn, or the new-layout values when
// the number is 0 or its file cannot be read whole (then the spare header lines keep what the file gave).
// The number stays as it was, so that a later save of a damaged layout replaces it under its own number.
ReportLayout LoadReportLayout(const QString& nnn, const QString& number);

// The editor's lists: the content of a column by its code (entry c - 1 for code c: "Non utilizzato", the
// labels of card fields 1 to 20 with "Non utilizzato" for a field without one, "Indirizzo e.mail",
// "Categoria "), the number formats and the line spacings.
QStringList ReportContentList(const store::ArchiveDefinition& def, const store::ArchiveDefinitionExt& ext);
QStringList ReportFormatList();
QStringList ReportSpacingList();
// The position of a LineSpacing value in the spacing list: the value for 0 to 19, 4 ("1,00") for 20 or more,
// -1 (nothing selected) below 0.
int ReportSpacingPosition(const QString& lineSpacing);

// Saves a layout of archive nnn, as the editor's "Memorizza" does: the used first-row slots are counted and
// the content and width of the slots after them (and of the slots under those) blanked; a new layout (number
// 0) takes the first free index record. The layout file is written first (through a temporary file), then
// the index record, then the marker; the first write that fails is reported and ends the save. A new layout
// when all 99 records are in use is refused with a message. Line breaks inside values are dropped. On
// success `layout.Number` holds the layout's number and the layout list of the card list window, when that
// window is open, is refilled with the saved layout selected. Returns whether everything was written.
bool SaveReportLayout(const QString& nnn, ReportLayout& layout);

// Refills the layout list `tabulato` of the open card list window "zefelen" (nothing when it is not open)
// with `entries`, selecting position `selected`.
void RefillReportLayoutList(const QStringList& entries, int selected);

}  // namespace reports
