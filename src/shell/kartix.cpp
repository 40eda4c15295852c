/*
 * Builds and runs the program's main window: a menu bar over a client area with the toolbar, the
 * archive and user boxes, the working date, a status line and a background. The constructor makes
 * the controls at provisional places; Form_Load then shows the window, lays it out, waits for the
 * login, and after that builds the toolbar and opens the archive list. Menu items pass through
 * menuClick, toolbar keys and their shortcuts through runToolbarKey, and both lead to shared click
 * methods. The text of `nuser` is also the record of who is logged in, so gates read the user's
 * number back from it.
 */
#include "kartix.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QGuiApplication>
#include <QPainter>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "Assistance.h"
#include "BackgroundChoice.h"
#include "Bulletin.h"
#include "HelpDocuments.h"
#include "MenuTree.h"
#include "platform/Busy.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/Controls.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Pictures.h"
#include "platform/Program.h"
#include "platform/Shell.h"
#include "platform/Strings.h"
#include "platform/WindowRegistry.h"
#include "store/ArchiveMaintenance.h"
#include "store/CurrentArchive.h"
#include "store/FormParts.h"
#include "store/Globals.h"
#include "store/PrintSettings.h"

using namespace platform;

namespace {

// The measures here are in twips. The bar's parts are stacked from them: the boxes end at 120 +
// 555 = 675, and the status line starts at 1200 - 255 - 45 = 900. Changing the bar's height moves
// the status line with it, but not the boxes or the date picker, which count from the top.
constexpr int BarHeight = 1200;
constexpr int ArchiveBoxWidth = 3795;
constexpr int UserBoxWidth = 3735;
constexpr int BoxHeight = 555;
constexpr int BoxTop = 120;
constexpr int DateWidth = 1455;
constexpr int DateHeight = 315;
constexpr int DateTop = 840;
constexpr int RightSpace = 180;     // between the bar's right end and the archive box and date picker
constexpr int BoxSpace = 120;       // between the user box and the archive box
constexpr int StatusHeight = 255;
constexpr int StatusShorter = 2000;  // the status line is shorter than the bar by this
constexpr int StatusAbove = 45;      // its bottom above the bar's bottom
constexpr int StartMargin = 400;     // the picture's stretch margin at start-up
constexpr int BarOnlyHeight = 1960;
constexpr int BarOnlyShift = 120;
constexpr int HintLeft = 3000, HintTop = 1680, HintWidth = 4515, HintHeight = 285;

QColor legacyColour(int rgb) { return shell::toQColor(rgb); }

// A key of the toolbar: its picture (or none) drawn at its place; while the mouse button is held down on
// it the window moves it 10 twips lower. Screen readers see a push button named by its hint.
class ToolbarKey : public QAbstractButton {
public:
    explicit ToolbarKey(QWidget* parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::TabFocus);  // a stop of Tab, pressed by Space and Enter
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
    }
    // A null pixmap is allowed and leaves the key without a picture; it still takes clicks and
    // still shows its focus frame.
    void setPicture(const QPixmap& picture)
    {
        m_picture = picture;
        update();
    }
    const QPixmap& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The focus frame is painted after the picture, so a picture that fills the key cannot
        // cover it.
        QPainter p(this);
        if (!m_picture.isNull())
            drawPicture(p);
        if (hasFocus())
            platform::drawFocusFrame(p, rect());
    }

private:
    void drawPicture(QPainter& p)
    {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // A picture of another size is fitted into the key, its proportions kept.
        const QSizeF own = m_picture.deviceIndependentSize();
        // Sizes are compared in device-independent pixels, while the source rectangle of
        // drawPixmap is in the pixmap's own pixels; that is why `own` is used for fitting and
        // m_picture.rect() for the source.
        QSizeF fit = own;
        fit.scale(QSizeF(size()), Qt::KeepAspectRatio);
        // Centres the fitted picture. In a key of 40 by 40 pixels a picture of 64 by 32 becomes 40
        // by 20 and starts 10 pixels below the top; a smaller picture is enlarged in the same way.
        const QRectF r((width() - fit.width()) / 2, (height() - fit.height()) / 2, fit.width(), fit.height());
        p.drawPixmap(r, m_picture, QRectF(m_picture.rect()));
    }

private:
    QPixmap m_picture;
};

