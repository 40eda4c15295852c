#pragma once
// "Stampa lettere (mailing cartaceo)": the current archive's cards in the selection grid, filtered, marked
// and sorted by the user, each marked card printed as a letter merged from the template chosen in
// `tabulato`. "Prospetto" opens the template editor.
#include "selection/SelectionWindow.h"

class QTextEdit;

class zeflet : public selection::SelectionWindow {
    Q_OBJECT
public:
    explicit zeflet(QWidget* parent = nullptr);

    // Fills `tabulato` with the archive's letter templates and selects the first.
    void loadprospetto() override;
    // "Stampa": one letter for every card marked "SI", in the grid's order.
    void stampante_Click() override;

protected:
    // Shows the template editor, which reads `attesa`; an open editor only comes to the front.
    void openEditor() override;

private:
    QTextEdit* testo = nullptr;  // hidden: the letters are merged into it; it keeps the last one
};
