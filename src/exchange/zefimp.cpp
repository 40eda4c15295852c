/*
 * Runs the import window: the user picks a text file, gives the record length and a start and
 * length for the card values, and a request built from these goes to exchange::RunImport. Seven
 * rows of boxes page over m_map, whose entries are used from index 1; typing writes into the map,
 * so it survives scrolling. After a test run the card count goes into store::CallValue and the
 * zefimpe window reads that many cards from ImportTestChannel, which is closed afterwards.
 * m_refilling tells refills from typing, and m_running bars a second run or a close during one.
 */
#include "zefimp.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollBar>

#include "zefimpe.h"
#include "platform/Busy.h"
#include "platform/Controls.h"
#include "platform/Cp1252.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "platform/Numbers.h"
#include "platform/RecordChannels.h"
#include "platform/Strings.h"
#include "platform/WindowRegistry.h"
#include "store/ArchiveStore.h"
#include "store/CategoryList.h"
#include "store/CurrentArchive.h"
#include "store/FormParts.h"
#include "store/Globals.h"

using namespace platform;
using exchange::CardValueCount;

namespace {

// The arrays voce, mot and cred of the class hold seven elements each, so this number cannot grow
// unless they grow with it. Row i stands at RowTop + RowStep * i: row 0 at 1440 twips, row 6 at
// 1440 + 2520 = 3960.
constexpr int Rows = 7;
constexpr int RowTop = 1440;
constexpr int RowStep = 420;
const QString RunTitle = QStringLiteral("Importazione schede");

}  // namespace

