/*
 * Keeps an archive's letter templates as fixed-size index records, reached through one record
 * channel, plus one RTF file per template. An operation that works on the index holds an OpenIndex
 * for its scope, so the channel is closed on every way out. Saving and deleting also take the
 * index's turn, change one record, rebuild the list entries from the index and refill the letters
 * window only after turn and channel are released. Template numbers are 1-based record numbers,
 * while list positions count used records only; positionOf converts from one to the other.
 */
#include "LetterTemplates.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTextDocument>

#include <algorithm>
#include <cstring>

#include "platform/GuardedFile.h"
#include "platform/Messages.h"
#include "platform/Numbers.h"
#include "platform/RecordChannels.h"
#include "platform/TextFile.h"
#include "platform/WindowRegistry.h"
#include "richtext/Rtf.h"
#include "selection/SelectionWindow.h"
#include "store/ArchiveStore.h"

namespace mailing {
namespace {

const QString Attention = QStringLiteral("Attenzione");

// Archive nnn's index on its channel for the time of one operation (created empty when missing).
class OpenIndex {
public:
    explicit OpenIndex(const QString& nnn)
        : m_path(LetterIndexPath(nnn)),
          m_open(platform::RecordChannels::open(LetterIndexChannel, m_path, int(sizeof(ReportIndexRecord))))
    {
    }
    ~OpenIndex() { platform::RecordChannels::close(LetterIndexChannel); }
    // A copy would close the channel a second time, and the first close would come while the other
    // object still worked on it.
    OpenIndex(const OpenIndex&) = delete;
    OpenIndex& operator=(const OpenIndex&) = delete;

