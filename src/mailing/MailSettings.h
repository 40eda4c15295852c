#pragma once
// The settings of the e-mail mailing. The letter settings "brvsch.pdf" of the data folder (line 1 the folder
// the merged letters are saved in, as the folder list names it; line 2 the subject; lines 3 on the body),
// written by `zefpdf`; and the mail server settings "brivola.eml" of the program folder (line 1 not used,
// then the sender's name and address, the SMTP server, its port and the switch that sends through the
// system's mail program instead), which this program only reads.
#include <QString>
#include <QStringList>

#include <optional>

namespace mailing {

inline const QString MailLetterSettingsFile = QStringLiteral("brvsch.pdf");
inline const QString MailServerSettingsFile = QStringLiteral("brivola.eml");
inline const QString MergedLetterName = QStringLiteral("lettera.rtf");

// The letter settings as the file holds them, nothing trimmed. `complete` is false when the file is missing
// or holds fewer than two lines: the folder is then line 1 when there is one, subject and body are empty.
struct MailLetterFile {
    QString folder;
    QString subject;
    QString body;  // lines 3 to the end, each followed by CR LF
    bool complete = false;
};
MailLetterFile ReadMailLetterFile();
// Writes the file anew: the folder, the subject, then the body's lines. The body's text has its line breaks
// as CR LF; a last line that has no line end gets one, and an empty body adds no line, so that a body read
// and written back unchanged keeps its bytes. False when the file could not be written (nothing changed).
bool WriteMailLetterFile(const QString& folder, const QString& subject, const QString& body);

// The mail server settings, lines taken as read.
struct MailServerSettings {
    QString firstLine;  // not used
    QString senderName;
    QString senderAddress;
    QString server;
    QString port = QStringLiteral("25");
    QString mailSwitch = QStringLiteral("0");
};
// Nothing when the file cannot be read or holds fewer than four lines. Port and switch are the defaults
// "25" and "0" unless the file holds both lines 5 and 6.
std::optional<MailServerSettings> ReadMailServerSettings();

// The port a settings text names, brought into range: its leading number when 1 to 65535, else 25.
int PortNumber(const QString& port);

// `MailMessage`: what every message of a mailing carries, the last three set for each card.
struct MailMessage {
    QString SenderAddress;
    QString FirstLine;
    QString Server;
    QString SenderName;
    QString Port;
    QString MailSwitch;
    QString Recipient;
    QString Subject;
    QString Body;

    // The switch reads as a number other than 0: the system's mail program sends, not the SMTP client.
    bool throughMailProgram() const;
};

// Whether a card's address (trimmed of blanks) can be handed to a server or to the mail program: not empty,
// no blank, no "<" or ">", no control character (CR, LF, tab ...), no "-" at its start.
bool UsableAddress(const QString& address);
// Whether a text may stand in a header line: no control character.
bool UsableHeaderText(const QString& text);

}  // namespace mailing
