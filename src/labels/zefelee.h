#pragma once
// "Etichette schede": the current archive's cards in the selection grid, each with its number of labels
// (column 2) instead of a mark, printed on sheets of labels in the archive's label sheet format from the
// start label chosen, with cut lines when asked for.
#include "LabelLayout.h"
#include "selection/SelectionWindow.h"

class QCheckBox;

class zefelee : public selection::SelectionWindow {
    Q_OBJECT
public:
    explicit zefelee(QWidget* parent = nullptr);

    // The box count of `Text2`(0): its number as the program writes numbers ("2", "1.5", "-3", "0"), and the
    // same with a blank before it when not negative (" 1"), as the refill writes it.
    QString boxCount() const;
    QString boxCountSigned() const;

    // "Tutti" and "Nessuno": every listed card's count becomes the box count, or "0".
    void Command3d5_Click();
    void Command3d6_Click();

    // The archive's label sheet format as the window loaded it (item count "26").
    const labels::LabelLayout& LabelTable() const { return m_table; }

protected:
    // The label sheet format and lines 1 to 10 of the user's heading, after the search boxes.
    void caricacampiAdditions(int rows) override;
    selection::FillOptions fillOptions() const override;
    QString clickedMark(const QString& mark) const override;
    void footButton_Click(const QString& name) override;
    // "Stampa": the labels of the listed cards, in the grid's order.
    void stampante_Click() override;

private:
    labels::LabelLayout m_table;
    platform::TextBox* Text2[2] = {};
    QCheckBox* traccia = nullptr;
};
