#pragma once
// The printed month: the rows of the month list as a table through the table printing.
#include <QString>

#include <array>
#include <vector>

namespace agenda {

// Prints the rows (the list's columns "Data", "Orario", "Appuntamento", "Luogo" in the list's order) under
// the title "Agenda " + the month heading, with the page settings the shared settings loader read, and ends
// the document; rows none, nothing is printed. False when the printer failed (already reported).
bool PrintAgendaRows(const std::vector<std::array<QString, 4>>& rows, const QString& monthHeading);

}  // namespace agenda
