/*
 * Prints two aids for setting up an item layout: a sample sheet and a table of the items'
 * coordinates. The sample goes through the shared printer and PrintItemPage, the table through the
 * row buffer and row counter of the store's table printing. Both walk items 1 to 42.
 */
#include "LayoutPrintouts.h"

#include "platform/Numbers.h"
#include "platform/Printer.h"
#include "store/PrintSettings.h"
#include "store/TablePrinting.h"

namespace printforms {

void PrintLayoutSample(const ItemLayoutTable& layout, ElementTable& form, bool plainPaper, PictureView* view)
{
    platform::Printer& printer = platform::Printer::instance();
    printer.setDocumentTitle(QStringLiteral("Stampa esempio"));
    printer.setOrientation(platform::Orientation::Portrait);
    ItemPage page;
    page.layout = &layout;
    // Each item prints its own number, so the spot where "7" appears is the place of item 7.
    for (int i = 1; i <= PrintItemCount; ++i)
        page.texts[size_t(i)] = QString::number(i);
    // The page keeps pointers to the caller's layout and form, and a null form leaves only the
    // numbers to print.
    page.form = plainPaper ? &form : nullptr;
    page.copy = FormCopy::LayoutWindow;
    PrintItemPage(page, view);
}

QString CoordinateListTitle(int callMode)
{
    return callMode == 2 ? QStringLiteral("Elenco coordinate ricevuta versamento")
                         : QStringLiteral("Elenco coordinate avviso di pagamento");
}

std::array<QString, 5> CoordinateCells(int item, const QString& label, const LayoutEntry& entry)
{
    const QString& position = entry[Position];
    // An item whose position reads as 0 gets an empty font cell; otherwise the cell reads like
    // "Arial (9)".
    const QString font = platform::Val(position) == 0
                             ? QString()
                             : entry[FontName] + QStringLiteral(" (") + entry[Size] + QLatin1Char(')');
    return {QString::number(item), label, horizontalHalf(position), verticalHalf(position), font};
}

void PrintCoordinateList(const ItemLayoutTable& layout, const std::array<QString, PrintItemCount + 1>& labels,
                         int callMode)
{
    using namespace store;
    StartOneRowTable(CoordinateListTitle(callMode), {{QStringLiteral("Campo"), 10, 4},
                                                     {QStringLiteral("Descrizione"), 40, 0},
                                                     {QStringLiteral("Orizzontale"), 10, 4},
                                                     {QStringLiteral("Verticale"), 10, 4},
                                                     {QStringLiteral("Carattere"), 25, 0}});
    for (int i = 1; i <= PrintItemCount; ++i) {
        const auto cells = CoordinateCells(i, labels[size_t(i)], layout[i]);
        // Table columns count from 1 and the cells from 0. All five are refilled for every item,
        // so no text of the previous row remains.
        for (int k = 1; k <= 5; ++k)
            PrintLayoutTable[size_t(k)].CellText = cells[size_t(k - 1)];
        // The returned row is passed to the next call, so rows must be printed in order, between
        // StartOneRowTable and endTable.
        ReportRow = PRINT::stamparigatab(ReportRow);
    }
    PRINT::endTable();
}

}  // namespace printforms
