#include "Shell.h"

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
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>

namespace platform::Shell {
namespace {
bool g_script = false;
bool g_fail = false;
QStringList g_opened;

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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return DownloadResult::Failed;

    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = network.get(request);

    bool timedOut = false, tooLarge = false, writeFailed = false;
    qint64 total = 0;
    QByteArray head;
    const auto take = [&] {
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty() || tooLarge || writeFailed)
            return;
        total += chunk.size();
        if (total > maxBytes) {
            tooLarge = true;
            reply->abort();
            return;
        }
        if (head.size() < HeadSize)
            head += chunk.left(HeadSize - head.size());
        if (file.write(chunk) != chunk.size()) {
            writeFailed = true;
            reply->abort();
        }
    };
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    limit.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec();
    limit.stop();
    take();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool http = url.scheme().startsWith(QLatin1String("http"), Qt::CaseInsensitive);
    DownloadResult result = DownloadResult::Done;
    if (timedOut)
        result = DownloadResult::TimedOut;
    else if (tooLarge)
        result = DownloadResult::TooLarge;
    else if (writeFailed || reply->error() != QNetworkReply::NoError || (http && (status < 200 || status > 299)))
        result = DownloadResult::Failed;
    else if (accept && !accept(head))
        result = DownloadResult::Refused;
    if (result == DownloadResult::Done && !file.commit())
        result = DownloadResult::Failed;
    if (result != DownloadResult::Done)
        file.cancelWriting();
    return result;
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
    s.swap(g_opened);
    return s;
}
}  // namespace Script

}  // namespace platform::Shell
