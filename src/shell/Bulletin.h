#pragma once
// The daily bulletin "brivola.bnn" of the program folder: its first line is its date (yyyymmdd), every
// other line a message in fixed columns: kind (column 1), day dd/mm/yyyy or "**/**/****" (3 to 12), program
// code "SC" (14 and 15), text (17 on). It is fetched from the publisher's server once a day, under
// "/zip/brvbnn.x".
#include <QDate>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace shell {

inline const QString BulletinFile = QStringLiteral("brivola.bnn");
inline const QString BulletinPath = QStringLiteral("/zip/brvbnn.x");

// The publisher's server: scheme, host and port from BRIVOLA_BULLETIN_URL, without a trailing "/"; empty
// when the setting is missing or is no http or https address.
QString publisherAddress();
// The bulletin's address on that server; empty when there is no server.
QUrl bulletinUrl();
// The time limit of the download in milliseconds: BRIVOLA_BULLETIN_TIMEOUT when it holds a number above 0,
// else ten seconds.
int bulletinTimeout();

// The text of the first message of `kind` ('3' news line, '2' greeting) for `day`, from the bulletin's
// lines (line 1, the date, is skipped); nothing when no message matches. A matching line that ends at or
// before column 16 gives an empty text.
std::optional<QString> selectBulletinLine(const QStringList& lines, QChar kind, const QDate& day);
// The same, from the bulletin file; nothing when the file cannot be read.
std::optional<QString> SelectBulletinLine(QChar kind, const QDate& day);

// Whether the stored bulletin is dated `today` or later (then it is not fetched again).
bool bulletinIsCurrent(const QDate& today);
// Whether a downloaded bulletin begins with a date line (yyyymmdd, a real day).
bool startsWithDate(const QByteArray& head);

enum class BulletinDownload { NoServer, Downloaded, Failed, NotABulletin, TimedOut };
// Fetches the bulletin into a temporary file and puts it in place of the stored one only when the download
// succeeded and its first line is a date; anything else keeps the stored bulletin. Blocks for at most the
// time limit.
BulletinDownload fetchBulletin();

}  // namespace shell
