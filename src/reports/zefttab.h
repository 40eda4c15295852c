#pragma once
// "Impostazione marginatura tabulati": the listing style of every table printout. Four bars set the margins
// of the printable area (shown on a small page beside them), two lists the frame type and the line spacing,
// and each part of the printout gets its font and colour. "Conferma" writes "brivola.tbl"; "Annulla" and
// another window of the program becoming active close the window without writing.
#include <QColor>

#include <optional>

#include "ListingStyle.h"
#include "MarginPreview.h"
#include "platform/Form.h"
#include "platform/GuardedFile.h"

class QComboBox;
class QLabel;
class QScrollBar;

class zefttab : public platform::Form {
    Q_OBJECT
public:
    explicit zefttab(QWidget* parent = nullptr);

    void Form_Load() override;

    // The file into the window's controls and section table.
    void LoadListingStyle();
    // The window's controls and section table into the file; false when it could not be written (reported).
    bool SaveListingStyle();
    // Recomputes the page preview from the bars and the frame type and repaints it.
    void DrawMarginPreview();

    void indice_Click(int index);
    void selcar_Click(int index);
    void selcol_Click(int index);

    const reports::ListingStyle& style() const { return m_style; }
    // The preview as last computed; empty while the window loads.
    const std::optional<reports::MarginPreview>& preview() const { return m_preview; }

protected:
    void Form_Deactivate() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setBar(QScrollBar* bar, int value);
    void setSwatch(int index, qint64 colour);

    reports::ListingStyle m_style;
    platform::GuardedFile m_file;  // the file as the window read it
    std::optional<reports::MarginPreview> m_preview;
    bool m_loading = false;
    QColor m_lastColour = Qt::black;  // the colour chooser opens on the colour last chosen here

    QWidget* rett = nullptr;
    QScrollBar* VScroll1 = nullptr;
    QScrollBar* VScroll2 = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QScrollBar* HScroll2 = nullptr;
    QLabel* vscro1 = nullptr;
    QLabel* vscro2 = nullptr;
    QLabel* hscro1 = nullptr;
    QLabel* hscro2 = nullptr;
    QLabel* carattere[4] = {};
    QLabel* colore[6] = {};
    QComboBox* Combo1 = nullptr;
    QComboBox* Combo2 = nullptr;
};
