// The SMTP client against a server on loopback that answers with the bytes of the input: the greeting, then
// one piece after every line the client sends (or when the client has said nothing for a moment), then the
// connection closed. Whatever the server says, the client neither crashes nor hangs past its limits, and it
// says a message was sent only when the server had the whole of it (or spoke out of turn inside it).
#include <fuzzer/FuzzedDataProvider.h>

#include <QListWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "mailing/modSMTP.h"

namespace {

QTcpServer* server = nullptr;

// One dialogue: the pieces of the input in order.
struct Dialogue {
    std::vector<QByteArray> pieces;
    size_t next = 0;
    QByteArray received;
    // The server said something after the client's DATA and before the message had come in whole.
    bool spokeInsideMessage = false;
    QTcpSocket* client = nullptr;
    QTimer quiet;

    void answer()
    {
        if (!client)
            return;
        if (next >= pieces.size()) {
            client->disconnectFromHost();
            return;
        }
        const QByteArray& piece = pieces[next++];
        if (!piece.isEmpty() && received.contains("DATA\r\n") && !received.contains("\r\n.\r\n"))
            spokeInsideMessage = true;
        client->write(piece);
        quiet.start();
    }
};
Dialogue* current = nullptr;

void accept()
{
    while (QTcpSocket* client = server->nextPendingConnection()) {
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        if (!current || current->client) {
            client->abort();
            continue;
        }
        Dialogue* d = current;
        d->client = client;
        QObject::connect(client, &QObject::destroyed, &d->quiet, [d] { d->client = nullptr; });
        QObject::connect(client, &QTcpSocket::readyRead, &d->quiet, [d, client] {
            const QByteArray arrived = client->readAll();
            d->received += arrived;
            for (qsizetype i = arrived.indexOf('\n'); i >= 0; i = arrived.indexOf('\n', i + 1))
                d->answer();
        });
        d->answer();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::start(argc, argv);
    server = new QTcpServer;
    if (!server->listen(QHostAddress::LocalHost, 0))
        fuzzing::fail("the SMTP server cannot listen");
    QObject::connect(server, &QTcpServer::newConnection, accept);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    Dialogue dialogue;
    while (in.remaining_bytes() > 0 && dialogue.pieces.size() < 64) {
        const std::string piece = in.ConsumeRandomLengthString(8192);
        dialogue.pieces.emplace_back(piece.data(), qsizetype(piece.size()));
    }
    dialogue.quiet.setSingleShot(true);
    dialogue.quiet.setInterval(10);
    QObject::connect(&dialogue.quiet, &QTimer::timeout, [&dialogue] { dialogue.answer(); });
    current = &dialogue;

    QTcpSocket socket;
    QListWidget log;
    modSMTP::SmtpLimits limits;
    limits.connect = 2000;
    limits.greeting = 2000;
    limits.reply = 2000;
    limits.send = 2000;
    modSMTP::SmtpOutcome outcome;
    const std::vector<modSMTP::SmtpAttachment> attachments = {
        {QStringLiteral("/tmp/lettera.rtf"), QByteArray("{\\rtf1 Gentile cliente,\\par .\\par}")}};
    const int sent = modSMTP::SendSmtpMail(&socket, QString::number(server->serverPort()), QStringLiteral("127.0.0.1"),
                                           QStringLiteral("Studio Rossi"), QStringLiteral("studio@esempio.it"),
                                           QStringLiteral("Lettera"), QStringLiteral("Testo\n.\nfine"),
                                           QStringLiteral("cliente@esempio.it"), attachments, limits, &outcome, &log);
    current = nullptr;
    if (dialogue.client)
        dialogue.client->abort();
    // A server that speaks while the message goes out may be read as answering its end, when what it said
    // arrives only after the end has gone out; else a message is sent only once the server has it whole.
    if (sent == 0 && (outcome.failure != modSMTP::SmtpFailure::None ||
                      (!dialogue.received.contains("\r\n.\r\n") && !dialogue.spokeInsideMessage)))
        fuzzing::fail("a message reported as sent that the server did not get whole");
    if (sent != 0 && outcome.failure == modSMTP::SmtpFailure::None)
        fuzzing::fail("a failure without its reason");

    // The reply reader alone, on whatever is left in its buffer.
    modSMTP::SmtpReplyBuffer = QString::fromLatin1(QByteArrayView(data, qsizetype(size)));
    QString line;
    int code = 0;
    modSMTP::WaitSmtpReply(line, 0, nullptr, &code);
    if (code < 0 || code > 999)
        fuzzing::fail("a reply code of more than three digits");
    fuzzing::forgetOutput();
    return 0;
}
