#include "zefelen.h"

#include <QComboBox>

#include "ListReport.h"
#include "platform/WindowRegistry.h"
#include "store/FormParts.h"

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
    printReport(archiveNumber(), tabulato->currentText(), markedRecords(), CategoryNames().mid(1));
}

// The report layout editor comes with a later version; `attesa` already holds what it will read.
void zefelen::openEditor() { store::NotAvailableYet(QStringLiteral("Prospetto")); }

namespace reports {

void registerWindows()
{
    platform::WindowRegistry::registerWindow(QStringLiteral("zefelen"), [] { return new zefelen; });
}

}  // namespace reports
