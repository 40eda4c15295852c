// The fill of the selection grid over an archive written through the record channels: bounds, categories,
// prefixes, damaged index entries; the sort of the rows; the grid model's rows and signals.
#include <QSignalSpy>
#include <QTest>

#include "SelectionFixtures.h"
#include "platform/RecordChannels.h"
#include "selection/SelectionFill.h"
#include "selection/SelectionModel.h"
#include "support/TestSupport.h"

using namespace selection;
using testing::Card;

namespace {

// Records 1 to 20; the index lists them in record order, then entries naming record 99 (past the card
// file), 0 and -3, and the header counts two positions more than the index holds.
QList<Card> fillCards()
{
    // Element 0 of this list is card field 2. The blanks before Milano are deliberate: they are
    // stored with the field, and the "2=mil" case must still match it.
    QStringList rossi = {QStringLiteral("Via Roma 1"), QStringLiteral("  Milano")};
    // Padding to 14 elements makes the next one element 14, which writeCards puts in Field[0] of
    // the extra record instead of the card record.
    while (rossi.size() < 14)
        rossi << QString();
    rossi << QStringLiteral("K01");  // field 16
    // A card's place in this list is its record number, and the expected strings and record checks
    // below rely on it, so new cards belong at the end. Adding one also means changing the 20 in
    // writeFillArchive and the position count in fill.
    return {
        {QStringLiteral("Rossi Mario"), 0, false, rossi},                                            // 1
        {QStringLiteral("bianchi anna"), 1, false, {QStringLiteral("Viale Po"), QStringLiteral("Torino")}},  // 2
        {QStringLiteral("CARLO"), 2, false, {QStringLiteral("Via Roma 5"), QStringLiteral("Roma")}},  // 3
        {QStringLiteral("C"), 0},                                                                    // 4
        {QString(), 0},                                                                              // 5 blank
        {QStringLiteral("ÿVerdi"), 0, true},                                                         // 6 deleted
        {QStringLiteral("Verdi"), 0, true},                                                          // 7 deleted
        {QStringLiteral("ßeta"), 3},                                                                 // 8
        {QStringLiteral("÷x"), 3},                                                                   // 9
        {QStringLiteral("ÿx"), 3},                                                                   // 10
        {QStringLiteral("€uro"), 3},                                                                 // 11
        {QStringLiteral("Œdipo"), 3},                                                                // 12
        {QStringLiteral("Šaro"), 3},                                                                 // 13
        {QStringLiteral("“Virgolette”"), 3},                                                         // 14
        {QStringLiteral("Þ"), 3},                                                                    // 15
        {QStringLiteral("þ"), 3},                                                                    // 16
        {QStringLiteral("Þor"), 3},                                                                  // 17
        {QStringLiteral("Zeta"), 150},                                                               // 18
        {QStringLiteral("Alfa"), -1},                                                                // 19
        {QStringLiteral("  Bruno"), 98},                                                             // 20
    };
}

// Writes 23 index entries, 20 that name cards and three that name none, with a header count of 25.
// Positions 24 and 25 therefore have no index record, and the fill has to pass over them as well.
void writeFillArchive()
{
    testing::openSelectionArchive();
    QList<int> order;
    for (int r = 1; r <= 20; ++r)
        order << r;
    // These three stand at positions 21 to 23, after the real cards, so a fill over all positions
    // meets them last.
    order << 99 << 0 << -3;
    testing::writeCards(fillCards(), order, int(order.size()) + 2);
}

// The stored names come back padded to 60 characters, and record 20 also has leading blanks.
// Trimming lets the expected lists be written as plain text; the exact stored form is checked in
// rows().
QStringList names(const SelectionRows& rows)
{
    QStringList out;
    for (const SelectionGridRow& r : rows)
        out << r.name.trimmed();
    return out;
}

// Asks for the same 25 positions that writeFillArchive puts in the header, so every fill through
// this helper also covers the damaged entries and the two positions past the end of the index.
SelectionRows fill(const SelectionFilter& f, const FillOptions& o = {})
{
    return FillSelection(23 + 2, f, o, store::LoadCategoryList(QStringLiteral("001")));
}

// Records 1, 2, 3, 4, 15, 16, 18, 19 and 20, in index order. With no bounds given, the blank name
// and the deleted cards are left out, and so are names that sort after Þ: "Þ" and "þ" are listed
// but "Þor" is not, because a longer name sorts after its own beginning.
const QString Default = QStringLiteral("Rossi Mario,bianchi anna,CARLO,C,Þ,þ,Zeta,Alfa,Bruno");

}  // namespace

