#pragma once
// The archive list: the archives of the directory with their slot, name and description, the order the
// selection window sorts them in, and the printout of the list as a table.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace store {

struct ArchiveRow {
    int slot = 0;         // 1 to 999
    QString code;         // the slot number as three digits
    QString name;         // ArchiveDefinition.Name as stored, 40 characters
    QString description;  // ArchiveDefinitionExt.Description as stored, 30 characters

    // The text of grid column 0, 1 or 2.
    QString cell(int column) const;
};

// Every slot in use, 1 to 999 in ascending order, read from the directory channels (20 and 21). Nothing when
// the directory is not open. NUL bytes (a record past the end of its file) read as blanks.
QList<ArchiveRow> ReadArchiveList();

// Slot n as the directory holds it now; nothing when it is free, out of range or the directory is not open.
std::optional<ArchiveRow> ReadArchiveRow(int n);

// The archive a click on a row whose column 0 holds `code` chooses: the code trimmed of blanks must be three
// characters with a value above 0. Nothing for an empty row.
std::optional<int> ChosenArchive(const QString& code);

// Order of two cells of the list: numbers as numbers and before texts, texts by the code point of each
// character (upper and lower case differ). Negative, 0 or positive as a is before, with or after b.
int CompareArchiveCells(const QString& a, const QString& b);
// Sorts the rows ascending by column 0, 1 or 2; rows with equal keys keep their order.
void SortArchiveRows(QList<ArchiveRow>& rows, int column);

// Prints the archives whose codes are given, in that order, as the table "Elenco schedari" on a portrait
// page (this job only). Codes with no value above 0 (empty rows) are skipped; each printed row is read again
// from the directory. Nothing comes out when no row is printed. Expects PRINT::caricaparametri to have run.
void PrintArchiveList(const QStringList& codes);

}  // namespace store
