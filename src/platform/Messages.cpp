#include "Messages.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QQueue>

#include "Controls.h"

namespace platform {
namespace {

bool g_script = false;
QQueue<Answer> g_answers;
QList<ShownMessage> g_shown;
std::function<void(const ShownMessage&)> g_onShown;

Answer fallback(Buttons b)
{
    switch (b) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::OkCancel: return Answer::Cancel;
    case Buttons::YesNo: return Answer::No;
    case Buttons::YesNoCancel: return Answer::Cancel;
    }
    return Answer::Ok;
}

}  // namespace

int titleBarWidth(const QString& title)
{
    // The window manager draws the title in a face of its own, often bold and larger than the program's:
    // the title measured in a bold sans-serif face of 11 points, with room for the bar's icon and buttons.
    QFont face(QStringLiteral("Sans Serif"));
    face.setStyleHint(QFont::SansSerif);
    face.setPointSizeF(11);
    face.setBold(true);
    return QFontMetrics(face).horizontalAdvance(title) + 150;
}

Answer msgBox(const QString& text, Buttons buttons, Icon icon, const QString& title)
{
    if (g_script) {
        const Answer a = g_answers.isEmpty() ? fallback(buttons) : g_answers.dequeue();
        g_shown.append({text, title, icon, buttons, a});
        if (g_onShown) {
            const auto act = g_onShown;  // it may set another
            act(g_shown.last());
        }
        return a;
    }
    useProgramFont();
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    }
    switch (buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // The box is at least as wide as its title needs in the window manager's title bar (within the screen).
    int titleRoom = titleBarWidth(title);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        titleRoom = qMin(titleRoom, screen->availableGeometry().width() * 9 / 10);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(titleRoom, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, qMax(1, grid->columnCount()));
    // A box asks for the user: the hourglass of the work that raised it gives way to the arrow meanwhile.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int result = box.exec();
    if (busy)
        QApplication::restoreOverrideCursor();
    switch (result) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    case QMessageBox::Ok: return Answer::Ok;
    default: return fallback(buttons);
    }
}

namespace MessageScript {
void enable() { g_script = true; }
void disable()
{
    g_script = false;
    clear();
}
bool enabled() { return g_script; }
void answer(Answer a) { g_answers.enqueue(a); }
void onShown(std::function<void(const ShownMessage&)> act) { g_onShown = std::move(act); }
QList<ShownMessage> shown() { return g_shown; }
QList<ShownMessage> take()
{
    QList<ShownMessage> s;
    s.swap(g_shown);
    return s;
}
void clear()
{
    g_answers.clear();
    g_shown.clear();
    g_onShown = {};
}
}  // namespace MessageScript

}  // namespace platform
