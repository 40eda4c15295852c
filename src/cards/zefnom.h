#pragma once
// "Gestione schede": the cards of the current archive, one at a time under the archive's own field labels,
// browsed in the order of the sort index, found by the beginning of their name, inserted, duplicated,
// modified, deleted and recovered.
#include <QElapsedTimer>
#include <QPoint>
#include <QString>

#include "CardEditing.h"
#include "platform/Form.h"
#include "printforms/CardPrint.h"
#include "store/Records.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QScrollBar;

namespace platform {
class DataLabel;
class NotesBox;
class PictureButton;
class TextBox;
}  // namespace platform

namespace printforms {
class PictureBox;
}

namespace cards {
struct EditOutcome;
struct IndexOutcome;
}  // namespace cards

namespace cards {
// Said when a card is to be inserted into an archive that has no field yet: the menu path of the field
// definitions, as the main window's menus caption it.
extern const QString NoFieldsMessage;
}  // namespace cards

class zefnom : public platform::Form {
    Q_OBJECT
public:
    static constexpr int FieldCount = 20;  // card fields 1 to 20: boxes and labels 0 to 19
    static constexpr int NotesIndex = 20;
    static constexpr int EmailIndex = 21;
    static constexpr int BoxCount = 22;
    static constexpr int PhotoCount = 5;
    enum Mode { Browse = 0, Insert = 1, Modify = 2, Loading = 99 };

    explicit zefnom(QWidget* parent = nullptr);

    void Form_Load() override;
    // Each time the window becomes active: the card picker's answer.
    void Form_Activate();

    void LoadFieldDefinitions();
    void LoadCategories();
    void ShowCurrentCard();
    void CardToForm();
    void FormToCard();
    void SortIndexIfDirty();
    void RebuildIndex();
    // The archive's card print layout and custom form into the window's own tables (once, at load).
    void LoadCardLayout();
    // Prints the shown card as last read or confirmed, after asking.
    void PrintCard();
    // Shows photo slot CurrentPhoto of the card in memory: the counter, and the picture fitted into its box.
    void visfoto();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct FieldEntry {
        QString label;  // without the blanks around it
        int length = 0;
    };

    void layoutFieldRows();
    // Whether the archive has a field to type a card into; says where fields are defined when it has none (a
    // card without fields would be blank, shown by no list).
    bool fieldsForNewCard();
    void showMode();
    void clearForm();
    void setScroll(int maximum, int value);
    void readHeader();
    void setDeletedState(bool deleted);
    // The sort or the rebuild with its progress panel, then the card at position 1 shown, unless the caller
    // shows another card right after (showFirst false): the first would never reach the screen.
    void runSort(bool rebuild, bool showFirst = true);
    void reportEditFailure(const cards::EditOutcome& out);
    // A change, deletion or recovery refused because the card's record no longer holds the card shown: says
    // so and shows the card as it stands now; a change keeps the typed values when the user wants them.
    void cardChangedUnderneath(const cards::EditOutcome& out);

    void HScroll1_Change();
    // Every change of the scroll bar's value; under a mouse button held on the bar (an arrow or the trough
    // repeating) the card follows from the event loop, changes that came meanwhile merged into the latest.
    void scrollValueChanged();
    void actOnScroll();
    // A release of the button held on the bar that never reached it (input blocked by the sort or a box).
    bool barReleaseLost() const;
    void giveBarItsRelease();
    void Text2_KeyPress(int index);
    void NameSearch();
    void b_ins_Click();
    void b_dup_Click();
    void b_mod_Click();
    void b_conferma_Click();
    void b_annulla_Click();
    void b_eli_Click();
    void b_srt_Click();
    void b_fine_Click();
    void Label5_Click();
    void b_lista_Click();
    void b_altro_Click();
    void command3d4_Click(int index);
    bool showPickedRecord(int record);

    QString m_number;  // the archive the window works on
    int CurrentPosition = 0;
    bool m_barHeld = false;         // a mouse button pressed on the scroll bar and not yet released on it
    Qt::MouseButton m_barButton = Qt::LeftButton;
    QPoint m_barPressAt;            // where, in the bar
    QElapsedTimer m_barPressTime;
    bool m_scrollPending = false;   // a change of the bar waits to be acted on
    bool m_scrollActing = false;
    int CurrentRecord = 0;
    int CardWindowMode = Loading;
    int CurrentPhoto = 1;
    FieldEntry FieldTable[FieldCount];
    int m_boxLimit[FieldCount] = {};  // characters a box takes when typing
    QString m_nameBefore;             // the name of the card when "Modifica" began
    cards::ReusedSlot m_resume;       // a reused record that a failed "Conferma" wrote part of the way

    store::ArchiveDefinition m_definition;
    store::ArchiveDefinitionExt m_definitionExt;
    store::ArchiveHeader m_header;
    store::CardRecord m_card;
    store::CardExtraRecord m_extra;
    store::SortIndexRecord m_entry;
    cards::ShownCard m_shown{};    // the card's records as read when it was shown (or as last written)
    bool m_cutSaid = false;        // the card file was just said to be cut short: the next showing says it no more

    QGroupBox* m_frame = nullptr;
    platform::TextBox* Text2[FieldCount] = {};
    platform::NotesBox* m_notes = nullptr;  // Text2(20)
    platform::TextBox* m_email = nullptr;   // Text2(21)
    QLabel* Label[FieldCount] = {};
    QComboBox* Combo3 = nullptr;
    QCheckBox* docmail = nullptr;
    QLabel* Label2 = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QLabel* Lab1 = nullptr;
    platform::TextBox* nome = nullptr;
    platform::PictureButton* b_cerca = nullptr;
    platform::PictureButton* b_lista = nullptr;
    QLabel* Label3 = nullptr;
    QWidget* siono = nullptr;
    QWidget* srt = nullptr;
    QProgressBar* srtval = nullptr;
    QLabel* Label4 = nullptr;
    platform::PictureButton* b_eli = nullptr;

    printforms::CardPrintTables m_print;                // the layout and the form cards print with
    printforms::PictureBox* m_printPicture = nullptr;  // shows a picture of the form while it prints
    QWidget* m_photoFrame = nullptr;
    QLabel* m_picture = nullptr;  // the image control inside the photo box
    platform::DataLabel* nfot = nullptr;
    QAbstractButton* command3d4[4] = {};
};