// Builds and connects the controls, but leaves the field labels and the categories to
// LoadImportTargets, which Form_Load calls later. The widgets made here have a Qt parent that
// deletes them, so the class does not delete them itself.
zefimp::zefimp(QWidget* parent) : Form(QStringLiteral("zefimp"), parent)
{
    setWindowTitle(QStringLiteral("Importazione schede"));
    resizeTwips(10200, 8040);

    auto* fileFrame = new QGroupBox(QStringLiteral("Selezione file da importare"), this);
    placeTwips(fileFrame, 120, 120, 9960, 1020);
    fileName = new QLineEdit(fileFrame);
    fileName->setObjectName(arrayName(QStringLiteral("Text2"), 0));
    fileName->setReadOnly(true);
    // Filled by "Sfoglia" alone: neither Tab nor a click gives it the focus, so nothing typed after a click lands
    // in another box, and it looks as a box that is not typed into.
    fileName->setFocusPolicy(Qt::NoFocus);
    QPalette readOnly = fileName->palette();
    readOnly.setColor(QPalette::Base, readOnly.color(QPalette::Window));
    fileName->setPalette(readOnly);
    placeTwips(fileName, 240, 600, 8160, 315);
    fileName->installEventFilter(this);
    addCaption(fileFrame, QStringLiteral("Nome del file da importare"), fileName, 240, 300, 4000, 255);
    Command1 = new QPushButton(QStringLiteral("Sfoglia"), fileFrame);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setAccessibleName(QStringLiteral("Sfoglia: il file da importare"));
    placeTwips(Command1, 8520, 570, 1320, 375);
    connect(Command1, &QPushButton::clicked, this, &zefimp::Command1_Click);

    auto* structure = new QGroupBox(QStringLiteral("Struttura record del file da importare"), this);
    placeTwips(structure, 120, 1260, 9960, 4500);
    elimina = new QCheckBox(QStringLiteral("Elimina il 1' record"), structure);
    elimina->setObjectName(QStringLiteral("elimina"));
    placeTwips(elimina, 240, 300, 4000, 270);
    cr = new QCheckBox(QStringLiteral("Record terminato da CR+ LF"), structure);
    cr->setObjectName(QStringLiteral("cr"));
    placeTwips(cr, 240, 600, 4000, 270);
    recordLength = new TextBox(structure, 10);
    recordLength->setObjectName(arrayName(QStringLiteral("Text2"), 1));
    placeTwips(recordLength, 8400, 270, 1320, 315);
    addCaption(structure, QStringLiteral("Lughezza totale del record (in bytes)"), recordLength, 4560, 300, 3720, 255);
    // The caption as the window has always shown it; a screen reader says the word right.
    recordLength->setAccessibleName(QStringLiteral("Lunghezza totale del record (in bytes)"));
    // mot[0] does not exist yet at this point. The lambda captures this and looks the box up when
    // Enter is pressed, by which time the loop below has made it.
    connect(recordLength, &TextBox::enterPressed, this, [this] { mot[0]->setFocus(); });

    auto heading = [structure](const QString& text, int left, int top, int width, int height) {
        auto* l = new QLabel(text, structure);
        placeTwips(l, left, top, width, height);
        return l;
    };
    heading(QStringLiteral("Descrizione del campo da importare"), 240, 1080, 5280, 255);
    heading(QStringLiteral("Posizione di\ninizio (bytes)"), 5760, 900, 1560, 480);
    heading(QStringLiteral("Lunghezza del\ncampo (bytes)"), 7440, 900, 1560, 480);
    for (int i = 0; i < Rows; ++i) {
        const int top = RowTop + RowStep * i;
        voce[i] = new QLineEdit(structure);
        voce[i]->setObjectName(arrayName(QStringLiteral("voce"), i));
        voce[i]->setReadOnly(true);
        // A click may focus a description but Tab passes it by, so the keyboard moves through the
        // start and length boxes. eventFilter hands a clicked focus on to the start box of the
        // same row.
        voce[i]->setFocusPolicy(Qt::ClickFocus);
        placeTwips(voce[i], 240, top, 5280, 315);
        voce[i]->installEventFilter(this);
        mot[i] = new TextBox(structure, 10);
        mot[i]->setObjectName(arrayName(QStringLiteral("mot"), i));
        placeTwips(mot[i], 5760, top, 1320, 315);
        cred[i] = new TextBox(structure, 10);
        cred[i]->setObjectName(arrayName(QStringLiteral("cred"), i));
        placeTwips(cred[i], 7440, top, 1320, 315);
        // Positions and lengths are byte counts: a box takes digits only, so that a letter typed is refused
        // there and then rather than leaving its field empty in every card imported.
        for (TextBox* b : {mot[i], cred[i]})
            b->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), b));
        // textChanged fires for setText as well as for typing, which is why ShowTargetPage raises
        // m_refilling while it fills the boxes. The captured i is the row on the screen;
        // storeTyped adds the scroll position to find the field.
        connect(mot[i], &QLineEdit::textChanged, this, [this, i] { storeTyped(i, true); });
        connect(cred[i], &QLineEdit::textChanged, this, [this, i] { storeTyped(i, false); });
        connect(mot[i], &TextBox::enterPressed, this, [this, i] { cred[i]->setFocus(); });
        connect(cred[i], &TextBox::enterPressed, this, [this, i] { cred_Enter(i); });
    }
    VScroll1 = new QScrollBar(Qt::Vertical, structure);
    VScroll1->setObjectName(arrayName(QStringLiteral("VScroll1"), 0));
    VScroll1->setAccessibleName(QStringLiteral("Campi della scheda"));
    // The scroll value is the number of the field in the top row, counted from 1. The maximum
    // keeps the last page full: with 22 values it is 22 - 7 + 1 = 16, and the rows show fields 16
    // to 22. The slot is connected after the range is set, since raising the minimum moves the
    // value from 0 to 1 and would call ShowTargetPage before the map has its labels.
    VScroll1->setRange(1, CardValueCount - Rows + 1);
    VScroll1->setPageStep(Rows);
    // The bar runs from the top of the first box to the foot of the last: 420 * 6 + 315 = 2835
    // twips.
    placeTwips(VScroll1, 9000, RowTop, 300, RowStep * (Rows - 1) + 315);
    connect(VScroll1, &QScrollBar::valueChanged, this, &zefimp::VScroll1_Change);

    auto* replacement = new QGroupBox(QStringLiteral("Sostituzione e compilazione automatica campi"), this);
    placeTwips(replacement, 120, 5880, 9960, 900);
    Combo1 = new QComboBox(replacement);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    placeTwips(Combo1, 3960, 330, 5760, 315);
    addCaption(replacement, QStringLiteral("Attribuisci alla scheda la categoria"), Combo1, 240, 360, 3600, 255);

    msg = new DataLabel(QString(), this);
    msg->setObjectName(QStringLiteral("msg"));
    placeTwips(msg, 120, 6900, 9960, 255);

    const struct {
        QString picture, name, caption;
        int left;
    } buttons[] = {{arrayName(QStringLiteral("bottone"), 1), arrayName(QStringLiteral("importa"), 1), QStringLiteral("Test"), 5040},
                   {arrayName(QStringLiteral("bottone"), 0), arrayName(QStringLiteral("importa"), 0), QStringLiteral("Importa"), 6720},
                   {arrayName(QStringLiteral("bottone"), 2), QStringLiteral("b_fine"), QStringLiteral("Fine"), 8400}};
    PictureButton* made[3];
    for (int b = 0; b < 3; ++b) {
        auto* picture = new QWidget(this);
        picture->setObjectName(buttons[b].picture);
        placeTwips(picture, buttons[b].left, 7320, 1560, 420);
        made[b] = new PictureButton(buttons[b].caption, picture);
        made[b]->setObjectName(buttons[b].name);
        made[b]->setGeometry(0, 0, picture->width(), picture->height());
    }
    // The buttons stand with Test first, but importa is indexed by the code that importa_Click
    // takes, 0 for a real import and 1 for a test, so the first two change places here.
    importa[1] = made[0];
    importa[0] = made[1];
    b_fine = made[2];
    connect(importa[0], &QAbstractButton::clicked, this, [this] { importa_Click(0); });
    connect(importa[1], &QAbstractButton::clicked, this, [this] { importa_Click(1); });
    connect(b_fine, &QAbstractButton::clicked, this, &zefimp::b_fine_Click);
    store::addVersionLabel(this, 120, 7440);
}

