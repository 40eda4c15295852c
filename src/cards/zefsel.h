#pragma once
// "Selezione scheda": the live cards of the current archive whose name holds the text in its box, with their
// category; a click hands the card back to the card window. Opened by the card window's "Lista" key; the two
// meet through PickState and the card window's activation.
#include <vector>

#include "CardPicker.h"
#include "platform/Form.h"
#include "store/Records.h"

class QTableView;

namespace platform {
class TextBox;
}

namespace cards {
class PickerModel;
}

class zefsel : public platform::Form {
    Q_OBJECT
public:
    explicit zefsel(QWidget* parent = nullptr);

    void Form_Load() override;
    // Each time the window becomes active: the list again, from the text of the box.
    void Form_Activate();
    void LoadCategoryList();
    void FillCardPicker();
    void srx_Click(int index);
    void elenco_Click(int row);
    void indice_Click();

    // The filter the card window hands over; the list follows at the next activation (at once when the
    // picker is the active window).
    void setFilter(const QString& text);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void leave(bool chosen, const cards::PickerRow& row);

    platform::TextBox* selnome = nullptr;
    QTableView* elenco = nullptr;
    cards::PickerModel* m_model = nullptr;
    QStringList m_categories;
    store::ArchiveHeader m_header;
};
