#include "kartix.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "MenuTree.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/Controls.h"
#include "platform/Messages.h"
#include "platform/Program.h"
#include "platform/WindowRegistry.h"
#include "store/ArchiveMaintenance.h"
#include "store/CurrentArchive.h"
#include "store/FormParts.h"
#include "store/Globals.h"
#include "store/PrintSettings.h"

using namespace platform;

namespace {

constexpr int BarHeight = 1200;
constexpr int ArchiveBoxWidth = 3795;
constexpr int UserBoxWidth = 3735;
constexpr int BoxHeight = 555;
constexpr int BackColour = 14586465;  // red 97, green 146, blue 222

QColor legacyColour(int rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

QPixmap barPicture()
{
    QPixmap pm(64, px(BarHeight));
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(38, 70, 130));
    g.setColorAt(1, QColor(82, 124, 196));
    p.fillRect(pm.rect(), g);
    return pm;
}

QFrame* box(QWidget* parent, const QString& name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::Panel);
    f->setFrameShadow(QFrame::Sunken);
    f->setAutoFillBackground(true);
    QPalette pal = f->palette();
    pal.setColor(QPalette::Window, QColor(236, 236, 236));
    f->setPalette(pal);
    return f;
}

// The archive selector: a small picture of a list of archives with an arrow, pressed like a button.
class SelectorPicture : public QAbstractButton {
public:
    explicit SelectorPicture(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        const double shift = isDown() ? 1 : 0;
        p.setPen(QColor(90, 110, 150));
        p.setBrush(underMouse() || hasFocus() ? QColor(255, 248, 220) : QColor(250, 250, 250));
        p.drawRoundedRect(r, 3, 3);
        // Three lines of a list on the left, an arrow pointing down on the right.
        p.setPen(QPen(QColor(40, 70, 130), qMax(1.0, r.height() / 12)));
        const double left = r.left() + r.width() * 0.18 + shift;
        const double right = r.left() + r.width() * 0.55 + shift;
        for (int i = 1; i <= 3; ++i) {
            const double y = r.top() + r.height() * i / 4.0 + shift;
            p.drawLine(QPointF(left, y), QPointF(right, y));
        }
        const double ax = r.left() + r.width() * 0.66 + shift;
        const double aw = r.width() * 0.2;
        const double ay = r.top() + r.height() * 0.4 + shift;
        QPolygonF arrow{QPointF(ax, ay), QPointF(ax + aw, ay), QPointF(ax + aw / 2, ay + aw * 0.8)};
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 70, 130));
        p.drawPolygon(arrow);
    }
};

}  // namespace

