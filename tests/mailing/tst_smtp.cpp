// The SMTP client: every byte of a dialogue against a server written in the test, the replies it checks
// (refusals, a reply while the message goes out, a line dropped, a server that never speaks, nothing
// listening, replies split over arrivals and replies of several lines), its time limits, the values it
// refuses to send; the uuencoding by its lines and, against aiosmtpd on loopback, decoded back by uudecode
// into the letter's bytes.
#include <QHostInfo>
#include <QListWidget>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>

#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "MailFixtures.h"
#include "mailing/modSMTP.h"
#include "platform/Messages.h"

using namespace mailtest;
using modSMTP::SmtpFailure;

namespace {

const QString Sender = QStringLiteral("studio@rossi.it");
const QString Recipient = QStringLiteral("mario@bianchi.it");

struct Call {
    int result = 0;
    modSMTP::SmtpOutcome outcome;
};

// One message: from "Studio Rossi", the subject "Lettera è pronta", the body given, the attachments given.
Call send(QTcpSocket& socket, quint16 port, const QString& body, const std::vector<modSMTP::SmtpAttachment>& attachments,
          const modSMTP::SmtpLimits& limits = {}, QListWidget* log = nullptr, const QString& recipient = Recipient,
          const QString& senderName = QStringLiteral("Studio Rossi"), const QString& sender = Sender,
          const QString& subject = QStringLiteral("Lettera è pronta"))
{
    Call c;
    c.result = modSMTP::SendSmtpMail(&socket, QString::number(port), QStringLiteral("127.0.0.1"), senderName, sender,
                                     subject, body, recipient, attachments, limits, &c.outcome, log);
    return c;
}

// A server on its own thread that sends "x" as fast as the line takes it, without a line end, until the client
// goes (or 512 MB have gone out): as its greeting, or after greeting and reading one command.
class FloodServer {
public:
    explicit FloodServer(bool afterCommand)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listener, 1) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this, afterCommand] {
            const int peer = ::accept(m_listener, nullptr, nullptr);
            if (peer < 0)
                return;
            if (afterCommand) {
                const char greeting[] = "220 prova.local\r\n";
                ::send(peer, greeting, sizeof greeting - 1, MSG_NOSIGNAL);
                QByteArray line;
                char c = 0;
                while (!line.endsWith("\r\n") && ::recv(peer, &c, 1, 0) == 1)
                    line += c;
            }
            const std::string chunk(64 * 1024, 'x');
            for (qint64 sent = 0; sent < (qint64(512) << 20);) {
                const ssize_t n = ::send(peer, chunk.data(), chunk.size(), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
            ::close(peer);
        });
    }
    ~FloodServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

modSMTP::SmtpLimits quick()
{
    modSMTP::SmtpLimits l;
    l.connect = 3000;
    l.greeting = 400;
    l.reply = 3000;
    l.send = 3000;
    return l;
}

QByteArray helo() { return "HELO " + QHostInfo::localHostName().toLatin1() + "\r\n"; }

QByteArray randomBytes(int n)
{
    QByteArray b(n, '\0');
    for (char& c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return b;
}

}  // namespace

