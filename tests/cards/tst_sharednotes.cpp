// Card notes on a data folder two copies of the program share: the notes editor of this process (copy A) and a
// second process (copy B, this program started again with "--copy-b") that stores the notes of a card and
// inserts cards on its own channels as it is told on its standard input.
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <cstring>
#include <iostream>
#include <string>

#include "CardFixtures.h"
#include "cards/CardEditing.h"
#include "cards/CardsWindows.h"
#include "cards/brvnote.h"
#include "platform/GuardedFile.h"
#include "platform/Paths.h"
#include "richtext/Rtf.h"
#include "store/StoreWindows.h"
#include "support/SecondCopy.h"

using namespace cardtest;
using platform::Answer;
using platform::MessageScript::take;

namespace {

QByteArray rtfOf(const QString& text)
{
    QTextDocument doc;
    doc.setPlainText(text);
    return richtext::writeRtf(&doc);
}

// Copy B's commands, one a line, the words parted by "|"; each answered "ok" or "fail":
//   open|FILE         reads the notes file as its notes editor does on opening
//   store|TEXT        stores TEXT as the notes of the file opened, as its editor's "Esci" does
//   insert|NAME       inserts a card, as its card window does
//   delete|RECORD     deletes the card of that record, as its card window does
int runCopyB(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    platform::Paths::install();
    if (!store::OpenArchiveFiles(QStringLiteral("001")).isEmpty()) {
        std::cout << "fail cannot open" << std::endl;
        return 2;
    }
    platform::GuardedFile notes;
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList w = QString::fromStdString(line).split(QLatin1Char('|'));
        bool ok = false;
        if (w.value(0) == QLatin1String("open")) {
            notes.setPath(platform::Paths::dataFile(w.value(1)));
            notes.readNow();
            ok = true;
        } else if (w.value(0) == QLatin1String("store")) {
            ok = notes.store(rtfOf(w.value(1)), QStringLiteral("Annotazioni")) == platform::GuardedFile::Stored::Written;
        } else if (w.value(0) == QLatin1String("insert")) {
            store::CardRecord card = store::CardRecord::blank();
            card.Field[0].set(w.value(1));
            ok = cards::InsertCard(card, store::CardExtraRecord::blank(store::CardExtraRecord::Written)).ok;
        } else if (w.value(0) == QLatin1String("delete")) {
            const int record = w.value(1).toInt();
            store::CardRecord card = platform::getRecord<store::CardRecord>(store::CardChannel, record);
            ok = cards::DeleteCard(record, 0, card).ok;
        }
        std::cout << (ok ? "ok" : "fail") << std::endl;
    }
    return 0;
}

QTextEdit* testo(QWidget* w) { return w->findChild<QTextEdit*>(QStringLiteral("testo")); }

brvnote* openNotes(zefnom* w)
{
    click(w, QStringLiteral("b_altro"));
    brvnote* n = platform::WindowRegistry::find<brvnote>(QStringLiteral("brvnote"));
    if (n && !QTest::qWaitForWindowActive(n))
        return nullptr;
    return n;
}

QString savedText(const testing::TestDrive& drive, const QString& name)
{
    if (!QFile::exists(drive.data(name)))
        return QStringLiteral("<absent>");
    QTextDocument doc;
    if (!richtext::loadRtfFile(drive.data(name), &doc))
        return QStringLiteral("<unreadable>");
    return doc.toPlainText();
}

}  // namespace

