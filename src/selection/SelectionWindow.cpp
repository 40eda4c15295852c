/*
 * Builds and runs the window in which the user filters an archive's cards, sorts them and marks
 * the ones to be output. One class serves several windows: a SelectionVariant gives texts,
 * positions and foot buttons, and the constructor lays the controls out from it. Form_Load then
 * reads the archive's definition and header, moves the controls to suit the fields in use and
 * makes the first fill. Each later fill goes from the boxes through currentFilter and
 * FillSelection into the SelectionModel, whose marks are changed by clicks or keys and gathered by
 * markedRecords.
 */
#include "SelectionWindow.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableView>

#include "SelectionModel.h"
#include "platform/Busy.h"
#include "platform/ComboChoice.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "platform/Numbers.h"
#include "platform/RecordChannels.h"
#include "platform/Strings.h"
#include "store/ArchiveStore.h"
#include "store/CategoryList.h"
#include "store/CurrentArchive.h"
#include "store/FormParts.h"
#include "store/PrintSettings.h"

using namespace platform;

namespace selection {
namespace {

constexpr int WindowWidth = 14910;
constexpr int WindowHeight = 8520;
constexpr int GridLeft = 240;
constexpr int GridTop = 420;
constexpr int GridRowHeight = 240;

// The search boxes: two columns of rows 240 twips apart standing against the foot of the search area.
constexpr int RowPitch = 240;
constexpr int FirstRowBase = 6840;  // the first row's y is this less 240 for each row of boxes
constexpr int BoxDrop = 30;
constexpr int LabelWidth = 2115;
constexpr int BoxWidth = 4875;
constexpr int BoxHeight = 225;
constexpr int LeftLabel = 300, LeftBox = 2520, RightLabel = 7560, RightBox = 9780;
constexpr int HeadingBase = 6600;
constexpr int SortButtonBase = 6275;
// Like the two bases above, this is the value for no rows of search boxes; each row takes 240 from
// it, so 3 rows leave a grid 5110 high.
constexpr int GridHeightBase = 5830;

// Grid columns 0 and 1; column 2 takes the grid's width less these and 340.
constexpr int Column0Width = 9000;
constexpr int Column1Width = 4000;
constexpr int ColumnsReserve = 340;

// The foot buttons: a picture at Top 8010, its caption 60 twips right of and 90 below its corner.
constexpr int PictureTop = 8010;
constexpr int PictureWidth = 1155;
constexpr int PictureHeight = 390;
constexpr int CaptionDx = 60;
constexpr int CaptionDy = 90;
constexpr int CaptionWidth = 1035;
constexpr int CaptionHeight = 255;
constexpr int PressDrop = 10;

// A dynamic property on the face holds its pressed state, so ButtonFace needs no member for it.
const char* const PressedProperty = "pressedDown";

// The face every foot button stands on: pale blue-grey, brightening to white at the top, a grey border.
class ButtonFace : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        // White fades to the blue-grey over the upper 60 percent of the height; the equal stops at
        // 0.6 and 1 keep the rest flat.
        g.setColorAt(0, Qt::white);
        g.setColorAt(0.6, QColor(203, 204, 218));
        g.setColorAt(1, QColor(203, 204, 218));
        p.fillRect(rect(), g);
        p.setPen(QColor(128, 128, 128));
        // A one-pixel pen draws the right and bottom edges one pixel outside the given rectangle,
        // so it is shrunk by one to keep the border inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// The caption over a face: only its text is drawn, the face shows through.
class FaceCaption : public PictureButton {
public:
    using PictureButton::PictureButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(isEnabled() ? QColor(Qt::black) : QColor(Qt::gray));
        p.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
    }
};

// The text is taken by value, so the blanks put in for display never reach the stored definition.
template <int N>
QString shownText(platform::FixedText<N> text)
{
    text.nulToBlank();
    return text.text();
}

// A field counts as in use when its label holds more than blanks. The test works on a copy and
// leaves the definition as read.
bool defined(const store::FieldDefinition& f)
{
    auto label = f.Label;
    label.nulToBlank();
    return !label.isBlank();
}

}  // namespace

