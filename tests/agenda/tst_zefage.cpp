// The agenda window with the clock fixed, driven through its named controls: the month list and the calendar,
// the navigation, the editor with its time lists, saving and deleting, the compaction and the printed month.
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTest>

#include "AgendaFixtures.h"
#include "agenda/AgendaFile.h"
#include "agenda/AgendaWindows.h"
#include "agenda/zefage.h"
#include "platform/AccessKeys.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Form.h"
#include "platform/Printer.h"
#include "platform/RecordChannels.h"
#include "platform/WindowRegistry.h"
#include "store/ArchiveStore.h"

using platform::Answer;
using platform::MessageScript::answer;
using testing::Appointment;
using testing::agendaBytes;

namespace {

// The window chooses this name itself: firstStart finds the file created just by opening the
// agenda. The tests write it before opening and read it back byte for byte.
const QString FileName = QStringLiteral("brvsch.age");
// Orange marks two things: in the list the rows of the shown day, in the calendar the days that
// have an appointment.
const QColor Orange(255, 192, 128);
// Grey fills the calendar cells that lie before day 1 or after the last day of the month.
const QColor Grey(204, 204, 204);

// Call it before openAgenda(), since the window takes its today when it loads and ignores later
// changes of the clock. Tests that don't call it expect 07/03/2004.
void setToday(const QDate& d, const QTime& t = QTime(9, 30)) { platform::Clock::setFixed(QDateTime(d, t)); }

// While the agenda is open this gives back the same window in the state it was left in; after a
// close it loads a new one, so pointers from before the close must not be used.
zefage* openAgenda() { return qobject_cast<zefage*>(platform::WindowRegistry::show(QStringLiteral("zefage"))); }

QTableWidget* list(QWidget* w) { return w->findChild<QTableWidget*>(QStringLiteral("elenco")); }
QTableWidget* calendar(QWidget* w) { return w->findChild<QTableWidget*>(QStringLiteral("planning")); }
// Used for the containers that are shown and hidden as a whole: "app" holds the editor, "xoggi" is
// there with the list and the calendar but not with the editor.
QWidget* part(QWidget* w, const char* name) { return w->findChild<QWidget*>(QLatin1String(name)); }
QString title(QWidget* w) { return w->findChild<QLabel*>(QStringLiteral("doggi"))->text(); }
// Indexes 0 to 2 are description, place and reference. Index 3 is the notes, a QPlainTextEdit, so
// this lookup by QLineEdit would give null for it; notesBox() finds that one.
QLineEdit* box(QWidget* w, int i) { return w->findChild<QLineEdit*>(platform::arrayName(QStringLiteral("Text1"), i)); }
QPlainTextEdit* notesBox(QWidget* w) { return w->findChild<QPlainTextEdit*>(QStringLiteral("Text1(3)")); }
QDateEdit* datePicker(QWidget* w) { return w->findChild<QDateEdit*>(QStringLiteral("text")); }
QComboBox* timeList(QWidget* w, int i)
{
    // Index 0 is the start time and index 1 the end time.
    return w->findChild<QComboBox*>(platform::arrayName(QStringLiteral("Combo1"), i));
}
QComboBox* recurrenceList(QWidget* w) { return w->findChild<QComboBox*>(QStringLiteral("Combo2")); }

QString cell(QTableWidget* g, int row, int column)
{
    const QTableWidgetItem* item = g->item(row, column);
    // A cell without an item reads as empty text, so callers need not tell a missing item from a
    // blank one.
    return item ? item->text() : QString();
}
// Whether a cell shows its whole text in the window's font: the text and the margins a cell keeps on both
// sides lie within the column.
bool shownWhole(QTableWidget* g, int row, int column)
{
    // Qt's item delegate leaves the focus frame margin plus one pixel on either side of the text.
    // With a frame margin of 2 this gives 3, so a text 100 pixels wide needs a column of at least
    // 106.
    const int margin = g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1;
    return g->fontMetrics().horizontalAdvance(cell(g, row, column)) + 2 * margin <= g->columnWidth(column);
}
QColor background(QTableWidget* g, int row, int column)
{
    const QTableWidgetItem* item = g->item(row, column);
    // A missing item gives an invalid colour, which equals neither Orange nor Grey: it passes as
    // unmarked in the list and fails where a grey calendar cell is expected.
    return item ? item->background().color() : QColor();
}

// The captions of slots 0, 1, 2, 5 and 6 as the bar shows them (a slot without a caption is not shown).
QStringList captions(QWidget* w)
{
    QStringList out;
    // Positions in the result are not slot numbers: "Compatta" is the fourth text but slot 5,
    // "Planning" the fifth but slot 6. Clicks take the slot number.
    for (int slot : {0, 1, 2, 5, 6}) {
        const QWidget* picture = w->findChild<QWidget*>(platform::arrayName(QStringLiteral("bottone"), slot));
        const auto* b = w->findChild<QAbstractButton*>(platform::arrayName(QStringLiteral("copi"), slot));
        // isHidden() asks whether the picture itself was hidden, whatever the state of its
        // parents. The button is read only for a shown picture, so a leftover caption on a hidden
        // slot doesn't count.
        out << (picture->isHidden() ? QString() : platform::plainCaption(b->text()));
    }
    return out;
}
// The bar while the list is shown. The same slots act differently elsewhere: slot 0 is "Indietro"
// in the calendar and "Annulla" in the editor, slot 2 is "Elimina" in the editor of an existing
// appointment.
const QStringList ListCaptions = {"Fine lavoro", "Stampa", "Nuovo", "Compatta", "Planning"};

// Index 0 goes to the previous month, 1 to the next, 2 back to today.
void navigate(QWidget* w, int index) { testing::clickButton(w, platform::arrayName(QStringLiteral("Command1"), index)); }

void clickCell(QTableWidget* g, int row, int column)
{
    const QModelIndex index = g->model()->index(row, column);
    // visualRect() is in viewport coordinates, so a row scrolled out of view would put the click
    // outside the viewport. Scrolling comes first for that reason.
    g->scrollTo(index);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(index).center());
}

// The list's rows of appointments: date, times, description and place trimmed, and the number.
QStringList listed(QWidget* w)
{
    // A row counts as an appointment only when its hidden column 6 holds a number, which skips the
    // blank rows that fill the list. A row reads like "05/03/2024 Martedì|09:00 - 10:00|Uno||1",
    // with nothing between the bars for an empty place. The texts go into one arg() call, so a
    // "%1" inside a description would not be replaced again.
    QStringList out;
    QTableWidget* g = list(w);
    for (int r = 0; r < g->rowCount(); ++r)
        if (!cell(g, r, 6).isEmpty())
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(cell(g, r, 0), cell(g, r, 1), cell(g, r, 2).trimmed(), cell(g, r, 3).trimmed(), cell(g, r, 6));
    return out;
}

// Picks a time in a time list as the user does.
void chooseTime(QWidget* w, int index, const QString& time)
{
    QComboBox* c = timeList(w, index);
    const int i = c->findText(time);
    // A failed check returns from this helper only; the calling test goes on, with the failure
    // recorded.
    QVERIFY2(i >= 0, qPrintable(time));
    // Setting the index from code does not emit activated(), which Qt keeps for the user's choice,
    // so the signal is sent by hand afterwards. The index has to be set first, for the handler to
    // find the new time.
    c->setCurrentIndex(i);
    emit c->activated(i);
}

// The lists hold half hours only. A time such as 09:15 has no entry, so the index is -1 and the
// time shows as the placeholder.
QString shownTime(QComboBox* c) { return c->currentIndex() >= 0 ? c->currentText() : c->placeholderText(); }

