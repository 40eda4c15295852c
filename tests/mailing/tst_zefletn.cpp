// The template editor "Gestione prospetti" through its controls: what it opens on, the field list, Tab, the
// formatting keys and "numerato", the picker's answers to "Duplica", "Importa", and leaving it.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextList>

#include "LetterFixtures.h"
#include "mailing/MailingWindows.h"
#include "platform/Dialogs.h"
#include "richtext/RichTextEditing.h"
#include "../richtext/RtfDescribe.h"

using namespace lettertest;
using platform::Answer;
using platform::MessageScript::take;

namespace {

// Drives the letters window, the template editor and its picker through their named controls, on
// archive files that each test writes to its own TestDrive. archiveWithTemplates writes the files
// and opens the letters window, editorWith opens the editor on top of it and fills in the text,
// and duplicate opens the picker over the editor. A test scripts the answers to messages and
// dialogs before the click that raises them; a message with no scripted answer counts as No, a
// dialog as cancelled. Results are read back as plain text, character formats, label texts, saved
// files and the messages that take() returns and clears, so leftover messages must be taken before
// counting new ones.
QComboBox* combo(QWidget* w, const char* name) { return w->findChild<QComboBox*>(QLatin1String(name)); }
QLineEdit* box(QWidget* w, const char* name) { return w->findChild<QLineEdit*>(QLatin1String(name)); }
QAction* key(QWidget* w, const QString& name) { return w->findChild<QAction*>(name); }
bool pressed(QWidget* w, const QString& name) { return key(w, name)->isChecked(); }
QString plain(QWidget* w) { return richtext::plainText(testo(w)->document()); }
QString labelText(QWidget* w, const char* name) { return w->findChild<QLabel*>(QLatin1String(name))->text(); }

// Works for both kinds of control: a toolbar QAction with this name is triggered, which also
// toggles it if it is checkable, and a name without an action is handed on as a push button.
void click(QWidget* w, const QString& name)
{
    if (QAction* a = key(w, name)) {
        a->trigger();
        return;
    }
    testing::clickButton(w, name);
}

// The anchor goes to `from` and the caret to `to`; equal values only move the caret. A paragraph
// break counts as one position, so in "uno\ndue\ntre" the second paragraph starts at 4 and the
// third at 8.
void select(QWidget* w, int from, int to)
{
    QTextCursor c = testo(w)->textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    testo(w)->setTextCursor(c);
}

// Reads the format of the character that starts at `position`. QTextCursor::charFormat describes
// the character before the cursor, hence the + 1: formatAt(e, 6) sets the cursor at 7 and reports
// on character 6.
QTextCharFormat formatAt(QWidget* w, int position)
{
    QTextCursor c(testo(w)->document());
    c.setPosition(position + 1);
    return c.charFormat();
}

// setCurrentIndex emits no activated(), which Qt keeps for choices made by the user, so the signal
// is emitted by hand. It is emitted even when `index` was already current, as when a user picks
// the same entry again.
void choose(QComboBox* list, int index)
{
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// Archive 001 with field labels for fields 1 to 3 and 16 (its extension record's marker not 99), templates
// 001 and 004 ("uno", "quattro"), 002 and 003 deleted; the letters window open.
zeflet* archiveWithTemplates(const testing::TestDrive& drive)
{
    QStringList labels = {QStringLiteral("Nome"), QStringLiteral("Indirizzo"), QStringLiteral("Città")};
    // Pads the list to 15 entries so that "Partita IVA" lands at index 15, which is field 16. The
    // labels between stay empty, and fieldList checks how such a field is shown.
    while (labels.size() < 15)
        labels << QString();
    labels << QStringLiteral("Partita IVA");
    testing::openSelectionArchive(labels, false);
    testing::writeCards({});
    // A record's place in the index is its template number, so the two "*" records with a blank
    // number must stay for "004" to be the fourth. Slot 2 is the first free one, which is why
    // later tests check that brv001l.002 was not written.
    writeIndex(drive, {indexRecord("Primo", "001"), indexRecord("*", "   "), indexRecord("*", "   "),
                       indexRecord("Quarto prospetto", "004")});
    writeTemplateFile(drive, 1, QStringLiteral("uno"));
    writeTemplateFile(drive, 4, QStringLiteral("quattro"));
    return openLetters();
}

// The editor opened on `handed` with its document holding `text` (paragraphs at "\n").
zefletn* editorWith(const testing::TestDrive& drive, const QString& text, const QString& handed = QStringLiteral("0"))
{
    // QVERIFY cannot be used in a function that returns a value, since on failure it executes a
    // bare return. Failures come back as a null pointer instead, which each caller must check
    // before using the editor.
    zeflet* w = archiveWithTemplates(drive);
    if (!w)
        return nullptr;
    zefletn* e = openEditor(w, handed);
    if (e) {
        // The text replaces whatever the template file held, so the editor differs from the file
        // on disk. The undo history is left empty, so that the first "annulla" in a test takes
        // back the test's own edit and not this filling.
        testo(e)->setPlainText(text);
        testo(e)->document()->clearUndoRedoStacks();
    }
    // Drops any message shown while opening, so that tests count only the messages of their own
    // actions.
    take();
    return e;
}

// "Duplica" answered in the picker by `act` once it is shown.
void duplicate(zefletn* e, std::function<void(zeflets*)> act)
{
    // The action has to be registered before the click, because it runs when the picker appears.
    // The cast relies on the object name "zeflets" belonging to that class. Each action passed in
    // this class ends with the picker closed, be it by a row, "indice", the close box or closing
    // the editor, so callers can check the outcome straight after the call.
    testing::WhenShown shown(QStringLiteral("zeflets"), [act](QWidget* p) { act(static_cast<zeflets*>(p)); });
    testing::clickCopi(e, 2);
    // Fails if the picker did not appear. A failing QVERIFY returns only from this helper, so the
    // calling test still runs on to its own checks.
    QVERIFY(shown.seen());
}

QTableWidget* pickerGrid(QWidget* p) { return p->findChild<QTableWidget*>(QStringLiteral("elenco")); }

// Sends a real mouse click to the middle of the first cell. The position comes from the model
// index and not from an item, so rows without items can be clicked too; the row must be scrolled
// into view for its rectangle to be hit.
void clickPickerRow(zeflets* p, int row)
{
    QTableWidget* grid = pickerGrid(p);
    const QModelIndex index = grid->model()->index(row, 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

// Gives each row as "number|name", with a missing item read as empty, so an unused row is "|". The
// name is trimmed because index names are padded to a fixed width.
QStringList pickerRows(QWidget* p)
{
    QStringList rows;
    QTableWidget* grid = pickerGrid(p);
    for (int r = 0; r < grid->rowCount(); ++r) {
        const QTableWidgetItem* a = grid->item(r, 0);
        const QTableWidgetItem* b = grid->item(r, 1);
        rows << (a ? a->text() : QString()) + QLatin1Char('|') + (b ? b->text().trimmed() : QString());
    }
    return rows;
}

}  // namespace

// Each test creates its own TestDrive and archive, so none relies on files left by another and
// they can be run singly. A slot ending in _data supplies the rows for the slot of the same name,
// which then runs once per row.
class TestZefletn : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { mailing::registerWindows(); }

    // ---- Opening

    void opensANewTemplate_data()
    {
        // The four rows must end alike, as template 0 named "Nuovo". "abc" has no number to read
        // and "150" has one outside the range of template numbers, yet neither raises a message.
        QTest::addColumn<QString>("handed");
        QTest::newRow("0") << "0";
        QTest::newRow("empty") << "";
        QTest::newRow("not a number") << "abc";
        QTest::newRow("beyond 99") << "150";
    }
    void opensANewTemplate()
    {
        QFETCH(QString, handed);
        testing::TestDrive drive;
        zeflet* w = archiveWithTemplates(drive);
        QVERIFY(w);
        zefletn* e = openEditor(w, handed);
        QVERIFY(e);
        QCOMPARE(e->windowTitle(), QStringLiteral("Gestione prospetti"));
        QCOMPARE(e->TemplateNumber(), 0);
        QCOMPARE(box(e, "Text2")->text(), QStringLiteral("Nuovo"));
        // "Elimina" is hidden because a new template has nothing to delete. isVisibleTo asks
        // whether the button would show if the editor did, so the result does not depend on the
        // window itself being on screen.
        QVERIFY(!e->findChild<QWidget*>(QStringLiteral("copi(4)"))->isVisibleTo(e));
        QVERIFY(e->findChild<QWidget*>(QStringLiteral("copi(1)"))->isVisibleTo(e));
        QVERIFY(plain(e).isEmpty());
        // "-1" means that the picker has not answered yet. Later it holds "0" when the picker was
        // left without a choice, or the chosen number such as "004".
        QCOMPARE(box(e, "selpro")->text(), QStringLiteral("-1"));
        QVERIFY(labelText(e, "errore").isEmpty());
        QCOMPARE(QApplication::focusWidget(), testo(e));
        QVERIFY(take().isEmpty());
    }

    // "007" in archive 012: brv012l.007 and the name of record 7 of brv012l.tot.
    void opensTemplateSevenOfArchive12()
    {
        testing::TestDrive drive;
        testing::makeDirectory({1, 12}, 12);
        QVERIFY(store::OpenArchiveList());
        testing::makeCurrent(12);
        QList<QByteArray> records;
        // The first six records carry the same name but a blank number. They push the used record
        // to place 7, and the list must leave them out on the number alone, as their name is not
        // "*".
        for (int n = 1; n <= 7; ++n)
            records << indexRecord("  Settimo ", n == 7 ? "007" : "   ");
        QByteArray index;
        for (const QByteArray& r : records)
            index += r;
        drive.write(QStringLiteral("brv012l.tot"), index);
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("Lettera sette"));
        QVERIFY(richtext::saveRtfFile(drive.data(QStringLiteral("brv012l.007")), &doc));
        zeflet* w = openLetters();
        QVERIFY(w);
        // The list keeps the name's blanks and pads it to 40 characters, while the editor's name
        // box further down shows the same name trimmed to "Settimo".
        QCOMPARE(entries(tabulato(w)), QStringList{QStringLiteral("007 ") + QString("  Settimo ").leftJustified(40)});
        QCOMPARE(tabulato(w)->currentIndex(), 0);
        platform::MessageScript::answer(Answer::No);  // "Prospetto": this one
        testing::clickButton(w, QStringLiteral("command3d2(3)"));
        zefletn* e = editorWindow();
        QVERIFY(e);
        QCOMPARE(attesa(w)->text(), QStringLiteral("007"));
        QCOMPARE(e->TemplateNumber(), 7);
        QCOMPARE(e->archiveNumber(), QStringLiteral("012"));
        QCOMPARE(plain(e), QStringLiteral("Lettera sette"));
        QCOMPARE(box(e, "Text2")->text(), QStringLiteral("Settimo"));
        QCOMPARE(labelText(e, "nomefile"), drive.data(QStringLiteral("brv012l.007")));
        QVERIFY(e->findChild<QWidget*>(QStringLiteral("copi(4)"))->isVisibleTo(e));

        // "Prospetto" again while it is open brings it forward as it is.
        testo(e)->setPlainText(QStringLiteral("cambiato"));
        // The list is emptied first, so the second click has no selected template to go by. The
        // number stays 7 and the unsaved text survives, which shows that the open editor is not
        // loaded again.
        tabulato(w)->clear();
        testing::clickButton(w, QStringLiteral("command3d2(3)"));
        QCOMPARE(editorWindow(), e);
        QCOMPARE(e->TemplateNumber(), 7);
        QCOMPARE(plain(e), QStringLiteral("cambiato"));
    }

    // A template whose file is missing opens empty with its name and "Elimina"; one that does not read is
    // not replaced unasked.
    // "Memorizza" with no edit keeps all that a word processor's template holds: pictures in shapes, page
    // header and footer, a text frame, a table.
    void memorizzaKeepsAWordProcessorsTemplate_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* name : {"carta-intestata", "logo-paragrafo", "mittente-cornice", "tabella-importi"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void memorizzaKeepsAWordProcessorsTemplate()
    {
        QFETCH(QString, file);
        const QByteArray original = testing::wordProcessorLetter(file);
        // Stops here if the sample could not be read; an empty original would have nothing to lose
        // and make the final comparison meaningless.
        QVERIFY(!original.isEmpty());
        testing::TestDrive drive;
        zeflet* w = archiveWithTemplates(drive);
        QVERIFY(w);
        // Must come after archiveWithTemplates, which writes its own "quattro" to this file. The
        // index already lists 004, so only the contents change.
        drive.write(QStringLiteral("brv001l.004"), original);
        zefletn* e = openEditor(w, QStringLiteral("004"));
        QVERIFY(e);
        QVERIFY(take().isEmpty());
        testing::clickCopi(e, 1);
        // The window goes away through the event loop, so the check is retried for a while instead
        // of being made once.
        QTRY_VERIFY(!editorWindow());
        QVERIFY(take().isEmpty());
        // lostOnSave compares the original bytes with the saved ones and returns a description of
        // what is gone; an empty string means that nothing was lost.
        QCOMPARE(testing::lostOnSave(original, drive.bytes(QStringLiteral("brv001l.004"))), QString());
    }

    void missingOrUnreadableFile()
    {
        testing::TestDrive drive;
        zeflet* w = archiveWithTemplates(drive);
        QVERIFY(w);
        // Only the file goes, and the index record stays. That is why the editor still opens with
        // the name "Quarto prospetto" and offers "Elimina", with an empty text and no message.
        QFile::remove(drive.data(QStringLiteral("brv001l.004")));
        zefletn* e = openEditor(w, QStringLiteral("004"));
        QVERIFY(e);
        QVERIFY(take().isEmpty());
        QVERIFY(plain(e).isEmpty());
        QCOMPARE(box(e, "Text2")->text(), QStringLiteral("Quarto prospetto"));
        QVERIFY(e->findChild<QWidget*>(QStringLiteral("copi(4)"))->isVisibleTo(e));
        // Answers the question about abandoning changes that copi(0) asks. Without a Yes the
        // editor would stay open and the second half of the test could not open it afresh.
        platform::MessageScript::answer(Answer::Yes);
        testing::clickCopi(e, 0);
        QTRY_VERIFY(!editorWindow());
        take();

        // The blank after \xE8 ends the escape; a hex digit there would be taken as part of it.
        // The bytes are no RTF document, and they are compared again after the refused save to
        // prove that the file was left alone.
        const QByteArray junk("non \xE8 un prospetto");
        drive.write(QStringLiteral("brv001l.004"), junk);
        e = openEditor(w, QStringLiteral("004"));
        QVERIFY(e);
        auto shown = take();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(QStringLiteral("brv001l.004")), qPrintable(shown[0].text));
        QVERIFY(plain(e).isEmpty());
        testing::clickCopi(e, 1);  // "Sostituire il file?" answered No
        shown = take();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(QStringLiteral("Sostituire il file?")), qPrintable(shown[0].text));
        QVERIFY(editorWindow());
        QCOMPARE(drive.bytes(QStringLiteral("brv001l.004")), junk);
        // The same save as before, now with a Yes queued: the question no longer stops it, the
        // editor closes and the new text replaces the unreadable file.
        platform::MessageScript::answer(Answer::Yes);
        testo(e)->setPlainText(QStringLiteral("nuovo quattro"));
        testing::clickCopi(e, 1);
        QTRY_VERIFY(!editorWindow());
        QCOMPARE(templateText(drive, 4), QStringLiteral("nuovo quattro"));
    }

