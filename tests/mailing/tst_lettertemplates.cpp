// The letter template store: the index "brv001l.tot" as the letters window lists it, and the editor's
// "Memorizza" and "Elimina" with the bytes they leave in the index and the files they write.
#include <QFile>
#include <QPointer>
#include <QTest>

#include "LetterFixtures.h"
#include "mailing/MailingWindows.h"

using namespace lettertest;
using platform::Answer;
using platform::MessageScript::take;

namespace {

const QByteArray NoNumber("   ");
const QByteArray Deleted = testing::field("*", 40);

// "Memorizza" in an editor opened on `handed`, with the name and text given; the boxes shown.
QList<platform::ShownMessage> saveWithEditor(zeflet* letters, const QString& handed, const QString& name,
                                             const QString& text)
{
    zefletn* e = openEditor(letters, handed);
    if (!e)
        return {};
    take();
    auto* box = e->findChild<QLineEdit*>(QStringLiteral("Text2"));
    box->setText(name);
    testo(e)->setPlainText(text);
    testing::clickCopi(e, 1);
    return take();
}

}  // namespace

class TestLetterTemplates : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { mailing::registerWindows(); }

    // The first opening creates the empty index and lists "000 Nessun prospetto creato"; the next lists nothing.
    void freshArchiveOpenedTwice()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards({});
        QVERIFY(!QFile::exists(drive.data(Index)));
        zeflet* w = openLetters();
        QVERIFY(w);
        QCOMPARE(entries(tabulato(w)), QStringList{"000 Nessun prospetto creato"});
        QCOMPARE(tabulato(w)->currentIndex(), 0);
        QVERIFY(QFile::exists(drive.data(Index)));
        QCOMPARE(drive.bytes(Index).size(), 0);
        testing::clickButton(w, QStringLiteral("indice"));
        QTRY_VERIFY(!platform::WindowRegistry::find(QStringLiteral("zeflet")));

        w = openLetters();
        QVERIFY(w);
        QCOMPARE(tabulato(w)->count(), 0);
        QCOMPARE(tabulato(w)->currentIndex(), -1);
        QCOMPARE(tabulato(w)->currentText(), QString());
    }

    // Records 2 and 4 in use, 1 never written, 3 deleted, 5 with a number that is no number.
    void listsTheRecordsInUse()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards({});
        writeIndex(drive, {QByteArray(135, '\0'), indexRecord("Sollecito", "002"), indexRecord("*", "   "),
                           indexRecord("Auguri di Natale", "004"), indexRecord("Rotto", "x05")});
        zeflet* w = openLetters();
        QVERIFY(w);
        QCOMPARE(entries(tabulato(w)), QStringList({QStringLiteral("002 ") + QString("Sollecito").leftJustified(40),
                                                    QStringLiteral("004 ") +
                                                        QString("Auguri di Natale").leftJustified(40)}));
        QCOMPARE(tabulato(w)->currentIndex(), 0);
    }

    // The first template is 001; the text is written before its record; the list of the letters window
    // shows the saved template selected. A deleted record is reused by the next new template, which replaces
    // the old file; the reserved bytes of a record stay as the file held them.
    void saveDeleteAndReuse()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards({});
        zeflet* w = openLetters();
        QVERIFY(w);

        QVERIFY(saveWithEditor(w, QStringLiteral("0"), QStringLiteral("Primo"), QStringLiteral("Gentile cliente"))
                    .isEmpty());
        QTRY_VERIFY(!editorWindow());
        QCOMPARE(drive.bytes(Index), indexRecord("Primo", "001"));
        QCOMPARE(templateText(drive, 1), QStringLiteral("Gentile cliente"));
        QCOMPARE(tabulato(w)->currentText(), QStringLiteral("001 ") + QString("Primo").leftJustified(40));

        // Two more, a name longer than 40 characters cut, an empty one stored blank.
        const QString longName = QStringLiteral("Lettera di presentazione della nuova sede di Bologna");
        saveWithEditor(w, QStringLiteral("0"), longName, QStringLiteral("secondo"));
        QTRY_VERIFY(!editorWindow());
        saveWithEditor(w, QStringLiteral("0"), QString(), QStringLiteral("terzo"));
        QTRY_VERIFY(!editorWindow());
        QCOMPARE(drive.bytes(Index).mid(135), indexRecord(longName.left(40).toLatin1(), "002") +
                                                  indexRecord("", "003"));
        QCOMPARE(tabulato(w)->currentIndex(), 2);
        QCOMPARE(tabulato(w)->currentText(), QStringLiteral("003 ") + QString(40, QLatin1Char(' ')));

        // Reserved bytes put into record 2 by another program stay through a delete and a new save.
        QByteArray index = drive.bytes(Index);
        const QByteArray reserved = QByteArray("riservato").leftJustified(92, '#');
        index.replace(135 + 40, 92, reserved);
        drive.write(Index, index);

        tabulato(w)->setCurrentIndex(1);
        platform::MessageScript::answer(Answer::No);  // "Prospetto": not a new one, this one
        platform::MessageScript::answer(Answer::Yes);  // "Confermi l'eliminazione del prospetto?"
        testing::clickButton(w, QStringLiteral("command3d2(3)"));
        zefletn* e = editorWindow();
        QVERIFY(e);
        QCOMPARE(e->TemplateNumber(), 2);
        testing::clickCopi(e, 4);
        QTRY_VERIFY(!editorWindow());
        auto shown = take();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].text, QStringLiteral("Confermi l'eliminazione del prospetto?"));
        QCOMPARE(shown[1].title, QStringLiteral("Attenzione"));
        QCOMPARE(shown[1].buttons, platform::Buttons::YesNo);
        QCOMPARE(drive.bytes(Index).mid(135, 135), indexRecord("*", NoNumber, reserved));
        QCOMPARE(templateText(drive, 2), QStringLiteral("secondo"));  // the file stays
        QCOMPARE(entries(tabulato(w)).size(), 2);
        QCOMPARE(tabulato(w)->currentIndex(), 0);

        saveWithEditor(w, QStringLiteral("0"), QStringLiteral("Nuovo secondo"), QStringLiteral("rifatto"));
        QTRY_VERIFY(!editorWindow());
        QCOMPARE(drive.bytes(Index).mid(135, 135), indexRecord("Nuovo secondo", "002", reserved));
        QCOMPARE(templateText(drive, 2), QStringLiteral("rifatto"));
        QCOMPARE(tabulato(w)->currentText(), QStringLiteral("002 ") + QString("Nuovo secondo").leftJustified(40));

        // An existing template keeps its record and number under a new name.
        saveWithEditor(w, QStringLiteral("003"), QStringLiteral("Terzo"), QStringLiteral("terzo bis"));
        QTRY_VERIFY(!editorWindow());
        QCOMPARE(drive.bytes(Index).size(), 3 * 135);
        QCOMPARE(drive.bytes(Index).mid(270), indexRecord("Terzo", "003"));
        QCOMPARE(tabulato(w)->currentText(), QStringLiteral("003 ") + QString("Terzo").leftJustified(40));
    }

    void template001IsNeverDeleted()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards({});
        writeIndex(drive, {indexRecord("Primo", "001")});
        writeTemplateFile(drive, 1, QStringLiteral("uno"));
        const QByteArray before = drive.bytes(Index);
        zeflet* w = openLetters();
        QVERIFY(w);
        zefletn* e = openEditor(w, QStringLiteral("001"));
        QVERIFY(e);
        take();
        testing::clickCopi(e, 4);
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Non è possibile eliminare il prospetto numero 001"));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QVERIFY(editorWindow());
        QCOMPARE(drive.bytes(Index), before);
    }

    // A new template when records 1 to 99 are all in use: a message, nothing written or replaced, the editor
    // stays open with its text.
    void fullIndexRefusesANewTemplate()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards({});
        QList<QByteArray> records;
        for (int n = 1; n <= 99; ++n)
            records << indexRecord("Prospetto " + QByteArray::number(n), QByteArray::number(n).rightJustified(3, '0'));
        writeIndex(drive, records);
        writeTemplateFile(drive, 1, QStringLiteral("uno"));
        const QByteArray index = drive.bytes(Index);
        const QByteArray first = drive.bytes(QStringLiteral("brv001l.001"));
        zeflet* w = openLetters();
        QVERIFY(w);
        const auto shown = saveWithEditor(w, QStringLiteral("0"), QStringLiteral("Centesimo"), QStringLiteral("cento"));
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(QStringLiteral("99 prospetti")), qPrintable(shown[0].text));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QVERIFY(editorWindow());
        QCOMPARE(editorWindow()->TemplateNumber(), 0);
        QCOMPARE(testo(editorWindow())->toPlainText(), QStringLiteral("cento"));
        QCOMPARE(drive.bytes(Index), index);
        QCOMPARE(drive.bytes(QStringLiteral("brv001l.001")), first);
        QVERIFY(!QFile::exists(drive.data(QStringLiteral("brv001l.100"))));
        QCOMPARE(tabulato(w)->count(), 99);
    }

    // A write that fails is reported, the editor stays open, and neither the index nor the old text changes.
    void failedSaveKeepsTheEditorAndTheStore()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards({});
        writeIndex(drive, {indexRecord("Primo", "001")});
        writeTemplateFile(drive, 1, QStringLiteral("uno"));
        const QByteArray index = drive.bytes(Index);
        const QByteArray before = drive.bytes(QStringLiteral("brv001l.001"));
        zeflet* w = openLetters();
        QVERIFY(w);
        QList<platform::ShownMessage> shown;
        {
            testing::FileSizeLimit disk(before.size() + 64);
            shown = saveWithEditor(w, QStringLiteral("001"), QStringLiteral("Primo"), QString(3000, QLatin1Char('x')));
        }
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(QStringLiteral("brv001l.001")), qPrintable(shown[0].text));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QVERIFY(editorWindow());
        QCOMPARE(drive.bytes(Index), index);
        QCOMPARE(drive.bytes(QStringLiteral("brv001l.001")), before);

        // With room again the same key stores it.
        testing::clickCopi(editorWindow(), 1);
        QTRY_VERIFY(!editorWindow());
        QCOMPARE(templateText(drive, 1), QString(3000, QLatin1Char('x')));
    }

    // A template written with a word processor, with its logo and a metafile, opened and stored again with no
    // edit: the editor shows the logo, and the file keeps both, the metafile byte for byte.
    void memorizzaKeepsThePictures()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards({});
        writeIndex(drive, {indexRecord("Con logo", "001")});
        writeTemplateWithLogo(drive, 1, "Spett.le $$$002$$$", true);
        zeflet* w = openLetters();
        QVERIFY(w);
        zefletn* e = openEditor(w, QStringLiteral("001"));
        QVERIFY(e);
        take();
        QTextCursor c(testo(e)->document());
        c.setPosition(1);
        const QTextCharFormat shown = c.charFormat();
        QVERIFY(shown.isImageFormat());
        QCOMPARE(testo(e)->document()->resource(QTextDocument::ImageResource, QUrl(shown.toImageFormat().name()))
                     .value<QImage>()
                     .convertToFormat(QImage::Format_RGB32),
                 logoImage());
        // A character typed and taken back is an edit: the template is written again, with its pictures.
        testo(e)->moveCursor(QTextCursor::End);
        QTest::keyClick(testo(e), Qt::Key_X);
        QTest::keyClick(testo(e), Qt::Key_Backspace);
        testing::clickCopi(e, 1);
        QTRY_VERIFY(!editorWindow());
        QVERIFY(take().isEmpty());

        const QByteArray stored = drive.bytes(QStringLiteral("brv001l.001"));
        QCOMPARE(stored.count(MetafileGroup), 1);
        QVERIFY2(stored.contains("\\pard\\qc{\\pict\\pngblip\\picw40\\pich30\\picwgoal1134\\pichgoal851\r\n"),
                 stored.constData());
        QTextDocument back;
        QVERIFY(richtext::loadRtfFile(drive.data(QStringLiteral("brv001l.001")), &back));
        QCOMPARE(richtext::plainText(&back), QStringLiteral("\uFFFC\r\nSpett.le $$$002$$$\r\n\uFFFC"));
        c = QTextCursor(&back);
        c.setPosition(1);
        QCOMPARE(richtext::pictureFileBytes(c.charFormat()), logoPng());
    }

    // With the letters window closed a save writes all the same; no list is filled.
    void saveWithTheLettersWindowClosed()
    {
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards({});
        zeflet* w = openLetters();
        QVERIFY(w);
        zefletn* e = openEditor(w, QStringLiteral("0"));
        QVERIFY(e);
        QPointer<zeflet> letters = w;
        testing::clickButton(w, QStringLiteral("indice"));
        QTRY_VERIFY(!letters);
        testo(e)->setPlainText(QStringLiteral("senza elenco"));
        testing::clickCopi(e, 1);
        QTRY_VERIFY(!editorWindow());
        QCOMPARE(drive.bytes(Index), indexRecord("Nuovo", "001"));
        QCOMPARE(templateText(drive, 1), QStringLiteral("senza elenco"));
    }
};

QTEST_MAIN(TestLetterTemplates)
#include "tst_lettertemplates.moc"
