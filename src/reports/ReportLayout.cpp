/*
 * Keeps an archive's report layouts on disk and fills the lists from which they are chosen. A save
 * cleans the values, takes the index's turn, picks a number if the layout has none, then writes
 * the layout file, the index record and the marker, in that order. The load goes the other way:
 * the number text is turned into 1 to 99, the lines are read by position, and the new-layout
 * values stand in when that fails. The report index uses one fixed record channel, so OpenIndex
 * opens it for a single operation and closes it again.
 */
#include "ReportLayout.h"

#include <QComboBox>
#include <QDeadlineTimer>

#include <algorithm>
#include <cmath>

#include "ListReport.h"
#include "platform/Form.h"
#include "platform/GuardedFile.h"
#include "platform/Messages.h"
#include "platform/Numbers.h"
#include "platform/RecordChannels.h"
#include "platform/TextFile.h"
#include "platform/WindowRegistry.h"
#include "store/ArchiveStore.h"

namespace reports {
namespace {

const QString NotUsed = QStringLiteral("Non utilizzato");

// The index of archive nnn on its channel for the time of one operation (created empty when missing).
class OpenIndex {
public:
    explicit OpenIndex(const QString& nnn)
        : m_path(ReportIndexPath(nnn)),
          m_open(platform::RecordChannels::open(ReportIndexChannel, m_path, int(sizeof(ReportIndexRecord))))
    {
    }
    ~OpenIndex() { platform::RecordChannels::close(ReportIndexChannel); }
    OpenIndex(const OpenIndex&) = delete;
    OpenIndex& operator=(const OpenIndex&) = delete;

    bool isOpen() const { return m_open; }
    const QString& path() const { return m_path; }
    // Records 1 to 99; past the end of the file they are free.
    std::vector<ReportIndexRecord> records() const
    {
        return platform::getRecords<ReportIndexRecord>(ReportIndexChannel, 1, MaxReportLayouts);
    }

private:
    // Declared before m_open because members are initialised in this order and the open call reads
    // m_path.
    QString m_path;
    bool m_open;
};

// The entries of the used records, and the position of layout `number` among them (-1 when not listed).
QStringList entriesOf(const std::vector<ReportIndexRecord>& records, int number = 0, int* position = nullptr)
{
    QStringList entries;
    if (position)
        *position = -1;
    for (size_t i = 0; i < records.size(); ++i) {
        if (!records[i].inUse())
            continue;
        // The position counts used records only: with records 1, 3 and 4 in use, number 3 stands
        // at position 1.
        if (position && int(i) + 1 == number)
            *position = int(entries.size());
        entries << records[i].entry();
    }
    return entries;
}

}  // namespace

std::unique_ptr<platform::RecordLock> TakeIndexTurn(int channel, const QString& path)
{
    using platform::RecordChannels;
    using State = RecordChannels::FileState;
    // One limit of 15 seconds for all rounds together: if the first round used 4 seconds, the next
    // lock waits at most 11.
    QDeadlineTimer deadline(15000);
    for (;;) {
        const State state = RecordChannels::fileState(channel);
        if (state != State::Same && !RecordChannels::open(channel, path, int(sizeof(ReportIndexRecord)))) {
            platform::reportRecordWriteFailure(path);
            return nullptr;
        }
        auto lock =
            std::make_unique<platform::RecordLock>(channel, int(std::max<qint64>(0, deadline.remainingTime())));
        // The state is asked again once the lock is held, because a lock on a file replaced in the
        // meantime would guard nothing. The lock is local to the round, so it is let go before the
        // next round reopens the channel.
        if (lock->held() && RecordChannels::fileState(channel) == State::Same)
            return lock;
        // Replaced while the lock was awaited: the file the path leads to now, while there is time.
        if (!lock->held() || deadline.hasExpired()) {
            platform::msgBox(lock->noLocks() ? platform::noLocksMessage(path) : platform::GuardedFile::busyMessage(path),
                             platform::Buttons::Ok,
                             platform::Icon::Exclamation, QStringLiteral("Attenzione"));
            return nullptr;
        }
    }
}

int ClaimFreeNumber(const std::vector<ReportIndexRecord>& records, const std::function<QString(int)>& fileOf,
                    std::unique_ptr<platform::FileTurn>& fileTurn, int* heldFile)
{
    if (heldFile)
        *heldFile = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].inUse())
            continue;
        const int number = int(i) + 1;
        // A free record whose file another copy holds (a window storing a layout deleted meanwhile) is passed
        // over rather than waited for: that file is not this new one's to write over.
        auto turn = std::make_unique<platform::FileTurn>(fileOf(number), 0);
        if (turn->held()) {
            fileTurn = std::move(turn);
            return number;
        }
        if (heldFile && *heldFile == 0)
            *heldFile = number;
    }
    return 0;
}

double ReportIndexRecord::numberValue() const { return platform::Val(Number.text()); }

QString ReportIndexRecord::entry() const
{
    QString e = Number.text() + QLatin1Char(' ') + Name.text();
    e.replace(QChar(0), QLatin1Char(' '));
    return e;
}

