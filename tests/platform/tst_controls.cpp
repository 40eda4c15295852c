// Controls: text and notes boxes take only what the code page holds, picture buttons, captions and data
// labels for screen readers, list grids.
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include "platform/Controls.h"
#include "platform/Form.h"
#include "platform/Messages.h"

using namespace platform;
using namespace Qt::StringLiterals;

namespace {

// Types text the way a keyboard does, one key per character, whatever the character (one outside the BMP
// comes as one key with two UTF-16 units).
void type(QWidget* w, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
        i += n - 1;
    }
}

}  // namespace

class tst_controls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void textBoxSwallowsEnter();
    void textBoxTakesOnlyCp1252_data();
    void textBoxTakesOnlyCp1252();
    void textBoxTurnsControlsIntoBlanks_data();
    void textBoxTurnsControlsIntoBlanks();
    void pictureButton();
    void captionNamesItsBox();
    void gridRowsEndAboveTheScrollBar();
    void gridCellsKeepTheirTextInside();
    void notesBoxKeepsLineBreaksOnly_data();
    void notesBoxKeepsLineBreaksOnly();
    void notesBoxCountsLineBreaksTwice();
};

void tst_controls::initTestCase()
{
    // No real message box may ever wait for a user here.
    MessageScript::enable();
}

void tst_controls::textBoxSwallowsEnter()
{
    TextBox box(nullptr);
    QSignalSpy enter(&box, &TextBox::enterPressed);
    QSignalSpy returned(&box, &QLineEdit::returnPressed);
    type(&box, u"Roma"_s);
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClick(&box, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(enter.count(), 2);
    QCOMPARE(returned.count(), 0);
    QCOMPARE(box.text(), u"Roma"_s);
}

void tst_controls::textBoxTakesOnlyCp1252_data()
{
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::newRow("code page") << 32767 << u"Città € ÿ"_s << u"Città € ÿ"_s;
    QTest::newRow("greek refused") << 32767 << u"aΩb"_s << u"ab"_s;
    QTest::newRow("outside the BMP refused") << 32767 << u"a😀b"_s << u"ab"_s;
    QTest::newRow("max length") << 3 << u"abcdef"_s << u"abc"_s;
    QTest::newRow("max length, refused not counted") << 3 << u"aΩbΩcd"_s << u"abc"_s;
}

void tst_controls::textBoxTakesOnlyCp1252()
{
    QFETCH(int, maxLength);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    TextBox box(nullptr, maxLength);
    QCOMPARE(box.maxLength(), maxLength);
    type(&box, typed);
    QCOMPARE(box.text(), text);
}

void tst_controls::textBoxTurnsControlsIntoBlanks_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    QTest::newRow("line feed") << u"Tel\nFax"_s << u"Tel Fax"_s;
    QTest::newRow("CR LF") << u"Tel\r\nFax"_s << u"Tel  Fax"_s;
    QTest::newRow("bare CR") << u"Tel\rFax"_s << u"Tel Fax"_s;
    QTest::newRow("tab") << u"a\tb"_s << u"a b"_s;
    QTest::newRow("NUL and escape") << u"a"_s + QChar(0) + u"b\x1B"_s << u"a b "_s;
    QTest::newRow("DEL") << u"a\x7F"_s << u"a "_s;
    QTest::newRow("C1 next line") << u"a\u0085b"_s << u"a b"_s;
    QTest::newRow("C1 of an undefined code page byte") << u"a\u0081b\u009Dc"_s << u"a b c"_s;
    QTest::newRow("last C1") << u"\u009Fz"_s << u" z"_s;
    QTest::newRow("printable kept") << u"Ÿ€ ~"_s << u"Ÿ€ ~"_s;
    // Characters the code page lacks are left out, the rest of the text kept.
    QTest::newRow("beyond the code page") << u"Città Ωmega 😀 fine"_s << u"Città mega  fine"_s;
    QTest::newRow("beyond the code page and a tab") << u"中a	b"_s << u"a b"_s;
}

void tst_controls::textBoxTurnsControlsIntoBlanks()
{
    QFETCH(QString, input);
    QFETCH(QString, text);
    QWidget window;
    TextBox box(&window, 30);

    box.insert(input);  // what a paste does
    QCOMPARE(box.text(), text);

    box.clear();
    QGuiApplication::clipboard()->setText(input);
    box.paste();
    QCOMPARE(box.text(), text);

    box.setText(u"[]"_s);  // pasted between two characters: the cursor after what was kept
    box.setCursorPosition(1);
    box.paste();
    QCOMPARE(box.text(), u"["_s + text + u"]"_s);
    QCOMPARE(box.cursorPosition(), 1 + text.size());

    box.clear();
    QInputMethodEvent typed;  // typed through an input method
    typed.setCommitString(input);
    QCoreApplication::sendEvent(&box, &typed);
    QCOMPARE(box.text(), text);

    box.setText(u"x"_s + input);  // set by the program
    QCOMPARE(box.text(), u"x"_s + text);
}

