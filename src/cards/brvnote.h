#pragma once
// "Annotazioni": the rich-text notes document of one card, written, formatted, printed and stored as RTF in
// the data folder. Opened by the card window's "Annotazioni" key for the card it shows.
#include <QString>

#include "platform/Form.h"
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
    void Esci();
    void Stampa();
    void Imposta();
    void takeOthersDocument();

    QTextEdit* testo = nullptr;
    richtext::FormattingToolbar* Toolbar = nullptr;
    QComboBox* Combo3 = nullptr;
    QComboBox* Combo4 = nullptr;
    QString m_path;
    platform::GuardedFile m_file;  // the document as read, checked when it is stored
    bool m_unread = false;  // the document exists but could not be read: the editor did not start from it
    bool m_edited = false;   // the text changed since the document was opened
    bool m_partial = false;  // the document is damaged or cut short: the editor holds what could be read
};
