// The heading, duplication and counters windows of the current archive, driven through their controls.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "StoreFixtures.h"
#include "platform/Controls.h"
#include "platform/Form.h"
#include "platform/WindowRegistry.h"
#include "store/ArchiveCreation.h"
#include "store/ArchiveHeading.h"
#include "store/ArchiveMaintenance.h"
#include "store/FieldDefinitions.h"
#include "store/StoreWindows.h"
#include "support/CardAppend.h"
#include "support/TestSupport.h"

using namespace store;
using platform::RecordChannels;
using platform::MessageScript::take;
using testing::slotRecord;

namespace {

// slotRecord takes the record size from the end of the file name, so the directory file must be
// passed with its ".tot" ending and the extension file without it.
const QString Dir = QStringLiteral("brvsch.tot");
const QString Ext = QStringLiteral("brvsch.tt2");

// The window comes from the registry by name, so registerWindows() must have run first. The tests
// use the same name with find() to see that the window is gone.
QWidget* open(const char* name) { return platform::WindowRegistry::show(QLatin1String(name)); }
// The result is null when the window has no box with that index, and the callers use it unchecked.
QLineEdit* box(QWidget* w, int i) { return w->findChild<QLineEdit*>(platform::arrayName(QStringLiteral("Text1"), i)); }

// Replaces what a box shows with key events, so the box reacts as it does to a user. An empty text
// sends no keys and just leaves the box cleared.
void type(QWidget* w, int i, const QString& text)
{
    box(w, i)->clear();
    QTest::keyClicks(box(w, i), text);
}

// Archives 1 to 5 in use, each with its own field definitions and note lines; `current` is open.
void directory(int current, int slotCount = 10)
{
    // Slots 6 to slotCount stay blank, so with the default of 10 the first free slot is 6. The
    // tests of duplication count on that.
    testing::makeDirectory({1, 2, 3, 4, 5}, slotCount);
    for (int n = 1; n <= 5; ++n) {
        // Both records are read back before they are changed, which keeps the name, number and
        // description that makeDirectory gave them.
        auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, n);
        auto ext = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, n);
        def.Field[0].Label.set(QStringLiteral("Nome %1").arg(n));
        def.Field[0].Type = 1;
        def.Field[0].Length = 30;
        // Text that is not among the values the windows are seen to show. It makes the
        // whole-record comparisons fail if a save or a copy drops it.
        def.Reserved1.set(QStringLiteral("riservato"));
        ext.Field[2].Label.set(QStringLiteral("Campo 18 di %1").arg(n));
        // The two leading blanks are deliberate: the windows are expected to show "Via Roma 3" for
        // archive 3, without them.
        ext.NoteLines[0].set(QStringLiteral("  Via Roma %1").arg(n));
        ext.NoteLines[3].set(QStringLiteral("Quarta"));
        ext.ReservedLines[0].set(QStringLiteral("riga"));
        platform::putRecord(DirectoryChannel, n, def);
        platform::putRecord(DirectoryExtChannel, n, ext);
    }
    // Comes last, because makeCurrent takes the labels from the stored records and then opens the
    // archive's files.
    testing::makeCurrent(current);
}

// Distinct contents for every file archive nnn may own.
QMap<QString, QByteArray> sourceFiles(const testing::TestDrive& drive, const QString& nnn)
{
    // The map is keyed by what follows the number in the file name. "p.tot" and "l.tot" have no
    // leading dot, so archive 003 gets brv003p.tot beside its header brv003.tot. The contents
    // repeat the key, so a copy made from the wrong file shows up in a comparison.
    QMap<QString, QByteArray> files;
    for (const char* e : {".cat", ".lay", ".chx", ".lka", ".eti", "p.tot", "l.tot", ".pdf"})
        files.insert(QLatin1String(e), QByteArray("contenuto ") + e);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        drive.write(QStringLiteral("brv") + nnn + it.key(), it.value());
    return files;
}

}  // namespace

