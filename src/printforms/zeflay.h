#pragma once
// "Definizione forma di stampa delle schede": where each of the 42 printable items of a card goes on the
// sheet, in which font and colour, whether cards print on plain paper over the archive's custom form, and
// the e-mail text kept with the archive. Prints a sample of the layout and the list of its coordinates.
#include <QColor>
#include <QString>

#include <array>

#include "CardLayout.h"
#include "CustomForm.h"
#include "platform/Form.h"
#include "platform/GuardedFile.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace platform {
class NotesBox;
class TextBox;
}  // namespace platform

namespace printforms {
class PictureBox;
}

class zeflay : public platform::Form {
    Q_OBJECT
public:
    explicit zeflay(QWidget* parent = nullptr);

    void Form_Load() override;

    // The archive's custom form into the window's table; the caller replaces a missing or damaged one.
    printforms::FormFileStatus LoadCustomForm();
    // Writes the window's table as the archive's form under the file's turn, unless the file now holds a
    // readable form (another copy's), which the table takes instead; a failure is reported.
    bool SaveCustomForm();
    // The built-in form, saved as the archive's form.
    void DefaultCustomForm();
    void LoadPrintItems();
    // Writes the layout and the e-mail text; false (reported, nothing closed) when a file cannot be saved.
    bool SavePrintItems();
    void FillPrintItemGrid();
    void DefaultItemPositions();

    // The text of column 0 of grid row r (1 to 100) as the grid holds it; the current row stays as it is.
    QString itemLabelCell(int row) const;

    const printforms::ItemLayoutTable& layout() const { return m_layout; }
    const printforms::ElementTable& form() const { return m_form; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The item row (1 to 42) the grid's current row is, or 0.
    int currentItemRow() const;
    void setCell(int row, int column, const QString& text);
    void setSwatch(qint64 colour);

    void elenco_Click(int row);
    void Text1_Change(int index);
    void Text1_LostFocus(int index);
    void Command3d5_Click(int index);
    void bianca_Click(bool ticked);
    void indice_Click(int index);
    void ClearAllPositions();
    void PrintSample();
    void PrintCoordinates();

    QString m_number;  // the archive the window loaded
    printforms::ElementTable m_form;
    printforms::ItemLayoutTable m_layout;
    platform::GuardedFile m_layoutFile, m_mailFile;  // the item layout and mail text files as read
    std::array<QString, printforms::PrintItemCount + 1> m_labels;
    bool m_refill = false;
    QColor m_lastColour = Qt::black;  // the colour dialog opens on the colour last chosen here

    QTableWidget* elenco = nullptr;
    QGroupBox* nomcam = nullptr;
    platform::TextBox* Text1[2] = {};
    QLabel* car[2] = {};
    QPushButton* Command3d5[2] = {};
    QCheckBox* bianca = nullptr;
    QPushButton* Command3d6 = nullptr;
    platform::TextBox* m_subject = nullptr;  // Text2(0)
    platform::NotesBox* m_body = nullptr;    // Text2(1)
    printforms::PictureBox* Picture1 = nullptr;
};