// Each button gives its name, control-array index (-1 for a single control), caption, picture
// number and the left edge of its caption. The indexes of command3d2 select the action in
// command3d2_Click. Lefts 1200 apart leave 45 twips between faces 1155 wide.
SelectionVariant SelectionVariant::cardList()
{
    SelectionVariant v;
    v.name = QStringLiteral("zefelen");
    v.caption = QStringLiteral("Elenco schede");
    v.buttons = {
        {QStringLiteral("command3d2"), 3, QStringLiteral("Prospetto"), 6, 360},
        {QStringLiteral("command3d2"), 2, QStringLiteral("Tutti"), 5, 1560},
        {QStringLiteral("command3d2"), 1, QStringLiteral("Nessuno"), 4, 2760},
        {QStringLiteral("command3d2"), 0, QStringLiteral("Aggiorna lista"), 1, 9960},
        {QStringLiteral("command3d1"), -1, QStringLiteral("Imposta"), 0, 11160},
        {QStringLiteral("stampante"), -1, QStringLiteral("Stampa"), 2, 12360},
        {QStringLiteral("indice"), -1, QStringLiteral("Fine"), 3, 13560},
    };
    return v;
}

// Takes over the buttons and layout of the card list; changes made there apply here too.
SelectionVariant SelectionVariant::letters()
{
    SelectionVariant v = cardList();
    v.name = QStringLiteral("zeflet");
    v.caption = QStringLiteral("Stampa lettere (mailing cartaceo)");
    return v;
}

// Has no layout list, and its category and range controls stand elsewhere at the foot. "Tutti" and
// "Nessuno" have names of their own here and so reach footButton_Click, while the single
// command3d2, with index -1, is treated as index 0 and refreshes the list.
SelectionVariant SelectionVariant::labels()
{
    SelectionVariant v;
    v.name = QStringLiteral("zefelee");
    v.caption = QStringLiteral("Etichette schede");
    v.layoutList = false;
    v.gridWidth = 14475;
    // Holds only until caricacampi sizes the grid from the number of search boxes.
    v.gridHeight = 2715;
    v.categoryCaptionTop = 7200;
    v.categoryCaptionWidth = 975;
    v.comboLeft = 1260;
    v.comboTop = 7140;
    v.comboWidth = 3555;
    v.rangeCaptionLeft = 8760;
    v.rangeBoxLeft = 10260;
    v.rangeBoxWidth = 4455;
    v.buttons = {
        {QStringLiteral("Command3d5"), -1, QStringLiteral("Tutti"), 5, 7560},
        {QStringLiteral("Command3d6"), -1, QStringLiteral("Nessuno"), 6, 8760},
        {QStringLiteral("command3d2"), -1, QStringLiteral("Aggiorna lista"), 1, 9960},
        {QStringLiteral("command3d1"), -1, QStringLiteral("Imposta"), 0, 11160},
        {QStringLiteral("stampante"), -1, QStringLiteral("Stampa"), 2, 12360},
        {QStringLiteral("indice"), -1, QStringLiteral("Fine"), 3, 13560},
    };
    return v;
}

// Column 1 shows addresses instead of categories, and the first marks come from each card's send
// flag rather than being "SI" throughout. The command3d2 indexes stop at 2, so no foot button here
// opens the layout editor.
SelectionVariant SelectionVariant::email()
{
    SelectionVariant v;
    v.name = QStringLiteral("zefmail");
    v.caption = QStringLiteral("Invia lettere (mailing elettronico)");
    v.column1 = Column1::Email;
    v.heading1 = QStringLiteral("E-mail");
    v.heading2 = QStringLiteral("Invia");
    v.markFromSendFlag = true;
    v.focusRange = false;
    v.buttons = {
        {QStringLiteral("command3d2"), 2, QStringLiteral("Tutti"), 5, 360},
        {QStringLiteral("command3d2"), 1, QStringLiteral("Nessuno"), 4, 1560},
        {QStringLiteral("command3d2"), 0, QStringLiteral("Aggiorna lista"), 1, 9960},
        {QStringLiteral("command3d1"), -1, QStringLiteral("Imposta"), 0, 11160},
        {QStringLiteral("stampante"), -1, QStringLiteral("Invia"), 2, 12360},
        {QStringLiteral("indice"), -1, QStringLiteral("Fine"), 3, 13560},
    };
    return v;
}