QPixmap loadPicture(const QString& path)
{
    // A file that cannot be read comes back as a null pixmap, which callers test with isNull() to
    // keep what they showed before.
    const QImage image = platform::readPicture(path);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

// Whether w is the picker or lies inside it (its own line edit, its calendar window).
bool inside(const QObject* w, const QObject* picker)
{
    // Climbs the parent chain, starting with w itself, so the picker counts as inside itself. A
    // null w ends the loop at once and gives false.
    for (; w; w = w->parent())
        if (w == picker)
            return true;
    return false;
}

// The top bar: dark blue behind the toolbar, light from just above the status line down, so that the
// status line's black news and red notices read clearly.
QPixmap barPicture()
{
    // 64 pixels of width are enough because both gradients run straight down: `barra1` stretches
    // the picture across the window and no detail is lost.
    QPixmap pm(64, px(BarHeight));
    QPainter p(&pm);
    // The light part starts 60 twips above the status line: 1200 - 255 - 45 - 60 = 840, against
    // the line's top at 900. It uses the constants that place `rete`, so the two move together.
    const int lightTop = px(BarHeight - StatusHeight - StatusAbove - 60);
    QLinearGradient dark(0, 0, 0, lightTop);
    dark.setColorAt(0, QColor(38, 70, 130));
    dark.setColorAt(1, QColor(82, 124, 196));
    p.fillRect(QRect(0, 0, pm.width(), lightTop), dark);
    QLinearGradient light(0, lightTop, 0, pm.height());
    light.setColorAt(0, QColor(214, 226, 244));
    light.setColorAt(1, QColor(240, 244, 250));
    p.fillRect(QRect(0, lightTop, pm.width(), pm.height() - lightTop), light);
    return pm;
}

// Makes the sunken grey frame shared by the archive box and the user box. The parent owns it, and
// the caller places it and fills it.
QFrame* box(QWidget* parent, const QString& name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::Panel);
    f->setFrameShadow(QFrame::Sunken);
    // Without this the frame would not paint its palette's window colour, and the dark bar would
    // show through.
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
        // The inset of 1.5 pixels keeps the whole smoothed outline within the widget. All later
        // measures are fractions of r, so the drawing follows the size of the button.
        const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        // While the button is held down the lines and the arrow move one pixel right and down; the
        // rounded frame stays, which gives the pressed look.
        const double shift = isDown() ? 1 : 0;
        p.setPen(QColor(90, 110, 150));
        p.setBrush(underMouse() || hasFocus() ? QColor(255, 248, 220) : QColor(250, 250, 250));
        p.drawRoundedRect(r, 3, 3);
        // Three lines of a list on the left, an arrow pointing down on the right.
        p.setPen(QPen(QColor(40, 70, 130), qMax(1.0, r.height() / 12)));
        const double left = r.left() + r.width() * 0.18 + shift;
        const double right = r.left() + r.width() * 0.55 + shift;
        // The lines stand at one, two and three quarters of the height. With an inner height of 22
        // pixels the pen is about 1.8 wide; below 12 pixels the minimum of 1 takes over.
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

// Makes all the controls once, but reads neither the toolbar table nor the user's background and
// waits for nothing. Widths and left edges that depend on the screen are provisional here;
// LayoutMainWindow sets them again.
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
    pal.setColor(QPalette::Window, legacyColour(shell::DefaultBackColour));
    m_client->setPalette(pal);
    layout->addWidget(m_client);
    // Keeps the layout from squeezing the client area below the height of the top bar.
    m_client->setMinimumSize(px(6000), px(BarHeight));

    buildMenus();
    // The keys of the toolbar's own actions, wherever the focus is in the window.
    for (const shell::ToolbarShortcut& k : shell::toolbarShortcuts()) {
        // These actions are added to the window itself and not to a menu, so the shortcuts work
        // even when the toolbar has no visible key for the command. They lead to runToolbarKey
        // just as a click does.
        auto* a = new QAction(this);
        a->setObjectName(QStringLiteral("key") + QString::fromLatin1(k.key).mid(1));
        a->setShortcut(QKeySequence(k.keys));
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        // The text is copied into the lambda by value, because k is the loop's variable and the
        // shortcut fires long after the loop has ended.
        const QString key = QString::fromLatin1(k.key);
        connect(a, &QAction::triggered, this, [this, key] { runToolbarKey(key); });
    }

    // Front to back: the boxes, the date picker and the hint box (windows of their own), then the status
    // line, the toolbar keys, the top bar and the background picture.
    Image1 = new QLabel(m_client);
    // Sibling widgets made later lie above those made earlier, so the picture, made first, stays
    // at the very back. Moving this block further down would put the picture over the bar.
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAttribute(Qt::WA_TransparentForMouseEvents);
    moveTwips(Image1, 60, 2700);

    barra1 = new QLabel(m_client);
    barra1->setObjectName(QStringLiteral("barra1"));
    barra1->setPixmap(barPicture());
    // LayoutMainWindow widens the label to the window, and scaling stretches the narrow bar
    // picture along with it.
    barra1->setScaledContents(true);
    placeTwips(barra1, 0, 0, 12000, BarHeight);

    for (int e = 0; e < shell::ToolbarElements; ++e) {
        auto* key = new ToolbarKey(m_client);
        // The element number e links everything about a key: its object name, its built-in icon,
        // its slot in `bottoni1` and the number its click reports.
        key->setObjectName(arrayName(QStringLiteral("bottoni1"), e));
        key->setPicture(shell::toolbarIcon(e));
        placeTwips(key, 0, shell::ToolbarTop, shell::ToolbarButtonSize, shell::ToolbarButtonSize);
        // A key stays hidden until BuildToolbar finds it in the laid-out toolbar; elements the
        // layout leaves out are never shown.
        key->hide();
        key->installEventFilter(this);
        connect(key, &QAbstractButton::clicked, this, [this, e] { bottoni1_Click(e); });
        bottoni1[e] = key;
    }

    rete = new DataLabel(QString(), m_client);
    rete->setObjectName(QStringLiteral("rete"));
    QPalette rp = rete->palette();
    // Red marks the notices of the start-up. Form_Load turns the line black once they are over,
    // before it shows any bulletin news.
    rp.setColor(QPalette::WindowText, QColor(255, 0, 0));
    rete->setPalette(rp);
    placeTwips(rete, 120, BarHeight - StatusHeight - StatusAbove, 10000, StatusHeight);

    selazienda0 = box(m_client, QStringLiteral("selazienda0"));
    placeTwips(selazienda0, 0, BoxTop, ArchiveBoxWidth, BoxHeight);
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
    // The filter lets the window show the selector's hint through Image2_MouseMove; clicks go
    // through the connection above.
    Image2->installEventFilter(this);

    user0 = box(m_client, QStringLiteral("user0"));
    placeTwips(user0, 0, BoxTop, UserBoxWidth, BoxHeight);
    addCaption(user0, QStringLiteral("Utente:"), nullptr, 120, 30, 3015, 195);
    nuser = new DataLabel(QStringLiteral("00 Nessun utente selezionato"), user0);
    nuser->setObjectName(QStringLiteral("nuser"));
    placeTwips(nuser, 120, 270, 3495, 195);
    nuser->setAccessibleDescription(QStringLiteral("Utente"));
    // The box appears only when setUser asks for it, and whether it is hidden decides how much
    // room BuildToolbar has.
    user0->hide();

    datax = new QDateEdit(m_client);
    datax->setObjectName(QStringLiteral("datax"));
    datax->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    datax->setCalendarPopup(true);
    datax->setAccessibleName(QStringLiteral("Data di lavoro"));
    placeTwips(datax, 0, DateTop, DateWidth, DateHeight);
    // The filter is set on the calendar's popup window and not on the calendar, since the hiding
    // of that window is what tells eventFilter that the choice is over.
    if (QCalendarWidget* calendar = datax->calendarWidget())
        calendar->window()->installEventFilter(this);
    // The date is taken over when the focus leaves the picker as a whole. A step from its line
    // edit to its calendar has both ends inside and is ignored; a null `now`, as when the
    // application loses the focus, counts as leaving.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old && inside(old, datax) && !(now && inside(now, datax)))
            datax_LostFocus();
    });

    // The hint box of the toolbar and of the archive selector: hidden until it has a hint to show.
    Label = new QFrame(m_client);
    Label->setObjectName(QStringLiteral("Label"));
    Label->setFrameShape(QFrame::Box);
    Label->setAutoFillBackground(true);
    QPalette hp = Label->palette();
    hp.setColor(QPalette::Window, QColor(255, 255, 225));
    Label->setPalette(hp);
    placeTwips(Label, HintLeft, HintTop, HintWidth, HintHeight);
    llabel = new DataLabel(QStringLiteral("Informazioni"), Label);
    llabel->setObjectName(QStringLiteral("llabel"));
    moveTwips(llabel, 90, 45);
    llabel->adjustSize();
    Label->hide();
    // Without tracking, the bar would report pointer moves only while a button is held, and a hint
    // would stay on when the pointer slides from a key to the bar.
    barra1->setMouseTracking(true);
    barra1->installEventFilter(this);

    // A box out of sight, where no key goes: the focus stands on a control the user sees (focusFirstControl).
    Text1 = new QLineEdit(m_client);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("Finestra principale"));
    Text1->setFocusPolicy(Qt::NoFocus);
    placeTwips(Text1, screenWidthTwips() + 1000, 0, 300, 285);
    Text1->hide();

    // The labels follow the signal from now on; the direct call below fills them for the state
    // that already exists.
    connect(&store::CurrentArchive::instance(), &store::CurrentArchive::labelsChanged, this,
            &kartix::showArchiveLabels);
    showArchiveLabels();
}