void ReportLayout::setNewLayoutValues()
{
    static const char* const header[] = {"Nuovo", "Nome prospetto", "Sottotitolo", "1", "0", "0", "2"};
    for (int i = 0; i < 7; ++i)
        Header[size_t(i)] = QString::fromLatin1(header[i]);
    for (auto& s : Slots)
        s.fill(QString());
    slot(1, ColumnContent) = QStringLiteral("1");
    slot(1, ColumnWidth) = QStringLiteral("100");
    slot(1, ColumnHeading) = QStringLiteral("Prospetto non definito");
    slot(1, ColumnFont) = QStringLiteral("Arial");
    slot(1, ColumnFontSize) = QStringLiteral("9");
    for (int a = ColumnBold; a <= ColumnNumberFormat; ++a)
        slot(1, a) = QStringLiteral("0");
}

QStringList ReportLayout::lines() const
{
    QStringList out;
    out.reserve(ReportLayoutLineCount);
    for (const QString& h : Header)
        out << h;
    for (const auto& s : Slots)
        for (const QString& a : s)
            out << a;
    return out;
}

int ReportNumberValue(QStringView text)
{
    const double v = platform::Val(text);
    if (v == 0)
        return 0;
    // The range is tested before the cast, so a huge value is not converted to int. 7.5 and 120
    // both give -1.
    if (v >= 1 && v <= MaxReportLayouts && v == std::floor(v))
        return int(v);
    return -1;
}

QString ReportIndexPath(const QString& nnn) { return store::ArchiveFileName(nnn, QStringLiteral("p.tot")); }
QString ReportMarkerPath(const QString& nnn) { return store::ArchiveFileName(nnn, QStringLiteral("p.chk")); }
QString ReportLayoutPath(const QString& nnn, int number)
{
    return store::ArchiveFileName(nnn, QStringLiteral("p.") + platform::zeroPadded(number, 3));
}

std::optional<ReportLayout> ReadReportLayout(const QString& nnn, int number)
{
    if (number < 1 || number > MaxReportLayouts)
        return std::nullopt;
    const auto lines = platform::TextFile::readLines(ReportLayoutPath(nnn, number));
    if (!lines || lines->size() < ReportLayoutLineCount)
        return std::nullopt;
    ReportLayout layout;
    layout.Number = QString::number(number);
    qsizetype at = 0;
    for (QString& h : layout.Header)
        h = lines->at(at++);
    for (auto& s : layout.Slots)
        for (QString& a : s)
            a = lines->at(at++);
    return layout;
}

ReportLayout LoadReportLayout(const QString& nnn, const QString& number)
{
    const int value = ReportNumberValue(number);
    if (value > 0)
        if (auto layout = ReadReportLayout(nnn, value)) {
            // Puts back the text as the caller gave it: "007" stays "007", where ReadReportLayout
            // wrote "7".
            layout->Number = number;
            return *layout;
        }
    ReportLayout layout;
    layout.Number = number;
    // A file cut short: its spare header lines, as far as it has them.
    if (value > 0)
        if (const auto lines = platform::TextFile::readLines(ReportLayoutPath(nnn, value)))
            for (int i = 7; i < ReportHeaderCount && i < lines->size(); ++i)
                layout.Header[size_t(i)] = lines->at(i);
    layout.setNewLayoutValues();
    return layout;
}

QStringList ReportContentList(const store::ArchiveDefinition& def, const store::ArchiveDefinitionExt& ext)
{
    QStringList list = {NotUsed};
    for (const auto& f : def.Field)
        list << f.Label.text();
    for (const auto& f : ext.Field)
        list << f.Label.text();
    for (int i = 1; i <= 20; ++i) {
        // Entry 0 is the unused one, so field i stands at position i. Both definitions together
        // must supply at least 20 labels, or this index runs past the list.
        QString label = list[i];
        label.replace(QChar(0), QLatin1Char(' '));
        // A label of NUL bytes or blanks counts as missing. The trimming serves the test only; the
        // blanks around a kept label remain.
        list[i] = label.trimmed().isEmpty() ? NotUsed : label;
    }
    list << QStringLiteral("Indirizzo e.mail") << QStringLiteral("Categoria ");
    return list;
}

QStringList ReportFormatList()
{
    return {QStringLiteral("lettere"), QStringLiteral("numeri interi"), QStringLiteral("numeri con 1 decimale"),
            QStringLiteral("numeri con 2 decimali"), QStringLiteral("numeri con 3 decimali")};
}

QStringList ReportSpacingList()
{
    QStringList list;
    // Steps of 0,20: i = 7 gives 7 / 5 = 1 and 7 % 5 * 20 = 40, so "1,40"; the last entry is
    // "4,00".
    for (int i = 1; i <= 20; ++i)
        list << QStringLiteral("%1,%2").arg(i / 5).arg(i % 5 * 20, 2, 10, QLatin1Char('0'));
    return list;
}

int ReportSpacingPosition(const QString& lineSpacing)
{
    const double v = platform::Val(lineSpacing);
    if (v < 0)
        return -1;
    if (v >= 20)
        return 4;
    return int(v);
}