// Creates every control with the window as its ancestor. The positions of the sort buttons, search
// boxes and their heading are provisional: caricacampi moves them once the archive's fields are
// known.
SelectionWindow::SelectionWindow(const SelectionVariant& variant, QWidget* parent)
    : Form(variant.name, parent), m_variant(variant)
{
    setWindowTitle(m_variant.caption);
    resizeTwips(WindowWidth, WindowHeight);
    setAutoFillBackground(true);
    QPalette back = palette();
    back.setColor(QPalette::Window, QColor(58, 112, 177));
    back.setColor(QPalette::WindowText, Qt::white);
    setPalette(back);

    // Blank records stand in until Form_Load reads the real ones; readHeader leaves this header in
    // place when its read fails.
    m_header = store::ArchiveHeader::zero();
    m_definition = store::ArchiveDefinition::blank();
    m_definitionExt = store::ArchiveDefinitionExt::blank();
    m_categoryNames = QStringList(store::CategoryCount + 1);

    m_model = new SelectionModel(this);
    elenco = new QTableView(this);
    elenco->setObjectName(QStringLiteral("elenco"));
    elenco->setAccessibleName(QStringLiteral("Schede selezionate"));
    elenco->setAccessibleDescription(
        QStringLiteral("Clic su una scheda per includerla o escluderla dalla stampa"));
    elenco->setModel(m_model);
    placeTwips(elenco, GridLeft, GridTop, m_variant.gridWidth, m_variant.gridHeight);
    setupListGrid(elenco, GridRowHeight);
    elenco->setSelectionMode(QAbstractItemView::SingleSelection);
    elenco->setSelectionBehavior(QAbstractItemView::SelectItems);
    elenco->horizontalHeader()->setMinimumSectionSize(1);
    showFillerRowsToFoot(elenco);
    elenco->installEventFilter(this);
    // The model's rows start at 0, while elenco_Click counts grid rows with the heading as row 0,
    // hence the added 1.
    connect(elenco, &QTableView::clicked, this, [this](const QModelIndex& at) { elenco_Click(at.row() + 1); });

    // Starts from the window's palette, already set above, and changes only the button colours.
    QPalette face = palette();
    face.setColor(QPalette::Button, QColor(176, 218, 255));
    face.setColor(QPalette::ButtonText, Qt::black);
    static const char* const sortCaptions[3] = {"Riordina", "Riordina", " "};
    static const char* const sortNames[3] = {"Riordina la lista per nome", "Riordina la lista per colonna 2",
                                             "Nessun riordino"};
    for (int i = 0; i < 3; ++i) {
        srx[i] = new QPushButton(QString::fromLatin1(sortCaptions[i]), this);
        srx[i]->setObjectName(arrayName(QStringLiteral("srx"), i));
        // Read by what it sorts by: the two captions are alike.
        srx[i]->setAccessibleName(QString::fromLatin1(sortNames[i]));
        srx[i]->setPalette(face);
        placeTwips(srx[i], GridLeft + 1260 * i, 3870, 1275, 255);
        connect(srx[i], &QPushButton::clicked, this, [this, i] { srx_Click(i); });
    }

    Label2_3 = new QLabel(QStringLiteral("Limita la ricerca alle sole schede corrispondenti a:"), this);
    Label2_3->setObjectName(arrayName(QStringLiteral("Label2"), 3));
    Label2_3->setTextFormat(Qt::PlainText);
    QFont headingFont = Label2_3->font();
    headingFont.setBold(true);
    headingFont.setUnderline(true);
    Label2_3->setFont(headingFont);
    QPalette red = Label2_3->palette();
    red.setColor(QPalette::WindowText, QColor(192, 0, 0));
    Label2_3->setPalette(red);
    placeTwips(Label2_3, GridLeft, 4200, 14415, 195);

    for (int i = 0; i < SearchBoxCount; ++i) {
        Text1[i] = new TextBox(this);
        Text1[i]->setObjectName(arrayName(QStringLiteral("Text1"), i));
        // A numbered name serves until caricacampi replaces it with the field's label.
        Text1[i]->setAccessibleName(QStringLiteral("Campo %1").arg(i + 1));
        etic[i] = new QLabel(this);
        etic[i]->setObjectName(arrayName(QStringLiteral("etic"), i));
        etic[i]->setTextFormat(Qt::PlainText);
        etic[i]->setBuddy(Text1[i]);
        placeTwips(etic[i], LeftLabel, 4500, LabelWidth, BoxHeight);
        placeTwips(Text1[i], LeftBox, 4500, BoxWidth, BoxHeight);
        connect(Text1[i], &TextBox::enterPressed, this, [this, i] { Text1_KeyPress(i); });
    }

    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    placeTwips(Combo1, m_variant.comboLeft, m_variant.comboTop, m_variant.comboWidth, 285);
    QLabel* categoryCaption = addCaption(this, QStringLiteral("Categoria"), Combo1, m_variant.categoryCaptionLeft,
                                         m_variant.categoryCaptionTop, m_variant.categoryCaptionWidth, 195);
    categoryCaption->setObjectName(arrayName(QStringLiteral("Label2"), 0));
    onChoice(Combo1, this, [this] { Combo1_Click(); });

    t_inizio = new TextBox(this);
    t_inizio->setObjectName(QStringLiteral("t_inizio"));
    placeTwips(t_inizio, m_variant.rangeBoxLeft, 7140, m_variant.rangeBoxWidth, 285);
    addCaption(this, QStringLiteral("Dalla scheda"), t_inizio, m_variant.rangeCaptionLeft, 7200, 1335, 195)
        ->setObjectName(arrayName(QStringLiteral("Label2"), 1));
    // t_fine is created just below; the handler reads the member when Enter is pressed, by which
    // time it is set.
    connect(t_inizio, &TextBox::enterPressed, this, [this] { t_fine->setFocus(); });
    t_fine = new TextBox(this);
    t_fine->setObjectName(QStringLiteral("t_fine"));
    placeTwips(t_fine, m_variant.rangeBoxLeft, 7440, m_variant.rangeBoxWidth, 285);
    addCaption(this, QStringLiteral("Alla scheda"), t_fine, m_variant.rangeCaptionLeft, 7500, 1215, 195)
        ->setObjectName(arrayName(QStringLiteral("Label3"), 1));

    // Variants without a layout list create neither control, which is why command3d2_Click tests
    // both pointers before using them.
    if (m_variant.layoutList) {
        tabulato = new QComboBox(this);
        tabulato->setObjectName(QStringLiteral("tabulato"));
        placeTwips(tabulato, 2520, 7140, 4875, 285);
        addCaption(this, QStringLiteral("Utilizza prospetto"), tabulato, 240, 7200, 1695, 195)
            ->setObjectName(arrayName(QStringLiteral("Label2"), 2));
        // A hidden box that carries the chosen layout's number as text, "0" standing for a new
        // one.
        attesa = new TextBox(this);
        attesa->setObjectName(QStringLiteral("attesa"));
        attesa->setText(QStringLiteral("0"));
        placeTwips(attesa, 180, 0, 195, 285);
        attesa->hide();
    }

    for (const FootButton& b : m_variant.buttons) {
        auto* picture = new ButtonFace(this);
        picture->setObjectName(arrayName(QStringLiteral("Image4"), b.image));
        // The variant gives the caption's left edge, so the face starts 60 twips before it: a left
        // of 360 puts the face at 300. The caption is a child of the face and moves with it when
        // pressed.
        placeTwips(picture, b.left - CaptionDx, PictureTop, PictureWidth, PictureHeight);
        auto* caption = new FaceCaption(b.caption, picture);
        caption->setObjectName(b.index < 0 ? b.name : arrayName(b.name, b.index));
        placeTwips(caption, CaptionDx, CaptionDy, CaptionWidth, CaptionHeight);
        caption->installEventFilter(this);
        const QString name = b.name;
        const int index = b.index;
        // Names are compared with case, so the labels window's "Command3d5" and "Command3d6" match
        // none of the four and go to footButton_Click. Name and index are captured as copies.
        connect(caption, &QAbstractButton::clicked, this, [this, name, index] {
            if (name == QLatin1String("command3d2"))
                command3d2_Click(index < 0 ? 0 : index);
            else if (name == QLatin1String("command3d1"))
                command3d1_Click();
            else if (name == QLatin1String("stampante"))
                stampante_Click();
            else if (name == QLatin1String("indice"))
                indice_Click();
            else
                footButton_Click(name);
        });
    }

    store::addVersionLabel(this, 13740, 60);
    // The label is found again by its object name so that its place, alignment and colour can be
    // set for this window; nothing is done if no such label exists.
    if (auto* version = findChild<QLabel*>(QStringLiteral("xx_versione"))) {
        placeTwips(version, 13740, 60, 975, 255);
        version->setAlignment(Qt::AlignRight | Qt::AlignTop);
        QPalette pale = version->palette();
        pale.setColor(QPalette::WindowText, QColor(168, 214, 255));
        version->setPalette(pale);
    }
}