kartix::~kartix()
{
    // The picker and its box are destroyed with the window: a focus leaving them then is no working date.
    disconnect(qApp, nullptr, this, nullptr);
}

// Text and height both come from the current archive's labels. The left edge stays at 120 twips,
// the place the constructor gave both labels.
void kartix::showArchiveLabels()
{
    const store::ArchiveLabels& l = store::CurrentArchive::instance().labels();
    stabili->setText(l.stabili);
    moveTwips(stabili, 120, l.stabiliTop);
    Label2->setText(l.label2);
    moveTwips(Label2, 120, l.label2Top);
}

// Sets all places that depend on the screen's width, then applies the chosen background. It must
// run after the window is shown and before BuildToolbar, which measures the boxes placed here. It
// hides the user box, so a login has to come later.
void kartix::LayoutMainWindow()
{
    // The bar.
    maximise();
    // Read after maximise(), because the window's own width is one of the two values barWidth
    // compares.
    const int w = barWidth();
    placeTwips(barra1, 0, 0, w, BarHeight);
    moveTwips(datax, w - DateWidth - RightSpace, DateTop);
    datax->setDate(Clock::today());
    // The boxes are placed from the right end leftwards. With w = 20000 the archive box starts at
    // 16025 and ends 180 before the end, and the user box starts at 12170 and ends at 15905, 120
    // before the archive box.
    moveTwips(selazienda0, w - ArchiveBoxWidth - RightSpace, BoxTop);
    moveTwips(user0, w - ArchiveBoxWidth - RightSpace - UserBoxWidth - BoxSpace, BoxTop);
    user0->hide();
    placeTwips(rete, 120, BarHeight - StatusHeight - StatusAbove, w - StatusShorter, StatusHeight);

    // The background the user chose.
    const shell::BackgroundChoice choice = shell::readBackgroundChoice();
    // The stored code is text and is turned into a number here. It is not const because a picture
    // that fails to load changes it below.
    double code = Val(choice.codeText);
    const std::optional<int> colour = shell::colourValue(choice.colourText);
    // The picture is loaded before the switch so that a failure can still change the case: the
    // code becomes 0 and the switch classifies it anew, instead of placing a picture that is not
    // there.
    if (shell::backgroundKind(code) == shell::BackgroundKind::Picture &&
        !loadBackgroundPicture(shell::backgroundPicturePath(code, choice.path)))
        code = 0;
    switch (shell::backgroundKind(code)) {
    case shell::BackgroundKind::None:
        break;
    case shell::BackgroundKind::Colour:
        // A colour that is no number cannot be set: the window keeps its own.
        showBackgroundColour(legacyColour(colour.value_or(shell::DefaultBackColour)));
        break;
    case shell::BackgroundKind::BarOnly:
        showBarOnly();
        // Moves the boxes 120 twips to the left, away from the right edge of the bar-only window.
        shiftBoxes(-BarOnlyShift);
        break;
    case shell::BackgroundKind::Picture:
        PlaceBackgroundPicture(StartMargin);
        break;
    }
}

