// Opening the archive directory and the current archive, and switching between archives.
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include "StoreFixtures.h"
#include "store/CurrentArchive.h"
#include "support/TestSupport.h"

using namespace store;
using platform::RecordChannels;

// Checks what opening does to the files on disk, to the channels and to the state of the current
// archive. Tests of a single archive first name it through SetArchiveLabels and then call
// OpenArchive, which works on that number; tests of the program start call OpenArchiveList, which
// opens the directory and selects an archive itself. Directories, headers and card files are
// prepared beforehand, some of them cut short or replaced by a folder that cannot be opened as a
// file. Results are read from the returned outcome, the stored bytes and the messages shown. The
// current archive is one shared instance, so each test that opens an archive directly sets its
// labels first.
class TestOpening : public QObject {
    Q_OBJECT
private slots:
    void archiveLabels_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("label2");
        QTest::addColumn<int>("label2Top");
        QTest::addColumn<int>("stabiliTop");
        // Blank and empty descriptions count as the same: "Schedario:" stands at 30 and the name
        // at 270. With a description the two positions are exchanged.
        QTest::newRow("blank") << QString(30, QLatin1Char(' ')) << QStringLiteral("Schedario:") << 30 << 270;
        QTest::newRow("empty") << QString() << QStringLiteral("Schedario:") << 30 << 270;
        QTest::newRow("given") << QStringLiteral("Gestione clienti              ")
                               << QStringLiteral("Gestione clienti              ") << 270 << 30;
    }
    void archiveLabels()
    {
        QFETCH(QString, description);
        QFETCH(QString, label2);
        QFETCH(int, label2Top);
        QFETCH(int, stabiliTop);
        testing::TestDrive drive;
        // "Clienti" and 33 blanks make the 40 characters of a stored name. The label keeps the
        // padding, while name() returns the text trimmed.
        const QString name = QStringLiteral("Clienti") + QString(33, QLatin1Char(' '));
        CurrentArchive::instance().SetArchiveLabels(QStringLiteral("001"), name, description);
        const ArchiveLabels& l = CurrentArchive::instance().labels();
        QCOMPARE(l.stabili, QStringLiteral("001 ") + name);
        QCOMPARE(l.label2, label2);
        QCOMPARE(l.label2Top, label2Top);
        QCOMPARE(l.stabiliTop, stabiliTop);
        QCOMPARE(CurrentArchive::instance().name(), QStringLiteral("Clienti"));
    }

    void openingNormalisesTheExtensionRecord()
    {
        // A record whose Marker is not 99 has not been brought up to date. Opening its archive
        // rewrites it: labels and description stay, while types, lengths and note lines are reset.
        testing::TestDrive drive;
        testing::makeDirectory({1, 2}, 2);
        ArchiveDefinitionExt old = ArchiveDefinitionExt::blank();
        old.Marker = 0;
        old.Field[1].Label.set(QStringLiteral("Telefono"));
        // A type and a length unlike those that opening sets, so the change to 0 and 60 can be
        // seen.
        old.Field[1].Type = 2;
        old.Field[1].Length = 12;
        old.NoteLines[0].set(QStringLiteral("vecchia nota"));
        old.Description.set(QStringLiteral("Fornitori"));
        platform::putRecord(DirectoryExtChannel, 2, old);

        // The description passed here is empty although the record holds "Fornitori". The record
        // must keep its own, so opening may not write the label back.
        CurrentArchive::instance().SetArchiveLabels(QStringLiteral("002"), QStringLiteral("Due"), QString());
        OpenArchive();
        const auto ext = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, 2);
        QCOMPARE(int(ext.Marker), 99);
        QCOMPARE(ext.Field[1].Label.trimmed(), QStringLiteral("Telefono"));
        QCOMPARE(int(ext.Field[1].Type), 0);
        QCOMPARE(int(ext.Field[1].Length), 60);
        QVERIFY(ext.NoteLines[0].isBlank());
        QCOMPARE(ext.Description.trimmed(), QStringLiteral("Fornitori"));
        QVERIFY(RecordChannels::isOpen(CardChannel) && RecordChannels::isOpen(HeaderChannel));
    }

    void extensionRecordPastTheEndBecomesBlank()
    {
        // The extension file holds 2 records; slot 5 reads as NUL bytes.
        testing::TestDrive drive;
        // With two records in the file, writing slot 5 also makes the file longer.
        testing::makeDirectory({1, 2}, 2);
        CurrentArchive::instance().SetArchiveLabels(QStringLiteral("005"), QStringLiteral("Cinque"), QString());
        OpenArchive();
        const auto ext = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, 5);
        // The marker shows that the record was really written; a record read past the end would
        // have 0 here.
        QCOMPARE(int(ext.Marker), 99);
        for (const auto& f : ext.Field)
            QVERIFY(f.Label.isBlank());
        QVERIFY(ext.Description.isBlank());
        // The reserved text must be blank as well, so no part of the record is left as it was
        // read.
        QVERIFY(ext.Reserved.isBlank());
    }

    void missingExtraFileIsCreated_data()
    {
        QTest::addColumn<int>("cards");
        QTest::newRow("three cards") << 3;
        // With a card count of 0 the file is still created, with no bytes in it, and reported as
        // created.
        QTest::newRow("no card") << 0;
    }
    void missingExtraFileIsCreated()
    {
        QFETCH(int, cards);
        testing::TestDrive drive;
        testing::makeDirectory({1}, 1);
        // The number of records to create comes from this header. There is no card file in this
        // test.
        testing::writeHeader(QStringLiteral("001"), cards);
        CurrentArchive::instance().SetArchiveLabels(QStringLiteral("001"), QStringLiteral("Uno"), QString());
        const OpenOutcome outcome = OpenArchive();
        QVERIFY(outcome.extraFileCreated);
        QByteArray expected;
        // One record is 2385 bytes of text and a two-byte number of zero, 2387 bytes together, so
        // three cards give 7161 bytes.
        for (int r = 0; r < cards; ++r)
            expected += testing::field("", 2385) + QByteArray(2, '\0');
        QCOMPARE(drive.bytes(QStringLiteral("brv001.dte")), expected);
        // Creating the file is a routine step that the user is not told about.
        QVERIFY(platform::MessageScript::shown().isEmpty());
    }

    void existingExtraFileIsLeftAlone()
    {
        testing::TestDrive drive;
        testing::makeDirectory({1}, 1);
        testing::writeHeader(QStringLiteral("001"), 3);
        // One complete record whose last two bytes hold 99, low byte first. The header counts
        // three cards, so the file is two records short.
        const QByteArray one = testing::field("0123", 2385) + QByteArray("\x63\x00", 2);
        drive.write(QStringLiteral("brv001.dte"), one);  // shorter than the card file: kept as it is
        CurrentArchive::instance().SetArchiveLabels(QStringLiteral("001"), QStringLiteral("Uno"), QString());
        // The existence of the file decides, not its length: nothing is added to reach the card
        // count.
        QVERIFY(!OpenArchive().extraFileCreated);
        QCOMPARE(drive.bytes(QStringLiteral("brv001.dte")), one);
    }

    void unopenableExtraFileIsReportedAndKept()
    {
        testing::TestDrive drive;
        testing::makeDirectory({1}, 1);
        testing::writeHeader(QStringLiteral("001"), 3);
        // A folder with the name of the file exists but cannot be opened for records. It must not
        // be mistaken for a file that is missing and may be created.
        QVERIFY(QDir().mkpath(drive.data(QStringLiteral("brv001.dte"))));  // exists, cannot be opened
        CurrentArchive::instance().SetArchiveLabels(QStringLiteral("001"), QStringLiteral("Uno"), QString());
        const OpenOutcome outcome = OpenArchive();
        QVERIFY(!outcome.extraFileCreated);
        // The failure is both returned to the caller and shown to the user, and the channel stays
        // closed so that nothing is read from it.
        QCOMPARE(outcome.failedFiles.size(), 1);
        QVERIFY(!RecordChannels::isOpen(CardExtraChannel));
        // The folder is still there: opening did not clear the way by removing it.
        QVERIFY(QFileInfo(drive.data(QStringLiteral("brv001.dte"))).isDir());
        const auto shown = platform::MessageScript::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QVERIFY(shown[0].text.contains(QStringLiteral("brv001.dte")));
    }

    // A header file without its record (gone, emptied, cut short) beside a card file that holds cards: the
    // count comes back from the card file, up to its last record that holds a card, and is written back with
    // NeedsSort 1; what the cut file still held stays; the user is told, naming the file.
    void lostHeaderIsRebuiltFromTheCardFile_data()
    {
        QTest::addColumn<int>("headerBytes");  // -1: no header file
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("zeroRecords");  // records of zero bytes after the cards
        QTest::addColumn<int>("partialBytes"); // bytes of one more card, cut short
        // 5000 is 0x1388, so both bytes of the count are in use, and a mix-up of their order would
        // show.
        QTest::newRow("empty, 5000 cards") << 0 << 5000 << 0 << 0;
        QTest::newRow("missing") << -1 << 3 << 0 << 0;
        // Ten bytes are less than the 16 of a header record, so the count in them is not relied
        // on.
        QTest::newRow("cut to 10 bytes") << 10 << 3 << 0 << 0;
        // Six records are in the file but the last two hold nothing but zero bytes, so the count
        // is 4.
        QTest::newRow("zero records after the cards") << 0 << 4 << 2 << 0;
        // Two whole cards and 100 bytes of a third give a count of 3: a card that was cut short is
        // still counted and not given up.
        QTest::newRow("last card cut short") << 0 << 2 << 0 << 100;
    }
    void lostHeaderIsRebuiltFromTheCardFile()
    {
        QFETCH(int, headerBytes);
        QFETCH(int, cards);
        QFETCH(int, zeroRecords);
        QFETCH(int, partialBytes);
        testing::TestDrive drive;
        testing::makeDirectory({1}, 1);
        QByteArray dat;
        // A card record is 912 bytes of text followed by four zero bytes. The number in the name
        // makes the cards differ from one another.
        for (int r = 1; r <= cards; ++r)
            dat += testing::field("Cliente " + QByteArray::number(r).rightJustified(5, '0'), 912) + QByteArray(4, '\0');
        if (partialBytes > 0)
            dat += testing::field("Cliente cut", partialBytes);
        dat += QByteArray(zeroRecords * int(sizeof(CardRecord)), '\0');
        drive.write(QStringLiteral("brv001.dat"), dat);
        // An extra file that exists is left alone, even an empty one, so this keeps its creation
        // out of the test.
        drive.write(QStringLiteral("brv001.dte"), QByteArray());
        // Reserved bytes 4 to 9 that a cut file still holds are kept.
        const QByteArray stale = QByteArray::fromHex("0000000007000b0c0d0e");
        // With -1 the file is not written at all, with 0 it exists and is empty; both must end in
        // the same header.
        if (headerBytes >= 0)
            drive.write(QStringLiteral("brv001.tot"), stale.left(headerBytes));
        CurrentArchive::instance().SetArchiveLabels(QStringLiteral("001"), QStringLiteral("Uno"), QString());
        const OpenOutcome outcome = OpenArchive();

        // The partial card adds one to the count, while the zero records add nothing.
        const int expected = cards + (partialBytes > 0 ? 1 : 0);
        QVERIFY(outcome.headerRebuilt);
        QCOMPARE(outcome.rebuiltCount, expected);
        QByteArray header(16, '\0');
        // The count is stored low byte first: 5000 gives 88 13.
        header[0] = char(expected & 0xff);
        header[1] = char(expected >> 8);
        header[2] = 1;  // NeedsSort
        // Just the row with 10 bytes gets here. Bytes 4 to 9 come from the cut file, while bytes 0
        // to 3 are replaced by the new count and NeedsSort, and 10 to 15 are zero.
        if (headerBytes > 4)
            header.replace(4, headerBytes - 4, stale.mid(4, headerBytes - 4));
        // Compared as hexadecimal text so that a difference can be read in the test output.
        QCOMPARE(drive.bytes(QStringLiteral("brv001.tot")).toHex(), header.toHex());
        // The card file is the source of the count and must not be changed by the rebuilding, the
        // partial card at its end included.
        QCOMPARE(drive.bytes(QStringLiteral("brv001.dat")), dat);
        QVERIFY(RecordChannels::isOpen(HeaderChannel));
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QVERIFY2(shown[0].text.contains(QStringLiteral("brv001.tot")), qPrintable(shown[0].text));
        // This wording belongs to the case where the header could be saved again; another text is
        // used when it could not.
        QVERIFY2(shown[0].text.contains(QStringLiteral("salvato di nuovo")), qPrintable(shown[0].text));
    }

    // An index without a record beside a header that counts cards (missing, as a backup restored without it
    // leaves it, or empty) gets one entry per card in record order, names upper-cased, and NeedsSort 1 for
    // its sort at the first use; nothing is said. An index that holds records is left alone.
    void lostIndexIsRebuiltFromTheCardFile_data()
    {
        QTest::addColumn<int>("indexBytes");  // -1: no index file
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("missing") << -1 << true;
        QTest::newRow("empty") << 0 << true;
        // An index record is a name of 60 bytes and a record number of two, so 62 bytes are
        // exactly one record.
        QTest::newRow("one record") << 62 << false;
    }
    void lostIndexIsRebuiltFromTheCardFile()
    {
        QFETCH(int, indexBytes);
        QFETCH(bool, rebuilt);
        testing::TestDrive drive;
        testing::makeDirectory({1}, 1);
        QByteArray dat;
        // The second name has an accented letter as a single byte. It must become the capital of
        // the same letter, e0 to c0, which upper-casing of plain ASCII would not do.
        for (const QByteArray name : {"Verdi Luca", "rossi \xe0nna"})
            dat += testing::field(name, 912) + QByteArray(4, '\0');
        drive.write(QStringLiteral("brv001.dat"), dat);
        // writeHeader starts from a zero header, so NeedsSort is 0 here and a 1 found later was
        // set by opening.
        testing::writeHeader(QStringLiteral("001"), 2);
        // An index entry that does not match the cards. It has to survive, which shows that an
        // index with a record is not compared with the card file.
        const QByteArray kept = testing::field("OLD", 60) + QByteArray("\2\0", 2);
        if (indexBytes >= 0)
            drive.write(QStringLiteral("brv001.srt"), kept.left(indexBytes));
        CurrentArchive::instance().SetArchiveLabels(QStringLiteral("001"), QStringLiteral("Uno"), QString());
        const OpenOutcome outcome = OpenArchive();
        QCOMPARE(outcome.indexRebuilt, rebuilt);
        QVERIFY(!outcome.indexFailed);
        // Verdi stays before Rossi because the entries follow the record numbers 1 and 2. The
        // alphabetical order comes later with the sort that NeedsSort asks for.
        const QByteArray built = testing::field("VERDI LUCA", 60) + QByteArray("\1\0", 2) +
                                 testing::field("ROSSI \xc0NNA", 60) + QByteArray("\2\0", 2);
        QCOMPARE(drive.bytes(QStringLiteral("brv001.srt")), rebuilt ? built : kept);
        // Read through the open channel, so it is the value that later users of the header will
        // find.
        QCOMPARE(platform::getRecord<ArchiveHeader>(HeaderChannel, 1).NeedsSort, std::int16_t(rebuilt ? 1 : 0));
        QCOMPARE(platform::getRecord<ArchiveHeader>(HeaderChannel, 1).CardCount, std::int16_t(2));
        QVERIFY(platform::MessageScript::shown().isEmpty());
    }

    // What the header says stands: a count of 0 written by a creation beside the records of an archive once
    // deleted from the slot, and an empty header beside a card file of zero bytes only.
    void headerWithItsRecordStands_data()
    {
        QTest::addColumn<QByteArray>("tot");
        QTest::addColumn<QByteArray>("dat");
        // The header has its full 16 bytes, so its count of 0 is believed although a card record
        // of 916 bytes lies beside it. Otherwise a new archive would bring back the cards of a
        // deleted one.
        QTest::newRow("count 0 over old cards") << QByteArray(16, '\0') << testing::field("Vecchio", 916);
        // The header has no record, but three records of zero bytes hold no card. There is nothing
        // to rebuild from, so the header file stays empty and no message is shown.
        QTest::newRow("no card stored") << QByteArray() << QByteArray(3 * 916, '\0');
    }
    void headerWithItsRecordStands()
    {
        QFETCH(QByteArray, tot);
        QFETCH(QByteArray, dat);
        testing::TestDrive drive;
        testing::makeDirectory({1}, 1);
        drive.write(QStringLiteral("brv001.tot"), tot);
        drive.write(QStringLiteral("brv001.dat"), dat);
        CurrentArchive::instance().SetArchiveLabels(QStringLiteral("001"), QStringLiteral("Uno"), QString());
        QVERIFY(!OpenArchive().headerRebuilt);
        QCOMPARE(drive.bytes(QStringLiteral("brv001.tot")), tot);
        QCOMPARE(drive.bytes(QStringLiteral("brv001.dat")), dat);
        QVERIFY(platform::MessageScript::take().isEmpty());
    }

    // A rebuilt count that cannot be written back: the header stays closed, so no command takes the archive
    // for empty, and the user is told.
    void lostHeaderThatCannotBeWrittenStaysClosed()
    {
        testing::TestDrive drive;
        testing::makeDirectory({1}, 1);
        const QByteArray dat = testing::field("Cliente 00001", 912) + QByteArray(4, '\0');
        drive.write(QStringLiteral("brv001.dat"), dat);
        // Written in advance, as in the other header test, so that the header is the one file
        // opening has to write under the limit.
        drive.write(QStringLiteral("brv001.dte"), QByteArray());
        CurrentArchive::instance().SetArchiveLabels(QStringLiteral("001"), QStringLiteral("Uno"), QString());
        {
            // Eight bytes are less than the 16 of a header record, so saving it fails. The limit
            // ends with the block, and the card file of 916 bytes had to be written before it.
            testing::FileSizeLimit limit(8);
            // The outcome tells that the count was rebuilt, not that it was saved. A caller has to
            // look at the header channel to know whether it can be used.
            QVERIFY(OpenArchive().headerRebuilt);
        }
        QVERIFY(!RecordChannels::isOpen(HeaderChannel));
        QVERIFY(RecordChannels::isOpen(CardChannel));
        QCOMPARE(drive.bytes(QStringLiteral("brv001.dat")), dat);
        const auto shown = platform::MessageScript::take();
        // One message for the whole event: it names the file and says that saving was not
        // possible, so the user is not first told of a success.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(QStringLiteral("brv001.tot")), qPrintable(shown[0].text));
        QVERIFY2(shown[0].text.contains(QStringLiteral("Non è stato possibile salvare")), qPrintable(shown[0].text));
    }

    void archiveListOpensArchive001()
    {
        testing::TestDrive drive;
        testing::makeDirectory({1, 2}, 3);
        // makeDirectory leaves its channels open. Closing them gives the state at program start,
        // so OpenArchiveList has to open the directory itself.
        RecordChannels::closeAll();
        QVERIFY(OpenArchiveList());
        // "Archivio 001" has 12 characters, and the 28 blanks fill the name up to 40.
        QCOMPARE(CurrentArchive::instance().stabili(), QStringLiteral("001 Archivio 001") + QString(28, QLatin1Char(' ')));
        QCOMPARE(CurrentArchive::instance().labels().label2.trimmed(), QStringLiteral("Gestione 001"));
        QVERIFY(RecordChannels::path(CardChannel).endsWith(QStringLiteral("brv001.dat")));
        QVERIFY(RecordChannels::isOpen(DirectoryChannel) && RecordChannels::isOpen(DirectoryExtChannel));
    }

    void archiveListFirstRun()
    {
        testing::TestDrive drive;
        // False means a first run: there is neither a marker nor an archive in the directory.
        QVERIFY(!OpenArchiveList());
        // The directory channel is open even so, while no archive is current and no card file is
        // open.
        QVERIFY(RecordChannels::isOpen(DirectoryChannel));
        QVERIFY(!RecordChannels::isOpen(CardChannel));
        QCOMPARE(CurrentArchive::instance().numberValue(), 0);
        // Opening does not write the marker on a first run, so the same question gets the same
        // answer until an archive has been created.
        QVERIFY(!QFile::exists(drive.data(QStringLiteral("brvsch.chk"))));
    }

    void lostMarkerWithArchivesIsNotAFirstRun()
    {
        testing::TestDrive drive;
        // The last argument leaves out the marker, as if that file had been lost while the
        // archives remained.
        testing::makeDirectory({1, 4}, 4, false);
        RecordChannels::closeAll();
        // An archive in slot 1 proves that this is no first run, so the marker is written again
        // and archive 001 is opened.
        QVERIFY(OpenArchiveList());
        QCOMPARE(drive.bytes(QStringLiteral("brvsch.chk")), QByteArray("brv\r\n"));
        QCOMPARE(CurrentArchive::instance().number(), QStringLiteral("001"));
        // The directory still has its four records. Taking this for a first run could have led to
        // the directory being filled anew over existing archives.
        QCOMPARE(RecordChannels::recordCount(DirectoryChannel), 4);  // nothing rewritten
    }

    void nulTextShowsAsBlanks()
    {
        // Slot 1 of a hand-made directory: NUL bytes everywhere but its number.
        testing::TestDrive drive;
        // 1125 bytes are one directory record, and the number has its place at byte 1002.
        QByteArray def(1125, '\0');
        def.replace(1002, 3, "001");
        drive.write(QStringLiteral("brvsch.tot"), def);
        // With the marker present the directory is accepted as it is, without a look at its
        // contents for a first run.
        drive.write(QStringLiteral("brvsch.chk"), "brv\r\n");
        QVERIFY(OpenArchiveList());
        // The 40 NUL bytes of the name appear as 40 blanks, so the label keeps its width.
        QCOMPARE(CurrentArchive::instance().stabili(), QStringLiteral("001 ") + QString(40, QLatin1Char(' ')));
        QCOMPARE(CurrentArchive::instance().labels().label2, QStringLiteral("Schedario:"));

        // The same conversion is needed for texts passed in directly: the 37 NUL characters after
        // "Due" become blanks, and a description of NUL characters counts as blank.
        CurrentArchive::instance().SetArchiveLabels(QStringLiteral("002"), QStringLiteral("Due") + QString(37, QChar(0)),
                                                    QString(30, QChar(0)));
        QCOMPARE(CurrentArchive::instance().stabili(), QStringLiteral("002 Due") + QString(37, QLatin1Char(' ')));
        QCOMPARE(CurrentArchive::instance().labels().label2, QStringLiteral("Schedario:"));
    }

    void unusableDirectoryIsReportedNotAFirstRun_data()
    {
        QTest::addColumn<QList<int>>("inUse");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<QString>("unusable");  // a folder stands in its place
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("markerWritten");
        const QString tot = QStringLiteral("brvsch.tot"), tt2 = QStringLiteral("brvsch.tt2");
        // A usable directory file is enough to open archive 001. The broken extension file is
        // reported and does not stop the start.
        QTest::newRow("extension file") << QList<int>{1} << true << tt2 << "001" << false;
        // Slot 1 is in use, so the lost marker can be written again although the extension file is
        // unusable.
        QTest::newRow("extension file, marker lost") << QList<int>{1} << false << tt2 << "001" << true;
        // With slot 1 free and no marker, nothing is opened and no marker is written. It is still
        // not reported as a first run, because a file of the directory is there and cannot be
        // used.
        QTest::newRow("extension file, marker lost, slot 1 free") << QList<int>{2} << false << tt2 << "000" << false;
        // Without the directory file no archive can be looked up, so none becomes current, whether
        // the marker is there or not.
        QTest::newRow("directory file") << QList<int>{1} << true << tot << "000" << false;
        QTest::newRow("directory file, marker lost") << QList<int>{1} << false << tot << "000" << false;
        // A marker that cannot be read still counts as present, so archive 001 is opened.
        QTest::newRow("marker there but unreadable") << QList<int>{1} << true << "brvsch.chk" << "001" << false;
        // Slot 1 is blank here and 001 is opened all the same, because the marker exists. Compare
        // the row above with slot 1 free and the marker lost, which ends with "000".
        QTest::newRow("marker there but unreadable, slot 1 free") << QList<int>{2} << true << "brvsch.chk" << "001"
                                                                  << false;
    }
    void unusableDirectoryIsReportedNotAFirstRun()
    {
        QFETCH(QList<int>, inUse);
        QFETCH(bool, marker);
        QFETCH(QString, unusable);
        QFETCH(QString, current);
        QFETCH(bool, markerWritten);
        testing::TestDrive drive;
        testing::makeDirectory(inUse, 3, marker);
        RecordChannels::closeAll();
        // The file is removed and a folder takes its name, so opening fails even for a user who
        // may write everywhere. The channels were closed before, as an open file could not be
        // replaced on every platform.
        QFile::remove(drive.data(unusable));
        QVERIFY(QDir().mkpath(drive.data(unusable)));

        QVERIFY(OpenArchiveList());  // true: no creation window
        const auto shown = platform::MessageScript::shown();
        // One message in each row: an unusable file must not lead to a series of errors from the
        // steps that follow.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QVERIFY2(shown[0].text.contains(unusable), qPrintable(shown[0].text));
        QCOMPARE(CurrentArchive::instance().number(), current);
        // The card file is open exactly when an archive became current.
        QCOMPARE(RecordChannels::isOpen(CardChannel), current == QStringLiteral("001"));
        if (current == QStringLiteral("001")) {
            // A free slot has no name stored, so the label is checked just for the rows where slot
            // 1 is in use.
            if (inUse.contains(1))
                QVERIFY(CurrentArchive::instance().stabili().startsWith(QStringLiteral("001 Archivio 001")));
            QVERIFY(RecordChannels::path(CardChannel).endsWith(QStringLiteral("brv001.dat")));
        }
        // Checked just where the marker was left out at the start. In the other rows it was there
        // already, or a folder has its name.
        if (!marker)
            QCOMPARE(QFile::exists(drive.data(QStringLiteral("brvsch.chk"))), markerWritten);
    }

    void lostMarkerThatCannotBeWrittenAgainIsReported()
    {
        testing::TestDrive drive;
        testing::makeDirectory({1}, 3, false);
        RecordChannels::closeAll();
        {
            // No byte can be written to a file while this limit holds, which acts like a full
            // disk. It covers just the opening, since the directory had to be written first.
            testing::FileSizeLimit fullDisk(0);
            QVERIFY(OpenArchiveList());  // no first run: slot 1 is in use
        }
        const auto shown = platform::MessageScript::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QVERIFY2(shown[0].text.contains(QStringLiteral("brvsch.chk")), qPrintable(shown[0].text));
        // The failed attempt must not leave an empty marker behind, because its mere existence
        // would count at the next start.
        QVERIFY(!QFile::exists(drive.data(QStringLiteral("brvsch.chk"))));
        // The failure is reported but does not stop the start: archive 001 is opened as usual.
        QCOMPARE(CurrentArchive::instance().number(), QStringLiteral("001"));
        QVERIFY(RecordChannels::path(CardChannel).endsWith(QStringLiteral("brv001.dat")));
    }

    void failedWritesAreReported_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("cards");
        QTest::addColumn<QString>("file");
        // Slot 3 lies past the end of the extension file: its bringing up to date cannot be written.
        QTest::newRow("extension record") << 3 << 0 << QStringLiteral("brvsch.tt2");
        // A missing card extra file gets one record per card: they cannot be written.
        QTest::newRow("card extra file") << 1 << 3 << QStringLiteral("brv001.dte");
    }
    void failedWritesAreReported()
    {
        QFETCH(int, slot);
        QFETCH(int, cards);
        QFETCH(QString, file);
        testing::TestDrive drive;
        testing::makeDirectory({1, 2}, 2);
        // The header is written for the slot under test, and its card count decides how many extra
        // records opening will try to add.
        testing::writeHeader(ArchiveNumber(slot), cards);
        CurrentArchive::instance().SetArchiveLabels(ArchiveNumber(slot), QStringLiteral("Archivio"), QString());
        {
            // The limit is 5724 bytes. Three extra records need 3 * 2387 = 7161, so the third does
            // not fit. The small header stays well below the limit, so no other write gets in the
            // way.
            testing::FileSizeLimit limit(2 * 2862);
            OpenArchive();
        }
        const auto shown = platform::MessageScript::shown();
        // One message per row, also where two of the three extra records could be written before
        // the failure.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QVERIFY2(shown[0].text.contains(file), qPrintable(shown[0].text));
    }

    void switchingArchives()
    {
        testing::TestDrive drive;
        testing::makeDirectory({1, 2}, 2);
        CurrentArchive& cur = CurrentArchive::instance();
        cur.SetArchiveLabels(QStringLiteral("001"), QStringLiteral("Uno"), QString());
        OpenArchive();

        QObject bound;
        int cancelled = 0;
        // The callback runs when the current archive is replaced by another. It belongs to the
        // object bound, which must outlive the switch below for the call to happen.
        bindToCurrentArchive(&bound, [&] {
            ++cancelled;
            // The previous archive's files are still open while bound windows close.
            QVERIFY(RecordChannels::path(CardChannel).endsWith(QStringLiteral("brv001.dat")));
        });
        // Taken after the first opening. The epoch changes with a switch of archive, so an
        // unchanged value means that windows and pending work are still valid.
        const quint64 epoch = cur.epoch();

        // The same archive again: its files are reopened, nothing is cancelled.
        OpenArchive();
        QCOMPARE(cur.epoch(), epoch);
        QCOMPARE(cancelled, 0);

        const QString directoryPath = RecordChannels::path(DirectoryChannel);
        // Setting the labels names the new archive but leaves the old files open; the switch
        // itself happens in OpenArchive.
        cur.SetArchiveLabels(QStringLiteral("002"), QStringLiteral("Due"), QString());
        OpenArchive();
        // Called once for the switch, before the files of archive 001 are closed, so a bound
        // window can still finish with them.
        QCOMPARE(cancelled, 1);
        QVERIFY(cur.epoch() != epoch);
        // All four channels must change together. A mixture would combine the cards of one archive
        // with the index or the header of the other.
        for (int ch : {CardChannel, SortIndexChannel, CardExtraChannel, HeaderChannel})
            QVERIFY(RecordChannels::path(ch).contains(QStringLiteral("brv002.")));
        // The directory serves all archives and keeps its file during the switch.
        QCOMPARE(RecordChannels::path(DirectoryChannel), directoryPath);
    }
};

// Supplies main() for this test program. The .moc include after it holds the meta-object code of
// the class above and has to follow its definition.
QTEST_MAIN(TestOpening)
#include "tst_opening.moc"
