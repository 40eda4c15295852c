// The daily bulletin of any bytes: served by a server on loopback as the day's download, then read as the
// stored bulletin for the news line, the greeting and the date. Whatever the bytes, nothing crashes or hangs;
// a download is kept exactly when it is a bulletin (a first line that is a date), and anything else leaves
// the stored bulletin as it was.
#include <QByteArray>
#include <QDate>
#include <QTcpServer>
#include <QTcpSocket>

#include "FuzzSupport.h"
#include "platform/Shell.h"
#include "shell/Bulletin.h"

namespace {

// Answers every request with the body of the current input, then closes the connection.
QByteArray body;
QTcpServer* server = nullptr;

void serve()
{
    while (QTcpSocket* client = server->nextPendingConnection()) {
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        QObject::connect(client, &QTcpSocket::readyRead, client, [client] {
            if (!client->readAll().contains("\r\n\r\n") || client->property("answered").toBool())
                return;
            client->setProperty("answered", true);
            client->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n"
                          "Content-Length: " +
                          QByteArray::number(body.size()) + "\r\n\r\n" + body);
            client->disconnectFromHost();
        });
    }
}

const QByteArray Stored = "20040101\r\n3 **/**/**** SC Notizia conservata\r\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzing::start(argc, argv);
    platform::Shell::Script::disable();
    server = new QTcpServer;
    if (!server->listen(QHostAddress::LocalHost, 0))
        fuzzing::fail("the bulletin server cannot listen");
    QObject::connect(server, &QTcpServer::newConnection, serve);
    qputenv("BRIVOLA_BULLETIN_URL", "http://127.0.0.1:" + QByteArray::number(server->serverPort()));
    qputenv("BRIVOLA_BULLETIN_TIMEOUT", "5000");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    body = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = fuzzing::programFile(shell::BulletinFile);
    fuzzing::writeFile(path, Stored);
    const shell::BulletinDownload result = shell::fetchBulletin();
    const QByteArray kept = fuzzing::readFile(path);
    if (result == shell::BulletinDownload::Downloaded) {
        if (kept != body)
            fuzzing::fail("the bulletin downloaded is not what the server sent");
        if (!shell::startsWithDate(body))
            fuzzing::fail("a download that is no bulletin was kept");
    } else {
        if (result == shell::BulletinDownload::NotABulletin && shell::startsWithDate(body))
            fuzzing::fail("a bulletin was refused");
        if (kept != Stored)
            fuzzing::fail("a download that failed changed the stored bulletin");
    }

    fuzzing::writeFile(path, body);
    for (const QDate day : {QDate(2004, 3, 7), QDate(1999, 12, 31), QDate(2100, 2, 28)}) {
        shell::bulletinIsCurrent(day);
        for (const QChar kind : {u'2', u'3'})
            shell::SelectBulletinLine(kind, day);
    }
    return 0;
}
