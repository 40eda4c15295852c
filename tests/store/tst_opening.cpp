// Opening the archive directory and the current archive, and switching between archives.
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include "StoreFixtures.h"
#include "store/CurrentArchive.h"
#include "support/TestSupport.h"

using namespace store;
using platform::RecordChannels;

class TestOpening : public QObject {
    Q_OBJECT
private slots:
    void archiveLabels_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("label2");
        QTest::addColumn<int>("label2Top");
        QTest::addColumn<int>("stabiliTop");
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
        testing::TestDrive drive;
        testing::makeDirectory({1, 2}, 2);
        ArchiveDefinitionExt old = ArchiveDefinitionExt::blank();
        old.Marker = 0;
        old.Field[1].Label.set(QStringLiteral("Telefono"));
        old.Field[1].Type = 2;
        old.Field[1].Length = 12;
        old.NoteLines[0].set(QStringLiteral("vecchia nota"));
        old.Description.set(QStringLiteral("Fornitori"));
        platform::putRecord(DirectoryExtChannel, 2, old);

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
        testing::makeDirectory({1, 2}, 2);
        CurrentArchive::instance().SetArchiveLabels(QStringLiteral("005"), QStringLiteral("Cinque"), QString());
        OpenArchive();
        const auto ext = platform::getRecord<ArchiveDefinitionExt>(DirectoryExtChannel, 5);
        QCOMPARE(int(ext.Marker), 99);
        for (const auto& f : ext.Field)
            QVERIFY(f.Label.isBlank());
        QVERIFY(ext.Description.isBlank());
        QVERIFY(ext.Reserved.isBlank());
    }

    void missingExtraFileIsCreated_data()
    {
        QTest::addColumn<int>("cards");
        QTest::newRow("three cards") << 3;
        QTest::newRow("no card") << 0;
    }
    void missingExtraFileIsCreated()
    {
        QFETCH(int, cards);
        testing::TestDrive drive;
        testing::makeDirectory({1}, 1);
        testing::writeHeader(QStringLiteral("001"), cards);
        CurrentArchive::instance().SetArchiveLabels(QStringLiteral("001"), QStringLiteral("Uno"), QString());
        const OpenOutcome outcome = OpenArchive();
        QVERIFY(outcome.extraFileCreated);
        QByteArray expected;
        for (int r = 0; r < cards; ++r)
            expected += testing::field("", 2385) + QByteArray(2, '\0');
        QCOMPARE(drive.bytes(QStringLiteral("brv001.dte")), expected);
        QVERIFY(platform::MessageScript::shown().isEmpty());
    }

    void existingExtraFileIsLeftAlone()
    {
        testing::TestDrive drive;
        testing::makeDirectory({1}, 1);
        testing::writeHeader(QStringLiteral("001"), 3);
        const QByteArray one = testing::field("0123", 2385) + QByteArray("\x63\x00", 2);
        drive.write(QStringLiteral("brv001.dte"), one);  // shorter than the card file: kept as it is
        CurrentArchive::instance().SetArchiveLabels(QStringLiteral("001"), QStringLiteral("Uno"), QString());
        QVERIFY(!OpenArchive().extraFileCreated);
        QCOMPARE(drive.bytes(QStringLiteral("brv001.dte")), one);
    }

    void unopenableExtraFileIsReportedAndKept()
    {
        testing::TestDrive drive;
        testing::makeDirectory({1}, 1);
        testing::writeHeader(QStringLiteral("001"), 3);
        QVERIFY(QDir().mkpath(drive.data(QStringLiteral("brv001.dte"))));  // exists, cannot be opened
        CurrentArchive::instance().SetArchiveLabels(QStringLiteral("001"), QStringLiteral("Uno"), QString());
        const OpenOutcome outcome = OpenArchive();
        QVERIFY(!outcome.extraFileCreated);
        QCOMPARE(outcome.failedFiles.size(), 1);
        QVERIFY(!RecordChannels::isOpen(CardExtraChannel));
        QVERIFY(QFileInfo(drive.data(QStringLiteral("brv001.dte"))).isDir());
        const auto shown = platform::MessageScript::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QVERIFY(shown[0].text.contains(QStringLiteral("brv001.dte")));
    }

    void archiveListOpensArchive001()
    {
        testing::TestDrive drive;
        testing::makeDirectory({1, 2}, 3);
        RecordChannels::closeAll();
        QVERIFY(OpenArchiveList());
        QCOMPARE(CurrentArchive::instance().stabili(), QStringLiteral("001 Archivio 001") + QString(28, QLatin1Char(' ')));
        QCOMPARE(CurrentArchive::instance().labels().label2.trimmed(), QStringLiteral("Gestione 001"));
        QVERIFY(RecordChannels::path(CardChannel).endsWith(QStringLiteral("brv001.dat")));
        QVERIFY(RecordChannels::isOpen(DirectoryChannel) && RecordChannels::isOpen(DirectoryExtChannel));
    }

    void archiveListFirstRun()
    {
        testing::TestDrive drive;
        QVERIFY(!OpenArchiveList());
        QVERIFY(RecordChannels::isOpen(DirectoryChannel));
        QVERIFY(!RecordChannels::isOpen(CardChannel));
        QCOMPARE(CurrentArchive::instance().numberValue(), 0);
        QVERIFY(!QFile::exists(drive.data(QStringLiteral("brvsch.chk"))));
    }

    void lostMarkerWithArchivesIsNotAFirstRun()
    {
        testing::TestDrive drive;
        testing::makeDirectory({1, 4}, 4, false);
        RecordChannels::closeAll();
        QVERIFY(OpenArchiveList());
        QCOMPARE(drive.bytes(QStringLiteral("brvsch.chk")), QByteArray("brv\r\n"));
        QCOMPARE(CurrentArchive::instance().number(), QStringLiteral("001"));
        QCOMPARE(RecordChannels::recordCount(DirectoryChannel), 4);  // nothing rewritten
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
        bindToCurrentArchive(&bound, [&] {
            ++cancelled;
            // The previous archive's files are still open while bound windows close.
            QVERIFY(RecordChannels::path(CardChannel).endsWith(QStringLiteral("brv001.dat")));
        });
        const quint64 epoch = cur.epoch();

        // The same archive again: its files are reopened, nothing is cancelled.
        OpenArchive();
        QCOMPARE(cur.epoch(), epoch);
        QCOMPARE(cancelled, 0);

        const QString directoryPath = RecordChannels::path(DirectoryChannel);
        cur.SetArchiveLabels(QStringLiteral("002"), QStringLiteral("Due"), QString());
        OpenArchive();
        QCOMPARE(cancelled, 1);
        QVERIFY(cur.epoch() != epoch);
        for (int ch : {CardChannel, SortIndexChannel, CardExtraChannel, HeaderChannel})
            QVERIFY(RecordChannels::path(ch).contains(QStringLiteral("brv002.")));
        QCOMPARE(RecordChannels::path(DirectoryChannel), directoryPath);
    }
};

QTEST_MAIN(TestOpening)
#include "tst_opening.moc"
