// Paths: names resolved against what exists, whatever their case; the drive table; the program's folders.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "platform/Messages.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

using namespace platform;
using namespace Qt::StringLiterals;

// Checks how paths written in drive style turn into folders of this machine. Environment variables
// steer the code under test: BRIVOLA_ROOT names the folder of the current drive and BRIVOLA_DRIVES
// maps letters to folders, so a test sets them and then asks Paths for the result. The environment
// outlives a test function, which is why the tests that set the drive table unset it at their end.
// The _data slot feeds rows to the slot of the same name, which compares resolve() with the
// drive's root plus a relative path.
class tst_paths : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void resolvesCaseInsensitively_data();
    void resolvesCaseInsensitively();
    void storedPathsReadThroughTheDriveTable();
    void driveTable();
    void programFolders();
    void currentDriveWithoutRoot();
    void installKeepsExistingSpelling();
};

void tst_paths::initTestCase()
{
    // No real message box may ever wait for a user here.
    MessageScript::enable();
}

void tst_paths::resolvesCaseInsensitively_data()
{
    QTest::addColumn<QString>("drivePath");
    QTest::addColumn<QString>("relative");
    QTest::newRow("existing folders, other case") << u"\\REDAZU\\BRVSCH\\x.txt"_s << u"redazu/brvsch/x.txt"_s;
    QTest::newRow("existing file, other case") << u"\\redazu\\brvsch\\BRVSCH.tot"_s << u"redazu/brvsch/Brvsch.TOT"_s;
    QTest::newRow("existing folder, trailing") << u"\\Redazu\\pdf\\"_s << u"redazu/PDF/"_s;
    // Nuova is not on the disk, so from there on the asked spelling stays, while REDAZU before it
    // still takes the existing lower case.
    QTest::newRow("new names keep their spelling") << u"\\REDAZU\\Nuova\\Doc.RTF"_s << u"redazu/Nuova/Doc.RTF"_s;
    QTest::newRow("drive letter") << u"C:\\redazu\\"_s << u"redazu/"_s;
    QTest::newRow("forward slashes") << u"/redazu/BRVSCH"_s << u"redazu/brvsch"_s;
    QTest::newRow("doubled separators") << u"\\\\redazu\\\\brvsch\\"_s << u"redazu/brvsch/"_s;
    // ".." never climbs above the current drive; inside it, it goes one folder up.
    QTest::newRow("up inside the drive") << u"\\REDAZU\\PDF\\..\\brvsch"_s << u"redazu/brvsch"_s;
    QTest::newRow("up past the drive") << u"\\..\\..\\etc\\passwd"_s << u"etc/passwd"_s;
    // The first ".." leaves redazu; the other two have nothing left to climb and are dropped, so
    // tmp lands directly under the root.
    QTest::newRow("up past the drive, drive letter") << u"C:\\redazu\\..\\..\\..\\tmp\\"_s << u"tmp/"_s;
    QTest::newRow("up past the drive, relative") << u"..\\fuori"_s << u"fuori"_s;
    QTest::newRow("up past the drive, slashes") << u"/redazu/../../fuori/x.pdf"_s << u"fuori/x.pdf"_s;
    // An empty relative part makes the expected path the root with its '/', so the closing
    // separator survives.
    QTest::newRow("only ups") << u"\\..\\..\\"_s << QString();
    QTest::newRow("current folder") << u"\\redazu\\.\\pdf"_s << u"redazu/PDF"_s;
}

void tst_paths::resolvesCaseInsensitively()
{
    QFETCH(QString, drivePath);
    QFETCH(QString, relative);
    testing::TestDrive drive;
    QVERIFY(QDir(drive.root()).mkpath("redazu/PDF"));
    drive.write("Brvsch.TOT", "x");
    QCOMPARE(Paths::resolve(drivePath), drive.root() + '/' + relative);
}

void tst_paths::storedPathsReadThroughTheDriveTable()
{
    testing::TestDrive drive;
    QTemporaryDir usb;
    QVERIFY(QDir(usb.path()).mkpath("Foto"));
    // The table mixes "A" and "e" while the lookups below use 'a', "E:" and "e:", so the case of a
    // letter must not matter.
    qputenv("BRIVOLA_DRIVES", ("A=/media/floppy;e=" + usb.path()).toLocal8Bit());
    QVERIFY(QDir(drive.root()).mkpath("Immagini"));
    QCOMPARE(Paths::localPath(u"E:\\FOTO\\mare.jpg"_s), usb.path() + "/Foto/mare.jpg");
    QCOMPARE(Paths::localPath(u"e:\\..\\..\\mare.jpg"_s), usb.path() + "/mare.jpg");
    QCOMPARE(Paths::localPath(u"C:\\immagini\\a.bmp"_s), drive.root() + "/Immagini/a.bmp");  // not in the table
    QCOMPARE(Paths::localPath(u"\\immagini\\a.bmp"_s), drive.root() + "/Immagini/a.bmp");
    // A leading '/' is taken as a path of this machine here, while resolve() puts "/redazu/BRVSCH"
    // under the current drive. Closing blanks are dropped.
    QCOMPARE(Paths::localPath(u"/home/anna/a.jpg  "_s), u"/home/anna/a.jpg"_s);
    QCOMPARE(Paths::localPath(u"   "_s), QString());
    QCOMPARE(Paths::driveFolder('a'), u"/media/floppy"_s);
    QCOMPARE(Paths::driveFolder('B'), QString());
    qunsetenv("BRIVOLA_DRIVES");
}

