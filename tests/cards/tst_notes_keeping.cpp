// The card notes editor with a word processor's document: left with "Sì" and no edit, the file's bytes stay
// as they were; a document that did not read whole (a stray brace, a file cut short) is said on opening and
// never stored over without a second word.
#include <QPointer>
#include <QTextDocument>
#include <QTextEdit>

#include "CardFixtures.h"
#include "cards/CardsWindows.h"
#include "cards/brvnote.h"
#include "richtext/Rtf.h"
#include "../richtext/RtfDescribe.h"
#include "store/StoreWindows.h"

using namespace cardtest;
using namespace Qt::StringLiterals;
using platform::Answer;
using platform::MessageScript::take;

namespace {

const QString File = u"brv001.001"_s;

QTextEdit* testo(QWidget* w) { return w->findChild<QTextEdit*>(u"testo"_s); }
brvnote* notesWindow() { return platform::WindowRegistry::find<brvnote>(u"brvnote"_s); }

// Card "Alfa" alone on archive 001, its notes file holding `bytes`, and its notes editor as it opens.
brvnote* openAlfaNotes(const testing::TestDrive& drive, const QByteArray& bytes)
{
    drive.write(File, bytes);
    openArchive();
    addNames({"Alfa"});
    zefnom* w = openCardWindow();
    if (!w)
        return nullptr;
    click(w, u"b_altro"_s);
    brvnote* n = notesWindow();
    if (n && !QTest::qWaitForWindowActive(n))
        return nullptr;
    return n;
}

QByteArray letter() { return testing::wordProcessorLetter(u"carta-intestata"_s); }

}  // namespace

class TestNotesKeeping : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        store::registerWindows();
        cards::registerWindows();
    }

    void leavingWithoutEditKeepsTheBytes_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"carta-intestata", "mittente-cornice", "tabella-importi", "due-pagine"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void leavingWithoutEditKeepsTheBytes()
    {
        QFETCH(QString, name);
        const QByteArray original = testing::wordProcessorLetter(name);
        QVERIFY(!original.isEmpty());
        testing::TestDrive drive;
        QPointer<brvnote> n = openAlfaNotes(drive, original);
        QVERIFY(n);
        take();
        platform::MessageScript::answer(Answer::Yes);
        click(n, u"copi(0)"_s);
        QTRY_VERIFY(!n);
        QCOMPARE(take().size(), 1);  // "Memorizzare le modifiche?" alone
        QCOMPARE(drive.bytes(File), original);
    }

    void damagedNotesAreSaidAndNotStoredOverUnasked_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("said");
        QByteArray stray = letter();
        stray.insert(stray.indexOf("Gentile $$$002$$$,}") + 19, '}');
        QTest::newRow("stray brace") << stray << u"danneggiato"_s;
        QTest::newRow("cut short") << letter().left(letter().indexOf("Normal;}") + 8) << u"incompleto"_s;
    }
    void damagedNotesAreSaidAndNotStoredOverUnasked()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, said);
        testing::TestDrive drive;
        QPointer<brvnote> n = openAlfaNotes(drive, bytes);
        QVERIFY(n);
        auto shown = take();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(said) && shown[0].text.contains(File), qPrintable(shown[0].text));
        QCOMPARE(shown[0].icon, platform::Icon::Exclamation);
        QCOMPARE(shown[0].title, u"Annotazioni"_s);

        // An edit, "Sì" to storing, No to replacing the file: nothing written, the editor stays.
        QTest::keyClicks(testo(n), u"Nuovo "_s);
        platform::MessageScript::answer(Answer::Yes);
        platform::MessageScript::answer(Answer::No);
        click(n, u"copi(0)"_s);
        shown = take();
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[1].text.contains(u"Sostituire il file?"_s), qPrintable(shown[1].text));
        QVERIFY(n && n->isVisible());
        QCOMPARE(drive.bytes(File), bytes);

        // Yes twice stores the editor's text.
        platform::MessageScript::answer(Answer::Yes);
        platform::MessageScript::answer(Answer::Yes);
        click(n, u"copi(0)"_s);
        QTRY_VERIFY(!n);
        QTextDocument stored;
        QVERIFY(richtext::loadRtfFile(drive.data(File), &stored));
        QVERIFY(richtext::plainText(&stored).startsWith(u"Nuovo "_s));
    }
};

QTEST_MAIN(TestNotesKeeping)
#include "tst_notes_keeping.moc"
