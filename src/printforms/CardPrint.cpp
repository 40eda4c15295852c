/*
 * Prepares and prints the sheet of one card. LoadCardPrintTables fills the layout and the form of
 * an archive, CardItemTexts makes the text of each item from the records, and PrintCardSheet joins
 * both into an ItemPage for PrintItemPage. The texts are indexed by item number, with the same
 * numbering as PrintItemLabels.
 */
#include "CardPrint.h"

#include "platform/Printer.h"
#include "platform/Strings.h"
#include "store/PrintSettings.h"
#include "store/Records.h"

namespace printforms {
namespace {

// Takes the field by value, so the change of its NULs leaves the caller's record alone.
template <int N>
QString itemText(platform::FixedText<N> text)
{
    text.nulToBlank();
    return platform::trimBlanks(text.text());
}

const LayoutEntry& cardDefaultEntry()
{
    static const LayoutEntry e = {QStringLiteral("000000"), QStringLiteral("9"), QStringLiteral("Arial"),
                                  QStringLiteral("0"),      QStringLiteral("0"), QStringLiteral("0")};
    return e;
}

}  // namespace

void LoadCardPrintTables(const QString& nnn, CardPrintTables& tables)
{
    // Cleared first, so that the form of an archive loaded earlier does not stay when this one has
    // no layout.
    tables.form.clear();
    if (const auto layout = ReadCardPrintLayout(LayoutFileName(nnn))) {
        tables.layout = *layout;
        ReadCustomForm(FormFileName(nnn), tables.form);
    } else {
        // Without a layout no item is placed and the plain-paper flag is off: the form is not read.
        tables.layout.fill(cardDefaultEntry());
    }
}

std::array<QString, PrintItemCount + 1> CardItemTexts(const store::ArchiveDefinition& def,
                                                      const store::ArchiveDefinitionExt& ext,
                                                      const store::CardRecord& card,
                                                      const store::CardExtraRecord& extra)
{
    std::array<QString, PrintItemCount + 1> texts;
    for (int k = 1; k <= 16; ++k) {
        QString line = store::UserHeaderLines.value(k);
        // Before the trim, because trimBlanks cuts only spaces: a NUL at the end would stay and
        // shield the blanks before it.
        line.replace(QChar(0), QLatin1Char(' '));
        texts[size_t(k)] = platform::trimBlanks(line);
    }
    texts[17] = itemText(def.Name);
    for (int k = 0; k < 4; ++k)
        texts[size_t(18 + k)] = itemText(ext.NoteLines[k]);
    for (int k = 0; k < 15; ++k)
        texts[size_t(22 + k)] = itemText(card.Field[k]);
    for (int k = 0; k < 5; ++k)
        texts[size_t(37 + k)] = itemText(extra.Field[k]);
    texts[42] = itemText(extra.Email);
    return texts;
}

void PrintCardSheet(CardPrintTables& tables, const std::array<QString, PrintItemCount + 1>& texts, PictureView* view)
{
    platform::Printer::instance().setDocumentTitle(QStringLiteral("Stampa scheda"));
    ItemPage page;
    // The page points into the caller's tables, which must therefore live until PrintItemPage
    // returns.
    page.layout = &tables.layout;
    page.texts = texts;
    // Unless the flag reads as 1 the page gets no form, even when one was loaded.
    page.form = tables.layout.plainPaper() ? &tables.form : nullptr;
    page.copy = FormCopy::CardWindow;
    PrintItemPage(page, view);
}

}  // namespace printforms
