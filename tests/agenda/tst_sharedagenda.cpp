// One agenda on a data folder that two copies of the program use at once: the agenda of this process (copy A,
// its window or its file as the window uses it) and a second process (copy B, this program started again
// with "--copy-b", which deletes, adds and compacts on its own channel as it is told on its standard input).
// What A stores after B's compaction is in the file and in the list; what A changes in an appointment that B
// moved is not written over another; stores, changes and deletions running beside B's compactions all land.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTableWidget>
#include <QTest>
#include <QThread>

#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "AgendaFixtures.h"
#include "agenda/AgendaFile.h"
#include "agenda/AgendaWindows.h"
#include "agenda/zefage.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/RecordChannels.h"
#include "platform/WindowRegistry.h"
#include "store/ArchiveStore.h"
#include "support/SecondCopy.h"
#include "support/TestSupport.h"

using agenda::AgendaFile;
using agenda::AppointmentRecord;
using platform::Answer;
using testing::agendaBytes;
using testing::Appointment;

namespace {

const QString FileName = QStringLiteral("brvsch.age");

AppointmentRecord appointmentNamed(const QString& description, const QString& date = QStringLiteral("20240315"))
{
    AppointmentRecord r = AppointmentRecord::blank();
    r.Date.set(date);
    r.Start.set(u"0900");
    r.End.set(u"1000");
    r.Description.set(description);
    return r;
}

// The number and record of the live appointment described so, as the file stands now; 0 when none.
std::pair<qint64, AppointmentRecord> findAppointment(AgendaFile& file, const QString& description)
{
    file.followReplacement();
    const qint64 n = file.count();
    for (qint64 k = 1; k <= n; ++k) {
        const AppointmentRecord r = file.appointment(k);
        if (r.Deleted == 0 && r.Description.trimmed() == description)
            return {k, r};
    }
    return {0, AppointmentRecord::blank()};
}

// Deletes the appointment as "Elimina" does, found again when another copy moved it meanwhile.
bool deleteAppointment(AgendaFile& file, const QString& description)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const auto [k, shown] = findAppointment(file, description);
        if (k == 0)
            return false;
        const auto out = file.change(k, shown, AppointmentRecord::deleted());
        if (out != AgendaFile::Change::Changed)
            return out == AgendaFile::Change::Written;
    }
    return false;
}

// ---- Copy B: commands read from standard input, one a line, the words parted by "|"; each answered with
// "ok" or "fail" and what it found:
//   deletecompact|DESCRIPTION   deletes the appointment and compacts the agenda
//   churn|FILE                  adds an appointment, deletes it and compacts, again and again until FILE
//                               exists; says "started" first, then answers with the number of compactions
//   hold                        takes the agenda's turn and keeps it, as a copy that hangs while it writes
//   release                     lets it go
int runCopyB(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    platform::Paths::install();
    AgendaFile file(store::AgendaChannel);
    if (!file.open(platform::Paths::dataFile(agenda::AgendaFileName))) {
        std::cout << "fail cannot open" << std::endl;
        return 2;
    }
    const QDate today(2024, 3, 7);
    std::unique_ptr<platform::RecordLock> held;
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList w = QString::fromStdString(line).split(QLatin1Char('|'));
        bool ok = false;
        QString said;
        if (w.value(0) == QLatin1String("deletecompact")) {
            ok = deleteAppointment(file, w.value(1)) && agenda::Compact(file, false, today).done;
        } else if (w.value(0) == QLatin1String("churn")) {
            std::cout << "started" << std::endl;
            int rounds = 0;
            ok = true;
            while (ok && !QFile::exists(w.value(1))) {
                const QString name = QStringLiteral("B %1").arg(rounds + 1);
                ok = file.append(appointmentNamed(name)).has_value() && deleteAppointment(file, name) &&
                     agenda::Compact(file, false, today).done;
                rounds += ok ? 1 : 0;
                QThread::msleep(2);
            }
            said = QString::number(rounds);
        } else if (w.value(0) == QLatin1String("hold")) {
            held = file.takeTurn();
            ok = held != nullptr;
        } else if (w.value(0) == QLatin1String("release")) {
            ok = held != nullptr;
            held.reset();
        } else {
            said = QStringLiteral("unknown command");
        }
        std::cout << (ok ? "ok " : "fail ") << said.toStdString() << std::endl;
    }
    held.reset();
    file.close();
    return 0;
}

// Copy B as seen from the test.
using CopyB = testing::SecondCopy;

