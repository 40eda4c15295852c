// The archive creation window, driven through its controls.
#include <QDir>
#include <QPointer>
#include <QTest>

#include "StoreFixtures.h"
#include "platform/Controls.h"
#include "platform/WindowRegistry.h"
#include "store/CurrentArchive.h"
#include "store/Globals.h"
#include "store/StoreWindows.h"
#include "support/TestSupport.h"
#include "store/zefcrea.h"

using namespace store;
using platform::RecordChannels;
using testing::field;

namespace {

// Gives null when no window of that name is shown or it has another type, so the tests that go on
// to use it depend on the registration in initTestCase.
zefcrea* openWindow()
{
    return qobject_cast<zefcrea*>(platform::WindowRegistry::show(QStringLiteral("zefcrea")));
}

// The boxes are found by the name the window gives them as members of a control array. An index
// outside the array gives null.
QLineEdit* box(QWidget* w, int i) { return w->findChild<QLineEdit*>(platform::arrayName(QStringLiteral("Text1"), i)); }

void fill(QWidget* w, const QStringList& texts)
{
    // The texts are typed key by key instead of being set, so the length limits of the boxes
    // apply. An empty entry leaves its box as it was, which lets a test skip boxes.
    for (int i = 0; i < texts.size(); ++i)
        QTest::keyClicks(box(w, i), texts[i]);
}

// Records are numbered from 1: with a length of 1125, record 2 starts at byte 1125. Past the end
// of the file the result is short or empty and a comparison fails.
QByteArray record(const QByteArray& file, int n, int length) { return file.mid((n - 1) * length, length); }

// One definition takes 40 + 2 + 2 + 20 = 64 bytes. Type and length are two-byte numbers with the
// low byte first; the high byte is fixed at zero, so this helper is good for values up to 255.
QByteArray fieldDefinition(const QByteArray& label, int type, int length)
{
    return field(label, 40) + QByteArray(1, char(type)) + QByteArray(1, '\0') + QByteArray(1, char(length)) +
           QByteArray(1, '\0') + field("", 20);
}

QByteArray blankFieldDefinition() { return fieldDefinition("", 0, 60); }

// The directory record of a new archive in a slot that was blank.
QByteArray newDefinition(const QByteArray& name, const QByteArray& nnn)
{
    // The record has 40 + 2 + 15 x 64 + 3 + 120 = 1125 bytes. A new archive gets one placeholder
    // definition and 14 blank ones, and its three-digit number marks the slot as used.
    QByteArray def = field(name, 40) + QByteArray(2, '\0') + fieldDefinition("Schedario non impostato", 1, 1);
    for (int k = 2; k <= 15; ++k)
        def += blankFieldDefinition();
    return def + nnn + field("", 120);
}

}  // namespace