void tst_controls::pictureButton()
{
    QWidget window;
    window.resize(300, 200);
    PictureButton* button = addPictureButton(&window, u"bottone"_s, u"copi"_s, 2, u"Conferma"_s, 150, 300, 1200, 375);
    QVERIFY(button);
    QCOMPARE(button->objectName(), u"copi(2)"_s);
    auto* picture = window.findChild<QWidget*>(u"bottone(2)"_s);
    QVERIFY(picture);
    QCOMPARE(button->parentWidget(), picture);
    QCOMPARE(picture->geometry(), QRect(10, 20, 80, 25));
    QCOMPARE(button->geometry(), QRect(0, 0, 80, 25));

    QVERIFY(qobject_cast<QAbstractButton*>(button));
    QCOMPARE(button->text(), u"Conferma"_s);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(button);
    QVERIFY(access);
    QCOMPARE(access->role(), QAccessible::Button);
    QCOMPARE(access->text(QAccessible::Name), u"Conferma"_s);
    // A caption the window changes later is read as it is shown now.
    button->setText(u"Continua"_s);
    QCOMPARE(access->text(QAccessible::Name), u"Continua"_s);
    QVERIFY(access->actionInterface());
    QVERIFY(access->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);

    // The press action of a screen reader clicks it as well.
    access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(clicked.count(), 2);
}

void tst_controls::notesBoxKeepsLineBreaksOnly_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    QTest::newRow("CR LF") << u"Tel\r\nFax"_s << u"Tel\nFax"_s;
    QTest::newRow("bare CR") << u"Tel\rFax"_s << u"Tel\nFax"_s;
    QTest::newRow("bare LF") << u"Tel\n\nFax"_s << u"Tel\n\nFax"_s;
    QTest::newRow("tab") << u"a\tb"_s << u"a b"_s;
    QTest::newRow("NUL, DEL and C1") << u"a"_s + QChar(0) + u"b\x7F\u0085"_s << u"a b  "_s;
    QTest::newRow("outside the code page") << u"aΩb😀"_s << u"ab"_s;
    QTest::newRow("printable kept") << u"Ÿ€ ~ à"_s << u"Ÿ€ ~ à"_s;
}

void tst_controls::notesBoxKeepsLineBreaksOnly()
{
    QFETCH(QString, input);
    QFETCH(QString, text);
    QWidget window;
    NotesBox box(&window, 1000);
    QString stored = text;
    stored.replace(u"\n"_s, u"\r\n"_s);

    QGuiApplication::clipboard()->setText(input);
    box.paste();
    QCOMPARE(box.toPlainText(), text);
    QCOMPARE(box.storedText(), stored);

    box.clear();
    QInputMethodEvent typed;
    typed.setCommitString(input);
    QCoreApplication::sendEvent(&box, &typed);
    QCOMPARE(box.toPlainText(), text);

    box.clear();
    box.insertPlainText(input);
    QCOMPARE(box.toPlainText(), text);

    box.setStoredText(input);  // set by the program
    QCOMPARE(box.toPlainText(), text);
}

void tst_controls::notesBoxCountsLineBreaksTwice()
{
    QWidget window;
    NotesBox box(&window, 10);
    QGuiApplication::clipboard()->setText(u"12345\r\n67890"_s);
    box.paste();
    QCOMPARE(box.storedText(), u"12345\r\n678"_s);
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClick(&box, Qt::Key_Return);  // no room for a line break
    QTest::keyClicks(&box, u"xy"_s);
    QCOMPARE(box.storedText(), u"12345\r\n67x"_s);
    box.setStoredText(u"a longer stored text"_s);  // the program's text is shown whole
    QCOMPARE(box.toPlainText(), u"a longer stored text"_s);
}

