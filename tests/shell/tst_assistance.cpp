// The Internet menu and the toolbar's outside programs: the assistance program's stand-in started with its
// command code, the archive file mask, its pending update, the publisher's site, the calculator, and the two
// help documents written at the first start and opened from the toolbar.
#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "../store/StoreFixtures.h"
#include "platform/Paths.h"
#include "platform/Program.h"
#include "platform/Shell.h"
#include "platform/WindowRegistry.h"
#include "shell/Assistance.h"
#include "shell/BackgroundPictures.h"
#include "shell/HelpDocuments.h"
#include "shell/ShellWindows.h"
#include "shell/kartix.h"
#include "store/StoreWindows.h"
#include "support/TestSupport.h"
#include "ShellFixtures.h"

namespace {

// Ends with a blank because the error number is appended to it.
const QString StartError = QStringLiteral("Si è verificato un errore durante l'esecuzione del programma: errore ");

QString programFile(const QString& name) { return platform::Paths::programFile(name); }

// Returns "(none)" for a file that cannot be opened, which keeps a missing file apart from an
// empty one. The update rows use the same word as their mark for "no file", so the two can be
// compared directly.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

// Replaces whatever the file held. A failed check in here is recorded and leaves this helper only;
// the calling test goes on to its next line.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Opens the last archive of the list, so the list must not be empty: {1, 12} starts with 12 open.
// Messages of the start are cleared before returning.
kartix* start(const QList<int>& archives = {1})
{
    kartix* w = testing::startOnDirectory(archives, archives.last());
    platform::MessageScript::clear();
    return w;
}

// Runs function `index` of the Internet menu: its menu item, or the main window's handler for the two that
// only the toolbar reaches.
void internet(kartix* w, int index)
{
    // The menu item is looked up by the name that arrayName builds from "x_zef" and the index.
    // When there is none, the handler is called directly with the same index.
    if (auto* item = w->findChild<QAction*>(platform::arrayName(QStringLiteral("x_zef"), index)))
        item->trigger();
    else
        w->x_zef_Click(index);
}

// The toolbar key of the default table for `hint`.
QAbstractButton* toolbarKey(kartix* w, const QString& hint)
{
    // Both conditions are needed: the name prefix limits the search to this button array, and the
    // accessible name carries the hint. The result is null when no key has that hint.
    for (auto* b : w->findChildren<QAbstractButton*>())
        if (b->objectName().startsWith(QLatin1String("bottoni1(")) && b->accessibleName() == hint)
            return b;
    return nullptr;
}

void waitForTheStandIn()
{
    QFile::remove(programFile(QStringLiteral("brvxass.run")));
    QTRY_VERIFY(!platform::Shell::isRunning(shell::AssistanceProgram));
}

// Extracts the text of a PDF with the pdftotext tool. A missing or failing tool gives a sentence
// instead of the text, so the caller's search for its words fails. The text is simplified because
// a phrase may be broken over two lines of the page; with runs of white space reduced to one blank
// it is still found.
QString pdfText(const QString& path)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        return QStringLiteral("pdftotext is missing: scripts/setup installs poppler-utils");
    QProcess p;
    // The final "-" sends the text to standard output, where it is read below.
    p.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("pdftotext failed");
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

}  // namespace

