// A file rewritten whole after an edit: the store writes when the file is still what the window read, and
// otherwise asks; the three answers; another copy holding the file's turn; a file replaced by a rename while
// the turn was awaited.
#include <QDir>
#include <QFile>
#include <QTest>

#include <chrono>
#include <thread>

#include "platform/GuardedFile.h"
#include "platform/Messages.h"
#include "platform/TextFile.h"
#include "support/TestSupport.h"

using platform::Answer;
using platform::FileTurn;
using platform::GuardedFile;
namespace MessageScript = platform::MessageScript;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

}  // namespace

class TestGuardedFile : public QObject {
    Q_OBJECT

private slots:
    // Unchanged since read (absent, then present): written without a word, and the written bytes become what
    // the window read, so that the next store is again silent.
    void unchangedFileIsWritten()
    {
        testing::TestDrive drive;
        const QString path = drive.data(QStringLiteral("note.rtf"));
        GuardedFile g(path);
        g.readNow();
        QVERIFY(!g.seen());
        QCOMPARE(g.store("first", QStringLiteral("T")), GuardedFile::Stored::Written);
        QCOMPARE(g.store("second", QStringLiteral("T")), GuardedFile::Stored::Written);
        QCOMPARE(bytesOf(path), QByteArray("second"));
        QVERIFY(MessageScript::take().isEmpty());
    }

