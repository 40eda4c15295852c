#pragma once
// The card import: records of a fixed-layout text file cut into the 22 card values by the user's map and
// appended to the current archive as cards, or, in a test, written into a test file of this copy's own.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <functional>

#include "FieldLabels.h"
#include "store/Records.h"

namespace store {
class ArchiveTurn;
}

namespace exchange {

constexpr int MaxImportRecordLength = 1024;
constexpr int ShortTestCards = 20;  // a short test stops once it has built more than this
// The test file's name, in the computer's temporary folder with a part that makes it this run's own.
inline const QString ImportTestFileName = QStringLiteral("brivola.$$$");

struct ImportFieldEntry {
    QString label;
    int start = 0;   // first byte of the value in the record, from 1; 0 = not mapped
    int length = 0;  // bytes; 0 = not mapped
};
// Entries 1 to 22 by card value number (element 0 is not used).
using ImportFieldMap = std::array<ImportFieldEntry, CardValueCount + 1>;

// The labels of the 22 entries: the field labels of the archive's directory records without the blanks
// around them ("Campo non definito" for a field without one), "E-mail" and "Categoria".
void SetImportLabels(ImportFieldMap& map, const store::ArchiveDefinition& def, const store::ArchiveDefinitionExt& ext);

// The number typed into a start or length box, rounded to a whole number and kept within 0 to 99999.
int TypedPosition(QStringView text);

// The values of one record: views into the record (element 0 is not used).
using ImportValues = std::array<QByteArrayView, CardValueCount + 1>;

// Cuts the values out of a record read with record length L: value k is the `length` bytes from `start`
// when both are above 0 and the value ends within L; of a shorter record, what there is of it. Returns
// whether the record was too short for a value it maps.
bool ParseImportRecord(QByteArrayView record, int recordLength, const ImportFieldMap& map, ImportValues& values);

struct ImportCard {
    store::CardRecord card;
    store::CardExtraRecord extra;
    store::SortIndexRecord entry;  // key: field 1 as stored, upper-cased
};
// Builds the card of a record: values 1 to 21 cut to 60 bytes (control bytes as blanks), the category from
// value 22 (1 to 99 give 0 to 98; anything else -1). Returns how many values were cut to 60 bytes.
int BuildImportCard(const ImportValues& values, ImportCard& out);

struct ImportRequest {
    QString path;
    bool lines = false;       // records are lines (ended by CR LF or LF); else runs of recordLength bytes
    int recordLength = 0;     // 1 to 1024
    bool skipFirst = false;
    int category = 0;         // 1 to 99: every card gets category - 1; 0: as the file says
    bool test = false;
    bool shortTest = false;
    ImportFieldMap map;
};

struct ImportOutcome {
    // Refused: the archive's turn was refused (the archive deleted or replaced under the window, its lock held
    // too long by another copy); `message` tells why, and how many cards went in before. The batches stored
    // before stay.
    enum class Result { Done, OpenFailed, UnicodeFile, ReadFailed, WriteFailed, Refused };
    Result result = Result::Done;
    int built = 0;         // cards built and stored
    int left = 0;          // records left in the file once the archive held 32767 cards
    int shortRecords = 0;  // lines too short for a value they map
    int cutValues = 0;     // values longer than 60 bytes, cut
    QString failedPath;    // the file that could not be opened or written
    QString message;       // why the archive refused the import
};

// The message of an import that the archive's turn stopped after `stored` cards had gone in: why, once, and
// how many cards were stored, the rest of the file not.
QString ImportStoppedMessage(const store::ArchiveTurn& turn, int stored);

// Runs with the value 1 of each record read.
using RecordProgress = std::function<void(QByteArrayView value1)>;

// An import appends its cards in batches, each in the archive's turn (store::ArchiveTurn): after the card count
// the header holds under that batch's lock it writes their card, extra and index records and then the header
// with the new count and NeedsSort 1; it stops at 32767 cards. Another copy's edits thus wait one batch at
// most and land between batches. Before a batch's cards are written, the notes documents of their records
// go (a record past the count holds no card, and takes nothing of a card that held it once). A test writes the
// card records from record 1 of a test file of its own (a new file of the temporary folder, unlinked at once),
// on its channel, which stays open for the list.
ImportOutcome RunImport(const ImportRequest& request, const RecordProgress& progress = {});

}  // namespace exchange
