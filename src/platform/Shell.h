#pragma once
// The desktop and the network: documents and addresses opened with the program the desktop associates with
// them, other programs started with an argument list, files downloaded with a time limit, and messages handed
// to the system's mail program.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

#include <vector>

namespace platform::Shell {

// Opens a file or an address in the desktop's viewer; false when that failed.
bool openDocument(const QString& pathOrUrl);

struct StartOutcome {
    bool started = false;
    int error = 0;  // the system's error number when the start failed (2: no such program)
};
// Starts a program (a path, or a name looked up on the PATH) with an argument list, never through a shell,
// and returns at once; the program keeps running when this one ends. When `key` is given, isRunning(key)
// tells whether the copy started under it still runs.
StartOutcome startProgram(const QString& program, const QStringList& arguments, const QString& key = QString());
bool isRunning(const QString& key);

enum class DownloadResult { Done, Failed, TimedOut, TooLarge, Refused };
// Fetches `url` into the file at `path` within `timeoutMs` milliseconds, always from the server (no cached
// copy). The bytes go to a temporary file beside it, which takes the file's place only when the whole
// transfer succeeded (for http, a 2xx status and every byte of the length announced) and `accept`, when
// given, agrees to its first bytes (up to 64 KiB): Refused when it does not; a transfer longer than
// `maxBytes` is stopped (TooLarge). Anything but Done leaves the file as it was. The event loop runs
// meanwhile.
DownloadResult download(const QUrl& url, const QString& path, int timeoutMs, qint64 maxBytes,
                        const std::function<bool(const QByteArray& head)>& accept = {});

// A file attached to a message: the name it goes out under and its bytes.
struct MailAttachment {
    QString name;
    QByteArray data;
};

// One message to one recipient: a plain-text body (lines ended by CR LF, LF or CR) and its attachments.
struct OutgoingMail {
    QString senderName;
    QString senderAddress;
    QString recipient;
    QString subject;
    QString body;
    std::vector<MailAttachment> attachments;
};

enum class MailHandOff {
    Accepted,     // the mail program took the message (exit status 0)
    Refused,      // it ended with another status, or the message holds a line break in a header value
    TimedOut,     // it did not end within the time limit and was stopped
    NotStarted,   // it could not be started
};

// The system's mail program: the one BRIVOLA_SENDMAIL names, else /usr/sbin/sendmail.
QString mailProgram();
// The message as MIME text with LF line ends, as the mail program reads it: From, To, Subject (encoded
// words where a value is not plain ASCII), a text/plain part in Windows-1252 (quoted-printable) and one
// base64 part per attachment.
QByteArray mimeMessage(const OutgoingMail& mail);
// Hands the message to the mail program, started with an argument list and never through a shell:
// `program -i -- recipient`, the message on its input. The event loop runs while it works, and a program
// that has not ended within `timeLimitMs` is killed.
MailHandOff sendMail(const OutgoingMail& mail, int timeLimitMs = 60000);

namespace Script {
// Records the documents instead of opening them (tests).
void enable();
void disable();
QStringList take();
// Makes every later opening fail, as on a desktop with no viewer for the document (until disable()).
void failOpening();
}  // namespace Script

}  // namespace platform::Shell
