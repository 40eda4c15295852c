/*
 * Sends the month's rows to the printer as a four-column table: title and column widths first,
 * then one row at a time through the shared layout, then the closing call, whose result is
 * returned.
 */
#include "AgendaPrinting.h"

#include "platform/Printer.h"
#include "store/PrintSettings.h"
#include "store/TablePrinting.h"

namespace agenda {

bool PrintAgendaRows(const std::vector<std::array<QString, 4>>& rows, const QString& monthHeading)
{
    using namespace store;
    StartOneRowTable(QStringLiteral("Agenda ") + monthHeading,
                     {{QStringLiteral("Data"), 17},
                      {QStringLiteral("Orario"), 12},
                      {QStringLiteral("Appuntamento"), 40},
                      {QStringLiteral("Luogo"), 27}});
    for (const auto& row : rows) {
        // The layout's columns count from 1, the row's cells from 0.
        for (int c = 1; c <= 4; ++c)
            PrintLayoutTable[size_t(c)].CellText = row[size_t(c - 1)];
        ReportRow = PRINT::stamparigatab(ReportRow);
    }
    return PRINT::endTable();
}

}  // namespace agenda