// Takes the larger of the screen's usable width and the window's own, so the bar is wide enough
// even when the maximising has not taken effect yet. Without a screen the window's own width has
// to do.
int kartix::barWidth() const
{
    // The width of the maximised window, its borders included.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return qMax(twips(screen->availableGeometry().width()), widthTwips(this));
    return widthTwips(this);
}

void kartix::maximise()
{
    m_barOnly = false;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());  // where no window manager maximises it
    showMaximized();
    // Activating the layout at once gives the client area its new size now and not at the next
    // pass of the event loop, so callers can measure straight away.
    if (layout())
        layout()->activate();
}

void kartix::showBarOnly()
{
    // Leaves the maximised state first, since a size set on a maximised window would not last.
    m_barOnly = true;
    showNormal();
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                          : QRect(0, 0, px(screenWidthTwips()), px(screenHeightTwips()));
    // 1960 twips from the window's top edge to its bottom edge, its title bar included where it has one; the
    // menu bar and the whole top bar always show.
    const int decoration = qMax(0, frameGeometry().height() - height());
    const int menu = m_menu->isVisible() ? m_menu->sizeHint().height() : 0;
    // The decoration is taken off because resize() counts the area inside the frame. With a title
    // bar of 30 pixels and 1960 twips equal to 131, the first value is 101; a menu of 22 and a bar
    // of 80 pixels need 102, so 102 is used.
    resize(screen.width(), qMax(px(BarOnlyHeight) - decoration, menu + px(BarHeight)));
    move(screen.topLeft());
    if (layout())
        layout()->activate();
}

void kartix::shiftBoxes(int dx)
{
    moveTwips(selazienda0, leftTwips(selazienda0) + dx, topTwips(selazienda0));
    moveTwips(datax, leftTwips(datax) + dx, topTwips(datax));
    // isHidden() asks whether the box itself was hidden, whatever the state of the window;
    // isVisible() would also be false while the window is not shown.
    if (!user0->isHidden())
        moveTwips(user0, leftTwips(user0) + dx, topTwips(user0));
}

int kartix::barHeightTwips() const { return heightTwips(barra1); }

// Loads the picture and notes its size, but neither shows nor places it; PlaceBackgroundPicture
// and showBackgroundPicture do that. When the file cannot be read it returns false and the former
// picture and its size stay.
bool kartix::loadBackgroundPicture(const QString& path)
{
    // Stretching is switched off so that the label shows the new picture at its own size until
    // PlaceBackgroundPicture decides again.
    Image1->setScaledContents(false);
    if (path.isEmpty()) {
        // An empty path gives an empty picture, and is no failure.
        Image1->clear();
        m_pictureSize = QSize();
        return true;
    }
    const QPixmap picture = loadPicture(path);
    if (picture.isNull())
        return false;
    Image1->setPixmap(picture);
    m_pictureSize = picture.size();
    Image1->resize(m_pictureSize);
    return true;
}

void kartix::showBackgroundPicture() { Image1->show(); }

// The picture is hidden and not cleared, so showBackgroundPicture can bring it back without
// loading it again.
void kartix::showBackgroundColour(const QColor& colour)
{
    Image1->hide();
    QPalette pal = m_client->palette();
    pal.setColor(QPalette::Window, colour);
    m_client->setPalette(pal);
}

// Needs a loadBackgroundPicture first, because it works from the size noted there. The sizes are
// turned into twips to match the screen's measures and the margin.
void kartix::PlaceBackgroundPicture(int margin)
{
    const shell::PicturePlace place =
        shell::placeBackgroundPicture(twips(m_pictureSize.width()), twips(m_pictureSize.height()), screenWidthTwips(),
                                      screenHeightTwips(), margin, topTwips(barra1));
    Image1->setScaledContents(place.stretched);
    placeTwips(Image1, place.left, place.top, place.width, place.height);
}

