#include "ListReport.h"

#include "store/FormParts.h"

// Stand-ins until the report layouts and their printing are built.
namespace reports {

QStringList ReportLayoutEntries(const QString&) { return {QStringLiteral("000 Nessun prospetto creato")}; }

void PrintListReport(const QString&, const QString&, const std::vector<int>&, const QStringList&)
{
    store::NotAvailableYet(QStringLiteral("Stampa"));
}

}  // namespace reports