    // ---- Fields, fonts, Tab

    void fieldList()
    {
        testing::TestDrive drive;
        zefletn* e = editorWith(drive, QString());
        QVERIFY(e);
        QComboBox* fields = combo(e, "Combo2");
        // Item i carries the number i + 1, because "001 Non utilizzato" takes the first place.
        // Archive field n is therefore shown as n + 1: field 1 "Nome" is 002 and field 16 "Partita
        // IVA" is 017. After items 1 to 20 come the two fixed entries 022 and 023.
        QCOMPARE(fields->count(), 23);
        QCOMPARE(fields->itemText(0), QStringLiteral("001 Non utilizzato"));
        QCOMPARE(fields->itemText(1), QStringLiteral("002 ") + QString("Nome").leftJustified(40));
        // Field 4 has no label, yet it keeps its entry with 40 blanks in place of a name, so the
        // numbering of the fields after it does not shift.
        QCOMPARE(fields->itemText(4), QStringLiteral("005 ") + QString(40, QLatin1Char(' ')));
        QCOMPARE(fields->itemText(16), QStringLiteral("017 ") + QString("Partita IVA").leftJustified(40));
        QCOMPARE(fields->itemText(21), QStringLiteral("022 Indirizzo e.mail"));
        QCOMPARE(fields->itemText(22), QStringLiteral("023 Categoria "));
        QComboBox* sizes = combo(e, "Combo4");
        QCOMPARE(sizes->count(), 33);
        QCOMPARE(sizes->itemText(0), QStringLiteral("8"));
        QCOMPARE(sizes->itemText(32), QStringLiteral("72"));
        // The lists show the font of the text at the cursor: the editor's, Arial at 10 points.
        QCOMPARE(sizes->currentText(), QStringLiteral("10"));
        QCOMPARE(combo(e, "Combo3")->currentText(), QStringLiteral("Arial"));
        QVERIFY(pressed(e, QStringLiteral("sx")));
    }

