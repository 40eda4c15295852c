// Deleting an archive and checking the directory, from the main window's menu.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <memory>

#include "../store/StoreFixtures.h"
#include "platform/WindowRegistry.h"
#include "shell/ShellWindows.h"
#include "shell/kartix.h"
#include "store/ArchiveCreation.h"
#include "store/CurrentArchive.h"
#include "store/StoreWindows.h"
#include "support/TestSupport.h"

using namespace store;
using platform::Answer;
using platform::MessageScript::take;
using platform::RecordChannels;
using testing::slotRecord;

namespace {

// The directory is a file of fixed records of 1125 bytes, one for each slot. The record of slot n
// starts at (n - 1) * 1125, and the offsets used further down rest on that.
const QString Dir = QStringLiteral("brvsch.tot");
const QString Ext = QStringLiteral("brvsch.tt2");

// The main window over a directory of ten slots with the given archives in use and `current` open.
std::unique_ptr<kartix> mainWindow(const QList<int>& inUse, int current)
{
    // The directory and the current archive are prepared before the window is constructed, so that
    // it starts on them.
    testing::makeDirectory(inUse, 10);
    // A value of 0 leaves no archive selected, which the "none" row needs.
    if (current > 0)
        testing::makeCurrent(current);
    std::unique_ptr<kartix> w(new kartix);
    // The unique_ptr owns the window; with delete-on-close set, closing it would free it a second
    // time.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    // Messages shown during the start are dropped, so the counts checked by the tests cover the
    // triggered action alone.
    platform::MessageScript::clear();
    return w;
}

// The item must be the object name of an existing action, because the result of findChild is used
// directly.
void trigger(kartix* w, const char* item) { w->findChild<QAction*>(QLatin1String(item))->trigger(); }

// Gives the bytes of a blank record as they lie in memory, to be compared with a record read back
// from the file. The QByteArray copies them, so the result outlives the local structure.
QByteArray blankDefinition()
{
    const ArchiveDefinition d = ArchiveDefinition::blank();
    return QByteArray(reinterpret_cast<const char*>(&d), sizeof d);
}
QByteArray blankExtension()
{
    const ArchiveDefinitionExt e = ArchiveDefinitionExt::blank();
    return QByteArray(reinterpret_cast<const char*>(&e), sizeof e);
}

}  // namespace