    // Another copy changed (or made, or removed) the file after the window read it: the user is asked, and
    // each answer does what it says.
    void changedFileAsksAndEachAnswerDoesItsOwn_data()
    {
        QTest::addColumn<QByteArray>("read");   // the file when the window read it ("" absent)
        QTest::addColumn<QByteArray>("other");  // what the other copy left ("" removed)
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QByteArray>("after");
        using S = GuardedFile::Stored;
        QTest::newRow("keep the other's") << QByteArray("old") << QByteArray("theirs") << int(Answer::Yes)
                                          << int(S::TakeOther) << QByteArray("theirs");
        QTest::newRow("write over") << QByteArray("old") << QByteArray("theirs") << int(Answer::No) << int(S::Written)
                                    << QByteArray("mine");
        QTest::newRow("see it again") << QByteArray("old") << QByteArray("theirs") << int(Answer::Cancel)
                                      << int(S::Cancelled) << QByteArray("theirs");
        QTest::newRow("made by the other") << QByteArray() << QByteArray("theirs") << int(Answer::Cancel)
                                           << int(S::Cancelled) << QByteArray("theirs");
        QTest::newRow("removed by the other") << QByteArray("old") << QByteArray() << int(Answer::Yes)
                                              << int(S::TakeOther) << QByteArray("<absent>");
    }
    void changedFileAsksAndEachAnswerDoesItsOwn()
    {
        QFETCH(QByteArray, read);
        QFETCH(QByteArray, other);
        QFETCH(int, answer);
        QFETCH(int, outcome);
        QFETCH(QByteArray, after);
        testing::TestDrive drive;
        const QString path = drive.data(QStringLiteral("note.rtf"));
        if (!read.isEmpty())
            drive.write(QStringLiteral("note.rtf"), read);
        GuardedFile g(path);
        g.readNow();
        if (other.isEmpty())
            QFile::remove(path);
        else
            QVERIFY(FileTurn(path).write(other));

        MessageScript::answer(Answer(answer));
        QCOMPARE(int(g.store("mine", QStringLiteral("Annotazioni"))), outcome);
        const auto shown = MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.contains(QStringLiteral("modificato da un'altra postazione")));
        QCOMPARE(shown[0].title, QStringLiteral("Annotazioni"));
        QCOMPARE(shown[0].buttons, platform::Buttons::YesNoCancel);
        QCOMPARE(bytesOf(path), after);
        if (outcome == int(GuardedFile::Stored::TakeOther))
            QVERIFY(GuardedFile::same(g.seen(), other.isEmpty() ? std::nullopt : std::optional<QByteArray>(other)));
        if (outcome == int(GuardedFile::Stored::Cancelled)) {
            // Seen again and stored again: the user is asked once more, the window's text was never written.
            QCOMPARE(g.store("mine", QStringLiteral("Annotazioni")), GuardedFile::Stored::Cancelled);
            QCOMPARE(MessageScript::take().size(), 1);
        }
    }

    // The window's own writer runs under the turn only when the file is still what was read, or the user
    // chose to write over; what it wrote is what the next store compares with.
    void ownWriterRunsOnlyWhenAllowed()
    {
        testing::TestDrive drive;
        const QString path = drive.data(QStringLiteral("brvsch.int"));
        drive.write(QStringLiteral("brvsch.int"), "old");
        GuardedFile g(path);
        g.readNow();
        int runs = 0;
        const auto writer = [&] {
            ++runs;
            return platform::TextFile::writeBytes(path, "mine " + QByteArray::number(runs));
        };
        QCOMPARE(g.storeBy(writer, QStringLiteral("T")), GuardedFile::Stored::Written);
        QCOMPARE(g.storeBy(writer, QStringLiteral("T")), GuardedFile::Stored::Written);
        QCOMPARE(bytesOf(path), QByteArray("mine 2"));
        QVERIFY(MessageScript::take().isEmpty());

        QVERIFY(FileTurn(path).write("theirs"));
        MessageScript::answer(Answer::Cancel);
        QCOMPARE(g.storeBy(writer, QStringLiteral("T")), GuardedFile::Stored::Cancelled);
        QCOMPARE(runs, 2);
        MessageScript::answer(Answer::No);
        QCOMPARE(g.storeBy(writer, QStringLiteral("T")), GuardedFile::Stored::Written);
        QCOMPARE(bytesOf(path), QByteArray("mine 3"));
        QCOMPARE(MessageScript::take().size(), 2);
        QCOMPARE(g.storeBy([] { return false; }, QStringLiteral("T")), GuardedFile::Stored::Failed);
    }

    // A folder in the file's place: a store now fails without a question (nothing of another copy's to keep);
    // once it is gone and another copy wrote the file, that file is asked about.
    void unreadableFile()
    {
        testing::TestDrive drive;
        const QString path = drive.data(QStringLiteral("brv001.cat"));
        QVERIFY(QDir().mkpath(path));
        GuardedFile g(path);
        g.readNow();
        QCOMPARE(g.store("mine", QStringLiteral("T")), GuardedFile::Stored::Failed);
        QVERIFY(MessageScript::take().isEmpty());
        QVERIFY(QDir().rmdir(path));
        QVERIFY(FileTurn(path).write("theirs"));
        MessageScript::answer(Answer::Cancel);
        QCOMPARE(g.store("mine", QStringLiteral("T")), GuardedFile::Stored::Cancelled);
        QCOMPARE(MessageScript::take().size(), 1);
        QCOMPARE(bytesOf(path), QByteArray("theirs"));

        // A FIFO in the file's place is never read (it would never answer): the store replaces it.
        const QString fifoPath = drive.data(QStringLiteral("brv002.cat"));
        testing::UnwrittenFifo fifo(fifoPath);
        GuardedFile h(fifoPath);
        h.readNow();
        QCOMPARE(h.store("mine", QStringLiteral("T")), GuardedFile::Stored::Written);
        QVERIFY(!fifo.heldAReader());
        QCOMPARE(bytesOf(fifoPath), QByteArray("mine"));
    }

    // Another copy holds the file's turn beyond the wait: refused with the usual words, nothing written; a
    // file made only to hold a turn is gone again.
    void heldTurnRefuses()
    {
        testing::TestDrive drive;
        const QString path = drive.data(QStringLiteral("brivola.pxd"));
        drive.write(QStringLiteral("brivola.pxd"), "table");
        GuardedFile g(path);
        g.readNow();
        {
            FileTurn other(path);
            QVERIFY(other.held());
            g.setWait(200);
            QCOMPARE(g.store("mine", QStringLiteral("T")), GuardedFile::Stored::Busy);
            const auto shown = MessageScript::take();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].text, GuardedFile::busyMessage(path));
        }
        const QString absent = drive.data(QStringLiteral("none.txt"));
        {
            FileTurn other(absent);
            QVERIFY(other.held() && QFile::exists(absent));
            QVERIFY(!FileTurn(absent, 50).held());
        }
        QVERIFY(!QFile::exists(absent));
        QCOMPARE(bytesOf(path), QByteArray("table"));
    }

    // While the window waits for the turn, the other copy replaces the file by a rename and lets go: the store
    // follows the name to the new file, sees the other's bytes and asks; the other's file is not lost.
    void fileReplacedWhileWaitingIsFollowed()
    {
        testing::TestDrive drive;
        const QString path = drive.data(QStringLiteral("layout.txt"));
        drive.write(QStringLiteral("layout.txt"), "old");
        GuardedFile g(path);
        g.readNow();
        auto other = std::make_unique<FileTurn>(path);
        QVERIFY(other->held());
        std::thread writer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            other->write("theirs");
            other.reset();
        });
        MessageScript::answer(Answer::Cancel);
        const auto outcome = g.store("mine", QStringLiteral("T"));
        writer.join();
        QCOMPARE(outcome, GuardedFile::Stored::Cancelled);
        QCOMPARE(MessageScript::take().size(), 1);
        QCOMPARE(bytesOf(path), QByteArray("theirs"));
    }
};

QTEST_MAIN(TestGuardedFile)
#include "tst_guardedfile.moc"
