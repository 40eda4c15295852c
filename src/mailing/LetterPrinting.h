#pragma once
// The paper letters: one merged letter for every marked card, each a print job of its own on the printer's
// rich-text printing; without a printer the letters of one run go into one PDF file.
#include <QString>
#include <QStringList>

#include <vector>

#include "LetterMerge.h"

class QTextDocument;

namespace platform {
class Busy;
}

namespace mailing {

// The path of the template being merged: set once per run by the letters (and the e-mails) and kept after.
inline QString CurrentDocumentPath;

// Prints one letter per record, in the order given: each card of the current archive whose records can be
// read and that is not deleted gets a copy of `letterTemplate` merged with its values, printed as a job of
// its own titled `title`; a card that cannot be read or is deleted gets none. The jobs form one print group.
// `busy`, when given, lets the screen repaint now and then. The last letter printed is left in `last` when
// given. Stops when the printer fails (reported by the printer). Returns the number of letters printed.
int PrintLetterRun(const QTextDocument& letterTemplate, const std::vector<int>& records, const MergeFields& fields,
                   const QString& title, QTextDocument* last = nullptr, platform::Busy* busy = nullptr);

// "Stampa" of the letters window: the template chosen in `templateEntry` (a list entry: its first three
// characters are the template's number) of archive nnn, for the cards at `records` (the rows marked "SI",
// in the grid's order). Without a template, or with a template whose file is missing or does not read as
// RTF, says so and prints nothing; otherwise asks "Iniziare la stampa?" and on Yes prints. The template is
// read once: every letter starts from that copy. `testo` receives the last letter printed.
void PrintLetters(const QString& nnn, const QString& templateEntry, const std::vector<int>& records,
                  const MergeFields& fields, QTextDocument* testo);

}  // namespace mailing
