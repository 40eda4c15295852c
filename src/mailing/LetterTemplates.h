#pragma once
// The letter templates of an archive: the index "brvNNNl.tot" of 135-byte records (record n describes
// template n, 1 to 99; no header and no marker file: the index itself says whether it exists) and one RTF
// file "brvNNNl.PPP" per template. A record is in use while its Number reads above 0; a deleted one holds
// "*" as its name and blanks as its number until a new template takes it again. Every operation opens the
// index, works and closes it again.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "reports/ReportLayout.h"

class QComboBox;
class QTextDocument;

namespace mailing {

using reports::ReportIndexRecord;

constexpr int LetterIndexChannel = 22;
constexpr int MaxLetterTemplates = 99;

// The single entry of the template list of an archive that has no template index yet.
inline const QString NoTemplateEntry = QStringLiteral("000 Nessun prospetto creato");

// The local paths of archive nnn's template index and of template `number` ("brv001l.007").
QString LetterIndexPath(const QString& nnn);
QString LetterTemplatePath(const QString& nnn, int number);

// The number of a template named by a text (a list entry's first three characters, `attesa`, `selpro`): 1 to
// 99; 0 when the text reads as 0 (no template); -1 for anything else, which names no template.
int TemplateNumberValue(QStringView text);

// Records 1 to 99 of archive nnn's index (a record past the end of the file is free); all free when the
// index cannot be opened. Opening the index creates it empty when it is missing; *existed says whether it
// was there before.
std::vector<ReportIndexRecord> ReadLetterIndex(const QString& nnn, bool* existed = nullptr);
// The list entries of the used records, in record order: Number, a blank and the 40-character Name as stored.
QStringList TemplateEntries(const std::vector<ReportIndexRecord>& records);

// `loadprospetto` of the letters and e-mail windows: fills `tabulato` with the templates of archive nnn and
// selects the first; an archive without an index lists the single entry "000 Nessun prospetto creato"
// (opening the index creates it, so from then on an archive without templates lists nothing).
void loadprospetto(QComboBox* tabulato, const QString& nnn);

// "Memorizza": stores the text as template `number` of archive nnn (0 for a new template, which takes the
// lowest free record), its name cut to 40 characters. The template's file is written first (through a
// temporary file), then its index record, so that no record ever names a file that was not written. A new
// template when records 1 to 99 are all in use is refused with a message and nothing is written; a write
// that fails is reported and ends the save. Then the template list of the letters window, when it is open
// on archive nnn, is filled again with the saved template selected. Returns the template's number, or
// nothing when the template was not stored. A null `text` (an existing template whose text was not changed)
// leaves the template's file as it is and stores the name alone.
std::optional<int> SaveLetterTemplate(const QString& nnn, int number, const QString& name,
                                      const QTextDocument* text);
// "Elimina": marks record `number` (2 to 99) of archive nnn's index as deleted ("*", Number blank); the
// template's file stays on disk. A failed write is reported. Then the template list of the letters window,
// when it is open on archive nnn, is filled again with its first entry selected. False when nothing changed.
bool DeleteLetterTemplate(const QString& nnn, int number);

// Fills the template list `tabulato` of the letters window "zeflet" when it is open on archive nnn (nothing
// otherwise) with `entries`, selecting position `selected`.
void RefillTemplateList(const QString& nnn, const QStringList& entries, int selected);

}  // namespace mailing
