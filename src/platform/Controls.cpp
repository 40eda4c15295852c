#include "Controls.h"

#include <QKeyEvent>
#include <QPainter>
#include <QValidator>

#include "Cp1252.h"
#include "Form.h"

namespace platform {
namespace {

// Accepts only what Windows-1252 can hold.
class Cp1252Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        return cp1252::canEncode(input) ? Acceptable : Invalid;
    }
    void fixup(QString& input) const override
    {
        QString out;
        for (QChar c : input)
            if (cp1252::canEncode(c))
                out += c;
        input = out;
    }
};

}  // namespace

PictureButton::PictureButton(const QString& caption, QWidget* parent) : QAbstractButton(parent)
{
    setText(caption);
    setAccessibleName(caption);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize PictureButton::sizeHint() const { return QSize(px(1200), px(375)); }

void PictureButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(250, 250, 250));
    g.setColorAt(1, QColor(200, 205, 215));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(120, 125, 135));
    p.setBrush(g);
    p.drawRoundedRect(r, 4, 4);
    const int shift = isDown() ? qMax(1, px(10)) : 0;
    p.setPen(isEnabled() ? QColor(Qt::black) : QColor(Qt::gray));
    p.drawText(rect().translated(0, shift), Qt::AlignCenter, text());
}

PictureButton* addPictureButton(QWidget* parent, const QString& pictureName, const QString& captionName, int index,
                                const QString& caption, int left, int top, int width, int height)
{
    auto* picture = new QWidget(parent);
    picture->setObjectName(arrayName(pictureName, index));
    placeTwips(picture, left, top, width, height);
    auto* button = new PictureButton(caption, picture);
    button->setObjectName(arrayName(captionName, index));
    button->setGeometry(0, 0, picture->width(), picture->height());
    return button;
}

TextBox::TextBox(QWidget* parent, int maxLength) : QLineEdit(parent)
{
    setMaxLength(maxLength);
    setValidator(new Cp1252Validator(this));
}

void TextBox::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        emit enterPressed();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

namespace {

class LostFocusFilter : public QObject {
public:
    LostFocusFilter(QWidget* box, std::function<void()> check) : QObject(box), m_check(std::move(check))
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut && !m_running) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            auto* box = static_cast<QWidget*>(watched);
            const QWidget* window = box->window();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && window->isVisible() &&
                !(qobject_cast<const Form*>(window) && static_cast<const Form*>(window)->unloading())) {
                m_running = true;
                m_check();
                m_running = false;
            }
        }
        return false;
    }

private:
    std::function<void()> m_check;
    bool m_running = false;
};

}  // namespace

void onLostFocus(QWidget* box, std::function<void()> check) { new LostFocusFilter(box, std::move(check)); }

DataLabel::DataLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

QLabel* addCaption(QWidget* parent, const QString& text, QWidget* buddy, int left, int top, int width, int height)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    placeTwips(l, left, top, width, height);
    if (buddy) {
        l->setBuddy(buddy);
        buddy->setAccessibleName(text);
    }
    return l;
}

}  // namespace platform