// Qt Test runs each private slot as a test of its own, and filters_data and sort_data supply the
// rows for filters and sort. The tests that need an archive write a fresh one, so none relies on
// what another left behind.
class TestSelectionFill : public QObject {
    Q_OBJECT
private slots:
    void filters_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("category");
        // The number before the sign is the index into SelectionFilter::prefixes, and index i
        // tests card field i + 1: "1=via r" looks at field 2, the first element of Card::fields.
        QTest::addColumn<QStringList>("boxes");  // "i=text": Text1(i)
        QTest::addColumn<QString>("listed");
        QTest::newRow("defaults") << "" << "" << 0 << QStringList() << Default;
        QTest::newRow("blank bounds") << "   " << "  " << 0 << QStringList() << Default;
        // Only Alfa falls below the bound. Bruno stays although it is stored with two leading
        // blanks, so the comparison has to ignore them; the next row expects the same list for the
        // capital letter.
        QTest::newRow("from lower case") << "b" << "" << 0 << QStringList()
                                         << "Rossi Mario,bianchi anna,CARLO,C,Þ,þ,Zeta,Bruno";
        QTest::newRow("from upper case") << "B" << "" << 0 << QStringList()
                                         << "Rossi Mario,bianchi anna,CARLO,C,Þ,þ,Zeta,Bruno";
        // The upper bound is inclusive but is compared with the whole name: "C" equals the bound
        // and is listed, while "CARLO" is longer, sorts after it and is left out.
        QTest::newRow("to, whole name") << "" << "C" << 0 << QStringList() << "bianchi anna,C,Alfa,Bruno";
        QTest::newRow("to, lower case") << "" << "c" << 0 << QStringList() << "bianchi anna,C,Alfa,Bruno";
        // A bound is not a prefix. "CARLO" sorts after "CARL", so typing the start of a name as
        // the upper bound does not bring that name in.
        QTest::newRow("to, prefix of names") << "" << "carl" << 0 << QStringList() << "bianchi anna,C,Alfa,Bruno";
        // Together with the next row this shows that the whole text counts, inner blank included:
        // "rossi mario" admits Rossi Mario, while "rossi" alone stops just before it.
        QTest::newRow("to, a whole name with a blank inside") << "" << "rossi mario" << 0 << QStringList()
                                                         << "Rossi Mario,bianchi anna,CARLO,C,Alfa,Bruno";
        QTest::newRow("to, the first word of a name") << "" << "rossi" << 0 << QStringList()
                                                  << "bianchi anna,CARLO,C,Alfa,Bruno";
        // The blanks around the lower bound are dropped. "C" is listed because it lies between "B"
        // and "CARLO", and CARLO itself is listed because the bound is inclusive.
        QTest::newRow("range") << " b " << "carlo" << 0 << QStringList() << "bianchi anna,CARLO,C,Bruno";
        // The expected list fits an order by upper-case Unicode value, where ÿ becomes Ÿ (U+0178).
        // Œ (U+0152) and Š (U+0160) lie below it and are listed; € (U+20AC) and the opening quote
        // “ (U+201C) lie above it. "ÿx" is left out because it is longer than the bound.
        QTest::newRow("to above Þ") << "" << "ÿ" << 0 << QStringList()
                                    << "Rossi Mario,bianchi anna,CARLO,C,ßeta,÷x,Œdipo,Šaro,Þ,þ,Þor,Zeta,Alfa,Bruno";
        // Case is ignored, but the inner blank counts: "Via Roma 1" and "Via Roma 5" begin with
        // "via r", while "Viale Po" differs at its fourth character.
        QTest::newRow("prefix") << "" << "" << 0 << QStringList{"1=via r"} << "Rossi Mario,CARLO";
        QTest::newRow("field with leading blanks") << "" << "" << 0 << QStringList{"2=mil"} << "Rossi Mario";
        QTest::newRow("box with blanks around") << "" << "" << 0 << QStringList{"2=  MiL  "} << "Rossi Mario";
        // A box holding only blanks counts as empty. Taken literally it would be a prefix that few
        // fields could match.
        QTest::newRow("blanks only") << "" << "" << 0 << QStringList{"1=   "} << Default;
        QTest::newRow("longer than the field") << "" << "" << 0 << QStringList{"2=Torino e provincia"} << "";
        // The boxes are combined with "and". Rossi Mario passes the first but lives in Milano, and
        // only CARLO passes both.
        QTest::newRow("two boxes") << "" << "" << 0 << QStringList{"1=via", "2=roma"} << "CARLO";
        // Index 15 is card field 16, the first one kept in the extra record, so this row makes the
        // fill read that record too.
        QTest::newRow("field 16") << "" << "" << 0 << QStringList{"15=k0"} << "Rossi Mario";
        // categoryIndex is one more than the category, because 0 means no category filter. Index 1
        // thus selects category 0, and the blank and deleted cards of that category still stay
        // out.
        QTest::newRow("category 0") << "" << "" << 1 << QStringList() << "Rossi Mario,C";
        QTest::newRow("category 1") << "" << "" << 2 << QStringList() << "bianchi anna";
        QTest::newRow("category 98") << "" << "" << 99 << QStringList() << "Bruno";
        // Both conditions must hold: "C" is in category 0 but sorts below "D", which leaves Rossi
        // Mario alone.
        QTest::newRow("category and range") << "d" << "" << 1 << QStringList() << "Rossi Mario";
    }
    void filters()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, category);
        QFETCH(QStringList, boxes);
        QFETCH(QString, listed);
        testing::TestDrive drive;
        writeFillArchive();
        SelectionFilter f;
        f.from = from;
        f.to = to;
        f.categoryIndex = category;
        // "15=k0" is split into index 15 and text "k0". Only the text up to a second equals sign
        // would be taken, so a box text in the table cannot contain one.
        for (const QString& b : boxes)
            f.prefixes[size_t(b.section(QLatin1Char('='), 0, 0).toInt())] = b.section(QLatin1Char('='), 1);
        QCOMPARE(names(fill(f)).join(QLatin1Char(',')), listed);
    }

    // Each listed card with its own values: the name as stored, its category (none outside 0 to 98), "SI"
    // and its record number; the entries naming no card of the file list nothing.
    void rows()
    {
        testing::TestDrive drive;
        writeFillArchive();
        const auto rows = fill({});
        QCOMPARE(rows.size(), size_t(9));
        QCOMPARE(rows[0].name, QStringLiteral("Rossi Mario").leftJustified(60));
        QCOMPARE(rows[0].column1, QStringLiteral("Categoria 0"));
        QCOMPARE(rows[0].mark, QStringLiteral("SI"));
        QCOMPARE(rows[0].record, 1);
        QCOMPARE(rows[1].column1, QStringLiteral("Categoria 1"));
        // Row 6 is the seventh card of the default list, Zeta, whose record number 18 shows that
        // rows carry the card's record and not its place in the grid.
        QCOMPARE(rows[6].record, 18);
        QCOMPARE(rows[6].column1, QString());  // category 150
        QCOMPARE(rows[7].column1, QString());  // category -1
        // Unlike names(), this compares the untrimmed text: the leading blanks survive in the row
        // although the bounds ignore them.
        QCOMPARE(rows[8].name, QStringLiteral("  Bruno").leftJustified(60));
        QCOMPARE(rows[8].column1, QStringLiteral("Categoria 98"));
        QCOMPARE(rows[8].record, 20);
    }

    // The rows follow the index whatever order it names the records in, with the extra record of each card
    // its own; an index that names a card twice lists it twice.
    void rowsFollowTheIndex()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        // Record 1 stands at positions 3 and 6, and the header count follows the six entries. The
        // order neither rises nor falls steadily, so reading the cards in file order would show up
        // as a wrong list.
        testing::writeCards(fillCards(), {20, 3, 1, 18, 2, 1});
        FillOptions email;
        email.column1 = Column1::Email;
        // The default options take column 1 from the category list and the second set takes it
        // from the extra record, so the row order is checked both with and without those reads.
        for (const FillOptions& options : {FillOptions{}, email}) {
            const auto rows = FillSelection(6, {}, options, store::LoadCategoryList(QStringLiteral("001")));
            QCOMPARE(names(rows).join(QLatin1Char(',')),
                     QStringLiteral("Bruno,CARLO,Rossi Mario,Zeta,bianchi anna,Rossi Mario"));
            QList<int> records;
            for (const SelectionGridRow& r : rows)
                records << r.record;
            QCOMPARE(records, (QList<int>{20, 3, 1, 18, 2, 1}));
        }
        SelectionFilter f;
        f.prefixes[15] = QStringLiteral("k0");  // field 16 of card 1 only
        // Card 1 is the only one with field 16 filled, and it comes back once for each of its two
        // index entries. No category names are passed, since only the card names are compared.
        QCOMPARE(names(FillSelection(6, f, {}, {})).join(QLatin1Char(',')),
                 QStringLiteral("Rossi Mario,Rossi Mario"));
    }

    // Extra records are read only when a box or a column needs them; a card whose needed extra record
    // cannot be read is not listed.
    void extraRecords()
    {
        testing::TestDrive drive;
        writeFillArchive();
        // The channel is closed only after the archive has been written, so the cards and the
        // index stay readable and just the extra records are out of reach.
        platform::RecordChannels::close(store::CardExtraChannel);
        QCOMPARE(names(fill({})).join(QLatin1Char(',')), Default);
        SelectionFilter f;
        // Rossi Mario has "K01" in this field and would match if the extra record could be read,
        // so an empty result can only come from the failed read.
        f.prefixes[15] = QStringLiteral("K");
        QVERIFY(fill(f).empty());
    }

    // An index that cannot be read lists nothing; a card whose record cannot be read is skipped.
    void unreadable()
    {
        testing::TestDrive drive;
        writeFillArchive();
        // The index is still open here, so the fill finds entries but cannot read a card for any
        // of them. The index itself is closed in the next step.
        platform::RecordChannels::close(store::CardChannel);
        QVERIFY(fill({}).empty());
        platform::RecordChannels::close(store::SortIndexChannel);
        QVERIFY(FillSelection(20, {}, {}, {}).empty());
        // A negative number of positions must also end in an empty result.
        QVERIFY(FillSelection(-5, {}, {}, {}).empty());
    }

    // The e-mail window's rows: column 1 the address, the mark from the send flag, the flag filter.
    void sendFlag()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        // The five flags separate the two rules checked below, the mark and the filter: '1' is the
        // usual set flag, '0' and a blank are unset, and '2' and 'x' are values where the rules
        // could differ.
        testing::writeCards({{QStringLiteral("Uno"), 0, false, {}, QStringLiteral("uno@posta.it"), '1'},
                             {QStringLiteral("Due"), 0, false, {}, QString(), '0'},
                             {QStringLiteral("Tre"), 0, false, {}, QString(), ' '},
                             {QStringLiteral("Quattro"), 0, false, {}, QString(), '2'},
                             {QStringLiteral("Cinque"), 0, false, {}, QString(), 'x'}});
        FillOptions o;
        o.column1 = Column1::Email;
        o.markFromSendFlag = true;
        auto rows = FillSelection(5, {}, o, {});
        QStringList marks;
        for (const auto& r : rows)
            marks << r.mark;
        // Only the exact character '1' gives "SI". Any other flag in the table, '2' included,
        // gives "NO".
        QCOMPARE(marks, QStringList({"SI", "NO", "NO", "NO", "NO"}));
        QCOMPARE(rows[0].column1, QStringLiteral("uno@posta.it").leftJustified(60));
        SelectionFilter f;
        f.onlySendFlagged = true;
        // The filter is wider than the mark: it keeps Quattro, whose flag '2' is a digit other
        // than zero, although its mark reads "NO". Blank, '0' and 'x' are dropped.
        QCOMPARE(names(FillSelection(5, f, o, {})), QStringList({"Uno", "Quattro"}));
    }

    void sort_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("cells");  // column 0|column 1|mark
        QTest::addColumn<QString>("sorted");     // records in the new order
        QTest::newRow("names, marks move along")
            << 0 << QStringList{"ROSSI|a|SI", "BIANCHI|b|NO", "VERDI|c|SI"} << "2 1 3";
        // By value the numbers run -1, 2.5, 9, 10, which are records 5, 4, 3 and 1; blanks around
        // a number do not matter. "1e1x" is not a number as a whole, so it sorts among the texts,
        // before "abc".
        QTest::newRow("numbers as numbers, before texts")
            << 0 << QStringList{"10|", "abc|", "9|", "2.5|", " -1 |", "1e1x|"} << "5 4 3 1 6 2";
        // The sort ignores case and must be stable: the two Bianchi rows keep their order 2, 4 and
        // the three Rossi rows keep 1, 3, 5. An unstable sort could shuffle them.
        QTest::newRow("equal keys keep their order")
            << 0 << QStringList{"rossi|", "Bianchi|", "ROSSI|", "bianchi|", "Rossi|"} << "2 4 1 3 5";
        // B and D have no category and come first in their old order, then Milano and Roma, which
        // gives records 2, 4, 3, 1.
        QTest::newRow("by category, blank first")
            << 1 << QStringList{"A|Roma", "B|", "C|Milano", "D|"} << "2 4 3 1";
        // Sorting on column 2, the marks, must leave the rows as they are, even though the names
        // here are out of order.
        QTest::newRow("blank button sorts nothing") << 2 << QStringList{"B|", "A|"} << "1 2";
    }
    void sort()
    {
        QFETCH(int, column);
        QFETCH(QStringList, cells);
        QFETCH(QString, sorted);
        std::vector<SelectionGridRow> rows;
        // The record is set to the row's starting place, counted from 1, so that the records after
        // the sort spell out the new order. A missing third part simply leaves the mark empty.
        for (int i = 0; i < cells.size(); ++i)
            rows.push_back({cells[i].section(QLatin1Char('|'), 0, 0), cells[i].section(QLatin1Char('|'), 1, 1),
                            cells[i].section(QLatin1Char('|'), 2, 2), i + 1});
        SortSelectionRows(rows, column);
        QStringList order;
        for (const auto& r : rows)
            order << QString::number(r.record);
        QCOMPARE(order.join(QLatin1Char(' ')), sorted);
        // Only the first data row has three cells and sorts by column 0. There BIANCHI moves to
        // the top and must bring its own column 1 and mark along.
        if (column == 0 && cells.size() == 3) {
            QCOMPARE(rows[0].mark, QStringLiteral("NO"));
            QCOMPARE(rows[0].column1, QStringLiteral("b"));
        }
    }

    // Filler rows up to 26 grid rows; one reset per refill; one dataChanged for all marks; the sort clears
    // what the filler rows held.
    void model()
    {
        SelectionModel m;
        QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);
        // Names count down while records count up: for n = 3 they are "Nome 3", "Nome 2", "Nome 1"
        // with records 1, 2, 3. A sort by name therefore has to reverse the rows.
        auto rowsOf = [](int n) {
            std::vector<SelectionGridRow> rows;
            for (int i = 0; i < n; ++i)
                rows.push_back({QStringLiteral("Nome %1").arg(n - i), QString(), QStringLiteral("SI"), i + 1});
            return rows;
        };
        m.setRows(SelectionRows(rowsOf(3)));
        // rowCount includes the filler rows that bring a short list up to 25, while listed counts
        // the real ones. With 30 rows, further down, no filler is added.
        QCOMPARE(m.rowCount(), 25);
        QCOMPARE(m.listed(), 3);
        QCOMPARE(m.data(m.index(0, 4)).toString(), QStringLiteral("1"));
        QCOMPARE(m.data(m.index(3, 2)).toString(), QString());
        m.setRows(SelectionRows(rowsOf(0)));
        QCOMPARE(m.rowCount(), 25);
        m.setRows(SelectionRows(rowsOf(30)));
        QCOMPARE(m.rowCount(), 30);
        // Each of the three setRows calls gives one reset, the one with an empty list included,
        // and none reports its change through dataChanged.
        QCOMPARE(resets.count(), 3);
        QCOMPARE(changes.count(), 0);

        m.setRows(SelectionRows(rowsOf(3)));
        m.setAllMarks(QStringLiteral("NO"));
        QCOMPARE(changes.count(), 1);
        m.setMark(10, QStringLiteral("1"));  // a filler row may hold a count
        // Only the three listed rows take part in the sort. Filler row 10 loses the mark it was
        // just given, and the row count stays at 25.
        m.sortListed(0);
        QCOMPARE(m.data(m.index(0, 0)).toString(), QStringLiteral("Nome 1"));
        QCOMPARE(m.data(m.index(0, 2)).toString(), QStringLiteral("NO"));
        QCOMPARE(m.data(m.index(10, 2)).toString(), QString());
        QCOMPARE(m.rowCount(), 25);
        m.setRows({});
        // The spy still holds the signals of the earlier mark changes; without this the zero
        // expected below could not be met.
        changes.clear();
        m.setAllMarks(QStringLiteral("SI"));
        // With no listed rows there is nothing to mark, so no signal is sent although 25 filler
        // rows are showing.
        QCOMPARE(changes.count(), 0);
    }

    // The grid sorts the rows of a fill, whose names and addresses stay stored bytes, exactly as the rows
    // given whole: by name and by column 1, category names and e-mail addresses alike.
    void modelSortsFilledRows()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        QList<Card> cards = fillCards();
        // The list mixes blanks, numbers, accented letters and a euro sign, and the nine addresses
        // repeat over the twenty cards, so the sort meets ties. "9.5" and "10" change places
        // depending on whether they are compared as numbers or as text.
        const QStringList emails = {"zeta@x.it", "", "Àlfa@x.it", "10", "b@x.it", "", "", "€@x.it", "9.5"};
        for (int i = 0; i < cards.size(); ++i)
            cards[i].email = emails.value(i % emails.size());
        // Fifteen entries, with card 1 twice. The blank and deleted cards are not named, nor are
        // the three whose names sort above ÿ (10, 11 and 14), so with the bound set below every
        // entry gives a row.
        testing::writeCards(cards, {20, 3, 1, 18, 2, 1, 8, 9, 12, 13, 15, 16, 17, 19, 4});
        SelectionFilter f;
        f.to = QStringLiteral("ÿ");  // names beyond Þ too
        FillOptions email;
        email.column1 = Column1::Email;
        for (const FillOptions& options : {FillOptions{}, email})
            for (int column : {0, 1}) {
                const SelectionRows filled = FillSelection(15, f, options, store::LoadCategoryList("001"));
                std::vector<SelectionGridRow> whole;
                // Copies each row out as a plain SelectionGridRow, giving the second sort below
                // the same data in whole form. It is done before either sort, so both start from
                // index order.
                for (const SelectionGridRow& r : filled)
                    whole.push_back(r);
                QCOMPARE(whole.size(), size_t(15));
                for (const SelectionGridRow& r : whole) {
                    const Card& card = cards[r.record - 1];
                    QCOMPARE(r.name.trimmed(), card.name.trimmed());
                    // Cards 18 and 19 have categories 150 and -1, outside the list, and must show
                    // an empty column 1.
                    const bool named = card.category >= 0 && card.category <= 98;
                    QCOMPARE(r.column1.trimmed(), options.column1 == Column1::Email ? card.email
                                                  : named ? QStringLiteral("Categoria %1").arg(card.category)
                                                          : QString());
                }
                // SortSelectionRows, whose order sort() checks against fixed results, serves as
                // the reference here; the model then has to reach the same order from the filled
                // rows.
                SortSelectionRows(whole, column);
                SelectionModel m;
                m.setRows(filled);
                m.sortListed(column);
                for (int i = 0; i < 15; ++i) {
                    QCOMPARE(m.data(m.index(i, 0)).toString(), whole[size_t(i)].name);
                    QCOMPARE(m.data(m.index(i, 1)).toString(), whole[size_t(i)].column1);
                    // The record settles what the texts cannot: several listed cards have no
                    // address, so a different order among equal keys might go unseen in column 1
                    // alone.
                    QCOMPARE(m.record(i), whole[size_t(i)].record);
                }
            }
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it.
QTEST_MAIN(TestSelectionFill)
#include "tst_selectionfill.moc"
