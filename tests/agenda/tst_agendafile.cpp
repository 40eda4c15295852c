// The agenda file and its month index: small files as the program and hand edits leave them, the recurrence
// rules, the sort order with equal keys, a damaged count.
#include <QTest>

#include "AgendaFixtures.h"
#include "agenda/AgendaFile.h"
#include "platform/Paths.h"
#include "store/ArchiveStore.h"

using testing::Appointment;

namespace {

// The index of month `month` of `year` built from the file's bytes: "yyyymmdd hhmm hhmm k" per entry.
QStringList indexOf(const testing::TestDrive& drive, const QByteArray& file, int year, int month)
{
    // The bytes must be on the drive before open, which would otherwise start a new file with a
    // header of its own.
    drive.write(agenda::AgendaFileName, file);
    agenda::AgendaFile agendaFile(store::AgendaChannel);
    // A file that does not open gives a text that no data row expects, so the failure shows up in
    // the comparison instead of passing for an empty month.
    if (!agendaFile.open(platform::Paths::dataFile(agenda::AgendaFileName)))
        return {QStringLiteral("not open")};
    QStringList out;
    // Number counts appointments from 1 in file order, the header left out, so the last figure of
    // an entry tells which record it came from after sorting.
    for (const agenda::MonthIndexEntry& e : agendaFile.buildMonthIndex(year, month))
        out << QStringLiteral("%1 %2 %3 %4").arg(e.date(), e.start(), e.end()).arg(e.Number);
    return out;
}

// The end comes last, after the recurrence, because few rows need one other than 1000.
Appointment at(const QByteArray& date, const QByteArray& start = "0900", int recurrence = 0,
               const QByteArray& end = "1000")
{
    Appointment a;
    a.date = date;
    a.start = start;
    a.end = end;
    a.description = "Appuntamento " + date;
    a.recurrence = recurrence;
    return a;
}

}  // namespace

