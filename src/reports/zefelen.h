#pragma once
// "Elenco schede": the current archive's cards in the selection grid, filtered, marked and sorted by the
// user, printed as a column report in one of the archive's report layouts.
#include <functional>
#include <vector>

#include "selection/SelectionWindow.h"

class zefelen : public selection::SelectionWindow {
    Q_OBJECT
public:
    explicit zefelen(QWidget* parent = nullptr);

    // What "Stampa" hands the marked cards to: the list report (a test may put a recorder in its place).
    using PrintReport = std::function<void(const QString& nnn, const QString& layoutEntry,
                                           const std::vector<int>& records, const QStringList& categoryNames)>;
    static PrintReport printReport;

    // Fills `tabulato` with the archive's report layouts and selects the first.
    void loadprospetto() override;

protected:
    // "Stampa": the marked cards, in the grid's order, in the layout chosen in `tabulato`.
    void stampante_Click() override;
    void openEditor() override;
};

namespace reports {
// Registers the report windows with the window registry.
void registerWindows();
}  // namespace reports
