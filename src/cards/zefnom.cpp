#include "zefnom.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include "CardEditing.h"
#include "CardPhotos.h"
#include "CardPicker.h"
#include "PickState.h"
#include "SortIndex.h"
#include "platform/Busy.h"
#include "platform/Controls.h"
#include "platform/Cp1252.h"
#include "platform/Dialogs.h"
#include "platform/LockFiles.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Pictures.h"
#include "platform/Program.h"
#include "platform/RecordChannels.h"
#include "platform/Strings.h"
#include "printforms/PictureBox.h"
#include "platform/WindowRegistry.h"
#include "store/ArchiveDoor.h"
#include "store/ArchiveStore.h"
#include "store/CategoryList.h"
#include "store/CurrentArchive.h"
#include "store/FormParts.h"
#include "store/Globals.h"
#include "store/PrintSettings.h"

using namespace platform;

namespace {

// The card window's scroll bar; the repeat of an arrow or of the trough held down can be paused while work
// that runs the event loop takes the bar's input away, and resumed after it.
class CardScrollBar : public QScrollBar {
public:
    static constexpr int RepeatDelay = 500;  // the bar's own delay before a held arrow repeats
    explicit CardScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {}
    SliderAction pauseRepeat()
    {
        const SliderAction action = repeatAction();
        setRepeatAction(SliderNoAction);
        return action;
    }
    void resumeRepeat(SliderAction action, int delay)
    {
        if (action != SliderNoAction)
            setRepeatAction(action, delay);
    }
};

// The card frame "Scheda" and its field rows, in twips inside the frame.
constexpr int FrameLeft = 120;
constexpr int FrameTop = 60;
constexpr int FrameWidth = 9840;
constexpr int FrameHeight = 6720;
constexpr int FirstRowTop = 255;    // field 1
constexpr int LastRowTop = 6060;    // the defined rows fill upwards from here
constexpr int RowPitch = 300;
constexpr int BoxRight = 9585;
constexpr int BoxHeight = 285;
constexpr int LabelLeft = 120;
constexpr int LabelDrop = 60;
constexpr int StoredWidth = 60;     // characters of a card field in its record

// The right-hand column: the photo frame and its keys, then category, e-mail, notes.
constexpr int SideLeft = 10080;
constexpr int SideWidth = 4575;
constexpr int PhotoFrameHeight = 2775;
constexpr int PhotoPagingTop = 2865;    // "<", the counter, ">"
constexpr int PhotoChoiceTop = 3195;    // "Seleziona immagine", "Elimina immagine"
constexpr int PhotoKeysHeight = 330;

constexpr int ScrollTop = 6900;
constexpr int BannerTop = 7260;
constexpr int StripTop = 7860;  // the search strip, and the panels that take its place
constexpr int StripHeight = 900;
constexpr int CommandTop = 8880;
constexpr int WindowWidth = 14895;
constexpr int WindowHeight = 9540;

constexpr int NotesLength = 1000;
constexpr int EmailLength = 60;
constexpr int SearchLength = 40;

const QChar Marker = QChar(cards::DeletedMarker);

// A stored text as a box shows it: NUL bytes (a record read past the end of its file) as blanks, without
// the blanks around it.
template <int N>
QString shown(platform::FixedText<N> text)
{
    text.nulToBlank();
    return text.trimmed();
}

// Sets the text of a bound box; a stored value longer than the box takes when typing is shown whole, so
// that a later confirmation does not cut it.
void setBoxText(TextBox* box, int limit, const QString& text)
{
    box->setMaxLength(std::max<int>(limit, int(text.size())));
    box->setText(text);
}

void answerFailure(const QString& text)
{
    msgBox(text, Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
}

QString goneMessage(const QString& file) { return store::FileGoneMessage(file); }
QString lockedMessage(const QString& file) { return store::ArchiveLockedMessage(file); }

// The card's record lies past the end of the card file: another program cut the file short.
QString cutMessage(const QString& file)
{
    return QStringLiteral("Il file delle schede %1 è stato accorciato o svuotato da un altro programma: la scheda "
                          "richiesta non vi si trova più.\nSelezionare di nuovo lo schedario o ripristinarne una "
                          "copia di sicurezza.")
        .arg(file);
}

}  // namespace

zefnom::zefnom(QWidget* parent) : Form(QStringLiteral("zefnom"), parent)
{
    setWindowTitle(QStringLiteral("Gestione schede"));
    resizeTwips(WindowWidth, WindowHeight);

    m_header = store::ArchiveHeader::zero();
    m_card = store::CardRecord::blank();
    m_extra = store::CardExtraRecord::blank(store::CardExtraRecord::Written);
    m_entry.Key.blank();
    m_entry.RecordNumber = 0;
    m_definition = store::ArchiveDefinition::blank();
    m_definitionExt = store::ArchiveDefinitionExt::blank();

    m_frame = new QGroupBox(QStringLiteral("Scheda"), this);
    placeTwips(m_frame, FrameLeft, FrameTop, FrameWidth, FrameHeight);
    for (int k = 0; k < FieldCount; ++k) {
        Text2[k] = new TextBox(m_frame, StoredWidth);
        Text2[k]->setObjectName(arrayName(QStringLiteral("Text2"), k));
        Label[k] = new QLabel(m_frame);
        Label[k]->setObjectName(arrayName(QStringLiteral("Label"), k));
        Label[k]->setTextFormat(Qt::PlainText);
        Label[k]->setBuddy(Text2[k]);
        connect(Text2[k], &TextBox::enterPressed, this, [this, k] { Text2_KeyPress(k); });
        Text2[k]->installEventFilter(this);
    }

    Combo3 = new QComboBox(this);
    Combo3->setObjectName(QStringLiteral("Combo3"));
    addCaption(this, QStringLiteral("Categoria"), Combo3, SideLeft, 3600, SideWidth, 240);
    placeTwips(Combo3, SideLeft, 3840, SideWidth, 315);
    Combo3->installEventFilter(this);

    m_email = new TextBox(this, EmailLength);
    m_email->setObjectName(arrayName(QStringLiteral("Text2"), EmailIndex));
    addCaption(this, QStringLiteral("Indirizzo e-mail"), m_email, SideLeft, 4260, SideWidth, 240);
    placeTwips(m_email, SideLeft, 4500, SideWidth, BoxHeight);
    m_email->installEventFilter(this);

    docmail = new QCheckBox(QStringLiteral("Invia prospetti all'indirizzo e-mail "), this);
    docmail->setObjectName(QStringLiteral("docmail"));
    docmail->setAccessibleName(docmail->text().trimmed());
    placeTwips(docmail, SideLeft, 4860, SideWidth, 285);
    docmail->installEventFilter(this);

    m_notes = new NotesBox(this, NotesLength);
    m_notes->setObjectName(arrayName(QStringLiteral("Text2"), NotesIndex));
    addCaption(this, QStringLiteral("Note varie"), m_notes, SideLeft, 5220, SideWidth, 240);
    placeTwips(m_notes, SideLeft, 5460, SideWidth, FrameTop + FrameHeight - 5460);
    m_notes->installEventFilter(this);
    m_notes->viewport()->installEventFilter(this);

    // The photo frame: the picture fitted into its box, the counter and the four keys.
    m_photoFrame = new QFrame(this);
    m_photoFrame->setObjectName(QStringLiteral("fotoframe"));
    static_cast<QFrame*>(m_photoFrame)->setFrameShape(QFrame::StyledPanel);
    placeTwips(m_photoFrame, SideLeft, FrameTop, SideWidth, PhotoFrameHeight);
    m_picture = new QLabel(m_photoFrame);
    m_picture->setObjectName(QStringLiteral("foto"));
    m_picture->setAccessibleName(QStringLiteral("Immagine della scheda"));
    m_picture->hide();
    placeTwips(m_picture, cards::PhotoBoxLeft, cards::PhotoBoxTop, cards::PhotoBoxWidth, cards::PhotoBoxHeight);
    static const struct {
        const char* caption;
        const char* description;
        int left, top, width;
    } photoKeys[4] = {
        {"Seleziona immagine", "Sceglie il file dell'immagine mostrata", 0, PhotoChoiceTop, 2250},
        {"Elimina immagine", "Toglie l'immagine mostrata dalla scheda", 2325, PhotoChoiceTop, 2250},
        {"<", "Immagine precedente", 1500, PhotoPagingTop, 420},
        {">", "Immagine successiva", 2655, PhotoPagingTop, 420},
    };
    for (int i = 0; i < 4; ++i) {
        auto* key = new QPushButton(QString::fromUtf8(photoKeys[i].caption), this);
        key->setObjectName(arrayName(QStringLiteral("command3d4"), i));
        key->setAccessibleDescription(QString::fromUtf8(photoKeys[i].description));
        placeTwips(key, SideLeft + photoKeys[i].left, photoKeys[i].top, photoKeys[i].width, PhotoKeysHeight);
        connect(key, &QAbstractButton::clicked, this, [this, i] { command3d4_Click(i); });
        command3d4[i] = key;
    }
    command3d4[2]->setAccessibleName(QStringLiteral("Immagine precedente"));
    command3d4[3]->setAccessibleName(QStringLiteral("Immagine successiva"));
    nfot = new DataLabel(QStringLiteral("0/0"), this);
    nfot->setObjectName(QStringLiteral("nfot"));
    nfot->setAlignment(Qt::AlignCenter);
    nfot->setAccessibleDescription(QStringLiteral("Immagine mostrata"));
    placeTwips(nfot, SideLeft + 1980, PhotoPagingTop + 45, 615, 255);
    command3d4[0]->hide();
    command3d4[1]->hide();

    HScroll1 = new CardScrollBar(this);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    HScroll1->setAccessibleName(QStringLiteral("Scorrimento schede"));
    HScroll1->setRange(1, 1);
    HScroll1->setSingleStep(1);
    HScroll1->setPageStep(10);
    HScroll1->setTracking(false);  // a dragged thumb moves to another card when it is let go
    placeTwips(HScroll1, FrameLeft, ScrollTop, SideLeft + SideWidth - FrameLeft, 255);
    // The filter follows the mouse button held on the bar.
    HScroll1->installEventFilter(this);
    connect(HScroll1, &QScrollBar::valueChanged, this, &zefnom::scrollValueChanged);

    Label2 = new QLabel(QStringLiteral("Attenzione:questa scheda è stata eliminata!"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setAutoFillBackground(true);
    QPalette banner = Label2->palette();
    banner.setColor(QPalette::Window, Qt::red);
    banner.setColor(QPalette::WindowText, Qt::white);
    Label2->setPalette(banner);
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    placeTwips(Label2, FrameLeft, BannerTop, FrameWidth, 420);
    Label2->hide();

    // The search strip.
    nome = new TextBox(this, SearchLength);
    nome->setObjectName(QStringLiteral("nome"));
    Lab1 = addCaption(this, QStringLiteral("Scheda da cercare:"), nome, FrameLeft, StripTop + 60, 1680, 240);
    Lab1->setObjectName(QStringLiteral("Lab1"));
    placeTwips(nome, 1860, StripTop, 4560, 315);
    connect(nome, &TextBox::enterPressed, this, [this] { NameSearch(); });
    b_cerca = new PictureButton(QStringLiteral("Cerca"), this);
    b_cerca->setObjectName(QStringLiteral("b_cerca"));
    placeTwips(b_cerca, 6540, StripTop - 30, 1200, 375);
    connect(b_cerca, &QAbstractButton::clicked, this, [this] { NameSearch(); });
    b_lista = new PictureButton(QStringLiteral("Lista"), this);
    b_lista->setObjectName(QStringLiteral("b_lista"));
    placeTwips(b_lista, 7860, StripTop - 30, 1200, 375);
    connect(b_lista, &QAbstractButton::clicked, this, &zefnom::b_lista_Click);
    Label3 = new QLabel(QStringLiteral("Per cercare una scheda utilizzare il cursore a lato oppure inserire nel campo "
                                       "sottostante la descrizione (o parte di essa) della scheda e clic sul bottone "
                                       "'cerca'"),
                        this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setTextFormat(Qt::PlainText);
    Label3->setWordWrap(true);
    placeTwips(Label3, 9180, StripTop - 60, SideLeft + SideWidth - 9180, StripHeight - 60);

    // The panels that take the strip's place: "Conferma" and "Annulla", and the progress of a sort.
    siono = new QWidget(this);
    siono->setObjectName(QStringLiteral("siono"));
    siono->setAutoFillBackground(true);
    placeTwips(siono, 0, StripTop, WindowWidth, StripHeight);
    srt = new QWidget(this);
    srt->setObjectName(QStringLiteral("srt"));
    srt->setAutoFillBackground(true);
    placeTwips(srt, 0, StripTop, WindowWidth, StripHeight);
    Label4 = new QLabel(QStringLiteral("Riordino archivio in corso..."), srt);
    Label4->setObjectName(QStringLiteral("Label4"));
    placeTwips(Label4, FrameLeft, 60, 6000, 240);
    srtval = new QProgressBar(srt);
    srtval->setObjectName(QStringLiteral("srtval"));
    srtval->setAccessibleName(QStringLiteral("Riordino archivio in corso..."));
    placeTwips(srtval, FrameLeft, 360, FrameWidth, 300);
    siono->hide();
    srt->hide();

    // The commands: captions over the pictures bottone(0) to bottone(9).
    struct Command {
        const char* name;
        const char* caption;
        void (zefnom::*click)();
    };
    static const Command commands[] = {
        {"b_ins", "Inserimento", &zefnom::b_ins_Click},
        {"b_mod", "Modifica", &zefnom::b_mod_Click},
        {"b_dup", "Duplica", &zefnom::b_dup_Click},
        {"b_eli", "Elimina", &zefnom::b_eli_Click},
        {"b_srt", "Riordina", &zefnom::b_srt_Click},
        {"Label5", "Stampa", &zefnom::Label5_Click},
        {"b_altro", "Annotazioni", &zefnom::b_altro_Click},
        {"b_fine", "Fine lavoro", &zefnom::b_fine_Click},
        {"b_conferma", "Conferma", &zefnom::b_conferma_Click},
        {"b_annulla", "Annulla", &zefnom::b_annulla_Click},
    };
    for (int i = 0; i < 10; ++i) {
        const Command& c = commands[i];
        const QString caption = QString::fromUtf8(c.caption);
        const bool panel = i >= 8;
        PictureButton* b = panel ? addPictureButton(siono, QStringLiteral("bottone"), QString(), i, caption,
                                                    2400 + 1860 * (i - 8), 240, 1740, 420)
                                 : addPictureButton(this, QStringLiteral("bottone"), QString(), i, caption,
                                                    FrameLeft + 1860 * i, CommandTop, 1740, 420);
        b->setObjectName(QString::fromLatin1(c.name));
        if (c.click)
            connect(b, &QAbstractButton::clicked, this, c.click);
        else
            connect(b, &QAbstractButton::clicked, this, [caption] { store::NotAvailableYet(caption); });
        if (i == 3)
            b_eli = b;
    }
}

void zefnom::Form_Load()
{
    m_number = store::CurrentArchive::instance().number();
    // Another archive becoming current closes the window as "Annulla" does, writing nothing.
    store::bindToCurrentArchive(this, [this] {
        CardWindowMode = Browse;
        unload();
    });
    // A card being typed keeps the archive in use until it is confirmed or cancelled.
    store::holdArchiveWhile(this, [this] {
        if (CardWindowMode == Insert)
            return QStringLiteral("La nuova scheda non è stata confermata");
        if (CardWindowMode == Modify)
            return QStringLiteral("La modifica della scheda non è stata confermata");
        return QString();
    });

    LoadFieldDefinitions();
    CurrentPhoto = 1;
    command3d4[0]->hide();
    command3d4[1]->hide();
    layoutFieldRows();
    centreOnScreen();
    CardWindowMode = Loading;
    moveTwips(siono, 0, StripTop);
    moveTwips(srt, 0, StripTop);
    siono->hide();
    srt->hide();

    show();
    nome->setFocus();
    QPointer<zefnom> self(this);
    Program::doEvents();
    if (!self)
        return;

    PRINT::caricaparametri();
    LoadCategories();
    LoadCardLayout();
    readHeader();
    if (m_header.CardCount < 1) {
        CurrentPosition = 0;
        setScroll(1, 1);
    } else {
        CurrentPosition = 1;
        setScroll(m_header.CardCount, 1);
    }
    ShowCurrentCard();
    CardWindowMode = Browse;
    showMode();
    nome->setFocus();
}

void zefnom::LoadFieldDefinitions()
{
    store::ReadArchiveDefinition(store::ArchiveNumberValue(m_number), m_definition, m_definitionExt);

    // A length outside 0 to 60 (a damaged record) counts as the whole width of the stored field.
    auto length = [](int stored) { return stored >= 0 && stored <= StoredWidth ? stored : StoredWidth; };
    for (int k = 0; k < 15; ++k) {
        FieldTable[k].label = shown(m_definition.Field[k].Label);
        FieldTable[k].length = length(m_definition.Field[k].Length);
    }
    const bool extValid = m_definitionExt.Marker == store::ArchiveDefinitionExt::Initialised;
    for (int k = 15; k < FieldCount; ++k) {
        FieldTable[k].label = extValid ? shown(m_definitionExt.Field[k - 15].Label) : QString();
        FieldTable[k].length = extValid ? length(m_definitionExt.Field[k - 15].Length) : 0;
    }
}

void zefnom::layoutFieldRows()
{
    int n = 0;
    for (const FieldEntry& f : FieldTable)
        n += f.label.isEmpty() ? 0 : 1;
    for (int k = 0; k < FieldCount; ++k) {
        Text2[k]->hide();
        Label[k]->hide();
    }
    int i = 0;
    for (int k = 0; k < FieldCount; ++k) {
        const FieldEntry& f = FieldTable[k];
        if (k > 0 && f.label.isEmpty())
            continue;
        ++i;
        const int top = k == 0 ? FirstRowTop : LastRowTop - RowPitch * (n - i);
        const int width = f.length * 120 + 105;
        const int left = BoxRight - width;
        placeTwips(Text2[k], left, top, width, BoxHeight);
        placeTwips(Label[k], LabelLeft, top + LabelDrop, std::max(0, left - LabelLeft - 60), 240);
        // Length 0 leaves the box open up to the width the record keeps.
        m_boxLimit[k] = f.length > 0 ? f.length : StoredWidth;
        Text2[k]->setMaxLength(m_boxLimit[k]);
        Label[k]->setText(QLatin1Char(' ') + f.label);
        Text2[k]->setAccessibleName(f.label.isEmpty() ? QStringLiteral("Campo %1").arg(k + 1) : f.label);
        Text2[k]->show();
        Label[k]->show();
    }
}

void zefnom::LoadCategories()
{
    // The user's heading was read by the settings loader just before.
    Combo3->clear();
    Combo3->addItems(store::LoadCategoryList(m_number));
}

void zefnom::readHeader()
{
    // Another copy of the program may have changed the files since the window last read them.
    RecordChannels::dropBuffers();
    bool ok = false;
    const auto h = getRecord<store::ArchiveHeader>(store::HeaderChannel, 1, &ok);
    if (ok)
        m_header = h;
}

void zefnom::setScroll(int maximum, int value)
{
    const QSignalBlocker quiet(HScroll1);
    HScroll1->setRange(1, std::max(1, maximum));
    HScroll1->setValue(value);
}

void zefnom::clearForm()
{
    for (int k = 0; k < FieldCount; ++k) {
        Text2[k]->clear();
        Text2[k]->setMaxLength(m_boxLimit[k]);
    }
    m_notes->clear();
    m_email->clear();
    docmail->setChecked(false);
}

void zefnom::setDeletedState(bool deleted)
{
    Label2->setVisible(deleted);
    const QString caption = deleted ? QStringLiteral("Recupera") : QStringLiteral("Elimina");
    b_eli->setText(caption);
    b_eli->setAccessibleName(caption);
}

void zefnom::ShowCurrentCard()
{
    if (CurrentPosition <= 0) {
        clearForm();
        Combo3->setCurrentIndex(0);
        Label2->hide();
        return;
    }
    // The card as the files hold it now, whatever another copy of the program wrote since.
    RecordChannels::dropBuffers();
    bool ok = false;
    const auto entry = getRecord<store::SortIndexRecord>(store::SortIndexChannel, CurrentPosition, &ok);
    if (ok)
        m_entry = entry;
    CurrentRecord = m_entry.RecordNumber;
    CurrentPhoto = 1;
    if (CurrentRecord < 1) {
        // A damaged entry names no card: nothing is shown, and nothing can be changed through it.
        CurrentRecord = 0;
        clearForm();
        Combo3->setCurrentIndex(-1);
        Label2->hide();
        return;
    }
    if (RecordChannels::isOpen(store::CardChannel) && CurrentRecord > RecordChannels::recordCount(store::CardChannel)) {
        // Past the end of a card file cut short: no card to show, and none to change through this one.
        CurrentRecord = 0;
        clearForm();
        Combo3->setCurrentIndex(-1);
        Label2->hide();
        if (!m_cutSaid)
            answerFailure(cutMessage(QDir::toNativeSeparators(RecordChannels::path(store::CardChannel))));
        m_cutSaid = false;
        return;
    }
    m_cutSaid = false;
    const auto card = getRecord<store::CardRecord>(store::CardChannel, CurrentRecord, &ok);
    if (ok)
        m_card = card;
    m_shown.card = ok ? card : store::CardRecord{};
    const auto extra = getRecord<store::CardExtraRecord>(store::CardExtraChannel, CurrentRecord, &ok);
    if (ok)
        m_extra = extra;
    m_shown.extra = ok ? extra : store::CardExtraRecord{};
    CardToForm();
    const bool deleted = m_card.isDeleted();
    if (deleted && Text2[0]->text().startsWith(Marker))
        Text2[0]->setText(Text2[0]->text().mid(1));
    setDeletedState(deleted);
    visfoto();
}

void zefnom::CardToForm()
{
    if (m_extra.Marker != store::CardExtraRecord::Written) {
        for (auto& f : m_extra.Field)
            f.blank();
        m_extra.Email.blank();
        m_extra.Notes.blank();
        for (auto& p : m_extra.Photo)
            p.blank();
    }
    for (int k = 0; k < 15; ++k)
        setBoxText(Text2[k], m_boxLimit[k], shown(m_card.Field[k]));
    for (int k = 15; k < FieldCount; ++k)
        setBoxText(Text2[k], m_boxLimit[k], shown(m_extra.Field[k - 15]));
    m_notes->setStoredText(shown(m_extra.Notes));
    setBoxText(m_email, EmailLength, shown(m_extra.Email));
    docmail->setChecked(m_extra.SendByMail.b[0] == '1');
    // A category outside the list shows none; the card keeps it unless the user picks one.
    const int category = m_card.Category;
    Combo3->setCurrentIndex(category >= 0 && category < Combo3->count() ? category : -1);
}

void zefnom::FormToCard()
{
    for (int k = 0; k < 15; ++k)
        m_card.Field[k].set(Text2[k]->text());
    for (int k = 15; k < FieldCount; ++k)
        m_extra.Field[k - 15].set(Text2[k]->text());
    m_extra.Notes.set(m_notes->storedText());
    m_extra.Email.set(m_email->text());
    m_extra.SendByMail.b[0] = docmail->isChecked() ? '1' : '0';
    m_extra.Marker = store::CardExtraRecord::Written;
    if (Combo3->currentIndex() >= 0)
        m_card.Category = std::int16_t(Combo3->currentIndex());
}

void zefnom::showMode()
{
    const bool editing = CardWindowMode == Insert || CardWindowMode == Modify;
    for (QWidget* w : {static_cast<QWidget*>(Lab1), static_cast<QWidget*>(nome), static_cast<QWidget*>(b_cerca),
                       static_cast<QWidget*>(b_lista), static_cast<QWidget*>(Label3),
                       static_cast<QWidget*>(HScroll1)})
        w->setVisible(!editing);
    siono->setVisible(editing);
    command3d4[0]->setVisible(editing);
    command3d4[1]->setVisible(editing);
    if (editing)
        Label2->hide();
}

bool zefnom::event(QEvent* e)
{
    const bool done = Form::event(e);
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    return done;
}

void zefnom::Form_Activate()
{
    const int state = cards::PickState;
    const int record = cards::PickRecord;
    cards::PickState = 0;
    cards::PickRecord = 0;
    // A card chosen in the picker is looked for only while browsing: it never replaces a card being edited.
    // The chosen card itself is shown; only when it has changed since it was listed is its name looked for.
    if (state == cards::PickChosen && CardWindowMode == Browse && !showPickedRecord(record))
        NameSearch();
}

bool zefnom::showPickedRecord(int record)
{
    if (record < 1 || record > store::MaxCards)
        return false;
    readHeader();
    if (m_header.NeedsSort != 0 && m_header.CardCount >= 2)
        SortIndexIfDirty();
    const int n = std::clamp<int>(m_header.CardCount, 0, store::MaxCards);
    const int position = cards::PositionOfRecord(record, n);
    if (position < 1)
        return false;
    bool ok = false;
    const auto card = getRecord<store::CardRecord>(store::CardChannel, record, &ok);
    // The picker hands back the name without the blanks around it: the card's name is compared so too.
    const QString typed = cp1252::upper(trimBlanks(nome->text()));
    cards::Key key = cards::IndexKey(card.Field[0]);
    key.nulToBlank();
    if (!ok || card.isDeleted() || !trimBlanks(key.text()).startsWith(typed))
        return false;
    CurrentPosition = position;
    setScroll(n, position);
    ShowCurrentCard();
    nome->clear();
    nome->setFocus();
    return true;
}

bool zefnom::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == HScroll1) {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // The buttons the bar acts on: an arrow or the trough, repeating while held, or the thumb.
            const auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() == Qt::LeftButton || me->button() == Qt::MiddleButton) {
                m_barHeld = true;
                m_barButton = me->button();
                m_barPressAt = me->position().toPoint();
                m_barPressTime.start();
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(e)->buttons() == Qt::NoButton)
                m_barHeld = false;
            break;
        default:
            break;
        }
        return Form::eventFilter(watched, e);
    }
    // While browsing, the card's values cannot be changed: a field, the category or the e-mail flag that
    // gets the focus gives it back to the search box, and a click, wheel turn or menu on them does nothing.
    if (CardWindowMode == Browse) {
        switch (e->type()) {
        case QEvent::FocusIn:
            nome->setFocus();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            nome->setFocus();
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::KeyPress:
            return true;
        default:
            break;
        }
    }
    return Form::eventFilter(watched, e);
}