kartix::kartix(QWidget* parent) : Form(QStringLiteral("kartix"), parent)
{
    setWindowTitle(QStringLiteral("Brivola per Windows - Cartalume"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_menu = new QMenuBar(this);
    m_menu->setObjectName(QStringLiteral("menu"));
    layout->setMenuBar(m_menu);
    m_client = new QWidget(this);
    m_client->setAutoFillBackground(true);
    QPalette pal = m_client->palette();
    pal.setColor(QPalette::Window, legacyColour(BackColour));
    m_client->setPalette(pal);
    layout->addWidget(m_client);
    m_client->setMinimumSize(px(6000), px(BarHeight));

    buildMenus();

    barra1 = new QLabel(m_client);
    barra1->setObjectName(QStringLiteral("barra1"));
    barra1->setPixmap(barPicture());
    barra1->setScaledContents(true);
    placeTwips(barra1, 0, 0, 12000, BarHeight);

    selazienda0 = box(m_client, QStringLiteral("selazienda0"));
    placeTwips(selazienda0, 0, 120, ArchiveBoxWidth, BoxHeight);
    Label2 = new DataLabel(QStringLiteral("Archivio:"), selazienda0);
    Label2->setObjectName(QStringLiteral("Label2"));
    placeTwips(Label2, 120, 30, 3015, 195);
    stabili = new DataLabel(store::NoArchiveCaption, selazienda0);
    stabili->setObjectName(QStringLiteral("stabili"));
    placeTwips(stabili, 120, 270, 3015, 195);
    stabili->setAccessibleDescription(QStringLiteral("Schedario corrente"));
    Image2 = new SelectorPicture(selazienda0);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setAccessibleName(QStringLiteral("Seleziona un diverso schedario"));
    placeTwips(Image2, 3285, 90, 375, 375);
    connect(Image2, &QAbstractButton::clicked, this, &kartix::Image2_Click);
    Image2->installEventFilter(this);

    user0 = box(m_client, QStringLiteral("user0"));
    placeTwips(user0, 0, 120, UserBoxWidth, BoxHeight);
    addCaption(user0, QStringLiteral("Utente:"), nullptr, 120, 30, 3015, 195);
    nuser = new DataLabel(QStringLiteral("00 Nessun utente selezionato"), user0);
    nuser->setObjectName(QStringLiteral("nuser"));
    placeTwips(nuser, 120, 270, 3495, 195);
    nuser->setAccessibleDescription(QStringLiteral("Utente"));
    user0->hide();

    datax = new QDateEdit(m_client);
    datax->setObjectName(QStringLiteral("datax"));
    datax->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    datax->setCalendarPopup(true);
    datax->setAccessibleName(QStringLiteral("Data di lavoro"));
    placeTwips(datax, 0, 840, 1455, 315);

    rete = new DataLabel(QString(), m_client);
    rete->setObjectName(QStringLiteral("rete"));
    QPalette rp = rete->palette();
    rp.setColor(QPalette::WindowText, QColor(255, 0, 0));
    rete->setPalette(rp);
    placeTwips(rete, 120, BarHeight - 255 - 45, 10000, 255);

    // The hint box, shown by the archive selector and hidden by the top bar.
    Label = new QFrame(m_client);
    Label->setObjectName(QStringLiteral("Label"));
    Label->setFrameShape(QFrame::Box);
    Label->setAutoFillBackground(true);
    QPalette hp = Label->palette();
    hp.setColor(QPalette::Window, QColor(255, 255, 225));
    Label->setPalette(hp);
    placeTwips(Label, 0, 0, 2700, 285);
    llabel = new DataLabel(QString(), Label);
    llabel->setObjectName(QStringLiteral("llabel"));
    moveTwips(llabel, 90, 45);
    Label->hide();
    barra1->setMouseTracking(true);
    barra1->installEventFilter(this);

    Text1 = new QLineEdit(m_client);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("Finestra principale"));
    placeTwips(Text1, screenWidthTwips() + 1000, 0, 300, 285);

    connect(&store::CurrentArchive::instance(), &store::CurrentArchive::labelsChanged, this,
            &kartix::showArchiveLabels);
    showArchiveLabels();
}

void kartix::showArchiveLabels()
{
    const store::ArchiveLabels& l = store::CurrentArchive::instance().labels();
    stabili->setText(l.stabili);
    moveTwips(stabili, 120, l.stabiliTop);
    Label2->setText(l.label2);
    moveTwips(Label2, 120, l.label2Top);
}

void kartix::LayoutMainWindow()
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());  // where no window manager maximises it
    showMaximized();
    const int w = widthTwips(m_client);
    placeTwips(barra1, 0, 0, w, BarHeight);
    moveTwips(datax, w - 1455 - 180, 840);
    datax->setDate(Clock::today());
    moveTwips(selazienda0, w - ArchiveBoxWidth - 180, 120);
    moveTwips(user0, w - ArchiveBoxWidth - 180 - UserBoxWidth - 120, 120);
    placeTwips(rete, 120, BarHeight - 255 - 45, qMax(0, w - 2000), 255);
}

void kartix::resizeEvent(QResizeEvent* e)
{
    Form::resizeEvent(e);
    if (isVisible())
        LayoutMainWindow();
}

void kartix::Form_Load()
{
    show();
    LayoutMainWindow();
    rete->setText(QStringLiteral("Attendere - inizializzazione sistema"));

    placeTwips(Text1, screenWidthTwips() + 1000, 0, 300, 285);
    Text1->show();
    Text1->setFocus();
    store::ProgramParameters[14] = store::VersionText;
    Program::doEvents();

    rete->clear();
    QPalette rp = rete->palette();
    rp.setColor(QPalette::WindowText, Qt::black);
    rete->setPalette(rp);

    // Until users can log in, everybody works as the user who is not identified.
    nuser->setText(QString());
    nuser->setText(QStringLiteral(" 00 Utente non identificato"));

    Text1->setFocus();
    Program::doEvents();
    if (Program::ended())
        return;

    OpenArchiveList();
    if (Program::ended())
        return;
    Text1->setFocus();
}

