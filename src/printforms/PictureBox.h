#pragma once
// A window's hidden picture box: while a picture of the custom form is printed it shows that picture in the
// middle of its window, then hides again.
#include <QLabel>

#include "PageRenderer.h"

namespace printforms {

class PictureBox : public QLabel, public PictureView {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* window);

    void showPicture(const QImage& picture) override;
    void hidePicture() override;
};

}  // namespace printforms
