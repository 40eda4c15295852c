/*
 * Lets the user choose which card fields to export, in which format and to which file, then runs
 * the export. m_table holds the choices, and the seven rows on screen are a view of it: the value
 * of VScroll1 is the number of the field in the top row, ShowExportFieldPage copies table to rows,
 * and expo_Click copies a change back. Form_Load reads the archive's definitions before the table
 * is built from them. command3d3_Click checks the input, gathers the controls into an
 * ExportRequest and reports what RunExport returns.
 */
#include "zefexp.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QKeyEvent>
#include <QScrollBar>

#include "platform/Busy.h"
#include "platform/Controls.h"
#include "platform/Messages.h"
#include "platform/RecordChannels.h"
#include "platform/Strings.h"
#include "store/ArchiveStore.h"
#include "store/CategoryList.h"
#include "store/CurrentArchive.h"
#include "store/FormParts.h"
#include "store/PrintSettings.h"

using namespace platform;
using exchange::CardValueCount;

namespace {

// Field rows on screen. The scroll bar's page step, height and last position are worked out from
// it.
constexpr int Rows = 7;
const QString Warning = QStringLiteral("Attenzione");

}  // namespace

zefexp::zefexp(QWidget* parent) : Form(QStringLiteral("zefexp"), parent)
{
    setWindowTitle(QStringLiteral("Esportazione schede"));
    resizeTwips(9360, 8520);

    auto* target = new QGroupBox(QStringLiteral("Selezione archivio da esportare"), this);
    placeTwips(target, 120, 120, 9120, 900);
    Text2[0] = new TextBox(target, 260);
    Text2[0]->setObjectName(arrayName(QStringLiteral("Text2"), 0));
    placeTwips(Text2[0], 2640, 360, 6240, 315);
    addCaption(target, QStringLiteral("Nome del file da creare"), Text2[0], 240, 390, 2280, 255);

    auto* fields = new QGroupBox(QStringLiteral("Selezione campi da esportare"), this);
    placeTwips(fields, 120, 1140, 9120, 3300);
    for (int r = 0; r < Rows; ++r) {
        const int top = 360 + 405 * r;
        voce[r] = new DataLabel(QString(), fields);
        voce[r]->setObjectName(arrayName(QStringLiteral("voce"), r));
        placeTwips(voce[r], 240, top + 30, 5400, 255);
        expo[r] = new QCheckBox(QStringLiteral("Esporta"), fields);
        expo[r]->setObjectName(arrayName(QStringLiteral("expo"), r));
        placeTwips(expo[r], 5880, top, 1800, 315);
        // `r` is captured by value, since the loop has ended long before a box is clicked.
        connect(expo[r], &QCheckBox::toggled, this, [this, r] { expo_Click(r); });
        // Lets eventFilter see Enter before the box does.
        expo[r]->installEventFilter(this);
    }
    VScroll1 = new QScrollBar(Qt::Vertical, fields);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    VScroll1->setAccessibleName(QStringLiteral("Campi della scheda"));
    // Fields are numbered from 1. This call moves the value from 0 to 1, so it stands before the
    // connect below: the change would otherwise draw a page from a table not yet built.
    VScroll1->setRange(1, 1);
    VScroll1->setPageStep(Rows);
    // The height makes the bar end level with the last box: row 6 starts at 360 + 405 * 6 = 2790
    // and ends at 3105, and the bar runs from 360 for 2745.
    placeTwips(VScroll1, 8640, 360, 300, 405 * (Rows - 1) + 315);
    connect(VScroll1, &QScrollBar::valueChanged, this, &zefexp::VScroll1_Change);

    auto* kind = new QGroupBox(QStringLiteral("Tipologia di file da creare"), this);
    placeTwips(kind, 120, 4560, 9120, 3120);
    static const char* const kinds[3] = {"Campi separati dal simbolo virgola \",\" e terminatore di record CR+LF",
                                         "Campi separati da spazi con lunghezza fissa e terminatore di record CR+LF",
                                         "Formato personalizzato"};
    for (int i = 0; i < 3; ++i) {
        tipofile[i] = new QRadioButton(QString::fromUtf8(kinds[i]), kind);
        tipofile[i]->setObjectName(arrayName(QStringLiteral("tipofile"), i));
        placeTwips(tipofile[i], 240, 300 + 300 * i, 8640, 270);
    }
    tipofile[0]->setChecked(true);
    opz = new QCheckBox(QStringLiteral("Campi a lunghezza fissa"), kind);
    opz->setObjectName(QStringLiteral("opz"));
    placeTwips(opz, 600, 1200, 4000, 270);
    static const char* const texts[5] = {"Carattere da anteporre a ciascun campo di testo",
                                          "Carattere da postporre a ciascun campo di testo",
                                          "Carattere da anteporre a ciascun campo di numerico",
                                          "Carattere da postporre a ciascun campo di numerico",
                                          "Carattere di separazione tra un campo e l'altro"};
    // Text2[0] is the file name, so the boxes of the custom format start at 1 and box i takes
    // caption i - 1.
    for (int i = 1; i <= 5; ++i) {
        const int top = 1500 + 315 * (i - 1);
        Text2[i] = new TextBox(kind);
        Text2[i]->setObjectName(arrayName(QStringLiteral("Text2"), i));
        placeTwips(Text2[i], 6240, top, 1200, 285);
        addCaption(kind, QString::fromUtf8(texts[i - 1]), Text2[i], 600, top + 15, 5520, 255);
    }
    for (int i = 0; i <= 5; ++i)
        connect(Text2[i], &TextBox::enterPressed, this, [this, i] { Text2_KeyPress(i); });

    auto* bottone6 = new QWidget(this);
    bottone6->setObjectName(arrayName(QStringLiteral("bottone"), 6));
    placeTwips(bottone6, 5880, 7860, 1560, 420);
    auto* command3d3 = new PictureButton(QStringLiteral("Esporta"), bottone6);
    command3d3->setObjectName(QStringLiteral("command3d3"));
    // The button takes the size of its holder, so placeTwips has to have placed the holder first.
    command3d3->setGeometry(0, 0, bottone6->width(), bottone6->height());
    connect(command3d3, &QAbstractButton::clicked, this, &zefexp::command3d3_Click);
    auto* bottone0 = new QWidget(this);
    bottone0->setObjectName(arrayName(QStringLiteral("bottone"), 0));
    placeTwips(bottone0, 7680, 7860, 1560, 420);
    auto* b_fine = new PictureButton(QStringLiteral("Fine"), bottone0);
    b_fine->setObjectName(QStringLiteral("b_fine"));
    b_fine->setGeometry(0, 0, bottone0->width(), bottone0->height());
    connect(b_fine, &QAbstractButton::clicked, this, &zefexp::b_fine_Click);
    store::addVersionLabel(this, 120, 7980);
}

