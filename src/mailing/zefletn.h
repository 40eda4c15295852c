#pragma once
// "Gestione prospetti": the letter template editor. The text area holds the template, formatted with the
// toolbar and the font lists; the field list puts a card value's marker at the caret; the buttons abandon,
// store, copy another template in (through the picker), import an RTF file and delete the template. It
// opens on the template whose number the letters window left in `attesa` ("0": a new template) and keeps
// the archive it opened on.
#include <QString>

#include "platform/Form.h"
#include "platform/GuardedFile.h"
#include "richtext/Rtf.h"
#include "store/Records.h"

class QComboBox;
class QLabel;
class QTextEdit;

namespace platform {
class DataLabel;
class TextBox;
}  // namespace platform

namespace richtext {
class FormattingToolbar;
}

class zefletn : public platform::Form {
    Q_OBJECT
public:
    explicit zefletn(QWidget* parent = nullptr);

    void Form_Load() override;
    void Toolbar_ButtonClick(const QString& key);
    void testo_SelChange();
    // Field list: the marker of the chosen entry in place of the selection.
    void Combo2_Click();
    // Font lists: the chosen face or size for the selection.
    void Combo3_Click();
    void Combo4_Click();
    // 0 "Annulla", 1 "Memorizza", 2 "Duplica", 3 "Importa", 4 "Elimina"; nothing while the picker is open.
    void copi_Click(int index);

    // The template being edited: 1 to 99, or 0 for a new one not saved yet.
    int TemplateNumber() const { return m_templateNumber; }
    QString archiveNumber() const { return m_number; }

    // The 23 entries of the field list for the archive's definitions: the code, a blank and its caption.
    static QStringList FieldEntries(const store::ArchiveDefinition& definition,
                                    const store::ArchiveDefinitionExt& ext);

protected:
    bool Form_QueryUnload() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CancelTemplateEdit();
    void SaveTemplate();
    void DuplicateTemplate();
    void ImportTemplate();
    void DeleteTemplate();
    bool abandonChanges();
    // Loads the file into the text area, replacing its content; false (and nothing changed) when the file
    // does not read as RTF.
    bool replaceText(const QString& path);
    void takeOthersTemplate();

    richtext::FormattingToolbar* Toolbar = nullptr;
    QComboBox* Combo2 = nullptr;
    QComboBox* Combo3 = nullptr;
    QComboBox* Combo4 = nullptr;
    QTextEdit* testo = nullptr;
    platform::TextBox* Text2 = nullptr;
    platform::DataLabel* nomefile = nullptr;
    platform::DataLabel* errore = nullptr;
    platform::TextBox* selpro = nullptr;
    QWidget* eliminaPicture = nullptr;

    QString m_number;
    int m_templateNumber = 0;
    bool m_unread = false;   // the template's file is there but could not be read
    platform::GuardedFile m_file;  // the template's file as read (a template that exists)
    bool m_edited = false;   // the text changed since the template was opened
    richtext::RtfIntegrity m_integrity = richtext::RtfIntegrity::Whole;  // how much of the file was read
    bool m_waiting = false;  // "Duplica" waits for the picker
};
