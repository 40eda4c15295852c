#include "Form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "Controls.h"

namespace platform {

void placeTwips(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(px(left), px(top), px(width), px(height));
}

void moveTwips(QWidget* w, int left, int top) { w->move(px(left), px(top)); }
int leftTwips(const QWidget* w) { return twips(w->x()); }
int topTwips(const QWidget* w) { return twips(w->y()); }
int widthTwips(const QWidget* w) { return twips(w->width()); }
int heightTwips(const QWidget* w) { return twips(w->height()); }

static QRect screenRect()
{
    if (QScreen* s = QGuiApplication::primaryScreen())
        return s->geometry();
    return QRect(0, 0, 1024, 768);
}

int screenWidthTwips() { return twips(screenRect().width()); }
int screenHeightTwips() { return twips(screenRect().height()); }

Form::Form(const QString& name, QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose);
    useProgramFont();  // the application font, which every window and dialog shows
}

void Form::resizeTwips(int width, int height) { resize(px(width), px(height)); }

void Form::centreOnScreen()
{
    const QRect s = screenRect();
    move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
}

namespace {
int g_programCloses = 0;
}

bool programCloseRunning() { return g_programCloses > 0; }

void Form::unload()
{
    m_unloading = true;
    ++g_programCloses;
    close();
    --g_programCloses;
}

void Form::closeOnDeactivate()
{
    if (m_watching)
        return;
    m_watching = true;
    m_beenActive = isActiveWindow();
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (!window || m_unloading || !isVisible())
            return;
        if (window == windowHandle()) {
            m_beenActive = true;
            return;
        }
        if (!m_beenActive)
            return;  // not yet left: the window has not been active since it began to watch
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == window) {
                auto* other = qobject_cast<Form*>(w);
                if (other && other != this)
                    Form_Deactivate();
                return;
            }
    });
}

void Form::giveAnswer(int result)
{
    if (m_answered)
        return;
    m_answered = true;
    m_answer = result;
    emit answerGiven(result);
}

void Form::closeEvent(QCloseEvent* event)
{
    if (m_unloading || Form_QueryUnload()) {
        m_unloading = true;
        event->accept();
        giveAnswer(0);  // no effect when the window has answered already
    } else {
        event->ignore();
    }
}

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

QString arrayName(const QString& name, int index) { return QStringLiteral("%1(%2)").arg(name).arg(index); }

}  // namespace platform
