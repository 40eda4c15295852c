// The PDF files of the printouts: a name, date and time with the title, taken by one document only, also when
// two copies of the program print the same title in the same second into one shared folder.
#include <QDir>
#include <QFile>
#include <QTest>

#include "platform/Clock.h"
#include "platform/Printer.h"
#include "platform/Shell.h"
#include "support/TestSupport.h"

using namespace platform;

class TestPdfNames : public QObject {
    Q_OBJECT

private slots:
    // Two documents begun before either ends: each ends in a file of its own, the second under the next name.
    void twoDocumentsOfOneSecond()
    {
        testing::TestDrive drive;
        const QString folder = drive.root() + QStringLiteral("/pdf");
        Clock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(9, 30, 15)));
        auto a = makePdfFileBackend(folder);
        auto b = makePdfFileBackend(folder);
        QVERIFY(a->begin(QStringLiteral("Lettere"), Orientation::Portrait));
        QVERIFY(b->begin(QStringLiteral("Lettere"), Orientation::Portrait));
        const PrintFont font;
        a->text(1000, 1000, QStringLiteral("Prima"), font, 0);
        b->text(1000, 1000, QStringLiteral("Seconda"), font, 0);
        QVERIFY(b->end());
        QVERIFY(a->end());
        const QString first = QDir(folder).filePath(QStringLiteral("20260302-093015 Lettere.pdf"));
        const QString second = QDir(folder).filePath(QStringLiteral("20260302-093015 2 Lettere.pdf"));
        QCOMPARE(Shell::Script::take(), QStringList({second, first}));
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 QStringList({QStringLiteral("20260302-093015 2 Lettere.pdf"),
                              QStringLiteral("20260302-093015 Lettere.pdf")}));
        QVERIFY(QFileInfo(first).size() > 0);
        QVERIFY(QFileInfo(second).size() > 0);
    }
};

QTEST_MAIN(TestPdfNames)
#include "tst_pdfnames.moc"
