#pragma once
// The photos of a card: five picture paths in its extra record, shown one at a time in the card window's
// photo box, fitted without distortion.
#include <QString>
#include <QStringView>

namespace cards {

// The photo box inside its frame, in twips.
constexpr int PhotoBoxLeft = 60;
constexpr int PhotoBoxTop = 180;
constexpr int PhotoBoxWidth = 4455;
constexpr int PhotoBoxHeight = 2535;
// Characters a stored photo path holds.
constexpr int PhotoPathLength = 60;

// Where a picture stands inside the photo frame, in twips. `stretched`: drawn at this size rather than at
// its own.
struct PhotoPlacement {
    double left = PhotoBoxLeft;
    double top = PhotoBoxTop;
    double width = 0;
    double height = 0;
    bool stretched = false;
};

// A picture of width x height twips: kept at its own size when it fits the box, else shrunk with its
// proportions until it touches the box on its longer relative side; then centred, the free room's whole
// twips halved (so a place can end in .5).
PhotoPlacement FitPhoto(double width, double height);

// The path without the characters that cannot belong to it: those below code 32 and code 255 (a slot never
// written holds NUL bytes, which so become an empty path).
QString CleanPath(QStringView path);

// Why a chosen picture path cannot be stored in a photo slot (too long, or characters the slot cannot hold
// or that would not read back); empty when it can.
QString PhotoPathProblem(const QString& path);

}  // namespace cards
