// The card field definition window, driven through its controls.
#include <QComboBox>
#include <QGroupBox>
#include <QPointer>
#include <QTest>

#include <cstring>

#include "StoreFixtures.h"
#include "platform/AccessKeys.h"
#include "platform/Controls.h"
#include "platform/WindowRegistry.h"
#include "store/CurrentArchive.h"
#include "store/FieldDefinitions.h"
#include "store/Globals.h"
#include "store/StoreWindows.h"
#include "store/zefsch.h"
#include "support/TestSupport.h"

using namespace store;
using platform::RecordChannels;
using testing::field;

namespace {

// Holds records of 1125 bytes, with card fields 1 to 15 of each archive; the file below holds
// records of 2862 bytes, with fields 16 to 20.
const QString Dir = QStringLiteral("brvsch.tot");
const QString Ext = QStringLiteral("brvsch.tt2");

zefsch* openWindow() { return qobject_cast<zefsch*>(platform::WindowRegistry::show(QStringLiteral("zefsch"))); }

// findChild matches the class as well as the name, so asking for the wrong control type gives null
// even when the name exists.
template <typename T>
T* ctl(QWidget* w, const char* name, int i)
{
    return w->findChild<T*>(platform::arrayName(QLatin1String(name), i));
}
QLineEdit* text(QWidget* w, int i) { return ctl<QLineEdit>(w, "Text1", i); }
// List index p stands for stored type p + 1; -1, nothing chosen, stands for 0.
QComboBox* type(QWidget* w, int i) { return ctl<QComboBox>(w, "Combo1", i); }
// The same shift as for the types: index 29 is the item "30" and is stored as 30.
QComboBox* length(QWidget* w, int i) { return ctl<QComboBox>(w, "Combo2", i); }

// Low byte first, as the numbers lie in the records: 99 gives the bytes 63 00.
QByteArray le16(int v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF)); }

// Builds the 64 bytes of one field: label 40, type 2, length 2, reserved 20. type and length are
// the stored numbers, one more than the list indexes.
QByteArray group(const QByteArray& label, int type, int length, const QByteArray& reserved = field("", 20))
{
    return field(label, 40) + le16(type) + le16(length) + reserved;
}

QByteArray record(const testing::TestDrive& drive, const QString& file, int n)
{
    const int size = file == Dir ? 1125 : 2862;
    // Records count from 1, so record 2 of the directory starts at byte 1125. Past the end of the
    // file mid() returns fewer bytes or none, and the comparison then fails.
    return drive.bytes(file).mid((n - 1) * size, size);
}

// The 64 bytes of card field k of slot n as stored.
QByteArray storedGroup(const testing::TestDrive& drive, int n, int k)
{
    // Fields 1 to 15 follow 42 bytes of other data: field 15 starts at 42 + 64 * 14 = 938. Fields
    // 16 to 20 open the extension record, so field 17 starts at 64.
    return k <= 15 ? record(drive, Dir, n).mid(42 + 64 * (k - 1), 64) : record(drive, Ext, n).mid(64 * (k - 16), 64);
}

// Everything of slot n that is not a field definition.
QByteArray outsideGroups(const testing::TestDrive& drive, int n)
{
    const QByteArray def = record(drive, Dir, n);
    const QByteArray ext = record(drive, Ext, n);
    // The fields end at 42 + 15 * 64 = 1002 in one record and at 5 * 64 = 320 in the other. The
    // cut at 320 + 2540 = 2860 leaves out the last two bytes, the marker, which a save sets to 99.
    return def.left(42) + def.mid(1002) + ext.mid(320, 2540);
}

