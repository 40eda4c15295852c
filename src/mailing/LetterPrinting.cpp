#include "LetterPrinting.h"

#include <QDir>
#include <QTextDocument>

#include <memory>

#include "LetterTemplates.h"
#include "platform/Busy.h"
#include "platform/Messages.h"
#include "platform/Printer.h"
#include "platform/RecordChannels.h"
#include "platform/Strings.h"
#include "reports/ListReport.h"
#include "richtext/RichTextPrinting.h"
#include "richtext/Rtf.h"
#include "store/ArchiveStore.h"
#include "store/Records.h"

namespace mailing {

int PrintLetterRun(const QTextDocument& letterTemplate, const std::vector<int>& records, const MergeFields& fields,
                   const QString& title, QTextDocument* last, platform::Busy* busy)
{
    using namespace store;
    platform::Printer& printer = platform::Printer::instance();
    platform::PrintGroup group;
    const qint64 cardRecords = platform::RecordChannels::recordCount(CardChannel);
    // The cards and their extra records read at once, in large blocks under the archive's shared lock.
    platform::RecordSnapshot snapshot(HeaderChannel);
    snapshot.loadRecords(CardChannel, records);
    snapshot.loadRecords(CardExtraChannel, records);
    snapshot.release();
    std::unique_ptr<QTextDocument> letter;
    int printed = 0;
    for (const int r : records) {
        if (busy)
            busy->progress();
        // A card outside the card file, one that cannot be read and one deleted since it was listed get no
        // letter.
        if (r <= 0 || r > cardRecords)
            continue;
        bool read = false;
        const auto card = snapshot.get<CardRecord>(CardChannel, r, &read);
        if (!read || card.isDeleted())
            continue;
        const auto extra = snapshot.get<CardExtraRecord>(CardExtraChannel, r, &read);
        if (!read)
            continue;
        letter.reset(letterTemplate.clone());
        MergeLetter(letter.get(), card, extra, fields);
        const auto ops = richtext::LayoutRichText(letter.get());
        printer.setDocumentTitle(title);
        richtext::DrawRichText(ops);
        if (!printer.EndDoc())
            break;  // the printer said why
        ++printed;
    }
    group.end();
    if (last && letter)
        richtext::readRtf(richtext::writeRtf(letter.get()), last);
    return printed;
}

void PrintLetters(const QString& nnn, const QString& templateEntry, const std::vector<int>& records,
                  const MergeFields& fields, QTextDocument* testo)
{
    const int number = TemplateNumberValue(QStringView(templateEntry).left(3));
    if (number == 0) {
        reports::SayNoLayout();
        return;
    }
    // The template is read once, here: a file that is missing or does not read as RTF prints nothing (an entry
    // whose number names no template names no file).
    if (number > 0)
        CurrentDocumentPath = LetterTemplatePath(nnn, number);
    // A file damaged or cut short prints what could be read of it, once the user has been told; one with no
    // text left prints nothing.
    QTextDocument letterTemplate;
    richtext::RtfIntegrity integrity = richtext::RtfIntegrity::Whole;
    if (number < 0 || !richtext::loadRtfFile(CurrentDocumentPath, &letterTemplate, nullptr, &integrity) ||
        (integrity != richtext::RtfIntegrity::Whole && letterTemplate.isEmpty())) {
        reports::SayDamagedLayout();
        return;
    }
    const bool partial = integrity != richtext::RtfIntegrity::Whole;
    if (partial) {
        if (platform::msgBox(QStringLiteral("Il prospetto non è stato letto per intero.\n%1\nLe lettere conterranno solo "
                                            "questo testo. Iniziare la stampa?")
                                 .arg(richtext::integrityNotice(integrity)),
                             platform::Buttons::YesNo, platform::Icon::Exclamation,
                             QStringLiteral("Stampa prospetto")) != platform::Answer::Yes)
            return;
    } else if (!reports::AskToPrintLayout()) {
        return;
    }
    platform::Busy busy;
    const QString name = platform::trimBlanks(QStringView(templateEntry).mid(4));
    const int printed = PrintLetterRun(letterTemplate, records, fields, name.isEmpty() ? QStringLiteral("Lettere") : name,
                                       testo, &busy);
    if (partial)
        platform::msgBox(QStringLiteral("Lettere stampate: %1, con il testo letto dal prospetto %2, che non è stato letto "
                                        "per intero.")
                             .arg(printed)
                             .arg(QDir::toNativeSeparators(CurrentDocumentPath)),
                         platform::Buttons::Ok, platform::Icon::Information, QStringLiteral("Stampa prospetto"));
}

}  // namespace mailing