void zefimp::Form_Load()
{
    // The window works on the archive current now; when another one becomes current it closes.
    store::bindToCurrentArchive(this, [this] { b_fine_Click(); });
    centreOnScreen();
    msg->clear();
    show();
    LoadImportTargets();
}

// Reads the directory record of the current archive and its extension, both under the archive's
// number, and has SetImportLabels turn them into the labels of m_map. The page must be drawn after
// that, as the rows take their text from the map.
void zefimp::LoadImportTargets()
{
    const store::CurrentArchive& current = store::CurrentArchive::instance();
    const QString nnn = current.number();
    const int n = current.numberValue();
    auto def = platform::getRecord<store::ArchiveDefinition>(store::DirectoryChannel, n);
    auto ext = platform::getRecord<store::ArchiveDefinitionExt>(store::DirectoryExtChannel, n);
    def.nulToBlank();
    ext.nulToBlank();

    m_categories = store::LoadCategoryList(nnn);
    Combo1->clear();
    Combo1->addItem(QStringLiteral("Non effettuare alcuna sostituzione"));
    // Entry 0 stands for no substitution, so the categories start at index 1 and the combo box
    // index can be passed on as the category number: the third category has index 3. Another entry
    // ahead of them would shift the numbers.
    Combo1->addItems(m_categories);
    Combo1->setCurrentIndex(0);

    exchange::SetImportLabels(m_map, def, ext);
    VScroll1->setValue(1);
    // Called outright because setValue emits nothing when the bar already stands at 1, as it does
    // on the first load. Without this call the rows would stay empty.
    ShowTargetPage();
}