QStringList ReportLayoutEntries(const QString& nnn)
{
    const bool marker = platform::TextFile::canRead(ReportMarkerPath(nnn));
    const OpenIndex index(nnn);  // opening creates a missing index, as it always did
    if (!marker || !index.isOpen())
        return {NoReportLayoutEntry};
    return entriesOf(index.records());
}

bool SaveReportLayout(const QString& nnn, ReportLayout& layout)
{
    // Every value is one line of the file.
    for (QString& h : layout.Header)
        h = platform::TextFile::singleLine(h);
    // A line break left in a value would push every later value one line down when the file is
    // read back by position.
    for (auto& s : layout.Slots)
        for (QString& a : s)
            a = platform::TextFile::singleLine(a);

    // The count doubles as the position of the last used slot, so the used slots are expected side
    // by side from slot 1. Widths in slots 1 to 3 give 3, and slots 4 to 20 and 24 to 40 are
    // blanked.
    int used = 0;
    for (int c = 1; c <= ReportFirstRowSlots; ++c)
        if (platform::Val(layout.slot(c, ColumnWidth)) > 0)
            ++used;
    for (int c = used + 1; c <= ReportFirstRowSlots; ++c)
        for (int s : {c, c + ReportFirstRowSlots}) {
            layout.slot(s, ColumnContent).clear();
            layout.slot(s, ColumnWidth).clear();
        }

    int number = ReportNumberValue(layout.Number);
    QStringList entries;
    int selected = -1;
    // What went wrong is said once the turns are let go: another copy does not wait for the user's answer.
    QString failedFile;
    int held = 0;
    {
        // Declared first in this block so that it is destroyed last: the file's turn and the index
        // lock are let go before the channel closes.
        const OpenIndex index(nnn);
        if (!index.isOpen()) {
            platform::reportRecordWriteFailure(index.path());
            return false;
        }
        // The index's turn from the choice of a new layout's number to its record: another copy's new layout
        // waits for it and then finds the number taken.
        const auto turn = TakeIndexTurn(ReportIndexChannel, index.path());
        if (!turn)
            return false;
        // Kept outside the claim so the file stays held until the block ends, past the writes. It
        // remains empty when the layout already has a number.
        std::unique_ptr<platform::FileTurn> fileTurn;
        if (number <= 0)  // a new layout (or a number that names none): the first free record
            number = ClaimFreeNumber(
                index.records(), [&](int n) { return ReportLayoutPath(nnn, n); }, fileTurn, &held);
        if (number > 0) {
            // The layout first: an index record never names a layout whose file was not written.
            if (!platform::TextFile::writeLines(ReportLayoutPath(nnn, number), layout.lines())) {
                failedFile = ReportLayoutPath(nnn, number);
            } else {
                // Read before it is changed, so that the reserved fields go back as they were.
                auto record = platform::getRecord<ReportIndexRecord>(ReportIndexChannel, number);
                record.Name.set(layout.Header[ReferenceName]);
                record.Number.set(platform::zeroPadded(number, 3));
                if (!platform::putRecord(ReportIndexChannel, number, record))
                    failedFile = index.path();
                else
                    entries = entriesOf(index.records(), number, &selected);
            }
        }
    }
    // ClaimFreeNumber returned 0, so nothing was written. A held number means that a record was
    // free but its file busy; otherwise all records are in use.
    if (number == 0) {
        if (held > 0)
            platform::msgBox(platform::GuardedFile::busyMessage(ReportLayoutPath(nnn, held)), platform::Buttons::Ok,
                             platform::Icon::Exclamation, QStringLiteral("Attenzione"));
        else
            platform::msgBox(QStringLiteral("L'archivio ha già %1 prospetti, il numero massimo: il nuovo prospetto "
                                            "non è stato memorizzato.\nModificare uno dei prospetti esistenti.")
                                 .arg(MaxReportLayouts),
                             platform::Buttons::Ok, platform::Icon::Critical, QStringLiteral("Attenzione"));
        return false;
    }
    if (failedFile == ReportIndexPath(nnn)) {
        platform::reportRecordWriteFailure(failedFile);
        return false;
    }
    if (!failedFile.isEmpty()) {
        platform::TextFile::reportSaveFailure(failedFile);
        return false;
    }
    // Set only after the layout and its record are written: a new layout whose save failed keeps
    // its old number, so a retry claims one afresh.
    layout.Number = QString::number(number);
    RefillReportLayoutList(entries, selected);
    // Written last, because ReportLayoutEntries shows the index only when this marker can be read.
    return platform::TextFile::saveLines(ReportMarkerPath(nnn), {QStringLiteral("ok")});
}

void RefillReportLayoutList(const QStringList& entries, int selected)
{
    platform::Form* window = platform::WindowRegistry::find(QStringLiteral("zefelen"));
    auto* list = window ? window->findChild<QComboBox*>(QStringLiteral("tabulato")) : nullptr;
    if (!list)
        return;
    list->clear();
    list->addItems(entries);
    // Needed after the fill, since a QComboBox selects its first item when items enter an empty
    // list; -1 clears that selection.
    list->setCurrentIndex(selected);
}

}  // namespace reports
