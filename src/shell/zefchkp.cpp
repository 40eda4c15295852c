/*
 * Settles at start-up who is using the program: by password when the users table can be read, as
 * user 0 otherwise. Form_Load picks the mode, and m_passwordMode then decides what leaving or
 * closing the window does. Enter, the password-mode button and a switch to another window meet in
 * passwordCheck, while the close box does its own lookup in Form_QueryUnload. A login ends in
 * logIn or logInNotIdentified. m_checking and m_refocusing keep a refused entry from being checked
 * again too early.
 */
#include "zefchkp.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QWindow>

#include "Bulletin.h"
#include "kartix.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Messages.h"
#include "platform/Program.h"
#include "platform/WindowRegistry.h"
#include "store/FormParts.h"
#include "store/Globals.h"

using namespace platform;

namespace {

const QString DefaultGreeting = QStringLiteral("Buon lavoro con Brivola");

QPixmap band(QSize size)
{
    QPixmap pm(size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, size.width(), 0);
    g.setColorAt(0, QColor(38, 70, 130));
    g.setColorAt(1, QColor(97, 146, 222));
    p.fillRect(pm.rect(), g);
    return pm;
}

void writeUser(const QString& caption, bool showBox)
{
    if (auto* main = kartix::instance())
        main->setUser(caption, showBox);
}

}  // namespace

zefchkp::zefchkp(QWidget* parent) : Form(QStringLiteral("zefchkp"), parent)
{
    setWindowTitle(QStringLiteral("Informazioni"));
    resizeTwips(6240, 4500);

    auto* image2 = new QLabel(this);
    image2->setObjectName(QStringLiteral("Image2"));
    placeTwips(image2, 0, 0, 6240, 600);
    image2->setPixmap(band(image2->size()));

    auto* title = new DataLabel(QStringLiteral("Cartalume"), this);
    title->setObjectName(arrayName(QStringLiteral("Label2"), 0));
    QFont big = title->font();
    big.setPointSize(20);
    big.setBold(true);
    title->setFont(big);
    placeTwips(title, 360, 720, 4440, 540);
    store::addVersionLabel(this, 360, 1320);
    Label2_5 = new DataLabel(QStringLiteral("versione"), this);
    Label2_5->setObjectName(arrayName(QStringLiteral("Label2"), 5));
    placeTwips(Label2_5, 360, 1620, 5640, 255);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    placeTwips(line, 120, 1980, 6000, 30);

    greeting = new DataLabel(DefaultGreeting, this);
    greeting->setObjectName(arrayName(QStringLiteral("controll"), 2));
    greeting->setWordWrap(true);
    placeTwips(greeting, 360, 2130, 5640, 480);

    // The entry shows nothing of what is typed, not even its length, and gives nothing to copy or drag.
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setEchoMode(QLineEdit::NoEcho);
    Text1->setContextMenuPolicy(Qt::NoContextMenu);
    Text1->setDragEnabled(false);
    placeTwips(Text1, 360, 3120, 3000, 285);
    prompt = addCaption(this, QStringLiteral("Inserire la password (per sicurezza i caratteri non vengono visualizzati)"),
                        Text1, 360, 2700, 5640, 390);
    prompt->setObjectName(arrayName(QStringLiteral("controll"), 3));
    prompt->setWordWrap(true);
    Text1->setAccessibleName(QStringLiteral("Password di accesso"));
    connect(Text1, &QLineEdit::returnPressed, this, &zefchkp::passwordCheck);

    // Both buttons fill this one holder and carry the same caption; Form_Load shows the one for
    // the mode.
    auto* picture = new QWidget(this);
    picture->setObjectName(arrayName(QStringLiteral("bottone"), 0));
    placeTwips(picture, 4440, 3780, 1560, 420);
    b_fine = new PictureButton(QStringLiteral("Continua"), picture);
    b_fine->setObjectName(QStringLiteral("b_fine"));
    b_fine->setGeometry(0, 0, picture->width(), picture->height());
    connect(b_fine, &QAbstractButton::clicked, this, &zefchkp::b_fine_Click);
    b_fine2 = new PictureButton(QStringLiteral("Continua"), picture);
    b_fine2->setObjectName(QStringLiteral("b_fine2"));
    b_fine2->setGeometry(0, 0, picture->width(), picture->height());
    connect(b_fine2, &QAbstractButton::clicked, this, &zefchkp::b_fine2_Click);

    // Children appear together with their parent unless hidden explicitly, so Form_Load can reveal
    // just those that suit the mode.
    greeting->hide();
    prompt->hide();
    Text1->hide();
    b_fine->hide();
    b_fine2->hide();

    // Back in front after a wrong entry: from now on a click on another window checks again.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        // window is null when the application loses the focus, and windowHandle() is null until
        // the native window exists: without the first test two nulls would count as a match.
        if (window && window == windowHandle())
            m_refocusing = false;
    });
}

