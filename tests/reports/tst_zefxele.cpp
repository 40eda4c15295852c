// The report layout editor "Imposta forma di stampa del prospetto", opened by "Prospetto" of the card list
// window and worked through its named controls: a new layout saved at once, the edit and add panels, the
// column limits and "Elimina", the refusals and failures of "Memorizza", leaving without saving, a layout
// opened again, damaged layouts, and a saved layout printed by "Stampa" of the card list window.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "../selection/SelectionFixtures.h"
#include "platform/Dialogs.h"
#include "platform/Form.h"
#include "platform/Numbers.h"
#include "platform/Printer.h"
#include "platform/TextFile.h"
#include "platform/WindowRegistry.h"
#include "reports/ReportLayout.h"
#include "reports/zefelen.h"
#include "reports/zefxele.h"
#include "support/TestSupport.h"
#include "support/WindowFixtures.h"

using namespace reports;
using platform::Answer;
using platform::MessageScript::take;
using platform::WindowRegistry::find;

namespace {

// The light blue marks a first- or second-row cell that holds a heading. The orange EditedCell
// replaces it on the one cell open in the edit panel and goes again on confirm or cancel. Both are
// compared exactly, so a change of shade in the editor has to be made here too.
const QColor FixedCell(176, 218, 255);
const QColor EditedCell(255, 192, 128);
const QString Nnn = QStringLiteral("001");

// Finds a control by its object name. A name that matches nothing gives null, and the tests use
// the result directly, so the warning is what tells which control was missing.
template <typename T>
T* c(QWidget* w, const QString& name)
{
    T* control = w->findChild<T*>(name);
    if (!control)
        qWarning("no control %s", qPrintable(name));
    return control;
}
// Element of a control array, whose members carry the index in their name: "Text2" with index 1 is
// the control "Text2(1)". Single controls such as "Text3" go through the overload above.
template <typename T>
T* c(QWidget* w, const char* name, int index)
{
    return c<T>(w, platform::arrayName(QString::fromLatin1(name), index));
}

QTableWidget* grid(QWidget* w) { return c<QTableWidget>(w, QStringLiteral("elenco")); }
QComboBox* tabulato(QWidget* w) { return c<QComboBox>(w, QStringLiteral("tabulato")); }

// Content names are shown filled with blanks to 40 characters. The count is taken after decoding
// from UTF-8, so "Città" is five characters and gets 35 blanks although its source bytes are six.
QString padded(const char* label) { return QString::fromUtf8(label).leftJustified(40); }

// One record of the layout index is 135 bytes: 40 for the name, 92 zero bytes and 3 for the layout
// number. The tests compare whole index files with it, so each byte counts.
QByteArray indexRecord(const QByteArray& name, const QByteArray& number)
{
    return testing::field(name, 40) + QByteArray(92, '\0') + testing::field(number, 3);
}

// The bytes a layout file should have: every line made single, in Latin-1 and closed by CR LF, the
// last one included.
QByteArray crlf(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines)
        out += platform::TextFile::singleLine(l).toLatin1() + "\r\n";
    return out;
}

// Archive 001 current with the fields Nome, Indirizzo, Città and Importo, and three cards.
void openArchive()
{
    testing::openSelectionArchive({QStringLiteral("Nome"), QStringLiteral("Indirizzo"), QStringLiteral("Città"),
                                   QStringLiteral("Importo")});
    // The three amounts are written in different shapes, with two decimals, with one, and with a
    // thousands point. savedLayoutPrints relies on this: they must print as "10,50", "20,50" and
    // "1.000,00" and add up to "1.031,00".
    testing::writeCards({{QStringLiteral("ROSSI"), 0, false, {"Via Roma 1", "Roma", "10,50"}},
                         {QStringLiteral("BIANCHI"), 1, false, {"Corso Po 2", "Torino", "20,5"}},
                         {QStringLiteral("VERDI"), 2, false, {"Via Etna 3", "Catania", "1.000"}}});
}

// A layout of archive 001 saved as number `number` and listed in the index.
void writeLayout(int number, const ReportLayout& layout, const QByteArray& name = "Vendite")
{
    QVERIFY(platform::TextFile::writeLines(ReportLayoutPath(Nnn, number), layout.lines()));
    // A record's place follows from its layout number, so records before this one are filled with
    // zeros: layout 3 would start at byte 270. The file is truncated, which leaves this layout as
    // the only one listed.
    QByteArray index = QByteArray((number - 1) * 135, '\0') + indexRecord(name, platform::zeroPadded(number, 3).toLatin1());
    QFile f(ReportIndexPath(Nnn));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(index);
    f.close();
    QVERIFY(platform::TextFile::writeLines(ReportMarkerPath(Nnn), {QStringLiteral("ok")}));
}

// Columns Nome 50, Indirizzo 30, Città 20 headed "Nominativo", "Via", "Località", with the cells under them
// headed "Sotto 1" .. "Sotto 3"; two rows per card.
ReportLayout threeColumns()
{
    ReportLayout l;
    l.setNewLayoutValues();
    // The eleven header lines in file order. The fourth is the rows per card, the fifth and
    // seventh belong to "sepa" and "Combo4", the sixth to "tota". The list index "19" stands for
    // the spacing "4,00", as the list climbs by 0,20 from "0,20" at index 0. The values "r8" to
    // "r11" belong to no control, and so show whether spare lines survive a save.
    l.Header = {"Vendite", "Titolo", "Sotto", "2", "1", "1", "19", "r8", "r9", "r10", "r11"};
    const char* const headings[3] = {"Nominativo", "Via", "Località"};
    const char* const widths[3] = {"50", "30", "20"};
    // Slots 1 to 20 are the columns and slots 21 to 40 the cells under them, so the cell under
    // column k is slot k + 20. With the array counted from 0 that gives the indexes k - 1 and k +
    // 19: column 1 uses 0 and 20. The content code k + 1 gives Nome 2, Indirizzo 3 and Città 4.
    for (int k = 1; k <= 3; ++k) {
        l.Slots[size_t(k - 1)] = {QString::number(k + 1), widths[k - 1], QString::fromUtf8(headings[k - 1]),
                                  "Arial", "9", "0", "0", "0", "0", "0"};
        l.Slots[size_t(k + 19)] = {"0", "10", QStringLiteral("Sotto %1").arg(k), "Arial", "9", "0", "0", "0", "0", "0"};
    }
    return l;
}

zefelen* openList()
{
    return testing::openActive<zefelen>(QStringLiteral("zefelen"), testing::LoadMessages::Forget);
}