// c: the current drive, a: the folder "floppy" on it, unless the table names them; the first entry of a
// letter counts; a drive whose folder is missing is not ready.
void tst_paths::driveTable()
{
    testing::TestDrive drive;
    auto table = [] {
        QStringList out;
        for (const Paths::Drive& d : Paths::drives())
            out << QString(d.letter) + '=' + d.folder;
        return out;
    };
    QCOMPARE(table(), QStringList({"a=" + drive.root() + "/floppy", "c=" + drive.root()}));
    QVERIFY(!Paths::driveReady('a'));
    QVERIFY(QDir(drive.root()).mkdir("floppy"));
    QVERIFY(Paths::driveReady('A'));
    QVERIFY(Paths::driveReady('c'));
    QVERIFY(!Paths::driveReady('q'));

    // Traced: e loses its closing '/', A is listed as a, E=/altro comes second for its letter and
    // is ignored, B without a folder adds nothing, and C replaces the current drive. The list
    // comes out in letter order.
    qputenv("BRIVOLA_DRIVES", "e=/media/penna/;A=/media/floppy;E=/altro;B=;C=" + drive.root().toLocal8Bit() + "/c");
    QCOMPARE(table(), QStringList({"a=/media/floppy", "c=" + drive.root() + "/c", "e=/media/penna"}));
    QCOMPARE(Paths::localPath(u"A:\\BRIVOLA.BAK"_s), u"/media/floppy/BRIVOLA.BAK"_s);
    qunsetenv("BRIVOLA_DRIVES");
}

void tst_paths::programFolders()
{
    testing::TestDrive drive;
    QCOMPARE(Paths::currentDrive(), drive.root());
    QCOMPARE(Paths::dataFolder(), drive.root() + "/redazu/brvsch/");
    QCOMPARE(Paths::programFolder(), drive.root() + "/redazu/");
    QCOMPARE(Paths::dataFile("brvsch.tot"), drive.root() + "/redazu/brvsch/brvsch.tot");
    QCOMPARE(Paths::programFile("avvio.txt"), drive.root() + "/redazu/avvio.txt");
    QVERIFY(QFileInfo(Paths::dataFolder()).isDir());

    // A trailing '/' on the drive's folder does not double the separator.
    qputenv("BRIVOLA_ROOT", (drive.root() + "//").toLocal8Bit());
    QCOMPARE(Paths::currentDrive(), drive.root());
    QCOMPARE(Paths::dataFolder(), drive.root() + "/redazu/brvsch/");
}

void tst_paths::currentDriveWithoutRoot()
{
    testing::TestDrive drive;
    const QByteArray oldXdg = qgetenv("XDG_DATA_HOME");
    // qgetenv gives an empty array both for an unset and for an empty variable, so whether it was
    // set is kept apart.
    const bool hadXdg = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qunsetenv("BRIVOLA_ROOT");
    qputenv("XDG_DATA_HOME", drive.root().toLocal8Bit());
    // The results are taken first and compared after the environment is put back: a failing
    // QCOMPARE leaves the function at once and would leave the variables changed for the tests
    // that follow.
    const QString drivePath = Paths::currentDrive();
    const QString data = Paths::dataFolder();
    if (hadXdg)
        qputenv("XDG_DATA_HOME", oldXdg);
    else
        qunsetenv("XDG_DATA_HOME");
    qputenv("BRIVOLA_ROOT", drive.root().toLocal8Bit());

    QCOMPARE(drivePath, drive.root() + "/brivola");
    QCOMPARE(data, drive.root() + "/brivola/redazu/brvsch/");
}

void tst_paths::installKeepsExistingSpelling()
{
    testing::TestDrive drive;
    QTemporaryDir other;
    QVERIFY(QDir(other.path()).mkpath("REDAZU/BrvSch"));
    qputenv("BRIVOLA_ROOT", other.path().toLocal8Bit());
    const bool installed = Paths::install();
    const QString data = Paths::dataFolder();
    qputenv("BRIVOLA_ROOT", drive.root().toLocal8Bit());

    QVERIFY(installed);
    QCOMPARE(data, other.path() + "/REDAZU/BrvSch/");
    // Exactly one entry proves that install() used the folder it found and made no lower-case
    // "redazu" beside it.
    QCOMPARE(QDir(other.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"REDAZU"});
    QCOMPARE(QDir(other.path() + "/REDAZU").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"BrvSch"});
}

QTEST_MAIN(tst_paths)
#include "tst_paths.moc"