// Each test works on its own TestDrive and puts the files it needs into the program folder or the
// data folder before it calls start(), because the start already acts on some of them, such as a
// pending update. Outside programs are replaced by shell scripts that write down what they were
// given, and documents and sites by the list kept in Shell::Script. Scripts run in processes of
// their own, so their traces are awaited with the QTRY macros, while messages are there as soon as
// the command returns.
class TestAssistance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        store::registerWindows();
        shell::registerWindows();
    }

    void standInStartedWithItsCode_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("code");
        // Index 6 is absent because it opens a site and starts no program; publisherSite covers
        // it.
        QTest::newRow("check for updates") << 0 << QByteArray("SCH005");
        QTest::newRow("download updates, then the end") << 1 << QByteArray("SCH001");
        QTest::newRow("toolbar only: 2") << 2 << QByteArray("SCH011");
        QTest::newRow("message to the centre") << 3 << QByteArray("SCH007");
        QTest::newRow("copy of the archives") << 4 << QByteArray("SCH008");
        QTest::newRow("toolbar only: 5") << 5 << QByteArray("SCH002");
        QTest::newRow("mail parameters") << 7 << QByteArray("SCH009");
    }
    void standInStartedWithItsCode()
    {
        QFETCH(int, index);
        QFETCH(QByteArray, code);
        testing::TestDrive drive;
        // Installed before the command is given; without it the command would end in the error
        // message tested further down.
        testing::installAssistanceStandIn();
        kartix* w = start();
        internet(w, index);
        QTRY_COMPARE(testing::assistanceArguments(), code + "\n");
        QVERIFY(platform::MessageScript::shown().isEmpty());
        // Downloading updates (index 1) is the one command that also ends the main program.
        QCOMPARE(drive.ended(), index == 1);
        waitForTheStandIn();
    }

    void notStartedTwiceWhileItRuns()
    {
        testing::TestDrive drive;
        testing::installAssistanceStandIn();
        writeFile(programFile(QStringLiteral("brvxass.run")), "");
        kartix* w = start();
        internet(w, 0);
        // Both waits are needed: the process may be running before it has written its argument,
        // and the later comparison requires that first line to be there.
        QTRY_VERIFY(platform::Shell::isRunning(shell::AssistanceProgram));
        QTRY_COMPARE(testing::assistanceArguments(), QByteArray("SCH005\n"));
        // While our copy runs it gets no second command; "Scarica aggiornamenti" ends the program all the same.
        internet(w, 3);
        internet(w, 4);
        QVERIFY(!drive.ended());
        internet(w, 1);
        QVERIFY(drive.ended());
        // That nothing was started cannot be awaited, so a second copy gets a tenth of a second to
        // leave its line before the file is compared.
        QTest::qWait(100);
        QCOMPARE(testing::assistanceArguments(), QByteArray("SCH005\n"));
        QVERIFY(platform::MessageScript::shown().isEmpty());

        // Once it has ended, it is started again.
        waitForTheStandIn();
        // Index 1 has ended the program above, so its state is reset before another command is
        // given.
        platform::Program::reset();
        internet(w, 7);
        QTRY_COMPARE(testing::assistanceArguments(), QByteArray("SCH005\nSCH009\n"));
        waitForTheStandIn();
    }

    void archiveFileMask()
    {
        testing::TestDrive drive;
        testing::installAssistanceStandIn();
        kartix* w = start({1, 12});
        testing::makeCurrent(12);
        // The stand-in finds the mask in place when it starts.
        QFile script(programFile(shell::AssistanceProgram));
        QVERIFY(script.open(QIODevice::Append));
        script.write("cat \"$dir/brvxass.lgg\" >> \"$dir/brvxass.args\"\n");
        // Closing writes the added line to disk, which must happen before the script is run.
        script.close();
        internet(w, 4);
        // The archive number is padded to three digits, so 12 gives brv012*.*, and the line ends
        // with CR and LF.
        QTRY_COMPARE(testing::assistanceArguments(), QByteArray("SCH008\nbrv012*.*\r\n"));
        QCOMPARE(bytesOf(programFile(shell::ArchiveFileMaskFile)), QByteArray("brv012*.*\r\n"));
        waitForTheStandIn();

        // Without the program the mask is written all the same, and the failure told.
        QFile::remove(programFile(shell::AssistanceProgram));
        // Another archive gives another mask, so the file checked below cannot be the one left by
        // the first command.
        testing::makeCurrent(1);
        internet(w, 4);
        QCOMPARE(bytesOf(programFile(shell::ArchiveFileMaskFile)), QByteArray("brv001*.*\r\n"));
        QCOMPARE(platform::MessageScript::take().size(), 1);
    }

    void programThatCannotStart_data()
    {
        QTest::addColumn<QByteArray>("file");  // empty: no file at all
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("error");
        // The expected numbers are the Linux error codes: 2 for a file that does not exist, 13 for
        // permission denied.
        QTest::newRow("missing") << QByteArray() << 0 << 2;
        QTest::newRow("missing, download updates: no end") << QByteArray() << 1 << 2;
        // writeFile creates the script without execute permission, and that alone makes the start
        // fail.
        QTest::newRow("not executable") << QByteArray("#!/bin/sh\n") << 3 << 13;
    }
    void programThatCannotStart()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, index);
        QFETCH(int, error);
        testing::TestDrive drive;
        if (!file.isEmpty())
            writeFile(programFile(shell::AssistanceProgram), file);
        kartix* w = start();
        internet(w, index);
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, StartError + QString::number(error));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        // The program ends only after the assistance program has really been started, so the row
        // with index 1 must leave the main window open as well.
        QVERIFY(!drive.ended());
        QVERIFY(w->isVisible());
    }

    void publisherSite()
    {
        testing::TestDrive drive;
        kartix* w = start();  // no assistance program: the site needs none
        // Set only after the start, because the start-up reads the same variable to download the
        // bulletin and would contact this address. It is removed right after the command, before a
        // failing check can leave the test.
        qputenv("BRIVOLA_BULLETIN_URL", "http://127.0.0.1:8080");
        internet(w, 6);
        qunsetenv("BRIVOLA_BULLETIN_URL");
        // The address was given without a path and is opened with "/" added.
        QCOMPARE(platform::Shell::Script::take(), QStringList{QStringLiteral("http://127.0.0.1:8080/")});
        QVERIFY(platform::MessageScript::take().isEmpty());

        internet(w, 6);  // no address set
        QVERIFY(platform::Shell::Script::take().isEmpty());
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        // The message names the variable that has to be set.
        QVERIFY(shown[0].text.contains(QStringLiteral("BRIVOLA_BULLETIN_URL")));
    }

    // The pending copy installed at start-up: before (installed, pending) and after.
    void update_data()
    {
        QTest::addColumn<QByteArray>("installed");  // "(none)": no file
        QTest::addColumn<QByteArray>("pending");
        QTest::newRow("over the installed one") << QByteArray("#!/bin/sh\necho vecchio\n")
                                                << QByteArray("#!/bin/sh\necho nuovo\n");
        QTest::newRow("the first installation") << QByteArray("(none)") << QByteArray("#!/bin/sh\necho primo\n");
        QTest::newRow("nothing pending") << QByteArray("#!/bin/sh\necho vecchio\n") << QByteArray("(none)");
    }
    void update()
    {
        QFETCH(QByteArray, installed);
        QFETCH(QByteArray, pending);
        testing::TestDrive drive;
        // The marked rows create no file, so the first installation really finds an empty place.
        if (installed != "(none)")
            writeFile(programFile(shell::AssistanceProgram), installed);
        if (pending != "(none)")
            writeFile(programFile(shell::AssistancePending), pending);
        // The pending copy is installed by the start itself; no command follows.
        start();
        QVERIFY(platform::MessageScript::shown().isEmpty());
        if (pending == "(none)") {
            QCOMPARE(bytesOf(programFile(shell::AssistanceProgram)), installed);
            return;
        }
        QCOMPARE(bytesOf(programFile(shell::AssistanceProgram)), pending);
        // The pending file was written without execute permission, so the installation has to add
        // it.
        QVERIFY(QFileInfo(programFile(shell::AssistanceProgram)).isExecutable());
        QVERIFY(!QFile::exists(programFile(shell::AssistancePending)));
        // The pattern also matches the pending file and any helper file with that prefix, so a
        // leftover of the copying would be seen.
        QCOMPARE(QDir(platform::Paths::programFolder()).entryList({QStringLiteral("brvxass*")}),
                 QStringList{QStringLiteral("brvxass")});
    }

    // An update that breaks off halfway must leave both files whole: the installed program stays
    // usable and the pending copy can be tried again.
    void failedUpdateKeepsTheInstalledProgram()
    {
        testing::TestDrive drive;
        const QByteArray installed = "#!/bin/sh\necho vecchio\n";
        // The pending copy has 10 + 8000 = 8010 bytes, above the limit of 4000 set below, so its
        // copy cannot be completed. Both files are written before the limit is in force.
        const QByteArray pending = QByteArray("#!/bin/sh\n") + QByteArray(8000, '#');
        writeFile(programFile(shell::AssistanceProgram), installed);
        writeFile(programFile(shell::AssistancePending), pending);
        shell::UpdateOutcome outcome;
        {
            // The limit holds until the end of this block. The outcome is kept in a variable
            // outside it, so the checks and the second try run without the limit.
            testing::FileSizeLimit limit(4000);
            outcome = shell::ApplyAssistantUpdate();
        }
        QCOMPARE(outcome, shell::UpdateOutcome::Failed);
        QCOMPARE(bytesOf(programFile(shell::AssistanceProgram)), installed);
        QCOMPARE(bytesOf(programFile(shell::AssistancePending)), pending);
        // The installed and the pending file, and no partial copy beside them.
        QCOMPARE(QDir(platform::Paths::programFolder()).entryList({QStringLiteral("brvxass*")}),
                 QStringList({QStringLiteral("brvxass"), QStringLiteral("brvxass.ex_")}));
        // The next try, with room, installs it.
        QCOMPARE(shell::ApplyAssistantUpdate(), shell::UpdateOutcome::Installed);
        QCOMPARE(bytesOf(programFile(shell::AssistanceProgram)), pending);
    }

    void calculator_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("started");
        QTest::newRow("one") << QStringList{"kcalc"} << "kcalc";
        // The folder holds xcalc too, yet gnome-calculator is expected: the order of the program's
        // own list decides.
        QTest::newRow("the first of the list") << QStringList{"xcalc", "gnome-calculator"} << "gnome-calculator";
        QTest::newRow("none") << QStringList() << QString();
    }
    void calculator()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, started);
        testing::TestDrive drive;
        const QString bin = drive.root() + QStringLiteral("/bin");
        QVERIFY(QDir().mkpath(bin));
        for (const QString& name : present) {
            // Each script writes its own name into one shared file, so the content of that file
            // tells which calculator was started.
            writeFile(bin + QLatin1Char('/') + name,
                      "#!/bin/sh\necho " + name.toLatin1() + " > '" + QFile::encodeName(drive.root()) + "/started'\n");
            // Without execute permission the script would not count as a program that can be
            // started.
            QFile::setPermissions(bin + QLatin1Char('/') + name, QFile::ReadOwner | QFile::ExeOwner);
        }
        kartix* w = start();
        const QByteArray path = qgetenv("PATH");
        // The search path is reduced to the test's folder, so a calculator installed on the
        // machine cannot be found. The scripts still run, because they name /bin/sh in full and
        // echo is built into the shell.
        qputenv("PATH", QFile::encodeName(bin));
        QTest::mouseClick(toolbarKey(w, QStringLiteral("Calcolatrice")), Qt::LeftButton);
        // Restored before any check can leave the test, since the variable belongs to the whole
        // process and later tests need it.
        qputenv("PATH", path);
        const auto shown = platform::MessageScript::take();
        if (started.isEmpty()) {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].text, QStringLiteral("Non è possibile eseguire questa applicazione: errore 2"));
            QCOMPARE(shown[0].icon, platform::Icon::Critical);
            return;
        }
        QVERIFY(shown.isEmpty());
        // The script first creates the file and then fills it, so the comparison is repeated until
        // the name is there.
        QTRY_COMPARE(bytesOf(drive.root() + QStringLiteral("/started")), started.toLatin1() + "\n");
    }

    void helpDocumentsWrittenAtFirstStart()
    {
        testing::TestDrive drive;
        QVERIFY(shell::installBuiltInFiles());
        const QString guide = drive.data(QStringLiteral("brivola1.pdf"));
        const QString notes = drive.data(QStringLiteral("brv_agg1.pdf"));
        // A PDF file begins with these characters; the words inside are checked through the
        // extracted text.
        QVERIFY(bytesOf(guide).startsWith("%PDF-"));
        QVERIFY(bytesOf(notes).startsWith("%PDF-"));
        const QString guideText = pdfText(guide);
        // The words are spread over the guide, so a document with only its first pages would not
        // pass. The failing word is printed as the message.
        for (const char* words : {"Guida in linea", "Avvio e accesso", "Tabella utenti", "girasolebianco",
                                  "Gestione schede", "Stampa elenco schede", "Funzioni non ancora disponibili"})
            QVERIFY2(guideText.contains(QString::fromUtf8(words)), words);
        QVERIFY(pdfText(notes).contains(QStringLiteral("Novità della versione 13.1.1")));

        // A document already there stays as it is.
        writeFile(notes, "%PDF-1.4 mia\n");
        QVERIFY(shell::installBuiltInFiles());
        QCOMPARE(bytesOf(notes), QByteArray("%PDF-1.4 mia\n"));
    }

    // The toolbar's help keys: the document opened, or the message of a failed opening.
    void helpKeys_data()
    {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("viewer");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("message");
        QTest::newRow("guide") << "Guida in linea" << true << true << "brivola1.pdf" << QString();
        QTest::newRow("notes") << "Dettaglio ultimi aggiornamento" << true << true << "brv_agg1.pdf" << QString();
        QTest::newRow("guide missing")
            << "Guida in linea" << false << true << QString()
            << QStringLiteral("Non è stato possibile aprire il file PDF della guida in linea (File PDF non trovato)");
        // The document is expected in the list although no viewer opens it, because the attempt
        // itself is recorded.
        QTest::newRow("no viewer")
            << "Dettaglio ultimi aggiornamento" << true << false << "brv_agg1.pdf"
            << QStringLiteral("Si è verificato un errore durante l'esecuzione di Acrobat Reader (Programma Acrobat "
                              "Reader non installato o non disponibile). Clic su SI per scaricare ed installare una "
                              "nuova versione di Acrobat Reader oppure su NO per terminare la procedura");
    }
    void helpKeys()
    {
        QFETCH(QString, hint);
        QFETCH(bool, present);
        QFETCH(bool, viewer);
        QFETCH(QString, opened);
        QFETCH(QString, message);
        testing::TestDrive drive;
        if (present) {
            drive.write(QStringLiteral("brivola1.pdf"), "%PDF-1.4\n");
            drive.write(QStringLiteral("brv_agg1.pdf"), "%PDF-1.4\n");
        }
        kartix* w = start();
        // Set after the start and before the click, so that it is the opening of the document that
        // fails.
        if (!viewer)
            platform::Shell::Script::failOpening();
        QTest::mouseClick(toolbarKey(w, hint), Qt::LeftButton);
        const QStringList documents = platform::Shell::Script::take();
        // A missing document is noticed before any attempt to open it, so the list stays empty in
        // that row.
        QCOMPARE(documents.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty())
            QCOMPARE(documents[0], drive.data(opened));
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), message.isEmpty() ? 0 : 1);
        if (message.isEmpty())
            return;
        QCOMPARE(shown[0].text, message);
        QCOMPARE(shown[0].title, QStringLiteral("Guida in linea"));
        // A missing file is only reported, while a missing viewer leads to a question, because the
        // user may choose to download one.
        QCOMPARE(shown[0].icon, viewer ? platform::Icon::Critical : platform::Icon::Question);
        if (viewer)
            return;
        // Yes: the viewer's download page.
        QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
        // The key is pressed a second time with "Yes" queued. At the first press no answer was
        // queued, and only the document was recorded.
        platform::MessageScript::answer(platform::Answer::Yes);
        QTest::mouseClick(toolbarKey(w, hint), Qt::LeftButton);
        const QStringList after = platform::Shell::Script::take();
        // First the document that fails to open again, then the download page.
        QCOMPARE(after.size(), 2);
        QVERIFY(after[1].startsWith(QStringLiteral("https://")));
    }
};

BRIVOLA_TEST_MAIN_ON_SCREEN(TestAssistance, 1024, 768)
#include "tst_assistance.moc"