// The date is yyyyMMdd and the times are HHmm. Recurrence 0 is once and 1 is monthly. Giving only
// a start leaves the end at 1000, so a start of "1000" lists as "10:00 - 10:00".
Appointment at(const QByteArray& date, const QByteArray& description, const QByteArray& start = "0900",
               const QByteArray& end = "1000", int recurrence = 0)
{
    // Place, reference and notes keep the defaults of Appointment; tests that need them set them
    // on the result.
    Appointment a;
    a.date = date;
    a.description = description;
    a.start = start;
    a.end = end;
    a.recurrence = recurrence;
    return a;
}

// The texts printed on a job, in order, without the blanks around them.
QStringList printedTexts(const platform::PrintedJob& job)
{
    // Blank texts are dropped, so a row without a place gives three texts, not four. Headings and
    // footers are in the result too, in the order they were recorded.
    QStringList out;
    for (const platform::PrintedItem& i : job.items)
        if (i.kind == platform::PrintedItem::Text && !i.text.trimmed().isEmpty())
            out << i.text.trimmed();
    return out;
}

}  // namespace

// Qt Test runs the private slots as tests and takes the rows of a test from the slot with the same
// name and "_data". A test makes its TestDrive first, then writes the agenda file and fixes the
// clock if it needs to, and only then opens the window, because the window reads both while
// loading. Answers to message boxes are queued before the click that asks. Results are checked
// twice where it matters: in the controls and in the bytes of the file. Record 1 is the header, so
// appointment n stands in record n + 1.
class TestAgendaWindow : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests. WindowRegistry::show finds the window by name, so the
    // registration has to come first.
    void initTestCase() { agenda::registerWindows(); }

    void firstStart()
    {
        testing::TestDrive drive;
        // Without this check the header found below could have come from the fixture and not from
        // the window.
        QVERIFY(!QFile::exists(drive.data(FileName)));
        zefage* w = openAgenda();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Agenda"));
        // A new file is the header alone, with the count "0". Counts written later have a leading
        // blank, as in " 1".
        QCOMPARE(drive.bytes(FileName), testing::agendaHeader("0"));
        QCOMPARE(w->shownDate(), QStringLiteral("07/03/2004"));
        QCOMPARE(w->todayDate(), QStringLiteral("07/03/2004"));
        QCOMPARE(title(w), QStringLiteral("marzo 2004"));
        QCOMPARE(captions(w), ListCaptions);
        QVERIFY(!list(w)->isHidden() && calendar(w)->isHidden() && part(w, "app")->isHidden());
        QVERIFY(!part(w, "xoggi")->isHidden());
        QTableWidget* g = list(w);
        QCOMPARE(g->columnCount(), 7);
        for (int c = 0; c < 4; ++c)
            QCOMPARE(g->horizontalHeaderItem(c)->text(), QStringList({"Data", "Orario", "Appuntamento", "Luogo"})[c]);
        // The last three columns are data for the code, not for the user. Column 6 holds the
        // appointment's number, which listed() reads.
        for (int c = 4; c < 7; ++c)
            QVERIFY(g->isColumnHidden(c));
        // The list never has fewer than 27 rows; those without an appointment stay blank.
        QCOMPARE(g->rowCount(), 27);
        QVERIFY(listed(w).isEmpty());
        // listRowCount() is one more than the appointments listed, so an empty month gives 1.
        QCOMPARE(w->listRowCount(), 1);
        QVERIFY(w->monthIndex().empty());
        for (int c = 0; c < 7; ++c)
            QCOMPARE(calendar(w)->horizontalHeaderItem(c)->text(),
                     QStringList({"Lunedì", "Martedì", "Mercoledì", "Giovedì", "Venerdì", "Sabato", "Domenica"})[c]);
        // Two half hours for 24 hours make 48 entries, from 00:00 at index 0 to 23:30 at index 47.
        QCOMPARE(timeList(w, 0)->count(), 48);
        QCOMPARE(timeList(w, 1)->itemText(47), QStringLiteral("23:30"));
        QCOMPARE(recurrenceList(w)->count(), 3);
        // take() hands over the messages shown since the last take(), so an empty list means the
        // first start asked and reported nothing.
        QVERIFY(platform::MessageScript::take().isEmpty());
    }

    // Clicks: "<" previous month, ">" next month, "o" today.
    void navigation_data()
    {
        // The rule behind the rows: a month reached with the arrows shows its first day, except
        // today's month, which shows today. From 15/12/2024, ">" gives 01/01/2025, while "><"
        // comes back to 15/12/2024 and not to 01/12/2024.
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("heading");
        QTest::newRow("December to January") << QDate(2024, 12, 15) << ">" << "01/01/2025" << "gennaio 2025";
        QTest::newRow("January back to December") << QDate(2025, 1, 10) << "<" << "01/12/2024" << "dicembre 2024";
        QTest::newRow("into today's month") << QDate(2025, 1, 10) << "<>" << "10/01/2025" << "gennaio 2025";
        QTest::newRow("back into today's month") << QDate(2024, 12, 15) << "><" << "15/12/2024" << "dicembre 2024";
        QTest::newRow("Oggi") << QDate(2025, 1, 10) << ">>o" << "10/01/2025" << "gennaio 2025";
        QTest::newRow("a year back") << QDate(2025, 1, 10) << "<<<<<<<<<<<<" << "01/01/2024" << "gennaio 2024";
    }
    void navigation()
    {
        QFETCH(QDate, today);
        QFETCH(QString, clicks);
        QFETCH(QString, shown);
        QFETCH(QString, heading);
        testing::TestDrive drive;
        // The months the rows end in have at least one appointment: two in December 2024, four in
        // January 2025, one in January 2024. The two on 1 January stand in the file with the later
        // time first.
        drive.write(FileName, agendaBytes(" 7", {at("20241201", "Dicembre"), at("20241215", "Metà dicembre"),
                                                 at("20250101", "Capodanno", "1000"), at("20250101", "Brindisi", "0900"),
                                                 at("20250102", "Due gennaio"), at("20250110", "Dieci gennaio"),
                                                 at("20240110", "Un anno prima")}));
        setToday(today);
        zefage* w = openAgenda();
        // Characters other than the two arrows count as the today button.
        for (QChar c : clicks)
            navigate(w, c == u'<' ? 0 : c == u'>' ? 1 : 2);
        QCOMPARE(w->shownDate(), shown);
        QCOMPARE(title(w), heading);
        // The list holds the shown month, the shown day's rows marked.
        QTableWidget* g = list(w);
        // Appointments fill the list from the top, so the first row without a number ends them.
        int rows = 0;
        for (int r = 0; r < g->rowCount() && !cell(g, r, 6).isEmpty(); ++r, ++rows) {
            // Compares month and year only: "01/01/2025" from position 2 is "/01/2025", eight
            // characters. The weekday behind the date in the cell is cut off.
            QCOMPARE(cell(g, r, 0).mid(2, 8), shown.mid(2));
            // Only rows of the shown day may be orange. A year back the shown day is 01/01/2024
            // and the one row is the 10th, so no row is marked there.
            const bool marked = cell(g, r, 0).startsWith(shown);
            for (int c = 0; c < 4; ++c)
                QCOMPARE(background(g, r, c) == Orange, marked);
        }
        QCOMPARE(w->listRowCount(), rows + 1);
        // With no rows the loop would have checked nothing and still passed.
        QVERIFY(rows > 0);
    }

    void todayIsTheLoadDay()
    {
        testing::TestDrive drive;
        // The window loads a minute before midnight and the clock then passes into the next day
        // while it stays open.
        setToday(QDate(2004, 3, 7), QTime(23, 59));
        zefage* w = openAgenda();
        setToday(QDate(2004, 3, 8), QTime(0, 1));
        navigate(w, 1);
        // The today button must go back to the day of loading, 7 March, though the clock already
        // says 8 March.
        navigate(w, 2);
        QCOMPARE(w->shownDate(), QStringLiteral("07/03/2004"));
        QCOMPARE(title(w), QStringLiteral("marzo 2004"));
        // Closing matters here: an open window would be shown again with its old today, and the
        // new clock would not be read.
        w->close();

        // The working date moves the agenda's today with the program's clock.
        platform::Clock::setDayOffset(40);
        // The clock is still fixed on 8 March; 40 days more is 48, less the 31 of March, so 17
        // April.
        w = openAgenda();
        QCOMPARE(w->todayDate(), QStringLiteral("17/04/2004"));
        QCOMPARE(title(w), QStringLiteral("aprile 2004"));
    }

    // The calendar of today's month: an appointment once on day 5 and a monthly one on day 20.
    void calendarCells_data()
    {
        QTest::addColumn<QDate>("today");
        // The column of day 1, counted from Monday as 0.
        QTest::addColumn<int>("firstColumn");
        QTest::addColumn<int>("days");
        // A month of 31 days that begins on a Sunday needs the sixth row: day 31 lands at cell 6 +
        // 30 = 36, row 5, column 1.
        QTest::newRow("December 2024") << QDate(2024, 12, 10) << 6 << 31;
        // Four full weeks from a Monday: the month fills the first four rows exactly and leaves
        // two grey ones.
        QTest::newRow("February 2027") << QDate(2027, 2, 10) << 0 << 28;
        QTest::newRow("February 2024") << QDate(2024, 2, 10) << 3 << 29;
        QTest::newRow("February 2023") << QDate(2023, 2, 10) << 2 << 28;
        // A century year that 400 does not divide is no leap year, so February keeps 28 days.
        QTest::newRow("February 2100") << QDate(2100, 2, 10) << 0 << 28;
    }
    void calendarCells()
    {
        QFETCH(QDate, today);
        QFETCH(int, firstColumn);
        QFETCH(int, days);
        testing::TestDrive drive;
        setToday(today);
        // The digits 05 are not format letters and pass through unchanged, so December 2024 gives
        // "20241205".
        const QByteArray fifth = today.toString(QStringLiteral("yyyyMM05")).toLatin1();
        // The monthly one dates from 2001 and must still fall on day 20 of the shown month. The
        // deleted record between the two must not stop the search or mark a day.
        drive.write(FileName, agendaBytes(" 3", {at(fifth, "Una volta"), testing::deletedAppointment(),
                                                 at("20010920", "Mensile", "0900", "1000", 1)}));
        zefage* w = openAgenda();
        testing::clickCopi(w, 6);
        QTableWidget* g = calendar(w);
        QVERIFY(!g->isHidden() && list(w)->isHidden() && !part(w, "xoggi")->isHidden());
        QCOMPARE(captions(w), QStringList({"Indietro", "", "", "", ""}));
        QCOMPARE(g->rowCount(), 6);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 7; ++c) {
                // The day a cell should hold, zero or less before the month begins. In December
                // 2024 the first column is 6: row 0, column 6 gives 0 + 6 - 6 + 1 = 1, and row 5,
                // column 1 gives 35 + 1 - 6 + 1 = 31.
                const int day = r * 7 + c - firstColumn + 1;
                const QString where = QStringLiteral("row %1 column %2").arg(r + 1).arg(c);
                if (day < 1 || day > days) {
                    QVERIFY2(cell(g, r, c).isEmpty(), qPrintable(where));
                    // The grey has to be set on an item: a cell left without one would give an
                    // invalid colour and fail.
                    QVERIFY2(background(g, r, c) == Grey, qPrintable(where));
                    continue;
                }
                QVERIFY2(cell(g, r, c) == QString::number(day), qPrintable(where));
                // Today is day 10 in these rows and is expected white like the rest, so the
                // calendar does not mark it.
                const QColor expected = day == 5 || day == 20 ? Orange : QColor(Qt::white);
                QVERIFY2(background(g, r, c) == expected, qPrintable(where));
                // Sundays, the last column, are red even when the cell is orange.
                const QColor ink = c == 6 ? QColor(255, 0, 0) : QColor(Qt::black);
                QVERIFY2(g->item(r, c)->foreground().color() == ink, qPrintable(where));
                QCOMPARE(g->item(r, c)->font().pointSize(), 24);
            }
    }

    void dayPick()
    {
        testing::TestDrive drive;
        setToday(QDate(2024, 3, 10));
        // The two of day 5 are apart in the file, as appointments 1 and 3. The list is expected by
        // date and time, so the numbers come out as 1, 3, 2: a number is the place in the file,
        // not the row.
        drive.write(FileName, agendaBytes(" 3", {at("20240305", "Uno", "0900"), at("20240306", "Tre"),
                                                 at("20240305", "Due", "1000")}));
        zefage* w = openAgenda();
        testing::clickCopi(w, 6);
        clickCell(calendar(w), 0, 0);  // grey: March 2024 begins on a Friday
        QVERIFY(!calendar(w)->isHidden());
        // A click on a grey cell changes neither the view nor the shown day.
        QCOMPARE(w->shownDate(), QStringLiteral("10/03/2024"));

        // March 2024 begins in column 4, so row 1, column 1 is 7 + 1 - 4 + 1 = 5.
        clickCell(calendar(w), 1, 1);  // Tuesday 5
        QCOMPARE(w->shownDate(), QStringLiteral("05/03/2024"));
        QCOMPARE(title(w), QStringLiteral("marzo 2024"));
        QVERIFY(calendar(w)->isHidden() && !list(w)->isHidden());
        QCOMPARE(captions(w), ListCaptions);
        QCOMPARE(listed(w), QStringList({"05/03/2024 Martedì|09:00 - 10:00|Uno||1",
                                         "05/03/2024 Martedì|10:00 - 10:00|Due||3",
                                         "06/03/2024 Mercoledì|09:00 - 10:00|Tre||2"}));
        // Both appointments of the picked day are marked, over the visible columns, and the one of
        // day 6 is not.
        QCOMPARE(background(list(w), 0, 3), Orange);
        QCOMPARE(background(list(w), 1, 0), Orange);
        QVERIFY(background(list(w), 2, 0) != Orange);
    }

    void listRows()
    {
        testing::TestDrive drive;
        setToday(QDate(2024, 3, 7));
        Appointment meeting = at("20240305", "Riunione", "0900", "1030");
        meeting.place = "Milano";
        // Monthly on day 31, to see both a month that has such a day and one that has not.
        Appointment rent = at("20240131", "Affitto", "1400", "1500", 1);
        rent.place = "Banca";
        drive.write(FileName, agendaBytes(" 2", {meeting, rent}));
        zefage* w = openAgenda();
        QTableWidget* g = list(w);
        QCOMPARE(cell(g, 0, 0), QStringLiteral("05/03/2024 Martedì"));
        QCOMPARE(cell(g, 0, 1), QStringLiteral("09:00 - 10:30"));
        // The cells keep the blanks that pad the field to 50 characters; listed() trims them, so
        // the full text is compared here.
        QCOMPARE(cell(g, 0, 2), QString::fromLatin1(testing::field("Riunione", 50)));
        QCOMPARE(cell(g, 0, 3), QString::fromLatin1(testing::field("Milano", 50)));
        QCOMPARE(cell(g, 0, 6), QStringLiteral("1"));
        // A recurring appointment stands on its day of the shown month.
        QCOMPARE(cell(g, 1, 0), QStringLiteral("31/03/2024 Domenica"));
        QCOMPARE(cell(g, 1, 6), QStringLiteral("2"));
        QCOMPARE(g->rowCount(), 27);
        // The date with its weekday and both times read whole.
        for (int r : {0, 1})
            for (int c : {0, 1})
                QVERIFY2(shownWhole(g, r, c), qPrintable(cell(g, r, c)));
        // The filler rows must be blank in column 6 too, since a number there would make a row
        // count as an appointment.
        for (int r = 2; r < 27; ++r)
            for (int c : {0, 1, 2, 3, 6})
                QVERIFY(cell(g, r, c).isEmpty());
        QCOMPARE(w->listRowCount(), 3);

        // Day 31 in April does not exist: the date stands as formed, without a weekday.
        navigate(w, 1);
        QCOMPARE(listed(w), QStringList({"31/04/2024|14:00 - 15:00|Affitto|Banca|2"}));
        QCOMPARE(w->listRowCount(), 2);
    }

    void rowCounts_data()
    {
        QTest::addColumn<int>("appointments");
        QTest::addColumn<int>("rows");
        // 27 is the fewest rows the list has, so 28 is the first count that makes it grow. 1005
        // takes the count in the header to four digits.
        QTest::newRow("none") << 0 << 27;
        QTest::newRow("twenty-seven") << 27 << 27;
        QTest::newRow("twenty-eight") << 28 << 28;
        QTest::newRow("thirty") << 30 << 30;
        QTest::newRow("more than a thousand") << 1005 << 1005;
    }
    void rowCounts()
    {
        QFETCH(int, appointments);
        QFETCH(int, rows);
        testing::TestDrive drive;
        QList<Appointment> all;
        // The days run from 01 to 28 and start again, so index 27 is "20040328" and index 28 is
        // "20040301" once more. They all fall in the default today's month and must all be listed.
        for (int i = 0; i < appointments; ++i)
            all << at(QStringLiteral("200403%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')).toLatin1(), "Visita");
        drive.write(FileName, agendaBytes(" " + QByteArray::number(appointments), all));
        zefage* w = openAgenda();
        QCOMPARE(list(w)->rowCount(), rows);
        QCOMPARE(w->listRowCount(), appointments + 1);
        QCOMPARE(listed(w).size(), appointments);

        // The rows a month always lists show whole without a scroll bar; a longer month scrolls, and its
        // rows end with a whole one, scrolled or not.
        QTableWidget* g = list(w);
        const QWidget* view = g->viewport();
        // Row positions and the scroll bar are settled only once the window has been laid out and
        // shown.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCoreApplication::processEvents();
        // Row 26 is the 27th. Its lower edge must lie inside the viewport, unless the month is
        // longer and may scroll.
        QVERIFY(g->rowViewportPosition(26) + g->rowHeight(26) <= view->height() || rows > 27);
        QCOMPARE(g->verticalScrollBar()->isVisible(), rows > 27);
        // The top, one step away from it, and the end, the positions where a row may be cut
        // differently at the bottom. Without a scroll range the maximum is 0 and the top is simply
        // checked again.
        for (int value : {0, 1, g->verticalScrollBar()->maximum()}) {
            g->verticalScrollBar()->setValue(value);
            // Lets the list adapt to the new scroll position before the geometry is read.
            QCoreApplication::processEvents();
            const int last = g->rowAt(view->height() - 1);
            // Nothing more to check when the last pixel line shows no row, or when the row there
            // ends inside the viewport.
            if (last < 0 || g->rowViewportPosition(last) + g->rowHeight(last) <= view->height())
                continue;
            const QPoint inCutRow(view->width() / 2, g->rowViewportPosition(last) + 1);
            // The point lies one pixel into the cut row. If the viewport itself is the child found
            // there, the partial row can be seen; some other widget has to cover it.
            QVERIFY2(g->childAt(view->mapTo(g, inCutRow)) != view, qPrintable(QString::number(last)));
        }
    }

    void planningThenBack()
    {
        testing::TestDrive drive;
        drive.write(FileName, agendaBytes(" 1", {at("20040410", "Aprile")}));
        zefage* w = openAgenda();
        testing::clickCopi(w, 6);
        // A slot without a caption does nothing.
        w->copi_Click(1);
        w->copi_Click(5);
        // In the list these two slots ask before they print or compact, so an empty script shows
        // that neither action began.
        QVERIFY(platform::MessageScript::take().isEmpty());
        QVERIFY(platform::PrintRecording::jobs().isEmpty());
        QVERIFY(!calendar(w)->isHidden());

        navigate(w, 1);
        QCOMPARE(title(w), QStringLiteral("aprile 2004"));
        // April 2004 begins on a Thursday, column 3, so row 1, column 5 is 7 + 5 - 3 + 1 = 10.
        QCOMPARE(background(calendar(w), 1, 5), Orange);  // Saturday 10
        testing::clickCopi(w, 0);  // "Indietro"
        QVERIFY(calendar(w)->isHidden() && !list(w)->isHidden());
        QCOMPARE(captions(w), ListCaptions);
        // Leaving the calendar keeps the month reached in it; only a click on a day also picks a
        // day.
        QCOMPARE(title(w), QStringLiteral("aprile 2004"));
        QCOMPARE(listed(w), QStringList({"10/04/2004 Sabato|09:00 - 10:00|Aprile||1"}));

        // Shown again from the menu: the same window, as it was.
        QCOMPARE(openAgenda(), w);
        // Showing the open window again does not take it back to today.
        QCOMPARE(w->shownDate(), QStringLiteral("01/04/2004"));
        // Looking around must leave the file as it was, byte for byte.
        QCOMPARE(drive.bytes(FileName), agendaBytes(" 1", {at("20040410", "Aprile")}));
    }

    void timeLists_data()
    {
        // The list just clicked keeps its time and the other gives way if the start is no longer
        // before the end. A start of 10:00 against an end of 09:00 moves the end to 10:30; an end
        // of 09:00 against a start of 10:00 moves the start to 08:30. Equal times count as a clash
        // too.
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("startAfter");
        QTest::addColumn<QString>("endAfter");
        QTest::newRow("start past the end") << "08:00" << "09:00" << 0 << "10:00" << "10:00" << "10:30";
        QTest::newRow("end before the start") << "10:00" << "11:00" << 1 << "09:00" << "08:30" << "09:00";
        // No later half hour exists, so the end stays at the last entry and the two times are
        // equal. The first entry does the same for the start.
        QTest::newRow("start at the last time") << "09:00" << "10:00" << 0 << "23:30" << "23:30" << "23:30";
        QTest::newRow("end at the first time") << "09:00" << "10:00" << 1 << "00:00" << "00:00" << "00:00";
        QTest::newRow("start still before the end") << "09:00" << "11:00" << 0 << "10:00" << "10:00" << "11:00";
        QTest::newRow("start equal to the end") << "09:00" << "11:00" << 0 << "11:00" << "11:00" << "11:30";
    }
    void timeLists()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, clicked);
        QFETCH(QString, chosen);
        QFETCH(QString, startAfter);
        QFETCH(QString, endAfter);
        testing::TestDrive drive;
        zefage* w = openAgenda();
        testing::clickCopi(w, 2);
        // Setting the indexes directly sends no activated(), so the pair is put in place without
        // the user's choice being played; only chooseTime() below does that.
        timeList(w, 0)->setCurrentIndex(timeList(w, 0)->findText(start));
        timeList(w, 1)->setCurrentIndex(timeList(w, 1)->findText(end));
        chooseTime(w, clicked, chosen);
        QCOMPARE(timeList(w, 0)->currentText(), startAfter);
        QCOMPARE(timeList(w, 1)->currentText(), endAfter);
    }

    void newAppointmentEditor()
    {
        testing::TestDrive drive;
        // Filled in nearly everywhere and with a recurrence, so anything left in the editor after
        // cancelling would show up in the new appointment.
        Appointment a = at("20040310", "Dentista", "1500", "1600", 2);
        a.place = "Studio";
        a.notes = "Controllo";
        drive.write(FileName, agendaBytes(" 1", {a}));
        zefage* w = openAgenda();
        testing::clickRow(list(w), 0);
        QVERIFY(!part(w, "app")->isHidden());
        testing::clickCopi(w, 0);  // "Annulla"
        QVERIFY(part(w, "app")->isHidden() && !list(w)->isHidden());
        QCOMPARE(captions(w), ListCaptions);

        testing::clickCopi(w, 2);  // "Nuovo"
        QVERIFY(!part(w, "app")->isHidden() && list(w)->isHidden() && part(w, "xoggi")->isHidden());
        // "Elimina" is missing because a new appointment has no record to delete yet.
        QCOMPARE(captions(w), QStringList({"Annulla", "Memorizza", "", "", ""}));
        for (int i = 0; i < 3; ++i)
            QVERIFY(box(w, i)->text().isEmpty());
        QVERIFY(notesBox(w)->toPlainText().isEmpty());
        QCOMPARE(datePicker(w)->date(), QDate(2004, 3, 7));
        QCOMPARE(timeList(w, 0)->currentText(), QStringLiteral("00:00"));
        QCOMPARE(timeList(w, 1)->currentText(), QStringLiteral("00:30"));
        QCOMPARE(recurrenceList(w)->currentText(), QStringLiteral("Una sola volta"));
        // 0 means that no existing appointment is being edited; their numbers begin at 1.
        QCOMPARE(w->editedAppointment(), 0);
        // The window's focusWidget() is the child that has or will get the focus, so the check
        // does not need the window to be active.
        QCOMPARE(w->focusWidget(), box(w, 0));
    }

    void newAppointmentInAnAgendaOfThree()
    {
        testing::TestDrive drive;
        QByteArray file = agendaBytes(" 3", {at("20040301", "Uno"), at("20040302", "Due"), at("20040303", "Tre")});
        file.replace(8, 6, "resto!");  // the header's other bytes stay as read
        drive.write(FileName, file);
        zefage* w = openAgenda();
        testing::clickCopi(w, 2);
        QTest::keyClicks(box(w, 0), QStringLiteral("Visita medica"));
        QTest::keyClicks(box(w, 1), QStringLiteral("Ospedale"));
        QTest::keyClicks(box(w, 2), QStringLiteral("Dott. Bianchi"));
        QTest::keyClicks(notesBox(w), QStringLiteral("Portare gli esami"));
        datePicker(w)->setDate(QDate(2004, 3, 20));
        // The new editor holds 00:00 and 00:30, so choosing the start first pushes the end to
        // 10:30. The end chosen next, 11:30, is after the start and leaves it alone.
        chooseTime(w, 0, QStringLiteral("10:00"));
        chooseTime(w, 1, QStringLiteral("11:30"));
        recurrenceList(w)->setCurrentIndex(1);
        testing::clickCopi(w, 1);  // "Memorizza"

        const QByteArray bytes = drive.bytes(FileName);
        // The header, the three old records and the new one at the end.
        QCOMPARE(bytes.size(), 5 * testing::AgendaRecordLength);
        QByteArray header = testing::agendaRecord(file, 1);
        // Only the count in the first 8 bytes may change, from 3 to 4; "resto!" behind it must
        // survive the rewriting.
        header.replace(0, 8, testing::field(" 4", 8));
        QCOMPARE(testing::agendaRecord(bytes, 1), header);
        QCOMPARE(bytes.mid(testing::AgendaRecordLength, 3 * testing::AgendaRecordLength),
                 file.mid(testing::AgendaRecordLength));
        Appointment saved = at("20040320", "Visita medica", "1000", "1130", 1);
        saved.place = "Ospedale";
        saved.reference = "Dott. Bianchi";
        saved.notes = "Portare gli esami";
        QCOMPARE(testing::agendaRecord(bytes, 5), testing::appointmentBytes(saved));

        QVERIFY(part(w, "app")->isHidden() && !list(w)->isHidden() && !part(w, "xoggi")->isHidden());
        // After saving, the agenda goes to the day of the saved appointment, not back to the day
        // shown before.
        QCOMPARE(w->shownDate(), QStringLiteral("20/03/2004"));
        QCOMPARE(listed(w).last(), QStringLiteral("20/03/2004 Sabato|10:00 - 11:30|Visita medica|Ospedale|4"));
        QCOMPARE(background(list(w), 3, 0), Orange);
        QVERIFY(platform::MessageScript::take().isEmpty());
    }

    void savedInAnotherMonth()
    {
        testing::TestDrive drive;
        zefage* w = openAgenda();
        testing::clickCopi(w, 2);
        QTest::keyClicks(box(w, 0), QStringLiteral("Ferie"));
        datePicker(w)->setDate(QDate(2004, 5, 15));
        testing::clickCopi(w, 1);
        QCOMPARE(w->shownDate(), QStringLiteral("15/05/2004"));
        QCOMPARE(title(w), QStringLiteral("maggio 2004"));
        // The untouched time lists save as they stand in a new editor, from 00:00 to 00:30.
        QCOMPARE(listed(w), QStringList({"15/05/2004 Sabato|00:00 - 00:30|Ferie||1"}));
        QCOMPARE(background(list(w), 0, 0), Orange);
        // The first appointment turns the "0" of a new file into " 1".
        QCOMPARE(testing::agendaRecord(drive.bytes(FileName), 1), testing::agendaHeader(" 1"));
    }

    // A recurring appointment opens on its own date; saved again, only its record changes.
    void changeAnAppointment()
    {
        testing::TestDrive drive;
        // Chosen for what an editor could lose: leading blanks, a start outside the half hours, a
        // line break of two characters in the notes, and a recurrence.
        Appointment course = at("20040115", "  Corso di inglese", "0915", "1000", 1);
        course.place = "Scuola";
        course.reference = "Prof. Rossi";
        course.notes = "Libro\r\nQuaderno";
        const QByteArray file = agendaBytes(" 2", {course, at("20040310", "Altro")});
        drive.write(FileName, file);
        zefage* w = openAgenda();
        QCOMPARE(cell(list(w), 1, 0), QStringLiteral("15/03/2004 Lunedì"));
        // Appointment 1 is in the second row, because its day in March, the 15th, comes after the
        // 10th of the other one.
        testing::clickRow(list(w), 1);
        QCOMPARE(w->editedAppointment(), 1);
        QCOMPARE(captions(w), QStringList({"Annulla", "Memorizza", "Elimina", "", ""}));
        QCOMPARE(box(w, 0)->text(), QStringLiteral("Corso di inglese"));
        QCOMPARE(box(w, 1)->text(), QStringLiteral("Scuola"));
        QCOMPARE(box(w, 2)->text(), QStringLiteral("Prof. Rossi"));
        // QPlainTextEdit gives line breaks as a single newline, while the file keeps carriage
        // return and newline. The saved record is compared with the two-character form further
        // down, so saving has to put it back.
        QCOMPARE(notesBox(w)->toPlainText(), QStringLiteral("Libro\nQuaderno"));
        // The list shows it on 15/03, but the editor must open on the stored date; saving the
        // listed day would move the start of the recurrence.
        QCOMPARE(datePicker(w)->date(), QDate(2004, 1, 15));
        QCOMPARE(shownTime(timeList(w, 0)), QStringLiteral("09:15"));  // not one of the list's times
        QCOMPARE(shownTime(timeList(w, 1)), QStringLiteral("10:00"));
        QCOMPARE(recurrenceList(w)->currentText(), QStringLiteral("Tutti i mesi"));
        QCOMPARE(w->focusWidget(), box(w, 0));

        box(w, 1)->setText(QStringLiteral("Scuola nuova"));
        testing::clickCopi(w, 1);
        Appointment changed = course;
        // The leading blanks are trimmed when the editor opens, so they are gone from the saved
        // record too.
        changed.description = "Corso di inglese";
        changed.place = "Scuola nuova";
        const QByteArray bytes = drive.bytes(FileName);
        QCOMPARE(bytes.size(), file.size());
        // The start is still 0915 here: a time shown only as placeholder must be saved unchanged
        // if the user does not choose another.
        QCOMPARE(testing::agendaRecord(bytes, 2), testing::appointmentBytes(changed));
        QCOMPARE(bytes.left(testing::AgendaRecordLength), file.left(testing::AgendaRecordLength));
        QCOMPARE(bytes.mid(2 * testing::AgendaRecordLength), file.mid(2 * testing::AgendaRecordLength));
        // The agenda goes to the stored date, so saving from March leads to January.
        QCOMPARE(w->shownDate(), QStringLiteral("15/01/2004"));
        QCOMPARE(title(w), QStringLiteral("gennaio 2004"));
    }

    void deleteNoThenYes()
    {
        testing::TestDrive drive;
        const QByteArray file = agendaBytes(" 2", {at("20040310", "Uno"), at("20040312", "Due")});
        drive.write(FileName, file);
        zefage* w = openAgenda();
        testing::clickRow(list(w), 0);
        // The answer has to be waiting before the click, because the question is asked and
        // answered while the click is handled.
        answer(Answer::No);
        testing::clickCopi(w, 2);
        const auto asked = platform::MessageScript::take();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].text, QStringLiteral("Eliminare l'appuntamento o la ricorrenza?"));
        QCOMPARE(asked[0].title, QStringLiteral("Attenzione"));
        QCOMPARE(asked[0].icon, platform::Icon::Question);
        QCOMPARE(asked[0].buttons, platform::Buttons::YesNo);
        QVERIFY(!part(w, "app")->isHidden());
        // No leaves both the editor and the file as they were, so the same click can be repeated
        // with Yes.
        QCOMPARE(drive.bytes(FileName), file);

        answer(Answer::Yes);
        testing::clickCopi(w, 2);
        const QByteArray bytes = drive.bytes(FileName);
        // Deleting does not lower the count. The record is overwritten in its place, so the others
        // keep their numbers and "Due" is still number 2.
        QCOMPARE(testing::agendaRecord(bytes, 1), testing::agendaRecord(file, 1));
        QCOMPARE(testing::agendaRecord(bytes, 2), testing::deletedBytes());
        QCOMPARE(testing::agendaRecord(bytes, 3), testing::agendaRecord(file, 3));
        QVERIFY(part(w, "app")->isHidden() && !list(w)->isHidden());
        QCOMPARE(listed(w), QStringList({"12/03/2004 Venerdì|09:00 - 10:00|Due||2"}));
        QCOMPARE(w->listRowCount(), 2);
    }

    void clicksOnTheHeadingAndEmptyRows()
    {
        testing::TestDrive drive;
        const QByteArray file = agendaBytes(" 1", {at("20040310", "Uno")});
        drive.write(FileName, file);
        zefage* w = openAgenda();
        QHeaderView* heading = list(w)->horizontalHeader();
        // Five pixels inside the heading of the second column, clear of its left edge.
        QTest::mouseClick(heading->viewport(), Qt::LeftButton, {}, QPoint(heading->sectionPosition(1) + 5, 5));
        // Row 1 is the first blank row and row 26 the last; neither has an appointment to open.
        testing::clickRow(list(w), 1);
        testing::clickRow(list(w), 26);
        QVERIFY(part(w, "app")->isHidden() && !list(w)->isHidden());
        QCOMPARE(captions(w), ListCaptions);
        QCOMPARE(drive.bytes(FileName), file);

        // From the keyboard, Enter on a row opens it as a click does.
        list(w)->setCurrentCell(0, 1);
        QTest::keyClick(list(w), Qt::Key_Return);
        QVERIFY(!part(w, "app")->isHidden());
        QCOMPARE(w->editedAppointment(), 1);
    }

    // A count larger than the file holds: the next appointment goes right after the last record.
    void damagedHeaderCount()
    {
        testing::TestDrive drive;
        drive.write(FileName, agendaBytes(" 50", {at("20040301", "Uno"), at("20040302", "Due"), at("20040303", "Tre")}));
        zefage* w = openAgenda();
        // Three listed plus one: the count of 50 is not believed beyond what the file holds.
        QCOMPARE(w->listRowCount(), 4);
        testing::clickCopi(w, 2);
        QTest::keyClicks(box(w, 0), QStringLiteral("Quattro"));
        testing::clickCopi(w, 1);
        const QByteArray bytes = drive.bytes(FileName);
        QCOMPARE(bytes.size(), 5 * testing::AgendaRecordLength);
        // Saving also puts the count right: three found and one added give 4, not 51.
        QCOMPARE(testing::agendaRecord(bytes, 1), testing::agendaHeader(" 4"));
        // Shows the start of the record's layout: 8 bytes of date, 4 of start, 4 of end, then the
        // description from byte 16.
        QCOMPARE(testing::agendaRecord(bytes, 5).left(24), QByteArray("2004030700000030Quattro "));
        QCOMPARE(w->listRowCount(), 5);
    }

    void failedWritesKeepTheEditor()
    {
        testing::TestDrive drive;
        const QByteArray file = agendaBytes(" 1", {at("20040310", "Uno")});
        drive.write(FileName, file);
        zefage* w = openAgenda();
        testing::clickCopi(w, 2);
        QTest::keyClicks(box(w, 0), QStringLiteral("Nuovo"));
        {
            // The limit is the present size of the file, so a record added at the end cannot be
            // written. It is lifted at the end of the block, before the checks.
            testing::FileSizeLimit full(rlim_t(file.size()));
            testing::clickCopi(w, 1);
        }
        auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QVERIFY(shown[0].text.contains(FileName));
        QVERIFY(!part(w, "app")->isHidden());
        QCOMPARE(box(w, 0)->text(), QStringLiteral("Nuovo"));
        // The whole file is compared, header included: the count must not have gone up for an
        // appointment that was not written.
        QCOMPARE(drive.bytes(FileName), file);

        // Slot 0 is "Annulla" here. It leaves the editor of the failed appointment so that the
        // existing one can be opened.
        testing::clickCopi(w, 0);
        testing::clickRow(list(w), 0);
        platform::RecordChannels::close(store::AgendaChannel);  // the file can no longer be written
        answer(Answer::Yes);
        testing::clickCopi(w, 2);
        shown = platform::MessageScript::take();
        // The question comes first, then the error; the message of the first failure was already
        // taken above.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].icon, platform::Icon::Critical);
        QVERIFY(!part(w, "app")->isHidden());
        QCOMPARE(drive.bytes(FileName), file);
    }

    // Appointments 1 to 6 (today is 07/03/2004) and an old copy after them; the file as the compaction leaves
    // it, by the appointments that stand in records 2 to 8.
    void compaction_data()
    {
        // The numbers in "records" are places in the list of compaction(), counted from 1. The
        // file keeps its length: the kept appointments move to the front and the places behind
        // them hold what they held before.
        QTest::addColumn<Answer>("expired");
        QTest::addColumn<Answer>("confirm");
        QTest::addColumn<QByteArray>("count");
        QTest::addColumn<QList<int>>("records");
        QTest::addColumn<QStringList>("march");
        // Deleted 1 and 6 go, so 2, 3, 4 and 5 take the first four places and the count is 4.
        // Places 5 to 7 still hold 5, 6 and 7, beyond the count.
        QTest::newRow("No then Yes") << Answer::No << Answer::Yes << QByteArray(" 4") << QList<int>{2, 3, 4, 5, 5, 6, 7}
                                     << QStringList{"01/03/2004", "07/03/2004", "15/03/2004"};
        // Only 3 and 5 stay. Expired goes by the stored date, so the monthly one from 2003 is
        // removed although it recurs; an appointment of today is kept.
        QTest::newRow("Yes and Yes") << Answer::Yes << Answer::Yes << QByteArray(" 2") << QList<int>{3, 5, 3, 4, 5, 6, 7}
                                     << QStringList{"07/03/2004"};
        // The second answer decides: after a No nothing is written, whatever was said about the
        // expired ones.
        QTest::newRow("Yes then No") << Answer::Yes << Answer::No << QByteArray(" 6") << QList<int>{1, 2, 3, 4, 5, 6, 7}
                                     << QStringList{"01/03/2004", "07/03/2004", "15/03/2004"};
    }
    void compaction()
    {
        QFETCH(Answer, expired);
        QFETCH(Answer, confirm);
        QFETCH(QByteArray, count);
        QFETCH(QList<int>, records);
        QFETCH(QStringList, march);
        testing::TestDrive drive;
        // The seventh lies beyond the count of 6. It is dated 20 March and would appear in the
        // list if the agenda read past its count.
        const QList<Appointment> all = {testing::deletedAppointment(), at("20040301", "Scaduto"),
                                        at("20040307", "Oggi"),        at("20031215", "Mensile", "0800", "0900", 1),
                                        at("20040410", "Futuro"),      testing::deletedAppointment(),
                                        at("20040320", "Vecchia copia")};
        const QByteArray file = agendaBytes(" 6", all);
        drive.write(FileName, file);
        zefage* w = openAgenda();
        // Answers are used in the order of the questions, the expired appointments first and the
        // confirmation second.
        answer(expired);
        answer(confirm);
        testing::clickCopi(w, 5);

        const auto shown = platform::MessageScript::take();
        const bool done = confirm == Answer::Yes;
        // Two questions, and a third message only when the compaction was carried out.
        QCOMPARE(shown.size(), done ? 3 : 2);
        QCOMPARE(shown[0].text, QStringLiteral("Eliminare anche gli appuntamenti scaduti?"));
        QCOMPARE(shown[1].text, QStringLiteral("Confermi la compattazione dell'archivio?"));
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(shown[i].title, QStringLiteral("Compattazione archivio"));
            QCOMPARE(shown[i].icon, platform::Icon::Question);
            QCOMPARE(shown[i].buttons, platform::Buttons::YesNo);
        }
        if (done) {
            QCOMPARE(shown[2].text, QStringLiteral("Compattazione eseguita"));
            QCOMPARE(shown[2].icon, platform::Icon::Exclamation);
            QCOMPARE(shown[2].title, QStringLiteral("Compattazione archivio"));
        }
        QByteArray expected = testing::agendaHeader(done ? count : QByteArray(" 6"));
        for (int k : records)
            expected += testing::appointmentBytes(all[k - 1]);
        QCOMPARE(drive.bytes(FileName), expected);
        QStringList dates;
        // The first ten characters are the date; the weekday and the other columns are cut off.
        for (const QString& row : listed(w))
            dates << row.left(10);
        QCOMPARE(dates, march);
    }

    void compactionOfDeletedOnly()
    {
        testing::TestDrive drive;
        drive.write(FileName, agendaBytes(" 3", {testing::deletedAppointment(), testing::deletedAppointment(),
                                                 testing::deletedAppointment()}));
        zefage* w = openAgenda();
        answer(Answer::No);
        answer(Answer::Yes);
        testing::clickCopi(w, 5);
        const QByteArray bytes = drive.bytes(FileName);
        // Even with nothing kept the file does not shrink: the count of 0 alone makes the three
        // records meaningless.
        QCOMPARE(bytes.size(), 4 * testing::AgendaRecordLength);
        QCOMPARE(testing::agendaRecord(bytes, 1), testing::agendaHeader(" 0"));
        QVERIFY(listed(w).isEmpty());
        // Another month is loaded as well, so the empty list is not just what was on screen
        // before.
        navigate(w, 1);
        QVERIFY(listed(w).isEmpty());
        QVERIFY(w->monthIndex().empty());
    }

    // The compacted file replaces the old one: a failed write leaves the old one whole and says so; after a
    // compaction the next appointment is written into the new file.
    void compactionReplacesTheFile()
    {
        testing::TestDrive drive;
        const QByteArray file =
            agendaBytes(" 3", {testing::deletedAppointment(), at("20040310", "Uno"), at("20040311", "Due")});
        drive.write(FileName, file);
        zefage* w = openAgenda();
        {
            // One byte less than the file: the compacted copy has the same length, so it cannot be
            // written to its end.
            testing::FileSizeLimit full(rlim_t(file.size() - 1));
            answer(Answer::No);
            answer(Answer::Yes);
            testing::clickCopi(w, 5);
        }
        auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[2].icon, platform::Icon::Critical);
        QVERIFY(shown[2].text.contains(FileName));
        QCOMPARE(drive.bytes(FileName), file);
        // The list still shows both appointments, so the agenda goes on with the old file after
        // the failure.
        QCOMPARE(listed(w).size(), 2);

        answer(Answer::No);
        answer(Answer::Yes);
        testing::clickCopi(w, 5);
        QCOMPARE(platform::MessageScript::take().last().text, QStringLiteral("Compattazione eseguita"));
        testing::clickCopi(w, 2);
        QTest::keyClicks(box(w, 0), QStringLiteral("Tre"));
        testing::clickCopi(w, 1);
        const QByteArray bytes = drive.bytes(FileName);
        // Compacting left two appointments and an unused fourth record. The new one goes there,
        // right after the last counted one, so the size stays at four records.
        QCOMPARE(bytes.size(), 4 * testing::AgendaRecordLength);
        QCOMPARE(testing::agendaRecord(bytes, 1), testing::agendaHeader(" 3"));
        QCOMPARE(testing::agendaRecord(bytes, 2), testing::appointmentBytes(at("20040310", "Uno")));
        QCOMPARE(testing::agendaRecord(bytes, 3), testing::appointmentBytes(at("20040311", "Due")));
        // Bytes 16 to 19, where the description begins; the date and the two times stand before
        // it.
        QCOMPARE(testing::agendaRecord(bytes, 4).mid(16, 4), QByteArray("Tre "));
        QCOMPARE(listed(w).size(), 3);
    }

    void printingAnswerNo()
    {
        testing::TestDrive drive;
        drive.write(FileName, agendaBytes(" 1", {at("20040310", "Uno")}));
        zefage* w = openAgenda();
        answer(Answer::No);
        testing::clickCopi(w, 1);
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Iniziare la stampa?"));
        QCOMPARE(shown[0].title, QStringLiteral("Stampa agenda"));
        QCOMPARE(shown[0].icon, platform::Icon::Question);
        QVERIFY(platform::PrintRecording::jobs().isEmpty());

        // A month without appointments prints nothing.
        navigate(w, 1);
        answer(Answer::Yes);
        testing::clickCopi(w, 1);
        QVERIFY(platform::PrintRecording::jobs().isEmpty());
        // The question is asked before the empty month is noticed, and no further message follows
        // it.
        QCOMPARE(platform::MessageScript::take().size(), 1);
    }

    void printingThreeRows()
    {
        testing::TestDrive drive;
        Appointment a = at("20040310", "Riunione", "0900", "1030");
        a.place = "Milano";
        // Two of the three fall in March: the first by its date, the monthly one on the 15th. The
        // one of April must stay off the page.
        drive.write(FileName, agendaBytes(" 3", {a, at("20040115", "Mensile", "0800", "0900", 1),
                                                 at("20040402", "Aprile")}));
        zefage* w = openAgenda();
        answer(Answer::Yes);
        testing::clickCopi(w, 1);
        const auto jobs = platform::PrintRecording::jobs();
        QCOMPARE(jobs.size(), 1);
        QVERIFY(jobs[0].ended);
        QCOMPARE(jobs[0].pages, 1);
        const QStringList texts = printedTexts(jobs[0]);
        const QStringList rows = {"10/03/2004 Mercoledì", "09:00 - 10:30", "Riunione", "Milano",
                                  "15/03/2004 Lunedì",    "08:00 - 09:00", "Mensile"};
        // The rows are recorded ahead of the title, the headings and the footer, which is why they
        // are compared from position 0. The second row has no place and so gives three texts.
        QCOMPARE(texts.mid(0, rows.size()), rows);
        QVERIFY(texts.contains(QStringLiteral("Agenda marzo 2004")));
        for (const char* heading : {"Data", "Orario", "Appuntamento", "Luogo"})
            QVERIFY(texts.contains(QLatin1String(heading)));
        QVERIFY(texts.contains(QStringLiteral("Stampato in data 07/03/2004 - Pagina 1")));
        QVERIFY(!texts.contains(QStringLiteral("Aprile")));
    }

    void printingBreaksPages()
    {
        testing::TestDrive drive;
        QList<Appointment> many;
        // Five appointments on each of the days 1 to 24, an hour apart from 0800 to 1200. Index 7
        // is day 02 at 1000, "Visita 008". The file is thus already in the order of the list.
        for (int i = 0; i < 120; ++i)
            many << at(QStringLiteral("200403%1").arg(i / 5 + 1, 2, 10, QLatin1Char('0')).toLatin1(),
                       "Visita " + QByteArray::number(i + 1).rightJustified(3, '0'),
                       QByteArray::number(800 + i % 5 * 100).rightJustified(4, '0'));
        drive.write(FileName, agendaBytes(" 120", many));
        zefage* w = openAgenda();
        answer(Answer::Yes);
        testing::clickCopi(w, 1);
        const auto jobs = platform::PrintRecording::jobs();
        QCOMPARE(jobs.size(), 1);
        const int pages = jobs[0].pages;
        // The exact number depends on the page and the font, so only a break is required here, and
        // the footer is checked against the number found.
        QVERIFY(pages >= 2);
        QStringList visits;
        QString lastFooter;
        for (const QString& t : printedTexts(jobs[0])) {
            if (t.startsWith(QLatin1String("Visita ")))
                visits << t;
            if (t.startsWith(QLatin1String("Stampato in data")))
                lastFooter = t;
        }
        // The right count together with the first and the last shows that the page break neither
        // ends the printing early nor drops or repeats a net row.
        QCOMPARE(visits.size(), 120);
        QCOMPARE(visits.first(), QStringLiteral("Visita 001"));
        QCOMPARE(visits.last(), QStringLiteral("Visita 120"));
        // The last footer must carry the number of pages, so the numbering goes on across the
        // break.
        QCOMPARE(lastFooter, QStringLiteral("Stampato in data 07/03/2004 - Pagina %1").arg(pages));
    }

    void enterKeys()
    {
        testing::TestDrive drive;
        zefage* w = openAgenda();
        testing::clickCopi(w, 2);
        for (int i = 0; i < 2; ++i) {
            // Enter goes from one box to the next, 0 to 1 and 1 to 2; from box 2 it goes to the
            // notes.
            QTest::keyClick(box(w, i), Qt::Key_Return);
            QCOMPARE(w->focusWidget(), box(w, i + 1));
        }
        QTest::keyClick(box(w, 2), Qt::Key_Return);
        QCOMPARE(w->focusWidget(), notesBox(w));
        QTest::keyClicks(notesBox(w), QStringLiteral("Uno"));
        // In the notes both Enter keys are swallowed: no line break is added to the text and the
        // focus stays.
        QTest::keyClick(notesBox(w), Qt::Key_Return);
        QTest::keyClick(notesBox(w), Qt::Key_Enter);
        QCOMPARE(notesBox(w)->toPlainText(), QStringLiteral("Uno"));
        QCOMPARE(w->focusWidget(), notesBox(w));
    }

    // The date is typed as a user types it after a click into the box, day, month and year, the box moving on
    // from one part to the next; a click on the year types the year.
    void typedDate()
    {
        testing::TestDrive drive;
        zefage* w = openAgenda();
        testing::clickCopi(w, 2);
        QDateEdit* date = datePicker(w);
        // The editable text of a QDateEdit is a line edit inside it, and the mouse clicks have to
        // go to that child. The keys go to the date box itself.
        QLineEdit* line = date->findChild<QLineEdit*>();
        QVERIFY(line);
        // The text is day, month and year with a slash between, so character 1 is in the day, 4 in
        // the month and 8 in the year.
        const auto clickAt = [&](int character) {
            // Inside the character's cell: the box's frame and margin, then the characters before it.
            const QPoint at(4 + line->fontMetrics().horizontalAdvance(line->text().left(character)) + 2,
                            line->height() / 2);
            QTest::mouseClick(line, Qt::LeftButton, {}, at);
            QTest::qWait(1);  // the part is selected once the click is handled
        };
        clickAt(4);
        // Takes the cursor to the end of the date, so the next click has to bring it back to the
        // day by itself.
        QTest::keyClick(date, Qt::Key_End);
        clickAt(1);
        // Eight digits without a slash: the box must move on by itself after two digits of day and
        // two of month.
        QTest::keyClicks(date, QStringLiteral("25122026"));
        QCOMPARE(date->date(), QDate(2026, 12, 25));
        clickAt(1);
        // The slashes are typed here although the box has already moved on; they must not skip a
        // part.
        QTest::keyClicks(date, QStringLiteral("03/04/2005"));
        QCOMPARE(date->date(), QDate(2005, 4, 3));
        clickAt(1);
        // With a single digit the slash ends the part, so 5/6/2007 is 5 June.
        QTest::keyClicks(date, QStringLiteral("5/6/2007"));
        QCOMPARE(date->date(), QDate(2007, 6, 5));
        clickAt(8);
        // Only the year is typed, so day and month stay at 5 June.
        QTest::keyClicks(date, QStringLiteral("1999"));
        QCOMPARE(date->date(), QDate(1999, 6, 5));
    }

    // "Fine lavoro" and the closing from outside both close the file; the latter writes nothing.
    void closing()
    {
        testing::TestDrive drive;
        const QByteArray file = agendaBytes(" 1", {at("20040310", "Uno")});
        drive.write(FileName, file);
        zefage* w = openAgenda();
        QVERIFY(platform::RecordChannels::isOpen(store::AgendaChannel));
        // With the list shown, slot 0 is "Fine lavoro".
        testing::clickCopi(w, 0);
        QVERIFY(!platform::WindowRegistry::find(QStringLiteral("zefage")));
        QVERIFY(!platform::RecordChannels::isOpen(store::AgendaChannel));

        w = openAgenda();
        testing::clickRow(list(w), 0);
        // A change in the editor that is never saved: closing from outside must drop it, which the
        // comparison of the bytes then shows.
        box(w, 0)->setText(QStringLiteral("Cambiato"));
        agenda::CloseAgenda();
        QVERIFY(!platform::WindowRegistry::find(QStringLiteral("zefage")));
        QVERIFY(!platform::RecordChannels::isOpen(store::AgendaChannel));
        QCOMPARE(drive.bytes(FileName), file);
        agenda::CloseAgenda();  // nothing open: nothing happens

        // Opened again: from today, in the list.
        w = openAgenda();
        // The window is a new one, so nothing of the editor left open before comes back.
        QCOMPARE(w->shownDate(), QStringLiteral("07/03/2004"));
        QVERIFY(!list(w)->isHidden() && part(w, "app")->isHidden());
    }

    // Other windows' short-lived files never reach the agenda's.
    void aChannelOfItsOwn()
    {
        testing::TestDrive drive;
        zefage* w = openAgenda();
        const QString other = drive.data(QStringLiteral("brv001p.tot"));
        // A second file with records of another length is opened while the agenda is open, before
        // the appointment is saved.
        QVERIFY(platform::RecordChannels::open(22, other, 135));
        testing::clickCopi(w, 2);
        QTest::keyClicks(box(w, 0), QStringLiteral("Uno"));
        testing::clickCopi(w, 1);
        // Closed before its size is read, so that anything written to it would be in the file by
        // then.
        platform::RecordChannels::close(22);
        // Nothing of the saved appointment went to the other file; the agenda's header with the
        // count of 1 shows where it went.
        QCOMPARE(QFile(other).size(), 0);
        QCOMPARE(testing::agendaRecord(drive.bytes(FileName), 1), testing::agendaHeader(" 1"));
    }
};

// Supplies main() with a QApplication, which the widgets need. The include after it brings in the
// meta-object code, needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestAgendaWindow)
#include "tst_zefage.moc"
