#include "modSMTP.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostInfo>
#include <QListWidget>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <functional>

#include "MailSettings.h"
#include "platform/Cp1252.h"
#include "platform/Messages.h"
#include "platform/Program.h"

namespace modSMTP {
namespace {

const QByteArray CrLf = "\r\n";
// A reply longer than this without its last line is no SMTP reply.
constexpr qsizetype MaxReplyLength = 64 * 1024;
// The message text goes out in pieces of at most this many bytes.
constexpr qsizetype SendPiece = 64 * 1024;
// The reply log keeps the latest arrivals only.
constexpr int MaxLogItems = 500;

// Runs the event loop until done() holds; false when `limitMs` passed first or the program ended.
bool waitFor(const std::function<bool()>& done, int limitMs)
{
    if (done())
        return true;
    QDeadlineTimer deadline(std::max(0, limitMs), Qt::PreciseTimer);
    QTimer wake;  // so that the loop wakes at the limit even when nothing else happens
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (!done()) {
        const qint64 left = deadline.remainingTime();
        if (left == 0 || platform::Program::ended())
            return false;
        wake.start(int(std::min<qint64>(left, 60000)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Whether the buffer starts with a complete reply: its lines up to the first that is not a continuation
// ("ddd-"). Gives the first line, the code of the last one (0 when it has none) and where the reply ends.
bool completeReply(const QString& buffer, QString* first, int* code, qsizetype* end)
{
    qsizetype start = 0;
    bool seen = false;
    for (;;) {
        // A line ends at its LF: a CR alone may be the first half of a CR LF still on its way.
        const qsizetype at = buffer.indexOf(u'\n', start);
        if (at < 0)
            return false;
        const qsizetype lineEnd = at > start && buffer[at - 1] == u'\r' ? at - 1 : at;
        const QString line = buffer.mid(start, lineEnd - start);
        const qsizetype next = at + 1;
        if (!seen) {
            *first = line;
            seen = true;
        }
        const bool coded = line.size() >= 3 && isDigit(line[0]) && isDigit(line[1]) && isDigit(line[2]);
        if (!(coded && line.size() >= 4 && line[3] == u'-')) {
            *code = coded && (line.size() == 3 || line[3] == u' ') ? line.left(3).toInt() : 0;
            *end = next;
            return true;
        }
        start = next;
    }
}

// The text as message lines: every line end (CR LF, LF or CR) as CR LF, every line that starts with "."
// with one more "." before it. A last line without an end keeps having none.
QByteArray messageLines(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 32 + 4);
    bool lineStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (lineStart && c == '.')
            out += '.';
        if (c == '\r' || c == '\n') {
            out += CrLf;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lineStart = true;
        } else {
            out += c;
            lineStart = false;
        }
    }
    return out;
}

bool usableSender(const QString& address)
{
    for (const QChar c : address)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0) || c == u' ' ||
            c == u'<' || c == u'>')
            return false;
    return true;
}

QString localHostName()
{
    const QString name = QHostInfo::localHostName();
    return name.isEmpty() ? QStringLiteral("localhost") : name;
}

void tellServerUnavailable(const QString& text)
{
    const QString title = QCoreApplication::applicationName();
    platform::msgBox(text, platform::Buttons::Ok, platform::Icon::Exclamation, title);
}

const QString ServerClosedMessage =
    QStringLiteral("Impossibile inviare il messaggio: il server ha chiuso la connessione senza rispondere.");

// Why no connection was made, as the box says it: the socket's error, or none within the limit (`error` is
// SocketTimeoutError then).
QString connectionFailure(QAbstractSocket::SocketError error, const QString& server, int port, const QString& detail)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("Impossibile inviare il messaggio: il server %1 ha rifiutato la connessione sulla "
                              "porta %2 (nessun servizio di posta in ascolto).")
            .arg(server)
            .arg(port);
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("Impossibile inviare il messaggio: il server %1 non è stato trovato.").arg(server);
    case QAbstractSocket::NetworkError:
        return QStringLiteral("Impossibile inviare il messaggio: il server %1 non è raggiungibile.").arg(server);
    case QAbstractSocket::RemoteHostClosedError:
        return ServerClosedMessage;
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("Impossibile inviare il messaggio: timeout del server.");
    default:
        return QStringLiteral("Impossibile inviare il messaggio: connessione al server %1 non riuscita (%2).")
            .arg(server, detail);
    }
}

}  // namespace

