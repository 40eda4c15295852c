// The agenda file "brvsch.age" of any bytes: opened, the months of its appointments indexed with their
// recurrence, shown as the list and the calendar, printed, and compacted. Whatever the bytes, nothing crashes or
// hangs, the count never exceeds the records the file holds, and a compaction keeps every appointment it does
// not drop.
#include <QByteArrayView>
#include <QDate>

#include <algorithm>

#include "FuzzSupport.h"
#include "agenda/AgendaFile.h"
#include "agenda/AgendaPrinting.h"
#include "agenda/MonthViews.h"
#include "store/PrintSettings.h"
#include "store/ArchiveStore.h"

using namespace agenda;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::start(argc, argv);
    PRINT::caricaparametri();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzzing::dataFile(AgendaFileName);
    fuzzing::writeFile(path, QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    AgendaFile file(store::AgendaChannel);
    if (!file.open(path))
        fuzzing::fail("the agenda file cannot be opened");
    const qint64 count = file.count();
    // A record cut short by the end of the file counts.
    const qint64 held = (qint64(size) + RecordLength - 1) / RecordLength;
    if (count < 0 || count > std::max<qint64>(held - 1, 0))
        fuzzing::fail("more appointments counted than the file holds");

    for (const QDate month : {QDate(2004, 3, 7), QDate(2004, 2, 29), QDate(1999, 12, 31)}) {
        const MonthIndex index = file.buildMonthIndex(month.year(), month.month());
        if (qint64(index.size()) > count)
            fuzzing::fail("a month holds more appointments than the agenda");
        const QString shown = month.toString(QStringLiteral("dd/MM/yyyy"));
        const std::vector<ListRow> rows = ListRows(index, shown);
        CalendarOf(shown, index);
        std::vector<std::array<QString, 4>> printed;
        for (const ListRow& r : rows)
            printed.push_back({r.date, r.times, r.description, r.place});
        PrintAgendaRows(printed, MonthTitleOf(shown));
    }

    qint64 deleted = 0;
    for (qint64 k = 1; k <= count; ++k)
        deleted += file.appointment(k).Deleted == 1 ? 1 : 0;
    const CompactionOutcome out = Compact(file, false, QDate(2004, 3, 7));
    if (out.done && (out.count != count - deleted || out.removed != deleted || file.count() != out.count))
        fuzzing::fail("the compaction lost an appointment it should keep");
    file.close();
    fuzzing::forgetOutput();
    return 0;
}