void zefnom::scrollValueChanged()
{
    // A change made by the press or by a repeat step of the held bar is acted on once that step is through
    // (never inside the press); every change that comes before it is acted on merges into the latest value.
    if (m_barHeld || m_scrollPending || m_scrollActing) {
        if (!m_scrollPending) {
            m_scrollPending = true;
            if (!m_scrollActing)
                QTimer::singleShot(0, this, &zefnom::actOnScroll);
        }
        return;
    }
    actOnScroll();
}

void zefnom::actOnScroll()
{
    if (m_scrollActing)
        return;
    m_scrollPending = false;
    m_scrollActing = true;
    QPointer<zefnom> self(this);
    HScroll1_Change();
    if (!self)
        return;
    m_scrollActing = false;
    if (barReleaseLost())
        giveBarItsRelease();
    if (m_scrollPending)  // the bar moved while the card was being shown
        QTimer::singleShot(0, this, &zefnom::actOnScroll);
}

bool zefnom::barReleaseLost() const { return m_barHeld && !(QGuiApplication::mouseButtons() & m_barButton); }

void zefnom::giveBarItsRelease()
{
    // Through the window, as the window system delivers it, so that the bar is no longer the widget the mouse
    // was pressed on; straight to the bar when the window has no other way to it.
    const QPoint local = HScroll1->mapTo(this, m_barPressAt);
    const QPointF global = HScroll1->mapToGlobal(QPointF(m_barPressAt));
    if (QWindow* window = windowHandle()) {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(local), QPointF(local), global, m_barButton,
                            Qt::NoButton, QGuiApplication::keyboardModifiers());
        QCoreApplication::sendEvent(window, &release);
    }
    if (m_barHeld) {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(m_barPressAt), QPointF(local), global, m_barButton,
                            Qt::NoButton, QGuiApplication::keyboardModifiers());
        QCoreApplication::sendEvent(HScroll1, &release);
    }
    m_barHeld = false;
}

