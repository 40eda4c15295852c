/*
 * Reads the directory slot by slot into rows, orders those rows and prints a chosen set of them.
 * Listing, single lookup and printing share readSlot(), so they show the same cleaned texts.
 * Sorting works on the cell texts alone and never goes back to the directory. Printing takes only
 * codes and reads each slot afresh, so it shows the records as they are at that moment.
 */
#include "ArchiveList.h"

#include <algorithm>
#include <cmath>

#include "ArchiveStore.h"
#include "ListDoor.h"
#include "PrintSettings.h"
#include "Records.h"
#include "TablePrinting.h"
#include "platform/Form.h"
#include "platform/Numbers.h"
#include "platform/Printer.h"
#include "platform/RecordChannels.h"
#include "platform/Strings.h"

namespace store {
namespace {

struct SlotRecords {
    ArchiveDefinition def;
    ArchiveDefinitionExt ext;
};

// Only the fields the list shows are cleaned of NUL bytes; the note lines are left as read. A
// failed read is not reported to the caller.
SlotRecords readSlot(int n)
{
    SlotRecords r{platform::getRecord<ArchiveDefinition>(DirectoryChannel, n),
                  platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, n)};
    r.def.Number.nulToBlank();
    r.def.Name.nulToBlank();
    r.ext.Description.nulToBlank();
    return r;
}

// The value of a cell that is a number ("012", "3.5", " 7 "); nothing for any other text.
std::optional<double> numberIn(const QString& cell)
{
    const QString s = platform::trimBlanks(cell);
    if (s.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

}  // namespace

QString ArchiveRow::cell(int column) const
{
    switch (column) {
    case 0: return code;
    case 1: return name;
    case 2: return description;
    default: return {};
    }
}

QList<ArchiveRow> ReadArchiveList()
{
    QList<ArchiveRow> rows;
    if (!platform::RecordChannels::isOpen(DirectoryChannel))
        return rows;
    for (int n = 1; n <= MaxArchives; ++n) {
        const SlotRecords r = readSlot(n);
        if (!r.def.inUse() || ClaimOf(r.def))  // a claimed slot holds no archive yet
            continue;
        // The code is made from the slot number and not from the stored Number, so a damaged
        // number still lists under its own slot.
        rows.append({n, ArchiveNumber(n), r.def.Name.text(), r.ext.Description.text()});
    }
    return rows;
}

std::optional<ArchiveRow> ReadArchiveRow(int n)
{
    if (n < 1 || n > MaxArchives || !platform::RecordChannels::isOpen(DirectoryChannel))
        return std::nullopt;
    const SlotRecords r = readSlot(n);
    if (!r.def.inUse() || ClaimOf(r.def))
        return std::nullopt;
    return ArchiveRow{n, ArchiveNumber(n), r.def.Name.text(), r.ext.Description.text()};
}

std::optional<int> ChosenArchive(const QString& code)
{
    const QString c = platform::trimBlanks(code);
    // The length is tested after trimming: " 012 " chooses 12, "12" chooses nothing, and "000"
    // fails the value test below.
    if (c.size() != 3)
        return std::nullopt;
    const double v = platform::Val(c);
    if (!(v >= 1))
        return std::nullopt;
    return int(v);
}

int CompareArchiveCells(const QString& a, const QString& b)
{
    const auto na = numberIn(a);
    const auto nb = numberIn(b);
    // Two numbers compare by value, so "9" comes before "10", and "007" equals "7".
    if (na && nb)
        return *na < *nb ? -1 : (*nb < *na ? 1 : 0);
    // Just one of the two is a number here, and it goes first. Keeping numbers and texts in
    // separate groups gives the sort a consistent order.
    if (na || nb)
        return na ? -1 : 1;
    return QString::compare(a, b, Qt::CaseSensitive);
}

void SortArchiveRows(QList<ArchiveRow>& rows, int column)
{
    if (column < 0 || column > 2)
        return;
    // Stability lets sorts build on each other: sorting by name and then by description leaves
    // rows of equal description in name order.
    std::stable_sort(rows.begin(), rows.end(), [column](const ArchiveRow& x, const ArchiveRow& y) {
        return CompareArchiveCells(x.cell(column), y.cell(column)) < 0;
    });
}

void PrintArchiveList(const QStringList& codes)
{
    platform::WaitCursor hourglass;
    platform::Printer& printer = platform::Printer::instance();
    // The list is portrait whatever the orientation of the other printouts; the end of the document
    // returns the printer to that one.
    printer.setOrientation(platform::Orientation::Portrait);
    StartOneRowTable(QStringLiteral("Elenco schedari"), {{QStringLiteral("Codice"), 5},
                                                          {QStringLiteral("Descrizione"), 60},
                                                          {QStringLiteral("Gestione"), 20}});
    for (const QString& code : codes) {
        const double v = platform::Val(code);
        // Also skips a NaN and values above the last slot, so readSlot() gets only slots that
        // exist.
        if (!(v >= 1) || v > MaxArchives)
            continue;
        const SlotRecords r = readSlot(int(v));
        // The cells count from 1 and follow the headings above, so the name goes under
        // "Descrizione" and the description under "Gestione".
        PrintLayoutTable[1].CellText = r.def.Number.text();
        PrintLayoutTable[2].CellText = r.def.Name.text();
        PrintLayoutTable[3].CellText = r.ext.Description.text();
        // The call takes the current row position and returns the one for the next call, so its
        // result must be stored back.
        ReportRow = PRINT::stamparigatab(ReportRow);
    }
    PRINT::endTable();
}

}  // namespace store