// Writes the 64 bytes of card field k of slot n.
void putGroup(int n, int k, const QByteArray& bytes)
{
    // memcpy below always reads 64 bytes, so a shorter array would be read past its end.
    QCOMPARE(bytes.size(), 64);
    // The whole record is read, changed in one place and written back, so the other fields and the
    // texts around them stay as they were.
    auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, n);
    auto ext = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, n);
    if (k <= 15) {
        // Raw bytes are copied, so a test can store what the window itself would not write, such
        // as a label of NUL bytes or type 7.
        std::memcpy(&def.Field[k - 1], bytes.constData(), 64);
        QVERIFY(platform::putRecord(DirectoryChannel, n, def));
    } else {
        std::memcpy(&ext.Field[k - 16], bytes.constData(), 64);
        QVERIFY(platform::putRecord(DirectoryExtChannel, n, ext));
    }
}

void setMarker(int n, int marker)
{
    // Works on the open channel, so it has to come after openArchive.
    auto ext = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, n);
    ext.Marker = std::int16_t(marker);
    QVERIFY(platform::putRecord(DirectoryExtChannel, n, ext));
}

// A directory of two archives whose records carry something in every part the window must keep, with
// archive `current` open.
void openArchive(int current)
{
    testing::makeDirectory({1, 2}, 2);
    // Both records get recognisable values outside the fields, so a save that clears or mixes them
    // up shows in outsideGroups or in the bytes of slot 2.
    for (int n = 1; n <= 2; ++n) {
        auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, n);
        auto ext = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, n);
        def.Reserved0 = 7;
        def.Reserved1.set(QStringLiteral("altro"));
        ext.NoteLines[0].set(QStringLiteral("Via Roma 1"));
        ext.NoteLines[3].set(QStringLiteral("Nota quattro"));
        ext.Reserved.fill('z');
        // The records are changed before the archive is opened, so whatever reads them on opening
        // already sees these values.
        platform::putRecord(DirectoryChannel, n, def);
        platform::putRecord(DirectoryExtChannel, n, ext);
    }
    QVERIFY(OpenArchiveList());
    // OpenArchiveList leaves archive 001 current; another one needs its labels set first and then
    // store's OpenArchive, which differs from this helper by its capital letter.
    if (current != 1) {
        CurrentArchive::instance().SetArchiveLabels(ArchiveNumber(current), QStringLiteral("Archivio"), QString());
        OpenArchive();
    }
}

}  // namespace

