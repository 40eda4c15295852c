/*
 * Hands work to the desktop's viewer, to started programs, to a server and to the system's mail
 * program. Downloading and mailing look synchronous to the caller but run a local event loop:
 * signal handlers set flags, which are read after the loop to choose the result. A mail passes
 * checks on its header values first, then the encoding helpers that build its MIME text, then goes
 * to the mail program's input. Kept between calls are the processes started under a key and the
 * test switches that make openDocument record instead of open.
 */
#include "Shell.h"

#include "WholeFile.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>

#include <cerrno>

#include <csignal>

#include "Cp1252.h"

namespace platform::Shell {
namespace {
bool g_script = false;
bool g_fail = false;
QStringList g_opened;

// Processes by the key they were started under. An entry is not removed when its program ends: the
// process object deletes itself then and the QPointer reads as null. Starting again under the same
// key replaces the entry and leaves the earlier program alone.
QHash<QString, QPointer<QProcess>>& started()
{
    static QHash<QString, QPointer<QProcess>> s;
    return s;
}

constexpr qsizetype HeadSize = 64 * 1024;
}  // namespace

bool openDocument(const QString& pathOrUrl)
{
    if (g_script) {
        g_opened << pathOrUrl;
        return !g_fail;
    }
    const QUrl url = QFileInfo::exists(pathOrUrl) ? QUrl::fromLocalFile(pathOrUrl) : QUrl(pathOrUrl);
    return QDesktopServices::openUrl(url);
}

StartOutcome startProgram(const QString& program, const QStringList& arguments, const QString& key)
{
    QString executable = program;
    if (!program.contains(QLatin1Char('/')))
        executable = program.isEmpty() ? QString() : QStandardPaths::findExecutable(program);
    const QFileInfo info(executable);
    // Checked before the start because QProcess reports just FailedToStart, while the caller gets
    // a number that tells a missing program (ENOENT) from one that is not an executable file
    // (EACCES).
    if (executable.isEmpty() || !info.exists())
        return {false, ENOENT};
    if (!info.isFile() || !info.isExecutable())
        return {false, EACCES};

    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(info.absoluteFilePath());
    process->setArguments(arguments);
    // No pipes to this program: the started one keeps running, and writing, when this one has ended.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted(5000)) {
        delete process;
        return {false, ENOEXEC};  // a file the system cannot run
    }
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    if (!key.isEmpty())
        started().insert(key, process);
    return {true, 0};
}

bool isRunning(const QString& key)
{
    const QPointer<QProcess> p = started().value(key);
    return p && p->state() != QProcess::NotRunning;
}

DownloadResult download(const QUrl& url, const QString& path, int timeoutMs, qint64 maxBytes,
                        const std::function<bool(const QByteArray& head)>& accept)
{
    if (!url.isValid())
        return DownloadResult::Failed;
    WholeFile file(path);
    if (!file.open())
        return DownloadResult::Failed;

    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    // Runs out only when no bytes move for that long; a server that sends slowly but steadily is
    // stopped by the `limit` timer instead.
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = network.get(request);

    bool timedOut = false, tooLarge = false, writeFailed = false;
    qint64 total = 0;
    QByteArray head;
    // Moves what has arrived into the file. The flags are set before abort(), which emits finished
    // at once and so ends the loop; chunks that come after are read and dropped.
    const auto take = [&] {
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty() || tooLarge || writeFailed)
            return;
        total += chunk.size();
        // Tested before writing, so the file gets at most maxBytes: with a limit of 1000 and 600
        // written, a chunk of 500 makes 1100 and none of it is written.
        if (total > maxBytes) {
            tooLarge = true;
            reply->abort();
            return;
        }
        if (head.size() < HeadSize)
            head += chunk.left(HeadSize - head.size());
        if (!file.write(chunk)) {
            writeFailed = true;
            reply->abort();
        }
    };
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    // `loop` as the context ends these connections when it is destroyed, before `network` and the
    // reply it owns, so no handler runs on locals that are gone.
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    limit.start(timeoutMs);
    // A reply already finished would not emit again, and the loop would wait for the limit.
    if (!reply->isFinished())
        loop.exec();
    limit.stop();
    take();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool http = url.scheme().startsWith(QLatin1String("http"), Qt::CaseInsensitive);
    DownloadResult result = DownloadResult::Done;
    // The order matters: abort() leaves an error on the reply too, so the reasons for our own
    // abort are tested before the general error. The length is compared only for a body sent
    // without content encoding, as Qt unpacks a compressed one and `total` counts unpacked bytes.
    // `accept` comes last and sees the head of a complete transfer.
    if (timedOut)
        result = DownloadResult::TimedOut;
    else if (tooLarge)
        result = DownloadResult::TooLarge;
    else if (writeFailed || reply->error() != QNetworkReply::NoError || (http && (status < 200 || status > 299)))
        result = DownloadResult::Failed;
    else if (const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
             length.isValid() && length.toLongLong() != total &&
             QByteArrayList{"", "identity"}.contains(reply->rawHeader("Content-Encoding").trimmed().toLower()))
        result = DownloadResult::Failed;  // the body ended before (or ran past) the length its server announced
    else if (accept && !accept(head))
        result = DownloadResult::Refused;
    // A write that fails only when the buffer reaches the disk must not let the rename go on.
    if (result == DownloadResult::Done && !file.commit())
        result = DownloadResult::Failed;
    if (result != DownloadResult::Done)
        file.cancel();
    return result;
}

