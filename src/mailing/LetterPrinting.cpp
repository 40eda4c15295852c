#include "LetterPrinting.h"

#include <QTextDocument>

#include <memory>

#include "LetterTemplates.h"
#include "platform/Busy.h"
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
        if (!read || card.Deleted != 0)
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
    QTextDocument letterTemplate;
    if (number < 0 || !richtext::loadRtfFile(CurrentDocumentPath, &letterTemplate)) {
        reports::SayDamagedLayout();
        return;
    }
    if (!reports::AskToPrintLayout())
        return;
    platform::Busy busy;
    const QString name = platform::trimBlanks(QStringView(templateEntry).mid(4));
    PrintLetterRun(letterTemplate, records, fields, name.isEmpty() ? QStringLiteral("Lettere") : name, testo, &busy);
}

}  // namespace mailing