// Each test makes a directory of archives on its own TestDrive, changes stored records if it needs
// to, opens the window, edits the rows and presses copi 0 to confirm or copi 1 to cancel. Records
// are prepared through the open channels but checked from the bytes of the two files, so the
// layout on disk is tested as well. Row i of the window is field i + 1.
class TestFieldDefinitions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerWindows(); }

    void windowShowsTwentyRows()
    {
        testing::TestDrive drive;
        openArchive(1);
        zefsch* w = openWindow();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Definizione campi scheda"));
        QCOMPARE(w->findChild<QGroupBox*>()->title(), QStringLiteral("Definizione dei campi che compongono lo schedario"));
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("xx_versione"))->text(), QStringLiteral("Ver. 13.1.1"));
        QCOMPARE(platform::plainCaption(ctl<QAbstractButton>(w, "copi", 0)->text()), QStringLiteral("Conferma"));
        QCOMPARE(platform::plainCaption(ctl<QAbstractButton>(w, "copi", 1)->text()), QStringLiteral("Annulla"));
        QVERIFY(ctl<QWidget>(w, "bottone", 0) && ctl<QWidget>(w, "bottone", 1));

        const QStringList types = {QStringLiteral("Alfanumerico"), QStringLiteral("Numerico"),
                                   QStringLiteral("Numerico+1 decimale"), QStringLiteral("Numerico+2 decimali"),
                                   QStringLiteral("Numerico+3 decimali")};
        // Twenty rows: the 15 fields of the directory record and the 5 of the extension record.
        for (int i = 0; i < 20; ++i) {
            QVERIFY(text(w, i) && type(w, i) && length(w, i));
            // A box takes 60 characters while a stored label has 40; the rest is cut when saving,
            // as the row "45 characters" shows.
            QCOMPARE(text(w, i)->maxLength(), 60);
            QCOMPARE(platform::topTwips(text(w, i)) - platform::topTwips(text(w, 0)), 300 * i);
            QCOMPARE(text(w, i)->accessibleName(), QStringLiteral("Campo %1").arg(i + 1));
            QCOMPARE(type(w, i)->accessibleName(), QStringLiteral("Tipo campo %1").arg(i + 1));
            QCOMPARE(length(w, i)->accessibleName(), QStringLiteral("Lunghezza campo %1").arg(i + 1));
            QStringList items;
            for (int p = 0; p < type(w, i)->count(); ++p)
                items << type(w, i)->itemText(p);
            // The order of this list is part of the file format, because the position chosen
            // decides the stored type.
            QCOMPARE(items, types);
            QCOMPARE(length(w, i)->count(), 60);
            QCOMPARE(length(w, i)->itemText(0), QStringLiteral("1"));
            QCOMPARE(length(w, i)->itemText(59), QStringLiteral("60"));
        }
    }

    void enterMovesToTheNextLabel()
    {
        testing::TestDrive drive;
        openArchive(1);
        zefsch* w = openWindow();
        QCOMPARE(w->focusWidget(), text(w, 0));
        for (int i = 0; i < 19; ++i) {
            QTest::keyClick(text(w, i), Qt::Key_Return);
            QCOMPARE(w->focusWidget(), text(w, i + 1));
        }
        // Enter in the last row must neither move the focus nor act as a press of the confirm
        // button, which would close the window.
        QTest::keyClick(text(w, 19), Qt::Key_Return);
        QCOMPARE(w->focusWidget(), text(w, 19));
        QVERIFY(w->isVisible());
    }

    // A stored definition as it opens, and as it is stored again by "Conferma" with the row untouched.
    void storedDefinitionsOpenAndSaveBack_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<QByteArray>("stored");
        // 99 says that the extension record holds field definitions; with another value fields 16
        // to 20 open as empty.
        QTest::addColumn<int>("marker");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("typeIndex");
        QTest::addColumn<int>("lengthIndex");
        QTest::addColumn<QByteArray>("saved");

        // Something recognisable in the 20 reserved bytes: every row expects them back unchanged,
        // even where the label, type and length are cleared.
        const QByteArray r = field("riservato", 20);
        // Type 1 is list index 0 and length 30 is index 29.
        QTest::newRow("defined") << 1 << group("Nome", 1, 30, r) << 99 << "Nome" << 0 << 29 << group("Nome", 1, 30, r);
        // The leading blanks are dropped on opening, so an untouched row is stored again as "Via".
        QTest::newRow("leading blanks") << 2 << group("   Via", 5, 60, r) << 99 << "Via" << 4 << 59
                                        << group("Via", 5, 60, r);
        // Neither 7 nor 75 has an entry in the lists, so both show no choice and are saved as 0.
        QTest::newRow("type 7, length 75") << 3 << group("Cap", 7, 75, r) << 99 << "Cap" << -1 << -1
                                           << group("Cap", 0, 0, r);
        // A length of 0 does not affect the type: index 1 is still shown and 2 is saved again.
        QTest::newRow("length 0") << 4 << group("Note", 2, 0, r) << 99 << "Note" << 1 << -1 << group("Note", 2, 0, r);
        // Without a label the field counts as undefined: its type 3 and length 10 are neither
        // shown nor kept.
        QTest::newRow("blank label") << 5 << group("", 3, 10, r) << 99 << "" << -1 << -1 << group("", 0, 0, r);
        // NUL bytes count as a blank label and are replaced by blank text when saved.
        QTest::newRow("label of NUL bytes") << 6 << QByteArray(40, '\0') + le16(2) + le16(5) + r << 99 << "" << -1
                                            << -1 << group("", 0, 0, r);
        // à is the single byte E0 in the file, and must come back as the same byte.
        QTest::newRow("cp1252 label") << 7 << group("Citt\xe0", 1, 20, r) << 99 << QStringLiteral("Città") << 0 << 19
                                      << group("Citt\xe0", 1, 20, r);
        QTest::newRow("field 17") << 17 << group("Email", 1, 60, r) << 99 << "Email" << 0 << 59
                                  << group("Email", 1, 60, r);
        // The old label is not shown because the marker is 0, and confirming overwrites it with a
        // blank field.
        QTest::newRow("field 20, marker not 99") << 20 << group("Vecchio", 1, 20, r) << 0 << "" << -1 << -1
                                                 << group("", 0, 0, r);
    }

    void storedDefinitionsOpenAndSaveBack()
    {
        QFETCH(int, k);
        QFETCH(QByteArray, stored);
        QFETCH(int, marker);
        QFETCH(QString, shown);
        QFETCH(int, typeIndex);
        QFETCH(int, lengthIndex);
        QFETCH(QByteArray, saved);

        testing::TestDrive drive;
        openArchive(1);
        // Has to happen after openArchive, which opens the channels, and before openWindow, which
        // reads the records.
        putGroup(1, k, stored);
        setMarker(1, marker);

        QPointer<zefsch> w = openWindow();
        QCOMPARE(text(w, k - 1)->text(), shown);
        QCOMPARE(type(w, k - 1)->currentIndex(), typeIndex);
        QCOMPARE(length(w, k - 1)->currentIndex(), lengthIndex);

        testing::clickCopi(w, 0);
        QTRY_VERIFY(!w);
        QCOMPARE(storedGroup(drive, 1, k), saved);
        // The last two bytes of the extension record: confirming sets them to 99 whatever they
        // were, so the fields just written are recognised at the next opening.
        QCOMPARE(record(drive, Ext, 1).mid(2860), le16(99));
        QVERIFY(platform::MessageScript::shown().isEmpty());
    }

    // What is typed and chosen in one row of an empty archive, and the group "Conferma" stores.
    void typedDefinitionsAreStored_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("typeIndex");
        QTest::addColumn<int>("lengthIndex");
        QTest::addColumn<QByteArray>("saved");

        const QString long45 = QStringLiteral("Indirizzo di residenza del titolare 123456789");
        QTest::newRow("label, type, length") << 1 << "Cognome" << 0 << 29 << group("Cognome", 1, 30);
        // Index -1 is stored as type 0 while the length is still kept, index 14 as 15.
        QTest::newRow("no type chosen") << 2 << "Telefono" << -1 << 14 << group("Telefono", 0, 15);
        QTest::newRow("blank label with lists chosen") << 3 << "" << 2 << 9 << group("", 0, 0);
        // A label of blanks alone is treated as no label, so the type and length chosen beside it
        // are dropped.
        QTest::newRow("label of blanks") << 4 << "   " << 1 << 5 << group("", 0, 0);
        // The first 40 characters remain, up to "titolare 1234".
        QTest::newRow("45 characters") << 5 << long45 << 3 << 59 << group(long45.left(40).toLatin1(), 4, 60);
        // The first field of the extension record, with the lowest entry of both lists: index 0 is
        // stored as 1.
        QTest::newRow("field 16") << 16 << "Sito" << 0 << 0 << group("Sito", 1, 1);
        QTest::newRow("field 20") << 20 << "Ultimo" << 4 << 59 << group("Ultimo", 5, 60);
    }

    void typedDefinitionsAreStored()
    {
        QFETCH(int, k);
        QFETCH(QString, label);
        QFETCH(int, typeIndex);
        QFETCH(int, lengthIndex);
        QFETCH(QByteArray, saved);

        testing::TestDrive drive;
        openArchive(1);
        // Taken before the window opens, to prove later that a save changes the fields and leaves
        // the rest of the record alone.
        const QByteArray rest = outsideGroups(drive, 1);
        const QByteArray slot2 = record(drive, Dir, 2) + record(drive, Ext, 2);

        QPointer<zefsch> w = openWindow();
        QTest::keyClicks(text(w, k - 1), label);
        type(w, k - 1)->setCurrentIndex(typeIndex);
        length(w, k - 1)->setCurrentIndex(lengthIndex);
        testing::clickCopi(w, 0);
        QTRY_VERIFY(!w);

        QCOMPARE(storedGroup(drive, 1, k), saved);
        // Looks at a row other than the one edited: field 1, or field 2 when field 1 is the one
        // under test.
        QCOMPARE(storedGroup(drive, 1, k == 1 ? 2 : 1), group("", 0, 0));  // an untouched row
        QCOMPARE(outsideGroups(drive, 1), rest);
        QCOMPARE(record(drive, Dir, 2) + record(drive, Ext, 2), slot2);
    }

    void cancelWritesNothing_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Annulla") << false;
        QTest::newRow("close box") << true;
    }

    void cancelWritesNothing()
    {
        QFETCH(bool, closeBox);
        testing::TestDrive drive;
        openArchive(1);
        // A save would turn this 0 into 99, so even one that stored no new field would show in the
        // extension file.
        setMarker(1, 0);
        const QByteArray dir = drive.bytes(Dir), ext = drive.bytes(Ext);

        QPointer<zefsch> w = openWindow();
        QTest::keyClicks(text(w, 0), QStringLiteral("Nome"));
        type(w, 0)->setCurrentIndex(1);
        // Row 17 is field 18, so the edits concern both files and a write to either would be
        // noticed.
        QTest::keyClicks(text(w, 17), QStringLiteral("Fax"));
        length(w, 17)->setCurrentIndex(4);
        if (closeBox)
            QVERIFY(w->close());
        else
            testing::clickCopi(w, 1);
        QTRY_VERIFY(!w);
        QCOMPARE(drive.bytes(Dir), dir);
        QCOMPARE(drive.bytes(Ext), ext);
        QVERIFY(platform::MessageScript::shown().isEmpty());
    }

    void failedSaveIsReportedAndKeepsTheInput_data()
    {
        QTest::addColumn<bool>("channelClosed");
        QTest::newRow("extension channel closed") << true;
        QTest::newRow("extension record cannot be written") << false;
    }

    void failedSaveIsReportedAndKeepsTheInput()
    {
        QFETCH(bool, channelClosed);
        testing::TestDrive drive;
        // Archive 002, so that its extension record lies beyond the size limit used below.
        openArchive(2);
        const QByteArray dir = drive.bytes(Dir), ext = drive.bytes(Ext);

        QPointer<zefsch> w = openWindow();
        QTest::keyClicks(text(w, 0), QStringLiteral("Nuovo"));
        type(w, 0)->setCurrentIndex(1);
        length(w, 0)->setCurrentIndex(9);
        if (channelClosed) {
            // Closed while the window is open, so the failure is met at the confirm and not at
            // loading.
            RecordChannels::close(DirectoryExtChannel);
            testing::clickCopi(w, 0);
        } else {
            // Record 2 of the directory file is rewritten in place, record 2 of the extension file lies past
            // the limit: the first write succeeds, the second fails.
            testing::FileSizeLimit limit(2 * 1125);
            // Record 2 of the directory ends exactly at byte 2250, the limit, while record 2 of
            // the extension starts at byte 2862. The limit object lives to the end of this block,
            // so the later save is not bound by it.
            testing::clickCopi(w, 0);
        }

        QVERIFY(w && w->isVisible());
        QCOMPARE(text(w, 0)->text(), QStringLiteral("Nuovo"));
        QCOMPARE(type(w, 0)->currentIndex(), 1);
        QCOMPARE(length(w, 0)->currentIndex(), 9);
        // take() empties the list, so the check after the second save sees new messages alone.
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Impossibile salvare le definizioni dei campi dello schedario 002: "
                                               "errore di scrittura dell'archivio."));
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        // In the second row the directory record had already been written when the extension
        // failed, so equality here requires that the old record was put back.
        QCOMPARE(drive.bytes(Dir), dir);  // no half-saved definitions
        QCOMPARE(drive.bytes(Ext), ext);

        // Once the files can be written again, the same input is saved.
        if (channelClosed)
            QVERIFY(OpenDirectory());
        testing::clickCopi(w, 0);
        QTRY_VERIFY(!w);
        // Indexes 1 and 9 are stored as type 2 and length 10.
        QCOMPARE(storedGroup(drive, 2, 1), group("Nuovo", 2, 10));
        QVERIFY(platform::MessageScript::shown().isEmpty());
    }

    void anotherArchiveBecomingCurrentClosesWithoutWriting()
    {
        testing::TestDrive drive;
        openArchive(1);
        QPointer<zefsch> w = openWindow();
        QTest::keyClicks(text(w, 0), QStringLiteral("Nome"));
        QTest::keyClicks(text(w, 16), QStringLiteral("Sito"));
        type(w, 16)->setCurrentIndex(0);
        // Taken with the edits still pending, so a write caused by changing the archive would make
        // the files differ.
        const QByteArray dir = drive.bytes(Dir), ext = drive.bytes(Ext);

        CurrentArchive::instance().SetArchiveLabels(QStringLiteral("002"), QStringLiteral("Archivio 002"), QString());
        OpenArchive();
        // Checked without waiting: the registry has dropped the window by the time OpenArchive
        // returns, while the object itself may be destroyed a little later.
        QVERIFY(!platform::WindowRegistry::find(QStringLiteral("zefsch")));
        QTRY_VERIFY(!w);
        QCOMPARE(drive.bytes(Dir), dir);
        QCOMPARE(drive.bytes(Ext), ext);
        QVERIFY(platform::MessageScript::shown().isEmpty());
    }

    void confirmWritesTheArchiveItOpenedOn()
    {
        testing::TestDrive drive;
        openArchive(1);
        const QByteArray slot2 = record(drive, Dir, 2) + record(drive, Ext, 2);
        QPointer<zefsch> w = openWindow();
        // The main window's label names another archive, but its files have not been opened yet.
        CurrentArchive::instance().SetArchiveLabels(QStringLiteral("002"), QStringLiteral("Archivio 002"), QString());
        QTest::keyClicks(text(w, 0), QStringLiteral("Nome"));
        testing::clickCopi(w, 0);
        QTRY_VERIFY(!w);
        // No type or length was chosen, so both are stored as 0 beside the label.
        QCOMPARE(storedGroup(drive, 1, 1), group("Nome", 0, 0));
        QCOMPARE(record(drive, Dir, 2) + record(drive, Ext, 2), slot2);
    }

    void recordsPastTheEndAreSavedBlankNotNul()
    {
        // Slot 5 of a directory of 2 records reads as zero bytes; what is written back is blank text.
        testing::TestDrive drive;
        testing::makeDirectory({1, 2}, 2);
        FieldDefinitionRows rows;
        // The numbers here are those stored, type 1 and length 30, not the list indexes used by
        // the window tests.
        rows[0] = {QStringLiteral("Nome"), 1, 30};
        // Called directly, without a window or an open archive, so that a slot beyond the records
        // can be given.
        QVERIFY(store::SaveFieldDefinitions(5, rows));
        // The 42 bytes before the fields: 40 of text and a 16-bit number.
        QByteArray def = field("", 40) + le16(0) + group("Nome", 1, 30);
        for (int k = 2; k <= 15; ++k)
            def += group("", 0, 0);
        // The lengths add up to the whole record: 42 + 15 * 64 + 123 = 1125.
        QCOMPARE(record(drive, Dir, 5), def + field("", 123));
        QByteArray ext;
        for (int k = 16; k <= 20; ++k)
            ext += group("", 0, 0);
        // Again a whole record: 320 bytes of fields, 540 + 30 + 1970 of other text and 2 of marker
        // make 2862. The marker is 99 although the record did not exist before.
        QCOMPARE(record(drive, Ext, 5), ext + field("", 9 * 60 + 30 + 1970) + le16(99));
    }
};

QTEST_MAIN(TestFieldDefinitions)
#include "tst_zefsch.moc"
