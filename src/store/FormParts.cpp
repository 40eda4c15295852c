/*
 * Builds the controls that editing windows share and passes on the answer a window gives. The
 * builders give each control a Qt parent, which owns and deletes it, so callers free nothing.
 * Signals are connected with a receiver as context, so a handler ends with that receiver.
 */
#include "FormParts.h"

#include "Globals.h"
#include "platform/Controls.h"
#include "platform/Form.h"
#include "platform/Messages.h"

#include <QGroupBox>

namespace store {

void giveAnswer(platform::Form* window, int result)
{
    if (window->answered())
        return;  // its first answer counts
    // Set before the window is told, so that code woken by the answer already finds it here.
    DialogResult = result;
    window->giveAnswer(result);
}

void addConfirmCancel(QWidget* form, int left, int top, std::function<void(int)> click)
{
    static const QString captions[2] = {QStringLiteral("Conferma"), QStringLiteral("Annulla")};
    for (int i = 0; i < 2; ++i) {
        // The buttons are 1560 wide at a step of 1800, which leaves a gap of 240: from left 120
        // they start at 120 and 1920.
        auto* button = platform::addPictureButton(form, QStringLiteral("bottone"), QStringLiteral("copi"), i,
                                                  captions[i], left + 1800 * i, top, 1560, 420);
        QObject::connect(button, &QAbstractButton::clicked, form, [click, i] { click(i); });
    }
}

void addHeadingBoxes(QWidget* form, platform::TextBox* (&boxes)[6])
{
    using namespace platform;
    auto* frame = new QGroupBox(QStringLiteral("Intestazione schedario"), form);
    placeTwips(frame, 120, 60, 6960, 3720);

    static const int widths[6] = {40, 40, 40, 16, 60, 30};
    static const int boxWidths[6] = {4200, 4200, 4200, 1800, 6000, 3300};
    // Each caption is 240 high and ends where its box starts: 360 + 240 = 600, 1020 + 240 = 1260,
    // 2580 + 240 = 2820.
    static const int tops[6] = {600, 1260, 1560, 1860, 2160, 2820};
    for (int i = 0; i < 6; ++i) {
        boxes[i] = new TextBox(frame, widths[i]);
        boxes[i]->setObjectName(arrayName(QStringLiteral("Text1"), i));
        placeTwips(boxes[i], 480, tops[i], boxWidths[i], 285);
    }
    // Stops at box 4, since box 5 has no next one.
    for (int i = 0; i < 5; ++i) {
        TextBox* next = boxes[i + 1];
        QObject::connect(boxes[i], &TextBox::enterPressed, next, [next] { next->setFocus(); });
    }
    addCaption(frame, QStringLiteral("Denominazione schedario"), boxes[0], 480, 360, 4200, 240);
    addCaption(frame, QStringLiteral("Note"), boxes[1], 480, 1020, 4200, 240);
    // These three boxes have no visible caption, so they get a name for screen readers.
    for (int i = 2; i <= 4; ++i)
        boxes[i]->setAccessibleName(QStringLiteral("Note %1").arg(i));
    addCaption(frame, QStringLiteral("Descrizione gestione"), boxes[5], 480, 2580, 4200, 240);
}

void addVersionLabel(QWidget* form, int left, int top)
{
    auto* version = new platform::DataLabel(VersionCaption, form);
    version->setObjectName(QStringLiteral("xx_versione"));
    platform::placeTwips(version, left, top, 1500, 240);
}

void NotAvailableYet(const QString& caption)
{
    platform::msgBox(
        QStringLiteral("La funzione \"%1\" non è ancora disponibile in questa versione del programma.").arg(caption),
        platform::Buttons::Ok, platform::Icon::Information, QStringLiteral("Attenzione"));
}

}  // namespace store