// The start-up in its fixed order: window, layout, downloads, login, toolbar, archive list, news.
// The program can be ended while a step waits, so after the login and the steps behind it the
// method returns as soon as Program::ended() is true.
void kartix::Form_Load()
{
    WindowRegistry::setMainWindow(this);
    // Shown before the layout, so that the maximising and the frame's measures apply to a real
    // window.
    show();
    LayoutMainWindow();
    rete->setText(QStringLiteral("Attendere - inizializzazione sistema"));
    shell::ApplyAssistantUpdate();
    DownloadBulletin();

    placeTwips(Text1, screenWidthTwips() + 1000, 0, 300, 285);
    focusFirstControl();
    store::ProgramParameters[14] = store::VersionText;
    Program::doEvents();

    rete->clear();
    QPalette rp = rete->palette();
    rp.setColor(QPalette::WindowText, Qt::black);
    rete->setPalette(rp);

    // The login: only its answer ends the wait, and it always leaves a user in `nuser` or ends the program.
    nuser->setText(QString());
    // The text of `nuser` was emptied just before because it starts as a caption that is not
    // empty. An empty text after the wait therefore means that the login named nobody.
    Program::waitForAnswer(WindowRegistry::showAwaited(QStringLiteral("zefchkp")));
    if (Program::ended())
        return;
    if (nuser->text().isEmpty()) {
        // A login gone without naming anybody lets nobody in.
        Program::end(0);
        return;
    }

    activateWindow();
    focusFirstControl();
    Program::doEvents();
    if (Program::ended())
        return;

    // Built after the login because setUser decides whether the user box shows, and the toolbar
    // must end before that box.
    BuildToolbar();
    OpenArchiveList();
    if (Program::ended())
        return;
    // Asked a second time, as the toolbar keys shown meanwhile may have changed which control
    // comes first.
    focusFirstControl();

    // Picks the news for the date in the picker and leaves the status line empty when there is
    // none.
    if (const auto news = shell::SelectBulletinLine(QLatin1Char('3'), datax->date()))
        rete->setText(*news);
}

void kartix::focusFirstControl()
{
    const QList<QWidget*> stops = tabStops();
    // With nothing to stop at, the window itself takes the focus. The reason given is one that
    // eventFilter ignores, so no hint pops up.
    if (stops.isEmpty())
        setFocus(Qt::OtherFocusReason);
    else
        stops.first()->setFocus(Qt::OtherFocusReason);
}

// Does nothing when the bulletin is already current for today or when no address is set, so those
// starts have no waiting.
void kartix::DownloadBulletin()
{
    if (shell::bulletinIsCurrent(Clock::today()) || shell::bulletinUrl().isEmpty())
        return;
    rete->setText(QStringLiteral("Controllo disponibilità aggiornamenti"));
    // Lets the status line paint its notice before the download holds up the start. The events run
    // ahead of the Busy object, which then lasts until the method returns.
    Program::doEvents();
    // The start-up waits for the download, within its time limit; the user's clicks meanwhile are dropped.
    Busy busy;
    shell::fetchBulletin();
}

// The caption has to keep the form of a blank, two digits and a blank before the name, since
// userNumber reads the digits by their position.
void kartix::setUser(const QString& caption, bool showBox)
{
    nuser->setText(caption);
    user0->setVisible(showBox);
}

// Reads the toolbar table, lays out the keys that fit and shows them. m_toolbar and m_buttons stay
// filled for the hints and clicks, which look up a key's table row through its element number.
void kartix::BuildToolbar()
{
    m_toolbar = shell::readToolbarTable();
    // The keys may reach as far as the leftmost box on show: the user box when somebody's name is
    // displayed, otherwise the archive box.
    const int limit = leftTwips(user0->isHidden() ? selazienda0 : user0);
    m_buttons = shell::layOutToolbar(m_toolbar, limit);
    for (const shell::ToolbarButton& b : m_buttons) {
        auto* key = static_cast<ToolbarKey*>(bottoni1[b.element]);
        const QString& picture = m_toolbar[b.row].picture;
        // Three cases: an empty entry gives a key without a picture, "*" keeps the built-in icon
        // the constructor set, and other text is the path of a picture file.
        if (picture.isEmpty()) {
            key->setPicture(QPixmap());
        } else if (picture != QLatin1String("*")) {
            // A picture that cannot be loaded leaves the built-in icon.
            const QPixmap loaded = loadPicture(Paths::localPath(picture));
            if (!loaded.isNull())
                key->setPicture(loaded);
        }
        key->setAccessibleName(trimBlanks(m_toolbar[b.row].hint));
        key->setAccessibleDescription(shell::hintWithShortcut(m_toolbar[b.row].hint, m_toolbar[b.row].key));
        placeTwips(key, b.left, shell::ToolbarTop, shell::ToolbarButtonSize, shell::ToolbarButtonSize);
        key->show();
    }
}

void kartix::showHint(const QString& text, int left)
{
    // The text is set and measured first, because the width of the hint box comes from it. The
    // extra 180 twips leave 90 on each side, matching the label's left place of 90.
    llabel->setText(text);
    llabel->adjustSize();
    placeTwips(Label, left, heightTwips(barra1) - 500, widthTwips(llabel) + 180, HintHeight);
    Label->show();
    // Brings the box above the toolbar keys and the selector, which it may overlap.
    Label->raise();
}

void kartix::bottoni1_MouseMove(int e)
{
    // Translates the element number into the table row. A key that is not in the layout has no
    // hint and is left alone.
    const auto b = std::find_if(m_buttons.begin(), m_buttons.end(),
                                [e](const shell::ToolbarButton& x) { return x.element == e; });
    if (b == m_buttons.end())
        return;
    // Moving within the key whose hint shows already draws nothing again.
    if (Label->isVisible() && Label->x() == bottoni1[e]->x() + px(240))
        return;
    showHint(QLatin1Char(' ') + shell::hintWithShortcut(m_toolbar[b->row].hint, m_toolbar[b->row].key) +
                 QLatin1Char(' '),
             leftTwips(bottoni1[e]) + 240);
}

// The pointer is on the bare bar, outside the keys, so the hint no longer belongs to anything.
void kartix::barra1_MouseMove() { Label->hide(); }

void kartix::bottoni1_Click(int e)
{
    // The hint goes away first, so that it does not stay on the bar behind a window or message the
    // command opens.
    Label->hide();
    const auto b = std::find_if(m_buttons.begin(), m_buttons.end(),
                                [e](const shell::ToolbarButton& x) { return x.element == e; });
    if (b != m_buttons.end())
        runToolbarKey(m_toolbar[b->row].key);
}