void zefnom::HScroll1_Change()
{
    readHeader();
    if (CardWindowMode != Browse || m_header.CardCount <= 1)
        return;
    if (m_header.NeedsSort != 0) {
        // The sort runs the event loop and takes no input: a bar held meanwhile stops repeating, so that one
        // press is one card, and goes on once the sort is through if the button is still down.
        auto* bar = static_cast<CardScrollBar*>(HScroll1);
        const auto repeat = m_barHeld ? bar->pauseRepeat() : QAbstractSlider::SliderNoAction;
        QPointer<zefnom> self(this);
        runSort(false, false);  // the card at the scroll bar's value is shown next
        if (!self)
            return;
        if (m_barHeld && !barReleaseLost())
            bar->resumeRepeat(repeat, std::max<int>(50, CardScrollBar::RepeatDelay - int(m_barPressTime.elapsed())));
    }
    CurrentPosition = HScroll1->value();
    ShowCurrentCard();
    // The cards another copy of the program added since are reached too.
    if (HScroll1->maximum() != m_header.CardCount)
        setScroll(std::clamp<int>(m_header.CardCount, 1, store::MaxCards), CurrentPosition);
}

void zefnom::Text2_KeyPress(int index)
{
    for (int k = index + 1; k < FieldCount; ++k)
        if (!Text2[k]->isHidden()) {
            Text2[k]->setFocus();
            return;
        }
    m_notes->setFocus();
}

