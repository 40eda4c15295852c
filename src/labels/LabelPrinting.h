#pragma once
// The two label print jobs: the labels of listed cards of the current archive (the label window's "Stampa")
// and the user's own address labels (the "Etichette utilizzatore" window's "Stampa").
#include <QString>

#include <vector>

#include "LabelLayout.h"
#include "platform/Dialogs.h"

namespace platform {
class Busy;
}

namespace labels {

// A listed card: its record number and its count of labels as the grid holds it.
struct CardLabels {
    int record = 0;
    QString count;
};

// The number of copies a count text asks for: the whole part of its number, 0 when it is not above 0, at
// most MaxCopies.
int CopiesOf(const QString& count);

// Prints, in the order given, as many labels of each card as its count asks for, each card read once from
// the current archive's card and extra files; a card that lies outside the card file, cannot be read or reads
// as deleted gets no label. Items 1 to 15 print card fields 1 to 15 as stored, 16 to 20 fields 16 to 20, 21
// the e-mail address, 22 to 26 the fixed texts. `busy`, when given, is let repaint now and then. A sheet larger
// than the paper is told first, and nothing prints unless the user still wants it. False when the printer
// failed, when no card asks for a label or none of those that do can be read, or when labels were placed but
// none had anything to print (no document then); each is reported.
bool PrintCardLabels(const LabelLayout& layout, const std::vector<CardLabels>& cards, const QString& startLabel,
                     bool cutLines, platform::Orientation orientation, platform::Busy* busy = nullptr);

// Prints the user's own labels: as many as `count` asks for (at least one, at most MaxCopies), each with items
// 1 to 8 the user's heading lines 1 to 8, 9 to 12 its lines 13 to 16 (its note lines), 13 to 17 the fixed
// texts; items 18 to 23 print nothing. The heading lines are those of UserHeaderLines. A sheet larger than the
// paper is told first, as for the card labels; labels with nothing to print (an empty heading, no fixed texts,
// no cut lines) are reported, as no document is made.
bool PrintUserLabelSheets(const LabelLayout& layout, const QString& count, const QString& startLabel, bool cutLines,
                          platform::Orientation orientation, platform::Busy* busy = nullptr);

}  // namespace labels