// The common end of clicks and keyboard shortcuts. The text is turned into a command, and the
// cases call the methods the menus use where there is one, so both ways behave alike.
void kartix::runToolbarKey(const QString& key)
{
    const shell::ToolbarCommand command = shell::toolbarCommand(key);
    switch (command.action) {
    case shell::ToolbarAction::Nothing:
        return;
    case shell::ToolbarAction::Information:
        WindowRegistry::show(QStringLiteral("zefabout"));
        return;
    case shell::ToolbarAction::Guide:
        ApriPDF(1);
        return;
    case shell::ToolbarAction::UpdateNotes:
        ApriPDF(2);
        return;
    case shell::ToolbarAction::Backup:
        // Backup and restore need an open archive. When the check says no, the command ends here
        // without opening anything.
        if (shell::CheckCurrentArchive())
            showWindowOrSayNotYet(QStringLiteral("zefabak"), QStringLiteral("Copie di backup"));
        return;
    case shell::ToolbarAction::Restore:
        if (shell::CheckCurrentArchive())
            showWindowOrSayNotYet(QStringLiteral("zefarip"), QStringLiteral("Ripristino copie di backup"));
        return;
    case shell::ToolbarAction::Calculator:
        RunExternalProgram(shell::desktopCalculator(), QStringLiteral("Calcolatrice"));
        return;
    case shell::ToolbarAction::PrinterSetup:
        t_sta_Click();
        return;
    case shell::ToolbarAction::Internet:
        x_zef_Click(command.internet);
        return;
    case shell::ToolbarAction::EndOfWork:
        t_fin_Click();
        return;
    }
}

void kartix::showWindowOrSayNotYet(const QString& window, const QString& caption)
{
    // Asks the registry first, so a window that is not registered gives a message with its caption
    // instead of a failed opening.
    if (WindowRegistry::isRegistered(window))
        WindowRegistry::show(window);
    else
        store::NotAvailableYet(caption);
}