// Each test first makes its own TestDrive, then the window on it, so the window is destroyed
// before the drive. Menu items are triggered by object name, and the outcome is read from three
// sides: the messages taken from MessageScript, the bytes of the files, and the current archive.
// An answer to a question has to be queued before the trigger, because the question is asked while
// the trigger runs.
class TestArchiveDirectory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        store::registerWindows();
        shell::registerWindows();
    }

    // The refusals and "No": nothing is written and the current archive stays.
    void deletionRefused_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("message");
        QTest::newRow("001") << 1 << "Non è possibile eliminare l'archivio numero 001";
        QTest::newRow("none") << 0 << "Nessuno schedario selezionato";
        QTest::newRow("answered No") << 5 << "Confermi l'eliminazione dello schedario Archivio 005?";
    }
    // No answer is queued here, so the third row counts on an unanswered question acting as "No".
    void deletionRefused()
    {
        QFETCH(int, current);
        QFETCH(QString, message);
        testing::TestDrive drive;
        auto w = mainWindow({1, 5}, current);
        // A notes file of archive 5. It has to survive in the three rows, including those that
        // never reach the question.
        drive.write(QStringLiteral("brv001.005"), "note");
        const QByteArray dir = drive.bytes(Dir), ext = drive.bytes(Ext);
        const QString stabili = CurrentArchive::instance().stabili();

        trigger(w.get(), "t_eli");
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, message);
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        // Only archive 5 gets as far as the question; the other two rows are refused with an
        // error.
        QCOMPARE(shown[0].icon, current == 5 ? platform::Icon::Question : platform::Icon::Critical);
        QCOMPARE(drive.bytes(Dir), dir);
        QCOMPARE(drive.bytes(Ext), ext);
        QCOMPARE(CurrentArchive::instance().stabili(), stabili);
        QVERIFY(QFile::exists(drive.data(QStringLiteral("brv001.005"))));
    }

    void deletionFreesTheSlotAndRemovesTheNotes()
    {
        testing::TestDrive drive;
        auto w = mainWindow({1, 2, 3, 4, 5, 7}, 5);
        // Notes files carry the archive number as extension and a number from 1 to 32767 in the
        // name, padded to three digits: 1 gives brv001, 1000 gives brv1000.
        const QStringList notes = {"brv001.005", "brv099.005", "brv999.005", "brv1000.005", "brv32767.005"};
        // Near misses that must stay: notes of other archives, a number padded to four digits
        // (brv0005), one above 32767, and the files that have 005 in the name instead of the
        // extension.
        const QStringList kept = {"brv005.001", "brv001.007", "brv0005.005", "brv32768.005", "brv005.dat",
                                  "brv005.cat", "brv005p.001"};
        for (const QString& f : notes + kept)
            drive.write(f, "x");
        const QByteArray dir = drive.bytes(Dir);

        platform::MessageScript::answer(Answer::Yes);
        trigger(w.get(), "t_eli");
        // The question is the only message; a successful deletion adds none.
        QCOMPARE(take().size(), 1);
        QCOMPARE(slotRecord(drive, Dir, 5), blankDefinition());
        QCOMPARE(slotRecord(drive, Ext, 5), blankExtension());
        // Slot 7 starts at 6 * 1125 = 6750. Its record must be the same as before, which shows
        // that the write stayed inside slot 5.
        QCOMPARE(slotRecord(drive, Dir, 7), dir.mid(6 * 1125, 1125));
        for (const QString& f : notes)
            QVERIFY2(!QFile::exists(drive.data(f)), qPrintable(f));
        for (const QString& f : kept)
            QVERIFY2(QFile::exists(drive.data(f)), qPrintable(f));

        // The deleted archive was the open one, so the program falls back to archive 001: its
        // number, the label and the card file must all have moved.
        QCOMPARE(CurrentArchive::instance().number(), QStringLiteral("001"));
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("stabili"))->text().left(4), QStringLiteral("001 "));
        QVERIFY(RecordChannels::path(CardChannel).endsWith(QStringLiteral("brv001.dat")));
        QVERIFY(RecordChannels::isOpen(DirectoryChannel) && RecordChannels::isOpen(DirectoryExtChannel));

        // The slot serves the next new archive, which starts empty over the old card file.
        drive.write(QStringLiteral("brv005.tot"), QByteArray(16, '\x07'));
        NewArchive input;
        input.name = QStringLiteral("Nuovo");
        const CreateOutcome created = CreateArchive(input);
        // Slots 1 to 4 are in use, so the freed slot 5 is the first free one and is taken before
        // 6.
        QCOMPARE(created.number, QStringLiteral("005"));
        // The sixteen bytes of value 7 must come back as zeros, while the card file keeps the "x"
        // written at the top of the test.
        QCOMPARE(drive.bytes(QStringLiteral("brv005.tot")), QByteArray(16, '\0'));
        QCOMPARE(drive.bytes(QStringLiteral("brv005.dat")), QByteArray("x"));
    }

    void failedDirectoryWriteDeletesNothing()
    {
        testing::TestDrive drive;
        auto w = mainWindow({1, 5}, 5);
        drive.write(QStringLiteral("brv001.005"), "note");
        const QByteArray dir = drive.bytes(Dir);
        RecordChannels::close(DirectoryExtChannel);  // the extension record cannot be written

        platform::MessageScript::answer(Answer::Yes);
        trigger(w.get(), "t_eli");
        const auto shown = take();
        // The question comes first, then the error that names the extension file.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].icon, platform::Icon::Critical);
        QVERIFY(shown[1].text.contains(QStringLiteral("brvsch.tt2")));
        // The directory is as it was although the failure lies in the other file, so no slot is
        // left half deleted. The notes and the open archive stay too.
        QCOMPARE(drive.bytes(Dir), dir);
        QVERIFY(QFile::exists(drive.data(QStringLiteral("brv001.005"))));
        QCOMPARE(CurrentArchive::instance().number(), QStringLiteral("005"));
        QVERIFY(RecordChannels::path(CardChannel).endsWith(QStringLiteral("brv005.dat")));
    }

    void checkRepairsNumbers()
    {
        testing::TestDrive drive;
        auto w = mainWindow({1, 2, 3, 4}, 1);
        // Reads the whole record, changes the number and writes it back, so the other fields keep
        // their bytes. It uses the directory channel, which is open only once the window has
        // started.
        auto setNumber = [](int n, const char* number) {
            auto def = platform::getRecord<ArchiveDefinition>(DirectoryChannel, n);
            def.Number.set(QString::fromLatin1(number));
            platform::putRecord(DirectoryChannel, n, def);
        };
        // Three cases: a number that differs from its slot (7 in slot 2) is repaired, a text that
        // is no number is left alone, and a matching one needs nothing.
        setNumber(2, "7");
        setNumber(3, "abc");
        setNumber(4, "004");
        // Taken after the numbers were altered, so it holds the wrong values that "No" must leave
        // in place.
        const QByteArray before = drive.bytes(Dir), ext = drive.bytes(Ext);

        // "No" changes nothing.
        trigger(w.get(), "x_ver");
        auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("Verifica lista archivi"));
        QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
        QCOMPARE(drive.bytes(Dir), before);

        platform::MessageScript::answer(Answer::Yes);
        trigger(w.get(), "x_ver");
        shown = take();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].text, QStringLiteral("Verifica terminata"));
        QCOMPARE(shown[1].icon, platform::Icon::Information);
        QCOMPARE(slotRecord(drive, Dir, 2).mid(1002, 3), QByteArray("002"));
        QByteArray expected = before;
        // The number lies at offset 1002 of the record, so for slot 2 it is at 1125 + 1002 = 2127.
        // Replacing three bytes in the snapshot gives the whole expected file, and a stray write
        // anywhere else would show.
        expected.replace(1125 + 1002, 3, "002");
        QCOMPARE(drive.bytes(Dir), expected);  // "abc", the free slots and the matching ones untouched
        QCOMPARE(drive.bytes(Ext), ext);
        QCOMPARE(CurrentArchive::instance().number(), QStringLiteral("001"));

        // Nothing left to repair: the same message.
        platform::MessageScript::answer(Answer::Yes);
        trigger(w.get(), "x_ver");
        shown = take();
        QCOMPARE(shown.last().text, QStringLiteral("Verifica terminata"));
        QCOMPARE(drive.bytes(Dir), expected);
    }
};

// The moc output is included after this line because the class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_MAIN(TestArchiveDirectory)
#include "tst_archivedirectory.moc"
