/*
 * Turns archive and card numbers into file names and back, finds a free directory slot, and opens
 * and closes the record files on their fixed channels. The open files live in RecordChannels, so
 * nothing is kept here between calls except through those channels. OpenDirectory has to succeed
 * before FindFreeArchiveSlot can give a slot, since the search reads the directory's channel.
 * CardNotesName alone fixes how a notes name is spelled: the path, the recogniser and the folder
 * scan all rely on it.
 */
#include "ArchiveStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include "ArchiveDoor.h"
#include "CurrentArchive.h"
#include "platform/Cp1252.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/RecordChannels.h"
#include "platform/TextFile.h"

using platform::RecordChannels;

namespace store {

// 12 gives "00012", cut to "012". Beyond MaxArchives the leading digits are lost: 1000 gives
// "000".
QString ArchiveNumber(int n) { return (QStringLiteral("000") + QString::number(n)).right(3); }

// Leading blanks are skipped and the first non-digit ends the number, so a whole label can be
// passed: "012 Name" gives 12. Three characters at most keep the result within 0 to 999.
int ArchiveNumberValue(const QString& text)
{
    const QString head = text.left(3);
    int i = 0;
    while (i < head.size() && head[i] == QLatin1Char(' '))
        ++i;
    int v = 0;
    // isDigit() also accepts digits of other scripts, for which subtracting '0' would give a wrong
    // value; the limit of 128 keeps ASCII only.
    for (; i < head.size() && head[i].isDigit() && head[i].unicode() < 128; ++i)
        v = v * 10 + (head[i].unicode() - '0');
    return v;
}

QString ArchiveFileName(const QString& nnn, const QString& extension)
{
    return platform::Paths::dataFile(QStringLiteral("brv") + nnn + extension);
}

QString DirectoryPath(const QString& name) { return platform::Paths::dataFile(name); }

QString CardNotesName(int record, const QString& nnn)
{
    return QStringLiteral("brv") + QString::number(record).rightJustified(3, QLatin1Char('0')) + QLatin1Char('.') +
           nnn;
}

QString CardNotesFileName(int record, const QString& nnn) { return platform::Paths::dataFile(CardNotesName(record, nnn)); }

bool IsCardNotesName(const QString& name, const QString& nnn) { return CardNotesRecord(name, nnn) > 0; }

int CardNotesRecord(const QString& name, const QString& nnn)
{
    // "brv", the record number as CardNotesName writes it, ".", the archive number.
    const QString suffix = QLatin1Char('.') + nnn;
    if (!name.startsWith(QLatin1String("brv"), Qt::CaseInsensitive) || !name.endsWith(suffix, Qt::CaseInsensitive))
        return 0;
    const QStringView digits = QStringView(name).mid(3, name.size() - 3 - suffix.size());
    // Five digits are enough for MaxCards, and the limit keeps toInt() from overflowing.
    if (digits.size() < 3 || digits.size() > 5)
        return 0;
    for (QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    const int record = digits.toInt();
    // Spelling the number again rejects surplus zeros: "brv0007.003" reads as 7, whose name is
    // "brv007.003", so the result is 0.
    return record >= 1 && record <= MaxCards && CardNotesName(record, nnn).compare(name, Qt::CaseInsensitive) == 0
               ? record
               : 0;
}

QMap<int, QStringList> CardNotesDocuments(const QString& nnn)
{
    QMap<int, QStringList> found;
    const QStringList entries = QDir(platform::Paths::dataFolder())
                                    .entryList({QStringLiteral("brv*.") + nnn},
                                               QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // The pattern is wider than the rule and also lets through names such as "brvsch.003";
    // CardNotesRecord drops them.
    for (const QString& name : entries)
        if (const int record = CardNotesRecord(name, nnn))
            found[record] << name;
    return found;
}

bool RemoveCardNotes(int record, const QString& nnn, QString* failedPath)
{
    // The data folder's name for it is looked up in any letter case: each found goes, until none is left.
    for (int tries = 0; tries < 16; ++tries) {
        const QString path = CardNotesFileName(record, nnn);
        const QByteArray name = QFile::encodeName(path);
        struct stat st {};
        // lstat() looks at a link itself, so one whose target is gone is still found and removed.
        // Errors other than ENOENT go on to unlink(), which decides.
        if (::lstat(name.constData(), &st) != 0 && errno == ENOENT)
            return true;
        // ENOENT here means the file vanished after the look; the next pass checks again.
        if (::unlink(name.constData()) != 0 && errno != ENOENT) {
            if (failedPath)
                *failedPath = path;
            return false;
        }
    }
    if (failedPath)
        *failedPath = CardNotesFileName(record, nnn);
    return false;
}

bool OpenDirectory()
{
    // Both opens run before the results are joined, so a failure of the first does not leave the
    // second untried.
    const bool a = RecordChannels::open(DirectoryChannel, DirectoryPath(DirectoryFileName), sizeof(ArchiveDefinition));
    const bool b =
        RecordChannels::open(DirectoryExtChannel, DirectoryPath(DirectoryExtFileName), sizeof(ArchiveDefinitionExt));
    return a && b;
}

bool DirectoryMarkerExists() { return platform::TextFile::canRead(DirectoryPath(DirectoryMarkerName)); }

bool WriteDirectoryMarker()
{
    return platform::TextFile::writeLines(DirectoryPath(DirectoryMarkerName), {QStringLiteral("brv")});
}

// Only looks and claims nothing: the caller must keep the list's turn until the slot is written. A
// closed directory gives the same empty result as a full one.
std::optional<int> FindFreeArchiveSlot()
{
    if (!RecordChannels::isOpen(DirectoryChannel))
        return std::nullopt;
    const int current = CurrentArchive::instance().numberValue();
    // Slot 1 holds the first archive from the directory's initialisation on and is never deleted.
    const int first = DirectoryMarkerExists() ? 2 : 1;
    for (int n = first; n <= MaxArchives; ++n) {
        if (n == current)
            continue;
        const auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, n);
        if (!def.inUse())
            return n;
    }
    return std::nullopt;
}

QStringList OpenArchiveFiles(const QString& nnn)
{
    QStringList failed;
    const struct {
        int channel;
        const char* ext;
        int length;
    } files[] = {
        {HeaderChannel, ".tot", int(sizeof(ArchiveHeader))},
        {CardChannel, ".dat", int(sizeof(CardRecord))},
        {SortIndexChannel, ".srt", int(sizeof(SortIndexRecord))},
        {CardExtraChannel, ".dte", int(sizeof(CardExtraRecord))},
    };
    for (const auto& f : files) {
        const QString path = ArchiveFileName(nnn, QLatin1String(f.ext));
        // A failure does not end the loop: the other files stay open and every failing path is
        // reported.
        if (!RecordChannels::open(f.channel, path, f.length))
            failed << path;
    }
    return failed;
}

void CloseArchiveFiles()
{
    for (int ch : {CardChannel, SortIndexChannel, CardExtraChannel, HeaderChannel})
        RecordChannels::close(ch);
}

// The labels of CurrentArchive are left alone, so the archive can still be reopened by its number.
void CloseStoreChannels()
{
    CloseArchiveFiles();
    RecordChannels::close(DirectoryChannel);
    RecordChannels::close(DirectoryExtChannel);
}

}  // namespace store
