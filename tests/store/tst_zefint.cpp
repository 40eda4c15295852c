// The user's heading window, driven through its boxes.
#include <QDir>
#include <QPointer>
#include <QTest>

#include "platform/Controls.h"
#include "platform/WindowRegistry.h"
#include "store/StoreWindows.h"
#include "store/zefint.h"
#include "support/TestSupport.h"

namespace {

zefint* openWindow() { return qobject_cast<zefint*>(platform::WindowRegistry::show(QStringLiteral("zefint"))); }

// Index i runs from 0 to 15 and stands for line i + 1 of the file.
QLineEdit* box(QWidget* w, int i) { return w->findChild<QLineEdit*>(platform::arrayName(QStringLiteral("Text1"), i)); }

}  // namespace

// Each test prepares brvsch.int on its own TestDrive, then opens the window, edits its sixteen
// boxes and presses copi 0 to save or copi 1 to cancel. The file must come first because the boxes
// are filled when the window opens.
class TestUserHeading : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { store::registerWindows(); }

    void noFileGivesSixteenEmptyLines()
    {
        testing::TestDrive drive;
        QPointer<zefint> w = openWindow();
        QCOMPARE(w->windowTitle(), QStringLiteral("Intestazione dell'utilizzatore"));
        for (int i = 0; i < 16; ++i)
            QVERIFY(box(w, i)->text().isEmpty());
        testing::clickCopi(w, 0);
        QTRY_VERIFY(!w);
        // Even an untouched, empty heading is written as sixteen line ends, so the file has a
        // fixed number of lines.
        QCOMPARE(drive.bytes(QStringLiteral("brvsch.int")), QByteArray("\r\n").repeated(16));
    }

    void roundTrip()
    {
        testing::TestDrive drive;
        QByteArray file;
        for (int i = 1; i <= 16; ++i)
            file += i == 6 ? QByteArray("  0432 123456 \r\n") : "riga " + QByteArray::number(i) + "\r\n";
        drive.write(QStringLiteral("brvsch.int"), file);

        QPointer<zefint> w = openWindow();
        QCOMPARE(box(w, 5)->text(), QStringLiteral("0432 123456"));  // shown trimmed
        // insert() works at the cursor, so the loaded text has to go first.
        box(w, 0)->clear();
        box(w, 0)->insert(QStringLiteral("Studio Società  "));  // typed blanks are kept
        box(w, 2)->setText(QStringLiteral("Udine\r\nX"));                // a line end becomes blanks
        testing::clickCopi(w, 0);
        QTRY_VERIFY(!w);

        QByteArray expected = "Studio Societ\xe0  \r\nriga 2\r\nUdine  X\r\nriga 4\r\nriga 5\r\n0432 123456\r\n";
        for (int i = 7; i <= 16; ++i)
            expected += "riga " + QByteArray::number(i) + "\r\n";
        QCOMPARE(drive.bytes(QStringLiteral("brvsch.int")), expected);
    }

    void cancelWritesNothing()
    {
        testing::TestDrive drive;
        // Two lines only, so a save would show at once by growing the file to sixteen.
        const QByteArray file = QByteArray("a\r\nb\r\n");
        drive.write(QStringLiteral("brvsch.int"), file);
        QPointer<zefint> w = openWindow();
        QTest::keyClicks(box(w, 0), QStringLiteral("cambiato"));
        testing::clickCopi(w, 1);
        QTRY_VERIFY(!w);
        QCOMPARE(drive.bytes(QStringLiteral("brvsch.int")), file);
    }

    void enterMovesOnUpToTheLastBox()
    {
        testing::TestDrive drive;
        zefint* w = openWindow();
        QCOMPARE(w->focusWidget(), box(w, 0));
        QTest::keyClick(box(w, 14), Qt::Key_Return);
        QCOMPARE(w->focusWidget(), box(w, 15));
        // The last box has no next one, so Enter leaves the focus where it is.
        QTest::keyClick(box(w, 15), Qt::Key_Return);
        QCOMPARE(w->focusWidget(), box(w, 15));
    }

    void failedSaveKeepsTheWindow()
    {
        testing::TestDrive drive;
        QVERIFY(QDir().mkpath(drive.data(QStringLiteral("brvsch.int"))));  // a folder in the file's place
        QPointer<zefint> w = openWindow();
        QTest::keyClicks(box(w, 0), QStringLiteral("Studio"));
        testing::clickCopi(w, 0);
        // The null test comes first, since the window may have been destroyed.
        QVERIFY(w && w->isVisible());
        QCOMPARE(box(w, 0)->text(), QStringLiteral("Studio"));
        const auto shown = platform::MessageScript::shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
    }
};

QTEST_MAIN(TestUserHeading)
#include "tst_zefint.moc"