// The controls and the model have parents leading up to this window, so Qt deletes them with it.
SelectionWindow::~SelectionWindow() = default;

// The order matters: caricacampi needs the archive number, setUpGrid the definition that
// caricacampi reads, and the first fill the card count from readHeader.
void SelectionWindow::Form_Load()
{
    m_number = store::CurrentArchive::instance().number();
    // Another archive becoming current closes the window as "Fine" does.
    store::bindToCurrentArchive(this, [this] { indice_Click(); });

    centreOnScreen();
    PRINT::caricaparametri();
    show();
    caricacampi();
    loadprospetto();
    // When the variant's own settings cannot be loaded the window closes here, before the header
    // is read or a list is filled.
    if (!loadOwnSettings()) {
        unload();
        return;
    }
    readHeader();
    setUpGrid();
    show();
    Combo1->setCurrentIndex(0);
    // Called directly because choosing entry 0 when it is already current makes the combo box
    // signal no change.
    Combo1_Click();
    if (m_variant.focusRange)
        t_inizio->setFocus();
}

// Reads the definition, shows a search box for each field in use, stacks the boxes upward from a
// fixed foot and gives the grid the height left over. It then loads the category names.
// currentFilter later relies on the visibility set here.
void SelectionWindow::caricacampi()
{
    store::ReadArchiveDefinition(store::ArchiveNumberValue(m_number), m_definition, m_definitionExt);

    // The extension supplies fields 16 to 20 and is used only when its marker says it was
    // initialised; otherwise those five boxes are hidden.
    const bool extValid = m_definitionExt.Marker == store::ArchiveDefinitionExt::Initialised;
    int visible = 0;
    for (int i = 0; i < SearchBoxCount; ++i) {
        const store::FieldDefinition* f = i < 15 ? &m_definition.Field[i]
                                                 : (extValid ? &m_definitionExt.Field[i - 15] : nullptr);
        const bool shown = f && defined(*f);
        etic[i]->setVisible(shown);
        Text1[i]->setVisible(shown);
        if (shown) {
            const QString label = shownText(f->Label);
            etic[i]->setText(label);
            Text1[i]->setAccessibleName(trimBlanks(label));
            ++visible;
        }
    }

    // Two boxes share a row, rounded up. With 5 fields there are 3 rows: the grid ends at 5530,
    // the sort buttons stand at 5555, the heading at 5880 and the boxes at 6150, 6390 and 6630.
    // The last row is at 6630 for any number of fields above none.
    const int rows = (visible + 1) / 2;
    int y = FirstRowBase - RowPitch * rows;
    int column = 0;
    for (int i = 0; i < SearchBoxCount; ++i) {
        // isHidden tells the box's own state as set above; isVisible would also depend on whether
        // the window is on screen.
        if (Text1[i]->isHidden())
            continue;
        // Only visible boxes advance the column, so an unused field leaves no gap.
        if (++column > 2) {
            column = 1;
            y += RowPitch;
        }
        moveTwips(etic[i], column == 1 ? LeftLabel : RightLabel, y + BoxDrop);
        moveTwips(Text1[i], column == 1 ? LeftBox : RightBox, y + BoxDrop);
    }
    moveTwips(Label2_3, GridLeft, HeadingBase - RowPitch * rows);
    for (QPushButton* b : srx)
        moveTwips(b, leftTwips(b), SortButtonBase - RowPitch * rows);
    placeTwips(elenco, GridLeft, GridTop, m_variant.gridWidth, GridHeightBase - RowPitch * rows);

    const QStringList names = store::LoadCategoryList(m_number);
    // The blank entry in front lines the list up with Combo1, whose entry 0 means every category:
    // entry 3 is stored category 2 in both.
    m_categoryNames = QStringList(1) + names;
    Combo1->clear();
    Combo1->addItem(QStringLiteral("Tutte le categorie"));
    Combo1->addItems(names);
    caricacampiAdditions(rows);
}

