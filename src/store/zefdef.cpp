/*
 * Edits 99 category names through 18 text boxes that slide over the list m_names, with the scroll
 * bar value giving the number of the name in the top box. Typing goes straight into m_names, so
 * scrolling loses nothing and the confirm button writes the whole list, not just the visible part.
 * The archive number is fixed in Form_Load, and loading and saving both use that number.
 */
#include "zefdef.h"

#include <QGroupBox>
#include <QScrollBar>

#include "ArchiveStore.h"
#include "CategoryList.h"
#include "CurrentArchive.h"
#include "Globals.h"
#include "FormParts.h"
#include "platform/Controls.h"

using namespace platform;

namespace {

constexpr int FirstTop = store::CategoryCount - zefdef::BoxCount + 1;  // 82: the last 18 names in view
constexpr int BoxTop = 360;
constexpr int BoxPitch = 300;

}  // namespace

zefdef::zefdef(QWidget* parent) : Form(QStringLiteral("zefdef"), parent)
{
    setWindowTitle(QStringLiteral("Definizione categorie schede"));
    resizeTwips(6000, 6720);

    auto* frame = new QGroupBox(QStringLiteral("Definizione categorie schede"), this);
    placeTwips(frame, 120, 60, 5760, BoxTop + BoxCount * BoxPitch + 120);

    for (int j = 0; j < BoxCount; ++j) {
        sc4[j] = new TextBox(frame);
        sc4[j]->setObjectName(arrayName(QStringLiteral("sc4"), j));
        placeTwips(sc4[j], 240, BoxTop + j * BoxPitch, 5040, 285);
        // textEdited fires for typing but not for setText, so refilling the boxes on a scroll does
        // not write back into m_names.
        connect(sc4[j], &QLineEdit::textEdited, this, [this, j] { sc4_Change(j); });
        connect(sc4[j], &TextBox::enterPressed, this, [this, j] { sc4_KeyPress(j); });
    }

    selpag = new QScrollBar(Qt::Vertical, frame);
    selpag->setObjectName(QStringLiteral("selpag"));
    selpag->setAccessibleName(QStringLiteral("Scorrimento categorie"));
    selpag->setRange(1, FirstTop);
    selpag->setSingleStep(1);
    selpag->setPageStep(BoxCount);
    placeTwips(selpag, 5340, BoxTop, 255, BoxCount * BoxPitch - 15);
    // Connected after setRange, which moves the value from 0 to 1 and would otherwise run
    // selpag_Change while m_names is still empty.
    connect(selpag, &QScrollBar::valueChanged, this, [this] { selpag_Change(); });

    const int buttonTop = 60 + BoxTop + BoxCount * BoxPitch + 240;
    store::addConfirmCancel(this, 2520, buttonTop, [this](int i) { copi_Click(i); });
    store::addVersionLabel(this, 120, buttonTop + 120);

    m_names = QStringList(store::CategoryCount);
}

void zefdef::Form_Load()
{
    centreOnScreen();
    show();
    m_number = store::CurrentArchive::instance().number();
    // Another archive becoming current closes the window as "Annulla" does, before its files are opened.
    store::bindToCurrentArchive(this, [this] { copi_Click(1); });
    // The file is read for the guard before the list is loaded, so a list stored by another copy
    // in between still counts as a later change when saving.
    m_file.setPath(store::ArchiveFileName(m_number, QStringLiteral(".cat")));
    m_file.readNow();
    m_names = store::LoadCategoryList(m_number);
    // setValue emits nothing when the value stays the same, so at 1 the boxes have to be filled by
    // a direct call.
    if (selpag->value() == 1)
        selpag_Change();
    else
        selpag->setValue(1);
    sc4[0]->setFocus();
}

// Box j shows name v + j, held at index v + j - 1. At the lowest position, v = 82, box 17 shows
// name 99 from index 98, the last one in the list.
void zefdef::selpag_Change()
{
    const int v = selpag->value();
    for (int j = 0; j < BoxCount; ++j) {
        sc4[j]->setText(m_names[v + j - 1]);
        sc4[j]->setAccessibleName(QStringLiteral("Categoria %1").arg(v + j));
    }
}

void zefdef::sc4_Change(int index) { m_names[selpag->value() + index - 1] = sc4[index]->text(); }

// Enter in the last box scrolls by one and leaves the focus there: with the bar at 1 it moves from
// name 18 to name 19 in the same box. At name 99 it does nothing.
void zefdef::sc4_KeyPress(int index)
{
    if (index < BoxCount - 1)
        sc4[index + 1]->setFocus();
    else if (selpag->value() < FirstTop)
        selpag->setValue(selpag->value() + 1);
}

void zefdef::copi_Click(int index)
{
    // With no archive current at load there is no category file to write.
    if (index == 0 && store::ArchiveNumberValue(m_number) >= 1) {
        // Under the file's lock: another copy's list stored since this one was read is asked about.
        const auto stored = m_file.storeBy(
            [this] {
                WaitCursor hourglass;
                return store::SaveCategoryList(m_number, m_names);
            },
            windowTitle());
        // The user chose the other copy's list: it replaces what was typed, and the boxes are
        // refilled at the present scroll position.
        if (stored == GuardedFile::Stored::TakeOther) {
            m_names = store::LoadCategoryList(m_number);
            selpag_Change();
        }
        if (stored != GuardedFile::Stored::Written)
            return;  // told the user; the window keeps what was typed, or shows the other's list
    }
    unload();
}