// Each test prepares a directory on its own test drive, opens the archive list, and types and
// clicks in the window. It then compares the files byte by byte and checks which archive is
// current. Button 0 creates and button 1 cancels.
class TestCreation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerWindows(); }

    void firstCreationInitialisesTheDirectory()
    {
        testing::TestDrive drive;
        QVERIFY(!OpenArchiveList());
        // The guarded pointer becomes null when the window is destroyed. Closing may delete it
        // later from the event loop, so the tests wait for that null instead of checking at once.
        QPointer<zefcrea> w = openWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Creazione nuovo schedario"));
        // The fourth box takes 16 characters, so the last four of the 20 typed are lost, as the
        // record below shows.
        fill(w, {QStringLiteral("Clienti"), QStringLiteral("Via Roma 1"), QString(), QStringLiteral("12345678901234567890"),
                 QString(), QStringLiteral("Gestione clienti")});
        testing::clickCopi(w, 0);
        QTRY_VERIFY(!w);
        QCOMPARE(DialogResult, 1);

        const QByteArray dir = drive.bytes(QStringLiteral("brvsch.tot"));
        const QByteArray ext = drive.bytes(QStringLiteral("brvsch.tt2"));
        QCOMPARE(dir.size(), 999 * 1125);
        QCOMPARE(ext.size(), 999 * 2862);

        QCOMPARE(record(dir, 1, 1125), newDefinition("Clienti", "001"));

        QByteArray ext1;
        // The directory record holds definitions 1 to 15, and the extension record goes on with 16
        // to 20.
        for (int k = 16; k <= 20; ++k)
            ext1 += blankFieldDefinition();
        ext1 += field("Via Roma 1", 60) + field("", 60) + field("1234567890123456", 60) + field("", 60);
        // The description starts at 5 x 64 + 4 x 60 + 5 x 60 = 860, and with the 1970 blanks after
        // it the closing two bytes start at 2860. Their length is given explicitly because the
        // second is zero and would otherwise end the text.
        ext1 += field("", 5 * 60) + field("Gestione clienti", 30) + field("", 1970) + QByteArray("\x63\x00", 2);
        QCOMPARE(record(ext, 1, 2862), ext1);

        // Every other slot is free and carries the description typed at the first creation.
        QByteArray blankDef = field("", 40) + QByteArray(2, '\0');
        for (int k = 1; k <= 15; ++k)
            blankDef += blankFieldDefinition();
        // The last 123 bytes are the 3 of the number and the 120 after it. Here the number is
        // blank too, which is what makes the slot free.
        blankDef += field("", 123);
        QCOMPARE(record(dir, 2, 1125), blankDef);
        QCOMPARE(record(dir, 999, 1125), blankDef);
        QCOMPARE(record(ext, 999, 2862).mid(860, 30), field("Gestione clienti", 30));
        QCOMPARE(record(ext, 2, 2862).mid(2860), QByteArray("\x63\x00", 2));

        // This marker file shows that the directory has been initialised. Without it
        // OpenArchiveList returns false, as it did at the start of this test.
        QCOMPARE(drive.bytes(QStringLiteral("brvsch.chk")), QByteArray("brv\r\n"));
        QCOMPARE(drive.bytes(QStringLiteral("brv001.tot")), QByteArray(16, '\0'));
        QCOMPARE(drive.bytes(QStringLiteral("brv001.cat")), QByteArray("\r\n").repeated(1000));
        QCOMPARE(drive.bytes(QStringLiteral("brv001.chx")), QByteArray("New 07/03/2004\r\n"));
        for (const char* e : {"brv001.dat", "brv001.srt", "brv001.dte"})
            QVERIFY(QFile::exists(drive.data(QLatin1String(e))));

        const CurrentArchive& cur = CurrentArchive::instance();
        // The number, a blank and the name padded to its full 40 characters: 4 + 7 + 33 = 44.
        QCOMPARE(cur.stabili(), QStringLiteral("001 Clienti") + QString(33, QLatin1Char(' ')));
        QCOMPARE(cur.labels().label2, QStringLiteral("Gestione clienti") + QString(14, QLatin1Char(' ')));
        QCOMPARE(cur.labels().stabiliTop, 30);
        QVERIFY(RecordChannels::path(HeaderChannel).endsWith(QStringLiteral("brv001.tot")));
        QVERIFY(platform::MessageScript::shown().isEmpty());
    }

    void cancelAtTheFirstRunIsRefused()
    {
        testing::TestDrive drive;
        OpenArchiveList();
        QPointer<zefcrea> w = openWindow();
        testing::clickCopi(w, 1);
        // close() returns false when the window refuses, so the button and the close box lead to
        // two messages in all.
        QVERIFY(!w->close());  // the close box answers the same
        QVERIFY(w && w->isVisible());
        const auto shown = platform::MessageScript::shown();
        QCOMPARE(shown.size(), 2);
        for (const auto& m : shown) {
            QCOMPARE(m.text, QStringLiteral("E' obbligatorio creare almeno uno schedario"));
            QCOMPARE(m.title, QStringLiteral("Attenzione"));
            QCOMPARE(m.icon, platform::Icon::Critical);
        }
        QVERIFY(!QFile::exists(drive.data(QStringLiteral("brvsch.chk"))));
        // The size is 0 for an empty file and also for one that does not exist, so either state
        // passes; what matters is that no record was written.
        QCOMPARE(QFileInfo(drive.data(QStringLiteral("brvsch.tot"))).size(), 0);
    }

    void cancelWithAnArchiveCurrentWritesNothing()
    {
        testing::TestDrive drive;
        testing::makeDirectory({1}, 3);
        OpenArchiveList();
        const QByteArray before = drive.bytes(QStringLiteral("brvsch.tot"));
        QPointer<zefcrea> w = openWindow();
        QTest::keyClicks(box(w, 0), QStringLiteral("Nuovo"));
        // A value the window does not set, so that the 1 below must come from cancelling. Creating
        // an archive leaves 1 as well, so this result does not tell the two apart.
        DialogResult = 9999;
        testing::clickCopi(w, 1);
        QTRY_VERIFY(!w);
        QCOMPARE(DialogResult, 1);
        QCOMPARE(drive.bytes(QStringLiteral("brvsch.tot")), before);
        QCOMPARE(CurrentArchive::instance().number(), QStringLiteral("001"));
    }

    void creationReusesAFreedSlot()
    {
        testing::TestDrive drive;
        // Slot 3 is the first free one, between used ones, so the new archive has to go there and
        // not behind slot 4.
        testing::makeDirectory({1, 2, 4});
        // The archive once in slot 3 left its cards behind.
        drive.write(QStringLiteral("brv003.dat"), QByteArray(3 * 916, 'x'));
        drive.write(QStringLiteral("brv003.cat"), QByteArray("Amici\r\nParenti\r\n"));
        testing::writeHeader(QStringLiteral("003"), 3);
        OpenArchiveList();
        // A window bound to archive 001 closes before the files of the new archive are opened.
        QObject bound;
        QStringList openAtCancel;
        // The callback notes which card file is open at the moment it is called. If the files were
        // switched first, it would find brv003.dat.
        bindToCurrentArchive(&bound, [&] { openAtCancel << RecordChannels::path(CardChannel); });

        QPointer<zefcrea> w = openWindow();
        fill(w, {QStringLiteral("Terzo")});
        testing::clickCopi(w, 0);
        QTRY_VERIFY(!w);
        QCOMPARE(openAtCancel.size(), 1);
        QVERIFY(openAtCancel[0].endsWith(QStringLiteral("brv001.dat")));
        QCOMPARE(CurrentArchive::instance().number(), QStringLiteral("003"));
        // The description box was left empty, so the label falls back to this fixed text.
        QCOMPARE(CurrentArchive::instance().labels().label2, QStringLiteral("Schedario:"));
        QCOMPARE(drive.bytes(QStringLiteral("brv003.tot")), QByteArray(16, '\0'));
        QCOMPARE(drive.bytes(QStringLiteral("brv003.cat")), QByteArray("\r\n").repeated(1000));
        // The old card file is kept at its full size; it is the header, back to 16 zero bytes, and
        // the category list that are started afresh.
        QCOMPARE(drive.bytes(QStringLiteral("brv003.dat")).size(), 3 * 916);
        QVERIFY(RecordChannels::path(CardChannel).endsWith(QStringLiteral("brv003.dat")));
        const auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, 3);
        QCOMPARE(def.Number.text(), QStringLiteral("003"));
        QCOMPARE(def.Name.trimmed(), QStringLiteral("Terzo"));
    }

    void noFreeSlotChangesNothing()
    {
        testing::TestDrive drive;
        QList<int> all;
        for (int n = 1; n <= MaxArchives; ++n)
            all << n;
        testing::makeDirectory(all);
        OpenArchiveList();
        const QByteArray dir = drive.bytes(QStringLiteral("brvsch.tot"));
        const QByteArray ext = drive.bytes(QStringLiteral("brvsch.tt2"));

        QPointer<zefcrea> w = openWindow();
        fill(w, {QStringLiteral("Mille")});
        testing::clickCopi(w, 0);
        QVERIFY(w && w->isVisible());
        const auto shown = platform::MessageScript::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QCOMPARE(drive.bytes(QStringLiteral("brvsch.tot")), dir);
        QCOMPARE(drive.bytes(QStringLiteral("brvsch.tt2")), ext);
        QCOMPARE(CurrentArchive::instance().number(), QStringLiteral("001"));
        QVERIFY(RecordChannels::path(CardChannel).endsWith(QStringLiteral("brv001.dat")));
        // A file for number 000 would show that a search without a result had been taken for slot
        // 0.
        QVERIFY(!QFile::exists(drive.data(QStringLiteral("brv000.tot"))));
    }

    void failedWriteIsReportedAndNothingIsCreated()
    {
        testing::TestDrive drive;
        testing::makeDirectory({1}, 5);
        OpenArchiveList();
        // A folder with the name of the header file makes opening it for writing fail. Slot 2 is
        // the first free one, so this is the header the window will try to write.
        QVERIFY(QDir().mkpath(drive.data(QStringLiteral("brv002.tot"))));  // the header cannot be written
        const QByteArray dir = drive.bytes(QStringLiteral("brvsch.tot"));
        // The windows bound to the current archive stay open: it stays current.
        QPointer<QWidget> categories = platform::WindowRegistry::show(QStringLiteral("zefdef"));
        QVERIFY(categories);
        int cancelled = 0;
        QObject bound;
        bindToCurrentArchive(&bound, [&] { ++cancelled; });
        // The epoch is compared afterwards to show that the current archive was not switched away
        // and back in between, which the number alone would not reveal.
        const quint64 epoch = CurrentArchive::instance().epoch();

        QPointer<zefcrea> w = openWindow();
        fill(w, {QStringLiteral("Secondo")});
        testing::clickCopi(w, 0);
        QVERIFY(w && w->isVisible());
        QCOMPARE(box(w, 0)->text(), QStringLiteral("Secondo"));
        const auto shown = platform::MessageScript::shown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.contains(QStringLiteral("brv002.tot")));
        QCOMPARE(drive.bytes(QStringLiteral("brvsch.tot")), dir);
        QCOMPARE(CurrentArchive::instance().number(), QStringLiteral("001"));
        QVERIFY(RecordChannels::path(CardChannel).endsWith(QStringLiteral("brv001.dat")));
        QVERIFY(RecordChannels::isOpen(HeaderChannel));
        QCOMPARE(cancelled, 0);
        QCOMPARE(CurrentArchive::instance().epoch(), epoch);
        // Carries out deletions that were requested but are still waiting. Without it a window
        // already marked for deletion would still look open to the checks below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(categories && categories->isVisible());
        QCOMPARE(platform::WindowRegistry::find(QStringLiteral("zefdef")), categories.data());
    }

    void creationPastTheEndOfAShortDirectoryWritesBlanks()
    {
        // A directory of three records, all in use: the new archive goes into slot 4, read as zero bytes.
        testing::TestDrive drive;
        testing::makeDirectory({1, 2, 3}, 3);
        OpenArchiveList();
        QPointer<zefcrea> w = openWindow();
        fill(w, {QStringLiteral("Quarto")});
        testing::clickCopi(w, 0);
        QTRY_VERIFY(!w);
        QCOMPARE(CurrentArchive::instance().number(), QStringLiteral("004"));
        QCOMPARE(record(drive.bytes(QStringLiteral("brvsch.tot")), 4, 1125), newDefinition("Quarto", "004"));
        // The file grows by exactly the one record. It is not filled up to 999 slots, since the
        // marker was present and no initialisation took place.
        QCOMPARE(drive.bytes(QStringLiteral("brvsch.tot")).size(), 4 * 1125);
        // Bytes 320 to 2859 are the text between the five definitions and the closing two bytes.
        // The slot was read as zeros, and those must have become blanks.
        QVERIFY(!record(drive.bytes(QStringLiteral("brvsch.tt2")), 4, 2862).mid(320, 2540).contains('\0'));
        QVERIFY(platform::MessageScript::shown().isEmpty());
    }

    void initialisationKeepsSlotsInUse()
    {
        // A directory that lost its marker while slot 2 was in use and slot 1 was free.
        testing::TestDrive drive;
        testing::makeDirectory({2}, 3, false);
        // Both records of the used slot are saved before the list is opened, so a change made by
        // the opening itself would also be noticed.
        const QByteArray slot2 = record(drive.bytes(QStringLiteral("brvsch.tot")), 2, 1125);
        const QByteArray ext2 = record(drive.bytes(QStringLiteral("brvsch.tt2")), 2, 2862);
        QVERIFY(!OpenArchiveList());
        QPointer<zefcrea> w = openWindow();
        fill(w, {QStringLiteral("Primo"), QString(), QString(), QString(), QString(), QStringLiteral("Nuova")});
        testing::clickCopi(w, 0);
        QTRY_VERIFY(!w);
        QCOMPARE(CurrentArchive::instance().number(), QStringLiteral("001"));
        QCOMPARE(record(drive.bytes(QStringLiteral("brvsch.tot")), 2, 1125), slot2);
        QCOMPARE(record(drive.bytes(QStringLiteral("brvsch.tt2")), 2, 2862), ext2);
        // Slot 3 is free and gets the new description, while slot 2 next to it keeps its old
        // bytes: initialisation goes by whether a slot is used.
        QCOMPARE(record(drive.bytes(QStringLiteral("brvsch.tt2")), 3, 2862).mid(860, 30), field("Nuova", 30));
    }

    void enterMovesToTheNextBox()
    {
        testing::TestDrive drive;
        OpenArchiveList();
        zefcrea* w = openWindow();
        // focusWidget() gives the focused child within the window and does not need the window to
        // be active, which a test run cannot count on.
        QCOMPARE(w->focusWidget(), box(w, 0));
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(box(w, i), Qt::Key_Return);
            QCOMPARE(w->focusWidget(), box(w, i + 1));
        }
        // The sixth box is the last. Return keeps the focus there instead of going round to the
        // first, and does not bring up a message.
        QTest::keyClick(box(w, 5), Qt::Key_Return);
        QCOMPARE(w->focusWidget(), box(w, 5));
        QVERIFY(platform::MessageScript::shown().isEmpty());
        QCOMPARE(box(w, 0)->maxLength(), 40);
        QCOMPARE(box(w, 3)->maxLength(), 16);
        QCOMPARE(box(w, 4)->maxLength(), 60);
        QCOMPARE(box(w, 5)->maxLength(), 30);
    }
};

QTEST_MAIN(TestCreation)
#include "tst_zefcrea.moc"