void zefnom::runSort(bool rebuild, bool showFirst)
{
    cards::IndexOutcome outcome;
    {
        Busy busy;
        // The panel and its bar come up once the work has taken long enough for a user to see them, and the
        // bar moves only when the screen is repainted (it repaints itself at every change of its value); a
        // sort that ends sooner shows only its result.
        const cards::Progress progress = [&](int value, int maximum) {
            if (!busy.progressDue())
                return;
            srtval->setRange(0, maximum);
            srtval->setValue(value);
            if (srt->isHidden()) {
                srt->show();
                srt->raise();
            }
            busy.progress();
        };
        outcome = rebuild ? cards::RebuildIndex(progress) : cards::SortIndexIfDirty(progress);
        srt->hide();
    }
    readHeader();
    if (!outcome.ok && outcome.archiveGone)
        answerFailure(store::ArchiveGoneMessage(store::CurrentArchive::instance().openNumber()));
    else if (!outcome.ok && outcome.fileGone)
        answerFailure(goneMessage(QDir::toNativeSeparators(outcome.failedPath)));
    else if (!outcome.ok && outcome.locked)
        answerFailure(outcome.noLocks ? platform::noLocksMessage(outcome.failedPath)
                                      : lockedMessage(QDir::toNativeSeparators(outcome.failedPath)));
    else if (!outcome.ok)
        answerFailure(QStringLiteral("Impossibile riordinare l'indice dello schedario: errore di lettura o di "
                                     "scrittura del file %1.\nVerificare lo spazio libero e i permessi del file.")
                          .arg(QDir::toNativeSeparators(outcome.failedPath)));
    else
        CurrentPosition = 1;
    if (showFirst)
        ShowCurrentCard();
    if (rebuild && outcome.ok)
        msgBox(QStringLiteral("Riordino eseguito"), Buttons::Ok, Icon::Information,
               QStringLiteral("Riordino archivio"));
}

