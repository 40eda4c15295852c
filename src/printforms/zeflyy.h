#pragma once
// "Personalizza griglia modulo di stampa della scheda": the designer of the archive's custom print form. The
// user adds, picks, changes and deletes lines, rectangles, texts and pictures one at a time, moves the whole
// form, sees it listed and previewed with the picked element in red, prints a test sheet, builds the default
// frame of field labels or clears everything, and saves the form with "Conferma".
#include <QColor>
#include <QList>
#include <QString>

#include "CustomForm.h"
#include "FormDesign.h"
#include "FormPreview.h"
#include "platform/Form.h"
#include "platform/GuardedFile.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace platform {
class TextBox;
}

namespace printforms {
class PictureBox;
}

class zeflyy : public platform::Form {
    Q_OBJECT
public:
    explicit zeflyy(QWidget* parent = nullptr);

    void Form_Load() override;

    // The whole form: read from the archive's file (the default form, silently, when it cannot be read),
    // saved (false when the file could not be written: reported), rebuilt as the default frame of field
    // labels or emptied, each after its question.
    void LoadElements();
    bool SaveElements();
    void BuildDefaultElements();
    void ClearAllElements();

    void BuildElementList();
    // Draws the page preview, element `marked` (0 for none) in red.
    void DrawFormPreview(int marked);
    // Shows the picture file fitted into the picture frame; a blank path hides it.
    void vislogo(const QString& path);
    void PrintFormTest();

    const printforms::ElementTable& form() const { return m_form; }
    int currentElement() const { return CurrentElement; }
    // The preview as last drawn: what the window paints, also when it is uncovered.
    const QList<platform::PrintedItem>& previewDrawing() const { return m_preview.items(); }
    // Where the picture of the picture frame was last placed, in twips of the frame.
    const printforms::LogoPlacement& logoPlacement() const { return m_logoPlacement; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The frames of the four kinds, by kind - 1; Idle for `nulla`.
    static constexpr int Idle = -1;
    struct TextFont {
        QString name, size, bold, italic;
    };

    void Command1_Click(int index);
    void List1_Click();
    void xaggiungi_Click(int k);
    void xelimina_Click(int k);
    void coord_Enter(int k, int index);
    void coord_LostFocus(int k, int index);
    void xsfoglia_Click(int k);
    void sfoglia2_Click();
    void sfoglia3_Click();
    void comand1_Click(int index);

    void showFrame(int k);
    void setAdding(int k, bool adding);
    bool adding(int k) const;
    void setSwatch(int k, qint64 colour);
    // The frame's values into the element, as the frame of kind k + 1 holds them.
    void writeFrame(int k, printforms::LayoutElement& e) const;
    // The list rebuilt and the preview drawn with nothing marked.
    void refresh();
    int boxCount(int k) const;

    QString m_number;  // the archive the window loaded
    printforms::ElementTable m_form;
    platform::GuardedFile m_file;  // the form's file as read
    int CurrentElement = 0;
    TextFont PendingTextFont;
    qint64 m_swatch[3] = {};
    QColor m_lastColour = Qt::black;  // the colour dialog opens on the colour last chosen here
    printforms::RecordedDrawing m_preview;
    printforms::LogoPlacement m_logoPlacement;

    QListWidget* List1 = nullptr;
    QFrame* rett = nullptr;
    QGroupBox* nulla = nullptr;
    QGroupBox* frame[4] = {};  // linea, rettangolo, testo, logo
    platform::TextBox* coord[4][4] = {};
    QLabel* colore[3] = {};
    QPushButton* xsfoglia[3] = {};
    QCheckBox* pieno = nullptr;
    QLabel* carattere = nullptr;
    QPushButton* sfoglia2 = nullptr;
    QLabel* nomefile = nullptr;
    QPushButton* sfoglia3 = nullptr;
    QLabel* picture2 = nullptr;
    QPushButton* xaggiungi[4] = {};
    QPushButton* xelimina[4] = {};
    QPushButton* Command1[8] = {};
    printforms::PictureBox* Picture1 = nullptr;
};
