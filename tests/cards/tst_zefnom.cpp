// The card window, driven through its controls, with the bytes of the card, extra, index and header files
// checked after every command.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstring>

#include "../store/StoreFixtures.h"
#include "CardFixtures.h"
#include "cards/CardEditing.h"
#include "cards/CardsWindows.h"
#include "cards/PickState.h"
#include "cards/SortIndex.h"
#include "cards/zefnom.h"
#include "platform/AccessKeys.h"
#include "platform/Busy.h"
#include "platform/Controls.h"
#include "platform/Form.h"
#include "platform/WindowRegistry.h"
#include "store/StoreWindows.h"
#include "support/CardAppend.h"
#include "support/TestSupport.h"
#include "support/WindowFixtures.h"

using namespace store;
using platform::Answer;
using platform::RecordChannels;
using platform::arrayName;
using platform::MessageScript::take;
using cardtest::Dat;
using cardtest::Dte;
using cardtest::raw;
using cardtest::Srt;
using cardtest::stored;
using cardtest::Tot;

namespace {

// One row of a definition table. `field` is the archive's field number counted from 1, so field 1
// is shown in box 0 and field 16 in box 15. The label is UTF-8, because openArchive decodes it
// with fromUtf8 ("Città").
struct Def {
    int field;
    const char* label;
    int length;
};

}  // namespace
// The macro specialises a Qt template and so has to stand at global scope, which is why the
// unnamed namespace closes before it and opens again after it. Without it QList<Def> could not be
// a column of a test table.
Q_DECLARE_METATYPE(Def)
namespace {

// Fields 4 to 15 are left undefined on purpose: boxes 0, 1, 2 and 15 are then the ones shown, and
// a step from box 2 has to jump to box 15. Field 16 is also the first one stored in the extra
// file, so tests with these fields reach both card files.
const QList<Def> StandardFields = {{1, "Nome", 30}, {2, "Indirizzo", 40}, {3, "Città", 20}, {16, "Codice", 10}};

// Archive 001 current (002 beside it), with the field definitions given; the extension record keeps the
// marker 99 unless told.
void openArchive(const QList<Def>& defs = StandardFields, bool extMarker = true)
{
    // The definitions are changed in the stored records before a window is opened. A test that
    // needs other fields passes them here and does not change them later.
    testing::makeDirectory({1, 2}, 3);
    QVERIFY(OpenArchiveList());
    auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, 1);
    auto ext = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, 1);
    for (const Def& d : defs) {
        // The definitions are split over two records: field 15 is def.Field[14], field 16 is
        // ext.Field[0] and field 20 is ext.Field[4]. A number outside 1 to 20 has no place in
        // either.
        FieldDefinition& f = d.field <= 15 ? def.Field[d.field - 1] : ext.Field[d.field - 16];
        f.Label.set(QString::fromUtf8(d.label));
        f.Type = 1;
        f.Length = std::int16_t(d.length);
    }
    // With the marker at 0 the extension record counts as not initialised, and the window must
    // leave out fields 16 to 20 even though their definitions are filled in here.
    if (!extMarker)
        ext.Marker = 0;
    platform::putRecord(DirectoryChannel, 1, def);
    platform::putRecord(DirectoryExtChannel, 1, ext);
}

// Used both to store a card and to build the bytes expected later, so a test can compare whole
// records. The address depends on the name: "Rossi" gives "Via Rossi", whose 9 characters one test
// needs to exceed a field of 5.
CardRecord cardNamed(const QString& name)
{
    CardRecord c = CardRecord::blank();
    c.Field[0].set(name);
    c.Field[1].set(QStringLiteral("Via ") + name);
    c.Category = 1;
    return c;
}

CardExtraRecord extraFor(const QString& name)
{
    CardExtraRecord e = CardExtraRecord::blank(CardExtraRecord::Written);
    e.Field[0].set(QStringLiteral("K") + name.left(3));
    e.Email.set(name.toLower() + QStringLiteral("@posta.it"));
    e.SendByMail.set(u"0");
    e.Photo[0].set(QStringLiteral("C:\\foto\\") + name + QStringLiteral(".jpg"));
    return e;
}

// Appends the cards in the order given; the index is then sorted unless told.
void addCards(const QStringList& names, bool sorted = true)
{
    // Record numbers follow the order of the list, while index positions follow the sorted keys.
    // "Alfa", "Beta", "Gamma", "Delta" become records 1 to 4, but Gamma (record 3) ends at
    // position 4. Tests must not mix the two numbers.
    for (const QString& n : names)
        QVERIFY(testing::AppendCard(cardNamed(n), extraFor(n)));
    // Sorting also leaves NeedsSort at 0, so a later change of the header file shows that a
    // command set it. With `sorted` false the index keeps the order of appending and the flag
    // stays 1.
    if (sorted)
        QVERIFY(cards::SortIndexIfDirty().ok);
}

// Loading messages are dropped so that the first take() of a test holds just what its own command
// showed. Callers check the result before they use it.
zefnom* openWindow()
{
    // What loading showed does not count.
    return testing::openActive<zefnom>(QStringLiteral("zefnom"), testing::LoadMessages::Forget);
}

// `k` counts from 0, one less than the field number. The notes share the name "Text2" under index
// 20 but are a QPlainTextEdit, so this search by type would return null for them; use notes()
// there.
QLineEdit* box(QWidget* w, int k) { return w->findChild<QLineEdit*>(arrayName(QStringLiteral("Text2"), k)); }
QPlainTextEdit* notes(QWidget* w) { return w->findChild<QPlainTextEdit*>(QStringLiteral("Text2(20)")); }
QLineEdit* nome(QWidget* w) { return w->findChild<QLineEdit*>(QStringLiteral("nome")); }
QComboBox* combo(QWidget* w) { return w->findChild<QComboBox*>(QStringLiteral("Combo3")); }
QScrollBar* scroll(QWidget* w) { return w->findChild<QScrollBar*>(QStringLiteral("HScroll1")); }
QWidget* child(QWidget* w, const char* name) { return w->findChild<QWidget*>(QLatin1String(name)); }
void click(QWidget* w, const char* name) { testing::clickButton(w, QLatin1String(name)); }
// Both signs are required: the confirm panel shown and the search box hidden. isHidden() reads the
// widget's own flag, so the answer does not depend on whether its parents are on the screen.
bool editing(QWidget* w) { return !child(w, "siono")->isHidden() && child(w, "nome")->isHidden(); }