void kartix::OpenArchiveList()
{
    if (store::OpenArchiveList())
        return;
    // First run: the first archive is created before anything else. Only the creation window's own answer
    // ends the wait.
    Form* creation = WindowRegistry::show(QStringLiteral("zefcrea"));
    store::DialogResult = 0;
    Program::waitForAnswer(creation);
}

void kartix::OpenArchive() { store::OpenArchive(); }

void kartix::Image2_Click()
{
    store::DialogResult = 9999;
    Form* selection = WindowRegistry::show(QStringLiteral("zefselazi"));
    if (!selection) {
        store::DialogResult = 0;
        return;
    }
    // The answer of the selection window alone ends the wait: another window's answer in DialogResult
    // (a creation window left with "Annulla") does not.
    const int chosen = Program::waitForAnswer(selection);
    if (Program::ended())
        return;
    // The selection window has already written the chosen archive into `stabili`.
    if (chosen > 0)
        OpenArchive();
}

void kartix::Image2_MouseMove()
{
    const int boxLeft = leftTwips(selazienda0);
    if (Label->isVisible() && leftTwips(Label) == boxLeft + 1200)
        return;
    llabel->setText(QStringLiteral(" Seleziona un diverso schedario "));
    llabel->adjustSize();
    const int top = heightTwips(barra1) - 500;
    const int left = leftTwips(Image2) + 500 - widthTwips(Label) + boxLeft;
    placeTwips(Label, left, top, widthTwips(llabel) + 180, heightTwips(Label));
    Label->show();
    Label->raise();
}

bool kartix::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        if (watched == Image2)
            Image2_MouseMove();
        else if (watched == barra1)
            Label->hide();
    }
    return Form::eventFilter(watched, event);
}

void kartix::buildMenus()
{
    QHash<QString, QMenu*> byName;
    for (const shell::Menu& m : shell::menus()) {
        QMenu* parent = m.parent.isEmpty() ? nullptr : byName.value(m.parent);
        QMenu* menu = parent ? parent->addMenu(m.caption) : m_menu->addMenu(m.caption);
        menu->setObjectName(m.name);
        menu->menuAction()->setObjectName(m.name);
        byName.insert(m.name, menu);
    }
    for (const shell::MenuItem& item : shell::menuItems()) {
        QAction* a = new QAction(item.caption, this);
        a->setObjectName(item.name);
        connect(a, &QAction::triggered, this, [this, &item] { menuClick(item); });
        byName.value(item.menu)->addAction(a);
    }
    // The submenu "Aggiorna schedario" follows "Crea nuovo schedario".
    QMenu* schedario = byName.value(QStringLiteral("t_cas"));
    QAction* submenu = byName.value(QStringLiteral("t_mova"))->menuAction();
    schedario->removeAction(submenu);
    const QList<QAction*> actions = schedario->actions();
    schedario->insertAction(actions.size() > 1 ? actions.at(1) : nullptr, submenu);

    QAction* t_fin = m_menu->addAction(QStringLiteral("Fine lavoro"));
    t_fin->setObjectName(QStringLiteral("t_fin"));
    connect(t_fin, &QAction::triggered, this, &kartix::t_fin_Click);
}

int kartix::userNumber() const { return platform::IntVal(QStringView(nuser->text()).mid(1, 2)); }

