#pragma once
// "Seleziona prospetto da importare": the letter templates of the editor's archive in a grid; a click on a
// template hands its number to the template editor (its box `selpro`) and closes the picker; "Esci" and the
// close box hand over "0". The grid is filled when the window loads and each time it becomes active.
#include "platform/Form.h"

class QTableWidget;

class zeflets : public platform::Form {
    Q_OBJECT
public:
    explicit zeflets(QWidget* parent = nullptr);

    void Form_Load() override;
    void FillTemplatePicker();
    // A click on grid row `row` (0 = the first row under the headings).
    void elenco_Click(int row);
    // "Esci".
    void indice_Click();

    QString archiveNumber() const { return m_number; }

protected:
    bool Form_QueryUnload() override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Hands `selpro` of the editor the answer ("0" for none) and closes the picker.
    void answer(const QString& number);

    QTableWidget* elenco = nullptr;
    QString m_number;
};
