#pragma once
// The card export: one line per live card of the current archive, with the values the user ticked, in the
// comma, fixed-width or custom layout.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>

#include "FieldLabels.h"
#include "store/Records.h"

namespace exchange {

struct ExportField {
    QString label;
    bool selected = false;
    int width = 0;
    // A value of width 9 is a number; every other one is text.
    bool numeric() const { return width == 9; }
};
// Entries 1 to 22 by card value number (element 0 is not used).
using ExportFieldTable = std::array<ExportField, CardValueCount + 1>;

// Fields 1 to 20 from the archive's directory records (a field whose label is blank once cleaned is "Campo
// non definito" of width 0), then "E-mail" of width 60 and "Categoria" of width 30.
ExportFieldTable BuildExportFieldTable(const store::ArchiveDefinition& def, const store::ArchiveDefinitionExt& ext);

enum class ExportFormat { Comma, Fixed, Custom };

struct ExportRequest {
    QString path;  // the local path of the file to write
    ExportFormat format = ExportFormat::Comma;
    bool fixedInCustom = false;  // the custom layout writes the fixed-width form of each value
    QString texts[6];            // 1 and 2 around a text value, 3 and 4 around a number, 5 after each value
    ExportFieldTable table;
    QStringList categories;      // the archive's 99 category names
};

// The values of one card, without the blanks around them (element 0 is not used).
using ExportValues = std::array<QByteArray, CardValueCount + 1>;

// The line of a card (without its CR LF).
QByteArray ExportLine(const ExportValues& values, const ExportRequest& request);

struct ExportOutcome {
    enum class Result { Done, OpenFailed, WriteFailed };
    Result result = Result::Done;
    int errorNumber = 0;  // the error of a failed opening or writing
    int lines = 0;        // cards written
    int unreadable = 0;   // cards left out because their records could not be read
};

// Reads the header's card count now and writes a line for every card 1 to that count that is not deleted,
// in record order, into a temporary file that replaces the target once it is whole. A card whose record
// cannot be read is left out.
ExportOutcome RunExport(const ExportRequest& request);

// The local path of the name typed for the export file: "X:\..." through the drive table, "/..." as it
// stands, any other name below the home folder; empty when the drive table has no such drive.
QString ExportTargetPath(const QString& typed);
// Whether the path names a file of the program in the data folder.
bool IsProgramFile(const QString& path);

}  // namespace exchange
