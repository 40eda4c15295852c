// The e-mail window "Invia lettere (mailing elettronico)" through its controls: the send flags and Check1,
// the mail server settings it needs to open, and "Invia": one message per marked card with an address, each
// with its own letter, through a server in the test or a stand-in mail program; the refusals before anything
// is sent, the cards that fail and are counted, the window that stays open while it sends.
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QTableView>
#include <QTextDocument>

#include "../selection/SelectionFixtures.h"
#include "LetterFixtures.h"
#include "MailFixtures.h"
#include "mailing/MailingWindows.h"
#include "mailing/zefmail.h"
#include "platform/WindowRegistry.h"
#include "richtext/Rtf.h"
#include "selection/SelectionModel.h"
#include "store/PrintSettings.h"
#include "support/WindowFixtures.h"

using namespace mailtest;
using platform::Answer;
using platform::MessageScript::take;

namespace {

const QString Template = QStringLiteral("Gentile $$$002$$$ ($$$022$$$)");
const QString Done = QStringLiteral("Invio lettere a mezzo e.mail");

QCheckBox* check1(QWidget* w) { return w->findChild<QCheckBox*>(QStringLiteral("Check1")); }

// Column c of the listed rows, trailing blanks dropped.
QStringList column(zefmail* w, int c)
{
    QStringList cells;
    const auto* model = w->grid();
    for (int i = 0; i < model->listed(); ++i)
        cells << model->data(model->index(i, c)).toString().trimmed();
    return cells;
}

// "Invia lettere (mailing elettronico)" once it is active; the boxes of its load are forgotten.
zefmail* openMail()
{
    return testing::openActive<zefmail>(QStringLiteral("zefmail"), testing::LoadMessages::Forget);
}

// Archive 001 with the cards, template 001, the letters folder "C:\lettere" (made), subject and body, the
// server settings for `port` and the window open.
zefmail* mailWindow(const testing::TestDrive& drive, const QList<testing::Card>& cards, quint16 port,
                    const QByteArray& mailSwitch = "0")
{
    testing::openSelectionArchive();
    testing::writeCards(cards);
    lettertest::writeIndex(drive, {lettertest::indexRecord("Circolare", "001")});
    lettertest::writeTemplateFile(drive, 1, Template);
    QDir(drive.root()).mkdir(QStringLiteral("lettere"));
    drive.write(QStringLiteral("brvsch.pdf"), crlfLines({"C:\\lettere", "Lettera per voi", "Riga 1", "Riga 2"}));
    writeServerSettings(port, mailSwitch);
    auto* w = openMail();
    if (w) {
        modSMTP::SmtpLimits quick;
        quick.greeting = 1000;
        w->setLimits(quick, 10000);
    }
    return w;
}

// A reply waited for 300 ms at most, so that a silent server is given up soon.
void shortReplyLimit(zefmail* w)
{
    modSMTP::SmtpLimits limits;
    limits.greeting = 1000;
    limits.reply = 300;
    w->setLimits(limits, 10000);
}

testing::Card card(const QString& name, const QString& email, char flag = '1')
{
    testing::Card c{name};
    c.email = email;
    c.sendFlag = flag;
    return c;
}

// Sends with Yes to the question; gives the boxes shown after it.
QList<platform::ShownMessage> invia(zefmail* w)
{
    platform::MessageScript::answer(Answer::Yes);
    testing::clickButton(w, QStringLiteral("stampante"));
    auto shown = take();
    if (shown.isEmpty() || shown[0].text != QLatin1String("Inviare il prospetto alle schede selezionate?"))
        return {{QStringLiteral("<no question>"), {}, platform::Icon::None, platform::Buttons::Ok, Answer::Ok}};
    shown.removeFirst();
    return shown;
}

QString counts(int sent, int withoutAddress, int failed)
{
    return QStringLiteral("Operazione terminata\n\nMessaggi inviati: %1\nSchede senza indirizzo e-mail: %2\n"
                          "Invii non riusciti: %3")
        .arg(sent)
        .arg(withoutAddress)
        .arg(failed);
}

// How the final box of a mailing that stopped says where: between two cards, or at the card being sent.
const QString StoppedBetween = QStringLiteral("l'invio è stato fermato prima dell'ultima scheda.");
QString stoppedAt(int card, int marked)
{
    return QStringLiteral("l'invio è stato fermato alla scheda selezionata n. %1 di %2, che non è stata inviata.")
        .arg(card)
        .arg(marked);
}
const QString StoppedAtLast =
    QStringLiteral("l'invio è stato fermato all'ultima scheda selezionata, che non è stata inviata.");

// The final box of a mailing that stopped.
QString stoppedCounts(const QString& where, int sent, int withoutAddress, int failed, int notTried)
{
    return QStringLiteral("Operazione interrotta: %1\n\n"
                          "Messaggi inviati: %2\nSchede senza indirizzo e-mail: %3\nInvii non riusciti: %4\n"
                          "Schede selezionate non elaborate: %5")
        .arg(where)
        .arg(sent)
        .arg(withoutAddress)
        .arg(failed)
        .arg(notTried);
}

// The plain text of an RTF letter.
QString letterText(const QByteArray& rtf)
{
    QTextDocument doc;
    if (!richtext::readRtf(rtf, &doc))
        return QStringLiteral("<no RTF>");
    return richtext::plainText(&doc);
}

// A stand-in for the system's mail program: records its arguments ("N.args", one a line) and its input
// ("N.in") in `folder`, and ends with `status`.
QString standInMailProgram(const QString& folder, int status = 0)
{
    const QString path = folder + QStringLiteral("/sendmail");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(QStringLiteral("#!/bin/sh\n"
                           "n=$(ls '%1' | grep -c '\\.args$')\n"
                           "n=$((n + 1))\n"
                           "printf '%s\\n' \"$@\" > '%1/'$n.args\n"
                           "cat > '%1/'$n.in\n"
                           "exit %2\n")
                .arg(folder)
                .arg(status)
                .toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The attachment of a MIME message: its base64 part after the header naming "lettera.rtf", decoded.
QByteArray mimeAttachment(const QByteArray& message)
{
    const qsizetype named = message.indexOf("filename=\"lettera.rtf\"");
    const qsizetype start = message.indexOf("\n\n", named);
    const qsizetype end = message.indexOf("\n--", start);
    if (named < 0 || start < 0 || end < 0)
        return "<no attachment>";
    return QByteArray::fromBase64(message.mid(start + 2, end - start - 2));
}

}  // namespace

class TestZefmail : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { mailing::registerWindows(); }
    void cleanup() { qunsetenv("BRIVOLA_SENDMAIL"); }

    // Marks from the send flags ("1" only); Check1 leaves out every card whose flag is not above 0, at the
    // next refill only. Check1 stands over the search boxes and has the focus after the load.
    void sendFlagsAndCheck1()
    {
        testing::TestDrive drive;
        zefmail* w = mailWindow(drive,
                                {card("UNO", "uno@x.it", '1'), card("ZERO", "zero@x.it", '0'), card("BIANCO", "", ' '),
                                 card("LETTERA", "l@x.it", 'A'), card("DUE", "due@x.it", '2')},
                                closedPort());
        QVERIFY(w);
        QCOMPARE(column(w, 0), QStringList({"UNO", "ZERO", "BIANCO", "LETTERA", "DUE"}));
        QCOMPARE(column(w, 1), QStringList({"uno@x.it", "zero@x.it", "", "l@x.it", "due@x.it"}));
        QCOMPARE(column(w, 2), QStringList({"SI", "NO", "NO", "NO", "NO"}));
        QCOMPARE(w->grid()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("E-mail"));
        QCOMPARE(w->grid()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Invia"));
        QCOMPARE(QApplication::focusWidget(), check1(w));
        QCOMPARE(platform::topTwips(check1(w)), 6540 - 240 * 2);  // two rows of search boxes

        QTest::mouseClick(check1(w), Qt::LeftButton, {}, QPoint(5, check1(w)->height() / 2));
        QVERIFY(check1(w)->isChecked());
        QCOMPARE(column(w, 0).size(), 5);  // nothing until the next refill
        testing::clickButton(w, QStringLiteral("command3d2(0)"));
        QCOMPARE(column(w, 0), QStringList({"UNO", "DUE"}));
        QCOMPARE(column(w, 2), QStringList({"SI", "NO"}));
        QCOMPARE(w->SelectionRowCount(), 3);
    }

    // "brivola.eml": four lines at least, or the window refuses to open; port and switch only when both
    // lines 5 and 6 are there. The letter settings are read with folder and subject trimmed.
    void mailServerSettings_data()
    {
        QTest::addColumn<QByteArray>("file");  // "-" none
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("mailSwitch");
        QTest::newRow("missing") << QByteArray("-") << false << "" << "";
        QTest::newRow("3 lines") << crlfLines({"1", "Studio", "studio@rossi.it"}) << false << "" << "";
        QTest::newRow("4 lines") << crlfLines({"1", "Studio", "studio@rossi.it", "smtp.rossi.it"}) << true << "25"
                                 << "0";
        QTest::newRow("5 lines") << crlfLines({"1", "Studio", "studio@rossi.it", "smtp.rossi.it", "2525"}) << true
                                 << "25" << "0";
        QTest::newRow("6 lines") << crlfLines({"1", "Studio", "studio@rossi.it", "smtp.rossi.it", "2525", "1"}) << true
                                 << "2525" << "1";
    }
    void mailServerSettings()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, opens);
        QFETCH(QString, port);
        QFETCH(QString, mailSwitch);
        testing::TestDrive drive;
        testing::openSelectionArchive();
        testing::writeCards({card("UNO", "uno@x.it")});
        drive.write(QStringLiteral("brvsch.pdf"), crlfLines({"  C:\\lettere  ", "  Oggetto  ", " Riga 1 ", "Riga 2"}));
        if (file != "-")
            writeServerSettings(file);
        QPointer<QWidget> w = platform::WindowRegistry::show(QStringLiteral("zefmail"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto shown = take();
        if (!opens) {
            QVERIFY(!w);
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].text, QStringLiteral("Non sono stati definiti i parametri di posta elettronica"));
            QCOMPARE(shown[0].icon, platform::Icon::Critical);
            QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
            return;
        }
        auto* mail = qobject_cast<zefmail*>(w.data());
        QVERIFY(mail);
        QVERIFY(shown.isEmpty());
        QCOMPARE(mail->MailMessage().SenderName, QStringLiteral("Studio"));
        QCOMPARE(mail->MailMessage().Server, QStringLiteral("smtp.rossi.it"));
        QCOMPARE(mail->MailMessage().Port, port);
        QCOMPARE(mail->MailMessage().MailSwitch, mailSwitch);
        QCOMPARE(mail->MailMessage().Subject, QStringLiteral("Oggetto"));
        QCOMPARE(mail->MailMessage().Body, QStringLiteral(" Riga 1 \r\nRiga 2\r\n"));
        QCOMPARE(mail->lettersFolder(), QStringLiteral("C:\\lettere"));
        QCOMPARE(column(mail, 0), QStringList{"UNO"});
    }

