// The custom form designer, opened from the item layout window and driven through its named controls: the
// elements it stores, the bytes of ".lka", the recording of its page preview and its test print on the
// recording printer.
#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <limits>

#include "../store/StoreFixtures.h"
#include "PrintFormFixtures.h"
#include "platform/AccessKeys.h"
#include "platform/Busy.h"
#include "platform/Dialogs.h"
#include "platform/Form.h"
#include "platform/Numbers.h"
#include "platform/Printer.h"
#include "platform/WindowRegistry.h"
#include "printforms/FormDesign.h"
#include "printforms/PrintFormsWindows.h"
#include "printforms/zeflay.h"
#include "printforms/zeflyy.h"
#include "store/Globals.h"
#include "store/TablePrinting.h"
#include "support/TestSupport.h"

using namespace store;
using platform::Answer;
using platform::PrintedItem;
using platform::arrayName;
using platform::MessageScript::take;
using printforms::LayoutElement;

namespace {

// The form file belongs to one archive and carries its number: archive 001 has "brv001.lka", while
// the test that switches to archive 2 looks for "brv002.lka".
const QString Lka = QStringLiteral("brv001.lka");
// Twips in a millimetre: 1440 twips to the inch over 25.4 mm. Coordinates are stored as whole
// millimetres, so the test print is expected at 20 * Mm for an X1 of 20.
constexpr double Mm = 1440.0 / 25.4;
// The page box of the preview, in window twips.
constexpr double L = 300;
// Inside this box a millimetre is 23 twips wide and 21 high. The sheet corner at 210 x 297 mm
// therefore falls at 300 + 4830 = 5130 and 540 + 6237 = 6777, just inside the box edges 5160 and
// 6780.
constexpr double T = 540;

// One slot of a form file.
struct Slot {
    // 1 is a line, 2 a rectangle, 3 a text, 4 a picture, and 0 a blank slot. The helpers that take
    // a kind use the same values, and the button arrays are indexed by kind - 1.
    int kind = 0;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int colour = 0;
    // The meaning depends on the kind: the font size of a text, but for a rectangle 0 for an
    // outline and 1 for a filled one. The tests also store 2 there, a value that is neither drawn
    // nor printed.
    int size = 0;
    int bold = 0;
    int italic = 0;
    // The wording of a text element, or the file path of a picture; lines and rectangles leave it
    // empty.
    QByteArray text = {};
    QByteArray font = {};
};

// Numbers carry a sign position in front and a blank behind: 3 becomes " 3 " and -1 becomes "-1 ".
// The tests compare saved files byte for byte, so both blanks matter.
QByteArray number(qint64 v) { return (v < 0 ? QByteArray::number(v) : ' ' + QByteArray::number(v)) + ' '; }

// A form file of 5501 lines: the count, then the elements given and blank ones up to 500.
QByteArray formBytes(const QList<Slot>& elements, qint64 count)
{
    // The count is written as given and need not match the list. That allows files whose count is
    // out of range, or whose slots go on after the last counted element.
    QByteArray out = number(count) + "\r\n";
    for (int i = 0; i < 500; ++i) {
        // QList::value gives a default Slot past the end of the list, which is what fills the file
        // up to 500 slots.
        const Slot s = elements.value(i);
        out += s.text + "\r\n" + s.font + "\r\n";
        for (int v : {s.kind, s.x1, s.y1, s.x2, s.y2, s.colour, s.size, s.bold, s.italic})
            out += number(v) + "\r\n";
    }
    return out;
}
QByteArray formBytes(const QList<Slot>& elements) { return formBytes(elements, elements.size()); }

Slot line(int x1, int y1, int x2, int y2, int colour = 0) { return {1, x1, y1, x2, y2, colour}; }
// The filled flag goes into the size field, after a colour fixed at 0, since rectangles have no
// font size and the file reuses that line.
Slot rectangle(int x1, int y1, int x2, int y2, int filled = 0) { return {2, x1, y1, x2, y2, 0, filled}; }
Slot text(int x1, int y1, const QByteArray& t, int size = 10, const QByteArray& font = "Arial")
{
    return {3, x1, y1, 0, 0, 0, size, 0, 0, t, font};
}
Slot picture(int x1, int y1, const QByteArray& path, int x2 = 0, int y2 = 0)
{
    // The path travels in the text field and the font stays empty. X2 and Y2 default to 0, the
    // value of a picture whose size boxes were never entered.
    return {4, x1, y1, x2, y2, 0, 0, 0, 0, path};
}

// Archive 001 current with the card fields given by number.
void openArchive(const QList<int>& fields = {1, 2}) { printformtest::openArchiveWithFields(fields); }

zeflay* layoutWindow() { return platform::WindowRegistry::find<zeflay>(QStringLiteral("zeflay")); }

// Opens the item layout window, then puts the form file in place (none for nothing) and opens the designer
// with "Personalizza il modulo".
zeflyy* openDesigner(const testing::TestDrive& drive, const std::optional<QByteArray>& form)
{
    store::CallMode = 1;
    auto* layout = qobject_cast<zeflay*>(platform::WindowRegistry::show(QStringLiteral("zeflay")));
    if (!layout || !QTest::qWaitForWindowActive(layout))
        return nullptr;
    // The file is put in place before the button is clicked, because the designer reads it on
    // opening. Without a form the file is removed, so that the designer starts from its default
    // form.
    if (form)
        drive.write(Lka, *form);
    else
        QFile::remove(drive.data(Lka));
    // Empties the message record, so that a later take() returns only what was shown from the
    // opening of the designer on.
    take();
    testing::clickButton(layout, QStringLiteral("Command3d6"));
    auto* w = platform::WindowRegistry::find<zeflyy>(QStringLiteral("zeflyy"));
    // The designer must be the active window before keys are sent or focus is compared. A null
    // result tells the caller that it did not open, which is why the tests check the pointer
    // first.
    if (!w || !QTest::qWaitForWindowActive(w))
        return nullptr;
    return w;
}

QLineEdit* box(QWidget* w, int kind, int i)
{
    // The boxes are named by kind and position, such as "coord2(3)". Positions 0 to 3 are X1, Y1,
    // X2 and Y2, except that position 2 of a text (kind 3) holds its wording.
    return w->findChild<QLineEdit*>(arrayName(QStringLiteral("coord%1").arg(kind), i));
}
QGroupBox* frame(QWidget* w, const char* name) { return w->findChild<QGroupBox*>(QLatin1String(name)); }
QLabel* label(QWidget* w, const char* name) { return w->findChild<QLabel*>(QLatin1String(name)); }
// Clicks a button the user can reach now (one in a hidden frame cannot be clicked).
void press(QWidget* w, const QString& name)
{
    auto* b = w->findChild<QAbstractButton*>(name);
    // A failed check returns from this helper only. The test is marked as failed but goes on with
    // its next statement.
    QVERIFY2(b && b->isVisible(), qPrintable(name));
    testing::clickButton(w, name);
}
// Command1(0) to Command1(3) start a new line, rectangle, text or picture.
void newElement(QWidget* w, int kind) { press(w, arrayName(QStringLiteral("Command1"), kind - 1)); }
// The same button array goes on with the arrows, which take the index directly: 4 left, 5 up, 6
// down, 7 right. Each click moves by one millimetre.
void shift(QWidget* w, int index) { press(w, arrayName(QStringLiteral("Command1"), index)); }
// One button with two roles: "Aggiungi" appends the new element, "Aggiorna" writes the boxes back
// to the element picked in the list.
void apply(QWidget* w, int kind) { press(w, arrayName(QStringLiteral("xaggiungi"), kind - 1)); }
// The partner of apply(): "Annulla" drops a new element that was not added yet, "Elimina" deletes
// the picked one without asking.
void second(QWidget* w, int kind) { press(w, arrayName(QStringLiteral("xelimina"), kind - 1)); }
// The commands by index: 0 default form, 1 test print, 2 clear all, 3 "Annulla", 4 "Conferma". The
// control name is spelled with a single m, unlike Command1.
void command(QWidget* w, int index) { press(w, arrayName(QStringLiteral("comand1"), index)); }
// The button must exist, as the pointer is used without a check.
QString caption(QWidget* w, const QString& name) { return platform::plainCaption(w->findChild<QAbstractButton*>(name)->text()); }

void retype(QLineEdit* b, const QString& typed)
{
    // The text is replaced by real key strokes rather than setText, so the box sees input as from
    // a user. The focus stays in the box; what happens on leaving it needs a separate leave().
    b->setFocus();
    b->selectAll();
    QTest::keyClick(b, Qt::Key_Delete);
    QTest::keyClicks(b, typed);
}
// Tab: the box is left for the next control of the window.
void leave(QLineEdit* b) { QTest::keyClick(b, Qt::Key_Tab); }

QListWidget* list(QWidget* w) { return w->findChild<QListWidget*>(QStringLiteral("List1")); }
QStringList listLines(QWidget* w)
{
    QStringList out;
    for (int i = 0; i < list(w)->count(); ++i)
        out << list(w)->item(i)->text();
    return out;
}
// Clicks the line of element n in the list.
void pick(QWidget* w, int n)
{
    // The search goes by the printed number and not by the row, because elements of unknown kind
    // are not listed. With such an element in slot 2, element 3 stands on the second row as "003
    // ...".
    QListWidget* l = list(w);
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->text().startsWith(platform::zeroPadded(n, 3) + QLatin1Char(' '))) {
            // With hundreds of elements the line may be scrolled out of sight. Its rectangle would
            // then lie outside the viewport and the click would miss it.
            l->scrollToItem(l->item(i));
            QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(i)).center());
            return;
        }
    QFAIL("no such element in the list");
}