// A failed read keeps the header already held. The card count it gives bounds the index walk of
// each fill, and aggiornalista does not read it again.
void SelectionWindow::readHeader()
{
    bool ok = false;
    const auto h = getRecord<store::ArchiveHeader>(store::HeaderChannel, 1, &ok);
    if (ok)
        m_header = h;
}

// Must follow caricacampi, which supplies the label of field 1 for the first heading and the
// height of the sort buttons.
void SelectionWindow::setUpGrid()
{
    const QStringList headings = {shownText(m_definition.Field[0].Label), m_variant.heading1, m_variant.heading2};
    m_model->setHeadings(headings);
    // Each sort button is read by the caption of the column it sorts by.
    for (int i = 0; i < 2; ++i) {
        const QString caption = headings[i].simplified();
        if (!caption.isEmpty())
            srx[i]->setAccessibleName(QStringLiteral("Riordina la lista per ") + caption);
    }
    // Column 2 gets what is left: a grid 14475 wide gives 14475 - 9000 - 4000 - 340 = 1135 twips.
    const int widths[3] = {Column0Width, Column1Width, m_variant.gridWidth - Column0Width - Column1Width - ColumnsReserve};
    for (int c = 0; c < 3; ++c) {
        elenco->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
        elenco->setColumnWidth(c, px(widths[c]));
    }
    // Column 3 is always empty and column 4 holds the record numbers the output reads: the grid shows
    // neither, nor a scroll bar that leads to them.
    for (int c = 3; c < SelectionModel::Columns; ++c)
        elenco->setColumnHidden(c, true);
    // Each sort button stands under its column.
    int x = GridLeft;
    for (int i = 0; i < 3; ++i) {
        // The first button is 60 twips wider than its column and the third 255. For a grid of
        // 14475 the widths are 9060, 4000 and 1390, starting at 240, 9300 and 13300.
        const int width = widths[i] + (i == 0 ? 60 : i == 2 ? 255 : 0);
        placeTwips(srx[i], x, topTwips(srx[i]), width, 255);
        x += width;
    }
}