// Shows seven map entries from the scroll position on: with the bar at 8, rows 0 to 6 show entries
// 8 to 14.
void zefimp::ShowTargetPage()
{
    m_refilling = true;
    const int first = VScroll1->value();
    for (int i = 0; i < Rows; ++i) {
        const exchange::ImportFieldEntry& e = m_map[size_t(first + i)];
        voce[i]->setText(e.label);
        // A start or length of zero or less shows as an empty box, so a field not yet set does not
        // look like one placed at 0.
        mot[i]->setText(e.start > 0 ? QString::number(e.start) : QString());
        cred[i]->setText(e.length > 0 ? QString::number(e.length) : QString());
        // Read by the field they set; fields of one label (those not defined) told apart by their number.
        QString label = platform::trimBlanks(e.label);
        // The label is looked for in the other rows of this page. If rows 1 and 4 of a page
        // starting at 8 carry the same one, their boxes are announced with (campo 9) and (campo
        // 12); a twin on another page adds nothing. The loop stops at the first match, because the
        // label has its suffix by then and can no longer be compared.
        for (int k = 0; k < Rows; ++k)
            if (k != i && platform::trimBlanks(m_map[size_t(first + k)].label) == label) {
                label += QStringLiteral(" (campo %1)").arg(first + i);
                break;
            }
        voce[i]->setAccessibleName(QStringLiteral("Campo %1").arg(first + i));
        mot[i]->setAccessibleName(QStringLiteral("Posizione di inizio di ") + label);
        cred[i]->setAccessibleName(QStringLiteral("Lunghezza di ") + label);
    }
    m_refilling = false;
}

void zefimp::VScroll1_Change() { ShowTargetPage(); }

// Writes one box into the map as its text changes, so m_map is up to date when importa_Click hands
// it over, even if the focus is still in the box. Rows count from 0 and the bar from 1: row 2 with
// the bar at 8 is entry 10.
void zefimp::storeTyped(int row, bool start)
{
    if (m_refilling)
        return;
    exchange::ImportFieldEntry& e = m_map[size_t(VScroll1->value() + row)];
    (start ? e.start : e.length) = exchange::TypedPosition(start ? mot[row]->text() : cred[row]->text());
}

// Enter in a length box leads to the start box of the next row, so the fields can be filled in
// order from the keyboard. In the last row the page moves down by one first: with the bar at 1,
// Enter after field 7 brings fields 2 to 8 into view and goes to the start of field 8. With the
// bar at its end nothing happens.
void zefimp::cred_Enter(int row)
{
    if (row < Rows - 1) {
        mot[row + 1]->setFocus();
        return;
    }
    if (VScroll1->value() < VScroll1->maximum()) {
        VScroll1->setValue(VScroll1->value() + 1);
        mot[Rows - 1]->setFocus();
    }
}

bool zefimp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // Neither the file name nor the descriptions are typed into: a focus given to them goes on to a start box.
        if (watched == fileName) {
            mot[0]->setFocus();
            // False lets the box still receive its own focus event: the filter moves the focus but
            // swallows nothing.
            return false;
        }
        for (int i = 0; i < Rows; ++i)
            if (watched == voce[i]) {
                mot[i]->setFocus();
                return false;
            }
    }
    return Form::eventFilter(watched, event);
}

// A cancelled dialog gives no value, and a path with an asterisk is a pattern rather than a file.
// In both cases the name chosen earlier stays in the box.
void zefimp::Command1_Click()
{
    const auto chosen = fileOpenDialog(QStringLiteral("Selezione file da importare"), QStringLiteral("*.txt"), QString());
    if (!chosen)
        return;
    const QString path = chosen->trimmed();
    if (!path.contains(QLatin1Char('*')))
        fileName->setText(path);
}

// Hides or shows the holder of each button; the button goes with its parent, so no empty holder is
// left behind.
void zefimp::setButtonsVisible(bool visible)
{
    for (QWidget* b : {static_cast<QWidget*>(importa[0]), static_cast<QWidget*>(importa[1]), static_cast<QWidget*>(b_fine)})
        b->parentWidget()->setVisible(visible);
}

