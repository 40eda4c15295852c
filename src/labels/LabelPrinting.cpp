/*
 * Runs the two label jobs along the same path: compare the sheet with the paper, build a
 * LabelSheetPrinter, fill an array of texts indexed by item number, place it once per copy,
 * finish, and then ask the job whether anything was drawn. Texts common to all labels are set once
 * before the loop, while card fields are refilled for each card. The paper check comes before the
 * job is built, because building it already changes the printer's scale and orientation.
 */
#include "LabelPrinting.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "LabelSheetPrinter.h"
#include "platform/Busy.h"
#include "platform/Messages.h"
#include "platform/RecordChannels.h"
#include "store/ArchiveStore.h"
#include "store/PrintSettings.h"
#include "store/Records.h"

namespace labels {

namespace {

// One decimal at most, with a decimal comma: 99.06 gives "99,1" and 209.97 gives "210".
QString millimetreText(double v) { return QString::number(std::round(v * 10) / 10).replace(u'.', u','); }

// A sheet larger than the paper would lose the labels beyond the paper's edge: the user is told before the job
// starts and chooses. True to print.
bool sheetFitsOrAccepted(const SheetGeometry& sheet, platform::Orientation orientation)
{
    using platform::Orientation;
    platform::Printer& p = platform::Printer::instance();
    // The printer object is shared, so its scale and orientation are only borrowed to measure the
    // page and are put back before the user is asked.
    const platform::ScaleMode mode = p.scaleMode();
    const Orientation before = p.orientation();
    p.setScaleMode(platform::ScaleMode::Millimetres);
    p.setOrientation(orientation);
    const double paperWidth = p.ScaleWidth();
    const double paperHeight = p.ScaleHeight();
    p.setOrientation(before);
    p.setScaleMode(mode);
    // The paper's size in whole twips lies a few hundredths of a millimetre off its size in millimetres.
    constexpr double Slack = 0.1;
    auto fits = [&](double w, double h) { return w <= paperWidth + Slack && h <= paperHeight + Slack; };
    if (fits(sheet.width, sheet.height))
        return true;
    QString text = QStringLiteral("Il foglio di etichette (%1 x %2 mm) è più grande della pagina della stampante "
                                  "(%3 x %4 mm): le etichette che escono dalla pagina non verranno stampate.")
                       .arg(millimetreText(sheet.width), millimetreText(sheet.height), millimetreText(paperWidth),
                            millimetreText(paperHeight));
    // Swapping the sheet's sides stands in for turning the paper: a 297 x 210 sheet fails on a 210
    // x 297 page but passes here, so the other orientation is suggested.
    if (fits(sheet.height, sheet.width))
        text += orientation == Orientation::Portrait
                    ? QStringLiteral("\nIl foglio entra nella pagina con l'orientamento orizzontale (pulsante \"Imposta\").")
                    : QStringLiteral("\nIl foglio entra nella pagina con l'orientamento verticale (pulsante \"Imposta\").");
    text += QStringLiteral("\n\nStampare comunque?");
    return platform::msgBox(text, platform::Buttons::YesNo, platform::Icon::Exclamation,
                            QStringLiteral("Attenzione")) == platform::Answer::Yes;
}

// No document was made: the user is told why.
bool reportNothingPrinted(const QString& why)
{
    platform::msgBox(QStringLiteral("Non è stato stampato nulla: ") + why, platform::Buttons::Ok,
                     platform::Icon::Exclamation, QStringLiteral("Attenzione"));
    // Always false, so that a caller can report and return its failure in one statement.
    return false;
}

const QString NoText = QStringLiteral("le etichette non contengono alcun testo.\n");

}  // namespace

int CopiesOf(const QString& count)
{
    const double v = NumberOf(count);
    // The limit is applied before the conversion to int, which a huge number would overflow: "2.7"
    // gives 2, "0.5" gives 0 and "40000" gives 32767.
    return v >= 1 ? int(std::min(std::floor(v), double(MaxCopies))) : 0;
}

bool PrintCardLabels(const LabelLayout& layout, const std::vector<CardLabels>& cards, const QString& startLabel,
                     bool cutLines, platform::Orientation orientation, platform::Busy* busy)
{
    using namespace store;
    // Asked first, so that nobody has to decide about the paper for a job without labels; an empty
    // list ends here too.
    if (std::none_of(cards.begin(), cards.end(), [](const CardLabels& c) { return CopiesOf(c.count) > 0; }))
        return reportNothingPrinted(
            QStringLiteral("nessuna delle schede elencate ha un numero di etichette maggiore di 0."));
    // Declining is the user's choice and not a failure, hence true.
    if (!sheetFitsOrAccepted(SheetGeometryOf(layout), orientation))
        return true;
    LabelSheetPrinter job(layout, CardItemCount, startLabel, cutLines, orientation, QStringLiteral("Etichette schede"));
    // One element more than there are items, so that the index is the item number; element 0 stays
    // unused.
    std::array<QString, CardItemCount + 1> values;
    for (int k = FirstFixedTextItem; k <= CardItemCount; ++k)
        values[size_t(k)] = layout.cell(FixedTextRow, k - FirstFixedTextItem + 1);
    // Items 16 to 21 come from the extra record, which is loaded only if the layout prints at
    // least one of them.
    bool needsExtra = false;
    for (int k = 16; k <= 21; ++k)
        needsExtra = needsExtra || job.printsItem(k);

    const qint64 cardRecords = platform::RecordChannels::recordCount(CardChannel);
    const qint64 extraRecords = platform::RecordChannels::recordCount(CardExtraChannel);
    const CardExtraRecord blankExtra = CardExtraRecord::blank(0);
    // The cards (and their extra records when a label shows one) read at once, in large blocks under the
    // archive's shared lock.
    std::vector<qint64> numbers;
    numbers.reserve(cards.size());
    for (const CardLabels& c : cards)
        numbers.push_back(c.record);
    platform::RecordSnapshot snapshot(HeaderChannel);
    snapshot.loadRecords(CardChannel, numbers);
    if (needsExtra)
        snapshot.loadRecords(CardExtraChannel, numbers);
    // The loop below goes on taking its records from the snapshot after this.
    snapshot.release();
    for (const CardLabels& c : cards) {
        if (busy)
            busy->progress();
        const int copies = CopiesOf(c.count);
        if (copies == 0 || c.record < 1 || c.record > cardRecords)
            continue;
        bool read = false;
        const auto card = snapshot.get<CardRecord>(CardChannel, c.record, &read);
        if (!read || card.isDeleted())
            continue;
        // Starts blank for each card, so that one whose number lies past the end of the extra file
        // does not print the previous card's values.
        CardExtraRecord extra = blankExtra;
        if (needsExtra && c.record <= extraRecords) {
            extra = snapshot.get<CardExtraRecord>(CardExtraChannel, c.record, &read);
            // An extra record that exists but cannot be read drops the whole card, so no label
            // comes out with part of its fields missing.
            if (!read)
                continue;
        }
        // Fields count from 0, so item 1 takes Field[0] and item 15 Field[14]. Items that do not
        // print may keep an empty text, as place() never reads them.
        for (int k = 1; k <= 15; ++k)
            if (job.printsItem(k))
                values[size_t(k)] = card.Field[k - 1].text();
        // The extra record starts its own count: item 16 takes its Field[0], item 20 its Field[4].
        for (int k = 16; k <= 20; ++k)
            if (job.printsItem(k))
                values[size_t(k)] = extra.Field[k - 16].text();
        if (job.printsItem(21))
            values[21] = extra.Email.text();
        // place() moves on to the next position by itself, so copies of a card follow one another
        // across the sheet.
        for (int i = 0; i < copies; ++i)
            job.place(values.data());
    }
    // Must come before the checks below: finishing draws the last sheet's cut lines, and these
    // count as something printed.
    const bool ok = job.finish();
    // Needs its own check, since printedNothing() is false when no label was placed.
    if (job.placed() == 0)
        return reportNothingPrinted(QStringLiteral(
            "le schede elencate con un numero di etichette maggiore di 0 sono state cancellate o non si possono "
            "leggere."));
    if (job.printedNothing())
        return reportNothingPrinted(NoText + QStringLiteral(
            "Le etichette riportano i campi delle schede scelte come li dispone il formato delle etichette: "
            "verificare che i campi posti sulle etichette non siano vuoti e che stiano all'interno dell'etichetta."));
    return ok;
}

bool PrintUserLabelSheets(const LabelLayout& layout, const QString& count, const QString& startLabel, bool cutLines,
                          platform::Orientation orientation, platform::Busy* busy)
{
    if (!sheetFitsOrAccepted(SheetGeometryOf(layout), orientation))
        return true;
    LabelSheetPrinter job(layout, UserItemCount, startLabel, cutLines, orientation,
                          QStringLiteral("Etichette utilizzatore"));
    std::array<QString, UserItemCount + 1> values;
    for (int k = 1; k <= 8; ++k)
        values[size_t(k)] = store::UserHeaderLines.value(k);
    for (int k = 9; k <= 12; ++k)
        values[size_t(k)] = store::UserHeaderLines.value(k + 4);
    // Item 13 takes fixed text 1 and item 17 fixed text 5. Items 18 to 23 keep the empty texts
    // they were created with, which place() passes over.
    for (int k = 13; k <= 17; ++k)
        values[size_t(k)] = layout.cell(FixedTextRow, k - 12);
    // An empty or zero count still gives one label, so this job needs no check for having placed
    // none.
    const int labels = std::max(CopiesOf(count), 1);
    for (int i = 0; i < labels; ++i) {
        if (busy)
            busy->progress();
        job.place(values.data());
    }
    const bool ok = job.finish();
    if (job.printedNothing())
        return reportNothingPrinted(NoText + QStringLiteral(
            "Le etichette riportano le righe dell'intestazione dell'utilizzatore e i testi fissi del formato "
            "\"brivola.eta\": verificare che l'intestazione non sia vuota (\"Imposta intestazione utilizzatore\", "
            "menu Utilità) e che le righe poste sulle etichette stiano all'interno dell'etichetta."));
    return ok;
}

}  // namespace labels