// Collects the boxes as typed; trimming and upper-casing are left to FillSelection.
SelectionFilter SelectionWindow::currentFilter() const
{
    SelectionFilter f;
    f.from = t_inizio->text();
    f.to = t_fine->text();
    // A combo box with nothing chosen reports -1, which is taken as 0, every category.
    f.categoryIndex = std::max(0, Combo1->currentIndex());
    // A hidden box belongs to a field the archive does not define, so any text in it must not
    // filter the cards.
    for (int i = 0; i < SearchBoxCount; ++i)
        if (!Text1[i]->isHidden())
            f.prefixes[size_t(i)] = Text1[i]->text();
    return f;
}

// The fixed mark keeps its default, "SI", and applies when the variant does not take marks from
// the send flag.
FillOptions SelectionWindow::fillOptions() const
{
    FillOptions o;
    o.column1 = m_variant.column1;
    o.markFromSendFlag = m_variant.markFromSendFlag;
    return o;
}

// Replaces the whole list, so marks set by hand and any sorting are lost.
void SelectionWindow::aggiornalista()
{
    Busy busy;
    // Dropping entry 0 restores the numbering FillSelection expects, where the index is the stored
    // category.
    auto rows = FillSelection(m_header.CardCount, currentFilter(), fillOptions(), m_categoryNames.mid(1));
    m_model->setRows(std::move(rows));  // the grid emptied and filled in one go
    // Counts the heading row and the cards, but not the fillers.
    m_rowCount = m_model->listed() + 1;
}

void SelectionWindow::Combo1_Click() { aggiornalista(); }

// Index 0 refills the list, 1 marks every card "NO", 2 marks every card "SI", and 3 opens the
// layout editor.
void SelectionWindow::command3d2_Click(int index)
{
    switch (index) {
    case 0:
        aggiornalista();
        break;
    case 1:
    case 2:
        if (m_model->listed() > 0) {
            m_model->setAllMarks(index == 2 ? QStringLiteral("SI") : QStringLiteral("NO"));
            // Marking all also moves the current cell to the mark of the last listed card, not to
            // a filler.
            elenco->setCurrentIndex(m_model->index(m_model->listed() - 1, 2));
        }
        break;
    case 3: {
        if (!attesa || !tabulato)
            break;
        // The first three characters of a layout's entry are its number. For an entry starting
        // "012", "Yes" puts "0" in attesa for a new layout and "No" puts "012"; an entry without a
        // positive number gives "0" without asking.
        const QString number = tabulato->currentText().left(3);
        if (Val(number) > 0) {
            const Answer a = msgBox(QStringLiteral("Se desideri creare un nuovo prospetto, clic su 'SI', se invece "
                                                   "desideri modificare, duplicare o eliminare il prospetto corrente "
                                                   "clic su 'NO'"),
                                    Buttons::YesNo, Icon::Question, QStringLiteral("Attenzione"));
            attesa->setText(a == Answer::Yes ? QStringLiteral("0") : number);
        } else {
            attesa->setText(QStringLiteral("0"));
        }
        // attesa has to be set before this call, as it is where the choice of layout is kept.
        openEditor();
        break;
    }
    default:
        break;
    }
}

