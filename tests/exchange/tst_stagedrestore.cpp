// A restore stopped midway: a second copy of the program (this program started again with "--copy-b") stages
// a backup beside the data folder and stops there, as a copy that hangs, and is then killed. Its staged copy
// stays while it lives; once it is gone, the next restore removes what it left.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

#include <csignal>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include <unistd.h>

#include "ExchangeFixtures.h"
#include "exchange/Restore.h"
#include "support/SecondCopy.h"

using namespace extest;

namespace {

// ---- Copy B: "restore|FOLDER" restores from the folder and, once the first file is staged, answers "ok" and
// its process id and stops there for good.
int runCopyB(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    platform::Paths::install();
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList w = QString::fromStdString(line).split(QLatin1Char('|'));
        if (w.value(0) != QLatin1String("restore")) {
            std::cout << "fail unknown command" << std::endl;
            continue;
        }
        int files = 0;
        exchange::RestoreFromFolder(w.value(1), true, [&](const QString&) {
            if (++files == 2) {
                std::cout << "ok " << ::getpid() << std::endl;
                for (;;)
                    QThread::sleep(1);
            }
        }, {});
        std::cout << "fail restored" << std::endl;
    }
    return 0;
}

QStringList stagings()
{
    return QDir(platform::Paths::programFolder())
        .entryList({QStringLiteral(".brivola-ripristino-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

QString backupFolder(const testing::TestDrive& drive)
{
    const QString folder = drive.root() + QStringLiteral("/copia");
    QDir().mkpath(folder);
    const QString data = platform::Paths::dataFolder();
    for (const QString& f : QDir(data).entryList(QDir::Files))
        QFile::copy(data + f, folder + QLatin1Char('/') + f);
    return folder;
}

}  // namespace

class TestStagedRestore : public QObject {
    Q_OBJECT

private slots:
    void stagedCopyOfAKilledRestoreIsRemoved()
    {
        testing::TestDrive drive;
        openArchive(1);
        addCard({{"Rossi Mario"}});
        const QString source = backupFolder(drive);
        QVERIFY(QDir(source).entryList(QDir::Files).size() >= 2);
        auto restore = [&] {
            return exchange::RestoreFromFolder(source, true, {}, [] { store::CloseStoreChannels(); }).result;
        };

        std::optional<testing::SecondCopy> b(std::in_place);
        QVERIFY(b->started());
        const QString said = b->run(QStringLiteral("restore|") + source);
        QVERIFY2(said.startsWith(QLatin1String("ok ")), qPrintable(said));
        const pid_t pid = pid_t(said.mid(3).toInt());
        const QStringList left = stagings();
        QCOMPARE(left.size(), 1);

        // While B works there, its staged copy stays.
        QCOMPARE(restore(), exchange::RestoreOutcome::Result::Restored);
        QCOMPARE(stagings(), left);

        QCOMPARE(::kill(pid, SIGKILL), 0);
        b.reset();
        QCOMPARE(stagings(), left);
        QCOMPARE(restore(), exchange::RestoreOutcome::Result::Restored);
        QCOMPARE(stagings(), QStringList());
        QVERIFY(!QFile::exists(platform::Paths::programFolder() + left.value(0)));
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--copy-b") == 0)
        return runCopyB(argc, argv);
    QApplication app(argc, argv);
    TestStagedRestore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stagedrestore.moc"
