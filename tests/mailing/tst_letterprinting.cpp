// The paper letters of "Stampa lettere (mailing cartaceo)": "Stampa" with its messages and question, one
// job per marked card in the grid's order, each merged from the template as read once; cards that cannot
// be read get none; the letters window and the editor when another archive becomes current.
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTableView>
#include <QTest>

#include "LetterFixtures.h"
#include "mailing/LetterPrinting.h"
#include "mailing/MailingWindows.h"
#include "platform/Printer.h"
#include "platform/Shell.h"
#include "selection/SelectionModel.h"
#include "support/PrintedItems.h"

using namespace lettertest;
using platform::Answer;
using platform::MessageScript::take;

namespace {

QTableView* grid(QWidget* w) { return w->findChild<QTableView*>(QStringLiteral("elenco")); }

// The text a job printed, its pieces joined.
QString printedText(const platform::PrintedJob& job)
{
    QString text;
    for (const auto& item : job.items)
        if (item.kind == platform::PrintedItem::Text)
            text += item.text;
    return text.simplified();
}

QStringList printedLetters()
{
    QStringList letters;
    for (const auto& job : platform::PrintRecording::take()) {
        if (!job.ended)
            return {QStringLiteral("<not ended>")};
        letters << printedText(job);
    }
    return letters;
}

// Archive 001 with five cards, records 1 to 5 ALFA, BETA, GAMMA, DELTA, EPSILON in categories 0, 1, 2, 0, 1,
// the grid listing them in index order EPSILON, GAMMA, DELTA, ALFA, BETA; template 001 "Gentile $$$002$$$ di
// $$$023$$$" and the letters window open on it.
zeflet* lettersWithTemplate(const testing::TestDrive& drive)
{
    testing::openSelectionArchive();
    testing::writeCards(testing::cardsNamed({"ALFA", "BETA", "GAMMA", "DELTA", "EPSILON"}), {5, 3, 4, 1, 2});
    writeIndex(drive, {indexRecord("Circolare", "001")});
    writeTemplateFile(drive, 1, QStringLiteral("Gentile $$$002$$$ di $$$023$$$"));
    return openLetters();
}

const QString NoTemplate = QStringLiteral("Non è stato creato alcun prospetto: clic sul bottone 'Prospetto' per "
                                          "impostare la forma grafica dei tabulati");
const QString Damaged = QStringLiteral("Il file di definizione del prospetto è mancante oppure danneggiato: clic "
                                       "sul bottone 'Prospetto' per correggere gli errori o reimpostare la forma "
                                       "grafica");

}  // namespace

