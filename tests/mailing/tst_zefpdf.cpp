// The mail letter parameters "Imposta parametri invio lettere tramite e-mail" through its controls: the bytes
// of "brvsch.pdf" read and written back, the folder chosen on the panel with the drive and folder lists, a
// drive that is not ready, a save that fails.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "mailing/MailingWindows.h"
#include "mailing/zefpdf.h"
#include "platform/AccessKeys.h"
#include "platform/Controls.h"
#include "platform/WindowRegistry.h"
#include "support/TestSupport.h"
#include "support/WindowFixtures.h"

using platform::MessageScript::take;

namespace {

const QString File = QStringLiteral("brvsch.pdf");

zefpdf* openParameters()
{
    return testing::openActive<zefpdf>(QStringLiteral("zefpdf"), testing::LoadMessages::Forget);
}

QString text(QWidget* w, const QString& name)
{
    if (auto* label = w->findChild<QLabel*>(name))
        return label->text();
    if (auto* box = w->findChild<QLineEdit*>(name))
        return box->text();
    if (auto* notes = w->findChild<platform::NotesBox*>(name))
        return notes->storedText();
    return QStringLiteral("<no %1>").arg(name);
}

QListWidget* folders(QWidget* w) { return w->findChild<QListWidget*>(QStringLiteral("Dir1")); }
QComboBox* drives(QWidget* w) { return w->findChild<QComboBox*>(QStringLiteral("Drive1")); }
bool panelShown(QWidget* w) { return w->findChild<QGroupBox*>(QStringLiteral("pan"))->isVisible(); }

// Opens the folder list's entry that reads `name` (its indentation aside), as Enter does.
void openFolder(QWidget* w, const QString& name)
{
    QListWidget* list = folders(w);
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().trimmed() == name) {
            list->setCurrentRow(i);
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Return);
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no folder %1").arg(name)));
}

// Chooses the drive of the list as the user does: the arrows show it, without a word or a folder listed;
// Enter chooses it.
void chooseDrive(QWidget* w, const QString& drive)
{
    QComboBox* list = drives(w);
    const int at = list->findText(drive);
    QVERIFY2(at >= 0, qPrintable(drive));
    list->setFocus();
    const QString listed = text(w, QStringLiteral("Label4"));
    const int steps = at - list->currentIndex();
    for (int i = 0; i < std::abs(steps); ++i)
        QTest::keyClick(list, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(list->currentText(), drive);
    QVERIFY(platform::MessageScript::shown().isEmpty());
    QCOMPARE(text(w, QStringLiteral("Label4")), listed);
    QTest::keyClick(list, Qt::Key_Return);
}

}  // namespace

