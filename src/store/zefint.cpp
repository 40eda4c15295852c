/*
 * Edits the user's own heading as sixteen text boxes stored as sixteen lines of one text file. The
 * box index is the line number counted from 0, so the order of the boxes is the file format as
 * well as the path of the Enter key. Form_Load clears and fills the boxes, and salvaazi writes
 * them back under the guard of m_file, which notices a heading stored meanwhile by another copy of
 * the program.
 */
#include "zefint.h"

#include <QGroupBox>

#include "Globals.h"
#include "FormParts.h"
#include "platform/Controls.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"

using namespace platform;

namespace {

const QString HeadingFile = QStringLiteral("brvsch.int");

QGroupBox* group(QWidget* parent, const QString& title, int left, int top, int width, int height)
{
    auto* g = new QGroupBox(title, parent);
    placeTwips(g, left, top, width, height);
    return g;
}

}  // namespace

zefint::zefint(QWidget* parent) : Form(QStringLiteral("zefint"), parent)
{
    setWindowTitle(QStringLiteral("Intestazione dell'utilizzatore"));
    resizeTwips(9240, 7860);
    auto* frame = group(this, QStringLiteral("Intestazione studio"), 120, 60, 9000, 7020);

    // Places the box to the right of its caption, at left + captionWidth. Boxes in the inner
    // groups start at 120 + 1800 = 1920, and with the group's own 120 that gives 2040 in the
    // frame, in line with the outer boxes at 240 + 1800.
    auto makeBox = [this](QWidget* parent, int index, const QString& caption, int left, int top, int captionWidth,
                          int width) {
        Text1[index] = new TextBox(parent);
        Text1[index]->setObjectName(arrayName(QStringLiteral("Text1"), index));
        placeTwips(Text1[index], left + captionWidth, top, width, 285);
        addCaption(parent, caption, Text1[index], left, top + 30, captionWidth - 60, 240);
        connect(Text1[index], &TextBox::enterPressed, this, [this, index] { Text1_KeyPress(index); });
    };

    makeBox(frame, 0, QStringLiteral("Denominazione"), 240, 360, 1800, 6600);
    auto* legal = group(frame, QStringLiteral("Sede legale"), 120, 780, 8760, 1020);
    makeBox(legal, 1, QStringLiteral("Indirizzo"), 120, 300, 1800, 6600);
    makeBox(legal, 2, QStringLiteral("Città"), 120, 630, 1800, 6600);
    auto* office = group(frame, QStringLiteral("Sede amministrativa"), 120, 1860, 8760, 1020);
    makeBox(office, 3, QStringLiteral("Indirizzo"), 120, 300, 1800, 6600);
    makeBox(office, 4, QStringLiteral("Città"), 120, 630, 1800, 6600);
    // The two seats have boxes of the same captions: each is read with its seat.
    Text1[1]->setAccessibleName(QStringLiteral("Indirizzo della sede legale"));
    Text1[2]->setAccessibleName(QStringLiteral("Città della sede legale"));
    Text1[3]->setAccessibleName(QStringLiteral("Indirizzo della sede amministrativa"));
    Text1[4]->setAccessibleName(QStringLiteral("Città della sede amministrativa"));

    static const char* const captions[7] = {"Telefono", "Fax", "Indirizzo e-mail", "Codice fiscale",
                                            "Partita iva", "CCIAA", "Tribunale"};
    // Indexes 5 to 11, the last at 3000 + 330 * 6 = 4980, just above the notes that begin at 5340.
    // Reordering the captions would put new labels on lines already saved.
    for (int i = 0; i < 7; ++i)
        makeBox(frame, 5 + i, QString::fromUtf8(captions[i]), 240, 3000 + 330 * i, 1800, 4200);
    for (int i = 0; i < 4; ++i) {
        // Indexes 12 to 15. Only the first row has a visible caption, so the rows get accessible
        // names of their own.
        makeBox(frame, 12 + i, i == 0 ? QStringLiteral("Note") : QString(), 240, 5340 + 330 * i, 1800, 6600);
        Text1[12 + i]->setAccessibleName(QStringLiteral("Note, riga %1").arg(i + 1));
    }

    store::addConfirmCancel(this, 5640, 7200, [this](int i) { copi_Click(i); });
    store::addVersionLabel(this, 120, 7320);
}

void zefint::Form_Load()
{
    centreOnScreen();
    for (TextBox* t : Text1)
        t->clear();
    LoadUserHeading();
    show();
    Text1[0]->setFocus();
}

// Leaves boxes without a matching line untouched, so callers must clear them first. A file that
// cannot be read changes nothing, a shorter one fills just the first boxes, and lines after the
// sixteenth are ignored. The guard reads the file before the lines are loaded, so that a change in
// between is noticed on saving.
void zefint::LoadUserHeading()
{
    m_file.setPath(Paths::dataFile(HeadingFile));
    m_file.readNow();
    const auto lines = TextFile::readLines(Paths::dataFile(HeadingFile));
    if (!lines)
        return;
    for (int k = 0; k < 16 && k < lines->size(); ++k)
        Text1[k]->setText(trimBlanks(lines->at(k)));
}

void zefint::Text1_KeyPress(int index)
{
    if (index < 15)
        Text1[index + 1]->setFocus();
}

// True only when the file was written. If the user takes the other copy's heading, the boxes are
// reloaded and the result is false, which keeps the window open to show it.
bool zefint::salvaazi()
{
    QStringList lines;
    for (const TextBox* t : Text1)
        lines << t->text();
    // Under the file's lock: another copy's heading stored since this one was read is asked about.
    const auto stored = m_file.storeBy(
        [&] {
            WaitCursor hourglass;
            return TextFile::saveLines(Paths::dataFile(HeadingFile), lines);
        },
        windowTitle());
    if (stored == GuardedFile::Stored::TakeOther) {
        // Without this, typed text would remain in boxes for which the other heading has no line.
        for (TextBox* t : Text1)
            t->clear();
        LoadUserHeading();
    }
    return stored == GuardedFile::Stored::Written;
}

void zefint::copi_Click(int index)
{
    if (index == 0 && !salvaazi())
        return;  // the message has been shown; the input stays
    unload();
}
