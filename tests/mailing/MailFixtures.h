#pragma once
// What the e-mail tests share: an SMTP server on loopback written in the test (QTcpServer), whose replies
// each test scripts and which records every byte it receives; the aiosmtpd server of tests/mailing started
// as a peer process; a uudecoder to read attachments back; the settings files written straight to the drive.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

#include "platform/Paths.h"
#include "support/TestSupport.h"

namespace mailtest {

// The pieces a scripted server writes for one reply; "<close>" closes the connection instead, and an empty
// piece writes nothing (a pause).
using Reply = QList<QByteArray>;

// An SMTP server that answers as its script says, each piece of a reply written 30 ms after the one before
// (so that the client sees them as separate arrivals), and keeps what it received.
class ScriptedServer : public QObject {
public:
    // The greeting's pieces; none: a server that never speaks.
    Reply greeting = {"220 prova.local Servizio pronto\r\n"};
    // The reply to a command line (without its CR LF), or to the end of a message (the line "."); by
    // default every command is accepted.
    std::function<Reply(const QByteArray&)> answer = standardAnswer;
    // Runs when a command line arrives, before its reply.
    std::function<void(const QByteArray&)> onCommand;

    QList<QByteArray> sessions;  // everything received, one element per connection
    QList<QByteArray> messages;  // the message text between DATA's reply and the final ".", as received
    // In the order it happened: "S:" and each piece written, "C:" and each command line received.
    QList<QByteArray> log;

    ScriptedServer()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* peer = m_server.nextPendingConnection())
                accept(peer);
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QString portText() const { return QString::number(port()); }
    int connections() const { return int(sessions.size()); }

    static Reply standardAnswer(const QByteArray& line)
    {
        const QByteArray verb = line.left(4).toUpper();
        if (verb == "DATA")
            return {"354 Inserire il messaggio\r\n"};
        if (line == ".")
            return {"250 Messaggio accettato\r\n"};
        if (verb == "QUIT")
            return {"221 Arrivederci\r\n", "<close>"};
        return {"250 OK\r\n"};
    }

    // Writes the pieces 30 ms apart.
    void write(QTcpSocket* peer, const Reply& pieces)
    {
        QPointer<QTcpSocket> p = peer;
        for (int i = 0; i < pieces.size(); ++i) {
            const QByteArray piece = pieces[i];
            QTimer::singleShot(30 * i, peer, [this, p, piece] {
                if (!p)
                    return;
                log << "S:" + piece;
                if (piece == "<close>")
                    p->disconnectFromHost();
                else
                    p->write(piece);
            });
        }
    }

private:
    void accept(QTcpSocket* peer)
    {
        peer->setParent(this);
        const int session = int(sessions.size());
        sessions << QByteArray();
        auto state = std::make_shared<std::pair<QByteArray, bool>>();  // unread bytes, inside the message
        QObject::connect(peer, &QTcpSocket::readyRead, this, [this, peer, session, state] {
            const QByteArray in = peer->readAll();
            sessions[session] += in;
            state->first += in;
            qsizetype end;
            while ((end = state->first.indexOf("\r\n")) >= 0) {
                const QByteArray line = state->first.left(end);
                state->first.remove(0, end + 2);
                if (state->second) {
                    if (line != ".") {
                        messages.last() += line + "\r\n";
                        continue;
                    }
                    state->second = false;
                }
                log << "C:" + line;
                if (onCommand)
                    onCommand(line);
                const Reply reply = answer(line);
                const auto spoken =
                    std::find_if(reply.begin(), reply.end(), [](const QByteArray& p) { return !p.isEmpty(); });
                if (line.left(4).toUpper() == "DATA" && spoken != reply.end() && spoken->startsWith("354")) {
                    state->second = true;
                    messages << QByteArray();
                }
                write(peer, reply);
            }
        });
        write(peer, greeting);
    }

    QTcpServer m_server;
};

// A port on which nothing listens (it was just given up).
inline quint16 closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

// The message text as SMTP carried it, its doubled leading dots undone.
inline QByteArray unstuffed(const QByteArray& text)
{
    QByteArray out;
    for (const QByteArray& line : text.split('\n'))
        out += (line.startsWith("..") ? line.mid(1) : line) + '\n';
    out.chop(1);
    return out;
}

// The first uuencoded file in a text: its name (after "begin 666 ") and its bytes.
inline std::pair<QByteArray, QByteArray> uudecode(const QByteArray& text)
{
    QByteArray name;
    QByteArray data;
    bool inside = false;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!inside) {
            if (line.startsWith("begin 666 ")) {
                name = line.mid(10);
                inside = true;
            }
            continue;
        }
        if (line == "`" || line == "end")
            break;
        auto value = [](char c) { return (c - 32) & 63; };
        const int n = value(line[0]);
        QByteArray decoded;
        for (qsizetype i = 1; i < line.size() && decoded.size() < n; i += 4) {
            auto at = [&line](qsizetype k) { return k < line.size() ? line[k] : '`'; };
            const int a = value(at(i)), b = value(at(i + 1)), c = value(at(i + 2)), d = value(at(i + 3));
            decoded += char((a << 2) | (b >> 4));
            decoded += char(((b & 15) << 4) | (c >> 2));
            decoded += char(((c & 3) << 6) | d);
        }
        data += decoded.left(n);
    }
    return {name, data};
}

// The aiosmtpd server of tests/mailing, on loopback, storing each message it accepts in `folder` as
// "message-N.eml" (its data as received, dots undone) and "message-N.rcpt". Started with Debian's python3.
class AiosmtpdServer {
public:
    explicit AiosmtpdServer(const QString& folder)
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({QStringLiteral(SMTP_STORE_SCRIPT), folder});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return;
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(200);
        m_port = quint16(m_process.readLine().trimmed().toUInt());
    }
    ~AiosmtpdServer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    // 0 when the server could not be started (python3 or aiosmtpd missing: scripts/setup installs them).
    quint16 port() const { return m_port; }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

// Lines ended by CR LF, as the settings files hold them.
inline QByteArray crlfLines(const QList<QByteArray>& lines)
{
    QByteArray bytes;
    for (const QByteArray& l : lines)
        bytes += l + "\r\n";
    return bytes;
}

// "brivola.eml" of the program folder.
inline void writeServerSettings(const QByteArray& bytes)
{
    QFile f(platform::Paths::programFile(QStringLiteral("brivola.eml")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Server settings for a server on loopback at `port`, sending through SMTP (switch "0") or the mail program.
inline void writeServerSettings(quint16 port, const QByteArray& mailSwitch = "0",
                                const QByteArray& senderName = "Studio Rossi",
                                const QByteArray& senderAddress = "studio@rossi.it")
{
    writeServerSettings(crlfLines({"1", senderName, senderAddress, "127.0.0.1", QByteArray::number(port), mailSwitch}));
}

}  // namespace mailtest