void WS_DataArrival(QTcpSocket* WS, QListWidget* List2)
{
    // Read as far as the longest reply and one byte more, which tells a reply too long: a server that sends
    // without end never fills the memory, and the wait sees the reply refused at once.
    const qint64 room = MaxReplyLength + 1 - SmtpReplyBuffer.size();
    if (room <= 0)
        return;
    const QString arrived = cp1252::decode(WS->read(room));
    if (arrived.isEmpty())
        return;
    SmtpReplyBuffer += arrived;
    if (List2) {
        List2->addItem(arrived);
        while (List2->count() > MaxLogItems)
            delete List2->takeItem(0);
    }
}

void WS_SendComplete() { SmtpSendDone = true; }

int WaitSmtpReply(QString& replyLine, int limitMs, QTcpSocket* WS, int* code)
{
    QString first;
    int replyCode = 0;
    qsizetype end = 0;
    const bool complete = waitFor(
        [&] {
            return completeReply(SmtpReplyBuffer, &first, &replyCode, &end) ||
                   SmtpReplyBuffer.size() > MaxReplyLength || !WS ||
                   WS->state() != QAbstractSocket::ConnectedState;
        },
        limitMs);
    // A reply that arrived whole just before the server closed still counts.
    if (complete && completeReply(SmtpReplyBuffer, &first, &replyCode, &end)) {
        SmtpReplyBuffer.remove(0, end);
        replyLine = first;
        if (code)
            *code = replyCode;
        return 0;
    }
    replyLine.clear();
    if (code)
        *code = 0;
    return -1;
}

QList<QByteArray> UuencodeFile(const QString& inputPath, const QByteArray& data)
{
    const qsizetype slash = std::max(inputPath.lastIndexOf(QLatin1Char('/')), inputPath.lastIndexOf(QLatin1Char('\\')));
    const QString name = inputPath.mid(slash + 1);
    auto character = [](int v) { return char(v == 0 ? 96 : 32 + v); };

    QList<QByteArray> lines;
    lines.reserve(data.size() / 45 + 6);
    lines << QByteArray() << QByteArray("begin 666 ") + cp1252::encode(name);
    for (qsizetype at = 0; at < data.size(); at += 45) {
        const qsizetype n = std::min<qsizetype>(45, data.size() - at);
        QByteArray line;
        line.reserve(1 + 4 * ((n + 2) / 3));
        line += character(int(n));
        for (qsizetype i = 0; i < n; i += 3) {
            const auto byte = [&](qsizetype k) { return k < n ? static_cast<unsigned char>(data[at + k]) : 0; };
            const int b1 = byte(i), b2 = byte(i + 1), b3 = byte(i + 2);
            line += character(b1 >> 2);
            line += character(((b1 & 3) << 4) | (b2 >> 4));
            line += character(((b2 & 15) << 2) | (b3 >> 6));
            line += character(b3 & 63);
        }
        lines << line;
    }
    lines << QByteArray("`") << QByteArray("end") << QByteArray();
    return lines;
}

