// The card picker "Selezione scheda", opened by the card window's "Lista" key: its filter, its grid, its two
// sorts and the hand-back of the chosen card to the card window.
#include <QFile>
#include <QPointer>
#include <QTableView>
#include <QTest>

#include "CardFixtures.h"
#include "cards/CardEditing.h"
#include "cards/CardPicker.h"
#include "cards/CardsWindows.h"
#include "cards/PickState.h"
#include "cards/zefsel.h"
#include "store/StoreWindows.h"

using namespace cardtest;
using platform::MessageScript::take;

namespace {

QTableView* grid(QWidget* picker) { return picker->findChild<QTableView*>(QStringLiteral("elenco")); }
// Reads the model, not the view, so it also returns the hidden column 3, which holds the record
// number.
QString cell(QWidget* picker, int row, int column)
{
    return grid(picker)->model()->index(row, column).data().toString();
}

// The card rows as "name/category/record", blanks around the name removed; blank rows as "-".
QStringList rows(QWidget* picker)
{
    QStringList out;
    const int n = grid(picker)->model()->rowCount();
    for (int r = 0; r < n; ++r) {
        const QString record = cell(picker, r, 3);
        out << (record.isEmpty() ? QStringLiteral("-")
                                 : cell(picker, r, 0).trimmed() + QLatin1Char('/') + cell(picker, r, 1) +
                                       QLatin1Char('/') + record);
    }
    // Only the blank rows at the end are dropped. One standing between or before the cards stays
    // as "-", so a filler row in the wrong place makes the comparison with the expected list fail.
    while (!out.isEmpty() && out.back() == QLatin1String("-"))
        out.removeLast();
    return out;
}

// The row is scrolled into view first because visualRect() gives viewport coordinates, and a row
// outside the visible part would put the click outside the widget. The click goes to the viewport,
// which is the widget that takes a table's mouse events.
void clickRow(QWidget* picker, int row)
{
    QTableView* g = grid(picker);
    const QModelIndex index = g->model()->index(row, 0);
    g->scrollTo(index);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(index).center());
}

// Looked up afresh at each call, so a result that is not null also tells that the picker is still
// open.
QWidget* pickerWindow() { return platform::WindowRegistry::find(QStringLiteral("zefsel")); }

// "Lista" in the card window with the text typed in its search box; the picker, once active.
QWidget* openPicker(zefnom* w, const QString& typed)
{
    // The search box is filled before the key is clicked, since the picker takes its first filter
    // from there. The list is built when the picker is activated, so the rows may be read only
    // after the wait. Null means that no picker came up or that it never became active.
    lineEdit(w, QStringLiteral("nome"))->setText(typed);
    click(w, QStringLiteral("b_lista"));
    QWidget* picker = pickerWindow();
    if (!picker || !QTest::qWaitForWindowActive(picker))
        return nullptr;
    return picker;
}

// The order here gives the record numbers: TECNOSTUDIO is record 1, tecnico Rossi record 5. The
// number beside each name is the category, counted from 0 in the lines of brv001.cat: 0 Fornitori,
// 1 Clienti, 2 Amici.
const QList<Card> Office = {
    {QStringLiteral("TECNOSTUDIO"), 0},    {QStringLiteral("Alfa"), 1},   {QStringLiteral("BIOTECNICA SRL"), 2},
    {QStringLiteral("Caffè Roma"), 1},     {QStringLiteral("tecnico Rossi"), 0},
};

}  // namespace

