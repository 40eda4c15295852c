#pragma once
// The SMTP client: one message to one recipient over one connection, in the smallest dialogue there is (HELO,
// MAIL, RCPT, DATA, QUIT; no extensions, no authentication). The message has three header lines (From, To,
// Subject), the body as plain text and every attachment uuencoded; all text goes out as Windows-1252 bytes,
// unencoded, lines ended by CR LF, a line of the message text that starts with "." sent with one more ".".
// Every wait runs the event loop (the socket's events arrive only then) and ends at its time limit.
#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

class QListWidget;
class QTcpSocket;

namespace modSMTP {

// The server's data gathered since the buffer was last emptied; `WS_DataArrival` appends to it.
inline QString SmtpReplyBuffer;
// Set by `WS_SendComplete` once everything written to the socket has gone out.
inline bool SmtpSendDone = false;

// The time limits of the waits, in milliseconds.
struct SmtpLimits {
    int connect = 8000;   // until the connection stands
    int greeting = 10000; // until the server's greeting is complete
    int reply = 5000;     // until the reply to a command (or to the end of the message) is complete
    int send = 30000;     // until a line written has gone out
};

// How a dialogue ended.
enum class SmtpFailure {
    None,
    Connect,   // no connection: refused, unknown host, or not within the limit
    Greeting,  // no greeting, or one that is not 2xx
    Reply,     // the connection closed (or the reply ran too long) before a complete reply
    Refused,   // a reply with another code than the one the step needs
    Send,      // a socket error while sending
    Timeout,   // the server stopped answering: no reply, or a line not gone out, within the limit
    Input,     // a header value or address with a line break or control character: nothing was sent
    Overlong,  // the server sent more than a reply can hold without its line end: the session was ended
};

struct SmtpOutcome {
    SmtpFailure failure = SmtpFailure::None;
    QString reply;  // the last reply line read (a refusal's text)

    // The server cannot be reached, does not serve or stopped answering: no later message would fare better.
    bool serverUnavailable() const
    {
        return failure == SmtpFailure::Connect || failure == SmtpFailure::Greeting || failure == SmtpFailure::Timeout ||
               failure == SmtpFailure::Overlong;
    }
};

// A file to send: its path (the name announced is what follows its last "/" or "\") and its bytes.
struct SmtpAttachment {
    QString path;
    QByteArray data;
};

constexpr int MaxAttachments = 60;

// Sends the message over `WS` to `server` at `port` (its leading number) and closes the socket on every way
// out. The server's replies are checked: 2xx to the greeting, HELO, MAIL and RCPT, 354 to DATA, 250 after the
// message; any other reply ends the dialogue with QUIT. Anything the server says after its 354 and before the
// message has gone out whole refuses the message (Refused). Only the server's answer to the end of the
// message accepts it: when another reply follows the one read after the end (that one was said early and
// arrived late), the later one answers, read before QUIT when it is there, else in the place of QUIT's 221,
// and a refusal there refuses the message. Returns 0 when the message was accepted, -1 otherwise.
// A connection that cannot be made says so in a box, the application's name as its title, with its cause: the
// server refused it (no mail service listens on the port), is unknown or unreachable, or no connection stood
// within the limit ("Impossibile inviare il messaggio: timeout del server."); so does a server that closes the
// connection before its greeting, does not greet, or stops answering while the connection stands. `List2`, when given, receives every arrival as one item.
int SendSmtpMail(QTcpSocket* WS, const QString& port, const QString& server, const QString& senderName,
                 const QString& senderAddress, const QString& subject, const QString& body, const QString& recipient,
                 const std::vector<SmtpAttachment>& attachments, const SmtpLimits& limits = {},
                 SmtpOutcome* outcome = nullptr, QListWidget* List2 = nullptr);

// Waits until `SmtpReplyBuffer` holds a complete reply (a multi-line reply up to its last line; a line ends at
// its LF, a CR before it dropped, so that a CR and its LF in two arrivals make one line end) or `limitMs`
// have passed or the socket has closed. 0 with the reply's first line (without its end) in `replyLine` and
// its code (the last line's three digits; 0 when it has none) in `code`; -1 with both empty on failure.
int WaitSmtpReply(QString& replyLine, int limitMs, QTcpSocket* WS, int* code = nullptr);

// The uuencoded form of a file as lines without their ends: an empty line, "begin 666 " and the name (what
// follows the path's last "/" or "\"), one line per 45 bytes, the grave accent alone, "end", an empty line.
QList<QByteArray> UuencodeFile(const QString& inputPath, const QByteArray& data);

// The socket's events: data arrived (appended to SmtpReplyBuffer and, when given, to the log `List2`; never
// past the longest reply and one byte: what a server sends beyond that stays unread), and everything written
// has gone out.
void WS_DataArrival(QTcpSocket* WS, QListWidget* List2);
void WS_SendComplete();

}  // namespace modSMTP