class TestSharedNotes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        store::registerWindows();
        cards::registerWindows();
    }

    // A and B open the notes of one card; B stores, then A stores: A is told and chooses, and neither text is
    // lost unasked.
    void notesStoredFromTwoCopies_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("file");    // the notes on file afterwards
        QTest::addColumn<QString>("editor");  // the editor's text afterwards ("" closed)
        QTest::newRow("keep B's") << int(Answer::Yes) << "Testo di B" << "Testo di B";
        QTest::newRow("write over B's") << int(Answer::No) << "Testo di A" << "";
        QTest::newRow("see it again") << int(Answer::Cancel) << "Testo di B" << "Testo di A";
    }
    void notesStoredFromTwoCopies()
    {
        QFETCH(int, answer);
        QFETCH(QString, file);
        QFETCH(QString, editor);
        testing::TestDrive drive;
        drive.write(QStringLiteral("brv001.001"), rtfOf(QStringLiteral("Prima")));
        openArchive();
        addNames({"Alfa"});
        zefnom* w = openCardWindow();
        QVERIFY(w);
        QPointer<brvnote> n = openNotes(w);
        QVERIFY(n);
        testing::SecondCopy b;
        QVERIFY(b.started());
        QCOMPARE(b.run(QStringLiteral("open|brv001.001")), QStringLiteral("ok"));
        QCOMPARE(b.run(QStringLiteral("store|Testo di B")), QStringLiteral("ok"));

        testo(n)->setPlainText(QStringLiteral("Testo di A"));
        platform::MessageScript::answer(Answer::Yes);  // "Memorizzare le modifiche?"
        platform::MessageScript::answer(Answer(answer));
        click(n, QStringLiteral("copi(0)"));
        const auto shown = take();
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[1].text.contains(QStringLiteral("modificato da un'altra postazione")), qPrintable(shown[1].text));
        QCOMPARE(shown[1].buttons, platform::Buttons::YesNoCancel);
        QCOMPARE(savedText(drive, QStringLiteral("brv001.001")), file);
        if (editor.isEmpty()) {
            QTRY_VERIFY(!n);
            return;
        }
        QVERIFY(n && n->isVisible());
        QCOMPARE(testo(n)->toPlainText(), editor);
        // Stored again: B's document taken in is written without a question; the text kept after seeing the
        // file again is asked about once more (B's document is still not what the editor read).
        const bool cancelled = answer == int(Answer::Cancel);
        platform::MessageScript::answer(Answer::Yes);
        if (cancelled)
            platform::MessageScript::answer(Answer::No);
        click(n, QStringLiteral("copi(0)"));
        QCOMPARE(take().size(), cancelled ? 2 : 1);
        QTRY_VERIFY(!n);
        QCOMPARE(savedText(drive, QStringLiteral("brv001.001")), editor);
    }

    // A opens the notes of "Rossi Mario" and changes the card in its own card window (no other copy's change);
    // then B deletes the card, and inserts "Bianchi", which takes its record. A's store is checked in the
    // archive's turn against the card the notes were opened for: a deleted card is said and nothing stored; a
    // record that holds another card is asked about, and stores only at "Sì". The editor keeps its text.
    void notesOfACardDeletedOrReplacedMeanwhile_data()
    {
        QTest::addColumn<bool>("replaced");  // B inserts "Bianchi" after the deletion
        QTest::addColumn<int>("answer");     // to the question about the card the record holds now
        QTest::addColumn<QString>("file");   // the notes on file afterwards
        QTest::newRow("deleted") << false << -1 << "<absent>";
        QTest::newRow("replaced, not stored") << true << int(Answer::No) << "<absent>";
        QTest::newRow("replaced, stored at Sì") << true << int(Answer::Yes) << "Note di Rossi";
    }
    void notesOfACardDeletedOrReplacedMeanwhile()
    {
        QFETCH(bool, replaced);
        QFETCH(int, answer);
        QFETCH(QString, file);
        testing::TestDrive drive;
        openArchive();
        addNames({"Rossi Mario"});
        zefnom* w = openCardWindow();
        QVERIFY(w);
        QPointer<brvnote> n = openNotes(w);
        QVERIFY(n);
        testo(n)->setPlainText(QStringLiteral("Note di Rossi"));
        // The card window of this copy changes the card: the notes follow it.
        QVERIFY(activate(w));
        click(w, QStringLiteral("b_mod"));
        QLineEdit* name = lineEdit(w, QStringLiteral("Text2(0)"));
        name->setText(QStringLiteral("Rossi Mario Srl"));
        click(w, QStringLiteral("b_conferma"));
        QVERIFY(take().isEmpty());
        if (!replaced) {
            // Stored before any other copy's change: no question.
            platform::MessageScript::answer(Answer::Yes);
            click(n, QStringLiteral("copi(0)"));
            QCOMPARE(take().size(), 1);
            QTRY_VERIFY(!n);
            QCOMPARE(savedText(drive, QStringLiteral("brv001.001")), QStringLiteral("Note di Rossi"));
            QVERIFY(QFile::remove(drive.data(QStringLiteral("brv001.001"))));
            n = openNotes(w);
            QVERIFY(n);
            testo(n)->setPlainText(QStringLiteral("Note di Rossi"));
        }
        {
            testing::SecondCopy b;
            QVERIFY(b.started());
            QCOMPARE(b.run(QStringLiteral("delete|1")), QStringLiteral("ok"));
            if (replaced)
                QCOMPARE(b.run(QStringLiteral("insert|Bianchi")), QStringLiteral("ok"));
        }
        QVERIFY(shownNameOf(1).startsWith(replaced ? QStringLiteral("Bianchi") : QStringLiteral("ÿRossi Mario Srl")));

        platform::MessageScript::answer(Answer::Yes);  // "Memorizzare le modifiche?"
        if (answer >= 0)
            platform::MessageScript::answer(Answer(answer));
        click(n, QStringLiteral("copi(0)"));
        const auto shown = take();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].title, QStringLiteral("Annotazioni"));
        if (replaced) {
            QCOMPARE(shown[1].buttons, platform::Buttons::YesNo);
            QVERIFY2(shown[1].text.contains(QStringLiteral("ora contiene la scheda «Bianchi»")), qPrintable(shown[1].text));
            QVERIFY2(shown[1].text.contains(QStringLiteral("«Rossi Mario Srl»")), qPrintable(shown[1].text));
        } else {
            QCOMPARE(shown[1].buttons, platform::Buttons::Ok);
            QVERIFY2(shown[1].text.contains(QStringLiteral("è stata eliminata")), qPrintable(shown[1].text));
        }
        QCOMPARE(savedText(drive, QStringLiteral("brv001.001")), file);
        if (answer == int(Answer::Yes)) {
            QTRY_VERIFY(!n);
            return;
        }
        QVERIFY(n && n->isVisible());
        QCOMPARE(testo(n)->toPlainText(), QStringLiteral("Note di Rossi"));
    }

    // A deleted card keeps its notes while it can be recovered; a new card that B inserts in its record starts
    // without them.
    void newCardOnDeletedRecordHasNoOldNotes()
    {
        testing::TestDrive drive;
        openArchive();
        addNames({"Cliente 00001", "Cliente 00002"});
        drive.write(QStringLiteral("brv001.001"), rtfOf(QStringLiteral("Note del cliente eliminato")));
        store::CardRecord card = platform::getRecord<store::CardRecord>(store::CardChannel, 1);
        QVERIFY(cards::DeleteCard(1, 1, card).ok);
        QVERIFY(QFile::exists(drive.data(QStringLiteral("brv001.001"))));
        {
            testing::SecondCopy b;
            QVERIFY(b.started());
            QCOMPARE(b.run(QStringLiteral("insert|Nuova Ditta Srl")), QStringLiteral("ok"));
        }
        QVERIFY(shownNameOf(1).startsWith(QStringLiteral("Nuova Ditta Srl")));
        QVERIFY(!QFile::exists(drive.data(QStringLiteral("brv001.001"))));
        // The same in this copy: the notes of a card written into the record go as well.
        drive.write(QStringLiteral("brv002.001"), rtfOf(QStringLiteral("Note del secondo")));
        card = platform::getRecord<store::CardRecord>(store::CardChannel, 2);
        QVERIFY(cards::DeleteCard(2, 2, card).ok);
        store::CardRecord fresh = store::CardRecord::blank();
        fresh.Field[0].set(u"Altra Ditta");
        const auto out = cards::InsertCard(fresh, store::CardExtraRecord::blank(store::CardExtraRecord::Written));
        QVERIFY(out.ok);
        QCOMPARE(out.record, 2);
        QVERIFY(!QFile::exists(drive.data(QStringLiteral("brv002.001"))));
    }

private:
    static QString shownNameOf(int record)
    {
        platform::RecordChannels::dropBuffers();
        auto c = platform::getRecord<store::CardRecord>(store::CardChannel, record);
        c.Field[0].nulToBlank();
        return c.Field[0].text();
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--copy-b") == 0)
        return runCopyB(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestSharedNotes test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharednotes.moc"