void zefnom::SortIndexIfDirty()
{
    if (m_header.NeedsSort == 0 || m_header.CardCount < 2)
        return;
    runSort(false);
}

void zefnom::RebuildIndex()
{
    if (m_header.CardCount <= 1)
        return;
    runSort(true);
}

void zefnom::NameSearch()
{
    if (CardWindowMode != Browse)
        return;
    const QString typed = nome->text();
    readHeader();
    if (m_header.NeedsSort != 0 && m_header.CardCount >= 2)
        SortIndexIfDirty();
    const int n = std::clamp<int>(m_header.CardCount, 0, store::MaxCards);
    const int hit = n > 0 ? cards::FindByName(typed, n) : 0;
    if (hit > 0) {
        CurrentPosition = hit;
        setScroll(n, hit);
    } else {
        msgBox(QStringLiteral("Scheda non trovata"), Buttons::Ok, Icon::Exclamation, QStringLiteral("Attenzione"));
    }
    ShowCurrentCard();
    nome->clear();
    nome->setFocus();
}

const QString cards::NoFieldsMessage =
    QStringLiteral("Nello schedario non è ancora stato definito alcun campo: la scheda non può essere inserita.\n"
                   "Definite prima i campi della scheda con la funzione Schedario > Aggiorna schedario > "
                   "Definizione campi scheda.");

