// The card category window, driven through its controls.
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include "StoreFixtures.h"
#include "platform/Controls.h"
#include "platform/WindowRegistry.h"
#include "store/CurrentArchive.h"
#include "store/StoreWindows.h"
#include "store/zefdef.h"
#include "support/TestSupport.h"

using namespace store;

namespace {

// Name relative to the test drive's data directory; drive.write, drive.bytes and drive.data all
// take it in this form.
const QString Cat001 = QStringLiteral("brv001.cat");

// The cast gives null when show returns null or a window of another class, so a caller can check
// the pointer before driving the controls.
zefdef* openWindow() { return qobject_cast<zefdef*>(platform::WindowRegistry::show(QStringLiteral("zefdef"))); }

// j is the position on the screen, 0 to 17, not the number of the name: a box shows name scroll
// value + j, so at scroll value 30 box 2 holds name 32. A missing control gives null.
QLineEdit* box(QWidget* w, int j) { return w->findChild<QLineEdit*>(platform::arrayName(QStringLiteral("sc4"), j)); }
QScrollBar* selpag(QWidget* w) { return w->findChild<QScrollBar*>(QStringLiteral("selpag")); }

// Types text as key presses; characters outside ASCII arrive as the text of their key event.
void type(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        // The char form of keyClick works from ASCII codes. For "Società" the first six letters
        // take this branch and the à takes the other one.
        if (c.unicode() < 128) {
            QTest::keyClick(w, char(c.unicode()));
        } else {
            // With Key_unknown there is no key code to interpret, so the line edit inserts the
            // text carried by the event. The release follows to pair the press as a real key
            // would.
            QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Archives 001 and 002 in the directory, 001 current.
void openArchive001()
{
    // Must run before the window is shown, because the window keeps to the archive that is current
    // when it loads.
    testing::makeDirectory({1, 2}, 3);
    // QVERIFY returns from this helper alone: a failure is recorded, but the calling test goes on
    // with its next line.
    QVERIFY(OpenArchiveList());
}

// A category file whose first lines are `first`, the rest of the 99 empty.
QByteArray catFile(const QList<QByteArray>& first)
{
    // Lines are given without their ends; CR LF is added here, the form in which a confirmed file
    // is expected.
    QByteArray out;
    for (const QByteArray& l : first)
        out += l + "\r\n";
    // 40 lines get 59 empty ones after them. `first` may hold at most 99 lines: beyond that
    // repeated() receives a negative count and adds nothing, so the result would be longer than a
    // category file.
    return out + QByteArray("\r\n").repeated(99 - int(first.size()));
}

// Counts from 1, so name k sits at index k - 1 of the list.
QList<QByteArray> numbered(const char* prefix, int count)
{
    QList<QByteArray> out;
    for (int k = 1; k <= count; ++k)
        out << QByteArray(prefix) + QByteArray::number(k);
    return out;
}

// Puts `end` after the last line too, so the result equals a whole file only when the list already
// has all 99 lines.
QByteArray joined(const QList<QByteArray>& lines, const QByteArray& end)
{
    QByteArray out;
    for (const QByteArray& l : lines)
        out += l + end;
    return out;
}

}  // namespace

// Each test builds a fresh TestDrive, prepares files on it, opens the window through the registry,
// works its boxes and scroll bar, and presses copi 0 to confirm or copi 1 to cancel. Results are
// judged from the bytes on the drive and from the messages recorded by MessageScript. The order
// matters: category files are written before openWindow, since the window reads them as it opens.
class TestCategories : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerWindows(); }