// "Prospetto" of the card list window; `answer` answers its question (new layout or the selected one).
zefxele* openEditor(zefelen* list, std::optional<Answer> answer = std::nullopt)
{
    // The answer has to be queued before the click, because the question is asked while the click
    // is being handled. Yes makes a new layout and No opens the selected one. With no layout
    // listed there is no question, and the callers then pass no answer.
    if (answer)
        platform::MessageScript::answer(*answer);
    testing::clickButton(list, QStringLiteral("command3d2(3)"));
    if (answer)
        take();  // the question whether to make a new layout
    auto* w = platform::WindowRegistry::find<zefxele>(QStringLiteral("zefxele"));
    // Clicks, drags and focus checks need a window that is really on screen. A window that is
    // missing or never exposed comes back as null, which the callers check with QVERIFY.
    if (w && !QTest::qWaitForWindowExposed(w))
        return nullptr;
    return w;
}

// Cells are not widgets, so the click goes to the viewport at the centre of the cell's rectangle,
// which visualRect gives in viewport coordinates. The row has to be in view.
void clickCell(QWidget* w, int row, int column)
{
    QTableWidget* g = grid(w);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row, column)).center());
}

// Drags the right border of a grid column by dx pixels.
void dragBorder(QWidget* w, int column, int dx)
{
    QTableWidget* g = grid(w);
    QWidget* v = g->viewport();
    // The press lands on the right edge of the column at the height of the sixth row, below the
    // two fixed rows. The column's present width is used, so a second drag starts from where the
    // first one left the border.
    const QPoint from(g->columnViewportPosition(column) + g->columnWidth(column), g->rowViewportPosition(5) + 4);
    const QPoint to = from + QPoint(dx, 0);
    auto send = [v](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), QPointF(v->mapToGlobal(at)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(v, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A move has no button of its own, but it must report the left one as held, or it would be a
    // mere hover and not a drag. The three events are sent straight to the viewport, so the end
    // point may lie outside the visible grid.
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// Replaces the text of a box by key events, one per character, so the box reacts as it does to a
// user and not to setText. The key code is left unknown and only the text counts, which lets
// letters like "à" through without a matching key. The events go to the box itself and do not need
// the focus.
void type(QWidget* w, const QString& box, const QString& text)
{
    auto* b = c<QLineEdit>(w, box);
    b->clear();
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, b, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Every cell of the row must hold an item, blank ones too, as the text is read without a check.
// Blank cells come back as empty strings, so the size of the list is the number of columns.
QStringList headings(QWidget* w, int row)
{
    QStringList out;
    for (int col = 0; col < grid(w)->columnCount(); ++col)
        out << grid(w)->item(row, col)->text();
    return out;
}

QStringList listed(QComboBox* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemText(i);
    return out;
}

// The files of layout 1's archive as they stand.
QByteArray layoutFiles(const testing::TestDrive& drive)
{
    QByteArray all;
    // The names come sorted and each is joined to its contents, so one comparison notices a file
    // added, removed or altered. Directories are left out.
    const QStringList names = QDir(drive.data(QString())).entryList({QStringLiteral("brv001p.*")}, QDir::Files);
    for (const QString& n : names)
        all += n.toLatin1() + ':' + drive.bytes(n) + '\n';
    return all;
}

// Takes the slot number counted from 1, as the layout's own slot() does, and gives a copy of its
// ten values. The copy stays valid when the layout changes or the window goes.
std::array<QString, 10> slotOf(const zefxele* w, int slot) { return w->layout().Slots[size_t(slot - 1)]; }

}  // namespace

// Each test makes its own drive and archive, then opens the list and the editor from it, so none
// depends on what another left on disk. Messages are collected apart from the windows: take()
// hands over those shown since the last call and empties the record, so a test that expects one
// must first have taken the earlier ones.
class TestZefxele : public QObject {
    Q_OBJECT
private slots:
    // Windows are opened and looked up by name, so their names have to be registered once before
    // the first test.
    void initTestCase() { reports::registerWindows(); }

    // A new layout saved at once: the three files, and the card list window's list refilled and selected.
    void newLayoutSavedAtOnce()
    {
        testing::TestDrive drive;
        openArchive();
        zefelen* list = openList();
        QVERIFY(list);
        zefxele* w = openEditor(list);
        QVERIFY(w);
        // No layout exists yet, so "Prospetto" has nothing to ask about and goes straight to a new
        // one.
        QVERIFY(take().isEmpty());
        QCOMPARE(w->windowTitle(), QStringLiteral("Imposta forma di stampa del prospetto"));
        QCOMPARE(c<QLineEdit>(w, "Text1", 0)->text(), QStringLiteral("Nome prospetto"));
        QCOMPARE(c<QLineEdit>(w, "Text1", 1)->text(), QStringLiteral("Sottotitolo"));
        QCOMPARE(c<QLineEdit>(w, QStringLiteral("Text3"))->text(), QStringLiteral("Nuovo"));
        QCOMPARE(c<QComboBox>(w, QStringLiteral("Combo4"))->currentText(), QStringLiteral("0,60"));
        for (const char* box : {"righe", "sepa", "tota"})
            QVERIFY(!c<QCheckBox>(w, QString::fromLatin1(box))->isChecked());
        QCOMPARE(w->EditorState(), zefxele::Idle);
        QVERIFY(c<QWidget>(w, QStringLiteral("mainPanel"))->isVisible());
        QVERIFY(!c<QWidget>(w, QStringLiteral("editPanel"))->isVisible());
        QVERIFY(!c<QWidget>(w, QStringLiteral("addPanel"))->isVisible());
        // A content code is an index into these labels, and the content lists leave out label 0.
        // That is why Combo1 has 23 entries, and why its entry i has code i + 1: Nome is entry 1,
        // code 2 and label 2.
        QCOMPARE(w->ContentLabels().size(), 24);
        QCOMPARE(w->ContentLabels()[2], padded("Nome"));
        QCOMPARE(w->ContentLabels()[23], QStringLiteral("Categoria "));
        QCOMPARE(c<QComboBox>(w, QStringLiteral("Combo1"))->count(), 23);
        QCOMPARE(c<QComboBox>(w, "Combo3", 1)->itemText(4), QStringLiteral("numeri con 3 decimali"));

        // One column as wide as the grid, headed "Prospetto non definito" in a light-blue fixed row.
        QCOMPARE(w->ColumnCount(), 1);
        QCOMPARE(grid(w)->columnCount(), 1);
        // Widths are in twips, at 15 to the pixel, so the whole grid is 963 pixels wide. All
        // columns together are meant to fill these 14445 twips.
        QCOMPARE(w->gridWidths(), std::vector<int>{14445});
        QCOMPARE(headings(w, 0), QStringList({"Prospetto non definito"}));
        QCOMPARE(grid(w)->item(0, 0)->background().color(), FixedCell);
        QCOMPARE(grid(w)->item(1, 0)->background().color(), QColor(Qt::white));
        auto* timer = c<QTimer>(w, QStringLiteral("Timer1"));
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 250);
        // Nothing has been clicked yet: a tick of the timer measures the grid and writes the share
        // back with a leading blank. Waiting for it here makes the bytes saved below predictable,
        // and the expected layout gets the same " 100".
        QTRY_COMPARE(w->layout().slot(1, ColumnWidth), QStringLiteral(" 100"));

        testing::clickButton(w, QStringLiteral("command2(1)"));
        QTRY_VERIFY(!find(QStringLiteral("zefxele")));
        QVERIFY(take().isEmpty());
        QCOMPARE(drive.bytes(QStringLiteral("brv001p.tot")), indexRecord("Nuovo", "001"));
        QCOMPARE(drive.bytes(QStringLiteral("brv001p.chk")), QByteArray("ok\r\n"));
        ReportLayout expected;
        expected.setNewLayoutValues();
        expected.slot(1, ColumnWidth) = QStringLiteral(" 100");
        QCOMPARE(drive.bytes(QStringLiteral("brv001p.001")), crlf(expected.lines()));
        QCOMPARE(listed(tabulato(list)), QStringList({QStringLiteral("001 ") + padded("Nuovo")}));
        QCOMPARE(tabulato(list)->currentIndex(), 0);
    }

    // Goes through the edit panel three times on the only column: cancelled, confirmed with every
    // control changed, and confirmed again with only the alignment changed.
    void editPanel()
    {
        testing::TestDrive drive;
        openArchive();
        zefxele* w = openEditor(openList());
        QVERIFY(w);
        // Calls by hand what the timer would do later, so the width is settled before the layout
        // is copied. Otherwise a tick between the copy and the comparison after "Annulla" could
        // look like an edit.
        w->checkcol();
        // Any row edits the first-row cell while the layout prints one row per card.
        clickCell(w, 4, 0);
        QCOMPARE(w->EditorState(), zefxele::Editing);
        QCOMPARE(w->SelectedPosition(), 1);
        QCOMPARE(w->SelectedRow(), 0);
        QVERIFY(c<QWidget>(w, QStringLiteral("editPanel"))->isVisible());
        QVERIFY(!c<QWidget>(w, QStringLiteral("mainPanel"))->isVisible());
        QCOMPARE(grid(w)->item(0, 0)->background().color(), EditedCell);
        QCOMPARE(c<QLabel>(w, "panel3d3", 4)->text(),
                 QStringLiteral("La colonna selezionata è stata programmata per stampare il campo \"Non utilizzato\""));
        QCOMPARE(c<QComboBox>(w, QStringLiteral("Combo1"))->currentIndex(), 0);
        QCOMPARE(c<QLineEdit>(w, "Text2", 1)->text(), QStringLiteral("Prospetto non definito"));
        QCOMPARE(c<QComboBox>(w, "Combo3", 1)->currentIndex(), 0);
        QVERIFY(!c<QCheckBox>(w, "Check1", 1)->isChecked());
        QVERIFY(c<QRadioButton>(w, "arro", 3)->isChecked());
        QCOMPARE(w->FontChoice(), (std::array<QString, 4>{"Arial", "9", "0", "0"}));
        QCOMPARE(QApplication::focusWidget(), c<QWidget>(w, "Text2", 1));

        // A click on the grid while editing changes nothing; "Annulla" leaves the layout as it was.
        const ReportLayout before = w->layout();
        clickCell(w, 2, 0);
        QCOMPARE(w->EditorState(), zefxele::Editing);
        type(w, QStringLiteral("Text2(1)"), QStringLiteral("Altro"));
        testing::clickButton(w, QStringLiteral("Command1(3)"));
        QCOMPARE(w->EditorState(), zefxele::Idle);
        QVERIFY(c<QWidget>(w, QStringLiteral("mainPanel"))->isVisible());
        QCOMPARE(grid(w)->item(0, 0)->background().color(), FixedCell);
        // Neither the second click on the grid nor the text typed before "Annulla" may have
        // reached the slots.
        QCOMPARE(w->layout().Slots, before.Slots);

        clickCell(w, 0, 0);
        c<QComboBox>(w, QStringLiteral("Combo1"))->setCurrentIndex(4);  // Importo, code 5
        type(w, QStringLiteral("Text2(1)"), QStringLiteral("Importo"));
        c<QComboBox>(w, "Combo3", 1)->setCurrentIndex(2);
        c<QCheckBox>(w, "Check1", 1)->click();
        c<QRadioButton>(w, "arro", 4)->click();
        // A cancelled font dialog changes nothing; a chosen font is taken with its size and weight.
        platform::DialogScript::answerFont(std::nullopt);
        testing::clickButton(w, QStringLiteral("Command4(1)"));
        QCOMPARE(w->FontChoice(), (std::array<QString, 4>{"Arial", "9", "0", "0"}));
        platform::FontChoice times;
        times.name = QStringLiteral("Times New Roman");
        times.size = 12;
        times.bold = true;
        times.italic = true;
        platform::DialogScript::answerFont(times);
        testing::clickButton(w, QStringLiteral("Command4(1)"));
        QCOMPARE(platform::DialogScript::take(), QStringList({"font", "font"}));
        QCOMPARE(w->FontChoice(), (std::array<QString, 4>{"Times New Roman", "12", "1", "1"}));
        testing::clickButton(w, QStringLiteral("Command1(2)"));
        QCOMPARE(w->EditorState(), zefxele::Idle);
        QCOMPARE(headings(w, 0), QStringList({"Importo"}));
        QCOMPARE(grid(w)->item(0, 0)->background().color(), FixedCell);
        // The ten values in order: content code, width, heading, font name, size, bold, alignment,
        // summed, one value no control here changes, and number format. The buttons "arro" 3 to 5
        // give the alignments 0 to 2, so button 4 gives "1". Entry 4 of Combo1 gives code 5, which
        // the edit panel writes with a leading blank.
        QCOMPARE(slotOf(w, 1), (std::array<QString, 10>{" 5", " 100", "Importo", "Times New Roman", "12", "1", "1",
                                                        "1", "0", "2"}));

        // Confirmed again without the font dialog: the column keeps its font.
        clickCell(w, 0, 0);
        QCOMPARE(c<QLabel>(w, "panel3d3", 4)->text(),
                 QStringLiteral("La colonna selezionata è stata programmata per stampare il campo \"") +
                     padded("Importo") + QLatin1Char('"'));
        // A slot keeps bold but has no place for italics. The italics chosen above are gone when
        // the cell is opened again: the font comes back as "1", "0", not "1", "1".
        QCOMPARE(w->FontChoice(), (std::array<QString, 4>{"Times New Roman", "12", "1", "0"}));
        c<QRadioButton>(w, "arro", 5)->click();
        testing::clickButton(w, QStringLiteral("Command1(2)"));
        QCOMPARE(slotOf(w, 1), (std::array<QString, 10>{" 5", " 100", "Importo", "Times New Roman", "12", "1", "2",
                                                        "1", "0", "2"}));
        QVERIFY(take().isEmpty());
    }

    // Adds a column to the right of the only one, then another to the left of the second, and
    // cancels a third. Between them these show which settings of the panel are reset at each
    // opening and which are kept.
    void addPanel()
    {
        testing::TestDrive drive;
        openArchive();
        zefxele* w = openEditor(openList());
        QVERIFY(w);
        testing::clickButton(w, QStringLiteral("Command1(5)"));
        QCOMPARE(w->EditorState(), zefxele::Adding);
        QVERIFY(c<QWidget>(w, QStringLiteral("addPanel"))->isVisible());
        QVERIFY(!c<QWidget>(w, QStringLiteral("mainPanel"))->isVisible());
        QCOMPARE(w->SelectedPosition(), 1);
        QCOMPARE(c<QLabel>(w, QStringLiteral("nomecol"))->text(), QStringLiteral("\"Non utilizzato\""));
        QCOMPARE(c<QComboBox>(w, QStringLiteral("Combo2"))->currentIndex(), 0);
        QCOMPARE(c<QLineEdit>(w, "Text2", 0)->text(), QString());
        QCOMPARE(c<QComboBox>(w, "Combo3", 0)->currentIndex(), 0);
        QVERIFY(c<QRadioButton>(w, "arro", 0)->isChecked());
        QVERIFY(c<QRadioButton>(w, "Option3d1", 0)->isChecked());
        QCOMPARE(w->FontChoice(), (std::array<QString, 4>{"Arial", "9", "0", "0"}));
        QCOMPARE(QApplication::focusWidget(), c<QWidget>(w, "Text2", 0));

        // Città to the right of the only column, in Courier New 10.5, summed, format 3.
        c<QComboBox>(w, QStringLiteral("Combo2"))->setCurrentIndex(3);
        type(w, QStringLiteral("Text2(0)"), QStringLiteral("Località"));
        c<QRadioButton>(w, "Option3d1", 1)->click();
        c<QCheckBox>(w, "Check1", 0)->click();
        c<QRadioButton>(w, "arro", 2)->click();
        c<QComboBox>(w, "Combo3", 0)->setCurrentIndex(3);
        platform::FontChoice courier;
        courier.name = QStringLiteral("Courier New");
        courier.size = 10.5;
        platform::DialogScript::answerFont(courier);
        testing::clickButton(w, QStringLiteral("Command4(0)"));
        testing::clickButton(w, QStringLiteral("Command1(8)"));
        QCOMPARE(w->EditorState(), zefxele::Idle);
        QVERIFY(c<QWidget>(w, QStringLiteral("mainPanel"))->isVisible());
        QCOMPARE(w->ColumnCount(), 2);
        QCOMPARE(headings(w, 0), QStringList({"Prospetto non definito", "Località"}));
        // Half of 14445 is 7222,5. The first column is cut to 7222 and the last takes what is
        // left, 7223, so the sum always fills the grid.
        QCOMPARE(w->gridWidths(), (std::vector<int>{7222, 7223}));
        QCOMPARE(slotOf(w, 1)[ColumnWidth], QStringLiteral("50"));
        // A new column is written a little differently from an edited one: code and width have no
        // leading blank and the ninth value is empty. The font size keeps its decimal point,
        // "10.5", unlike the amounts with their comma.
        QCOMPARE(slotOf(w, 2), (std::array<QString, 10>{"4", "50", "Località", "Courier New", "10.5", "0", "2", "1",
                                                        "", "3"}));
        // Adding column 2 also sets up slot 22, the cell under it, with the column's font but
        // without content, heading or total. It is filled even though the layout prints one row
        // per card.
        QCOMPARE(slotOf(w, 22), (std::array<QString, 10>{"0", "10", "", "Courier New", "10.5", "0", "0", "0", "0",
                                                         "0"}));

        // The side stays as last chosen; a click on the grid picks the reference column, whatever the row.
        testing::clickButton(w, QStringLiteral("Command1(5)"));
        QVERIFY(c<QRadioButton>(w, "Option3d1", 1)->isChecked());
        clickCell(w, 7, 1);
        QCOMPARE(w->EditorState(), zefxele::Adding);
        QCOMPARE(w->SelectedPosition(), 2);
        QCOMPARE(c<QLabel>(w, QStringLiteral("nomecol"))->text(), QLatin1Char('"') + padded("Città") + QLatin1Char('"'));
        c<QRadioButton>(w, "Option3d1", 0)->click();
        c<QComboBox>(w, QStringLiteral("Combo2"))->setCurrentIndex(1);
        type(w, QStringLiteral("Text2(0)"), QStringLiteral("Nominativo"));
        testing::clickButton(w, QStringLiteral("Command1(8)"));
        QCOMPARE(headings(w, 0), QStringList({"Prospetto non definito", "Nominativo", "Località"}));
        QCOMPARE(slotOf(w, 2)[ColumnContent], QStringLiteral("2"));
        // The font goes back to Arial each time the panel opens, so the Courier New of the
        // previous column is not carried over. The side, left or right, is the setting that stays.
        QCOMPARE(slotOf(w, 2)[ColumnFont], QStringLiteral("Arial"));
        QStringList widths;
        for (int s = 1; s <= 3; ++s)
            widths << w->layout().slot(s, ColumnWidth);
        // Adding shares the sheet out again in equal whole percentages, and what the division
        // leaves over goes to the first column: 100 over 3 is 33 with 1 left, so 34, 33 and 33.
        QCOMPARE(widths, QStringList({"34", "33", "33"}));
        QCOMPARE(slotOf(w, 23)[ColumnFont], QStringLiteral("Courier New"));  // Località's cell moved with it

        // "Annulla" adds nothing.
        testing::clickButton(w, QStringLiteral("Command1(5)"));
        testing::clickButton(w, QStringLiteral("Command1(7)"));
        QCOMPARE(w->EditorState(), zefxele::Idle);
        QCOMPARE(w->ColumnCount(), 3);
        QVERIFY(take().isEmpty());
    }

    // Twenty columns at most, never fewer than one; "Elimina" asks first and deletes the column of the cell
    // clicked in either row.
    void columnLimitsAndDeleting()
    {
        testing::TestDrive drive;
        openArchive();
        // Nineteen columns of 5 per cent, so that one "Aggiungi" reaches the limit of twenty and
        // the next is refused without the add panel opening.
        ReportLayout nineteen;
        nineteen.setNewLayoutValues();
        for (int s = 1; s <= 19; ++s)
            nineteen.Slots[size_t(s - 1)] = {"2", "5", QStringLiteral("C%1").arg(s), "Arial", "9", "0", "0", "0", "0", "0"};
        writeLayout(1, nineteen);
        zefelen* list = openList();
        zefxele* w = openEditor(list, Answer::No);
        QVERIFY(w);
        QCOMPARE(w->ColumnCount(), 19);
        testing::clickButton(w, QStringLiteral("Command1(5)"));
        QCOMPARE(w->EditorState(), zefxele::Adding);
        testing::clickButton(w, QStringLiteral("Command1(8)"));
        QCOMPARE(w->ColumnCount(), 20);
        QVERIFY(take().isEmpty());
        testing::clickButton(w, QStringLiteral("Command1(5)"));
        auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Non è possibile aggiungere altre colonne"));
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QCOMPARE(w->EditorState(), zefxele::Idle);
        QCOMPARE(w->ColumnCount(), 20);
        // The layout file is rewritten next, so this editor has to go first: the next opening must
        // load the new file. The list window stays open with layout 001 selected.
        w->close();

        // Three columns in two rows: a click in the second row edits the cell under the column.
        writeLayout(1, threeColumns());
        w = openEditor(list, Answer::No);
        QVERIFY(w);
        QVERIFY(c<QCheckBox>(w, QStringLiteral("righe"))->isChecked());
        QCOMPARE(headings(w, 1), QStringList({"Sotto 1", "Sotto 2", "Sotto 3"}));
        QCOMPARE(grid(w)->item(1, 2)->background().color(), FixedCell);
        // With two rows per card, a click below the first row means the second one, so row 9
        // counts as row 1 of column 2. In a one-row layout the same click would edit the heading
        // in row 0.
        clickCell(w, 9, 1);
        QCOMPARE(w->SelectedRow(), 1);
        QCOMPARE(c<QLineEdit>(w, "Text2", 1)->text(), QStringLiteral("Sotto 2"));
        QCOMPARE(grid(w)->item(1, 1)->background().color(), EditedCell);
        // "Elimina" names the content of the column above and deletes only when answered Yes.
        testing::clickButton(w, QStringLiteral("Command1(4)"));
        // No answer was queued for this question, and that must count as not confirmed: the column
        // stays and so does the edit panel.
        shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Confermi l'eliminazione della colonna \"") + padded("Indirizzo") +
                                    QLatin1Char('"'));
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QCOMPARE(shown[0].icon, platform::Icon::Question);
        QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
        QCOMPARE(w->EditorState(), zefxele::Editing);
        QCOMPARE(w->ColumnCount(), 3);
        platform::MessageScript::answer(Answer::Yes);
        testing::clickButton(w, QStringLiteral("Command1(4)"));
        QCOMPARE(take().size(), 1);
        QCOMPARE(w->EditorState(), zefxele::Idle);
        QCOMPARE(headings(w, 0), QStringList({"Nominativo", "Località"}));
        QCOMPARE(headings(w, 1), QStringList({"Sotto 1", "Sotto 3"}));
        // Località moves up from slot 3 to slot 2 and its width goes from 20 to 50, so deleting
        // shares out the sheet again as adding does.
        QCOMPARE(w->layout().slot(2, ColumnWidth), QStringLiteral(" 50"));

        // Unticking "Stampa su 2 righe" empties the second fixed row.
        c<QCheckBox>(w, QStringLiteral("righe"))->click();
        QCOMPARE(headings(w, 1), QStringList({"", ""}));
        QCOMPARE(grid(w)->item(1, 0)->background().color(), QColor(Qt::white));

        // The last column cannot go.
        platform::MessageScript::answer(Answer::Yes);
        // The Yes queued above is used up here, taking the layout from two columns to one.
        clickCell(w, 0, 0);
        testing::clickButton(w, QStringLiteral("Command1(4)"));
        QCOMPARE(take().size(), 1);
        clickCell(w, 0, 0);
        // No answer is queued because no question may come: with one column left the refusal is
        // shown in its place, and the panel stays open on the cell.
        testing::clickButton(w, QStringLiteral("Command1(4)"));
        shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Non è possibile eliminare l'unica colonna definita"));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QCOMPARE(w->EditorState(), zefxele::Editing);
        QVERIFY(c<QWidget>(w, QStringLiteral("editPanel"))->isVisible());
    }

    // Dragging a column border changes the widths at the next tick of the timer.
    void draggedWidths()
    {
        testing::TestDrive drive;
        openArchive();
        zefxele* w = openEditor(openList());
        QVERIFY(w);
        // A border between two columns is needed to see both widths change, so a second column is
        // added on the right.
        testing::clickButton(w, QStringLiteral("Command1(5)"));
        c<QRadioButton>(w, "Option3d1", 1)->click();
        testing::clickButton(w, QStringLiteral("Command1(8)"));
        QCOMPARE(w->gridWidths(), (std::vector<int>{7222, 7223}));
        dragBorder(w, 0, -120);  // 481 - 120 pixels
        QCOMPARE(grid(w)->columnWidth(0), 361);
        // The first column is now 361 pixels, or 5415 twips, which is 37,49 per cent of 14445 and
        // gives 37. The second gets the remaining 9030 twips, 62,51 per cent, and gives 63. The
        // grid follows at once, but the layout only when the timer measures it.
        QTRY_COMPARE(w->layout().slot(1, ColumnWidth), QStringLiteral(" 37"));
        QCOMPARE(w->layout().slot(2, ColumnWidth), QStringLiteral(" 63"));
        QCOMPARE(w->gridWidths(), (std::vector<int>{5415, 9030}));
        QCOMPARE(grid(w)->columnWidth(1), platform::px(9030));
        QCOMPARE(w->EditorState(), zefxele::Idle);  // a drag is no click
    }

    // Both refusals must come before anything is written and leave the window open. The first is
    // put right by dragging back, so that the second save gets as far as the missing name.
    void memorizzaRefusals()
    {
        testing::TestDrive drive;
        openArchive();
        zefxele* w = openEditor(openList());
        QVERIFY(w);
        testing::clickButton(w, QStringLiteral("Command1(5)"));
        testing::clickButton(w, QStringLiteral("Command1(8)"));
        // The first column dragged past the grid: the widths add up to more than the sheet.
        dragBorder(w, 0, 600);
        // The first column is now 481 + 600 = 1081 pixels, or 16215 twips, wider than the whole
        // grid of 14445.
        w->checkcol();
        // With no room left the second column still gets 1 per cent, not zero or less, since a
        // width of zero would mean an unused slot.
        QCOMPARE(w->layout().slot(2, ColumnWidth), QStringLiteral(" 1"));
        testing::clickButton(w, QStringLiteral("command2(1)"));
        auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Il la dimensione delle colonne è superiore alle dimensioni del foglio: "
                                               "restringere qualche colonna!"));
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QVERIFY(find(QStringLiteral("zefxele")));

        dragBorder(w, 0, -600);
        w->checkcol();
        // A name made of blanks only counts as no name.
        type(w, QStringLiteral("Text3"), QStringLiteral("   "));
        // The focus is put on another box first, so that finding it in Text3 afterwards proves the
        // refusal moved it there.
        c<QWidget>(w, "Text1", 0)->setFocus();
        testing::clickButton(w, QStringLiteral("command2(1)"));
        shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Non è stato definito il nome di riferimento del prospetto!"));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QCOMPARE(QApplication::focusWidget(), c<QWidget>(w, QStringLiteral("Text3")));
        QVERIFY(find(QStringLiteral("zefxele")));
        // The index exists and is empty, and there is neither a layout file nor a "chk" marker, so
        // the refused saves wrote nothing.
        QCOMPARE(layoutFiles(drive), QByteArray("brv001p.tot:\n"));  // the empty index the list made
    }

    // A refused 100th layout and a failed write keep the window open with its edits.
    void failedSavesKeepTheWindow_data()
    {
        // "full" fills the index to its limit of 99 layouts; otherwise one layout is listed and
        // writing the second one fails. "message" is only a part of the text shown.
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("message");
        QTest::newRow("hundredth layout") << true << "99 prospetti";
        QTest::newRow("layout file not written") << false << "brv001p.002";
    }
    void failedSavesKeepTheWindow()
    {
        QFETCH(bool, full);
        QFETCH(QString, message);
        testing::TestDrive drive;
        openArchive();
        QByteArray index;
        // Only index records are made, without the layout files behind them, because a new layout
        // needs no more than the next free number.
        for (int n = 1; n <= (full ? 99 : 1); ++n)
            index += indexRecord("Prospetto", platform::zeroPadded(n, 3).toLatin1());
        drive.write(QStringLiteral("brv001p.tot"), index);
        drive.write(QStringLiteral("brv001p.chk"), "ok\r\n");
        // A directory with the name of the next layout file makes it impossible to open that file
        // for writing, which is a sure way to force the failure.
        if (!full)
            QVERIFY(QDir().mkpath(drive.data(QStringLiteral("brv001p.002"))));
        zefelen* list = openList();
        zefxele* w = openEditor(list, Answer::Yes);
        QVERIFY(w);
        type(w, QStringLiteral("Text3"), QStringLiteral("Nuovo elenco"));
        testing::clickButton(w, QStringLiteral("command2(1)"));
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(message), qPrintable(shown[0].text));
        // It has to be the same window, not one opened afresh, or the typed name would be lost.
        QVERIFY(find(QStringLiteral("zefxele")) == w);
        QCOMPARE(c<QLineEdit>(w, QStringLiteral("Text3"))->text(), QStringLiteral("Nuovo elenco"));
        // The index must not list a layout whose file could not be written, so it is compared byte
        // for byte with what was there before.
        QCOMPARE(drive.bytes(QStringLiteral("brv001p.tot")), index);
        QCOMPARE(tabulato(list)->count(), full ? 99 : 1);
    }

    // "Esci senza memorizzare" after changes writes nothing and leaves the list as it was.
    void exitWritesNothing()
    {
        testing::TestDrive drive;
        openArchive();
        writeLayout(1, threeColumns());
        zefelen* list = openList();
        // The entries and files are recorded once the list is open, because opening it may itself
        // write to the archive, as with the empty index. Taken earlier, the comparison could fail
        // for a reason unrelated to the editor.
        const QStringList entries = listed(tabulato(list));
        const QByteArray files = layoutFiles(drive);
        zefxele* w = openEditor(list, Answer::No);
        QVERIFY(w);
        type(w, QStringLiteral("Text1(0)"), QStringLiteral("Cambiato"));
        testing::clickButton(w, QStringLiteral("Command1(5)"));
        testing::clickButton(w, QStringLiteral("Command1(8)"));
        // Settles the widths after the added column, so the editor holds changes of every kind, a
        // title, a column and its widths, when it is left.
        w->checkcol();
        testing::clickButton(w, QStringLiteral("command2(0)"));
        QTRY_VERIFY(!find(QStringLiteral("zefxele")));
        QCOMPARE(layoutFiles(drive), files);
        QCOMPARE(listed(tabulato(list)), entries);
        QVERIFY(take().isEmpty());
    }

    // A saved layout opened again shows what was saved; the spare lines stay; line breaks never reach the
    // file.
    void reopenedLayoutShowsItsValues()
    {
        testing::TestDrive drive;
        openArchive();
        writeLayout(1, threeColumns());
        zefelen* list = openList();
        zefxele* w = openEditor(list, Answer::No);
        QVERIFY(w);
        QCOMPARE(c<QLineEdit>(w, QStringLiteral("Text3"))->text(), QStringLiteral("Vendite"));
        QCOMPARE(c<QComboBox>(w, QStringLiteral("Combo4"))->currentText(), QStringLiteral("4,00"));
        QVERIFY(c<QCheckBox>(w, QStringLiteral("sepa"))->isChecked());
        QVERIFY(c<QCheckBox>(w, QStringLiteral("tota"))->isChecked());
        QCOMPARE(headings(w, 0), QStringList({"Nominativo", "Via", "Località"}));
        // Shares of 50, 30 and 20 per cent of 14445 twips: 7222,5 and 4333,5 are cut to 7222 and
        // 4333, and the last column takes the remaining 2890 where its own share would be 2889.
        QCOMPARE(w->gridWidths(), (std::vector<int>{7222, 4333, 2890}));

        // Set directly and not typed, because a line edit ignores control characters that arrive
        // as key events. Each of the two characters of the line break becomes one blank in the
        // file, hence the two blanks expected below.
        c<QLineEdit>(w, "Text1", 0)->setText(QStringLiteral("Clienti\r\nper città"));
        type(w, QStringLiteral("Text1(1)"), QStringLiteral("Anno 2004"));
        type(w, QStringLiteral("Text3"), QStringLiteral("Clienti"));
        c<QCheckBox>(w, QStringLiteral("sepa"))->click();
        c<QComboBox>(w, QStringLiteral("Combo4"))->setCurrentIndex(0);
        w->checkcol();
        testing::clickButton(w, QStringLiteral("command2(1)"));
        QTRY_VERIFY(!find(QStringLiteral("zefxele")));
        // Renaming rewrites the record in place. The layout keeps number 001 and no second record
        // appears.
        QCOMPARE(drive.bytes(QStringLiteral("brv001p.tot")), indexRecord("Clienti", "001"));
        const auto lines = platform::TextFile::readLines(drive.data(QStringLiteral("brv001p.001")));
        // Eleven header lines and 40 slots of 10 lines each make 411, whatever number of columns
        // is in use.
        QCOMPARE(lines->size(), 411);
        // Unticking "sepa" turns the fifth line from "1" to "0", and the first entry of Combo4
        // turns the seventh from "19" to "0". Rows per card, totals and the spare lines are as
        // they were.
        QCOMPARE(lines->mid(0, 11), QStringList({"Clienti", "Clienti  per città", "Anno 2004", "2", "0", "1", "0",
                                                 "r8", "r9", "r10", "r11"}));
        QCOMPARE(lines->mid(11, 10),
                 QStringList({"2", " 50", "Nominativo", "Arial", "9", "0", "0", "0", "0", "0"}));
        QCOMPARE(listed(tabulato(list)), QStringList({QStringLiteral("001 ") + padded("Clienti")}));

        w = openEditor(list, Answer::No);
        QVERIFY(w);
        QCOMPARE(c<QLineEdit>(w, "Text1", 0)->text(), QStringLiteral("Clienti  per città"));
        QCOMPARE(c<QLineEdit>(w, "Text1", 1)->text(), QStringLiteral("Anno 2004"));
        QCOMPARE(c<QComboBox>(w, QStringLiteral("Combo4"))->currentText(), QStringLiteral("0,20"));
        QVERIFY(!c<QCheckBox>(w, QStringLiteral("sepa"))->isChecked());
        QVERIFY(c<QCheckBox>(w, QStringLiteral("righe"))->isChecked());
        QCOMPARE(headings(w, 1), QStringList({"Sotto 1", "Sotto 2", "Sotto 3"}));
    }

    // Damaged layouts open in a shape the editor can work on.
    void damagedLayouts()
    {
        testing::TestDrive drive;
        openArchive();
        // Columns in slots 2 and 4 only: closed up, each with its cell under it.
        ReportLayout gaps = threeColumns();
        // A slot is unused when its width is zero, empty or, further down, negative. The other
        // values of slots 1 and 3 are left in place and must not bring the column back.
        gaps.slot(1, ColumnWidth) = QStringLiteral("0");
        gaps.slot(3, ColumnWidth).clear();
        // Index 3 is slot 4 and index 23 is slot 24, the cell under it. Closing up has to move
        // both together, so that "Sotto 4" ends under Importo and "Sotto 1" and "Sotto 3"
        // disappear with their columns.
        gaps.Slots[3] = {"5", "40", "Importo", "Arial", "9", "0", "0", "1", "0", "2"};
        gaps.Slots[23] = {"0", "10", "Sotto 4", "Arial", "9", "0", "0", "0", "0", "0"};
        writeLayout(1, gaps);
        zefelen* list = openList();
        zefxele* w = openEditor(list, Answer::No);
        QVERIFY(w);
        QCOMPARE(w->ColumnCount(), 2);
        QCOMPARE(headings(w, 0), QStringList({"Via", "Importo"}));
        QCOMPARE(headings(w, 1), QStringList({"Sotto 2", "Sotto 4"}));
        w->close();

        // No column in use at all: the column of a new layout, the rest as the file has it.
        ReportLayout none = threeColumns();
        for (int s = 1; s <= 3; ++s)
            none.slot(s, ColumnWidth) = QStringLiteral("-1");
        writeLayout(1, none);
        w = openEditor(list, Answer::No);
        QVERIFY(w);
        QCOMPARE(w->ColumnCount(), 1);
        QCOMPARE(headings(w, 0), QStringList({"Prospetto non definito"}));
        // The layout still prints two rows per card, but the cell under the replacement column
        // starts empty and does not take over "Sotto 1".
        QCOMPARE(headings(w, 1), QStringList({""}));
        QCOMPARE(w->gridWidths(), std::vector<int>{14445});
        QCOMPARE(c<QLineEdit>(w, QStringLiteral("Text3"))->text(), QStringLiteral("Vendite"));
        w->checkcol();
        QCOMPARE(w->layout().slot(1, ColumnWidth), QStringLiteral(" 100"));
        QVERIFY(take().isEmpty());
    }

    // The editor still saves when the card list window has been closed, and refills nothing; another
    // archive becoming current closes it without writing.
    void withoutTheListWindow()
    {
        testing::TestDrive drive;
        openArchive();
        // A QPointer turns null when the window is destroyed, so the test can wait for that
        // without touching a dead pointer.
        QPointer<zefelen> list = openList();
        zefxele* w = openEditor(list);
        QVERIFY(w);
        testing::clickButton(list, QStringLiteral("indice"));
        QTRY_VERIFY(!list);
        testing::clickButton(w, QStringLiteral("command2(1)"));
        QTRY_VERIFY(!find(QStringLiteral("zefxele")));
        QVERIFY(take().isEmpty());
        QCOMPARE(drive.bytes(QStringLiteral("brv001p.tot")), indexRecord("Nuovo", "001"));

        list = openList();
        // The save above left layout 001 in the index, so this time "Prospetto" asks, and Yes is
        // needed to get a new layout.
        QPointer<zefxele> second = openEditor(list, Answer::Yes);
        QVERIFY(second);
        const QByteArray files = layoutFiles(drive);
        type(second, QStringLiteral("Text3"), QStringLiteral("Mai salvato"));
        testing::makeCurrent(2);
        // Closed windows are deleted later through a posted event. Delivering those events here
        // makes both pointers null at once, without running the event loop and its timers.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!second);
        QVERIFY(!list);
        QCOMPARE(layoutFiles(drive), files);
        QVERIFY(take().isEmpty());
    }

    // A layout laid out in the editor, two rows and totals included, printed by "Stampa" of the list.
    void savedLayoutPrints()
    {
        testing::TestDrive drive;
        openArchive();
        zefelen* list = openList();
        zefxele* w = openEditor(list);
        QVERIFY(w);
        type(w, QStringLiteral("Text1(0)"), QStringLiteral("Clienti"));
        type(w, QStringLiteral("Text3"), QStringLiteral("Clienti"));
        // Has to be ticked before the click in row 5 below: while the layout has one row per card,
        // that click would open the first-row cell again and overwrite "Nominativo".
        c<QCheckBox>(w, QStringLiteral("righe"))->click();
        c<QCheckBox>(w, QStringLiteral("tota"))->click();
        // Entry 4 is the spacing "1,00", which makes the rows 240 twips high.
        c<QComboBox>(w, QStringLiteral("Combo4"))->setCurrentIndex(4);
        // Column 1: Nome headed "Nominativo", with Indirizzo under it.
        clickCell(w, 0, 0);
        c<QComboBox>(w, QStringLiteral("Combo1"))->setCurrentIndex(1);
        type(w, QStringLiteral("Text2(1)"), QStringLiteral("Nominativo"));
        testing::clickButton(w, QStringLiteral("Command1(2)"));
        clickCell(w, 5, 0);
        c<QComboBox>(w, QStringLiteral("Combo1"))->setCurrentIndex(2);
        type(w, QStringLiteral("Text2(1)"), QStringLiteral("Indirizzo"));
        testing::clickButton(w, QStringLiteral("Command1(2)"));
        // Column 2: Importo with two decimals, summed.
        testing::clickButton(w, QStringLiteral("Command1(5)"));
        c<QRadioButton>(w, "Option3d1", 1)->click();
        c<QComboBox>(w, QStringLiteral("Combo2"))->setCurrentIndex(4);
        type(w, QStringLiteral("Text2(0)"), QStringLiteral("Importo"));
        // Entry 3 is the format with two decimals; entry 4 is the one with three.
        c<QComboBox>(w, "Combo3", 0)->setCurrentIndex(3);
        c<QCheckBox>(w, "Check1", 0)->click();
        testing::clickButton(w, QStringLiteral("Command1(8)"));
        QCOMPARE(headings(w, 1), QStringList({"Indirizzo", ""}));
        // The cell under the column of a new layout has no width until it is edited.
        QCOMPARE(w->layout().slot(21, ColumnWidth), QStringLiteral("10"));
        // Brings the widths up to date without waiting for a tick, so the layout is saved with
        // what the grid shows.
        w->checkcol();
        testing::clickButton(w, QStringLiteral("command2(1)"));
        QTRY_VERIFY(!find(QStringLiteral("zefxele")));
        QCOMPARE(tabulato(list)->currentText().left(3), QStringLiteral("001"));

        testing::clickButton(list, QStringLiteral("command3d2(2)"));  // "Tutti"
        platform::MessageScript::answer(Answer::Yes);
        testing::clickButton(list, QStringLiteral("stampante"));
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Iniziare la stampa?"));
        // The print job is recorded item by item with its coordinates, so the layout on paper can
        // be checked without a printer.
        const auto jobs = platform::PrintRecording::jobs();
        QCOMPARE(jobs.size(), 1);
        QVERIFY(jobs[0].ended);
        QCOMPARE(jobs[0].title, QStringLiteral("Clienti"));
        // Printed texts by their trimmed content, since cells may be filled with blanks. A text
        // printed twice keeps only its last place.
        QMap<QString, platform::PrintedItem> at;
        for (const platform::PrintedItem& i : jobs[0].items)
            if (i.kind == platform::PrintedItem::Text)
                at.insert(i.text.trimmed(), i);
        // The amounts must come out in one format whatever the card holds: "20,5" as "20,50" and
        // "1.000" as "1.000,00". The total is 10,50 + 20,50 + 1.000,00 = 1.031,00.
        for (const char* text : {"Nominativo", "Indirizzo", "Importo", "ROSSI", "Via Roma 1", "10,50", "BIANCHI",
                                 "20,50", "VERDI", "1.000,00", "Totali", "1.031,00"})
            QVERIFY2(at.contains(QString::fromUtf8(text)), text);
        // Rows of 240 twips (spacing "1,00"); each card's second row under its first, in its column.
        const double h = 240;
        QCOMPARE(at[QStringLiteral("Via Roma 1")].x1, at[QStringLiteral("ROSSI")].x1);
        // The second row of a card sits 50 twips closer than a full row: 240 - 50 = 190 below the
        // first.
        QCOMPARE(at[QStringLiteral("Via Roma 1")].y1, at[QStringLiteral("ROSSI")].y1 + h - 50);
        // A card takes two full rows all the same, so the next one starts 480 twips further down.
        QCOMPARE(at[QStringLiteral("BIANCHI")].y1, at[QStringLiteral("ROSSI")].y1 + 2 * h);
        QCOMPARE(at[QStringLiteral("20,50")].y1, at[QStringLiteral("BIANCHI")].y1);
        // The totals come where the next card would have been, 480 twips below VERDI, with the sum
        // on the same line as the word.
        QCOMPARE(at[QStringLiteral("Totali")].y1, at[QStringLiteral("VERDI")].y1 + 2 * h);
        QCOMPARE(at[QStringLiteral("1.031,00")].y1, at[QStringLiteral("Totali")].y1);
        QCOMPARE(at[QStringLiteral("Indirizzo")].x1, at[QStringLiteral("Nominativo")].x1);
        QVERIFY(at[QStringLiteral("Indirizzo")].y1 > at[QStringLiteral("Nominativo")].y1);
    }
};

// Supplies a main with a QApplication, which the windows need. The generated moc file is included
// after it because the test class is declared in this source and not in a header.
QTEST_MAIN(TestZefxele)
#include "tst_zefxele.moc"
