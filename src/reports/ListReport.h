#pragma once
// The list report of the card list window: the archive's report layouts offered in `tabulato` and the
// printout of the marked cards with the chosen layout.
#include <QString>
#include <QStringList>

#include <vector>

namespace reports {

// The entries of `tabulato` for archive nnn, in record order: Number + " " + Name of every saved layout, or
// the single entry "000 Nessun prospetto creato" when the archive has no report index.
QStringList ReportLayoutEntries(const QString& nnn);

// "Stampa" of the card list window: prints layout `layoutEntry` (the selected entry of `tabulato`; its first
// three characters are the layout number) for the given cards, record numbers in the grid's order (the rows
// marked "SI"). Asks before printing and shows its own messages. `categoryNames` are the archive's 99
// category names (index = stored Category).
void PrintListReport(const QString& nnn, const QString& layoutEntry, const std::vector<int>& records,
                     const QStringList& categoryNames);

}  // namespace reports