    bool isOpen() const { return m_open; }
    const QString& path() const { return m_path; }
    std::vector<ReportIndexRecord> records() const
    {
        // Callers get the full 99 records here too, all free, so their loops need no separate case
        // and TemplateEntries simply yields an empty list.
        if (!m_open)
            return std::vector<ReportIndexRecord>(MaxLetterTemplates, freeRecord());
        return platform::getRecords<ReportIndexRecord>(LetterIndexChannel, 1, MaxLetterTemplates);
    }
    static ReportIndexRecord freeRecord()
    {
        ReportIndexRecord r;
        std::memset(static_cast<void*>(&r), 0, sizeof r);
        return r;
    }

private:
    // Members are initialised in the order they are declared, and the initialiser of m_open uses
    // m_path, so m_path has to stay first.
    QString m_path;
    bool m_open;
};

// The position of template `number` among the entries of the used records; -1 when it is not listed.
int positionOf(const std::vector<ReportIndexRecord>& records, int number)
{
    int position = 0;
    // With records 1, 3 and 7 in use, number 7 gives position 2, since records 1 and 3 are counted
    // before it and the free ones are skipped. Number 2 gives -1 because its record is free.
    for (size_t i = 0; i < records.size(); ++i) {
        if (!records[i].inUse())
            continue;
        if (int(i) + 1 == number)
            return position;
        ++position;
    }
    return -1;
}

}  // namespace

QString LetterIndexPath(const QString& nnn) { return store::ArchiveFileName(nnn, QStringLiteral("l.tot")); }

QString LetterTemplatePath(const QString& nnn, int number)
{
    return store::ArchiveFileName(nnn, QStringLiteral("l.") + platform::zeroPadded(number, 3));
}

int TemplateNumberValue(QStringView text) { return reports::ReportNumberValue(text); }

std::vector<ReportIndexRecord> ReadLetterIndex(const QString& nnn, bool* existed)
{
    // This test has to come before the index is opened: afterwards the file would be there in
    // either case and loadprospetto could no longer tell a new archive from one whose templates
    // were all deleted.
    const bool there = platform::TextFile::canRead(LetterIndexPath(nnn));
    if (existed)
        *existed = there;
    const OpenIndex index(nnn);  // opening creates a missing index
    return index.records();
}

QStringList TemplateEntries(const std::vector<ReportIndexRecord>& records)
{
    QStringList entries;
    for (const ReportIndexRecord& r : records)
        if (r.inUse())
            entries << r.entry();
    return entries;
}

void loadprospetto(QComboBox* tabulato, const QString& nnn)
{
    bool existed = false;
    const auto records = ReadLetterIndex(nnn, &existed);
    tabulato->clear();
    // The placeholder's first three characters read as number 0, which PrintLetters answers with
    // its "no layout" message. An index that existed but has no used record leaves the list empty,
    // with position -1.
    tabulato->addItems(existed ? TemplateEntries(records) : QStringList{NoTemplateEntry});
    tabulato->setCurrentIndex(tabulato->count() > 0 ? 0 : -1);
}

std::optional<int> SaveLetterTemplate(const QString& nnn, int number, const QString& name, const QTextDocument* text)
{
    // A number outside the index, such as 120, is handled as a new template and so never addresses
    // a record beyond 99.
    if (number < 0 || number > MaxLetterTemplates)
        number = 0;
    QStringList entries;
    int selected = -1;
    // What went wrong is said once the turns are let go: another copy does not wait for the user's answer.
    QString error;
    bool textFailed = false, recordFailed = false;
    int held = 0;
    {
        const OpenIndex index(nnn);
        if (!index.isOpen()) {
            platform::reportRecordWriteFailure(index.path());
            return std::nullopt;
        }
        // The index's turn from the choice of a new template's number to its record: another copy's new
        // template waits for it and then finds the number taken.
        const auto turn = reports::TakeIndexTurn(LetterIndexChannel, index.path());
        if (!turn)
            return std::nullopt;
        // Declared outside the branch below so that a turn on the new template's file lasts until
        // both the text and the index record are written.
        std::unique_ptr<platform::FileTurn> fileTurn;
        if (number == 0)  // a new template: the lowest free record
            number = reports::ClaimFreeNumber(
                index.records(), [&](int n) { return LetterTemplatePath(nnn, n); }, fileTurn, &held);
        if (number > 0) {
            // The text first: an index record never names a template whose file was not written.
            textFailed = text && !richtext::saveRtfFile(LetterTemplatePath(nnn, number), text, &error);
            if (!textFailed) {
                // The record is read and written back whole: its reserved bytes keep what the file held.
                auto record = platform::getRecord<ReportIndexRecord>(LetterIndexChannel, number);
                // singleLine runs before the cut, so the 40 characters are counted on its result.
                record.Name.set(platform::TextFile::singleLine(name).left(40));
                record.Number.set(platform::zeroPadded(number, 3));
                recordFailed = !platform::putRecord(LetterIndexChannel, number, record);
                if (!recordFailed) {
                    // The whole index is read again after the write, and entries and position come
                    // from this one reading, so the selected position fits the list even if
                    // another copy changed other records.
                    const auto records = index.records();
                    entries = TemplateEntries(records);
                    selected = positionOf(records, number);
                }
            }
        }
    }
    // The number is still 0 only when a new template got no record. A held number names the
    // template whose file is in use elsewhere, which calls for a different message than a full
    // index.
    if (number == 0) {
        if (held > 0)
            platform::msgBox(platform::GuardedFile::busyMessage(LetterTemplatePath(nnn, held)), platform::Buttons::Ok,
                             platform::Icon::Exclamation, Attention);
        else
            platform::msgBox(QStringLiteral("L'archivio ha già %1 prospetti, il numero massimo: il nuovo prospetto "
                                            "non è stato memorizzato.\nModificare o eliminare uno dei prospetti "
                                            "esistenti.")
                                 .arg(MaxLetterTemplates),
                             platform::Buttons::Ok, platform::Icon::Critical, Attention);
        return std::nullopt;
    }
    if (textFailed) {
        platform::msgBox(QStringLiteral("Impossibile memorizzare il prospetto nel file %1%2.\nIl file è rimasto "
                                        "com'era: verificare lo spazio libero e i permessi, poi riprovare.")
                             .arg(QDir::toNativeSeparators(LetterTemplatePath(nnn, number)),
                                  error.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(error)),
                         platform::Buttons::Ok, platform::Icon::Critical, Attention);
        return std::nullopt;
    }
    if (recordFailed) {
        platform::reportRecordWriteFailure(LetterIndexPath(nnn));
        return std::nullopt;
    }
    RefillTemplateList(nnn, entries, selected);
    return number;
}

bool DeleteLetterTemplate(const QString& nnn, int number)
{
    // Template 1 is refused like a number out of range. The test stands before the index is
    // opened, so a refused call does not create a missing index.
    if (number < 2 || number > MaxLetterTemplates)
        return false;
    QStringList entries;
    {
        const OpenIndex index(nnn);
        if (!index.isOpen()) {
            platform::reportRecordWriteFailure(index.path());
            return false;
        }
        const auto turn = reports::TakeIndexTurn(LetterIndexChannel, index.path());
        if (!turn)
            return false;
        // The record is changed in place and none moves up, so the other templates keep their
        // numbers and with them their file names.
        auto record = platform::getRecord<ReportIndexRecord>(LetterIndexChannel, number);
        record.Name.set(QStringLiteral("*"));
        record.Number.set(QString());
        if (!platform::saveRecord(LetterIndexChannel, number, record))
            return false;
        entries = TemplateEntries(index.records());
    }
    RefillTemplateList(nnn, entries, 0);
    return true;
}

void RefillTemplateList(const QString& nnn, const QStringList& entries, int selected)
{
    auto* window = qobject_cast<selection::SelectionWindow*>(platform::WindowRegistry::find(QStringLiteral("zeflet")));
    // The window may be open on another archive, whose list must not be replaced by this one's
    // entries.
    if (!window || window->archiveNumber() != nnn)
        return;
    auto* list = window->findChild<QComboBox*>(QStringLiteral("tabulato"));
    if (!list)
        return;
    list->clear();
    list->addItems(entries);
    // The position is held within the list: 5 with three entries selects position 2, and -1 stays
    // -1, which selects nothing.
    list->setCurrentIndex(entries.isEmpty() ? -1 : std::min<int>(selected, int(entries.size()) - 1));
}

}  // namespace mailing