Appointment at(const QByteArray& date, const QByteArray& description)
{
    Appointment a;
    a.date = date;
    a.description = description;
    return a;
}

// The live appointments of an agenda file's bytes, by description, with how often each stands there.
std::map<QString, int> liveAppointments(const QByteArray& bytes)
{
    std::map<QString, int> live;
    const QByteArray header = testing::agendaRecord(bytes, 1);
    const int count = header.left(8).trimmed().toInt();
    for (int k = 1; k <= count; ++k) {
        const QByteArray r = testing::agendaRecord(bytes, k + 1);
        if (r.size() == testing::AgendaRecordLength && r.mid(870, 2) == testing::le16(0))
            ++live[QString::fromLatin1(r.mid(16, 50)).trimmed()];
    }
    return live;
}

QStringList listedDescriptions(QWidget* w)
{
    QStringList out;
    auto* grid = w->findChild<QTableWidget*>(QStringLiteral("elenco"));
    for (int row = 0; grid && row < grid->rowCount(); ++row)
        if (const QTableWidgetItem* item = grid->item(row, 2); item && !item->text().trimmed().isEmpty())
            out << item->text().trimmed();
    return out;
}

}  // namespace

class TestSharedAgenda : public QObject {
    Q_OBJECT

private slots:

    // B deletes and compacts under A's open window; A then stores a new appointment, and changes one that
    // the compaction moved.
    void storedAfterAnotherCopysCompaction()
    {
        testing::TestDrive drive;
        platform::Clock::setFixed(QDateTime(QDate(2024, 3, 7), QTime(9, 30)));
        drive.write(FileName, agendaBytes(" 3", {at("20240305", "Riunione"), at("20240310", "Dentista"),
                                                 at("20240320", "Banca")}));
        auto* w = qobject_cast<zefage*>(platform::WindowRegistry::show(QStringLiteral("zefage")));
        QVERIFY(w);
        QCOMPARE(listedDescriptions(w), (QStringList{"Riunione", "Dentista", "Banca"}));

        CopyB b;
        QVERIFY(b.started());
        QCOMPARE(b.run(QStringLiteral("deletecompact|Riunione")), QStringLiteral("ok"));

        testing::clickCopi(w, 2);  // "Nuovo"
        QTest::keyClicks(w->findChild<QLineEdit*>(QStringLiteral("Text1(0)")), QStringLiteral("Cena Bianchi"));
        testing::clickCopi(w, 1);  // "Memorizza"
        QVERIFY(platform::MessageScript::take().isEmpty());
        const QByteArray bytes = drive.bytes(FileName);
        QCOMPARE(testing::agendaRecord(bytes, 1).left(8), QByteArray(" 3      "));
        QCOMPARE(liveAppointments(bytes), (std::map<QString, int>{{"Dentista", 1}, {"Banca", 1}, {"Cena Bianchi", 1}}));
        QVERIFY(listedDescriptions(w).contains(QStringLiteral("Cena Bianchi")));
        QVERIFY(!listedDescriptions(w).contains(QStringLiteral("Riunione")));

        // "Banca" opened (appointment 2, the list in date order: Cena Bianchi today, Dentista, Banca); B deletes
        // "Dentista" and compacts, so "Banca" becomes 1 and record 2 holds "Cena Bianchi".
        testing::clickRow(w->findChild<QTableWidget*>(QStringLiteral("elenco")), 2);
        QCOMPARE(w->editedAppointment(), 2);
        QCOMPARE(b.run(QStringLiteral("deletecompact|Dentista")), QStringLiteral("ok"));
        const QByteArray compacted = drive.bytes(FileName);
        w->findChild<QLineEdit*>(QStringLiteral("Text1(1)"))->setText(QStringLiteral("Filiale"));
        testing::clickCopi(w, 1);
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].text.contains(QStringLiteral("altra postazione")));
        QCOMPARE(drive.bytes(FileName), compacted);
        QVERIFY(!w->findChild<QWidget*>(QStringLiteral("app"))->isHidden());  // what was typed stays
    }

    // B holds the agenda's turn and does not let go (a copy that hangs): "Memorizza" says that the agenda is in
    // use at another workstation, not that the disk failed; the editor keeps what was typed, and once B lets
    // go the same "Memorizza" stores it.
    void storeWhileAnotherCopyHoldsTheAgenda()
    {
        testing::TestDrive drive;
        platform::Clock::setFixed(QDateTime(QDate(2024, 3, 7), QTime(9, 30)));
        drive.write(FileName, agendaBytes(" 1", {at("20240305", "Riunione")}));
        auto* w = qobject_cast<zefage*>(platform::WindowRegistry::show(QStringLiteral("zefage")));
        QVERIFY(w);
        CopyB b;
        QVERIFY(b.started());
        QCOMPARE(b.run(QStringLiteral("hold")), QStringLiteral("ok"));
        const QByteArray before = drive.bytes(FileName);

        testing::clickCopi(w, 2);  // "Nuovo"
        QTest::keyClicks(w->findChild<QLineEdit*>(QStringLiteral("Text1(0)")), QStringLiteral("Cena Bianchi"));
        testing::clickCopi(w, 1);  // "Memorizza": waits for B's turn, which does not end
        auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.contains(QStringLiteral("in uso da un'altra postazione")), qPrintable(shown[0].text));
        QVERIFY2(!shown[0].text.contains(QStringLiteral("spazio libero")), qPrintable(shown[0].text));
        QCOMPARE(drive.bytes(FileName), before);
        QVERIFY(!w->findChild<QWidget*>(QStringLiteral("app"))->isHidden());
        QCOMPARE(w->findChild<QLineEdit*>(QStringLiteral("Text1(0)"))->text(), QStringLiteral("Cena Bianchi"));

        QCOMPARE(b.run(QStringLiteral("release")), QStringLiteral("ok"));
        testing::clickCopi(w, 1);
        QVERIFY(platform::MessageScript::take().isEmpty());
        QCOMPARE(liveAppointments(drive.bytes(FileName)), (std::map<QString, int>{{"Riunione", 1}, {"Cena Bianchi", 1}}));
    }

    // A stores, changes and deletes while B adds, deletes and compacts again and again: every store of A is in
    // the file once, every change and deletion of A landed, and the count holds them all.
    void storesBesideCompactions()
    {
        testing::TestDrive drive;
        drive.write(FileName, agendaBytes(" 1", {at("20240301", "Primo")}));
        AgendaFile file(store::AgendaChannel);
        QVERIFY(file.open(drive.data(FileName)));
        CopyB b;
        QVERIFY(b.started());
        const QString stop = drive.data(QStringLiteral("stop"));
        b.send(QStringLiteral("churn|") + stop);
        QCOMPARE(b.answer(), QStringLiteral("started"));

        std::map<QString, int> expected{{"Primo", 1}};
        for (int i = 1; i <= 40; ++i) {
            const QString name = QStringLiteral("A %1").arg(i, 2, 10, QLatin1Char('0'));
            QVERIFY(file.append(appointmentNamed(name)).has_value());
            expected[name] = 1;
            if (i % 4 == 0) {  // the one stored before: changed
                const QString before = QStringLiteral("A %1").arg(i - 1, 2, 10, QLatin1Char('0'));
                bool done = false;
                for (int attempt = 0; attempt < 50 && !done; ++attempt) {
                    const auto [k, shown] = findAppointment(file, before);
                    QVERIFY(k > 0);
                    done = file.change(k, shown, appointmentNamed(before + QStringLiteral(" bis"))) ==
                           AgendaFile::Change::Written;
                }
                QVERIFY(done);
                expected.erase(before);
                expected[before + QStringLiteral(" bis")] = 1;
            }
            if (i % 5 == 0) {  // the one stored two before: deleted
                QString gone = QStringLiteral("A %1").arg(i - 2, 2, 10, QLatin1Char('0'));
                if (!expected.count(gone))
                    gone += QStringLiteral(" bis");
                QVERIFY(deleteAppointment(file, gone));
                expected.erase(gone);
            }
            QThread::msleep(2);
        }
        QFile(stop).open(QIODevice::WriteOnly);
        const QString churned = b.answer();
        QVERIFY2(churned.startsWith(QStringLiteral("ok ")), qPrintable(churned));
        QVERIFY2(churned.mid(3).toInt() >= 3, qPrintable(churned));  // the compactions ran beside the stores
        file.close();

        std::map<QString, int> live = liveAppointments(drive.bytes(FileName));
        std::erase_if(live, [](const auto& e) { return e.first.startsWith(QStringLiteral("B ")); });
        QCOMPARE(live, expected);
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--copy-b") == 0)
        return runCopyB(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    agenda::registerWindows();
    TestSharedAgenda test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharedagenda.moc"
