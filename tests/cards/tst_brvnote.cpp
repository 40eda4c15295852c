// The card notes editor "brvnote", opened by the card window's "Annotazioni": the document's file, loading and
// saving, the formatting keys and their feedback, undo, the clipboard keys, "numerato", printing and the
// printer set-up, and the questions on leaving.
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QBuffer>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>

#include "CardFixtures.h"
#include "cards/CardEditing.h"
#include "cards/CardsWindows.h"
#include "richtext/RichTextEditing.h"
#include "cards/brvnote.h"
#include "platform/Dialogs.h"
#include "platform/Printer.h"
#include "richtext/Rtf.h"
#include "../richtext/RtfDescribe.h"
#include "store/StoreWindows.h"

using namespace cardtest;
using platform::Answer;
using platform::MessageScript::take;

namespace {

// The editor's text box found by object name. A missing child gives null and the helpers below use
// the result at once, so a test checks its window pointer before calling them.
QTextEdit* testo(QWidget* w) { return w->findChild<QTextEdit*>(QStringLiteral("testo")); }
QAction* key(QWidget* w, const QString& name) { return w->findChild<QAction*>(name); }
bool pressed(QWidget* w, const QString& name) { return key(w, name)->isChecked(); }
// Text as richtext::plainText gives it, with "\r\n" between paragraphs: notes written as
// "uno\ndue\ntre" compare here as "uno\r\ndue\r\ntre". savedText below goes through Qt's
// toPlainText instead and yields "\n", so the expected strings of the two differ.
QString plain(QWidget* w) { return richtext::plainText(testo(w)->document()); }

// Null while no editor is registered under this name, which is how the tests tell that
// "Annotazioni" refused to open one.
brvnote* notesWindow() { return platform::WindowRegistry::find<brvnote>(QStringLiteral("brvnote")); }

// "Annotazioni" in the card window; the editor once it is active (nullptr when it did not open).
brvnote* openNotes(zefnom* w)
{
    // The registry is asked right after the click, so the editor has to be registered by the time
    // the click returns. Waiting for activation comes after that, because the key presses and
    // focus checks in the tests need an active window.
    click(w, QStringLiteral("b_altro"));
    brvnote* n = notesWindow();
    if (n && !QTest::qWaitForWindowActive(n))
        return nullptr;
    return n;
}

// The card window on archive 001 with the cards given, showing the card at `position`.
zefnom* cardWindow(const QStringList& names, int position = 1)
{
    // The order matters: the archive must be current before cards can be appended, and the cards
    // stored and sorted before the window loads them. A QVERIFY that fails inside these helpers
    // returns from the helper alone, so the caller's own check of the window is still needed.
    openArchive();
    addNames(names);
    zefnom* w = openCardWindow();
    // `position` is a place in the sorted index, not a record number. Position 1 needs no
    // scrolling, as the window is expected to open on the first card.
    if (w && position > 1)
        scrollTo(w, position);
    return w;
}

// Selects the document's text from `from` to `to` as the user does with the mouse.
void select(QWidget* w, int from, int to)
{
    // textCursor() hands out a copy, so the selection takes effect only with setTextCursor at the
    // end. The anchor stays at `from`; with `from` equal to `to` nothing is selected and the call
    // just places the cursor, as select(n, 5, 5) does.
    QTextCursor c = testo(w)->textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    testo(w)->setTextCursor(c);
}

// Format of the character at a 0-based position, read with a cursor of its own so that the
// editor's cursor and selection stay put. In "uno due tre" formatAt(w, 4) places the cursor at 5
// and reads the "d".
QTextCharFormat formatAt(QWidget* w, int position)
{
    QTextCursor c(testo(w)->document());
    c.setPosition(position + 1);  // the format of the character before the cursor
    return c.charFormat();
}

// A notes document on the drive written by the program's own writer.
void writeNotes(const testing::TestDrive& drive, const QString& name, const QString& text)
{
    // Each "\n" of the text becomes a paragraph. The file has to be on the drive before the editor
    // opens, since it is read at that moment.
    QTextDocument doc;
    doc.setPlainText(text);
    QVERIFY(richtext::saveRtfFile(drive.data(name), &doc));
}

// Card "Alfa" alone on archive 001 and its notes editor open in `n` (left null where the card window did not open).
template <typename Editor>
void openAlfaNotes(Editor& n)
{
    // QVERIFY can only stand in a function returning void, so the editor comes back through `n`.
    // The template lets `n` be a plain pointer or a QPointer; the tests that close the window need
    // the QPointer, which turns null once the window is deleted.
    zefnom* w = cardWindow({"Alfa"});
    QVERIFY(w);
    n = openNotes(w);
}

// The same with `text` written first as the card's notes document.
template <typename Editor>
void openAlfaNotes(const testing::TestDrive& drive, const QString& text, Editor& n)
{
    // The name is made of the card's record number and the archive's number: Alfa is the first
    // card appended to archive 001, hence brv001.001.
    writeNotes(drive, QStringLiteral("brv001.001"), text);
    openAlfaNotes(n);
}

QString savedText(const testing::TestDrive& drive, const QString& name)
{
    // Reads the file back into a fresh document, independent of the editor. A failed load gives a
    // marker text instead of an empty string, so an unreadable file can't pass for notes stored
    // empty.
    QTextDocument doc;
    if (!richtext::loadRtfFile(drive.data(name), &doc))
        return QStringLiteral("<unreadable>");
    return doc.toPlainText();
}

}  // namespace

