// What the SMTP client costs: 1,000 messages with a 2 KB letter attached, one connection each, to an aiosmtpd
// server on loopback that discards them (tests/mailing/smtp_store.py, started here); against the peer,
// Python's smtplib sending the same message text with the same commands to the same server, one connection
// each. After the Google Benchmark runs, one line gives both rates in messages per second (the best pass of
// each) and the ratio (the goal: at least the peer's rate).
#include <benchmark/benchmark.h>

#include "BenchHarness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include "mailing/modSMTP.h"
#include "platform/Cp1252.h"

namespace {

constexpr int kMessages = 1000;
const QString kSender = QStringLiteral("studio@rossi.it");
const QString kRecipient = QStringLiteral("mario@bianchi.it");
const QString kSenderName = QStringLiteral("Studio Rossi");
const QString kSubject = QStringLiteral("Lettera per voi");
const QString kBody = QStringLiteral("Gentile cliente,\r\nin allegato la lettera.\r\nCordiali saluti\r\n");

quint16 g_port = 0;
QByteArray g_letter;
QString g_messageFile;
double g_client = -1;
double g_peer = -1;
bool g_failed = false;

// The message text as the client sends it after DATA, doubled dots undone, without the final ".".
QByteArray messageText()
{
    QByteArray text = "From: " + cp1252::encode(kSenderName) + " <" + kSender.toLatin1() + ">\r\n" + "To: <" +
                      kRecipient.toLatin1() + "> \r\n" + "Subject: " + cp1252::encode(kSubject) + "\r\n\r\n" +
                      cp1252::encode(kBody) + "\r\n";
    for (const QByteArray& line : modSMTP::UuencodeFile(QStringLiteral("C:\\lettere\\lettera.rtf"), g_letter))
        text += line + "\r\n";
    return text + "\r\n";
}

void BM_SmtpClient(benchmark::State& state)
{
    if (g_failed)
        state.SkipWithError("an earlier pass failed");  // the loop below is not entered
    QTcpSocket socket;
    const std::vector<modSMTP::SmtpAttachment> attachments{{QStringLiteral("C:\\lettere\\lettera.rtf"), g_letter}};
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kMessages; ++i)
            if (modSMTP::SendSmtpMail(&socket, QString::number(g_port), QStringLiteral("127.0.0.1"), kSenderName,
                                      kSender, kSubject, kBody, kRecipient, attachments) != 0) {
                state.SkipWithError("a message was not accepted");
                g_failed = true;
                return;
            }
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (g_client < 0 || seconds < g_client)
            g_client = seconds;
    }
    state.counters["messages/s"] = benchmark::Counter(kMessages * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Smtplib(benchmark::State& state)
{
    if (g_failed)
        state.SkipWithError("an earlier pass failed");  // the loop below is not entered
    for (auto _ : state) {
        QProcess peer;
        peer.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(BENCH_SOURCE_DIR "/smtplib_peer.py"), QString::number(g_port),
                    QString::number(kMessages), QHostInfo::localHostName(), kSender, kRecipient, g_messageFile});
        if (!peer.waitForFinished(600000) || peer.exitCode() != 0) {
            state.SkipWithError("the smtplib peer failed");
            g_failed = true;
            return;
        }
        const double seconds = peer.readAllStandardOutput().trimmed().toDouble();
        state.SetIterationTime(seconds);
        if (g_peer < 0 || seconds < g_peer)
            g_peer = seconds;
    }
}
}  // namespace

int main(int argc, char** argv)
{
    bench::Session<QApplication> session(argc, argv, {.offscreen = true, .drive = false, .scriptedMessages = true});
    if (!session.ready())
        return 1;

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(SMTP_STORE_SCRIPT), QStringLiteral("--discard")});
    if (!server.waitForStarted(10000)) {
        std::fprintf(stderr, "cannot start the aiosmtpd server (scripts/setup installs python3-aiosmtpd)\n");
        return 1;
    }
    while (!server.canReadLine() && server.state() == QProcess::Running)
        server.waitForReadyRead(200);
    g_port = quint16(server.readLine().trimmed().toUInt());
    if (g_port == 0) {
        std::fprintf(stderr, "the aiosmtpd server gave no port (scripts/setup installs python3-aiosmtpd)\n");
        return 1;
    }

    g_letter.resize(2048);
    for (char& c : g_letter)
        c = char(QRandomGenerator::global()->bounded(256));
    QTemporaryDir folder;
    g_messageFile = folder.filePath(QStringLiteral("message.txt"));
    QFile file(g_messageFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(messageText()) < 0)
        return 1;
    file.close();

    // Three passes of each, in turns: the server is shared by both.
    bench::registerInTurns(3, "BM_SmtpClient", BM_SmtpClient, "BM_Smtplib", BM_Smtplib, true);
    benchmark::RunSpecifiedBenchmarks();

    int rc = g_failed ? 1 : 0;
    if (g_client > 0 && g_peer > 0) {
        const double client = kMessages / g_client;
        const double peer = kMessages / g_peer;
        std::printf("smtp: %.0f messages/s, smtplib: %.0f messages/s, client/smtplib: %.2fx (goal 1x)\n", client, peer,
                    client / peer);
    }
    server.closeWriteChannel();
    if (!server.waitForFinished(5000))
        server.kill();
    return rc;
}
