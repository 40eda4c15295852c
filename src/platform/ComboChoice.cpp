#include "ComboChoice.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include "Controls.h"

namespace platform {
namespace {

class ChoiceWatch : public QObject {
public:
    ChoiceWatch(QComboBox* combo, QObject* context, std::function<void()> act)
        : QObject(combo), m_combo(combo), m_act(std::move(act))
    {
        combo->installEventFilter(this);
        if (QLineEdit* box = combo->lineEdit())
            box->installEventFilter(this);
        connect(combo, &QComboBox::activated, context, [this] {
            if (m_browsing == 0)
                m_act();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::Wheel) || m_combo->view()->isVisible())
            return false;
        if (isEnterPress(event)) {
            const auto mods = static_cast<QKeyEvent*>(event)->modifiers() & ~Qt::KeypadModifier;
            if (mods != Qt::NoModifier)
                return false;
            event->accept();
            m_act();
            return true;
        }
        // The key or the wheel goes where it was going; whatever value it shows is only shown. An event the box
        // leaves goes on to its window as before.
        ++m_browsing;
        watched->event(event);
        --m_browsing;
        return true;
    }

private:
    QComboBox* m_combo;
    std::function<void()> m_act;
    int m_browsing = 0;
};

}  // namespace

void onChoice(QComboBox* combo, QObject* context, std::function<void()> act)
{
    new ChoiceWatch(combo, context, std::move(act));
}

}  // namespace platform