// Types text as key presses; characters outside ASCII arrive as the text of their key event.
void type(QWidget* target, const QString& text)
{
    // The text goes in one character at a time, as from a keyboard, so the limits and key handling
    // of the target apply to each character.
    for (QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(target, char(c.unicode()));
        } else {
            // keyClick takes a plain char, which cannot carry "é" or "ÿ" as Unicode. The key code
            // is therefore left unknown and the character travels as the event's text, which is
            // what a line edit inserts.
            QTest::sendKeyEvent(QTest::Press, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

void retype(QLineEdit* b, const QString& text)
{
    // Clearing by keys instead of setText keeps the change a user's edit: setText does not emit
    // textEdited. The Delete also empties the box when `text` is empty and nothing is typed after
    // it.
    b->selectAll();
    QTest::keyClick(b, Qt::Key_Delete);
    type(b, text);
}

// The header is the first and only record read from the .tot file. It is fetched anew at each
// call, so a test sees the count and the sort flag as stored at that moment.
ArchiveHeader header(const testing::TestDrive& drive) { return stored<ArchiveHeader>(drive, Tot, 1); }

SortIndexRecord entry(const QByteArray& key, int record)
{
    // `key` is given as code page 1252 bytes and not as a QString, so that bytes such as 0x9F and
    // 0xFF can be written exactly. 60 bytes of key and 2 of record number make the 62 bytes of an
    // index record.
    SortIndexRecord e;
    std::memcpy(e.Key.b, testing::field(key, 60).constData(), 60);
    e.RecordNumber = std::int16_t(record);
    return e;
}

// The keys of index positions 1 to n with their record numbers: "ALFA:3 BRAVO:1".
QString indexOrder(const testing::TestDrive& drive, int n)
{
    // Positions count from 1 and are read from the stored file, so the string shows what is on
    // disk, not what the window believes.
    QStringList out;
    for (int p = 1; p <= n; ++p) {
        const auto e = stored<SortIndexRecord>(drive, Srt, p);
        out << e.Key.trimmed() + QLatin1Char(':') + QString::number(e.RecordNumber);
    }
    return out.join(QLatin1Char(' '));
}

// The four files of archive 001 as they stand.
struct Files {
    // The whole contents are kept, not sizes or times, so a write that puts back the same bytes
    // does not count as a change. Take a new snapshot after each step whose changes are not to be
    // counted.
    QByteArray dat, dte, srt, tot;
    explicit Files(const testing::TestDrive& d)
        : dat(d.bytes(Dat)), dte(d.bytes(Dte)), srt(d.bytes(Srt)), tot(d.bytes(Tot))
    {
    }
    // The names of the files that differ from `before`: "dat dte".
    QString changedSince(const Files& before) const
    {
        // The names are added in a fixed order, dat, dte, srt, tot, which lets tests compare the
        // result with a literal such as "dat srt tot". No change gives an empty string, equal to
        // QString().
        QStringList c;
        if (dat != before.dat)
            c << QStringLiteral("dat");
        if (dte != before.dte)
            c << QStringLiteral("dte");
        if (srt != before.srt)
            c << QStringLiteral("srt");
        if (tot != before.tot)
            c << QStringLiteral("tot");
        return c.join(QLatin1Char(' '));
    }
};

QString messageTexts(const QList<platform::ShownMessage>& shown)
{
    // All the texts are joined, so a second message that was not expected makes the comparison
    // fail instead of passing unseen.
    QStringList t;
    for (const auto& m : shown)
        t << m.text;
    return t.join(QLatin1String(" | "));
}

}  // namespace

// Each test builds its own drive and archive, opens the window, takes a Files snapshot, works the
// controls and compares the files byte by byte. Messages do not wait for a user: they are
// collected and take() hands them over and empties the list, so a message left untaken would turn
// up in the next check.
class TestCardWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // openWindow asks for the window by its name, so the registrations have to be made before
        // the first test runs.
        store::registerWindows();
        cards::registerWindows();
    }

    // ---- Loading and layout

    void fieldRowsFollowTheDefinitions_data()
    {
        QTest::addColumn<QList<Def>>("defs");
        QTest::addColumn<bool>("extMarker");
        QTest::addColumn<QString>("rows");  // shown boxes as "index:left:top:width:limit"
        // The numbers follow two rules. A box is 105 twips plus 120 for each character and ends at
        // 9585: 30 characters give a width of 3705 and a left edge of 5880. Field 1 stays at the
        // top, 255; the others are stacked 300 apart so that the last one stands at 6060, here
        // 5760 and 6060.
        QTest::newRow("fields 1, 2 and 5") << QList<Def>{{1, "Nome", 30}, {2, "Via", 40}, {5, "Cap", 5}} << true
                                           << "0:5880:255:3705:30 1:4680:5760:4905:40 4:8880:6060:705:5";
        // With all twenty defined, the nineteen boxes under the first fill the column from 660 to
        // 6060 (660 + 18 * 300), the tightest layout the definitions can ask for.
        QList<Def> all;
        for (int k = 1; k <= 20; ++k)
            all << Def{k, "Campo", 10};
        QTest::newRow("all twenty") << all << true
                                    << "0:8280:255:1305:10 1:8280:660:1305:10 2:8280:960:1305:10 3:8280:1260:1305:10 "
                                       "4:8280:1560:1305:10 5:8280:1860:1305:10 6:8280:2160:1305:10 "
                                       "7:8280:2460:1305:10 8:8280:2760:1305:10 9:8280:3060:1305:10 "
                                       "10:8280:3360:1305:10 11:8280:3660:1305:10 12:8280:3960:1305:10 "
                                       "13:8280:4260:1305:10 14:8280:4560:1305:10 15:8280:4860:1305:10 "
                                       "16:8280:5160:1305:10 17:8280:5460:1305:10 18:8280:5760:1305:10 "
                                       "19:8280:6060:1305:10";
        // Field 1 is shown even when it has neither label nor length. Length 0 leaves the bare 105
        // twips of width but a limit of 60 characters, the full size of the stored field.
        QTest::newRow("field 1 without label or length") << QList<Def>{{1, "", 0}, {3, "Telefono", 60}} << true
                                                         << "0:9480:255:105:60 2:2280:6360:7305:60";
        // Field 17 is defined but must not appear. Field 2 therefore is the last row and moves
        // down to 6060, where it would stand at 5760 if field 17 were counted.
        QTest::newRow("extension record not initialised")
            << QList<Def>{{1, "Nome", 30}, {2, "Via", 40}, {17, "Extra", 20}} << false
            << "0:5880:255:3705:30 1:4680:6060:4905:40";
        // Fields of the extension record take their places in the same column: field 17 is box 16
        // and field 20 is box 19. A single character gives the narrowest defined box, 105 + 120 =
        // 225.
        QTest::newRow("extension fields") << QList<Def>{{1, "Nome", 30}, {17, "Extra", 20}, {20, "Ultimo", 1}} << true
                                          << "0:5880:255:3705:30 16:7080:5760:2505:20 19:9360:6060:225:1";
    }
    void fieldRowsFollowTheDefinitions()
    {
        QFETCH(QList<Def>, defs);
        QFETCH(bool, extMarker);
        QFETCH(QString, rows);
        testing::TestDrive drive;
        openArchive(defs, extMarker);
        zefnom* w = openWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Gestione schede"));

        QStringList seen;
        for (int k = 0; k < zefnom::FieldCount; ++k) {
            QLineEdit* b = box(w, k);
            auto* label = w->findChild<QLabel*>(arrayName(QStringLiteral("Label"), k));
            // A label must follow its box in both directions: one left behind by a hidden box
            // fails here, before the loop skips that box.
            QCOMPARE(label->isHidden(), b->isHidden());
            if (b->isHidden())
                continue;
            seen << QStringLiteral("%1:%2:%3:%4:%5")
                        .arg(k)
                        .arg(platform::leftTwips(b))
                        .arg(platform::topTwips(b))
                        .arg(platform::widthTwips(b))
                        .arg(b->maxLength());
            // The right edges line up whatever the length, which is why the left edge depends on
            // the width and not the other way round.
            QCOMPARE(platform::leftTwips(b) + platform::widthTwips(b), 9585);
            QCOMPARE(platform::topTwips(label), platform::topTwips(b) + 60);
            // Box k belongs to field k + 1. The label text is expected with one blank before it,
            // so field 1 without a label shows a single blank and not an empty text.
            const auto d = std::find_if(defs.begin(), defs.end(), [k](const Def& x) { return x.field == k + 1; });
            QCOMPARE(label->text(), QStringLiteral(" ") + QString::fromUtf8(d != defs.end() ? d->label : ""));
        }
        // Comparing the joined list also proves that no other box is shown, which the checks
        // inside the loop cannot tell.
        QCOMPARE(seen.join(QLatin1Char(' ')), rows);
    }

    void emptyArchive()
    {
        testing::TestDrive drive;
        openArchive();
        zefnom* w = openWindow();
        QVERIFY(w);
        // An archive without cards still gives the range 1 to 1, not 0 to 0, so the scroll value
        // remains a valid index position in form even though no card stands there.
        QCOMPARE(scroll(w)->minimum(), 1);
        QCOMPARE(scroll(w)->maximum(), 1);
        QCOMPARE(scroll(w)->value(), 1);
        // Box number NotesIndex has to be read through notes(), since box() finds line edits only
        // and would return null for it.
        for (int k = 0; k < zefnom::BoxCount; ++k)
            QVERIFY(k == zefnom::NotesIndex ? notes(w)->toPlainText().isEmpty() : box(w, k)->text().isEmpty());
        QCOMPARE(w->focusWidget(), nome(w));

        const Files before(drive);
        // With no card to work on, "Modifica" and "Elimina" end silently: no edit mode, no
        // question and no message. The script has no answer ready, so a question asked here would
        // also show in take().
        click(w, "b_mod");
        click(w, "b_eli");
        QVERIFY(!editing(w));
        QVERIFY(take().isEmpty());
        click(w, "b_cerca");  // an empty search box finds nothing either
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Scheda non trovata"));
        QCOMPARE(shown[0].icon, platform::Icon::Exclamation);
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QCOMPARE(Files(drive).changedSince(before), QString());
    }

    // ---- Inserting, duplicating, modifying

    // An archive without a field takes no card, which would be blank and shown by no list: "Inserimento" and
    // "Duplicazione" say where fields are defined, and nothing is written.
    void noCardWithoutFields_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Inserimento") << "b_ins";
        QTest::newRow("Duplicazione") << "b_dup";
    }
    void noCardWithoutFields()
    {
        QFETCH(QString, button);
        testing::TestDrive drive;
        // The explicit empty list matters: leaving the argument out would define the standard
        // fields.
        openArchive({});
        zefnom* w = openWindow();
        QVERIFY(w);
        const Files before(drive);
        click(w, qPrintable(button));
        QVERIFY(!editing(w));
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        // The text is compared with the constant of the cards module, so a new wording needs no
        // change here.
        QCOMPARE(shown[0].text, cards::NoFieldsMessage);
        QCOMPARE(shown[0].icon, platform::Icon::Exclamation);
        QCOMPARE(Files(drive).changedSince(before), QString());
        QCOMPARE(int(header(drive).CardCount), 0);
    }

    void insertAppendsOrReusesADeletedRecord_data()
    {
        // `deletePositions` holds index positions, while `record` and `position` say where the new
        // card must land: its number in the .dat and .dte files and its place in the .srt file.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("deletePositions");
        QTest::addColumn<bool>("rebuild");
        QTest::addColumn<int>("record");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("count");
        // Sorted, the index holds Alfa 1, Beta 2, Delta 4, Gamma 3 (position: name record).
        const QStringList four = {"Alfa", "Beta", "Gamma", "Delta"};
        QTest::newRow("empty archive") << QStringList() << QList<int>() << false << 1 << 1 << 1;
        QTest::newRow("append") << four << QList<int>() << false << 5 << 5 << 5;
        // Position 4 is Gamma, record 3. The new card takes that record and that position, and the
        // count stays 4 because no record is added.
        QTest::newRow("reuse the deleted record") << four << QList<int>{4} << false << 3 << 4 << 4;
        // Gamma at position 4 is deleted before Beta at position 2, yet Beta's record 2 is reused:
        // the search for a free record runs along the index and not in the order of deletion.
        QTest::newRow("first deleted in index order") << four << QList<int>{4, 2} << false << 2 << 2 << 4;
        // "Riordina" rebuilds the keys in upper case, which turns the marker 0xFF into 0x9F. The
        // deleted card is then no longer found as a free record, and the new one is appended as
        // record 5.
        QTest::newRow("no reuse after Riordina") << four << QList<int>{2} << true << 5 << 5 << 5;
    }
    void insertAppendsOrReusesADeletedRecord()
    {
        QFETCH(QStringList, names);
        QFETCH(QList<int>, deletePositions);
        QFETCH(bool, rebuild);
        QFETCH(int, record);
        QFETCH(int, position);
        QFETCH(int, count);
        testing::TestDrive drive;
        openArchive();
        addCards(names);
        for (int p : deletePositions) {
            // The record number is looked up at each turn. The positions stay valid between
            // deletions, because a deletion marks the key in place and leaves the sorting for
            // later.
            const int r = stored<SortIndexRecord>(drive, Srt, p).RecordNumber;
            CardRecord c = stored<CardRecord>(drive, Dat, r);
            QVERIFY(cards::DeleteCard(r, p, c).ok);
        }
        zefnom* w = openWindow();
        QVERIFY(w);
        if (rebuild) {
            click(w, "b_srt");
            const auto shown = take();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].text, QStringLiteral("Riordino eseguito"));
            QCOMPARE(shown[0].title, QStringLiteral("Riordino archivio"));
            QCOMPARE(shown[0].icon, platform::Icon::Information);
            // The deleted card's key now begins with the upper-cased marker and sorts last.
            QCOMPARE(indexOrder(drive, 4), QStringLiteral("ALFA:1 DELTA:4 GAMMA:3 ŸBETA:2"));
            QCOMPARE(quint8(stored<SortIndexRecord>(drive, Srt, 4).Key.b[0]), quint8(0x9F));
            QCOMPARE(int(header(drive).NeedsSort), 0);
        }
        // Taken after the deletions and "Riordina", so the comparison below sees the insert alone.
        const Files before(drive);

        click(w, "b_ins");
        QVERIFY(editing(w));
        QCOMPARE(w->focusWidget(), box(w, 0));
        // The values are spread over both halves of the card: boxes 0 and 1 go to the .dat record,
        // box 15 and the e-mail to the .dte record. The combo's index is itself the category
        // stored.
        type(box(w, 0), QStringLiteral("Nuova scheda"));
        type(box(w, 1), QStringLiteral("Via Nuova 1"));
        type(box(w, 15), QStringLiteral("K9"));
        type(box(w, zefnom::EmailIndex), QStringLiteral("nuova@posta.it"));
        combo(w)->setCurrentIndex(2);
        w->findChild<QCheckBox*>(QStringLiteral("docmail"))->setChecked(true);
        click(w, "b_conferma");
        QVERIFY(!editing(w));
        QCOMPARE(box(w, 0)->text(), QStringLiteral("Nuova scheda"));
        QCOMPARE(w->focusWidget(), nome(w));
        QVERIFY(take().isEmpty());

        // The expected records start from blank ones and receive only what was typed. Comparing
        // all their bytes thus also checks that no value of an earlier card or of the reused
        // deleted record is left in them.
        CardRecord card = CardRecord::blank();
        card.Field[0].set(u"Nuova scheda");
        card.Field[1].set(u"Via Nuova 1");
        card.Category = 2;
        CardExtraRecord extra = CardExtraRecord::blank(CardExtraRecord::Written);
        extra.Field[0].set(u"K9");
        extra.Email.set(u"nuova@posta.it");
        extra.SendByMail.set(u"1");
        QCOMPARE(raw(stored<CardRecord>(drive, Dat, record)), raw(card));
        QCOMPARE(raw(stored<CardExtraRecord>(drive, Dte, record)), raw(extra));
        QCOMPARE(raw(stored<SortIndexRecord>(drive, Srt, position)), raw(entry("NUOVA SCHEDA", record)));
        QCOMPARE(int(header(drive).CardCount), count);
        // The new key goes where its record's entry is or at the end, not where the alphabet wants
        // it, so the flag must ask for a sort.
        QCOMPARE(int(header(drive).NeedsSort), 1);
        // Nothing else changed: the other records and index positions are as they were.
        Files expected = before;
        // leftJustified lengthens a file that is too short and leaves a longer one alone.
        // Appending record 5 takes 3664 bytes to 4580 and fills the last 916; reusing record 3
        // replaces the 916 bytes from 1832 on and the size stays the same.
        expected.dat = before.dat.leftJustified(record * 916, '\0').replace((record - 1) * 916, 916, raw(card));
        expected.dte = before.dte.leftJustified(record * 2387, '\0').replace((record - 1) * 2387, 2387, raw(extra));
        // The index is addressed by position and not by record: position 4 starts at byte 186,
        // whichever record its entry names.
        expected.srt =
            before.srt.leftJustified(position * 62, '\0').replace((position - 1) * 62, 62, raw(entry("NUOVA SCHEDA", record)));
        const Files after(drive);
        QCOMPARE(after.dat, expected.dat);
        QCOMPARE(after.dte, expected.dte);
        QCOMPARE(after.srt, expected.srt);
    }

    void insertedKeysAreUpperCased_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("key");
        // The expected keys are bytes of code page 1252, in which each of these small vowels has a
        // capital of its own 0x20 lower, such as 0xE0 and 0xC0.
        QTest::newRow("accented vowels") << QStringLiteral("àèéìòù") << QByteArray("\xC0\xC8\xC9\xCC\xD2\xD9");
        // The capital of ÿ lies far from it, at 0x9F instead of 0xFF. The small letter has the
        // same byte as the deletion marker, so a key that kept it would look like that of a
        // deleted card.
        QTest::newRow("y with diaeresis") << QStringLiteral("ÿvonne") << QByteArray("\x9FVONNE");
        // ß has no single capital letter in the code page, and the Unicode capital of µ is a Greek
        // letter outside it, so both bytes must stay. The literal is split after \xDF because the
        // E would otherwise be read as part of the hexadecimal number.
        QTest::newRow("ß and µ stay") << QStringLiteral("straße µ") << QByteArray("STRA\xDF" "E \xB5");
        QTest::newRow("œ, š, ž") << QStringLiteral("œšž ñç") << QByteArray("\x8C\x8A\x8E \xD1\xC7");
        // A card without a name is accepted too and gets an entry with a blank key, so its record
        // can still be reached through the index.
        QTest::newRow("empty name") << QString() << QByteArray();
    }
    void insertedKeysAreUpperCased()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, key);
        testing::TestDrive drive;
        openArchive();
        zefnom* w = openWindow();
        QVERIFY(w);
        click(w, "b_ins");
        type(box(w, 0), name);
        click(w, "b_conferma");
        // Only the key is in upper case. The next comparison proves that the name in the card
        // record keeps its letters as typed.
        QCOMPARE(raw(stored<SortIndexRecord>(drive, Srt, 1)), raw(entry(key, 1)));
        QCOMPARE(QByteArray(stored<CardRecord>(drive, Dat, 1).Field[0].b, 60), testing::field(cp1252::encode(name), 60));
    }

    void duplicateCopiesTheShownCard_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("record");
        // `changed` lists the files the whole command must alter. `record` is 0 in the row
        // answered "no", which returns before using it.
        QTest::addColumn<QString>("changed");
        QTest::newRow("live card") << false << true << 3 << "dat dte srt tot";
        // The copy of a deleted card is a live card that takes the first deleted record: the card itself.
        QTest::newRow("deleted card: a live copy") << true << true << 1 << "dat srt";
        QTest::newRow("answered no") << false << false << 0 << "";
    }
    void duplicateCopiesTheShownCard()
    {
        QFETCH(bool, deleted);
        QFETCH(bool, yes);
        QFETCH(int, record);
        QFETCH(QString, changed);
        testing::TestDrive drive;
        openArchive();
        addCards({"Rossi", "Verdi"});
        if (deleted) {
            CardRecord c = stored<CardRecord>(drive, Dat, 1);
            // The deletion also sets NeedsSort to 1. That is why copying over this record leaves
            // the header file as it was: the flag is already set and the count does not grow.
            QVERIFY(cards::DeleteCard(1, 1, c).ok);
        }
        zefnom* w = openWindow();
        QVERIFY(w);
        QCOMPARE(box(w, 0)->text(), QStringLiteral("Rossi"));
        const Files before(drive);

        // The answer has to be queued before the click, because the question is asked and answered
        // while the click is being handled.
        platform::MessageScript::answer(yes ? Answer::Yes : Answer::No);
        click(w, "b_dup");
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Sei proprio sicuro?"));
        QCOMPARE(shown[0].title, QStringLiteral("Duplicazione scheda"));
        QCOMPARE(shown[0].icon, platform::Icon::Question);
        QCOMPARE(editing(w), yes);
        if (yes) {
            // The banner of a deleted card must be gone as soon as the copy is being edited, since
            // what will be stored is a live card.
            QVERIFY(child(w, "Label2")->isHidden());
            click(w, "b_conferma");
        }
        QCOMPARE(Files(drive).changedSince(before), changed);
        if (!yes)
            return;
        // The copy equals a card that was never deleted: the marker before the name and the
        // Deleted word are not copied.
        QCOMPARE(raw(stored<CardRecord>(drive, Dat, record)), raw(cardNamed(QStringLiteral("Rossi"))));
        QCOMPARE(raw(stored<CardExtraRecord>(drive, Dte, record)), raw(extraFor(QStringLiteral("Rossi"))));  // photos too
        QCOMPARE(raw(stored<SortIndexRecord>(drive, Srt, record)), raw(entry("ROSSI", record)));
        QCOMPARE(int(header(drive).CardCount), deleted ? 2 : 3);
    }

    void modifyWritesTheIndexOnlyWhenTheNameChanges_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("changed");
        QTest::addColumn<QByteArray>("key");
        // The test ticks the mail box in each row, so the extra file changes each time and the
        // rows differ in the index and the header only.
        QTest::newRow("address only") << 1 << "Via Po 2" << "dat dte" << QByteArray("ROSSI");
        QTest::newRow("name changed") << 0 << "Bianchi" << "dat dte srt tot" << QByteArray("BIANCHI");
        // "Rossi" and "ROSSI" have the same key, so the index bytes do not change. The name did
        // change, though, and the sort flag is set all the same: this is why "tot" appears here
        // without "srt".
        QTest::newRow("case of the name only") << 0 << "ROSSI" << "dat dte tot" << QByteArray("ROSSI");
    }
    void modifyWritesTheIndexOnlyWhenTheNameChanges()
    {
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(QString, changed);
        QFETCH(QByteArray, key);
        testing::TestDrive drive;
        openArchive();
        addCards({"Alfa", "Rossi", "Zeta"});
        // The flag must start at 0; were it 1 already, setting it would leave the header file
        // unchanged and the table could not tell the cases apart.
        QCOMPARE(int(header(drive).NeedsSort), 0);
        zefnom* w = openWindow();
        QVERIFY(w);
        scroll(w)->setValue(2);
        // The fetched column `box` hides the helper of the same name inside this function, so the
        // helper is called through the global scope.
        QCOMPARE(::box(w, 0)->text(), QStringLiteral("Rossi"));
        const Files before(drive);

        click(w, "b_mod");
        QVERIFY(editing(w));
        QCOMPARE(w->focusWidget(), ::box(w, 0));
        retype(::box(w, box), typed);
        w->findChild<QCheckBox*>(QStringLiteral("docmail"))->setChecked(true);
        click(w, "b_conferma");
        QVERIFY(!editing(w));
        QCOMPARE(Files(drive).changedSince(before), changed);

        CardRecord card = cardNamed(QStringLiteral("Rossi"));
        card.Field[box].set(typed);
        QCOMPARE(raw(stored<CardRecord>(drive, Dat, 2)), raw(card));
        QCOMPARE(int(stored<CardExtraRecord>(drive, Dte, 2).Marker), 99);
        QCOMPARE(raw(stored<SortIndexRecord>(drive, Srt, 2)), raw(entry(key, 2)));
        // The expected flag is taken from the table: a row that lists the header file among the
        // changes is one in which the sort was asked for.
        QCOMPARE(int(header(drive).NeedsSort), changed.contains(QLatin1String("tot")) ? 1 : 0);
        QCOMPARE(int(header(drive).CardCount), 3);
    }

    void valueLongerThanItsFieldIsKept()
    {
        testing::TestDrive drive;
        // The definition allows 5 characters, but the stored field has room for more, so a value
        // entered under an older, longer definition must survive.
        openArchive({{1, "Nome", 30}, {2, "Via", 5}});
        addCards({"Rossi"});  // its field 2 is "Via Rossi", 9 characters
        zefnom* w = openWindow();
        QVERIFY(w);
        // The window must show all 9 characters. If the limit of 5 cut the text on display, a
        // later "Conferma" would store the cut text.
        QCOMPARE(box(w, 1)->text(), QStringLiteral("Via Rossi"));
        const Files before(drive);
        click(w, "b_mod");
        click(w, "b_conferma");
        QCOMPARE(Files(drive).changedSince(before), QString());
        click(w, "b_ins");
        // The limit does apply to new typing: the box stops at the fifth character, which leaves
        // "Via V".
        type(box(w, 1), QStringLiteral("Via Verdi"));
        QCOMPARE(box(w, 1)->text(), QStringLiteral("Via V"));
    }

    void extraRecordWithoutMarkerShowsEmpty()
    {
        testing::TestDrive drive;
        openArchive();
        addCards({"Rossi"});
        CardExtraRecord filler = extraFor(QStringLiteral("Rossi"));
        filler.Marker = 0;
        filler.SendByMail.set(u"1");
        filler.Notes.set(u"vecchie note");
        // The record is written straight to the channel with marker 0 but with real-looking
        // contents, so the test can tell whether the window trusts the marker or the bytes after
        // it.
        platform::putRecord(CardExtraChannel, 1, filler);
        zefnom* w = openWindow();
        QVERIFY(w);
        QCOMPARE(box(w, 0)->text(), QStringLiteral("Rossi"));
        QCOMPARE(box(w, 15)->text(), QString());
        QCOMPARE(box(w, zefnom::EmailIndex)->text(), QString());
        QCOMPARE(notes(w)->toPlainText(), QString());
        QVERIFY(w->findChild<QCheckBox*>(QStringLiteral("docmail"))->isChecked());  // the flag stays

        // Confirming without typing is enough to turn the filler into a proper record: marker set,
        // fields blank, the old notes and photo gone, and the mail flag alone carried over.
        click(w, "b_mod");
        click(w, "b_conferma");
        CardExtraRecord expected = CardExtraRecord::blank(CardExtraRecord::Written);
        expected.SendByMail.set(u"1");
        QCOMPARE(raw(stored<CardExtraRecord>(drive, Dte, 1)), raw(expected));
    }

    void notesKeepTheirLineBreaks()
    {
        testing::TestDrive drive;
        openArchive();
        addCards({"Alfa", "Beta"});
        zefnom* w = openWindow();
        QVERIFY(w);
        click(w, "b_mod");
        QPlainTextEdit* n = notes(w);
        n->setFocus();
        QTest::keyClicks(n, QStringLiteral("riga uno"));
        QTest::keyClick(n, Qt::Key_Return);
        QTest::keyClicks(n, QStringLiteral("due"));
        n->insertPlainText(QStringLiteral("\tfine\r\nultima"));  // as a paste: the tab becomes a blank
        click(w, "b_conferma");
        // The editor separates lines with a bare line feed, but the file keeps a carriage return
        // and a line feed. The break typed with Return and the one that came in with the pasted
        // text must end up alike.
        QCOMPARE(QByteArray(stored<CardExtraRecord>(drive, Dte, 1).Notes.b, 1024),
                 testing::field("riga uno\r\ndue fine\r\nultima", 1024));

        // Going to the other card and back makes the window fill the notes from the stored record,
        // so the check covers the way back from the file form to the editor's own.
        scroll(w)->setValue(2);
        scroll(w)->setValue(1);
        QCOMPARE(n->toPlainText(), QStringLiteral("riga uno\ndue fine\nultima"));

        // At most 1000 characters, each line break counting two.
        click(w, "b_mod");
        n->selectAll();
        QTest::keyClick(n, Qt::Key_Delete);
        // 999 letters leave room for one. Return needs two and is refused, "b" takes the last
        // place and "c" is refused, so the text ends with "ab" and has no line break.
        QTest::keyClicks(n, QString(999, QLatin1Char('a')));
        QTest::keyClick(n, Qt::Key_Return);
        QTest::keyClicks(n, QStringLiteral("bc"));
        QCOMPARE(n->toPlainText(), QString(999, QLatin1Char('a')) + QLatin1Char('b'));
    }

    void storedCategoryOutsideTheListIsKept_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("picked");  // -1 none
        QTest::addColumn<int>("kept");
        // The list has entries 0 to 98, and the category is the entry's index. 98 is therefore the
        // last one that can be shown; 99, 120 and -3 leave the combo without a selection.
        QTest::newRow("in the list") << 5 << 5 << -1 << 5;
        QTest::newRow("last in the list") << 98 << 98 << -1 << 98;
        QTest::newRow("outside, kept") << 120 << -1 << -1 << 120;
        QTest::newRow("negative, kept") << -3 << -1 << -1 << -3;
        // An unlisted value is kept only as long as the user picks nothing: choosing entry 7
        // replaces 99 by 7.
        QTest::newRow("outside, one picked") << 99 << -1 << 7 << 7;
    }
    void storedCategoryOutsideTheListIsKept()
    {
        QFETCH(int, category);
        QFETCH(int, shown);
        QFETCH(int, picked);
        QFETCH(int, kept);
        testing::TestDrive drive;
        openArchive();
        // The file names just two categories, yet the list still has all its 99 entries. The first
        // line belongs to entry 0, which makes "Clienti" entry 1.
        drive.write(QStringLiteral("brv001.cat"), "Amici\r\nClienti\r\n");
        CardRecord c = cardNamed(QStringLiteral("Rossi"));
        c.Category = std::int16_t(category);
        QVERIFY(testing::AppendCard(c, extraFor(QStringLiteral("Rossi"))));
        zefnom* w = openWindow();
        QVERIFY(w);
        QCOMPARE(combo(w)->count(), 99);
        QCOMPARE(combo(w)->itemText(1), QStringLiteral("Clienti"));
        QCOMPARE(combo(w)->currentIndex(), shown);
        click(w, "b_mod");
        // In the rows with -1 the combo is not touched at all, so what is stored by "Conferma" is
        // the category that was read and not the combo's index of -1.
        if (picked >= 0)
            combo(w)->setCurrentIndex(picked);
        click(w, "b_conferma");
        QCOMPARE(int(stored<CardRecord>(drive, Dat, 1).Category), kept);
    }

    // ---- Deleting and recovering

    void deleteAndRecover_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("recovered");
        QTest::newRow("short name") << "Rossi" << "Rossi";
        // The name fills its 60 bytes, so the marker put before it pushes the last letter out.
        // Recovering removes the marker but cannot bring that letter back: 59 remain.
        QTest::newRow("60 characters lose the last") << QString(60, QLatin1Char('n')) << QString(59, QLatin1Char('n'));
    }
    void deleteAndRecover()
    {
        QFETCH(QString, name);
        QFETCH(QString, recovered);
        testing::TestDrive drive;
        openArchive({{1, "Nome", 60}});
        addCards({name, QStringLiteral("zeta")});
        zefnom* w = openWindow();
        QVERIFY(w);
        Files before(drive);

        // The refusal is tried first on the same card: the question is shown once and no file may
        // differ afterwards.
        platform::MessageScript::answer(Answer::No);
        click(w, "b_eli");
        QCOMPARE(take().size(), 1);
        QCOMPARE(Files(drive).changedSince(before), QString());

        platform::MessageScript::answer(Answer::Yes);
        click(w, "b_eli");
        auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("Eliminazione scheda"));
        QCOMPARE(shown[0].icon, platform::Icon::Question);
        // The extra file is not touched by a deletion, which is why everything but the name's last
        // letter can be recovered.
        QCOMPARE(Files(drive).changedSince(before), QStringLiteral("dat srt tot"));
        // The marker is a single byte before the encoded name, and the result is cut to 60 bytes.
        // The same bytes are expected in the card and in its key.
        const QByteArray marked = testing::field("\xFF" + cp1252::encode(name), 60);
        CardRecord card = stored<CardRecord>(drive, Dat, 1);
        QCOMPARE(QByteArray(card.Field[0].b, 60), marked);
        QCOMPARE(int(card.Deleted), 1);
        QCOMPARE(raw(stored<SortIndexRecord>(drive, Srt, 1)), raw(entry(marked, 1)));  // not upper-cased
        QCOMPARE(int(header(drive).NeedsSort), 1);
        // The card shows without the marker, under the banner, and the command reads "Recupera".
        QCOMPARE(box(w, 0)->text(), name.left(59));
        QVERIFY(!child(w, "Label2")->isHidden());
        QCOMPARE(platform::plainCaption(w->findChild<QAbstractButton*>(QStringLiteral("b_eli"))->text()), QStringLiteral("Recupera"));
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("Label2"))->text(),
                 QStringLiteral("Attenzione:questa scheda è stata eliminata!"));

        // The snapshot is renewed after the deletion, so that the recovery is measured by itself.
        before = Files(drive);
        click(w, "b_eli");  // no question
        QVERIFY(take().isEmpty());
        QCOMPARE(Files(drive).changedSince(before), QStringLiteral("dat srt"));  // NeedsSort was 1 already
        card = stored<CardRecord>(drive, Dat, 1);
        QCOMPARE(QByteArray(card.Field[0].b, 60), testing::field(recovered.toLatin1(), 60));
        QCOMPARE(int(card.Deleted), 0);
        // The key is built anew from the recovered name in upper case, unlike the key of the
        // deleted card, which kept the letters as they were.
        QCOMPARE(raw(stored<SortIndexRecord>(drive, Srt, 1)), raw(entry(recovered.toUpper().toLatin1(), 1)));
        QVERIFY(child(w, "Label2")->isHidden());
        QCOMPARE(platform::plainCaption(w->findChild<QAbstractButton*>(QStringLiteral("b_eli"))->text()), QStringLiteral("Elimina"));
    }

    // A card stored deleted without the marker before its name (as an earlier fault left some), its Deleted word
    // 1 or, as a damaged file holds it, 2: shown deleted, and "Recupera" makes it live keeping its whole name.
    void deletedFlagWithoutMarkerKeepsTheWholeName_data()
    {
        QTest::addColumn<int>("deleted");
        // Any value other than 0 in the Deleted word counts as deleted, not only the 1 that a
        // deletion writes; recovering brings it back to 0.
        QTest::newRow("1") << 1;
        QTest::newRow("damaged 2") << 2;
    }
    void deletedFlagWithoutMarkerKeepsTheWholeName()
    {
        QFETCH(int, deleted);
        testing::TestDrive drive;
        openArchive();
        CardRecord c = cardNamed(QStringLiteral("Bianchi"));
        c.Deleted = std::int16_t(deleted);
        QVERIFY(testing::AppendCard(c, extraFor(QStringLiteral("Bianchi"))));
        zefnom* w = openWindow();
        QVERIFY(w);
        QCOMPARE(box(w, 0)->text(), QStringLiteral("Bianchi"));
        QVERIFY(!child(w, "Label2")->isHidden());
        click(w, "b_eli");
        const CardRecord after = stored<CardRecord>(drive, Dat, 1);
        // The first character may be removed only if it is the marker. Dropping it without looking
        // would leave "ianchi".
        QCOMPARE(after.Field[0].trimmed(), QStringLiteral("Bianchi"));
        QCOMPARE(int(after.Deleted), 0);
        QCOMPARE(raw(stored<SortIndexRecord>(drive, Srt, 1)), raw(entry("BIANCHI", 1)));
    }

    // ---- Failures

    // A file that cannot be written (its channel closed, or the disk full) stops the command there: the
    // files after it in the order of writes are untouched, the file is named, and "Conferma" keeps the form.
    void failedWriteStopsTheCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("channel");  // closed; 0: the disk is full past the extra file's end
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("reading");
        QTest::addColumn<QString>("changed");
        QTest::addColumn<bool>("partial");  // the message names the files changed (an append past the count is none)
        // The card file is written before the extra file, so its bytes have changed when the
        // command stops. The header still counts 2 cards and record 3 lies past that, so to the
        // user nothing was saved and `partial` is false.
        QTest::newRow("insert, extra file closed")
            << "insert" << int(CardExtraChannel) << ".dte" << false << "dat" << false;
        // The limit is the extra file's own size, 2 * 2387 = 4774 bytes. The third card record
        // ends at 2748 and still fits, while the third extra record does not, so the failure falls
        // on the same write as in the row above.
        QTest::newRow("insert, extra file full")
            << "insert" << 0 << ".dte" << false << "dat" << false;
        // The header is needed first, to know how many cards there are; if it cannot be read, the
        // insert stops before it writes anything.
        QTest::newRow("insert, header closed")
            << "insert" << int(HeaderChannel) << ".tot" << true << "" << false;
        // The index and the card record are read before anything is written: one that cannot be read stops it all.
        QTest::newRow("modify, index closed")
            << "modify" << int(SortIndexChannel) << ".srt" << true << "" << false;
        QTest::newRow("modify, card file closed")
            << "modify" << int(CardChannel) << ".dat" << true << "" << false;
        // The extra record is read too, to check that it still holds what the window showed.
        QTest::newRow("modify, name kept, extra file closed")
            << "modify, name kept" << int(CardExtraChannel) << ".dte" << true << "" << false;
        QTest::newRow("delete, index closed")
            << "delete" << int(SortIndexChannel) << ".srt" << true << "" << false;
        QTest::newRow("delete, header closed")
            << "delete" << int(HeaderChannel) << ".tot" << true << "" << false;
        QTest::newRow("recover, card file closed")
            << "recover" << int(CardChannel) << ".dat" << true << "" << false;
        QTest::newRow("recover, index closed")
            << "recover" << int(SortIndexChannel) << ".srt" << true << "" << false;
    }
    void failedWriteStopsTheCommand()
    {
        QFETCH(QString, command);
        QFETCH(int, channel);
        QFETCH(QString, file);
        QFETCH(bool, reading);
        QFETCH(QString, changed);
        QFETCH(bool, partial);
        testing::TestDrive drive;
        openArchive();
        addCards({"Alfa", "Beta"});
        if (command == QLatin1String("recover")) {
            CardRecord c = stored<CardRecord>(drive, Dat, 1);
            // The card has to be deleted before the window loads, because "b_eli" recovers only a
            // card that is shown as deleted.
            QVERIFY(cards::DeleteCard(1, 1, c).ok);
        }
        zefnom* w = openWindow();
        QVERIFY(w);
        if (command == QLatin1String("insert")) {
            click(w, "b_ins");
            type(box(w, 0), QStringLiteral("Nuova"));
        } else if (command.startsWith(QLatin1String("modify"))) {
            click(w, "b_mod");
            if (command == QLatin1String("modify"))
                retype(box(w, 0), QStringLiteral("Alfredo"));
            else
                retype(box(w, 1), QStringLiteral("Via Nuova 2"));
            // This makes the extra record differ as well, so a modify has to store both halves of
            // the card, and the second attempt below can be recognised by the flag.
            w->findChild<QCheckBox*>(QStringLiteral("docmail"))->setChecked(true);
        }
        const Files before(drive);
        if (channel)
            RecordChannels::close(channel);
        {
            // The limit lasts only to the end of this block and is lifted before the files are
            // compared and the command is tried again. In the rows that close a channel it is
            // infinite and has no effect.
            testing::FileSizeLimit full(channel ? RLIM_INFINITY : rlim_t(before.dte.size()));
            if (command == QLatin1String("delete"))
                platform::MessageScript::answer(Answer::Yes);
            click(w, command == QLatin1String("insert") || command.startsWith(QLatin1String("modify")) ? "b_conferma"
                                                                                                       : "b_eli");
        }
        QCOMPARE(Files(drive).changedSince(before), changed);
        auto shown = take();
        // A deletion asks before it touches the files, so its question comes first in the list. A
        // recovery asks nothing and has only the failure to show.
        if (command == QLatin1String("delete"))
            shown.removeFirst();  // the question
        QCOMPARE(shown.size(), 1);
        const QString path = QDir::toNativeSeparators(drive.data(QStringLiteral("brv001") + file));
        QVERIFY2(shown[0].text.startsWith((reading ? QStringLiteral("Impossibile leggere il file ")
                                                   : QStringLiteral("Impossibile scrivere nel file ")) +
                                          path + QLatin1Char('.')),
                 qPrintable(shown[0].text));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        if (!reading) {
            // "Not saved" only when no file changed; else the files that did, and the way to mend the index
            // when the command writes a key.
            QCOMPARE(shown[0].text.contains(QStringLiteral("La modifica non è stata salvata")), !partial);
            QCOMPARE(shown[0].text.contains(QStringLiteral("solo in parte")), partial);
            QCOMPARE(shown[0].text.contains(QStringLiteral("\"Riordina\"")),
                     partial && command != QLatin1String("modify, name kept"));
            if (partial)
                for (const QString& f : changed.split(QLatin1Char(' ')))
                    QVERIFY2(shown[0].text.contains(
                                 QDir::toNativeSeparators(drive.data(QStringLiteral("brv001.") + f))),
                             qPrintable(shown[0].text));
        }

        if (command == QLatin1String("insert") || command.startsWith(QLatin1String("modify"))) {
            // Still in its mode with the typed values: once the file is back, the same card is stored.
            QVERIFY(editing(w));
            const QString name = command == QLatin1String("insert")   ? QStringLiteral("Nuova")
                                 : command == QLatin1String("modify") ? QStringLiteral("Alfredo")
                                                                      : QStringLiteral("Alfa");
            QCOMPARE(box(w, 0)->text(), name);
            // The channel must be reopened with the record length of its file, 16 bytes for the
            // header. In the full disk row nothing was closed, and the end of the limit is enough.
            if (channel)
                QVERIFY(RecordChannels::open(channel, drive.data(QStringLiteral("brv001") + file),
                                             channel == CardChannel         ? 916
                                             : channel == CardExtraChannel ? 2387
                                             : channel == SortIndexChannel ? 62
                                                                           : 16));
            click(w, "b_conferma");
            QVERIFY(take().isEmpty());
            QVERIFY(!editing(w));
            // The insert must end as record 3, the number the failed attempt had used. A 4 here
            // would mean that the first attempt left a record behind.
            QVERIFY(indexOrder(drive, 3).contains(name.toUpper() + (command == QLatin1String("insert")
                                                                        ? QStringLiteral(":3")
                                                                        : QStringLiteral(":1"))));
            QCOMPARE(stored<CardExtraRecord>(drive, Dte, command == QLatin1String("insert") ? 3 : 1).SendByMail.text(),
                     command.startsWith(QLatin1String("modify")) ? QStringLiteral("1") : QStringLiteral("0"));
        } else {
            // The card shows as it is stored.
            const bool deletedNow = stored<CardRecord>(drive, Dat, 1).Deleted == 1;
            QCOMPARE(!child(w, "Label2")->isHidden(), deletedNow);
        }
    }

    // "Recupera" that stops at the index leaves a live card under a key still marked deleted: the message says
    // so, and the next insert does not take that record; "Riordina" puts the index right.
    void partlyRecoveredCardIsNotReused()
    {
        testing::TestDrive drive;
        openArchive();
        // Record 1 sorts last: its entry lies at position 20, past the first 1000 bytes of the index.
        QStringList names{QStringLiteral("Zeta")};
        for (int i = 1; i <= 19; ++i)
            names << QStringLiteral("Alfa %1").arg(i, 2, 10, QLatin1Char('0'));
        addCards(names);
        // Zeta was appended first, so it is record 1, at the very start of the card file, while
        // its key is the last of the index. A size limit can therefore let one write through and
        // stop the other.
        CardRecord zeta = stored<CardRecord>(drive, Dat, 1);
        QVERIFY(cards::DeleteCard(1, 20, zeta).ok);
        zefnom* w = openWindow();
        QVERIFY(w);
        // The deletion left the sort flag set, so this scroll sorts the index first. The marked
        // key begins with 0xFF and stays behind all the "ALFA" keys, so position 20 is still Zeta.
        scroll(w)->setValue(20);
        QCOMPARE(box(w, 0)->text(), QStringLiteral("Zeta"));
        const QString srt = drive.data(QStringLiteral("brv001.srt"));
        {
            // The disk takes nothing past 1000 bytes: the card record (at 0) is written, its key (at 1178) not.
            testing::FileSizeLimit full(1000);
            click(w, "b_eli");
        }
        auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text,
                 QStringLiteral("Impossibile scrivere nel file %1.\nL'operazione è stata eseguita solo in parte: "
                                "è stato modificato il file %2.\nVerificare lo spazio libero e i permessi del file, "
                                "poi usare \"Riordina\" per riparare l'indice dell'archivio.")
                     .arg(QDir::toNativeSeparators(srt),
                          QDir::toNativeSeparators(drive.data(QStringLiteral("brv001.dat")))));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        const QByteArray recovered = raw(stored<CardRecord>(drive, Dat, 1));
        QCOMPARE(int(stored<CardRecord>(drive, Dat, 1).Deleted), 0);
        // The two files now disagree: the card says live, its key says deleted. The next insert
        // meets exactly this entry when it looks for a record to reuse.
        QCOMPARE(quint8(stored<SortIndexRecord>(drive, Srt, 20).Key.b[0]), quint8(cards::DeletedMarker));

        click(w, "b_ins");
        type(box(w, 0), QStringLiteral("Nuova"));
        click(w, "b_conferma");
        QVERIFY(take().isEmpty());
        // Looking at the key alone would have given record 1 to the new card and destroyed Zeta.
        // The bytes must be the same, and the new card must be record 21, after the 20 already
        // there.
        QCOMPARE(raw(stored<CardRecord>(drive, Dat, 1)), recovered);
        QCOMPARE(stored<CardRecord>(drive, Dat, 21).Field[0].trimmed(), QStringLiteral("Nuova"));
        QCOMPARE(int(header(drive).CardCount), 21);

        // "Riordina" builds the keys from the card records, so Zeta gets a normal key again and
        // takes its place after "NUOVA".
        click(w, "b_srt");
        take();
        QVERIFY(indexOrder(drive, 21).endsWith(QStringLiteral("ALFA 19:20 NUOVA:21 ZETA:1")));
    }

    // "Duplica" into a deleted card's record that stops after the card file: storing again finishes the same
    // record, with no second copy.
    void partlyReusedRecordIsFinishedInPlace()
    {
        testing::TestDrive drive;
        openArchive();
        addCards({"Alfa", "Beta"});
        CardRecord beta = stored<CardRecord>(drive, Dat, 2);
        // Beta's record 2 is the free one that the copy will take, so the write overwrites a
        // record the header already counts instead of adding one at the end.
        QVERIFY(cards::DeleteCard(2, 2, beta).ok);
        zefnom* w = openWindow();
        QVERIFY(w);
        QCOMPARE(box(w, 0)->text(), QStringLiteral("Alfa"));
        platform::MessageScript::answer(Answer::Yes);
        click(w, "b_dup");
        take();
        retype(box(w, 0), QStringLiteral("Copia"));
        const Files before(drive);
        const QString dte = drive.data(QStringLiteral("brv001.dte"));
        RecordChannels::close(CardExtraChannel);
        click(w, "b_conferma");
        // Reopened at once, before the message is looked at, so that the second "Conferma" finds
        // all the files in order.
        QVERIFY(RecordChannels::open(CardExtraChannel, dte, 2387));
        auto shown = take();
        QCOMPARE(shown.size(), 1);
        // Here the message does name the card file, unlike a failed append: the record overwritten
        // is within the count, so the archive has visibly changed.
        QVERIFY2(shown[0].text.contains(QStringLiteral("è stato modificato il file ") +
                                        QDir::toNativeSeparators(drive.data(QStringLiteral("brv001.dat")))),
                 qPrintable(shown[0].text));
        QCOMPARE(Files(drive).changedSince(before), QStringLiteral("dat"));
        QVERIFY(editing(w));

        // Record 2 is now a live card under a key still marked deleted, which a new search for a
        // free record would pass over. The window has to go on with the record it had begun, or
        // the copy would be stored a second time as record 3.
        click(w, "b_conferma");
        QVERIFY(take().isEmpty());
        QVERIFY(!editing(w));
        QCOMPARE(stored<CardRecord>(drive, Dat, 2).Field[0].trimmed(), QStringLiteral("Copia"));
        // The copy's name was retyped but its extra data were not, so the two extra records must
        // be equal byte for byte.
        QCOMPARE(raw(stored<CardExtraRecord>(drive, Dte, 2)), raw(stored<CardExtraRecord>(drive, Dte, 1)));
        QCOMPARE(raw(stored<SortIndexRecord>(drive, Srt, 2)), raw(entry("COPIA", 2)));
        QCOMPARE(int(header(drive).CardCount), 2);
        QCOMPARE(Files(drive).dat.size(), before.dat.size());
    }

    void fullArchiveRefusesAnInsert()
    {
        testing::TestDrive drive;
        openArchive();
        addCards({"Alfa"});
        // 32767 cards, none deleted: only the index and the header need to say so.
        std::vector<SortIndexRecord> index(MaxCards, entry("ALFA", 1));
        // Every position holds an unmarked key and names record 1, so the search for a deleted
        // card runs through the whole index without finding one. 32767 is the highest number a
        // 16-bit record number can hold.
        QVERIFY(platform::putRecords(SortIndexChannel, 1, index));
        ArchiveHeader h = header(drive);
        h.CardCount = MaxCards;
        // With the flag at 0 no sort is started, so the made-up index stays as it was written.
        h.NeedsSort = 0;
        QVERIFY(platform::putRecord(HeaderChannel, 1, h));
        zefnom* w = openWindow();
        QVERIFY(w);
        QCOMPARE(scroll(w)->maximum(), MaxCards);
        const Files before(drive);

        click(w, "b_ins");
        type(box(w, 0), QStringLiteral("Nuova"));
        click(w, "b_conferma");
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Lo schedario contiene già 32767 schede e nessuna scheda eliminata da "
                                               "riutilizzare: la nuova scheda non può essere memorizzata."));
        QCOMPARE(shown[0].icon, platform::Icon::Exclamation);
        QCOMPARE(Files(drive).changedSince(before), QString());
        // Unlike a failed write, this refusal ends the edit mode: trying again could not help, so
        // the window goes back to the stored card.
        QVERIFY(!editing(w));
        QCOMPARE(box(w, 0)->text(), QStringLiteral("Alfa"));
        // "Modifica" works on the card shown, not on the values typed.
        click(w, "b_mod");
        QCOMPARE(box(w, 0)->text(), QStringLiteral("Alfa"));
    }

    // ---- Search and order

    void nameSearch_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");  // else "Cerca"
        QTest::addColumn<QString>("found");  // empty: "Scheda non trovata"
        const QStringList ten = {"Alfa", "Bravo", "Carlo", "Rosa", "Rossi", "Rossini", "Tango", "Uva", "Vela", "Zeta"};
        // The empty search further down shows that the first probe is the sixth card. "ROSSINI"
        // begins with "ROS", so the search stops there, although Rosa and Rossi come earlier in
        // the order.
        QTest::newRow("first matching probe") << ten << true << "ros" << true << "Rossini";
        QTest::newRow("lower case, blanks around") << ten << true << "  tango " << false << "Tango";
        // The first probe, "ROSSINI", does not begin with "ROSA", so the search has to go on
        // towards the lower keys until it meets the one that does.
        QTest::newRow("exact name") << ten << true << "Rosa" << true << "Rosa";
        QTest::newRow("greater than every key") << ten << true << "zz" << true << "";
        QTest::newRow("less than every key") << ten << true << "aa" << false << "";
        // Any key begins with an empty text, so the very first probe matches. This shows which
        // card that probe is.
        QTest::newRow("empty text: the middle card") << ten << true << "" << true << "Rossini";
        // Keys are ordered by their bytes: É is 0xC9 and stands after Z, so "Élan" is the last
        // card. A search that compared by dictionary order would look in the wrong half.
        QTest::newRow("accented name") << QStringList{"Alfa", "Zeta", "Élan"} << true << "élan" << true << "Élan";
        QTest::newRow("y with diaeresis") << QStringList{"Alfa", "ÿves"} << true << "ÿv" << true << "ÿves";
        // Halving the range works only on a sorted index, so the search must sort first. As
        // stored, the index begins with "ZETA".
        QTest::newRow("unsorted index is sorted first") << QStringList{"Zeta", "Mario", "Alfa", "Bruno"} << false
                                                        << "alf" << true << "Alfa";
    }
    void nameSearch()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, sorted);
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(QString, found);
        testing::TestDrive drive;
        openArchive();
        addCards(names, sorted);
        zefnom* w = openWindow();
        QVERIFY(w);
        // Remembered because a search that finds nothing must leave the card on display as it was.
        const QString first = box(w, 0)->text();
        type(nome(w), typed);
        if (enter)
            QTest::keyClick(nome(w), Qt::Key_Return);
        else
            click(w, "b_cerca");
        const auto shown = take();
        QCOMPARE(messageTexts(shown), found.isEmpty() ? QStringLiteral("Scheda non trovata") : QString());
        if (found.isEmpty()) {
            QCOMPARE(box(w, 0)->text(), first);
        } else {
            QCOMPARE(box(w, 0)->text(), found);
            // The scroll bar has to move along with the card: its value, looked up in the stored
            // index, must lead to the same record that is shown.
            const auto e = stored<SortIndexRecord>(drive, Srt, scroll(w)->value());
            QCOMPARE(stored<CardRecord>(drive, Dat, e.RecordNumber).Field[0].trimmed(), found);
        }
        // The search box is emptied and keeps the focus whether or not a card was found, so the
        // next name can be typed at once.
        QCOMPARE(nome(w)->text(), QString());
        QCOMPARE(w->focusWidget(), nome(w));
        QCOMPARE(int(header(drive).NeedsSort), 0);
    }

    void scrollingSortsThenShowsTheScrollValue()
    {
        testing::TestDrive drive;
        openArchive();
        addCards({"Delta", "Alfa", "Charlie"}, false);
        zefnom* w = openWindow();
        QVERIFY(w);
        QCOMPARE(box(w, 0)->text(), QStringLiteral("Delta"));  // position 1 as it stands
        QCOMPARE(int(header(drive).NeedsSort), 1);
        // Before the sort, position 2 was Alfa; after it, it is Charlie. Showing Charlie proves
        // that the sort comes first and that the value is then read as a position of the new
        // order.
        scroll(w)->setValue(2);
        QCOMPARE(indexOrder(drive, 3), QStringLiteral("ALFA:2 CHARLIE:3 DELTA:1"));
        QCOMPARE(int(header(drive).NeedsSort), 0);
        QCOMPARE(box(w, 0)->text(), QStringLiteral("Charlie"));
        QVERIFY(child(w, "srt")->isHidden());
    }

    // The right arrow of the scroll bar: where a press stands on the bar, and how it is let go.
    void scrollArrow_data()
    {
        QTest::addColumn<int>("heldMs");
        QTest::addColumn<bool>("releaseLost");
        QTest::newRow("one click") << 0 << false;
        QTest::newRow("held past the repeat delay") << 900 << false;
        // The release comes while input is blocked (as under a sort that runs long): the bar is let go all
        // the same and does not go on repeating.
        QTest::newRow("release taken by blocked input") << 0 << true;
    }
    void scrollArrow()
    {
        QFETCH(int, heldMs);
        QFETCH(bool, releaseLost);
        testing::TestDrive drive;
        openArchive();
        // Kept in alphabetical order, so that a name's place in this list, plus one, is its index
        // position after the sort.
        const QStringList sorted = {"Alfa", "Bravo", "Charlie", "Delta", "Echo", "Fox", "Golf", "Hotel",
                                    "India", "Juliet", "Kilo", "Lima", "Mike", "November", "Oscar", "Papa",
                                    "Quebec", "Romeo", "Sierra", "Tango", "Uniform", "Victor", "Whisky"};
        QStringList appended = sorted;
        // Appending in reverse order leaves the index as far from sorted as can be, so the first
        // press on the arrow has real sorting to do while the button is down.
        std::reverse(appended.begin(), appended.end());
        addCards(appended, false);
        zefnom* w = openWindow();
        QVERIFY(w);
        QCOMPARE(box(w, 0)->text(), QStringLiteral("Whisky"));  // position 1 of the index as it stands
        QScrollBar* bar = scroll(w);
        // A point half the bar's height inside the right end, where the arrow is: on a bar of 200
        // by 20 pixels it is (189, 10).
        const QPoint right(bar->width() - bar->height() / 2 - 1, bar->height() / 2);
        auto shownPosition = [&] { return int(sorted.indexOf(box(w, 0)->text())) + 1; };

        QTest::mousePress(bar, Qt::LeftButton, {}, right);
        if (releaseLost) {
            // Input is blocked while `busy` exists, so the release sent inside this block never
            // reaches the bar. No other release is sent for this press later on.
            platform::Busy busy;
            QTest::mouseRelease(bar, Qt::LeftButton, {}, right);
        }
        // The press sorts the index first and the card follows it while the button is still down.
        QTRY_COMPARE(box(w, 0)->text(), QStringLiteral("Bravo"));
        QCOMPARE(bar->value(), 2);
        QCOMPARE(int(header(drive).NeedsSort), 0);
        QVERIFY(child(w, "srt")->isHidden());
        if (heldMs > 0) {
            QTest::qWait(heldMs);
            // The bar has to repeat while it is held, and the card has to keep up with it: the
            // position shown must equal the bar's value, not trail behind it.
            QVERIFY2(bar->value() > 3, qPrintable(QString::number(bar->value())));
            QCOMPARE(shownPosition(), bar->value());
        }
        if (!releaseLost)
            QTest::mouseRelease(bar, Qt::LeftButton, {}, right);
        // Pending events are handled before the value is read, so a step already under way is not
        // mistaken for one made after the release.
        QCoreApplication::processEvents();
        const int at = bar->value();
        QCOMPARE(shownPosition(), at);
        QTest::qWait(700);  // past the bar's repeat delay: nothing moves once it is let go
        QCOMPARE(bar->value(), at);
        QCOMPARE(shownPosition(), at);
        // The next click is one card.
        QTest::mouseClick(bar, Qt::LeftButton, {}, right);
        // One step further and no more: a repeat still running from the first press, or a second
        // step from this one, would give a higher position.
        QTRY_COMPARE(shownPosition(), at + 1);
        QTest::qWait(700);
        QCOMPARE(bar->value(), at + 1);
        QVERIFY(take().isEmpty());
    }

    void failedSortIsReported()
    {
        testing::TestDrive drive;
        openArchive();
        addCards({"Delta", "Alfa", "Charlie"}, false);
        zefnom* w = openWindow();
        QVERIFY(w);
        const Files before(drive);
        {
            testing::FileSizeLimit full(0);  // the sorted index cannot be written back
            scroll(w)->setValue(2);
        }
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text,
                 QStringLiteral("Impossibile riordinare l'indice dello schedario: errore di lettura o di scrittura del "
                                "file %1.\nVerificare lo spazio libero e i permessi del file.")
                     .arg(QDir::toNativeSeparators(drive.data(Srt))));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        // The index must be whole and in its old order, not partly rewritten, and the flag still
        // set, so that a later command sorts it.
        QCOMPARE(Files(drive).changedSince(before), QString());  // NeedsSort stays 1
        QVERIFY(child(w, "srt")->isHidden());
    }

    void onlyFineLavoroSorts_data()
    {
        QTest::addColumn<bool>("fine");
        QTest::newRow("Fine lavoro") << true;
        QTest::newRow("close box") << false;
    }
    void onlyFineLavoroSorts()
    {
        QFETCH(bool, fine);
        testing::TestDrive drive;
        openArchive();
        addCards({"Bravo", "Delta"});
        // The window deletes itself when it closes. The QPointer then becomes null, which gives
        // the test something to wait for and keeps it from using a dead pointer.
        QPointer<zefnom> w = openWindow();
        QVERIFY(w);
        click(w, "b_ins");
        type(box(w, 0), QStringLiteral("Alfa"));
        click(w, "b_conferma");
        QCOMPARE(int(header(drive).NeedsSort), 1);
        if (fine)
            click(w, "b_fine");
        else
            w->close();
        QTRY_VERIFY(!w);
        QVERIFY(take().isEmpty());
        QCOMPARE(int(header(drive).NeedsSort), fine ? 0 : 1);
        // The close box leaves Alfa at position 3, where the insert put it, and the flag at 1; the
        // sort is then left to whatever needs it next.
        QCOMPARE(indexOrder(drive, 3), fine ? QStringLiteral("ALFA:3 BRAVO:1 DELTA:2")
                                            : QStringLiteral("BRAVO:1 DELTA:2 ALFA:3"));
    }

    void riordinaNeedsTwoCards()
    {
        testing::TestDrive drive;
        openArchive();
        addCards({"Alfa"});
        zefnom* w = openWindow();
        QVERIFY(w);
        const Files before(drive);
        // With a single card there is nothing to order, and the command does not even report
        // "Riordino eseguito".
        click(w, "b_srt");
        QVERIFY(take().isEmpty());
        QCOMPARE(Files(drive).changedSince(before), QString());
    }

    // ---- Focus, keys, modes and hand-overs

    void focusRule()
    {
        testing::TestDrive drive;
        openArchive();
        addCards({"Alfa", "Beta"});
        zefnom* w = openWindow();
        QVERIFY(w);
        auto* docmail = w->findChild<QCheckBox*>(QStringLiteral("docmail"));
        // Browsing: a click into a field, the category or the flag gives the focus back to the search box.
        for (QWidget* target : {static_cast<QWidget*>(box(w, 1)), static_cast<QWidget*>(combo(w)),
                                static_cast<QWidget*>(docmail), static_cast<QWidget*>(box(w, zefnom::EmailIndex))}) {
            // The controls are clicked while enabled and visible; it is the window that sends the
            // focus back and undoes the effect, as the two checks after the loop confirm for the
            // flag and the category.
            QTest::mouseClick(target, Qt::LeftButton);
            QCOMPARE(w->focusWidget(), nome(w));
        }
        QVERIFY(!docmail->isChecked());
        QCOMPARE(combo(w)->currentIndex(), 1);

        // Editing: the focus stays where the user puts it; Enter moves to the next shown field, and from the
        // last defined one to the notes.
        click(w, "b_mod");
        QTest::mouseClick(box(w, 1), Qt::LeftButton);
        QCOMPARE(w->focusWidget(), box(w, 1));
        QTest::keyClick(box(w, 0), Qt::Key_Return);
        QCOMPARE(w->focusWidget(), box(w, 1));
        // Box 2 is field 3. Boxes 3 to 14 are hidden, and the focus must skip them all instead of
        // landing on a hidden control.
        QTest::keyClick(box(w, 2), Qt::Key_Return);  // field 16 is the next one shown
        QCOMPARE(w->focusWidget(), box(w, 15));
        QTest::keyClick(box(w, 15), Qt::Key_Return);
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(notes(w)));
        QTest::mouseClick(docmail, Qt::LeftButton);
        QVERIFY(docmail->isChecked());
    }

    // While inserting or modifying, "Elimina", "Riordina", "Modifica" and a card chosen in the picker do
    // nothing: they never replace or store the card being edited.
    void editingIsNotDisturbed()
    {
        testing::TestDrive drive;
        openArchive();
        addCards({"Alfa", "Beta", "Gamma"});
        zefnom* w = openWindow();
        QVERIFY(w);
        const Files before(drive);
        click(w, "b_ins");
        type(box(w, 0), QStringLiteral("Nuova"));
        click(w, "b_eli");
        click(w, "b_srt");
        click(w, "b_mod");
        // Prepares what the picker would leave behind: a name in the search box and the state
        // "chosen". Activating the window would then normally start a search and replace the card.
        nome(w)->setText(QStringLiteral("Beta"));
        cards::PickState = cards::PickChosen;
        w->Form_Activate();
        // The choice is dropped and not postponed. If the state stayed set, the search would run
        // at the next activation after the edit had ended.
        QCOMPARE(cards::PickState, 0);
        QVERIFY(take().isEmpty());
        QVERIFY(editing(w));
        QCOMPARE(box(w, 0)->text(), QStringLiteral("Nuova"));
        QCOMPARE(Files(drive).changedSince(before), QString());

        click(w, "b_annulla");
        QVERIFY(!editing(w));
        // "Annulla" shows the stored card again in place of the typed values, and the comparison
        // after it proves that giving up writes nothing.
        QCOMPARE(box(w, 0)->text(), QStringLiteral("Alfa"));
        QCOMPARE(Files(drive).changedSince(before), QString());
    }

    void pickerAnswerRunsTheSearch_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("shown");
        QTest::newRow("card chosen") << cards::PickChosen << "Gamma";
        QTest::newRow("picker left open or closed") << cards::PickOpened << "Alfa";
    }
    void pickerAnswerRunsTheSearch()
    {
        QFETCH(int, state);
        QFETCH(QString, shown);
        testing::TestDrive drive;
        openArchive();
        addCards({"Alfa", "Beta", "Gamma"});
        zefnom* w = openWindow();
        QVERIFY(w);
        // The window is already active, and activating it again would cause no event. Another
        // window has to take its place first, so that the return is a real activation.
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        nome(w)->setText(QStringLiteral("Gamma"));
        cards::PickState = state;
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Both states are used up by the activation; only "chosen" starts the search. With
        // "opened" the name stays in the box unused and Alfa remains shown.
        QCOMPARE(cards::PickState, 0);
        QCOMPARE(box(w, 0)->text(), shown);
        QVERIFY(take().isEmpty());
    }

    void namedControlsAndPictures()
    {
        testing::TestDrive drive;
        openArchive();
        zefnom* w = openWindow();
        QVERIFY(w);
        // The order counts: each button must sit in the container "bottone" with the same index as
        // its place here. "Label5" is among them because it is a button in spite of its name.
        const char* buttons[] = {"b_ins", "b_mod", "b_dup", "b_eli", "b_srt", "Label5", "b_altro", "b_fine",
                                 "b_conferma", "b_annulla"};
        for (int i = 0; i < 10; ++i) {
            auto* b = w->findChild<QAbstractButton*>(QLatin1String(buttons[i]));
            QVERIFY2(b, buttons[i]);
            QCOMPARE(b->parentWidget()->objectName(), arrayName(QStringLiteral("bottone"), i));
        }
        for (const char* name : {"Lab1", "Label3", "siono", "srt", "srtval", "Label4", "b_cerca", "b_lista"})
            QVERIFY2(child(w, name), name);
        QCOMPARE(platform::topTwips(child(w, "siono")), 7860);
        QCOMPARE(platform::leftTwips(child(w, "srt")), 0);
        QCOMPARE(nome(w)->maxLength(), 40);
        QCOMPARE(box(w, zefnom::EmailIndex)->maxLength(), 60);
    }

    void anotherArchiveClosesTheWindowUnwritten()
    {
        testing::TestDrive drive;
        openArchive();
        addCards({"Alfa"});
        QPointer<zefnom> w = openWindow();
        QVERIFY(w);
        click(w, "b_ins");
        type(box(w, 0), QStringLiteral("Nuova"));
        // Taken after the typing, with the unsaved card still in the window: what is tested is
        // that the forced closing neither stores it nor sorts the index.
        const Files before(drive);
        testing::makeCurrent(2);
        // The closing follows from the change of the current archive. It may be completed only
        // when events are handled, hence the wait and not a plain check.
        QTRY_VERIFY(!w);
        QCOMPARE(Files(drive).changedSince(before), QString());
    }
};

// Creates the application object that widgets need and runs the private slots in order. The test
// class is declared in a source file, so its generated meta-object code has to be included at the
// end of it.
QTEST_MAIN(TestCardWindow)
#include "tst_zefnom.moc"