void zefexp::Form_Load()
{
    store::bindToCurrentArchive(this, [this] { b_fine_Click(); });
    centreOnScreen();
    show();
    PRINT::caricaparametri();
    // The boxes start with one blank, not empty. They are read untrimmed for the request, so a
    // blank left in place is passed on as a character.
    for (int i = 1; i <= 5; ++i)
        Text2[i]->setText(QStringLiteral(" "));
    // Has to come first: the field table is built from the two records this call reads.
    LoadExportCategories();
    BuildExportFieldList();
    VScroll1->setValue(1);
    ShowExportFieldPage();
}

void zefexp::LoadExportCategories()
{
    const store::CurrentArchive& current = store::CurrentArchive::instance();
    const int n = current.numberValue();
    m_definition = getRecord<store::ArchiveDefinition>(store::DirectoryChannel, n);
    m_extension = getRecord<store::ArchiveDefinitionExt>(store::DirectoryExtChannel, n);
    // Both records are cleaned before BuildExportFieldTable takes them, so the labels are made
    // from the cleaned text.
    m_definition.nulToBlank();
    m_extension.nulToBlank();
    m_categories = store::LoadCategoryList(current.number());
}

void zefexp::BuildExportFieldList()
{
    m_table = exchange::BuildExportFieldTable(m_definition, m_extension);
    // The last position still fills the page: with 30 fields it would be 30 - 7 + 1 = 24, showing
    // fields 24 to 30, so first + r does not pass CardValueCount.
    VScroll1->setRange(1, CardValueCount - Rows + 1);
    VScroll1->setValue(1);
    // setValue sends no signal when the value is 1 already, so the new table has to be drawn
    // explicitly.
    ShowExportFieldPage();
}