// Runs one of the commands 0 to 7; other numbers are ignored. Number 6 opens the publisher's site
// and is done before the assistance program comes into play; the rest start that program with the
// command for the index.
void kartix::x_zef_Click(int index)
{
    if (index < 0 || index > 7)
        return;
    if (index == 6) {
        const QString site = shell::publisherAddress();
        if (site.isEmpty()) {
            msgBox(QStringLiteral("L'indirizzo del sito Internet non è stato impostato (variabile BRIVOLA_BULLETIN_URL)"),
                   Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
            return;
        }
        GoURL(site + QLatin1Char('/'));
        return;
    }
    // Written before the check for a running copy, so the file is brought up to date even when no
    // new copy is started.
    if (index == 4)
        shell::writeArchiveFileMask(store::CurrentArchive::instance().number());  // started all the same

    // The copy this program started still runs: it gets no second command.
    if (Shell::isRunning(shell::AssistanceProgram)) {
        // Command 1 ends this program in both cases, whether the assistance program was already
        // running or has just been started; after a failed start it does not.
        if (index == 1)
            Program::end(0);
        return;
    }
    Shell::StartOutcome started;
    {
        // The inner block ends the hourglass before a message can appear, so the user answers it
        // with the normal pointer.
        WaitCursor hourglass;
        started = Shell::startProgram(Paths::programFile(shell::AssistanceProgram), {shell::assistanceCommand(index)},
                                      shell::AssistanceProgram);
    }
    if (started.started) {
        if (index == 1)
            Program::end(0);
        return;
    }
    msgBox(QStringLiteral("Si è verificato un errore durante l'esecuzione del programma: errore %1").arg(started.error),
           Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
}

// Puts success into the numbering ApriPDF uses: values above 32 mean opened, so 33 stands for
// success and 31 for failure.
long kartix::GoURL(const QString& IndirizzoURL) { return Shell::openDocument(IndirizzoURL) ? 33 : 31; }

// Starts a program without arguments and reports a failure with its error; a successful start is
// silent.
void kartix::RunExternalProgram(const QString& program, const QString& title)
{
    Q_UNUSED(title);
    Shell::StartOutcome started;
    {
        WaitCursor hourglass;
        started = Shell::startProgram(program, {});
    }
    if (!started.started)
        msgBox(QStringLiteral("Non è possibile eseguire questa applicazione: errore %1").arg(started.error),
               Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
}

// Opens the update notes for 2 and the guide for any other number. The causes it can tell from the
// file itself are checked before the desktop is asked, so the message can name them.
void kartix::ApriPDF(int tipo)
{
    const QString path = Paths::dataFile(tipo == 2 ? shell::UpdateNotesDocument : shell::GuideDocument);
    // The result of the opening, as the desktop's shell numbers it: above 32 when the viewer shows it.
    const QFileInfo info(path);
    int r;
    // The folder is tested before the file, because a missing folder makes the file missing too
    // and would be reported as the wrong cause. A directory in the file's place, or a file that
    // cannot be read, gives 5.
    if (!QFileInfo(info.absolutePath()).isDir())
        r = 3;
    else if (!info.exists())
        r = 2;
    else if (!info.isFile() || !info.isReadable())
        r = 5;
    else
        r = Shell::openDocument(path) ? 33 : 31;
    if (r > 32)
        return;
    QString error;
    switch (r) {
    case 2: error = QStringLiteral("File PDF non trovato"); break;
    case 3: error = QStringLiteral("Cartella o Percorso non trovato"); break;
    case 5: error = QStringLiteral("Accesso negato"); break;
    case 8: error = QStringLiteral("Memoria esaurita"); break;
    case 31: error = QStringLiteral("Programma Acrobat Reader non installato o non disponibile"); break;
    case 32: error = QStringLiteral("DLL non trovata"); break;
    default: error = QStringLiteral("Errore sconosciuto"); break;
    }
    // A missing folder, a missing file or a refused access (3, 2, 5) is no matter of the viewer
    // and gets a plain message. A failed opening (31) gets the offer to download a viewer.
    if (r >= 30) {
        if (msgBox(QStringLiteral("Si è verificato un errore durante l'esecuzione di Acrobat Reader (%1). Clic su SI "
                                  "per scaricare ed installare una nuova versione di Acrobat Reader oppure su NO per "
                                  "terminare la procedura")
                       .arg(error),
                   Buttons::YesNo, Icon::Question, QStringLiteral("Guida in linea")) == Answer::Yes)
            GoURL(QStringLiteral("https://get.adobe.com/reader/"));
        return;
    }
    msgBox(QStringLiteral("Non è stato possibile aprire il file PDF della guida in linea (%1)").arg(error), Buttons::Ok,
           Icon::Critical, QStringLiteral("Guida in linea"));
}

void kartix::datax_CloseUp()
{
    datax_LostFocus();  // also where the window is not active and the focus cannot move
}

void kartix::datax_LostFocus()
{
    // The program's clock moves by whole days; the computer's clock stays as it is.
    const QDate real = Clock::today().addDays(-Clock::dayOffset());
    Clock::setDayOffset(real.daysTo(datax->date()));
}

// Used at the start and again after an archive was deleted. When the store can open no archive, it
// holds the caller until the creation window has answered.
void kartix::OpenArchiveList()
{
    // The namespace is needed: without it the method would call itself without end.
    if (store::OpenArchiveList())
        return;
    // First run: the first archive is created before anything else. Only the creation window's own answer
    // ends the wait.
    Form* creation = WindowRegistry::showAwaited(QStringLiteral("zefcrea"));
    store::DialogResult = 0;
    Program::waitForAnswer(creation);
}

void kartix::OpenArchive() { store::OpenArchive(); }

void kartix::Image2_Click()
{
    store::DialogResult = 9999;
    Form* selection = WindowRegistry::showAwaited(QStringLiteral("zefselazi"));
    // Without a selection window there is nothing to wait for, so the result set above is put back
    // to 0 and the open archive stays as it is.
    if (!selection) {
        store::DialogResult = 0;
        return;
    }
    // The answer of the selection window alone ends the wait: another window's answer in DialogResult
    // (a creation window left with "Annulla") does not.
    // The selection window writes the chosen archive into `stabili` and opens its files in one step, so
    // that the box and the open files never differ, whatever other waits run meanwhile.
    Program::waitForAnswer(selection);
}

void kartix::Image2_MouseMove()
{
    const int boxLeft = leftTwips(selazienda0);
    if (Label->isVisible() && leftTwips(Label) == boxLeft + 1200)
        return;
    // The text is set before the width is read, as in showHint.
    llabel->setText(QStringLiteral(" Seleziona un diverso schedario "));
    llabel->adjustSize();
    const int top = heightTwips(barra1) - 500;
    // Image2 lies inside the archive box, while the hint box lies in the client area; adding
    // boxLeft brings the selector's place into the hint box's coordinates.
    const int left = leftTwips(Image2) + 500 - widthTwips(Label) + boxLeft;
    placeTwips(Label, left, top, widthTwips(llabel) + 180, heightTwips(Label));
    Label->show();
    Label->raise();
}

// Receives the events of the toolbar keys, the bar, the selector and the calendar's window. It
// only adds hints and the press effect and swallows nothing: each event goes on to the base class
// at the end.
bool kartix::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn: {
        // A key reached by Tab shows its hint as the pointer over it does; the focus the window puts there
        // itself (at the start, when it becomes active again) shows none.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // The start-up and focusFirstControl give the focus for other reasons and stop here; moves
        // by Tab, Shift+Tab or a shortcut go on to the hint.
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason)
            break;
        for (int e = 0; e < shell::ToolbarElements; ++e)
            if (watched == bottoni1[e])
                bottoni1_MouseMove(e);
        break;
    }
    case QEvent::FocusOut:
        for (int e = 0; e < shell::ToolbarElements; ++e)
            if (watched == bottoni1[e])
                Label->hide();
        break;
    case QEvent::MouseMove:
        if (watched == Image2)
            Image2_MouseMove();
        else if (watched == barra1)
            barra1_MouseMove();
        else
            for (int e = 0; e < shell::ToolbarElements; ++e)
                if (watched == bottoni1[e])
                    bottoni1_MouseMove(e);
        break;
    // The place is set from ToolbarTop each time and not moved by a difference, so two presses
    // without a release between them cannot push the key further down.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // The press effect of the toolbar keys, whichever mouse button it is.
        for (int e = 0; e < shell::ToolbarElements; ++e)
            if (watched == bottoni1[e])
                moveTwips(bottoni1[e], leftTwips(bottoni1[e]),
                          shell::ToolbarTop + (event->type() == QEvent::MouseButtonPress ? 10 : 0));
        break;
    case QEvent::Hide:
        if (datax->calendarWidget() && watched == datax->calendarWidget()->window())
            QTimer::singleShot(0, this, &kartix::datax_CloseUp);  // once the focus is back in the picker
        break;
    default:
        break;
    }
    return Form::eventFilter(watched, event);
}

