#pragma once
// The printing of one card by the card window: the layout and the custom form it reads when it opens, the
// texts of the 42 items of the shown card, and the sheet.
#include "CardLayout.h"
#include "CustomForm.h"
#include "PageRenderer.h"

namespace store {
struct CardRecord;
struct CardExtraRecord;
}  // namespace store

namespace printforms {

// The card window's own copies of the archive's item layout and custom form.
struct CardPrintTables {
    ItemLayoutTable layout;
    ElementTable form;
};

// Fills the tables for archive nnn, both cleared first: the item layout from "brvNNN.lay" (every entry not
// placed, "Arial" 9, black, when the file is missing or short), then, only when the layout was read, the
// form from "brvNNN.lka" as far as it reads. A form whose count is unreadable or outside 0 to 500 is not
// drawn. Nothing is shown or asked.
void LoadCardPrintTables(const QString& nnn, CardPrintTables& tables);

// The texts of items 1 to 42 (element 0 unused) for a card: the user's heading lines, the archive's name
// and note lines, card fields 1 to 20 and the e-mail address, each without the blanks around it.
std::array<QString, PrintItemCount + 1> CardItemTexts(const store::ArchiveDefinition& def,
                                                      const store::ArchiveDefinitionExt& ext,
                                                      const store::CardRecord& card,
                                                      const store::CardExtraRecord& extra);

// Prints the card on one sheet: the custom form first when the layout's plain-paper flag reads 1, then the
// items; ends the document. The caller keeps user input out meanwhile (platform::Busy).
void PrintCardSheet(CardPrintTables& tables, const std::array<QString, PrintItemCount + 1>& texts,
                    PictureView* view = nullptr);

}  // namespace printforms
