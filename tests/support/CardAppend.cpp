/*
 * Adds one card to the archive while its turn is held, writing the card's three records first and
 * the header that makes them count last.
 */
#include "support/CardAppend.h"

#include "platform/Cp1252.h"
#include "platform/RecordChannels.h"
#include "store/ArchiveDoor.h"
#include "store/ArchiveStore.h"

namespace testing {

using namespace store;

std::optional<int> AppendCard(const CardRecord& card, const CardExtraRecord& extra)
{
    const ArchiveTurn turn;
    if (!turn.open())
        return std::nullopt;
    ArchiveHeader header = turn.header();
    if (header.CardCount < 0 || header.CardCount >= MaxCards)
        return std::nullopt;
    const int r = header.CardCount + 1;
    SortIndexRecord entry;
    entry.Key.set(cp1252::upper(card.Field[0].text()));
    entry.RecordNumber = std::int16_t(r);
    if (!platform::putRecord(CardChannel, r, card) || !platform::putRecord(CardExtraChannel, r, extra) ||
        !platform::putRecord(SortIndexChannel, r, entry))
        return std::nullopt;
    // The old count stands until the header is written, so a record write that fails leaves
    // CardCount alone and the next append uses number r again.
    header.CardCount = std::int16_t(r);
    header.NeedsSort = 1;
    if (!platform::putRecord(HeaderChannel, 1, header))
        return std::nullopt;
    return r;
}

}  // namespace testing