// Elements are numbered from 1 as in the list, so no offset is taken off; number 500 is the last
// slot of the form.
const LayoutElement& element(zeflyy* w, int n) { return w->form().elements[size_t(n)]; }
QList<int> corners(const LayoutElement& e) { return {e.X1, e.Y1, e.X2, e.Y2}; }

qint64 swatch(QWidget* w, int k)
{
    const QColor c = label(w, qPrintable(QStringLiteral("colore%1").arg(k)))->palette().color(QPalette::Window);
    // Colours are stored as one number with red in the lowest byte: 255 is pure red, and pure blue
    // is 65536 * 255 = 16711680.
    return c.red() + 256 * c.green() + 65536 * c.blue();
}

// The preview's drawing after its page box, as "kind colour": "line 0", "text 255" ...
QStringList drawn(zeflyy* w)
{
    // Indexed by the kind of the drawn item, so the order must follow the enumeration in
    // PrintedItem.
    static const char* const names[] = {"text", "line", "box", "filled", "picture"};
    QStringList out;
    const auto items = w->previewDrawing();
    // The first two items are the fill and the border of the page box. They are there even for an
    // empty form, so the elements start at index 2.
    for (qsizetype i = 2; i < items.size(); ++i)
        out << QStringLiteral("%1 %2").arg(QLatin1String(names[items[i].kind])).arg(items[i].colour);
    return out;
}

bool isIdle(QWidget* w)
{
    // The idle state is the "nulla" frame shown alone. Adding, updating, deleting or dropping an
    // element returns to it, so the tests use this to see that an action was completed.
    return frame(w, "nulla")->isVisible() && !frame(w, "linea")->isVisible() && !frame(w, "rettangolo")->isVisible() &&
           !frame(w, "testo")->isVisible() && !frame(w, "logo")->isVisible();
}

// A bitmap of w x h pixels below the drive; its local path.
QString saveBitmap(const testing::TestDrive& drive, const QString& name, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has undefined pixels until it is filled.
    image.fill(qRgb(0, 0, 255));
    const QString path = drive.root() + QLatin1Char('/') + name;
    image.save(path, "BMP");
    return path;
}

}  // namespace