void zefexp::ShowExportFieldPage()
{
    // setChecked sends toggled whenever a box changes, which calls expo_Click. The flag makes it
    // return at once, so filling the rows is not taken for a choice by the user.
    m_refilling = true;
    const int first = VScroll1->value();
    for (int r = 0; r < Rows; ++r) {
        const exchange::ExportField& e = m_table[size_t(first + r)];
        voce[r]->setText(trimBlanks(e.label));
        expo[r]->setChecked(e.selected);
        // Screen readers read each box by the field it exports ("Esporta" alone would be the same for all);
        // fields of one label (those not defined) told apart by their number.
        QString label = trimBlanks(e.label);
        // Compares just the rows on screen. With the page starting at field 8, equal labels in
        // rows 1 and 3 get " (9)" and " (11)". The break also matters because `label` has changed
        // and would no longer match.
        for (int k = 0; k < Rows; ++k)
            if (k != r && trimBlanks(m_table[size_t(first + k)].label) == label) {
                label += QStringLiteral(" (%1)").arg(first + r);
                break;
            }
        expo[r]->setAccessibleName(QStringLiteral("Esporta il campo ") + label);
    }
    m_refilling = false;
}

void zefexp::VScroll1_Change() { ShowExportFieldPage(); }

void zefexp::expo_Click(int row)
{
    if (m_refilling)
        return;
    // Turns the row into a field number: with the bar at 5, row 2 is field 7. The choice is kept
    // in the table, so it survives scrolling.
    m_table[size_t(VScroll1->value() + row)].selected = expo[row]->isChecked();
}

// Enter in a field's box goes to the next field, and on the last row brings the next field into it, as the
// import's boxes do: every field is reached by keys.
void zefexp::expo_Enter(int row)
{
    if (row < Rows - 1) {
        expo[row + 1]->setFocus();
        return;
    }
    // Focus stays on the last box while the fields move up through it; the change of value redraws
    // the rows. At the end of the range Enter does nothing.
    if (VScroll1->value() < VScroll1->maximum())
        VScroll1->setValue(VScroll1->value() + 1);
}

bool zefexp::eventFilter(QObject* watched, QEvent* event)
{
    // isEnterPress comes first so that the cast is made only on a key event. The keypad modifier
    // is masked out, so the keypad's Enter works too, while Enter with Shift, Ctrl or Alt goes to
    // the base class.
    if (isEnterPress(event) && !(static_cast<QKeyEvent*>(event)->modifiers() & ~Qt::KeypadModifier))
        for (int r = 0; r < Rows; ++r)
            if (watched == expo[r]) {
                expo_Enter(r);
                // Stops the event here, so the box does not act on Enter as well.
                return true;
            }
    return Form::eventFilter(watched, event);
}

void zefexp::Text2_KeyPress(int index)
{
    // In the last box, 5, Enter leaves the focus where it is; there is no Text2[6].
    if (index < 5)
        Text2[index + 1]->setFocus();
}