// Each test sets up its own TestDrive, archive and windows. Answers to questions and dialogs are
// queued before the click that raises them; a question with no answer queued counts as No and a
// dialog as cancelled. In the editor copi(0) leaves after asking whether to store, copi(1) prints
// and copi(2) opens the printer set-up. The take() calls return what was shown or printed since
// the last one and empty the record.
class TestNotesEditor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Runs once before the first test: windows are opened by name through the registry, so
        // both sets have to be registered by then.
        store::registerWindows();
        cards::registerWindows();
    }

    // ---- Opening

    void opensTheDocumentOfTheShownCard_data()
    {
        // `position` is the scroll bar's value and `file` follows the record number. Beta is the
        // fifth card appended but second in the sorted index, so a file named after the index
        // position would be brv002.001 and fail.
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        // Sorted: Alfa 1, Beta 5 ... the record numbers follow the order of appending.
        QTest::newRow("record 5") << 2 << "brv005.001" << "Beta";
        // Zeta is twelfth both in the index and on file; this row shows a two-digit record number
        // padded to three digits in the file name.
        QTest::newRow("record 12") << 12 << "brv012.001" << "Zeta";
    }
    void opensTheDocumentOfTheShownCard()
    {
        QFETCH(int, position);
        QFETCH(QString, file);
        QFETCH(QString, name);
        testing::TestDrive drive;
        zefnom* w = cardWindow({"Alfa", "Cigno", "Delta", "Elle", "Beta", "Fuoco", "Gallo", "Ipsilon", "Lama",
                                "Muro", "Nodo", "Zeta"},
                               position);
        QVERIFY(w);
        // Confirms that the scroll bar brought up the expected card before its notes are opened,
        // so that a wrong file name below can't come from a wrong card.
        QCOMPARE(lineEdit(w, QStringLiteral("Text2(0)"))->text(), name);
        brvnote* n = openNotes(w);
        QVERIFY(n);
        QCOMPARE(n->documentPath(), drive.data(file));
        QCOMPARE(n->windowTitle(), QStringLiteral("Scheda: ") + name);  // without the blanks that fill the field
        QVERIFY(plain(n).isEmpty());
        QCOMPARE(testo(n)->palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(n->focusWidget(), testo(n));
        QVERIFY(pressed(n, QStringLiteral("sx")));
        // Opening a card that has no notes file yet is an ordinary case: an empty page and no
        // message.
        QVERIFY(take().isEmpty());

        // While it is open, the key only brings it to the front: it keeps its card.
        QVERIFY(activate(w));
        // Position 1 puts Alfa in the card window, so a path still naming the first card's file
        // shows that the open editor was not switched over.
        scrollTo(w, 1);
        QCOMPARE(openNotes(w), n);
        QCOMPARE(n->documentPath(), drive.data(file));
    }

    // A deleted card's notes wait for its recovery: "Annotazioni" says so and opens nothing, also for a card
    // whose Deleted word a damaged file holds as 2; its document stays as it was.
    void deletedCardNotesDoNotOpen_data()
    {
        QTest::addColumn<int>("deleted");
        QTest::newRow("deleted") << 1;
        QTest::newRow("damaged word 2") << 2;
    }
    void deletedCardNotesDoNotOpen()
    {
        QFETCH(int, deleted);
        testing::TestDrive drive;
        zefnom* w = cardWindow({"Alfa"});
        QVERIFY(w);
        writeNotes(drive, QStringLiteral("brv001.001"), QStringLiteral("Note di Alfa"));
        // The bytes before the refusal, compared at the end to show that the notes file was not
        // touched.
        const QByteArray notes = drive.bytes(QStringLiteral("brv001.001"));
        auto card = platform::getRecord<CardRecord>(CardChannel, 1);
        if (deleted == 1) {
            // Goes through the program's own deletion, while the other row writes the word 2
            // straight into the record. Together they show that a Deleted word other than 1 is
            // treated as deleted as well.
            QVERIFY(cards::DeleteCard(1, 1, card).ok);
        } else {
            card.Deleted = 2;
            QVERIFY(platform::putRecord(CardChannel, 1, card));
        }
        // The card window still shows the card as it was before the record changed. A QScrollBar
        // emits nothing when set to the value it already has, so this line alone may not reload
        // the card; the search that follows does.
        scrollTo(w, 1);
        click(w, QStringLiteral("b_cerca"));  // shows the card as stored now
        // Drops whatever the search showed, so that the count of one message below belongs to
        // "Annotazioni" alone.
        take();
        lineEdit(w, QStringLiteral("nome"))->clear();
        click(w, QStringLiteral("b_altro"));
        QTRY_VERIFY(!notesWindow());
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("La scheda «Alfa» è eliminata: le sue annotazioni non possono essere "
                                               "modificate.\nPer aprirle, recuperare prima la scheda con \"Recupera\"."));
        QCOMPARE(shown[0].title, QStringLiteral("Annotazioni"));
        QCOMPARE(drive.bytes(QStringLiteral("brv001.001")), notes);
    }

    void onlyAStoredCardOnScreenHasNotes()
    {
        // Takes the card window through its states in turn: no card, a card being typed, the same
        // card stored, an insertion begun after it, and back to the stored card. The notes open in
        // the last state, and the refusals before it are silent, unlike the one for a deleted
        // card.
        testing::TestDrive drive;
        openArchive();
        zefnom* w = openCardWindow();
        QVERIFY(w);
        click(w, QStringLiteral("b_altro"));  // no card
        QVERIFY(!notesWindow());
        click(w, QStringLiteral("b_ins"));
        QTest::keyClicks(lineEdit(w, QStringLiteral("Text2(0)")), QStringLiteral("Alfa"));
        click(w, QStringLiteral("b_altro"));  // a card not stored yet
        QVERIFY(!notesWindow());
        // Stores Alfa as record 1. The insertion started next takes it off the screen again, and
        // it comes back with b_annulla, which is why the path checked below is brv001.001.
        click(w, QStringLiteral("b_conferma"));
        click(w, QStringLiteral("b_ins"));
        click(w, QStringLiteral("b_altro"));  // inserting after it: still no stored card on screen
        QVERIFY(!notesWindow());
        click(w, QStringLiteral("b_annulla"));
        brvnote* n = openNotes(w);
        QVERIFY(n);
        QCOMPARE(n->documentPath(), drive.data(QStringLiteral("brv001.001")));
        QVERIFY(take().isEmpty());
    }

    void controlsAsTheyLoad()
    {
        testing::TestDrive drive;
        brvnote* n = nullptr;
        openAlfaNotes(n);
        QVERIFY(n);
        // An empty name stands for a separator here and in `seen`, so the comparison covers the
        // grouping of the keys as well as their order.
        const QStringList order = {"grassetto", "corsivo", "sott", "barrato", "colorefont", "font", "",
                                   "taglia", "copia", "incolla", "elimina", "", "annulla", "",
                                   "sx", "centro", "dx", "puntato", "numerato"};
        QStringList seen;
        for (QAction* a : n->findChild<QToolBar*>(QStringLiteral("Toolbar"))->actions())
            seen << (a->isSeparator() ? QString() : a->objectName());
        QCOMPARE(seen, order);
        // Every key shows a drawn icon of its own, never letters; its tool-tip names it.
        auto* toolbar = n->findChild<QToolBar*>(QStringLiteral("Toolbar"));
        QCOMPARE(toolbar->toolButtonStyle(), Qt::ToolButtonIconOnly);
        QList<QImage> icons;
        for (const QString& name : order) {
            if (name.isEmpty())
                continue;
            // One common pixel format makes the alpha readable for the count below and lets icons
            // be compared pixel by pixel.
            const QImage icon = key(n, name)->icon().pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
            // Counts the pixels more than half opaque. A blank or missing icon has none and fails
            // the limit of 20, and the comparison with the icons gathered so far catches two keys
            // sharing a drawing.
            int inked = 0;
            for (int y = 0; y < icon.height(); ++y)
                for (int x = 0; x < icon.width(); ++x)
                    inked += qAlpha(icon.pixel(x, y)) > 128;
            QVERIFY2(inked > 20, qPrintable(name));
            QVERIFY2(!icons.contains(icon), qPrintable(name));
            icons << icon;
            QVERIFY2(!key(n, name)->toolTip().isEmpty(), qPrintable(name));
        }
        QCOMPARE(key(n, QStringLiteral("grassetto"))->toolTip(), QStringLiteral("Grassetto"));
        QCOMPARE(key(n, QStringLiteral("colorefont"))->toolTip(), QStringLiteral("Colore dei caratteri"));
        QCOMPARE(key(n, QStringLiteral("annulla"))->toolTip(), QStringLiteral("Annulla l'ultima modifica (undo)"));
        QCOMPARE(key(n, QStringLiteral("numerato"))->toolTip(), QStringLiteral("Lista"));
        QVERIFY(key(n, QStringLiteral("puntato"))->isCheckable());
        QVERIFY(!key(n, QStringLiteral("numerato"))->isCheckable());
        auto* sizes = n->findChild<QComboBox*>(QStringLiteral("Combo4"));
        QCOMPARE(sizes->count(), 33);
        QCOMPARE(sizes->itemText(0), QStringLiteral("8"));
        QCOMPARE(sizes->itemText(32), QStringLiteral("72"));
        // The lists show the font of the text at the cursor: the editor's, Arial at 10 points.
        QCOMPARE(sizes->currentText(), QStringLiteral("10"));
        QCOMPARE(n->findChild<QComboBox*>(QStringLiteral("Combo3"))->currentText(), QStringLiteral("Arial"));
        // Read as a property, so the test does not depend on the widget class that shows the
        // version.
        QCOMPARE(n->findChild<QWidget*>(QStringLiteral("xx_versione"))->property("text").toString(),
                 QStringLiteral("Ver. 13.1.1"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(n->findChild<QWidget*>(platform::arrayName(QStringLiteral("bottone"), i)));
    }

    // ---- Loading, saving and leaving

    void missingDocumentIsCreatedOnlyWhenStored_data()
    {
        QTest::addColumn<bool>("store");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }
    void missingDocumentIsCreatedOnlyWhenStored()
    {
        QFETCH(bool, store);
        testing::TestDrive drive;
        QPointer<brvnote> n;
        openAlfaNotes(n);
        QVERIFY(n);
        // The "No" row queues nothing: an unanswered question counts as No, and the window closes
        // without creating the file.
        if (store)
            platform::MessageScript::answer(Answer::Yes);
        click(n, platform::arrayName(QStringLiteral("copi"), 0));
        // The window may be deleted only after the click has returned, so QTRY_VERIFY goes on
        // handling events until the QPointer turns null.
        QTRY_VERIFY(!n);
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Memorizzare le modifiche?"));
        QCOMPARE(shown[0].title, QStringLiteral("Annotazioni"));
        QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
        QCOMPARE(shown[0].icon, platform::Icon::Question);
        QCOMPARE(QFile::exists(drive.data(QStringLiteral("brv001.001"))), store);
        // Yes writes a file even for empty notes. It must load as an empty text; a file that could
        // not be read would give "<unreadable>" here.
        if (store)
            QCOMPARE(savedText(drive, QStringLiteral("brv001.001")), QString());
    }

    void loadsEditsAndStores()
    {
        testing::TestDrive drive;
        // Written for record 2 before the windows open. The "ì" and the "€" lie outside ASCII, so
        // the text also checks that such characters survive writing, loading and storing again.
        writeNotes(drive, QStringLiteral("brv002.001"), QStringLiteral("Telefonare lunedì\nPreventivo € 1.200"));
        zefnom* w = cardWindow({"Alfa", "Beta"}, 2);
        QVERIFY(w);
        QPointer<brvnote> n = openNotes(w);
        QVERIFY(n);
        QCOMPARE(plain(n), QStringLiteral("Telefonare lunedì\r\nPreventivo € 1.200"));
        testo(n)->moveCursor(QTextCursor::End);
        QTest::keyClick(testo(n), Qt::Key_Return);
        QTest::keyClicks(testo(n), QStringLiteral("Fatto"));
        platform::MessageScript::answer(Answer::Yes);
        click(n, QStringLiteral("copi(0)"));
        QTRY_VERIFY(!n);
        QCOMPARE(savedText(drive, QStringLiteral("brv002.001")),
                 QStringLiteral("Telefonare lunedì\nPreventivo € 1.200\nFatto"));
        // Alfa's notes were not opened, so storing Beta's must leave no file for record 1.
        QVERIFY(!QFile::exists(drive.data(QStringLiteral("brv001.001"))));
    }

    void closeBoxLeavesWithoutAskingOrStoring()
    {
        testing::TestDrive drive;
        writeNotes(drive, QStringLiteral("brv001.001"), QStringLiteral("Prima"));
        const QByteArray before = drive.bytes(QStringLiteral("brv001.001"));
        QPointer<brvnote> n;
        openAlfaNotes(n);
        QVERIFY(n);
        // A real edit is pending when the window is closed, so the silence and the unchanged bytes
        // below are a property of the close box and not of an untouched document.
        QTest::keyClicks(testo(n), QStringLiteral("Dopo "));
        n->close();
        QTRY_VERIFY(!n);
        QVERIFY(take().isEmpty());
        QCOMPARE(drive.bytes(QStringLiteral("brv001.001")), before);
    }

    void unreadableDocumentIsNotOverwrittenUnasked()
    {
        testing::TestDrive drive;
        // These bytes don't begin with the "{\rtf" that opens an RTF document, so the load fails
        // and the editor has to start empty with a warning.
        const QByteArray junk("questo non \xE8 un documento\x01\x02");
        drive.write(QStringLiteral("brv001.001"), junk);
        zefnom* w = cardWindow({"Alfa"});
        QVERIFY(w);
        click(w, QStringLiteral("b_altro"));
        QPointer<brvnote> n = notesWindow();
        QVERIFY(n);
        auto shown = take();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(QStringLiteral("brv001.001")), qPrintable(shown[0].text));
        QCOMPARE(shown[0].icon, platform::Icon::Exclamation);
        QCOMPARE(shown[0].title, QStringLiteral("Annotazioni"));
        QVERIFY(plain(n).isEmpty());

        // Yes to storing, No to replacing the file: nothing is written and the editor stays.
        platform::MessageScript::answer(Answer::Yes);
        // Answers are used up in the order they were queued: the Yes goes to the question on
        // storing and this No to the one on replacing the file.
        platform::MessageScript::answer(Answer::No);
        click(n, QStringLiteral("copi(0)"));
        shown = take();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].text, QStringLiteral("Memorizzare le modifiche?"));
        QVERIFY2(shown[1].text.contains(QStringLiteral("Sostituire il file?")), qPrintable(shown[1].text));
        QCOMPARE(shown[1].buttons, platform::Buttons::YesNo);
        QCOMPARE(drive.bytes(QStringLiteral("brv001.001")), junk);
        QVERIFY(n && n->isVisible());

        // Leaving without storing keeps the file too.
        click(n, QStringLiteral("copi(0)"));
        // With no answer left the question counts as No, so the window closes this time, whereas
        // the No to replacing above kept it open.
        QTRY_VERIFY(!n);
        QCOMPARE(drive.bytes(QStringLiteral("brv001.001")), junk);

        // Yes twice replaces it.
        n = openNotes(w);
        QVERIFY(n);
        // The file is still unreadable, so opening raises the same warning again; it is dropped
        // here.
        take();
        QTest::keyClicks(testo(n), QStringLiteral("Nuovo"));
        platform::MessageScript::answer(Answer::Yes);
        platform::MessageScript::answer(Answer::Yes);
        click(n, QStringLiteral("copi(0)"));
        QTRY_VERIFY(!n);
        QCOMPARE(savedText(drive, QStringLiteral("brv001.001")), QStringLiteral("Nuovo"));
    }

    void failedSaveKeepsTheEditorAndTheFile()
    {
        testing::TestDrive drive;
        writeNotes(drive, QStringLiteral("brv001.001"), QStringLiteral("Prima"));
        const QByteArray before = drive.bytes(QStringLiteral("brv001.001"));
        QPointer<brvnote> n;
        openAlfaNotes(n);
        QVERIFY(n);
        testo(n)->setPlainText(QString(4000, QLatin1Char('x')));
        QList<platform::ShownMessage> shown;
        {
            // The limit leaves 100 bytes beyond the old file's size. The new text has 4000
            // characters against the five of "Prima", so it needs far more and the write fails.
            // The limit is lifted at the end of the block, which the second attempt below relies
            // on.
            testing::FileSizeLimit disk(before.size() + 100);
            platform::MessageScript::answer(Answer::Yes);
            click(n, QStringLiteral("copi(0)"));
            shown = take();
        }
        // shown[0] is the question on storing and shown[1] the report of the failure.
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[1].text.contains(QStringLiteral("brv001.001")), qPrintable(shown[1].text));
        QCOMPARE(shown[1].icon, platform::Icon::Critical);
        QCOMPARE(shown[1].title, QStringLiteral("Annotazioni"));
        QVERIFY(n && n->isVisible());
        QCOMPARE(plain(n).size(), 4000);
        // The old notes must be whole after a failed write, so a save may not cut the existing
        // file short before the new contents are complete.
        QCOMPARE(drive.bytes(QStringLiteral("brv001.001")), before);

        // With room again the same key stores it.
        platform::MessageScript::answer(Answer::Yes);
        click(n, QStringLiteral("copi(0)"));
        QTRY_VERIFY(!n);
        QCOMPARE(savedText(drive, QStringLiteral("brv001.001")), QString(4000, QLatin1Char('x')));
    }

    // ---- Formatting

    void characterKeys_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("grassetto") << "grassetto";
        QTest::newRow("corsivo") << "corsivo";
        QTest::newRow("sott") << "sott";
        QTest::newRow("barrato") << "barrato";
    }
    void characterKeys()
    {
        QFETCH(QString, name);
        // Picks the property that belongs to the key under test; "barrato" is the case left for
        // the last return. Weight is compared with >= because fonts can be heavier than Bold.
        const auto has = [name](const QTextCharFormat& f) {
            if (name == QLatin1String("grassetto"))
                return f.fontWeight() >= QFont::Bold;
            if (name == QLatin1String("corsivo"))
                return f.fontItalic();
            if (name == QLatin1String("sott"))
                return f.fontUnderline();
            return f.fontStrikeOut();
        };
        testing::TestDrive drive;
        brvnote* n = nullptr;
        openAlfaNotes(drive, QStringLiteral("uno due tre"), n);
        QVERIFY(n);
        select(n, 4, 7);  // "due"
        QVERIFY(!pressed(n, name));
        click(n, name);
        QVERIFY(pressed(n, name));
        // Checks both edges: 4 and 6 are the first and last letters of "due", while 3 and 7 are
        // the blanks around it, which must stay as they were.
        QVERIFY(has(formatAt(n, 4)) && has(formatAt(n, 6)));
        QVERIFY(!has(formatAt(n, 3)) && !has(formatAt(n, 7)));
        // A selection partly formatted shows the key released; a click formats all of it.
        select(n, 0, 7);
        QVERIFY(!pressed(n, name));
        click(n, name);
        for (int p = 0; p < 7; ++p)
            QVERIFY(has(formatAt(n, p)));
        // Characters 0 to 6 are formatted by now, so a selection from 2 to 5 lies wholly inside
        // and shows the key pressed. The click takes the format off 2, 3 and 4 and leaves 0 and 5
        // on either side with it.
        select(n, 2, 5);
        QVERIFY(pressed(n, name));
        click(n, name);  // released: off again
        QVERIFY(!has(formatAt(n, 2)) && !has(formatAt(n, 4)));
        QVERIFY(has(formatAt(n, 0)) && has(formatAt(n, 5)));
        QCOMPARE(plain(n), QStringLiteral("uno due tre"));
    }

    void alignmentKeysActOnTheSelectedParagraphs()
    {
        testing::TestDrive drive;
        brvnote* n = nullptr;
        openAlfaNotes(drive, QStringLiteral("uno\ndue\ntre"), n);
        QVERIFY(n);
        QTextDocument* doc = testo(n)->document();
        // The selection runs from the "n" of "uno" (1) up to the "u" of "due" (5). Neither word is
        // covered in full, yet alignment belongs to the paragraph, so both paragraphs change whole
        // and the third does not.
        select(n, 1, 5);  // "uno" and "due"
        click(n, QStringLiteral("centro"));
        QVERIFY(pressed(n, QStringLiteral("centro")));
        QVERIFY(!pressed(n, QStringLiteral("sx")) && !pressed(n, QStringLiteral("dx")));
        // The mask keeps the horizontal flags alone, as an alignment may carry vertical ones too.
        QCOMPARE(doc->findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(doc->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QVERIFY(!(doc->findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHCenter));
        click(n, QStringLiteral("centro"));  // released by the click, the alignment set all the same
        QCOMPARE(doc->findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        click(n, QStringLiteral("dx"));
        QCOMPARE(doc->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        // Feedback: a paragraph left as it was, then a mixed selection.
        select(n, 9, 9);
        QVERIFY(pressed(n, QStringLiteral("sx")) && !pressed(n, QStringLiteral("dx")));
        // Now the first two paragraphs are right-aligned and the third is still left-aligned, so
        // no alignment key may show as pressed.
        select(n, 0, 9);
        QVERIFY(!pressed(n, QStringLiteral("sx")) && !pressed(n, QStringLiteral("dx")) &&
                !pressed(n, QStringLiteral("centro")));
    }

    void bulletsOnAHalfBulletedSelectionBulletAll()
    {
        testing::TestDrive drive;
        brvnote* n = nullptr;
        openAlfaNotes(drive, QStringLiteral("uno\ndue\ntre"), n);
        QVERIFY(n);
        QTextDocument* doc = testo(n)->document();
        // No text is selected; the paragraph holding the cursor, "due", gets the bullet.
        select(n, 5, 5);
        click(n, QStringLiteral("puntato"));
        QVERIFY(doc->findBlockByNumber(1).textList());
        QVERIFY(!doc->findBlockByNumber(0).textList());
        // The text is 11 positions long, so this takes in the three paragraphs, one of them
        // bulleted. The key shows released for such a mix, and the click therefore adds bullets
        // instead of removing the one there is.
        select(n, 0, 11);
        QVERIFY(!pressed(n, QStringLiteral("puntato")));
        click(n, QStringLiteral("puntato"));
        for (int b = 0; b < 3; ++b) {
            const QTextList* list = doc->findBlockByNumber(b).textList();
            QVERIFY(list);
            QCOMPARE(list->format().style(), QTextListFormat::ListDisc);
        }
        select(n, 1, 1);
        QVERIFY(pressed(n, QStringLiteral("puntato")));
        select(n, 0, 11);
        click(n, QStringLiteral("puntato"));
        for (int b = 0; b < 3; ++b)
            QVERIFY(!doc->findBlockByNumber(b).textList());
        // Bullets are a list format and not characters, so the plain text is the same before and
        // after.
        QCOMPARE(plain(n), QStringLiteral("uno\r\ndue\r\ntre"));
    }

    void colourFontAndListsFormatTheSelection()
    {
        testing::TestDrive drive;
        brvnote* n = nullptr;
        openAlfaNotes(drive, QStringLiteral("uno due tre"), n);
        QVERIFY(n);
        select(n, 4, 7);
        // Queued first, because the dialog opens and is answered within the click.
        platform::DialogScript::answerColour(QColor(200, 0, 0));
        click(n, QStringLiteral("colorefont"));
        QCOMPARE(formatAt(n, 5).foreground().color(), QColor(200, 0, 0));
        QVERIFY(formatAt(n, 1).foreground().color() != QColor(200, 0, 0));

        // Italic and strike-out are left unset in the choice, and the check below expects them off
        // on the text too.
        platform::FontChoice font;
        font.name = QStringLiteral("Courier New");
        font.size = 14;
        font.bold = true;
        font.underline = true;
        platform::DialogScript::answerFont(font);
        click(n, QStringLiteral("font"));
        // The record lists the dialogs in the order they were opened.
        QCOMPARE(platform::DialogScript::take(), (QStringList{"colour", "font"}));
        QTextCharFormat f = formatAt(n, 5);
        QCOMPARE(f.fontFamilies().toStringList(), QStringList{"Courier New"});
        QCOMPARE(f.fontPointSize(), 14.0);
        QVERIFY(f.fontWeight() >= QFont::Bold && f.fontUnderline() && !f.fontItalic() && !f.fontStrikeOut());
        QCOMPARE(f.foreground().color(), QColor(200, 0, 0));  // the colour stays
        // A cancelled dialog changes nothing.
        click(n, QStringLiteral("font"));
        QCOMPARE(formatAt(n, 5).fontPointSize(), 14.0);

        select(n, 8, 11);
        auto* sizes = n->findChild<QComboBox*>(QStringLiteral("Combo4"));
        sizes->setCurrentIndex(4);
        // QComboBox emits activated for the user's own choice and not for setCurrentIndex, so the
        // test emits it itself. Index 4 is the 16-point entry.
        emit sizes->activated(4);
        QCOMPARE(formatAt(n, 9).fontPointSize(), 16.0);
        auto* names = n->findChild<QComboBox*>(QStringLiteral("Combo3"));
        names->setEditText(QStringLiteral("Times New Roman"));
        // The index passed is 0, but the font expected on the text is the name typed into the box.
        emit names->activated(0);
        QCOMPARE(formatAt(n, 9).fontFamilies().toStringList(), QStringList{"Times New Roman"});
        QCOMPARE(n->focusWidget(), testo(n));
        QVERIFY(formatAt(n, 1).fontPointSize() != 16.0);  // untouched
    }

    void undoAndClipboardKeys()
    {
        testing::TestDrive drive;
        brvnote* n = nullptr;
        openAlfaNotes(drive, QStringLiteral("uno due"), n);
        QVERIFY(n);
        QVERIFY(!brv_word::CanUndo(testo(n)));  // the loaded document is where undo starts
        // With nothing to undo the key must leave the loaded text alone; if loading counted as an
        // edit, this click would empty the page.
        click(n, QStringLiteral("annulla"));
        QCOMPARE(plain(n), QStringLiteral("uno due"));

        QClipboard* clipboard = QGuiApplication::clipboard();
        // "due" lies at 4 to 7. Copying keeps the selection, so cutting right after it removes the
        // same word and leaves "uno ". Pasting at 0 gives "dueuno ", and one undo takes the whole
        // paste back.
        select(n, 4, 7);
        click(n, QStringLiteral("copia"));
        QCOMPARE(clipboard->text(), QStringLiteral("due"));
        click(n, QStringLiteral("taglia"));
        QCOMPARE(plain(n), QStringLiteral("uno "));
        select(n, 0, 0);
        click(n, QStringLiteral("incolla"));
        QCOMPARE(plain(n), QStringLiteral("dueuno "));
        click(n, QStringLiteral("annulla"));
        QCOMPARE(plain(n), QStringLiteral("uno "));
        QCOMPARE(n->focusWidget(), testo(n));
        // Pasted text comes as plain text: lines become paragraphs, control characters stay out.
        clipboard->setText(QStringLiteral("a\r\nb\x01\tc"));
        // Position 4 is the end of "uno ". The "\r\n" splits the paragraph there, the \x01 is
        // dropped and the tab is kept.
        select(n, 4, 4);
        click(n, QStringLiteral("incolla"));
        QCOMPARE(plain(n), QStringLiteral("uno a\r\nb\tc"));
        // Nothing to paste removes the selection; "elimina" too.
        clipboard->clear();
        // The empty paste removes "un" and leaves "o a" on the first line; "elimina" then removes
        // "o " and leaves "a".
        select(n, 0, 2);
        click(n, QStringLiteral("incolla"));
        QCOMPARE(plain(n), QStringLiteral("o a\r\nb\tc"));
        select(n, 0, 2);
        click(n, QStringLiteral("elimina"));
        QCOMPARE(plain(n), QStringLiteral("a\r\nb\tc"));
    }

    // ---- Numbering

    void numberLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("numbered");
        QTest::newRow("three lines") << "ALFA\r\nBETA\r\nGAMMA" << "1. ALFA\r\n2. BETA\r\n3. GAMMA\r\n";
        // A text with no lines at all still counts as one line and gets its number.
        QTest::newRow("empty document") << "" << "1. \r\n";
        QTest::newRow("empty line inside") << "A\r\n\r\nB" << "1. A\r\n2. \r\n3. B\r\n";
        // The line of three blanks is inside the text and is numbered, which gives "2." and four
        // blanks. The last line, blank too, gets no number but keeps its two blanks and gains a
        // line end.
        QTest::newRow("blank lines at the end") << "A\r\n   \r\n  " << "1. A\r\n2.    \r\n  \r\n";
        // Numbers already there are not recognised, so they are simply put in front again. The
        // final "\r\n" leaves an empty last line, which gets no number but a line end of its own,
        // hence the two at the end.
        QTest::newRow("numbered again") << "1. A\r\n" << "1. 1. A\r\n\r\n";
    }
    void numberLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, numbered);
        // Calls the function directly, without a window; the tests below go through the key.
        QCOMPARE(richtext::NumberLines(text), numbered);
    }

    void numeratoNumbersEveryLineAndDropsTheFormats()
    {
        testing::TestDrive drive;
        QStringList forty;
        for (int i = 1; i <= 40; ++i)
            forty << QStringLiteral("riga %1").arg(i);
        brvnote* n = nullptr;
        openAlfaNotes(drive, forty.join(QLatin1Char('\n')), n);
        QVERIFY(n);
        // Makes the first line, "riga 1", bold and its paragraph centred, so there are formats for
        // the numbering to drop and for the undo to restore.
        select(n, 0, 6);
        click(n, QStringLiteral("grassetto"));
        click(n, QStringLiteral("centro"));
        click(n, QStringLiteral("numerato"));
        QStringList expected;
        for (int i = 1; i <= 40; ++i)
            expected << QStringLiteral("%1. riga %1").arg(i);
        QCOMPARE(plain(n), expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        QTextDocument* doc = testo(n)->document();
        // In "1. riga 1" position 3 is the "r" behind the number. After the undo below, the same
        // position is the "a" of "riga 1".
        QVERIFY(formatAt(n, 3).fontWeight() < QFont::Bold);
        QVERIFY(!(doc->firstBlock().blockFormat().alignment() & Qt::AlignHCenter));
        // One step back brings the document back whole, its formats too.
        click(n, QStringLiteral("annulla"));
        QCOMPARE(plain(n), forty.join(QStringLiteral("\r\n")));
        QVERIFY(formatAt(n, 3).fontWeight() >= QFont::Bold);
        QCOMPARE(doc->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }

    // A manual line break (a \line in the file) is a line of its own in the plain text and for the numbering.
    void manualLineBreakIsALineOfItsOwn()
    {
        testing::TestDrive drive;
        brvnote* n = nullptr;
        // U+2028 breaks the line within its paragraph, while "\n" starts a new one: two
        // paragraphs, but three lines to number.
        openAlfaNotes(drive, QStringLiteral("Prima riga\u2028Seconda riga\nTerza"), n);
        QVERIFY(n);
        // Makes sure the break really went through the file as \line, as otherwise the checks
        // below would prove nothing about loading it.
        QVERIFY(drive.bytes(QStringLiteral("brv001.001")).contains("\\line"));
        QCOMPARE(plain(n), QStringLiteral("Prima riga\r\nSeconda riga\r\nTerza"));
        click(n, QStringLiteral("numerato"));
        QCOMPARE(plain(n), QStringLiteral("1. Prima riga\r\n2. Seconda riga\r\n3. Terza\r\n"));
    }

    // ---- Printing

    void printsTheWholeDocumentOrTheSelection()
    {
        testing::TestDrive drive;
        brvnote* n = nullptr;
        openAlfaNotes(drive, QStringLiteral("Prima riga\nSeconda riga"), n);
        QVERIFY(n);
        select(n, 0, 5);
        click(n, QStringLiteral("grassetto"));
        click(n, QStringLiteral("sott"));
        // Drops the selection, since a print with text selected puts out that text alone.
        select(n, 0, 0);

        click(n, QStringLiteral("copi(1)"));  // answered No
        auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Iniziare la stampa?"));
        QCOMPARE(shown[0].title, QStringLiteral("Stampa annotazioni"));
        QVERIFY(platform::PrintRecording::take().isEmpty());

        platform::MessageScript::answer(Answer::Yes);
        click(n, QStringLiteral("copi(1)"));
        auto jobs = platform::PrintRecording::take();
        QCOMPARE(jobs.size(), 1);
        QVERIFY(jobs[0].ended);
        QCOMPARE(jobs[0].pages, 1);
        QStringList texts;
        // The start value of -1 makes the position checks fail when a word was not printed at all.
        double firstY = -1, secondY = -1;
        bool boldPrima = false, underlined = false;
        for (const auto& item : jobs[0].items) {
            // An underline is recorded as a line item of its own and not as a property of the
            // printed text.
            if (item.kind == platform::PrintedItem::Line)
                underlined = true;
            if (item.kind != platform::PrintedItem::Text)
                continue;
            texts << item.text;
            if (item.text.startsWith(QLatin1String("Prima"))) {
                boldPrima = item.font.bold;
                firstY = item.y1;
            }
            if (item.text.startsWith(QLatin1String("Seconda")))
                secondY = item.y1;
        }
        // Text may be printed in several pieces, split at blanks or changes of format, so the
        // pieces are joined and the blanks ignored.
        QCOMPARE(texts.join(QString()).remove(QLatin1Char(' ')), QStringLiteral("PrimarigaSecondariga"));
        QVERIFY(boldPrima && underlined);
        QVERIFY(firstY >= 1134 && secondY > firstY);

        // The selection alone.
        select(n, 11, 18);
        platform::MessageScript::answer(Answer::Yes);
        click(n, QStringLiteral("copi(1)"));
        jobs = platform::PrintRecording::take();
        QCOMPARE(jobs.size(), 1);
        texts.clear();
        for (const auto& item : jobs[0].items)
            if (item.kind == platform::PrintedItem::Text)
                texts << item.text;
        QCOMPARE(texts, QStringList{"Seconda"});
    }

    void longDocumentGoesOnOverPages()
    {
        testing::TestDrive drive;
        QStringList lines;
        // i % 30 gives from 0 to 29 repeats, so the paragraphs range from a single short line to
        // several wrapped ones.
        for (int i = 1; i <= 200; ++i)
            lines << QStringLiteral("Riga %1 ").arg(i) + QStringLiteral("parola ").repeated(i % 30);
        lines << QString(300, QLatin1Char('x'));  // a word wider than the page
        brvnote* n = nullptr;
        openAlfaNotes(drive, lines.join(QLatin1Char('\n')), n);
        QVERIFY(n);
        platform::MessageScript::answer(Answer::Yes);
        click(n, QStringLiteral("copi(1)"));
        const auto jobs = platform::PrintRecording::take();
        QCOMPARE(jobs.size(), 1);
        QVERIFY(jobs[0].pages > 2);
        QString printed;
        for (const auto& item : jobs[0].items) {
            // 1134 is the margin on each side, 11906 the page's width and 16838 its height in the
            // units of the printout; 0.01 allows for rounding.
            QVERIFY(item.x1 >= 1134 - 0.01);
            QVERIFY(item.y1 >= 1134 - 0.01 && item.y1 < 16838 - 1134);
            if (item.kind == platform::PrintedItem::Text) {
                // A character is counted as font size times 10 units wide. At 10 points that is
                // 100 units, and the 9638 between the margins hold 96 characters, so the word of
                // 300 has to be broken. Trailing blanks are trimmed first, as they may hang over
                // the margin.
                QVERIFY(item.x1 + item.text.trimmed().size() * item.font.size * 10 <= 11906 - 1134 + 0.01);
                printed += item.text;
            }
        }
        QString all = lines.join(QString());
        // Blanks may vanish where lines wrap, so both sides are compared without them. Equality
        // shows that no word was lost, repeated or moved at a line or page break.
        QCOMPARE(printed.remove(QLatin1Char(' ')), all.remove(QLatin1Char(' ')));
    }

    // The next printout, from this window or another, comes out in the orientation chosen.
    // Notes holding a picture from a word processor and a metafile: the picture is shown and printed at its
    // size, and storing the notes keeps both, the metafile byte for byte.
    void picturesArePrintedAndKept()
    {
        testing::TestDrive drive;
        QImage picture(6, 4, QImage::Format_RGB32);
        picture.fill(qRgb(0, 90, 200));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "PNG"));
        const QByteArray metafile = "{\\pict\\wmetafile8\\picw100\\pich50\\picwgoal600\\pichgoal300 0100090000035000}";
        drive.write(QStringLiteral("brv001.001"), "{\\rtf1\\ansi Pianta:{\\pict\\pngblip\\picwgoal1500\\pichgoal750 " +
                                                     png.toHex() + "}\\par Fine" + metafile + "\\par}");
        brvnote* n = nullptr;
        openAlfaNotes(n);
        QVERIFY(n);
        // Each picture stands in the text as one U+FFFC character. "Pianta:" takes 0 to 6, so the
        // first picture is at position 7.
        QCOMPARE(plain(n), QStringLiteral("Pianta:\uFFFC\r\nFine\uFFFC"));
        QVERIFY(formatAt(n, 7).isImageFormat());

        platform::MessageScript::answer(Answer::Yes);
        click(n, QStringLiteral("copi(1)"));
        take();
        const auto jobs = platform::PrintRecording::take();
        QCOMPARE(jobs.size(), 1);
        QList<platform::PrintedItem> pictures;
        for (const auto& item : jobs[0].items)
            if (item.kind == platform::PrintedItem::Picture)
                pictures << item;
        // One picture item comes from the PNG; the metafile stays in the document without adding a
        // second.
        QCOMPARE(pictures.size(), 1);
        // The goal sizes in RTF are twips, and the printout uses the same unit: 1500 by 750 in the
        // file is 1500 by 750 on the page, whatever the picture's 6 by 4 pixels.
        QVERIFY(qAbs(pictures[0].x2 - pictures[0].x1 - 1500) < 0.5 && qAbs(pictures[0].y2 - pictures[0].y1 - 750) < 0.5);
        QCOMPARE(pictures[0].picture.convertToFormat(QImage::Format_RGB32), picture);

        // A character typed and taken back is an edit: the document is written again, with its pictures.
        QPointer<brvnote> open = n;
        testo(n)->moveCursor(QTextCursor::End);
        QTest::keyClick(testo(n), Qt::Key_X);
        QTest::keyClick(testo(n), Qt::Key_Backspace);
        platform::MessageScript::answer(Answer::Yes);
        click(n, QStringLiteral("copi(0)"));
        QTRY_VERIFY(!open);
        const QByteArray stored = drive.bytes(QStringLiteral("brv001.001"));
        QCOMPARE(stored.count(metafile), 1);
        // picw6 and pich4, the size in pixels, were not in the file as first written; the writer
        // adds them and keeps the goal sizes.
        QVERIFY2(stored.contains("Pianta:{\\pict\\pngblip\\picw6\\pich4\\picwgoal1500\\pichgoal750\r\n"), stored.constData());
        QTextDocument back;
        QVERIFY(richtext::loadRtfFile(drive.data(QStringLiteral("brv001.001")), &back));
        QTextCursor c(&back);
        // charFormat() describes the character before the cursor, so position 8 reads the picture
        // at 7. Its bytes must equal the original PNG, not merely show the same image.
        c.setPosition(8);
        QCOMPARE(richtext::pictureFileBytes(c.charFormat()), png);
    }

    // Notes written in a word processor print as it prints them: the page header and footer on every page,
    // the page break starting the second page, the table's cells side by side.
    void wordProcessorNotesPrintWithHeaderTableAndPages()
    {
        testing::TestDrive drive;
        drive.write(QStringLiteral("brv001.001"),
                    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\fs20{\\header Studio Alfa\\par}"
                    "{\\footer Pagina\\par}Prima pagina\\par\\trowd\\cellx2000\\cellx5000 Voce\\cell Importo\\cell\\row"
                    "\\pard\\page Seconda pagina\\par}");
        brvnote* n = nullptr;
        openAlfaNotes(n);
        QVERIFY(n);
        platform::MessageScript::answer(Answer::Yes);
        click(n, QStringLiteral("copi(1)"));
        take();
        const auto jobs = platform::PrintRecording::take();
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs[0].pages, 2);
        // Printed pages count from 1 and the list from 0. The check of two pages just above keeps
        // the index within this list.
        QList<QStringList> pages(2);
        double voce = -1, importo = -1, voceY = -1, importoY = -1;
        for (const auto& item : jobs[0].items) {
            if (item.kind != platform::PrintedItem::Text)
                continue;
            pages[item.page - 1] << item.text.trimmed();
            if (item.text.startsWith(QLatin1String("Voce"))) {
                voce = item.x1;
                voceY = item.y1;
            }
            if (item.text.startsWith(QLatin1String("Importo"))) {
                importo = item.x1;
                importoY = item.y1;
            }
        }
        // Header and footer are put out before the body on each page, which fixes the order of the
        // texts here.
        QCOMPARE(pages[0], (QStringList{"Studio Alfa", "Pagina", "Prima pagina", "Voce", "Importo"}));
        QCOMPARE(pages[1], (QStringList{"Studio Alfa", "Pagina", "Seconda pagina"}));
        QCOMPARE(voceY, importoY);
        // The first cell ends and the second begins at \cellx2000, so the two texts lie 2000 units
        // apart; the equal heights above show that they share a row.
        QVERIFY(qAbs(importo - voce - 2000) < 1);
    }

    // Notes written in a word processor, left with "Sì" and no edit: nothing is lost.
    void leavingWithoutEditKeepsAWordProcessorsDocument_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* name : {"carta-intestata", "mittente-cornice", "tabella-importi", "due-pagine"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void leavingWithoutEditKeepsAWordProcessorsDocument()
    {
        QFETCH(QString, file);
        const QByteArray original = testing::wordProcessorLetter(file);
        // An empty result would mean the sample could not be read, and the comparison at the end
        // would then say nothing.
        QVERIFY(!original.isEmpty());
        testing::TestDrive drive;
        drive.write(QStringLiteral("brv001.001"), original);
        QPointer<brvnote> n;
        openAlfaNotes(n);
        QVERIFY(n);
        platform::MessageScript::answer(Answer::Yes);
        click(n, QStringLiteral("copi(0)"));
        QTRY_VERIFY(!n);
        // The stored file may differ in its bytes, so the two are compared by content; an empty
        // answer from lostOnSave means that nothing was lost.
        QCOMPARE(testing::lostOnSave(original, drive.bytes(QStringLiteral("brv001.001"))), QString());
    }

    void impostaSetsTheOrientation()
    {
        testing::TestDrive drive;
        brvnote* n = nullptr;
        openAlfaNotes(drive, QStringLiteral("Testo"), n);
        QVERIFY(n);
        // Prints once and gives the job's orientation. Anything other than exactly one job gives
        // -1, which matches neither orientation and so fails the comparison at the call.
        const auto print = [n] {
            platform::MessageScript::answer(Answer::Yes);
            click(n, QStringLiteral("copi(1)"));
            const auto jobs = platform::PrintRecording::take();
            return jobs.size() == 1 ? int(jobs[0].orientation) : -1;
        };
        QCOMPARE(print(), int(platform::Orientation::Portrait));
        platform::DialogScript::answerPrinterSetup(platform::Orientation::Landscape);
        click(n, QStringLiteral("copi(2)"));
        QCOMPARE(print(), int(platform::Orientation::Landscape));
        click(n, QStringLiteral("copi(2)"));  // cancelled
        QCOMPARE(print(), int(platform::Orientation::Landscape));
        platform::DialogScript::answerPrinterSetup(platform::Orientation::Portrait);
        click(n, QStringLiteral("copi(2)"));
        QCOMPARE(print(), int(platform::Orientation::Portrait));
        // The cancelled set-up is recorded like the other two, hence three entries.
        QCOMPARE(platform::DialogScript::take(), (QStringList{"printer setup", "printer setup", "printer setup"}));
    }
};

// Supplies main() with the application object the windows need. The moc file is included below it
// because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestNotesEditor)
#include "tst_brvnote.moc"