void kartix::menuClick(const shell::MenuItem& item)
{
    switch (item.gate) {
    case shell::Gate::None:
        break;
    case shell::Gate::CurrentArchive:
        if (!shell::CheckCurrentArchive())
            return;
        break;
    case shell::Gate::UsersTable:
        if (userNumber() > 1) {
            msgBox(QStringLiteral("Solo l'amministratore del sistema può impostare la tabella degli utenti"),
                   Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
            return;
        }
        break;
    case shell::Gate::PasswordChange: {
        const int u = userNumber();
        if (u == 0) {
            msgBox(QStringLiteral("Per modificare la password di accesso è necessario che l'amministratore del "
                                  "sistema abbia prima assegnato un accesso all'utente"),
                   Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
            return;
        }
        if (u == 1) {
            msgBox(QStringLiteral("La password di accesso dell'amministratore del sistema si modifica nella "
                                  "tabella degli utenti"),
                   Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
            return;
        }
        break;
    }
    }

    switch (item.action) {
    case shell::Action::ShowWindow:
    case shell::Action::CreateArchive:
        if (!WindowRegistry::isRegistered(item.window))
            break;
        if (item.callMode > 0)
            store::CallMode = item.callMode;
        WindowRegistry::show(item.window);
        return;
    case shell::Action::PrinterSetup:
        t_sta_Click();
        return;
    case shell::Action::DeleteArchive:
        t_eli_Click();
        return;
    case shell::Action::VerifyArchiveList:
        x_ver_Click();
        return;
    case shell::Action::Internet:
        break;
    }
    store::NotAvailableYet(item.caption);
}

void kartix::t_eli_Click()
{
    store::CurrentArchive& current = store::CurrentArchive::instance();
    const int n = current.numberValue();
    if (n == 1) {
        msgBox(QStringLiteral("Non è possibile eliminare l'archivio numero 001"), Buttons::Ok, Icon::Critical,
               QStringLiteral("Attenzione"));
        return;
    }
    if (n < 1) {
        msgBox(QStringLiteral("Nessuno schedario selezionato"), Buttons::Ok, Icon::Critical,
               QStringLiteral("Attenzione"));
        return;
    }
    if (msgBox(QStringLiteral("Confermi l'eliminazione dello schedario ") + current.name() + QLatin1Char('?'),
               Buttons::YesNo, Icon::Question, QStringLiteral("Attenzione")) != Answer::Yes)
        return;
    store::MaintenanceOutcome outcome;
    {
        WaitCursor hourglass;
        outcome = store::DeleteArchive(n);
    }
    if (!outcome.done) {
        msgBox(QStringLiteral("Impossibile eliminare lo schedario %1: errore di scrittura del file\n%2\n\n"
                              "Lo schedario non è stato eliminato.")
                   .arg(current.number(), QDir::toNativeSeparators(outcome.failedPath)),
               Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
        return;
    }
    OpenArchiveList();
}

void kartix::x_ver_Click()
{
    if (msgBox(QStringLiteral("Questa funzione verifica la coerenza della struttura dati della lista degli schedari "
                              "correggendo automaticamente eventuali errori. Procedere?"),
               Buttons::YesNo, Icon::Question, QStringLiteral("Verifica lista archivi")) != Answer::Yes)
        return;
    store::VerifyOutcome outcome;
    {
        WaitCursor hourglass;
        outcome = store::VerifyArchiveDirectory();
    }
    if (!outcome.failedPath.isEmpty()) {
        msgBox(QStringLiteral("Verifica interrotta: impossibile leggere o scrivere il file\n%1")
                   .arg(QDir::toNativeSeparators(outcome.failedPath)),
               Buttons::Ok, Icon::Critical, QStringLiteral("Verifica lista archivi"));
        return;
    }
    msgBox(QStringLiteral("Verifica terminata"), Buttons::Ok, Icon::Information, QStringLiteral("Verifica lista archivi"));
}

void kartix::t_cre_Click() { WindowRegistry::show(QStringLiteral("zefcrea")); }

void kartix::t_sta_Click()
{
    // Cancelling keeps the orientation the dialog was opened on.
    if (const auto chosen = printerSetupDialog(printerOrientation()))
        setPrinterOrientation(*chosen);
}

void kartix::t_fin_Click()
{
    if (msgBox(QStringLiteral("Sei proprio sicuro?"), Buttons::YesNo, Icon::Question, QStringLiteral("Fine lavoro")) ==
        Answer::Yes)
        Program::end(0);
}

bool kartix::Form_QueryUnload()
{
    Program::end(0);
    return true;
}
