// Templates that did not read whole (a stray brace, a file cut short) in the template editor and in the paper
// letters: said on opening, never stored over without a word, printed with a word on what was printed; and
// "Memorizza" with no edit, which leaves a template's file as it was.
#include <QTest>

#include "LetterFixtures.h"
#include "mailing/MailingWindows.h"
#include "platform/Printer.h"
#include "../richtext/RtfDescribe.h"

using namespace lettertest;
using namespace Qt::StringLiterals;
using platform::Answer;
using platform::MessageScript::take;

namespace {

const QString File = u"brv001l.001"_s;

QByteArray letter() { return testing::wordProcessorLetter(u"carta-intestata"_s); }

// The letter with a stray closing brace in its style sheet, and the letter cut before its text.
QByteArray strayBrace()
{
    QByteArray bytes = letter();
    bytes.insert(bytes.indexOf("Normal;}") + 8, '}');
    return bytes;
}
QByteArray cutShort() { return letter().left(letter().indexOf("Normal;}") + 8); }

// Archive 001 with card ALFA, template 001 "Lettera" holding `bytes`, the letters window open.
zeflet* lettersWith(const testing::TestDrive& drive, const QByteArray& bytes)
{
    testing::openSelectionArchive();
    testing::writeCards(testing::cardsNamed({"ALFA"}));
    writeIndex(drive, {indexRecord("Lettera", "001")});
    drive.write(File, bytes);
    return openLetters();
}

QString printedText(const platform::PrintedJob& job)
{
    QString text;
    for (const auto& item : job.items)
        if (item.kind == platform::PrintedItem::Text)
            text += item.text + u' ';
    return text.simplified();
}

}  // namespace

class TestTemplateKeeping : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { mailing::registerWindows(); }

    // A word processor's template stored with no edit: the file's bytes as they were.
    void memorizzaWithoutEditKeepsTheBytes_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"carta-intestata", "logo-paragrafo", "mittente-cornice", "tabella-importi", "due-pagine"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void memorizzaWithoutEditKeepsTheBytes()
    {
        QFETCH(QString, name);
        const QByteArray original = testing::wordProcessorLetter(name);
        QVERIFY(!original.isEmpty());
        testing::TestDrive drive;
        zeflet* w = lettersWith(drive, original);
        QVERIFY(w);
        zefletn* e = openEditor(w, u"001"_s);
        QVERIFY(e);
        QVERIFY(take().isEmpty());
        testing::clickCopi(e, 1);
        QTRY_VERIFY(!editorWindow());
        QVERIFY(take().isEmpty());
        QCOMPARE(drive.bytes(File), original);
        QCOMPARE(entries(tabulato(w)).value(0).trimmed(), u"001 Lettera"_s);  // the list filled again
    }

    void damagedTemplateIsSaidAndNotStoredOverUnasked_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("hasText");
        QTest::newRow("stray brace") << strayBrace() << u"danneggiato"_s << true;
        QTest::newRow("cut short") << cutShort() << u"incompleto"_s << false;
    }
    void damagedTemplateIsSaidAndNotStoredOverUnasked()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, said);
        QFETCH(bool, hasText);
        testing::TestDrive drive;
        zeflet* w = lettersWith(drive, bytes);
        QVERIFY(w);
        QPointer<zefletn> e = openEditor(w, u"001"_s);
        QVERIFY(e);
        auto shown = take();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(said) && shown[0].text.contains(File), qPrintable(shown[0].text));
        QCOMPARE(shown[0].icon, platform::Icon::Exclamation);
        QCOMPARE(richtext::plainText(testo(e)->document()).contains(u"Cordiali saluti."_s), hasText);

        // No edit: nothing to ask, the file stays.
        testing::clickCopi(e, 1);
        QTRY_VERIFY(!e);
        QVERIFY(take().isEmpty());
        QCOMPARE(drive.bytes(File), bytes);

        // An edit: asked first; No keeps the file and the editor.
        e = openEditor(w, u"001"_s);
        QVERIFY(e);
        take();
        testo(e)->moveCursor(QTextCursor::Start);
        QTest::keyClicks(testo(e), u"Nuovo "_s);
        testing::clickCopi(e, 1);  // answered No
        shown = take();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(u"Sostituire il file?"_s), qPrintable(shown[0].text));
        QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
        QVERIFY(e && e->isVisible());
        QCOMPARE(drive.bytes(File), bytes);

        // Yes stores what the editor holds.
        platform::MessageScript::answer(Answer::Yes);
        testing::clickCopi(e, 1);
        QTRY_VERIFY(!e);
        QVERIFY(templateText(drive, 1).startsWith(u"Nuovo "_s));
    }

    // "Stampa" from a template cut before its text says so and prints nothing; from one with a stray brace it
    // asks, saying so, then prints what was read and says how many letters.
    void printFromADamagedTemplateSaysWhatItPrinted()
    {
        testing::TestDrive drive;
        zeflet* w = lettersWith(drive, cutShort());
        QVERIFY(w);
        platform::MessageScript::answer(Answer::Yes);  // never asked
        testing::clickButton(w, u"stampante"_s);
        auto shown = take();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(u"danneggiato"_s), qPrintable(shown[0].text));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QVERIFY(platform::PrintRecording::take().isEmpty());
        platform::MessageScript::clear();

        drive.write(File, strayBrace());
        platform::MessageScript::answer(Answer::Yes);
        testing::clickButton(w, u"stampante"_s);
        shown = take();
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[0].text.contains(u"non è stato letto per intero"_s) &&
                     shown[0].text.contains(u"Iniziare la stampa?"_s),
                 qPrintable(shown[0].text));
        QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
        QVERIFY2(shown[1].text.startsWith(u"Lettere stampate: 1,"_s), qPrintable(shown[1].text));
        const auto jobs = platform::PrintRecording::take();
        QCOMPARE(jobs.size(), 1);
        QVERIFY2(printedText(jobs[0]).contains(u"Gentile ALFA, le scriviamo"_s), qPrintable(printedText(jobs[0])));
        QCOMPARE(drive.bytes(File), strayBrace());
    }
};

QTEST_MAIN(TestTemplateKeeping)
#include "tst_template_keeping.moc"
