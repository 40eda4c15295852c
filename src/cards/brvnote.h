#pragma once
// "Annotazioni": the rich-text notes document of one card, written, formatted, printed and stored as RTF in
// the data folder. Opened by the card window's "Annotazioni" key for the card it shows.
#include <QString>

#include <memory>
#include <optional>

#include "platform/Form.h"
#include "cards/CardEditing.h"
#include "platform/GuardedFile.h"

class QComboBox;
class QTextEdit;

namespace richtext {
class FormattingToolbar;
}

class brvnote : public platform::Form {
    Q_OBJECT
public:
    explicit brvnote(QWidget* parent = nullptr);

    void Form_Load() override;
    void Toolbar_ButtonClick(const QString& key);
    void testo_SelChange();
    void Combo3_Click();
    void Combo4_Click();
    void copi_Click(int index);

    // The path of the open document, fixed when the window loads.
    QString documentPath() const { return m_path; }

private:
    // What the record of the card holds at a store, when it is no longer the card the notes were opened for.
    struct CardCheck {
        QString refusal;  // the archive's turn refused, or the record unreadable: the message
        bool gone = false;  // the record is past the card count
        std::optional<cards::ShownCard> now;  // the card the record holds now
    };
    bool checkCard(CardCheck& check, std::shared_ptr<void>& hold);
    bool cardChanged(const CardCheck& check);
    static bool sameCard(const cards::ShownCard& a, const cards::ShownCard& b);
    static QString cardName(const store::CardRecord& card);

    void Esci();
    void Stampa();
    void Imposta();
    void takeOthersDocument();

    QTextEdit* testo = nullptr;
    richtext::FormattingToolbar* Toolbar = nullptr;
    QComboBox* Combo3 = nullptr;
    QComboBox* Combo4 = nullptr;
    QString m_path;
    int m_record = 0;
    cards::ShownCard m_card;  // the card's records as the notes were opened (followed through this copy's changes)
    platform::GuardedFile m_file;  // the document as read, checked when it is stored
    bool m_unread = false;  // the document exists but could not be read: the editor did not start from it
    bool m_edited = false;   // the text changed since the document was opened
    bool m_partial = false;  // the document is damaged or cut short: the editor holds what could be read
};
