// The windows that rewrite a settings file whole after the user edited it: another copy of the program that
// stored the file after the window read it is asked about, never written over in silence; the window's own
// store that follows its own earlier store is not.
#include <QApplication>
#include <QPointer>
#include <QTest>

#include "../store/StoreFixtures.h"
#include "platform/GuardedFile.h"
#include "platform/WindowRegistry.h"
#include "labels/LabelsWindows.h"
#include "mailing/MailingWindows.h"
#include "printforms/PrintFormsWindows.h"
#include "reports/zefelen.h"
#include "shell/ShellWindows.h"
#include "store/CurrentArchive.h"
#include "store/StoreWindows.h"
#include "support/TestSupport.h"

using platform::Answer;
using platform::MessageScript::take;

namespace {

QWidget* open(const QString& name)
{
    QWidget* w = platform::WindowRegistry::show(name);
    if (!w)
        return nullptr;
    w->activateWindow();
    return QTest::qWaitForWindowActive(w) ? w : nullptr;
}

}  // namespace

class TestSettingsFromTwoCopies : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        store::registerWindows();
        shell::registerWindows();
        reports::registerWindows();
        mailing::registerWindows();
        labels::registerWindows();
        printforms::registerWindows();
    }

    void anotherCopysFileIsAskedAbout_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("confirm");
        QTest::newRow("user heading") << "zefint" << "brvsch.int" << "copi(0)";
        QTest::newRow("categories") << "zefdef" << "brv001.cat" << "copi(0)";
        QTest::newRow("mail parameters") << "zefpdf" << "brvsch.pdf" << "command3d3";
        QTest::newRow("listing style") << "zefttab" << "brivola.tbl" << "indice(0)";
        QTest::newRow("background") << "zefbgr" << "brivola.bgr" << "copi(0)";
        QTest::newRow("label layout") << "zefteti" << "brv001.eti" << "indice(0)";
        QTest::newRow("item layout") << "zeflay" << "brv001.lay" << "indice(1)";
        QTest::newRow("item layout's mail text") << "zeflay" << "brv001.lxa" << "indice(1)";
    }
    void anotherCopysFileIsAskedAbout()
    {
        QFETCH(QString, window);
        QFETCH(QString, file);
        QFETCH(QString, confirm);
        testing::TestDrive drive;
        testing::makeDirectory({1}, 2);
        QVERIFY(store::OpenArchiveList());

        // The window's own file, stored and stored again: no question.
        for (int round = 0; round < 2; ++round) {
            QPointer<QWidget> w = open(window);
            QVERIFY(w);
            take();
            testing::clickButton(w, confirm);
            QTRY_VERIFY(!w);
            QVERIFY(take().isEmpty());
        }
        const QByteArray mine = drive.bytes(file);
        QVERIFY(!mine.isEmpty());

        // Another copy stores the file while the window is open: asked; "Annulla" keeps the window and the
        // other's file, "No" writes over it.
        QPointer<QWidget> w = open(window);
        QVERIFY(w);
        take();
        const QByteArray theirs = mine + "altra postazione\r\n";
        QVERIFY(platform::FileTurn(drive.data(file)).write(theirs));
        platform::MessageScript::answer(Answer::Cancel);
        testing::clickButton(w, confirm);
        auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, platform::GuardedFile::changedQuestion(drive.data(file)));
        QVERIFY(w && w->isVisible());
        QCOMPARE(drive.bytes(file), theirs);

        platform::MessageScript::answer(Answer::No);
        testing::clickButton(w, confirm);
        QCOMPARE(take().size(), 1);
        QTRY_VERIFY(!w);
        QCOMPARE(drive.bytes(file), mine);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestSettingsFromTwoCopies test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingsfromtwocopies.moc"
