// New report layouts and letter templates made by two copies of the program on one data folder: this process
// (copy A) and a second one (copy B, this program started again with "--copy-b") that saves new ones as it is
// told on its standard input. Each new one keeps a number of its own: none is written over by the other's.
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTextDocument>
#include <QThread>

#include <cstring>
#include <iostream>
#include <map>
#include <string>

#include "mailing/LetterTemplates.h"
#include "platform/GuardedFile.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/RecordChannels.h"
#include "platform/TextFile.h"
#include "reports/ReportLayout.h"
#include "richtext/Rtf.h"
#include "support/SecondCopy.h"
#include "support/TestSupport.h"

namespace {

const QString Nnn = QStringLiteral("001");
const QString Layout = QStringLiteral("layout");

QString indexPath(const QString& kind)
{
    return kind == Layout ? reports::ReportIndexPath(Nnn) : mailing::LetterIndexPath(Nnn);
}
QString filePath(const QString& kind, int number)
{
    return kind == Layout ? reports::ReportLayoutPath(Nnn, number) : mailing::LetterTemplatePath(Nnn, number);
}

// Saves a new layout or template named `name` as its editor's "Memorizza" does; the number it took, 0 when it
// was not saved.
int saveNew(const QString& kind, const QString& name)
{
    if (kind == Layout) {
        reports::ReportLayout l;
        l.setNewLayoutValues();
        l.Header[reports::ReferenceName] = name;
        return reports::SaveReportLayout(Nnn, l) ? reports::ReportNumberValue(l.Number) : 0;
    }
    QTextDocument doc;
    doc.setPlainText(name);
    return mailing::SaveLetterTemplate(Nnn, 0, name, &doc).value_or(0);
}

// What a file of the kind holds as it would be made for `name`.
QByteArray fileBytes(const QString& kind, const QString& name)
{
    if (kind == Layout)
        return platform::TextFile::encodeLines({name});
    QTextDocument doc;
    doc.setPlainText(name);
    return richtext::writeRtf(&doc);
}

// The name number `number` has in the index and the one its file holds ("<absent>" for no file).
std::pair<QString, QString> namesOf(const QString& kind, int number)
{
    QString inIndex;
    {
        QFile f(indexPath(kind));
        if (f.open(QIODevice::ReadOnly) && f.seek(qint64(number - 1) * 135))
            inIndex = QString::fromLatin1(f.read(40)).remove(QChar(0)).trimmed();
    }
    const QString path = filePath(kind, number);
    if (!QFile::exists(path))
        return {inIndex, QStringLiteral("<absent>")};
    if (kind == Layout)
        return {inIndex, platform::TextFile::readLines(path).value_or(QStringList()).value(0)};
    QTextDocument doc;
    if (!richtext::loadRtfFile(path, &doc))
        return {inIndex, QStringLiteral("<unreadable>")};
    return {inIndex, doc.toPlainText()};
}

// Copy B's commands, one a line, the words parted by "|":
//   ready                       answers "ok" once it runs
//   new|KIND|NAME|COUNT|AT      from the moment AT (ms since the epoch) on, saves COUNT new ones of KIND
//                               ("layout" or "template") named NAME1, NAME2...; answers "ok" and the numbers
int runCopyB(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::Paths::install();
    platform::MessageScript::enable();  // a box is answered at once, never waited for
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList w = QString::fromStdString(line).split(QLatin1Char('|'));
        QString answer = QStringLiteral("ok");
        if (w.value(0) == QLatin1String("new")) {
            while (QDateTime::currentMSecsSinceEpoch() < w.value(4).toLongLong())
                QThread::msleep(1);
            for (int i = 1; i <= w.value(3).toInt(); ++i) {
                const int number = saveNew(w.value(1), w.value(2) + QString::number(i));
                if (number == 0) {
                    answer = QStringLiteral("fail");
                    break;
                }
                answer += QLatin1Char(' ') + QString::number(number);
            }
        }
        std::cout << answer.toStdString() << std::endl;
    }
    return 0;
}

}  // namespace

class TestSharedNewFiles : public QObject {
    Q_OBJECT
private slots:
    void init() { platform::MessageScript::take(); }

    void newOnesFromTwoCopiesAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("report layouts") << Layout;
        QTest::newRow("letter templates") << QStringLiteral("template");
    }
    // Both copies save 40 new ones, starting at the same moment: 80 numbers, each file and record the one
    // saved under it.
    void newOnesFromTwoCopiesAtOnce()
    {
        QFETCH(QString, kind);
        testing::TestDrive drive;
        testing::SecondCopy b;
        QVERIFY(b.started());
        QCOMPARE(b.run(QStringLiteral("ready")), QStringLiteral("ok"));
        const qint64 at = QDateTime::currentMSecsSinceEpoch() + 300;
        b.send(QStringLiteral("new|%1|B|40|%2").arg(kind).arg(at));
        while (QDateTime::currentMSecsSinceEpoch() < at)
            QThread::msleep(1);
        std::map<int, QString> saved;
        for (int i = 1; i <= 40; ++i) {
            const int number = saveNew(kind, QStringLiteral("A%1").arg(i));
            QVERIFY(number > 0);
            QVERIFY2(saved.emplace(number, QStringLiteral("A%1").arg(i)).second, qPrintable(QString::number(number)));
        }
        const QStringList answer = b.answer().split(QLatin1Char(' '));
        QCOMPARE(answer.value(0), QStringLiteral("ok"));
        QCOMPARE(answer.size(), 41);
        for (int i = 1; i <= 40; ++i)
            QVERIFY2(saved.emplace(answer[i].toInt(), QStringLiteral("B%1").arg(i)).second, qPrintable(answer[i]));
        for (const auto& [number, name] : saved)
            QCOMPARE(namesOf(kind, number), std::make_pair(name, name));
        QVERIFY(platform::MessageScript::take().isEmpty());
    }

    void newOneWhileAnotherCopyHolds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("index");  // A holds the index (else the file of number 1)
        QTest::newRow("layout, index") << Layout << true;
        QTest::newRow("template, index") << QStringLiteral("template") << true;
        QTest::newRow("layout, file of a free number") << Layout << false;
        QTest::newRow("template, file of a free number") << QStringLiteral("template") << false;
    }
    // A is in the middle of making number 1 (it holds the index's turn, or the file of the free number 1) when
    // B saves a new one: B waits for the index, or passes over the file held, and takes number 2.
    void newOneWhileAnotherCopyHolds()
    {
        QFETCH(QString, kind);
        QFETCH(bool, index);
        testing::TestDrive drive;
        testing::SecondCopy b;
        QVERIFY(b.started());
        QCOMPARE(b.run(QStringLiteral("ready")), QStringLiteral("ok"));
        if (index) {
            const int channel = reports::ReportIndexChannel;
            QVERIFY(platform::RecordChannels::open(channel, indexPath(kind), 135));
            {
                const platform::RecordLock turn(channel);
                QVERIFY(turn.held());
                b.send(QStringLiteral("new|%1|B|1|0").arg(kind));
                QCOMPARE(b.answer(500), QString());  // waiting for the index
                drive.write(QFileInfo(filePath(kind, 1)).fileName(), fileBytes(kind, QStringLiteral("A")));
                QByteArray record = testing::field("A", 40) + QByteArray(92, '\0') + "001";
                QVERIFY(platform::RecordChannels::write(channel, 1, record.constData(), 135));
            }
            platform::RecordChannels::close(channel);
            QCOMPARE(b.answer(), QStringLiteral("ok 2"));
            QCOMPARE(namesOf(kind, 1), std::make_pair(QStringLiteral("A"), QStringLiteral("A")));
        } else {
            {
                platform::FileTurn held(filePath(kind, 1));
                QVERIFY(held.held());
                QCOMPARE(b.run(QStringLiteral("new|%1|B|1|0").arg(kind)), QStringLiteral("ok 2"));
            }
            QCOMPARE(namesOf(kind, 1), std::make_pair(QString(), QStringLiteral("<absent>")));
        }
        QCOMPARE(namesOf(kind, 2), std::make_pair(QStringLiteral("B1"), QStringLiteral("B1")));
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--copy-b") == 0)
        return runCopyB(argc, argv);
    QApplication app(argc, argv);
    TestSharedNewFiles test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharednewfiles.moc"
