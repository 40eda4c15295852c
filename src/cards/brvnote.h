#pragma once
// "Annotazioni": the rich-text notes document of one card, written, formatted, printed and stored as RTF in
// the data folder. Opened by the card window's "Annotazioni" key for the card it shows.
#include <QHash>
#include <QString>

#include "platform/Form.h"

class QAction;
class QComboBox;
class QTextEdit;
class QToolBar;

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
    void setKey(const QString& key, bool pressed);
    bool keyPressed(const QString& key) const;
    void Esci();
    void Stampa();
    void Imposta();

    QTextEdit* testo = nullptr;
    QToolBar* Toolbar = nullptr;
    QHash<QString, QAction*> m_keys;
    QComboBox* Combo3 = nullptr;
    QComboBox* Combo4 = nullptr;
    QString m_path;
    bool m_unread = false;  // the document exists but could not be read: the editor did not start from it
};