// The checks and questions come before m_running is set and before any control is changed, so a
// refused or cancelled start leaves the window as it was.
void zefimp::importa_Click(int index)
{
    if (m_running)
        return;
    const bool test = index == 1;
    const QString path = fileName->text().trimmed();
    const QString checkTitle = QStringLiteral("Importazione clienti");
    if (path.isEmpty()) {
        msgBox(QStringLiteral("Non è stato specificato il nome del file"), Buttons::Ok, Icon::Critical, checkTitle);
        return;
    }
    const double length = Val(recordLength->text());
    // The negated comparison refuses a NaN as well as zero and anything below 1. The length is
    // required even when cr is ticked.
    if (!(length >= 1)) {
        msgBox(QStringLiteral("Non è stata specificata la lunghezza del record"), Buttons::Ok, Icon::Critical, checkTitle);
        return;
    }
    // Tested before the rounding further down: with a limit of 1024, a length of 1024.4 is refused
    // here rather than rounded to an accepted 1024.
    if (length > exchange::MaxImportRecordLength) {
        msgBox(QStringLiteral("La lunghezza del record è superiore a 1024 bytes"), Buttons::Ok, Icon::Critical, checkTitle);
        return;
    }
    // The question asks for a full test, so No means a short one. A real import skips the question
    // and keeps false.
    bool shortTest = false;
    if (test)
        shortTest = msgBox(QStringLiteral("Test completo?"), Buttons::YesNo, Icon::Question,
                           QStringLiteral("Test importazione schede")) != Answer::Yes;
    if (msgBox(test ? QStringLiteral("Iniziare il test?") : QStringLiteral("Iniziare l'importazione?"), Buttons::YesNo,
               Icon::Question, RunTitle) != Answer::Yes)
        return;

    exchange::ImportRequest request;
    request.path = path;
    request.lines = cr->isChecked();
    // Halves go to the even neighbour: 80.5 gives 80 and 81.5 gives 82.
    request.recordLength = int(roundHalfEven(length));
    request.skipFirst = elimina->isChecked();
    // Index 0 is the entry for no substitution and -1 means that nothing is selected; both become
    // 0.
    request.category = Combo1->currentIndex() > 0 ? Combo1->currentIndex() : 0;
    request.test = test;
    request.shortTest = shortTest;
    request.map = m_map;

    // Set before the busy block and cleared after it, so that importa_Click and closeEvent turn
    // away whatever reaches them while the run and its screen updates are under way.
    m_running = true;
    exchange::ImportOutcome outcome;
    {
        // The block ends before reportEnd, so Busy is gone by the time a message box waits for the
        // user.
        Busy busy;
        // Zero until the run has ended: a list filled from CallValue in the meantime would show no
        // cards.
        store::CallValue = QStringLiteral("0");
        setButtonsVisible(false);
        QElapsedTimer shown;
        shown.start();
        outcome = exchange::RunImport(request, [&](QByteArrayView value1) {
            // The text is renewed at most once in 50 ms, as a repaint for each record would slow
            // down a long file. The timer starts before the run, so a run shorter than that shows
            // no progress.
            if (shown.elapsed() < 50)
                return;
            msg->setText(QStringLiteral(" Leggo scheda ") + trimBlanks(cp1252::decode(value1)));
            Busy::repaintNow();
            shown.restart();
        });
        // Must be set before the list is filled, since FillImportList takes from it the number of
        // records to read.
        store::CallValue = QString::number(outcome.built);
        // A test that was refused or stopped by a read or write error still lists the cards built
        // up to then. The two results left out are those where the file could not be used at all.
        if (test && outcome.result != exchange::ImportOutcome::Result::OpenFailed &&
            outcome.result != exchange::ImportOutcome::Result::UnicodeFile) {
            // The list fills itself from the test file while it opens; a list already open is filled again.
            if (auto* list = WindowRegistry::find<zefimpe>(QStringLiteral("zefimpe"))) {
                list->FillImportList();
                WindowRegistry::show(QStringLiteral("zefimpe"));
            } else {
                WindowRegistry::show(QStringLiteral("zefimpe"));
            }
        }
        // Closed after the list is filled, because FillImportList reads its records through this
        // channel.
        RecordChannels::close(store::ImportTestChannel);
        msg->clear();
        setButtonsVisible(true);
    }
    m_running = false;
    reportEnd(outcome, test);
}

