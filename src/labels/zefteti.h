#pragma once
// "Definizione forma di stampa delle etichette": the label sheet format of the current archive. The sheet and
// its borders, the labels across and down and the five fixed texts in boxes beside a drawing of the sheet to
// scale; the 26 items, five at a time under a scroll bar, with their offsets, font and colour. "Conferma"
// writes "brvNNN.eti"; "Annulla", another window of the program becoming active and another archive becoming
// current close the window without writing.
#include <QColor>

#include <optional>

#include "LabelLayout.h"
#include "SheetPreview.h"
#include "platform/Form.h"
#include "platform/GuardedFile.h"

class QLabel;
class QAbstractButton;
class QScrollBar;

namespace platform {
class DataLabel;
class TextBox;
}  // namespace platform

class zefteti : public platform::Form {
    Q_OBJECT
public:
    static constexpr int ItemRows = 5;

    explicit zefteti(QWidget* parent = nullptr);

    void Form_Load() override;

    // The archive's format and the items' names into the window.
    void LoadLabelLayout();
    // Writes the window's table as the archive's format; a failure is reported and the file left whole.
    bool SaveLabelLayout();
    // Corrects the sheet boxes and draws the sheet again (nothing while the window is busy).
    void DrawLabelSheetPreview();

    void indice_Click(int index);
    void carattere_Click(int row);
    void colore_Click(int row);

    const labels::LabelLayout& layout() const { return m_layout; }
    // The drawing as last made; empty until the load has ended.
    const std::optional<labels::SheetPreview>& preview() const { return m_preview; }

protected:
    void Form_Deactivate() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Text_Change(int index);
    void fillItemRows();
    void setSwatch(int row, qint64 colour);
    void nameRow(int row);
    void Text2_KeyPress(int row);
    // The item shown in row k.
    int itemOfRow(int row) const;

    QString m_number;  // the archive the window loaded
    labels::LabelLayout m_layout;
    platform::GuardedFile m_file;  // the layout's file as read
    std::optional<labels::SheetPreview> m_preview;
    bool m_busy = false;
    QColor m_lastColour = Qt::black;  // the colour dialog opens on the colour last chosen here

    platform::TextBox* Text[13] = {};
    platform::DataLabel* campo[ItemRows] = {};
    platform::TextBox* Text1[ItemRows] = {};
    platform::TextBox* Text2[ItemRows] = {};
    QAbstractButton* carattere[ItemRows] = {};
    QAbstractButton* colore[ItemRows] = {};
    QScrollBar* VScroll1 = nullptr;
    QLabel* Label10 = nullptr;
};