// Qt Test runs monthIndex once for each row that monthIndex_data adds; the other slots each run
// once and build their own files.
class TestAgendaFile : public QObject {
    Q_OBJECT
private slots:
    void monthIndex_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QStringList>("entries");
        // Stored out of order on purpose: sorted by date and then by start, record 3 (5 March,
        // 0900) comes before record 2 (5 March, 1400) and record 1 (10 March).
        const QList<Appointment> three = {at("20240310", "0800"), at("20240305", "1400"), at("20240305", "0900")};
        const QStringList threeSorted = {"20240305 0900 1000 3", "20240305 1400 1000 2", "20240310 0800 1000 1"};
        QTest::newRow("count \" 3\"") << testing::agendaBytes(" 3", three) << 2024 << 3 << threeSorted;
        QTest::newRow("count \"3\"") << testing::agendaBytes("3", three) << 2024 << 3 << threeSorted;
        // The count rules over the content: three whole records follow the header, yet a count
        // that cannot be read as a number gives an empty index.
        QTest::newRow("count that is no number") << testing::agendaBytes("tre", three) << 2024 << 3 << QStringList();
        QTest::newRow("file of 0 bytes") << QByteArray() << 2024 << 3 << QStringList();
        QTest::newRow("last day in, the next month's first out")
            << testing::agendaBytes(" 3", {at("20240401"), at("20240331"), at("20240229")}) << 2024 << 3
            << QStringList{"20240331 0900 1000 2"};
        QTest::newRow("deleted") << testing::agendaBytes(" 2", {testing::deletedAppointment(), at("20240315")}) << 2024
                                 << 3 << QStringList{"20240315 0900 1000 2"};
        // The deleted flag alone must keep a record out. Here the date still falls in the month
        // asked for, unlike the row above, where the deleted record has no date either.
        QTest::newRow("deleted with its date left in") << testing::agendaBytes(" 1", {[] {
            Appointment a = at("20240315");
            a.deleted = 1;
            return a;
        }()}) << 2024 << 3 << QStringList();
        const QByteArray once = testing::agendaBytes(" 1", {at("20240315")});
        QTest::newRow("once, its month") << once << 2024 << 3 << QStringList{"20240315 0900 1000 1"};
        QTest::newRow("once, the month before") << once << 2024 << 2 << QStringList();
        QTest::newRow("once, the month after") << once << 2024 << 4 << QStringList();
        QTest::newRow("once, a year later") << once << 2025 << 3 << QStringList();
        // The month rule puts the stored day into whatever month is asked for, without clamping
        // it: day 31 gives 20240431 in April. Nor does it look at the starting date, so July 2023
        // has an entry too. These dates are text for sorting and need not exist in the calendar.
        const QByteArray monthly = testing::agendaBytes(" 1", {at("20240131", "1000", 1)});
        QTest::newRow("month rule, day 31 in April") << monthly << 2024 << 4 << QStringList{"20240431 1000 1000 1"};
        QTest::newRow("month rule, a year before") << monthly << 2023 << 7 << QStringList{"20230731 1000 1000 1"};
        // The year rule needs the month to match but not the year, and it also keeps the day as
        // stored, so 2023 gets a 29 February.
        const QByteArray yearly = testing::agendaBytes(" 1", {at("20240229", "0800", 2)});
        QTest::newRow("year rule, 29 February in 2023") << yearly << 2023 << 2 << QStringList{"20230229 0800 1000 1"};
        QTest::newRow("year rule, another month") << yearly << 2023 << 3 << QStringList();
        const QByteArray otherCode = testing::agendaBytes(" 1", {at("20240315", "0900", 7)});
        QTest::newRow("other code counts as once") << otherCode << 2024 << 3 << QStringList{"20240315 0900 1000 1"};
        QTest::newRow("other code, another month") << otherCode << 2024 << 4 << QStringList();
        // The start alone orders a day. Sorting by end would put record 3 first, with its 0000,
        // and record 2 last, with its 2300.
        QTest::newRow("three starts on a day")
            << testing::agendaBytes(" 3", {at("20240305", "1030", 0, "1100"), at("20240305", "0900", 0, "2300"),
                                           at("20240305", "1400", 0, "0000")})
            << 2024 << 3 << QStringList{"20240305 0900 2300 2", "20240305 1030 1100 1", "20240305 1400 0000 3"};
        // Equal keys end up as the halving passes leave them, not in record order.
        QTest::newRow("equal keys, five")
            << testing::agendaBytes(" 5", {at("20240305", "1000"), at("20240305", "0900"), at("20240305", "0900"),
                                           at("20240305", "1000"), at("20240305", "0900")})
            << 2024 << 3
            << QStringList{"20240305 0900 1000 3", "20240305 0900 1000 2", "20240305 0900 1000 5",
                           "20240305 1000 1000 4", "20240305 1000 1000 1"};
        // With four entries the first pass compares entries two apart: 2 and 4 change places,
        // giving 1 4 3 2. The pass over neighbours then moves 4 to the front, giving 4 1 3 2. A
        // stable sort would give 4 1 2 3 and fail here.
        QTest::newRow("equal keys, four")
            << testing::agendaBytes(" 4", {at("20240305", "1000"), at("20240305", "1000"), at("20240305", "1000"),
                                           at("20240305", "0900")})
            << 2024 << 3
            << QStringList{"20240305 0900 1000 4", "20240305 1000 1000 1", "20240305 1000 1000 3",
                           "20240305 1000 1000 2"};
        // The count is limited to what the file holds, so the seven missing appointments add no
        // entries.
        QTest::newRow("count above the records held")
            << testing::agendaBytes(" 9", {at("20240301"), at("20240302")}) << 2024 << 3
            << QStringList{"20240301 0900 1000 1", "20240302 0900 1000 2"};
        // In the other direction the count is the limit: a record beyond it is not indexed, even
        // though it is whole.
        QTest::newRow("count below the records held")
            << testing::agendaBytes(" 1", {at("20240301"), at("20240302")}) << 2024 << 3
            << QStringList{"20240301 0900 1000 1"};
        // Of the last 872 bytes 72 remain, enough for date, start, end and description. The
        // deleted flag at the record's end is gone, and the appointment still counts as live.
        QTest::newRow("last record cut short")
            << testing::agendaBytes(" 2", {at("20240301"), at("20240302")}).chopped(800) << 2024 << 3
            << QStringList{"20240301 0900 1000 1", "20240302 0900 1000 2"};
    }
    void monthIndex()
    {
        // The names and types fetched must match the columns declared in monthIndex_data.
        QFETCH(QByteArray, file);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QStringList, entries);
        testing::TestDrive drive;
        QCOMPARE(indexOf(drive, file, year, month), entries);
    }

    // A month of more appointments than the earlier index had room for is indexed whole, in order.
    void largeMonth()
    {
        testing::TestDrive drive;
        QList<Appointment> list;
        // Days run backwards from 28 to 01 while the hours go round from 0000 to 2300, so the file
        // is far from sorted. The same pair returns every 168 appointments, which also gives equal
        // keys.
        for (int i = 0; i < 1500; ++i)
            list << at(QStringLiteral("202403%1").arg(28 - i % 28, 2, 10, QLatin1Char('0')).toLatin1(),
                       QStringLiteral("%1").arg(i % 24 * 100, 4, 10, QLatin1Char('0')).toLatin1());
        const QStringList entries = indexOf(drive, testing::agendaBytes(" 1500", list), 2024, 3);
        QCOMPARE(entries.size(), 1500);
        // The first 13 characters are date, blank and start. Their fixed width makes text order
        // the same as time order, and equal keys are allowed.
        for (int i = 1; i < entries.size(); ++i)
            QVERIFY(entries[i - 1].left(13) <= entries[i].left(13));
        // Day 01 falls on i = 27, 55, 83 and so on, whose hours are 3, 7, 11, 15, 19 and 23, so
        // the earliest start is 0300.
        QCOMPARE(entries.first().left(13), QStringLiteral("20240301 0300"));
    }

    // The new file, and an appointment added to a file whose count is larger than what it holds.
    void newFileAndAppend()
    {
        testing::TestDrive drive;
        agenda::AgendaFile file(store::AgendaChannel);
        QVERIFY(file.open(drive.data(agenda::AgendaFileName)));
        // Opening a missing file creates it, and the header is already on disk while the file is
        // still open.
        QCOMPARE(drive.bytes(agenda::AgendaFileName), testing::agendaHeader("0"));
        QCOMPARE(file.count(), 0);
        file.close();

        drive.write(agenda::AgendaFileName, testing::agendaBytes(" 40", {at("20240301"), at("20240302")}));
        QVERIFY(file.open(drive.data(agenda::AgendaFileName)));
        QCOMPARE(file.count(), 2);
        agenda::AppointmentRecord r = agenda::AppointmentRecord::blank();
        r.Date.set(u"20240303");
        // The result is the appointment's number, not its record's: appointment 3 sits in record
        // 4, after the header.
        QCOMPARE(file.append(r), std::optional<qint64>(3));
        const QByteArray bytes = drive.bytes(agenda::AgendaFileName);
        QCOMPARE(bytes.size(), 4 * testing::AgendaRecordLength);
        // Appending corrects the count from what the file really holds: 2 + 1, not 40 + 1.
        QCOMPARE(testing::agendaRecord(bytes, 1), testing::agendaHeader(" 3"));
        QCOMPARE(testing::agendaRecord(bytes, 4).left(8), QByteArray("20240303"));
    }

    // A compaction over several thousand records, the count short of what the file holds and the file ending
    // in part of a record: the kept appointments move down in their order, every byte after the new last one
    // stays as it was, and the file keeps its length to the byte.
    void compactionOfALargeFile()
    {
        testing::TestDrive drive;
        QList<Appointment> list;
        for (int i = 0; i < 3000; ++i)
            list << (i % 7 == 3 || i % 1000 == 999 ? testing::deletedAppointment()
                                                    : at(QStringLiteral("2024%1%2")
                                                             .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                                                             .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                                                             .toLatin1()));
        const QByteArray file = testing::agendaBytes(" 2990", list) + QByteArray("resto", 5);
        drive.write(agenda::AgendaFileName, file);
        agenda::AgendaFile agendaFile(store::AgendaChannel);
        QVERIFY(agendaFile.open(drive.data(agenda::AgendaFileName)));
        // Dated before 15/06/2024: the first five months and part of June go too.
        const agenda::CompactionOutcome out = agenda::Compact(agendaFile, true, QDate(2024, 6, 15));
        QVERIFY(out.done);

        QByteArray expected;
        qint64 kept = 0;
        // Only the 2990 counted appointments take part. The last ten of the list lie beyond the
        // count and belong to the bytes left alone.
        for (int i = 0; i < 2990; ++i) {
            const Appointment& a = list[i];
            // Dates written yyyymmdd compare as text in calendar order; an appointment on 15 June
            // itself is kept.
            if (a.deleted || a.date < "20240615")
                continue;
            expected += testing::appointmentBytes(a);
            ++kept;
        }
        QCOMPARE(out.count, kept);
        // Removed covers both kinds, those already deleted and those dropped for their date.
        QCOMPARE(out.removed, 2990 - kept);
        expected = testing::agendaHeader(" " + QByteArray::number(kept)) + expected;
        // The tail comes from the original bytes at the same offset: old copies of moved records,
        // the ten uncounted ones and the five odd bytes at the end.
        expected += file.mid(expected.size());
        const QByteArray bytes = drive.bytes(agenda::AgendaFileName);
        QCOMPARE(bytes.size(), file.size());
        QVERIFY(bytes == expected);
        // The open file object must know the new count without being opened again.
        QCOMPARE(agendaFile.count(), kept);
    }
};

QTEST_MAIN(TestAgendaFile)
#include "tst_agendafile.moc"