bool zefnom::fieldsForNewCard()
{
    if (std::any_of(std::begin(FieldTable), std::end(FieldTable), [](const FieldEntry& f) { return !f.label.isEmpty(); }))
        return true;
    msgBox(cards::NoFieldsMessage, Buttons::Ok, Icon::Exclamation, QStringLiteral("Attenzione"));
    return false;
}

void zefnom::b_ins_Click()
{
    if (!fieldsForNewCard())
        return;
    m_resume = {};
    CurrentPhoto = 1;
    CardWindowMode = Insert;
    showMode();
    clearForm();
    for (auto& p : m_extra.Photo)
        p.blank();
    visfoto();
    Combo3->setCurrentIndex(0);
    Text2[0]->setFocus();
}

void zefnom::b_dup_Click()
{
    if (!fieldsForNewCard())
        return;
    if (msgBox(QStringLiteral("Sei proprio sicuro?"), Buttons::YesNo, Icon::Question,
               QStringLiteral("Duplicazione scheda")) != Answer::Yes)
        return;
    m_resume = {};
    CardWindowMode = Insert;
    showMode();
    Text2[0]->setFocus();
}

void zefnom::b_mod_Click()
{
    // Only a card shown while browsing: in insert mode the form holds another card's values.
    if (CurrentRecord <= 0 || m_card.isDeleted() || CardWindowMode != Browse)
        return;
    m_nameBefore = m_card.Field[0].trimmed();
    CardWindowMode = Modify;
    showMode();
    Text2[0]->setFocus();
}

void zefnom::reportEditFailure(const cards::EditOutcome& out)
{
    const QString file = QDir::toNativeSeparators(out.failedPath);
    if (out.archiveGone) {
        answerFailure(store::ArchiveGoneMessage(store::CurrentArchive::instance().openNumber()));
    } else if (out.fileGone) {
        answerFailure(goneMessage(file));
    } else if (out.locked) {
        answerFailure(out.noLocks ? platform::noLocksMessage(out.failedPath) : lockedMessage(file));
    } else if (out.notInIndex) {
        answerFailure(QStringLiteral("La scheda non si trova più nell'indice dello schedario (file %1).\nL'operazione "
                                     "non è stata eseguita: usare \"Riordina\" per ricostruire l'indice.")
                          .arg(file));
    } else if (out.readFailed) {
        answerFailure(QStringLiteral("Impossibile leggere il file %1.\nL'operazione non è stata eseguita: verificare "
                                     "i permessi del file.")
                          .arg(QDir::toNativeSeparators(out.failedPath)));
    } else if (out.changedPaths.isEmpty()) {
        reportRecordWriteFailure(out.failedPath);
    } else {
        // The writes before the failure stay: say which files they changed and how the index is put right.
        QStringList changed;
        for (const QString& path : out.changedPaths)
            changed << QDir::toNativeSeparators(path);
        const QString which = changed.size() == 1
                                  ? QStringLiteral("è stato modificato il file %1").arg(changed.first())
                                  : QStringLiteral("sono stati modificati i file %1 e %2")
                                        .arg(changed.mid(0, changed.size() - 1).join(QStringLiteral(", ")),
                                             changed.last());
        const QString remedy = out.writesKey
                                   ? QStringLiteral("Verificare lo spazio libero e i permessi del file, poi usare "
                                                    "\"Riordina\" per riparare l'indice dell'archivio.")
                                   : QStringLiteral("Verificare lo spazio libero e i permessi del file, poi "
                                                    "confermare di nuovo la scheda.");
        answerFailure(QStringLiteral("Impossibile scrivere nel file %1.\nL'operazione è stata eseguita solo in "
                                     "parte: %2.\n%3")
                          .arg(QDir::toNativeSeparators(out.failedPath), which, remedy));
    }
}