void zefchkp::Form_Load()
{
    centreOnScreen();
    greeting->hide();
    greeting->setText(DefaultGreeting);
    prompt->hide();
    Text1->hide();

    if (const auto line = shell::SelectBulletinLine(QLatin1Char('2'), Clock::today()))
        greeting->setText(*line);
    Label2_5->setText(store::ProgramParameters.value(14));
    // Zero means that the table was read; other results select information mode, which asks for no
    // password.
    m_passwordMode = shell::ReadUserTable(m_table) == 0;
    greeting->show();

    if (!m_passwordMode) {
        setWindowTitle(QStringLiteral("Informazioni"));
        b_fine2->show();
        show();
        b_fine2->setFocus();  // Enter, Space and Escape go on at once
    } else {
        setWindowTitle(QStringLiteral("Inserimento password di accesso"));
        b_fine->show();
        prompt->show();
        Text1->show();
        show();
        Text1->setFocus();
    }
    closeOnDeactivate();
}

void zefchkp::b_fine_Click() { passwordCheck(); }

void zefchkp::b_fine2_Click()
{
    logInNotIdentified();
    unload();
}

// A user number above 0 logs in and closes; otherwise a message appears and the entry is emptied
// for another try. The message box is itself a window, so opening it can lead through
// Form_Deactivate back here: m_checking turns that call away.
void zefchkp::passwordCheck()
{
    if (m_checking || unloading())
        return;
    m_checking = true;
    const int user = shell::FindUserByPassword(m_table, Text1->text());
    if (user > 0) {
        m_checking = false;
        logIn(user);
        unload();
        return;
    }
    msgBox(QStringLiteral("La password immessa non è corretta"), Buttons::Ok, Icon::Critical,
           QStringLiteral("Attenzione"));
    m_checking = false;
    // The window may have begun to close while the message was up.
    if (unloading())
        return;
    if (!isActiveWindow()) {
        // Set before activateWindow(), so that a deactivation on the way back does not start
        // another check. The focusWindowChanged handler clears it.
        m_refocusing = true;
        raise();
        activateWindow();
    }
    // The refused password goes: the next one is typed into an empty box, not after it.
    Text1->clear();
    Text1->setFocus();
}

// The user is written before the answer is given, so the main window has him when start-up goes
// on.
void zefchkp::logIn(int user)
{
    writeUser(shell::userCaption(user, m_table.row[user].Name), true);
    giveAnswer(user);
}

void zefchkp::logInNotIdentified()
{
    writeUser(shell::NotIdentifiedUser, false);
    giveAnswer(0);
}

// In password mode leaving the window works like Enter: a wrong entry brings up the message.
void zefchkp::Form_Deactivate()
{
    if (!m_passwordMode) {
        logInNotIdentified();
        unload();
        return;
    }
    if (m_refocusing)
        return;
    passwordCheck();
}

// Returns true on each path, so closing is not held back. If the entry matches user 5, logIn(5)
// runs; if it matches nobody, the program ends without a message.
bool zefchkp::Form_QueryUnload()
{
    if (!m_passwordMode) {
        logInNotIdentified();
        return true;
    }
    const int user = shell::FindUserByPassword(m_table, Text1->text());
    if (user == 0) {
        Program::end(0);
        return true;
    }
    logIn(user);
    return true;
}