class TestSmtp : public QObject {
    Q_OBJECT
private slots:
    // One data line per 45 bytes, 1 + 4 * ceil(n / 3) characters long, led by the character for its length.
    void uuencodeLines_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("dataLines");  // the first character and the length of each data line
        QTest::newRow("0") << 0 << QStringList{};
        QTest::newRow("1") << 1 << QStringList{"! 5"};
        QTest::newRow("14") << 14 << QStringList{". 21"};
        QTest::newRow("45") << 45 << QStringList{"M 61"};
        QTest::newRow("46") << 46 << QStringList{"M 61", "! 5"};
        QTest::newRow("90") << 90 << QStringList{"M 61", "M 61"};
        QTest::newRow("104") << 104 << QStringList{"M 61", "M 61", ". 21"};
    }
    void uuencodeLines()
    {
        QFETCH(int, size);
        QFETCH(QStringList, dataLines);
        const auto lines = modSMTP::UuencodeFile(QStringLiteral("C:\\lettere\\lettera.rtf"), randomBytes(size));
        QCOMPARE(lines.size(), dataLines.size() + 5);
        QCOMPARE(lines[0], QByteArray());
        QCOMPARE(lines[1], QByteArray("begin 666 lettera.rtf"));
        for (int i = 0; i < dataLines.size(); ++i)
            QCOMPARE(QStringLiteral("%1 %2").arg(QChar(lines[2 + i][0])).arg(lines[2 + i].size()), dataLines[i]);
        QCOMPARE(lines[lines.size() - 3], QByteArray("`"));
        QCOMPARE(lines[lines.size() - 2], QByteArray("end"));
        QCOMPARE(lines.last(), QByteArray());
    }

    // The encoding itself, against known lines; the name follows the path's last "/" or "\".
    void uuencodeBytes()
    {
        QCOMPARE(modSMTP::UuencodeFile(QStringLiteral("lettera.rtf"), "ABCDEFGHIJKLMN")[2],
                 QByteArray(".04)#1$5&1TA)2DM,34X`"));
        QCOMPARE(modSMTP::UuencodeFile(QStringLiteral("/tmp/x/lettera.rtf"), "A")[2], QByteArray("!00``"));
        QByteArray bytes;
        for (int i = 0; i < 45; ++i)
            bytes += char(i);
        QCOMPARE(modSMTP::UuencodeFile(QStringLiteral("\\lettera.rtf"), bytes)[2],
                 QByteArray("M``$\"`P0%!@<(\"0H+#`T.#Q`1$A,4%187&!D:&QP='A\\@(2(C)\"4F)R@I*BLL"));
        QCOMPARE(modSMTP::UuencodeFile(QStringLiteral("C:\\dati/lettere\\file è.rtf"), {})[1],
                 QByteArray("begin 666 file \xe8.rtf"));
    }

    // Every byte the client sends: the commands, the three header lines in Windows-1252, the body with its
    // line ends made CR LF and its dots doubled, the attachment's lines (the one for 14 bytes starts with "."
    // and goes out as ".."), the end of the message, QUIT. Every arrival is logged; the socket ends closed.
    void everyByteOfADialogue_data()
    {
        QTest::addColumn<bool>("attachment");
        QTest::newRow("one attachment") << true;
        QTest::newRow("no attachment") << false;
    }
    void everyByteOfADialogue()
    {
        QFETCH(bool, attachment);
        testing::TestDrive drive;
        ScriptedServer server;
        QTcpSocket socket;
        QListWidget log;
        std::vector<modSMTP::SmtpAttachment> files;
        if (attachment)
            files.push_back({QStringLiteral("C:\\lettere\\lettera.rtf"), "ABCDEFGHIJKLMN"});
        const Call c = send(socket, server.port(),
                            QStringLiteral("Gentile cliente,\r\n.\r\n..due punti\nriga LF\rriga CR\r\nfine"), files,
                            {}, &log);
        QCOMPARE(c.result, 0);
        QCOMPARE(c.outcome.failure, SmtpFailure::None);
        QCOMPARE(server.connections(), 1);
        QByteArray expected = helo() + "MAIL FROM:<studio@rossi.it>\r\nRCPT TO:<mario@bianchi.it>\r\nDATA\r\n"
                                       "From: Studio Rossi <studio@rossi.it>\r\n"
                                       "To: <mario@bianchi.it> \r\n"
                                       "Subject: Lettera \xe8 pronta\r\n"
                                       "\r\n"
                                       "Gentile cliente,\r\n..\r\n...due punti\r\nriga LF\r\nriga CR\r\nfine\r\n";
        if (attachment)
            expected += "\r\nbegin 666 lettera.rtf\r\n..04)#1$5&1TA)2DM,34X`\r\n`\r\nend\r\n\r\n";
        expected += "\r\n.\r\nQUIT\r\n";
        QCOMPARE(server.sessions[0], expected);
        QCOMPARE(log.count(), 7);  // greeting, HELO, MAIL, RCPT, DATA, the message, QUIT
        QCOMPARE(log.item(0)->text(), QStringLiteral("220 prova.local Servizio pronto\r\n"));
        QCOMPARE(c.outcome.reply, QStringLiteral("250 Messaggio accettato"));
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        QVERIFY(platform::MessageScript::take().isEmpty());
    }

    // A reply with another code than the step needs ends the dialogue there with QUIT: nothing more is sent.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("command");  // the line refused ("" the greeting)
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("lastSent");  // what the client sent before its QUIT
        QTest::newRow("HELO") << QByteArray("HELO") << QByteArray("501 Sintassi errata") << helo();
        QTest::newRow("MAIL") << QByteArray("MAIL") << QByteArray("550 Mittente sconosciuto")
                              << QByteArray("MAIL FROM:<studio@rossi.it>\r\n");
        QTest::newRow("RCPT") << QByteArray("RCPT") << QByteArray("550 Casella inesistente")
                              << QByteArray("RCPT TO:<mario@bianchi.it>\r\n");
        QTest::newRow("DATA 250") << QByteArray("DATA") << QByteArray("250 Che cosa?") << QByteArray("DATA\r\n");
        QTest::newRow("DATA 554") << QByteArray("DATA") << QByteArray("554 Niente dati") << QByteArray("DATA\r\n");
        QTest::newRow("message") << QByteArray(".") << QByteArray("552 Troppo grande") << QByteArray("\r\n.\r\n");
    }
    void refusals()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, lastSent);
        testing::TestDrive drive;
        ScriptedServer server;
        server.answer = [command, reply](const QByteArray& line) {
            if (line.startsWith(command))
                return Reply{reply + "\r\n"};
            return ScriptedServer::standardAnswer(line);
        };
        QTcpSocket socket;
        const Call c = send(socket, server.port(), QStringLiteral("Testo"), {{QStringLiteral("lettera.rtf"), "x"}});
        QCOMPARE(c.result, -1);
        QCOMPARE(c.outcome.failure, SmtpFailure::Refused);
        QCOMPARE(c.outcome.reply, QString::fromLatin1(reply));
        QVERIFY2(server.sessions[0].endsWith(lastSent + "QUIT\r\n"), server.sessions[0].right(200).constData());
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        QVERIFY(platform::MessageScript::take().isEmpty());  // the mailing counts it; no box per message
    }

    // A server that speaks while the message goes out (a "250" as soon as the message's lines come in, read
    // by the client between two attachments) and never answers the end of the message: what it said is no
    // acceptance of a message it never had whole.
    void replyWhileTheMessageGoesOut()
    {
        testing::TestDrive drive;
        ScriptedServer server;
        server.answer = [](const QByteArray& line) {
            return line == "." ? Reply{} : ScriptedServer::standardAnswer(line);
        };
        server.onCommand = [&server](const QByteArray& line) {
            if (line != "DATA")
                return;
            const qsizetype start = server.sessions[0].size();
            for (QTcpSocket* peer : server.findChildren<QTcpSocket*>()) {
                auto spoken = std::make_shared<bool>(false);
                QObject::connect(peer, &QTcpSocket::readyRead, peer, [&server, peer, start, spoken] {
                    if (!*spoken && server.sessions[0].size() > start) {
                        *spoken = true;
                        peer->write("250 Messaggio accettato\r\n");
                    }
                });
            }
        };
        std::vector<modSMTP::SmtpAttachment> attachments;
        for (int i = 0; i < 8; ++i)
            attachments.push_back({QStringLiteral("lettera%1.rtf").arg(i), randomBytes(2000)});
        QTcpSocket socket;
        const Call c = send(socket, server.port(), QStringLiteral("Testo"), attachments, quick());
        QCOMPARE(c.result, -1);
        QCOMPARE(c.outcome.failure, SmtpFailure::Refused);
        QCOMPARE(c.outcome.reply, QStringLiteral("250 Messaggio accettato"));
        QVERIFY(!server.sessions[0].endsWith("\r\n.\r\n"));
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    }

    // A server that says "250" before the end of the message has reached it (when it reads the attachment's
    // last line, "end") and then refuses the message at its end: only the answer to the end counts, read
    // before QUIT when it is there, else where QUIT's reply stands.
    void earlyAcceptanceThenRefusal_data()
    {
        QTest::addColumn<QByteArrayList>("endReply");  // the pieces that answer the line "."
        QTest::addColumn<bool>("atEndLine");           // the "250" goes out when the line "end" comes in
        QTest::newRow("both arrive together")
            << QByteArrayList{"250 Messaggio accettato\r\n554 Messaggio rifiutato\r\n"} << false;
        QTest::newRow("refusal after QUIT went out")
            << QByteArrayList{"250 Messaggio accettato\r\n", "554 Messaggio rifiutato\r\n"} << false;
        QTest::newRow("250 at the line end") << QByteArrayList{"554 Messaggio rifiutato\r\n"} << true;
    }
    void earlyAcceptanceThenRefusal()
    {
        QFETCH(QByteArrayList, endReply);
        QFETCH(bool, atEndLine);
        testing::TestDrive drive;
        ScriptedServer server;
        server.answer = [endReply](const QByteArray& line) {
            if (line == ".")
                return Reply(endReply);
            if (line == "QUIT")  // after whatever the server still had to say about the message
                return Reply{"", "", "221 Arrivederci\r\n", "<close>"};
            return ScriptedServer::standardAnswer(line);
        };
        if (atEndLine) {
            server.onCommand = [&server](const QByteArray& line) {
                if (line != "DATA")
                    return;
                const int session = server.connections() - 1;
                for (QTcpSocket* peer : server.findChildren<QTcpSocket*>()) {
                    auto spoken = std::make_shared<bool>(false);
                    QObject::connect(peer, &QTcpSocket::readyRead, peer, [&server, peer, spoken, session] {
                        if (!*spoken && server.sessions[session].contains("\r\nend\r\n")) {
                            *spoken = true;
                            peer->write("250 Messaggio accettato\r\n");
                        }
                    });
                }
            };
        }
        QTcpSocket socket;
        for (int message = 0; message < 5; ++message) {
            const Call c = send(socket, server.port(), QStringLiteral("Testo"), {{QStringLiteral("lettera.rtf"), "x"}},
                                quick());
            QCOMPARE(c.result, -1);
            QCOMPARE(c.outcome.failure, SmtpFailure::Refused);
            if (!atEndLine)
                QCOMPARE(c.outcome.reply, QStringLiteral("554 Messaggio rifiutato"));
            QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        }
        if (!atEndLine)
            for (const QByteArray& session : server.sessions)
                QVERIFY2(session.endsWith("\r\nend\r\n\r\n\r\n.\r\nQUIT\r\n"), session.right(100).constData());
        QVERIFY(platform::MessageScript::take().isEmpty());
    }

    // A greeting that refuses the client: QUIT, and the box says why.
    void greetingRefused()
    {
        testing::TestDrive drive;
        ScriptedServer server;
        server.greeting = {"554 Servizio non disponibile\r\n"};
        QTcpSocket socket;
        const Call c = send(socket, server.port(), QStringLiteral("Testo"), {});
        QCOMPARE(c.result, -1);
        QCOMPARE(c.outcome.failure, SmtpFailure::Greeting);
        QVERIFY(c.outcome.serverUnavailable());
        QCOMPARE(server.sessions[0], QByteArray("QUIT\r\n"));
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Impossibile inviare il messaggio: il server rifiuta la connessione "
                                               "(554 Servizio non disponibile)."));
    }

    // A server that sends without end and without a line end, as its greeting or as its reply to HELO: what is
    // read never passes the longest reply, the session ends as soon as it does (the limits would outlast the
    // test's own), and the box says why.
    void floodWithoutALineEnd_data()
    {
        QTest::addColumn<bool>("afterHelo");
        QTest::newRow("greeting") << false;
        QTest::newRow("reply to HELO") << true;
    }
    void floodWithoutALineEnd()
    {
        QFETCH(bool, afterHelo);
        testing::TestDrive drive;
        FloodServer server(afterHelo);
        QTcpSocket socket;
        modSMTP::SmtpLimits limits;
        limits.greeting = limits.reply = 3600 * 1000;
        const Call c = send(socket, server.port(), QStringLiteral("Testo"), {}, limits);
        QCOMPARE(c.result, -1);
        QCOMPARE(c.outcome.failure, SmtpFailure::Overlong);
        QVERIFY(c.outcome.serverUnavailable());
        QVERIFY2(modSMTP::SmtpReplyBuffer.size() <= 64 * 1024 + 1, qPrintable(QString::number(modSMTP::SmtpReplyBuffer.size())));
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Impossibile inviare il messaggio: il server ha inviato una risposta "
                                               "non valida (più di 64 KB senza fine riga) e la connessione è stata "
                                               "chiusa."));
        QCOMPARE(shown[0].icon, platform::Icon::Exclamation);
    }

    // The server closes the line after DATA: the wait for 354 ends then, not at its time limit.
    void lineDroppedAfterData()
    {
        testing::TestDrive drive;
        ScriptedServer server;
        server.answer = [](const QByteArray& line) {
            return line == "DATA" ? Reply{"<close>"} : ScriptedServer::standardAnswer(line);
        };
        QTcpSocket socket;
        modSMTP::SmtpLimits limits;
        limits.reply = 3600 * 1000;  // a wait to this limit would outlast the test's own
        const Call c = send(socket, server.port(), QStringLiteral("Testo"), {}, limits);
        QCOMPARE(c.result, -1);
        QCOMPARE(c.outcome.failure, SmtpFailure::Reply);
        QVERIFY(!c.outcome.serverUnavailable());
        QVERIFY(server.sessions[0].endsWith("DATA\r\n"));
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    }

    // A server that takes the connection and never speaks: the greeting's limit ends the call, the socket is
    // closed and the box says so. A stale reply left in the buffer by an earlier message does not count.
    void serverNeverSpeaks()
    {
        testing::TestDrive drive;
        ScriptedServer server;
        server.greeting = {};
        QTcpSocket socket;
        modSMTP::SmtpReplyBuffer = QStringLiteral("250 vecchia risposta\r\n");
        const Call c = send(socket, server.port(), QStringLiteral("Testo"), {}, quick());
        QCOMPARE(c.result, -1);
        QCOMPARE(c.outcome.failure, SmtpFailure::Greeting);
        QVERIFY(c.outcome.serverUnavailable());
        QCOMPARE(server.sessions[0], QByteArray());
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Impossibile inviare il messaggio: il server non risponde."));
        QCOMPARE(shown[0].icon, platform::Icon::Exclamation);
        QCOMPARE(shown[0].title, QCoreApplication::applicationName());
    }

    // No connection, or one the server closes at once: the box says why, never a timeout for a refusal. One
    // box, the mailing told that the server cannot be reached.
    void connectionFailuresSayTheirCause_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");  // %1 the port
        QTest::newRow("nothing listening")
            << "closed port"
            << "Impossibile inviare il messaggio: il server 127.0.0.1 ha rifiutato la connessione sulla porta %1 "
               "(nessun servizio di posta in ascolto).";
        QTest::newRow("no connection within the limit") << "no time" << "Impossibile inviare il messaggio: timeout del server.";
        QTest::newRow("closed at once")
            << "closes" << "Impossibile inviare il messaggio: il server ha chiuso la connessione senza rispondere.";
    }
    void connectionFailuresSayTheirCause()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        testing::TestDrive drive;
        QTcpServer closing;
        QObject::connect(&closing, &QTcpServer::newConnection, &closing, [&closing] {
            while (QTcpSocket* s = closing.nextPendingConnection())
                s->abort();
        });
        modSMTP::SmtpLimits limits = quick();
        quint16 port = 0;
        if (kind == QLatin1String("closes")) {
            QVERIFY(closing.listen(QHostAddress::LocalHost, 0));
            port = closing.serverPort();
        } else {
            port = closedPort();
            if (kind == QLatin1String("no time"))
                limits.connect = 0;
        }
        QTcpSocket socket;
        const Call c = send(socket, port, QStringLiteral("Testo"), {}, limits);
        QCOMPARE(c.result, -1);
        QVERIFY(c.outcome.serverUnavailable());
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, text.contains(QLatin1String("%1")) ? text.arg(port) : text);
        QCOMPARE(shown[0].icon, platform::Icon::Exclamation);
        QCOMPARE(shown[0].title, QCoreApplication::applicationName());
    }

    // Replies split over two arrivals and replies of several lines (220 and 250): each command goes out only
    // once the whole reply before it has arrived.
    void splitAndMultiLineReplies()
    {
        testing::TestDrive drive;
        ScriptedServer server;
        server.greeting = {"220-prova.local Servizio\r\n", "220-seconda ri", "ga\r\n220 pronto\r\n"};
        server.answer = [](const QByteArray& line) {
            if (line.startsWith("HELO"))
                return Reply{"250-prova.local salu", "ta\r\n250-PIPELINING\r\n", "250 8BITMIME\r\n"};
            if (line.startsWith("MAIL"))
                return Reply{"25", "0 OK\r\n"};
            return ScriptedServer::standardAnswer(line);
        };
        QTcpSocket socket;
        const Call c = send(socket, server.port(), QStringLiteral("Testo"), {});
        QCOMPARE(c.result, 0);
        const QList<QByteArray> opening = server.log.mid(0, 10);
        QCOMPARE(opening, QList<QByteArray>({"S:220-prova.local Servizio\r\n", "S:220-seconda ri",
                                             "S:ga\r\n220 pronto\r\n", "C:" + helo().trimmed(),
                                             "S:250-prova.local salu", "S:ta\r\n250-PIPELINING\r\n",
                                             "S:250 8BITMIME\r\n", "C:MAIL FROM:<studio@rossi.it>", "S:25",
                                             "S:0 OK\r\n"}));
        QCOMPARE(server.log.value(10), QByteArray("C:RCPT TO:<mario@bianchi.it>"));
    }

    // A server that stops reading during the message: the wait for the body (sent at once) to go out ends at
    // its limit.
    void sendingThatNeverCompletes()
    {
        testing::TestDrive drive;
        ScriptedServer server;
        server.onCommand = [&server](const QByteArray& line) {
            if (line == "DATA")
                for (QTcpSocket* peer : server.findChildren<QTcpSocket*>()) {
                    peer->setReadBufferSize(1);
                    QObject::disconnect(peer, &QTcpSocket::readyRead, nullptr, nullptr);
                }
        };
        QTcpSocket socket;
        modSMTP::SmtpLimits limits = quick();
        limits.send = 300;
        const QString body = QStringLiteral("%1\r\n").arg(QString(70, QLatin1Char('x'))).repeated(300000);
        const Call c = send(socket, server.port(), body, {}, limits);
        QCOMPARE(c.result, -1);
        QCOMPARE(c.outcome.failure, SmtpFailure::Timeout);
        QVERIFY(c.outcome.serverUnavailable());
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(platform::MessageScript::take().size(), 1);
    }

    // A server that greets, then leaves a command or the message unanswered with the line still up: the
    // wait ends at its limit, the box says the server does not answer, and the caller learns that no later
    // message would fare better.
    void serverThatStopsAnswering_data()
    {
        QTest::addColumn<QByteArray>("silentAfter");
        QTest::newRow("HELO") << QByteArray("HELO");
        QTest::newRow("RCPT") << QByteArray("RCPT");
        QTest::newRow("end of the message") << QByteArray(".");
    }
    void serverThatStopsAnswering()
    {
        QFETCH(QByteArray, silentAfter);
        testing::TestDrive drive;
        ScriptedServer server;
        server.answer = [silentAfter](const QByteArray& line) {
            return line.startsWith(silentAfter) ? Reply{} : ScriptedServer::standardAnswer(line);
        };
        QTcpSocket socket;
        modSMTP::SmtpLimits limits = quick();
        limits.reply = 300;
        const Call c = send(socket, server.port(), QStringLiteral("Testo"), {}, limits);
        QCOMPARE(c.result, -1);
        QCOMPARE(c.outcome.failure, SmtpFailure::Timeout);
        QVERIFY(c.outcome.serverUnavailable());
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        const auto shown = platform::MessageScript::take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Impossibile inviare il messaggio: il server non risponde."));
        QCOMPARE(shown[0].icon, platform::Icon::Exclamation);
    }

    // Every reply's CR and LF arrive apart (30 ms between them), and each reply comes 60 ms after its
    // command: each CR LF is one line end, and the LF that comes late is not taken for an empty reply to the
    // next command.
    void crAndLfInSeparateArrivals()
    {
        testing::TestDrive drive;
        ScriptedServer server;
        auto split = [](const Reply& reply) {
            Reply pieces{"", ""};
            for (const QByteArray& piece : reply)
                if (piece.endsWith("\r\n"))
                    pieces << piece.chopped(1) << "\n";
                else
                    pieces << piece;
            return pieces;
        };
        server.greeting = split(server.greeting);
        server.answer = [split](const QByteArray& line) { return split(ScriptedServer::standardAnswer(line)); };
        QTcpSocket socket;
        for (const QString& body : {QStringLiteral("Primo"), QStringLiteral("Secondo")}) {
            const Call c = send(socket, server.port(), body, {});
            QCOMPARE(c.result, 0);
            QCOMPARE(c.outcome.failure, SmtpFailure::None);
        }
        QCOMPARE(server.messages.size(), 2);
        QVERIFY(server.messages[1].endsWith("\r\nSecondo\r\n\r\n"));
        QVERIFY(platform::MessageScript::take().isEmpty());
    }

    // Values that would break a line of the dialogue are never sent: no connection is made.
    void refusedValues_data()
    {
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("senderName");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("subject");
        const QString r = Recipient, n = QStringLiteral("Studio"), s = Sender, o = QStringLiteral("Oggetto");
        QTest::newRow("recipient CR LF") << "a@b.it>\r\nRCPT TO:<x@y.it" << n << s << o;
        QTest::newRow("recipient LF") << "a@b.it\nx" << n << s << o;
        QTest::newRow("recipient tab") << "a\t@b.it" << n << s << o;
        QTest::newRow("recipient blank") << "a b@c.it" << n << s << o;
        QTest::newRow("recipient <") << "<a@b.it" << n << s << o;
        QTest::newRow("recipient >") << "a@b.it>" << n << s << o;
        QTest::newRow("recipient -") << "-oQ@b.it" << n << s << o;
        QTest::newRow("recipient empty") << "" << n << s << o;
        QTest::newRow("name CR") << r << "Studio\rBcc: x@y.it" << s << o;
        QTest::newRow("name NUL") << r << QStringLiteral("Studio") + QChar(0) << s << o;
        QTest::newRow("sender blank") << r << n << "studio @rossi.it" << o;
        QTest::newRow("sender >") << r << n << "studio@rossi.it>" << o;
        QTest::newRow("subject LF") << r << n << s << "Oggetto\nBcc: x@y.it";
        QTest::newRow("subject C1") << r << n << s << QStringLiteral("Oggetto") + QChar(0x85);
    }
    void refusedValues()
    {
        QFETCH(QString, recipient);
        QFETCH(QString, senderName);
        QFETCH(QString, sender);
        QFETCH(QString, subject);
        testing::TestDrive drive;
        ScriptedServer server;
        QTcpSocket socket;
        const Call c = send(socket, server.port(), QStringLiteral("Testo"), {}, quick(), nullptr, recipient, senderName,
                            sender, subject);
        QCOMPARE(c.result, -1);
        QCOMPARE(c.outcome.failure, SmtpFailure::Input);
        QTest::qWait(50);
        QCOMPARE(server.connections(), 0);
    }

    // Against aiosmtpd: the attachment, decoded by uudecode, is the letter byte for byte.
    void aiosmtpdAndUudecode_data()
    {
        QTest::addColumn<QByteArray>("letter");
        for (int n : {0, 1, 14, 45, 46, 90})
            QTest::newRow(qPrintable(QString::number(n))) << randomBytes(n);
        QByteArray everyByte;
        for (int i = 0; i < 256; ++i)
            everyByte += char(i);
        QTest::newRow("every byte value") << everyByte;
        QTest::newRow("random 7000") << randomBytes(7000);
        QTest::newRow("dots") << QByteArray(450, '.');
        // More than the system takes at once: the message goes out in pieces as the server reads it.
        QTest::newRow("random 2000000") << randomBytes(2000000);
    }
    void aiosmtpdAndUudecode()
    {
        QFETCH(QByteArray, letter);
        testing::TestDrive drive;
        QTemporaryDir folder;
        AiosmtpdServer server(folder.path());
        QVERIFY2(server.port() != 0, "aiosmtpd could not be started: scripts/setup installs python3-aiosmtpd");
        QTcpSocket socket;
        const Call c = send(socket, server.port(), QStringLiteral("Riga\r\n.\r\n"),
                            {{QStringLiteral("C:\\lettere\\lettera.rtf"), letter}});
        QCOMPARE(c.result, 0);
        QFile stored(folder.filePath(QStringLiteral("message-1.eml")));
        QTRY_VERIFY(stored.exists());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QByteArray message = stored.readAll();
        QVERIFY(message.startsWith("From: Studio Rossi <studio@rossi.it>\r\nTo: <mario@bianchi.it> \r\n"
                                   "Subject: Lettera \xe8 pronta\r\n\r\nRiga\r\n.\r\n\r\n"));
        // The uuencoded part as its own file, handed to uudecode.
        const qsizetype begin = message.indexOf("begin 666 lettera.rtf");
        const qsizetype end = message.indexOf("\nend\r\n", begin);
        QVERIFY(begin > 0 && end > begin);
        QFile encoded(folder.filePath(QStringLiteral("lettera.uue")));
        QVERIFY(encoded.open(QIODevice::WriteOnly));
        encoded.write(message.mid(begin, end + 6 - begin));
        encoded.close();
        const QString decoded = folder.filePath(QStringLiteral("decodificata.rtf"));
        QProcess uudecode;
        uudecode.start(QStringLiteral("uudecode"), {QStringLiteral("-o"), decoded, encoded.fileName()});
        QVERIFY2(uudecode.waitForStarted(), "uudecode missing: scripts/setup installs sharutils");
        QVERIFY(uudecode.waitForFinished());
        QCOMPARE(uudecode.exitCode(), 0);
        QFile out(decoded);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), letter);
    }
};

QTEST_MAIN(TestSmtp)
#include "tst_smtp.moc"
