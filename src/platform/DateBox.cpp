#include "DateBox.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace platform {

namespace {

class SectionSelector : public QObject {
public:
    explicit SectionSelector(QDateTimeEdit* box) : QObject(box), m_box(box) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::MouseButtonRelease:
            // After the box's own handling, which places the cursor or selects everything.
            m_typedHere = false;
            QTimer::singleShot(0, m_box, [box = m_box] { selectSectionAtCursor(box); });
            break;
        case QEvent::KeyPress:
            if (watched == m_box) {
                const QString text = static_cast<QKeyEvent*>(event)->text();
                if (text == u"/" || text == u"." || text == u"-") {
                    // A part filled by its digits has moved on by itself: the separator typed after it would move
                    // on once more. It moves on only from a part still being typed.
                    if (!m_typedHere)
                        return true;
                    m_typedHere = false;
                } else if (text.size() == 1 && text.at(0).isDigit()) {
                    m_sectionAtPress = m_box->currentSection();
                }
            }
            break;
        case QEvent::KeyRelease:
            // The digit has been taken: the part moved on by itself, or is still being typed.
            if (watched == m_box) {
                const QString text = static_cast<QKeyEvent*>(event)->text();
                if (text.size() == 1 && text.at(0).isDigit())
                    m_typedHere = m_box->currentSection() == m_sectionAtPress;
            }
            break;
        default:
            break;
        }
        return false;
    }

    static void selectSectionAtCursor(QDateTimeEdit* box)
    {
        QLineEdit* line = box->findChild<QLineEdit*>();
        if (!line || !box->hasFocus() || box->sectionCount() == 0)
            return;
        // A drag that selected text of its own is left as it is.
        if (line->hasSelectedText() && line->selectedText() != line->text())
            return;
        QDateTimeEdit::Section at = box->currentSection();
        if (at == QDateTimeEdit::NoSection)
            at = box->sectionAt(0);
        box->setSelectedSection(at);
    }

private:
    QDateTimeEdit* m_box;
    bool m_typedHere = false;  // a digit typed into the part the cursor is in
    QDateTimeEdit::Section m_sectionAtPress = QDateTimeEdit::NoSection;
};

}  // namespace

void typeableDateBox(QDateTimeEdit* box)
{
    auto* selector = new SectionSelector(box);
    box->installEventFilter(selector);
    if (QLineEdit* line = box->findChild<QLineEdit*>())
        line->installEventFilter(selector);
}

}  // namespace platform