int SendSmtpMail(QTcpSocket* WS, const QString& port, const QString& server, const QString& senderName,
                 const QString& senderAddress, const QString& subject, const QString& body, const QString& recipient,
                 const std::vector<SmtpAttachment>& attachments, const SmtpLimits& limits, SmtpOutcome* outcome,
                 QListWidget* List2)
{
    SmtpOutcome local;
    SmtpOutcome& out = outcome ? *outcome : local;
    out = SmtpOutcome{};
    if (!WS)
        return -1;
    // Nothing that could end a line of the dialogue early goes out.
    if (!mailing::UsableHeaderText(senderName) || !mailing::UsableHeaderText(subject) ||
        !usableSender(senderAddress) || !mailing::UsableAddress(recipient)) {
        out.failure = SmtpFailure::Input;
        return -1;
    }

    SmtpReplyBuffer.clear();
    SmtpSendDone = false;
    bool socketError = false;
    QObject events;  // the connections below end with the call
    QObject::connect(WS, &QTcpSocket::readyRead, &events, [WS, List2] { WS_DataArrival(WS, List2); });
    QObject::connect(WS, &QTcpSocket::bytesWritten, &events, [WS] {
        if (WS->bytesToWrite() == 0)
            WS_SendComplete();
    });
    QObject::connect(WS, &QAbstractSocket::errorOccurred, &events, [&socketError] { socketError = true; });

    auto fail = [&](SmtpFailure f) {
        out.failure = f;
        WS->abort();
        return -1;
    };
    // A server that stops answering while the connection stands fails every later message the same way: the
    // caller is told (and the user too), so that a mailing does not wait out the limit once per card.
    auto stalled = [&] { return !socketError && WS->state() == QAbstractSocket::ConnectedState; };
    auto timedOut = [&] {
        fail(SmtpFailure::Timeout);
        tellServerUnavailable(QStringLiteral("Impossibile inviare il messaggio: il server non risponde."));
        return -1;
    };
    // A reply that passed the longest there is without its line end: no SMTP server speaks so.
    auto overlong = [&] {
        fail(SmtpFailure::Overlong);
        tellServerUnavailable(QStringLiteral("Impossibile inviare il messaggio: il server ha inviato una risposta non "
                                             "valida (più di %1 KB senza fine riga) e la connessione è stata chiusa.")
                                  .arg(MaxReplyLength / 1024));
        return -1;
    };
    auto tooLong = [] { return SmtpReplyBuffer.size() > MaxReplyLength; };
    // Writes one piece and waits until it has gone out. What the system takes at once goes out at once (the
    // send-complete event comes then); the rest goes out as the socket drains.
    auto send = [&](const QByteArray& bytes) {
        SmtpSendDone = false;
        if (WS->state() != QAbstractSocket::ConnectedState || WS->write(bytes) != bytes.size())
            return false;
        WS->flush();
        if (WS->bytesToWrite() == 0)  // taken by the system at once: the socket says nothing more of it
            WS_SendComplete();
        return waitFor([&] { return SmtpSendDone || socketError || WS->state() != QAbstractSocket::ConnectedState; },
                       limits.send) &&
               SmtpSendDone;
    };
    QString line;
    int code = 0;
    // Ends the dialogue politely after a refusal; the answer does not matter.
    auto quit = [&] {
        SmtpReplyBuffer.clear();
        QString ignored;
        if (send("QUIT" + CrLf))
            WaitSmtpReply(ignored, limits.reply, WS);
    };
    // Sends a command and reads its reply; true when the reply has the code `expected` (or, for a
    // single-digit `expected`, its class).
    enum class Step { Ok, NoReply, Refused, NotSent };
    auto command = [&](const QByteArray& bytes, int expected) {
        SmtpReplyBuffer.clear();
        if (!send(bytes))
            return Step::NotSent;
        if (WaitSmtpReply(line, limits.reply, WS, &code) != 0)
            return Step::NoReply;
        out.reply = line;
        const bool ok = expected < 10 ? code / 100 == expected : code == expected;
        return ok ? Step::Ok : Step::Refused;
    };
    auto failStep = [&](Step s) {
        if (s == Step::NoReply && tooLong())
            return overlong();
        if (s == Step::Refused) {
            quit();
            return fail(SmtpFailure::Refused);
        }
        if (stalled() && SmtpReplyBuffer.size() <= MaxReplyLength)
            return timedOut();
        return fail(s == Step::NoReply ? SmtpFailure::Reply : SmtpFailure::Send);
    };
    auto failSend = [&] { return stalled() ? timedOut() : fail(SmtpFailure::Send); };

    if (WS->state() != QAbstractSocket::UnconnectedState)
        WS->abort();
    // Unbuffered: what is written goes to the system at once and what arrives is read from it when asked,
    // without a detour through the event loop for every command.
    WS->connectToHost(server.trimmed(), quint16(mailing::PortNumber(port)),
                      QIODevice::ReadWrite | QIODevice::Unbuffered);
    waitFor([&] { return WS->state() == QAbstractSocket::ConnectedState || socketError; }, limits.connect);
    if (WS->state() != QAbstractSocket::ConnectedState) {
        // Refused, unknown or unreachable as the socket says; a connection still pending at the limit is a timeout.
        const QAbstractSocket::SocketError error = socketError ? WS->error() : QAbstractSocket::SocketTimeoutError;
        const QString detail = WS->errorString();
        fail(SmtpFailure::Connect);
        tellServerUnavailable(connectionFailure(error, server.trimmed(), mailing::PortNumber(port), detail));
        return -1;
    }
    WS->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    if (WaitSmtpReply(line, limits.greeting, WS, &code) != 0) {
        const bool closed = WS->state() != QAbstractSocket::ConnectedState;
        if (tooLong())
            return overlong();
        fail(SmtpFailure::Greeting);
        tellServerUnavailable(closed ? ServerClosedMessage
                                     : QStringLiteral("Impossibile inviare il messaggio: il server non risponde."));
        return -1;
    }
    out.reply = line;
    if (code / 100 != 2) {
        quit();
        fail(SmtpFailure::Greeting);
        tellServerUnavailable(QStringLiteral("Impossibile inviare il messaggio: il server rifiuta la connessione "
                                             "(%1).")
                                  .arg(line.trimmed()));
        return -1;
    }

    if (Step s = command("HELO " + cp1252::encode(localHostName()) + CrLf, 2); s != Step::Ok)
        return failStep(s);
    if (Step s = command("MAIL FROM:<" + cp1252::encode(senderAddress) + ">" + CrLf, 2); s != Step::Ok)
        return failStep(s);
    if (Step s = command("RCPT TO:<" + cp1252::encode(recipient) + ">" + CrLf, 2); s != Step::Ok)
        return failStep(s);
    if (Step s = command("DATA" + CrLf, 354); s != Step::Ok)
        return failStep(s);

    // The message goes out in a few large pieces, not line by line: the header lines and the body with the
    // first attachment, then each further attachment, every piece cut at SendPiece bytes. A server takes a
    // message much faster so, and each piece still has the send limit to go out.
    auto sendPieces = [&](const QByteArray& bytes) {
        for (qsizetype at = 0; at < bytes.size(); at += SendPiece)
            if (!send(bytes.mid(at, SendPiece)))
                return false;
        return true;
    };
    QByteArray piece = "From: " + cp1252::encode(senderName) + " <" + cp1252::encode(senderAddress) + ">" + CrLf +
                       "To: <" + cp1252::encode(recipient) + "> " + CrLf + "Subject: " + cp1252::encode(subject) +
                       CrLf + CrLf + messageLines(cp1252::encode(body)) + CrLf;
    int sentAttachments = 0;
    for (const SmtpAttachment& a : attachments) {
        if (++sentAttachments > MaxAttachments)
            break;
        QCoreApplication::processEvents();
        if (sentAttachments > 1) {
            if (!sendPieces(piece))
                return failSend();
            piece.clear();
        }
        for (const QByteArray& l : UuencodeFile(a.path, a.data)) {
            piece += messageLines(l);
            piece += CrLf;
        }
    }
    if (!sendPieces(piece))
        return failSend();
    // A server says nothing while it takes the message: whatever it said since its 354 (a closing notice, a
    // refusal) means it stopped taking it, and is no reply to a message it never had whole.
    QCoreApplication::processEvents();
    if (!SmtpReplyBuffer.isEmpty()) {
        QString first;
        qsizetype end = 0;
        out.reply = completeReply(SmtpReplyBuffer, &first, &code, &end) ? first : SmtpReplyBuffer.left(512);
        return fail(SmtpFailure::Refused);
    }
    if (!send(CrLf + "." + CrLf))
        return failSend();
    if (WaitSmtpReply(line, limits.reply, WS, &code) != 0)
        return failStep(Step::NoReply);
    out.reply = line;
    // The server answers the end of the message once. A reply after the one just read means that that one
    // was said before the end reached the server (it arrived only once the end had gone out), and the last
    // reply is the answer to the message. Those already here are read now; one still on its way comes before
    // the reply to QUIT.
    int endCode = code;
    QCoreApplication::processEvents();
    while (WaitSmtpReply(line, 0, WS, &code) == 0) {
        out.reply = line;
        endCode = code;
    }
    if (endCode != 250)
        return failStep(Step::Refused);

    // QUIT's reply is 221. A refusal in its place is the answer to the message, which refuses it.
    QString afterQuit;
    int quitCode = 0;
    if (send("QUIT" + CrLf) && WaitSmtpReply(afterQuit, limits.reply, WS, &quitCode) == 0 &&
        (quitCode / 100 == 4 || quitCode / 100 == 5)) {
        out.reply = afterQuit;
        return fail(SmtpFailure::Refused);
    }
    WS->abort();
    return 0;
}

}  // namespace modSMTP
