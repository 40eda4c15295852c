#pragma once
// The designer's page preview: the form drawn small inside a page box of the window, in the window's twips,
// on a canvas. The window keeps what was drawn as a recording and paints it again whenever it is uncovered,
// so what the window shows and what a test reads are one drawing.
#include <QList>
#include <QRect>
#include <QString>

#include <cstdint>

#include "CustomForm.h"
#include "platform/Printer.h"

class QPainter;

namespace printforms {

// Where the preview draws, in twips of the window.
class FormCanvas {
public:
    virtual ~FormCanvas() = default;
    virtual void filledBox(double x1, double y1, double x2, double y2, qint64 colour) = 0;
    virtual void box(double x1, double y1, double x2, double y2, qint64 colour) = 0;
    virtual void line(double x1, double y1, double x2, double y2, qint64 colour) = 0;
    // Text with its top-left corner at (x, y), the size in points.
    virtual void text(double x, double y, const QString& text, const platform::PrintFont& font, qint64 colour) = 0;
};

// A canvas that keeps every call, in order, as the recording printer does (a page of 0).
class RecordedDrawing : public FormCanvas {
public:
    void filledBox(double x1, double y1, double x2, double y2, qint64 colour) override;
    void box(double x1, double y1, double x2, double y2, qint64 colour) override;
    void line(double x1, double y1, double x2, double y2, qint64 colour) override;
    void text(double x, double y, const QString& text, const platform::PrintFont& font, qint64 colour) override;

    const QList<platform::PrintedItem>& items() const { return m_items; }
    void clear() { m_items.clear(); }
    // Paints the recording with a painter whose unit is the window's pixel (15 twips).
    void paint(QPainter& painter) const;

private:
    QList<platform::PrintedItem> m_items;
};

// Twips per millimetre of the preview: 23 across, 21 down (210 x 297 mm in 4830 x 6237 twips).
constexpr int PreviewTwipsAcross = 23;
constexpr int PreviewTwipsDown = 21;
// Colours of the preview.
constexpr qint64 PreviewPaper = 16709611;   // 235, 247, 254
constexpr qint64 PreviewOutline = 128;      // dark red
constexpr qint64 PreviewFilling = 12632256;  // light grey
constexpr qint64 PreviewInk = 0;
constexpr qint64 PreviewMarked = 255;  // red
// The font of the smallest preview texts.
inline const QString PreviewSmallFont = QStringLiteral("Liberation Sans");

// The preview size of a text of that size: a third of it, halves going up, at least 2.
int PreviewTextSize(std::int32_t size);

// Draws the page box (paper and outline) and the form's lines, rectangles and texts in it; element `marked`
// (0 for none) in red, the others in black or grey. Raises X1 and Y1 below 1 to 1 and lowers X2 above 210
// and Y2 above 297 in the form itself, for every element.
void DrawFormPreview(ElementTable& form, int marked, const QRect& pageBox, FormCanvas& canvas);

}  // namespace printforms