    // A field replaces the selection (or goes in at the caret) with a blank on each side, in the format at the
    // caret; the caret ends after it and the focus is back in the text.
    void fieldInsertion()
    {
        testing::TestDrive drive;
        zefletn* e = editorWith(drive, QStringLiteral("Caro XYZ,"));
        QVERIFY(e);
        select(e, 5, 8);
        choose(combo(e, "Combo2"), 0);
        // The inserted piece is a blank, the nine characters $$$001$$$ and another blank, 11 in
        // all. It replaces "XYZ" at 5, so the caret ends at 5 + 11 = 16; the two blanks after
        // "Caro" are the old one and the new one.
        QCOMPARE(plain(e), QStringLiteral("Caro  $$$001$$$ ,"));
        QCOMPARE(testo(e)->textCursor().position(), 16);
        QCOMPARE(combo(e, "Combo2")->currentText(), QStringLiteral("001 Non utilizzato"));
        QCOMPARE(QApplication::focusWidget(), testo(e));

        select(e, 0, 4);
        click(e, QStringLiteral("grassetto"));
        // The caret stands right after the bold "Caro", before the blank. The field goes in at 4
        // and takes the bold of the text before it, and the caret ends at 4 + 11 = 15.
        select(e, 4, 4);
        choose(combo(e, "Combo2"), 22);
        QCOMPARE(plain(e), QStringLiteral("Caro $$$023$$$   $$$001$$$ ,"));
        QVERIFY(formatAt(e, 6).fontWeight() >= QFont::Bold);  // typed after bold text: bold
        QCOMPARE(testo(e)->textCursor().position(), 15);
    }