// Drives three windows as a user would and then compares the bytes of the files they write. A test
// makes a TestDrive, fills it through directory() or makeDirectory(), opens a window by name,
// types, presses a button and looks at the records, the messages and the current archive. The
// current archive and the record channels are shared by the whole process, so the drive must exist
// before anything is opened. Messages are collected by a script, and take() hands over those shown
// so far. Windows may go away only after events are processed, hence the QTRY checks.
class TestArchiveWindows : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests; open() depends on these registrations.
    void initTestCase() { registerWindows(); }

    // ---- "Modifica intestazione schedario"

    void headingShowsAndStoresTrimmed()
    {
        testing::TestDrive drive;
        directory(3);
        auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, 3);
        // The stored name gets leading blanks so that both the trimmed display and the trimmed
        // save can be seen.
        def.Name.set(QStringLiteral("   Fornitori"));
        platform::putRecord(DirectoryChannel, 3, def);
        // The name takes bytes 0 to 39 and the number starts at byte 1002. The 960 bytes from 42
        // to 1001 hold the field definitions, which saving a heading must leave untouched.
        const QByteArray fields = slotRecord(drive, Dir, 3).mid(42, 960);

        QWidget* w = open("zefmodi");
        QCOMPARE(w->windowTitle(), QStringLiteral("Modifica intestazione schedario"));
        // Box 0 is the name, boxes 1 to 4 are the first four note lines and box 5 is the
        // description. Box 4 therefore shows NoteLines[3].
        QCOMPARE(box(w, 0)->text(), QStringLiteral("Fornitori"));
        QCOMPARE(box(w, 1)->text(), QStringLiteral("Via Roma 3"));
        QCOMPARE(box(w, 4)->text(), QStringLiteral("Quarta"));
        QCOMPARE(box(w, 5)->text(), QStringLiteral("Gestione 003"));
        QCOMPARE(w->focusWidget(), box(w, 0));

        // With an empty description the labels fall back to the fixed text "Schedario:", which is
        // checked below.
        type(w, 5, QString());
        testing::clickCopi(w, 0);
        QTRY_VERIFY(!platform::WindowRegistry::find(QStringLiteral("zefmodi")));
        QCOMPARE(slotRecord(drive, Dir, 3).left(40), testing::field("Fornitori", 40));
        QCOMPARE(slotRecord(drive, Dir, 3).mid(42, 960), fields);
        // The first note line starts at byte 320 of the extension record. It was stored with
        // leading blanks and comes back without them although nobody typed in its box, since the
        // save writes what the box shows.
        QCOMPARE(slotRecord(drive, Ext, 3).mid(320, 60), testing::field("Via Roma 3", 60));
        QCOMPARE(slotRecord(drive, Ext, 3).mid(860, 30), testing::field("", 30));
        const ArchiveLabels& l = CurrentArchive::instance().labels();
        // The name in the label keeps its full width of 40 characters, because the stored
        // fixed-length text is used and not the trimmed one.
        QCOMPARE(l.stabili, QStringLiteral("003 ") + QStringLiteral("Fornitori").leftJustified(40));
        QCOMPARE(l.label2, QStringLiteral("Schedario:"));
        QCOMPARE(l.label2Top, 30);

        // A description puts the number and name on the upper line.
        w = open("zefmodi");
        // The previous save left the description blank, so this shows the labels changing places:
        // the description moves to the top position 30 that "Schedario:" had.
        type(w, 5, QStringLiteral("Acquisti"));
        testing::clickCopi(w, 0);
        QCOMPARE(CurrentArchive::instance().labels().label2, QStringLiteral("Acquisti").leftJustified(30));
        QCOMPARE(CurrentArchive::instance().labels().stabiliTop, 30);
    }

    void headingKeepsDefinitionsSavedMeanwhile()
    {
        // The window is opened first and the definitions are saved behind its back. Its own save
        // must therefore read the records again and change just the heading; writing back records
        // kept since opening would undo the new definitions.
        testing::TestDrive drive;
        directory(2);
        QWidget* w = open("zefmodi");
        FieldDefinitionRows rows = LoadFieldDefinitions(2);
        // Row 1 belongs to the directory record and row 17, the eighteenth field, to the extension
        // record, so both files are put to the test.
        rows[1] = {QStringLiteral("Telefono"), 1, 20};
        rows[17] = {QStringLiteral("Cellulare"), 1, 15};
        QVERIFY(SaveFieldDefinitions(2, rows));
        // Taken after the definitions were saved and before the heading is, so equality below
        // means that the new definitions survived.
        const QByteArray fields = slotRecord(drive, Dir, 2).mid(42, 960);
        const QByteArray extFields = slotRecord(drive, Ext, 2).left(320);

        type(w, 0, QStringLiteral("Clienti nuovi"));
        testing::clickCopi(w, 0);
        QCOMPARE(slotRecord(drive, Dir, 2).mid(42, 960), fields);
        QCOMPARE(slotRecord(drive, Ext, 2).left(320), extFields);
        QCOMPARE(slotRecord(drive, Dir, 2).left(40), testing::field("Clienti nuovi", 40));
    }

    void headingCancelledOrSwitchedAwayWritesNothing_data()
    {
        // Two ways of leaving the window without storing: its cancel button, and a switch of the
        // current archive while it is open.
        QTest::addColumn<bool>("switchArchive");
        QTest::newRow("Annulla") << false;
        QTest::newRow("another archive") << true;
    }
    void headingCancelledOrSwitchedAwayWritesNothing()
    {
        QFETCH(bool, switchArchive);
        testing::TestDrive drive;
        directory(2);
        const QByteArray dir = drive.bytes(Dir), ext = drive.bytes(Ext);
        // The pointer turns null when the window is deleted, which also covers the case where no
        // button is pressed.
        QPointer<QWidget> w = open("zefmodi");
        type(w, 0, QStringLiteral("Cambiato"));
        type(w, 2, QStringLiteral("Nota"));
        // Opening archive 4 closes the windows bound to archive 2. The text typed for archive 2
        // must reach neither archive, which is why the complete files are compared.
        if (switchArchive)
            testing::makeCurrent(4);
        else
            testing::clickCopi(w, 1);
        QTRY_VERIFY(!w);
        QCOMPARE(drive.bytes(Dir), dir);
        QCOMPARE(drive.bytes(Ext), ext);
    }

    // ---- "Duplicazione schedario"

    void duplicationCopiesIntoTheFirstFreeSlot()
    {
        // Follows one successful copy from 003 to 006: which files are taken over, which stay
        // behind, what happens to leftovers of the target number, and which archive is current
        // afterwards.
        testing::TestDrive drive;
        directory(3);
        // Cards, header and index of the source, written through the archive's channels.
        CardRecord card = CardRecord::blank();
        card.Field[0].set(QStringLiteral("Rossi"));
        CardExtraRecord extra = CardExtraRecord::blank(99);
        // Three cards give a .dat file of 3 * 916 = 2748 bytes, so the later comparison cannot
        // succeed on two empty files.
        for (int i = 0; i < 3; ++i)
            QVERIFY(testing::AppendCard(card, extra));
        // Adds files that a copy takes over (.cat, .lay, .chx) next to files that it leaves behind
        // (.lka, .eti, p.tot, l.tot, .pdf).
        const auto files = sourceFiles(drive, QStringLiteral("003"));
        drive.write(QStringLiteral("brv006.lay"), "vecchio");    // left by an archive once deleted
        drive.write(QStringLiteral("brv006.eti"), "etichette");  // not in the table: serves the copy
        drive.write(QStringLiteral("brv001.003"), "note");
        // Notes of the cards of an archive once deleted from slot 6: no card of the copy takes them.
        drive.write(QStringLiteral("brv002.006"), "note di un archivio eliminato");
        // The same kind of leftover in capitals: notes must be found whatever the case of their
        // names.
        drive.write(QStringLiteral("BRV003.006"), "note di un archivio eliminato");
        const QByteArray sourceDef = slotRecord(drive, Dir, 3), sourceExt = slotRecord(drive, Ext, 3);

        QWidget* w = open("zefdupl");
        QCOMPARE(w->windowTitle(), QStringLiteral("Duplicazione schedario"));
        // The name starts empty because the copy needs one of its own, while the other boxes are
        // filled from the source.
        QVERIFY(box(w, 0)->text().isEmpty());
        QCOMPARE(box(w, 1)->text(), QStringLiteral("Via Roma 3"));
        QCOMPARE(box(w, 5)->text(), QStringLiteral("Gestione 003"));
        type(w, 0, QStringLiteral("Copia"));
        // Typed leading blanks are kept in the record, unlike those of a loaded line. The first
        // note line below loses its blanks and this one does not.
        type(w, 2, QStringLiteral("  seconda"));
        type(w, 5, QString());
        testing::clickCopi(w, 0);
        QTRY_VERIFY(!platform::WindowRegistry::find(QStringLiteral("zefdupl")));
        QVERIFY(take().isEmpty());

        // The expected record is the source with just the name and the number replaced. Every
        // other byte, reserved ones included, must match.
        QByteArray def = sourceDef;
        def.replace(0, 40, testing::field("Copia", 40));
        def.replace(1002, 3, "006");
        QCOMPARE(slotRecord(drive, Dir, 6), def);
        QByteArray ext = sourceExt;
        ext.replace(320, 60, testing::field("Via Roma 3", 60));  // as the box shows it
        ext.replace(380, 60, testing::field("  seconda", 60));
        ext.replace(860, 30, testing::field("", 30));
        QCOMPARE(slotRecord(drive, Ext, 6), ext);
        QCOMPARE(slotRecord(drive, Dir, 3), sourceDef);

        // .tot, .dat, .dte and .srt were written through the channels and the other three by
        // sourceFiles. Comparing their contents shows that the channel data had reached the files
        // before they were copied.
        for (const char* e : {".cat", ".lay", ".tot", ".dat", ".dte", ".srt", ".chx"}) {
            const QString to = QStringLiteral("brv006") + QLatin1String(e);
            QVERIFY2(QFile::exists(drive.data(to)), qPrintable(to));
            QCOMPARE(drive.bytes(to), drive.bytes(QStringLiteral("brv003") + QLatin1String(e)));
        }
        QCOMPARE(drive.bytes(QStringLiteral("brv006.dat")).size(), 3 * 916);
        for (const char* e : {".lka", "p.tot", "l.tot", ".pdf"})
            QVERIFY2(!QFile::exists(drive.data(QStringLiteral("brv006") + QLatin1String(e))), e);
        QCOMPARE(drive.bytes(QStringLiteral("brv006.eti")), QByteArray("etichette"));
        // Name filters of QDir ignore case by default, so this catches BRV003.006 as well. It also
        // shows that the source's own note brv001.003 was not copied to brv001.006.
        QCOMPARE(QDir(drive.data(QString())).entryList({QStringLiteral("brv???.006")}, QDir::Files), QStringList());
        // No file with a name ending in "~" may remain beside the archives once the copy is
        // complete.
        QCOMPARE(QDir(drive.data(QString())).entryList({QStringLiteral("*~")}, QDir::Files), QStringList());

        const ArchiveLabels& l = CurrentArchive::instance().labels();
        // Here the label has the name as typed, without padding to 40 characters, unlike the label
        // after a change of heading.
        QCOMPARE(l.stabili, QStringLiteral("006 Copia"));
        QCOMPARE(l.label2, QStringLiteral("Schedario:"));
        QCOMPARE(l.stabiliTop, 270);
        // The copy has become the open archive, and the four channels below must have moved to its
        // files along with it.
        QCOMPARE(CurrentArchive::instance().openNumber(), QStringLiteral("006"));
        for (int ch : {int(CardChannel), int(SortIndexChannel), int(CardExtraChannel), int(HeaderChannel)})
            QVERIFY(RecordChannels::path(ch).contains(QStringLiteral("brv006.")));
        QVERIFY(RecordChannels::isOpen(DirectoryChannel) && RecordChannels::isOpen(DirectoryExtChannel));
    }

    void duplicationOfAMissingFileRemovesTheTargets()
    {
        // Archive 003 has no .lay file here, since sourceFiles is not called. The target's old one
        // must then go, or the copy would show a layout its source does not have.
        testing::TestDrive drive;
        directory(3);
        drive.write(QStringLiteral("brv002.lay"), "vecchio");
        // Slot 2 is freed: the copy goes there and takes over none of the old .lay.
        auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, 2);
        // Blanking the number is enough to free the slot, although the name and the fields are
        // still there.
        def.Number.blank();
        platform::putRecord(DirectoryChannel, 2, def);
        QWidget* w = open("zefdupl");
        type(w, 0, QStringLiteral("Copia"));
        testing::clickCopi(w, 0);
        // Slots 2 and 6 are both free and the lower one is taken.
        QCOMPARE(CurrentArchive::instance().number(), QStringLiteral("002"));
        QVERIFY(!QFile::exists(drive.data(QStringLiteral("brv002.lay"))));
    }

    void failedCopyIsUndone()
    {
        // A copy that fails halfway must leave the drive, the directory and the open archive as
        // they were before the button was pressed.
        testing::TestDrive drive;
        directory(3);
        sourceFiles(drive, QStringLiteral("003"));
        QFile::remove(drive.data(QStringLiteral("brv003.chx")));
        QVERIFY(QDir().mkpath(drive.data(QStringLiteral("brv003.chx"))));  // exists, cannot be copied
        // These two stand in the way of the copy and may already have been replaced or removed
        // when it fails, so they have to be brought back with their old contents.
        drive.write(QStringLiteral("brv006.lay"), "vecchio");
        drive.write(QStringLiteral("brv002.006"), "note");
        const QByteArray dir = drive.bytes(Dir), ext = drive.bytes(Ext);
        // The folder brv003.chx is not in this list, as QDir::Files leaves folders out. The list
        // comes sorted, so the two can be compared directly.
        const QStringList before = QDir(drive.data(QString())).entryList(QDir::Files);

        QPointer<QWidget> w = open("zefdupl");
        type(w, 0, QStringLiteral("Copia"));
        testing::clickCopi(w, 0);
        // The window closes after a failed copy too; the one message tells the user what happened.
        QTRY_VERIFY(!w);
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QVERIFY(shown[0].text.contains(QStringLiteral("brv003.chx")));
        QCOMPARE(drive.bytes(Dir), dir);
        QCOMPARE(drive.bytes(Ext), ext);
        QCOMPARE(QDir(drive.data(QString())).entryList(QDir::Files), before);
        QCOMPARE(drive.bytes(QStringLiteral("brv006.lay")), QByteArray("vecchio"));
        QCOMPARE(drive.bytes(QStringLiteral("brv002.006")), QByteArray("note"));
        QCOMPARE(CurrentArchive::instance().number(), QStringLiteral("003"));
        QCOMPARE(CurrentArchive::instance().openNumber(), QStringLiteral("003"));
        // The source's files are open again, so work on archive 003 can go on after the failure.
        QVERIFY(RecordChannels::path(CardChannel).endsWith(QStringLiteral("brv003.dat")));
        QVERIFY(RecordChannels::isOpen(HeaderChannel));
    }

    // The current archive's slot and slot 1 are never free, however their numbers read: no copy and no new
    // archive may be written over them.
    void damagedCurrentSlotIsNeverFree()
    {
        testing::TestDrive drive;
        directory(1);
        auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, 1);
        // "abc" gives no archive number, so a test of the number alone would take slot 1 for free.
        def.Number.set(QStringLiteral("abc"));
        platform::putRecord(DirectoryChannel, 1, def);
        // Slot 1 is passed over in spite of its number and 2 to 5 are in use, which leaves 6.
        QCOMPARE(FindFreeArchiveSlot(), std::optional<int>(6));

        const QByteArray slot1 = slotRecord(drive, Dir, 1);
        QWidget* w = open("zefdupl");
        type(w, 0, QStringLiteral("Copia"));
        testing::clickCopi(w, 0);
        QCOMPARE(CurrentArchive::instance().number(), QStringLiteral("006"));
        QCOMPARE(slotRecord(drive, Dir, 1), slot1);

        NewArchive input;
        input.name = QStringLiteral("Nuovo");
        // The copy above has taken slot 6, so the next creation gets 7. Creation and duplication
        // follow the same rule for free slots.
        QCOMPARE(CreateArchive(input).number, QStringLiteral("007"));
    }

    void duplicationWithoutAFreeSlot()
    {
        testing::TestDrive drive;
        QList<int> all;
        for (int n = 1; n <= MaxArchives; ++n)
            all << n;
        // Called without a slot count, so the directory has its full MaxArchives slots, and all of
        // them are in use.
        testing::makeDirectory(all);
        testing::makeCurrent(4);
        const QByteArray dir = drive.bytes(Dir);
        QPointer<QWidget> w = open("zefdupl");
        type(w, 0, QStringLiteral("Copia"));
        testing::clickCopi(w, 0);
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.contains(QStringLiteral("999")));
        QCOMPARE(drive.bytes(Dir), dir);
        // The refusal must leave archive 004 open with its card channel, and the directory
        // unchanged.
        QCOMPARE(CurrentArchive::instance().openNumber(), QStringLiteral("004"));
        QVERIFY(RecordChannels::isOpen(CardChannel));
    }

    void duplicationCancelled()
    {
        testing::TestDrive drive;
        directory(3);
        sourceFiles(drive, QStringLiteral("003"));
        const QByteArray dir = drive.bytes(Dir), ext = drive.bytes(Ext);
        QPointer<QWidget> w = open("zefdupl");
        type(w, 0, QStringLiteral("Copia"));
        testing::clickCopi(w, 1);
        QTRY_VERIFY(!w);
        QCOMPARE(drive.bytes(Dir), dir);
        QCOMPARE(drive.bytes(Ext), ext);
        // Cancelling must not have created target files either; 006 is the slot that the copy
        // would have used.
        QVERIFY(!QFile::exists(drive.data(QStringLiteral("brv006.cat"))));
        QCOMPARE(CurrentArchive::instance().openNumber(), QStringLiteral("003"));
    }

    // ---- "Variazione indici"

    void counterValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");  // -1: not valid
        QTest::newRow("plain") << "125" << 125;
        // Halves go to the even neighbour: 12.5 becomes 12, while 13.5 becomes 14.
        QTest::newRow("half down to even") << "12.5" << 12;
        QTest::newRow("half up to even") << "13.5" << 14;
        QTest::newRow("hexadecimal") << "&h1F" << 31;
        QTest::newRow("lowest") << "0" << 0;
        QTest::newRow("highest") << "30000" << 30000;
        // The range is checked before rounding. 30000.4 would round to 30000 and 30000.5 to the
        // even 30000, yet both are refused.
        QTest::newRow("a little beyond") << "30000.4" << -1;
        QTest::newRow("one beyond") << "30001" << -1;
        QTest::newRow("half beyond") << "30000.5" << -1;
        QTest::newRow("negative") << "-1" << -1;
        // Refused for the same reason, although it would round to 0.
        QTest::newRow("a little negative") << "-0.4" << -1;
        QTest::newRow("far beyond") << "40000" << -1;
        // Reading stops at the first character that does not belong to a number. "12abc" gives 12,
        // and "abc" gives 0, which is a valid value and no error.
        QTest::newRow("trailing letters") << "12abc" << 12;
        QTest::newRow("no number") << "abc" << 0;
        // Blanks are skipped even between digits, so " 1 2" reads as 12.
        QTest::newRow("blanks inside") << " 1 2" << 12;
    }
    void counterValue()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        const auto v = CounterValue(text);
        // An empty result stands for a refused value and is turned into -1 for the comparison;
        // valid values start at 0.
        QCOMPARE(v ? int(*v) : -1, value);
    }

    void countersShowAndStore()
    {
        testing::TestDrive drive;
        directory(2);
        testing::writeHeader(QStringLiteral("002"), 125);
        // writeHeader closes the header channel when it is done, so the archive has to be opened
        // again before the window can read the header.
        testing::makeCurrent(2);
        QByteArray header = drive.bytes(QStringLiteral("brv002.tot"));
        // Sets bytes that the window has no box for: the low byte of NeedsSort and the last eight
        // bytes. Storing the counters must carry them over.
        header.replace(2, 1, "\x01");
        header.replace(8, 8, "ABCDEFGH");
        drive.write(QStringLiteral("brv002.tot"), header);

        QWidget* w = open("zefaind");
        QCOMPARE(w->windowTitle(), QStringLiteral("Variazione indici"));
        QCOMPARE(box(w, 0)->text(), QStringLiteral("125"));
        QCOMPARE(box(w, 1)->text(), QStringLiteral("0"));
        type(w, 0, QStringLiteral("30000"));
        type(w, 1, QStringLiteral("13.5"));
        // Button 1 of this group stores and button 0 leaves without storing.
        testing::clickButton(w, QStringLiteral("command3d4(1)"));
        QTRY_VERIFY(!platform::WindowRegistry::find(QStringLiteral("zefaind")));
        QVERIFY(take().isEmpty());
        QByteArray expected = header;
        // The counters are stored low byte first: 30000 is 0x7530, hence 30 75, and 13.5 is
        // rounded to 14, hence 0e 00. The explicit length is needed because the second value
        // contains a NUL byte.
        expected.replace(0, 2, QByteArray("\x30\x75", 2));
        expected.replace(6, 2, QByteArray("\x0e\x00", 2));
        QCOMPARE(drive.bytes(QStringLiteral("brv002.tot")), expected);
    }

    void countersRefuseValuesOutOfRange()
    {
        testing::TestDrive drive;
        directory(2);
        testing::writeHeader(QStringLiteral("002"), 7);
        testing::makeCurrent(2);
        const QByteArray header = drive.bytes(QStringLiteral("brv002.tot"));
        QWidget* w = open("zefaind");
        // The box is checked when it loses the focus, and focus changes need an active window.
        QVERIFY(QTest::qWaitForWindowActive(w));

        // Leaving the box.
        type(w, 0, QStringLiteral("30001"));
        box(w, 1)->setFocus(Qt::TabFocusReason);
        auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Il numero di record o di documento non è valido"));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        // The refused box gets the focus back and keeps its text, so that the user can correct it.
        QCOMPARE(w->focusWidget(), box(w, 0));
        QCOMPARE(box(w, 0)->text(), QStringLiteral("30001"));

        // "Memorizza" without leaving it.
        type(w, 0, QStringLiteral("-1"));
        // The button checks the values itself, so an invalid one is caught without a change of
        // focus. It gives one message and the window stays open.
        testing::clickButton(w, QStringLiteral("command3d4(1)"));
        shown = take();
        QCOMPARE(shown.size(), 1);
        QVERIFY(w->isVisible());
        QCOMPARE(drive.bytes(QStringLiteral("brv002.tot")), header);

        // Leaving without storing works although the box still holds "-1".
        testing::clickButton(w, QStringLiteral("command3d4(0)"));
        QTRY_VERIFY(!platform::WindowRegistry::find(QStringLiteral("zefaind")));
        QCOMPARE(drive.bytes(QStringLiteral("brv002.tot")), header);
    }

    void countersCloseWhenAnotherWindowIsActivated()
    {
        testing::TestDrive drive;
        directory(2);
        QPointer<QWidget> w = open("zefaind");
        QVERIFY(QTest::qWaitForWindowActive(w));
        // A valid value that is not stored. It must be gone once the window has been closed by the
        // activation of another.
        type(w, 0, QStringLiteral("99"));
        // Its own message box does not close it.
        type(w, 1, QStringLiteral("40000"));
        testing::clickButton(w, QStringLiteral("command3d4(1)"));
        QCOMPARE(take().size(), 1);
        QVERIFY(w && w->isVisible());

        // Activating another window of the program closes this one, and the new one stays.
        QPointer<QWidget> other = open("zefmodi");
        QVERIFY(QTest::qWaitForWindowActive(other));
        QTRY_VERIFY(!w);
        QVERIFY(other);
        QCOMPARE(drive.bytes(QStringLiteral("brv002.tot")), QByteArray());
    }

    void countersWithAnUnreadableHeader()
    {
        testing::TestDrive drive;
        directory(2);
        // With its channel closed the header cannot be read, which must lead to a message and not
        // to counters taken for zero.
        RecordChannels::close(HeaderChannel);
        QPointer<QWidget> w = open("zefaind");
        auto shown = take();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.contains(QStringLiteral("brv002.tot")));
        // Storing is refused as well and reported a second time. The window stays open and no
        // header bytes are written.
        testing::clickButton(w, QStringLiteral("command3d4(1)"));
        shown = take();
        QCOMPARE(shown.size(), 1);
        QVERIFY(w && w->isVisible());
        QCOMPARE(drive.bytes(QStringLiteral("brv002.tot")), QByteArray());
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestArchiveWindows)
#include "tst_archivewindows.moc"
