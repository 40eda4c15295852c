#include "FormParts.h"

#include "Globals.h"
#include "platform/Controls.h"
#include "platform/Form.h"

namespace store {

void giveAnswer(platform::Form* window, int result)
{
    if (window->answered())
        return;  // its first answer counts
    DialogResult = result;
    window->giveAnswer(result);
}

void addConfirmCancel(QWidget* form, int left, int top, std::function<void(int)> click)
{
    static const QString captions[2] = {QStringLiteral("Conferma"), QStringLiteral("Annulla")};
    for (int i = 0; i < 2; ++i) {
        auto* button = platform::addPictureButton(form, QStringLiteral("bottone"), QStringLiteral("copi"), i,
                                                  captions[i], left + 1800 * i, top, 1560, 420);
        QObject::connect(button, &QAbstractButton::clicked, form, [click, i] { click(i); });
    }
}

void addVersionLabel(QWidget* form, int left, int top)
{
    auto* version = new platform::DataLabel(VersionCaption, form);
    version->setObjectName(QStringLiteral("xx_versione"));
    platform::placeTwips(version, left, top, 1500, 240);
}

}  // namespace store
