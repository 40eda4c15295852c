/*
 * Shows the field definitions of one archive as a grid of twenty rows, each with a label, a type
 * and a length. Form_Load fixes the archive number and fills the lists before
 * LoadFieldDefinitionGrid selects entries in them. Saving turns the list positions back into codes
 * and passes the whole grid to the store, which may refuse it with a reason left in m_refusal for
 * copi_Click to show.
 */
#include "zefsch.h"

#include <QComboBox>
#include <QGroupBox>

#include "CurrentArchive.h"
#include "Globals.h"
#include "FormParts.h"
#include "platform/Controls.h"
#include "platform/Messages.h"

using namespace platform;
using store::CardFieldCount;

namespace {

// The order is part of the stored data: position p stands for type code p + 1, so inserting or
// moving a name would change the meaning of saved definitions.
const QStringList TypeNames = {QStringLiteral("Alfanumerico"), QStringLiteral("Numerico"),
                               QStringLiteral("Numerico+1 decimale"), QStringLiteral("Numerico+2 decimali"),
                               QStringLiteral("Numerico+3 decimali")};

constexpr int RowTop = 360;
constexpr int RowStep = 300;

}  // namespace

zefsch::zefsch(QWidget* parent) : Form(QStringLiteral("zefsch"), parent)
{
    setWindowTitle(QStringLiteral("Definizione campi scheda"));
    resizeTwips(8520, 7500);

    auto* frame = new QGroupBox(QStringLiteral("Definizione dei campi che compongono lo schedario"), this);
    placeTwips(frame, 120, 60, 8280, 6420);

    // Row i holds field i + 1; the last one, i = 19, sits at 360 + 300 * 19 = 6060 within the
    // frame's height of 6420.
    for (int i = 0; i < CardFieldCount; ++i) {
        const int top = RowTop + RowStep * i;
        const QString field = QString::number(i + 1);

        Text1[i] = new TextBox(frame, 60);
        Text1[i]->setObjectName(arrayName(QStringLiteral("Text1"), i));
        Text1[i]->setAccessibleName(QStringLiteral("Campo ") + field);
        placeTwips(Text1[i], 240, top, 4320, 285);
        connect(Text1[i], &TextBox::enterPressed, this, [this, i] { Text1_KeyPress(i); });

        Combo1[i] = new QComboBox(frame);
        Combo1[i]->setObjectName(arrayName(QStringLiteral("Combo1"), i));
        Combo1[i]->setAccessibleName(QStringLiteral("Tipo campo ") + field);
        placeTwips(Combo1[i], 4680, top, 2400, 285);

        Combo2[i] = new QComboBox(frame);
        Combo2[i]->setObjectName(arrayName(QStringLiteral("Combo2"), i));
        Combo2[i]->setAccessibleName(QStringLiteral("Lunghezza campo ") + field);
        placeTwips(Combo2[i], 7200, top, 960, 285);
    }

    store::addConfirmCancel(this, 4920, 6660, [this](int i) { copi_Click(i); });
    store::addVersionLabel(this, 120, 6780);
}

void zefsch::Form_Load()
{
    // The window works on the archive current now; when another one becomes current it closes unsaved.
    const store::CurrentArchive& current = store::CurrentArchive::instance();
    m_archive = current.numberValue();
    m_number = current.number();
    store::bindToCurrentArchive(this, [this] { copi_Click(1); });

    centreOnScreen();
    QStringList lengths;
    for (int l = 1; l <= store::MaxFieldLength; ++l)
        lengths << QString::number(l);
    // The lists are emptied before filling so that a repeated load does not double the entries.
    // They must be complete before the grid is loaded, since a position can be selected only once
    // it exists.
    for (int i = 0; i < CardFieldCount; ++i) {
        Combo1[i]->clear();
        Combo1[i]->addItems(TypeNames);
        Combo2[i]->clear();
        Combo2[i]->addItems(lengths);
    }
    LoadFieldDefinitionGrid();
    show();
    Text1[0]->setFocus();
}

void zefsch::LoadFieldDefinitionGrid()
{
    const store::FieldDefinitionRows rows = store::LoadFieldDefinitions(m_archive);
    for (int i = 0; i < CardFieldCount; ++i) {
        Text1[i]->setText(rows[i].label);
        // Type 3 selects position 2, "Numerico+1 decimale"; type 0 gives -1, which Qt takes as no
        // selection.
        Combo1[i]->setCurrentIndex(rows[i].type - 1);  // 0 (none) leaves no selection
        Combo2[i]->setCurrentIndex(rows[i].length - 1);
    }
}

// Reverses the mapping of the load: position 2 is saved as type 3, and the -1 of an empty
// selection becomes 0 again, so an undefined field survives a load and save unchanged. The
// hourglass ends on return, before copi_Click shows a message.
bool zefsch::SaveFieldDefinitions()
{
    WaitCursor hourglass;
    store::FieldDefinitionRows rows;
    for (int i = 0; i < CardFieldCount; ++i) {
        rows[i].label = Text1[i]->text();
        rows[i].type = Combo1[i]->currentIndex() + 1;  // no selection gives 0
        rows[i].length = Combo2[i]->currentIndex() + 1;
    }
    return store::SaveFieldDefinitions(m_archive, rows, &m_refusal);
}

void zefsch::copi_Click(int index)
{
    if (index == 1) {
        unload();
        return;
    }
    // Cleared before each attempt; otherwise the reason for an earlier refusal would be shown for
    // a later write error.
    m_refusal.clear();
    if (SaveFieldDefinitions()) {
        unload();
        return;
    }
    // An empty reason after a failed save means a write error. Both messages leave the window open
    // with the grid as entered.
    if (!m_refusal.isEmpty()) {
        msgBox(m_refusal, Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
        return;
    }
    msgBox(QStringLiteral("Impossibile salvare le definizioni dei campi dello schedario %1: errore di scrittura "
                          "dell'archivio.")
               .arg(m_number),
           Buttons::Ok, Icon::Critical, QStringLiteral("Attenzione"));
}

// Enter moves down the label column, passing over the two lists, and does nothing in the last row.
void zefsch::Text1_KeyPress(int index)
{
    if (index < CardFieldCount - 1)
        Text1[index + 1]->setFocus();
}
