/*
 * Runs an e-mail mailing from the refusals before it to the closing report. SendLetters checks the
 * template, sender, subject and folder, asks for confirmation and hands the cards to
 * SendLetterRun. That function takes them one by one: address, merge, save to disk, send through
 * the mail program or over SMTP. The outcome travels back in a MailingCounts, from which the final
 * box is worded. One letter file is rewritten for each card, so the bytes sent are kept in memory.
 */
#include "EmailMailing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

#include <memory>

#include "LetterPrinting.h"
#include "LetterTemplates.h"
#include "platform/Busy.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Program.h"
#include "platform/RecordChannels.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"
#include "richtext/Rtf.h"
#include "store/ArchiveStore.h"
#include "store/Records.h"

namespace mailing {
namespace {

const QString Attention = QStringLiteral("Attenzione");

void critical(const QString& text)
{
    platform::msgBox(text, platform::Buttons::Ok, platform::Icon::Critical, Attention);
}

bool usableSenderAddress(const QString& address)
{
    // Angle brackets delimit an address in SMTP commands and in mail headers, so one inside it
    // would end it early. The caller passes the address already trimmed, so a blank found here
    // lies within it.
    return UsableHeaderText(address) && !address.contains(QLatin1Char(' ')) && !address.contains(QLatin1Char('<')) &&
           !address.contains(QLatin1Char('>'));
}

// The first line of the box of a run that stopped: where it stopped among the `marked` cards.
QString stopHeadline(const MailingCounts& counts, int marked)
{
    // stoppedAt stays 0 when the progress callback ended the run: no card was in hand, so none is
    // named as unsent.
    if (counts.stoppedAt <= 0)
        return QStringLiteral("l'invio è stato fermato prima dell'ultima scheda.");
    // The last card gets its own wording. With 5 marked cards, stoppedAt 5 lands here, while
    // stoppedAt 3 gives "n. 3 di 5" below.
    if (counts.stoppedAt >= marked)
        return QStringLiteral("l'invio è stato fermato all'ultima scheda selezionata, che non è stata inviata.");
    return QStringLiteral("l'invio è stato fermato alla scheda selezionata n. %1 di %2, che non è stata inviata.")
        .arg(counts.stoppedAt)
        .arg(marked);
}

}  // namespace

bool caricaparametrimail(MailMessage& message, QString& lettersFolder)
{
    const MailLetterFile letters = ReadMailLetterFile();
    lettersFolder = platform::trimBlanks(letters.folder);
    message.Subject = platform::trimBlanks(letters.subject);
    message.Body = letters.body;

    // The letter settings are already in place at this point, so the caller has them even when
    // false is returned; the sender and server members then keep their earlier values.
    const auto server = ReadMailServerSettings();
    if (!server)
        return false;
    message.FirstLine = server->firstLine;
    message.SenderName = server->senderName;
    message.SenderAddress = server->senderAddress;
    message.Server = server->server;
    message.Port = server->port;
    message.MailSwitch = server->mailSwitch;
    return true;
}

QString MergedLetterPath(const QString& lettersFolder)
{
    // "C:\lettere" becomes "C:\lettere\" plus the letter's name, and an empty folder leaves just
    // the backslash and the name. The conversion to a local path comes after the join, so it sees
    // the whole path.
    return platform::Paths::localPath(lettersFolder + QStringLiteral("\\") + MergedLetterName);
}

bool LettersFolderExists(const QString& lettersFolder)
{
    // The folder is taken back from the converted letter path rather than from the setting, so the
    // folder tested is the one the letter will be written to.
    return QFileInfo(QFileInfo(MergedLetterPath(lettersFolder)).path()).isDir();
}

platform::Shell::MailHandOff inviamapi(const MailMessage& message, const platform::Shell::MailAttachment& attachment,
                                       int timeLimitMs)
{
    platform::Shell::OutgoingMail mail;
    mail.senderName = message.SenderName;
    mail.senderAddress = platform::trimBlanks(message.SenderAddress);
    mail.recipient = message.Recipient;
    mail.subject = message.Subject;
    mail.body = message.Body;
    mail.attachments.push_back(attachment);
    return platform::Shell::sendMail(mail, timeLimitMs);
}

MailingCounts SendLetterRun(const QTextDocument& letterTemplate, const std::vector<int>& records,
                            const MergeFields& fields, const QString& letterPath, const MailMessage& message,
                            const MailingChannel& channel, QTextDocument* last, const MailingProgress& progress)
{
    using namespace store;
    // Each record ends in exactly one of sent, withoutAddress, failed or notTried, so the four add
    // up to the number of records. A new way out of the loop has to keep that sum.
    MailingCounts counts;
    const qint64 cardRecords = platform::RecordChannels::recordCount(CardChannel);
    // The cards and their extra records read at once, in large blocks under the archive's shared lock.
    platform::RecordSnapshot snapshot(HeaderChannel);
    snapshot.loadRecords(CardChannel, records);
    snapshot.loadRecords(CardExtraChannel, records);
    // Released before the first message goes out, so that slow sending does not hold up others who
    // use the archive. The reads in the loop are served from what was loaded above.
    snapshot.release();
    const QString senderAddress = platform::trimBlanks(message.SenderAddress);
    std::unique_ptr<QTextDocument> letter;
    for (size_t i = 0; i < records.size(); ++i) {
        // Asked before the card is touched, so a stop here counts card i itself among those not
        // tried: with 10 records and i = 3, notTried is 7.
        if (progress && !progress(int(i))) {
            counts.stopped = true;
            counts.notTried = int(records.size() - i);
            break;
        }
        const int r = records[i];
        // A card outside the card file, one that cannot be read and one deleted since it was listed get nothing.
        bool read = r > 0 && r <= cardRecords;
        // The read flag is shared by both reads: it starts as the range test, and a failed read
        // clears it. The range test comes first, so a number outside the file never reaches the
        // snapshot.
        const auto card = read ? snapshot.get<CardRecord>(CardChannel, r, &read) : CardRecord{};
        if (!read || card.isDeleted()) {
            ++counts.failed;
            continue;
        }
        auto extra = snapshot.get<CardExtraRecord>(CardExtraChannel, r, &read);
        if (!read) {
            ++counts.failed;
            continue;
        }
        // A copy is cleaned, so the merge below still gets the extra record as it was read.
        // Turning NUL bytes into blanks lets the trim remove them, and a field holding nothing
        // else counts as without address instead of failed.
        auto email = extra.Email;
        email.nulToBlank();
        const QString recipient = platform::trimBlanks(email.text());
        if (recipient.isEmpty()) {
            ++counts.withoutAddress;
            continue;
        }
        if (!UsableAddress(recipient)) {
            ++counts.failed;
            continue;
        }

        // Merging replaces the markers in the document, so each card needs a fresh clone; reusing
        // one would send the first card's values to everyone. The reset also frees the previous
        // letter.
        letter.reset(letterTemplate.clone());
        MergeLetter(letter.get(), card, extra, fields);
        // The letter is saved whole in the letters folder, and one that cannot be saved is not sent. What goes out
        // is the letter this copy saved, never read back under that name: another copy mailing into the same
        // folder at the same time rewrites the file for its own cards.
        const QByteArray bytes = richtext::writeRtf(letter.get());
        if (!platform::TextFile::writeBytes(letterPath, bytes)) {
            ++counts.failed;
            continue;
        }

        MailMessage m = message;
        m.Recipient = recipient;
        if (m.throughMailProgram()) {
            using platform::Shell::MailHandOff;
            const MailHandOff h = inviamapi(m, {MergedLetterName, bytes}, channel.mailProgramLimitMs);
            if (h == MailHandOff::Accepted) {
                ++counts.sent;
            } else {
                ++counts.failed;
                // These two outcomes would repeat for the following cards, so the run ends. Any
                // other refusal costs only this card and the loop goes on.
                if (h == MailHandOff::NotStarted || h == MailHandOff::TimedOut) {
                    critical(h == MailHandOff::NotStarted
                                 ? QStringLiteral("Impossibile avviare il programma di posta %1: l'invio è stato "
                                                  "interrotto.")
                                       .arg(platform::Shell::mailProgram())
                                 : QStringLiteral("Il programma di posta %1 non ha concluso l'invio nel tempo "
                                                  "previsto: l'invio è stato interrotto.")
                                       .arg(platform::Shell::mailProgram()));
                    counts.stopped = true;
                    counts.stoppedAt = int(i + 1);
                    // This card is already in failed, so it is left out here: with 10 records and
                    // i = 3, stoppedAt is 4 and notTried is 6.
                    counts.notTried = int(records.size() - i - 1);
                    break;
                }
            }
        } else {
            modSMTP::SmtpOutcome outcome;
            const int result = modSMTP::SendSmtpMail(channel.WS, m.Port, m.Server, m.SenderName, senderAddress,
                                                     m.Subject, m.Body, m.Recipient, {{letterPath, bytes}},
                                                     channel.limits, &outcome, channel.List2);
            if (result == 0) {
                ++counts.sent;
            } else {
                ++counts.failed;
                // As with the mail program, an unavailable server ends the run, while a message
                // refused for another reason fails alone.
                if (outcome.serverUnavailable()) {
                    counts.stopped = true;
                    counts.stoppedAt = int(i + 1);
                    counts.notTried = int(records.size() - i - 1);
                    break;
                }
            }
        }
        platform::Program::doEvents();
    }
    // The letter is null when no card got as far as the merge, and the caller's document is then
    // left untouched. Otherwise its content is passed on as RTF, since the letter itself is
    // destroyed on return.
    if (last && letter)
        richtext::readRtf(richtext::writeRtf(letter.get()), last);
    return counts;
}

void SendLetters(const QString& nnn, const QString& templateEntry, const std::vector<int>& records,
                 const MergeFields& fields, const MailMessage& message, const QString& lettersFolder,
                 const MailingChannel& channel, QTextDocument* testo, const MailingProgress& progress)
{
    const int number = TemplateNumberValue(QStringView(templateEntry).left(3));
    if (number == 0) {
        critical(NoMailTemplateMessage);
        return;
    }
    // The template is read once, here: every letter starts from this copy.
    if (number > 0)
        CurrentDocumentPath = LetterTemplatePath(nnn, number);
    QTextDocument letterTemplate;
    // A negative number is refused before the load is attempted, because CurrentDocumentPath was
    // not set for it and may still name another document.
    if (number < 0 || !richtext::loadRtfFile(CurrentDocumentPath, &letterTemplate)) {
        critical(DamagedMailTemplateMessage);
        return;
    }
    // Nothing goes out with a sender or a subject that could break the message's lines.
    const QString senderAddress = platform::trimBlanks(message.SenderAddress);
    if (!UsableHeaderText(message.SenderName) || !usableSenderAddress(senderAddress)) {
        critical(QStringLiteral("Il nome o l'indirizzo del mittente nei parametri di posta elettronica contiene "
                                "caratteri non ammessi (spazi, < > o caratteri di controllo): correggete i parametri "
                                "tramite l'apposita funzione proposta dal menu \"Internet\"."));
        return;
    }
    if (!UsableHeaderText(message.Subject)) {
        critical(QStringLiteral("L'oggetto della mail contiene caratteri di controllo: correggetelo con la funzione "
                                "'Imposta parametri invio mail'."));
        return;
    }
    if (!LettersFolderExists(lettersFolder)) {
        critical(QStringLiteral("La cartella ove salvare le lettere (%1) non esiste: sceglietene un'altra con la "
                                "funzione 'Imposta parametri invio mail'.")
                     .arg(lettersFolder));
        return;
    }
    // Asked after all the refusals, so a Yes is followed directly by the run.
    if (platform::msgBox(QStringLiteral("Inviare il prospetto alle schede selezionate?"), platform::Buttons::YesNo,
                         platform::Icon::Question, QStringLiteral("Invia prospetto")) != platform::Answer::Yes)
        return;

    MailingCounts counts;
    {
        // The inner block ends the busy state before the closing box is shown.
        platform::Busy busy;
        counts = SendLetterRun(letterTemplate, records, fields, MergedLetterPath(lettersFolder), message, channel,
                               testo, [&](int i) {
                                   // The busy indicator advances for each card even when the
                                   // caller gave no progress function; without one the run is
                                   // never stopped from here.
                                   busy.progress();
                                   return !progress || progress(i);
                               });
    }
    QString text = QStringLiteral("Messaggi inviati: %1\nSchede senza indirizzo e-mail: %2\nInvii non riusciti: %3")
                       .arg(counts.sent)
                       .arg(counts.withoutAddress)
                       .arg(counts.failed);
    // For a stopped run the three counts are kept and placed between the headline and the number
    // of cards not tried.
    if (counts.stopped)
        text = QStringLiteral("Operazione interrotta: %1\n\n%2\nSchede selezionate non elaborate: %3")
                   .arg(stopHeadline(counts, int(records.size())), text)
                   .arg(counts.notTried);
    else
        text = QStringLiteral("Operazione terminata\n\n") + text;
    platform::msgBox(text, platform::Buttons::Ok, platform::Icon::Exclamation,
                     QStringLiteral("Invio lettere a mezzo e.mail"));
}

}  // namespace mailing