    void confirmWritesExactly99Lines_data()
    {
        // Keeps a missing file apart from an empty one; `before` is an empty array in both rows.
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("no file") << false << QByteArray() << catFile({});
        QTest::newRow("40 lines") << true << joined(numbered("Nome ", 40), "\r\n") << catFile(numbered("Nome ", 40));
        QTest::newRow("new archive: 1000 empty lines") << true << QByteArray("\r\n").repeated(1000) << catFile({});
        // Names 100 to 120 are dropped, and the first 99 keep their places.
        QTest::newRow("120 lines") << true << joined(numbered("N", 120), "\r\n") << joined(numbered("N", 99), "\r\n");
        // A last line without an end still counts as a name, and both lines get CR LF when
        // written.
        QTest::newRow("bare LF, last line unended") << true << QByteArray("Amici\nParenti") << catFile({"Amici", "Parenti"});
        // The CR inside "Ami\rci" splits it in two, while the CR LF after "ci" counts as a single
        // end; otherwise an empty name would appear before "Parenti".
        QTest::newRow("bare CR ends a line") << true << QByteArray("Ami\rci\r\nParenti\r\n")
                                             << catFile({"Ami", "ci", "Parenti"});
        QTest::newRow("empty file") << true << QByteArray() << catFile({});
    }
    void confirmWritesExactly99Lines()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        testing::TestDrive drive;
        openArchive001();
        if (exists)
            drive.write(Cat001, before);
        // QPointer turns null when the window is destroyed, which is how the tests see that it has
        // really gone and not just been hidden.
        QPointer<zefdef> w = openWindow();
        QVERIFY(w);
        testing::clickCopi(w, 0);
        // Waits while events are processed, so a deletion left to the event loop gets its chance
        // to run.
        QTRY_VERIFY(!w);
        QCOMPARE(drive.bytes(Cat001), after);
        QVERIFY(platform::MessageScript::shown().isEmpty());
    }

    void boxesShowTheNamesAtTheScrollPosition()
    {
        testing::TestDrive drive;
        openArchive001();
        drive.write(Cat001, joined(numbered("Cat ", 99), "\r\n"));
        zefdef* w = openWindow();
        QCOMPARE(w->windowTitle(), QStringLiteral("Definizione categorie schede"));
        QCOMPARE(w->findChild<QGroupBox*>()->title(), QStringLiteral("Definizione categorie schede"));
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("xx_versione"))->text(), QStringLiteral("Ver. 13.1.1"));
        QCOMPARE(selpag(w)->minimum(), 1);
        // The highest scroll value puts the last name in the last box: 82 + 17 = 99.
        QCOMPARE(selpag(w)->maximum(), 82);
        QCOMPARE(selpag(w)->singleStep(), 1);
        QCOMPARE(selpag(w)->value(), 1);
        QCOMPARE(w->focusWidget(), box(w, 0));
        // The boxes are spaced in twips, 1440 to the inch, so 300 is the distance from one row to
        // the next.
        QCOMPARE(platform::topTwips(box(w, 1)) - platform::topTwips(box(w, 0)), 300);

        // Both ends of the range and a middle value; at 82 box 17 must read "Cat 99".
        for (int v : {1, 30, 82}) {
            selpag(w)->setValue(v);
            for (int j : {0, 4, 17}) {
                QCOMPARE(box(w, j)->text(), QStringLiteral("Cat %1").arg(v + j));
                // The accessible name has to follow the scrolling as the text does, or it would
                // announce a number belonging to another name.
                QCOMPARE(box(w, j)->accessibleName(), QStringLiteral("Categoria %1").arg(v + j));
            }
        }
    }

    void typedNameIsStoredOnItsLine_data()
    {
        QTest::addColumn<int>("v");
        QTest::addColumn<int>("j");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("line");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("first box") << 1 << 0 << QStringLiteral("Clienti") << 1 << QByteArray("Clienti");
        QTest::newRow("box 5") << 1 << 4 << QStringLiteral("Fornitori") << 5 << QByteArray("Fornitori");
        // The line is v + j: 82 + 17 = 99, the end of the file.
        QTest::newRow("last name") << 82 << 17 << QStringLiteral("Ultima") << 99 << QByteArray("Ultima");
        QTest::newRow("accented") << 30 << 2 << QStringLiteral("Società") << 32 << QByteArray("Societ\xe0");
    }
    void typedNameIsStoredOnItsLine()
    {
        QFETCH(int, v);
        QFETCH(int, j);
        QFETCH(QString, typed);
        QFETCH(int, line);
        QFETCH(QByteArray, stored);
        testing::TestDrive drive;
        openArchive001();
        zefdef* w = openWindow();
        selpag(w)->setValue(v);
        type(box(w, j), typed);
        testing::clickCopi(w, 0);

        QList<QByteArray> lines(line);
        lines[line - 1] = stored;
        QCOMPARE(drive.bytes(Cat001), catFile(lines));
    }

    void typedNamesSurviveScrolling()
    {
        testing::TestDrive drive;
        openArchive001();
        drive.write(Cat001, joined(numbered("Cat ", 99), "\r\n"));
        zefdef* w = openWindow();
        // Setting a line edit's text leaves the cursor at its end, so the keys are appended to the
        // loaded name.
        QTest::keyClicks(box(w, 4), QStringLiteral(" bis"));  // name 5 becomes "Cat 5 bis"
        selpag(w)->setValue(30);
        // Box 4 now stands for name 34. What was typed there must have been kept under name 5
        // before the box was filled again.
        QCOMPARE(box(w, 4)->text(), QStringLiteral("Cat 34"));
        box(w, 0)->clear();
        QTest::keyClicks(box(w, 0), QStringLiteral("Trenta"));  // name 30
        selpag(w)->setValue(1);
        QCOMPARE(box(w, 4)->text(), QStringLiteral("Cat 5 bis"));
        // Shows name 30 through another box, 25 + 5, so an edit has to belong to the name and not
        // to the box it was typed in.
        selpag(w)->setValue(25);
        QCOMPARE(box(w, 5)->text(), QStringLiteral("Trenta"));
        testing::clickCopi(w, 0);

        QList<QByteArray> expected = numbered("Cat ", 99);
        expected[4] = "Cat 5 bis";
        expected[29] = "Trenta";
        QCOMPARE(drive.bytes(Cat001), joined(expected, "\r\n"));
    }

    void lineBreaksStayOutOfTheBoxesAndTheFile()
    {
        testing::TestDrive drive;
        openArchive001();
        zefdef* w = openWindow();
        // insert() takes the text in one go, without key presses. CR and LF each become a blank,
        // hence the two blanks in "Due  righe"; the tab in the next box becomes a blank as well.
        box(w, 0)->insert(QStringLiteral("Due\r\nrighe"));  // as a paste of two lines
        box(w, 1)->insert(QStringLiteral("A\nB\rC\tD"));
        QCOMPARE(box(w, 0)->text(), QStringLiteral("Due  righe"));
        QCOMPARE(box(w, 1)->text(), QStringLiteral("A B C D"));
        testing::clickCopi(w, 0);
        QCOMPARE(drive.bytes(Cat001), catFile({"Due  righe", "A B C D"}));
    }

    void enterMovesDownAndScrollsAtTheLastBox()
    {
        testing::TestDrive drive;
        openArchive001();
        drive.write(Cat001, joined(numbered("Cat ", 99), "\r\n"));
        zefdef* w = openWindow();
        // Stops at box 16, because from box 17 Enter has no box below to go to and behaves
        // differently.
        for (int j = 0; j < 17; ++j) {
            QTest::keyClick(box(w, j), Qt::Key_Return);
            QCOMPARE(w->focusWidget(), box(w, j + 1));
        }
        QCOMPARE(selpag(w)->value(), 1);

        QTest::keyClick(box(w, 17), Qt::Key_Return);
        // At the last box the names move up by one instead of the focus moving down, so box 17
        // goes from name 18 to name 19.
        QCOMPARE(selpag(w)->value(), 2);
        QCOMPARE(w->focusWidget(), box(w, 17));
        QCOMPARE(box(w, 17)->text(), QStringLiteral("Cat 19"));
        QCOMPARE(box(w, 0)->text(), QStringLiteral("Cat 2"));

        selpag(w)->setValue(81);
        // Key_Enter is the key of the numeric pad, distinct from Key_Return in Qt; both have to
        // work.
        QTest::keyClick(box(w, 17), Qt::Key_Enter);
        QCOMPARE(selpag(w)->value(), 82);
        // At the maximum there is nothing left to scroll to, so a further Enter changes neither
        // the position nor the focus.
        QTest::keyClick(box(w, 17), Qt::Key_Return);
        QCOMPARE(selpag(w)->value(), 82);
        QCOMPARE(w->focusWidget(), box(w, 17));
        QCOMPARE(box(w, 17)->text(), QStringLiteral("Cat 99"));
        QCOMPARE(box(w, 0)->text(), QStringLiteral("Cat 82"));

        testing::clickCopi(w, 0);
        QCOMPARE(drive.bytes(Cat001), joined(numbered("Cat ", 99), "\r\n"));  // Enter typed nothing
    }

    void cancelLeavesTheFileByteForByte_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Annulla") << false;
        QTest::newRow("close box") << true;
    }
    void cancelLeavesTheFileByteForByte()
    {
        QFETCH(bool, closeBox);
        testing::TestDrive drive;
        openArchive001();
        const QByteArray before = QByteArray("Amici\nParenti");  // a rewrite would change both ends
        drive.write(Cat001, before);
        QPointer<zefdef> w = openWindow();
        QTest::keyClicks(box(w, 0), QStringLiteral(" cari"));
        // Scrolling between the two edits makes the window put away the first one, which must not
        // reach the file either.
        selpag(w)->setValue(82);
        QTest::keyClicks(box(w, 17), QStringLiteral("Ultima"));
        // close() returns whether the window accepted the request; an edited window must not
        // refuse it.
        if (closeBox)
            QVERIFY(w->close());
        else
            testing::clickCopi(w, 1);
        QTRY_VERIFY(!w);
        QCOMPARE(drive.bytes(Cat001), before);
        // The trailing * and the Hidden filter also catch a temporary or backup file left beside
        // the original under a longer name.
        QCOMPARE(QDir(drive.data(QString())).entryList({QStringLiteral("brv001.cat*")}, QDir::Files | QDir::Hidden),
                 QStringList{Cat001});
    }

    void failedSaveKeepsTheWindowAndItsInput()
    {
        testing::TestDrive drive;
        openArchive001();
        QVERIFY(QDir().mkpath(drive.data(Cat001)));  // a folder in the file's place cannot be replaced
        QPointer<zefdef> w = openWindow();
        QTest::keyClicks(box(w, 0), QStringLiteral("Clienti"));
        selpag(w)->setValue(40);
        QTest::keyClicks(box(w, 3), QStringLiteral("Quarantatre"));
        testing::clickCopi(w, 0);

        // w is tested first because a QPointer to a destroyed window is null and must not be
        // dereferenced.
        QVERIFY(w && w->isVisible());
        QCOMPARE(platform::WindowRegistry::find(QStringLiteral("zefdef")), w.data());
        // The window also keeps its scroll position: box 3 still shows name 40 + 3 = 43.
        QCOMPARE(box(w, 3)->text(), QStringLiteral("Quarantatre"));
        // take() rather than shown(): the messages have to be cleared here, or the check for none
        // after the second save would see this one again.
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QVERIFY(shown[0].text.contains(Cat001));
        // The failed save must leave what stood in the file's place.
        QVERIFY(QFileInfo(drive.data(Cat001)).isDir());

        // Once the way is clear, the same input is saved whole.
        QVERIFY(QDir(drive.data(Cat001)).removeRecursively());
        testing::clickCopi(w, 0);
        QTRY_VERIFY(!w);
        // Name 43 is the last one typed, so 43 entries are enough; catFile adds the remaining 56
        // empty lines.
        QList<QByteArray> expected(43);
        expected[0] = "Clienti";
        expected[42] = "Quarantatre";
        QCOMPARE(drive.bytes(Cat001), catFile(expected));
        QVERIFY(platform::MessageScript::shown().isEmpty());
    }

    void anotherArchiveClosesTheWindowWithoutWriting()
    {
        testing::TestDrive drive;
        openArchive001();
        const QByteArray cat1 = QByteArray("Uno\n");
        const QByteArray cat2 = QByteArray("Due\n");
        drive.write(Cat001, cat1);
        drive.write(QStringLiteral("brv002.cat"), cat2);
        QPointer<zefdef> w = openWindow();
        QTest::keyClicks(box(w, 0), QStringLiteral(" modificato"));

        // Changing the labels does not close the window by itself; it is OpenArchive that does.
        CurrentArchive::instance().SetArchiveLabels(QStringLiteral("002"), QStringLiteral("Archivio 002"), QString());
        OpenArchive();
        QTRY_VERIFY(!w);
        // The registry must have forgotten the old window as well, so that the next openWindow
        // builds a new one and loads archive 002.
        QVERIFY(!platform::WindowRegistry::find(QStringLiteral("zefdef")));
        QCOMPARE(drive.bytes(Cat001), cat1);
        QCOMPARE(drive.bytes(QStringLiteral("brv002.cat")), cat2);
        QVERIFY(platform::MessageScript::shown().isEmpty());

        // Opened again, it shows and writes the new archive's categories.
        w = openWindow();
        QCOMPARE(box(w, 0)->text(), QStringLiteral("Due"));
        testing::clickCopi(w, 0);
        QCOMPARE(drive.bytes(Cat001), cat1);
        // Opening alone left "Due\n" as it was; confirming is what brings the file to 99 lines.
        QCOMPARE(drive.bytes(QStringLiteral("brv002.cat")), catFile({"Due"}));
    }

    void writesTheArchiveCurrentAtLoad()
    {
        // The labels may name another archive before its files are opened: the window stays on its own.
        testing::TestDrive drive;
        openArchive001();
        QPointer<zefdef> w = openWindow();
        QTest::keyClicks(box(w, 0), QStringLiteral("Clienti"));
        CurrentArchive::instance().SetArchiveLabels(QStringLiteral("002"), QStringLiteral("Archivio 002"), QString());
        testing::clickCopi(w, 0);
        // Read straight after the click, without waiting: the file is already written when the
        // click returns, even if the window is destroyed later.
        QCOMPARE(drive.bytes(Cat001), catFile({"Clienti"}));
        QVERIFY(!QFile::exists(drive.data(QStringLiteral("brv002.cat"))));
    }

    void noArchiveCurrentWritesNothing()
    {
        testing::TestDrive drive;
        // No archive has been opened here, yet the window still has to open, accept typing and
        // close on confirm without a message to answer.
        QPointer<zefdef> w = openWindow();
        QTest::keyClicks(box(w, 0), QStringLiteral("Clienti"));
        testing::clickCopi(w, 0);
        QTRY_VERIFY(!w);
        // brv000.cat is the name the pattern of the other files would give for number 0.
        QVERIFY(!QFile::exists(drive.data(QStringLiteral("brv000.cat"))));
    }
};

// The class has Q_OBJECT inside a .cpp file, so the generated .moc must be included below it for
// the test to link.
QTEST_MAIN(TestCategories)
#include "tst_zefdef.moc"
