/*
 * Finds the day's messages in the stored bulletin and replaces that file from the configured
 * server. The environment is read again on each call: publisherAddress checks the server,
 * bulletinUrl adds the path, and fetchBulletin passes the address, time limit, size limit and
 * startsWithDate to the download. The readers share no cached lines, so each call to
 * SelectBulletinLine or bulletinIsCurrent opens the file afresh.
 */
#include "Bulletin.h"

#include "platform/Clock.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"

namespace shell {

namespace {

constexpr int DefaultTimeout = 10000;
constexpr int LongestTimeout = 60000;
constexpr qint64 LargestBulletin = 1024 * 1024;

QString bulletinFile() { return platform::Paths::programFile(BulletinFile); }

}  // namespace

QString publisherAddress()
{
    QString address = qEnvironmentVariable("BRIVOLA_BULLETIN_URL").trimmed();
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QString();
    return address;
}

QUrl bulletinUrl()
{
    const QString address = publisherAddress();
    return address.isEmpty() ? QUrl() : QUrl(address + BulletinPath);
}

int bulletinTimeout()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("BRIVOLA_BULLETIN_TIMEOUT", &ok);
    return ok && ms > 0 ? qMin(ms, LongestTimeout) : DefaultTimeout;
}

std::optional<QString> selectBulletinLine(const QStringList& lines, QChar kind, const QDate& day)
{
    const QString dayText = platform::Clock::dateText(day);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringView line = lines[i];
        if (line.isEmpty() || line[0] != kind)
            continue;
        const QStringView date = line.mid(2, 10);
        if (date != QLatin1String("**/**/****") && date != dayText)
            continue;
        if (line.mid(13, 2) != QLatin1String("SC"))
            continue;
        return line.size() > 16 ? line.mid(16).toString() : QString();
    }
    return std::nullopt;
}

std::optional<QString> SelectBulletinLine(QChar kind, const QDate& day)
{
    const auto lines = platform::TextFile::readLines(bulletinFile());
    if (!lines)
        return std::nullopt;
    return selectBulletinLine(*lines, kind, day);
}

bool bulletinIsCurrent(const QDate& today)
{
    const auto lines = platform::TextFile::readLines(bulletinFile());
    if (!lines || lines->isEmpty())
        return false;
    // With the year first, numeric order is date order: 20240310 >= 20240309 counts as current.
    return platform::Val(lines->first()) >= platform::Val(today.toString(QStringLiteral("yyyyMMdd")));
}

bool startsWithDate(const QByteArray& head)
{
    qsizetype end = 0;
    while (end < head.size() && head[end] != '\r' && head[end] != '\n')
        ++end;
    const QString first = platform::trimBlanks(QString::fromLatin1(head.constData(), end));
    if (first.size() != 8)
        return false;
    for (QChar c : first)
        if (c < u'0' || c > u'9')
            return false;
    // Eight digits are not enough: 20240230 passes the loop but is no real day.
    return QDate::fromString(first, QStringLiteral("yyyyMMdd")).isValid();
}

BulletinDownload fetchBulletin()
{
    const QUrl url = bulletinUrl();
    if (url.isEmpty())
        return BulletinDownload::NoServer;
    using R = platform::Shell::DownloadResult;
    switch (platform::Shell::download(url, bulletinFile(), bulletinTimeout(), LargestBulletin, startsWithDate)) {
    case R::Done:
        return BulletinDownload::Downloaded;
    case R::Refused:
        return BulletinDownload::NotABulletin;
    case R::TimedOut:
        return BulletinDownload::TimedOut;
    case R::Failed:
    case R::TooLarge:
        break;
    }
    return BulletinDownload::Failed;
}

}  // namespace shell
