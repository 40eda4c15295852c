#pragma once
// The background of the main window as the user chose it: "brivola.bgr" in the data folder, three lines
// (the choice code, the path of the user's own picture, the colour), and the rule that places a background
// picture on the screen.
#include <QColor>
#include <QString>
#include <QStringView>

#include <optional>

namespace shell {

inline const QString BackgroundChoiceFile = QStringLiteral("brivola.bgr");

// The main window's own back colour and the colour of a choice that names none (red 97, green 146, blue 222).
constexpr int DefaultBackColour = 14586465;
// The choice codes: 0 the colour, 1 the user's own picture, 2 to 16 the built-in pictures, 17 the bar only.
constexpr int ColourCode = 0;
constexpr int OwnPictureCode = 1;
constexpr int BarOnlyCode = 17;
constexpr int BuiltInPictures = 15;

struct BackgroundChoice {
    QString codeText = QStringLiteral("0");
    QString path;
    QString colourText = QString::number(DefaultBackColour);
};

// Reads the choice. A file that cannot be read or has fewer than two lines gives all three defaults; a missing
// third line gives the default colour only.
BackgroundChoice readBackgroundChoice();
// Writes the choice anew (code, path, colour as the program prints numbers: " 14586465").
bool writeBackgroundChoice(const QString& codeText, const QString& path, int colour);

// The colour a line holds: a whole number from 0 to &HFFFFFF (red in the lowest byte), blanks around it
// ignored; nothing when the line holds no such number.
std::optional<int> colourValue(QStringView text);
// A number as the program prints it: a blank before a value that is not negative.
QString printedNumber(qint64 value);
QColor toQColor(int colour);
int fromQColor(const QColor& colour);

enum class BackgroundKind {
    None,     // below 0: nothing is loaded and no colour is set
    Colour,   // 0
    Picture,  // above 0 and below 17
    BarOnly,  // 17 and above
};
BackgroundKind backgroundKind(double code);
// The picture a picture code shows: for the whole numbers 2 to 16 the built-in "sfondo1.bmp" to "sfondo15.bmp"
// of the data folder, for any other code the stored path read through the drive table (empty when empty).
QString backgroundPicturePath(double code, const QString& storedPath);
// The built-in picture n (1 to 15) of the data folder.
QString builtInPicturePath(int n);

// Where a picture of its own size width x height stands in a window on a screen sw x sh (all in twips):
// a picture wider than the screen and higher than the screen less `margin` is stretched to the screen's
// width and its height less 400 from the window's top left corner; any other one keeps its size and is
// centred, which for a picture larger than the screen in one direction gives a negative left or top.
struct PicturePlace {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool stretched = false;
};
PicturePlace placeBackgroundPicture(int width, int height, int screenWidth, int screenHeight, int margin,
                                    int barTop = 0);

}  // namespace shell