// Swaps "SI" and "NO" and returns anything else unchanged, so a click alters neither a number of
// copies nor the empty mark of a filler row.
QString SelectionWindow::clickedMark(const QString& mark) const
{
    if (mark == QLatin1String("SI"))
        return QStringLiteral("NO");
    if (mark == QLatin1String("NO"))
        return QStringLiteral("SI");
    return mark;
}

// Takes a grid row, 1 being the first below the heading. Fillers are accepted and become current,
// but clickedMark leaves their mark empty.
void SelectionWindow::elenco_Click(int row)
{
    if (row < 1 || row > m_model->rowCount())
        return;
    elenco->setCurrentIndex(m_model->index(row - 1, 2));
    const QString before = m_model->mark(row - 1);
    const QString after = clickedMark(before);
    if (after != before)
        m_model->setMark(row - 1, after);
}

// Buttons 0 and 1 sort by their column. Button 2 passes a column that sorts nothing, so the cards
// keep their order. The inner block ends the busy state before the focus moves.
void SelectionWindow::srx_Click(int index)
{
    {
        Busy busy;
        m_model->sortListed(index);
    }
    t_inizio->setFocus();
}

void SelectionWindow::command3d1_Click()
{
    // Cancelling keeps the orientation the printer has.
    if (const auto chosen = printerSetupDialog(setupOrientation())) {
        m_setupOrientation = *chosen;
        setPrinterOrientation(*chosen);
    }
}

// The orientation last confirmed in this window comes first; until there is one, the printer's own
// is used.
platform::Orientation SelectionWindow::setupOrientation() const
{
    return m_setupOrientation.value_or(printerOrientation());
}

void SelectionWindow::indice_Click() { unload(); }

// Returns record numbers in the order the list now shows, so sorting changes the order of the
// result. Only the exact mark "SI" counts; "NO" or a number leaves the card out.
std::vector<int> SelectionWindow::markedRecords() const
{
    std::vector<int> records;
    for (int i = 0; i < m_model->listed(); ++i) {
        if (m_model->record(i) > 0 && m_model->mark(i) == QLatin1String("SI"))
            records.push_back(m_model->record(i));
    }
    return records;
}

void SelectionWindow::Text1_KeyPress(int index)
{
    // The next visible box in element order; after the last one the focus stays.
    for (int j = index + 1; j < SearchBoxCount; ++j)
        if (!Text1[j]->isHidden()) {
            Text1[j]->setFocus();
            return;
        }
}

void SelectionWindow::pressButton(QWidget* picture, bool down)
{
    // Repeated events for the same state are ignored, so the face is moved once per change,
    // between 8010 and 8020.
    if (picture->property(PressedProperty).toBool() == down)
        return;
    picture->setProperty(PressedProperty, down);
    const int base = down ? PictureTop + PressDrop : PictureTop;
    moveTwips(picture, leftTwips(picture), base);
}

bool SelectionWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == elenco && event->type() == QEvent::KeyPress) {
        // Space or Enter on a row marks it as a click does.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            // With no current cell the row is -1, which becomes 0 and is refused by elenco_Click;
            // the key is consumed all the same.
            elenco_Click(elenco->currentIndex().row() + 1);
            return true;
        }
    }
    // FaceCaption declares no Q_OBJECT, so a dynamic_cast is needed to recognise it. The second
    // press of a double click arrives as a double-click event, which is why both kinds sink the
    // button.
    if (auto* caption = dynamic_cast<FaceCaption*>(watched)) {
        // Any mouse button sinks the button while it is held down.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            pressButton(caption->parentWidget(), true);
        else if (event->type() == QEvent::MouseButtonRelease)
            pressButton(caption->parentWidget(), false);
    }
    return Form::eventFilter(watched, event);
}

}  // namespace selection