// Each test builds its own drive, makes an archive current and opens the designer on a form file
// made for the case. It then compares up to three views of the same elements: the list, the table
// from form() and the saved bytes. These can differ, because the list is filled before the preview
// clamps the table.
class TestDesigner : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests. openDesigner() asks the registry for the windows by name, so
    // they have to be registered by then.
    void initTestCase() { printforms::registerWindows(); }

    void opensFromTheItemLayoutWindow()
    {
        testing::TestDrive drive;
        openArchive();
        // The coordinates are all within the sheet, so the preview clamps nothing and the file can
        // come back byte for byte. The middle slot has kind 7, which no frame handles.
        const QByteArray stored = formBytes({line(10, 20, 200, 20), {7, 5, 5, 9, 9}, text(30, 40, "Saluti")});
        zeflyy* w = openDesigner(drive, stored);
        QVERIFY(w);
        QVERIFY(take().isEmpty());
        QVERIFY(layoutWindow());
        QCOMPARE(w->windowTitle(), QStringLiteral("Personalizza griglia modulo di stampa della scheda"));
        QVERIFY(isIdle(w));
        for (const char* name :
             {"List1", "rett", "nulla", "linea", "rettangolo", "testo", "logo", "Command1(0)", "Command1(7)", "coord1(3)",
              "coord2(3)", "coord3(2)", "coord4(3)", "colore1", "colore2", "colore3", "xsfoglia(2)", "pieno", "carattere",
              "sfoglia2", "nomefile", "sfoglia3", "picture2", "xaggiungi(3)", "xelimina(3)", "comand1(0)", "comand1(4)",
              "Image4(4)", "Picture1", "xx_versione"})
            QVERIFY2(w->findChild<QWidget*>(QLatin1String(name)), name);
        QCOMPARE(frame(w, "nulla")->title(), QStringLiteral("Personalizzazione della griglia si stampa"));
        QCOMPARE(caption(w, QStringLiteral("comand1(1)")), QStringLiteral("Prova stampa"));
        // A kind the designer does not know is kept but not listed.
        QCOMPARE(listLines(w), QStringList({"001 Linea (X1= 10; Y1= 20; X2= 200; Y2= 20);",
                                            "003 Testo (X1= 30; Y1= 40); Saluti"}));
        // The unlisted element still counts. Dropping it would shift the ones after it and change
        // the saved file.
        QCOMPARE(w->form().count, 3);

        // "Conferma" writes the form as read; the item layout window stays open.
        command(w, 4);
        // The window goes away only once events are processed, hence the waiting check instead of
        // a plain one.
        QTRY_VERIFY(!platform::WindowRegistry::find(QStringLiteral("zeflyy")));
        QCOMPARE(drive.bytes(Lka), stored);
        QVERIFY(layoutWindow());
    }

    // ---- editing

    void addingUpToFiveHundred_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("added");
        QTest::newRow("the 500th") << 499 << true;
        QTest::newRow("the 501st") << 500 << false;
    }
    // The form holds 500 elements. From 499 the new one lands in slot 500; from 500 "Aggiungi"
    // does nothing: no message, the frame and what was typed in it stay, and the last element is
    // untouched.
    void addingUpToFiveHundred()
    {
        QFETCH(int, before);
        QFETCH(bool, added);
        testing::TestDrive drive;
        openArchive();
        QList<Slot> elements;
        for (int i = 0; i < before; ++i)
            elements << line(10, 10, 20, 20);
        zeflyy* w = openDesigner(drive, formBytes(elements));
        QVERIFY(w);
        newElement(w, 1);
        QVERIFY(frame(w, "linea")->isVisible());
        QCOMPARE(caption(w, QStringLiteral("xaggiungi(0)")), QStringLiteral("Aggiungi"));
        QCOMPARE(caption(w, QStringLiteral("xelimina(0)")), QStringLiteral("Annulla"));
        QCOMPARE(w->focusWidget(), box(w, 1, 0));
        retype(box(w, 1, 0), QStringLiteral("30"));
        retype(box(w, 1, 3), QStringLiteral("40"));
        apply(w, 1);
        if (added) {
            QCOMPARE(w->form().count, 500);
            // Only X1 and Y2 were typed, so Y1 and X2 were taken as 0. The preview raises Y1 to 1
            // but leaves X2 at 0: its lower limit holds for the first corner only. The list below
            // still shows Y1 as 0.
            QCOMPARE(corners(element(w, 500)), QList<int>({30, 1, 0, 40}));  // Y1 raised to 1 by the preview
            QVERIFY(isIdle(w));
            QCOMPARE(listLines(w).last(), QStringLiteral("500 Linea (X1= 30; Y1= 0; X2= 0; Y2= 40);"));
        } else {
            QCOMPARE(w->form().count, 500);
            QCOMPARE(corners(element(w, 500)), QList<int>({10, 10, 20, 20}));
            QVERIFY(frame(w, "linea")->isVisible());
            QCOMPARE(box(w, 1, 0)->text(), QStringLiteral("30"));
            QCOMPARE(list(w)->count(), 500);
        }
        QVERIFY(take().isEmpty());
    }

    void deletingElementTwoOfFour()
    {
        testing::TestDrive drive;
        openArchive();
        // Five slots are filled but the count says 4, so the fifth is not part of the form. It
        // shows whether a deletion moves the whole table or only the counted elements.
        zeflyy* w = openDesigner(drive, formBytes({line(1, 1, 2, 2), rectangle(3, 3, 4, 4), text(5, 5, "Tre"),
                                                   line(6, 6, 7, 7), text(9, 9, "oltre il conteggio")},
                                                  4));
        QVERIFY(w);
        pick(w, 2);
        QVERIFY(frame(w, "rettangolo")->isVisible());
        QCOMPARE(w->currentElement(), 2);
        QCOMPARE(caption(w, QStringLiteral("xaggiungi(1)")), QStringLiteral("Aggiorna"));
        QCOMPARE(caption(w, QStringLiteral("xelimina(1)")), QStringLiteral("Elimina"));
        second(w, 2);
        QVERIFY(isIdle(w));
        QVERIFY(take().isEmpty());  // no question
        QVERIFY(list(w)->selectedItems().isEmpty());
        QCOMPARE(w->form().count, 3);
        QCOMPARE(listLines(w), QStringList({"001 Linea (X1= 1; Y1= 1; X2= 2; Y2= 2);", "002 Testo (X1= 5; Y1= 5); Tre",
                                            "003 Linea (X1= 6; Y1= 6; X2= 7; Y2= 7);"}));
        QCOMPARE(element(w, 4).text, QStringLiteral("oltre il conteggio"));  // the elements above move too
        // When the slots move down by one, the last has no successor and must end up blank.
        QCOMPARE(element(w, 500).kind, 0);

        command(w, 4);
        const QByteArrayList lines = drive.bytes(Lka).split('\n');
        // Splitting at the final line end leaves one empty piece, hence one more than the lines of
        // the file.
        QCOMPARE(lines.size(), printforms::FormFileLines + 1);
        QCOMPARE(lines[0], QByteArray(" 3 \r"));
        QCOMPARE(lines[1 + 11], QByteArray("Tre\r"));
    }

    // Picking an element loads its colour into the frame. A new element must not take over such
    // values but start from fixed ones: black, Arial 9 without bold or italic for a text, and
    // filled for a rectangle.
    void newElementsStartFromTheirDefaults()
    {
        testing::TestDrive drive;
        openArchive();
        zeflyy* w = openDesigner(drive, formBytes({{1, 5, 5, 50, 5, 255}}));
        QVERIFY(w);
        // A red line picked first: its colour is in the swatch.
        pick(w, 1);
        QCOMPARE(swatch(w, 1), qint64(255));
        apply(w, 1);

        newElement(w, 3);
        QCOMPARE(label(w, "carattere")->text(), QStringLiteral("Arial"));
        QCOMPARE(swatch(w, 3), qint64(0));
        retype(box(w, 3, 0), QStringLiteral("20"));
        retype(box(w, 3, 1), QStringLiteral("30"));
        retype(box(w, 3, 2), QStringLiteral("Nuovo"));
        apply(w, 3);
        const LayoutElement& t = element(w, 2);
        QCOMPARE(t.kind, 3);
        QCOMPARE(t.fontName, QStringLiteral("Arial"));
        QCOMPARE(QList<int>({t.sizeOrFilled, t.bold, t.italic, t.colour}), QList<int>({9, 0, 0, 0}));

        newElement(w, 2);
        QVERIFY(w->findChild<QCheckBox*>(QStringLiteral("pieno"))->isChecked());
        QCOMPARE(swatch(w, 2), qint64(0));
        // Nothing was typed here: empty boxes are accepted and the rectangle is added all the
        // same.
        apply(w, 2);
        QCOMPARE(element(w, 3).kind, 2);
        QCOMPARE(element(w, 3).sizeOrFilled, 1);
        QCOMPARE(element(w, 3).colour, 0);

        // "Annulla" of a new element drops it.
        newElement(w, 1);
        second(w, 1);
        QVERIFY(isIdle(w));
        QCOMPARE(w->form().count, 3);
    }

    // The size boxes of a picture correct themselves when left: an empty one becomes 1. If the
    // focus never passes through them they stay empty and are stored as 0.
    void pictureSizes_data()
    {
        QTest::addColumn<bool>("entered");
        QTest::addColumn<int>("stored");
        QTest::newRow("never entered") << false << 0;
        QTest::newRow("entered and left empty") << true << 1;
    }
    void pictureSizes()
    {
        QFETCH(bool, entered);
        QFETCH(int, stored);
        testing::TestDrive drive;
        openArchive();
        zeflyy* w = openDesigner(drive, formBytes({}));
        QVERIFY(w);
        newElement(w, 4);
        retype(box(w, 4, 0), QStringLiteral("10"));
        retype(box(w, 4, 1), QStringLiteral("20"));
        if (entered)
            for (int i : {2, 3}) {
                box(w, 4, i)->setFocus();
                leave(box(w, 4, i));
                QCOMPARE(box(w, 4, i)->text(), QStringLiteral("1"));
            }
        apply(w, 4);
        QCOMPARE(corners(element(w, 1)), QList<int>({10, 20, stored, stored}));
        // No file was chosen, so the line ends after the closing "; " with nothing behind it.
        QCOMPARE(listLines(w), QStringList({"001 Bitmap (X1= 10; Y1= 20); "}));
    }

    void typedNumbers_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");  // once the box is left
        QTest::addColumn<int>("stored");
        // Halves are rounded to the even neighbour: 12.5 gives 12 and the next row's 13.5 gives
        // 14. The box keeps showing what was typed, and the rounding happens on storing.
        QTest::newRow("12.5 in X1") << 0 << "12.5" << "12.5" << 12;
        QTest::newRow("13.5 in X1") << 0 << "13.5" << "13.5" << 14;
        // Leaving a box applies one limit, depending on the box: X1 is raised to 0 but has no
        // upper limit, X2 is lowered to 210 and Y2 to 297 but they have no lower one. So 250 stays
        // in X1, and -7 stays in Y2.
        QTest::newRow("-3 in X1") << 0 << "-3" << "0" << 0;
        QTest::newRow("250 in X2") << 2 << "250" << "210" << 210;
        QTest::newRow("250 in X1") << 0 << "250" << "250" << 250;
        QTest::newRow("300 in Y2") << 3 << "300" << "297" << 297;
        QTest::newRow("-7 in Y2") << 3 << "-7" << "-7" << -7;
        QTest::newRow("no number") << 0 << "a5" << "a5" << 0;
        // Numbers too large for an int are stored as its largest or smallest value instead of
        // wrapping round. The box text is not changed.
        QTest::newRow("past 32 bits") << 0 << "99999999999" << "99999999999" << std::numeric_limits<int>::max();
        QTest::newRow("below 32 bits") << 3 << "-99999999999" << "-99999999999" << std::numeric_limits<int>::min();
    }
    void typedNumbers()
    {
        QFETCH(int, index);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, stored);
        testing::TestDrive drive;
        openArchive();
        zeflyy* w = openDesigner(drive, formBytes({}));
        QVERIFY(w);
        newElement(w, 1);
        for (int i = 0; i < 4; ++i)
            retype(box(w, 1, i), QStringLiteral("5"));
        retype(box(w, 1, index), typed);
        // The limits on the box text are applied when the focus leaves, so the shown text can be
        // compared only after this.
        leave(box(w, 1, index));
        QCOMPARE(box(w, 1, index)->text(), shown);
        apply(w, 1);
        // Listed before the preview raises X1 and Y1 to 1 and lowers X2 and Y2 to the sheet.
        static const QRegularExpression value(QStringLiteral("=\\s?(-?\\d+)"));
        // The captured numbers come in the order X1, Y1, X2, Y2, the same as the box index. The
        // table cannot be used for this comparison, since the preview has already clamped it.
        QStringList listed;
        for (auto m = value.globalMatch(listLines(w).value(0)); m.hasNext();)
            listed << m.next().captured(1);
        QCOMPARE(listed.value(index), QString::number(stored));
        w->grab();  // whatever the values, the preview paints
        QVERIFY(take().isEmpty());
    }

    void arrowsMoveTheWholeForm()
    {
        testing::TestDrive drive;
        openArchive();
        // The line ends on the bottom edge and the rectangle on the right edge, so that moves run
        // into the limits of the sheet. The text has values in X2 and Y2, which a move must leave
        // alone.
        zeflyy* w = openDesigner(drive, formBytes({line(10, 290, 10, 297), picture(20, 30, "C:\\logo.bmp", 40, 50),
                                                   {3, 20, 30, 40, 50, 0, 10, 0, 0, "Testo", "Arial"},
                                                   rectangle(1, 1, 210, 200)}));
        QVERIFY(w);
        shift(w, 6);  // down
        // Y1 moves from 290 to 291, but Y2 would reach 298 and is held at 297. The line is now 6
        // mm long instead of 7, and moving back up does not restore it: it ends at 290 to 296.
        QCOMPARE(corners(element(w, 1)), QList<int>({10, 291, 10, 297}));
        QCOMPARE(corners(element(w, 2)), QList<int>({20, 30, 40, 50}));
        QCOMPARE(corners(element(w, 3)), QList<int>({20, 31, 40, 50}));
        shift(w, 4);  // left
        QCOMPARE(corners(element(w, 2)), QList<int>({20, 30, 40, 50}));  // a picture never moves
        QCOMPARE(corners(element(w, 3)), QList<int>({19, 31, 40, 50}));  // a text only by its position
        QCOMPARE(corners(element(w, 4)), QList<int>({1, 2, 209, 201}));  // X1 0 raised to 1 by the preview
        shift(w, 7);  // right
        shift(w, 7);
        // From 1 and 209, two steps right give 3 and 211, and the latter is cut to 210. Running
        // into an edge therefore narrows a rectangle for good.
        QCOMPARE(corners(element(w, 4)), QList<int>({3, 2, 210, 201}));
        shift(w, 5);  // up
        QCOMPARE(corners(element(w, 1)), QList<int>({11, 290, 11, 296}));
        QCOMPARE(listLines(w).value(0), QStringLiteral("001 Linea (X1= 11; Y1= 290; X2= 11; Y2= 296);"));
    }

    void enterMovesThroughTheBoxes_data()
    {
        QTest::addColumn<int>("kind");
        // Enter passes the focus on box by box up to this index. For a picture that is Y1: its
        // size boxes are not reached by Enter, so they are not turned into 1 in passing.
        QTest::addColumn<int>("last");  // Enter stops here
        QTest::newRow("line") << 1 << 3;
        QTest::newRow("rectangle") << 2 << 3;
        QTest::newRow("text") << 3 << 2;
        QTest::newRow("picture") << 4 << 1;
    }
    void enterMovesThroughTheBoxes()
    {
        QFETCH(int, kind);
        QFETCH(int, last);
        testing::TestDrive drive;
        openArchive();
        zeflyy* w = openDesigner(drive, formBytes({}));
        QVERIFY(w);
        newElement(w, kind);
        for (int i = 0; i < last; ++i) {
            QCOMPARE(w->focusWidget(), box(w, kind, i));
            QTest::keyClick(box(w, kind, i), Qt::Key_Return);
        }
        QCOMPARE(w->focusWidget(), box(w, kind, last));
        QTest::keyClick(box(w, kind, last), Qt::Key_Return);
        QCOMPARE(w->focusWidget(), box(w, kind, last));
        QCOMPARE(box(w, kind, last)->text(), QString());
        if (kind == 4) {
            // Put into a size box by other means, Enter keeps the focus there too.
            box(w, 4, 3)->setFocus();
            QTest::keyClick(box(w, 4, 3), Qt::Key_Return);
            QCOMPARE(w->focusWidget(), box(w, 4, 3));
        }
    }

    // Blanks around a text are stored as typed, but picking the element loads the trimmed text
    // into the box. "Aggiorna" then stores the trimmed form even though nothing was edited.
    void textWithBlanks()
    {
        testing::TestDrive drive;
        openArchive();
        zeflyy* w = openDesigner(drive, formBytes({}));
        QVERIFY(w);
        newElement(w, 3);
        retype(box(w, 3, 2), QStringLiteral("  Spett. ditta  "));
        apply(w, 3);
        QCOMPARE(element(w, 1).text, QStringLiteral("  Spett. ditta  "));
        QCOMPARE(listLines(w), QStringList({"001 Testo (X1= 0; Y1= 0);   Spett. ditta  "}));
        pick(w, 1);
        QCOMPARE(box(w, 3, 2)->text(), QStringLiteral("Spett. ditta"));
        apply(w, 3);
        QCOMPARE(element(w, 1).text, QStringLiteral("Spett. ditta"));
    }

    void fontChoice_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<int>("stored");
        // Font sizes are stored whole and rounded half to even like the coordinates: 10.5 becomes
        // 10, while 11.5 becomes 12.
        QTest::newRow("10.5") << 10.5 << 10;
        QTest::newRow("11.5") << 11.5 << 12;
    }
    void fontChoice()
    {
        QFETCH(double, size);
        QFETCH(int, stored);
        testing::TestDrive drive;
        openArchive();
        zeflyy* w = openDesigner(drive, formBytes({}));
        QVERIFY(w);
        newElement(w, 3);
        platform::FontChoice chosen;
        // The blanks around the name are deliberate: the label and the stored name must both come
        // out trimmed.
        chosen.name = QStringLiteral(" Courier New ");
        chosen.size = size;
        chosen.bold = true;
        platform::DialogScript::answerFont(chosen);
        press(w, QStringLiteral("sfoglia2"));
        QCOMPARE(label(w, "carattere")->text(), QStringLiteral("Courier New"));
        // Cancelled the next time, the dialog changes nothing.
        platform::DialogScript::answerFont(std::nullopt);
        press(w, QStringLiteral("sfoglia2"));
        // Both openings are recorded, the cancelled one included, so the unchanged font is not due
        // to a dialog that never appeared.
        QCOMPARE(platform::DialogScript::take(), QStringList({"font", "font"}));
        QCOMPARE(platform::DialogScript::takeTitles(),
                 QStringList({"Seleziona il tipo di carattere", "Seleziona il tipo di carattere"}));
        apply(w, 3);
        const LayoutElement& e = element(w, 1);
        QCOMPARE(e.fontName, QStringLiteral("Courier New"));
        QCOMPARE(QList<int>({e.sizeOrFilled, e.bold, e.italic}), QList<int>({stored, 1, 0}));
    }

    // A picture path or font name with characters the form cannot hold is refused with a message
    // that names it, and the previous choice stays in the frame. "Aggiorna" afterwards stores the
    // old value.
    void choicesTheFormCannotHoldAreRefused()
    {
        testing::TestDrive drive;
        openArchive();
        zeflyy* w = openDesigner(drive, formBytes({picture(10, 10, "C:\\logo.bmp"), text(10, 20, "T", 9, "Arial")}));
        QVERIFY(w);
        pick(w, 1);
        platform::DialogScript::answerFileOpen(QStringLiteral("/tmp/логотип.bmp"));
        press(w, QStringLiteral("sfoglia3"));
        auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QVERIFY(shown[0].text.contains(QStringLiteral("логотип")));
        QCOMPARE(label(w, "nomefile")->text(), QStringLiteral("C:\\logo.bmp"));
        // Names without "BMP", and the cancelled "*.bmp", are passed over without a word.
        platform::DialogScript::answerFileOpen(QStringLiteral("/tmp/logo.jpg"));
        press(w, QStringLiteral("sfoglia3"));
        platform::DialogScript::answerFileOpen(QStringLiteral("*.bmp"));
        press(w, QStringLiteral("sfoglia3"));
        QVERIFY(take().isEmpty());
        QCOMPARE(label(w, "nomefile")->text(), QStringLiteral("C:\\logo.bmp"));
        apply(w, 4);
        QCOMPARE(element(w, 1).text, QStringLiteral("C:\\logo.bmp"));

        pick(w, 2);
        platform::FontChoice chosen;
        chosen.name = QStringLiteral("宋体");
        chosen.size = 20;
        platform::DialogScript::answerFont(chosen);
        press(w, QStringLiteral("sfoglia2"));
        shown = take();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.contains(QStringLiteral("宋体")));
        QCOMPARE(label(w, "carattere")->text(), QStringLiteral("Arial"));
        apply(w, 3);
        QCOMPARE(element(w, 2).fontName, QStringLiteral("Arial"));
        // The size of 20 would have been valid by itself, but the font choice is refused as a
        // whole, so the old size stays with the old name.
        QCOMPARE(element(w, 2).sizeOrFilled, 9);
    }

    void colourDialog()
    {
        testing::TestDrive drive;
        openArchive();
        zeflyy* w = openDesigner(drive, formBytes({line(10, 10, 20, 20, 255)}));
        QVERIFY(w);
        pick(w, 1);
        platform::DialogScript::answerColour(std::nullopt);
        press(w, QStringLiteral("xsfoglia(0)"));
        QCOMPARE(swatch(w, 1), qint64(255));
        apply(w, 1);
        QCOMPARE(element(w, 1).colour, 255);
        pick(w, 1);
        platform::DialogScript::answerColour(QColor(0, 0, 255));
        press(w, QStringLiteral("xsfoglia(0)"));
        apply(w, 1);
        // Blue is the highest of the three bytes, 65536 * 255. Had red and blue been swapped, the
        // result would be 255, the colour the line had before.
        QCOMPARE(element(w, 1).colour, 16711680);
    }

    void updateOrDeleteOfAnElementThatIsGone_data()
    {
        QTest::addColumn<int>("button");  // 0 "Aggiorna", 1 "Elimina"
        QTest::addColumn<int>("commandIndex");  // 0 "Modulo default", 2 "Azzera tutto"
        QTest::newRow("Aggiorna after Azzera tutto") << 0 << 2;
        QTest::newRow("Elimina after Azzera tutto") << 1 << 2;
        QTest::newRow("Aggiorna after Modulo default") << 0 << 0;
        QTest::newRow("Elimina after Modulo default") << 1 << 0;
    }
    // Element 5 is open for editing when the form shrinks below it. The buttons of the frame must
    // then just close it: writing or deleting slot 5 would change a form that no longer has it.
    void updateOrDeleteOfAnElementThatIsGone()
    {
        QFETCH(int, button);
        QFETCH(int, commandIndex);
        testing::TestDrive drive;
        // An archive without fields gives the smallest default form, the frame and the vertical
        // line. Its 2 elements are fewer than the 5 loaded, so element 5 is gone in that case too.
        openArchive({});
        QList<Slot> elements;
        for (int i = 0; i < 5; ++i)
            elements << line(10 + i, 10, 20, 20);
        zeflyy* w = openDesigner(drive, formBytes(elements));
        QVERIFY(w);
        pick(w, 5);
        platform::MessageScript::answer(Answer::Yes);
        command(w, commandIndex);
        QVERIFY(frame(w, "linea")->isVisible());  // the frame stays open in its mode
        const int count = w->form().count;
        QCOMPARE(count, commandIndex == 0 ? 2 : 0);
        button == 0 ? apply(w, 1) : second(w, 1);
        QVERIFY(isIdle(w));
        QCOMPARE(w->form().count, count);
        QCOMPARE(element(w, 5).kind, 0);
    }

    void annulla_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("No") << Answer::No;
        QTest::newRow("Yes") << Answer::Yes;
    }
    void annulla()
    {
        QFETCH(Answer, answer);
        testing::TestDrive drive;
        openArchive();
        const QByteArray stored = formBytes({line(10, 10, 20, 20)});
        // A QPointer becomes null when the window is destroyed, so it can be tested after the
        // closing, when a plain pointer would dangle.
        QPointer<zeflyy> w = openDesigner(drive, stored);
        QVERIFY(w);
        platform::MessageScript::answer(answer);
        // The question comes even without a change, since "Annulla" does not look whether there is
        // something to lose.
        command(w, 3);  // right after opening, nothing changed
        auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Uscire senza salvare le modifiche"));
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QCOMPARE(shown[0].icon, platform::Icon::Question);
        QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
        if (answer == Answer::Yes) {
            QTRY_VERIFY(!w);
            QCOMPARE(drive.bytes(Lka), stored);
            return;
        }
        QVERIFY(w && w->isVisible());
        shift(w, 7);
        platform::MessageScript::answer(Answer::No);
        command(w, 3);
        QVERIFY(w && w->isVisible());
        QCOMPARE(element(w, 1).X1, 11);  // the change is kept
    }

    // Going back to the item layout window closes the designer and discards the changes: the arrow
    // move made before does not reach the file.
    void activatingTheItemLayoutWindowClosesTheDesigner()
    {
        testing::TestDrive drive;
        openArchive();
        const QByteArray stored = formBytes({line(10, 10, 20, 20)});
        QPointer<zeflyy> w = openDesigner(drive, stored);
        QVERIFY(w);
        shift(w, 7);
        layoutWindow()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(layoutWindow()));
        QTRY_VERIFY(!w);
        QCOMPARE(drive.bytes(Lka), stored);
        QVERIFY(layoutWindow());
    }

    void anotherArchiveClosesTheDesigner()
    {
        testing::TestDrive drive;
        openArchive();
        const QByteArray stored = formBytes({line(10, 10, 20, 20)});
        QPointer<zeflyy> w = openDesigner(drive, stored);
        QVERIFY(w);
        shift(w, 7);
        // When another archive becomes current, the designer closes without a question. The
        // unsaved move must not be written to the file of the old archive, nor to that of the new
        // one.
        testing::makeCurrent(2);
        QTRY_VERIFY(!w);
        QVERIFY(take().isEmpty());
        QCOMPARE(drive.bytes(Lka), stored);
        QVERIFY(!QFile::exists(drive.data(QStringLiteral("brv002.lka"))));
    }

    // ---- the form file

    void unreadableFilesOpenOnTheDefaultForm_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("exists");
        QList<Slot> many;
        for (int i = 0; i < 120; ++i)
            many << line(10, 10, 20, 20 + i);
        const QByteArray full = formBytes(many);
        QTest::newRow("missing") << QByteArray() << false;
        // The count line and 100 slots of 11 lines remain, 1101 lines in all, while the count
        // still says 120.
        QTest::newRow("cut after slot 100") << full.split('\n').mid(0, 1 + 1100).join('\n') + '\n' << true;
        QTest::newRow("count 600") << formBytes(many, 600) << true;
        QTest::newRow("count -1") << formBytes(many, -1) << true;
        // Only the count line is taken off, so the file is one line short and starts with the text
        // of the first slot.
        QTest::newRow("5500 lines") << full.mid(full.indexOf('\n') + 1) << true;
        // The same bytes as for the missing file; the second column alone decides whether an empty
        // file is written or none at all.
        QTest::newRow("empty") << QByteArray() << true;
    }
    void unreadableFilesOpenOnTheDefaultForm()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, exists);
        testing::TestDrive drive;
        openArchive({1, 2});
        zeflyy* w = openDesigner(drive, exists ? std::optional(bytes) : std::nullopt);
        QVERIFY(w);
        QVERIFY(take().isEmpty());  // no question
        QCOMPARE(store::SilentFlag, 0);
        // One text for each of the two fields, then the frame and the vertical line: 2 + 2 = 4.
        // The frame follows the texts, hence element 3 is the rectangle.
        QCOMPARE(w->form().count, 4);
        QCOMPARE(element(w, 3).kind, 2);
        // Opening on the default form leaves the disk alone: a missing file is not created and a
        // damaged one keeps its bytes. Only "Conferma" below replaces it with a complete file.
        QCOMPARE(QFile::exists(drive.data(Lka)), exists);
        if (exists)
            QCOMPARE(drive.bytes(Lka), bytes);

        command(w, 4);
        QTRY_VERIFY(!platform::WindowRegistry::find(QStringLiteral("zeflyy")));
        const QByteArrayList lines = drive.bytes(Lka).split('\n');
        QCOMPARE(lines.size(), printforms::FormFileLines + 1);
        QCOMPARE(lines[0], QByteArray(" 4 \r"));
        QCOMPARE(lines.last(), QByteArray());
        QCOMPARE(lines[1 + 11 * 2 + 2], QByteArray(" 2 \r"));  // slot 3: the frame
    }

    void defaultFormOfFieldLabels()
    {
        testing::TestDrive drive;
        openArchive({1, 2, 5});
        zeflyy* w = openDesigner(drive, formBytes({picture(10, 10, "C:\\logo.bmp")}));
        QVERIFY(w);
        QCOMPARE(w->form().count, 1);

        platform::MessageScript::answer(Answer::No);
        command(w, 0);
        auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Confermi l'impostazione del modulo di default della stampa della scheda?"));
        QCOMPARE(shown[0].title, QStringLiteral("Modulo di default"));
        QCOMPARE(shown[0].icon, platform::Icon::Question);
        QCOMPARE(w->form().count, 1);

        // The grid's current row is not moved by the reading.
        zeflay* layout = layoutWindow();
        auto* grid = layout->findChild<QTableWidget*>(QStringLiteral("elenco"));
        // The default form takes its labels from the fields of the archive. The current row is set
        // away from the start, so that a reading which moved it would show.
        grid->setCurrentCell(5, 0);
        platform::MessageScript::answer(Answer::Yes);
        command(w, 0);
        QCOMPARE(take().size(), 1);
        QCOMPARE(grid->currentRow(), 5);
        QCOMPARE(w->form().count, 5);
        // Labels are padded with blanks to 40 characters, and the padding is stored as part of the
        // text.
        const QString label1 = QStringLiteral("Campo 1").leftJustified(40);
        // The texts stand 5 mm apart from Y 15 on. With three fields the last is at 25, and the
        // frame and the vertical line at X 65 run from 10 to 35, which is 10 mm below the last
        // text.
        QCOMPARE(listLines(w),
                 QStringList({"001 Testo (X1= 10; Y1= 15); " + label1,
                              "002 Testo (X1= 10; Y1= 20); " + QStringLiteral("Campo 2").leftJustified(40),
                              "003 Testo (X1= 10; Y1= 25); " + QStringLiteral("Campo 5").leftJustified(40),
                              "004 Rettangolo (X1= 5; Y1= 10; X2= 195; Y2= 35);",
                              "005 Linea (X1= 65; Y1= 10; X2= 65; Y2= 35);"}));
        const LayoutElement& t = element(w, 1);
        QCOMPARE(t.text, label1);
        QCOMPARE(t.fontName, QStringLiteral("Arial"));
        QCOMPARE(QList<int>({t.X2, t.Y2, t.colour, t.sizeOrFilled, t.bold, t.italic}), QList<int>({0, 0, 0, 10, 0, 0}));
        QCOMPARE(element(w, 4).sizeOrFilled, 0);
        QCOMPARE(element(w, 6).kind, 0);
    }

    void clearAllThenAnnullaLeavesTheFile()
    {
        testing::TestDrive drive;
        openArchive();
        const QByteArray stored = formBytes({line(10, 10, 20, 20), text(10, 30, "Due")});
        QPointer<zeflyy> w = openDesigner(drive, stored);
        QVERIFY(w);
        platform::MessageScript::answer(Answer::No);
        command(w, 2);
        QCOMPARE(w->form().count, 2);
        platform::MessageScript::answer(Answer::Yes);
        command(w, 2);
        const auto shown = take();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].text, QStringLiteral("Confermi l'azzeramento di tutto il modulo?"));
        QCOMPARE(shown[1].title, QStringLiteral("Azzera tutto"));
        QCOMPARE(w->form().count, 0);
        // Clearing empties the slots themselves, not just the count, so no old text is left behind
        // the end of the form.
        QCOMPARE(element(w, 2).text, QString());
        QVERIFY(listLines(w).isEmpty());
        QCOMPARE(w->previewDrawing().size(), 2);  // the page box alone

        platform::MessageScript::answer(Answer::Yes);
        command(w, 3);
        QTRY_VERIFY(!w);
        QCOMPARE(drive.bytes(Lka), stored);
    }

    void aFailedSaveKeepsTheDesignerOpen()
    {
        testing::TestDrive drive;
        openArchive({1});
        QPointer<zeflyy> w = openDesigner(drive, std::nullopt);
        QVERIFY(w);
        // A directory with the name of the form file makes the writing fail. The removal further
        // down frees the name, and the same window can then save.
        QVERIFY(QDir().mkpath(drive.data(Lka)));  // the form cannot be written
        shift(w, 7);
        command(w, 4);
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.contains(QStringLiteral("brv001.lka")));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QVERIFY(w && w->isVisible());
        QCOMPARE(element(w, 1).X1, 11);

        QVERIFY(QDir().rmdir(drive.data(Lka)));
        command(w, 4);
        QTRY_VERIFY(!w);
        QCOMPARE(drive.bytes(Lka).split('\n').value(4), QByteArray(" 11 \r"));
    }

    // ---- the preview

    void previewClampsWhereItDraws()
    {
        testing::TestDrive drive;
        openArchive();
        zeflyy* w = openDesigner(drive, formBytes({line(0, 0, 250, 400)}));
        QVERIFY(w);
        // Listed as read, drawn and kept clamped.
        QCOMPARE(listLines(w), QStringList({"001 Linea (X1= 0; Y1= 0; X2= 250; Y2= 400);"}));
        QCOMPARE(corners(element(w, 1)), QList<int>({1, 1, 210, 297}));
        const auto items = w->previewDrawing();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0].kind, PrintedItem::FilledBox);
        // The page box in window twips: 4860 wide and 6240 high.
        QCOMPARE(QList<double>({items[0].x1, items[0].y1, items[0].x2, items[0].y2}),
                 QList<double>({300, 540, 5160, 6780}));
        // The paper colour: red 235, green 247 and blue 254 give 235 + 256 * 247 + 65536 * 254 =
        // 16709611.
        QCOMPARE(items[0].colour, qint64(16709611));
        QCOMPARE(items[1].kind, PrintedItem::Box);
        QCOMPARE(items[1].colour, qint64(128));
        // The clamped corners 1, 1 and 210, 297 become 323, 561 and 5130, 6777. Drawing the values
        // as read would run past the page box.
        QCOMPARE(QList<double>({items[2].x1, items[2].y1, items[2].x2, items[2].y2}),
                 QList<double>({L + 23, T + 21, L + 23 * 210, T + 21 * 297}));
        QCOMPARE(store::PageRight, 5160);
        // Painting again draws the same and clamps nothing.
        w->grab();
        QCOMPARE(w->previewDrawing().size(), 3);
        // Listed again after the next change.
        pick(w, 1);
        // Picking loaded the clamped values into the boxes, so this update changes nothing in the
        // table, but it refills the list, which now agrees with it.
        apply(w, 1);
        QCOMPARE(listLines(w), QStringList({"001 Linea (X1= 1; Y1= 1; X2= 210; Y2= 297);"}));
    }

    void previewTextSizes()
    {
        testing::TestDrive drive;
        openArchive();
        QList<Slot> elements;
        // Blue, bold and italic are set on purpose: the preview drops all three and draws the text
        // black and plain.
        for (int size : {0, 1, 9, 12, 14, 15})
            elements << Slot{3, 20, 30, 0, 0, 16711680, size, 1, 1, "Testo", "Times New Roman"};
        zeflyy* w = openDesigner(drive, formBytes(elements));
        QVERIFY(w);
        QStringList shown;
        for (const PrintedItem& i : w->previewDrawing())
            if (i.kind == PrintedItem::Text) {
                shown << QStringLiteral("%1 %2").arg(i.font.name).arg(i.font.size);
                QCOMPARE(i.colour, qint64(0));
                QVERIFY(!i.font.bold && !i.font.italic);
                QCOMPARE(i.x1, L + 23 * 20);
                QCOMPARE(i.y1, T + 21 * 30);
            }
        // The preview sizes are small: 9, 12 and 15 shrink to a third, 14 also gives 5, and 0 and
        // 1 are raised to 2. Up to 4 the text is drawn in Liberation Sans, and at 5 it has its own
        // font.
        QCOMPARE(shown, QStringList({"Liberation Sans 2", "Liberation Sans 2", "Liberation Sans 3", "Liberation Sans 4",
                                     "Times New Roman 5", "Times New Roman 5"}));
    }

    void markedElementInRed()
    {
        testing::TestDrive drive;
        openArchive();
        zeflyy* w = openDesigner(drive, formBytes({line(10, 10, 20, 20), text(10, 20, "A"), rectangle(30, 50, 60, 100),
                                                   rectangle(70, 50, 80, 60, 1), picture(10, 10, "C:\\logo.bmp"),
                                                   rectangle(90, 50, 100, 60, 2)}));
        QVERIFY(w);
        // Pictures and a rectangle of value 2 are not drawn, but listed.
        QCOMPARE(drawn(w), QStringList({"filled 12632256", "line 0", "text 0", "box 0"}));
        QCOMPARE(listLines(w).size(), 6);

        pick(w, 3);
        QCOMPARE(drawn(w), QStringList({"filled 12632256", "line 0", "text 0", "box 255"}));
        // What the window paints is that drawing: the top edge of the rectangle red, the paper around it.
        const QImage shot = w->grab().toImage();
        // The middle of the rectangle's top edge, X 45 and Y 50 in millimetres, turned into window
        // twips and then into pixels at 15 twips each: 1335 / 15 = 89 across and 1590 / 15 = 106
        // down.
        const int x = (300 + 23 * 45) / 15;
        const int y = (540 + 21 * 50) / 15;
        bool red = false;
        // One pixel above and below is accepted, as rounding may shift the painted edge.
        for (int dy = -1; dy <= 1; ++dy)
            red = red || shot.pixelColor(x, y + dy) == QColor(255, 0, 0);
        QVERIFY(red);
        QCOMPARE(shot.pixelColor(x, y + 10), QColor(235, 247, 254));

        pick(w, 4);
        // The mark belongs to one element at a time: the filled rectangle turns red and the
        // outline marked before is black again.
        QCOMPARE(drawn(w), QStringList({"filled 255", "line 0", "text 0", "box 0"}));
        // Picking a picture leaves the preview as it was.
        pick(w, 5);
        QCOMPARE(drawn(w), QStringList({"filled 255", "line 0", "text 0", "box 0"}));
        // The next change draws it black again.
        apply(w, 4);
        QCOMPARE(drawn(w), QStringList({"filled 12632256", "line 0", "text 0", "box 0"}));
    }

    void logoFitting_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QList<double>>("placed");  // left, top, width, height in twips of the frame
        QTest::addColumn<bool>("stretched");
        // The frame takes at most 1515 x 1455 twips. Here the width decides, 1515 / 3030 = 0.5,
        // and both sides are halved. The next picture fits as it is and is not enlarged, and in
        // the last one the height decides. The horizontal centre is 5497.5 in all three.
        QTest::newRow("3030 x 1455") << 3030.0 << 1455.0 << QList<double>({4740, 603.5, 1515, 727.5}) << true;
        QTest::newRow("1000 x 1000") << 1000.0 << 1000.0 << QList<double>({4997.5, 467.5, 1000, 1000}) << false;
        QTest::newRow("300 x 2910") << 300.0 << 2910.0 << QList<double>({5422.5, 240, 150, 1455}) << true;
    }
    void logoFitting()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QList<double>, placed);
        QFETCH(bool, stretched);
        const auto at = printforms::FitLogo(width, height);
        QCOMPARE(QList<double>({at.left, at.top, at.width, at.height}), placed);
        QCOMPARE(at.stretched, stretched);
    }

    void logoShownWhenPicked()
    {
        testing::TestDrive drive;
        openArchive();
        // At 15 twips a pixel, 202 x 97 pixels match the first row of logoFitting, so the
        // placement worked out there can be checked on the real label.
        const QString path = saveBitmap(drive, QStringLiteral("logo.bmp"), 202, 97);  // 3030 x 1455 twips
        zeflyy* w = openDesigner(drive, formBytes({picture(10, 10, path.toUtf8())}));
        QVERIFY(w);
        auto* shown = w->findChild<QLabel*>(QStringLiteral("picture2"));
        pick(w, 1);
        QVERIFY(frame(w, "logo")->isVisible());
        QCOMPARE(label(w, "nomefile")->text(), path);
        QVERIFY(shown->isVisible());
        QVERIFY(shown->hasScaledContents());
        QCOMPARE(w->logoPlacement().top, 603.5);
        // The placement in pixels: 4740 / 15 = 316, 603.5 / 15 is about 40, 1515 / 15 = 101, and
        // 727.5 / 15 = 48.5 is rounded up to 49.
        QCOMPARE(shown->geometry(), QRect(316, 40, 101, 49));

        // A new picture starts with none.
        apply(w, 4);
        newElement(w, 4);
        QVERIFY(shown->isHidden());
        QCOMPARE(label(w, "nomefile")->text(), QString());
        // A file chosen shows at once.
        const QString small = saveBitmap(drive, QStringLiteral("piccolo.BMP"), 20, 10);
        // The leading blank must be trimmed from the chosen path, and the extension in capitals
        // counts as a bitmap too.
        platform::DialogScript::answerFileOpen(QStringLiteral(" ") + small);
        press(w, QStringLiteral("sfoglia3"));
        QCOMPARE(label(w, "nomefile")->text(), small);
        QVERIFY(shown->isVisible());
        QVERIFY(!shown->hasScaledContents());
        QCOMPARE(shown->size(), QSize(20, 10));
    }

    // ---- the test print

    void testPrint()
    {
        testing::TestDrive drive;
        openArchive();
        zeflyy* w = openDesigner(drive, formBytes({{3, 20, 30, 0, 0, 16711680, 12, 1, 0, "Blu", "Courier New"},
                                                   line(0, 0, 250, 400), rectangle(5, 5, 50, 50, 2)}));
        QVERIFY(w);
        // The printer is left in landscape first, so that the portrait recorded in the job can
        // only come from the test print itself.
        platform::setPrinterOrientation(platform::Orientation::Landscape);
        pick(w, 2);

        platform::MessageScript::answer(Answer::No);
        command(w, 1);
        auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Iniziare la stampa?"));
        QCOMPARE(shown[0].title, QStringLiteral("Prova stampa"));
        QVERIFY(platform::PrintRecording::jobs().isEmpty());
        // Declining leaves the preview alone, the red mark of the picked line included. The text
        // shows 0 because the preview draws texts black, whatever their colour.
        QCOMPARE(drawn(w), QStringList({"text 0", "line 255"}));

        platform::MessageScript::answer(Answer::Yes);
        command(w, 1);
        const auto jobs = platform::PrintRecording::jobs();
        QCOMPARE(jobs.size(), 1);
        const platform::PrintedJob& job = jobs[0];
        QCOMPARE(job.orientation, platform::Orientation::Portrait);
        QCOMPARE(job.pages, 1);
        QVERIFY(job.ended);
        QCOMPARE(job.items.size(), 2);  // the rectangle of value 2 prints nothing
        const PrintedItem& t = job.items[0];
        QCOMPARE(t.kind, PrintedItem::Text);
        QCOMPARE(t.text, QStringLiteral("Blu"));
        // Unlike the preview, the print uses the element's own colour, font and size.
        QCOMPARE(t.colour, qint64(16711680));
        QVERIFY(t.font.bold);
        QVERIFY(!t.font.italic);
        QCOMPARE(t.font.name, QStringLiteral("Courier New"));
        QCOMPARE(t.font.size, 12.0);
        QCOMPARE(t.x1, 20 * Mm);
        QCOMPARE(t.y1, 30 * Mm);
        const PrintedItem& l = job.items[1];
        QCOMPARE(l.kind, PrintedItem::Line);
        // The printed line is clamped to the sheet like the one in the preview: 1 mm instead of 0,
        // and 210 x 297 instead of 250 x 400.
        QCOMPARE(QList<double>({l.x1, l.y1, l.x2, l.y2}), QList<double>({Mm, Mm, 210 * Mm, 297 * Mm}));
        // Nothing marked afterwards; the clamped values are in the table and saved.
        QCOMPARE(drawn(w), QStringList({"text 0", "line 0"}));
        QCOMPARE(corners(element(w, 2)), QList<int>({1, 1, 210, 297}));
        command(w, 4);
        const QByteArrayList lines = drive.bytes(Lka).split('\n');
        // Four lines from the X1 of the second element: one count line, 11 lines for the first
        // slot, then text, font and kind.
        QCOMPARE(lines.mid(1 + 11 + 3, 4), QByteArrayList({" 1 \r", " 1 \r", " 210 \r", " 297 \r"}));
    }

    void noInputDuringTheTestPrint()
    {
        testing::TestDrive drive;
        openArchive();
        const QString path = saveBitmap(drive, QStringLiteral("logo.bmp"), 4, 4);
        const QByteArray stored = formBytes({picture(10, 10, path.toUtf8()), line(10, 10, 20, 20)});
        QPointer<zeflyy> w = openDesigner(drive, stored);
        QVERIFY(w);
        shift(w, 7);  // a change that "Conferma" would save
        bool busy = false;
        bool pictureShown = false;
        // The timer is set before the print starts and fires when events are next processed, which
        // happens while command(w, 1) is still running. The captured locals are therefore alive
        // when the function runs.
        QTimer::singleShot(0, w, [&] {
            busy = platform::Busy::active();
            pictureShown = w->findChild<QWidget*>(QStringLiteral("Picture1"))->isVisible();
            // This answer is ready in case "Annulla" gets through: the question would then be
            // accepted and the window would close, which the checks below would notice.
            platform::MessageScript::answer(Answer::Yes);
            command(w, 3);  // "Annulla" and "Conferma" do not reach the window
            command(w, 4);
        });
        platform::MessageScript::answer(Answer::Yes);
        command(w, 1);
        QVERIFY(busy);
        QVERIFY(pictureShown);
        QVERIFY(w && w->isVisible());
        // A second message would mean that "Annulla" had asked its question during the print.
        QCOMPARE(take().size(), 1);  // the question to start
        const auto jobs = platform::PrintRecording::jobs();
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs[0].items.value(0).kind, PrintedItem::Picture);
        // The arrow move is still unsaved, so unchanged bytes show that the click on "Conferma"
        // had no effect.
        QCOMPARE(drive.bytes(Lka), stored);
    }
};

// Supplies main() with an application object for the widgets. The moc output is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestDesigner)
#include "tst_zeflyy.moc"