void zefnom::cardChangedUnderneath(const cards::EditOutcome& out)
{
    if (out.position > 0)
        CurrentPosition = out.position;  // where the card's entry stands now
    const bool typed = CardWindowMode == Modify;
    RecordChannels::dropBuffers();
    if (RecordChannels::isOpen(store::CardChannel) && out.record > RecordChannels::recordCount(store::CardChannel)) {
        // The card file was cut short: nothing is written into it; the typed values stay on screen.
        answerFailure(cutMessage(QDir::toNativeSeparators(RecordChannels::path(store::CardChannel))));
        if (!typed) {
            m_cutSaid = true;  // said once
            ShowCurrentCard();
        }
        return;
    }
    bool ok = false;
    const auto card = getRecord<store::CardRecord>(store::CardChannel, out.record, &ok);
    const auto extra = getRecord<store::CardExtraRecord>(store::CardExtraChannel, out.record, &ok);
    QString name = shown(card.Field[0]).trimmed();
    if (name.startsWith(Marker))
        name = name.mid(1).trimmed();
    QString text = QStringLiteral("La scheda è stata modificata da un'altra postazione dopo che questa finestra l'ha "
                                  "mostrata: ");
    text += typed ? QStringLiteral("le modifiche non sono state memorizzate.")
                  : QStringLiteral("l'operazione non è stata eseguita.");
    text += card.isDeleted() ? QStringLiteral("\nOra la scheda risulta eliminata (%1).").arg(name)
                              : QStringLiteral("\nOra la scheda contiene: %1.").arg(name);
    if (!typed) {
        msgBox(text + QStringLiteral("\nLa finestra mostra la scheda com'è adesso."), Buttons::Ok, Icon::Exclamation,
               QStringLiteral("Attenzione"));
        ShowCurrentCard();
        return;
    }
    text += QStringLiteral("\n\nMantenere i valori digitati?\nSì: i valori restano nei campi e una nuova \"Conferma\" "
                           "li memorizza al posto della scheda com'è ora.\nNo: la finestra mostra la scheda com'è ora.");
    if (msgBox(text, Buttons::YesNo, Icon::Exclamation, QStringLiteral("Attenzione")) == Answer::Yes) {
        // The card as it stands now becomes the one the typed values knowingly replace.
        m_shown = {card, extra};
        m_nameBefore = card.Field[0].trimmed();
        Text2[0]->setFocus();
        return;
    }
    CardWindowMode = Browse;
    showMode();
    ShowCurrentCard();
    nome->setFocus();
}

void zefnom::b_conferma_Click()
{
    if (CardWindowMode != Insert && CardWindowMode != Modify)
        return;
    cards::InsertOutcome out;
    {
        WaitCursor hourglass;
        FormToCard();
        if (CardWindowMode == Insert) {
            out = cards::InsertCard(m_card, m_extra, m_resume);
        } else {
            const bool nameChanged = m_card.Field[0].trimmed() != m_nameBefore;
            static_cast<cards::EditOutcome&>(out) =
                cards::ModifyCard(CurrentRecord, CurrentPosition, m_card, m_extra, nameChanged, &m_shown);
        }
    }
    if (out.headerRead)
        m_header = out.header;
    if (out.full) {
        // Nothing was stored: back to the card shown before, so that no later command works on the values typed.
        msgBox(QStringLiteral("Lo schedario contiene già %1 schede e nessuna scheda eliminata da riutilizzare: "
                              "la nuova scheda non può essere memorizzata.")
                   .arg(store::MaxCards),
               Buttons::Ok, Icon::Exclamation, QStringLiteral("Attenzione"));
        CardWindowMode = Browse;
        showMode();
        ShowCurrentCard();
        nome->setFocus();
        return;
    }
    if (out.changedUnderneath) {
        cardChangedUnderneath(out);
        return;
    }
    if (!out.ok) {
        // A reused record written part of the way is now this card's: storing it again finishes it there.
        if (CardWindowMode == Insert && !out.changedPaths.isEmpty())
            m_resume = {out.position, out.record};
        reportEditFailure(out);
        return;  // the typed card stays on screen, still to be stored
    }
    m_resume = {};
    m_shown = {m_card, m_extra};  // what the card's records hold now
    if (CardWindowMode == Modify && out.position > 0)
        CurrentPosition = out.position;  // where the card's entry stands now
    if (CardWindowMode == Insert) {
        CurrentPosition = out.position;
        CurrentRecord = out.record;
        m_entry.Key = cards::IndexKey(m_card.Field[0]);
        m_entry.RecordNumber = std::int16_t(out.record);
        setScroll(m_header.CardCount, CurrentPosition);
    }
    CardWindowMode = Browse;
    showMode();
    setDeletedState(false);
    nome->setFocus();
}

void zefnom::b_annulla_Click()
{
    m_resume = {};
    CardWindowMode = Browse;
    showMode();
    ShowCurrentCard();
    nome->setFocus();
}

void zefnom::b_eli_Click()
{
    // Only while browsing: in the other modes the form holds values not stored.
    if (CurrentRecord <= 0 || CardWindowMode != Browse)
        return;
    const store::CardRecord shownCard = m_card;
    cards::EditOutcome out;
    if (m_card.isDeleted()) {
        out = cards::RecoverCard(CurrentRecord, CurrentPosition, m_card, &m_shown);
    } else {
        if (msgBox(QStringLiteral("Sei proprio sicuro?"), Buttons::YesNo, Icon::Question,
                   QStringLiteral("Eliminazione scheda")) != Answer::Yes)
            return;
        WaitCursor hourglass;
        out = cards::DeleteCard(CurrentRecord, CurrentPosition, m_card, &m_shown);
    }
    if (out.changedUnderneath) {
        cardChangedUnderneath(out);
        return;
    }
    if (out.headerRead)
        m_header = out.header;
    if (out.position > 0)
        CurrentPosition = out.position;  // where the card's entry stands now
    if (!out.ok) {
        reportEditFailure(out);
        // Nothing reached the card file: the card stays as it was shown, also when it cannot be read again.
        if (out.readFailed || out.failedChannel == store::CardChannel)
            m_card = shownCard;
    }
    ShowCurrentCard();  // as stored
}

