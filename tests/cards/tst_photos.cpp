// The photos of a card: the fitting of a picture into its box, the path cleaning, and the four keys of the
// card window with the bytes of the extra file after each confirmation.
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTest>

#include "CardFixtures.h"
#include "cards/CardPhotos.h"
#include "cards/CardsWindows.h"
#include "platform/Dialogs.h"
#include "store/StoreWindows.h"

using namespace cardtest;
using platform::Answer;
using platform::MessageScript::take;

namespace {

// Checks the five photo slots of a card, first through direct calls to the fitting and
// path-cleaning functions, then through a card window opened on a test drive. The window tests
// follow one path: files and cards are put on the drive, the window is opened, keys are pressed by
// object name, and the counter, the picture label and the bytes of the extra file are compared.
// Edits live in the window until "b_conferma", so the file is read both before and after it.
// Answers to dialogs and questions sit in shared scripts: they must be queued before the click
// that needs them, and take() collects what was shown.
QString counter(QWidget* w) { return w->findChild<QLabel*>(QStringLiteral("nfot"))->text(); }
QLabel* picture(QWidget* w) { return w->findChild<QLabel*>(QStringLiteral("foto")); }
// The index picks the action: 0 chooses a picture file, 1 deletes the picture, 2 steps back a slot
// and 3 steps forward. Keys 0 and 1 are hidden while browsing but can still be found here.
QAbstractButton* photoKey(QWidget* w, int i)
{
    return w->findChild<QAbstractButton*>(platform::arrayName(QStringLiteral("command3d4"), i));
}
// Looks the key up again by name at each press. Nothing is checked between presses, so a run of
// presses shows only where the walk ends.
void pressPhotoKey(QWidget* w, int i, int times = 1)
{
    for (int k = 0; k < times; ++k)
        click(w, platform::arrayName(QStringLiteral("command3d4"), i));
}

// A picture file of the given size in pixels below the drive's folder "foto"; its local path.
QString makePicture(const testing::TestDrive& drive, const QString& name, int width, int height)
{
    // Succeeds as well when the folder is already there, so a test can make several pictures.
    QDir(drive.root()).mkpath(QStringLiteral("foto"));
    const QString path = drive.root() + QStringLiteral("/foto/") + name;
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels; filling it gives the file a defined content.
    image.fill(Qt::darkCyan);
    // The format is given outright, so the name's suffix plays no part. A failed save returns an
    // empty string, which the callers test with isEmpty().
    if (!image.save(path, "PNG"))
        return {};
    return path;
}

// Reads from the file on the drive, not from the window, so an edit not yet confirmed does not
// show here. Records and slots count from 1, while the Photo array counts from 0.
QByteArray photoBytes(const testing::TestDrive& drive, int record, int slot)
{
    const auto extra = stored<CardExtraRecord>(drive, Dte, record);
    // The explicit length copies the whole field, padding and zero bytes included; without it the
    // copy would end at the first zero byte.
    return QByteArray(extra.Photo[slot - 1].b, 60);
}

}  // namespace