// Builds the menus first and then their items, using the names in the tables to find the parents.
// The hash serves this method alone; the menus belong to the menu bar or to their parent menu.
void kartix::buildMenus()
{
    QHash<QString, QMenu*> byName;
    for (const shell::Menu& m : shell::menus()) {
        // A parent has to come before its submenus in the table: a name not yet in the hash gives
        // null, and the submenu would land in the menu bar.
        QMenu* parent = m.parent.isEmpty() ? nullptr : byName.value(m.parent);
        QMenu* menu = parent ? parent->addMenu(m.caption) : m_menu->addMenu(m.caption);
        menu->setObjectName(m.name);
        menu->menuAction()->setObjectName(m.name);
        byName.insert(m.name, menu);
    }
    for (const shell::MenuItem& item : shell::menuItems()) {
        QAction* a = new QAction(item.caption, this);
        a->setObjectName(item.name);
        // The lambda holds a reference to the table's entry, not a copy, so the table must live as
        // long as the window.
        connect(a, &QAction::triggered, this, [this, &item] { menuClick(item); });
        // The menu named by an item must exist in the table of menus, because the result of the
        // lookup is used without a test.
        byName.value(item.menu)->addAction(a);
    }
    // The submenu "Aggiorna schedario" follows "Crea nuovo schedario".
    QMenu* schedario = byName.value(QStringLiteral("t_cas"));
    QAction* submenu = byName.value(QStringLiteral("t_mova"))->menuAction();
    schedario->removeAction(submenu);
    // Submenus were added before any items, so this one stood first. With it taken out, the list
    // holds the others, and it goes in before the second: A, B, C becomes A, submenu, B, C. With
    // fewer than two entries the null places it at the end.
    const QList<QAction*> actions = schedario->actions();
    schedario->insertAction(actions.size() > 1 ? actions.at(1) : nullptr, submenu);

    QAction* t_fin = m_menu->addAction(QStringLiteral("Fine lavoro"));
    t_fin->setObjectName(QStringLiteral("t_fin"));
    connect(t_fin, &QAction::triggered, this, &kartix::t_fin_Click);
}

// Asks the registry first and then searches the top-level windows, passing over a main window that
// is being unloaded. Callers must expect null when there is none.
kartix* kartix::instance()
{
    if (auto* w = WindowRegistry::find<kartix>(QStringLiteral("kartix")))
        return w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<kartix*>(w); main && !main->unloading())
            return main;
    return nullptr;
}

// Skips the leading blank of the caption and reads the two digits: " 07 " followed by a name gives
// 7. An empty text, as during the login, gives 0.
int kartix::userNumber() const { return platform::IntVal(QStringView(nuser->text()).mid(1, 2)); }

// Two steps: the gate may refuse with a return, then the action runs. In the second switch a
// return means the item was handled, while a break means its window is not registered and leads to
// the notice at the end.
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
        // User 0, who works without a users table, and user 1, the administrator, may pass; from 2
        // upwards the table is closed.
        if (userNumber() > 1) {
            msgBox(QStringLiteral("Solo l'amministratore del sistema può impostare la tabella degli utenti"),
                   Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
            return;
        }
        break;
    case shell::Gate::PasswordChange: {
        // Users from 2 upwards pass. Number 0 has no row in the users table whose password could
        // change, and number 1 is sent to the table itself.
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
    case shell::Action::CreateArchive:
        if (!WindowRegistry::isRegistered(item.window))
            break;
        t_cre_Click();
        return;
    case shell::Action::ShowWindow:
        if (!WindowRegistry::isRegistered(item.window))
            break;
        // An item without a call mode of its own leaves the shared value as it was. The value is
        // set before the window opens, so the window can read it while loading.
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
        x_zef_Click(item.index);
        return;
    }
    store::NotAvailableYet(item.caption);
}

// Refuses archive 1 and the case of no archive, asks for confirmation, deletes, and then opens the
// archive list again because the current archive is gone.
void kartix::t_eli_Click()
{
    store::CurrentArchive& current = store::CurrentArchive::instance();
    // The number is kept before the question, so the deletion works on the archive that was
    // current when the command was given.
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
        // A ready message from the store takes precedence; without one the text is made from the
        // path that failed. Either way the archive list is not opened again.
        if (!outcome.message.isEmpty()) {
            msgBox(outcome.message, Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
            return;
        }
        msgBox(QStringLiteral("Impossibile eliminare lo schedario %1: errore di scrittura del file\n%2\n\n"
                              "Lo schedario non è stato eliminato.")
                   .arg(current.number(), QDir::toNativeSeparators(outcome.failedPath)),
               Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
        return;
    }
    OpenArchiveList();
}

// Checks the archive list after a confirmation and reports one of three results: the store's own
// message, the file that stopped the check, or the end of the work. The order matters, as a
// message wins over a path.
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
    if (!outcome.message.isEmpty()) {
        msgBox(outcome.message, Buttons::Ok, Icon::Critical, QStringLiteral("Verifica lista archivi"));
        return;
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

// The dialog starts from the current orientation and gives back a value only when it was
// confirmed, so an empty result changes nothing.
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

// Closing the window this way ends the whole program with code 0, without the question that
// t_fin_Click asks.
bool kartix::Form_QueryUnload()
{
    Program::end(0);
    return true;
}