void zefexp::command3d3_Click()
{
    const QString name = trimBlanks(Text2[0]->text());
    if (name.isEmpty()) {
        msgBox(QStringLiteral("Non è stato impostato il nome del file da creare"), Buttons::Ok, Icon::Critical, Warning);
        Text2[0]->setFocus();
        return;
    }
    // The sum serves only to see whether there is anything to export: a selection whose fields all
    // have width 0 is refused like an empty one.
    int width = 0;
    for (int k = 1; k <= CardValueCount; ++k)
        if (m_table[size_t(k)].selected)
            width += m_table[size_t(k)].width;
    if (width == 0) {
        msgBox(QStringLiteral("Non è stato selezionato alcun campo da esportare"), Buttons::Ok, Icon::Critical, Warning);
        Text2[0]->setFocus();
        return;
    }
    exchange::ExportRequest request;
    request.path = exchange::ExportTargetPath(name);
    // Tests the path the export will write to, not the name as typed, and does so before RunExport
    // can open the file.
    if (exchange::IsProgramFile(request.path)) {
        msgBox(QStringLiteral("Il file %1 è un file del programma e non può essere sostituito dall'esportazione: "
                              "scegliere un altro nome.")
                   .arg(name),
               Buttons::Ok, Icon::Critical, Warning);
        Text2[0]->setFocus();
        return;
    }
    // The comma format is what remains when neither of the other two buttons is checked.
    request.format = tipofile[1]->isChecked()   ? exchange::ExportFormat::Fixed
                     : tipofile[2]->isChecked() ? exchange::ExportFormat::Custom
                                                : exchange::ExportFormat::Comma;
    request.fixedInCustom = opz->isChecked();
    // The texts, like the fixed-length option, are passed along whichever format is chosen.
    for (int i = 1; i <= 5; ++i)
        request.texts[i] = Text2[i]->text();
    request.table = m_table;
    request.categories = m_categories;

    exchange::ExportOutcome outcome;
    {
        Busy busy;
        // Busy ends with this block, before a message box opens.
        outcome = exchange::RunExport(request);
    }
    using Result = exchange::ExportOutcome::Result;
    switch (outcome.result) {
    case Result::OpenFailed:
        msgBox(QStringLiteral("Non è stato possibile aprire il file selezionato. Il nome attribuito potrebbe essere non "
                              "valido. Errore %1")
                   .arg(outcome.errorNumber),
               Buttons::Ok, Icon::Critical, Warning);
        Text2[0]->setFocus();
        return;
    // The braces are required: without them the jump to the next case would skip the
    // initialisation of `target` and `text`, which does not compile.
    case Result::WriteFailed: {
        // The file and the folder it was being written in, so that the user knows where space is missing.
        const QFileInfo target(request.path);
        // One arg call fills all three places, so a "%3" in a file name stays as it is. This form
        // takes only strings, hence QString::number.
        QString text = QStringLiteral("Si è verificato l'errore %1 durante la creazione del file %2 nella cartella %3.")
                           .arg(QString::number(outcome.errorNumber), target.fileName(),
                                QDir::toNativeSeparators(target.absolutePath()));
        // The one error number with advice of its own, as the added text explains.
        if (outcome.errorNumber == 61)
            text += QStringLiteral("\n\nIl disco è pieno: liberare spazio e ripetere l'esportazione.");
        msgBox(text, Buttons::Ok, Icon::Critical, Warning);
        return;
    }
    case Result::Done:
        break;
    }
    // The name and the folder it went to: a bare name lands in the home folder.
    const QFileInfo target(request.path);
    QString text = QStringLiteral("Il file è stato creato correttamente.\n\nFile: %1\nCartella: %2")
                       .arg(target.fileName(), QDir::toNativeSeparators(target.absolutePath()));
    // Cards that could not be read do not turn the result into a failure, so their number is given
    // along with the success.
    if (outcome.unreadable > 0)
        text += QStringLiteral("\n\n%1 schede non leggibili non sono state esportate.").arg(outcome.unreadable);
    msgBox(text, Buttons::Ok, Icon::Exclamation, QStringLiteral("Esportazione dati"));
}

// Reached from the Fine button and from the callback that Form_Load gives to bindToCurrentArchive,
// so both close the window in the same way.
void zefexp::b_fine_Click() { unload(); }