void zefnom::b_srt_Click()
{
    if (CardWindowMode != Browse)
        return;
    readHeader();
    RebuildIndex();
}

void zefnom::b_fine_Click()
{
    readHeader();
    SortIndexIfDirty();
    unload();
}

void zefnom::LoadCardLayout() { printforms::LoadCardPrintTables(m_number, m_print); }

void zefnom::Label5_Click()
{
    if (CurrentRecord > 0 && !m_card.isDeleted())
        PrintCard();
}

void zefnom::PrintCard()
{
    if (msgBox(QStringLiteral("Iniziare la stampa?"), Buttons::YesNo, Icon::Question,
               QStringLiteral("Stampa scheda")) != Answer::Yes)
        return;
    if (!m_printPicture)
        m_printPicture = new printforms::PictureBox(this);
    Busy busy;
    printforms::PrintCardSheet(m_print, printforms::CardItemTexts(m_definition, m_definitionExt, m_card, m_extra),
                               m_printPicture);
}

// ---- The card picker and the notes document

void zefnom::b_lista_Click()
{
    cards::PickState = cards::PickOpened;
    cards::PickRecord = 0;
    cards::OpenCardPicker(trimBlanks(nome->text()));
}

void zefnom::b_altro_Click()
{
    // The notes belong to a stored card: none while a new one is being typed or when no card is shown.
    if (CardWindowMode == Insert || CardWindowMode == Loading || CurrentPosition < 1 || CurrentRecord < 1)
        return;
    store::CallValue = QString::number(CurrentRecord);
    store::CallMode = 1;
    WindowRegistry::show(QStringLiteral("brvnote"));
}

// ---- Photos

void zefnom::visfoto()
{
    const int slot = CurrentPhoto >= 2 && CurrentPhoto <= PhotoCount ? CurrentPhoto : 1;
    nfot->setText(QStringLiteral("%1/%2").arg(CurrentPhoto).arg(PhotoCount));
    const QString path = trimBlanks(cards::CleanPath(m_extra.Photo[slot - 1].text()));

    auto hidePicture = [this](int width, int height) {
        m_picture->hide();
        m_picture->clear();
        m_picture->setScaledContents(false);
        placeTwips(m_picture, cards::PhotoBoxLeft, cards::PhotoBoxTop, width, height);
    };
    if (path.isEmpty()) {
        hidePicture(cards::PhotoBoxWidth, cards::PhotoBoxHeight);
        return;
    }
    // The natural size first, from the file's header; a picture that will be shrunk is decoded at the size it
    // is shown, however large the file.
    auto pixels = [](double t) { return qRound(t / TwipsPerPixel); };
    cards::PhotoPlacement place{};
    QRect shown;
    auto placeFor = [&](QSize natural) {
        place = cards::FitPhoto(twips(natural.width()), twips(natural.height()));
        shown = QRect(pixels(place.left), pixels(place.top), std::max(1, pixels(place.width)),
                      std::max(1, pixels(place.height)));
    };
    bool placed = false;
    const QImage image = platform::readPicture(Paths::localPath(path), nullptr, [&](QSize natural) {
        if (natural.isEmpty())
            return QSize();
        placeFor(natural);
        placed = true;
        return place.stretched ? shown.size() : QSize();
    });
    if (image.isNull()) {
        hidePicture(cards::PhotoBoxWidth, cards::PhotoBoxHeight);  // missing or unreadable: an empty frame
        return;
    }
    if (!placed)
        placeFor(image.size());
    m_picture->setScaledContents(place.stretched);
    m_picture->setPixmap(QPixmap::fromImage(image));
    m_picture->setGeometry(shown);
    m_picture->show();
}

void zefnom::command3d4_Click(int index)
{
    const bool editing = CardWindowMode == Insert || CardWindowMode == Modify;
    switch (index) {
    case 0: {  // "Seleziona immagine"
        if (!editing)
            return;
        const int slot = CurrentPhoto >= 2 && CurrentPhoto <= PhotoCount ? CurrentPhoto : 1;
        const QString stored = cards::CleanPath(trimBlanks(m_extra.Photo[slot - 1].text()));
        const auto chosen = fileOpenDialog(QStringLiteral("Seleziona immagine"),
                                           stored.isEmpty() ? QString() : Paths::localPath(stored),
                                           QStringLiteral("Immagini (*.bmp *.jpg *.jpeg *.gif *.png);;"
                                                          "Tutti i file (*)"));
        if (chosen) {
            const QString name = trimBlanks(*chosen);
            const QString problem = cards::PhotoPathProblem(name);
            if (!problem.isEmpty()) {
                msgBox(problem, Buttons::Ok, Icon::Exclamation, QStringLiteral("Attenzione"));
                return;  // the slot keeps what it held
            }
            if (!name.isEmpty()) {
                CurrentPhoto = slot;
                m_extra.Photo[slot - 1].set(name);
            }
        }
        visfoto();
        break;
    }
    case 1:  // "Elimina immagine"
        if (!editing)
            return;
        if (msgBox(QStringLiteral("Confermi l'eliminazione dell'immagine?"), Buttons::YesNo, Icon::Question,
                   QStringLiteral("Attenzione")) != Answer::Yes)
            return;
        if (CurrentPhoto < 2 || CurrentPhoto > PhotoCount)
            CurrentPhoto = 1;
        m_extra.Photo[CurrentPhoto - 1].blank();
        visfoto();
        break;
    case 2:  // "<"
        CurrentPhoto = std::max(1, CurrentPhoto - 1);
        visfoto();
        break;
    case 3:  // ">"
        CurrentPhoto = std::min(int(PhotoCount), CurrentPhoto + 1);
        visfoto();
        break;
    default:
        break;
    }
}
