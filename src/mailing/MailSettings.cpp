/*
 * Reads and writes the line-based settings files of the e-mail mailing and checks values before
 * they enter a mail dialogue. Short letter settings are returned as far as they go and marked
 * incomplete, while short server settings are refused as a whole. SendSmtpMail relies on the port
 * and text checks here.
 */
#include "MailSettings.h"

#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace mailing {
namespace {

bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0);
}

}  // namespace

MailLetterFile ReadMailLetterFile()
{
    MailLetterFile f;
    const auto lines = platform::TextFile::readLines(platform::Paths::dataFile(MailLetterSettingsFile));
    if (!lines)
        return f;
    // value(0) gives an empty folder for a file without lines, where at(0) would be out of range.
    f.folder = lines->value(0);
    if (lines->size() < 2)
        return f;
    f.subject = lines->at(1);
    for (qsizetype i = 2; i < lines->size(); ++i)
        f.body += lines->at(i) + QStringLiteral("\r\n");
    f.complete = true;
    return f;
}

bool WriteMailLetterFile(const QString& folder, const QString& subject, const QString& body)
{
    QStringList lines{folder, subject};
    if (!body.isEmpty()) {
        QString text = body;
        // A body "a", CR LF, "b", CR LF gives two lines; without the cut, split would add an empty
        // third one at every read and write.
        if (text.endsWith(QLatin1String("\r\n")))
            text.chop(2);  // the last line's own end
        lines += text.split(QStringLiteral("\r\n"));
    }
    return platform::TextFile::writeLines(platform::Paths::dataFile(MailLetterSettingsFile), lines);
}

std::optional<MailServerSettings> ReadMailServerSettings()
{
    const auto lines = platform::TextFile::readLines(platform::Paths::programFile(MailServerSettingsFile));
    if (!lines || lines->size() < 4)
        return std::nullopt;
    MailServerSettings s;
    s.firstLine = lines->at(0);
    s.senderName = lines->at(1);
    s.senderAddress = lines->at(2);
    s.server = lines->at(3);
    if (lines->size() >= 6) {
        s.port = lines->at(4);
        s.mailSwitch = lines->at(5);
    }
    return s;
}

int PortNumber(const QString& port)
{
    const double v = platform::Val(port);
    // The range is tested on the double before it is narrowed, so 70000 or a number too large for
    // an int gives 25.
    return v >= 1 && v <= 65535 ? int(v) : 25;
}

bool MailMessage::throughMailProgram() const { return platform::Val(MailSwitch) != 0; }

bool UsableAddress(const QString& address)
{
    if (address.isEmpty() || address.startsWith(QLatin1Char('-')))
        return false;
    for (const QChar c : address)
        if (isControl(c) || c == u' ' || c == u'<' || c == u'>')
            return false;
    return true;
}

bool UsableHeaderText(const QString& text)
{
    for (const QChar c : text)
        if (isControl(c))
            return false;
    return true;
}

}  // namespace mailing
