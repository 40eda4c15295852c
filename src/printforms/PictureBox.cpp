/*
 * Shows the given picture centred in its parent window and hides it again, repainting at once each
 * time.
 */
#include "PictureBox.h"

#include <QPixmap>

#include "platform/Busy.h"

namespace printforms {

PictureBox::PictureBox(QWidget* window) : QLabel(window)
{
    setAccessibleName(QStringLiteral("Immagine in stampa"));
    hide();
}

void PictureBox::showPicture(const QImage& picture)
{
    setPixmap(QPixmap::fromImage(picture));
    // The size is set before the move, because the centring uses it.
    resize(picture.size());
    const QWidget* window = parentWidget();
    move((window->width() - width()) / 2, (window->height() - height()) / 2);
    show();
    raise();
    platform::Busy::repaintNow();
}

void PictureBox::hidePicture()
{
    hide();
    clear();
    platform::Busy::repaintNow();
}

}  // namespace printforms
