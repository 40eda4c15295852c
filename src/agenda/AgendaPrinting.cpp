#include "AgendaPrinting.h"

#include "platform/Printer.h"
#include "store/PrintSettings.h"
#include "store/TablePrinting.h"

namespace agenda {

bool PrintAgendaRows(const std::vector<std::array<QString, 4>>& rows, const QString& monthHeading)
{
    using namespace store;
    const QString title = QStringLiteral("Agenda ") + monthHeading;
    platform::Printer::instance().setDocumentTitle(title);

    PrintLayoutEntry& page = PrintLayoutTable[0];
    page.ColumnCount = 4;
    page.RowsPerEntry = 1;
    page.Heading = title;
    struct Column {
        const char* heading;
        int width;
    };
    static const Column columns[4] = {{"Data", 17}, {"Orario", 12}, {"Appuntamento", 40}, {"Luogo", 27}};
    for (int c = 1; c <= 4; ++c) {
        PrintLayoutEntry& e = PrintLayoutTable[size_t(c)];
        e.Heading = QString::fromUtf8(columns[c - 1].heading);
        e.ColumnWidth = columns[c - 1].width;
        e.ColumnFormat = 0;
    }

    ReportRow = 0;
    ReportPage = -1;
    for (const auto& row : rows) {
        for (int c = 1; c <= 4; ++c)
            PrintLayoutTable[size_t(c)].CellText = row[size_t(c - 1)];
        ReportRow = PRINT::stamparigatab(ReportRow);
    }
    return PRINT::endTable();
}

}  // namespace agenda
