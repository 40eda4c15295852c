#pragma once
// The archive directory and the file set of one archive: file names, channels, slots.
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

#include "Records.h"

namespace store {

// Channels of the store's record files.
enum Channel : int {
    CardChannel = 1,
    SortIndexChannel = 2,
    CardExtraChannel = 5,
    HeaderChannel = 15,
    DirectoryChannel = 20,
    DirectoryExtChannel = 21,
    // The agenda file, open while the agenda window is: no other file ever uses this channel.
    AgendaChannel = 23,
    // The card import's test file, open from a test run until its list has been filled.
    ImportTestChannel = 24,
};

constexpr int MaxArchives = 999;
constexpr int MaxCards = 32767;  // CardCount is a 16-bit Integer

inline const QString DirectoryFileName = QStringLiteral("brvsch.tot");
inline const QString DirectoryExtFileName = QStringLiteral("brvsch.tt2");
inline const QString DirectoryMarkerName = QStringLiteral("brvsch.chk");

// "001" for 1: the last three characters of "000" and the digits.
QString ArchiveNumber(int n);
// The numeric value of the first three characters of an archive number text ("000" or blank: 0).
int ArchiveNumberValue(const QString& text);
// The local path of archive NNN's file with the given extension (".tot", ".dat", "p.tot" ...).
QString ArchiveFileName(const QString& nnn, const QString& extension);
QString DirectoryPath(const QString& name);
// The name of a card's notes document: "brv", the record number with at least three digits, ".", the
// archive's number ("brv007.003", "brv1000.003").
QString CardNotesName(int record, const QString& nnn);
// Its local path in the data folder.
QString CardNotesFileName(int record, const QString& nnn);
// Whether a file name, in any letter case, is the notes document of a card 1 to 32767 of archive nnn.
bool IsCardNotesName(const QString& name, const QString& nnn);
// The card whose notes document of archive nnn the file name is (any letter case); 0 when it is none.
int CardNotesRecord(const QString& name, const QString& nnn);
// The notes documents of archive nnn that the data folder holds, by card (a name may stand in several letter
// cases): one pass over the folder.
QMap<int, QStringList> CardNotesDocuments(const QString& nnn);
// Removes the notes document of card `record` of archive nnn from the data folder, in every letter case it
// stands in: a card put into the record takes nothing of another card's. False when one could not be removed;
// `failedPath` then names it.
bool RemoveCardNotes(int record, const QString& nnn, QString* failedPath = nullptr);

// Opens the two directory files on their channels (created empty when missing).
bool OpenDirectory();
bool DirectoryMarkerExists();
bool WriteDirectoryMarker();

// The first free slot of the directory, 1 to 999 in ascending order; nothing when all are in use. The slot
// of the current archive, and slot 1 once the directory is initialised, are never free, even when their
// number reads as free (a damaged record).
std::optional<int> FindFreeArchiveSlot();

// Opens the four record files of archive NNN on channels 1, 2, 5 and 15, closing what they held.
// Returns the local paths of the files that could not be opened (empty when all opened).
QStringList OpenArchiveFiles(const QString& nnn);
void CloseArchiveFiles();
// Closes the store's own channels: the current archive's four record files and the directory.
void CloseStoreChannels();

}  // namespace store
