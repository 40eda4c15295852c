// Picture files: only regular picture files are read, never a FIFO, at the size asked.
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTest>

#include "platform/Messages.h"
#include "platform/Pictures.h"
#include "support/TestSupport.h"

using namespace platform;
using namespace Qt::StringLiterals;

namespace {

// Feeds readPicture() with real files, a missing name, a folder, a device and a FIFO, and checks
// both the image and the PictureFault it reports. The good files are built in memory as PNG bytes
// of a chosen size and written to a TestDrive, so the expected size is known from the row. A
// refused file must give a null image, whose size is 0 x 0. The last test passes a function that
// is told the natural size and answers with the size to decode at.
QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

class tst_pictures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readPictureReadsOnlyPictureFiles_data();
    void readPictureReadsOnlyPictureFiles();
    void readPictureNeverWaitsOnAFifo();
    void readPictureDecodesAtTheAskedSize();
};

void tst_pictures::initTestCase()
{
    // No real message box may ever wait for a user here.
    MessageScript::enable();
}

void tst_pictures::readPictureReadsOnlyPictureFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QSize>("size");
    QTest::newRow("picture") << u"foto.png"_s << pngBytes(4, 3) << int(PictureFault::None) << QSize(4, 3);
    // PNG bytes under the name foto.bmp still load: the content decides the format, not the
    // suffix.
    QTest::newRow("picture under another suffix") << u"foto.bmp"_s << pngBytes(4, 3) << int(PictureFault::None)
                                                  << QSize(4, 3);
    QTest::newRow("missing") << u"manca.png"_s << QByteArray() << int(PictureFault::Missing) << QSize(0, 0);
    QTest::newRow("folder") << u"cartella"_s << QByteArray() << int(PictureFault::NotAFile) << QSize(0, 0);
    QTest::newRow("device") << u"/dev/zero"_s << QByteArray() << int(PictureFault::NotAFile) << QSize(0, 0);
    QTest::newRow("no picture") << u"testo.bmp"_s << QByteArray("non sono una figura\r\n")
                                << int(PictureFault::Unreadable) << QSize(0, 0);
    QTest::newRow("too large") << u"enorme.png"_s << testing::hugePicture() << int(PictureFault::TooLarge) << QSize(0, 0);
}

void tst_pictures::readPictureReadsOnlyPictureFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, fault);
    QFETCH(QSize, size);
    testing::TestDrive drive;
    // /dev/zero is used as it stands; the other names go into the data folder.
    QString path = name.startsWith(u'/') ? name : drive.data(name);
    if (!bytes.isEmpty())
        drive.write(name, bytes);
    if (name == u"cartella"_s)
        QVERIFY(QDir().mkpath(path));
    // Starts as a fault, so the "picture" rows pass only if readPicture() sets None itself.
    PictureFault why = PictureFault::Unreadable;
    const QImage image = readPicture(path, &why);
    QCOMPARE(int(why), fault);
    QCOMPARE(image.size(), size);
}

// A FIFO named as a picture is never waited on.
void tst_pictures::readPictureNeverWaitsOnAFifo()
{
    testing::TestDrive drive;
    testing::UnwrittenFifo fifo(drive.data("foto.jpg"));
    PictureFault why = PictureFault::None;
    QVERIFY(readPicture(drive.data("foto.jpg"), &why).isNull());
    QVERIFY(!fifo.heldAReader());
    QCOMPARE(why, PictureFault::NotAFile);
}

void tst_pictures::readPictureDecodesAtTheAskedSize()
{
    testing::TestDrive drive;
    drive.write("grande.png", pngBytes(40, 20));
    QSize told;
    const QImage image = readPicture(drive.data("grande.png"), nullptr, [&told](QSize natural) {
        // The natural size is kept for the check below; 40 x 20 divided by 4 asks for 10 x 5.
        told = natural;
        return natural / 4;
    });
    QCOMPARE(told, QSize(40, 20));
    QCOMPARE(image.size(), QSize(10, 5));
}

QTEST_MAIN(tst_pictures)
#include "tst_pictures.moc"