    // The field list and the font lists are browsed with the arrows, which insert nothing, format nothing and
    // leave the focus on the list; Enter acts on the value shown, as a choice in the open list does.
    void listsActOnEnter_data()
    {
        QTest::addColumn<QString>("list");
        QTest::newRow("Inserisci campo") << "Combo2";
        QTest::newRow("carattere") << "Combo3";
        QTest::newRow("dimensione") << "Combo4";
    }
    void listsActOnEnter()
    {
        QFETCH(QString, list);
        testing::TestDrive drive;
        zefletn* e = editorWith(drive, QStringLiteral("Caro XYZ,"));
        QVERIFY(e);
        e->activateWindow();
        // Focus exists only in an active window: until then focusWidget() could be null and the
        // focus checks below would fail for no fault of the lists.
        QVERIFY(QTest::qWaitForWindowActive(e));
        select(e, 5, 8);
        QComboBox* c = combo(e, qPrintable(list));
        c->setFocus(Qt::TabFocusReason);
        // The HTML holds both text and formatting, so one comparison after the arrow keys shows
        // that neither has changed.
        const QString before = testo(e)->toHtml();
        QTest::keyClick(c, Qt::Key_Down);
        QTest::keyClick(c, Qt::Key_Down);
        QCOMPARE(testo(e)->toHtml(), before);
        QCOMPARE(QApplication::focusWidget(), c);
        const QString shown = c->currentText();

        // Enter must act on the selection made before the focus moved to the list: "XYZ" is
        // replaced or formatted although the text had lost the focus, and the focus then returns
        // to it.
        QTest::keyClick(c, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), testo(e));
        if (list == QLatin1String("Combo2")) {
            // Two steps down from the first entry reach 003. The caret is now behind that field,
            // so the next step in the open list adds 004 after it, and the expected text also
            // shows that Enter in the open list inserts once and not twice.
            QCOMPARE(plain(e), QStringLiteral("Caro  $$$003$$$ ,"));
            // Chosen in the open list.
            c->showPopup();
            QTRY_VERIFY(c->view()->isVisible());
            QTest::keyClick(c->view(), Qt::Key_Down);
            QTest::keyClick(c->view(), Qt::Key_Return);
            // The choice in the open list reaches the editor through the event loop, so the
            // comparison is retried.
            QTRY_COMPARE(plain(e), QStringLiteral("Caro  $$$003$$$  $$$004$$$ ,"));
        } else if (list == QLatin1String("Combo3")) {
            QCOMPARE(formatAt(e, 5).fontFamilies().toStringList(), QStringList{shown});
        } else {
            QCOMPARE(shown, QStringLiteral("14"));  // two sizes on from the text's 10
            QCOMPARE(formatAt(e, 5).fontPointSize(), 14.0);
        }
    }

    void tabInsertsATab()
    {
        testing::TestDrive drive;
        zefletn* e = editorWith(drive, QStringLiteral("ab"));
        QVERIFY(e);
        select(e, 1, 1);
        QTest::keyClick(testo(e), Qt::Key_Tab);
        QCOMPARE(plain(e), QStringLiteral("a\tb"));
        QCOMPARE(QApplication::focusWidget(), testo(e));
        // Covers all of "a\tb", which is three characters. Tab then replaces the selection like
        // any typed character, leaving a single tab, and does not indent the text or move the
        // focus.
        select(e, 0, 3);
        QTest::keyClick(testo(e), Qt::Key_Tab);
        QCOMPARE(plain(e), QStringLiteral("\t"));
    }

    // ---- Toolbar

    void partlyBoldSelectionThenBold()
    {
        testing::TestDrive drive;
        zefletn* e = editorWith(drive, QStringLiteral("uno due tre"));
        QVERIFY(e);
        select(e, 4, 7);
        click(e, QStringLiteral("grassetto"));
        select(e, 0, 7);
        // A mixed selection shows the key as not pressed. The next click therefore sets bold on
        // the whole selection, "due" included, instead of reversing each part.
        QVERIFY(!pressed(e, QStringLiteral("grassetto")));
        click(e, QStringLiteral("grassetto"));
        QVERIFY(pressed(e, QStringLiteral("grassetto")));
        for (int p = 0; p < 7; ++p)
            QVERIFY(formatAt(e, p).fontWeight() >= QFont::Bold);
        // Character 8 is the "t" of "tre", just outside the selection 0 to 7, so the bold must not
        // reach it.
        QVERIFY(formatAt(e, 8).fontWeight() < QFont::Bold);
        select(e, 1, 2);
        QVERIFY(pressed(e, QStringLiteral("grassetto")));
    }

    void alignmentAndBullets()
    {
        testing::TestDrive drive;
        zefletn* e = editorWith(drive, QStringLiteral("uno\ndue\ntre"));
        QVERIFY(e);
        QTextDocument* doc = testo(e)->document();
        // Runs from inside "uno" to just after the "d" of "due". Touching a paragraph is enough
        // for its alignment to change as a whole, so blocks 0 and 1 are centred and block 2 is
        // not.
        select(e, 1, 5);
        QVERIFY(pressed(e, QStringLiteral("sx")));
        click(e, QStringLiteral("centro"));
        QVERIFY(!pressed(e, QStringLiteral("sx")) && pressed(e, QStringLiteral("centro")));
        // The alignment may also hold vertical flags, so it is masked to the horizontal ones
        // before comparing.
        QCOMPARE(doc->findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(doc->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QVERIFY(!(doc->findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHCenter));

        // Puts a bullet on "tre" alone, so that the selection of all three is mixed. As with bold,
        // the key then shows not pressed and a click gives every paragraph a bullet; only the next
        // click removes them.
        select(e, 9, 9);
        click(e, QStringLiteral("puntato"));
        select(e, 0, 11);
        QVERIFY(!pressed(e, QStringLiteral("puntato")));
        click(e, QStringLiteral("puntato"));
        for (int b = 0; b < 3; ++b)
            QVERIFY(richtext::HasBullet(doc->findBlockByNumber(b)));
        QVERIFY(pressed(e, QStringLiteral("puntato")));
        click(e, QStringLiteral("puntato"));
        for (int b = 0; b < 3; ++b)
            QVERIFY(!doc->findBlockByNumber(b).textList());
    }

    // A cancelled colour or font dialog changes nothing; "annulla" takes back the last edit.
    void dialogsAndUndo()
    {
        testing::TestDrive drive;
        zefletn* e = editorWith(drive, QStringLiteral("uno due"));
        QVERIFY(e);
        select(e, 4, 7);
        const QTextCharFormat before = formatAt(e, 5);
        click(e, QStringLiteral("colorefont"));
        click(e, QStringLiteral("font"));
        // With no answers scripted both dialogs were cancelled. The list proves that they were
        // really opened, and in this order, so the unchanged format below is not due to clicks
        // that did nothing.
        QCOMPARE(platform::DialogScript::take(), (QStringList{"colour", "font"}));
        QCOMPARE(formatAt(e, 5), before);
        platform::FontChoice font;
        font.name = QStringLiteral("Courier New");
        font.size = 14;
        font.italic = true;
        font.colour = Qt::red;
        platform::DialogScript::answerFont(font);
        click(e, QStringLiteral("font"));
        QCOMPARE(formatAt(e, 5).fontFamilies().toStringList(), QStringList{"Courier New"});
        QVERIFY(formatAt(e, 5).fontItalic());
        QVERIFY(formatAt(e, 5).foreground().style() == Qt::NoBrush);  // the dialog's colour is not applied
        // Typing replaces the selected "due". One "annulla" must bring back exactly that
        // replacement.
        QTest::keyClicks(testo(e), QStringLiteral("X"));
        QCOMPARE(plain(e), QStringLiteral("uno X"));
        click(e, QStringLiteral("annulla"));
        QCOMPARE(plain(e), QStringLiteral("uno due"));
        QVERIFY(labelText(e, "errore").isEmpty());
    }

    void numbering_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("numbered");
        // Every numbered line gets a closing "\r\n", the last one included. An empty last line
        // after a break is kept but not numbered, so "A\n" gives "1. A\r\n\r\n", whereas a
        // document that is wholly empty counts as one line. Numbers already present are treated as
        // text, and a manual line break starts a new numbered line.
        QTest::newRow("three lines") << "uno\ndue\ntre" << "1. uno\r\n2. due\r\n3. tre\r\n";
        QTest::newRow("empty document") << "" << "1. \r\n";
        QTest::newRow("blank line between") << "A\n\nB" << "1. A\r\n2. \r\n3. B\r\n";
        QTest::newRow("one empty line at the end") << "A\n" << "1. A\r\n\r\n";
        QTest::newRow("numbered again") << "1. A\n2. B\n" << "1. 1. A\r\n2. 2. B\r\n\r\n";
        QTest::newRow("manual line break") << "uno\u2028due" << "1. uno\r\n2. due\r\n";
    }
    void numbering()
    {
        QFETCH(QString, text);
        QFETCH(QString, numbered);
        testing::TestDrive drive;
        zefletn* e = editorWith(drive, text);
        QVERIFY(e);
        const QString before = plain(e);
        // Makes the first character bold so that the later format check means something: numbering
        // puts in plain text and the bold is gone. An empty document has no character to select.
        if (!text.isEmpty()) {
            select(e, 0, 1);
            click(e, QStringLiteral("grassetto"));
        }
        click(e, QStringLiteral("numerato"));
        QCOMPARE(plain(e), numbered);
        QVERIFY(formatAt(e, 0).fontWeight() < QFont::Bold);
        QVERIFY(labelText(e, "errore").isEmpty());
        click(e, QStringLiteral("annulla"));  // the numbering taken back in one step
        QCOMPARE(plain(e), before);
    }

    // The counter is a 16-bit Integer: line 32767 is the last numbered, the rest stays and "errore" says so.
    void numberingStopsAt32767()
    {
        // The limit is passed as 3 to keep the example small: a, b and c are numbered, and d
        // follows as it was, though still with a closing line break.
        QCOMPARE(richtext::NumberLines(QStringLiteral("a\r\nb\r\nc\r\nd"), 3), QStringLiteral("1. a\r\n2. b\r\n3. c\r\nd\r\n"));
        bool complete = true;
        richtext::NumberLines(QStringLiteral("a\r\nb"), 3, &complete);
        QVERIFY(complete);

        testing::TestDrive drive;
        QStringList lines;
        // 32769 lines are two more than the limit, so exactly two must remain without a number at
        // the end.
        for (int i = 1; i <= 32769; ++i)
            lines << QStringLiteral("r");
        zefletn* e = editorWith(drive, lines.join(QLatin1Char('\n')));
        QVERIFY(e);
        click(e, QStringLiteral("numerato"));
        QCOMPARE(labelText(e, "errore"), QStringLiteral("errore"));
        const QString text = plain(e);
        // The break before 32767 pins the match to the start of a line, and the endsWith check
        // below shows that nothing follows the two unnumbered lines.
        QVERIFY(text.contains(QStringLiteral("\r\n32767. r\r\nr\r\nr\r\n")));
        QVERIFY(text.endsWith(QStringLiteral("32767. r\r\nr\r\nr\r\n")));
        QVERIFY(take().isEmpty());
    }

    // ---- "Duplica" and the picker

    void pickerListsAndAnswers()
    {
        testing::TestDrive drive;
        zefletn* e = editorWith(drive, QStringLiteral("mio testo"));
        QVERIFY(e);
        QStringList rows;
        // "Esci": "0", nothing changes; the editor's buttons do nothing while the picker is open.
        duplicate(e, [&](zeflets* p) {
            // The rows are copied while the picker is open, since its grid is not available once
            // it has closed.
            rows = pickerRows(p);
            QCOMPARE(p->windowTitle(), QStringLiteral("Seleziona prospetto da importare"));
            QCOMPARE(box(e, "selpro")->text(), QStringLiteral("-1"));
            // Both clicks go to the editor behind the picker. Had they worked, the first would
            // have saved a template and the second asked a question; the checks after the picker
            // closes find neither a file brv001l.002 nor a message.
            testing::clickCopi(e, 1);
            testing::clickCopi(e, 0);
            clickPickerRow(p, 2);  // an empty row: nothing
            QVERIFY(pickerWindow());
            testing::clickButton(p, QStringLiteral("indice"));
        });
        QCOMPARE(rows.size(), 21);
        QCOMPARE(rows[0], QStringLiteral("001|Primo"));
        // Only templates in use are listed, one after the other, so 004 stands in row 1 although
        // it is record 4 of the index. The rest of the 21 rows are blank.
        QCOMPARE(rows[1], QStringLiteral("004|Quarto prospetto"));
        QCOMPARE(rows[2], QStringLiteral("|"));
        QCOMPARE(box(e, "selpro")->text(), QStringLiteral("0"));
        QCOMPARE(plain(e), QStringLiteral("mio testo"));
        QVERIFY(take().isEmpty());
        QVERIFY(!QFile::exists(drive.data(QStringLiteral("brv001l.002"))));
        QTRY_VERIFY(!pickerWindow());

        // The close box answers as "Esci".
        duplicate(e, [](zeflets* p) { p->close(); });
        QCOMPARE(box(e, "selpro")->text(), QStringLiteral("0"));
        QCOMPARE(plain(e), QStringLiteral("mio testo"));

        // Template 004 chosen: its text in place of the editor's; number and name stay.
        duplicate(e, [](zeflets* p) { clickPickerRow(p, 1); });
        QCOMPARE(box(e, "selpro")->text(), QStringLiteral("004"));
        QCOMPARE(plain(e), QStringLiteral("quattro"));
        // Only the text is taken over. The editor still holds a new template, so saving would not
        // be aimed at 004.
        QCOMPARE(e->TemplateNumber(), 0);
        QCOMPARE(box(e, "Text2")->text(), QStringLiteral("Nuovo"));
        QVERIFY(take().isEmpty());

        // A template whose file is gone.
        QFile::remove(drive.data(QStringLiteral("brv001l.001")));
        duplicate(e, [](zeflets* p) { clickPickerRow(p, 0); });
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Il prospetto è danneggiato o illeggibile"));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        // A failed load leaves the text as it was, here "quattro" from the choice before.
        QCOMPARE(plain(e), QStringLiteral("quattro"));
    }

    // No index, or none in use: the single row "000"; activated again, the picker reads the index anew.
    void pickerWithoutTemplatesAndRefill()
    {
        testing::TestDrive drive;
        zefletn* e = editorWith(drive, QStringLiteral("mio testo"));
        QVERIFY(e);
        // Overwrites the index after the editor has opened. The picker shows the new state because
        // it reads the index itself when it opens.
        writeIndex(drive, {indexRecord("*", "   ")});
        QStringList before, after;
        duplicate(e, [&](zeflets* p) {
            before = pickerRows(p);
            clickPickerRow(p, 0);  // "000": nothing
            QVERIFY(pickerWindow());
            writeIndex(drive, {indexRecord("*", "   "), indexRecord("Nuovo due", "002")});
            // The event is sent by hand, as real activation depends on the window system.
            // sendEvent delivers it before returning, so the refilled rows can be read at once and
            // the event may live on the stack.
            QEvent activate(QEvent::WindowActivate);
            QApplication::sendEvent(p, &activate);
            after = pickerRows(p);
            testing::clickButton(p, QStringLiteral("indice"));
        });
        QCOMPARE(before.size(), 21);
        QCOMPARE(before[0], QStringLiteral("000|Nessun prospetto disponibile"));
        QCOMPARE(after[0], QStringLiteral("002|Nuovo due"));
        QCOMPARE(after[1], QStringLiteral("|"));
    }

    // Leaving the editor while the picker is open closes the picker with "0".
    void closingTheEditorClosesThePicker()
    {
        testing::TestDrive drive;
        // QPointer turns null when its object is destroyed, so the test can check that both
        // windows are really gone without touching freed memory.
        QPointer<zefletn> e = editorWith(drive, QStringLiteral("mio testo"));
        QVERIFY(e);
        QPointer<zeflets> picker;
        duplicate(e, [&](zeflets* p) {
            picker = p;
            platform::MessageScript::answer(Answer::Yes);
            e->close();
        });
        // Carries out the pending deleteLater calls now; they would otherwise wait for an event
        // loop, and both pointers could still be set.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!picker);
        QVERIFY(!e);
        const auto shown = take();
        // One question only, the editor's own: the picker closes along with it without asking
        // anything.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Abbandonare le modifiche apportate al prospetto?"));
        QVERIFY(!QFile::exists(drive.data(QStringLiteral("brv001l.002"))));
    }

    // ---- "Importa", "Annulla"

    void importa_data()
    {
        QTest::addColumn<QString>("file");  // relative to the test's drive; "-" cancelled
        QTest::addColumn<bool>("loaded");
        // The name is accepted if "rtf" occurs anywhere in the path, in either case, so a .doc in
        // a folder "rtf" loads while the same file in "altro" does not. A "*" is refused even with
        // the right ending. Refused names raise no message.
        QTest::newRow("upper-case RTF") << "lettera.RTF" << true;
        QTest::newRow("folder named rtf") << "rtf/lettera.doc" << true;
        QTest::newRow("other folder") << "altro/lettera.doc" << false;
        QTest::newRow("star in the name") << "let*.rtf" << false;
        QTest::newRow("cancelled") << "-" << false;
    }
    void importa()
    {
        QFETCH(QString, file);
        QFETCH(bool, loaded);
        testing::TestDrive drive;
        zefletn* e = editorWith(drive, QStringLiteral("mio testo"));
        QVERIFY(e);
        // Names relative to the drive, so that only the name given can hold "rtf".
        const QString home = QDir::currentPath();
        QVERIFY(QDir::setCurrent(drive.root()));
        if (file == QLatin1String("-")) {
            platform::DialogScript::answerFileOpen(std::nullopt);
        } else {
            // For a bare file name path() is ".", which already exists; for "rtf/lettera.doc" it
            // creates the folder.
            QDir().mkpath(QFileInfo(file).path());
            QTextDocument doc;
            doc.setPlainText(QStringLiteral("importato"));
            // No file is written for the name with a star, as some file systems do not allow that
            // character; the left side of the condition skips the save.
            QVERIFY(file.contains(QLatin1Char('*')) || richtext::saveRtfFile(file, &doc));
            // The blanks around the name must be stripped before it is used, or the rows expected
            // to load would not find their file.
            platform::DialogScript::answerFileOpen(QStringLiteral("  ") + file + QStringLiteral(" "));
        }
        testing::clickCopi(e, 3);
        // Set back before the comparisons, because a failing one leaves the test at once and later
        // tests would run in the wrong folder.
        QDir::setCurrent(home);
        QCOMPARE(platform::DialogScript::take(), QStringList{"file open"});
        QCOMPARE(plain(e), loaded ? QStringLiteral("importato") : QStringLiteral("mio testo"));
        QVERIFY(take().isEmpty());
        QVERIFY(editorWindow());
        QCOMPARE(e->TemplateNumber(), 0);
    }

    void importaUnreadableFile()
    {
        testing::TestDrive drive;
        zefletn* e = editorWith(drive, QStringLiteral("mio testo"));
        QVERIFY(e);
        // The ending lets the file past the check on the name, so it is the contents that make the
        // import fail. The message is the one the picker gives for a missing template, and the
        // text stays.
        const QString path = drive.root() + QStringLiteral("/rotto.rtf");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("non un documento");
        // Closing writes out the buffered bytes, so the editor finds the full contents when it
        // reads the file.
        f.close();
        platform::DialogScript::answerFileOpen(path);
        testing::clickCopi(e, 3);
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Il prospetto è danneggiato o illeggibile"));
        QCOMPARE(plain(e), QStringLiteral("mio testo"));
    }

    void annullaAndTheCloseBox()
    {
        testing::TestDrive drive;
        QPointer<zefletn> e = editorWith(drive, QStringLiteral("mio testo"), QStringLiteral("001"));
        QVERIFY(e);
        // No answer is queued, so the question counts as answered No: the editor stays open with
        // its text. The close box goes through the same question, which the next steps check with
        // No and then with Yes.
        testing::clickCopi(e, 0);  // No
        auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Abbandonare le modifiche apportate al prospetto?"));
        QCOMPARE(shown[0].title, QStringLiteral("Gestione prospetti"));
        QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
        QCOMPARE(shown[0].icon, platform::Icon::Question);
        QVERIFY(e && e->isVisible());
        QCOMPARE(plain(e), QStringLiteral("mio testo"));
        e->close();  // No again
        QCOMPARE(take().size(), 1);
        QVERIFY(e && e->isVisible());
        platform::MessageScript::answer(Answer::Yes);
        e->close();
        QTRY_VERIFY(!e);
        // The file still holds "uno": the text put in by editorWith was dropped and not saved on
        // the way out.
        QCOMPARE(templateText(drive, 1), QStringLiteral("uno"));
    }
};

// Supplies main() with a QApplication, which widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file and not in a header.
QTEST_MAIN(TestZefletn)
#include "tst_zefletn.moc"