// Each test begins with its own TestDrive and archive, so record numbers start again from 1 and no
// card is carried over. Qt Test runs a slot once for each row that its namesake ending in _data
// supplies.
class TestCardPicker : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        store::registerWindows();
        cards::registerWindows();
    }

    void filterListsTheLiveCardsHoldingTheText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed");
        // The expected lists are in index order, by upper-cased name, not in record order:
        // "tecnico Rossi" comes before "TECNOSTUDIO" because TECNI precedes TECNO, although its
        // record is 5 and the other's is 1.
        QTest::newRow("empty: every live card")
            << "" << QStringList{"Alfa/Clienti/2", "BIOTECNICA SRL/Amici/3", "Caffè Roma/Clienti/4",
                                 "tecnico Rossi/Fornitori/5", "TECNOSTUDIO/Fornitori/1"};
        QTest::newRow("anywhere in the name, either case")
            << "tec" << QStringList{"BIOTECNICA SRL/Amici/3", "tecnico Rossi/Fornitori/5", "TECNOSTUDIO/Fornitori/1"};
        QTest::newRow("blanks around the text") << "  TEC  " << QStringList{"BIOTECNICA SRL/Amici/3",
                                                                            "tecnico Rossi/Fornitori/5",
                                                                            "TECNOSTUDIO/Fornitori/1"};
        QTest::newRow("accented letters upper-cased") << "FFÈ R" << QStringList{"Caffè Roma/Clienti/4"};
        QTest::newRow("nothing matches") << "xyz" << QStringList{};
    }
    void filterListsTheLiveCardsHoldingTheText()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        testing::TestDrive drive;
        openArchive();
        drive.write(QStringLiteral("brv001.cat"), "Fornitori\r\nClienti\r\nAmici\r\n");
        QList<Card> cards = Office;
        // This name holds "TEC" too, so it would turn up under that filter, and under the empty
        // one, if deleted cards were not left out.
        cards.append({QStringLiteral("TECNICA ELIMINATA"), 0});
        addCards(cards);
        // The five Office cards take records 1 to 5, so the card appended after them is record 6.
        const int deletedRecord = 6;
        auto card = platform::getRecord<CardRecord>(CardChannel, deletedRecord);
        QVERIFY(cards::DeleteCard(deletedRecord, cards::PositionOfRecord(deletedRecord, 6), card).ok);

        zefnom* w = openCardWindow();
        QVERIFY(w);
        QWidget* picker = openPicker(w, typed);
        QVERIFY(picker);
        QCOMPARE(picker->windowTitle(), QStringLiteral("Selezione scheda"));
        QCOMPARE(lineEdit(picker, QStringLiteral("selnome"))->text(), typed.trimmed());
        QCOMPARE(cards::PickState, cards::PickOpened);
        QCOMPARE(rows(picker), listed);
        // A short list is filled up with blank rows to 25; the heading names the two visible columns.
        QCOMPARE(grid(picker)->model()->rowCount(), 25);
        QCOMPARE(grid(picker)->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Scheda"));
        QCOMPARE(grid(picker)->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Categoria"));
        QVERIFY(grid(picker)->isColumnHidden(3));
        // The name as stored.
        if (!listed.isEmpty())
            QCOMPARE(cell(picker, 0, 0).size(), 60);
        // A blank row chooses nothing.
        clickRow(picker, 20);
        // Row 20 lies beyond the five cards that the longest case lists, so it is a blank row in
        // every case. The click must leave the picker open and bring up no message.
        QVERIFY(pickerWindow());
        QVERIFY(take().isEmpty());
    }

    // The match over the stored bytes, without the window.
    void filterMatchesUpperCasedBytes_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<int>>("records");
        // 56 letters and "Fine" fill the 60 places of a stored name exactly, so the match starts
        // at offset 56 and ends on the last byte. A search that stopped one place early would miss
        // it.
        QTest::newRow("at the last stored place") << "fine" << QList<int>{1};
        QTest::newRow("accented capital") << "CITTÀ" << QList<int>{2};
        // In Windows-1252 ÿ is byte FF and its capital Ÿ is 9F, so this pair does not follow the
        // fixed distance of 20 hex that separates è from È.
        QTest::newRow("y with diaeresis") << "Ÿv" << QList<int>{3};
        // Unicode's full upper-casing turns ß into "SS". Here the byte is kept as it is, so "SS"
        // must not find "Straße", while "ße" in the next row does.
        QTest::newRow("sharp s stays") << "SS" << QList<int>{};
        QTest::newRow("sharp s") << "ße" << QList<int>{4};
        // Blanks are trimmed only around the filter; one inside it has to match a blank in the
        // name.
        QTest::newRow("blank inside") << "à d" << QList<int>{2};
        QTest::newRow("longer than a name") << QString(61, QLatin1Char('X')) << QList<int>{};
        // Ω has no byte in Windows-1252. The filter must find nothing, not match some substitute
        // character.
        QTest::newRow("beyond Windows-1252") << "Ω" << QList<int>{};
    }
    void filterMatchesUpperCasedBytes()
    {
        QFETCH(QString, filter);
        QFETCH(QList<int>, records);
        testing::TestDrive drive;
        openArchive();
        addNames({QString(56, QLatin1Char('x')) + QStringLiteral("Fine"), QStringLiteral("Città di Castello"),
                  QStringLiteral("ÿvonne"), QStringLiteral("Straße")},
                 false);
        QList<int> found;
        for (const cards::PickerRow& row : cards::FillCardPicker(filter, 4))
            found << row.record;
        QCOMPARE(found, records);
    }

    void listIsRebuiltEachTimeThePickerIsActivated()
    {
        testing::TestDrive drive;
        openArchive();
        addCards(Office);
        zefnom* w = openCardWindow();
        QVERIFY(w);
        QWidget* picker = openPicker(w, QStringLiteral("alfa"));
        QVERIFY(picker);
        QCOMPARE(rows(picker).size(), 1);
        // The box now reads "alfa ROSSI", which no card holds. A rebuild on typing would leave no
        // row at all, so the one row still listed proves that none took place.
        QTest::keyClicks(lineEdit(picker, QStringLiteral("selnome")), QStringLiteral(" ROSSI"));
        QCOMPARE(rows(picker).size(), 1);  // typing alone rebuilds nothing
        lineEdit(picker, QStringLiteral("selnome"))->setText(QStringLiteral("rossi"));
        // The picker is already active, and activating it again would bring no activation event.
        // The card window has to take its place first.
        QVERIFY(activate(w));
        QVERIFY(activate(picker));
        // The category between the slashes is empty because this test writes no brv001.cat.
        QCOMPARE(rows(picker), QStringList{"tecnico Rossi//5"});
    }

    // The chosen card is shown, not the first card whose name begins with the chosen name; a name that
    // starts with blanks is handed back without them and its card is shown all the same.
    void choiceShowsTheChosenCard_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("position");
        // Blanks sort before letters, so this name stands first although it was added last. Rows
        // count from 0 and card positions from 1, hence position is row + 1 in all four cases.
        QTest::newRow("  DELTA") << 0 << "DELTA" << 1;
        QTest::newRow("ALFA") << 1 << "ALFA" << 2;
        QTest::newRow("ALFA SERVIZI") << 2 << "ALFA SERVIZI" << 3;
        QTest::newRow("BETA") << 3 << "BETA" << 4;
    }
    void choiceShowsTheChosenCard()
    {
        QFETCH(int, row);
        QFETCH(QString, shown);
        QFETCH(int, position);
        testing::TestDrive drive;
        openArchive();
        addNames({"BETA", "ALFA SERVIZI", "ALFA", "  DELTA"});
        zefnom* w = openCardWindow();
        QVERIFY(w);
        // The name search alone finds ALFA SERVIZI for "ALFA".
        lineEdit(w, QStringLiteral("nome"))->setText(QStringLiteral("ALFA"));
        click(w, QStringLiteral("b_cerca"));
        // This is what makes the ALFA row below telling: if only the name came back from the
        // picker, the card window would stop at ALFA SERVIZI, position 3, and not at ALFA,
        // position 2.
        QCOMPARE(lineEdit(w, QStringLiteral("Text2(0)"))->text(), QStringLiteral("ALFA SERVIZI"));

        QPointer<QWidget> picker = openPicker(w, QString());
        QVERIFY(picker);
        clickRow(picker, row);
        // The guarded pointer turns null once the picker has been destroyed, which happens some
        // time after the click, so the test has to keep the event loop running while it waits.
        QTRY_VERIFY(!picker);
        QTRY_COMPARE(lineEdit(w, QStringLiteral("Text2(0)"))->text().trimmed(), shown);
        QCOMPARE(w->findChild<QScrollBar*>(QStringLiteral("HScroll1"))->value(), position);
        // The card window clears these once it has taken the choice. When it is gone, the state
        // stays at PickOpened, as leavingAfterTheCardWindowClosedOnlyClosesThePicker shows.
        QCOMPARE(cards::PickState, 0);
        QCOMPARE(cards::PickRecord, 0);
        QVERIFY(lineEdit(w, QStringLiteral("nome"))->text().isEmpty());
        QVERIFY(take().isEmpty());
    }

    void changedCardIsLookedForByItsName()
    {
        testing::TestDrive drive;
        openArchive();
        addNames({"ALFA", "BETA", "GAMMA"});
        zefnom* w = openCardWindow();
        QVERIFY(w);
        QPointer<QWidget> picker = openPicker(w, QString());
        QVERIFY(picker);
        // BETA is deleted elsewhere while the picker lists it: its name is looked for and not found.
        auto card = platform::getRecord<CardRecord>(CardChannel, 2);
        // The deletion goes to the store directly and the picker is not activated again, so row 1
        // still shows BETA with its old record number.
        QVERIFY(cards::DeleteCard(2, 2, card).ok);
        clickRow(picker, 1);
        QTRY_VERIFY(!picker);
        // The message appears only after control is back in the card window, hence the wait. It
        // also guards the next line, as front() needs a list that is not empty.
        QTRY_COMPARE(platform::MessageScript::shown().size(), 1);
        QCOMPARE(take().front().text, QStringLiteral("Scheda non trovata"));
        QCOMPARE(lineEdit(w, QStringLiteral("Text2(0)"))->text(), QStringLiteral("ALFA"));
    }

    void sortsByNameAndByCategory()
    {
        testing::TestDrive drive;
        openArchive();
        drive.write(QStringLiteral("brv001.cat"), "Fornitori\r\nClienti\r\nAmici\r\n");
        addCards({{QStringLiteral("Zeta"), 1}, {QStringLiteral("alfa"), 2}, {QStringLiteral("Beta"), 0},
                  {QStringLiteral("10"), 1}, {QStringLiteral("9"), 0}, {QStringLiteral("Éva"), 2}});
        zefnom* w = openCardWindow();
        QVERIFY(w);
        QWidget* picker = openPicker(w, QString());
        QVERIFY(picker);
        // Index order: keys 10, 9, ALFA, BETA, ZETA, ÉVA.
        QCOMPARE(rows(picker), (QStringList{"10/Clienti/4", "9/Fornitori/5", "alfa/Amici/2", "Beta/Fornitori/3",
                                            "Zeta/Clienti/1", "Éva/Amici/6"}));
        // By value 9 comes before 10, whereas the index compares characters and puts "10" first,
        // since '1' is below '9'.
        click(picker, QStringLiteral("srx(0)"));
        // Numbers by value, texts by code point: capitals before small letters, accented letters last.
        QCOMPARE(rows(picker), (QStringList{"9/Fornitori/5", "10/Clienti/4", "Beta/Fornitori/3", "Zeta/Clienti/1",
                                            "alfa/Amici/2", "Éva/Amici/6"}));
        // Categories are ordered by their text, not by their number in brv001.cat: Amici comes
        // first although it is number 2 there.
        click(picker, QStringLiteral("srx(1)"));
        // Equal categories keep the order they had.
        QCOMPARE(rows(picker), (QStringList{"alfa/Amici/2", "Éva/Amici/6", "10/Clienti/4", "Zeta/Clienti/1",
                                            "9/Fornitori/5", "Beta/Fornitori/3"}));
        QCOMPARE(grid(picker)->model()->rowCount(), 25);  // the blank rows stay at the bottom
        // Row 1 is Éva only in the sorted order; in index order it was "9". The click must
        // therefore be resolved through the rows as they are shown.
        clickRow(picker, 1);
        QTRY_COMPARE(lineEdit(w, QStringLiteral("Text2(0)"))->text(), QStringLiteral("Éva"));
    }

    void everyMatchingCardIsListed()
    {
        testing::TestDrive drive;
        testing::makeDirectory({1, 2}, 3);
        // A full archive written straight into its files, the index in record order.
        QByteArray dat, srt;
        dat.reserve(MaxCards * int(sizeof(CardRecord)));
        // MaxCards is 32767, the largest value a 16-bit record number can hold. The counter is an
        // int because a 16-bit one would overflow on its last step.
        for (int r = 1; r <= MaxCards; ++r) {
            CardRecord c = CardRecord::blank();
            c.Field[0].set(QStringLiteral("Scheda %1").arg(r));
            // Record 32765 is the one deleted card. Its name would match the filter "a 3276" used
            // at the end, so its absence there can be seen.
            c.Deleted = r == 32765 ? 1 : 0;
            dat += raw(c);
            SortIndexRecord e;
            e.Key = cards::IndexKey(c.Field[0]);
            e.RecordNumber = std::int16_t(r);
            srt += raw(e);
        }
        ArchiveHeader h = ArchiveHeader::zero();
        h.CardCount = MaxCards;
        drive.write(Dat, dat);
        drive.write(Srt, srt);
        drive.write(Tot, raw(h));
        drive.write(Dte, QByteArray());
        QVERIFY(OpenArchiveList());

        // The picker is opened without a card window, so the list alone is under test.
        cards::OpenCardPicker(QString());
        QWidget* picker = pickerWindow();
        QVERIFY(picker && QTest::qWaitForWindowActive(picker));
        // 32767 cards less the deleted one give 32766 rows, with no blank ones since the list is
        // longer than 25. The last row is therefore MaxCards - 2, and it shows record 32767
        // because the index was written in record order.
        QCOMPARE(grid(picker)->model()->rowCount(), MaxCards - 1);
        QCOMPARE(cell(picker, MaxCards - 2, 3), QStringLiteral("32767"));
        click(picker, QStringLiteral("srx(0)"));
        QCOMPARE(grid(picker)->model()->rowCount(), MaxCards - 1);
        QCOMPARE(cell(picker, 0, 0).trimmed(), QStringLiteral("Scheda 1"));

        // The list is rebuilt by the call itself, with no activation needed. "a 3276" fits record
        // 3276 and records 32760 to 32767, nine names, of which the deleted 32765 drops out.
        static_cast<zefsel*>(picker)->setFilter(QStringLiteral("a 3276"));
        QCOMPARE(rows(picker), (QStringList{"Scheda 3276//3276", "Scheda 32760//32760", "Scheda 32761//32761",
                                            "Scheda 32762//32762", "Scheda 32763//32763", "Scheda 32764//32764",
                                            "Scheda 32766//32766", "Scheda 32767//32767"}));
    }

    void leavingAfterTheCardWindowClosedOnlyClosesThePicker_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::newRow("a choice") << true;
        QTest::newRow("Esci") << false;
    }
    void leavingAfterTheCardWindowClosedOnlyClosesThePicker()
    {
        QFETCH(bool, choose);
        testing::TestDrive drive;
        openArchive();
        addNames({"ALFA", "BETA"});
        QPointer<zefnom> w = openCardWindow();
        QVERIFY(w);
        QPointer<QWidget> picker = openPicker(w, QString());
        QVERIFY(picker);
        // The card window closes while the picker stays open, so whatever is done in the picker
        // afterwards has no window to return to.
        click(w, QStringLiteral("b_fine"));
        QTRY_VERIFY(!w);
        QVERIFY(activate(picker));
        if (choose)
            clickRow(picker, 1);
        else
            click(picker, QStringLiteral("indice"));
        QTRY_VERIFY(!picker);
        QCOMPARE(cards::PickState, cards::PickOpened);  // nobody to hand anything to
        QCOMPARE(cards::PickRecord, 0);
        QVERIFY(take().isEmpty());
        // The card window opened again shows its first card.
        w = openCardWindow();
        QVERIFY(w);
        // Opening the card window resets the PickOpened left behind above, so it is not taken for
        // a choice still to be handed over.
        QCOMPARE(cards::PickState, 0);
        QCOMPARE(lineEdit(w, QStringLiteral("Text2(0)"))->text(), QStringLiteral("ALFA"));
    }

    void esciEmptiesTheSearchBox()
    {
        testing::TestDrive drive;
        openArchive();
        addNames({"ALFA", "BETA"});
        zefnom* w = openCardWindow();
        QVERIFY(w);
        QPointer<QWidget> picker = openPicker(w, QStringLiteral("BE"));
        QVERIFY(picker);
        QCOMPARE(picker->findChild<QWidget*>(QStringLiteral("xx_versione"))->property("text").toString(),
                 QStringLiteral("Ver. 12.2.1"));
        click(picker, QStringLiteral("indice"));
        QTRY_VERIFY(!picker);
        // The state is looked at only when the card window is active again, because it is that
        // window which resets it.
        QTRY_VERIFY(w->isActiveWindow());
        QCOMPARE(cards::PickState, 0);
        QVERIFY(lineEdit(w, QStringLiteral("nome"))->text().isEmpty());
        // The filter "BE" listed BETA alone, yet leaving with Esci chooses nothing: the card
        // window stays on ALFA.
        QCOMPARE(lineEdit(w, QStringLiteral("Text2(0)"))->text(), QStringLiteral("ALFA"));
        QVERIFY(take().isEmpty());
    }

    void anotherArchiveClosesThePicker()
    {
        testing::TestDrive drive;
        openArchive();
        addNames({"ALFA"});
        zefnom* w = openCardWindow();
        QVERIFY(w);
        QPointer<QWidget> picker = openPicker(w, QString());
        QVERIFY(picker);
        // The picker's rows carry record numbers of the archive it was opened on, which would mean
        // other cards in archive 2. It must close by itself, without a click.
        testing::makeCurrent(2);
        QTRY_VERIFY(!picker);
    }
};

QTEST_MAIN(TestCardPicker)
#include "tst_zefsel.moc"