class TestZefpdf : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { mailing::registerWindows(); }
    void cleanup() { qunsetenv("BRIVOLA_DRIVES"); }

    // Confirmed unchanged, the file comes back byte for byte; the boxes show what it holds.
    void roundTripInBytes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::newRow("body") << QByteArray("C:\\lettere\r\nOggetto della lettera\r\nGentile cliente,\r\n  rientrata\r\n"
                                            "\r\nCordiali saluti \xe8\r\n")
                              << "Oggetto della lettera" << "Gentile cliente,\r\n  rientrata\r\n\r\nCordiali saluti è\r\n";
        QTest::newRow("no body") << QByteArray("C:\\\r\nOggetto\r\n") << "Oggetto" << "";
        QTest::newRow("empty lines") << QByteArray("\r\n\r\n") << "" << "";
        QTest::newRow("last line empty") << QByteArray("C:\\x\r\nO\r\nRiga\r\n\r\n") << "O" << "Riga\r\n\r\n";
    }
    void roundTripInBytes()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        testing::TestDrive drive;
        drive.write(File, file);
        zefpdf* w = openParameters();
        QVERIFY(w);
        QCOMPARE(text(w, QStringLiteral("Text1(0)")), subject);
        QCOMPARE(text(w, QStringLiteral("Text1(1)")), body);
        testing::clickButton(w, QStringLiteral("command3d3"));
        QCOMPARE(drive.bytes(File), file);
        QTRY_VERIFY(!platform::WindowRegistry::find(QStringLiteral("zefpdf")));
    }

    // The subject is shown trimmed and written as typed, blanks included; "Annulla" writes nothing.
    void subjectAndCancel()
    {
        testing::TestDrive drive;
        drive.write(File, "C:\\lettere\r\n   Oggetto   \r\nRiga\r\n");
        zefpdf* w = openParameters();
        QVERIFY(w);
        QCOMPARE(text(w, QStringLiteral("perifer")), QStringLiteral("C:\\lettere"));
        QCOMPARE(text(w, QStringLiteral("Text1(0)")), QStringLiteral("Oggetto"));
        auto* subject = w->findChild<QLineEdit*>(QStringLiteral("Text1(0)"));
        subject->selectAll();
        QTest::keyClicks(subject, QStringLiteral("  Nuovo oggetto "));
        testing::clickButton(w, QStringLiteral("b_fine"));
        QCOMPARE(drive.bytes(File), QByteArray("C:\\lettere\r\n   Oggetto   \r\nRiga\r\n"));
        QTRY_VERIFY(!platform::WindowRegistry::find(QStringLiteral("zefpdf")));

        w = openParameters();
        QVERIFY(w);
        subject = w->findChild<QLineEdit*>(QStringLiteral("Text1(0)"));
        subject->selectAll();
        QTest::keyClicks(subject, QStringLiteral("  Nuovo oggetto "));
        testing::clickButton(w, QStringLiteral("command3d3"));
        QCOMPARE(drive.bytes(File), QByteArray("C:\\lettere\r\n  Nuovo oggetto \r\nRiga\r\n"));
    }

    // A missing file: all empty; a file of one line: the folder, both boxes empty.
    void missingAndShortFile()
    {
        testing::TestDrive drive;
        zefpdf* w = openParameters();
        QVERIFY(w);
        QCOMPARE(text(w, QStringLiteral("perifer")), QString());
        QCOMPARE(text(w, QStringLiteral("Text1(0)")), QString());
        QCOMPARE(text(w, QStringLiteral("Text1(1)")), QString());
        w->close();
        QTRY_VERIFY(!platform::WindowRegistry::find(QStringLiteral("zefpdf")));
        QVERIFY(!QFile::exists(drive.data(File)));

        drive.write(File, "C:\\lettere\r\n");
        w = openParameters();
        QVERIFY(w);
        QCOMPARE(text(w, QStringLiteral("perifer")), QStringLiteral("C:\\lettere"));
        QCOMPARE(text(w, QStringLiteral("Text1(0)")), QString());
        QCOMPARE(text(w, QStringLiteral("Text1(1)")), QString());
    }

    // "Sfoglia" opens the panel at "C:\"; a folder opened in the list shows in Label4; "Continua" takes it
    // into perifer, which "Conferma" writes. The drive list holds the drive table by letter: a:, the current drive c: and those of BRIVOLA_DRIVES.
    void sfogliaAndContinua()
    {
        testing::TestDrive drive;
        QTemporaryDir usb;
        QDir(usb.path()).mkpath(QStringLiteral("Archivio/2004"));
        qputenv("BRIVOLA_DRIVES", QStringLiteral("E=%1").arg(usb.path()).toLocal8Bit());
        QDir(drive.root()).mkpath(QStringLiteral("Lettere/Clienti"));
        drive.write(File, "C:\\vecchia\r\nOggetto\r\n");
        zefpdf* w = openParameters();
        QVERIFY(w);
        QVERIFY(!panelShown(w));
        testing::clickButton(w, QStringLiteral("sfoglia"));
        QVERIFY(panelShown(w));
        QVERIFY(!w->findChild<QWidget*>(QStringLiteral("command3d3"))->isVisibleTo(w));
        QCOMPARE(platform::plainCaption(w->findChild<QAbstractButton*>(QStringLiteral("b_fine"))->text()), QStringLiteral("Continua"));
        QCOMPARE(text(w, QStringLiteral("Label4")), QStringLiteral("C:\\"));
        QStringList driveList;
        for (int i = 0; i < drives(w)->count(); ++i)
            driveList << drives(w)->itemText(i);
        QCOMPARE(driveList, QStringList({"a:", "c:", "e:"}));

        openFolder(w, QStringLiteral("Lettere"));
        QCOMPARE(text(w, QStringLiteral("Label4")), QStringLiteral("C:\\Lettere"));
        openFolder(w, QStringLiteral("Clienti"));
        QCOMPARE(text(w, QStringLiteral("Label4")), QStringLiteral("C:\\Lettere\\Clienti"));
        openFolder(w, QStringLiteral("Lettere"));
        QCOMPARE(text(w, QStringLiteral("Label4")), QStringLiteral("C:\\Lettere"));
        testing::clickButton(w, QStringLiteral("b_fine"));  // "Continua"
        QVERIFY(!panelShown(w));
        QCOMPARE(text(w, QStringLiteral("perifer")), QStringLiteral("C:\\Lettere"));
        QCOMPARE(platform::plainCaption(w->findChild<QAbstractButton*>(QStringLiteral("b_fine"))->text()), QStringLiteral("Annulla"));
        QVERIFY(w->findChild<QWidget*>(QStringLiteral("command3d3"))->isVisibleTo(w));

        // Another drive, its root with the backslash; the panel starts at "C:\" again.
        testing::clickButton(w, QStringLiteral("sfoglia"));
        QCOMPARE(text(w, QStringLiteral("Label4")), QStringLiteral("C:\\"));
        chooseDrive(w, QStringLiteral("e:"));
        QCOMPARE(text(w, QStringLiteral("Label4")), QStringLiteral("E:\\"));
        openFolder(w, QStringLiteral("Archivio"));
        testing::clickButton(w, QStringLiteral("b_fine"));
        QCOMPARE(text(w, QStringLiteral("perifer")), QStringLiteral("E:\\Archivio"));
        testing::clickButton(w, QStringLiteral("command3d3"));
        QCOMPARE(drive.bytes(File), QByteArray("E:\\Archivio\r\nOggetto\r\n"));
    }

    // By keys alone: while the folder panel covers the subject and body, Tab never reaches them and what is
    // typed does not go into them; "Continua" and "Conferma" store the subject typed before.
    void panelKeepsTheKeysFromWhatItCovers()
    {
        testing::TestDrive drive;
        drive.write(File, "C:\\vecchia\r\nOggetto\r\n");
        zefpdf* w = openParameters();
        QVERIFY(w);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        auto* subject = w->findChild<QLineEdit*>(QStringLiteral("Text1(0)"));
        auto* body = w->findChild<QWidget*>(QStringLiteral("Text1(1)"));
        QCOMPARE(QApplication::focusWidget(), subject);
        subject->selectAll();
        QTest::keyClicks(subject, QStringLiteral("Fattura"));
        for (int k = 0; k < 10 && QApplication::focusWidget()->objectName() != QLatin1String("sfoglia"); ++k)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("sfoglia"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(panelShown(w));
        QCOMPARE(QApplication::focusWidget(), folders(w));
        for (int k = 0; k < 8; ++k) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(focus != subject && focus != body && !body->isAncestorOf(focus), qPrintable(focus->objectName()));
            QTest::keyClicks(focus, QStringLiteral("ZZ"));
            QCOMPARE(subject->text(), QStringLiteral("Fattura"));
        }
        // Given the focus all the same, the covered box takes no key.
        subject->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ZZ"));
        QCOMPARE(subject->text(), QStringLiteral("Fattura"));
        testing::clickButton(w, QStringLiteral("b_fine"));  // "Continua"
        QVERIFY(!panelShown(w));
        testing::clickButton(w, QStringLiteral("command3d3"));
        QCOMPARE(drive.bytes(File).split('\r').at(1), QByteArray("\nFattura"));
    }

    // A drive whose folder is missing is not ready: the message, and the lists go back to "c:".
    void driveNotReady()
    {
        testing::TestDrive drive;
        qputenv("BRIVOLA_DRIVES", QStringLiteral("F=%1/manca").arg(drive.root()).toLocal8Bit());
        zefpdf* w = openParameters();
        QVERIFY(w);
        testing::clickButton(w, QStringLiteral("sfoglia"));
        chooseDrive(w, QStringLiteral("f:"));
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Periferica non pronta"));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QCOMPARE(drives(w)->currentText(), QStringLiteral("c:"));
        QCOMPARE(text(w, QStringLiteral("Label4")), QStringLiteral("C:\\"));
    }

    // A save that fails is reported and the window stays open with what was typed.
    void failedSave()
    {
        testing::TestDrive drive;
        QVERIFY(QDir().mkpath(drive.data(File)));  // a folder where the file would go
        QPointer<zefpdf> w = openParameters();
        QVERIFY(w);
        QTest::keyClicks(w->findChild<QLineEdit*>(QStringLiteral("Text1(0)")), QStringLiteral("Oggetto"));
        testing::clickButton(w, QStringLiteral("command3d3"));
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("Impossibile salvare il file")), qPrintable(shown[0].text));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(text(w, QStringLiteral("Text1(0)")), QStringLiteral("Oggetto"));
    }
};

QTEST_MAIN(TestZefpdf)
#include "tst_zefpdf.moc"