namespace {

bool plainAscii(const QString& s)
{
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

bool holdsControl(const QString& s)
{
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            return true;
    return false;
}

const char* const Hex = "0123456789ABCDEF";

// A header value as encoded words of Windows-1252 text ("Q" encoding), each at most 75 characters long,
// folded onto lines of their own.
QByteArray encodedWords(const QString& value)
{
    const QByteArray prefix = "=?windows-1252?Q?";
    QByteArray out;
    QByteArray word;
    auto flush = [&] {
        if (word.isEmpty())
            return;
        if (!out.isEmpty())
            out += "\n ";
        out += prefix + word + "?=";
        word.clear();
    };
    // Each Windows-1252 character is one byte, so a break between bytes does not split a
    // character. Underscore, = and ? fall to the hex branch, since they have a meaning in this
    // encoding: a literal _ becomes =5F.
    for (const char byte : cp1252::encode(value)) {
        const auto b = static_cast<unsigned char>(byte);
        QByteArray piece;
        if (b == ' ')
            piece = "_";
        else if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'))
            piece = QByteArray(1, char(b));
        else
            piece = QByteArray{"="} + Hex[b >> 4] + Hex[b & 15];
        // The prefix has 17 characters and the closing ?= has 2, which leaves 56 for text: 18
        // accented letters take 54, and the 19th (3 more, 76 in all) starts a new word.
        if (prefix.size() + word.size() + piece.size() + 2 > 75)
            flush();
        word += piece;
    }
    flush();
    return out;
}

QByteArray headerText(const QString& value)
{
    return plainAscii(value) ? value.toLatin1() : encodedWords(value);
}

// An ASCII name in double quotes, its double quotes and backslashes escaped by a backslash.
QByteArray quotedString(const QString& name)
{
    QByteArray quoted = "\"";
    for (const QChar c : name) {
        if (c == u'"' || c == u'\\')
            quoted += '\\';
        quoted += char(c.unicode());
    }
    return quoted + '"';
}

// The sender's name as a display name: as it stands when it is plain ASCII without special characters,
// quoted when it has some, encoded otherwise.
QByteArray displayName(const QString& name)
{
    if (!plainAscii(name))
        return encodedWords(name);
    static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
    bool special = false;
    for (const QChar c : name)
        special = special || specials.contains(c);
    if (!special)
        return name.toLatin1();
    return quotedString(name);
}

// Windows-1252 text as quoted-printable lines ended by LF, none longer than 76 characters.
QByteArray quotedPrintable(const QString& text)
{
    QString normal = text;
    // CR LF goes first; the other way round it would turn into two line ends.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QByteArray out;
    const QList<QByteArray> lines = cp1252::encode(normal).split('\n');
    for (const QByteArray& line : lines) {
        QByteArray encoded;
        int width = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const auto b = static_cast<unsigned char>(line[i]);
            const bool last = i + 1 == line.size();
            QByteArray piece;
            // A space or tab ending a line is written as =20 or =09, since mail systems may strip
            // trailing blanks; = itself becomes =3D so that it does not read as an escape.
            if ((b >= 33 && b <= 126 && b != '=') || ((b == ' ' || b == '\t') && !last))
                piece = QByteArray(1, char(b));
            else
                piece = QByteArray{"="} + Hex[b >> 4] + Hex[b & 15];
            // Stops at 75 to leave room for the = of the soft break. At width 74, an escape of 3
            // would make 77, so it moves whole to the next line.
            if (width + piece.size() > 75) {
                encoded += "=\n";
                width = 0;
            }
            encoded += piece;
            width += int(piece.size());
        }
        out += encoded + '\n';
    }
    return out;
}

QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray all = data.toBase64();
    QByteArray out;
    for (qsizetype at = 0; at < all.size(); at += 76)
        out += all.mid(at, 76) + '\n';
    return out;
}