class TestLetterPrinting : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { mailing::registerWindows(); }

    // The letters printed after "Imposta" come out in the orientation chosen there, from the first one on.
    void impostaTurnsTheNextLetters()
    {
        testing::TestDrive drive;
        zeflet* w = lettersWithTemplate(drive);
        QVERIFY(w);
        const auto orientations = [w] {
            platform::MessageScript::answer(Answer::Yes);
            testing::clickButton(w, QStringLiteral("stampante"));
            QList<platform::Orientation> out;
            for (const auto& job : platform::PrintRecording::take())
                out << job.orientation;
            return out;
        };
        using platform::Orientation;
        QCOMPARE(orientations(), QList<Orientation>(5, Orientation::Portrait));
        platform::DialogScript::answerPrinterSetup(Orientation::Landscape);
        testing::clickButton(w, QStringLiteral("command3d1"));
        QCOMPARE(orientations(), QList<Orientation>(5, Orientation::Landscape));
        platform::DialogScript::answerPrinterSetup(Orientation::Portrait);
        testing::clickButton(w, QStringLiteral("command3d1"));
        QCOMPARE(orientations(), QList<Orientation>(5, Orientation::Portrait));
        take();
    }

    // Three of five marked: three letters in the grid's order, each merged from the template.
    void threeOfFiveMarked()
    {
        testing::TestDrive drive;
        zeflet* w = lettersWithTemplate(drive);
        QVERIFY(w);
        testing::clickRow(grid(w), 0);  // EPSILON "NO"
        testing::clickRow(grid(w), 4);  // BETA "NO"
        platform::MessageScript::answer(Answer::Yes);
        testing::clickButton(w, QStringLiteral("stampante"));
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Iniziare la stampa?"));
        QCOMPARE(shown[0].title, QStringLiteral("Stampa prospetto"));
        QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
        QCOMPARE(shown[0].icon, platform::Icon::Question);
        QCOMPARE(printedLetters(), QStringList({"Gentile GAMMA di Categoria 2", "Gentile DELTA di Categoria 0",
                                                "Gentile ALFA di Categoria 0"}));
        QCOMPARE(mailing::CurrentDocumentPath, drive.data(QStringLiteral("brv001l.001")));
        QCOMPARE(richtext::plainText(testo(w)->document()), QStringLiteral("Gentile ALFA di Categoria 0"));
        QCOMPARE(templateText(drive, 1), QStringLiteral("Gentile $$$002$$$ di $$$023$$$"));  // only read

        // "Riordina" by name: the letters follow the grid.
        testing::clickButton(w, QStringLiteral("srx(0)"));
        platform::MessageScript::answer(Answer::Yes);
        testing::clickButton(w, QStringLiteral("stampante"));
        QCOMPARE(printedLetters(), QStringList({"Gentile ALFA di Categoria 0", "Gentile DELTA di Categoria 0",
                                                "Gentile GAMMA di Categoria 2"}));
    }

    void noAndNothingMarked()
    {
        testing::TestDrive drive;
        zeflet* w = lettersWithTemplate(drive);
        QVERIFY(w);
        testing::clickButton(w, QStringLiteral("stampante"));  // answered No
        QCOMPARE(take().size(), 1);
        QVERIFY(platform::PrintRecording::take().isEmpty());

        testing::clickButton(w, QStringLiteral("command3d2(1)"));  // "Nessuno"
        platform::MessageScript::answer(Answer::Yes);
        testing::clickButton(w, QStringLiteral("stampante"));
        QCOMPARE(take().size(), 1);
        QVERIFY(platform::PrintRecording::take().isEmpty());
    }

    // No template chosen, and a template whose file is missing or no RTF: a message and nothing else.
    void refusals_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("file");  // the template file's bytes; "-" none
        QTest::addColumn<QString>("message");
        QTest::newRow("no template yet") << "000 Nessun prospetto creato" << QByteArray("-") << NoTemplate;
        QTest::newRow("empty list") << "" << QByteArray("-") << NoTemplate;
        QTest::newRow("file missing") << "001 Circolare" << QByteArray("-") << Damaged;
        QTest::newRow("file no RTF") << "001 Circolare" << QByteArray("Gentile $$$002$$$") << Damaged;
        QTest::newRow("file empty") << "001 Circolare" << QByteArray("") << Damaged;
        QTest::newRow("number out of range") << "150 Strano" << QByteArray("-") << Damaged;
    }
    void refusals()
    {
        QFETCH(QString, entry);
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        testing::TestDrive drive;
        zeflet* w = lettersWithTemplate(drive);
        QVERIFY(w);
        QFile::remove(drive.data(QStringLiteral("brv001l.001")));
        if (file != "-")
            drive.write(QStringLiteral("brv001l.001"), file);
        tabulato(w)->clear();
        if (!entry.isEmpty())
            tabulato(w)->addItem(entry);
        platform::MessageScript::answer(Answer::Yes);  // never asked
        testing::clickButton(w, QStringLiteral("stampante"));
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, message);
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QVERIFY(platform::PrintRecording::take().isEmpty());
        platform::MessageScript::clear();
    }

    // The template is read once: a letter never starts from what the window's text held, and a template
    // changed on disk during the run does not mix in. Records that name no card, a card that cannot be read
    // and a card deleted since it was listed get no letter, never another card's values.
    void cardsThatCannotBeReadGetNoLetter()
    {
        testing::TestDrive drive;
        zeflet* w = lettersWithTemplate(drive);
        QVERIFY(w);
        testo(w)->setPlainText(QStringLiteral("resto di un'altra lettera $$$002$$$"));
        auto card = platform::getRecord<store::CardRecord>(store::CardChannel, 2);
        card.Deleted = 1;
        QVERIFY(platform::putRecord(store::CardChannel, 2, card));

        QTextDocument letterTemplate;
        QVERIFY(richtext::loadRtfFile(drive.data(QStringLiteral("brv001l.001")), &letterTemplate));
        const auto fields = mailing::MergeFields::from(w->definition(), w->definitionExt(), w->CategoryNames());
        const int printed = mailing::PrintLetterRun(letterTemplate, {0, 1, -3, 2, 99, 3, 32767}, fields,
                                                    QStringLiteral("Lettere"), testo(w)->document());
        QCOMPARE(printed, 2);
        QCOMPARE(printedLetters(), QStringList({"Gentile ALFA di Categoria 0", "Gentile GAMMA di Categoria 2"}));
        QCOMPARE(richtext::plainText(testo(w)->document()), QStringLiteral("Gentile GAMMA di Categoria 2"));
    }

    // A template holding the office's logo and a metafile: every letter prints the logo at its size, centred
    // above its merged text; the metafile, which cannot be shown, takes no room and stays in the letter.
    void templateWithLogo()
    {
        testing::TestDrive drive;
        zeflet* w = lettersWithTemplate(drive);
        QVERIFY(w);
        writeTemplateWithLogo(drive, 1, "Gentile $$$002$$$", true);
        platform::MessageScript::answer(Answer::Yes);
        testing::clickButton(w, QStringLiteral("stampante"));
        QCOMPARE(take().size(), 1);
        const auto jobs = platform::PrintRecording::take();
        QCOMPARE(jobs.size(), 5);
        for (const auto& job : jobs) {
            const auto pictures = testing::printedItems(job, platform::PrintedItem::Picture);
            QCOMPARE(pictures.size(), 1);
            const auto& logo = pictures[0];
            QVERIFY2(qAbs(logo.x2 - logo.x1 - 1134) < 0.5 && qAbs(logo.y2 - logo.y1 - 851) < 0.5,
                     qPrintable(QStringLiteral("%1 x %2").arg(logo.x2 - logo.x1).arg(logo.y2 - logo.y1)));
            QCOMPARE(logo.picture.convertToFormat(QImage::Format_RGB32), logoImage());
            const auto texts = testing::printedItems(job, platform::PrintedItem::Text);
            QCOMPARE(texts.size(), 1);
            QVERIFY(texts[0].text.startsWith(QStringLiteral("Gentile ")));
            QVERIFY(texts[0].y1 >= logo.y2);
            // Centred between the page's margins of 2 cm (the text starts at the left one).
            const double rightMargin = platform::Printer::instance().ScaleWidth() - 1134;
            QVERIFY2(qAbs((logo.x1 - texts[0].x1) - (rightMargin - logo.x2)) < 2,
                     qPrintable(QString::number(logo.x1)));
        }
        const QByteArray last = richtext::writeRtf(testo(w)->document());
        QVERIFY(last.contains(MetafileGroup));
        QVERIFY(last.contains("{\\pict\\pngblip\\picw40\\pich30\\picwgoal1134\\pichgoal851\r\n"));
    }

    // A printer that cannot start: said once, and the run stops.
    void printerFailureIsReportedOnce()
    {
        testing::TestDrive drive;
        zeflet* w = lettersWithTemplate(drive);
        QVERIFY(w);
        platform::PrintRecording::failNextStart();
        platform::MessageScript::answer(Answer::Yes);
        testing::clickButton(w, QStringLiteral("stampante"));
        const auto shown = take();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].icon, platform::Icon::Critical);
        QVERIFY(platform::PrintRecording::take().isEmpty());
    }

    // Without a printer the letters of a run are one PDF file, a letter a page, opened once at the end.
    void withoutPrinterOnePdfFile()
    {
        testing::TestDrive drive;
        zeflet* w = lettersWithTemplate(drive);
        QVERIFY(w);
        const QString folder = drive.root() + QStringLiteral("/PDF");
        platform::Printer::setBackendFactory([folder] { return platform::makePdfFileBackend(folder); });
        platform::MessageScript::answer(Answer::Yes);
        testing::clickButton(w, QStringLiteral("stampante"));
        platform::PrintRecording::install();
        QCOMPARE(take().size(), 1);
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY2(files[0].endsWith(QStringLiteral("Circolare.pdf")), qPrintable(files[0]));
        QCOMPARE(platform::Shell::Script::take(), QStringList{QDir(folder).filePath(files[0])});
        QFile pdf(QDir(folder).filePath(files[0]));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QCOMPARE(pdf.readAll().count("/Type /Page\n"), 5);
    }

    // Another archive becoming current closes the letters window and the picker (which answers "0"); the
    // editor asks as "Annulla" does and, kept open, still stores into the archive it opened on.
    void archiveChangeWithTheEditorOpen()
    {
        testing::TestDrive drive;
        QPointer<zeflet> w = lettersWithTemplate(drive);
        QVERIFY(w);
        QPointer<zefletn> e = openEditor(w, QStringLiteral("001"));
        QVERIFY(e);
        take();
        bool pickerSeen = false;
        testing::WhenShown picker(QStringLiteral("zeflets"), [&](QWidget*) {
            pickerSeen = true;
            platform::MessageScript::answer(Answer::No);  // keep the editor
            testing::makeCurrent(2);
        });
        testing::clickCopi(e, 2);  // "Duplica": waits for the picker, which the archive change closes
        QVERIFY(pickerSeen);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w);
        QVERIFY(!pickerWindow());
        QVERIFY(e);
        auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Abbandonare le modifiche apportate al prospetto?"));
        QCOMPARE(shown[0].title, QStringLiteral("Gestione prospetti"));
        QCOMPARE(e->findChild<QLineEdit*>(QStringLiteral("selpro"))->text(), QStringLiteral("0"));
        QCOMPARE(richtext::plainText(testo(e)->document()), QStringLiteral("Gentile $$$002$$$ di $$$023$$$"));
        QCOMPARE(e->archiveNumber(), QStringLiteral("001"));

        testo(e)->setPlainText(QStringLiteral("Nuovo testo"));
        testing::clickCopi(e, 1);
        QTRY_VERIFY(!e);
        QCOMPARE(templateText(drive, 1), QStringLiteral("Nuovo testo"));
        QVERIFY(!QFile::exists(drive.data(QStringLiteral("brv002l.tot"))));
        QVERIFY(!QFile::exists(drive.data(QStringLiteral("brv002l.001"))));

        // Answered Yes, the editor closes without writing.
        w = openLetters();
        QVERIFY(w);
        e = openEditor(w, QStringLiteral("0"));
        QVERIFY(e);
        platform::MessageScript::answer(Answer::Yes);
        testing::makeCurrent(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!e);
        QVERIFY(!w);
        QVERIFY(!QFile::exists(drive.data(QStringLiteral("brv002l.001"))));
    }
};

QTEST_MAIN(TestLetterPrinting)
#include "tst_letterprinting.moc"