// Each failure ends with one message of its own and returns; Done alone goes on to the notes
// below.
void zefimp::reportEnd(const exchange::ImportOutcome& o, bool test)
{
    using Result = exchange::ImportOutcome::Result;
    switch (o.result) {
    case Result::OpenFailed:
        msgBox(QStringLiteral("Non è possibile aprire il file selezionato"), Buttons::Ok, Icon::Critical, RunTitle);
        return;
    case Result::UnicodeFile:
        msgBox(QStringLiteral("Il file selezionato è un testo Unicode (UTF-8 o UTF-16): salvarlo come testo ANSI "
                              "(Windows-1252) e ripetere l'operazione."),
               Buttons::Ok, Icon::Critical, RunTitle);
        return;
    case Result::ReadFailed:
    case Result::WriteFailed:
        msgBox(QStringLiteral("%1 interrotta: errore di %2 del file\n%3\n\nSchede %4: %5.")
                   .arg(test ? QStringLiteral("Prova") : QStringLiteral("Importazione"),
                        o.result == Result::ReadFailed ? QStringLiteral("lettura") : QStringLiteral("scrittura"),
                        o.failedPath, test ? QStringLiteral("elencate") : QStringLiteral("importate"))
                   .arg(o.built),
               Buttons::Ok, Icon::Critical, RunTitle);
        return;
    case Result::Refused:
        msgBox(o.message, Buttons::Ok, Icon::Critical, RunTitle);  // why, and the cards stored before
        return;
    case Result::Done:
        break;
    }
    // The run has reached its end here, though perhaps with losses. Each count above zero adds a
    // line, and after an import any line turns the closing message from information into a
    // warning.
    QStringList notes;
    if (o.left > 0)
        notes << QStringLiteral("%1 record del file non sono stati importati: lo schedario ha raggiunto il limite di "
                                "32767 schede.")
                     .arg(o.left);
    if (o.shortRecords > 0)
        notes << QStringLiteral("%1 righe sono più corte dei campi da importare: i valori mancanti sono vuoti.")
                     .arg(o.shortRecords);
    if (o.cutValues > 0)
        notes << QStringLiteral("%1 valori più lunghi di 60 caratteri sono stati troncati.").arg(o.cutValues);
    // A test without notes ends silently, since the list window already shows its result. With
    // notes it shows them, but does not announce a completed operation.
    if (test) {
        if (!notes.isEmpty())
            msgBox(notes.join(QLatin1Char('\n')), Buttons::Ok, Icon::Exclamation, RunTitle);
        return;
    }
    if (notes.isEmpty())
        msgBox(QStringLiteral("Operazione completata"), Buttons::Ok, Icon::Information, RunTitle);
    else
        msgBox(QStringLiteral("Operazione completata\n\n") + notes.join(QLatin1Char('\n')), Buttons::Ok,
               Icon::Exclamation, RunTitle);
}

void zefimp::b_fine_Click() { unload(); }

// A close is refused during a run, because RunImport still calls back into this object and its msg
// label. Otherwise the list window goes first and then the channel it was filled from, so no list
// stays open without the window that started it.
void zefimp::closeEvent(QCloseEvent* event)
{
    if (m_running) {
        event->ignore();
        return;
    }
    if (auto* list = WindowRegistry::find(QStringLiteral("zefimpe")))
        list->unload();
    RecordChannels::close(store::ImportTestChannel);
    Form::closeEvent(event);
}