// Each window test makes its own drive before opening the archive, so the cards and files of one
// test do not reach the next.
class TestCardPhotos : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Qt Test runs this once before the other slots; the windows must be registered before a
        // test opens one.
        store::registerWindows();
        cards::registerWindows();
    }

    void fitting_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("shownWidth");
        QTest::addColumn<double>("shownHeight");
        QTest::addColumn<bool>("stretched");
        // The width decides: 4455 / 6000 = 0.7425, and 3000 x 0.7425 = 2227.5. Exact centring
        // would give a top of 180 + 307.5 / 2 = 333.75; the expected 333.5 pins the rounding of
        // the placement, and the comparison is fine enough to tell the two apart.
        QTest::newRow("wide") << 6000.0 << 3000.0 << 60.0 << 333.5 << 4455.0 << 2227.5 << true;
        // A picture that fits is centred at its own size, never enlarged: 60 + (4455 - 3000) / 2 =
        // 787.5 and 180 + (2535 - 1500) / 2 = 697.5.
        QTest::newRow("small") << 3000.0 << 1500.0 << 787.5 << 697.5 << 3000.0 << 1500.0 << false;
        QTest::newRow("square") << 9000.0 << 9000.0 << 1020.0 << 180.0 << 2535.0 << 2535.0 << true;
        // Here the height decides: 2535 / 5070 = 0.5 gives a width of 500, and the left edge is 60
        // + (4455 - 500) / 2 = 2037.5.
        QTest::newRow("tall") << 1000.0 << 5070.0 << 2037.5 << 180.0 << 500.0 << 2535.0 << true;
        // The limit itself: a picture exactly as large as the box counts as fitting and is not
        // stretched.
        QTest::newRow("the box itself") << 4455.0 << 2535.0 << 60.0 << 180.0 << 4455.0 << 2535.0 << false;
        QTest::newRow("a twip smaller: half twips") << 4454.0 << 2534.0 << 60.5 << 180.5 << 4454.0 << 2534.0 << false;
    }
    void fitting()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, left);
        QFETCH(double, top);
        QFETCH(double, shownWidth);
        QFETCH(double, shownHeight);
        QFETCH(bool, stretched);
        const cards::PhotoPlacement p = cards::FitPhoto(width, height);
        QCOMPARE(p.left, left);
        QCOMPARE(p.top, top);
        QCOMPARE(p.width, shownWidth);
        QCOMPARE(p.height, shownHeight);
        QCOMPARE(p.stretched, stretched);
        // Never beyond the box.
        QVERIFY(p.left >= 60 && p.left + p.width <= 60 + 4455);
        QVERIFY(p.top >= 180 && p.top + p.height <= 180 + 2535);
    }

    void cleanPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("clean");
        QTest::newRow("a slot never written") << QString(60, QChar(0)) << QString();
        // Tab, code 1, ÿ, carriage return and line feed are dropped wherever they stand, and the
        // characters around them close up.
        QTest::newRow("controls and code 255") << QStringLiteral("C:\\fo\tto\\\x01ÿa.jpg\r\n")
                                               << QStringLiteral("C:\\foto\\a.jpg");
        // Blanks at both ends are part of the path and are not trimmed, and the euro sign, which
        // lies outside Latin-1, is kept too.
        QTest::newRow("accents and blanks stay")
            << QStringLiteral(" C:\\Città\\€ 1.jpg ") << QStringLiteral(" C:\\Città\\€ 1.jpg ");
    }
    void cleanPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, clean);
        QCOMPARE(cards::CleanPath(path), clean);
    }

    void slotsAreWalkedWithoutWrapping()
    {
        testing::TestDrive drive;
        openArchive();
        // Only slot 3 holds a path, so the walk also passes over empty slots; they are counted
        // like the others.
        addCards({{QStringLiteral("Alfa"), 0, {QString(), QString(), QStringLiteral("C:\\foto\\manca.jpg")}}});
        zefnom* w = openCardWindow();
        QVERIFY(w);
        QCOMPARE(counter(w), QStringLiteral("1/5"));
        QVERIFY(picture(w)->isHidden());
        QVERIFY(photoKey(w, 0)->isHidden());
        QVERIFY(photoKey(w, 1)->isHidden());
        // Stepping back from slot 1 stays there, and further on stepping forward from slot 5 does
        // too; neither end leads round to the other.
        pressPhotoKey(w, 2);
        QCOMPARE(counter(w), QStringLiteral("1/5"));
        pressPhotoKey(w, 3, 4);
        QCOMPARE(counter(w), QStringLiteral("5/5"));
        pressPhotoKey(w, 3);
        QCOMPARE(counter(w), QStringLiteral("5/5"));
        pressPhotoKey(w, 2, 2);
        QCOMPARE(counter(w), QStringLiteral("3/5"));
        QVERIFY(picture(w)->isHidden());  // a path naming no file: an empty frame
        // While browsing the two editing keys do nothing even when reached.
        const QByteArray before = drive.bytes(Dte);
        // click() on an enabled button fires even when it is hidden, so this reaches the handler
        // itself. An empty message list then shows that the deletion question was not asked.
        photoKey(w, 1)->click();
        QVERIFY(take().isEmpty());
        QCOMPARE(drive.bytes(Dte), before);
        // Showing a card starts again from slot 1.
        click(w, QStringLiteral("b_cerca"));
        take();
        QCOMPARE(counter(w), QStringLiteral("1/5"));
    }

    void pictureIsFittedIntoItsBox()
    {
        testing::TestDrive drive;
        QVERIFY(!makePicture(drive, QStringLiteral("Largo.png"), 400, 200).isEmpty());  // 6000 x 3000 twips
        QVERIFY(!makePicture(drive, QStringLiteral("piccolo.png"), 100, 50).isEmpty());
        // The folder "foto" exists only because makePicture ran first; opening this file before
        // that would fail.
        QFile broken(drive.root() + QStringLiteral("/foto/rotto.png"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        broken.close();
        openArchive();
        // The first path as the earlier program stored it: drive letter, backslashes, another case.
        addCards({{QStringLiteral("Alfa"), 0,
                   {QStringLiteral("C:\\FOTO\\largo.PNG"), drive.root() + QStringLiteral("/foto/piccolo.png"),
                    QStringLiteral("\\foto\\rotto.png")}}});
        // Slot 1 is shown as soon as the window opens, so the pictures have to be on the drive by
        // now.
        zefnom* w = openCardWindow();
        QVERIFY(w);
        QLabel* p = picture(w);
        QVERIFY(p->isVisible());
        QVERIFY(p->hasScaledContents());
        // At 15 twips a pixel: 60 / 15 = 4, 333.5 / 15 = 22.2 gives 22, 4455 / 15 = 297, and
        // 2227.5 / 15 = 148.5 rounds up to 149.
        QCOMPARE(p->geometry(), QRect(4, 22, 297, 149));  // 60, 333.5, 4455 x 2227.5 twips
        pressPhotoKey(w, 3);
        QVERIFY(p->isVisible());
        QVERIFY(!p->hasScaledContents());
        // The halves round up here as well: 1537.5 / 15 = 102.5 gives 103, and 1072.5 / 15 = 71.5
        // gives 72.
        QCOMPARE(p->geometry(), QRect(103, 72, 100, 50));  // its own size, centred: 1537.5, 1072.5 twips
        pressPhotoKey(w, 3);
        QCOMPARE(counter(w), QStringLiteral("3/5"));
        QVERIFY(p->isHidden());  // a file that is no picture: an empty frame, no message
        QVERIFY(take().isEmpty());
    }

    // A path naming a FIFO, a device or a picture too large to load shows an empty frame at once.
    void photoThatIsNoPictureFileShowsAnEmptyFrame()
    {
        testing::TestDrive drive;
        QVERIFY(!makePicture(drive, QStringLiteral("piccolo.png"), 100, 50).isEmpty());
        // Opening a FIFO for reading normally blocks until a writer comes, so a window that merely
        // tried to load this path would hang the test.
        testing::UnwrittenFifo fifo(drive.root() + QStringLiteral("/foto/tubo.jpg"));
        drive.write(QStringLiteral("enorme.png"), testing::hugePicture());
        openArchive();
        addCards({{QStringLiteral("Alfa"), 0,
                   {QStringLiteral("C:\\foto\\tubo.jpg"), QStringLiteral("/dev/zero"),
                    QStringLiteral("\\redazu\\brvsch\\enorme.png"), QStringLiteral("C:\\foto\\piccolo.png")}}});
        zefnom* w = openCardWindow();
        QVERIFY(w);
        QVERIFY(picture(w)->isHidden());
        pressPhotoKey(w, 3);
        QVERIFY(picture(w)->isHidden());
        pressPhotoKey(w, 3);
        QVERIFY(picture(w)->isHidden());
        // An ordinary picture after the three bad paths shows that the window still loads photos.
        pressPhotoKey(w, 3);
        QCOMPARE(counter(w), QStringLiteral("4/5"));
        QVERIFY(picture(w)->isVisible());
        // Not hanging is not enough: the FIFO must not have been opened for reading at all.
        QVERIFY(!fifo.heldAReader());
        QVERIFY(take().isEmpty());
    }

    void chosenPictureIsStoredByConfirmationOnly()
    {
        testing::TestDrive drive;
        const QString beta = makePicture(drive, QStringLiteral("beta.png"), 60, 60);
        const QString gamma = makePicture(drive, QStringLiteral("gamma.png"), 60, 60);
        QVERIFY(!beta.isEmpty() && !gamma.isEmpty());
        openArchive();
        addCards({{QStringLiteral("Alfa"), 0, {QStringLiteral("C:\\foto\\alfa.jpg")}}});
        zefnom* w = openCardWindow();
        QVERIFY(w);

        click(w, QStringLiteral("b_mod"));
        QVERIFY(photoKey(w, 0)->isVisible());
        QVERIFY(photoKey(w, 1)->isVisible());
        pressPhotoKey(w, 3);
        // The dialog is answered from the script while the key is being pressed, so the answer has
        // to be waiting beforehand.
        platform::DialogScript::answerFileOpen(beta);
        pressPhotoKey(w, 0);
        QCOMPARE(platform::DialogScript::take(), QStringList{QStringLiteral("file open")});
        QCOMPARE(counter(w), QStringLiteral("2/5"));
        QVERIFY(picture(w)->isVisible());
        // The window already shows the new picture, yet the slot in the file is still the empty
        // one.
        QCOMPARE(photoBytes(drive, 1, 2), testing::field(QByteArray(), 60));  // not yet stored
        click(w, QStringLiteral("b_conferma"));
        QCOMPARE(photoBytes(drive, 1, 1), testing::field("C:\\foto\\alfa.jpg", 60));
        // The chosen path is stored as the local path it is, without being turned into the
        // drive-letter form of slot 1.
        QCOMPARE(photoBytes(drive, 1, 2), testing::field(QFile::encodeName(beta), 60));
        QVERIFY(photoKey(w, 0)->isHidden());

        // Chosen, then "Annulla": the stored card keeps its photos.
        const QByteArray before = drive.bytes(Dte);
        click(w, QStringLiteral("b_mod"));
        platform::DialogScript::answerFileOpen(gamma);
        pressPhotoKey(w, 0);
        click(w, QStringLiteral("b_annulla"));
        QCOMPARE(drive.bytes(Dte), before);
        // Cancelling shows the card afresh and so returns to slot 1, unlike a confirmation, which
        // stays on the slot.
        QCOMPARE(counter(w), QStringLiteral("1/5"));

        // A cancelled dialog changes nothing.
        click(w, QStringLiteral("b_mod"));
        // No answer is queued, which the scripted dialog treats as a cancel. The window stands on
        // slot 1, so a wrong write would damage the path stored there.
        pressPhotoKey(w, 0);
        click(w, QStringLiteral("b_conferma"));
        QCOMPARE(drive.bytes(Dte), before);
        QVERIFY(take().isEmpty());
    }

    void unstorablePathIsRefused_data()
    {
        QTest::addColumn<QString>("name");  // below the drive's folder
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("says");
        QTest::newRow("longer than 60") << QString(70, QLatin1Char('x')) << true << "troppo lungo";
        // The texts looked for differ by reason, so a path refused for its length would not pass
        // as one refused for its characters.
        QTest::newRow("beyond Windows-1252") << QStringLiteral("foto-日本.png") << true << "caratteri";
        QTest::newRow("line break in the name") << QStringLiteral("a\nb.png") << true << "caratteri";
        QTest::newRow("60 exactly") << QString() << false << "";
    }
    void unstorablePathIsRefused()
    {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        QFETCH(QString, says);
        testing::TestDrive drive;
        openArchive();
        addCards({{QStringLiteral("Alfa"), 0, {QStringLiteral("C:\\foto\\alfa.jpg")}}});
        zefnom* w = openCardWindow();
        QVERIFY(w);
        QString path = drive.root() + QLatin1Char('/') + name;
        if (name.isEmpty())
            path += QString(60 - path.size(), QLatin1Char('y'));
        click(w, QStringLiteral("b_mod"));
        platform::DialogScript::answerFileOpen(path);
        pressPhotoKey(w, 0);
        // Collected before the confirmation, so only what the choice itself said is counted.
        const auto shown = take();
        // Confirmed in the refused cases too, to show that the refused path was not kept in the
        // window and the old one is written back.
        click(w, QStringLiteral("b_conferma"));
        if (refused) {
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown[0].text.contains(says), qPrintable(shown[0].text));
            QCOMPARE(shown[0].icon, platform::Icon::Exclamation);
            QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
            QCOMPARE(photoBytes(drive, 1, 1), testing::field("C:\\foto\\alfa.jpg", 60));
        } else {
            QVERIFY(shown.isEmpty());
            // Compared without padding, since the path fills all 60 bytes of the field.
            QCOMPARE(photoBytes(drive, 1, 1), cp1252::encode(path));
        }
    }

    void deletingAPictureKeepsTheOtherSlots()
    {
        testing::TestDrive drive;
        openArchive();
        addCards({{QStringLiteral("Alfa"), 0, {QStringLiteral("C:\\uno.jpg"), QStringLiteral("C:\\due.jpg"),
                                              QStringLiteral("C:\\tre.jpg")}}});
        zefnom* w = openCardWindow();
        QVERIFY(w);
        const QByteArray before = drive.bytes(Dte);
        click(w, QStringLiteral("b_mod"));
        pressPhotoKey(w, 3);
        // With no answer queued the scripted question counts as No.
        pressPhotoKey(w, 1);  // answered No
        auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Confermi l'eliminazione dell'immagine?"));
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
        click(w, QStringLiteral("b_conferma"));
        QCOMPARE(drive.bytes(Dte), before);

        QCOMPARE(counter(w), QStringLiteral("2/5"));  // a confirmation shows no other card: the slot stays

        click(w, QStringLiteral("b_mod"));
        platform::MessageScript::answer(Answer::Yes);
        pressPhotoKey(w, 1);
        QCOMPARE(counter(w), QStringLiteral("2/5"));
        QVERIFY(picture(w)->isHidden());
        click(w, QStringLiteral("b_conferma"));
        QCOMPARE(photoBytes(drive, 1, 1), testing::field("C:\\uno.jpg", 60));
        // Slot 2 is emptied in place; slot 3 does not move down to fill the gap.
        QCOMPARE(photoBytes(drive, 1, 2), testing::field("", 60));
        QCOMPARE(photoBytes(drive, 1, 3), testing::field("C:\\tre.jpg", 60));
    }

    void insertStartsWithEmptySlots()
    {
        testing::TestDrive drive;
        const QString beta = makePicture(drive, QStringLiteral("beta.png"), 30, 30);
        openArchive();
        addCards({{QStringLiteral("Alfa"), 0, {QStringLiteral("C:\\uno.jpg"), QStringLiteral("C:\\due.jpg")}}});
        zefnom* w = openCardWindow();
        QVERIFY(w);
        // Moves off slot 1 first, so that the "1/5" after "b_ins" proves a return to the start.
        pressPhotoKey(w, 3);
        click(w, QStringLiteral("b_ins"));
        QCOMPARE(counter(w), QStringLiteral("1/5"));
        QVERIFY(picture(w)->isHidden());
        QTest::keyClicks(lineEdit(w, QStringLiteral("Text2(0)")), QStringLiteral("Beta"));
        platform::DialogScript::answerFileOpen(beta);
        pressPhotoKey(w, 0);
        click(w, QStringLiteral("b_conferma"));
        // The archive held one card, so the inserted one is record 2.
        QCOMPARE(photoBytes(drive, 2, 1), testing::field(QFile::encodeName(beta), 60));
        // The card shown before had a path in slot 2; finding it here would mean that the new card
        // had inherited its photos.
        QCOMPARE(photoBytes(drive, 2, 2), testing::field("", 60));
        QCOMPARE(photoBytes(drive, 1, 2), testing::field("C:\\due.jpg", 60));
    }

    void slotOfZeroBytesShowsAnEmptyFrame()
    {
        testing::TestDrive drive;
        openArchive();
        addCards({{QStringLiteral("Alfa")}});
        // Reads the record, changes one slot and writes it back before the window opens, so the
        // other fields stay as they were and the window finds the zero bytes on its first display.
        auto extra = platform::getRecord<CardExtraRecord>(CardExtraChannel, 1);
        extra.Photo[0].fill('\0');
        platform::putRecord(CardExtraChannel, 1, extra);
        zefnom* w = openCardWindow();
        QVERIFY(w);
        QCOMPARE(counter(w), QStringLiteral("1/5"));
        QVERIFY(picture(w)->isHidden());
        click(w, QStringLiteral("b_mod"));
        pressPhotoKey(w, 0);  // cancelled
        QCOMPARE(platform::DialogScript::take(), QStringList{QStringLiteral("file open")});
        QVERIFY(take().isEmpty());
    }
};

QTEST_MAIN(TestCardPhotos)
#include "tst_photos.moc"
