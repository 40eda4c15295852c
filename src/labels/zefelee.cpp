/*
 * Uses the marks of the selection grid as numbers of labels and prints the listed cards with them.
 * The overrides load the layout, supply the mark for a refill and answer clicks, and the first
 * text box gives the count they write. The counts then live in m_model, so a later change of the
 * box does not alter those already in the grid. stampante_Click reads them back from there.
 */
#include "zefelee.h"

#include <QCheckBox>

#include "LabelPrinting.h"
#include "platform/Busy.h"
#include "platform/Controls.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "selection/SelectionModel.h"
#include "store/PrintSettings.h"

using namespace platform;
using namespace labels;

zefelee::zefelee(QWidget* parent) : SelectionWindow(selection::SelectionVariant::labels(), parent)
{
    const char* const captions[2] = {"Numero copie per etichetta", "Inizia a stampare dall'etichetta n."};
    // Both captions end at 7815 (5460 + 2355 and 4980 + 2835), short of the boxes at 7920, and are
    // aligned right to stand against them.
    const int captionLeft[2] = {5460, 4980};
    const int captionWidth[2] = {2355, 2835};
    for (int i = 0; i < 2; ++i) {
        Text2[i] = new TextBox(this);
        Text2[i]->setObjectName(arrayName(QStringLiteral("Text2"), i));
        Text2[i]->setText(QStringLiteral("1"));
        placeTwips(Text2[i], 7920, 7140 + 300 * i, 615, 285);
        addCaption(this, QString::fromUtf8(captions[i]), Text2[i], captionLeft[i], 7200 + 300 * i, captionWidth[i], 195)
            ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    traccia = new QCheckBox(QStringLiteral("Traccia linee di taglio"), this);
    traccia->setObjectName(QStringLiteral("traccia"));
    placeTwips(traccia, 240, 7500, 2235, 195);
}

QString zefelee::boxCount() const { return NumberText(NumberOf(Text2[0]->text())); }

QString zefelee::boxCountSigned() const
{
    const double v = NumberOf(Text2[0]->text());
    return v < 0 ? NumberText(v) : QLatin1Char(' ') + NumberText(v);
}

void zefelee::caricacampiAdditions(int /*rows*/)
{
    m_table = ReadLabelLayout(LabelLayoutPath(archiveNumber()), CardItemCount);
    // Lines 1 to 10 of the user's heading; a line the file does not have keeps what the element held.
    if (const auto lines = TextFile::readLines(Paths::dataFile(QStringLiteral("brvsch.int"))))
        for (int k = 1; k <= 10 && k <= lines->size(); ++k)
            store::UserHeaderLines[k] = lines->at(k - 1);
}

// Only the mark is replaced; the other options stay as the base window gives them.
selection::FillOptions zefelee::fillOptions() const
{
    selection::FillOptions o = SelectionWindow::fillOptions();
    o.mark = boxCountSigned();
    return o;
}

// With 2 in the box, "0" or "5" becomes "2", and "2" becomes "0", so a second click takes the
// count back. Counts are compared as numbers because the refill's text has a leading blank that
// boxCount leaves out. A count equal to the box but not above 0, such as "-3", stays as it is.
QString zefelee::clickedMark(const QString& mark) const
{
    const double box = NumberOf(Text2[0]->text());
    const double cell = NumberOf(mark);
    if (mark == QLatin1String("0") || cell != box)
        return boxCount();
    return cell > 0 ? QStringLiteral("0") : mark;
}

void zefelee::Command3d5_Click() { m_model->setAllMarks(boxCount()); }

void zefelee::Command3d6_Click() { m_model->setAllMarks(QStringLiteral("0")); }

// Buttons are told apart by their object names; any other name does nothing here.
void zefelee::footButton_Click(const QString& name)
{
    if (name == QLatin1String("Command3d5"))
        Command3d5_Click();
    else if (name == QLatin1String("Command3d6"))
        Command3d6_Click();
}

void zefelee::stampante_Click()
{
    if (msgBox(QStringLiteral("Iniziare la stampa?"), Buttons::YesNo, Icon::Question,
               QStringLiteral("Stampa etichette")) != Answer::Yes)
        return;
    Busy busy;
    std::vector<CardLabels> cards;
    // Every listed card goes in, those with a count of "0" too, and the count is handed over as
    // the grid's text.
    cards.reserve(size_t(m_model->listed()));
    for (int i = 0; i < m_model->listed(); ++i)
        cards.push_back({m_model->row(i).record, m_model->row(i).mark});
    PrintCardLabels(m_table, cards, Text2[1]->text(), traccia->isChecked(), setupOrientation(), &busy);
}