// A list grid wider than its columns' room shows its horizontal scroll bar: the row the bar would cut is
// covered, the whole rows above stay in sight, also when the grid is emptied and filled again; without the
// bar the row that the grid's foot would cut is covered too.
void tst_controls::gridRowsEndAboveTheScrollBar()
{
    QWidget window;
    window.resize(400, 300);
    auto* grid = new QTableWidget(0, 3, &window);
    setupListGrid(grid, 255);
    grid->setGeometry(0, 0, 300, 200);
    for (int c = 0; c < 3; ++c)
        grid->setColumnWidth(c, 150);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto visible = [grid](int row) {
        const QPoint middle(10, grid->rowViewportPosition(row) + grid->rowHeight(row) / 2);
        return grid->childAt(grid->viewport()->mapTo(grid, middle)) == grid->viewport();
    };
    for (int round = 0; round < 2; ++round) {
        grid->setRowCount(0);
        QCoreApplication::processEvents();
        grid->setRowCount(30);
        QCoreApplication::processEvents();
        QVERIFY(grid->horizontalScrollBar()->isVisible());
        const int cut = grid->rowAt(grid->viewport()->height() - 1);
        QVERIFY(cut > 0);
        QVERIFY(grid->rowViewportPosition(cut) + grid->rowHeight(cut) > grid->viewport()->height());
        for (int r = 0; r < cut; ++r)
            QVERIFY2(visible(r), qPrintable(QString::number(r)));
        QVERIFY(!visible(cut));
    }
    // Without the bar the rows end whole at the grid's foot, scrolled or not.
    for (int c = 0; c < 3; ++c)
        grid->setColumnWidth(c, 50);
    QTRY_VERIFY(!grid->horizontalScrollBar()->isVisible());
    grid->resize(300, 200 + grid->rowHeight(0) / 2);  // the foot half way down a row
    QCoreApplication::processEvents();
    for (int value : {0, 1}) {
        grid->verticalScrollBar()->setValue(value);
        QCoreApplication::processEvents();
        const int cut = grid->rowAt(grid->viewport()->height() - 1);
        QVERIFY(grid->rowViewportPosition(cut) + grid->rowHeight(cut) > grid->viewport()->height());
        const QPoint inCut(10, grid->rowViewportPosition(cut) + 1);
        QVERIFY(visible(cut - 1));
        QCOMPARE_NE(grid->childAt(grid->viewport()->mapTo(grid, inCut)), grid->viewport());
    }
}

// A list grid's cell: a stored text's closing blanks move nothing (a centred "SI   " stands where "SI" does),
// and a text wider than its column is cut inside its cell, the cell beside it left blank.
void tst_controls::gridCellsKeepTheirTextInside()
{
    QWidget window;
    window.resize(400, 200);
    auto* grid = new QTableWidget(3, 2, &window);
    setupListGrid(grid, 255);
    grid->setGeometry(0, 0, 300, 150);
    grid->setColumnWidth(0, 60);
    grid->setColumnWidth(1, 120);
    auto put = [grid](int row, const QString& text, Qt::Alignment alignment) {
        auto* item = new QTableWidgetItem(text);
        item->setTextAlignment(alignment);
        grid->setItem(row, 0, item);
    };
    put(0, u"SI          "_s, Qt::AlignCenter);
    put(1, u"SI"_s, Qt::AlignCenter);
    put(2, QString(100, u'W'), Qt::AlignLeft | Qt::AlignVCenter);
    grid->setCurrentIndex({});  // no cell with the focus frame
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto cell = [grid](int row, int column) {
        return grid->viewport()->grab(grid->visualRect(grid->model()->index(row, column))).toImage();
    };
    QCOMPARE(cell(0, 0), cell(1, 0));
    const QImage cut = cell(2, 0), beside = cell(2, 1);
    const QColor blank = grid->palette().color(QPalette::Base);
    bool drawn = false;
    for (int y = 2; y < cut.height() - 2; ++y)
        for (int x = 2; x < cut.width() - 2; ++x)
            drawn = drawn || cut.pixelColor(x, y) != blank;
    QVERIFY(drawn);
    for (int y = 2; y < beside.height() - 2; ++y)
        for (int x = 0; x < beside.width() - 2; ++x)
            QVERIFY2(beside.pixelColor(x, y) == blank, qPrintable(u"%1,%2"_s.arg(x).arg(y)));
}

void tst_controls::captionNamesItsBox()
{
    QWidget window;
    auto* box = new TextBox(&window, 30);
    QLabel* caption = addCaption(&window, u"Cognome"_s, box, 0, 0, 1200, 300);
    QCOMPARE(caption->buddy(), box);
    QCOMPARE(box->accessibleName(), u"Cognome"_s);
    QCOMPARE(caption->textFormat(), Qt::PlainText);

    DataLabel data(u"<b>Rossi</b>"_s, &window);
    QCOMPARE(data.textFormat(), Qt::PlainText);
    QCOMPARE(data.text(), u"<b>Rossi</b>"_s);

    // A screen reader reads a data label by the value it shows now, however it was set, exactly as shown;
    // what the value is can be its description.
    data.setAccessibleDescription(u"Cliente"_s);
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&data);
    QVERIFY(access);
    QCOMPARE(access->role(), QAccessible::StaticText);
    QCOMPARE(access->text(QAccessible::Name), u"<b>Rossi</b>"_s);
    QCOMPARE(access->text(QAccessible::Description), u"Cliente"_s);
    QLabel* label = &data;
    label->setText(u"Rossi & Figli"_s);
    QCOMPARE(access->text(QAccessible::Name), u"Rossi & Figli"_s);
    label->setText(QString());
    QCOMPARE(access->text(QAccessible::Name), QString());
}

QTEST_MAIN(tst_controls)
#include "tst_controls.moc"