    // Three marked cards, one without an address: two messages, each with its own letter; the letter on disk
    // is the last one; "Operazione terminata" gives the counts. The user's heading lines stay as they were.
    void threeMarkedOneWithoutAddress()
    {
        testing::TestDrive drive;
        ScriptedServer server;
        zefmail* w = mailWindow(drive,
                                {card("ALFA", "alfa@x.it"), card("BETA", ""), card("GAMMA", "gamma@x.it"),
                                 card("DELTA", "delta@x.it", '0')},
                                server.port());
        QVERIFY(w);
        store::UserHeaderLines[0] = QStringLiteral("zero");
        store::UserHeaderLines[1] = QStringLiteral("Studio Rossi");
        const auto shown = invia(w);
        QCOMPARE(store::UserHeaderLines[0], QStringLiteral("zero"));
        QCOMPARE(store::UserHeaderLines[1], QStringLiteral("Studio Rossi"));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, counts(2, 1, 0));
        QCOMPARE(shown[0].title, Done);
        QCOMPARE(shown[0].icon, platform::Icon::Exclamation);
        QCOMPARE(server.connections(), 2);
        QCOMPARE(server.messages.size(), 2);
        QStringList letters;
        for (const QByteArray& m : server.messages) {
            const auto [name, data] = uudecode(unstuffed(m));
            QCOMPARE(name, QByteArray("lettera.rtf"));
            letters << letterText(data);
            QVERIFY(m.startsWith("From: Studio Rossi <studio@rossi.it>\r\n"));
            QVERIFY(m.contains("Subject: Lettera per voi\r\n\r\nRiga 1\r\nRiga 2\r\n\r\n\r\nbegin 666 lettera.rtf"));
        }
        QCOMPARE(letters, QStringList({"Gentile ALFA (alfa@x.it)", "Gentile GAMMA (gamma@x.it)"}));
        QVERIFY(server.sessions[0].contains("RCPT TO:<alfa@x.it>\r\n"));
        QVERIFY(server.sessions[1].contains("RCPT TO:<gamma@x.it>\r\n"));
        QCOMPARE(letterText(fileBytes(drive.root() + QStringLiteral("/lettere/lettera.rtf"))),
                 QStringLiteral("Gentile GAMMA (gamma@x.it)"));
        QCOMPARE(lettertest::templateText(drive, 1), Template);
        QVERIFY(w->findChild<QListWidget*>(QStringLiteral("List2"))->count() >= 14);
        QVERIFY(!w->sending());
    }

    // A template holding the office's logo and a metafile: the attachment "lettera.rtf" carries both with the
    // merged text.
    void logoInTheAttachment()
    {
        testing::TestDrive drive;
        ScriptedServer server;
        zefmail* w = mailWindow(drive, {card("ALFA", "alfa@x.it")}, server.port());
        QVERIFY(w);
        lettertest::writeTemplateWithLogo(drive, 1, "Gentile $$$002$$$", true);
        const auto shown = invia(w);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, counts(1, 0, 0));
        QCOMPARE(server.messages.size(), 1);
        const auto [name, data] = uudecode(unstuffed(server.messages[0]));
        QCOMPARE(name, QByteArray("lettera.rtf"));
        QCOMPARE(letterText(data), QStringLiteral("\uFFFC\r\nGentile ALFA\r\n\uFFFC"));
        QCOMPARE(data.count(lettertest::MetafileGroup), 1);
        QTextDocument letter;
        QVERIFY(richtext::readRtf(data, &letter));
        QTextCursor c(&letter);
        c.setPosition(1);
        QCOMPARE(richtext::pictureFileBytes(c.charFormat()), lettertest::logoPng());
        QCOMPARE(richtext::pictureImage(&letter, c.charFormat()).convertToFormat(QImage::Format_RGB32),
                 lettertest::logoImage());
    }

    // The question answered No: no connection, no letter written.
    void noToTheQuestion()
    {
        testing::TestDrive drive;
        ScriptedServer server;
        zefmail* w = mailWindow(drive, {card("ALFA", "alfa@x.it")}, server.port());
        QVERIFY(w);
        testing::clickButton(w, QStringLiteral("stampante"));
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Inviare il prospetto alle schede selezionate?"));
        QCOMPARE(shown[0].title, QStringLiteral("Invia prospetto"));
        QCOMPARE(shown[0].buttons, platform::Buttons::YesNo);
        QTest::qWait(50);
        QCOMPARE(server.connections(), 0);
        QVERIFY(!QFile::exists(drive.root() + QStringLiteral("/lettere/lettera.rtf")));
    }

    // Switch "1": the stand-in mail program gets "-i -- address" and a MIME message whose attachment
    // "lettera.rtf" is the card's own letter; no socket is used.
    void mailProgram()
    {
        testing::TestDrive drive;
        ScriptedServer server;
        QTemporaryDir calls;
        qputenv("BRIVOLA_SENDMAIL", standInMailProgram(calls.path()).toLocal8Bit());
        zefmail* w = mailWindow(drive, {card("ALFA", "alfa@x.it"), card("BETA", "beta@x.it")}, server.port(), "1");
        QVERIFY(w);
        const auto shown = invia(w);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, counts(2, 0, 0));
        QCOMPARE(server.connections(), 0);
        QCOMPARE(fileBytes(calls.filePath(QStringLiteral("1.args"))), QByteArray("-i\n--\nalfa@x.it\n"));
        QCOMPARE(fileBytes(calls.filePath(QStringLiteral("2.args"))), QByteArray("-i\n--\nbeta@x.it\n"));
        const QByteArray first = fileBytes(calls.filePath(QStringLiteral("1.in")));
        QVERIFY(first.startsWith("From: Studio Rossi <studio@rossi.it>\nTo: <alfa@x.it>\nSubject: Lettera per voi\n"));
        QVERIFY(first.contains("\n\nRiga 1\nRiga 2\n"));
        QCOMPARE(letterText(mimeAttachment(first)), QStringLiteral("Gentile ALFA (alfa@x.it)"));
        QCOMPARE(letterText(mimeAttachment(fileBytes(calls.filePath(QStringLiteral("2.in"))))),
                 QStringLiteral("Gentile BETA (beta@x.it)"));
        QCOMPARE(mimeAttachment(fileBytes(calls.filePath(QStringLiteral("2.in")))),
                 fileBytes(drive.root() + QStringLiteral("/lettere/lettera.rtf")));
    }

    // A mail program that refuses a message fails that card; one that cannot be started stops the mailing.
    void mailProgramFailures()
    {
        testing::TestDrive drive;
        QTemporaryDir calls;
        qputenv("BRIVOLA_SENDMAIL", standInMailProgram(calls.path(), 75).toLocal8Bit());
        zefmail* w = mailWindow(drive, {card("ALFA", "alfa@x.it"), card("BETA", "beta@x.it")}, closedPort(), "1");
        QVERIFY(w);
        auto shown = invia(w);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, counts(0, 0, 2));

        qputenv("BRIVOLA_SENDMAIL", QFile::encodeName(calls.filePath(QStringLiteral("manca"))));
        shown = invia(w);
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("Impossibile avviare il programma di posta")),
                 qPrintable(shown[0].text));
        QCOMPARE(shown[1].text, stoppedCounts(stoppedAt(1, 2), 0, 0, 1, 1));
    }

    // Addresses that could break a command line or pass for an option are never used: the card fails.
    void injectionCards_data()
    {
        QTest::addColumn<QByteArray>("mailSwitch");
        QTest::newRow("SMTP") << QByteArray("0");
        QTest::newRow("mail program") << QByteArray("1");
    }
    void injectionCards()
    {
        QFETCH(QByteArray, mailSwitch);
        testing::TestDrive drive;
        ScriptedServer server;
        QTemporaryDir calls;
        qputenv("BRIVOLA_SENDMAIL", standInMailProgram(calls.path()).toLocal8Bit());
        zefmail* w = mailWindow(drive,
                                {card("A", "a@x.it\r\nRCPT TO:<z@x.it>"), card("B", "b@x.it\nDATA"),
                                 card("C", "c x@x.it"), card("D", "<d@x.it>"), card("E", "-oQ/tmp/e@x.it"),
                                 card("F", "f\t@x.it"), card("G", QStringLiteral("g") + QChar(1) + "@x.it"),
                                 card("BUONO", "buono@x.it")},
                                server.port(), mailSwitch);
        QVERIFY(w);
        const auto shown = invia(w);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, counts(1, 0, 7));
        if (mailSwitch == "0") {
            QCOMPARE(server.connections(), 1);
            QVERIFY(server.sessions[0].contains("RCPT TO:<buono@x.it>\r\n"));
            QVERIFY(!server.sessions[0].contains("z@x.it"));
        } else {
            QCOMPARE(QDir(calls.path()).entryList({QStringLiteral("*.args")}), QStringList{"1.args"});
            QCOMPARE(fileBytes(calls.filePath(QStringLiteral("1.args"))), QByteArray("-i\n--\nbuono@x.it\n"));
        }
    }

    // Before anything is sent: the template, the sender and the subject, the letters folder.
    void refusedBeforeSending_data()
    {
        QTest::addColumn<QByteArray>("senderName");
        QTest::addColumn<QByteArray>("senderAddress");
        QTest::addColumn<QByteArray>("subject");
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QString>("entry");  // the template list's entry
        QTest::addColumn<QString>("message");  // its start
        const QByteArray n = "Studio", a = "studio@rossi.it", s = "Oggetto", f = "C:\\lettere";
        const QString e = QStringLiteral("001 Circolare");
        const QString sender = QStringLiteral("Il nome o l'indirizzo del mittente");
        QTest::newRow("no template") << n << a << s << f << "000 Nessun prospetto creato"
                                     << "Non è stato creato alcun prospetto: utilizzate la funzione";
        QTest::newRow("template missing") << n << a << s << f << "002 Altro"
                                          << "Il file di definizione del prospetto è mancante oppure danneggiato";
        QTest::newRow("sender name control") << QByteArray("Studio\x01") << a << s << f << e << sender;
        QTest::newRow("sender name tab") << QByteArray("Studio\tRossi") << a << s << f << e << sender;
        QTest::newRow("sender blank") << n << QByteArray("studio @rossi.it") << s << f << e << sender;
        QTest::newRow("sender <") << n << QByteArray("<studio@rossi.it") << s << f << e << sender;
        QTest::newRow("sender >") << n << QByteArray("studio@rossi.it>") << s << f << e << sender;
        QTest::newRow("subject control") << n << a << QByteArray("Oggetto\x1b[2J") << f << e
                                         << "L'oggetto della mail contiene caratteri di controllo";
        QTest::newRow("folder missing") << n << a << s << QByteArray("C:\\manca") << e
                                        << "La cartella ove salvare le lettere (C:\\manca) non esiste: sceglietene "
                                           "un'altra con la funzione 'Imposta parametri invio mail'.";
    }
    void refusedBeforeSending()
    {
        QFETCH(QByteArray, senderName);
        QFETCH(QByteArray, senderAddress);
        QFETCH(QByteArray, subject);
        QFETCH(QByteArray, folder);
        QFETCH(QString, entry);
        QFETCH(QString, message);
        testing::TestDrive drive;
        ScriptedServer server;
        testing::openSelectionArchive();
        testing::writeCards({card("ALFA", "alfa@x.it")});
        lettertest::writeIndex(drive, {lettertest::indexRecord("Circolare", "001")});
        lettertest::writeTemplateFile(drive, 1, Template);
        QDir(drive.root()).mkdir(QStringLiteral("lettere"));
        drive.write(QStringLiteral("brvsch.pdf"), crlfLines({folder, subject, "Riga"}));
        writeServerSettings(server.port(), "0", senderName, senderAddress);
        zefmail* w = openMail();
        QVERIFY(w);
        auto* list = lettertest::tabulato(w);
        list->clear();
        list->addItem(entry);
        platform::MessageScript::answer(Answer::Yes);  // never asked
        testing::clickButton(w, QStringLiteral("stampante"));
        const auto shown = take();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.startsWith(message), qPrintable(shown[0].text));
        QCOMPARE(shown[0].icon, platform::Icon::Critical);
        QCOMPARE(shown[0].title, QStringLiteral("Attenzione"));
        QTest::qWait(50);
        QCOMPARE(server.connections(), 0);
        QVERIFY(!QFile::exists(drive.root() + QStringLiteral("/lettere/lettera.rtf")));
        platform::MessageScript::clear();
    }

    // An empty folder line saves the letter at the root of the current drive; a folder in which the letter
    // cannot be written fails every card, counted, and nothing is sent.
    void lettersFolder()
    {
        testing::TestDrive drive;
        ScriptedServer server;
        zefmail* w = mailWindow(drive, {card("ALFA", "alfa@x.it"), card("BETA", "beta@x.it")}, server.port());
        QVERIFY(w);
        QDir(drive.root()).mkpath(QStringLiteral("lettere/lettera.rtf"));  // a folder where the file would go
        auto shown = invia(w);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, counts(0, 0, 2));
        QCOMPARE(server.connections(), 0);
        platform::WindowRegistry::find<zefmail>(QStringLiteral("zefmail"))->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        drive.write(QStringLiteral("brvsch.pdf"), crlfLines({"", "Oggetto"}));
        w = openMail();
        QVERIFY(w);
        shown = invia(w);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, counts(2, 0, 0));
        QCOMPARE(letterText(fileBytes(drive.root() + QStringLiteral("/lettera.rtf"))),
                 QStringLiteral("Gentile BETA (beta@x.it)"));
    }

    // A card deleted since it was listed gets nothing and is counted; nothing listening stops the mailing
    // at the first card, with one box.
    void deletedCardAndNoServer()
    {
        testing::TestDrive drive;
        ScriptedServer server;
        zefmail* w = mailWindow(drive, {card("ALFA", "alfa@x.it"), card("BETA", "beta@x.it")}, server.port());
        QVERIFY(w);
        auto deleted = platform::getRecord<store::CardRecord>(store::CardChannel, 1);
        deleted.Deleted = 1;
        QVERIFY(platform::putRecord(store::CardChannel, 1, deleted));
        auto shown = invia(w);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, counts(1, 0, 1));
        QCOMPARE(server.connections(), 1);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        testing::writeCards({card("ALFA", "alfa@x.it"), card("BETA", "beta@x.it"), card("GAMMA", "gamma@x.it")});
        const quint16 closed = closedPort();
        writeServerSettings(closed);
        w = openMail();
        QVERIFY(w);
        shown = invia(w);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].text, QStringLiteral("Impossibile inviare il messaggio: il server 127.0.0.1 ha rifiutato la "
                                               "connessione sulla porta %1 (nessun servizio di posta in ascolto).")
                                    .arg(closed));
        QCOMPARE(shown[1].text, stoppedCounts(stoppedAt(1, 3), 0, 0, 1, 2));
    }

    // A server that greets every connection and then answers nothing: the first card waits out the reply's
    // limit, and the mailing stops there instead of waiting as long again for every other marked card.
    void serverThatStopsAnsweringStopsTheMailing()
    {
        testing::TestDrive drive;
        ScriptedServer server;
        server.answer = [](const QByteArray&) { return Reply{}; };
        zefmail* w = mailWindow(drive, {card("ALFA", "alfa@x.it"), card("BETA", "beta@x.it"),
                                        card("GAMMA", "gamma@x.it"), card("DELTA", "")},
                                server.port());
        QVERIFY(w);
        shortReplyLimit(w);
        const auto shown = invia(w);
        QCOMPARE(server.connections(), 1);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].text, QStringLiteral("Impossibile inviare il messaggio: il server non risponde."));
        QCOMPARE(shown[1].text, stoppedCounts(stoppedAt(1, 4), 0, 0, 1, 3));
        QCOMPARE(shown[1].title, Done);
        QVERIFY(!w->sending());
    }

    // A server that goes silent at the last marked card: the box says the run stopped there, with that card
    // not sent, and no card left untried.
    void serverLostAtTheLastCard()
    {
        testing::TestDrive drive;
        ScriptedServer server;
        server.answer = [&](const QByteArray& line) {
            return server.connections() > 1 ? Reply{} : ScriptedServer::standardAnswer(line);
        };
        zefmail* w = mailWindow(drive, {card("ALFA", "alfa@x.it"), card("BETA", "beta@x.it")}, server.port());
        QVERIFY(w);
        shortReplyLimit(w);
        const auto shown = invia(w);
        QCOMPARE(server.connections(), 2);
        QCOMPARE(server.messages.size(), 1);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].text, stoppedCounts(StoppedAtLast, 1, 0, 1, 0));
    }

    // While it sends the window cannot be closed and a second "Invia" does nothing; "Fine" stops the
    // mailing after the card being sent, then closes the window.
    void staysOpenWhileSending()
    {
        testing::TestDrive drive;
        ScriptedServer server;
        QPointer<zefmail> w = mailWindow(drive, {card("ALFA", "alfa@x.it"), card("BETA", "beta@x.it")}, server.port());
        QVERIFY(w);
        bool tried = false;
        server.onCommand = [&](const QByteArray& line) {
            if (!line.startsWith("MAIL") || tried)
                return;
            tried = true;
            QVERIFY(w->sending());
            w->close();
            QCloseEvent closing;  // as the close box sends it
            QCoreApplication::sendEvent(w, &closing);
            QVERIFY(!closing.isAccepted());
            w->stampante_Click();  // no second question, no second mailing
            w->indice_Click();
            QVERIFY(w->isVisible());
        };
        const auto shown = invia(w);
        QVERIFY(tried);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, stoppedCounts(StoppedBetween, 1, 0, 0, 1));
        QCOMPARE(server.connections(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w);
    }

    // Like the other list windows it closes when another archive becomes current.
    void closesWithAnotherArchive()
    {
        testing::TestDrive drive;
        QPointer<zefmail> w = mailWindow(drive, {card("ALFA", "alfa@x.it")}, closedPort());
        QVERIFY(w);
        testing::makeCurrent(2);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w);
    }
};

QTEST_MAIN(TestZefmail)
#include "tst_zefmail.moc"
