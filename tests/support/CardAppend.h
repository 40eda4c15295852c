#pragma once
// Cards put into the current archive by the tests, as a writer of the program would: in the archive's turn.
#include <optional>

#include "store/Records.h"

namespace testing {

// Appends a card after the last one, in the archive's turn (store::ArchiveTurn): its record, its extra record and
// an index entry after the count the header holds under the lock, then the header with CardCount + 1 and
// NeedsSort 1. Refused (nothing written) when the turn is refused or the archive already holds 32767 cards;
// nothing when a write fails. Returns the new record number, or nothing.
std::optional<int> AppendCard(const store::CardRecord& card, const store::CardExtraRecord& extra);

}  // namespace testing
