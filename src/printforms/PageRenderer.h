#pragma once
// The one drawing routine of the card print forms: the custom form in its layers and the card items over
// it, on the program's printer. The card window prints a card with it and the item layout window its
// sample; the two differ only in the texts printed and in the printer settings their copy of the form
// drawing leaves behind.
#include <QImage>
#include <QString>

#include <array>

#include "CardLayout.h"
#include "CustomForm.h"
#include "platform/Pictures.h"

namespace printforms {

// Whose copy of the form drawing runs. The card window draws lines and rectangles 2 pixels wide and leaves
// the scale in millimetres after a picture; the item layout window plots pictures with the scale in twips
// and draws lines 1 pixel wide after a picture.
enum class FormCopy { CardWindow, LayoutWindow };

// A window's picture box, which shows each picture of the form while it is printed.
class PictureView {
public:
    virtual ~PictureView() = default;
    virtual void showPicture(const QImage& picture) = 0;
    virtual void hidePicture() = 0;
};

// Millimetres of the form to twips, for the pictures.
constexpr double FormTwipsPerMillimetre = 56.6868;
// A picture prints at its size on the screen: one pixel takes 15 twips each way.
constexpr int PicturePixelTwips = 15;
// Pixels of this light grey (192, 192, 192) are transparent.
constexpr qint64 TransparentColour = 12632256;
// The sheet the clamping keeps lines and rectangles on, in millimetres.
constexpr int SheetWidthMm = 210;
constexpr int SheetHeightMm = 297;

// Draws slots 1 to count on the current page, in layers: the pictures, then the filled rectangles, then
// outlines, lines and texts in slot order. The clamping of the coordinates to the sheet is written into the
// table. The caller has set the scale to millimetres; no page is started and no document ended. Pictures too
// large to load are left out and told in one message.
void PrintCustomForm(ElementTable& form, FormCopy copy, PictureView* view = nullptr);
// Plots the picture file with its top-left corner at (x1, y1) millimetres, at its size on the screen, its
// light grey pixels left out. Nothing when x1 or y1 is not above 0, for an empty path, or for a file that
// cannot be loaded as a picture (never a picture loaded before); the answer is why it could not be loaded.
platform::PictureFault PrintBitmap(int x1, int y1, const QString& path, FormCopy copy, PictureView* view = nullptr);
// The picture of a form element as printed: loaded from its stored path, light grey made transparent; a null
// image when the file cannot be loaded (`fault` says why) or nothing of it would show.
QImage FormPicture(const QString& storedPath, platform::PictureFault* fault = nullptr);

// One page of items: the texts of items 1 to 42 (element 0 unused), each printed at its place in its font,
// over the form when one is given.
struct ItemPage {
    const ItemLayoutTable* layout = nullptr;
    std::array<QString, PrintItemCount + 1> texts;
    ElementTable* form = nullptr;
    FormCopy copy = FormCopy::CardWindow;
};
// Prints the page on the program's printer and ends the document; an item prints only when both halves of
// its position are above 0.
void PrintItemPage(const ItemPage& page, PictureView* view = nullptr);

}  // namespace printforms
