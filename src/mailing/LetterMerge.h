#pragma once
// The merge of one card into a letter: every marker "$$$" + a three-digit code (001 to 023) + "$$$" in the
// document's text is replaced by the card's value for that code, formatted by the type of its card field,
// in the character format the marker had at its first character; everything else in the document, its
// formatting included, stays as it was.
#include <QString>
#include <QStringList>

#include <array>

#include "store/Records.h"

class QTextDocument;

namespace mailing {

constexpr int FirstMergeCode = 1;
constexpr int LastMergeCode = 23;

// What the merge takes from the window that runs it, as read when the window loaded.
struct MergeFields {
    // The FieldType of card fields 1 to 20 (element k - 1 for field k).
    std::array<int, 20> FieldTypes{};
    // Element k (1 to 99) names category k - 1; element 0 is empty.
    QStringList CategoryNames;

    static MergeFields from(const store::ArchiveDefinition& definition, const store::ArchiveDefinitionExt& ext,
                            const QStringList& categoryNames);
};

// A card's value for a merge code, as stored, and the type it is formatted by.
struct MergeValue {
    QString text;
    int type = store::FieldAlphanumeric;
};

// "$$$007$$$" for 7.
QString MergeMarker(int code);
// 001: nothing; 002 to 016: card fields 1 to 15; 017 to 021: fields 16 to 20 (the extra record, whatever its
// marker); 022: the e-mail address; 023: the name of the card's category (empty for a category outside the
// list). Fields take their own type, the rest is text.
MergeValue MergeFieldValue(int code, const store::CardRecord& card, const store::CardExtraRecord& extra,
                           const MergeFields& fields);
// The text that takes the marker's place: for numeric types the amount read from the value (by
// platform::AmountValue, as the list report reads it: "1.234,50" and "1234.50" are 1234.5) with its pattern and the Italian separators, halves away from zero (type 2
// "###,###,###,###", 3 "###,###,##0.0", 4 "###,###,##0.#0", 5 "###,###,##0.##0"); for any other type the
// value without its blanks at both ends. A character that a letter cannot hold on a line (a line break, a
// NUL byte, another control character) becomes a blank.
QString InsertedText(const MergeValue& value);

// Merges the card into the document. Codes 001 to 023 are handled in ascending order, each from the start of
// the text, so that a value holding the marker of a higher code has it replaced in its turn; a code's search
// goes on after the text just inserted, so a value holding its own marker is not replaced again. Codes above
// 023 and anything else with "$$$" stay as written. The page header and footer and the footnotes are merged the
// same way; a field's result is text of the document (in frames and table cells too) and is merged with it.
void MergeLetter(QTextDocument* document, const store::CardRecord& card, const store::CardExtraRecord& extra,
                 const MergeFields& fields);

}  // namespace mailing
