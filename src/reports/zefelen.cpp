/*
 * Connects the card list window to the reports: it fills the layout list, hands the marked cards
 * to the print function and opens the layout editor through the window registry.
 */
#include "zefelen.h"

#include <QComboBox>

#include "ListReport.h"
#include "platform/WindowRegistry.h"
#include "zefttab.h"
#include "zefxele.h"

zefelen::PrintReport zefelen::printReport = reports::PrintListReport;

zefelen::zefelen(QWidget* parent) : SelectionWindow(selection::SelectionVariant::cardList(), parent) {}

void zefelen::loadprospetto()
{
    tabulato->clear();
    tabulato->addItems(reports::ReportLayoutEntries(archiveNumber()));
    tabulato->setCurrentIndex(tabulato->count() > 0 ? 0 : -1);
}

void zefelen::stampante_Click()
{
    // The first category name is left out with mid(1), so the list passed on starts at the second
    // entry of CategoryNames().
    printReport(archiveNumber(), tabulato->currentText(), markedRecords(), CategoryNames().mid(1));
}

// The report layout editor reads the number handed over in `attesa` when it loads.
void zefelen::openEditor() { platform::WindowRegistry::show(QStringLiteral("zefxele")); }

namespace reports {

void registerWindows()
{
    platform::WindowRegistry::registerWindow(QStringLiteral("zefelen"), [] { return new zefelen; });
    platform::WindowRegistry::registerWindow(QStringLiteral("zefxele"), [] { return new zefxele; });
    platform::WindowRegistry::registerWindow(QStringLiteral("zefttab"), [] { return new zefttab; });
}

}  // namespace reports
