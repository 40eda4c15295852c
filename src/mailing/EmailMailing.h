#pragma once
// The e-mail mailing: for every marked card with an address, the letter template merged with the card, saved
// as "lettera.rtf" in the letters folder and sent as the one attachment of a message, through the SMTP client
// or the system's mail program.
#include <QString>

#include <functional>
#include <vector>

#include "LetterMerge.h"
#include "MailSettings.h"
#include "modSMTP.h"
#include "platform/Shell.h"

class QListWidget;
class QTcpSocket;
class QTextDocument;

namespace mailing {

inline const QString NoMailTemplateMessage = QStringLiteral(
    "Non è stato creato alcun prospetto: utilizzate la funzione 'stampa lettere (mailing cartaceo)' per creare i "
    "prospetti da stampare e/o inviare via mail");
inline const QString DamagedMailTemplateMessage = QStringLiteral(
    "Il file di definizione del prospetto è mancante oppure danneggiato: utilizzate la funzione 'stampa lettere "
    "(mailing cartaceo)' per creare i prospetti da stampare e/o inviare via mail");
inline const QString NoMailParametersMessage =
    QStringLiteral("Non sono stati definiti i parametri di posta elettronica");

// What a mailing sends through: the window's socket and reply log, and the time limits.
struct MailingChannel {
    QTcpSocket* WS = nullptr;
    QListWidget* List2 = nullptr;
    modSMTP::SmtpLimits limits;
    int mailProgramLimitMs = 60000;
};

struct MailingCounts {
    int sent = 0;
    int withoutAddress = 0;
    int failed = 0;      // cards that could not be read, bad addresses, letters not saved, messages not taken
    bool stopped = false;  // the server or the mail program could not be reached, or the run was stopped
    int stoppedAt = 0;     // the card being sent when the server or mail program failed (1-based), 0: between cards
    int notTried = 0;      // the cards after the stop, never tried
};

// Called before each card with its position among the records; false stops the run.
using MailingProgress = std::function<bool(int)>;

// `caricaparametrimail`: the letter settings (folder and subject trimmed of blanks, the body as read) and the
// server settings. False when the server settings cannot be read (then only the letter settings are filled).
bool caricaparametrimail(MailMessage& message, QString& lettersFolder);

// The local path of the merged letter for a letters folder as the settings name it ("C:\lettere"; an empty
// one is the root of the current drive), and whether that folder exists.
QString MergedLetterPath(const QString& lettersFolder);
bool LettersFolderExists(const QString& lettersFolder);

// `inviamapi`: hands the message, with the attachment, to the system's mail program.
platform::Shell::MailHandOff inviamapi(const MailMessage& message, const platform::Shell::MailAttachment& attachment,
                                       int timeLimitMs);

// Sends to the cards at `records`, in that order, each its own copy of `letterTemplate` merged with its
// values, saved at `letterPath` and sent with the message's sender, subject and body. A card that cannot be
// read or is deleted gets nothing; a card without an address, or with one that cannot be used, too. A server
// or mail program that cannot be reached stops the run (it has said why). The last letter merged is left in
// `last` when given.
MailingCounts SendLetterRun(const QTextDocument& letterTemplate, const std::vector<int>& records,
                            const MergeFields& fields, const QString& letterPath, const MailMessage& message,
                            const MailingChannel& channel, QTextDocument* last = nullptr,
                            const MailingProgress& progress = {});

// "Invia" of the e-mail window, for the template chosen in `templateEntry` of archive nnn and the cards at
// `records`: refuses without a template, with a template that does not read, with sender or subject that
// cannot stand in a message, or with a letters folder that does not exist, each with its message and before
// anything is sent; asks "Inviare il prospetto alle schede selezionate?"; on Yes sends, input blocked, and
// ends with "Operazione terminata" and the counts; a run that stopped says where (before a card, or at the
// card being sent, which then counts as not sent) and how many marked cards were not tried. The template is read once per mailing.
void SendLetters(const QString& nnn, const QString& templateEntry, const std::vector<int>& records,
                 const MergeFields& fields, const MailMessage& message, const QString& lettersFolder,
                 const MailingChannel& channel, QTextDocument* testo, const MailingProgress& progress = {});

}  // namespace mailing