QByteArray contentType(const QString& name)
{
    return name.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive) ? "application/rtf" : "application/octet-stream";
}

QByteArray quotedName(const QString& name)
{
    if (!plainAscii(name))
        return '"' + encodedWords(name).replace("\n ", " ") + '"';
    return quotedString(name);
}

}  // namespace

QString mailProgram()
{
    const QString named = qEnvironmentVariable("BRIVOLA_SENDMAIL");
    return named.isEmpty() ? QStringLiteral("/usr/sbin/sendmail") : named;
}

QByteArray mimeMessage(const OutgoingMail& mail)
{
    // The =_ at its start cannot occur in the encoded parts: quoted-printable follows = with two
    // hex digits or a line end, and base64 has no underscore.
    const QByteArray boundary = "=_brivola_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    QByteArray m;
    m += "From: ";
    if (!mail.senderName.isEmpty())
        m += displayName(mail.senderName) + ' ';
    m += '<' + mail.senderAddress.toLatin1() + ">\n";
    m += "To: <" + mail.recipient.toLatin1() + ">\n";
    m += "Subject: " + headerText(mail.subject) + '\n';
    m += "MIME-Version: 1.0\n";
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n";
    m += "--" + boundary + '\n';
    m += "Content-Type: text/plain; charset=windows-1252\n";
    m += "Content-Transfer-Encoding: quoted-printable\n\n";
    m += quotedPrintable(mail.body);
    for (const MailAttachment& a : mail.attachments) {
        m += "--" + boundary + '\n';
        m += "Content-Type: " + contentType(a.name) + "; name=" + quotedName(a.name) + '\n';
        m += "Content-Disposition: attachment; filename=" + quotedName(a.name) + '\n';
        m += "Content-Transfer-Encoding: base64\n\n";
        m += base64Lines(a.data);
    }
    m += "--" + boundary + "--\n";
    return m;
}

MailHandOff sendMail(const OutgoingMail& mail, int timeLimitMs)
{
    // The addresses go out as ASCII; nothing in a header value may start a header line of its own.
    if (holdsControl(mail.senderName) || holdsControl(mail.subject) || !plainAscii(mail.senderAddress) ||
        !plainAscii(mail.recipient) || mail.recipient.isEmpty())
        return MailHandOff::Refused;
    for (const MailAttachment& a : mail.attachments)
        if (holdsControl(a.name))
            return MailHandOff::Refused;
    // A mail program that ends without reading its whole input must not end this program with it.
    static const bool pipeIgnored = [] {
        // Set once, at the first mail that passes the checks, and for the whole process: writing
        // to a pipe nobody reads then fails with an error instead of ending the process.
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)pipeIgnored;

    const QByteArray message = mimeMessage(mail);
    QProcess process;
    process.setProgram(mailProgram());
    // -i keeps a line with a lone dot from ending the message, and -- makes a recipient that
    // begins with a dash an address, not an option.
    process.setArguments({QStringLiteral("-i"), QStringLiteral("--"), mail.recipient});
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool failedToStart = false;
    bool finished = false;
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            failedToStart = true;
            loop.quit();
        }
    });
    QObject::connect(&process, &QProcess::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QObject::connect(&process, &QProcess::started, &loop, [&] {
        // QProcess buffers the message and the event loop feeds it; the channel closes once all is
        // written, and that end of input tells the mail program that the message is complete.
        process.write(message);
        process.closeWriteChannel();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(timeLimitMs);
    process.start(QIODevice::ReadWrite);
    // start() can report a failure before the loop runs, and a quit() given then would be lost.
    if (!failedToStart && !finished)
        loop.exec();
    if (failedToStart)
        return MailHandOff::NotStarted;
    // The limit sets no flag: neither flag set means the time ran out. The wait after kill() lets
    // the process be collected before its object goes.
    if (!finished) {
        process.kill();
        process.waitForFinished(2000);
        return MailHandOff::TimedOut;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? MailHandOff::Accepted
                                                                                   : MailHandOff::Refused;
}

namespace Script {
void enable() { g_script = true; }
void disable()
{
    g_script = false;
    g_fail = false;
    g_opened.clear();
}
void failOpening() { g_fail = true; }
QStringList take()
{
    QStringList s;
    // The swap empties the list, so each call returns the openings since the one before.
    s.swap(g_opened);
    return s;
}
}  // namespace Script

}  // namespace platform::Shell
